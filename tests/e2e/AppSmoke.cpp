// Starts the simulated broker on free ports and then hvmb with an empty data folder, waits until the
// X server shows the login window (title, 500 x 320, centred), captures it into the PNG named on the
// command line and checks that it shows something drawn, and that the broker received nothing.
//
//   app_smoke HVMB SIMBROKER XWININFO OUTPUT.png       (under xvfb-run)
//
// Every wait is for a condition; the time-outs only bound a hang.

#include <QDeadlineTimer>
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
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

constexpr int kHangMs = 120000;
const QString kTitle = QString::fromUtf8("鹭桥证券网上交易");

bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(kHangMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return true;
}

int fail(const char* what) {
    std::fprintf(stderr, "app_smoke: %s\n", what);
    return 1;
}

struct Geometry {
    int width = 0, height = 0, x = 0, y = 0;
};

// The login window as the X server lists it: "0x... "TITLE": (...)  WxH+X+Y  +X+Y".
bool findWindow(const QString& xwininfo, Geometry& found) {
    QProcess list;
    list.start(xwininfo, {"-root", "-tree"});
    if (!list.waitForFinished(kHangMs))
        return false;
    const QString tree = QString::fromUtf8(list.readAllStandardOutput());
    static const QRegularExpression line("\"" + QRegularExpression::escape(kTitle) +
                                         "\":.*\\s(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)\\s");
    const QRegularExpressionMatch m = line.match(tree);
    if (!m.hasMatch())
        return false;
    found = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: app_smoke HVMB SIMBROKER XWININFO OUTPUT.png\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString hvmb = argv[1], simbroker = argv[2], xwininfo = argv[3], output = argv[4];
    QTemporaryDir folder;
    const QString log = folder.filePath("requests.log");

    QProcess broker;
    broker.start(simbroker, {"--quote-port", "0", "--trade-port", "0", "--log", log, "--clock", "10:00"});
    QByteArray listening;
    if (!waitFor([&] {
            listening += broker.readAllStandardOutput();
            return listening.contains("quote ") || broker.state() == QProcess::NotRunning;
        }) ||
        !listening.contains("quote "))
        return fail("the simulated broker did not start");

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

    // Drawn once the capture holds more than a handful of colours (the logo, the texts, the fields).
    QImage shot;
    if (!waitFor([&] {
            shot =
                app.primaryScreen()->grabWindow(0, window.x, window.y, window.width, window.height).toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2)
                    colours.insert(shot.pixel(x, y));
            return colours.size() > 16;
        }))
        return fail("the login window shows nothing drawn");
    if (!shot.save(output))
        return fail("could not save the capture");
    std::printf("captured the login window into %s\n", qPrintable(output));

    bool quiet = QFile(log).size() == 0;
    client.terminate();
    client.waitForFinished(kHangMs);
    broker.terminate();
    broker.waitForFinished(kHangMs);
    if (!quiet)
        return fail("the broker received requests before anyone chose to connect");
    return 0;
}
