// The app tests run the real windows offscreen in one QApplication.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Canvas.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    ui::Image::addSearchPath(HVMB_SOURCE_DIR "/resources");
    return RUN_ALL_TESTS();
}
