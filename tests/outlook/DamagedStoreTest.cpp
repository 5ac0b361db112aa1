// Files that are not whole Outlook data files: AddStore refuses them with a
// description, or the store is read as far as it goes. Never a crash or a hang:
// damaged files are read by a probe in a process of its own, which must end
// normally within its time.
#include "Fixtures.h"
#include "outlook/store/PstOutlook.h"
#include "platform/Failure.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace pendrel;
using namespace pendrel::outlook;
using namespace pendrel::test;

namespace {

// What the probe made of the file: "refused <description>" or "opened <items>
// <mail items> <failures>". Fails the test when the probe crashed, hung or let
// anything but a Failure escape.
QString probe(const QString& path) {
    QProcess process;
    process.start(PENDREL_OUTLOOK_STORE_PROBE, {path});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the probe hung on " << path.toStdString();
        return {};
    }
    const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "crashed on " << path.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << path.toStdString() << ": " << output.toStdString();
    return output;
}

QString addStoreFailure(const QString& path) {
    TempFolder profile;
    auto session =
        createObject(pstApplicationFactory(profile.path()), kOutlookProgId)->GetNamespace("MAPI");
    try {
        session->AddStore(path);
    } catch (const Failure& failure) {
        EXPECT_EQ(session->Folders()->count(), 0);
        return failure.description();
    }
    ADD_FAILURE() << "AddStore accepted " << path.toStdString();
    return {};
}

QByteArray fixtureBytes(const QString& name) {
    QFile file(pstFixture(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

TEST(DamagedStoreTest, WhatIsNoDataFileIsRefusedWithADescription) {
    TempFolder folder;
    EXPECT_EQ(addStoreFailure(folder.file("missing.pst")),
              "The file " + folder.file("missing.pst") + " could not be found.");
    EXPECT_EQ(addStoreFailure(folder.path()),
              folder.path() + " is not an Outlook data file (.pst).");
    const QString text = folder.write("notes.pst", "Dear diary,\n");
    EXPECT_EQ(addStoreFailure(text), text + " is not an Outlook data file (.pst).");
    const QString empty = folder.write("empty.pst");
    EXPECT_EQ(addStoreFailure(empty), empty + " is not an Outlook data file (.pst).");
    EXPECT_TRUE(addStoreFailure(QString()).contains("could not be found"));
}

TEST(DamagedStoreTest, ASpecialFileIsRefusedWithoutWaitingOnIt) {
    TempFolder folder;
    const QString fifo = folder.file("pipe.pst");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(probe(fifo).startsWith("refused " + fifo + " is not an Outlook data file"));
}

TEST(DamagedStoreTest, TruncatedCopiesAreRefusedOrReadAsFarAsTheyGo) {
    PENDREL_REQUIRE_PST_FIXTURES();
    TempFolder folder;
    for (const QString name : {"outlook-sample.pst", "sent-and-inbox.pst"}) {
        const QByteArray bytes = fixtureBytes(name);
        const qsizetype size = bytes.size();
        for (const qsizetype keep :
             {qsizetype(1), qsizetype(511), qsizetype(512), qsizetype(4096), size / 10, size / 4,
              size / 2, size * 3 / 4, size * 9 / 10, size - 1}) {
            const QString path =
                folder.write(QStringLiteral("%1-%2").arg(keep).arg(name), bytes.left(keep));
            const QString result = probe(path);
            SCOPED_TRACE(result.toStdString());
            EXPECT_TRUE(result.startsWith("refused ") || result.startsWith("opened "));
            if (keep <= 4096) {
                EXPECT_TRUE(result.startsWith("refused The file " + path + " is damaged") ||
                            result.startsWith("refused " + path + " is not an Outlook data file"));
            }
        }
    }
}

TEST(DamagedStoreTest, CopiesWithChangedBytesAreRefusedOrReadAsFarAsTheyGo) {
    PENDREL_REQUIRE_PST_FIXTURES();
    TempFolder folder;
    const QByteArray original = fixtureBytes("outlook-sample.pst");
    EXPECT_EQ(probe(pstFixture("outlook-sample.pst")), "opened 16 14 0");
    int refused = 0;
    int opened = 0;
    for (quint32 seed = 1; seed <= 48; ++seed) {
        QRandomGenerator random(seed);
        QByteArray bytes = original;
        // Some copies damaged in the header and the first index pages only,
        // others anywhere; from one changed byte to many.
        const qsizetype span = seed % 3 == 0 ? 64 * 1024 : bytes.size();
        const int changes = std::array<int, 4>{1, 8, 64, 512}[seed % 4];
        for (int i = 0; i < changes; ++i)
            bytes[random.bounded(span)] ^= static_cast<char>(random.bounded(1, 256));
        const QString path = folder.write(QStringLiteral("flipped-%1.pst").arg(seed), bytes);
        const QString result = probe(path);
        SCOPED_TRACE(QStringLiteral("seed %1: %2").arg(seed).arg(result).toStdString());
        if (result.startsWith("refused "))
            ++refused;
        else if (result.startsWith("opened "))
            ++opened;
        else
            ADD_FAILURE();
    }
    // Both ways out were taken.
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, 0);
}
