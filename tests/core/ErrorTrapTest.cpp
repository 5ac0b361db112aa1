#include "core/ErrorTrap.h"

#include "core/Contact.h"
#include "platform/Failure.h"
#include "platform/testing/FakeUserInterface.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace pendrel::core;
using pendrel::Failure;
using pendrel::platform::MessageButtons;
using pendrel::platform::MessageIcon;
using pendrel::platform::testing::FakeUserInterface;

namespace {

const ErrorLocation kWhere{"Form2", "PushButton3_Click", Closing::Screenshot};

class ErrorTrapTest : public ::testing::Test {
protected:
    QStringList boxTexts() const {
        QStringList texts;
        for (const auto& box : ui.boxes())
            texts << box.request.text;
        return texts;
    }
    FakeUserInterface ui;
    ErrorReport report{ui};
    ErrorTrap trap{report, kWhere};
};

// A procedure without a trap of its own: the rest of it is abandoned on a failure.
void calledProcedure(QStringList& log) {
    log << "called: before";
    throw Failure("Object required");
}

} // namespace

TEST(ErrorReportTest, TextIsExactForBothClosingWordings) {
    EXPECT_EQ(errorReportText("File not found", kWhere, 102),
              "File not found\r\nin Quorvex11/7/2013.Form2.PushButton3_Click at line 102\r\r"
              "Please email screenshot of this message to " +
                  kSupportAddress);
    EXPECT_EQ(errorReportText("Overflow", {"Form1", "PushButton3_Click", Closing::Plain}, 100),
              "Overflow\r\nin Quorvex11/7/2013.Form1.PushButton3_Click at line 100\r\r"
              "Please email " +
                  kSupportAddress);
}

TEST_F(ErrorTrapTest, BoxIsAWarningWithOneOkButtonAndItsOwnTitle) {
    report.show("Oops", kWhere, 1234);
    ASSERT_EQ(ui.boxes().size(), 1u);
    const auto& box = ui.boxes().front();
    EXPECT_EQ(box.shownTitle, "Application Error");
    EXPECT_EQ(box.request.icon, MessageIcon::Warning);
    EXPECT_EQ(box.request.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.request.text, errorReportText("Oops", kWhere, 1234));
}

TEST_F(ErrorTrapTest, FailedStepIsReportedHasNoEffectAndTheNextStepRuns) {
    int total = 5;
    bool nextRan = false;
    const auto failingSum = []() -> int { throw Failure("Type mismatch", 13); };
    trap.step(102, [&] { total = failingSum(); });
    trap.step(104, [&] { nextRan = true; });
    EXPECT_EQ(total, 5);
    EXPECT_TRUE(nextRan);
    EXPECT_EQ(boxTexts(), QStringList{errorReportText("Type mismatch", kWhere, 102)});
}

TEST_F(ErrorTrapTest, FailingTestCountsAsTrueSoItsGuardedStepsRun) {
    bool guardedRan = false;
    if (trap.test(100, []() -> bool { throw Failure("Subscript out of range", 9); }))
        trap.step(102, [&] { guardedRan = true; });
    EXPECT_TRUE(guardedRan);
    EXPECT_FALSE(trap.test(104, [] { return false; }));
    EXPECT_EQ(boxTexts(), QStringList{errorReportText("Subscript out of range", kWhere, 100)});
}

TEST_F(ErrorTrapTest, EveryFailureShowsItsOwnBoxInOrderAndLoopsGoOn) {
    QStringList exported;
    for (const QString message : {"a", "bad", "b"}) {
        trap.step(110, [&] {
            if (message == "bad")
                throw Failure("Cannot export");
            exported << message;
        });
    }
    trap.step(112, [] { throw std::runtime_error("disk full"); });
    EXPECT_EQ(exported, (QStringList{"a", "b"}));
    EXPECT_EQ(boxTexts(), (QStringList{errorReportText("Cannot export", kWhere, 110),
                                       errorReportText("disk full", kWhere, 112)}));
    EXPECT_EQ(trap.failureCount(), 2);
}

TEST_F(ErrorTrapTest, FailureInACalledProcedureIsReportedWithTheCallingLine) {
    QStringList log;
    trap.step(100, [&] { log << "caller"; });
    trap.step(102, [&] {
        calledProcedure(log);
        log << "caller: after the call";
    });
    trap.step(104, [&] { log << "caller: next step"; });
    EXPECT_EQ(log, (QStringList{"caller", "called: before", "caller: next step"}));
    EXPECT_EQ(boxTexts(), QStringList{errorReportText("Object required", kWhere, 102)});
}

TEST_F(ErrorTrapTest, SilentTrapReadsTheFailureWithoutABox) {
    ErrorTrap silent = ErrorTrap::silent();
    bool nextRan = false;
    silent.step(100, [] { throw Failure("The operation failed"); });
    silent.step(102, [&] { nextRan = true; });
    EXPECT_TRUE(nextRan);
    EXPECT_EQ(silent.lastDescription(), "The operation failed");
    EXPECT_TRUE(ui.boxes().empty());
}

TEST(DescribeFailureTest, EveryKindOfThrowHasADescription) {
    const auto describe = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return describeFailure(std::current_exception());
        }
    };
    EXPECT_EQ(describe(Failure(QString::fromUtf8("Pfad nicht gefunden: ä"))),
              QString::fromUtf8("Pfad nicht gefunden: ä"));
    EXPECT_EQ(describe(std::runtime_error("disk full")), "disk full");
    EXPECT_EQ(describe(std::bad_alloc()), "Out of memory");
    EXPECT_FALSE(describe(42).isEmpty());
}
