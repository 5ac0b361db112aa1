#include "batch/report/Report.h"

#include "batch/report/Progress.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace pendrel::batch {

QString csvField(const QString& raw) {
    // Control characters are shown as the terminal shows them: a report opened
    // in a terminal, or written to one with "--report -", obeys no escape
    // sequence of a subject, and every record is one line.
    const QString text = terminalText(raw);
    // A cell that a spreadsheet would read as a formula is kept as text: a
    // single quote before it, and the cell quoted.
    // (A tab or a carriage return, which would start one too, is escaped.)
    static const QString formulaStarts = QStringLiteral("=+-@");
    const bool formula = !text.isEmpty() && formulaStarts.contains(text.front());
    if (!formula && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    return QLatin1Char('"') + (formula ? QStringLiteral("'") : QString()) +
           QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

Report::Report(const QString& path) {
    if (path.isEmpty())
        return;
    // "-": standard output, as a CSV a pipe reads on; the program's own words go
    // to standard error.
    const bool standardOutput = path == QStringLiteral("-");
    if (!standardOutput)
        file_.setFileName(path);
    if (standardOutput ? !file_.open(stdout, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)
                       : !file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = file_.errorString();
        return;
    }
    json_ = !standardOutput &&
            QFileInfo(path).suffix().compare(QStringLiteral("jsonl"), Qt::CaseInsensitive) == 0;
    if (!json_)
        file_.write("source,folder,subject,pdf,status,reason,message_id,date,from,to,pages,"
                    "pdf_sha256,original_sha256,attachments,bates_first,bates_last,item,id\r\n");
    file_.flush();
}

Report::~Report() {
    finish();
}

void Report::add(const ReportLine& line) {
    write(0, line);
}

void Report::add(qint64 number, const ReportLine& line) {
    held_.emplace(number, line);
    writeReady();
}

void Report::skip(qint64 number) {
    held_.emplace(number, std::nullopt);
    writeReady();
}

void Report::writeReady() {
    while (!held_.empty() && held_.begin()->first == nextNumber_) {
        if (const auto& line = held_.begin()->second)
            write(nextNumber_, *line);
        held_.erase(held_.begin());
        ++nextNumber_;
    }
}

void Report::finish() {
    for (const auto& [number, line] : held_) {
        if (line)
            write(number, *line);
    }
    held_.clear();
}

namespace {

// The cells of a line, in the heading's order; pages and the attachments'
// count are numbers, "" where there is no message or no PDF.
QStringList csvCells(qint64 number, const ReportLine& line) {
    const ReportFacts& f = line.facts;
    return {line.source,
            line.folder,
            line.subject,
            line.pdf,
            line.status,
            line.reason,
            f.messageId,
            f.date,
            f.from,
            f.to,
            f.pages > 0 ? QString::number(f.pages) : QString(),
            f.pdfSha256,
            f.originalSha256,
            f.message ? QString::number(f.attachments.size()) : QString(),
            f.batesFirst,
            f.batesLast,
            number > 0 ? QString::number(number) : QString(),
            line.id};
}

// The same fields by the same names; "attachments" lists each attachment
// (null for a line of no message), "pages" is null where there is no PDF.
QByteArray jsonLine(qint64 number, const ReportLine& line) {
    const ReportFacts& f = line.facts;
    QJsonObject o;
    o[QStringLiteral("source")] = line.source;
    o[QStringLiteral("folder")] = line.folder;
    o[QStringLiteral("subject")] = line.subject;
    o[QStringLiteral("pdf")] = line.pdf;
    o[QStringLiteral("status")] = line.status;
    o[QStringLiteral("reason")] = line.reason;
    o[QStringLiteral("message_id")] = f.messageId;
    o[QStringLiteral("date")] = f.date;
    o[QStringLiteral("from")] = f.from;
    o[QStringLiteral("to")] = f.to;
    o[QStringLiteral("pages")] = f.pages > 0 ? QJsonValue(f.pages) : QJsonValue();
    o[QStringLiteral("pdf_sha256")] = f.pdfSha256;
    o[QStringLiteral("original_sha256")] = f.originalSha256;
    o[QStringLiteral("bates_first")] = f.batesFirst;
    o[QStringLiteral("bates_last")] = f.batesLast;
    o[QStringLiteral("item")] = number > 0 ? QJsonValue(number) : QJsonValue();
    o[QStringLiteral("id")] = line.id;
    if (f.message) {
        QJsonArray attachments;
        for (const AttachmentFacts& a : f.attachments)
            attachments.append(QJsonObject{{QStringLiteral("name"), a.name},
                                           {QStringLiteral("size"), a.size},
                                           {QStringLiteral("sha256"), a.sha256}});
        o[QStringLiteral("attachments")] = attachments;
    } else {
        o[QStringLiteral("attachments")] = QJsonValue();
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

void Report::follow(qint64 number, const ReportLine& line) {
    following_[number].push_back(line);
}

void Report::write(qint64 number, const ReportLine& line) {
    if (number > 0) {
        if (const auto followers = following_.extract(number)) {
            writeOne(number, line);
            for (const ReportLine& follower : followers.mapped())
                writeOne(number, follower);
            return;
        }
    }
    writeOne(number, line);
}

void Report::writeOne(qint64 number, const ReportLine& line) {
    if (!file_.isOpen())
        return;
    if (json_) {
        file_.write(jsonLine(number, line));
    } else {
        QStringList cells = csvCells(number, line);
        for (QString& cell : cells)
            cell = csvField(cell);
        file_.write((cells.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
    }
    file_.flush();
}

} // namespace pendrel::batch
