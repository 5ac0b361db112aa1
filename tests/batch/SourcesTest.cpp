// What a source is, found from its content, and the messages read from it.
#include "batch/MboxIndex.h"
#include "batch/SourceScan.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pendrel;
using namespace pendrel::batch;

namespace {

QByteArray message(const QByteArray& subject, const QByteArray& body = "Hello.\n") {
    return "From: Ann Sender <ann@example.org>\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 1 Jan 2024 10:00:00 +0000\n\n" + body;
}

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(PENDREL_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

} // namespace

TEST(BatchSources, KindComesFromTheContentNotTheName) {
    test::TempFolder t;
    EXPECT_EQ(
        probeSource(t.write("renamed.txt", fixture("pst/outlook-sample.pst").left(4096))).kind,
        SourceKind::OutlookStore);
    EXPECT_EQ(probeSource(t.write("folder.bin", fixture("dbx/inbox-sample.dbx").left(4096))).kind,
              SourceKind::ExpressFolder);
    EXPECT_EQ(
        probeSource(t.write("mail", "From a@b Mon Jan  1 00:00:00 2024\n" + message("x"))).kind,
        SourceKind::Mbox);
    EXPECT_EQ(probeSource(t.write("m.txt", message("x"))).kind, SourceKind::MessageFile);
    EXPECT_EQ(probeSource(t.write("bom.eml", "\xEF\xBB\xBF" + message("x"))).kind,
              SourceKind::MessageFile);
    EXPECT_EQ(probeSource(t.path()).kind, SourceKind::MessageFolder);

    const SourceProbe picture = probeSource(t.write("photo.pst", "\x89PNG\r\n\x1a\n rest"));
    EXPECT_EQ(picture.kind, SourceKind::Unknown);
    EXPECT_FALSE(picture.reason.isEmpty());
    EXPECT_EQ(probeSource(t.write("empty.eml")).kind, SourceKind::Unknown);
    EXPECT_EQ(probeSource(t.file("missing.pst")).reason, "no such file or folder");
    // Text that only looks like a header after a blank line is not a message.
    EXPECT_EQ(probeSource(t.write("notes.eml", "\nSubject: x\n")).kind, SourceKind::Unknown);
}

TEST(BatchSources, AnMboxIsReadMessageByMessageInFileOrder) {
    test::TempFolder t;
    const QByteArray box = "From a@b Mon Jan  1 00:00:00 2024\n" + message("First") + "\n" +
                           "From a@b Mon Jan  1 00:00:01 2024\n" +
                           message("Second", "Body line\n>From the archive\n") + "\n" +
                           "From a@b Mon Jan  1 00:00:02 2024\n" + message("Third") + "\n";
    const QString path = t.write("Archive.mbox", box);
    const ScannedSource source = scanSource(path, {});
    ASSERT_TRUE(source.failure.isEmpty()) << source.failure.toStdString();
    ASSERT_EQ(source.messages.size(), 3u);
    EXPECT_EQ(source.messages[0].load().subject, "First");
    const mail::ItemContent second = source.messages[1].load();
    EXPECT_EQ(second.subject, "Second");
    EXPECT_EQ(second.senderEmailAddress, "ann@example.org");
    EXPECT_TRUE(second.plainBody.contains("the archive"));
    EXPECT_FALSE(second.plainBody.contains("Third"));
    EXPECT_EQ(source.messages[2].load().subject, "Third");
    EXPECT_EQ(source.messages[0].folder, "Archive");
}

TEST(BatchSources, AFolderOfMessagesIsReadInNameOrderWithItsSubfolders) {
    test::TempFolder t;
    t.write("box/b.eml", message("B"));
    t.write("box/a.EML", message("A"));
    t.write("box/Sub/c.eml", message("C"));
    t.write("box/notes.txt", "not a message");
    const ScannedSource source = scanSource(t.file("box"), {});
    ASSERT_EQ(source.messages.size(), 3u);
    EXPECT_EQ(source.messages[0].load().subject, "C");
    EXPECT_EQ(source.messages[0].folder, "Sub");
    EXPECT_EQ(source.messages[1].load().subject, "A");
    EXPECT_EQ(source.messages[1].folder, "");
    EXPECT_EQ(source.messages[2].load().subject, "B");

    // A folder named relative to the working folder reads the same.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(t.path()));
    const ScannedSource relative = scanSource("box", {});
    const QString first =
        relative.messages.empty() ? QString() : relative.messages[0].load().subject;
    QDir::setCurrent(before);
    EXPECT_EQ(relative.messages.size(), 3u);
    EXPECT_EQ(first, "C");
}

TEST(BatchSources, AStoreGivesItsMailItemsWithTheirFolders) {
    const ScannedSource source =
        scanSource(QStringLiteral(PENDREL_FIXTURES_DIR "/pst/sent-and-inbox.pst"), {});
    ASSERT_TRUE(source.failure.isEmpty()) << source.failure.toStdString();
    EXPECT_FALSE(source.messages.empty());
    QSet<QString> folders;
    for (const SourceMessage& m : source.messages)
        folders.insert(m.folder);
    EXPECT_EQ(folders, QSet<QString>({"Sent Items"}));
    // Its contacts cannot be read, so their kind is unknown: they are counted,
    // not taken for mail.
    EXPECT_TRUE(source.notice.contains("12 items")) << source.notice.toStdString();
    EXPECT_FALSE(source.messages.front().load().subject.isEmpty());

    // A store without mail gives no messages and no failure.
    const ScannedSource lists =
        scanSource(QStringLiteral(PENDREL_FIXTURES_DIR "/pst/distribution-list.pst"), {});
    EXPECT_TRUE(lists.failure.isEmpty());
    EXPECT_TRUE(lists.messages.empty());
}

TEST(BatchSources, ADamagedStoreIsReportedWithItsReason) {
    test::TempFolder t;
    const QString cut = t.write("cut.pst", fixture("pst/outlook-sample.pst").left(20000));
    const ScannedSource source = scanSource(cut, {});
    EXPECT_FALSE(source.failure.isEmpty());
    EXPECT_TRUE(source.messages.empty());

    // A folder file cut short gives fewer messages than its header lists.
    const QByteArray dbx = fixture("dbx/inbox-sample.dbx");
    const ScanSettings converter{QStringLiteral(PENDREL_PROGRAM_DIR "/DBXToEML")};
    const ScannedSource head = scanSource(t.write("head.dbx", dbx.left(3000)), converter);
    EXPECT_TRUE(head.failure.contains("28 messages")) << head.failure.toStdString();
    const ScannedSource part = scanSource(t.write("part.dbx", dbx.left(60000)), converter);
    EXPECT_TRUE(part.failure.contains("28 messages")) << part.failure.toStdString();
}
