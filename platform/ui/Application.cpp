/*
 * Gives the program its process-wide services on top of Qt: a menu made on first use, the primary
 * screen's geometry, quitting and opening addresses. Quitting and opening each ask a replaceable
 * handler first and fall back to Qt or the desktop when none is set.
 */
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "platform/ui/Menu.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

namespace {

// A static inside a function exists from its first use, so a handler can be installed before the
// application object is made.
std::function<void()>& terminateHandler() {
    static std::function<void()> handler;
    return handler;
}

std::function<bool(const std::string&)>& urlOpener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

Menu* mainMenuInstance = nullptr;

}  // namespace

Menu& Application::mainMenu() {
    if (!mainMenuInstance) {
        mainMenuInstance = new Menu;
        // Its widgets must go before the application object does.
        qAddPostRoutine([] {
            delete mainMenuInstance;
            // Null again, so that a later call makes a new menu and registers its deletion anew.
            mainMenuInstance = nullptr;
        });
    }
    return *mainMenuInstance;
}

Rect Application::mainScreenFrame() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QRect g = screen->geometry();
    return {0, 0, double(g.width()), double(g.height())};
}

Rect Application::mainScreenVisibleFrame() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // QRect's bottom() is y + height - 1; the one cancels out in the difference. A screen 1080
    // high whose visible part ends 40 above its lower edge has bottoms 1079 and 1039, so y is 40.
    const QRect all = screen->geometry();
    const QRect visible = screen->availableGeometry();
    // Origin lower left, y upwards, as the screen's frame.
    return {double(visible.x() - all.x()), double(all.bottom() - visible.bottom()), double(visible.width()),
            double(visible.height())};
}

void Application::boundStylePictures() {
    QPixmapCache::setCacheLimit(kStylePictureKiB);
}

void Application::terminate() {
    if (terminateHandler()) {
        terminateHandler()();
    } else {
        QCoreApplication::quit();
    }
}

void Application::setTerminateHandler(std::function<void()> handler) {
    terminateHandler() = std::move(handler);
}

bool Application::openURL(const std::string& address, std::function<void()> failed) {
    QUrl url(detail::toQString(address), QUrl::StrictMode);
    // A bare host name parses as a valid relative URL, so the scheme is asked for as well.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    if (urlOpener())
        return urlOpener()(address);
#if defined(Q_OS_LINUX)
    // xdg-open's exit status says whether a browser took the address, which the desktop services do
    // not pass on. It has no parent: the browser it may stay with outlives this program.
    auto* opener = new QProcess;
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    auto report = [opener, failed](bool ok) {
        // This runs inside the process's own signal, where deleting it at once would pull it away
        // from under the emitter.
        opener->deleteLater();
        if (!ok && failed)
            QTimer::singleShot(0, failed);
    };
    QObject::connect(opener, &QProcess::finished, [report](int code, QProcess::ExitStatus status) {
        report(status == QProcess::NormalExit && code == 0);
    });
    // Other errors, such as a crash, are followed by finished(), which reports them; only a failed
    // start has no finished().
    QObject::connect(opener, &QProcess::errorOccurred, [report](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            report(false);
    });
    opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    return true;
#else
    return QDesktopServices::openUrl(url);
#endif
}

void Application::setURLOpener(std::function<bool(const std::string&)> opener) {
    urlOpener() = std::move(opener);
}

}  // namespace ui
