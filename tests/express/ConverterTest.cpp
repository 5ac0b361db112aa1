// The converter on real folder files: whole ones, odd names, and damaged ones,
// which must never leave an empty or cut message behind, must end however undbx
// behaves, and must say in one last line which file lost how many messages.
#include "support/TempFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

const QString kFixture = QStringLiteral(PENDREL_FIXTURES_DIR "/dbx/inbox-sample.dbx");
const QString kConverter = QStringLiteral(PENDREL_PROGRAM_DIR "/DBXToEML");

struct Outcome {
    int exitCode = -1;
    QStringList lines; // standard error
    QString last() const { return lines.value(lines.size() - 1); }
};

class ConverterTest : public ::testing::Test {
protected:
    test::TempFolder root;
    QString out = root.file("out");
    QByteArray fixture;

    void SetUp() override {
        QFile file(kFixture);
        if (QStandardPaths::findExecutable("undbx").isEmpty() || !QFile::exists(kConverter) ||
            !file.open(QIODevice::ReadOnly))
            FAIL() << "undbx, the converter or the DBX fixture is missing";
        fixture = file.readAll();
        QDir().mkpath(out);
    }

    Outcome convert(const QString& dbx, const QStringList& environment = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& setting : environment)
            env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        process.setProcessEnvironment(env);
        process.start(kConverter, {dbx, out});
        EXPECT_TRUE(process.waitForFinished(60000)) << "the converter did not end";
        Outcome outcome;
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.lines =
            QString::fromLocal8Bit(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        return outcome;
    }

    QStringList messages() const {
        return QDir(out).entryList({"*.eml"}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList emptyMessages() const {
        QStringList empty;
        for (const QString& name : messages())
            if (QFileInfo(out + "/" + name).size() == 0)
                empty << name;
        return empty;
    }
    // Nothing of the converter's own is left in the output folder.
    QStringList leftOvers() const {
        QStringList other =
            QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : messages())
            other.removeOne(name);
        return other;
    }

    static void put32(QByteArray& bytes, qsizetype at, quint32 value) {
        qToLittleEndian(value, bytes.data() + at);
    }
    static quint32 get32(const QByteArray& bytes, qsizetype at) {
        return qFromLittleEndian<quint32>(bytes.constData() + at);
    }
};

TEST_F(ConverterTest, WholeFilesUnderOddNamesConvertWithoutClashes) {
    const QString longName = QString(240, 'x');
    const QStringList inputs = {root.write("a/Inbox.dbx", fixture), root.write("b/Inbox", fixture),
                                root.write("c/" + longName + ".dbx", fixture),
                                root.write("d/" + longName.chopped(1) + "y.dbx", fixture),
                                root.write("e/my.mail.box", fixture)};
    for (const QString& input : inputs) {
        const Outcome outcome = convert(input);
        EXPECT_EQ(outcome.exitCode, 0) << input.toStdString();
        EXPECT_TRUE(outcome.lines.isEmpty()) << outcome.last().toStdString();
        EXPECT_EQ(QFileInfo(input).size(), fixture.size()); // read, never touched
    }
    const QStringList names = messages();
    EXPECT_EQ(names.size(), 5 * 28);
    EXPECT_TRUE(emptyMessages().isEmpty());
    EXPECT_TRUE(leftOvers().isEmpty()) << leftOvers().join(", ").toStdString();
    EXPECT_EQ(names.filter(QRegularExpression("^Inbox_[0-9A-F]{8}\\.eml$")).size(), 28);
    EXPECT_EQ(names.filter(QRegularExpression("^Inbox_[0-9A-F]{8}-2\\.eml$")).size(), 28);
    EXPECT_EQ(names.filter(QRegularExpression("^my\\.mail_")).size(), 28);
    // The two long names are cut differently, and every name leaves room for the
    // ".mht" copy the export makes.
    QSet<QString> longPrefixes;
    for (const QString& name : names) {
        EXPECT_LE(name.toUtf8().size(), 250) << name.toStdString();
        if (name.startsWith("xxx"))
            longPrefixes.insert(name.section('_', 0, 0));
    }
    EXPECT_EQ(longPrefixes.size(), 2);
}

TEST_F(ConverterTest, ACutFileKeepsItsWholeMessagesAndNamesTheOthers) {
    const QString whole = root.file("whole");
    QDir().mkpath(whole);
    QProcess::execute(kConverter, {root.write("w/Inbox.dbx", fixture), whole});

    // Cut inside the 17th message: the first 16 are whole, the rest are not.
    const QString cut = root.write("Inbox.dbx", fixture.left(300000));
    const Outcome outcome = convert(cut);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.last(),
              "DBXToEML: \"" + cut + "\" is damaged: 12 of 28 messages could not be read");
    EXPECT_EQ(outcome.lines.filter("left out the message").size(), 12);
    ASSERT_EQ(messages().size(), 16);
    EXPECT_TRUE(emptyMessages().isEmpty());
    EXPECT_TRUE(leftOvers().isEmpty());
    for (const QString& name : messages()) { // each one byte for byte as in the whole file
        QFile a(out + "/" + name), b(whole + "/" + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString();
    }

    // Cut before its index: every message is lost.
    const QString headerOnly = root.write("Sent.dbx", fixture.left(100000));
    const Outcome lost = convert(headerOnly);
    EXPECT_EQ(lost.exitCode, 1);
    EXPECT_TRUE(lost.last().startsWith("DBXToEML: \"" + headerOnly +
                                       "\" is damaged: 28 of 28 messages could not be read ("))
        << lost.last().toStdString();
    EXPECT_EQ(messages().size(), 16);
}

TEST_F(ConverterTest, AFileThatIsNoMessageFolderIsRefused) {
    QByteArray folderList = fixture.left(0x2000);
    put32(folderList, 4, 0x6F74FDC6); // the signature of the folder list, Folders.dbx
    for (const QString& input :
         {root.write("notes.dbx", "Just some text\r\n"), root.write("empty.dbx", ""),
          root.write("Folders.dbx", folderList)}) {
        const Outcome outcome = convert(input);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.lines, QStringList{"DBXToEML: \"" + input +
                                             "\" is not an Outlook Express message folder file: "
                                             "no message was read"});
    }
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(leftOvers().isEmpty());
}

TEST_F(ConverterTest, ALoopingFileIsStoppedAndReportedAsDamaged) {
    // The first block of the first message points on to itself: undbx follows it
    // for ever.
    const quint32 firstBlock = 0xEAD4;
    ASSERT_EQ(get32(fixture, firstBlock), firstBlock);
    QByteArray looping = fixture;
    put32(looping, firstBlock + 12, firstBlock);
    const QString input = root.write("Loop.dbx", looping);

    QElapsedTimer timer;
    timer.start();
    Outcome outcome = convert(input, {"DBXTOEML_STALL_SECONDS=0.3"});
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.last().startsWith("DBXToEML: \"" + input + "\" is damaged: "));
    EXPECT_TRUE(outcome.last().endsWith("(undbx made no progress for 0.3 s and was stopped)"))
        << outcome.last().toStdString();
    EXPECT_TRUE(emptyMessages().isEmpty());

    // A run that goes on past its total time is stopped as well.
    timer.restart();
    outcome = convert(input, {"DBXTOEML_STALL_SECONDS=600", "DBXTOEML_TIME_LIMIT_SECONDS=0.5"});
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.last().endsWith("(undbx was stopped after 0.5 s)"))
        << outcome.last().toStdString();
    EXPECT_TRUE(emptyMessages().isEmpty());
    EXPECT_TRUE(leftOvers().isEmpty());
}

TEST_F(ConverterTest, AnIndexThatPointsBackIntoItselfEnds) {
    // The root node of the index names itself as its first child.
    const quint32 rootNode = get32(fixture, 0xE4);
    QByteArray circular = fixture;
    put32(circular, rootNode + 8, rootNode);
    put32(circular, rootNode + 0x14, 28);
    const QString input = root.write("Circle.dbx", circular);
    const Outcome outcome = convert(input, {"DBXTOEML_STALL_SECONDS=2"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.last().contains("the message index runs in a circle"))
        << outcome.last().toStdString();
    EXPECT_TRUE(emptyMessages().isEmpty());
}

} // namespace
