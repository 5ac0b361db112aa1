#pragma once
// The real pendrel-export run to its end: its exit status (-1 when it did not
// exit by itself) and what it said on standard error. For the test programs
// that are given PENDREL_EXPORT_PROGRAM.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace pendrel::test {

struct ExportOutcome {
    int exitCode = -1;
    QString err;
};

inline ExportOutcome runExport(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(PENDREL_EXPORT_PROGRAM), arguments);
    process.waitForFinished(300000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace pendrel::test
