// A winmail.dat message through the real pendrel-export: the files inside it are
// saved under their own names and listed in the PDF.
#include "TnefWriter.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(PENDREL_FIXTURES_DIR "/tnef/") + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

} // namespace

TEST(TnefExportTest, TheFilesInsideWinmailDatAreSavedAndListed) {
    test::TempFolder t;
    const QByteArray mail =
        "From: Ann Sender <ann@example.org>\nTo: bob@example.org\nSubject: Wrapped\n"
        "Date: Mon, 1 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"BB\"\n\n"
        "--BB\nContent-Type: text/plain\n\nSee the files.\n--BB\n"
        "Content-Type: application/ms-tnef; name=\"winmail.dat\"\n"
        "Content-Transfer-Encoding: base64\n"
        "Content-Disposition: attachment; filename=\"winmail.dat\"\n\n" +
        fixture("umlaut.tnef").toBase64() + "\n--BB--\n";
    const QString source = t.write("mail/wrapped.eml", mail);

    QProcess run;
    run.start(QStringLiteral(PENDREL_EXPORT_PROGRAM),
              {source, "--output", t.file("out"), "--attachments", "save", "--quiet"});
    ASSERT_TRUE(run.waitForFinished(300000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    QStringList files = QDir(t.file("out")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({QStringLiteral("Wrapped_1.pdf"),
                                  QStringLiteral("Wrapped_1_TBZ PARIV GmbH.jpg"),
                                  QString::fromUtf8("Wrapped_1_UmlautAnhang-äüö.txt"),
                                  QStringLiteral("Wrapped_1_image003.jpg")}));
    QFile text(t.file(QString::fromUtf8("out/Wrapped_1_UmlautAnhang-äüö.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_FALSE(text.readAll().isEmpty());

    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-enc", "UTF-8", t.file("out/Wrapped_1.pdf"), "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("See the files."));
    EXPECT_TRUE(printed.contains(QString::fromUtf8("UmlautAnhang-äüö.txt")));
    EXPECT_TRUE(printed.contains("TBZ PARIV GmbH.jpg"));
    EXPECT_FALSE(printed.contains("winmail.dat"));
}

// Ten thousand small files of one name and an empty file come out beside the
// PDF, each under a name of its own in the stream's order, with its bytes; a
// stream that cannot be read (a checksum wrong, or cut off by the stream's end)
// is saved as the winmail.dat it is, and the report says why its files are not
// there.
TEST(TnefExportTest, ManyFilesOfOneNameAreSavedAndADamagedStreamSaysWhy) {
    using namespace test::tnef;
    test::TempFolder t;
    constexpr int kFiles = 10000;
    QByteArray files;
    for (int n = 0; n < kFiles; ++n)
        files += attachment("file.txt", "x" + QByteArray::number(n));
    files += attachment("EMPTY.TXT", "");
    QByteArray damaged = stream(attachment("A.TXT", "abc"));
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 1);
    const QString many = t.write("mail/many.eml", messageWith(stream(files), "Many"));
    const QString broken = t.write("mail/broken.eml", messageWith(damaged, "Broken"));
    const QByteArray cut = stream(attachment("A.TXT", "ab")).chopped(1);
    const QString cutShort = t.write("mail/cut.eml", messageWith(cut, "Cut"));

    QProcess run;
    run.start(QStringLiteral(PENDREL_EXPORT_PROGRAM),
              {many, broken, cutShort, "--output", t.file("out"), "--attachments", "save",
               "--report", t.file("report.csv"), "--quiet"});
    ASSERT_TRUE(run.waitForFinished(300000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    const QDir out(t.file("out"));
    EXPECT_EQ(out.entryList(QDir::Files).size(), kFiles + 6); // three PDFs, the empty file
    for (int n = 0; n < kFiles; ++n) {
        const QString name = n == 0 ? QStringLiteral("Many_1_file.txt")
                                    : QStringLiteral("Many_1_file-%1.txt").arg(n + 1);
        QFile file(out.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        ASSERT_EQ(file.readAll(), "x" + QByteArray::number(n)) << name.toStdString();
    }
    EXPECT_EQ(QFileInfo(out.filePath("Many_1_EMPTY.TXT")).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(out.filePath("Many_1_EMPTY.TXT")));
    QFile saved(out.filePath("Broken_2_winmail.dat"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), damaged);
    QFile savedCut(out.filePath("Cut_3_winmail.dat"));
    ASSERT_TRUE(savedCut.open(QIODevice::ReadOnly));
    EXPECT_EQ(savedCut.readAll(), cut);
    QFile report(t.file("report.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray reported = report.readAll();
    EXPECT_TRUE(
        reported.contains("winmail.dat kept as it is: a TNEF attribute fails its checksum"));
    EXPECT_TRUE(reported.contains(
        "winmail.dat kept as it is: TNEF attribute of 2 bytes runs past the end of the stream"));
}
