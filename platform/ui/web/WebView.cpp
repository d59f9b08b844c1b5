#include "platform/ui/web/WebView.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <unistd.h>
#include <cstdlib>
#include <string_view>

#include "platform/ui/View.h"

namespace ui {

namespace {

// The engine asks the page before it hands an unknown scheme to the desktop only for a user's own
// click; the page's check then refuses it, and the view can say why nothing opened. Scripted ones the
// engine drops itself.
void askBeforeUnknownSchemes(QWebEnginePage& page) {
    page.settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
}

// Every navigation of the view's page, of any frame and of any kind (link, redirect, form, script),
// passes the scheme check; unknown schemes are never handed to the desktop.
class GuardedPage : public QWebEnginePage {
public:
    explicit GuardedPage(WebView& view) : QWebEnginePage(&view), view_(view) {
        askBeforeUnknownSchemes(*this);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (view_.allows(url)) {
            return true;
        }
        view_.refused(url);
        return false;
    }
    // A new window opens nothing of its own: its first address, when allowed, loads in this view.
    QWebEnginePage* createWindow(WebWindowType) override;

private:
    WebView& view_;
};

// The page handed out for a new window: takes its first navigation and goes away.
class NewWindowCatcher : public QWebEnginePage {
public:
    explicit NewWindowCatcher(WebView& view) : QWebEnginePage(&view), view_(view) {
        askBeforeUnknownSchemes(*this);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame) {
            return false;
        }
        if (view_.allows(url)) {
            view_.load(url);
        } else {
            view_.refused(url);
        }
        deleteLater();
        return false;
    }

private:
    WebView& view_;
};

QWebEnginePage* GuardedPage::createWindow(WebWindowType) {
    return new NewWindowCatcher(view_);
}

}  // namespace

WebView::WebView(const Rect& frame) {
    setPage(new GuardedPage(*this));
    setWidgetFrame(*this, frame);
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        if (delegate_)
            delegate_->didStartLoad(*this);
    });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (delegate_)
            delegate_->didFinishLoad(*this, ok);
    });
}

bool WebView::loadRequest(const std::string& address) {
    QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || !allows(url))
        return false;
    load(url);
    return true;
}

bool WebView::allows(const QUrl& url) const {
    return allowedSchemes_.count(url.scheme().toLower().toStdString()) > 0;
}

void WebView::refused(const QUrl& url) {
    if (delegate_)
        delegate_->didRefuse(*this, url.toString().toStdString());
}

bool WebView::canGoBack() const {
    return history()->canGoBack();
}
bool WebView::canGoForward() const {
    return history()->canGoForward();
}

void prepareWebEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool webEngineUsable(uid_t euid, const char* disableSandbox) {
    return euid != 0 || (disableSandbox != nullptr && std::string_view(disableSandbox) == "1");
}

bool webEngineUsable() {
    return webEngineUsable(geteuid(), std::getenv("QTWEBENGINE_DISABLE_SANDBOX"));
}

}  // namespace ui
