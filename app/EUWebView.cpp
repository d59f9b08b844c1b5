/*
 * Shows a web page with a strip of buttons and turns the web view's load callbacks into a line of
 * text. showWeb starts a load; the start, finish and refusal callbacks then set the tip, and
 * timers on the clock empty it. Failures and refusals first cancel those timers, so their text
 * stays. webView1 is null when no engine is used, so it is tested before each use.
 */
#include "app/EUWebView.h"

#include <algorithm>
#include <memory>

#include "app/WebAddress.h"
#include "views/base/OperProcessDelegate.h"

namespace {

// The main view's "back to the page before".
constexpr std::int32_t kReturnFunc = 6008;

}  // namespace

EUWebView::EUWebView(const ui::Rect& frame, EGetData& hub, AppClock& clock, bool withEngine)
    : EUBase(frame, hub), clock_(clock) {
    if (withEngine) {
        webView1 = new ui::WebView({0, 0, frame.width, frame.height - kStripHeight});
        webView1->setDelegate(this);
        addSubview(webView1);
    }
    toolView = new ui::View({0, frame.height - kStripHeight, frame.width, kStripHeight});
    addSubview(toolView);

    const struct {
        ui::Button** button;
        const char* title;
        Tag tag;
    } buttons[] = {
        {&backButton, "后退", kBackTag},
        {&forwardButton, "前进", kForwardTag},
        {&refreshButton, "刷新", kRefreshTag},
        {&cancelButton, "关闭", kCloseTag},
    };
    // Buttons are 40 wide with a gap of 4, so they start at 0, 44, 88 and 132, and the tip begins
    // at 176.
    double x = 0;
    for (const auto& b : buttons) {
        auto* button = new ui::Button({x, 0, 40, kStripHeight}, b.title);
        button->setTag(b.tag);
        button->setAction([this](ui::Button& sender) { buttonClick(sender); });
        toolView->addSubview(button);
        *b.button = button;
        x += 44;
    }
    tipField = new ui::Label({x, 0, 200, kStripHeight});
    tipField->setTextFormat(Qt::PlainText);
    tipField->setTextColor(ui::Color::black());
    toolView->addSubview(tipField);
    viewRect = frame;
}

EUWebView::~EUWebView() {
    if (webView1 != nullptr) {
        // Detached first, so that a late load callback cannot reach a half-destroyed view. The
        // waiting timers capture this and the clock outlives the view, so they are cancelled as
        // well.
        webView1->setDelegate(nullptr);
    }
    cancelPendingClears();
}

void EUWebView::showWeb(const std::string& address) {
    if (webView1 == nullptr) {
        cancelPendingClears();
        tipField->setStringValue(kNoEngineTip);
        return;
    }
    // A load request that is turned down ends with the same tip as a refused address. On success
    // nothing is written here: didStartLoad sets the text.
    if (!isWebAddress(address) || !webView1->loadRequest(address)) {
        cancelPendingClears();
        tipField->setStringValue(kRefusedTip);
    }
}

void EUWebView::buttonClick(ui::Button& sender) {
    // Closing needs no page, so it works without an engine too.
    if (webView1 == nullptr && sender.tag() != kCloseTag) {
        return;
    }
    switch (sender.tag()) {
        case kBackTag:
            webView1->goBack();
            break;
        case kForwardTag:
            webView1->goForward();
            break;
        case kRefreshTag:
            webView1->reloadPage();
            // Counted from the click, not from the end of the load, which schedules a clear of its
            // own. A reload at 0 s that finishes at 0.3 s empties the line at 0.5 s and again at
            // 0.8 s.
            clearTipsLater();
            break;
        case kCloseTag:
            if (operProcessDelegate() != nullptr) {
                operProcessDelegate()->getHQProcess("", -1, kReturnFunc, -1, -1);
            }
            break;
        default:
            break;
    }
}

void EUWebView::clearTips() {
    tipField->setStringValue({});
}

void EUWebView::clearTipsLater() {
    // The id is known only once performAfterDelay has returned, yet the callback needs it to
    // strike itself off the list. The shared holder bridges that, provided the callback runs later
    // and not inside the call.
    const auto id = std::make_shared<AppClock::TimerId>();
    *id = clock_.performAfterDelay(kTipSeconds, [this, id] {
        pendingClears_.erase(std::remove(pendingClears_.begin(), pendingClears_.end(), *id),
                             pendingClears_.end());
        clearTips();
    });
    pendingClears_.push_back(*id);
}

// Timers that fired have removed their own ids, so the list holds just those still waiting.
void EUWebView::cancelPendingClears() {
    for (const AppClock::TimerId id : pendingClears_) {
        clock_.invalidate(id);
    }
    pendingClears_.clear();
}

void EUWebView::didStartLoad(ui::WebView&) {
    tipField->setStringValue(kLoadingTip);
}

void EUWebView::didFinishLoad(ui::WebView&, bool ok) {
    if (!ok) {
        // The failure stays on show until the next load: an earlier clear must not wipe it.
        cancelPendingClears();
        tipField->setStringValue(kFailedTip);
        return;
    }
    tipField->setStringValue(kLoadedTip);
    clearTipsLater();
}

void EUWebView::didRefuse(ui::WebView&, const std::string&) {
    cancelPendingClears();
    tipField->setStringValue(kRefusedTip);
}

void EUWebView::setFrame(const ui::Rect& frame) {
    EUBase::setFrame(frame);
    // layOut reads viewRect, so the new frame must be stored first.
    viewRect = frame;
    layOut();
}

void EUWebView::layOut() {
    if (webView1 != nullptr) {
        ui::setWidgetFrame(*webView1, {0, 0, viewRect.width, viewRect.height - kStripHeight});
    }
    toolView->setFrame({0, viewRect.height - kStripHeight, viewRect.width, kStripHeight});
}

void EUWebView::draw(ui::Canvas& canvas, const ui::Rect& dirty) {
    canvas.setFillColor(ui::Color::white());
    canvas.fillRect(dirty);
}
