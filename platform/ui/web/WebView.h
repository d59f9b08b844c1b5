#pragma once
// The embedded web page view over Qt WebEngine: load an address, back, forward, reload, and the
// start and end of every load told to a delegate. The process must call prepareWebEngine() before it
// makes its QApplication. Only addresses of the allowed schemes (http and https unless set otherwise)
// are ever loaded: a link, a redirect, a script or a new window to any other scheme is refused in the
// view and never handed to the desktop.

#include <sys/types.h>

#include <QWebEngineView>

#include <set>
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
    // A navigation or new window to an address of a scheme that is not allowed was refused.
    virtual void didRefuse(WebView&, const std::string& /*address*/) {}
};

class WebView : public QWebEngineView {
public:
    explicit WebView(const Rect& frame);

    // False, and nothing loads, when the address is not a valid URL of an allowed scheme.
    bool loadRequest(const std::string& address);
    // Lower-case scheme names; http and https at first.
    void setAllowedSchemes(std::set<std::string> schemes) { allowedSchemes_ = std::move(schemes); }
    bool allows(const QUrl& url) const;
    void goBack() { back(); }
    void goForward() { forward(); }
    void reloadPage() { reload(); }
    bool canGoBack() const;
    bool canGoForward() const;
    std::string currentAddress() const { return url().toString().toStdString(); }

    void setDelegate(WebViewDelegate* delegate) { delegate_ = delegate; }
    // Tells the delegate of a refused address.
    void refused(const QUrl& url);

private:
    WebViewDelegate* delegate_ = nullptr;
    std::set<std::string> allowedSchemes_{"http", "https"};
};

// Settings WebEngine needs before the application object exists: shared GL contexts. The program never
// turns the engine's sandbox off.
void prepareWebEngine();

// Whether a web engine may run in this process: not as root (euid 0), where the engine's sandbox
// cannot start, unless the environment it was started in turned the sandbox off itself
// (QTWEBENGINE_DISABLE_SANDBOX=1, as a test harness in a container does). The view must not be
// created where this is false: the engine ends the whole process.
bool webEngineUsable();
bool webEngineUsable(uid_t euid, const char* disableSandbox);

}  // namespace ui
