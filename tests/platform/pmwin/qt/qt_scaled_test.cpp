// qt_scaled_test.cpp - pictures of windows at a scale factor (Qt's
// offscreen platform at QT_SCALE_FACTOR=2): a dialog's picture holds its
// client area pixel for pixel below the title bar, at the scale's pixels.
#include "widgets.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Scaled, FramePictureHoldsTheWholeClientAtTheScalesPixels) {
    QWidget win;
    win.setFixedSize(200, 100);
    auto *label = new QLabel(QStringLiteral("lower right"), &win);
    label->setGeometry(110, 70, 80, 20);
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    const int bar = 24;
    const QImage client = win.grab().toImage();
    ASSERT_EQ(client.size(), QSize(400, 200));
    const QImage picture = pmqt::framePicture(&win, bar).toImage();
    EXPECT_EQ(picture.size(), QSize(400, 248));
    EXPECT_EQ(picture.copy(0, 2 * bar, 400, 200).convertToFormat(client.format()), client);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
