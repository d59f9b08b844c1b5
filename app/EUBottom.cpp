/*
 * Paints index quotes and a one-line connection message, and turns mouse clicks into reconnects or
 * chart openings. Quote answers go into the hub's list and draw reads them back from there, so the
 * bar itself keeps just a flag that a first answer has come. The message has three sources, ranked
 * in one place, showTipLine; the text setters store their text and call it, so a lower-ranked text
 * reappears when a higher one ends. connFlag_ and initFlag_, kept up to date by the tip methods,
 * decide whether a click may reconnect.
 */
#include "app/EUBottom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "config/ClientInfo.h"
#include "platform/ui/Canvas.h"
#include "quote/EGetData.h"
#include "runtime/PriceTicks.h"
#include "views/base/OperProcessDelegate.h"

namespace {

constexpr double kFontSize = 12;
constexpr double kLabelWidth = 30;
constexpr double kValueWidth = 170;
// One index takes a label and its value; the four follow each other from the left edge.
constexpr double kIndexWidth = kLabelWidth + kValueWidth;
// Four index columns of 200 end at 800, so the tip starts 20 points to the right of the last one.
constexpr double kTipX = 820;
constexpr double kTipWidth = 300;
// Clicks between these reconnect.
constexpr double kReconnectFrom = 800;
constexpr double kReconnectTo = 1100;

// The four indexes shown: label, entry of the hub's list, and the code and market a double click
// opens.
struct ShownIndex {
    const char* label;
    std::size_t entry;
    const char* gpcode;
    std::int32_t setcode;
};
// Entries 0, 3, 6 and 7 of the answer are drawn. Keep the entry numbers ascending: draw stops at
// the first one beyond the list, and a later, smaller one would then be left out too.
constexpr ShownIndex kShown[] = {
    {"上证", 0, "999999", 1},
    {"深证", 3, "399001", 0},
    {"中小", 6, "399005", 0},
    {"创业", 7, "399006", 0},
};

// The minute chart of the stock page.
constexpr std::int32_t kMinuteChartFunc = 6001;

// The tip line's text while connected to a quote site.
std::string siteTip(const TradeSite& site) {
    return "行情主站_" + site.sname().value_or("");
}

}  // namespace

EUBottom::EUBottom(const ui::Rect& frame, EGetData& hub) : EUBase(frame, hub) {
    tipField = new ui::Label({kTipX, 0, kTipWidth, kHeight});
    tipField->setTextFormat(Qt::PlainText);
    tipField->setFontSize(kFontSize);
    tipField->setTextColor(ui::Color::black());
    addSubview(tipField);
    // The change just triggers the update; showTipLine asks the hub itself whether a request is
    // waiting.
    confirmedWatch_ = hub.watchTradeState([this](TradeStateChange change) {
        if (change == TradeStateChange::ConfirmedWaiting) {
            showTipLine();
        }
    });
    // A request pushed out of the queue gets no quotes, so it is sent again when the line is free,
    // but not while the bar is hidden.
    if (QuotePageLink* link = quoteLink()) {
        link->setLineFreeHandler([this] {
            if (dpRequest_.replaced() && isVisible()) {
                getDpData();
            }
        });
    }
}

void EUBottom::getDpData() {
    QuotePageLink* link = quoteLink();
    if (link == nullptr) {
        return;
    }
    // The serial travels with the callback, so that a failure is reported for the request it
    // belongs to even if a newer one has been sent meanwhile.
    const std::uint64_t serial = dpRequest_.sent();
    link->requestIndexQuotes([this, serial](QuoteAnswer<QuoteRows> answer) {
        // A failed request keeps the last good values on screen.
        if (!answer.ok()) {
            dpRequest_.answered(serial, answer.failure);
            return;
        }
        // The list reaches the hub before the flag goes up, since draw reads the hub's list as
        // soon as the flag lets it.
        eGetData()->setCodeinfo_data(std::move(answer.records.rows));
        dataFlag_ = true;
        setNeedsDisplay();
    });
}

void EUBottom::showTips() {
    EComm* comm = eGetData()->g_pEComm();
    if (comm != nullptr && comm->connFlag) {
        connFlag_ = true;
        // Without site information the previous tip stays, though connFlag_ is already set and
        // clicks no longer reconnect.
        if (const auto site = eGetData()->hqLoginSiteInfo(true)) {
            setTips(siteTip(*site));
        }
        return;
    }
    connFlag_ = false;
    // During the count-down its text stays in place; the lost connection is recorded in connFlag_
    // alone.
    if (!initFlag_) {
        setTips(kNotConnectedTip);
    }
}

void EUBottom::showInitTips() {
    initFlag_ = true;
    theRepeatCount_ = kInitSeconds;
    showRefreshTips();
}

void EUBottom::showRefreshTips() {
    setTips("行情主站正在初始化，请耐心等待" + std::to_string(theRepeatCount_) + "秒......");
}

void EUBottom::showAfterInitTips() {
    initFlag_ = false;
    setTips(kReconnectingTip);
}

void EUBottom::setTips(const std::string& text) {
    quoteTips_ = text;
    showTipLine();
}

void EUBottom::setTradeTips(const std::string& text) {
    tradeTips_ = text;
    showTipLine();
}

void EUBottom::showTipLine() {
    const bool waiting = eGetData()->confirmedRequestWaiting();
    // With a trade tip set and a confirmed request waiting, the trade tip shows; after
    // setTradeTips("") the waiting text appears, and once the wait ends the stored quote tip.
    tipField->setStringValue(!tradeTips_.empty() ? tradeTips_ : waiting ? kConfirmedWaitingTip : quoteTips_);
}

double EUBottom::minimumWidth() const {
    std::vector<std::string> tips{kNotConnectedTip, kReconnectingTip, kClickReconnectTip,
                                  kConfirmedWaitingTip};
    if (const auto& state = eGetData()->clientinfos()) {
        if (const auto& sites = state->localhqsites().tradesites()) {
            for (const TradeSite& site : *sites) {
                tips.push_back(siteTip(site));
            }
        }
    }
    double widest = 0;
    for (const std::string& tip : tips) {
        widest = std::max(widest, ui::measureText(tip, kFontSize).width);
    }
    // A widest tip of 150.3 points gives 820 + 151 + 10 = 981. With the present constants the tip
    // part is at least 830 and so outweighs the 800 of the indexes; the maximum matters if the
    // columns grow.
    return std::max(kIndexWidth * static_cast<double>(std::size(kShown)),
                    kTipX + std::ceil(widest) + kTipEndMargin);
}

std::string EUBottom::valueText(const SinHqInfo& hq) {
    char text[96];
    // Values of 3050.5, -12.25 and -0.5 give "3050.50   -12.25   -0.50%": the rate is written as
    // it stands, without multiplying by 100. A text too long for the buffer is cut at 95
    // characters.
    std::snprintf(text, sizeof text, "%.2f   %.2f   %.2f%%", static_cast<double>(hq.nowP),
                  static_cast<double>(hq.zad), static_cast<double>(hq.zaf));
    return text;
}

ui::Color EUBottom::valueColor(const SinHqInfo& hq) {
    // At the two decimals the value is written with.
    const int side = price_ticks::compare(hq.nowP, hq.closeP, 2);
    if (side > 0) {
        return ui::Color::red();
    }
    if (side < 0) {
        return ui::Color::calibrated(0, 192.0 / 255, 0);
    }
    return ui::Color::black();
}

void EUBottom::draw(ui::Canvas& canvas, const ui::Rect& dirty) {
    canvas.setFillColor(ui::Color::calibrated(210.0 / 255, 210.0 / 255, 210.0 / 255));
    canvas.fillRect(dirty);
    // The labels come before the test of dataFlag_, so they are on screen even before the first
    // answer.
    for (std::size_t i = 0; i < std::size(kShown); ++i) {
        canvas.drawText(kShown[i].label, {kIndexWidth * static_cast<double>(i), 0, kLabelWidth, kHeight},
                        ui::TextStyle{kFontSize, ui::Color::black(), ui::Alignment::Left});
    }
    const auto& list = eGetData()->indexQuotes();
    if (!dataFlag_) {
        return;
    }
    // A short list shows its entries up to the first one missing.
    for (std::size_t i = 0; i < std::size(kShown) && kShown[i].entry < list.size(); ++i) {
        const SinHqInfo& hq = list[kShown[i].entry];
        canvas.drawText(valueText(hq),
                        {kIndexWidth * static_cast<double>(i) + kLabelWidth, 0, kValueWidth, kHeight},
                        ui::TextStyle{kFontSize, valueColor(hq), ui::Alignment::Left});
    }
}

void EUBottom::mouseUp(const ui::MouseEvent& event) {
    const double x = convertFromWindow(event.locationInWindow).x;
    EComm* comm = eGetData()->g_pEComm();
    OperProcessDelegate* mainView = operProcessDelegate();
    // The bounds themselves do not count, and the click is ignored during the count-down.
    // connFlag_ holds what the last showTips found, not the connection's state at this moment.
    if (x > kReconnectFrom && x < kReconnectTo && !connFlag_ && comm != nullptr && !comm->bconnflag &&
        !initFlag_) {
        setTips(kClickReconnectTip);
        comm->setNtimeoutnum(1);
        if (mainView != nullptr) {
            mainView->startReconnect();
        }
    }
    if (event.clickCount == 2 && x <= kReconnectFrom && mainView != nullptr) {
        // x = 450 gives 2, the third index. x = 800 still passes the test above but gives 4, which
        // the bound below rejects.
        const auto k = static_cast<std::size_t>(x / kIndexWidth);
        if (x >= 0 && k < std::size(kShown)) {
            mainView->getHQProcess(kShown[k].gpcode, kShown[k].setcode, kMinuteChartFunc, 1, -1);
        }
    }
}
