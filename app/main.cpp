// hvmb: the securities client. Takes no command-line options: it shows the login window of the
// broker in the bundle's resources and connects only when the user chooses.

#include <QApplication>

#include <cstdlib>

#include "app/TestHook.h"
#include "app/ruvMacAppDelegate.h"
#include "platform/UserFolders.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/web/WebView.h"

int main(int argc, char** argv) {
    ui::prepareWebEngine();
    QApplication app(argc, argv);
    // Only the delegate ends the application: the login window closes when the main window opens.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::Image::addSearchPath(bundleResourcesFolder().string());

    ruvMacAppDelegate delegate(settingsWithTestHook());
    if (!delegate.applicationDidFinishLaunching()) {
        return EXIT_FAILURE;
    }
    return QApplication::exec();
}
