// hvmb: the securities client. Takes no command-line options: it shows the login window of the
// broker in the bundle's resources and connects only when the user chooses.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/TestHook.h"
#include "app/ruvMacAppDelegate.h"
#include "platform/UserFolders.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/web/WebView.h"

namespace {

// Qt's messages while the application starts, passed on once it has started.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};
std::vector<HeldMessage>* g_held = nullptr;
std::string g_program;

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// What a user without a display reads instead of Qt's abort: the cause, and how to run it headless.
[[noreturn]] void noDisplay(const std::string& why) {
    std::fprintf(stderr,
                 "hvmb: no display found (%s), and hvmb opens a window.\n"
                 "      Run it from a desktop session, or headless under a virtual X server\n"
                 "      (xvfb-run comes with the Debian package xvfb):\n"
                 "          xvfb-run -a %s\n",
                 why.c_str(), g_program.c_str());
    std::fflush(stderr);
    // No destructors: the application is half built.
    std::_Exit(EXIT_FAILURE);
}

// Qt ends the process with a fatal message when no platform plugin starts, that is when the named
// display cannot be opened; what it warned of before says why.
void holdWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        g_held->push_back({type, context.category, context.file, context.function, context.line, text});
        return;
    }
    std::string opened;
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        if (environmentSet(name)) {
            opened += (opened.empty() ? "" : ", ") + std::string(name) + "=\"" + std::getenv(name) + "\"";
        }
    }
    for (const HeldMessage& held : *g_held) {
        const bool named = !held.category.isEmpty() && held.category != "default";
        std::fprintf(stderr, "%s%s%s\n", named ? held.category.constData() : "", named ? ": " : "",
                     held.text.toLocal8Bit().constData());
    }
    noDisplay(opened.empty() ? "Qt's platform plugin did not start" : "could not open " + opened);
}

bool platformNamedOnCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
            std::strncmp(argv[i], "-platform=", 10) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Without its bundle the program knows no broker: say where it looked, before any window.
    const BundleSearch bundle = findBundleResources(programFolder());
    if (bundle.folder.empty()) {
        std::fprintf(stderr, "%s\n", bundleNotFoundMessage(bundle).c_str());
        return EXIT_FAILURE;
    }
    const std::filesystem::path folder = programFolder();
    g_program = folder.empty() ? argv[0] : (folder / "hvmb").string();
    if (!environmentSet("QT_QPA_PLATFORM") && !environmentSet("DISPLAY") &&
        !environmentSet("WAYLAND_DISPLAY") && !platformNamedOnCommandLine(argc, argv)) {
        noDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    ui::prepareWebEngine();
    std::vector<HeldMessage> held;
    g_held = &held;
    const QtMessageHandler previous = qInstallMessageHandler(holdWhileStarting);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    g_held = nullptr;
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    // Only the delegate ends the application: the login window closes when the main window opens.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::Image::addSearchPath(bundle.folder.string());

    ruvMacAppDelegate delegate(settingsWithTestHook());
    if (!delegate.applicationDidFinishLaunching()) {
        return EXIT_FAILURE;
    }
    return QApplication::exec();
}
