#pragma once
// The CSV report of a run: one line per message (and per source that could not
// be read), written as the run goes so that an interrupted run still has one.
#include <QFile>
#include <QString>

namespace pendrel::batch {

struct ReportLine {
    QString source;
    QString folder;
    QString subject;
    QString pdf;
    QString status; // "exported", "skipped" or "failed"
    QString reason;
};

// One CSV field: quoted when it holds a comma, a quote or a line break.
QString csvField(const QString& text);

class Report {
public:
    // An empty path writes nothing.
    explicit Report(const QString& path);
    // The reason the file cannot be written; empty when it can (or is not wanted).
    const QString& error() const { return error_; }
    void add(const ReportLine& line);

private:
    QFile file_;
    QString error_;
};

} // namespace pendrel::batch
