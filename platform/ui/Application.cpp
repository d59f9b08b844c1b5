#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include "platform/ui/Menu.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

namespace {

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

bool Application::openURL(const std::string& address) {
    QUrl url(detail::toQString(address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    if (urlOpener())
        return urlOpener()(address);
    return QDesktopServices::openUrl(url);
}

void Application::setURLOpener(std::function<bool(const std::string&)> opener) {
    urlOpener() = std::move(opener);
}

}  // namespace ui
