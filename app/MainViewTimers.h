#pragma once
// The main view's timed work on the app clock: the refresh loop that asks again for the shown page's
// data during the trading day, the host base data and code tables of a new server day, the count-down
// while the quote server initialises, and the trade panel's auto-lock after the lock span without
// trade activity.
//
// The refresh loop keeps at most one pending run. A new day (or the end of the count-down) runs the
// hub's quote start-up again without the day's cache; the loop waits for it, and a start-up that is
// refused or never heard of again gives way to the loop after kStartupSilenceSeconds.

#include <cstdint>
#include <functional>
#include <memory>

#include "quote/HqStartup.h"
#include "trade/TradeStateNotifier.h"
#include "views/base/AppClock.h"

class EGetData;
class EUMainView;
class StatusBarPage;

class MainViewTimers {
public:
    // The server's minutes of the day between which the shown page is refreshed (08:30 to 15:05).
    static constexpr std::int32_t kRefreshFirstMinute = 8 * 60 + 30;
    static constexpr std::int32_t kRefreshLastMinute = 15 * 60 + 5;
    // While the quote server prepares the day (08:31 to 09:29) a lost connection is still asked; at
    // other times, after this many time-outs in a row, the loop only shows the tips.
    static constexpr std::int32_t kPreOpenFirstMinute = 8 * 60 + 31;
    static constexpr std::int32_t kPreOpenLastMinute = 9 * 60 + 29;
    static constexpr std::int32_t kTimeoutsForTipsOnly = 2;
    static constexpr std::int32_t kInitSeconds = 300;
    static constexpr double kLockCheckSeconds = 1;
    static constexpr double kMinLockMinutes = 1;
    // Below this the loop would run without pause.
    static constexpr double kMinRefreshSeconds = 1;
    // Each reply of a start-up comes within the connection's time-out or is failed by it; this much
    // silence means its answer was lost (its request replaced by another start-up, say).
    static constexpr double kStartupSilenceSeconds = 60;
    static constexpr const char* kUpdatingTip = "正在更新股票信息......";
    static constexpr const char* kReconnectFailedTip = "重连失败！";

    // Drives the main view's pages; the view, hub and clock must outlive it. `lockTradePanel` shows
    // the trade panel's lock view once the lock flag is set.
    MainViewTimers(EUMainView& view, EGetData& hub, AppClock& clock, std::function<void()> lockTradePanel);
    ~MainViewTimers();
    MainViewTimers(const MainViewTimers&) = delete;
    MainViewTimers& operator=(const MainViewTimers&) = delete;

    // A page switch: the pending run goes, and with auto refresh on the next comes after the interval.
    void scheduleRefresh();
    // One run of the refresh loop.
    void getTheRefreshData();
    // Reloads the shown page now, and then asks for the status bar's index quotes (the status bar's
    // click, a quote time-out, another quote server).
    void startReconnect();
    void afterReconnRefresh() { startReconnect(); }
    void showConnTips();
    // The quote server initialises: the page is blanked and the status bar counts 300 seconds down,
    // then the host base data is asked for.
    void showInitConnTips();
    void checkTheInitRefresh();
    // One auto-lock check.
    void OnAutoLockScreen();

    bool reloadFlag() const { return reloadFlag_; }
    bool refreshPending() const { return refreshRun_ != 0; }
    bool countingDown() const { return countDown_ != 0; }
    // A start-up of a new day or after the count-down is under way.
    bool waitingForStartup() const { return startupPending_; }

private:
    StatusBarPage* bar() const;
    bool autoRefreshOn() const;
    double refreshSeconds() const;
    void cancelRun();
    void scheduleNextRun();
    void runNow();
    void reloadShownPage();
    void refreshShownPage();
    // The start-up without the day's cache, and its steps as the hub reports them.
    void startHostBase();
    void startupWentOn(const HqStartupSequence& startup);
    void startupEnded(bool complete);
    void abandonStartup();
    void armStartupSilence();
    void stampActivity();

    EUMainView& view_;
    EGetData& hub_;
    AppClock& clock_;
    std::function<void()> lockTradePanel_;

    bool reloadFlag_ = false;
    AppClock::TimerId refreshRun_ = 0;
    AppClock::TimerId countDown_ = 0;
    std::int32_t repeatCount_ = 0;
    AppClock::TimerId lockCheck_ = 0;
    AppClock::SteadyPoint lastActivity_;
    TradeStateNotifier::Watch loginWatch_;
    bool notReachableLogged_ = false;

    // Each start-up has its number; the hub's word about an older one is not listened to.
    std::uint64_t startupRun_ = 0;
    bool startupPending_ = false;
    bool downloading_ = false;
    bool tablesIn_ = false;
    AppClock::TimerId startupSilence_ = 0;
    // The hub may report a start-up after the main view is gone.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
