// The web view tests: WebEngine is set up before the one QApplication; everything runs offscreen.
#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "platform/ui/web/WebView.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The tests load only their own loopback pages; in a container run as root the harness turns the
    // engine's sandbox off itself, which the program never does.
    if (geteuid() == 0) {
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 0);
    }
    ui::prepareWebEngine();
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
