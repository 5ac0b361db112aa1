// Outlook message files through the real pendrel-export: each PDF shows what the
// file's property streams hold (the reader's content, itself checked against
// olecfexport's streams), its date as the printout writes it, and saved
// attachments come back byte for byte.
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
        expected << printout::sentLine(content, QLocale(),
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
