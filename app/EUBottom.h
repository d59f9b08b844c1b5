#pragma once
// The status bar along the bottom of the main window: four market indexes with last price, change
// and change rate, and a tip line about the quote connection (server in use, not connected, the
// server's initialisation count-down, reconnecting). A click on the tips while disconnected
// reconnects; a double click on an index opens its minute chart.
//
// While the trade link is being brought back on its own, the tip line tells of that instead; while a
// request the customer confirmed waits for its answer, that it is on its way.
//
// The main view owns it, asks for the index quotes (getDpData) and tells it of connection events;
// the count-down is counted by the main view once a second.

#include <cstdint>
#include <string>

#include "platform/ui/Controls.h"
#include "trade/TradeStateNotifier.h"
#include "views/base/EUBase.h"

class EGetData;

class EUBottom : public EUBase {
public:
    static constexpr double kHeight = 20;
    // Kept clear between the tip line's text and the window's right edge.
    static constexpr double kTipEndMargin = 10;
    // The count-down's start, in seconds.
    static constexpr std::int32_t kInitSeconds = 300;
    // Its texts.
    static constexpr const char* kNotConnectedTip = "未连接到行情主站";
    static constexpr const char* kReconnectingTip = "正在尝试重新连接.....";
    static constexpr const char* kClickReconnectTip = "正在尝试重新连接......";
    // Shown over the quote tips while a request the customer confirmed waits for its answer.
    static constexpr const char* kConfirmedWaitingTip = "已提交,正在等待应答......";

    // The hub must outlive the bar.
    EUBottom(const ui::Rect& frame, EGetData& hub);

    // One request for the eight index quotes; the answer replaces the hub's codeinfo_data. One that
    // a newer request replaced in the connection's queue is asked again once there is room.
    void getDpData();
    // The tip line from the quote connection's state.
    void showTips();
    // The server's initialisation count-down: start at 300 s, show the current count, end it.
    void showInitTips();
    void showRefreshTips();
    void showAfterInitTips();
    void setTips(const std::string& text);
    // The trade link's state while it is being brought back on its own: shown in place of the quote
    // tips until the empty text ends it.
    void setTradeTips(const std::string& text);
    // The tip line as shown.
    std::string tips() const { return tipField->stringValue(); }

    std::int32_t theRepeatCount() const { return theRepeatCount_; }
    void setTheRepeatCount(std::int32_t count) { theRepeatCount_ = count; }
    bool initFlag() const { return initFlag_; }
    void setInitFlag(bool flag) { initFlag_ = flag; }
    bool dataFlag() const { return dataFlag_; }
    bool connFlag() const { return connFlag_; }

    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;
    void mouseUp(const ui::MouseEvent& event) override;

    // The narrowest width that shows the four indexes and, after them, the tip line whole and clear of
    // the edge with each tip of the quote connection (every quote site's name, not connected,
    // reconnecting) and that of a confirmed request's wait. (The
    // server's count-down is longer: narrower than it needs, it is cut at its end.)
    double minimumWidth() const;
    // The text of one index value: last price, change and change rate.
    static std::string valueText(const SinHqInfo& hq);
    // Red above the previous close, green below, black level with it.
    static ui::Color valueColor(const SinHqInfo& hq);

    ui::Label* tipField = nullptr;

private:
    bool dataFlag_ = false;
    bool initFlag_ = false;
    bool connFlag_ = false;
    ReplacedRequest dpRequest_;
    std::int32_t theRepeatCount_ = 0;
    // The trade link's tips, else the confirmed request's wait, else the quote tips.
    void showTipLine();

    std::string quoteTips_;
    std::string tradeTips_;
    TradeStateNotifier::Watch confirmedWatch_;
};
