/*
 * Sets how the windows look. It centres a window on its screen and gives it and some of its child
 * controls the button-face colour. It applies the optional skin file through a SkinFramework, and
 * it makes a random draw that may open the home page. ApplySkin recolours only after the file has
 * loaded, and it catches every exception from the engine so that start-up goes on.
 */
#include "app/WindowLook.h"

#include "core/Contact.h"
#include "core/ErrorTrap.h"
#include "core/MainHelpers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace pendrel::app {

namespace {

void setBackColorToButtonFace(QWidget& widget) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
    // The palette makes the colour show; the BackColor property records the colour's value on the
    // widget.
    widget.setProperty("BackColor", QVariant::fromValue(static_cast<qulonglong>(kButtonFace)));
}

} // namespace

void CenterForm(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->geometry();
    const QSize outer = window.frameGeometry().size();
    // Floor of half the spare space: an 801-pixel frame on a 1920-pixel screen gives 1119 / 2 =
    // 559.5, so 559. A window wider than its screen gets a negative offset.
    window.move(area.x() + static_cast<int>(std::floor((area.width() - outer.width()) / 2.0)),
                area.y() + static_cast<int>(std::floor((area.height() - outer.height()) / 2.0)));
}

void RecolourForm(QWidget& window) {
    setBackColorToButtonFace(window);
    // The search is recursive, so controls inside frames are recoloured too.
    const auto children = window.findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child) ||
            qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child))
            setBackColorToButtonFace(*child);
    }
}

void ApplySkin(QWidget& window, SkinFramework& engine, const QString& programFolder) {
    const QString skinFile = programFolder + QStringLiteral("/x/o.cjs");
    if (!core::FileExists(skinFile))
        return;
    // A skin that cannot be loaded or applied leaves the window in its plain
    // look: the program starts all the same.
    try {
        engine.call(SkinFramework::LoadSkin, {skinFile, QString()});
    } catch (...) {
        qWarning("The skin %s cannot be loaded: %s", qUtf8Printable(skinFile),
                 qUtf8Printable(core::describeFailure(std::current_exception())));
        return;
    }
    RecolourForm(window);
    try {
        // Sets bit 0 and keeps any option bits already set.
        engine.put(SkinFramework::Options, engine.get(SkinFramework::Options).toLongLong() | 1);
        engine.put(SkinFramework::ApplyColors, true);
        engine.put(SkinFramework::ApplyMetrics, true);
        engine.call(SkinFramework::ApplyWindow, {static_cast<qulonglong>(window.winId())});
    } catch (...) {
        qWarning("The skin %s cannot be applied: %s", qUtf8Printable(skinFile),
                 qUtf8Printable(core::describeFailure(std::current_exception())));
        // Clears any style sheet on the window; the palette recolouring stays.
        window.setStyleSheet(QString());
    }
}

void OpenHomePageByChance(const platform::Clock& clock, platform::RandomSource& random,
                          platform::Shell& shell) {
    random.seed(clock.secondsSinceMidnight());
    // Truncating, then adding 1: a draw of 0.065 gives 6 + 1 = 7, the only value that opens the
    // page.
    const int r = static_cast<int>(random.next() * 100) + 1;
    if (r == 7)
        shell.openUrl(core::kHomePage);
}

} // namespace pendrel::app
