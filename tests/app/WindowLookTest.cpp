// The look of the windows: the optional skin and the button-face recolouring,
// and the splash window as part of the main window's start.
#include "app/WindowLook.h"

#include "app/Form1.h"
#include "app/Splash.h"
#include "platform/Failure.h"
#include "support/AppHarness.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

// Records how the window drives the engine.
class RecordingSkin final : public app::SkinFramework {
public:
    // The log keeps the calls in the order the window makes them, and the tests compare it as a
    // whole.
    QStringList calls;
    // Returned by every get; the window writes back 0x10 with 1 added, 16 + 1 = 17, as "put 1=17"
    // expects.
    long options = 0x10;
    // The default 0 matches neither member the window calls here (2 and 3), so nothing throws
    // unless a test sets it.
    int failingMember = 0; // call() of this member throws

    QVariant call(int member, const QVariantList& arguments) override {
        QStringList args;
        for (const QVariant& a : arguments)
            args << a.toString();
        // ApplyWindow's argument is logged as "window" rather than as its text, so the expected
        // log does not depend on how the window converts to a string.
        calls << QStringLiteral("call %1(%2)")
                     .arg(member)
                     .arg(member == ApplyWindow ? "window" : args.join(','));
        // The throw comes after the call is logged, so a failing call still appears in the log.
        if (member == failingMember)
            throw Failure("The skin cannot be read");
        return {};
    }
    QVariant get(int property) const override {
        // get is const but must still log, hence the const_cast.
        const_cast<RecordingSkin*>(this)->calls << QStringLiteral("get %1").arg(property);
        return static_cast<qlonglong>(options);
    }
    void put(int property, const QVariant& value) override {
        calls << QStringLiteral("put %1=%2").arg(property).arg(value.toString());
    }
};

// The value compared is the one the recolouring writes; a widget never given a BackColor property
// reads 0 and counts as plain.
bool recoloured(const QWidget* w) {
    return w->property("BackColor").toULongLong() == 0x8000000FULL;
}

class WindowLookTest : public ::testing::Test {
protected:
    test::AppHarness h;
};

// Without x/o.cjs, load never touches the engine, and neither the window nor its controls are
// recoloured.
TEST_F(WindowLookTest, WithoutTheSkinFileNothingIsRecolouredAndTheEngineIsNotCalled) {
    auto skin = std::make_unique<RecordingSkin>();
    RecordingSkin* engine = skin.get();
    app::Form1 form(h.ctx, nullptr, std::move(skin));
    form.Form_Load();
    EXPECT_TRUE(engine->calls.isEmpty());
    EXPECT_FALSE(recoloured(&form));
    EXPECT_FALSE(recoloured(form.Option3));
    EXPECT_FALSE(recoloured(form.Frame1));
}

// The order is: load the skin from the file's path with an empty second argument, read option 1,
// write it back as 17, set 5 and 10 to true, and apply the skin to the window last.
TEST_F(WindowLookTest, WithTheSkinFileTheEngineIsDrivenInOrder) {
    h.installProgramFile("x/o.cjs");
    auto skin = std::make_unique<RecordingSkin>();
    RecordingSkin* engine = skin.get();
    app::Form1 form(h.ctx, nullptr, std::move(skin));
    form.Form_Load();
    EXPECT_EQ(engine->calls,
              (QStringList{"call 2(" + h.ctx.programFile("x/o.cjs") + ",)", "get 1", "put 1=17",
                           "put 5=true", "put 10=true", "call 3(window)"}));
    // Window, option buttons, frames and labels take the button face; buttons and
    // text boxes keep their colours.
    EXPECT_TRUE(recoloured(&form));
    EXPECT_TRUE(recoloured(form.Option3));
    EXPECT_TRUE(recoloured(form.Frame2));
    EXPECT_TRUE(recoloured(form.Label1));
    EXPECT_FALSE(recoloured(form.PushButton1));
    EXPECT_FALSE(recoloured(form.Text1));
}

// With nullptr in place of an engine, the program's own engine turns the skin file into a style
// sheet on the window, without any box.
TEST_F(WindowLookTest, TheProgramsOwnSkinIsAStyleSheetAppliedToTheWindow) {
    h.installProgramFile("x/o.cjs");
    app::Form1 form(h.ctx, nullptr);
    form.Form_Load();
    EXPECT_FALSE(form.styleSheet().isEmpty());
    EXPECT_TRUE(h.ui.boxes().empty());
}

// For each member made to fail, Form_Load does not throw, no style sheet is set, and the title is
// still set. The recolouring is checked absent only when loading fails, because a failing apply
// comes after the engine was already driven.
TEST_F(WindowLookTest, ASkinThatCannotBeLoadedOrAppliedLeavesThePlainLookAndStartUpGoesOn) {
    h.installProgramFile("x/o.cjs");
    for (const int failing :
         {int(app::SkinFramework::LoadSkin), int(app::SkinFramework::ApplyWindow)}) {
        auto skin = std::make_unique<RecordingSkin>();
        skin->failingMember = failing;
        app::Form1 form(h.ctx, nullptr, std::move(skin));
        EXPECT_NO_THROW(form.Form_Load()) << failing;
        EXPECT_TRUE(form.styleSheet().isEmpty());
        EXPECT_EQ(form.windowTitle().isEmpty(), false); // the load went on past the skin
        if (failing == app::SkinFramework::LoadSkin) {
            EXPECT_FALSE(recoloured(&form));
        }
    }
    // The program's own engine with a skin file it cannot read as a file.
    QFile::remove(h.ctx.programFile("x/o.cjs"));
    ASSERT_TRUE(QDir().mkpath(h.ctx.programFile("x/o.cjs")));
    app::Form1 form(h.ctx, nullptr);
    EXPECT_NO_THROW(form.Form_Load());
    EXPECT_TRUE(h.ui.boxes().empty());
}

// The block ends the first form's life before the second is built. With the splash shown, the fake
// clock moves at least 4 seconds; with "ShowAgain" set to "1" it moves less than 0.5.
TEST_F(WindowLookTest, StartUpShowsTheSplashUnlessHidden) {
    h.installProgramFile("Splash/splash.png");
    {
        app::Form1 form(h.ctx, nullptr);
        const double start = h.clock.steadySeconds();
        form.Form_Load();
        EXPECT_TRUE(form.splash().wasShown());
        EXPECT_FALSE(form.splash().isVisible());
        EXPECT_GE(h.clock.steadySeconds() - start, 4.0);
    }
    h.settings->write("ShowAgain", "1");
    app::Form1 form(h.ctx, nullptr);
    const double start = h.clock.steadySeconds();
    form.Form_Load();
    EXPECT_FALSE(form.splash().wasShown());
    EXPECT_LT(h.clock.steadySeconds() - start, 0.5);
}

// The expected position uses the screen's full geometry and the frame size, with integer halving;
// for example, a 1920-wide screen and a 200-wide frame give x = 860.
TEST_F(WindowLookTest, CenterFormUsesTheWholeScreen) {
    QWidget window;
    window.resize(200, 100);
    app::CenterForm(window);
    const QRect screen = window.screen()->geometry();
    EXPECT_EQ(window.x(), (screen.width() - window.frameGeometry().width()) / 2);
    EXPECT_EQ(window.y(), (screen.height() - window.frameGeometry().height()) / 2);
}

} // namespace
