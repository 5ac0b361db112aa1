// Outlook message files through the real pendrel-export: each PDF shows what the
// file's property streams hold (the reader's content, itself checked against
// olecfexport's streams), its date as the printout writes it, and saved
// attachments come back byte for byte; a damaged .msg in a folder costs only
// itself.
#include "MsgShapes.h"
#include "printout/PrintoutHtml.h"
#include "readers/msg/MsgFile.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace pendrel;

TEST(MsgExportTest, EachFixturePrintsItsLinesBodyAndAttachments) {
    for (const QString name : {"unicode.msg", "strange-date.msg"}) {
        test::TempFolder t;
        const QString source = QStringLiteral(PENDREL_FIXTURES_DIR "/msg/") + name;
        const mail::ItemContent content = readers::readMsgFile(source);
        QProcess run;
        run.start(QStringLiteral(PENDREL_EXPORT_PROGRAM),
                  {source, "--output", t.file("out"), "--attachments", "save", "--quiet"});
        ASSERT_TRUE(run.waitForFinished(300000));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        const QStringList pdfs = QDir(t.file("out")).entryList({"*.pdf"});
        ASSERT_EQ(pdfs.size(), 1) << name.toStdString();

        QProcess pdftotext;
        pdftotext.start("pdftotext", {"-enc", "UTF-8", t.file("out/") + pdfs[0], "-"});
        ASSERT_TRUE(pdftotext.waitForFinished(60000));
        const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
        QStringList expected = {content.subject.simplified(), content.senderName,
                                content.to.simplified(), content.plainBody.simplified().left(60)};
        // The sent time by the clock pendrel-export prints by default, its zone named.
        expected << printout::sentLine(content, printout::TimeDetail::Seconds,
                                       {printout::TimeZoneChoice::Kind::AsWritten, {}});
        for (const mail::AttachmentContent& attachment : content.attachments) {
            expected << (attachment.embeddedItem && attachment.fileName.isEmpty()
                             ? attachment.embeddedSubject
                             : attachment.fileName);
            if (attachment.embeddedItem || attachment.data.isEmpty())
                continue;
            QFile saved(t.file("out/") + pdfs[0].chopped(4) + "_" + attachment.fileName);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
            EXPECT_EQ(saved.readAll(), attachment.data) << attachment.fileName.toStdString();
        }
        expected.removeAll(QString());
        for (const QString& line : expected)
            EXPECT_TRUE(printed.contains(line))
                << name.toStdString() << ": " << line.toStdString() << "\n"
                << printed.toStdString();
    }
}

// Storages nested 60,000 deep once ended the whole process: now that file fails
// with its reason, and the messages beside it (one of 4096-byte sectors whose
// last sector ends after its directory, once left out as no mail) each give
// their PDF.
TEST(MsgExportTest, AFileNestedTooDeepFailsAloneInItsFolder) {
    test::TempFolder t;
    QDir().mkpath(t.file("mail"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PENDREL_FIXTURES_DIR "/msg/unicode.msg"),
                            t.file("mail/unicode.msg")));
    t.write("mail/small-sectors.msg", test::plainMessage(QStringLiteral("Small sectors")));
    t.write("mail/large-sectors.msg",
            test::plainMessage(QStringLiteral("Large sectors"), 4096, 5000, true));
    t.write("mail/deep.msg", test::nestedMessage(60000));
    QProcess run;
    run.start(QStringLiteral(PENDREL_EXPORT_PROGRAM),
              {t.file("mail"), "--output", t.file("out"), "--report", t.file("r.csv"), "--quiet"});
    ASSERT_TRUE(run.waitForFinished(300000));
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 1) << run.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(t.file("out")).entryList({"*.pdf"}).size(), 3);
    QFile report(t.file("r.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(report.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.filter(QStringLiteral(",exported,")).size(), 3);
    const QStringList failed = lines.filter(QStringLiteral(",failed,"));
    ASSERT_EQ(failed.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(failed[0].contains(QStringLiteral("deep.msg"))) << failed[0].toStdString();
    EXPECT_TRUE(failed[0].contains(QStringLiteral("nested more than 64 deep")))
        << failed[0].toStdString();
}

// Message files of 4096-byte sectors in a folder, whole or ending after their
// directory, their attachment in the small streams' sectors or in ordinary
// ones: each is mail and gives its PDF, and the run ends well.
TEST(MsgExportTest, FilesOfLargeSectorsInAFolderAreMail) {
    test::TempFolder t;
    const QStringList subjects = {"Whole small", "Whole large", "Cut large"};
    t.write("mail/whole-small.msg", test::plainMessage(subjects[0], 4096, 100));
    t.write("mail/whole-large.msg", test::plainMessage(subjects[1], 4096, 5000));
    t.write("mail/cut-large.msg", test::plainMessage(subjects[2], 4096, 5000, true));
    QProcess run;
    run.start(QStringLiteral(PENDREL_EXPORT_PROGRAM),
              {t.file("mail"), "--output", t.file("out"), "--report", t.file("r.csv"), "--quiet"});
    ASSERT_TRUE(run.waitForFinished(300000));
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QFile report(t.file("r.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray lines = report.readAll();
    EXPECT_EQ(lines.count(",exported,"), 3) << lines.toStdString();
    const QStringList pdfs = QDir(t.file("out")).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_EQ(pdfs.size(), 3);
    QStringList printed;
    for (const QString& pdf : pdfs) {
        QProcess pdftotext;
        pdftotext.start("pdftotext", {"-enc", "UTF-8", t.file("out/") + pdf, "-"});
        ASSERT_TRUE(pdftotext.waitForFinished(60000));
        printed << QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    }
    for (const QString& subject : subjects)
        EXPECT_EQ(printed.filter(subject).size(), 1) << subject.toStdString();
}
