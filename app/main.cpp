// hvmb: the securities client. Takes no command-line options but --help and --version (and Qt's):
// it shows the login window of the broker in the bundle's resources and connects only when the user
// chooses.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
// "-display NAME" as given on the command line, which the X platform takes before the variables.
std::string g_displayOption;
// Whether the platform was named on the command line (-platform NAME), which Qt takes out of it.
bool g_platformOption = false;
// The command line that QApplication is taking its options out of, and the bundle found, for the
// end of a start without a display.
int* g_argc = nullptr;
char** g_argv = nullptr;
const BundleSearch* g_bundle = nullptr;

constexpr const char* kUsage =
    "usage: hvmb [--help | --version]\n"
    "\n"
    "The securities client: it opens the login window of the broker its bundle describes\n"
    "(resources/ beside the program, or share/hvmb/ beside its bin/ where it is installed) and\n"
    "connects only when you choose. It takes no other options of its own; Qt's (-platform NAME, ...)\n"
    "go to Qt; any other option or argument is refused (status 2).\n"
    "\n"
    "  --help      this text\n"
    "  --version   the program's version\n"
    "\n"
    "Without a display, ./run --screenshot in a clone of the sources draws the main window (README.md).\n"
    "\n"
    "Environment:\n"
    "  DISPLAY, WAYLAND_DISPLAY  the display the windows open on; without either (and without\n"
    "                            QT_QPA_PLATFORM) hvmb says so and ends with status 1;\n"
    "                            xvfb-run -a hvmb runs it under a virtual X server\n"
    "  QT_QPA_PLATFORM           Qt's platform plugin (xcb, wayland; offscreen draws nowhere)\n"
    "  XDG_DATA_HOME             settings and the cache go to $XDG_DATA_HOME/hvmb_macosx\n"
    "                            (~/.local/share/hvmb_macosx when unset)\n"
    "  XDG_STATE_HOME            the log goes to $XDG_STATE_HOME/hvmb/RuviVEDA.log\n"
    "                            (~/.local/state/hvmb/ when unset)\n"
    "  HVMB_TEST_SOCKET          for end-to-end tests only: a command socket at this path, in a\n"
    "                            folder only you can enter, through which a test drives the program\n";

// A word of the command line that is for no one, with the usage.
void nameStrayWord(const char* word) {
    const std::string_view usageLine(kUsage, std::strchr(kUsage, '\n') - kUsage);
    std::fprintf(stderr, "hvmb: %s '%s'\n%.*s\nhvmb --help says more.\n",
                 word[0] == '-' ? "unknown option" : "unexpected argument", word,
                 static_cast<int>(usageLine.size()), usageLine.data());
}

// What Qt left of the command line is not for anyone: the first such word is named, with the usage,
// rather than ignored by a program that opens its window all the same. False when there is one.
bool onlyKnownArguments(int argc, char** argv) {
    if (argc < 2) {
        return true;
    }
    nameStrayWord(argv[1]);
    return false;
}

// Qt's options take one or two dashes.
const char* oneDash(const char* word) {
    return word[0] == '-' && word[1] == '-' ? word + 1 : word;
}

void dropWhileChecking(QtMsgType type, const QMessageLogContext&, const QString&);

// The first word of a command line that neither Qt nor the X platform takes, none when there is
// none. Only Qt knows its options: an application on Qt's offscreen platform, which needs no display,
// takes them out of the command line (its -platform comes last, so it is the one taken); what is left
// is for no one but the X platform's own options, which the offscreen platform leaves.
std::optional<std::string> strayWord(int argc, char** argv) {
    std::vector<char*> words(argv, argv + argc);
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    words.push_back(platformOption);
    words.push_back(offscreen);
    words.push_back(nullptr);
    int count = argc + 2;
    const QtMessageHandler previous = qInstallMessageHandler(dropWhileChecking);
    std::optional<std::string> stray;
    {
        const QApplication probe(count, words.data());
        for (int i = 1; i < count && !stray; ++i) {
            const std::string_view word = oneDash(words[static_cast<std::size_t>(i)]);
            if (word == "-display" || word == "-name") {
                ++i;
            } else if (word != "-sync") {
                stray = words[static_cast<std::size_t>(i)];
            }
        }
    }
    qInstallMessageHandler(previous);
    return stray;
}

// --help and --version are answered before anything else, so that they need neither a display nor
// a bundle; a word beside them that no one takes is named instead (status 2). The exit status of the
// answer, none when neither was asked.
std::optional<int> answerInformationOption(int argc, char** argv) {
    bool help = false;
    bool version = false;
    std::vector<char*> others = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        const bool asksHelp = word == "--help" || word == "-h";
        help = help || asksHelp;
        version = version || word == "--version";
        if (!asksHelp && word != "--version") {
            others.push_back(argv[i]);
        }
    }
    if (!help && !version) {
        return std::nullopt;
    }
    if (others.size() > 1) {
        if (const std::optional<std::string> stray =
                strayWord(static_cast<int>(others.size()), others.data())) {
            nameStrayWord(stray->c_str());
            return 2;
        }
    }
    if (help) {
        std::fputs(kUsage, stdout);
    } else {
        std::printf("hvmb %s\n", HVMB_VERSION);
    }
    return EXIT_SUCCESS;
}

// Without its bundle the program knows no broker: where it looked, and the end (status 1).
[[noreturn]] void endWithoutBundle() {
    std::fprintf(stderr, "%s\n", bundleNotFoundMessage(*g_bundle).c_str());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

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

// The first word that no one takes of a command line that Qt left when its platform plugin did not
// start, nullptr when there is none. By then Qt and the plugin have taken their platform options;
// QGuiApplication's and QApplication's own come after the plugin, so they are still there.
const char* strayBeforeTheWidgets(int argc, char** argv) {
    static constexpr std::pair<std::string_view, bool> kLater[] = {
        // name, whether a value follows
        {"-plugin", true},   {"-session", true},      {"-style", true},        {"-stylesheet", true},
        {"-reverse", false}, {"-testability", false}, {"-widgetcount", false}, {"-qmljsdebugger", false},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = oneDash(argv[i]);
        bool taken = false;
        for (const auto& [name, valued] : kLater) {
            if (word == name) {
                taken = true;
                i += valued ? 1 : 0;
            } else if (word.starts_with(name) && word.substr(name.size()).starts_with('=')) {
                taken = true;
            }
        }
        if (!taken) {
            return argv[i];
        }
    }
    return nullptr;
}

// The platform that Qt warned it has no plugin for, none when it found the plugin asked for.
std::optional<std::string> missingPlatformPlugin() {
    for (const HeldMessage& held : *g_held) {
        if (!held.text.startsWith(QStringLiteral("Could not find the Qt platform plugin"))) {
            continue;
        }
        const qsizetype open = held.text.indexOf(u'"');
        const qsizetype close = held.text.indexOf(u'"', open + 1);
        if (open >= 0 && close > open) {
            return held.text.mid(open + 1, close - open - 1).toStdString();
        }
    }
    return std::nullopt;
}

// A platform named that Qt has no plugin for is the thing to mend, not a display: its name, where it
// was named, and the platforms Qt has (from Qt's own fatal message).
[[noreturn]] void noSuchPlatform(const std::string& name, const QString& fatal) {
    static const QString kAvailable = QStringLiteral("Available platform plugins are: ");
    const qsizetype at = fatal.indexOf(kAvailable);
    QString available = at < 0 ? QStringLiteral("none") : fatal.mid(at + kAvailable.size()).trimmed();
    if (available.endsWith(u'.')) {
        available.chop(1);
    }
    const std::string where = g_platformOption ? "-platform " + name : "QT_QPA_PLATFORM=\"" + name + "\"";
    std::fprintf(stderr, "hvmb: Qt has no platform plugin \"%s\" (%s); it has %s.\n", name.c_str(),
                 where.c_str(), available.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// Qt ends the process with a fatal message when no platform plugin starts, that is when the named
// display cannot be opened or no plugin has the platform's name; what it warned of before says why.
// A word for no one on the command line, then a missing bundle, are said first, as with a display.
void holdWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        g_held->push_back({type, context.category, context.file, context.function, context.line, text});
        return;
    }
    if (const char* word = strayBeforeTheWidgets(*g_argc, g_argv)) {
        nameStrayWord(word);
        std::fflush(stderr);
        std::_Exit(2);
    }
    if (g_bundle->folder.empty()) {
        endWithoutBundle();
    }
    if (const std::optional<std::string> platform = missingPlatformPlugin()) {
        noSuchPlatform(*platform, text);
    }
    std::string opened = g_displayOption;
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
        const char* word = oneDash(argv[i]);
        if (std::strcmp(word, "-platform") == 0 || std::strncmp(word, "-platform=", 10) == 0) {
            return true;
        }
    }
    return false;
}

// "-display NAME", the X display named on the command line, or nothing.
std::string displayOptionOnCommandLine(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(oneDash(argv[i]), "-display") == 0) {
            return std::string("-display ") + argv[i + 1];
        }
    }
    return {};
}

void dropWhileChecking(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) {
        noDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
}

// Without a display an unknown word on the command line is still named first: a mistyped option is
// the thing to mend, not the missing display (nor the bundle, said next). Only Qt knows its own
// options, so an application on Qt's offscreen platform, which needs no display, takes them out of
// the command line; whatever is left is not for anyone. Ends the process either way.
[[noreturn]] void noDisplayNamed(int argc, char** argv) {
    if (const std::optional<std::string> stray = strayWord(argc, argv)) {
        nameStrayWord(stray->c_str());
        std::fflush(stderr);
        std::_Exit(2);
    }
    if (g_bundle->folder.empty()) {
        endWithoutBundle();
    }
    noDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered = answerInformationOption(argc, argv)) {
        return *answered;
    }
    // Without its bundle the program knows no broker: it says where it looked, before any window,
    // once the command line is known to be right.
    const BundleSearch bundle = findBundleResources(programFolder());
    g_bundle = &bundle;
    const std::filesystem::path folder = programFolder();
    g_program = folder.empty() ? argv[0] : (folder / "hvmb").string();
    g_displayOption = displayOptionOnCommandLine(argc, argv);
    g_platformOption = platformNamedOnCommandLine(argc, argv);
    if (!environmentSet("QT_QPA_PLATFORM") && !environmentSet("DISPLAY") &&
        !environmentSet("WAYLAND_DISPLAY") && g_displayOption.empty() && !g_platformOption) {
        noDisplayNamed(argc, argv);
    }
    ui::prepareWebEngine();
    std::vector<HeldMessage> held;
    g_held = &held;
    const QtMessageHandler previous = qInstallMessageHandler(holdWhileStarting);
    g_argc = &argc;
    g_argv = argv;
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    g_held = nullptr;
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    // Qt has taken its own options out of argv.
    if (!onlyKnownArguments(argc, argv)) {
        return 2;
    }
    if (bundle.folder.empty()) {
        std::fprintf(stderr, "%s\n", bundleNotFoundMessage(bundle).c_str());
        return EXIT_FAILURE;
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
