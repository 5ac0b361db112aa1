/*
 * Shows the splash picture in a frameless window sized in twips from the picture, with frame lines
 * over it and a check box tied to the ShowAgain setting. SplashShow reads that setting, then
 * decodes the first file of the Splash folder and computes the layout. It shows the window, waits
 * four seconds while events run, then hides it. The check box writes the setting at once, so a
 * click during the wait counts from the next start.
 */
#include "app/Splash.h"

#include "app/AppIcon.h"
#include "app/Twips.h"
#include "app/WindowLook.h"
#include "core/MainHelpers.h"
#include "platform/Files.h"

#include <QCheckBox>
#include <QImageReader>
#include <QLabel>
#include <QPainter>

namespace pendrel::app {

namespace {

// The frame lines lie above the picture, so they are drawn by a transparent layer
// that covers the whole window.
class FrameLines final : public QWidget {
public:
    // The layer takes the parent's size when it is built; SplashShow builds it after fixing the
    // window size, so it covers the whole client area.
    FrameLines(QWidget* parent, const SplashLayout& layout) : QWidget(parent), layout_(layout) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        const double dx = horizontalDpi(*this), dy = verticalDpi(*this);
        // At 96 DPI the right line of a 3000-twip window (x = 2990) falls at 2990 * 96 / 1440 =
        // 199.33, which rounds to pixel 199.
        for (const SplashLine& l : {layout_.left, layout_.top, layout_.right, layout_.bottom})
            painter.drawLine(twipsToPixels(l.x1, dx), twipsToPixels(l.y1, dy),
                             twipsToPixels(l.x2, dx), twipsToPixels(l.y2, dy));
    }

private:
    SplashLayout layout_;
};

} // namespace

Splash::Splash(core::AppContext& ctx)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), ctx_(ctx) {
    setObjectName(QStringLiteral("Splash"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Check1 = new QCheckBox(QStringLiteral("Hide this at next startup"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->adjustSize();
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
}

void Splash::SplashShow() {
    // A missing setting reads as 0 and shows the splash; any nonzero value, as left by a ticked
    // check box, skips it.
    if (ctx_.settings.readNumber(QStringLiteral("ShowAgain"), 0) != 0)
        return;
    const QString folder = ctx_.programFile(QStringLiteral("Splash"));
    const QString path =
        folder + QLatin1Char('/') + platform::findFirstFile(folder + QStringLiteral("/*.*"));
    if (!core::FileExists(path))
        return;

    // A first file that is no readable picture (or an empty folder, which leaves
    // the folder's own path) ends the showing quietly: start-up goes on.
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull())
        return;

    setWindowTitle(QStringLiteral("Pendrel"));
    setWindowIcon(applicationIcon());
    const double dx = horizontalDpi(*this), dy = verticalDpi(*this);
    // This height places the check box. For a 200x100 pixel picture at 96 DPI the box is 3000x1800
    // twips; a 17-pixel check box (255 twips) gives checkTop 1800 - 255 - 20 = 1525, which is
    // pixel 102.
    const int checkHeight = static_cast<int>(pixelsToTwips(Check1->height(), dy));
    const SplashLayout layout =
        computeSplashLayout(static_cast<int>(pixelsToTwips(picture.width(), dx)),
                            static_cast<int>(pixelsToTwips(picture.height(), dy)), checkHeight);
    // Kept for layout() after the window hides.
    layout_ = layout;

    Image1->setPixmap(QPixmap::fromImage(picture));
    placeTwips(*Image1, 0, 0, layout.imageWidth, layout.imageHeight);
    setClientSizeTwips(*this, layout.windowWidth, layout.windowHeight);
    Check1->move(twipsToPixels(120, dx), twipsToPixels(layout.checkTop, dy));
    auto* lines = new FrameLines(this, layout);
    // Lies above the label and the check box; mouse events pass through it, so the check box stays
    // clickable.
    lines->raise();

    show();
    ++shownCount_;
    // Called after show(), when the frame geometry that CenterForm measures is known.
    CenterForm(*this);
    // Window events run during the wait, so the check box can be clicked.
    core::WaitSeconds(4, ctx_.clock, ctx_.events);
    hide();
    // Each showing builds its own layer for its own layout.
    delete lines;
}

void Splash::Check1_Click() {
    ctx_.settings.write(QStringLiteral("ShowAgain"),
                        Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void Splash::paintEvent(QPaintEvent* event) {
    QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
    QWidget::paintEvent(event);
}

} // namespace pendrel::app
