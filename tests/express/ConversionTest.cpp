// "Extract Emails From Outlook Express": the converter run once per ticked DBX
// file, the message list read after each run, and the clean-up on closing.
#include "core/RunAndWait.h"
#include "platform/ProcessStart.h"
#include "support/ExpressWindowTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

QByteArray message(const QString& subject) {
    return QStringLiteral(
               "From: Ana <ana@example.org>\r\nTo: Rui <rui@example.org>\r\nSubject: %1\r\n"
               "Date: Thu, 14 Mar 2024 09:26:53 +0000\r\n\r\nBody of %1\r\n")
        .arg(subject)
        .toUtf8();
}

class ConversionTest : public test::ExpressWindowTest {
protected:
    void SetUp() override {
        ExpressWindowTest::SetUp();
        // The stand-in converter writes one message named after the DBX file.
        h.starter.onStart = [this](const QString& commandLine) {
            const QString dbx = platform::splitCommandLine(commandLine).value(1);
            const QString base = QFileInfo(dbx).completeBaseName();
            h.writeProgramFile(base + ".eml", message(base));
        };
    }

    void addDbxRows(int count) {
        for (int i = 1; i <= count; ++i)
            form->ListView1->items().add(
                h.root.write(QStringLiteral("mail/folder%1.dbx").arg(i), "dbx"));
    }

    QStringList subjects() const {
        QStringList result;
        for (int i = 1; i <= form->ListView2->items().count(); ++i)
            result << form->ListView2->items().subItem(i, 2);
        return result;
    }
};

TEST_F(ConversionTest, EachTickedFileIsConvertedInRowOrderAndItsMessagesListed) {
    addDbxRows(5);
    for (int row : {2, 3, 5})
        form->ListView1->items().setChecked(row, true);
    form->PushButton2->click();
    ASSERT_EQ(h.starter.commandLines.size(), 3);
    const QString folder = h.ctx.programFolder;
    EXPECT_EQ(h.starter.commandLines[0],
              "\"\" \"" + form->ListView1->items().text(2) + "\" \"" + folder + "\"");
    EXPECT_TRUE(h.starter.commandLines[2].contains("folder5.dbx"));
    EXPECT_EQ(h.starter.windowStyles, (std::vector<int>{0, 0, 0}));
    // Every message once, whatever the number of runs.
    EXPECT_EQ(subjects(), (QStringList{"folder2", "folder3", "folder5"}));
    EXPECT_EQ(form->EmlFileNames, (QStringList{"folder2.eml", "folder3.eml", "folder5.eml"}));
    ASSERT_EQ(h.ui.boxes().size(), 1u);
    EXPECT_EQ(h.ui.boxes()[0].request.text, "Done.");
    EXPECT_EQ(form->MousePointer().value(), 0);
}

TEST_F(ConversionTest, TheCommandLineCarriesShortFormsAndTheFolderAsItStands) {
    h.writeProgramFile("DBXToEML", "converter");
    addDbxRows(1);
    form->ListView1->items().setChecked(1, true);
    form->PushButton2->click();
    const QString folder = h.ctx.programFolder;
    EXPECT_EQ(h.starter.commandLines.value(0), "\"" + folder + "/DBXToEML\" \"" +
                                                   form->ListView1->items().text(1) + "\" \"" +
                                                   folder + "\"");
}

TEST_F(ConversionTest, NoTickedRowEmptiesTheListAndRemovesOldMessages) {
    h.writeProgramFile("left-over.eml", message("old"));
    h.writeProgramFile("Other.EML", message("older"));
    form->ListView2->items().add(QStringList{"x", "y", "z", "w"});
    addDbxRows(2);
    form->PushButton2->click();
    EXPECT_TRUE(h.starter.commandLines.isEmpty());
    EXPECT_EQ(form->ListView2->items().count(), 0);
    EXPECT_TRUE(QDir(h.ctx.programFolder).entryList({"*.eml", "*.EML"}, QDir::Files).isEmpty());
    ASSERT_EQ(h.ui.boxes().size(), 1u);
}

TEST_F(ConversionTest, AMissingConverterEndsWithDoneAndNoReport) {
    h.starter.failStartWith = 53;
    addDbxRows(1);
    form->ListView1->items().setChecked(1, true);
    form->PushButton2->click();
    EXPECT_EQ(form->ListView2->items().count(), 0);
    ASSERT_EQ(h.ui.boxes().size(), 1u);
    EXPECT_EQ(h.ui.boxes()[0].request.text, "Done.");
}

TEST_F(ConversionTest, ALongConversionKeepsTheWindowResponsive) {
    h.starter.pollsWhileRunning = 600; // a minute at 100 ms a poll
    addDbxRows(1);
    form->ListView1->items().setChecked(1, true);
    h.events.resetCount();
    form->PushButton2->click();
    EXPECT_GE(h.events.count(), 600);
    EXPECT_GE(h.clock.sleeps().size(), 600u);
    EXPECT_EQ(subjects(), QStringList{"folder1"}); // read only after the run ended
}

TEST_F(ConversionTest, ClosingTheWindowDeletesEveryMessageFile) {
    h.writeProgramFile("there-before.eml", message("before"));
    h.writeProgramFile("keep.txt", "not a message");
    form->close();
    EXPECT_EQ(QDir(h.ctx.programFolder).entryList(QDir::Files), QStringList{"keep.txt"});
}

// Closing the window mid-conversion: the converter run in progress has a moment
// to end, is then asked to end and at last ended; no other file is converted,
// nothing it wrote stays, and no box appears over a window that is gone.
TEST_F(ConversionTest, ClosingTheWindowEndsTheConversionAndDeletesWhatItWrote) {
    h.starter.pollsWhileRunning = 100000;
    h.starter.endsWhenAsked = false;
    h.starter.exitCodeWhenEnded = 137;
    addDbxRows(2);
    form->show();
    form->PushButton5->click();
    const int first = h.events.count();
    h.events.onPump([&](int pump) {
        if (pump == first + 20)
            form->close();
    });
    form->PushButton2->click();
    h.events.onPump({});
    ASSERT_EQ(h.starter.commandLines.size(), 1);
    ASSERT_EQ(h.starter.endRequests.size(), 2u);
    EXPECT_FALSE(h.starter.endRequests[0].second); // asked first
    EXPECT_TRUE(h.starter.endRequests[1].second);  // then ended
    EXPECT_TRUE(QDir(h.ctx.programFolder).entryList({"*.eml"}, QDir::Files).isEmpty());
    EXPECT_TRUE(h.ui.boxes().empty());
    EXPECT_FALSE(form->isVisible());
}

TEST(CommandLineTest, QuotedArgumentsKeepTheirBlanksAndEmptyOnesStay) {
    EXPECT_EQ(platform::splitCommandLine("\"\" \"/a b/c.dbx\" \"/out\""),
              (QStringList{"", "/a b/c.dbx", "/out"}));
    EXPECT_EQ(platform::splitCommandLine("  prog  one \"two three\"x "),
              (QStringList{"prog", "one", "two threex"}));
    EXPECT_TRUE(platform::splitCommandLine("   ").isEmpty());
}

TEST(RunAndWaitTest, ExitCodesStartFailuresAndWindowStyles) {
    test::AppHarness h;
    h.starter.exitCodeToReport = 3;
    EXPECT_EQ(core::RunAndWait(h.starter, h.clock, h.events, "\"prog\"", 0), 3);
    EXPECT_EQ(core::RunAndWait(h.starter, h.clock, h.events, "\"prog\""), 3);
    EXPECT_EQ(core::RunAndWait(h.starter, h.clock, h.events, "\"prog\"", 9), 3);
    EXPECT_EQ(h.starter.windowStyles, (std::vector<int>{0, 6, 6}));
    h.starter.failStartWith = 53;
    EXPECT_EQ(core::RunAndWait(h.starter, h.clock, h.events, "\"missing\"", 0), 53 - 2147221504);
}

TEST(RunAndWaitTest, AStoppedWaitGivesTheProgramAMomentThenAsksThenEndsIt) {
    test::AppHarness h;
    h.starter.pollsWhileRunning = 100000;
    h.starter.endsWhenAsked = false;
    const double start = h.clock.steadySeconds();
    double askedAt = -1;
    h.events.onPump([&](int) {
        if (askedAt < 0 && !h.starter.endRequests.empty())
            askedAt = h.clock.steadySeconds() - start;
    });
    const auto stop = [&] { return h.clock.steadySeconds() - start >= 2.0; };
    const int code = core::RunAndWait(h.starter, h.clock, h.events, "\"prog\"", 0, nullptr, stop);
    EXPECT_EQ(code, h.starter.exitCodeWhenEnded);
    ASSERT_EQ(h.starter.endRequests.size(), 2u);
    EXPECT_NEAR(askedAt, 2.0 + core::kStopGrace, 0.5);
    EXPECT_TRUE(h.starter.endRequests[1].second);
    EXPECT_NEAR(h.clock.steadySeconds() - start, 2.0 + core::kStopGrace + core::kEndGrace, 0.5);

    // A program that ends within the moment it is given is never asked.
    h.starter.endRequests.clear();
    h.starter.pollsWhileRunning = 5;
    core::RunAndWait(h.starter, h.clock, h.events, "\"prog\"", 0, nullptr, [] { return true; });
    EXPECT_TRUE(h.starter.endRequests.empty());
}

// The real converter on the DBX fixture is driven end to end in EmlMessageTest.

} // namespace
