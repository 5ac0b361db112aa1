/*
 * Converts between twips and pixels at a widget's logical DPI, and places or sizes widgets from
 * twip values; every pixel value is rounded to the nearest whole pixel.
 */
#include "app/Twips.h"

#include <QWidget>
#include <cmath>

namespace pendrel::app {

int twipsToPixels(double twips, double dpi) {
    // 1500 twips at 96 DPI is exactly 100 pixels; 1510 twips is 100.67, which rounds to 101.
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

double pixelsToTwips(double pixels, double dpi) {
    // Not rounded: 17 pixels at 96 DPI is 255 twips.
    return pixels * 1440.0 / dpi;
}

double horizontalDpi(const QWidget& widget) {
    return widget.logicalDpiX();
}
double verticalDpi(const QWidget& widget) {
    return widget.logicalDpiY();
}

void placeTwips(QWidget& widget, int left, int top, int width, int height) {
    const double dx = horizontalDpi(widget), dy = verticalDpi(widget);
    widget.setGeometry(twipsToPixels(left, dx), twipsToPixels(top, dy), twipsToPixels(width, dx),
                       twipsToPixels(height, dy));
}

void setClientSizeTwips(QWidget& window, int width, int height) {
    window.setFixedSize(twipsToPixels(width, horizontalDpi(window)),
                        twipsToPixels(height, verticalDpi(window)));
}

} // namespace pendrel::app
