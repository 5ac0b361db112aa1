// What a source is, found from its content, and the messages read from it.
#include "batch/sources/SourceScan.h"
#include "platform/Failure.h"
#include "readers/mbox/MboxIndex.h"
#include "support/PeakMemory.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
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

// An OLE compound file of 512-byte sectors whose directory holds a root and
// one stream of each name given.
QByteArray compoundFile(const QStringList& streams) {
    const auto put32 = [](QByteArray& bytes, int at, quint32 value) {
        qToLittleEndian<quint32>(value, bytes.data() + at);
    };
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray::fromHex("d0cf11e0a1b11ae1"));
    qToLittleEndian<quint16>(0x3E, header.data() + 0x18);
    qToLittleEndian<quint16>(3, header.data() + 0x1A);
    qToLittleEndian<quint16>(0xFFFE, header.data() + 0x1C);
    qToLittleEndian<quint16>(9, header.data() + 0x1E);
    qToLittleEndian<quint16>(6, header.data() + 0x20);
    put32(header, 0x2C, 1);          // one sector of the allocation table
    put32(header, 0x30, 1);          // the directory in sector 1
    put32(header, 0x3C, 0xFFFFFFFE); // no small-stream table
    put32(header, 0x44, 0xFFFFFFFE); // no further table sectors
    for (int i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    QByteArray table(512, '\xFF');
    put32(table, 0, 0xFFFFFFFD);
    put32(table, 4, 0xFFFFFFFE);
    QByteArray directory(512, '\0');
    const QStringList names = QStringList{"Root Entry"} + streams;
    for (int i = 0; i < names.size() && i < 4; ++i) {
        const QString& name = names[i];
        directory.replace(
            i * 128, int(name.size()) * 2,
            QByteArray(reinterpret_cast<const char*>(name.utf16()), int(name.size()) * 2));
        qToLittleEndian<quint16>(quint16((name.size() + 1) * 2), directory.data() + i * 128 + 0x40);
        directory[i * 128 + 0x42] = char(i == 0 ? 5 : 2);
    }
    return header + table + directory;
}

QStringList reasonsOf(const ScannedSource& source) {
    QStringList reasons;
    for (const SourceEntry& other : source.others)
        reasons << QFileInfo(other.file).fileName() + ": " + other.reason;
    return reasons;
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

    // An Outlook message file is a compound file with the property streams; a
    // document of another kind is not mail, and says what it is.
    const QString msg = t.write(
        "saved.bin",
        compoundFile({"__nameid_version1.0", "__substg1.0_0037001F", "__properties_version1.0"}));
    EXPECT_EQ(probeSource(msg).kind, SourceKind::OutlookMessage);
    const ScannedSource one = scanSource(msg, {});
    ASSERT_EQ(one.messages.size(), 1u);
    EXPECT_THROW(one.messages[0].load(), Failure);
    const SourceProbe document = probeSource(t.write("letter.msg", compoundFile({"WordDocument"})));
    EXPECT_EQ(document.kind, SourceKind::Unknown);
    EXPECT_EQ(document.content, "OLE compound document");
    EXPECT_EQ(probeSource(t.write("photo.eml", "\xFF\xD8\xFF\xE0\0\x10JFIF")).content,
              "JPEG image");
    EXPECT_EQ(probeSource(t.write("a.pst", "just some words\nand more\n")).content, "text");
    EXPECT_EQ(probeSource(t.write("b.pst", QByteArray("\x01\x02\0\x03", 4))).content,
              "unknown data");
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

// A message of 64 MB costs no more than what it gives: parsed from the file,
// never held whole, an attachment decoded once into the buffer it is kept in,
// a text body of UTF-8 decoded in pieces into its text (two bytes a character)
// and never held beside its bytes.
TEST(BatchSources, AnMboxMessageIsReadFromTheFileInPieces) {
    constexpr int kMegabytes = 64;
    test::TempFolder t;
    const auto load = [&](const QByteArray& head, const QByteArray& line, const QByteArray& end,
                          double& grown) {
        const QString path =
            t.write("large.mbox", "From a@b Mon Jan  1 00:00:00 2024\n" + message("Small") + "\n" +
                                      "From a@b Mon Jan  1 00:00:01 2024\n" + head);
        QFile box(path);
        EXPECT_TRUE(box.open(QIODevice::Append));
        const QByteArray block = line.repeated(1024 * 1024 / line.size());
        for (int i = 0; i < kMegabytes; ++i)
            box.write(block);
        box.write(end);
        box.close();
        const ScannedSource source = scanSource(path, {});
        EXPECT_EQ(source.messages.size(), 2u);
        // The peak so far is forgotten: what follows is this message's alone.
        QFile peak("/proc/self/clear_refs");
        const bool reset = peak.open(QIODevice::WriteOnly) && peak.write("5") == 1;
        peak.close();
        const double before = test::peakMegabytes();
        if (source.messages.empty()) {
            ADD_FAILURE() << "no message read";
            return mail::ItemContent{};
        }
        mail::ItemContent content = source.messages.back().load();
        grown = reset ? test::peakMegabytes() - before : 0;
        return content;
    };
    double grown = 0;
    const QByteArray base64 = QByteArray(57, 'x').toBase64() + '\n';
    const mail::ItemContent attached =
        load("From: a@example.org\nSubject: Large\nMIME-Version: 1.0\n"
             "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
             "Content-Type: text/plain\n\nSee the file.\n--b\n"
             "Content-Type: application/octet-stream; name=\"data.bin\"\n"
             "Content-Transfer-Encoding: base64\n\n",
             base64, "--b--\n", grown);
    ASSERT_EQ(attached.attachments.size(), 1);
    const qint64 decoded = qint64(kMegabytes) * (1024 * 1024 / base64.size()) * 57;
    EXPECT_EQ(attached.attachments[0].data.size(), decoded);
    EXPECT_EQ(attached.attachments[0].data.right(3), "xxx");
    EXPECT_EQ(attached.plainBody.trimmed(), "See the file.");
    EXPECT_LT(grown, kMegabytes) << "MB for a message whose attachment is " << decoded / (1 << 20)
                                 << " MB";

    // 63 bytes a line, so a character of three bytes falls across the
    // decoder's pieces of 64 KiB.
    const QByteArray line = "Figures for the quarter, in \xE2\x82\xAC, as agreed on Monday.\n";
    const mail::ItemContent text =
        load("From: a@example.org\nSubject: Text\nContent-Type: text/plain; charset=utf-8\n\n",
             line, "The end.\n", grown);
    const qsizetype lines = kMegabytes * (1024 * 1024 / line.size());
    EXPECT_EQ(text.plainBody.size(), lines * (line.size() - 2) + 9);
    EXPECT_EQ(text.plainBody.count(QChar(0x20AC)), lines);
    EXPECT_TRUE(text.plainBody.endsWith("The end.\n"));
    EXPECT_LT(grown, 2.5 * kMegabytes) << "MB for a text of " << kMegabytes << " MB";
}

TEST(BatchSources, AFolderOfMessagesIsReadInNameOrderWithItsSubfolders) {
    test::TempFolder t;
    t.write("box/b.eml", message("B"));
    t.write("box/a.EML", message("A"));
    t.write("box/Sub/c.eml", message("C"));
    t.write("box/notes.txt", "not a message");
    const ScannedSource source = scanSource(t.file("box"), {});
    ASSERT_EQ(source.messages.size(), 3u);
    EXPECT_EQ(reasonsOf(source), QStringList({"notes.txt: not mail: text"}));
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
    ASSERT_FALSE(source.messages.empty());
    QSet<QString> folders;
    for (const SourceMessage& m : source.messages)
        folders.insert(m.folder);
    // Below a top folder named after the store file.
    EXPECT_EQ(folders, QSet<QString>({"sent-and-inbox/Sent Items"}));
    // Every other item is listed with its kind; some contacts cannot be read,
    // so their kind is unknown: they are listed, not taken for mail.
    QMap<QString, int> kinds;
    for (const SourceEntry& other : source.others) {
        EXPECT_EQ(other.outcome, SourceEntry::Outcome::LeftOut);
        ++kinds[other.reason];
    }
    EXPECT_EQ(kinds, (QMap<QString, int>{{"not mail: appointment", 9},
                                         {"not mail: contact", 9},
                                         {"not mail: unknown", 12}}));
    EXPECT_FALSE(source.messages.front().load().subject.isEmpty());

    // A store without mail gives no messages and no failure.
    const ScannedSource lists =
        scanSource(QStringLiteral(PENDREL_FIXTURES_DIR "/pst/distribution-list.pst"), {});
    EXPECT_TRUE(lists.failure.isEmpty());
    EXPECT_TRUE(lists.messages.empty());
    QStringList reasons;
    for (const SourceEntry& other : lists.others)
        reasons << other.reason;
    EXPECT_TRUE(reasons.contains("not mail: distribution list")) << reasons.join('|').toStdString();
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

// A Thunderbird tree and a maildir (maildir++ subfolders too) are read as the
// mail folders they are, in name order; what is not mail is listed, and an
// mbox's index is part of its folder.
TEST(BatchSources, AFolderIsReadAsTheMailFoldersItHolds) {
    test::TempFolder t;
    const QByteArray from = "From - Mon Jan  1 00:00:00 2024\n";
    t.write("mail/Local Folders/Inbox", from + message("In 1") + "\n" + from + message("In 2"));
    t.write("mail/Local Folders/Inbox.msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n");
    t.write("mail/Local Folders/Inbox.sbd/Projects", from + message("Project"));
    t.write("mail/Local Folders/Trash");
    t.write("mail/Local Folders/orphan.msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n");
    t.write("mail/md/cur/1700000001.M1P1.host:2,S", message("Seen"));
    t.write("mail/md/new/1700000002.M2P2.host", message("Unseen"));
    t.write("mail/md/tmp/1700000003.M3P3.host", "From: half");
    t.write("mail/md/.Work.Done/cur/1700000004.M4P4.host:2,S", message("Done"));
    QDir().mkpath(t.file("mail/md/.Work.Done/new"));
    t.write("mail/photo.jpg", "\xFF\xD8\xFF\xE0 picture");
    const ScannedSource source = scanSource(t.file("mail"), {});
    EXPECT_TRUE(source.failure.isEmpty());
    QStringList found;
    for (const SourceMessage& m : source.messages)
        found << m.folder + ": " + m.load().subject;
    EXPECT_EQ(found, QStringList({"Local Folders/Inbox: In 1", "Local Folders/Inbox: In 2",
                                  "Local Folders/Inbox/Projects: Project", "md: Seen", "md: Unseen",
                                  "md/Work/Done: Done"}));
    EXPECT_EQ(reasonsOf(source),
              QStringList({"Trash: not mail: empty file", "orphan.msf: not mail: mail folder index",
                           "1700000003.M3P3.host: unfinished delivery: still being written into "
                           "the maildir",
                           "photo.jpg: not mail: JPEG image"}));
}

// The same file by two paths, a link, or inside a folder given as well is read
// once; two stores of the same name keep apart.
TEST(BatchSources, EachFileIsReadOnceAndEachStoreApart) {
    test::TempFolder t;
    const QByteArray pst = fixture("pst/outlook-sample.pst");
    const QString first = t.write("a/Archive.pst", pst);
    t.write("b/Archive.pst", pst);
    ASSERT_TRUE(QFile::link(first, t.file("a/link.pst")));
    SourceScanner scanner({});
    const ScannedSource a = scanner.scan(t.file("a"));
    ASSERT_EQ(a.messages.size(), 14u);
    EXPECT_EQ(a.messages.front().folder, "Archive/Inbox");
    EXPECT_EQ(a.messages.front().file, first);
    EXPECT_TRUE(reasonsOf(a).contains("link.pst: given twice: same file as " + first))
        << reasonsOf(a).join('\n').toStdString();
    const ScannedSource again = scanner.scan(t.file("a/../a/Archive.pst"));
    EXPECT_TRUE(again.messages.empty());
    EXPECT_EQ(reasonsOf(again), QStringList({": given twice: same file as " + first}));
    EXPECT_EQ(reasonsOf(scanner.scan(t.path() + "/./a")),
              QStringList({": given twice: same folder as " + t.file("a")}));
    const ScannedSource b = scanner.scan(t.file("b/Archive.pst"));
    ASSERT_EQ(b.messages.size(), 14u);
    EXPECT_EQ(b.messages.front().folder, "Archive-2/Inbox");
}
