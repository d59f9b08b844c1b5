#include "trade/NSReconnObject.h"

#include <algorithm>

#include "trade/ETradeComm.h"
#include "trade/ParseRecv.h"

NSReconnObject::NSReconnObject(TradeSessionHub& hub, TradeTimers& timers) : eGetData(hub), timers_(timers) {
    session_ = std::make_unique<TradeSession>(eGetData, timers_);
    ETradeComm& comm = eGetData.tradeComm();
    windindex = session_->window();
    comm.loginwindindex = windindex;
    comm.myreconDelegate = this;
}

NSReconnObject::~NSReconnObject() {
    for (const auto id : pending_) {
        timers_.invalidate(id);
    }
    ETradeComm& comm = eGetData.tradeComm();
    if (comm.myreconDelegate == this) {
        comm.myreconDelegate = nullptr;
    }
}

void NSReconnObject::later(double seconds, void (NSReconnObject::*step)()) {
    after(seconds, [this, step] { (this->*step)(); });
}

void NSReconnObject::post(std::function<void()> fn) {
    after(0, std::move(fn));
}

TradeTimers::TimerId NSReconnObject::after(double seconds, std::function<void()> fn) {
    auto id = std::make_shared<TradeTimers::TimerId>(0);
    *id = timers_.performAfterDelay(seconds, [this, fn = std::move(fn), id] {
        pending_.erase(*id);
        fn();
    });
    pending_.insert(*id);
    return *id;
}

void NSReconnObject::cancel(TradeTimers::TimerId& id) {
    if (id != 0 && pending_.erase(id) != 0) {
        timers_.invalidate(id);
    }
    id = 0;
}

bool NSReconnObject::AsyncReconnect() {
    if (m_breconning) {
        return true;
    }
    if (eGetData.netStat() == 0) {
        return false;
    }
    if (quiet_ && !quietAttempt_) {
        // The client's own request (the heartbeat, a queue step) leaves the tries to the pauses;
        // the user's asks again, from the site that last worked.
        if (!eGetData.tradeComm().btipreloginflag) {
            // Nothing carries what waits now: it fails, rather than wait for a try.
            eGetData.tradeComm().clearAllRequest();
            return false;
        }
        stopQuiet();
    }
    m_nfirstindex = -1;
    m_ncurindex = -1;
    m_bfirstflag = true;
    m_nstartindex = eGetData.tradeSiteIndex();
    startReconn();
    later(0.5, &NSReconnObject::doasyncReconn);
    return true;
}

void NSReconnObject::stopreconnect() {
    if (m_breconning) {
        endWithoutSession();
    }
}

void NSReconnObject::endWithoutSession() {
    // The sites tried in vain are not where the next relogin (or login) starts: the one the session
    // last worked on is.
    const auto count = static_cast<std::int32_t>(eGetData.tradeSites().size());
    if (m_nstartindex >= 0 && m_nstartindex < count) {
        eGetData.setTradeSiteIndex(m_nstartindex);
    }
    stopReconn();
}

void NSReconnObject::doasyncReconn() {
    ETradeComm& comm = eGetData.tradeComm();
    const auto count = static_cast<std::int32_t>(eGetData.tradeSites().size());
    if (eGetData.netStat() == 0 || count == 0) {
        if (quietAttempt_) {
            quietTryFailed();
            return;
        }
        comm.relogin3();
        eGetData.closeSessionAlerts();
        return;
    }
    if (m_nfirstindex == -1 && m_ncurindex == -1) {
        const std::int32_t current = eGetData.tradeSiteIndex();
        m_ncurindex = current >= 0 && current < count ? current : 0;
        m_nfirstindex = m_ncurindex;
    } else {
        m_ncurindex = (m_ncurindex + 1) % count;
    }
    eGetData.setTradeSiteIndex(m_ncurindex);
    session_->relogin([this](const TradeLoginOutcome& outcome) { reloginEnded(outcome); });
}

void NSReconnObject::retrySite() {
    session_->relogin([this](const TradeLoginOutcome& outcome) { reloginEnded(outcome); });
}

void NSReconnObject::relogin2() {
    session_->relogin([this](const TradeLoginOutcome& outcome) { reloginEnded(outcome); }, false);
}

void NSReconnObject::reloginEnded(const TradeLoginOutcome& outcome) {
    // A relogin that ended after the reconnection did (the user logged out meanwhile, or there was
    // no login to renew) has no one to tell.
    if (!m_breconning) {
        return;
    }
    // A site that connected and then fell silent, at the key exchange or the relogin, did answer
    // the connection; one whose answer could not be read answered too.
    const bool silent = outcome.failure == TradeLoginFailure::TimedOut ||
                        (outcome.failure == TradeLoginFailure::KeyExchange && outcome.sign == "T" &&
                         outcome.number == "-100");
    failure_ = outcome.failure == TradeLoginFailure::Unreadable ? SiteFailure::Unreadable
               : silent                                         ? SiteFailure::NoAnswer
                                                                : SiteFailure::NotConnected;
    ETradeComm& comm = eGetData.tradeComm();
    // The server no longer knows the session, whether it says so to the key exchange or to the
    // relogin: no site renews it, and the user logs in again, told so.
    const bool sessionEnded = outcome.sign == "F" && outcome.number == "423";
    switch (outcome.failure) {
        case TradeLoginFailure::KeyExchange:
            if (sessionEnded) {
                break;
            }
            [[fallthrough]];
        case TradeLoginFailure::NoConnection:
        case TradeLoginFailure::ConnectionLost:
            m_bfirstflag = false;
            doAfterReconnFailed();
            return;
        case TradeLoginFailure::Unreadable:
            // The site answered, unreadably (its connection has been reset): one more try there
            // before the next site is offered.
            if (m_bfirstflag && eGetData.netStat() != 0) {
                m_bfirstflag = false;
                later(0, &NSReconnObject::retrySite);
                return;
            }
            m_bfirstflag = false;
            doAfterReconnFailed();
            return;
        case TradeLoginFailure::TimedOut: {
            const bool retry = m_bfirstflag && eGetData.netStat() != 0;
            m_bfirstflag = false;
            later(0, retry ? &NSReconnObject::relogin2 : &NSReconnObject::doAfterReconnFailed);
            return;
        }
        default:
            break;
    }
    m_bfirstflag = false;
    if (outcome.ok() && eGetData.tradeSiteIndex() != m_nstartindex) {
        eGetData.SaveLocalJySite();
    }
    if (outcome.sign == "F") {
        comm.bneedreloginflag = false;
        // Cleared too, so that a later loss of the connection can start a new reconnection.
        comm.breloginflag = false;
        changeUserNote_ = sessionEnded           ? std::string(kSessionEndedText)
                          : outcome.text.empty() ? std::string(kRefusedText) + "!"
                                                 : std::string(kRefusedText) + ":" + outcome.text;
        stopQuiet();
        endWithoutSession();
        later(0, &NSReconnObject::autochangeuser);
        return;
    }
    comm.breloginflag = false;
    stopReconn();
    // Back, or refused otherwise (the hub has said so): the tries are over either way.
    stopQuiet();
    if (outcome.ok()) {
        comm.sendnextreq();  // what waited for the session goes out now
        // What the page on show asked while the session was away was refused: it asks again.
        post([this] {
            if (reconnected) {
                reconnected();
            }
        });
    }
}

void NSReconnObject::doAfterReconnFailed() {
    if (quietAttempt_) {
        quietTryFailed();
        return;
    }
    const auto sites = eGetData.tradeSites();
    const auto count = static_cast<std::int32_t>(sites.size());
    const bool online = eGetData.netStat() != 0;
    const std::int32_t next = count > 0 ? (m_ncurindex + 1) % count : 0;
    if (online && count > 1 && next != m_nfirstindex) {
        const auto& site = sites[static_cast<std::size_t>(next)];
        // A site that answered has not failed to connect: the question says what went wrong.
        const char* why = failure_ == SiteFailure::Unreadable ? "交易服务器的应答无法识别"
                          : failure_ == SiteFailure::NoAnswer ? "交易服务器未应答"
                                                              : "连接交易服务器失败";
        const std::string text = std::string(why) + ",是否连接下一个交易服务器:" + site.sname + "(" +
                                 site.ip + ":" + std::to_string(site.nport) + ")?";
        // Shown from the run loop once this step is over: a modal alert runs a nested event loop,
        // which must not run inside the reply or socket handling that failed the site.
        post([this, text] {
            eGetData.showChoiceAlert(kChoiceTitle, text, {"是", "否", "退出交易"},
                                     [this, alive = std::weak_ptr<char>(alive_)](int result) {
                                         if (alive.lock()) {
                                             handleResult(result, 0);
                                         }
                                     });
        });
        return;
    }
    eGetData.tradeComm().relogin3();
    // The reconnection has given up: what was told while it ran is over; why it gave up follows.
    eGetData.closeSessionAlerts();
    if (online) {
        eGetData.showTradeAlert(failure_ == SiteFailure::Unreadable ? kGaveUpUnreadableText : kGaveUpText);
    }
    goQuiet();
}

void NSReconnObject::handleResult(int result, int /*tag*/) {
    if (result < 0) {
        // Closed unanswered: the session it asked about has ended.
        endWithoutSession();
        return;
    }
    switch (result) {
        case kAnswerYes:
            later(0, &NSReconnObject::doasyncReconn);
            break;
        case kAnswerLogout:
            endWithoutSession();
            if (showDelegate != nullptr) {
                showDelegate->logoutTrade();
            }
            break;
        default:
            eGetData.tradeComm().relogin3();
            eGetData.closeSessionAlerts();
            goQuiet();
            break;
    }
}

void NSReconnObject::goQuiet() {
    ETradeComm& comm = eGetData.tradeComm();
    if (!comm.tradeLoginFlag || comm.m_blogout) {
        return;
    }
    quiet_ = true;
    quietPause_ = kFirstQuietPause;
    // What waits for the session would wait for a try that may never succeed: each view hears now
    // that its request did not go, and the user asks again.
    comm.clearAllRequest();
    waitQuietly();
}

void NSReconnObject::waitQuietly() {
    cancel(quietTimer_);
    quietLeft_ = quietPause_;
    showTips(kQuietWaitText + std::to_string(quietLeft_) + kQuietWaitUnit);
    quietTimer_ = after(1, [this] { quietTick(); });
}

void NSReconnObject::quietTick() {
    quietTimer_ = 0;
    if (--quietLeft_ > 0) {
        showTips(kQuietWaitText + std::to_string(quietLeft_) + kQuietWaitUnit);
        quietTimer_ = after(1, [this] { quietTick(); });
        return;
    }
    quietTry();
}

void NSReconnObject::quietTry() {
    ETradeComm& comm = eGetData.tradeComm();
    if (!quiet_ || m_breconning || comm.breloginflag) {
        return;
    }
    if (!comm.tradeLoginFlag || comm.m_blogout) {
        stopQuiet();
        return;
    }
    quietAttempt_ = true;
    showTips(kQuietTryText);
    // The session back is said, as after a request of the user.
    comm.btipreloginflag = true;
    if (!comm.reconnect() && quietAttempt_) {
        // Offline, or the panel locked: the next try after the next pause.
        quietTryFailed();
    }
}

void NSReconnObject::quietTryFailed() {
    quietAttempt_ = false;
    ETradeComm& comm = eGetData.tradeComm();
    comm.btipreloginflag = false;
    // Nothing is closed: what stands (why the reconnection gave up, say) stays until answered.
    comm.relogin3();
    quietPause_ = std::min(quietPause_ * 2, kLongestQuietPause);
    waitQuietly();
}

void NSReconnObject::stopQuiet() {
    cancel(quietTimer_);
    const bool wasQuiet = quiet_;
    quiet_ = false;
    quietAttempt_ = false;
    quietLeft_ = 0;
    if (wasQuiet) {
        showTips("");
    }
}

void NSReconnObject::showTips(const std::string& text) {
    if (systemDelegate != nullptr) {
        systemDelegate->showTradeLinkTips(text);
    }
}

void NSReconnObject::autochangeuser() {
    if (systemDelegate != nullptr) {
        systemDelegate->changeUser(changeUserNote_);
    }
}
