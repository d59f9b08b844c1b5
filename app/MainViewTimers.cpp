#include "app/MainViewTimers.h"

#include <algorithm>
#include <utility>

#include "app/EUMainView.h"
#include "quote/EGetData.h"
#include "quote/TradingClock.h"
#include "runtime/Diagnostics.h"

MainViewTimers::MainViewTimers(EUMainView& view, EGetData& hub, AppClock& clock,
                               std::function<void()> lockTradePanel)
    : view_(view), hub_(hub), clock_(clock), lockTradePanel_(std::move(lockTradePanel)) {
    stampActivity();
    hub_.tradeActivityListener = [this] { stampActivity(); };
    // The trade login stamps the hub's activity time without a word; the login state change says it.
    loginWatch_ = hub_.watchTradeState([this](TradeStateChange change) {
        if (change == TradeStateChange::LoginState && hub_.tradeLoginFlag()) {
            stampActivity();
        }
    });
    lockCheck_ = clock_.scheduleRepeating(kLockCheckSeconds, [this] { OnAutoLockScreen(); });
}

MainViewTimers::~MainViewTimers() {
    hub_.tradeActivityListener = nullptr;
    for (AppClock::TimerId timer : {refreshRun_, countDown_, lockCheck_, startupSilence_}) {
        if (timer != 0) {
            clock_.invalidate(timer);
        }
    }
}

StatusBarPage* MainViewTimers::bar() const {
    return view_.euBottom();
}

bool MainViewTimers::autoRefreshOn() const {
    const auto& client = hub_.clientinfos();
    if (!client) {
        return false;
    }
    return !client->hqParams() || client->hqParams()->bautorefreshhq();
}

double MainViewTimers::refreshSeconds() const {
    return std::max(static_cast<double>(hub_.refreshInterval()), kMinRefreshSeconds);
}

// --- The refresh loop ---

void MainViewTimers::cancelRun() {
    if (refreshRun_ != 0) {
        clock_.invalidate(refreshRun_);
        refreshRun_ = 0;
    }
}

void MainViewTimers::scheduleNextRun() {
    cancelRun();
    refreshRun_ = clock_.performAfterDelay(refreshSeconds(), [this] {
        refreshRun_ = 0;
        getTheRefreshData();
    });
}

void MainViewTimers::runNow() {
    cancelRun();
    getTheRefreshData();
}

void MainViewTimers::scheduleRefresh() {
    cancelRun();
    if (autoRefreshOn()) {
        scheduleNextRun();
    }
}

void MainViewTimers::startReconnect() {
    cancelRun();
    reloadFlag_ = true;
    getTheRefreshData();
}

void MainViewTimers::showConnTips() {
    if (StatusBarPage* statusBar = bar()) {
        statusBar->showTips();
    }
}

void MainViewTimers::reloadShownPage() {
    const std::int32_t func = view_.getHQCurrFunc();
    if ((func == EUMainView::kStockPage || func == EUMainView::kFxtInfo) && view_.euZst()) {
        EUBase& page = view_.euZst()->view();
        view_.euZst()->getHqData(page.gpcode(), page.setcode(), true);
    } else if (func == EUMainView::kQuoteList && view_.euGrid()) {
        view_.euGrid()->reloadTheData();
    } else if (func == EUMainView::kF10 && view_.euF10()) {
        // Company texts do not change within a day: only what failed is asked again.
        view_.euF10()->getRefreshData();
    }
}

void MainViewTimers::refreshShownPage() {
    const std::int32_t func = view_.getHQCurrFunc();
    if ((func == EUMainView::kStockPage || func == EUMainView::kFxtInfo) && view_.euZst()) {
        view_.euZst()->getRefreshData();
    } else if (func == EUMainView::kQuoteList && view_.euGrid()) {
        view_.euGrid()->refreshTheData();
    } else if (func == EUMainView::kF10 && view_.euF10()) {
        view_.euF10()->getRefreshData();
    }
}

void MainViewTimers::getTheRefreshData() {
    StatusBarPage* statusBar = bar();
    if (hub_.netStat() == 0) {
        // Once for each loss of the network, not at every run. A reload owed waits for the network.
        if (!notReachableLogged_) {
            debug_printf("NotReachable\n");
            notReachableLogged_ = true;
        }
        if (statusBar) {
            statusBar->showTips();
        }
        scheduleNextRun();
        return;
    }
    notReachableLogged_ = false;

    // A reload is owed for a page whose answer was lost (or another server, or a new day): it goes
    // out whatever the refresh setting and the previous day's flag, which are about asking again for
    // a page that has its answer. Without it a lost page would stay empty for good.
    if (reloadFlag_) {
        // The page first: after a time-out its request goes out on the fresh connection and the
        // index quotes wait behind it. The other way round, losing the index quotes as well would
        // clear the page's request unsent, and the page would wait for a later run.
        reloadShownPage();
        if (statusBar) {
            statusBar->getDpData();
        }
        reloadFlag_ = false;
        scheduleNextRun();
        return;
    }
    if (hub_.quoteHost().b_yesterday > 0 || !autoRefreshOn()) {
        scheduleNextRun();
        return;
    }

    // The server's date with real month and year ends: a plain sum of the parts would find a new
    // day at every run at a month's end.
    const std::chrono::local_seconds local = localTimeOf(clock_.now());
    if (dateNumber(serverDateTime(hub_.quoteHost(), local)) != hub_.quoteHost().sysYMD) {
        startHostBase();
        return;
    }

    const std::int32_t minute = serverClockMinutes(hub_.quoteHost(), local);
    const EComm* comm = hub_.g_pEComm();
    if (comm && !comm->connFlag && (minute < kPreOpenFirstMinute || minute > kPreOpenLastMinute) &&
        comm->ntimeoutnum() >= kTimeoutsForTipsOnly) {
        if (statusBar) {
            statusBar->showTips();
        }
        scheduleNextRun();
        return;
    }

    if (minute >= kRefreshFirstMinute && minute <= kRefreshLastMinute) {
        if (statusBar) {
            statusBar->getDpData();
        }
        refreshShownPage();
    }
    scheduleNextRun();
}

// --- Host base data and code tables ---

void MainViewTimers::startHostBase() {
    abandonStartup();
    reloadFlag_ = true;
    const std::uint64_t run = ++startupRun_;
    startupPending_ = true;
    const std::weak_ptr<char> alive = alive_;
    const bool sent = hub_.StartHqStartup(
        false,
        [this, alive, run](HqStartupSequence::State state) {
            if (alive.lock() && run == startupRun_) {
                // Once both tables are in (and saved), a failed version check takes nothing away.
                startupEnded(state == HqStartupSequence::State::Done || tablesIn_);
            }
        },
        [this, alive, run](const HqStartupSequence& startup) {
            if (alive.lock() && run == startupRun_) {
                startupWentOn(startup);
            }
        });
    if (run != startupRun_ || !startupPending_) {
        // Refused and answered inside the call.
        return;
    }
    if (!sent) {
        startupEnded(false);
        return;
    }
    armStartupSilence();
}

void MainViewTimers::armStartupSilence() {
    if (startupSilence_ != 0) {
        clock_.invalidate(startupSilence_);
    }
    startupSilence_ = clock_.performAfterDelay(kStartupSilenceSeconds, [this] {
        startupSilence_ = 0;
        startupEnded(false);
    });
}

void MainViewTimers::startupWentOn(const HqStartupSequence& startup) {
    armStartupSilence();
    if (startup.state() == HqStartupSequence::State::Tables && !downloading_) {
        downloading_ = true;
        hub_.setInitStockChainFlag(true);
        cancelRun();
        if (StatusBarPage* statusBar = bar()) {
            statusBar->setTips(kUpdatingTip);
        }
    } else if (startup.state() == HqStartupSequence::State::Version) {
        // The loop still waits for the version check's reply: a run's two page requests sent now
        // would both wait behind the check, and the connection keeps one waiting request only.
        tablesIn_ = true;
    }
}

void MainViewTimers::abandonStartup() {
    ++startupRun_;
    startupPending_ = false;
    downloading_ = false;
    tablesIn_ = false;
    if (startupSilence_ != 0) {
        clock_.invalidate(startupSilence_);
        startupSilence_ = 0;
    }
}

void MainViewTimers::startupEnded(bool complete) {
    if (!startupPending_) {
        return;
    }
    const bool downloaded = downloading_;
    abandonStartup();
    // What arrived of a stopped download stays in the lists.
    hub_.setInitStockChainFlag(false);
    EComm* comm = hub_.g_pEComm();
    StatusBarPage* statusBar = bar();
    if (complete) {
        if (comm) {
            comm->initFlag = false;
        }
        if (downloaded && statusBar) {
            statusBar->setTips("");
            statusBar->showTips();
        }
        runNow();
        return;
    }
    if (comm && comm->initFlag) {
        comm->initFlag = false;
        if (statusBar) {
            statusBar->setTips(kReconnectFailedTip);
        }
        runNow();
    } else {
        scheduleNextRun();
    }
}

// --- The quote server's initialisation count-down ---

void MainViewTimers::showInitConnTips() {
    // A start-up under way gives way: the count-down ends with one of its own.
    abandonStartup();
    hub_.setInitStockChainFlag(true);
    cancelRun();
    if (view_.euZst()) {
        view_.euZst()->clearScreenInInit();
    }
    if (StatusBarPage* statusBar = bar()) {
        statusBar->showInitTips();
    }
    repeatCount_ = kInitSeconds;
    if (countDown_ != 0) {
        clock_.invalidate(countDown_);
    }
    countDown_ = clock_.scheduleRepeating(1, [this] { checkTheInitRefresh(); });
}

void MainViewTimers::checkTheInitRefresh() {
    --repeatCount_;
    StatusBarPage* statusBar = bar();
    if (statusBar) {
        statusBar->setTheRepeatCount(repeatCount_);
        statusBar->showRefreshTips();
    }
    if (repeatCount_ > 0) {
        return;
    }
    if (statusBar) {
        statusBar->showAfterInitTips();
    }
    clock_.invalidate(countDown_);
    countDown_ = 0;
    startHostBase();
}

// --- The auto-lock ---

void MainViewTimers::stampActivity() {
    lastActivity_ = clock_.steadyNow();
}

void MainViewTimers::OnAutoLockScreen() {
    const auto& client = hub_.clientinfos();
    if (!hub_.tradeLoginFlag() || !client || client->m_blocking()) {
        return;
    }
    const std::chrono::duration<double> idle = clock_.steadyNow() - lastActivity_;
    const double spanMinutes = std::max(static_cast<double>(hub_.lockMinutes()), kMinLockMinutes);
    if (idle.count() < spanMinutes * 60) {
        return;
    }
    client->setM_blocking(true);
    if (lockTradePanel_) {
        lockTradePanel_();
    }
}
