// The web view tests: WebEngine is set up before the one QApplication; everything runs offscreen.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/web/WebView.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::prepareWebEngine();
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
