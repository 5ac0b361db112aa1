// The program ended from outside, as a logout, `kill` or Ctrl+C ends it: a signal
// takes the road of closing its windows (the Outlook Express window deletes the
// converted messages, an export gives the printer back), and a start after a
// kill that left no chance for that tidies what the killed run left.
#include "platform/Registry.h"
#include "support/AppHarness.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

using namespace pendrel;

namespace {

class ProgramEndingTest : public ::testing::Test {
protected:
    test::TempFolder root;
    QString programFolder = root.file("program");
    QString home = root.file("home");
    QString dbx = root.file("mail/Inbox.dbx");
    QString out = root.file("pdfs");
    QStringList said;

    void SetUp() override {
        QDir().mkpath(programFolder);
        QDir().mkpath(root.file("mail"));
        for (const char* folder : {".config", ".local/share", ".cache"})
            QDir().mkpath(home + "/" + folder);
        ASSERT_TRUE(QFile::copy(PENDREL_PROGRAM_DIR "/DBXToEML", programFolder + "/DBXToEML"));
        ASSERT_TRUE(QFile::copy(PENDREL_FIXTURES_DIR "/dbx/inbox-sample.dbx", dbx));
    }

    // Runs the program in a mode of the probe until it says "ready" or ends.
    void start(QProcess& program, const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(PENDREL_PROGRAM_PROBE, arguments);
        ASSERT_TRUE(program.waitForStarted(30000));
        QByteArray output;
        while (!output.contains("ready\n") && !output.contains("started\n") &&
               !output.contains("starting\n") && program.waitForReadyRead(120000))
            output += program.readAllStandardOutput();
        said = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
    }

    void finish(QProcess& program) {
        ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
        said += QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    QStringList copies() const {
        return QDir(programFolder)
            .entryList({"*.eml", "*.mht", ".DBXToEML-*", ".pendrel-message-copies"},
                       QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QStringList printerSettings() {
        platform::Registry registry(home + "/.local/share/Tarnwick/Pendrel/registry");
        return test::printerSettings(registry);
    }

    QStringList boxes() const { return said.filter(QRegularExpression("^box: ")); }
};

TEST_F(ProgramEndingTest, ASignalClosesTheWindowsAsTheUserWouldAndLeavesNoMailBehind) {
    const QStringList printersBefore = printerSettings();
    struct Case {
        const char* mode;
        int signal;
    };
    for (const Case c :
         {Case{"converted", SIGTERM}, Case{"exporting", SIGHUP}, Case{"converted", SIGINT}}) {
        SCOPED_TRACE(c.mode + std::string(" ") + std::to_string(c.signal));
        QProcess program;
        QStringList arguments{c.mode, programFolder, dbx};
        if (QString(c.mode) == "exporting")
            arguments << out;
        start(program, arguments);
        ASSERT_TRUE(said.contains("ready")) << said.join(" | ").toStdString();
        EXPECT_TRUE(said.contains("listed 28"));
        EXPECT_FALSE(copies().isEmpty());
        ::kill(static_cast<pid_t>(program.processId()), c.signal);
        finish(program);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + c.signal);
        EXPECT_TRUE(copies().isEmpty()) << copies().join(" ").toStdString();
        EXPECT_EQ(printerSettings(), printersBefore);
        // "Done." of the extraction only: an export ended this way says nothing.
        EXPECT_EQ(boxes(), QStringList{"box: Done."});
    }
    EXPECT_FALSE(QDir(out).entryList({"*.pdf"}, QDir::Files).isEmpty());
}

// A signal during the main window's export ends it after the message being
// printed, without sitting out the remaining rows: no more than one PDF beyond
// those written when it came, the printer given back, 128 plus the signal.
TEST_F(ProgramEndingTest, ASignalEndsTheMainWindowsExportAfterTheMessageBeingPrinted) {
    const QString pst = root.file("mail/outlook-sample.pst");
    ASSERT_TRUE(QFile::copy(PENDREL_FIXTURES_DIR "/pst/outlook-sample.pst", pst));
    const QStringList printersBefore = printerSettings();
    const auto pdfs = [this] { return QDir(out).entryList({"*.pdf"}, QDir::Files).size(); };
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QDir(out).removeRecursively();
        QProcess program;
        start(program, {"outlook", programFolder, pst, out});
        ASSERT_TRUE(said.contains("ready")) << said.join(" | ").toStdString();
        const int rows = said.filter(QRegularExpression("^listed ")).value(0).mid(7).toInt();
        ASSERT_GT(rows, 3);
        for (int i = 0; i < 1200 && pdfs() == 0; ++i)
            QThread::msleep(50);
        ASSERT_GT(pdfs(), 0);
        const qsizetype written = pdfs();
        QElapsedTimer ending;
        ending.start();
        ::kill(static_cast<pid_t>(program.processId()), signal);
        finish(program);
        // Far below the 3 seconds and more that each remaining row would take.
        EXPECT_LT(ending.elapsed(), 10000);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + signal);
        EXPECT_LE(pdfs(), written + 1);
        EXPECT_LT(pdfs(), rows);
        EXPECT_EQ(printerSettings(), printersBefore);
        // The listing's "Done." only: an export ended this way says nothing.
        EXPECT_EQ(boxes(), QStringList{"box: Done."});
    }
}

// A signal while the program starts (its splash window waits four seconds) ends
// it too: the end is not lost because no event loop was running yet.
TEST_F(ProgramEndingTest, ASignalDuringTheStartEndsTheProgram) {
    QDir().mkpath(programFolder + "/Splash");
    ASSERT_TRUE(QFile::copy(PENDREL_PROGRAM_DIR "/Splash/splash.png",
                            programFolder + "/Splash/splash.png"));
    QProcess program;
    start(program, {"run", programFolder});
    ASSERT_TRUE(said.contains("starting")) << said.join(" | ").toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    finish(program);
    EXPECT_EQ(program.exitCode(), 128 + SIGTERM);
}

TEST_F(ProgramEndingTest, AStartAfterAKillDeletesTheCopiesAndLeavesThePrinterAsItWas) {
    const QStringList printersBefore = printerSettings();
    QProcess killed;
    start(killed, {"exporting", programFolder, dbx, out});
    ASSERT_TRUE(said.contains("ready")) << said.join(" | ").toStdString();
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    finish(killed);
    EXPECT_FALSE(copies().isEmpty());
    EXPECT_NE(printerSettings(), printersBefore);

    QProcess next;
    start(next, {"start", programFolder});
    finish(next);
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_TRUE(copies().isEmpty()) << copies().join(" ").toStdString();
    EXPECT_EQ(printerSettings(), printersBefore);
}

} // namespace

// Asked what it is, the window program answers in the terminal and ends, with no
// display at all; it opens no window for it.
TEST(ProgramCommandLine, HelpAndVersionAnswerWithoutAWindow) {
    for (const char* asked : {"--help", "--version"}) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb"); // a window would fail to start
        program.setProcessEnvironment(env);
        program.start(PENDREL_PROGRAM_DIR "/pendrel", {asked});
        ASSERT_TRUE(program.waitForFinished(30000)) << asked;
        EXPECT_EQ(program.exitCode(), 0) << asked;
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(qstrcmp(asked, "--help") == 0 ? "Usage: pendrel" : "pendrel "))
            << out.toStdString();
    }
}
