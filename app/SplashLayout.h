#pragma once
// Where the splash window's parts go, in twips, for a picture of a given size.

namespace pendrel::app {

struct SplashLine {
    int x1, y1, x2, y2;
};

struct SplashLayout {
    int imageWidth, imageHeight;   // the picture box: the picture plus a 300-twip strip
    int windowWidth, windowHeight; // the window takes the picture box's size
    int checkTop;                  // the check box sits 20 twips above the bottom edge
    SplashLine left, top, right, bottom;
};

SplashLayout computeSplashLayout(int pictureWidth, int pictureHeight, int checkHeight);

} // namespace pendrel::app
