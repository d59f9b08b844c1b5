#pragma once
// The data hub: one instance for the whole run. It owns both connections and the client state, gives
// the connections their sites and settings, runs the fastest-site searches and the client set-up,
// and is handed to every view. Main thread only, except IsNetWorkOk.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ClientInfo.h"
#include "config/ClientSetup.h"
#include "config/SiteSearch.h"
#include "platform/RunLoop.h"
#include "quote/EComm.h"
#include "quote/ECommDelegates.h"
#include "quote/HqStartup.h"
#include "quote/KeyboardSearch.h"
#include "quote/QuoteRecords.h"
#include "trade/DateSave.h"
#include "trade/ETradeComm.h"
#include "trade/InputSave.h"
#include "trade/ParseRecv.h"
#include "trade/TerminalInfo.h"
#include "trade/TradeDelegates.h"
#include "trade/TradeHeartbeat.h"
#include "trade/TradeReplies.h"
#include "trade/TradeRequestBuilder.h"
#include "trade/TradeSessionHub.h"
#include "trade/TradeStateNotifier.h"
#include "trade/TradeTimers.h"

// The login panel, told on the main loop when a fastest-site search has ended.
class asynclogindelegate {
public:
    virtual ~asynclogindelegate() = default;
    virtual void DoAfterFindBest() {}
    virtual void DoAfterFindHqBest() {}
};

class EGetData : public QuoteDataDelegate,
                 public getdataDelegate,
                 public TradeComDelegate,
                 public TradeSessionHub,
                 public TradeRequestEnv,
                 public ReconnShowDelegate {
public:
    struct Settings {
        SiteSearchSettings siteSearch;
        ClientSetup::Hooks setup;
        // The heartbeat's timers; the main run loop's when absent.
        std::shared_ptr<TradeTimers> tradeTimers;
        // Seconds since the epoch for the last trade activity's stamp; the system clock when absent.
        std::function<std::int64_t()> secondsNow;
        // The local wall-clock time the quote start-up sets the server's clock offset against, so
        // that it agrees with the clock the views read the server's time from; the system's when absent.
        std::function<std::chrono::local_seconds()> localNow;
        // Where the terminal information comes from; this machine's when absent.
        std::shared_ptr<TerminalSources> terminalSources;
        TerminalInfoSettings terminalInfo;
    };

    // Takes both connections (either may be absent in tests) and becomes their delegate.
    EGetData(std::unique_ptr<EComm> comm, std::unique_ptr<ETradeComm> tradeComm, Settings settings = {});
    ~EGetData() override;
    EGetData(const EGetData&) = delete;
    EGetData& operator=(const EGetData&) = delete;

    // Services to the connections.
    bool IsNetWorkOk() override { return netStat_.load() != 0; }
    bool GetHqLoginSite(bool lastFlag, TradeSiteAddress& site) override;
    bool GetJyLoginSite(bool lastFlag, TradeSiteAddress& site) override;
    // The same servers whole (name, address, port), for the screens that name them; none when
    // GetHqLoginSite or GetJyLoginSite would answer false.
    std::optional<TradeSite> hqLoginSiteInfo(bool lastFlag);
    std::optional<TradeSite> jyLoginSiteInfo(bool lastFlag);
    bool IsJyLocking() override;
    bool IsHttpProxyWork() override;
    std::string getHttpProxyAddress() override;
    std::string getHttpProxyPort() override;
    std::string getHttpProxyUsername() override;
    std::string getHttpProxyPassword() override;
    int getHourDiff() override { return hostBase_.hourDiff; }
    int getMinuteDiff() override { return hostBase_.minuteDiff; }
    int getSecondDiff() override { return hostBase_.secondDiff; }
    // The application's clock, against which the start-up measured the server's.
    std::chrono::local_seconds getLocalTime() override { return localNow_ ? localNow_() : localNow(); }
    bool getNextHqLoginSite(TradeSiteAddress& site) override;
    void dealChangeNextHqSite() override;
    int showQuoteAlert(const std::string& text) override { return showAlert(text); }
    // Posted: the trade side raises it inside reply and socket handling. An alert about the session
    // (Session alerts below).
    void showTradeAlert(const std::string& text) override;
    void SetCHBSessionID(std::uint64_t sessionId) override;
    // The trade connection's word that a request the customer confirmed is waiting for its answer
    // or no longer; the watchers of the trade state hear it.
    void confirmedWaiting(bool waiting) override;
    bool confirmedRequestWaiting() const { return confirmedWaiting_; }
    void genReloginData(std::vector<std::uint8_t>& data) override;

    // The trade session: key exchange, heartbeat and reconnection. tradeComm() needs a trade
    // connection.
    ETradeComm& tradeComm() override { return *tradeComm_; }
    void SetSessionID(std::uint64_t sessionId) override;
    std::int32_t tradeKeyExponent() override;  // the broker configuration's
    bool sendTradeQueryData(int reqIndex, std::int16_t objIndex, std::uint64_t session) override;
    bool sendTradeWTData(int reqIndex, std::int16_t objIndex, std::uint64_t session,
                         const std::string& yzm) override;
    bool tradeLoginFlag() override { return tradeLoginFlag_; }
    void setTradeLoginFlag(bool flag);
    // A page that shows the login state or reads the client state hears when the login went through
    // or ended and when the client state was replaced, each time after the change is complete.
    [[nodiscard]] TradeStateNotifier::Watch watchTradeState(TradeStateNotifier::Listener listener) {
        return tradeState_.watch(std::move(listener));
    }
    // Told at every stamp of the last trade activity (jyhasoper while logged in): the auto-lock
    // counts its span on a steady clock from here, since the stamp is wall-clock time that setting
    // the clock moves.
    std::function<void()> tradeActivityListener;
    // Told of each request that did not go out while the panel is locked (the text the user is
    // told): the lock screen keeps it in sight until the unlock.
    std::function<void(const std::string& text)> lockedNotSentListener;
    std::uint64_t heartbeatSessionID() override { return inputSave_.sessionID(); }
    std::int32_t netStat() override { return netStat_.load(); }
    // 0 no network, 1 Wi-Fi, 2 cellular; also read by the watchdog threads.
    void setNetStat(std::int32_t stat) { netStat_ = stat; }
    std::vector<TradeSiteChoice> tradeSites() override;
    std::int32_t tradeSiteIndex() override;
    void setTradeSiteIndex(std::int32_t index) override;
    void SaveLocalJySite() override;
    void getReloginInfo(const ParseRecv& reply) override;
    // The login panel's replies: the login (request 1) and the shareholder query (request 2); true
    // when the client state took them over.
    bool getKHJYInfo(const ParseRecv& reply);
    bool getGDCXInfo(const ParseRecv& reply);
    // The bank links reply (request 3): true when it was a successful reply, also one without rows,
    // whose links the client state took over.
    bool getYHXXInfo(const ParseRecv& reply);
    // The query grids' row reader: appends the rows of one page of query `queryindex` (a refusal is
    // shown once, as "错误信息:..."), sets the reply's total and success, answers the position text
    // for the next page; query 10 also turns the funds rows into the client state's money totals.
    std::string getCXInfo(ParseRecv& reply, std::vector<DisplayRow>& listdata, int queryindex,
                          std::int32_t* rownum, bool* sucflag);
    // Adds a positions page into the client state's raw money totals; `firstPage` starts a refresh.
    void GetGfcxInfo(const ParseRecv& reply, bool firstPage);
    bool acceptLogin(const ParseRecv& reply) override { return getKHJYInfo(reply); }
    bool acceptShareholders(const ParseRecv& reply) override;
    std::vector<GdmxInfo> shareholderAccounts() override;
    void showChoiceAlert(const std::string& title, const std::string& text,
                         const std::vector<std::string>& buttons, std::function<void(int)> answer) override;

    // What the trade request bodies take from the hub.
    std::string macText() override;
    std::string GetZjzh() override;
    std::string fundAccountOf(std::string_view gddm) override;
    std::optional<TradeShareholder> shareholderOf(std::string_view zjzh, std::string_view inUse) override;
    bool creditAccount() override;
    std::int32_t tradeType() override { return tradeType_; }
    void setTradeType(std::int32_t type) { tradeType_ = type; }
    std::string firstShareholderSeat() override;
    // The terminal information gathered by PrepareMachinInfo.
    std::string GetMachinInfo() override { return machinInfo_; }
    std::optional<TradeVersionTexts> tradeVersions() override;
    bool HZFX() override { return HZFX_ != 0; }
    void setHZFX(std::int32_t direction) { HZFX_ = direction; }
    void AsyncSendData(std::vector<std::uint8_t> bytes, std::int16_t objIndex,
                       std::int16_t reqIndex) override;
    // The trade views build their orders, cancels and queries through it.
    TradeRequestBuilder& tradeBuilder() { return tradeBuilder_; }
    // Gathers the terminal information off the main loop; `ready` runs on the main loop once
    // GetMachinInfo holds it, before the login body is built.
    void PrepareMachinInfo(std::function<void()> ready);
    // Starts the 30-second heartbeat after a successful trade login; logoutTrade stops it.
    void initCHBThread();
    bool heartbeatRunning() const { return heartbeat_ && heartbeat_->isRunning(); }

    // Copies the first shareholder account's type and code into the trade input.
    void setInputSaveInfo();
    // Changes the process trade key to the one of the pass phrase, keeping both stored passwords
    // readable; ResetDesKey goes back to the built-in pass phrase.
    void SetDesKey(const std::string& passPhrase) override;
    void ResetDesKey() override;

    void changeHQHost();
    void changeJYHost();
    // First row index of the paged trade queries.
    int GetStartIndex() const;
    void jyhasoper();
    // The answer of one of the hub's alerts.
    void handleResult(int result);
    void dealHqTimeout();
    // Counts connection errors while an alert is up; every third moves to the next quote site.
    void dealConnError();
    void readDataLLTJ();
    void saveDataLLTJ();
    static std::string GetBzDesc(const std::string& currency);

    // Fastest-site searches: true, also when that search is already running.
    bool FindFastedHqSite();
    bool FindFastedJySite();
    bool bfindbesthq() const { return hqSearch_.running(); }
    bool bfindbestjy() const { return jySearch_.running(); }
    void DoAfterFindHqBest();
    void doAfterFindBest();

    // Client set-up and trade log-out.
    void InitHqInfo();
    void InitClientInfo();
    // Ends the trade session. Last, each page's request it left unanswered gets its answer: not
    // sent, or sent with its outcome unknown (ETradeComm::tellLeft).
    void logoutTrade() override;

    // The security type number of a code (market 0 Shenzhen, 1 Shanghai).
    static int GetStockType(int market, std::string_view code);
    // The day's price limit up or down from the previous close, both in whole ticks of the stock's
    // decimals (price_ticks); 0 when the security has no limit or there is no close.
    static std::int64_t GetTPPrice(std::string_view name, std::string_view code, int market,
                                   std::int64_t close, bool up);

    // The older host base-data request (4600), which the quote-site probe times.
    static std::vector<std::uint8_t> getHostBaseDataReq() { return ::getHostBaseDataReq(); }

    // The quote start-up over the quote connection into quoteHost(): host base data, the code tables
    // (skipped when the day's cached lists hold the announced counts, unless useCache is false),
    // the version check. `progress` is told after every reply that the start-up goes on from
    // (hqStartup()->lastStep() says what came), `done` the final state, both on the main loop.
    // False without a connection or when the connection refuses the first request.
    bool StartHqStartup(bool useCache, std::function<void(HqStartupSequence::State)> done = {},
                        std::function<void(const HqStartupSequence&)> progress = {});
    // The start-up under way or ended; none before the first.
    const HqStartupSequence* hqStartup() const { return startup_ ? &*startup_ : nullptr; }
    // The start-up's cache hooks over the client state's local cache and gpdmlInfo.
    HqStartupSequence::Hooks hqStartupHooks();
    // Writes the code tables of the last start-up to the cache, when they are not written yet.
    void saveStartupTables();

    // The hub's run-loop calls.
    MainLoopTarget& hubLoop() { return loop_; }
    EComm* g_pEComm() const { return comm_.get(); }
    ETradeComm* g_TradeComm() const { return tradeComm_.get(); }

    // --- The quote pages' calls ---
    // A page asks through its own QuotePageLink over the hub (quote/QuotePageLink.h).
    // The keyboard wizard's matches for the typed text: commands first, then stocks of the code
    // tables the start-up loaded; at most 100.
    std::vector<ProcessInfo> searchCodes(std::string_view typed) const;
    // --- end of the quote pages' calls ---

    // The client state: configuration, sites, accounts of the logged-in customer. A logout replaces
    // it whole (watchTradeState tells when); a holder of the old one keeps a state that no longer
    // counts.
    const std::shared_ptr<ClientInfo>& clientinfos() const { return clientinfos_; }
    asynclogindelegate* myjyasyncdelegate = nullptr;
    // Shows a modal alert titled "提示" with the button "确定" and answers the button (1); the
    // application sets it. Without it nothing is shown.
    std::function<int(const std::string& text)> alertHandler;
    // Shows a modal alert with the buttons and answers the index of the one chosen; the application
    // sets it. Without it the first (default) button is the answer.
    std::function<void(const std::string& title, const std::string& text,
                       const std::vector<std::string>& buttons, std::function<void(int)> answer)>
        choiceAlertHandler;
    // Session alerts: what the trade connection, the key exchange, the reconnection and the query
    // replies tell of the trade session is shown without waiting for the answer, so that the session
    // goes on under it, and closes once that session has ended; what tells of the link being away
    // (the connection's refusals and alerts) closes already when its relogin has concluded. One
    // raised for a session that has ended meanwhile is not shown. The handler opens the alert in the
    // group it is given and hands `answer` the index of the button chosen, or kAlertClosed; the
    // close handler closes a group's open alerts. The application sets both; without them
    // alertHandler and choiceAlertHandler show the alerts, waiting for each answer.
    static constexpr int kAlertClosed = -1;
    std::function<void(const std::string& title, const std::string& text,
                       const std::vector<std::string>& buttons, int group, std::function<void(int)> answer)>
        sessionAlertHandler;
    std::function<void(int group)> closeAlertsHandler;
    // Ends the alerts about the session so far: the open ones close, those not yet shown are dropped.
    void closeSessionAlerts() override;
    // The group of the alerts the trade pages raise (their questions and notices): they belong to
    // the trade session and close when it ends (logoutTrade), their answer then AlertClosed.
    int tradePageAlerts() const { return tradePageAlerts_; }
    // The group of the trade pages' questions before a request (交易确认 and its kin): the lock closes
    // them as the session's end does, so that no answer given on a locked panel sends anything.
    int tradeConfirmations() const { return tradeConfirmations_; }
    void closeTradeConfirmations();
    // --- The hub's state as pages read and change it ---
    // The trade login input and session, and the history query dates. (Pages get their replies
    // parsed through their trade link: the hub keeps no parser of its own.)
    InputSave& tradeInput() { return inputSave_; }
    const InputSave& tradeInput() const { return inputSave_; }
    DateSave& queryDates() { return saveDate_; }
    const DateSave& queryDates() const { return saveDate_; }
    // Server clock, code-table counts and tables of the quote start-up.
    const HqHostBase& quoteHost() const { return hostBase_; }
    // Writable for a set-up without a quote server (tests, benchmarks).
    HqHostBase& quoteHost() { return hostBase_; }
    // The status bar's eight index quotes in the order of QuotePageLink::kIndexCodeList, as its
    // last good reply brought them; the quote panel of an index page reads entries 0 to 5.
    const std::vector<SinHqInfo>& indexQuotes() const { return codeinfo_data_; }
    void setCodeinfo_data(std::vector<SinHqInfo> quotes) { codeinfo_data_ = std::move(quotes); }
    // Set by the main view before it logs out for good: the log-out then leaves the client state
    // absent. Nothing clears it.
    bool exitMarked() const { return bexitsysflag_; }
    void setBexitsysflag(bool flag) { bexitsysflag_ = flag; }
    // Set while the code tables are downloaded again; pages and keys wait meanwhile.
    bool codeTablesLoading() const { return initStockChainFlag_; }
    void setInitStockChainFlag(bool flag) { initStockChainFlag_ = flag; }
    // The function shown before the last page switch (F10's Esc goes back to it).
    std::int16_t previousFunc() const { return bakFunc_; }
    void setBakFunc(std::int16_t func) { bakFunc_ = func; }
    // Seconds between quote refreshes; minutes of trade inactivity before the trade panel locks;
    // the time of the last trade activity (seconds since the epoch). The sort interval is kept
    // for the settings only.
    float refreshInterval() const { return refreshTime_; }
    void setRefreshTime(float seconds) { refreshTime_ = seconds; }
    float sortRefreshInterval() const { return sortRefreshTime_; }
    void setSortRefreshTime(float seconds) { sortRefreshTime_ = seconds; }
    float lockMinutes() const { return njylockspan_; }
    void setNjylockspan(float minutes) { njylockspan_ = minutes; }
    std::int64_t lastTradeActivity() const { return m_nlastopertime_; }
    void setM_nlastopertime(std::int64_t seconds) { m_nlastopertime_ = seconds; }
    // Set while a refusal alert of the paged query results is up.
    bool showAlertFlag() const { return showAlertFlag_; }
    void setShowAlertFlag(bool flag) { showAlertFlag_ = flag; }
    // Quote time-outs in a row while an alert is up (every third moves to the next quote site).
    std::int16_t hostTransferCount() const { return hostTransferCount_; }
    bool theRefreshFLag() const { return theRefreshFLag_; }
    void setTheRefreshFLag(bool flag) { theRefreshFLag_ = flag; }
    bool showMineFlag() const { return showMineFlag_; }
    void setShowMineFlag(bool flag) { showMineFlag_ = flag; }
    bool pagedQueryFlag() const { return m_bpcywflag_; }
    void setM_bpcywflag(bool flag) { m_bpcywflag_ = flag; }
    // The lists kept for the trade views (lxfs takes the rows of one query reply); all three are
    // emptied at every trade log-out.
    std::vector<std::string>& jjcodeArray() { return jjcodeArray_; }
    std::vector<std::string>& fecxArray() { return fecxArray_; }
    std::vector<std::vector<std::string>>& lxfsArray() { return lxfsArray_; }
    // The daily code lists cached on disk.
    const GpdmlInfo& gpdmlInfo() const { return gpdmlInfo_; }
    const std::string& logcachefile() const { return logcachefile_; }
    // <Application Support>/hvmb_macosx/log.rtf
    const std::string& logpath() const { return logpath_; }
    // --- end of the hub's state calls ---

private:
    std::shared_ptr<ClientInfo> clientinfos_;
    InputSave inputSave_;
    DateSave saveDate_;
    std::vector<SinHqInfo> codeinfo_data_;
    bool bexitsysflag_ = false;
    bool initStockChainFlag_ = false;
    HqHostBase hostBase_;
    float refreshTime_ = 10, sortRefreshTime_ = 10, njylockspan_ = 30;
    std::int64_t m_nlastopertime_ = 0;
    std::int16_t bakFunc_ = 0;
    // Traffic counters (bytes sent and received, Wi-Fi and cellular), kept in the local cache.
    float dataSend_ = 0, dataRec_ = 0, dataSend_3G_ = 0, dataRec_3G_ = 0;

    // Hands each start-up reply to the sequence and sends what it asks for next.
    class StartupReceiver : public AsyncRecvTarget {
    public:
        explicit StartupReceiver(EGetData& hub) : hub_(hub) {}
        bool OnReceiveData(int funcId, int reqIndex, const HqResultData& result) override;

    private:
        EGetData& hub_;
    };

    int showAlert(const std::string& text);
    // A notice of what the trade side's replies said stays until the customer answers it, whatever
    // becomes of the session meanwhile: it asks nothing that could act for a session gone.
    static constexpr int kNoAlertGroup = -1;
    // Tells a notice of the trade side on the next turn (the replies are read inside the socket's
    // handling); `over` runs once it is answered or dropped unshown.
    void tellTradeNotice(const std::string& text, std::function<void()> over);
    // An alert about the session, in the group given (none: kNoAlertGroup), else in the current
    // group of the alerts that close with the relogin (Session alerts).
    void openSessionAlert(const std::string& title, const std::string& text,
                          const std::vector<std::string>& buttons, std::function<void(int)> answer,
                          int group = 0);
    // Whether a notice of the trade side not yet shown is dropped when the relogin concludes, or
    // only with the session.
    static bool closesWithTheRelogin(std::string_view text);
    // Sets the login state, telling the watchers when it changed.
    void changeLoginState(bool loggedIn);
    void replaceClientState(const std::function<void()>& change);
    // The reply handlers over the current client state and connection.
    TradeReplies& tradeReplies();
    const HttpProxyInfo* proxy() const;
    bool startSearch(SiteSearch& search, bool quote);

    bool showAlertFlag_ = false;
    // Alert groups, each used once: that of the alerts about the session under way, that of the
    // alerts of its pages, and that of its pages' questions until the next lock.
    int nextAlertGroup_ = 1;
    int sessionAlerts_ = nextAlertGroup_++;
    int tradePageAlerts_ = nextAlertGroup_++;
    int tradeConfirmations_ = nextAlertGroup_++;
    bool clickAlertFlag_ = false;
    std::int16_t hostTransferCount_ = 0;
    bool theRefreshFLag_ = true;
    bool showMineFlag_ = true;
    bool m_bpcywflag_ = false;
    std::vector<std::string> jjcodeArray_;
    std::vector<std::string> fecxArray_;
    std::vector<std::vector<std::string>> lxfsArray_;
    GpdmlInfo gpdmlInfo_;
    // The start-up's code tables wait for their write to the cache.
    bool tablesUnsaved_ = false;
    std::string logcachefile_;
    std::string logpath_;

    std::atomic<std::int32_t> netStat_{1};
    bool tradeLoginFlag_ = false;
    bool confirmedWaiting_ = false;
    TradeStateNotifier tradeState_;
    std::int32_t tradeType_ = 0;
    std::int32_t HZFX_ = 0;
    std::string machinInfo_;
    std::shared_ptr<TradeTimers> tradeTimers_;
    std::function<std::int64_t()> secondsNow_;
    std::function<std::chrono::local_seconds()> localNow_;
    std::shared_ptr<TerminalSources> terminalSources_;
    TerminalInfoSettings terminalInfo_;
    std::unique_ptr<TerminalInfoRequest> machinInfoRequest_;
    TradeRequestBuilder tradeBuilder_{inputSave_, saveDate_, *this};
    TradeReplies tradeReplies_{inputSave_, saveDate_};
    // The heartbeat while logged in (wtCHBTimer).
    std::unique_ptr<TradeHeartbeat> heartbeat_;

    std::unique_ptr<EComm> comm_;
    std::unique_ptr<ETradeComm> tradeComm_;
    ClientSetup setup_;
    SiteSearch hqSearch_;
    SiteSearch jySearch_;
    MainLoopTarget loop_;
    std::optional<HqStartupSequence> startup_;
    StartupReceiver startupReceiver_{*this};
    std::int16_t startupWindow_ = 0;
    std::function<void(HqStartupSequence::State)> startupDone_;
    std::function<void(const HqStartupSequence&)> startupProgress_;
};
