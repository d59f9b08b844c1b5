#pragma once
// The data hub: one instance for the whole run. It owns both connections and the client state, gives
// the connections their sites and settings, runs the fastest-site searches and the client set-up,
// and is handed to every view. Main thread only, except IsNetWorkOk.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/ClientInfo.h"
#include "config/ClientSetup.h"
#include "config/SiteSearch.h"
#include "platform/RunLoop.h"
#include "quote/EComm.h"
#include "quote/ECommDelegates.h"
#include "trade/DateSave.h"
#include "trade/ETradeComm.h"
#include "trade/InputSave.h"
#include "trade/ParseRecv.h"
#include "trade/TradeDelegates.h"

// The login panel, told on the main loop when a fastest-site search has ended.
class asynclogindelegate {
public:
    virtual ~asynclogindelegate() = default;
    virtual void DoAfterFindBest() {}
    virtual void DoAfterFindHqBest() {}
};

class EGetData : public QuoteDataDelegate, public getdataDelegate, public TradeComDelegate {
public:
    struct Settings {
        SiteSearchSettings siteSearch;
        ClientSetup::Hooks setup;
    };

    // Takes both connections (either may be absent in tests) and becomes their delegate.
    EGetData(std::unique_ptr<EComm> comm, std::unique_ptr<ETradeComm> tradeComm, Settings settings = {});
    ~EGetData() override;
    EGetData(const EGetData&) = delete;
    EGetData& operator=(const EGetData&) = delete;

    // Services to the connections.
    bool IsNetWorkOk() override { return netStat.load() != 0; }
    bool GetHqLoginSite(bool lastFlag, TradeSiteAddress& site) override;
    bool GetJyLoginSite(bool lastFlag, TradeSiteAddress& site) override;
    bool IsJyLocking() override;
    bool IsHttpProxyWork() override;
    std::string getHttpProxyAddress() override;
    std::string getHttpProxyPort() override;
    std::string getHttpProxyUsername() override;
    std::string getHttpProxyPassword() override;
    int getHourDiff() override { return hourDiff; }
    int getMinuteDiff() override { return minuteDiff; }
    int getSecondDiff() override { return secondDiff; }
    bool getNextHqLoginSite(TradeSiteAddress& site) override;
    void dealChangeNextHqSite() override;
    int showQuoteAlert(const std::string& text) override { return showAlert(text); }
    void showTradeAlert(const std::string& text) override { showAlert(text); }
    void SetCHBSessionID(std::uint64_t sessionId) override;

    // Copies the first shareholder account's type and code into the trade input.
    void setInputSaveInfo();
    // Changes the process trade key to the one of the pass phrase, keeping both stored passwords
    // readable; ResetDesKey goes back to the built-in pass phrase.
    void SetDesKey(const std::string& passPhrase);
    void ResetDesKey();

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
    void logoutTrade();

    // The security type number of a code (market 0 Shenzhen, 1 Shanghai).
    static int GetStockType(int market, std::string_view code);
    // The day's price limit up or down from the previous close, in whole ticks (thousandths when
    // the decimals flag is 3, else hundredths); 0 when the security has no limit.
    static float GetTPPrice(std::string_view name, std::string_view code, int market, float close, bool up,
                            int decimals);

    // The older host base-data request (4600), which the quote-site probe times.
    static std::vector<std::uint8_t> getHostBaseDataReq();

    // The hub's run-loop calls (the trade heartbeat timer wtCHBTimer lives on it).
    MainLoopTarget& hubLoop() { return loop_; }
    EComm* g_pEComm() const { return comm_.get(); }
    ETradeComm* g_TradeComm() const { return tradeComm_.get(); }

    std::shared_ptr<ClientInfo> clientinfos;
    asynclogindelegate* myjyasyncdelegate = nullptr;
    // Shows a modal alert titled "提示" with the button "确定" and answers the button (1); the
    // application sets it. Without it nothing is shown.
    std::function<int(const std::string& text)> alertHandler;
    // The trade login input and session, the history query dates and the trade reply parser.
    InputSave inputSave;
    DateSave saveDate;
    ParseRecv parseRecv;

    // 0 no network, 1 Wi-Fi, 2 cellular; also read by the watchdog threads.
    std::atomic<int> netStat{1};
    bool tradeLoginFlag = false;
    bool bexitsysflag = false;
    bool initStockChainFlag = false;
    bool showAlertFlag = false;
    bool clickAlertFlag = false;
    std::int16_t hostTransferCount = 0;
    int hourDiff = 0, minuteDiff = 0, secondDiff = 0, yearDiff = 0, monthDiff = 0, dayDiff = 0;
    std::int32_t sysYMD = 0;
    float dataSend = 0, dataRec = 0, dataSend_3G = 0, dataRec_3G = 0;
    float refreshTime = 10, sortRefreshTime = 10, njylockspan = 30;
    bool theRefreshFLag = true;
    bool showMineFlag = true;
    std::int32_t HZFX = 0;
    std::int64_t m_nlastopertime = 0;
    std::string logcachefile;
    // <Application Support>/hvmb_macosx/log.rtf
    std::string logpath;
    // The daily code lists cached on disk.
    GpdmlInfo gpdmlInfo;
    std::int16_t b_yesterday = 0;
    std::int16_t bakFunc = 0;
    std::int16_t szStockNum = 0, shStockNum = 0, szStockRec = 0, shStockRec = 0;
    std::int32_t tradeType = 0;
    bool m_bpcywflag = false;
    // The trade heartbeat timer while logged in (0: none).
    MainLoopTarget::CallId wtCHBTimer = 0;
    std::vector<std::string> jjcodeArray;
    std::vector<std::string> fecxArray;
    std::vector<std::vector<std::string>> lxfsArray;

private:
    int showAlert(const std::string& text);
    const HttpProxyInfo* proxy() const;
    bool startSearch(SiteSearch& search, bool quote);

    std::unique_ptr<EComm> comm_;
    std::unique_ptr<ETradeComm> tradeComm_;
    ClientSetup setup_;
    SiteSearch hqSearch_;
    SiteSearch jySearch_;
    MainLoopTarget loop_;
};
