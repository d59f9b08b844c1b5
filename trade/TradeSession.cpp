/*
 * Drives a trade login or relogin as a state machine that advances on callbacks: the key exchange
 * reports to StartLogin(), replies arrive in OnReceiveData(), and link events and a timer can end
 * the run. phase_ decides which callback still counts, and relogin_ which of the two paths it
 * takes. Each completion of a login or relogin passes through finish(), which returns to Idle
 * before telling the owner. A shareholder refresh is kept apart, with its own completion in
 * refreshed_, and takes its reply only while phase_ is Idle.
 */
#include "trade/TradeSession.h"

#include "trade/ETradeComm.h"
#include "trade/ParseRecv.h"
#include "trade/RuvT2EEEx.h"
#include "trade/TradeRequestIndex.h"

TradeSession::TradeSession(TradeSessionHub& hub, TradeTimers& timers) : hub_(hub), timers_(timers) {
    window_ = hub_.tradeComm().areceiver.SetWinobjs(this);
    exchange_ = std::make_unique<RuvT2EEEx>(hub_);
    exchange_->mydelegate = this;
    // Steps are told for a login only, so a relogin passes through the same exchange without
    // reporting progress.
    exchange_->offerTaken = [this] {
        if (phase_ == Phase::KeyExchange && !relogin_) {
            tell(Step::KeyAgreement);
        }
    };
}

// The timer's callback, the link watcher and the receiver all hold a plain pointer to this
// session, so each is withdrawn here. A completion still waiting is dropped uncalled.
TradeSession::~TradeSession() {
    if (timerSet_) {
        timers_.invalidate(timer_);
    }
    unwatchLink();
    hub_.tradeComm().areceiver.RemoveWinobj(window_);
}

// Leaves done_ in place: login() and relogin() overwrite it right after, which is how the old
// completion goes untold.
void TradeSession::abandon() {
    if (timerSet_) {
        timers_.invalidate(timer_);
        timerSet_ = false;
    }
    unwatchLink();
    phase_ = Phase::Idle;
}

void TradeSession::unwatchLink() {
    ETradeComm& comm = hub_.tradeComm();
    // Clears the watcher only while it is this session, so that another watcher set since keeps
    // its registration.
    if (comm.linkWatcher == this) {
        comm.linkWatcher = nullptr;
    }
}

void TradeSession::linkUp() {
    if (phase_ == Phase::KeyExchange && !relogin_) {
        tell(Step::KeyExchange);
    }
}

void TradeSession::linkDown(bool reached) {
    // Once an attempt has ended, losing the link is no longer this session's concern.
    if (phase_ == Phase::Idle) {
        return;
    }
    if (relogin_) {
        // The reconnection moves on at once instead of waiting for the watchdog.
        complete(reached ? TradeLoginFailure::ConnectionLost : TradeLoginFailure::NoConnection);
        return;
    }
    if (reached) {
        complete(TradeLoginFailure::ConnectionLost, kLinkLostText);
        return;
    }
    // Built by hand because complete() has no way to pass the refused flag.
    TradeLoginOutcome outcome{TradeLoginFailure::NoConnection, kConnectFailedText};
    outcome.refused = hub_.tradeComm().connectRefused();
    finish(std::move(outcome));
}

void TradeSession::login(Completion done, double timeoutSeconds) {
    abandon();
    relogin_ = false;
    exchange_->m_breloginflag = false;
    done_ = std::move(done);
    shareholders_.clear();
    // A refresh still waiting is failed here, so its completion runs inside login(), before the
    // connection is tried.
    finishRefresh(TradeLoginFailure::Shareholders);  // the new login brings its own accounts
    ETradeComm& comm = hub_.tradeComm();
    // A new login undoes the mark of the last log-out, which keeps the connection from reconnecting.
    comm.m_blogout = false;
    tell(Step::Connect);
    if (comm.connect(connectAlert, true) != 1) {
        complete(TradeLoginFailure::NoConnection, kConnectFailedText, comm.connectAlerted());
        return;
    }
    // Set before the exchange starts, since StartLogin() ignores a result that comes in any other
    // phase.
    phase_ = Phase::KeyExchange;
    comm.linkWatcher = this;
    // One timer spans the whole sequence: with 60 seconds, an exchange that takes 50 leaves 10 for
    // the login and the shareholder query together. The flag is cleared first because a timer that
    // has fired needs no invalidating in finish().
    timer_ = timers_.performAfterDelay(timeoutSeconds, [this] {
        timerSet_ = false;
        complete(TradeLoginFailure::TimedOut);
    });
    timerSet_ = true;
    exchange_->StartSSLShake();
}

// Unlike login(), this leaves shareholders_ as it is, so the accounts held survive a reconnection.
void TradeSession::relogin(Completion done, bool exchangeKeys) {
    abandon();
    relogin_ = true;
    exchange_->m_breloginflag = true;
    done_ = std::move(done);
    ETradeComm& comm = hub_.tradeComm();
    comm.loginwindindex = window_;
    if (comm.connect(false, true) != 1) {
        complete(TradeLoginFailure::NoConnection);
        return;
    }
    comm.linkWatcher = this;
    if (!exchangeKeys) {
        sendRelogin();
        return;
    }
    phase_ = Phase::KeyExchange;
    exchange_->StartSSLShake();
}

void TradeSession::sendRelogin() {
    phase_ = Phase::Relogin;
    ETradeComm& comm = hub_.tradeComm();
    // Without a login to renew the connection gives up the reconnection and owes the user a login.
    const bool renewable = comm.tradeLoginFlag;
    comm.relogin2();
    if (!renewable) {
        complete(TradeLoginFailure::LoginRefused);
    }
}

void TradeSession::onRelogin(const ParseRecv& reply) {
    if (reply.IsTimeOut2()) {
        completeWith(TradeLoginFailure::TimedOut, reply);
        return;
    }
    if (reply.psErrorSign == "F") {
        completeWith(TradeLoginFailure::LoginRefused, reply);
        return;
    }
    // Not the server's verdict on the relogin: the controller tries again.
    if (unreadable(reply.psErrorSign, reply.psErrorNum)) {
        completeWith(TradeLoginFailure::Unreadable, reply);
        return;
    }
    hub_.getReloginInfo(reply);
    if (reply.bsucflag) {
        complete(TradeLoginFailure::None);
        return;
    }
    // "F" has already returned above, so a LoginRefused from here carries another sign, and the
    // owner can tell the two apart by outcome.sign. Sign "R" with number "-102" gives
    // ConnectionLost instead.
    const TradeLoginFailure lost = connectionFailure(reply.psErrorSign, reply.psErrorNum);
    completeWith(lost != TradeLoginFailure::None ? lost : TradeLoginFailure::LoginRefused, reply);
}

void TradeSession::StartLogin(bool ok) {
    // A result that comes after the time-out or a lost link has ended the attempt is ignored.
    if (phase_ != Phase::KeyExchange) {
        return;
    }
    if (relogin_) {
        if (ok) {
            sendRelogin();
        } else {
            TradeLoginOutcome outcome(unreadable(exchange_->failureSign(), exchange_->failureNumber())
                                          ? TradeLoginFailure::Unreadable
                                          : TradeLoginFailure::KeyExchange);
            outcome.sign = exchange_->failureSign();
            outcome.number = exchange_->failureNumber();
            finish(std::move(outcome));
        }
        return;
    }
    if (!ok) {
        // A local failure takes precedence over the general one: sign "T" with "-100" is reported
        // as TimedOut, not KeyExchange.
        const TradeLoginFailure lost =
            connectionFailure(exchange_->failureSign(), exchange_->failureNumber());
        // The exchange has told the user already (a failure reply, or a key offer it refused); the
        // text says what it told.
        complete(lost != TradeLoginFailure::None ? lost : TradeLoginFailure::KeyExchange,
                 exchange_->failureText(), true);
        return;
    }
    phase_ = Phase::Login;
    tell(Step::Login);
    // The login goes out under session 0; the session number is taken from its reply. A request
    // that could not be built ends the login now rather than leaving it to the timer.
    if (!hub_.sendTradeQueryData(TradeRequestIndex::kLogin, window(), 0)) {
        complete(TradeLoginFailure::LoginRefused, kUnbuildableText);
    }
}

void TradeSession::refreshShareholders(Completion done) {
    if (isLoggingIn() || refreshed_) {
        if (done) {
            done(TradeLoginOutcome{TradeLoginFailure::Shareholders, {}});
        }
        return;
    }
    // refreshed_ doubles as the mark that a refresh is in flight, so an empty completion is
    // replaced by one that does nothing.
    refreshed_ = done ? std::move(done) : [](const TradeLoginOutcome&) {};
    if (!hub_.sendTradeQueryData(TradeRequestIndex::kShareholders, window(), hub_.heartbeatSessionID())) {
        finishRefresh(TradeLoginFailure::Shareholders, kUnbuildableText);
    }
}

void TradeSession::onRefreshed(const ParseRecv& reply) {
    if (!reply.IsTimeOut()) {
        hub_.SetSessionID(reply.sessionID);
    }
    const TradeLoginFailure lost = connectionFailure(reply.psErrorSign, reply.psErrorNum);
    if (lost != TradeLoginFailure::None) {
        finishRefresh(lost, reply.psErrorData);
        return;
    }
    if (!reply.bsucflag || !hub_.acceptShareholders(reply)) {
        finishRefresh(TradeLoginFailure::Shareholders, reply.psErrorData);
        return;
    }
    // Reached only on success, so any failure above leaves the previous accounts in place.
    shareholders_ = hub_.shareholderAccounts();
    finishRefresh(TradeLoginFailure::None);
}

void TradeSession::finishRefresh(TradeLoginFailure failure, std::string text) {
    // Emptied before the call, so the completion may ask for another refresh at once. With no
    // refresh waiting this does nothing, which lets login() call it unconditionally.
    Completion done = std::move(refreshed_);
    refreshed_ = nullptr;
    if (done) {
        done(TradeLoginOutcome{failure, std::move(text)});
    }
}

bool TradeSession::OnReceiveData(int reqIndex, const ParseRecv& reply) {
    // A reply that was not the answer to the request in flight (a late one) answers nothing.
    const bool stray = reply.psErrorSign == "S" && reply.psErrorNum == "-104" && !reply.btipflag;
    if (refreshed_ && phase_ == Phase::Idle && reqIndex == TradeRequestIndex::kShareholders) {
        if (!stray) {
            onRefreshed(reply);
        }
        return true;
    }
    if (stray) {
        return true;
    }
    // A relogin is answered under the login's index, 1. A second reply with index 1 during the
    // shareholder phase is dropped here, before its session number could replace the current one.
    const bool awaited =
        ((phase_ == Phase::Login || phase_ == Phase::Relogin) && reqIndex == TradeRequestIndex::kLogin) ||
        (phase_ == Phase::Shareholders && reqIndex == TradeRequestIndex::kShareholders);
    if (!awaited) {
        return true;
    }
    if (!reply.IsTimeOut()) {
        hub_.SetSessionID(reply.sessionID);
    }
    if (phase_ == Phase::Relogin) {
        onRelogin(reply);
        return true;
    }
    // Checked ahead of bsucflag, so that a time-out or a lost connection is not reported as a
    // refusal by the server.
    const TradeLoginFailure lost = connectionFailure(reply.psErrorSign, reply.psErrorNum);
    if (lost != TradeLoginFailure::None) {
        completeWith(lost, reply);
        return true;
    }
    if (phase_ == Phase::Login) {
        // The hub sees the reply only when it is marked successful, and may still turn it down.
        if (!reply.bsucflag || !hub_.acceptLogin(reply)) {
            completeWith(TradeLoginFailure::LoginRefused, reply);
            return true;
        }
        // The login went through: what follows is no longer a relogin.
        hub_.tradeComm().breloginflag = false;
        const AfterLogin next = afterLogin ? afterLogin() : AfterLogin::QueryShareholders;
        if (next == AfterLogin::Succeed) {
            shareholders_ = hub_.shareholderAccounts();
            complete(TradeLoginFailure::None);
            return true;
        }
        if (next == AfterLogin::Refuse) {
            complete(TradeLoginFailure::LoginRefused);
            return true;
        }
        // The phase changes before the request goes out, so its answer already counts as awaited.
        phase_ = Phase::Shareholders;
        tell(Step::Shareholders);
        if (!hub_.sendTradeQueryData(TradeRequestIndex::kShareholders, window(), reply.sessionID)) {
            complete(TradeLoginFailure::Shareholders, kUnbuildableText);
        }
        return true;
    }
    // Only the shareholder phase gets this far; the accounts are published once the hub has
    // accepted them.
    if (!reply.bsucflag || !hub_.acceptShareholders(reply)) {
        completeWith(TradeLoginFailure::Shareholders, reply);
        return true;
    }
    shareholders_ = hub_.shareholderAccounts();
    complete(TradeLoginFailure::None);
    return true;
}

void TradeSession::completeWith(TradeLoginFailure failure, const ParseRecv& reply) {
    TradeLoginOutcome outcome(failure, reply.psErrorData, reply.psErrorNum, reply.btipflag);
    outcome.sign = reply.psErrorSign;
    finish(std::move(outcome));
}

// For endings without a reply to quote: sign and number stay empty.
void TradeSession::complete(TradeLoginFailure failure, std::string text, bool told) {
    TradeLoginOutcome outcome{failure, std::move(text)};
    outcome.told = told;
    finish(std::move(outcome));
}

void TradeSession::finish(TradeLoginOutcome outcome) {
    // Idle comes first, so anything the steps below call back into this session finds no attempt
    // to end a second time.
    phase_ = Phase::Idle;
    unwatchLink();
    // One failure, one alert: the attempt is over, and what the exchange still waits for with it.
    exchange_->abandon();
    if (timerSet_) {
        timers_.invalidate(timer_);
        timerSet_ = false;
    }
    // Taken out first: the completion may start the next login.
    Completion done = std::move(done_);
    done_ = nullptr;
    if (done) {
        done(outcome);
    }
}

bool TradeSession::unreadable(const std::string& sign, const std::string& number) {
    return sign == "S" && number == "-104";
}

// Sign and number must both match. "S" with "-104" yields None, so callers that care about an
// unreadable answer test for it separately.
TradeLoginFailure TradeSession::connectionFailure(const std::string& sign, const std::string& number) {
    if (sign == "T" && number == "-100") {
        return TradeLoginFailure::TimedOut;
    }
    if (sign == "R" && (number == "-101" || number == "-102" || number == "-103")) {
        return TradeLoginFailure::ConnectionLost;
    }
    return TradeLoginFailure::None;
}
