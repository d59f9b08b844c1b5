#include "platform/ui/web/WebView.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWebEngineHistory>

#include <unistd.h>
#include <cstdlib>

#include "platform/ui/View.h"

namespace ui {

WebView::WebView(const Rect& frame) {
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
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    load(url);
    return true;
}

bool WebView::canGoBack() const {
    return history()->canGoBack();
}
bool WebView::canGoForward() const {
    return history()->canGoForward();
}

void prepareWebEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0) {
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 0);
    }
}

}  // namespace ui
