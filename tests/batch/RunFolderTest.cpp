// The real pendrel-export into folders that already hold a run: a folder keeps
// one run's PDFs, its Bates numbers never outgrow their digits, and the report
// shows a subject's escape sequences instead of holding them raw.
#include "support/ExportRun.h"
#include "support/TempFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

using test::runExport;
using Outcome = test::ExportOutcome;

// Every file below the folder, hidden ones included, with the hash of its bytes.
QMap<QString, QByteArray> hashesBelow(const QString& folder) {
    QMap<QString, QByteArray> hashes;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        hashes[QDir(folder).relativeFilePath(path)] =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return hashes;
}

QString pdfText(const QString& path) {
    QProcess process;
    process.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

QByteArray mbox(const QList<QByteArray>& subjects, const QByteArray& firstBody = "Hello there.\n") {
    QByteArray box;
    for (const QByteArray& subject : subjects)
        box += "From ann@example.org Mon Jan  1 10:00:00 2024\n"
               "From: Ann Sender <ann@example.org>\nTo: bob@example.org\nSubject: " +
               subject + "\nDate: Mon, 1 Jan 2024 10:00:00 +0000\n\n" +
               (box.isEmpty() ? firstBody : QByteArray("Hello there.\n")) + "\n";
    return box;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A resume with other Bates options, a plain run with other options, and a run
// into a folder of PDFs that no run recorded are refused before they write a
// byte, the report inside the folder included; --overwrite lets the other run
// go, and a resume with the run's own options completes the folder with pages
// that agree with the report.
TEST(BatchRunFolder, AFolderHoldsOneRunUnlessOverwriteSaysSo) {
    test::TempFolder t;
    const QString box = t.write("in/box.mbox", mbox({"One", "Two", "Three"}));
    const QString out = t.file("out");
    const QStringList acme = {box,
                              "-o",
                              out,
                              "--quiet",
                              "--bates",
                              "ACME",
                              "--page-numbers",
                              "--report",
                              out + "/run.csv"};
    ASSERT_EQ(runExport(acme).exitCode, 0);
    ASSERT_TRUE(QFile::remove(out + "/One_1.pdf"));
    const QMap<QString, QByteArray> before = hashesBelow(out);
    ASSERT_TRUE(before.contains(".pendrel-run.json"));
    ASSERT_EQ(before.size(), 4); // the record, the report and two PDFs

    const Outcome otherBates =
        runExport({box, "-o", out, "--quiet", "--bates", "XYZ:100", "--page-numbers", "--resume",
                   "--report", out + "/run.csv"});
    EXPECT_EQ(otherBates.exitCode, 2);
    EXPECT_TRUE(otherBates.err.contains("--bates (ACME:1:6 there, XYZ:100:6 now)"))
        << otherBates.err.toStdString();
    EXPECT_EQ(hashesBelow(out), before);

    const Outcome plain =
        runExport({box, "-o", out, "--quiet", "--report", out + "/run.csv", "--tree", "--dedup"});
    EXPECT_EQ(plain.exitCode, 2);
    for (const char* differing : {"--tree", "--bates", "--page-numbers", "--dedup", "--overwrite"})
        EXPECT_TRUE(plain.err.contains(differing)) << differing << ": " << plain.err.toStdString();
    EXPECT_EQ(hashesBelow(out), before);

    // PDFs that no run recorded cannot be compared, so they are not resumed either.
    const QString unrecorded = t.file("unrecorded");
    ASSERT_TRUE(QDir().mkpath(unrecorded + "/Inbox"));
    ASSERT_TRUE(QFile::copy(out + "/Two_2.pdf", unrecorded + "/Inbox/Two_2.PDF"));
    const QMap<QString, QByteArray> unrecordedBefore = hashesBelow(unrecorded);
    for (const QStringList& extra : {QStringList{}, QStringList{"--resume"}}) {
        const Outcome refused = runExport(QStringList{box, "-o", unrecorded, "--quiet"} + extra);
        EXPECT_EQ(refused.exitCode, 2) << extra.join(' ').toStdString();
        EXPECT_TRUE(refused.err.contains("Inbox/Two_2.PDF")) << refused.err.toStdString();
    }
    EXPECT_EQ(hashesBelow(unrecorded), unrecordedBefore);

    // The run's own options go on with it: the missing PDF is written and the
    // report's numbers are those on the pages, skipped ones read from the files.
    ASSERT_EQ(runExport(acme + QStringList{"--resume"}).exitCode, 0);
    EXPECT_TRUE(pdfText(out + "/One_1.pdf").contains("ACME000001"));
    const QString report = QString::fromUtf8(fileBytes(out + "/run.csv"));
    EXPECT_TRUE(report.contains(",ACME000001,ACME000001,1,")) << report.toStdString();
    EXPECT_TRUE(report.contains("skipped,already complete")) << report.toStdString();
    EXPECT_TRUE(pdfText(out + "/Three_3.pdf").contains("ACME000003"));
    EXPECT_TRUE(report.contains(",ACME000003,ACME000003,3,")) << report.toStdString();

    // An --overwrite that does not finish (here a source fails) leaves the folder
    // marked: the other run's files may still stand under this run's names, so
    // --resume would take them for its own. Once one finishes, every PDF and the
    // record are the new run's.
    const QStringList xyz = {box, "-o", out, "--quiet", "--bates", "XYZ:100"};
    EXPECT_EQ(runExport(xyz + QStringList{t.file("missing.mbox"), "--overwrite"}).exitCode, 1);
    const Outcome unfinished = runExport(xyz + QStringList{t.file("missing.mbox"), "--resume"});
    EXPECT_EQ(unfinished.exitCode, 2);
    EXPECT_TRUE(unfinished.err.contains("--overwrite that did not finish"))
        << unfinished.err.toStdString();
    ASSERT_EQ(runExport(xyz + QStringList{"--overwrite"}).exitCode, 0);
    EXPECT_TRUE(pdfText(out + "/One_1.pdf").contains("XYZ000100"));
    EXPECT_FALSE(pdfText(out + "/Three_3.pdf").contains("Page 1 of 1"));
    const QJsonObject record =
        QJsonDocument::fromJson(fileBytes(out + "/.pendrel-run.json")).object();
    EXPECT_EQ(record.value("bates").toString(), "XYZ:100:6");
    EXPECT_EQ(record.value("page_numbers").toBool(true), false);
    EXPECT_FALSE(record.contains("overwriting"));
    EXPECT_EQ(runExport(xyz + QStringList{"--resume"}).exitCode, 0);
}

// A source that changed under a resumed run (its first message now takes two
// pages) leaves a PDF whose stamped numbers this run no longer counts: its
// line gives the numbers its pages show, and the run fails instead of calling
// the folder complete.
TEST(BatchRunFolder, AResumeSaysWhereTheFoldersNumbersNoLongerAgree) {
    test::TempFolder t;
    const QString out = t.file("out");
    const QStringList run = {t.file("box.mbox"), "-o",   out,        "--quiet",
                             "--bates",          "ACME", "--report", t.file("r.csv")};
    t.write("box.mbox", mbox({"One", "Two"}));
    ASSERT_EQ(runExport(run).exitCode, 0);
    ASSERT_TRUE(QFile::remove(out + "/One_1.pdf"));
    t.write("box.mbox", mbox({"One", "Two"}, QByteArray("A line.\n").repeated(150)));
    const Outcome resumed = runExport(run + QStringList{"--resume"});
    EXPECT_EQ(resumed.exitCode, 1);
    const QString report = QString::fromUtf8(fileBytes(t.file("r.csv")));
    EXPECT_TRUE(report.contains(",exported,")) << report.toStdString();
    EXPECT_FALSE(report.contains(",ACME000001,ACME000001,1,")) << report.toStdString();
    EXPECT_TRUE(report.contains("failed,\"already there with the Bates numbers ACME000002 to "
                                "ACME000002, where this run counts ACME00000"))
        << report.toStdString();
    EXPECT_TRUE(pdfText(out + "/Two_2.pdf").contains("ACME000002"));
}

// A number that would not fit DIGITS stops the run before the PDF that would
// carry it: the PDFs before it stay whole and numbered, none after it is
// written, and the run fails.
TEST(BatchRunFolder, BatesNumbersStopBeforeOutgrowingTheirDigits) {
    test::TempFolder t;
    const QString box = t.write("box.mbox", mbox({"A", "B", "C", "D", "E"}));
    const QString out = t.file("out");
    const Outcome run = runExport({box, "-o", out, "--quiet", "--jobs", "2", "--bates",
                                   "SMITH-PROD-:998:3", "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("SMITH-PROD-999 is the last of 3 digits"))
        << run.err.toStdString();
    EXPECT_TRUE(pdfText(out + "/A_1.pdf").contains("SMITH-PROD-998"));
    EXPECT_TRUE(pdfText(out + "/B_2.pdf").contains("SMITH-PROD-999"));
    QStringList written = QDir(out).entryList({"*.pdf"}, QDir::Files);
    EXPECT_EQ(written, QStringList({"A_1.pdf", "B_2.pdf"}));
    const QString report = QString::fromUtf8(fileBytes(t.file("r.csv")));
    EXPECT_TRUE(report.contains("failed,\"not written: its last page would be SMITH-PROD-1000, "
                                "wider than the 3 digits of --bates\""))
        << report.toStdString();
    EXPECT_FALSE(report.contains(",SMITH-PROD-1000,SMITH-PROD-")) << report.toStdString();
}

// A subject's escape sequences (a title change, colours) reach neither the CSV
// nor a terminal that shows it raw: they are written as the terminal shows them.
TEST(BatchRunFolder, TheReportShowsASubjectsEscapesEscaped) {
    test::TempFolder t;
    const QString box = t.write("box.mbox", mbox({"Hi \x1B]0;owned\x07\x1B[31mred\x1B[0m"}));
    ASSERT_EQ(
        runExport({box, "-o", t.file("out"), "--quiet", "--report", t.file("r.csv")}).exitCode, 0);
    const QByteArray report = fileBytes(t.file("r.csv"));
    EXPECT_FALSE(report.contains('\x1B'));
    EXPECT_FALSE(report.contains('\x07'));
    EXPECT_TRUE(report.contains(",Hi \\x1B]0;owned\\x07\\x1B[31mred\\x1B[0m,"))
        << report.toStdString();
}
