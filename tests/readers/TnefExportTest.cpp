// A winmail.dat message through the real pendrel-export: the files inside it are
// saved under their own names and listed in the PDF.
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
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
