// The shell both windows build their controls with: buttons that are never a
// default button, the Tab chain, Enter on a focused button, and the pointer.
#include "app/WindowShell.h"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace pendrel;
using app::WindowShell;
using Hover = WindowShell::Hover;
using platform::MousePointer;

namespace {

class WindowShellTest : public ::testing::Test {
protected:
    QDialog window;
    MousePointer pointer{window};
    WindowShell shell{window, pointer};
    QLineEdit* text = new QLineEdit(&window);
    QGroupBox* frame = new QGroupBox(&window);
    QPushButton* first = app::makeButton("First", &window, QFont("Arial"));
    QPushButton* second = app::makeButton("Second", frame, QFont("Arial"));
    int firstClicks = 0;
    int secondClicks = 0;

    void SetUp() override {
        window.resize(400, 300);
        text->setGeometry(10, 10, 100, 20);
        frame->setGeometry(10, 40, 200, 100);
        first->setGeometry(10, 150, 100, 30);
        second->setGeometry(10, 20, 100, 30);
        QObject::connect(first, &QPushButton::clicked, [this] { ++firstClicks; });
        QObject::connect(second, &QPushButton::clicked, [this] { ++secondClicks; });
    }

    static void move(QWidget* target, QPoint at = {2, 2}) {
        QMouseEvent event(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
};

} // namespace

TEST_F(WindowShellTest, ThePointerFollowsTheWatchedControlsAndTheBareBackground) {
    shell.watchPointer(frame, Hover::Arrow);
    shell.watchPointer({first, second}, Hover::Hand);
    window.show();

    move(first);
    EXPECT_EQ(pointer.value(), MousePointer::Custom);
    move(frame);
    EXPECT_EQ(pointer.value(), MousePointer::Default);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(second, &enter);
    EXPECT_EQ(pointer.value(), MousePointer::Custom);
    // An unwatched control leaves the pointer as it is; the background beside
    // the controls shows the arrow.
    move(text);
    EXPECT_EQ(pointer.value(), MousePointer::Custom);
    move(&window, {300, 250});
    EXPECT_EQ(pointer.value(), MousePointer::Default);

    pointer.set(MousePointer::Hourglass);
    move(first);
    move(&window, {300, 250});
    shell.hoverOver(Hover::Arrow);
    EXPECT_EQ(pointer.value(), MousePointer::Hourglass);
}

TEST_F(WindowShellTest, EnterPressesOnlyAButtonThatAsksForIt) {
    shell.pressOnEnter(second);
    window.show();
    // In a dialog Qt makes every button an automatic default; these are none.
    EXPECT_FALSE(first->autoDefault() || first->isDefault());
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(first, Qt::Key_Return);
    QTest::keyClick(second, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(firstClicks, 0);
    EXPECT_EQ(secondClicks, 0);

    QTest::keyClick(second, Qt::Key_Return);
    QTest::keyClick(second, Qt::Key_Enter);
    EXPECT_EQ(secondClicks, 2);
    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_EQ(firstClicks, 1);
}

TEST_F(WindowShellTest, TabFollowsTheChainAndNamesAreGiven) {
    app::nameControls({{text, "Text1"}, {first, "PushButton1"}, {second, "PushButton2"}});
    app::chainTabOrder({second, text, first});
    EXPECT_EQ(first->objectName(), "PushButton1");
    const auto nextTabStop = [](QWidget* from) {
        QWidget* w = from->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
        return w;
    };
    EXPECT_EQ(nextTabStop(second), text);
    EXPECT_EQ(nextTabStop(text), first);
    app::chainTabOrder({});
    app::chainTabOrder({text});
}
