// The real pendrel-export given a report path that would replace what it reads
// or writes: refused before anything is read or written, the source unchanged;
// a report inside the output folder keeps its name against the run's PDFs.
#include "support/ExportRun.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pendrel;

namespace {

using test::runExport;
using Outcome = test::ExportOutcome;

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray mbox() {
    QByteArray text;
    for (const char* subject : {"First", "Second"})
        text += QByteArray("From ann@example.org Mon Jan  1 10:00:00 2024\nFrom: ann@example.org\n"
                           "Subject: ") +
                subject + "\nDate: Mon, 1 Jan 2024 10:00:00 +0000\n\nA body.\n\n";
    return text;
}

} // namespace

// Each shape of a report over a source, a folder source or the output folder:
// exit status 2, a message naming the clash, and the mail untouched.
TEST(OutputPaths, AReportThatWouldReplaceASourceOrTheOutputIsRefused) {
    const test::TempFolder t;
    const QString box = t.write("v.mbox", mbox());
    const QString folder = t.write("mail/cur/1.eml", "Subject: In a folder\n\nBody.\n");
    ASSERT_EQ(::link(QFile::encodeName(box).constData(),
                     QFile::encodeName(t.file("hard.csv")).constData()),
              0);
    ASSERT_TRUE(QFile::link(box, t.file("soft.csv")));
    // A link to a file not made yet, inside the folder source.
    ASSERT_TRUE(QFile::link(t.file("mail/cur/report.csv"), t.file("later.csv")));
    QDir().mkpath(t.file("out"));
    const QString mailFolder = t.file("mail");

    struct Shape {
        QStringList sources;
        QString report;
        QString said;
    };
    const QList<Shape> shapes = {
        {{box}, box, "is the source " + box},
        {{box}, t.file("hard.csv"), "is the source " + box},
        {{box}, t.file("soft.csv"), "is the source " + box},
        {{box, mailFolder}, t.file("mail/cur/report.csv"), "lies inside the source folder"},
        {{mailFolder}, t.file("later.csv"), "lies inside the source folder " + mailFolder},
        {{mailFolder}, mailFolder, "is the source " + mailFolder},
        {{box}, t.file("out"), "is the output folder"},
        {{box}, t.file("out/../out/"), "is the output folder"},
    };
    for (const Shape& shape : shapes) {
        const Outcome outcome =
            runExport(shape.sources + QStringList{"-o", t.file("out"), "--report", shape.report});
        EXPECT_EQ(outcome.exitCode, 2) << shape.report.toStdString();
        EXPECT_TRUE(outcome.err.contains("--report ") && outcome.err.contains(shape.said))
            << outcome.err.toStdString();
        EXPECT_EQ(readFile(box), mbox()) << shape.report.toStdString();
        EXPECT_EQ(readFile(folder), "Subject: In a folder\n\nBody.\n");
        EXPECT_FALSE(QFile::exists(t.file("mail/cur/report.csv")));
        EXPECT_TRUE(QDir(t.file("out")).isEmpty()) << "nothing is written";
    }
}

// A report named like the run's first PDF, in the output folder: the report
// keeps the name and the PDF takes the next free one.
TEST(OutputPaths, AReportInTheOutputFolderKeepsItsNameAgainstThePdfs) {
    const test::TempFolder t;
    const QString box = t.write("v.mbox", mbox());
    const QString report = t.file("out/First_1.pdf");
    ASSERT_EQ(runExport({box, "-o", t.file("out"), "--quiet", "--report", report}).exitCode, 0);
    EXPECT_TRUE(readFile(report).startsWith("source,folder,subject,pdf,"));
    EXPECT_TRUE(readFile(t.file("out/First_1-2.pdf")).startsWith("%PDF-"));
    EXPECT_TRUE(readFile(t.file("out/Second_2.pdf")).startsWith("%PDF-"));
    EXPECT_EQ(readFile(box), mbox());

    // Beside a folder source whose name it begins with, a report is not inside it.
    t.write("mail/cur/1.eml", "Subject: In a folder\n\nBody.\n");
    const Outcome beside = runExport(
        {t.file("mail"), "-o", t.file("out2"), "--quiet", "--report", t.file("mail.csv")});
    EXPECT_EQ(beside.exitCode, 0) << beside.err.toStdString();
    EXPECT_TRUE(readFile(t.file("mail.csv")).startsWith("source,folder,subject,pdf,"));
}
