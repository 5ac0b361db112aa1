#pragma once
// A window's pointer as the windows use it: a number that handlers can read back
// ("is it busy?") and that decides the cursor the window shows.
#include <QCursor>
#include <optional>

class QWidget;

namespace pendrel::platform {

class MousePointer {
public:
    static constexpr int Default = 0;    // the arrow
    static constexpr int Hourglass = 11; // busy
    static constexpr int Custom = 99;    // the window's custom pointer picture

    explicit MousePointer(QWidget& window) : window_(window) {}

    int value() const { return value_; }
    void set(int value);
    bool isBusy() const { return value_ == Hourglass; }

    void setCustomPicture(const QCursor& cursor);
    bool hasCustomPicture() const { return custom_.has_value(); }

private:
    void apply();

    QWidget& window_;
    int value_ = Default;
    std::optional<QCursor> custom_;
};

} // namespace pendrel::platform

namespace pendrel::platform {

// Loads a pointer picture file (.cur, or any picture) as a cursor. A .cur file
// names its hot spot itself; other pictures point with their centre. Nothing when
// the file is no readable picture.
std::optional<QCursor> loadPointerPicture(const QString& path);

} // namespace pendrel::platform
