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
    case Hourglass:
        window_.setCursor(Qt::WaitCursor);
        break;
    case Custom:
        // Without a picture the custom pointer shows the arrow.
        if (custom_)
            window_.setCursor(*custom_);
        else
            window_.unsetCursor();
        break;
    default:
        window_.unsetCursor();
        break;
    }
}

} // namespace pendrel::platform

#include <QFile>
#include <QPixmap>

namespace pendrel::platform {

std::optional<QCursor> loadPointerPicture(const QString& path) {
    const QPixmap picture(path);
    if (picture.isNull())
        return std::nullopt;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // ICONDIR (reserved, type, count) then the first entry; type 2 marks a
        // cursor, whose entry carries the hot spot at bytes 10 and 12.
        const QByteArray head = file.read(14);
        const auto word = [&](int at) {
            return static_cast<int>(static_cast<unsigned char>(head[at]) |
                                    (static_cast<unsigned char>(head[at + 1]) << 8));
        };
        if (head.size() == 14 && word(0) == 0 && word(2) == 2)
            return QCursor(picture, word(10), word(12));
    }
    return QCursor(picture);
}

} // namespace pendrel::platform
