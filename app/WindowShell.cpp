/*
 * Sets up what the windows share around their controls and keeps the mouse pointer in step with
 * them. The free functions make buttons, names and the Tab chain. WindowShell installs itself as
 * the event filter of the window and of each control it is given, and tags each control with a
 * dynamic property. eventFilter reads these properties back: the hover property picks the arrow or
 * the hand, and the Enter property turns Return into a click.
 */
#include "app/WindowShell.h"

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

namespace pendrel::app {

namespace {
const char* const kHoverProperty = "pendrelPointerHand";
// Set only by pressOnEnter, and only on QPushButton objects, which the cast in eventFilter relies
// on.
const char* const kEnterProperty = "pendrelPressOnEnter";
} // namespace

QPushButton* makeButton(const QString& caption, QWidget* parent, const QFont& font) {
    auto* button = new QPushButton(caption, parent);
    button->setFont(font);
    button->setAutoDefault(false);
    return button;
}

void nameControls(std::initializer_list<std::pair<QWidget*, const char*>> controls) {
    for (const auto& [widget, name] : controls)
        widget->setObjectName(QString::fromLatin1(name));
}

void chainTabOrder(std::initializer_list<QWidget*> order) {
    // Links each control to the next one: for a, b, c the calls are (a, b) and then (b, c). A list
    // of one control, or of none, makes no call.
    for (auto it = order.begin(); it != order.end() && std::next(it) != order.end(); ++it)
        QWidget::setTabOrder(*it, *std::next(it));
}

WindowShell::WindowShell(QWidget& window, platform::MousePointer& pointer)
    : window_(window), pointer_(pointer) {
    // Without tracking, moves arrive only while a mouse button is held.
    window_.setMouseTracking(true);
    window_.installEventFilter(this);
}

void WindowShell::watchPointer(QWidget* control, Hover hover) {
    control->setMouseTracking(true);
    control->setProperty(kHoverProperty, hover == Hover::Hand);
    control->installEventFilter(this);
}

void WindowShell::watchPointer(std::initializer_list<QWidget*> controls, Hover hover) {
    for (QWidget* control : controls)
        watchPointer(control, hover);
}

void WindowShell::pressOnEnter(QPushButton* button) {
    button->setProperty(kEnterProperty, true);
    button->installEventFilter(this);
}

void WindowShell::hoverOver(Hover hover) {
    if (!pointer_.isBusy())
        pointer_.set(hover == Hover::Hand ? platform::MousePointer::Custom
                                          : platform::MousePointer::Default);
}

bool WindowShell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        // Moves over a child that it did not take reach the window too; only the
        // background itself counts.
        if (event->type() == QEvent::MouseMove &&
            window_.childAt(static_cast<QMouseEvent*>(event)->position().toPoint()) == nullptr)
            hoverOver(Hover::Arrow);
        return false;
    }
    if (event->type() == QEvent::KeyPress && watched->property(kEnterProperty).toBool()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            static_cast<QPushButton*>(watched)->click();
            // The event is consumed, so the button never sees this Return as well.
            return true;
        }
    }
    // isValid, not the value, marks a watched control. An Arrow control holds false, and a control
    // that is only set to press on Enter has no hover property at all.
    if ((event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) &&
        watched->property(kHoverProperty).isValid())
        hoverOver(watched->property(kHoverProperty).toBool() ? Hover::Hand : Hover::Arrow);
    return false;
}

} // namespace pendrel::app
