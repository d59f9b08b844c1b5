#pragma once
// The embedded web page view over Qt WebEngine: load an address, back, forward, reload, and the
// start and end of every load told to a delegate. The process must call prepareWebEngine() before it
// makes its QApplication.

#include <QWebEngineView>

#include <string>

#include "platform/ui/Geometry.h"

namespace ui {

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual void didStartLoad(WebView&) {}
    // `ok` is false when the page could not be loaded.
    virtual void didFinishLoad(WebView&, bool /*ok*/) {}
};

class WebView : public QWebEngineView {
public:
    explicit WebView(const Rect& frame);

    // False, and nothing loads, when the address is not a valid URL.
    bool loadRequest(const std::string& address);
    void goBack() { back(); }
    void goForward() { forward(); }
    void reloadPage() { reload(); }
    bool canGoBack() const;
    bool canGoForward() const;
    std::string currentAddress() const { return url().toString().toStdString(); }

    void setDelegate(WebViewDelegate* delegate) { delegate_ = delegate; }

private:
    WebViewDelegate* delegate_ = nullptr;
};

// Settings WebEngine needs before the application object exists: shared GL contexts, and, when the
// process runs as root (where Chromium's sandbox refuses to start), no sandbox and no GPU.
void prepareWebEngine();

}  // namespace ui
