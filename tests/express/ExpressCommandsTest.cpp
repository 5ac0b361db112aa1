// The Outlook Express window's commands run against a window made of plain
// lists: the converter's failures and the paths it cannot be given, the
// select commands and the clean-up, with no widget of the window involved.
#include "express/ExpressCommands.h"

#include "platform/Failure.h"
#include "platform/ProcessStart.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

class ListsOnlyWindow final : public express::ExpressWindow {
public:
    explicit ListsOnlyWindow(platform::UserInterface& ui) : dialog(ui) {
        files.addColumn("DBX File(s)", 6000);
        for (const char* title : {"From", "To", "Subject", "Date Received"})
            messages.addColumn(title, 1500);
    }

    core::CheckList files, messages;
    QStringList found, names;
    QWidget surface;
    platform::MousePointer mouse{surface};
    platform::CommonDialog dialog;

    core::CheckList& dbxList() override { return files; }
    core::CheckList& messageList() override { return messages; }
    QStringList& dbxPathList() override { return found; }
    QStringList& emlFileNames() override { return names; }
    QString outputFolder() const override { return QStringLiteral("/out/"); }
    platform::MousePointer& pointer() override { return mouse; }
    platform::CommonDialog& fileDialog() override { return dialog; }
    QWidget* dialogOwner() override { return nullptr; }
};

QByteArray message(const QString& subject) {
    return QStringLiteral("From: Ana <ana@example.org>\r\nTo: Rui <rui@example.org>\r\n"
                          "Subject: %1\r\nDate: Thu, 14 Mar 2024 09:26:53 +0000\r\n\r\nBody\r\n")
        .arg(subject)
        .toUtf8();
}

class ExpressCommandsTest : public ::testing::Test {
protected:
    test::AppHarness h;
    ListsOnlyWindow window{h.ui};
    express::ExpressCommands commands{h.ctx, window};

    void SetUp() override {
        // The stand-in converter writes one message named after the DBX file.
        h.starter.onStart = [this](const QString& commandLine) {
            const QString base =
                QFileInfo(platform::splitCommandLine(commandLine).value(1)).completeBaseName();
            h.writeProgramFile(base + ".eml", message(base));
        };
    }

    void tickedFiles(const QStringList& names) {
        for (const QString& name : names) {
            const int row = window.files.add(h.root.write("mail/" + name, "dbx"));
            window.files.setChecked(row, true);
        }
    }

    QStringList subjects() const {
        QStringList result;
        for (int i = 1; i <= window.messages.count(); ++i)
            result << window.messages.subItem(i, 2);
        return result;
    }

    QStringList errorLines() const {
        QStringList lines;
        for (const auto& box : h.errorBoxes())
            lines << box.text;
        return lines;
    }
};

TEST_F(ExpressCommandsTest, AConverterThatFailsIsReportedWithItsReasonAndTheNextFileConverts) {
    tickedFiles({"damaged.dbx", "good.dbx"});
    const auto firstRunFails = h.starter.onStart;
    h.starter.onStart = [&](const QString& commandLine) {
        firstRunFails(commandLine);
        h.starter.exitCodeToReport = commandLine.contains("damaged") ? 2 : 0;
    };
    h.starter.errorOutputToReport =
        "undbx: message 7 unreadable\ndamaged.dbx: 3 of 12 messages could not be read\n\n";
    commands.PushButton2_Click();

    ASSERT_EQ(h.errorBoxes().size(), 1u);
    const QString report = errorLines()[0];
    EXPECT_TRUE(report.startsWith("damaged.dbx: 3 of 12 messages could not be read\r\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Form2.PushButton2_Click at line 120"));
    // What the failed run did write is listed, and the next file was converted.
    EXPECT_EQ(subjects(), (QStringList{"damaged", "good"}));
    EXPECT_EQ(h.ui.boxes().back().request.text, "Done.");
}

// Through a real program start: a converter that talks a lot on its error
// output is never blocked by it, and its last line is the reason reported.
TEST_F(ExpressCommandsTest, ARealConvertersLastErrorLineIsTheReason) {
    platform::QtProcessStarter starter;
    core::AppContext ctx = h.contextWith(starter);
    express::ExpressCommands real(ctx, window);
    const QString script = h.writeProgramFile(
        "DBXToEML", "#!/bin/sh\n"
                    "printf 'From: a\\r\\nTo: b\\r\\nSubject: kept\\r\\nDate: now\\r\\n\\r\\n' "
                    "> \"$2/Inbox_1.eml\"\n"
                    "i=0; while [ $i -lt 4000 ]; do echo \"message $i skipped, unreadable\" >&2; "
                    "i=$((i+1)); done\n"
                    "echo \"$1: 4000 of 4001 messages could not be read\" >&2\nexit 2\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tickedFiles({"Inbox.dbx"});
    real.PushButton2_Click();

    const auto errors = errorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(window.files.text(1) +
                                     ": 4000 of 4001 messages could not be read\r\n"))
        << errors[0].toStdString();
    EXPECT_EQ(subjects(), QStringList{"kept"});
}

TEST_F(ExpressCommandsTest, AFailureWithoutWordsNamesTheExitCode) {
    EXPECT_EQ(express::converterFailureReason(3, ""), "The converter ended with exit code 3.");
    EXPECT_EQ(express::converterFailureReason(1, "first\r\nlast words  \r\n  \r\n"), "last words");
}

TEST_F(ExpressCommandsTest, APathWithADoubleQuoteIsReportedAndNeverConverted) {
    tickedFiles({"Inbox.dbx"});
    const int quoted = window.files.add(h.root.path() + "/mail/x\" \"/etc/passwd.dbx");
    window.files.setChecked(quoted, true);
    tickedFiles({"Sent.dbx"});
    commands.PushButton2_Click();

    ASSERT_EQ(h.starter.commandLines.size(), 2);
    EXPECT_TRUE(h.starter.commandLines[0].contains("Inbox.dbx"));
    EXPECT_TRUE(h.starter.commandLines[1].contains("Sent.dbx"));
    const auto errors = errorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains("double quote"));
    EXPECT_TRUE(errors[0].contains("Form2.PushButton2_Click at line 118"));
    EXPECT_EQ(subjects(), (QStringList{"Inbox", "Sent"}));
}

TEST_F(ExpressCommandsTest, ACommandLineNeverCarriesAQuoteOfAPath) {
    EXPECT_THROW(express::converterCommandLine("/p/DBXToEML", "/m/a\"b.dbx", "/p"), Failure);
    EXPECT_THROW(express::converterCommandLine("/p/DBXToEML", "/m/a.dbx", "/p\"q"), Failure);
    EXPECT_EQ(express::converterCommandLine("/nowhere/DBXToEML", "/nowhere/a b.dbx", "/p q"),
              "\"\" \"\" \"/p q\"");
}

TEST_F(ExpressCommandsTest, SelectCommandsWorkOnTheirOwnList) {
    for (int i = 0; i < 3; ++i) {
        window.files.add(QStringLiteral("/m/%1.dbx").arg(i));
        window.messages.add(QStringList{"from", "to", "subject", "date"});
    }
    commands.PushButton5_Click();
    EXPECT_TRUE(window.files.checked(1) && window.files.checked(3));
    EXPECT_FALSE(window.messages.checked(2));
    commands.PushButton4_Click();
    commands.PushButton3_Click();
    EXPECT_FALSE(window.files.checked(1) || window.files.checked(2));
    EXPECT_TRUE(window.messages.checked(1) && window.messages.checked(3));
    commands.PushButton6_Click();
    EXPECT_FALSE(window.messages.checked(3));
    EXPECT_TRUE(h.ui.boxes().empty());
}

TEST_F(ExpressCommandsTest, PickedFilesAreJoinedToTheirFolder) {
    h.ui.answerNextOpen({"/mail/Inbox.dbx", "/mail/Sent Items.dbx"});
    commands.PushButton1_Click();
    h.ui.answerNextOpen({"/a.dbx", "/b.dbx"});
    commands.PushButton1_Click();
    QStringList rows;
    for (int i = 1; i <= window.files.count(); ++i)
        rows << window.files.text(i);
    EXPECT_EQ(rows, (QStringList{"/mail/Inbox.dbx", "/mail/Sent Items.dbx", "/a.dbx", "/b.dbx"}));
}

TEST_F(ExpressCommandsTest, UnloadingDeletesTheMessagesOnly) {
    h.writeProgramFile("a.eml", message("a"));
    h.writeProgramFile("B.EML", message("b"));
    h.writeProgramFile("keep.txt", "x");
    commands.Form_QueryUnload();
    EXPECT_EQ(QDir(h.ctx.programFolder).entryList(QDir::Files), QStringList{"keep.txt"});
}

} // namespace
