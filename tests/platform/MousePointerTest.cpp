#include "platform/MousePointer.h"

#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

using pendrel::platform::MousePointer;

TEST(MousePointerTest, ValueIsKeptAndDecidesTheCursor) {
    QWidget window;
    MousePointer pointer(window);
    pointer.set(MousePointer::Hourglass);
    EXPECT_TRUE(pointer.isBusy());
    EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);

    pointer.set(MousePointer::Custom); // no picture yet: the arrow
    EXPECT_FALSE(pointer.isBusy());
    EXPECT_EQ(pointer.value(), MousePointer::Custom);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    QPixmap picture(8, 8);
    picture.fill(Qt::black);
    pointer.setCustomPicture(QCursor(picture));
    EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);

    pointer.set(MousePointer::Default);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}
