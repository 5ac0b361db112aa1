#include "platform/MousePointer.h"

#include <QWidget>

namespace pendrel::platform {

void MousePointer::set(int value) {
    value_ = value;
    apply();
}

void MousePointer::setCustomPicture(const QCursor& cursor) {
    custom_ = cursor;
    apply();
}

void MousePointer::apply() {
    switch (value_) {
    case Hourglass: window_.setCursor(Qt::WaitCursor); break;
    case Custom:
        // Without a picture the custom pointer shows the arrow.
        if (custom_)
            window_.setCursor(*custom_);
        else
            window_.unsetCursor();
        break;
    default: window_.unsetCursor(); break;
    }
}

} // namespace pendrel::platform
