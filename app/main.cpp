// hvmb: the securities client. Takes no command-line options: it shows the login window of the
// broker in the bundle's resources and connects only when the user chooses.

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/TestHook.h"
#include "app/ruvMacAppDelegate.h"
#include "platform/UserFolders.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/web/WebView.h"

int main(int argc, char** argv) {
    // Without its bundle the program knows no broker: say where it looked, before any window.
    const BundleSearch bundle = findBundleResources(programFolder());
    if (bundle.folder.empty()) {
        std::fprintf(stderr, "%s\n", bundleNotFoundMessage(bundle).c_str());
        return EXIT_FAILURE;
    }
    ui::prepareWebEngine();
    QApplication app(argc, argv);
    // Only the delegate ends the application: the login window closes when the main window opens.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::Image::addSearchPath(bundle.folder.string());

    ruvMacAppDelegate delegate(settingsWithTestHook());
    if (!delegate.applicationDidFinishLaunching()) {
        return EXIT_FAILURE;
    }
    return QApplication::exec();
}
