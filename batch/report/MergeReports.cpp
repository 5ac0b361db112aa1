#include "batch/report/MergeReports.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <vector>

namespace pendrel::batch {

namespace {

// The records of a CSV text, each as its raw bytes (line end included), and
// each record's cells: a quoted cell may hold commas, quotes and line breaks.
struct CsvRecord {
    QByteArray raw;
    QList<QByteArray> cells;
};

std::vector<CsvRecord> csvRecords(const QByteArray& text) {
    std::vector<CsvRecord> records;
    CsvRecord record;
    QByteArray cell;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.cells << cell;
            cell.clear();
        } else if (c == '\n') {
            if (cell.endsWith('\r'))
                cell.chop(1);
            record.cells << cell;
            record.raw = text.mid(start, i + 1 - start);
            records.push_back(std::move(record));
            record = {};
            cell.clear();
            start = i + 1;
        } else {
            cell += c;
        }
    }
    if (start < text.size()) {
        record.cells << cell;
        record.raw = text.mid(start) + "\r\n";
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace

MergedReport mergeReports(const QStringList& paths) {
    MergedReport merged;
    if (paths.isEmpty()) {
        merged.error = QStringLiteral("--merge-reports needs the reports to merge");
        return merged;
    }
    const bool json =
        QFileInfo(paths[0]).suffix().compare(QStringLiteral("jsonl"), Qt::CaseInsensitive) == 0;
    QByteArray heading;
    // By item, with the report that gave them; the lines of no item after
    // them, in the order given. An item has several lines when its message's
    // attachments are documents of their own; a later report giving the same
    // item again stands for it whole.
    std::map<qint64, std::pair<qsizetype, QByteArray>> lines;
    QList<QByteArray> unnumbered;
    for (qsizetype from = 0; from < paths.size(); ++from) {
        const QString& path = paths[from];
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            merged.error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return merged;
        }
        const QByteArray text = file.readAll();
        const auto take = [&](qint64 item, const QByteArray& raw) {
            if (item > 0) {
                auto& [owner, text] = lines[item];
                if (owner != from || text.isEmpty())
                    text.clear();
                owner = from;
                text += raw;
            } else {
                unnumbered << raw;
            }
        };
        if (json) {
            for (const QByteArray& line : text.split('\n')) {
                if (line.trimmed().isEmpty())
                    continue;
                const QJsonDocument document = QJsonDocument::fromJson(line);
                if (!document.isObject()) {
                    merged.error = QStringLiteral("%1: a line is not a JSON object").arg(path);
                    return merged;
                }
                take(document.object().value(QStringLiteral("item")).toInteger(), line + '\n');
            }
            continue;
        }
        std::vector<CsvRecord> records = csvRecords(text);
        if (records.empty())
            continue;
        if (heading.isEmpty())
            heading = records.front().raw;
        const qsizetype itemColumn = records.front().cells.indexOf("item");
        if (records.front().raw != heading || itemColumn < 0) {
            merged.error =
                QStringLiteral("%1: not a report of this version (its heading differs)").arg(path);
            return merged;
        }
        for (std::size_t i = 1; i < records.size(); ++i)
            take(records[i].cells.value(itemColumn).toLongLong(), records[i].raw);
    }
    merged.text = heading;
    for (const auto& [item, line] : lines)
        merged.text += line.second;
    for (const QByteArray& line : unnumbered)
        merged.text += line;
    return merged;
}

} // namespace pendrel::batch
