// The app tests run the real windows offscreen in one QApplication.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/Canvas.h"

int main(int argc, char** argv) {
    // A desktop's screen rather than the offscreen platform's 800 x 600: the main window fills it,
    // as on a desktop, wider than both the 1024 x 680 the tests lay the pages out in and the
    // smallest width its lines need.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || std::string(platform) == "offscreen") {
        setenv("QT_QPA_PLATFORM",
               "offscreen:configfile=" HVMB_SOURCE_DIR "/tests/app/data/desktop-screen.json", 1);
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    ui::Image::addSearchPath(HVMB_SOURCE_DIR "/resources");
    return RUN_ALL_TESTS();
}
