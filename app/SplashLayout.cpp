#include "app/SplashLayout.h"

namespace pendrel::app {

SplashLayout computeSplashLayout(int pictureWidth, int pictureHeight, int checkHeight) {
    // The frame lines run to 10000 twips; the window clips what lies beyond its edges.
    constexpr int lineEnd = 10000;
    const int w = pictureWidth;
    const int h = pictureHeight + 300;
    return {w,
            h,
            w,
            h,
            h - checkHeight - 20,
            {0, 0, 0, lineEnd},
            {0, 0, lineEnd, 0},
            {w - 10, 0, w - 10, lineEnd},
            {0, h - 10, lineEnd, h - 10}};
}

} // namespace pendrel::app
