#pragma once
// What both windows do alike around their controls: the object names their
// procedures know them by, the chain of the Tab key, push buttons that are never
// a default button, and the pointer that follows the mouse (the hand picture
// over the controls that act on a click, the arrow elsewhere, a busy pointer
// left alone).
#include "platform/MousePointer.h"

#include <QObject>
#include <initializer_list>
#include <utility>

class QFont;
class QPushButton;
class QString;
class QWidget;

namespace pendrel::app {

// A push button in the given font that is no default button: Enter in a text
// box or a list starts no command.
QPushButton* makeButton(const QString& caption, QWidget* parent, const QFont& font);

// Gives each control its object name.
void nameControls(std::initializer_list<std::pair<QWidget*, const char*>> controls);

// The Tab key moves through the controls in this order.
void chainTabOrder(std::initializer_list<QWidget*> order);

class WindowShell final : public QObject {
public:
    enum class Hover { Arrow, Hand };

    // Watches the window's own background: a move over it, and over no child,
    // shows the arrow.
    WindowShell(QWidget& window, platform::MousePointer& pointer);

    // The pointer over this control (entering it or moving on it).
    void watchPointer(QWidget* control, Hover hover);
    void watchPointer(std::initializer_list<QWidget*> controls, Hover hover);
    // Enter (without a modifier) on this button, when it has the focus, presses
    // it as Space does.
    void pressOnEnter(QPushButton* button);

    // Shows the arrow or the hand picture, unless the pointer is busy.
    void hoverOver(Hover hover);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    platform::MousePointer& pointer_;
};

} // namespace pendrel::app
