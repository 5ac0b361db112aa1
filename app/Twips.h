#pragma once
// Window geometry is designed in twips (1440 to the inch); the screen's logical
// DPI turns them into pixels (15 twips to the pixel at 96 DPI).
#include <QRect>

class QWidget;

namespace pendrel::app {

int twipsToPixels(double twips, double dpi);
double pixelsToTwips(double pixels, double dpi);

// The logical DPI a widget is laid out with.
double horizontalDpi(const QWidget& widget);
double verticalDpi(const QWidget& widget);

// Places a widget at left, top, width, height given in twips, relative to its parent.
void placeTwips(QWidget& widget, int left, int top, int width, int height);
// Sets the size of a window's client area in twips and keeps it fixed.
void setClientSizeTwips(QWidget& window, int width, int height);

} // namespace pendrel::app
