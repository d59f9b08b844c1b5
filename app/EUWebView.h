#pragma once
// The broker's web pages inside the quote area: an embedded web view under a tool strip with back,
// forward, reload and close buttons and a line of load tips. Only http and https addresses are
// opened, the first one and every later link, redirect and new window alike. "关闭" asks the main
// view for the page shown before. Where no web engine may run (as root), the view shows no page and
// says why.

#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/web/WebView.h"
#include "views/base/AppClock.h"
#include "views/base/EUBase.h"

class EGetData;

class EUWebView : public EUBase, public ui::WebViewDelegate {
public:
    static constexpr double kStripHeight = 20;
    // The tip line is emptied this long after a reload or a finished load.
    static constexpr double kTipSeconds = 0.5;
    static constexpr const char* kLoadingTip = "正在加载页面数据......";
    static constexpr const char* kLoadedTip = "页面加载完成";
    static constexpr const char* kFailedTip = "页面加载失败";
    static constexpr const char* kRefusedTip = "只能打开http或https网址";
    static constexpr const char* kNoEngineTip = "以root用户运行时不显示网页";
    enum Tag : int { kBackTag = 0, kForwardTag = 1, kRefreshTag = 2, kCloseTag = 3 };

    // The hub and the clock must outlive the view. Without `withEngine` no web view is made
    // (webView1 stays null).
    EUWebView(const ui::Rect& frame, EGetData& hub, AppClock& clock, bool withEngine = ui::webEngineUsable());
    ~EUWebView() override;

    // Loads the page at the address; an address that is not http or https loads nothing and says so.
    void showWeb(const std::string& address);
    void buttonClick(ui::Button& sender);
    void clearTips();
    std::string tips() const { return tipField->stringValue(); }

    void setFrame(const ui::Rect& frame) override;
    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;

    // Load tips, for every load of the page.
    void didStartLoad(ui::WebView& view) override;
    void didFinishLoad(ui::WebView& view, bool ok) override;
    void didRefuse(ui::WebView& view, const std::string& address) override;

    ui::WebView* webView1 = nullptr;
    ui::View* toolView = nullptr;
    ui::Button* backButton = nullptr;
    ui::Button* forwardButton = nullptr;
    ui::Button* refreshButton = nullptr;
    ui::Button* cancelButton = nullptr;
    ui::Label* tipField = nullptr;
    ui::Rect viewRect;

private:
    void layOut();
    // Empties the tip line after kTipSeconds.
    void clearTipsLater();
    void cancelPendingClears();

    AppClock& clock_;
    std::vector<AppClock::TimerId> pendingClears_;
};
