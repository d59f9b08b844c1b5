#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "config/localCache.h"
#include "quote/EGetData.h"
#include "quote/HqF10News.h"
#include "quote/QuotePageLink.h"
#include "runtime/PriceTicks.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/platform/MainLoopDrain.h"
#include "tests/quote/QuoteFakes.h"
#include "tests/quote/SimulatedServers.h"
#include "tests/support/RunMainLoop.h"
#include "tests/trade/ReplyBuilder.h"

namespace {

TradeSiteInfo sitesAt(const std::vector<std::pair<std::string, int>>& addresses, int index,
                      bool findBest = false) {
    std::vector<TradeSite> sites;
    for (const auto& [ip, port] : addresses) {
        TradeSite s;
        s.setIp(ip);
        s.setNport(port);
        sites.push_back(s);
    }
    TradeSiteInfo list;
    list.setTradesites(sites);
    list.setNlastindex(index);
    list.setBfindbest(findBest);
    return list;
}

class LoginPanel : public asynclogindelegate {
public:
    void DoAfterFindHqBest() override { ++hqEnds; }
    void DoAfterFindBest() override { ++jyEnds; }
    int hqEnds = 0;
    int jyEnds = 0;
};

// A hub over a quote connection on the hand-driven transport, with the demo broker's client state in
// a temporary data folder.
class Hub : public testing::Test {
protected:
    Hub() {
        auto comm = std::make_unique<EComm>(transport, false);
        link = comm.get();
        // The application's clock at 10:00, outside the quote server's early hour, whatever the
        // machine's clock says.
        EGetData::Settings settings;
        settings.localNow = [] {
            using namespace std::chrono;
            return local_days{year{2026} / 3 / 2} + hours{10};
        };
        hub = std::make_unique<EGetData>(std::move(comm), nullptr, std::move(settings));
        hub->InitHqInfo();
        hub->InitClientInfo();
        window = static_cast<std::int16_t>(link->areceiver.SetWinobjs(&view));
    }

    // The quote list of the client state on the simulated servers, to be searched; the panel hears
    // of the end.
    void pointAt(const SimulatedServers& servers, LoginPanel& panel) {
        std::vector<std::pair<std::string, int>> addresses;
        for (const auto port : servers.ports) {
            addresses.emplace_back("127.0.0.1", port);
        }
        hub->myjyasyncdelegate = &panel;
        hub->clientinfos()->localhqsites() = sitesAt(addresses, 0, true);
    }

    TemporaryDataHome home;
    FakeQuoteTransport transport;
    EComm* link = nullptr;
    std::unique_ptr<EGetData> hub;
    RecordingQuoteView view;
    std::int16_t window = 0;
};

TEST_F(Hub, TheOlderHostBaseDataRequest) {
    // struct.pack('<HB11sII', 4600, 8, b'580917', 4000, 4000)
    EXPECT_EQ(EGetData::getHostBaseDataReq(), fromHex("f811083538303931370000000000a00f0000a00f0000"));
}

TEST_F(Hub, ConstructionWiresBothDelegatesAndPaths) {
    EXPECT_EQ(link->mygetDataDelegate.load(), hub.get());
    EXPECT_EQ(hub->logpath(), (home.path() / "hvmb_macosx" / "log.rtf").string());
    EXPECT_NE(hub->logcachefile().find("/hvmb_macosx/Library/Caches/zarivid/KTWB/T0002/wtdata/log.txt"),
              std::string::npos);
    EXPECT_TRUE(hub->IsNetWorkOk());
    hub->setNetStat(0);
    EXPECT_FALSE(hub->IsNetWorkOk());
}

TEST_F(Hub, AQueryRefusalAlertIsShownFromTheRunLoopAndOnlyOneAtATime) {
    std::vector<std::string> shown;
    hub->alertHandler = [&](const std::string& text) {
        shown.push_back(text);
        return 1;
    };
    ParseRecv refused = parsePlain("F|-5|查询失败|");
    std::vector<DisplayRow> rows;
    std::int32_t total = 0;
    bool success = true;
    hub->getCXInfo(refused, rows, 11, &total, &success);
    EXPECT_EQ(total, -2);
    EXPECT_FALSE(success);
    // Not inside the reply handling; a second refusal before the first is answered adds none.
    EXPECT_TRUE(shown.empty());
    hub->getCXInfo(refused, rows, 11, &total, &success);
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    EXPECT_EQ(shown, std::vector<std::string>{"错误信息:-5,查询失败"});
    // Answered: the next refusal alerts again.
    hub->getCXInfo(refused, rows, 11, &total, &success);
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    EXPECT_EQ(shown.size(), 2u);
}

// Alerts about the trade session go to the session handler. A question of the session opens in the
// session's group and closes with it; a notice of what a reply said opens in none and stays until it
// is answered. Ending the session closes its groups, drops a notice raised for it but not yet shown
// (a refusal among them, which may then be told again), and later alerts open in new groups.
TEST_F(Hub, SessionQuestionsCloseWithTheSessionNoticesStayAndThoseNotYetShownAreDropped) {
    struct Opened {
        std::string text;
        int group;
    };
    std::vector<Opened> opened;
    std::vector<int> closedGroups;
    hub->sessionAlertHandler = [&](const std::string&, const std::string& text,
                                   const std::vector<std::string>&, int group, std::function<void(int)>) {
        opened.push_back({text, group});
    };
    hub->closeAlertsHandler = [&](int group) { closedGroups.push_back(group); };
    hub->showChoiceAlert("连接确认", "是否连接下一个交易服务器?", {"是", "否"}, {});
    hub->showTradeAlert("连接交易中心超时或网络已断开");
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    ASSERT_EQ(opened.size(), 2u);
    const int session = opened[0].group;
    EXPECT_NE(session, 0);
    EXPECT_EQ(opened[1].group, 0);

    // Raised, then the session ends before the run loop shows them.
    ParseRecv refused = parsePlain("F|-5|查询失败|");
    std::vector<DisplayRow> rows;
    hub->getCXInfo(refused, rows, 11, nullptr, nullptr);
    hub->showTradeAlert("交易断线重连后登录失败!");
    const int pages = hub->tradePageAlerts();
    const int questions = hub->tradeConfirmations();
    EXPECT_NE(pages, session);
    EXPECT_NE(questions, pages);
    hub->logoutTrade();
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    // The pages' alerts and questions close with the session too, and the next session's pages have
    // their own groups.
    EXPECT_EQ(closedGroups, (std::vector<int>{session, pages, questions}));
    EXPECT_NE(hub->tradePageAlerts(), pages);
    EXPECT_NE(hub->tradeConfirmations(), questions);
    EXPECT_EQ(opened.size(), 2u);

    hub->getCXInfo(refused, rows, 11, nullptr, nullptr);
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2].text, "错误信息:-5,查询失败");
    EXPECT_EQ(opened[2].group, 0);
}

TEST_F(Hub, SiteServices) {
    ASSERT_TRUE(hub->clientinfos());
    auto& hq = hub->clientinfos()->localhqsites();
    TradeSiteAddress site;
    // Three sites, index 2: the next is the first.
    hq = sitesAt({{"10.0.0.1", 1}, {"10.0.0.2", 2}, {"10.0.0.3", 3}}, 2);
    ASSERT_TRUE(hub->getNextHqLoginSite(site));
    EXPECT_EQ(site.ip, "10.0.0.1");
    EXPECT_EQ(hq.nlastindex(), 2);
    // One site with a saved index of 4: that site, and the index becomes 0.
    hq = sitesAt({{"10.0.0.9", 9}}, 4);
    ASSERT_TRUE(hub->GetHqLoginSite(true, site));
    EXPECT_EQ(site.nport, 9);
    EXPECT_EQ(hq.nlastindex(), 0);
    EXPECT_FALSE(hub->getNextHqLoginSite(site));
    // Two sites to search first: none unless forced; an index out of range reads as 0.
    hq = sitesAt({{"10.0.0.1", 1}, {"10.0.0.2", 2}}, 7, true);
    EXPECT_FALSE(hub->GetHqLoginSite(false, site));
    ASSERT_TRUE(hub->GetHqLoginSite(true, site));
    EXPECT_EQ(site.nport, 1);
    EXPECT_EQ(hq.nlastindex(), 0);
    hq = TradeSiteInfo();
    EXPECT_FALSE(hub->GetHqLoginSite(true, site));
    // Broker 50 counts query rows from 0.
    EXPECT_EQ(hub->GetStartIndex(), 1);
    hub->clientinfos()->setM_nQsbs(50);
    EXPECT_EQ(hub->GetStartIndex(), 0);
    // Leaving the application drops the client state without a new one.
    hub->setBexitsysflag(true);
    hub->logoutTrade();
    EXPECT_EQ(hub->GetStartIndex(), 1);
    EXPECT_FALSE(hub->GetHqLoginSite(true, site));
}

TEST_F(Hub, EveryThirdConnectionErrorUnderAnAlertMovesOn) {
    struct Case {
        int sites, index, netStat, expected;
    };
    const Case cases[] = {{3, 0, 1, 1}, {3, 0, 2, 2}, {2, 0, 2, 0}, {3, 2, 1, 0}};
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, int>> addresses;
        for (int i = 0; i < c.sites; ++i) {
            addresses.emplace_back("10.0.0.1", i + 1);
        }
        hub->clientinfos()->localhqsites() = sitesAt(addresses, c.index);
        hub->setNetStat(c.netStat);
        hub->setShowAlertFlag(false);
        hub->dealConnError();  // no alert up: this only raises the flag
        EXPECT_TRUE(hub->showAlertFlag());
        for (int i = 0; i < 2; ++i) {
            hub->dealHqTimeout();
            EXPECT_EQ(hub->clientinfos()->localhqsites().nlastindex(), c.index);
        }
        hub->dealConnError();
        EXPECT_EQ(hub->clientinfos()->localhqsites().nlastindex(), c.expected);
        EXPECT_EQ(hub->hostTransferCount(), 0);
        hub->handleResult(1);
        EXPECT_FALSE(hub->showAlertFlag());
    }
}

TEST_F(Hub, ProxySettingsComeFromTheClientState) {
    EXPECT_FALSE(hub->IsHttpProxyWork());
    HttpProxyInfo proxy;
    proxy.setBeUsedFlag(true);
    proxy.setHttpProxyAddress("127.0.0.1");
    proxy.setHttpProxyPort("3128");
    proxy.setHttpProxyUsername("alice");
    proxy.setHttpProxyPassword("s3cret");
    hub->clientinfos()->setHttpProxyInfo(proxy);
    EXPECT_TRUE(hub->IsHttpProxyWork());
    EXPECT_EQ(hub->getHttpProxyPort(), "3128");
    EXPECT_EQ(hub->getHttpProxyUsername(), "alice");
    EXPECT_EQ(hub->getHttpProxyPassword(), "s3cret");
}

TEST_F(Hub, RepeatedTimeOutsRotateToTheNextSiteAndSaveIt) {
    auto& hq = hub->clientinfos()->localhqsites();
    hq = sitesAt({{"10.0.0.1", 1}, {"10.0.0.2", 2}, {"10.0.0.3", 3}}, 2);
    const std::vector<std::uint8_t> payload = {1, 2};
    for (int i = 0; i < 2; ++i) {
        link->AsyncSendData(payload, window, static_cast<std::int16_t>(i + 1));
        transport.socket().onSocketConnect("", 0);
        transport.base.clock += 9;
        link->watchdogTick();
        transport.base.runPending();
    }
    EXPECT_EQ(hq.nlastindex(), 0);
    EXPECT_EQ(view.got.size(), 2u);
    TradeSiteInfo saved;
    ASSERT_TRUE(hub->clientinfos()->caches()->loadLocalHqSite(saved));
    EXPECT_EQ(saved.nlastindex(), 0);
    link->AsyncSendData(payload, window, 3);
    EXPECT_EQ(transport.base.log.connects.back(), "10.0.0.1 1");
}

TEST_F(Hub, LogOutRebuildsTheClientStateUnlessLeaving) {
    hub->tradeInput().accout = "880001";
    hub->tradeInput().gddm = "A123456789";
    ASSERT_TRUE(hub->tradeInput().EncryptJymm("135790"));
    hub->SetCHBSessionID(77);
    EXPECT_EQ(hub->tradeInput().sessionID(), 77u);
    hub->setTradeLoginFlag(true);
    hub->lxfsArray().push_back({"x"});
    const auto before = hub->clientinfos();
    hub->logoutTrade();
    EXPECT_TRUE(hub->clientinfos());
    EXPECT_NE(hub->clientinfos(), before);
    EXPECT_FALSE(hub->clientinfos()->m_bonlyinithqinfo());
    EXPECT_FALSE(hub->tradeLoginFlag());
    EXPECT_TRUE(hub->lxfsArray().empty());
    EXPECT_TRUE(hub->tradeInput().accout.empty());
    EXPECT_TRUE(hub->tradeInput().gddm.empty());
    EXPECT_TRUE(hub->tradeInput().GetJymmString().empty());
    EXPECT_EQ(hub->tradeInput().sessionID(), 0u);
    hub->setBexitsysflag(true);
    hub->logoutTrade();
    EXPECT_FALSE(hub->clientinfos());
}

TEST_F(Hub, TradeInputFromTheFirstShareholderAccountAndKeyChanges) {
    hub->setInputSaveInfo();  // no accounts: nothing changes
    EXPECT_TRUE(hub->tradeInput().gddm.empty());
    GdInfo accounts;
    accounts.setGddms(std::vector<GdmxInfo>{shareholderAccount(1, "A111"), shareholderAccount(0, "0222")});
    hub->clientinfos()->setGdinfos(accounts);
    hub->setInputSaveInfo();
    EXPECT_EQ(hub->tradeInput().accoutType, 1);
    EXPECT_EQ(hub->tradeInput().gddm, "A111");
    // Both stored passwords stay readable across key changes.
    ASSERT_TRUE(hub->tradeInput().EncryptJymm("135790"));
    ASSERT_TRUE(hub->tradeInput().EncryptauthPass("auth-2468"));
    hub->ResetDesKey();
    hub->SetDesKey("session pass phrase");
    EXPECT_EQ(hub->tradeInput().GetJymmString(), "135790");
    EXPECT_EQ(hub->tradeInput().GetauthpassString(), "auth-2468");
    hub->ResetDesKey();
}

TEST_F(Hub, LogOutDuringAQuoteSiteSearch) {
    // Three simulated quote servers; the fastest answers after 20 ms, the others later.
    SimulatedServers servers({300, 20, 150});
    ASSERT_TRUE(servers.started) << servers.error;
    LoginPanel panel;
    pointAt(servers, panel);
    const auto cache = hub->clientinfos()->caches();
    ASSERT_TRUE(hub->FindFastedHqSite());
    EXPECT_TRUE(hub->bfindbesthq());
    EXPECT_TRUE(hub->FindFastedHqSite());  // already running: nothing new
    hub->logoutTrade();                    // destroys the client state under the search
    ASSERT_TRUE(runMainLoopUntil([&] { return panel.hqEnds > 0; }, 10));
    runMainLoopFor(0.05);
    EXPECT_EQ(panel.hqEnds, 1);
    EXPECT_FALSE(hub->bfindbesthq());
    // The search saved the list it started with through the cache it started with.
    TradeSiteInfo saved;
    ASSERT_TRUE(cache->loadLocalHqSite(saved));
    EXPECT_EQ(saved.nlastindex(), 1);
    ASSERT_TRUE(saved.tradesites());
    EXPECT_EQ((*saved.tradesites())[1].nport(), servers.ports[1]);
}

TEST_F(Hub, SearchResultReachesTheLiveList) {
    SimulatedServers servers({200, 10});
    ASSERT_TRUE(servers.started) << servers.error;
    LoginPanel panel;
    pointAt(servers, panel);
    ASSERT_TRUE(hub->FindFastedHqSite());
    ASSERT_TRUE(runMainLoopUntil([&] { return panel.hqEnds > 0; }, 10));
    EXPECT_EQ(hub->clientinfos()->localhqsites().nlastindex(), 1);
    TradeSiteAddress site;
    ASSERT_TRUE(hub->GetHqLoginSite(false, site) || hub->GetHqLoginSite(true, site));
    EXPECT_EQ(site.nport, servers.ports[1]);
}

}  // namespace

namespace {

TEST(PriceLimit, TypesAndLimits) {
    struct Case {
        const char* name;
        const char* code;
        int market;
        const char* close;
        int decimals;
        const char *up, *down;
        int type;
    };
    const Case cases[] = {
        {"平安银行", "000001", 0, "10.00", 2, "11.00", "9.00", 0},
        {"ST中天", "000540", 0, "10.00", 2, "10.50", "9.50", 0},
        {"S佳通", "600182", 1, "10.00", 2, "10.50", "9.50", 10},
        {"N新股", "603000", 1, "10.00", 2, "0.00", "0.00", 10},
        {"浦发银行", "600000", 1, "7.77", 2, "8.55", "6.99", 10},
        {"上证50ETF", "510050", 1, "1.234", 3, "1.357", "1.111", 16},
        {"国债", "580001", 1, "100.00", 2, "0.00", "0.00", 11},
        {"深转债", "123001", 0, "100.00", 2, "0.00", "0.00", 4},
        {"三板", "400001", 0, "2.00", 2, "2.10", "1.90", 20},
        {"创业", "300001", 0, "20.00", 2, "22.00", "18.00", 8},
        {"指数", "000300", 1, "3000.00", 2, "0.00", "0.00", 12},
        {"沪B", "900901", 1, "1.000", 3, "1.100", "0.900", 17},
        {"平安银行", "000001", 0, "0.00", 2, "0.00", "0.00", 0},  // no close, no limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(EGetData::GetStockType(c.market, c.code), c.type);
        const std::int64_t close = price_ticks::fromText(c.close, c.decimals).value();
        EXPECT_EQ(
            price_ticks::toText(EGetData::GetTPPrice(c.name, c.code, c.market, close, true), c.decimals),
            c.up);
        EXPECT_EQ(
            price_ticks::toText(EGetData::GetTPPrice(c.name, c.code, c.market, close, false), c.decimals),
            c.down);
    }
    EXPECT_EQ(EGetData::GetStockType(2, "000001"), 0);
    for (const auto& [code, type] : std::vector<std::pair<const char*, int>>{
             {"39", 9}, {"19", 9}, {"16", 19}, {"17", 6}, {"2", 7}, {"x", 9}}) {
        EXPECT_EQ(EGetData::GetStockType(0, code), type) << code;
    }
    for (const auto& [code, type] : std::vector<std::pair<const char*, int>>{{"000030", 18},
                                                                             {"120", 13},
                                                                             {"110", 14},
                                                                             {"200", 15},
                                                                             {"704", 12},
                                                                             {"750", 12},
                                                                             {"780", 18},
                                                                             {"999999", 18},
                                                                             {"300", 18}}) {
        EXPECT_EQ(EGetData::GetStockType(1, code), type) << code;
    }
}

}  // namespace

namespace {

// A page holds a link over the hub: its requests go out on the hub's quote connection under the
// page's own window, and the keyboard wizard searches the code tables the start-up loaded.
TEST_F(Hub, APageAsksThroughItsLinkAndSearchesTheLoadedCodeTables) {
    hub->clientinfos()->localhqsites() = sitesAt({{"10.1.2.3", 7709}}, 0);
    QuotePageLink page(*hub);
    std::vector<QuoteFailure> got;
    page.requestF10Sections("600000", 1,
                            [&](QuoteAnswer<std::vector<F10Title_Unit>> a) { got.push_back(a.failure); });
    ASSERT_EQ(transport.base.log.writes.size(), 1u);
    EXPECT_EQ(transport.base.log.writes[0],
              *buildQuoteRequest(getF10CFGReq_ALL("600000", 1), page.windowIndex(), 1));
    EXPECT_NE(page.windowIndex(), window);
    EXPECT_TRUE(got.empty());

    StockInfo stock;
    stock.setSetcode(1);
    stock.setGpcode("600000");
    stock.setGpname("浦发银行");
    stock.setGpspell("PFYH");
    hub->quoteHost().shStockArray = {stock};
    hub->quoteHost().shStockNum = 1;
    const auto found = hub->searchCodes("PFY");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].gpcode, "600000");
    EXPECT_EQ(found[0].setcode, 1);
    EXPECT_TRUE(hub->searchCodes("QQQ").empty());
}

}  // namespace
