// The view tests need one QApplication for the whole program; they run offscreen.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Canvas.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // The bundle's pictures, as the program finds them beside itself.
    ui::Image::addSearchPath(HVMB_SOURCE_DIR "/resources");
    return RUN_ALL_TESTS();
}
