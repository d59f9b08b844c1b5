// The main view's timers on the fake clock against the simulated broker: the refresh loop's window of
// server minutes and what it asks of each page, a new server day's host base data and code tables, the
// quote server's initialisation count-down and the early hour of the server's clock that starts it,
// failed and lost start-ups, and the auto-lock on a clock that setting the wall clock does not move;
// and the quote panel of an index page reading the status bar's index quotes from the hub.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/EUBottom.h"
#include "app/EUMainView.h"
#include "app/MainViewTimers.h"
#include "app/MyWindowController.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/FakePages.h"
#include "tests/app/NetFixtures.h"
#include "tests/app/ReplyGate.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/SimMarket.h"
#include "views/quote/EUZst.h"

namespace {

using Calls = std::vector<std::string>;
using simbroker::QuoteReply;
using simbroker::QuoteRequestRecord;

constexpr std::int32_t kToday = 20260302;
constexpr std::int32_t kTomorrow = 20260303;
const std::string kInitTip = "行情主站正在初始化，请耐心等待";

std::int32_t hhmmss(int minuteOfDay, int second) {
    return minuteOfDay / 60 * 10000 + minuteOfDay % 60 * 100 + second;
}

std::uint16_t u16At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The real status bar, with every call the main view makes of it written into the log (the
// count-down's counts apart, as there are 300 of them).
class RecordingStatusBar final : public StatusBarPage {
public:
    RecordingStatusBar(const ui::Rect& frame, EGetData& hub, const PageDelegates& delegates, PageLog& log)
        : bar_(frame, hub), log_(log) {
        bar_.setOperProcessDelegate(delegates.process);
    }
    EUBase& view() override { return bar_; }
    void getDpData() override {
        log_.add("bottom getDpData");
        bar_.getDpData();
    }
    void showTips() override {
        log_.add("bottom showTips");
        bar_.showTips();
    }
    void setTips(const std::string& text) override {
        log_.add("bottom setTips " + text);
        bar_.setTips(text);
    }
    void showInitTips() override {
        log_.add("bottom showInitTips");
        bar_.showInitTips();
    }
    void setTheRepeatCount(std::int32_t seconds) override {
        counts.push_back(seconds);
        bar_.setTheRepeatCount(seconds);
    }
    void showRefreshTips() override { bar_.showRefreshTips(); }
    void showAfterInitTips() override {
        log_.add("bottom showAfterInitTips");
        bar_.showAfterInitTips();
    }

    EUBottom& bar() { return bar_; }
    std::vector<std::int32_t> counts;

private:
    EUBottom bar_;
    PageLog& log_;
};

// A single-stock page that logs what the timers ask of it.
class RecordingStockPage final : public StockPage {
public:
    RecordingStockPage(const ui::Rect& frame, EGetData& hub, PageLog& log) : view_(frame, hub), log_(log) {}
    EUBase& view() override { return view_; }
    void setSwitchInfo(std::int32_t) override {}
    std::int32_t showFlag() override { return 1; }
    void getHqData(const std::string& gpcode, std::int32_t setcode, bool reload) override {
        log_.add("zst getHqData " + gpcode + " " + std::to_string(setcode) + (reload ? " reload" : " keep"));
        view_.setGpcode(gpcode);
        view_.setSetcode(setcode);
    }
    void setFxtInfo(std::int32_t, std::int32_t) override {}
    void redrawFxt() override {}
    void getRefreshData() override { log_.add("zst getRefreshData"); }
    void clearScreenInInit() override { log_.add("zst clearScreenInInit"); }

private:
    EUBase view_;
    PageLog& log_;
};

class MainViewTimersTest : public ::testing::Test {
protected:
    MainViewTimersTest() {
        driver.quoteBroker().setResponder([answer = simbroker::marketResponder(market), gate = gate,
                                           holdTables = holdTables](const QuoteRequestRecord& request) {
            if (request.command == 4210 && holdTables->load()) {
                gate->pass();
            }
            return answer(request);
        });
    }
    ~MainViewTimersTest() override { gate->open(); }

    // The main window over recording pages (or the application's own), with the server's clock at
    // 10:00 today and the quote list shown.
    void launch(bool applicationPages = false) {
        AppDriver::Options options;
        options.transport = &transport;
        if (!applicationPages) {
            MainViewPages pages = fakePages(log, panel);
            pages.statusBar = [this](const ui::Rect& frame, EGetData& hub, const PageDelegates& delegates) {
                return std::make_unique<RecordingStatusBar>(frame, hub, delegates, log);
            };
            pages.stockPage = [this](const ui::Rect& frame, EGetData& hub, const PageDelegates&) {
                return std::make_unique<RecordingStockPage>(frame, hub, log);
            };
            options.mainViewPages = pages;
        }
        driver.launch(options);
        TradeSiteInfo& sites = hub().clientinfos()->localhqsites();
        sites.setBfindbest(false);
        sites.setNlastindex(0);
        syncServerClock(kToday, 100000);
        driver.app().afterInit();
        AppDriver::settle();
        log.take();
    }

    // The hub's start-up against the server's clock at this date and time, which sets the server's
    // date and its clock offset from the local clock.
    void syncServerClock(std::int32_t date, std::int32_t time) {
        server->date = date;
        server->time = time;
        std::optional<HqStartupSequence::State> ended;
        ASSERT_TRUE(hub().StartHqStartup(true, [&ended](HqStartupSequence::State state) { ended = state; }));
        ASSERT_TRUE(AppDriver::waitUntil([&] { return ended.has_value(); }));
        ASSERT_EQ(*ended, HqStartupSequence::State::Done);
    }

    EGetData& hub() { return driver.hub(); }
    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    MainViewTimers& timers() { return *view().timers(); }
    RecordingStatusBar& bar() { return static_cast<RecordingStatusBar&>(*view().euBottom()); }
    EComm& comm() { return *hub().g_pEComm(); }
    double refreshSeconds() { return static_cast<double>(hub().refreshInterval()); }
    // The next quote request gets a reply whose body cannot be inflated: a failed reply.
    void spoilNextReply() { driver.quoteBroker().injectFault(simbroker::QuoteFault::BadZlib); }

    void openPage(std::int32_t func) {
        switch (func) {
            case EUMainView::kQuoteList:
                view().getHQProcess("", 1, func, -1, -1);
                break;
            default:
                view().getHQProcess("000001", 0, func, 1, -1);
                break;
        }
    }
    // The quote commands the broker has seen since its record was last cleared.
    std::vector<std::uint16_t> commands() {
        std::vector<std::uint16_t> seen;
        for (const auto& request : driver.quoteBroker().requests()) {
            seen.push_back(request.command);
        }
        return seen;
    }
    bool locked() { return hub().clientinfos()->m_blocking(); }
    // What the trade panel was asked since the last look (the refresh loop goes on meanwhile).
    Calls panelCalls() {
        Calls calls;
        for (std::string& call : log.take()) {
            if (call.rfind("panel ", 0) == 0) {
                calls.push_back(std::move(call));
            }
        }
        return calls;
    }
    // A new trade login, which counts as activity, with the panel unlocked.
    void logInAgain() {
        hub().clientinfos()->setM_blocking(false);
        hub().setTradeLoginFlag(false);
        hub().setTradeLoginFlag(true);
        view().dealTradeViewShow();
        log.take();
    }

    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    std::shared_ptr<std::atomic<bool>> holdTables = std::make_shared<std::atomic<bool>>(false);
    struct ServerTime {
        std::atomic<std::int32_t> date{kToday};
        std::atomic<std::int32_t> time{100000};
    };
    std::shared_ptr<ServerTime> server = std::make_shared<ServerTime>();
    simbroker::SimMarket market{1, [server = server] {
                                    return simbroker::SimClock{server->date, server->time};
                                }};
    // Before the driver, whose pages write into them to the end.
    PageLog log;
    FakePanelState panel;
    // The connections' clock, which times their time-outs (the real one unless shifted).
    ShiftedTransport transport;
    AppDriver driver;
};

struct InitialisingCase {
    const char* name;
    std::int32_t serverTime;
    bool initialising;
};

class ServerInitialisingHour : public MainViewTimersTest,
                               public ::testing::WithParamInterface<InitialisingCase> {};

// Time-outs again and again mean a server preparing its day only between 08:31 and 08:59 of the
// server's clock, which the hub knows against the application's clock: whatever time of day the
// machine's clock reads, here six hours after the application's.
TEST_P(ServerInitialisingHour, RepeatedTimeOutsAreTheServerPreparingItsDayOnlyInItsEarlyHour) {
    const InitialisingCase& c = GetParam();
    launch();
    syncServerClock(kToday, c.serverTime);
    openPage(EUMainView::kStockPage);
    transport.shift =
        std::chrono::system_clock::to_time_t(driver.clock().now()) + 6 * 3600 - std::time(nullptr);
    driver.quoteBroker().stop();
    // Each round's request meets the stopped server and ends at the watchdog's check.
    for (int round = 0; round < 4 && comm().ntimeoutnum() < 2; ++round) {
        bar().getDpData();
        AppDriver::settle();
        transport.shift += comm().njobtimeout + 2;
        comm().watchdogTick();
        AppDriver::settle();
    }
    ASSERT_GE(comm().ntimeoutnum(), 2);
    EXPECT_EQ(comm().initFlag, c.initialising);
    EXPECT_EQ(timers().countingDown(), c.initialising);
}

INSTANTIATE_TEST_SUITE_P(ServerClock, ServerInitialisingHour,
                         ::testing::Values(InitialisingCase{"At0845", hhmmss(8 * 60 + 45, 0), true},
                                           InitialisingCase{"At1000", 100000, false}),
                         [](const ::testing::TestParamInfo<InitialisingCase>& info) {
                             return info.param.name;
                         });

TEST_F(MainViewTimersTest, RefreshesTheShownPageBetween0830And1505ServerTimeAtTheInterval) {
    launch();
    struct Case {
        const char* name;
        int minute;
        std::int32_t func;
        std::function<void()> before;
        Calls calls;
        bool pending;
        std::function<void()> after;
    };
    const Calls listRefresh{"bottom getDpData", "grid refreshTheData"};
    const Case cases[] = {
        {"08:29 only renews the schedule", 509, EUMainView::kQuoteList, {}, {}, true, {}},
        {"08:30", 510, EUMainView::kQuoteList, {}, listRefresh, true, {}},
        {"15:05", 905, EUMainView::kQuoteList, {}, listRefresh, true, {}},
        {"15:06", 906, EUMainView::kQuoteList, {}, {}, true, {}},
        {"the single-stock page",
         600,
         EUMainView::kStockPage,
         {},
         {"bottom getDpData", "zst getRefreshData"},
         true,
         {}},
        {"F10, which asks again only what failed",
         600,
         EUMainView::kF10,
         {},
         {"bottom getDpData", "f10 getRefreshData"},
         true,
         {}},
        {"the previous day's data",
         600,
         EUMainView::kQuoteList,
         [&] { hub().quoteHost().b_yesterday = 1; },
         {},
         true,
         [&] { hub().quoteHost().b_yesterday = 0; }},
        {"auto refresh off: a page switch schedules nothing",
         600,
         EUMainView::kQuoteList,
         [&] {
             HqParamInfo params = hub().clientinfos()->hqParams().value_or(HqParamInfo());
             params.setBautorefreshhq(false);
             hub().clientinfos()->setHqParams(params);
         },
         {},
         false,
         [&] {
             HqParamInfo params = *hub().clientinfos()->hqParams();
             params.setBautorefreshhq(true);
             hub().clientinfos()->setHqParams(params);
         }},
        {"no network: the tips only",
         600,
         EUMainView::kQuoteList,
         [&] {
             driver.setHostReachable(false);
             ASSERT_TRUE(AppDriver::waitUntil([&] { return hub().netStat() == 0; }));
         },
         {"bottom showTips"},
         true,
         [&] {
             driver.setHostReachable(true);
             ASSERT_TRUE(AppDriver::waitUntil([&] { return hub().netStat() != 0; }));
         }},
        {"disconnected after two time-outs: the tips only",
         600,
         EUMainView::kQuoteList,
         [&] {
             hub().changeHQHost();
             comm().setNtimeoutnum(2);
         },
         {"bottom showTips"},
         true,
         [&] { comm().setNtimeoutnum(0); }},
        {"the same while the server prepares the day: refreshed", 540, EUMainView::kQuoteList,
         [&] {
             hub().changeHQHost();
             comm().setNtimeoutnum(2);
         },
         listRefresh, true, [&] { comm().setNtimeoutnum(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run comes half a minute into the minute.
        syncServerClock(kToday, hhmmss(c.minute, 30) - 10);
        if (c.before) {
            c.before();
        }
        openPage(c.func);
        log.take();
        driver.clock().advance(refreshSeconds() - 0.01);
        EXPECT_TRUE(log.take().empty());
        driver.clock().advance(0.01);
        EXPECT_EQ(log.take(), c.calls);
        EXPECT_EQ(timers().refreshPending(), c.pending);
        if (c.after) {
            c.after();
        }
    }
}

TEST_F(MainViewTimersTest, RefreshRequestsReachTheBrokerOncePerInterval) {
    launch();
    syncServerClock(kToday, 100000);
    openPage(EUMainView::kQuoteList);
    driver.quoteBroker().clearRequests();
    for (int run = 1; run <= 3; ++run) {
        driver.clock().advance(refreshSeconds());
        ASSERT_TRUE(AppDriver::waitUntil([&] { return commands().size() >= std::size_t(run); }));
    }
    EXPECT_EQ(commands(), (std::vector<std::uint16_t>{4603, 4603, 4603}));
    // A page switch replaces the pending run rather than adding one.
    driver.clock().advance(refreshSeconds() / 2);
    log.take();
    openPage(EUMainView::kQuoteList);
    view().startReconnect();
    driver.clock().advance(refreshSeconds() - 0.01);
    ASSERT_TRUE(AppDriver::waitUntil([&] { return commands().size() >= 4; }));
    EXPECT_EQ(log.take(), (Calls{"grid getTheData -1 -1", "grid getTheData -1 -1", "bottom getDpData"}));
    driver.clock().advance(0.01);
    EXPECT_EQ(log.take(), (Calls{"bottom getDpData", "grid refreshTheData"}));
}

TEST_F(MainViewTimersTest, ANewServerDayAsksForTheHostBaseDataThenBothCodeTablesThenReloadsThePage) {
    launch();
    syncServerClock(kToday, 235950);
    openPage(EUMainView::kQuoteList);
    log.take();
    driver.quoteBroker().clearRequests();
    // The server's clock passes midnight with the local one; the broker reports the new day.
    server->date = kTomorrow;
    server->time = 1;
    *holdTables = true;
    driver.clock().advance(refreshSeconds());
    EXPECT_TRUE(timers().waitingForStartup());
    EXPECT_FALSE(timers().refreshPending());

    // The first Shenzhen page is held: the tables are downloading, and pages wait for them.
    ASSERT_TRUE(AppDriver::waitUntil([&] { return commands().size() >= 2; }));
    EXPECT_EQ(commands(), (std::vector<std::uint16_t>{4200, 4210}));
    EXPECT_TRUE(hub().codeTablesLoading());
    EXPECT_EQ(bar().bar().tips(), "正在更新股票信息......");
    openPage(EUMainView::kQuoteList);
    EXPECT_EQ(log.take(), (Calls{"bottom setTips 正在更新股票信息......"}));

    gate->open();
    ASSERT_TRUE(AppDriver::waitUntil([&] { return !timers().waitingForStartup(); }));
    EXPECT_EQ(log.take(),
              (Calls{"bottom setTips ", "bottom showTips", "grid getTheData -1 -1", "bottom getDpData"}));
    EXPECT_FALSE(hub().codeTablesLoading());
    EXPECT_EQ(hub().quoteHost().sysYMD, kTomorrow);
    EXPECT_TRUE(timers().refreshPending());
    EXPECT_EQ(bar().bar().tips(), "行情主站_" + hub().hqLoginSiteInfo(true)->sname().value_or(""));

    // Pages of 500, Shenzhen from 0, then Shanghai from 0, one at a time; then the version check and
    // the status bar's reload.
    const HqHostBase& base = hub().quoteHost();
    ASSERT_GT(base.szStockNum, 500);
    EXPECT_EQ(base.szStockArray.size(), std::size_t(base.szStockNum));
    EXPECT_EQ(base.shStockArray.size(), std::size_t(base.shStockNum));
    std::vector<std::string> expected{"4200"};
    for (int market : {0, 1}) {
        const int count = market == 0 ? base.szStockNum : base.shStockNum;
        for (int offset = 0; offset < count; offset += 500) {
            expected.push_back("4210 " + std::to_string(market) + " " + std::to_string(offset) + " 500");
        }
    }
    expected.push_back("4622");
    expected.push_back("4603");
    ASSERT_TRUE(AppDriver::waitUntil([&] { return commands().size() >= expected.size(); }));
    std::vector<std::string> seen;
    for (const auto& request : driver.quoteBroker().requests()) {
        std::string line = std::to_string(request.command);
        if (request.command == 4210) {
            for (std::size_t at : {2, 4, 6}) {
                line += " " + std::to_string(u16At(request.payload, at));
            }
        }
        seen.push_back(line);
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(MainViewTimersTest, TheLocalClockLeavingTheMonthBeforeTheServerDoesIsNoNewDay) {
    launch();
    // Local 23:59 on the last of March, the server two hours behind.
    driver.clock().setWallClock(localTime(2026, 3, 31, 23, 59));
    syncServerClock(20260331, 215900);
    openPage(EUMainView::kQuoteList);
    driver.quoteBroker().clearRequests();
    // Past local midnight: April here, still March 31st on the server.
    driver.clock().advance(3 * refreshSeconds() + 60);
    EXPECT_FALSE(timers().waitingForStartup());
    EXPECT_TRUE(timers().refreshPending());
    EXPECT_EQ(hub().quoteHost().sysYMD, 20260331);
}

TEST_F(MainViewTimersTest, TheInitialisationCountDownTicks300SecondsThenAsksForTheHostBaseData) {
    launch();
    syncServerClock(kToday, hhmmss(8 * 60 + 40, 0));
    openPage(EUMainView::kStockPage);
    log.take();
    driver.quoteBroker().clearRequests();
    // As the quote connection reports repeated time-outs while the server prepares the day.
    comm().initFlag = true;
    comm().menuDelegate->showInitConnTips();
    EXPECT_EQ(log.take(), (Calls{"zst clearScreenInInit", "bottom showInitTips"}));
    EXPECT_EQ(bar().bar().tips(), kInitTip + "300秒......");
    EXPECT_TRUE(hub().codeTablesLoading());
    EXPECT_FALSE(timers().refreshPending());

    driver.clock().advance(1);
    EXPECT_EQ(bar().bar().tips(), kInitTip + "299秒......");
    driver.clock().advance(298);
    EXPECT_EQ(bar().bar().tips(), kInitTip + "1秒......");
    EXPECT_FALSE(timers().waitingForStartup());
    // Keys and pages wait, and the loop rests.
    openPage(EUMainView::kQuoteList);
    EXPECT_TRUE(log.take().empty());
    EXPECT_FALSE(timers().refreshPending());

    driver.clock().advance(1);
    std::vector<std::int32_t> counts;
    for (int left = 299; left >= 0; --left) {
        counts.push_back(left);
    }
    EXPECT_EQ(bar().counts, counts);
    EXPECT_EQ(bar().bar().tips(), "正在尝试重新连接.....");
    EXPECT_TRUE(timers().waitingForStartup());
    ASSERT_TRUE(AppDriver::waitUntil([&] { return !timers().waitingForStartup(); }));
    EXPECT_EQ(log.take(),
              (Calls{"bottom showAfterInitTips", "bottom setTips 正在更新股票信息......", "bottom setTips ",
                     "bottom showTips", "zst getHqData 000001 0 reload", "bottom getDpData"}));
    EXPECT_FALSE(hub().codeTablesLoading());
    EXPECT_FALSE(comm().initFlag);
    EXPECT_FALSE(timers().countingDown());
    EXPECT_TRUE(timers().refreshPending());
    ASSERT_FALSE(commands().empty());
    EXPECT_EQ(commands().front(), 4200);
    driver.clock().advance(10 * refreshSeconds());
    EXPECT_EQ(bar().counts.size(), 300u);
}

TEST_F(MainViewTimersTest, AFailedHostBaseReplySaysReconnectFailedAfterTheCountDownElseRetriesQuietly) {
    launch();
    syncServerClock(kToday, hhmmss(8 * 60 + 40, 0));
    openPage(EUMainView::kStockPage);
    spoilNextReply();
    comm().initFlag = true;
    comm().menuDelegate->showInitConnTips();
    log.take();
    driver.clock().advance(MainViewTimers::kInitSeconds);
    ASSERT_TRUE(AppDriver::waitUntil([&] { return !timers().waitingForStartup(); }));
    EXPECT_EQ(log.take(), (Calls{"bottom showAfterInitTips", "bottom setTips 重连失败！",
                                 "zst getHqData 000001 0 reload", "bottom getDpData"}));
    EXPECT_EQ(bar().bar().tips(), "重连失败！");
    EXPECT_FALSE(hub().codeTablesLoading());
    EXPECT_FALSE(comm().initFlag);
    EXPECT_TRUE(timers().refreshPending());

    // A new day whose host base data fails: the next run tries again, without a word.
    syncServerClock(kToday, 235955);
    openPage(EUMainView::kStockPage);
    spoilNextReply();
    server->date = kTomorrow;
    log.take();
    driver.clock().advance(refreshSeconds());
    ASSERT_TRUE(AppDriver::waitUntil([&] { return !timers().waitingForStartup(); }));
    EXPECT_TRUE(log.take().empty());
    EXPECT_TRUE(timers().refreshPending());
    EXPECT_EQ(bar().bar().tips(), "重连失败！");
    // The run after reloads (the request left the page owing one), the one after that asks again.
    driver.clock().advance(refreshSeconds());
    EXPECT_EQ(log.take(), (Calls{"zst getHqData 000001 0 reload", "bottom getDpData"}));
    driver.clock().advance(refreshSeconds());
    EXPECT_TRUE(timers().waitingForStartup());
    ASSERT_TRUE(AppDriver::waitUntil([&] { return !timers().waitingForStartup(); }));
    EXPECT_EQ(hub().quoteHost().sysYMD, kTomorrow);
}

TEST_F(MainViewTimersTest, AStartUpThatIsNeverAnsweredGivesTheLoopBackAfterItsSilence) {
    launch();
    syncServerClock(kToday, 235950);
    openPage(EUMainView::kQuoteList);
    log.take();
    server->date = kTomorrow;
    // The host base data request is never answered (and the tests run no watchdog to fail it).
    driver.quoteBroker().injectFault(simbroker::QuoteFault::Silence);
    driver.clock().advance(refreshSeconds());
    EXPECT_TRUE(timers().waitingForStartup());
    driver.clock().advance(MainViewTimers::kStartupSilenceSeconds - 0.01);
    EXPECT_TRUE(timers().waitingForStartup());
    EXPECT_FALSE(timers().refreshPending());
    driver.clock().advance(0.01);
    EXPECT_FALSE(timers().waitingForStartup());
    EXPECT_TRUE(timers().refreshPending());
    EXPECT_FALSE(hub().codeTablesLoading());
    driver.clock().advance(refreshSeconds());
    EXPECT_EQ(log.take(), (Calls{"grid getTheData -1 -1", "bottom getDpData"}));
    // The day is still new: asked again.
    driver.clock().advance(refreshSeconds());
    EXPECT_TRUE(timers().waitingForStartup());
}

TEST_F(MainViewTimersTest, LocksTheTradePanelOneLockSpanAfterTheLastActivityAndOnlyOnce) {
    launch();
    hub().setNjylockspan(1);
    // Not logged in: nothing to lock.
    driver.clock().advance(120);
    EXPECT_FALSE(locked());

    logInAgain();
    driver.clock().advance(59.9);
    EXPECT_FALSE(locked());
    EXPECT_TRUE(panelCalls().empty());
    driver.clock().advance(1.1);
    EXPECT_TRUE(locked());
    EXPECT_EQ(panelCalls(), (Calls{"panel showlockscreen"}));
    // Locked already: not again.
    driver.clock().advance(120);
    EXPECT_TRUE(panelCalls().empty());
}

TEST_F(MainViewTimersTest, TradeActivityPostponesTheLock) {
    launch();
    hub().setNjylockspan(1);
    QWidget* content = driver.app().window()->contentView();
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a mouse move over the main window",
         [&] {
             QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), content->mapToGlobal(QPointF(100, 100)),
                              Qt::NoButton, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(content, &move);
         }},
        {"a trade page's confirmation", [&] { hub().jyhasoper(); }},
        {"a trade login", [&] { logInAgain(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logInAgain();
        driver.clock().advance(45);
        c.act();
        // 61 s after the first activity: it no longer counts.
        driver.clock().advance(16);
        EXPECT_FALSE(locked());
        driver.clock().advance(43.9);
        EXPECT_FALSE(locked());
        driver.clock().advance(1.1);
        EXPECT_TRUE(locked());
    }
}

TEST_F(MainViewTimersTest, SettingTheWallClockNeitherHastensNorPostponesTheLock) {
    launch();
    hub().setNjylockspan(1);
    using std::chrono::hours;
    const AppClock::TimePoint::duration jumps[] = {hours(2), -hours(2), -hours(24 * 40)};
    for (const auto jump : jumps) {
        SCOPED_TRACE(std::chrono::duration_cast<hours>(jump).count());
        logInAgain();
        driver.clock().advance(30);
        driver.clock().setWallClock(driver.clock().now() + jump);
        driver.clock().advance(29.9);
        EXPECT_FALSE(locked());
        driver.clock().advance(1.1);
        EXPECT_TRUE(locked());
    }
}

TEST_F(MainViewTimersTest, TheQuotePanelOfAnIndexReadsTheStatusBarsIndexQuotes) {
    launch(true);
    // The status bar asked for its indexes when the main view was built.
    ASSERT_TRUE(AppDriver::waitUntil([&] { return hub().indexQuotes().size() == 8; }));
    view().getHQProcess("999999", 1, EUMainView::kStockPage, 1, -1);
    auto* page = dynamic_cast<EUZst*>(&view().euZst()->view());
    ASSERT_NE(page, nullptr);
    DataHqComponent& hq = page->hq();
    ASSERT_TRUE(AppDriver::waitUntil([&] { return hq.showFlag() && hq.currInfo().gpcode == "999999"; }));
    ui::TableView& table = hq.myTableViewforZS();
    const std::string fromBroker = hq.objectValue(table, "zsprice", 0);
    EXPECT_FALSE(fromBroker.empty());

    // Read at each drawing from the hub: a new list shows at once.
    std::vector<SinHqInfo> quotes = hub().indexQuotes();
    quotes[1].amount = 123456789;
    hub().setCodeinfo_data(std::move(quotes));
    EXPECT_EQ(hq.objectValue(table, "zsprice", 0), "1.2346亿");
    view().euBottom()->getDpData();
    ASSERT_TRUE(AppDriver::waitUntil([&] { return hq.objectValue(table, "zsprice", 0) == fromBroker; }));
}

}  // namespace
