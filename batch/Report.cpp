#include "batch/Report.h"

namespace pendrel::batch {

QString csvField(const QString& text) {
    // A cell that a spreadsheet would read as a formula is kept as text: a
    // single quote before it, and the cell quoted.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    const bool formula = !text.isEmpty() && formulaStarts.contains(text.front());
    if (!formula && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + (formula ? QStringLiteral("'") : QString()) +
           QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

Report::Report(const QString& path) {
    if (path.isEmpty())
        return;
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = file_.errorString();
        return;
    }
    file_.write("source,folder,subject,pdf,status,reason\r\n");
    file_.flush();
}

Report::~Report() {
    finish();
}

void Report::add(const ReportLine& line) {
    write(line);
}

void Report::add(qint64 number, const ReportLine& line) {
    held_.emplace(number, line);
    while (!held_.empty() && held_.begin()->first == nextNumber_) {
        write(held_.begin()->second);
        held_.erase(held_.begin());
        ++nextNumber_;
    }
}

void Report::finish() {
    for (const auto& [number, line] : held_)
        write(line);
    held_.clear();
}

void Report::write(const ReportLine& line) {
    if (!file_.isOpen())
        return;
    const QString text = csvField(line.source) + QLatin1Char(',') + csvField(line.folder) +
                         QLatin1Char(',') + csvField(line.subject) + QLatin1Char(',') +
                         csvField(line.pdf) + QLatin1Char(',') + csvField(line.status) +
                         QLatin1Char(',') + csvField(line.reason) + QStringLiteral("\r\n");
    file_.write(text.toUtf8());
    file_.flush();
}

} // namespace pendrel::batch
