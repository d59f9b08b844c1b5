/*
 * Joins the quote connection, the trade connection and the client state, and answers what each of
 * them needs from the others. Trade replies pass through tradeReplies(), which binds the parser to
 * the current client state; watchers hear of a changed login state once it is set. Site lookups,
 * site changes and fastest-site searches share the lists in clientinfos_, which a log-out drops
 * and may rebuild, so methods look it up afresh and cope with its absence. Start-up replies drive
 * a step-by-step sequence whose code tables reach the cache afterwards. Trade notices are posted
 * to the loop and checked against numbered alert groups before they show.
 */
#include "quote/EGetData.h"

#include <ctime>
#include <string_view>
#include <utility>

#include "config/QsConfig.h"
#include "config/localCache.h"
#include "runtime/Diagnostics.h"
#include "trade/PlatformTradeTimers.h"
#include "trade/TradeBodyCodec.h"

namespace {

constexpr std::int16_t kBrokerWithZeroBasedRows = 50;
// The start-up's request asked again after a lost answer, on its way to the connection.
constexpr std::string_view kStartupAgainKey = "startup-again";

// The site at the list's index in use, repaired to 0 when it lies outside; none for an empty list.
const TradeSite* siteInUse(TradeSiteInfo& list, bool lastFlag) {
    // The pointer handed out leads into the list itself, so it must be used or copied before the
    // list is replaced.
    if (!list.tradesites() || list.tradesites()->empty()) {
        return nullptr;
    }
    auto& sites = *list.tradesites();
    // A single site needs no search, so this case comes ahead of the bfindbest test: even a list
    // that asks for a search hands out its one entry.
    if (sites.size() == 1) {
        list.setNlastindex(0);
        return &sites[0];
    }
    if (!lastFlag && list.bfindbest()) {
        return nullptr;  // the caller must search for the fastest site first
    }
    // With three sites a stored index of 5 or -1 becomes 0. The repair is written into the
    // caller's live list, so later lookups see it too.
    if (list.nlastindex() < 0 || list.nlastindex() >= static_cast<std::int32_t>(sites.size())) {
        list.setNlastindex(0);
    }
    return &sites[static_cast<std::size_t>(list.nlastindex())];
}

// On a null site `out` stays untouched and the answer is false. A site without an address still
// counts as found and gives an empty ip.
bool addressOf(const TradeSite* site, TradeSiteAddress& out) {
    if (site == nullptr) {
        return false;
    }
    out.ip = site->ip().value_or("");
    out.nport = site->nport();
    return true;
}

}  // namespace

EGetData::EGetData(std::unique_ptr<EComm> comm, std::unique_ptr<ETradeComm> tradeComm, Settings settings)
    : comm_(std::move(comm)),
      tradeComm_(std::move(tradeComm)),
      setup_([&] {
          // Works on a copy of the caller's hooks and fills in only a missing setNjobtimeout. The
          // default looks at tradeComm_ when it is called, so it does nothing on a hub without a
          // trade connection.
          ClientSetup::Hooks hooks = settings.setup;
          if (!hooks.setNjobtimeout) {
              hooks.setNjobtimeout = [this](std::int32_t seconds) {
                  if (tradeComm_) {
                      tradeComm_->njobtimeout = seconds;
                  }
              };
          }
          return hooks;
      }()),
      hqSearch_(SiteSearch::Kind::Quote,
                SiteSearch::quoteProbe(*buildQuoteRequest(getHostBaseDataReq(), 1, 1), quoteReplyLength,
                                       settings.siteSearch),
                settings.siteSearch),
      jySearch_(SiteSearch::Kind::Trade, SiteSearch::tradeProbe(settings.siteSearch), settings.siteSearch) {
    tradeTimers_ = settings.tradeTimers ? settings.tradeTimers : std::make_shared<PlatformTradeTimers>();
    secondsNow_ = settings.secondsNow ? settings.secondsNow
                                      : [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    localNow_ = settings.localNow;
    terminalSources_ =
        settings.terminalSources ? settings.terminalSources : std::shared_ptr(makeSystemTerminalSources());
    terminalInfo_ = settings.terminalInfo;
    if (tradeComm_) {
        tradeComm_->mygetDataDelegate = this;
        tradeComm_->myDelegate = this;
    }
    if (comm_) {
        comm_->mygetDataDelegate = this;
        // The connection is handed the address of a member of this hub and answers the slot number
        // under which the start-up's requests expect their replies. The destructor gives the slot
        // back.
        startupWindow_ = static_cast<std::int16_t>(comm_->areceiver.SetWinobjs(&startupReceiver_));
    }
    // Counts the construction as activity. Left at 0, the stamp would lie at the epoch and any
    // span of inactivity measured from it would be decades long.
    m_nlastopertime_ = secondsNow_();
    logpath_ = (localCache::baseFolder() / "log.rtf").string();
    if (const auto phrase = readTradeKeyPhrase()) {
        des3_set_key_from_phrase(*phrase);
    }
}

// The connection is detached by hand because members are destroyed in reverse order of
// declaration: startupReceiver_ goes before comm_, which would otherwise still have the receiver
// registered while it is itself torn down.
EGetData::~EGetData() {
    if (comm_) {
        comm_->mygetDataDelegate = nullptr;
        comm_->areceiver.RemoveWinobj(startupWindow_);
    }
    // A quit right after the start-up keeps the day's code tables: their write finishes first.
    saveStartupTables();
    localCache::waitForSaves();
}

void EGetData::saveStartupTables() {
    if (!tablesUnsaved_) {
        return;
    }
    // Cleared before the cache is looked up, so a second call, for instance the one posted after
    // the start-up followed by the destructor's, writes nothing. Without a cache the tables are
    // not kept for another try.
    tablesUnsaved_ = false;
    if (const auto cache = clientinfos_ ? clientinfos_->caches() : nullptr) {
        cache->SaveGpdml(&gpdmlInfo_);
    }
}

// The hooks capture this hub and look up clientinfos_ at each call rather than holding on to it,
// so a client state replaced during a start-up is followed. They must not outlive the hub.
HqStartupSequence::Hooks EGetData::hqStartupHooks() {
    HqStartupSequence::Hooks hooks;
    if (localNow_) {
        hooks.now = localNow_;
    }
    hooks.loadCached = [this]() -> std::optional<HqStartupSequence::CachedTables> {
        // The last start-up's tables, should their write still be waiting for the loop.
        saveStartupTables();
        const auto cache = clientinfos_ ? clientinfos_->caches() : nullptr;
        GpdmlInfo cached;
        // No cache and an unreadable cache both answer nullopt, which differs from tables that
        // were loaded but lack a list: a missing list becomes an empty vector.
        if (!cache || !cache->loadGpdml(cached)) {
            return std::nullopt;
        }
        HqStartupSequence::CachedTables tables;
        tables.sz = cached.szGPArray().value_or(std::vector<StockInfo>());
        tables.sh = cached.shGPArray().value_or(std::vector<StockInfo>());
        return tables;
    };
    hooks.saveTables = [this](const HqHostBase& base) {
        gpdmlInfo_.setSzGPArray(base.szStockArray);
        gpdmlInfo_.setShGPArray(base.shStockArray);
        // Written once the start-up has ended: encoding them takes a processor for longer than
        // the rest of the start-up, and the window waiting for it comes first.
        tablesUnsaved_ = true;
    };
    return hooks;
}

// Begins a new sequence even when one is under way: the earlier one is destroyed and its `done` is
// replaced without being called. The callbacks are stored before the first request goes out, so
// they are in place for its reply.
bool EGetData::StartHqStartup(bool useCache, std::function<void(HqStartupSequence::State)> done,
                              std::function<void(const HqStartupSequence&)> progress) {
    if (!comm_) {
        return false;
    }
    // A repeat request still waiting on the loop belongs to the former sequence. Left there, it
    // would send the old bytes in the middle of the new start-up.
    loop_.cancelPrevious(kStartupAgainKey);
    startup_.emplace(hostBase_, hqStartupHooks());
    startupDone_ = std::move(done);
    startupProgress_ = std::move(progress);
    return comm_->AsyncSendData(startup_->start(useCache), startupWindow_, 1);
}

// Feeds one reply to the sequence and acts on what that leaves: ask the same again, send the next
// request, or end. The sequence's step has to come first, since askingAgain, the returned bytes
// and the state all describe the position after this reply.
bool EGetData::StartupReceiver::OnReceiveData(int funcId, int, const HqResultData& result) {
    if (!hub_.startup_) {
        return true;
    }
    // A reply of another command than the one asked is none of the start-up's.
    const bool foreign = result.resultStat == 1 && funcId != hub_.startup_->expectedCommand();
    // A reply with status 1 but another command number is passed on as status 0 with Unreadable,
    // so its bytes are not taken for the awaited answer. A reply that failed anyway keeps its own
    // status and cause, whatever its command number.
    const auto next = hub_.startup_->onReply(foreign ? 0 : result.resultStat, result.resultData,
                                             foreign ? QuoteFailure::Unreadable : result.failure);
    // Tested before `next` is looked at, because a repeat also returns bytes to send. `progress`
    // is not told on this path, as the start-up has not advanced. The posted call holds its own
    // copy of the bytes, since `next` ends with this method.
    if (hub_.startup_->askingAgain()) {
        log_printf("quote start-up asks again for %s: %s\n", hub_.startup_->stepName().c_str(),
                   result.failure == QuoteFailure::Closed ? "the server closed the connection" : "no answer");
        // Once the connection has ended the lost attempt: the request goes on a line made afresh.
        hub_.loop_.performAfterDelay(
            0, [&hub = hub_, next] { hub.comm_->AsyncSendData(next, hub.startupWindow_, 1); },
            kStartupAgainKey);
        return true;
    }
    // Bytes to send mean that the start-up goes on. `progress` hears of the step before the next
    // request leaves; the result of that send is what the connection gets back.
    if (!next.empty()) {
        if (hub_.startupProgress_) {
            hub_.startupProgress_(*hub_.startup_);
        }
        return hub_.comm_->AsyncSendData(next, hub_.startupWindow_, 1);
    }
    if (hub_.startup_->state() == HqStartupSequence::State::Failed) {
        // The status line names no cause; the log says what the server did instead of answering.
        const std::size_t stray = hub_.comm_->strayBytes();
        if (stray > 0) {
            log_printf("quote start-up failed at %s (%zu bytes arrived meanwhile that were not its reply)\n",
                       hub_.startup_->failureDetail().c_str(), stray);
        } else {
            log_printf("quote start-up failed at %s\n", hub_.startup_->failureDetail().c_str());
        }
    }
    if (hub_.startupDone_) {
        // Moved out of the member before the call: `done` may begin another start-up, which
        // assigns startupDone_ and replaces startup_. Called through the member, the function
        // would be overwritten while running. Clearing it also keeps `done` from being told twice.
        auto done = std::move(hub_.startupDone_);
        hub_.startupDone_ = nullptr;
        done(hub_.startup_->state());
    }
    // Checked after `done`, and true only if the tables came through saveTables and are not
    // written yet. A start-up begun inside `done` may already have written them when it looked in
    // the cache.
    if (hub_.tablesUnsaved_) {
        // After what the end set going on the loop (the main window).
        hub_.loop_.performAfterDelay(0, [&hub = hub_] { hub.saveStartupTables(); });
    }
    return true;
}

// Answers 1, the value of the confirming button, when no handler is set, so that callers go on as
// if the alert had been accepted.
int EGetData::showAlert(const std::string& text) {
    return alertHandler ? alertHandler(text) : 1;
}

void EGetData::showTradeAlert(const std::string& text) {
    tellTradeNotice(text, [] {});
}

// Notes the group number at the time of telling and compares it when the loop gets to the notice.
// The first groups are 1 for the session, 2 for its pages and 3 for confirmations. A link notice
// told in group 1 is posted; if closeSessionAlerts then moves sessionAlerts_ to 4, the posted call
// finds 1 against 4, shows nothing and still runs `over`.
void EGetData::tellTradeNotice(const std::string& text, std::function<void()> over) {
    const bool link = closesWithTheRelogin(text);
    loop_.post([this, text, link, over = std::move(over), group = link ? sessionAlerts_ : tradePageAlerts_] {
        if (group != (link ? sessionAlerts_ : tradePageAlerts_)) {
            over();
            return;
        }
        // Shown outside the groups, so once it is on the screen neither a relogin nor a log-out
        // closes it. The group number decided only whether it was still to be shown.
        openSessionAlert(
            "提示", text, {"确定"}, [over](int) { over(); }, kNoAlertGroup);
    });
}

bool EGetData::closesWithTheRelogin(std::string_view text) {
    // The connection's refusals while the session is away (a lost answer, the reconnection under
    // way, offline, not logged in) and its own alerts are over once the relogin concludes: one not
    // shown by then is not shown. What a reply or the server said (an answer that could not be
    // read, a refusal) is shown while its session lasts.
    constexpr std::string_view kFailure = "错误信息:";
    // A text without the failure prefix is one of the connection's own alerts and is dropped with
    // the relogin.
    if (!text.starts_with(kFailure)) {
        return true;
    }
    // The number is what stands between the prefix and the first comma. "错误信息:-101,..." gives -101
    // and closes with the relogin; "错误信息:5,..." gives 5 and lasts as long as the session. Without
    // a comma the number is empty, which counts as the second case.
    const auto comma = text.find(',', kFailure.size());
    const std::string_view number =
        text.substr(kFailure.size(), comma == std::string_view::npos ? 0 : comma - kFailure.size());
    return number == "-100" || number == "-101" || number == "-102" || number == "-103";
}

void EGetData::openSessionAlert(const std::string& title, const std::string& text,
                                const std::vector<std::string>& buttons, std::function<void(int)> answer,
                                int group) {
    if (sessionAlertHandler) {
        // Translates the group: kNoAlertGroup (-1) becomes 0, 0 becomes the current session group,
        // and any other number stays. 0 is free for "no group" because numbering starts at 1, so
        // no close call names it.
        const int shownIn = group == kNoAlertGroup ? 0 : group != 0 ? group : sessionAlerts_;
        sessionAlertHandler(title, text, buttons, shownIn, std::move(answer));
        return;
    }
    // Without a session handler the alert is shown by the older handlers. With several buttons and
    // no choice handler either, the answer is button 0, the default one.
    if (buttons.size() > 1) {
        if (choiceAlertHandler) {
            choiceAlertHandler(title, text, buttons, std::move(answer));
        } else if (answer) {
            answer(0);
        }
        return;
    }
    // showAlert speaks in values where 1 is the confirming button, whereas `answer` takes a button
    // index: 1 becomes index 0, anything else index 1.
    const int chosen = showAlert(text) == 1 ? 0 : 1;
    if (answer) {
        answer(chosen);
    }
}

void EGetData::closeSessionAlerts() {
    // The new group number is in force before the handler closes the old group, so an alert raised
    // while the old ones close belongs to the new group and stays open. Numbers are not reused,
    // which is what lets a posted notice recognise that its group is over.
    const int ended = std::exchange(sessionAlerts_, nextAlertGroup_++);
    if (closeAlertsHandler) {
        closeAlertsHandler(ended);
    }
}

void EGetData::closeTradeConfirmations() {
    const int ended = std::exchange(tradeConfirmations_, nextAlertGroup_++);
    if (closeAlertsHandler) {
        closeAlertsHandler(ended);
    }
}

// Points into the client state, so the result is for immediate use and must not be kept across a
// log-out or a set-up.
const HttpProxyInfo* EGetData::proxy() const {
    return clientinfos_ && clientinfos_->httpProxyInfo() ? &*clientinfos_->httpProxyInfo() : nullptr;
}

// False covers three cases: no client state, no sites, and a list that wants a fastest-site search
// first while lastFlag is false. The lookup may also correct the stored index.
bool EGetData::GetHqLoginSite(bool lastFlag, TradeSiteAddress& site) {
    return clientinfos_ && addressOf(siteInUse(clientinfos_->localhqsites(), lastFlag), site);
}

bool EGetData::GetJyLoginSite(bool lastFlag, TradeSiteAddress& site) {
    return clientinfos_ && addressOf(siteInUse(clientinfos_->localjysites(), lastFlag), site);
}

// Hands out a copy, which stays valid when the client state is replaced.
std::optional<TradeSite> EGetData::hqLoginSiteInfo(bool lastFlag) {
    const TradeSite* site = clientinfos_ ? siteInUse(clientinfos_->localhqsites(), lastFlag) : nullptr;
    return site ? std::optional<TradeSite>(*site) : std::nullopt;
}

std::optional<TradeSite> EGetData::jyLoginSiteInfo(bool lastFlag) {
    const TradeSite* site = clientinfos_ ? siteInUse(clientinfos_->localjysites(), lastFlag) : nullptr;
    return site ? std::optional<TradeSite>(*site) : std::nullopt;
}

bool EGetData::IsJyLocking() {
    return clientinfos_ && clientinfos_->m_blocking();
}

bool EGetData::IsHttpProxyWork() {
    return proxy() != nullptr && proxy()->beUsedFlag();
}

// This and the three getters below answer the stored text even when the proxy is switched off;
// whether it is to be used is for IsHttpProxyWork to say. A missing proxy or field gives an empty
// string.
std::string EGetData::getHttpProxyAddress() {
    return proxy() ? proxy()->httpProxyAddress().value_or("") : std::string();
}

std::string EGetData::getHttpProxyPort() {
    return proxy() ? proxy()->httpProxyPort().value_or("") : std::string();
}

std::string EGetData::getHttpProxyUsername() {
    return proxy() ? proxy()->httpProxyUsername().value_or("") : std::string();
}

std::string EGetData::getHttpProxyPassword() {
    return proxy() ? proxy()->httpProxyPassword().value_or("") : std::string();
}

// Looks ahead without moving the index; dealChangeNextHqSite makes the actual move. With fewer
// than two sites there is no other one to offer.
bool EGetData::getNextHqLoginSite(TradeSiteAddress& site) {
    if (!clientinfos_ || !clientinfos_->localhqsites().tradesites()) {
        return false;
    }
    const auto& list = clientinfos_->localhqsites();
    const auto& sites = *list.tradesites();
    if (sites.size() < 2) {
        return false;
    }
    const auto next = static_cast<std::size_t>(list.nlastindex() + 1);
    // Wraps round: of three sites, index 2 gives 3 and so site 0. Index -1 gives site 0 as well,
    // and a lower one turns into a huge unsigned value that also ends at 0.
    return addressOf(&sites[next < sites.size() ? next : 0], site);
}

// The order matters: the index moves and is saved, then the link to the old site is dropped, and
// only then is the next request sent. Sent earlier, it would go out over the old link.
void EGetData::dealChangeNextHqSite() {
    if (!clientinfos_ || !clientinfos_->localhqsites().tradesites() ||
        clientinfos_->localhqsites().tradesites()->size() < 2) {
        return;
    }
    TradeSiteInfo& list = clientinfos_->localhqsites();
    const auto next = list.nlastindex() + 1;
    list.setNlastindex(next < static_cast<std::int32_t>(list.tradesites()->size()) ? next : 0);
    if (clientinfos_->caches()) {
        clientinfos_->caches()->SaveLocalHqSite(&list);
    }
    changeHQHost();
    if (comm_) {
        comm_->sendnextreq();
    }
}

void EGetData::SetCHBSessionID(std::uint64_t sessionId) {
    SetSessionID(sessionId);
}

void EGetData::confirmedWaiting(bool waiting) {
    // Stored before the notification, so a watcher that asks confirmedRequestWaiting gets the new
    // value.
    confirmedWaiting_ = waiting;
    tradeState_.notify(TradeStateChange::ConfirmedWaiting);
}

void EGetData::SetSessionID(std::uint64_t sessionId) {
    // Zero is no session and must not wipe the one in use. A new number goes to the trade input
    // and to the connection together, which keeps the two in step.
    if (sessionId == 0 || sessionId == inputSave_.sessionID()) {
        return;
    }
    inputSave_.setSessionID(sessionId);
    if (tradeComm_) {
        tradeComm_->sessionID = sessionId;
    }
}

void EGetData::genReloginData(std::vector<std::uint8_t>& data) {
    tradeBuilder_.genReloginData(data, tradeComm_ ? tradeComm_->loginwindindex : 0);
}

// Any build result other than Sent, whatever its cause, comes back as false. The request index is
// narrowed to 16 bits on the way.
bool EGetData::sendTradeQueryData(int reqIndex, std::int16_t objIndex, std::uint64_t session) {
    return tradeBuilder_.sendTradeQueryData(static_cast<std::int16_t>(reqIndex), objIndex, session) ==
           TradeBuild::Sent;
}

bool EGetData::sendTradeWTData(int reqIndex, std::int16_t objIndex, std::uint64_t session,
                               const std::string& yzm) {
    return tradeBuilder_.sendTradeWTData(static_cast<std::int16_t>(reqIndex), objIndex, session, yzm) ==
           TradeBuild::Sent;
}

// Keeps the order of the stored list, so a position in the result is also the value for
// setTradeSiteIndex.
std::vector<TradeSiteChoice> EGetData::tradeSites() {
    std::vector<TradeSiteChoice> choices;
    if (clientinfos_ && clientinfos_->localjysites().tradesites()) {
        for (const TradeSite& site : *clientinfos_->localjysites().tradesites()) {
            choices.push_back({site.sname().value_or(""), site.ip().value_or(""), site.nport()});
        }
    }
    return choices;
}

std::int32_t EGetData::tradeSiteIndex() {
    return clientinfos_ ? clientinfos_->localjysites().nlastindex() : 0;
}

// Stored without a range check and only in memory: siteInUse resets an index outside the list when
// it hands out a site, and SaveLocalJySite writes the choice to disk.
void EGetData::setTradeSiteIndex(std::int32_t index) {
    if (clientinfos_) {
        clientinfos_->localjysites().setNlastindex(index);
    }
}

void EGetData::SaveLocalJySite() {
    if (clientinfos_ && clientinfos_->caches()) {
        clientinfos_->caches()->SaveLocalJySite(&clientinfos_->localjysites());
    }
}

TradeReplies& EGetData::tradeReplies() {
    // Bound again at each call, because a log-out replaces the client state and a pointer kept
    // from before would dangle. Reply handling therefore goes through this method rather than
    // through tradeReplies_ directly.
    tradeReplies_.clientinfos = clientinfos_.get();
    tradeReplies_.g_TradeComm = tradeComm_.get();
    // The replies are read inside the connection's socket handling, where a modal alert's nested
    // event loop must not run: the alert waits for the run loop, and its answer is handed back then
    // (until it is, a paged query's refusal alert counts as still up).
    tradeReplies_.showAlert = [this](const std::string& text) {
        // Once it is answered (or dropped unshown), the next refusal may be told again.
        tellTradeNotice(text, [this] { tradeReplies_.handleResult(1); });
        // 0 tells the parser that the alert is not answered yet. The 1 that releases it comes
        // later, through handleResult in the callback above.
        return 0;
    };
    return tradeReplies_;
}

void EGetData::getReloginInfo(const ParseRecv& reply) {
    // The relogin has concluded: what was told while it ran is over (its own outcome follows).
    closeSessionAlerts();
    // Only success changes the login state here. A relogin that did not go through leaves the flag
    // as it was, unlike getKHJYInfo, where a refused login sets it to false.
    if (tradeReplies().getReloginInfo(&reply)) {
        changeLoginState(true);
    }
}

bool EGetData::getKHJYInfo(const ParseRecv& reply) {
    changeLoginState(tradeReplies().getKHJYInfo(&reply));
    return tradeLoginFlag_;
}

void EGetData::setTradeLoginFlag(bool flag) {
    changeLoginState(flag);
}

// Watchers hear only real changes, and the flag is set before they are told, so a watcher asking
// tradeLoginFlag sees the new state.
void EGetData::changeLoginState(bool loggedIn) {
    if (tradeLoginFlag_ == loggedIn) {
        return;
    }
    tradeLoginFlag_ = loggedIn;
    tradeState_.notify(TradeStateChange::LoginState);
}

void EGetData::replaceClientState(const std::function<void()>& change) {
    // Holding the old object through the change keeps its address occupied; otherwise a new state
    // could be allocated at the same address and pass for the old one. The comparison is by
    // identity, so a change made inside the same object tells nobody.
    const std::shared_ptr<ClientInfo> before = clientinfos_;
    change();
    if (clientinfos_ != before) {
        tradeState_.notify(TradeStateChange::ClientState);
    }
}

bool EGetData::getGDCXInfo(const ParseRecv& reply) {
    return tradeReplies().getGDCXInfo(&reply);
}

bool EGetData::getYHXXInfo(const ParseRecv& reply) {
    return tradeReplies().getYHXXInfo(&reply);
}

std::string EGetData::getCXInfo(ParseRecv& reply, std::vector<DisplayRow>& listdata, int queryindex,
                                std::int32_t* rownum, bool* sucflag) {
    return tradeReplies().getCXInfo(&reply, listdata, queryindex, rownum, sucflag);
}

void EGetData::GetGfcxInfo(const ParseRecv& reply, bool firstPage) {
    tradeReplies().GetGfcxInfo(&reply, firstPage);
}

// The trade input takes over the first account only after the client state has accepted the reply.
// On a refusal it keeps what it held.
bool EGetData::acceptShareholders(const ParseRecv& reply) {
    if (!getGDCXInfo(reply)) {
        return false;
    }
    setInputSaveInfo();
    return true;
}

std::vector<GdmxInfo> EGetData::shareholderAccounts() {
    if (!clientinfos_ || !clientinfos_->gdinfos().gddms()) {
        return {};
    }
    return *clientinfos_->gdinfos().gddms();
}

// Passes no group, so the alert joins the current session group and closes when closeSessionAlerts
// ends that group.
void EGetData::showChoiceAlert(const std::string& title, const std::string& text,
                               const std::vector<std::string>& buttons, std::function<void(int)> answer) {
    openSessionAlert(title, text, buttons, std::move(answer));
}

std::string EGetData::macText() {
    return tradeComm_ ? tradeComm_->getMacAddress() : std::string();
}

std::string EGetData::GetZjzh() {
    return clientinfos_ ? clientinfos_->GetZjzh() : std::string();
}

std::string EGetData::fundAccountOf(std::string_view gddm) {
    const GdmxInfo* account = clientinfos_ ? clientinfos_->gdinfos().GetGddm(gddm) : nullptr;
    return account ? account->zjzh().value_or("") : std::string();
}

// Keeps two kinds of "none" apart: nullopt means that no account list is there yet, while an empty
// TradeShareholder means that the list is there but holds no match for this fund account.
std::optional<TradeShareholder> EGetData::shareholderOf(std::string_view zjzh, std::string_view inUse) {
    if (!clientinfos_ || !clientinfos_->gdinfos().gddms()) {
        return std::nullopt;
    }
    const GdmxInfo* own = clientinfos_->ShareholderOfZjzh(zjzh, inUse);
    if (own == nullptr) {
        return TradeShareholder{};
    }
    return TradeShareholder{own->gddm().value_or(""), static_cast<std::int16_t>(own->wttype())};
}

bool EGetData::creditAccount() {
    return clientinfos_ && clientinfos_->m_bxyjyflag();
}

std::string EGetData::firstShareholderSeat() {
    if (!clientinfos_ || !clientinfos_->gdinfos().gddms() || clientinfos_->gdinfos().gddms()->empty()) {
        return {};
    }
    return clientinfos_->gdinfos().gddms()->front().xwdm().value_or("");
}

// Taken from the first trade configuration. nullopt means that there is no configuration at all; a
// single missing version is an empty text within the result.
std::optional<TradeVersionTexts> EGetData::tradeVersions() {
    if (!clientinfos_ || !clientinfos_->qsconfigs() || !clientinfos_->qsconfigs()->jyconfigs() ||
        clientinfos_->qsconfigs()->jyconfigs()->empty()) {
        return std::nullopt;
    }
    const JyConfig& first = clientinfos_->qsconfigs()->jyconfigs()->front();
    return TradeVersionTexts{first.fversion().value_or(""), first.assversion().value_or(""),
                             first.fversion_mac().value_or(""), first.assversion_mac().value_or("")};
}

std::int32_t EGetData::tradeKeyExponent() {
    if (!clientinfos_ || !clientinfos_->qsconfigs() || !clientinfos_->qsconfigs()->jyconfigs() ||
        clientinfos_->qsconfigs()->jyconfigs()->empty()) {
        // Without a trade configuration the base class's exponent applies, so a key exchange can
        // be prepared before the client state is set up.
        return TradeSessionHub::tradeKeyExponent();
    }
    return clientinfos_->qsconfigs()->jyconfigs()->front().tradeKeyExponent();
}

void EGetData::AsyncSendData(std::vector<std::uint8_t> bytes, std::int16_t objIndex, std::int16_t reqIndex) {
    if (tradeComm_) {
        tradeComm_->AsyncSendData(std::move(bytes), objIndex, reqIndex);
    }
}

// Versions and page settings are copied here, before the gathering starts, so the work off the
// main loop does not have to read the client state, which may be replaced meanwhile.
void EGetData::PrepareMachinInfo(std::function<void()> ready) {
    TerminalVersions versions;
    if (const auto v = tradeVersions()) {
        // The fields are filled by position, and the order differs from the one tradeVersions
        // uses: here each _mac text directly follows its plain counterpart. A field added to
        // either struct has to be matched here by hand.
        versions = {v->fversion, v->fversion_mac, v->assversion, v->assversion_mac};
    }
    // The broker's configuration names the public-address page unless the hub was given one.
    TerminalInfoSettings pages = terminalInfo_;
    // An address given in the hub's settings wins. Otherwise address and hosts are both taken from
    // the same configuration entry, so that they belong together.
    if (pages.ipPageUrl.empty() && clientinfos_ && clientinfos_->qsconfigs() &&
        clientinfos_->qsconfigs()->jyconfigs() && !clientinfos_->qsconfigs()->jyconfigs()->empty()) {
        const JyConfig& first = clientinfos_->qsconfigs()->jyconfigs()->front();
        pages.ipPageUrl = first.ipPageUrl().value_or("");
        pages.ipPageHosts = first.ipPageHosts();
    }
    // Gathering reads files, runs tools and may fetch pages: never on the main loop.
    machinInfoRequest_ = gatherTerminalFactsAsync(
        terminalSources_, pages, [this, versions, ready = std::move(ready)](const TerminalFacts& facts) {
            // The leading :: calls the free function that builds the text; the member of the same
            // name merely returns machinInfo_. The text is stored before `ready` runs, because the
            // login body built from there reads it.
            machinInfo_ = ::GetMachinInfo(facts, versions);
            if (ready) {
                ready();
            }
        });
}

void EGetData::initCHBThread() {
    // Created at the first login and kept afterwards: logoutTrade stops the heartbeat without
    // destroying it, and the next login starts the same object again.
    if (!heartbeat_) {
        heartbeat_ = std::make_unique<TradeHeartbeat>(*this, *tradeTimers_);
    }
    heartbeat_->initCHBThread();
}

// Does nothing while there are no accounts, so the input keeps its former type and code instead of
// being blanked.
void EGetData::setInputSaveInfo() {
    if (!clientinfos_ || !clientinfos_->gdinfos().gddms() || clientinfos_->gdinfos().gddms()->empty()) {
        return;
    }
    const GdmxInfo& first = clientinfos_->gdinfos().gddms()->front();
    inputSave_.accoutType = static_cast<std::int16_t>(first.wttype());
    inputSave_.gddm = first.gddm().value_or("");
}

void EGetData::SetDesKey(const std::string& passPhrase) {
    // The change runs inside changeProcessKey because the stored passwords depend on the process
    // key. A bare des3_set_key_from_phrase at this point would leave them tied to the former key.
    inputSave_.changeProcessKey([&] { des3_set_key_from_phrase(passPhrase); });
}

void EGetData::ResetDesKey() {
    SetDesKey(readTradeKeyPhrase().value_or(""));
}

// Drops the link and nothing else. The next site follows from the list's index, so a caller that
// wants another server moves the index first, as dealChangeNextHqSite does.
void EGetData::changeHQHost() {
    if (comm_) {
        comm_->closeServer();
        comm_->connFlag = false;
    }
}

void EGetData::changeJYHost() {
    if (tradeLoginFlag_ && tradeComm_) {
        tradeComm_->reconnect();
    }
}

// Rows count from 0 when m_nQsbs is 50, and from 1 for other values or without a client state.
int EGetData::GetStartIndex() const {
    return clientinfos_ && clientinfos_->m_nQsbs() == kBrokerWithZeroBasedRows ? 0 : 1;
}

// Activity while logged out is ignored, so neither the stamp nor the listener's steady clock moves
// before a login.
void EGetData::jyhasoper() {
    if (tradeLoginFlag_) {
        m_nlastopertime_ = secondsNow_();
        if (tradeActivityListener) {
            tradeActivityListener();
        }
    }
}

void EGetData::handleResult(int result) {
    if (result == 1) {
        showAlertFlag_ = false;
    }
}

// The first time-out only raises the flag; further ones are counted by dealConnError until an
// answer of 1 in handleResult lowers it. The two methods call each other, but each does so only
// for the flag value the other handles itself, so there is at most one hop.
void EGetData::dealHqTimeout() {
    if (showAlertFlag_) {
        dealConnError();
        return;
    }
    showAlertFlag_ = true;
    clickAlertFlag_ = false;
}

void EGetData::dealConnError() {
    if (!showAlertFlag_) {
        dealHqTimeout();
        return;
    }
    // Starting from a count of 0 with the flag down, the first error raises the flag, the second
    // and third count 1 and 2, and the fourth reaches 3 and moves on. The count then returns to 0,
    // so the next move takes three more errors.
    if (++hostTransferCount_ < 3 || !clientinfos_ || !clientinfos_->localhqsites().tradesites()) {
        return;
    }
    TradeSiteInfo& list = clientinfos_->localhqsites();
    const auto count = static_cast<std::int32_t>(list.tradesites()->size());
    std::int32_t next = list.nlastindex() + 1 < count ? list.nlastindex() + 1 : 0;
    // On a cellular network the second site is passed over.
    if (netStat_ == 2 && next == 1) {
        // With three sites, going on from index 0 gives 1, which becomes 2. With two sites it
        // becomes 0, so the first site stays in use.
        next = count > 2 ? 2 : 0;
    }
    // Only the index is moved and saved. The link is not closed here, so the new site counts from
    // the next time a site is looked up.
    list.setNlastindex(next);
    if (clientinfos_->caches()) {
        clientinfos_->caches()->SaveLocalHqSite(&list);
    }
    hostTransferCount_ = 0;
}

void EGetData::readDataLLTJ() {
    if (clientinfos_ && clientinfos_->dataLltjs()) {
        const DataLitj& d = *clientinfos_->dataLltjs();
        dataRec_ = d.Wifircvlen();
        dataSend_ = d.Wifisndlen();
        dataRec_3G_ = d.g3rcvlen();
        dataSend_3G_ = d.g3sndlen();
    }
}

// Writes the hub's counters over the stored ones instead of adding to them. The hub starts at 0,
// so readDataLLTJ has to run first for the totals to carry on from earlier runs.
void EGetData::saveDataLLTJ() {
    if (!clientinfos_) {
        return;
    }
    // Starts from the stored record, so whatever else it holds besides these four counters is
    // kept.
    DataLitj d = clientinfos_->dataLltjs().value_or(DataLitj());
    d.setWifircvlen(dataRec_);
    d.setWifisndlen(dataSend_);
    d.setG3rcvlen(dataRec_3G_);
    d.setG3sndlen(dataSend_3G_);
    clientinfos_->setDataLltjs(d);
    if (clientinfos_->caches()) {
        clientinfos_->caches()->SaveDataLltjInfo(&*clientinfos_->dataLltjs());
    }
}

// Only the two names below are translated; any other comes back as it is, so "美元" stays "美元".
std::string EGetData::GetBzDesc(const std::string& currency) {
    if (currency == "人民币") {
        return "元";
    }
    if (currency == "港币") {
        return "港元";
    }
    return currency;
}

// Searches on a copy of the site list and brings the result back in a callback. A search already
// running counts as success and is not started a second time.
bool EGetData::startSearch(SiteSearch& search, bool quote) {
    if (search.running()) {
        return true;
    }
    const TradeSiteInfo list = clientinfos_
                                   ? (quote ? clientinfos_->localhqsites() : clientinfos_->localjysites())
                                   : TradeSiteInfo();
    // The search keeps the cache of the client state it started with, which a log-out may replace.
    std::shared_ptr<localCache> cache = clientinfos_ ? clientinfos_->caches() : nullptr;
    // Held weakly, so a search under way does not keep a logged-out client state alive.
    std::weak_ptr<ClientInfo> started = clientinfos_;
    return search.start(list, nullptr, [this, quote, cache, started](const TradeSiteInfo& chosen) {
        // The result is saved even when the client state has been replaced meanwhile, since the
        // cache is held by the callback itself.
        if (cache) {
            if (quote) {
                cache->SaveLocalHqSite(&chosen);
            } else {
                cache->SaveLocalJySite(&chosen);
            }
        }
        // The live list takes the result only if the client state is still the one the search
        // began with and the number of sites is unchanged. Otherwise sites and index from the
        // older copy would overwrite a newer list.
        if (const auto client = started.lock(); client && client == clientinfos_) {
            TradeSiteInfo& live = quote ? client->localhqsites() : client->localjysites();
            if (live.tradesites() && chosen.tradesites() &&
                live.tradesites()->size() == chosen.tradesites()->size()) {
                live = chosen;
            }
        }
        // Told in either case, also when the live list did not take the result, so a panel waiting
        // for the end of the search is not left waiting.
        if (quote) {
            DoAfterFindHqBest();
        } else {
            doAfterFindBest();
        }
    });
}

bool EGetData::FindFastedHqSite() {
    return startSearch(hqSearch_, true);
}

bool EGetData::FindFastedJySite() {
    return startSearch(jySearch_, false);
}

void EGetData::DoAfterFindHqBest() {
    // The delegate is a plain pointer the hub does not own: a panel that goes away has to reset
    // it, or the end of a search would call into a destroyed object.
    if (myjyasyncdelegate != nullptr) {
        myjyasyncdelegate->DoAfterFindHqBest();
    }
}

void EGetData::doAfterFindBest() {
    if (myjyasyncdelegate != nullptr) {
        myjyasyncdelegate->DoAfterFindBest();
    }
}

void EGetData::InitHqInfo() {
    // setup_ is given the pointer itself and may put another object in it, so the call goes
    // through replaceClientState, which tells the watchers in that case.
    replaceClientState([this] { setup_.InitHqInfo(clientinfos_, logcachefile_); });
}

void EGetData::InitClientInfo() {
    replaceClientState([this] { setup_.InitClientInfo(clientinfos_); });
}

// Works in a fixed order: alerts closed, flag lowered, heartbeat and connection ended, client
// state rebuilt, per-session data emptied, and only then anyone told. Watchers and pages run code
// that reads the hub, so telling them earlier would show them a half-ended session.
void EGetData::logoutTrade() {
    closeSessionAlerts();
    // The pages' questions too: answered after the session, they would act for a session that is
    // gone, or for the next one.
    const int pagesEnded = std::exchange(tradePageAlerts_, nextAlertGroup_++);
    if (closeAlertsHandler) {
        closeAlertsHandler(pagesEnded);
    }
    closeTradeConfirmations();
    const bool wasLoggedIn = tradeLoginFlag_;
    // Set directly rather than through changeLoginState, which would notify the watchers at once,
    // with the old customer's data still in place.
    tradeLoginFlag_ = false;
    if (heartbeat_) {
        heartbeat_->stopCHB();
    }
    std::vector<ETradeComm::LeftRequest> left;
    if (tradeComm_) {
        // The connection hands back the requests it leaves unanswered instead of reporting them
        // now; they are kept for tellLeft at the very end.
        left = tradeComm_->logout();
    }
    clientinfos_.reset();
    // With the exit mark set, clientinfos_ stays null from here on, which is why the watchers told
    // below and the methods above have to cope with its absence.
    if (!bexitsysflag_) {
        setup_.InitHqInfo(clientinfos_, logcachefile_);
        setup_.InitClientInfo(clientinfos_);
    }
    jjcodeArray_.clear();
    fecxArray_.clear();
    lxfsArray_.clear();
    inputSave_.logout();
    // The kind of the page last shown belongs to that session: the next account, maybe of another
    // kind, starts from the first one.
    tradeType_ = 0;
    // Told once everything is reset, so that a watcher sees the logged-out state whole.
    if (wasLoggedIn) {
        // Sent only when a login actually ended, while ClientState below goes out at each log-out,
        // because the client state was dropped in either case.
        tradeState_.notify(TradeStateChange::LoginState);
    }
    tradeState_.notify(TradeStateChange::ClientState);
    // Last, with the session wholly gone: each page hears what became of its requests that were
    // still waiting (a confirmed order among them), and tells its user.
    if (tradeComm_) {
        tradeComm_->tellLeft(left);
    }
}

// --- The quote pages' calls ---

std::vector<ProcessInfo> EGetData::searchCodes(std::string_view typed) const {
    // Reads the code tables straight from hostBase_, so the matches reflect what the start-up has
    // put there by the time of the call.
    std::vector<ProcessInfo> matches;
    getSearchResult(typed, matches, hostBase_);
    return matches;
}
