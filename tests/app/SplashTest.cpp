// The splash window: when it shows, how it is laid out, how long it stays, and
// the check box that turns it off.
#include "app/Splash.h"

#include "app/SplashLayout.h"
#include "support/AppHarness.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

using namespace pendrel;
using pendrel::app::Splash;

namespace {

// PNG bytes of a chosen pixel size, filled with one colour, so a test sets the picture's size
// without fixture files.
QByteArray pngOfSize(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class SplashTest : public ::testing::Test {
protected:
    test::AppHarness h;
};

// The window grows by 300 twips, from 4000 to 4300. The check box top is 4300 - 255 - 20 = 4025,
// which leaves 20 twips under a 255-twip box. The right line sits at 6000 - 10 = 5990, and the
// bottom line at 4300 - 10 = 4290.
TEST(SplashLayoutTest, PictureOfSixThousandByFourThousandTwips) {
    const auto layout = app::computeSplashLayout(6000, 4000, 255);
    EXPECT_EQ(layout.windowWidth, 6000);
    EXPECT_EQ(layout.windowHeight, 4300);
    EXPECT_EQ(layout.imageWidth, 6000);
    EXPECT_EQ(layout.imageHeight, 4300);
    EXPECT_EQ(layout.checkTop, 4300 - 255 - 20);
    EXPECT_EQ(layout.right.x1, 5990);
    EXPECT_EQ(layout.right.x2, 5990);
    EXPECT_EQ(layout.bottom.y1, 4290);
    EXPECT_EQ(layout.left.y2, 10000);
    EXPECT_EQ(layout.top.x2, 10000);
}

TEST_F(SplashTest, ShowsTheFirstPictureForFourSecondsThenHides) {
    h.writeProgramFile("Splash/b.png", pngOfSize(60, 40));
    // 300 x 200 tells it apart from b.png, so the checks below show which file was taken.
    h.writeProgramFile("Splash/A.png", pngOfSize(300, 200)); // first in name order
    Splash splash(h.ctx);
    bool visibleDuringWait = false;
    // The callback runs on every event pump during the wait, which is how visibility is seen while
    // SplashShow has not yet returned.
    h.events.onPump([&](int) { visibleDuringWait = visibleDuringWait || splash.isVisible(); });
    const double start = h.clock.steadySeconds();

    // SplashShow returns only after the display ends: the splash is hidden again, and the harness
    // clock has moved at least 4.0 but under 4.2 seconds.
    splash.SplashShow();

    EXPECT_TRUE(visibleDuringWait);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_GE(h.clock.steadySeconds() - start, 4.0);
    EXPECT_LT(h.clock.steadySeconds() - start, 4.2);
    EXPECT_GT(h.events.count(), 10); // events ran throughout the wait
    EXPECT_EQ(splash.windowTitle(), "Pendrel");
    // 300 x 200 pixels at 96 DPI: 4500 x 3000 twips, plus the 300-twip strip.
    EXPECT_EQ(splash.size(), QSize(300, 220));
    EXPECT_EQ(splash.Image1->pixmap().width(), 300);
    ASSERT_TRUE(splash.layout());
    // 3000 twips of picture plus the 300-twip strip gives 3300; at 96 DPI a pixel is 15 twips, so
    // 3300 / 15 = 220 pixels of window height.
    EXPECT_EQ(splash.layout()->windowHeight, 3300);
    EXPECT_EQ(splash.Check1->text(), "Hide this at next startup");
    EXPECT_FALSE(splash.Check1->isChecked());
}

// With "1", and also with "2.5", the splash is not shown, and no event pump runs, so the wait
// never starts.
TEST_F(SplashTest, HiddenByTheSettingNothingIsShownOrLookedUp) {
    h.writeProgramFile("Splash/a.png", pngOfSize(30, 20));
    h.settings->write("ShowAgain", "1");
    Splash splash(h.ctx);
    splash.SplashShow();
    EXPECT_FALSE(splash.wasShown());
    EXPECT_EQ(h.events.count(), 0);
    h.settings->write("ShowAgain", "2.5");
    splash.SplashShow();
    EXPECT_FALSE(splash.wasShown());
}

// Clicks on pumps 5 and 10 tick and then untick the box. Reading back right after each click sees
// "1" and then "0", so each click writes at once rather than when the wait ends.
TEST_F(SplashTest, TickingTheBoxWritesAtOnceAndUntickingWritesZero) {
    h.writeProgramFile("Splash/a.png", pngOfSize(30, 20));
    Splash splash(h.ctx);
    QStringList seen;
    h.events.onPump([&](int pump) {
        if (pump == 5) {
            splash.Check1->click();
            seen << h.reopenSettings().read("ShowAgain", "absent");
        } else if (pump == 10) {
            splash.Check1->click();
            seen << h.reopenSettings().read("ShowAgain", "absent");
        }
    });
    splash.SplashShow();
    EXPECT_EQ(seen, (QStringList{"1", "0"}));
    // The display was not cut short.
    EXPECT_GT(h.events.count(), 10);
}

// One Splash is reused across three folder states; none of them shows it, and none raises a
// message box.
TEST_F(SplashTest, MissingFolderEmptyFolderAndNonPictureEndQuietly) {
    Splash splash(h.ctx);
    splash.SplashShow(); // no Splash folder at all
    EXPECT_FALSE(splash.wasShown());

    QDir().mkpath(h.ctx.programFile("Splash"));
    splash.SplashShow(); // empty folder
    EXPECT_FALSE(splash.wasShown());

    // "0-readme.txt" sorts before "1.png", so the first file is no picture, and the splash gives
    // up rather than moving on to 1.png.
    h.writeProgramFile("Splash/0-readme.txt", "not a picture");
    h.writeProgramFile("Splash/1.png", pngOfSize(30, 20));
    splash.SplashShow(); // the first file is no picture
    EXPECT_FALSE(splash.wasShown());
    EXPECT_TRUE(h.ui.boxes().empty());
}

// ".hidden" comes before "z.png" in name order, yet it is skipped and the picture is shown.
TEST_F(SplashTest, HiddenFilesAreNotTakenAsTheFirstPicture) {
    h.writeProgramFile("Splash/.hidden", "junk");
    h.writeProgramFile("Splash/z.png", pngOfSize(30, 20));
    Splash splash(h.ctx);
    splash.SplashShow();
    EXPECT_TRUE(splash.wasShown());
}

} // namespace
