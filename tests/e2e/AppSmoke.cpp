// Starts the simulated broker on free ports and then hvmb with an empty data folder, waits until the
// X server shows the login window (title, 500 x 320, centred), captures it into the PNG named on the
// command line and checks that it shows something drawn, and that the broker received nothing.
// With xdotool it then clicks "独立行情", waits for the main window, captures it beside the first
// capture ("_main" before the extension) and checks the broker's log for the quote start-up; a second
// run types the demo account's login and waits for the main window after the trade login.
//
//   app_smoke HVMB SIMBROKER XWININFO OUTPUT.png [XDOTOOL]      (under xvfb-run)
//
// hvmb runs from a copy beside a copy of the bundle whose sites are the broker's ports, so that
// nothing else listening on the demo's ports can answer it.
// Every wait is for a condition; the time-outs only bound a hang.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "tests/e2e/ProgramCopy.h"

using namespace e2e;

namespace {

const QString kTitle = QString::fromUtf8("鹭桥证券网上交易");

int fail(const char* what) {
    std::fprintf(stderr, "app_smoke: %s\n", what);
    return 1;
}

struct Geometry {
    int width = 0, height = 0, x = 0, y = 0;
};

// The application's windows as the X server lists them: "0x... "TITLE": (...)  WxH+X+Y  +X+Y".
std::vector<Geometry> listWindows(const QString& xwininfo) {
    QProcess list;
    startXTool(list, xwininfo, {"-root", "-tree"});
    if (!list.waitForFinished(kHangMs))
        return {};
    const QString tree = QString::fromUtf8(list.readAllStandardOutput());
    // The main window's title goes on with the page shown ("<title> 沪深A股").
    static const QRegularExpression line("\"" + QRegularExpression::escape(kTitle) +
                                         "[^\"]*\":.*\\s(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)\\s");
    std::vector<Geometry> found;
    for (auto it = line.globalMatch(tree); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found.push_back(
            {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()});
    }
    return found;
}

// The login window: the one of 500 x 320.
bool findWindow(const QString& xwininfo, Geometry& found) {
    for (const Geometry& g : listWindows(xwininfo)) {
        if (g.width == 500 && g.height == 320) {
            found = g;
            return true;
        }
    }
    return false;
}

// The main window: larger than the login window.
bool findMainWindow(const QString& xwininfo, Geometry& found) {
    for (const Geometry& g : listWindows(xwininfo)) {
        if (g.width > 500 && g.height > 320) {
            found = g;
            return true;
        }
    }
    return false;
}

// The ids of every window the X server lists.
QSet<QString> windowIds(const QString& xwininfo) {
    QProcess list;
    startXTool(list, xwininfo, {"-root", "-tree"});
    if (!list.waitForFinished(kHangMs))
        return {};
    static const QRegularExpression id(R"(^\s*(0x[0-9a-f]+)\s)", QRegularExpression::MultilineOption);
    QSet<QString> ids;
    for (auto it = id.globalMatch(QString::fromUtf8(list.readAllStandardOutput())); it.hasNext();)
        ids.insert(it.next().captured(1));
    return ids;
}

bool viewable(const QString& xwininfo, const QString& id) {
    QProcess info;
    startXTool(info, xwininfo, {"-id", id});
    return info.waitForFinished(kHangMs) &&
           QString::fromUtf8(info.readAllStandardOutput()).contains("Map State: IsViewable");
}

// A window that was not listed before and is on screen now (a pop-up list that has opened).
bool newWindowShown(const QString& xwininfo, const QSet<QString>& before, QString& shown) {
    for (const QString& id : windowIds(xwininfo)) {
        if (!before.contains(id) && viewable(xwininfo, id)) {
            shown = id;
            return true;
        }
    }
    return false;
}

// Drawn once the capture holds more than a handful of colours.
bool captureDrawn(QGuiApplication& app, const Geometry& window, QImage& shot) {
    shot = app.primaryScreen()->grabWindow(0, window.x, window.y, window.width, window.height).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    return colours.size() > 16;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: app_smoke HVMB SIMBROKER XWININFO OUTPUT.png [XDOTOOL]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString simbroker = argv[2], xwininfo = argv[3], output = argv[4];
    const QString xdotool = argc > 5 ? argv[5] : QString();
    QTemporaryDir folder;
    const QString log = folder.filePath("requests.log");

    QProcess broker;
    int quotePort = 0, tradePort = 0;
    if (!startBroker(broker, simbroker, log, quotePort, tradePort))
        return fail("the simulated broker did not start");
    QString hvmb;
    if (!prepareProgram(argv[1], folder.path(), quotePort, tradePort, hvmb))
        return fail("could not prepare the program's copy and bundle");

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", folder.filePath("data"));
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(hvmb, {});

    Geometry window;
    if (!waitFor([&] { return findWindow(xwininfo, window) || client.state() == QProcess::NotRunning; }) ||
        client.state() == QProcess::NotRunning)
        return fail("the login window was never shown");
    const QRect screen = app.primaryScreen()->geometry();
    std::printf("login window %dx%d at %d,%d on a %dx%d screen\n", window.width, window.height, window.x,
                window.y, screen.width(), screen.height());
    if (window.width != 500 || window.height != 320)
        return fail("the login window is not 500 x 320");
    if (window.x != (screen.width() - 500) / 2 || window.y != (screen.height() - 320) / 2)
        return fail("the login window is not centred");

    // The logo, the texts, the fields.
    QImage shot;
    if (!waitFor([&] { return captureDrawn(app, window, shot); }))
        return fail("the login window shows nothing drawn");
    if (!shot.save(output))
        return fail("could not save the capture");
    std::printf("captured the login window into %s\n", qPrintable(output));

    auto stop = [&] {
        client.terminate();
        client.waitForFinished(kHangMs);
        broker.terminate();
        broker.waitForFinished(kHangMs);
    };
    if (QFile(log).size() != 0) {
        stop();
        return fail("the broker received requests before anyone chose to connect");
    }
    if (xdotool.isEmpty()) {
        stop();
        std::printf("xdotool not found: the quote start-up was not driven\n");
        return 0;
    }

    // "独立行情" lies at 290..370 x 80..110 of the panel, counted from its top left.
    QProcess click;
    startXTool(click, xdotool,
               {"mousemove", QString::number(window.x + 330), QString::number(window.y + 95), "click", "1"});
    if (!click.waitForFinished(kHangMs) || click.exitCode() != 0) {
        stop();
        return fail("xdotool could not click");
    }
    Geometry main;
    if (!waitFor([&] { return findMainWindow(xwininfo, main) || client.state() == QProcess::NotRunning; }) ||
        client.state() == QProcess::NotRunning) {
        stop();
        return fail("the main window was never shown after 独立行情");
    }
    std::printf("main window %dx%d at %d,%d\n", main.width, main.height, main.x, main.y);
    QString mainOutput = output;
    mainOutput.insert(mainOutput.lastIndexOf('.'), "_main");
    // The quote list and the status bar draw once their first replies are in.
    QImage mainShot;
    if (!waitFor([&] { return captureDrawn(app, main, mainShot); })) {
        mainShot.save(mainOutput);
        stop();
        return fail("the main window never drew its quote list");
    }
    // The list's rows come with the reply after the first drawing; the picture is better with them.
    const QImage firstDrawn = mainShot;
    waitFor([&] { return captureDrawn(app, main, mainShot) && mainShot != firstDrawn; });
    if (mainShot.size() != QSize(main.width, main.height) || !mainShot.save(mainOutput)) {
        stop();
        return fail("could not save the main window's capture");
    }
    std::printf("captured the main window into %s\n", qPrintable(mainOutput));
    client.terminate();
    client.waitForFinished(kHangMs);

    // A second run logs in to trading with the demo account: the security mode with a password of
    // its own (the check-code picture cannot be read from outside), the account, the trade password
    // and that password, Return.
    const qint64 quoteEnd = QFile(log).size();
    client.start(hvmb, {});
    if (!waitFor([&] { return findWindow(xwininfo, window) || client.state() == QProcess::NotRunning; }) ||
        client.state() == QProcess::NotRunning) {
        stop();
        return fail("the login window was never shown on the second run");
    }
    auto xdo = [&](const QStringList& args) {
        QProcess run;
        startXTool(run, xdotool, args);
        return run.waitForFinished(kHangMs) && run.exitCode() == 0;
    };
    auto at = [&](int x, int y) {
        return QStringList{"mousemove", QString::number(window.x + x), QString::number(window.y + y), "click",
                           "1"};
    };
    // Field centres in the panel, counted from its top left. The security mode is chosen once its
    // pop-up list is on screen, and the typing goes on once the list has closed again.
    const QSet<QString> beforePopUp = windowIds(xwininfo);
    QString popUp;
    const bool modeChosen =
        xdo(at(200, 253)) && waitFor([&] {
            return newWindowShown(xwininfo, beforePopUp, popUp) || client.state() == QProcess::NotRunning;
        }) &&
        !popUp.isEmpty() && xdo({"key", "--delay", "100", "Down", "Return"}) &&
        waitFor([&] { return !viewable(xwininfo, popUp) || client.state() == QProcess::NotRunning; });
    if (!modeChosen) {
        stop();
        return fail("the security mode's pop-up list never opened or closed");
    }
    const bool typed = xdo(at(260, 173)) && xdo({"type", "--delay", "50", "880012"}) && xdo(at(257, 213)) &&
                       xdo({"type", "--delay", "50", "123456"}) && xdo(at(297, 253)) &&
                       xdo({"type", "--delay", "50", "8888"}) && xdo({"key", "Return"});
    if (!typed) {
        stop();
        return fail("xdotool could not type the login");
    }
    if (!waitFor([&] { return findMainWindow(xwininfo, main) || client.state() == QProcess::NotRunning; }) ||
        client.state() == QProcess::NotRunning) {
        stop();
        return fail("the main window was never shown after the trade login");
    }
    std::printf("logged in to trading; main window %dx%d\n", main.width, main.height);
    stop();

    // The quote start-up as the broker saw it: the host base data first, the version check last.
    QFile requests(log);
    if (!requests.open(QIODevice::ReadOnly))
        return fail("the broker's log cannot be read");
    const QByteArray all = requests.readAll();
    std::vector<int> commands;
    static const QRegularExpression command(R"re("command":(\d+))re");
    for (const QByteArray& line : all.left(quoteEnd).split('\n')) {
        const QRegularExpressionMatch m = command.match(QString::fromUtf8(line));
        if (m.hasMatch())
            commands.push_back(m.captured(1).toInt());
    }
    auto first = std::find(commands.begin(), commands.end(), 4200);
    auto last = std::find(commands.begin(), commands.end(), 4622);
    if (first == commands.end() || last == commands.end() || last < first ||
        std::find(first, last, 4210) == last)
        return fail("the broker's log does not show 4200, the 4210 pages and 4622 in order");
    std::printf("the broker saw %zu quote requests of the start-up\n", commands.size());

    // The trade login as the broker saw it, with no password in its log.
    std::vector<int> trade;
    bool secretLogged = false;
    static const QRegularExpression tradeRequest(R"re("request":(-?\d+))re");
    for (const QByteArray& line : all.mid(quoteEnd).split('\n')) {
        if (!line.contains(R"("side":"trade")"))
            continue;
        secretLogged = secretLogged || line.contains("123456");
        const QRegularExpressionMatch m = tradeRequest.match(QString::fromUtf8(line));
        if (m.hasMatch())
            trade.push_back(m.captured(1).toInt());
    }
    if (trade.size() < 3 || trade[0] != 98 || trade[1] != 99 || trade[2] != 1)
        return fail("the broker's log does not show the key exchange and the login");
    if (secretLogged)
        return fail("the trade password is in the broker's log");
    std::printf("the broker saw %zu trade requests of the login\n", trade.size());
    return 0;
}
