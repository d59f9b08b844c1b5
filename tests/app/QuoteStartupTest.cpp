// "独立行情" end to end: the login panel drives the hub's quote start-up against the simulated
// broker (host base data, the code tables in pages, the version check) and the main window opens.
// The broker's replies are held at a gate so that the status line can be read at every step.

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/EULogin.h"
#include "app/LoginWindowController.h"
#include "config/JyConfig.h"
#include "config/QsConfig.h"
#include "config/SiteSearch.h"
#include "config/localCache.h"
#include "platform/KeyedArchive.h"
#include "quote/EComm.h"
#include "runtime/Diagnostics.h"
#include "tests/app/AppDriver.h"
#include "tests/app/NetFixtures.h"
#include "tests/app/ReplyGate.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/RunMainLoop.h"
#include "tools/simbroker/ListenerCore.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/SimMarket.h"

namespace {

using simbroker::QuoteReply;
using simbroker::QuoteRequestRecord;

bool startupCommand(std::uint16_t command) {
    return command == 4200 || command == 4210 || command == 4622;
}

std::uint16_t u16At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The 4622 reply body: main and sub-version, quit flag.
std::vector<std::uint8_t> versionBody(int major, int minor, int quit) {
    return {static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(major >> 8),
            static_cast<std::uint8_t>(minor), static_cast<std::uint8_t>(minor >> 8),
            static_cast<std::uint8_t>(quit)};
}

// No search for the fastest quote site: the listed first one, which is the broker's listener (the
// launch picks a listed site at random).
void useFirstQuoteSite(AppDriver& driver) {
    TradeSiteInfo& sites = driver.hub().clientinfos()->localhqsites();
    sites.setBfindbest(false);
    sites.setNlastindex(0);
}

class QuoteStartupTest : public ::testing::Test {
protected:
    ~QuoteStartupTest() override {
        // A held reply must not keep the listener's thread from stopping.
        gate->open();
    }

    // The simulated market at a time of day behind the quote listener; `gated` holds each
    // start-up reply at the gate, `rewrite` may replace a reply.
    void serveMarket(int secondsOfDay, bool gated,
                     std::function<void(const QuoteRequestRecord&, QuoteReply&)> rewrite = {}) {
        if (market) {
            replaced.push_back(std::move(market));
        }
        market = std::make_unique<simbroker::SimMarket>(1, simbroker::clockStartingAt(secondsOfDay));
        driver.quoteBroker().setResponder([answer = simbroker::marketResponder(*market), gate = gate, gated,
                                           rewrite = std::move(rewrite)](const QuoteRequestRecord& request) {
            if (gated && startupCommand(request.command)) {
                gate->pass();
            }
            QuoteReply reply = answer(request);
            if (rewrite) {
                rewrite(request, reply);
            }
            return reply;
        });
    }

    void launch(bool findFastest) {
        driver.launch();
        if (!findFastest) {
            useFirstQuoteSite(driver);
            return;
        }
        // Two sites, both the broker's listener: whichever the search picks answers. (The bundle's
        // other sites are closed ports, and the search need not wait for the last probe.)
        TradeSiteInfo& sites = driver.hub().clientinfos()->localhqsites();
        const TradeSite listener = sites.tradesites()->front();
        sites.setTradesites(std::vector<TradeSite>{listener, listener});
        sites.setBfindbest(true);
    }

    EULogin& panel() { return *driver.app().loginWindowsController()->mainView(); }
    std::string tips() { return panel().showTips->stringValue(); }
    // A click alone, with no settle after it: the search's text is read before the loop can end
    // the search; every caller waits on the loop next.
    void clickQuotesAlone() {
        QWidget* button = AppDriver::control(*driver.app().loginWin(), "独立行情");
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }

    // The start-up requests the broker has seen.
    std::vector<QuoteRequestRecord> startupRequests() {
        std::vector<QuoteRequestRecord> seen;
        for (const auto& request : driver.quoteBroker().requests()) {
            if (startupCommand(request.command)) {
                seen.push_back(request);
            }
        }
        return seen;
    }
    std::vector<std::uint16_t> startupCommands() {
        std::vector<std::uint16_t> commands;
        for (const auto& request : startupRequests()) {
            commands.push_back(request.command);
        }
        return commands;
    }
    bool waitForStartupRequests(std::size_t count) {
        return runMainLoopUntil([&] { return startupRequests().size() >= count; }, 120);
    }
    bool waitForMainWindow() {
        return runMainLoopUntil([&] { return driver.app().window() != nullptr; }, 120);
    }
    bool panelEnabled() { return panel().doneButton->isEnabled() && panel().hqButton->isEnabled(); }

    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    // The markets outlive the driver, whose listener answers from the one it was given until it
    // stops; a market that is replaced is kept for a request still being answered from it.
    std::vector<std::unique_ptr<simbroker::SimMarket>> replaced;
    std::unique_ptr<simbroker::SimMarket> market;
    AppDriver driver;
};

TEST_F(QuoteStartupTest, ShowsEveryStepThenOpensTheMainWindowAndTheNextStartUsesTodaysCache) {
    serveMarket(10 * 3600, true);
    launch(true);
    const int sz = static_cast<int>(market->market(0).size());
    const int sh = static_cast<int>(market->market(1).size());
    ASSERT_GT(sz, 500);
    ASSERT_GT(sh, 500);

    clickQuotesAlone();
    EXPECT_FALSE(panelEnabled());
    EXPECT_EQ(panel().hqButton->state(), 1);
    EXPECT_EQ(panel().tradeButtonnew->state(), 0);
    // More than one site and the list asks for the fastest: the search comes first.
    EXPECT_EQ(tips(), "正在查找最快行情主站......");
    ASSERT_TRUE(waitForStartupRequests(1));
    EXPECT_EQ(startupRequests()[0].command, 4200);
    EXPECT_EQ(tips(), "正在获取服务器信息......");

    // The pages, Shenzhen first, 500 codes each, with the share of both markets received so far.
    struct Page {
        int market, offset;
        std::string tipsBefore;
    };
    std::vector<Page> pages;
    int received = 0;
    std::string before = "正在获取股票信息......";
    for (int m : {0, 1}) {
        const int count = m == 0 ? sz : sh;
        for (int offset = 0; offset < count; offset += 500) {
            pages.push_back({m, offset, before});
            received += std::min(500, count - offset);
            before = std::string(m == 0 ? "正在获取深市股票信息" : "正在获取沪市股票信息") +
                     std::to_string(received * 100 / (sz + sh)) + "％";
        }
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "page " << i);
        gate->release();
        ASSERT_TRUE(waitForStartupRequests(2 + i));
        const QuoteRequestRecord request = startupRequests()[1 + i];
        ASSERT_EQ(request.command, 4210);
        EXPECT_EQ(u16At(request.payload, 2), pages[i].market);
        EXPECT_EQ(u16At(request.payload, 4), pages[i].offset);
        EXPECT_EQ(u16At(request.payload, 6), 500);
        EXPECT_EQ(tips(), pages[i].tipsBefore);
    }
    gate->release();
    ASSERT_TRUE(waitForStartupRequests(2 + pages.size()));
    EXPECT_EQ(startupRequests().back().command, 4622);
    EXPECT_EQ(tips(), "正在检查版本信息......");
    EXPECT_EQ(driver.app().window(), nullptr);

    gate->release();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_TRUE(panel().initHQFlag);
    EXPECT_EQ(AppDriver::visibleWindows(), std::vector<ui::Window*>{driver.app().window()});
    EXPECT_EQ(static_cast<int>(driver.hub().quoteHost().szStockArray.size()), sz);
    EXPECT_EQ(static_cast<int>(driver.hub().quoteHost().shStockArray.size()), sh);
    EXPECT_TRUE(driver.alerts().shown().empty());
    EXPECT_EQ(driver.quits(), 0);

    // A second run on the same day finds the tables in the cache: 4200, then straight to 4622.
    gate->open();
    driver.quoteBroker().clearRequests();
    launch(false);
    clickQuotesAlone();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(startupCommands(), (std::vector<std::uint16_t>{4200, 4622}));
    EXPECT_EQ(static_cast<int>(driver.hub().quoteHost().szStockArray.size()), sz);
}

// Holds the code tables' write just before its rename, until released.
class CodeTableWriteHold {
public:
    CodeTableWriteHold() { keyed_archive_detail::beforeRename = &CodeTableWriteHold::reached; }
    ~CodeTableWriteHold() {
        release();
        keyed_archive_detail::beforeRename = nullptr;
    }
    CodeTableWriteHold(const CodeTableWriteHold&) = delete;
    CodeTableWriteHold& operator=(const CodeTableWriteHold&) = delete;

    // Whether the write has come to the hold; the time-out only a hang reaches.
    static bool waitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(120), [] { return held_; });
    }
    static void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    static void reached(const std::filesystem::path& temporary) {
        if (temporary.filename().string().find("gpdml") == std::string::npos) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [] { return released_; });
    }

    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline bool held_ = false;
    static inline bool released_ = false;
};

// The day's code tables are written while the main window opens, not before, and a quit right after
// the start-up still leaves them for the next start of the day.
TEST_F(QuoteStartupTest, TheCodeTablesAreWrittenBesideTheMainWindowAndAQuitRightAfterKeepsThem) {
    serveMarket(10 * 3600, false);
    launch(false);
    const std::filesystem::path tables = *driver.hub().clientinfos()->caches()->gpdmlcachefile();
    CodeTableWriteHold hold;
    clickQuotesAlone();
    ASSERT_TRUE(waitForMainWindow());
    ASSERT_TRUE(CodeTableWriteHold::waitUntilHeld());
    EXPECT_FALSE(std::filesystem::exists(tables));

    CodeTableWriteHold::release();
    driver.end();
    EXPECT_TRUE(std::filesystem::exists(tables));

    driver.quoteBroker().clearRequests();
    launch(false);
    clickQuotesAlone();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(startupCommands(), (std::vector<std::uint16_t>{4200, 4622}));
    EXPECT_EQ(static_cast<int>(driver.hub().quoteHost().szStockArray.size()),
              static_cast<int>(market->market(0).size()));
}

// A market announced with 0 codes gets no page: the status line counts the other market alone, and
// with neither market the version check follows the host base data; the main window opens.
TEST_F(QuoteStartupTest, AMarketAnnouncedWithoutCodesIsSkipped) {
    struct Case {
        bool shenzhen, shanghai;  // announced with its codes, else with 0
    };
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "Shenzhen " << c.shenzhen << " Shanghai " << c.shanghai);
        gate->open();
        gate = std::make_shared<ReplyGate>();
        driver.quoteBroker().clearRequests();
        serveMarket(10 * 3600, true, [c](const QuoteRequestRecord& request, QuoteReply& reply) {
            if (request.command != 4200) {
                return;
            }
            // The two counts of the host base data.
            if (!c.shenzhen) {
                reply.body[63] = reply.body[64] = 0;
            }
            if (!c.shanghai) {
                reply.body[65] = reply.body[66] = 0;
            }
        });
        launch(false);
        const int sz = c.shenzhen ? static_cast<int>(market->market(0).size()) : 0;
        const int sh = c.shanghai ? static_cast<int>(market->market(1).size()) : 0;
        clickQuotesAlone();
        ASSERT_TRUE(waitForStartupRequests(1));
        std::vector<int> pageMarkets;
        std::vector<std::string> shown;
        // Each reply released in turn; the status line read when the next request has gone out.
        for (std::size_t seen = 1; driver.app().window() == nullptr; ++seen) {
            ASSERT_LT(seen, 40u);
            gate->release();
            ASSERT_TRUE(runMainLoopUntil(
                [&] { return startupRequests().size() > seen || driver.app().window() != nullptr; }, 120));
            if (startupRequests().size() > seen) {
                const QuoteRequestRecord request = startupRequests()[seen];
                if (request.command == 4210) {
                    pageMarkets.push_back(u16At(request.payload, 2));
                }
                shown.push_back(tips());
            }
        }
        std::vector<int> expectedMarkets(static_cast<std::size_t>((sz + 499) / 500), 0);
        expectedMarkets.insert(expectedMarkets.end(), static_cast<std::size_t>((sh + 499) / 500), 1);
        EXPECT_EQ(pageMarkets, expectedMarkets);
        EXPECT_EQ(startupRequests().back().command, 4622);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), "正在检查版本信息......");
        if (!pageMarkets.empty()) {
            // After the first page: that page's codes of the one market announced.
            ASSERT_GE(shown.size(), 3u);
            const int first = std::min(500, sz + sh);
            EXPECT_EQ(shown[1], std::string(c.shenzhen ? "正在获取深市股票信息" : "正在获取沪市股票信息") +
                                    std::to_string(first * 100 / (sz + sh)) + "％");
        }
        EXPECT_TRUE(panel().initHQFlag);
        EXPECT_EQ(static_cast<int>(driver.hub().quoteHost().szStockArray.size()), sz);
        EXPECT_EQ(static_cast<int>(driver.hub().quoteHost().shStockArray.size()), sh);
        EXPECT_TRUE(driver.alerts().shown().empty());
    }
}

TEST_F(QuoteStartupTest, SecondClickAfterTheStartUpDoesNothing) {
    serveMarket(10 * 3600, false);
    launch(false);
    clickQuotesAlone();
    ASSERT_TRUE(waitForMainWindow());
    // The main window's pages ask for their first data meanwhile, each in its own time: only the
    // start-up's own requests are counted.
    AppDriver::settle();
    const std::size_t seen = startupRequests().size();
    panel().initHQPara();
    AppDriver::settle();
    EXPECT_EQ(startupRequests().size(), seen);
}

// The broker's version against the configured one; the alert's "确定" goes on to the main window or
// closes the login window, which ends the application during the launch.
TEST(QuoteStartupVersion, UpdateAlertsFollowTheVersionsAndTheQuitFlag) {
    struct Case {
        const char *major, *minor;  // configured
        int serverMajor, serverMinor, quit;
        const char* alert;  // none when empty
        bool mainWindow;
    };
    const char* const kNew = "检测到新版本,请到券商官网下载新版本,谢谢!";
    const char* const kMust = "您的版本需要更新,请到券商官网下载新版本,谢谢!";
    const Case cases[] = {
        {"3", "1", 3, 2, 0, kNew, true},    // a newer sub-version
        {"3", "1", 3, 1, 0, "", true},      // the same
        {"3", "1", 2, 9, 1, "", true},      // older, the quit flag does not matter
        {"0", "0", 4, 0, 0, kNew, true},    // a newer main version
        {"0", "0", 0, 9, 1, "", true},      // main version 0: sub-versions are not compared
        {"3", "1", 3, 2, 1, kMust, false},  // an update that must be made
        {"3", "1", 4, 0, 2, kMust, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " against " << c.serverMajor << "."
                                        << c.serverMinor << " quit " << c.quit);
        // The market outlives the driver, whose listener answers from it until it stops.
        simbroker::SimMarket market(1, simbroker::clockStartingAt(10 * 3600));
        AppDriver driver;
        driver.quoteBroker().setResponder(
            [answer = simbroker::marketResponder(market), c](const QuoteRequestRecord& request) {
                if (request.command == 4622) {
                    return QuoteReply{4622, versionBody(c.serverMajor, c.serverMinor, c.quit), false};
                }
                return answer(request);
            });
        driver.launch();
        useFirstQuoteSite(driver);
        JyConfig& config = driver.hub().clientinfos()->qsconfigs()->jyconfigs()->front();
        config.setFversion(std::string(c.major));
        config.setAssversion(std::string(c.minor));

        AppDriver::click(AppDriver::control(*driver.app().loginWin(), "独立行情"));
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return driver.app().window() != nullptr || !driver.alerts().shown().empty(); }, 120));
        // "确定" acts a tenth of a second later.
        driver.clock().advance(0.1);
        AppDriver::settle();
        if (*c.alert) {
            ASSERT_EQ(driver.alerts().shown().size(), 1u);
            EXPECT_EQ(driver.alerts().shown()[0].message, c.alert);
            EXPECT_EQ(driver.alerts().shown()[0].title, "提示");
            EXPECT_EQ(driver.alerts().shown()[0].buttons, std::vector<std::string>{"确定"});
        } else {
            EXPECT_TRUE(driver.alerts().shown().empty());
        }
        EXPECT_EQ(driver.app().window() != nullptr, c.mainWindow);
        EXPECT_EQ(driver.app().loginWindowsController()->mainView()->initHQFlag, c.mainWindow);
        EXPECT_EQ(driver.quits(), c.mainWindow ? 0 : 1);
        EXPECT_FALSE(driver.app().loginWin()->isVisible());
    }
}

// A hostile quote server's answers to the host base data end the start-up as a failed reply does:
// the panel usable again with a tip that says the answer could not be read, no alert, no main window, and the
// log says what failed.
TEST_F(QuoteStartupTest, HostileHostBaseRepliesEndTheStartUpAndTheLogSaysWhy) {
    enum class Hostile { AllFF, Random, Cut, Unsolicited, Undecodable };
    struct Case {
        Hostile hostile;
        const char* logged;
    };
    const Case cases[] = {
        {Hostile::AllFF, "host base data (4200): a reply that cannot be read: server date -1 time -1"},
        {Hostile::Random, "host base data (4200): a reply that cannot be read: server date"},
        {Hostile::Cut, "host base data (4200): a reply that cannot be read: 30 bytes, 67 expected"},
        {Hostile::Unsolicited, "host base data (4200): a reply that cannot be read"},
        // The fault spoils the reply after the one it was asked during: the first code-table page.
        {Hostile::Undecodable, "Shenzhen code table page (4210): a reply that cannot be read"},
    };
    TempFolder logs;
    set_log_file_path((logs.path() / "client.log").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        simbroker::SimMarket market(1, simbroker::clockStartingAt(10 * 3600));
        AppDriver driver;
        simbroker::QuoteListener& broker = driver.quoteBroker();
        broker.setResponder(
            [answer = simbroker::marketResponder(market), c, &broker](const QuoteRequestRecord& request) {
                QuoteReply reply = answer(request);
                if (request.command != 4200) {
                    return reply;
                }
                reply.compress = false;
                switch (c.hostile) {
                    case Hostile::AllFF:
                        reply.body.assign(reply.body.size(), 0xFF);
                        break;
                    case Hostile::Random:
                        for (std::size_t i = 0; i < reply.body.size(); ++i) {
                            reply.body[i] = static_cast<std::uint8_t>(i * 0x9E + 0x37);
                        }
                        break;
                    case Hostile::Cut:
                        reply.body.resize(30);
                        break;
                    case Hostile::Unsolicited:
                        reply.command = 4603;
                        break;
                    case Hostile::Undecodable:
                        reply.compress = true;
                        broker.injectFault(simbroker::QuoteFault::BadZlib);
                        break;
                }
                return reply;
            });
        driver.launch();
        useFirstQuoteSite(driver);
        std::filesystem::remove(logs.path() / "client.log");
        EULogin& panel = *driver.app().loginWindowsController()->mainView();
        AppDriver::click(AppDriver::control(*driver.app().loginWin(), "独立行情"));
        ASSERT_TRUE(runMainLoopUntil([&] { return panel.doneButton->isEnabled(); }, 120));
        EXPECT_EQ(panel.showTips->stringValue(), "行情主站的应答无法识别,请稍后再连接!");
        EXPECT_TRUE(panel.hqButton->isEnabled());
        EXPECT_FALSE(panel.initHQFlag);
        EXPECT_EQ(driver.app().window(), nullptr);
        EXPECT_TRUE(driver.alerts().shown().empty());
        const std::string log = AppDriver::readFile(logs.path() / "client.log");
        EXPECT_NE(log.find(std::string("quote start-up failed at ") + c.logged), std::string::npos) << log;
    }
    set_log_file_path("");
}

// The start-up fails after the host base data: the panel is usable again, with a tip that depends
// on the server's clock (the quote server prepares the day until 09:00), and a new attempt works.
TEST_F(QuoteStartupTest, FailureEnablesThePanelWithTheTipOfTheServersClock) {
    enum class Fault { Silence, EmptyPages };
    struct Case {
        int serverClock;
        Fault fault;
        bool tradeLoggedIn;
        const char* tips;
    };
    const Case cases[] = {
        {10 * 3600, Fault::Silence, false, "行情主站未应答,请稍后再连接!"},
        {8 * 3600 + 40 * 60, Fault::Silence, false, "行情主站正在进行初始化,请稍后再连接!"},
        {9 * 3600, Fault::Silence, false, "行情主站未应答,请稍后再连接!"},
        {8 * 3600 + 40 * 60, Fault::Silence, true, "行情主站正在进行初始化,请稍后再连接!"},
        {10 * 3600, Fault::EmptyPages, false, "行情主站未发来股票代码,请稍后再连接!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.serverClock << " fault " << static_cast<int>(c.fault)
                                        << " trade " << c.tradeLoggedIn);
        // The market outlives the driver, whose listener answers from it until it stops.
        simbroker::SimMarket market(1, simbroker::clockStartingAt(c.serverClock));
        AppDriver driver;
        auto failing = std::make_shared<bool>(true);
        simbroker::QuoteListener& broker = driver.quoteBroker();
        broker.setResponder([answer = simbroker::marketResponder(market), c, failing,
                             &broker](const QuoteRequestRecord& request) {
            QuoteReply reply = answer(request);
            if (*failing && request.command == 4200 && c.fault == Fault::Silence) {
                // The first code-table page gets no answer, nor when it is asked for once more.
                broker.injectFault(simbroker::QuoteFault::Silence);
                broker.injectFault(simbroker::QuoteFault::Silence);
            }
            if (*failing && request.command == 4210 && c.fault == Fault::EmptyPages) {
                reply.body = {0, 0};
                reply.compress = false;
            }
            return reply;
        });
        driver.launch();
        useFirstQuoteSite(driver);
        driver.hub().setTradeLoginFlag(c.tradeLoggedIn);
        const ClientInfo* clientBefore = driver.hub().clientinfos().get();
        EULogin& panel = *driver.app().loginWindowsController()->mainView();

        AppDriver::click(AppDriver::control(*driver.app().loginWin(), "独立行情"));
        if (c.fault == Fault::Silence) {
            // Each request is overdue: the watchdog's check ends it as timed out.
            driver.hub().g_pEComm()->njobtimeout = -1;
            for (std::size_t asked = 1; asked <= 2; ++asked) {
                ASSERT_TRUE(runMainLoopUntil(
                    [&] {
                        const auto requests = broker.requests();
                        return static_cast<std::size_t>(
                                   std::count_if(requests.begin(), requests.end(),
                                                 [](const auto& r) { return r.command == 4210; })) >= asked;
                    },
                    120));
                driver.hub().g_pEComm()->watchdogTick();
            }
        }
        ASSERT_TRUE(runMainLoopUntil([&] { return panel.doneButton->isEnabled(); }, 120));
        EXPECT_EQ(panel.showTips->stringValue(), c.tips);
        EXPECT_TRUE(panel.hqButton->isEnabled());
        EXPECT_EQ(panel.tradeButtonnew->state(), 1);
        EXPECT_EQ(panel.hqButton->state(), 0);
        EXPECT_FALSE(panel.initHQFlag);
        EXPECT_EQ(driver.app().window(), nullptr);
        EXPECT_TRUE(driver.alerts().shown().empty());
        // A trade session of the login is ended and the client state set up afresh.
        EXPECT_FALSE(driver.hub().tradeLoginFlag());
        EXPECT_EQ(driver.hub().clientinfos().get() != clientBefore, c.tradeLoggedIn);

        *failing = false;
        driver.hub().g_pEComm()->njobtimeout = 8;
        useFirstQuoteSite(driver);
        AppDriver::click(AppDriver::control(*driver.app().loginWin(), "独立行情"));
        ASSERT_TRUE(runMainLoopUntil([&] { return driver.app().window() != nullptr; }, 120));
        EXPECT_TRUE(panel.initHQFlag);
    }
}

// A quote site that announces a long host base reply and then sends without end: the start-up ends
// at the watchdog with a tip that the answer could not be read (and a log line that says what came instead of
// the reply) and lets go of the connection, so that nothing more is read (the broker's flood ends on the
// client's close); a new attempt connects afresh.
TEST_F(QuoteStartupTest, AFloodedStartUpLetsGoOfItsConnection) {
    serveMarket(10 * 3600, false);
    launch(false);
    TempFolder logs;
    set_log_file_path((logs.path() / "client.log").c_str());
    simbroker::QuoteListener& broker = driver.quoteBroker();
    auto flooding = std::make_shared<std::atomic<bool>>(true);
    broker.setRequestObserver([&broker, flooding](const QuoteRequestRecord& request) {
        if (request.command == 4200 && flooding->exchange(false)) {
            broker.injectFault(simbroker::QuoteFault::Flood);
        }
    });
    const std::size_t accepted = broker.connectionsAccepted();
    clickQuotesAlone();
    // Well past the announced reply: the client reads the flood.
    ASSERT_TRUE(runMainLoopUntil([&] { return broker.floodedBytes() > 4 * 65536; }, 120));
    EComm& comm = *driver.hub().g_pEComm();
    // ... and has read past the announced length (the flood goes on until the client lets go).
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.strayBytes() > 0; }, 120));
    comm.njobtimeout = -1;
    comm.watchdogTick();
    ASSERT_TRUE(runMainLoopUntil([&] { return panelEnabled(); }, 120));
    EXPECT_EQ(tips(), "行情主站的应答无法识别,请稍后再连接!");
    EXPECT_EQ(driver.app().window(), nullptr);
    const std::string log = AppDriver::readFile(logs.path() / "client.log");
    set_log_file_path("");
    EXPECT_NE(log.find("quote start-up failed at host base data (4200): no answer that could be read ("),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" bytes arrived meanwhile that were not its reply)"), std::string::npos) << log;

    ASSERT_TRUE(runMainLoopUntil([&] { return broker.floodsCutByClient() == 1; }, 120));
    AppDriver::settle();
    EXPECT_EQ(broker.connectionsAccepted(), accepted + 1);
    EXPECT_FALSE(comm.isRequestInFlight());

    comm.njobtimeout = 8;
    clickQuotesAlone();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(broker.connectionsAccepted(), accepted + 2);
}

// The tip of a failed start-up names what the quote server did, on its own or after a trade login:
// a refused connection is a failed connection, one closed once made the server's doing, bytes that
// are no reply an answer that cannot be read, and only silence no answer. An answer lost (a close,
// silence) is asked for once more first. The watchdog ends each attempt once the cause has reached
// the client.
TEST_F(QuoteStartupTest, TheTipOfAFailedStartUpNamesWhatTheServerDid) {
    enum class Server { Closes, NotListening, Trailing, Silent };
    const struct {
        Server server;
        bool tradeLoggedIn;
        const char* tips;
    } rows[] = {
        {Server::Closes, false, "行情主站断开了连接,请稍后再连接!"},
        {Server::Closes, true, "行情主站断开了连接,请稍后再连接!"},
        {Server::NotListening, false, "连接行情主站失败,请检查网络环境!"},
        {Server::NotListening, true, "连接行情主站失败,请检查网络环境!"},
        {Server::Trailing, false, "行情主站的应答无法识别,请稍后再连接!"},
        {Server::Trailing, true, "行情主站的应答无法识别,请稍后再连接!"},
        {Server::Silent, false, "行情主站未应答,请稍后再连接!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "server " << static_cast<int>(row.server) << " trade " << row.tradeLoggedIn);
        simbroker::SimMarket market(1, simbroker::clockStartingAt(10 * 3600));
        AppDriver driver;
        simbroker::QuoteListener& broker = driver.quoteBroker();
        broker.setResponder(simbroker::marketResponder(market));
        broker.setRequestObserver([&broker, server = row.server](const QuoteRequestRecord& request) {
            if (request.command != 4200) {
                return;
            }
            broker.injectFault(server == Server::Closes     ? simbroker::QuoteFault::Close
                               : server == Server::Trailing ? simbroker::QuoteFault::Trailing
                                                            : simbroker::QuoteFault::Silence);
        });
        driver.launch();
        useFirstQuoteSite(driver);
        driver.hub().setTradeLoginFlag(row.tradeLoggedIn);
        if (row.server == Server::NotListening) {
            broker.stop();
        }
        EULogin& panel = *driver.app().loginWindowsController()->mainView();
        EComm& comm = *driver.hub().g_pEComm();
        const auto hostBaseAsked = [&] {
            const std::vector<QuoteRequestRecord> requests = broker.requests();
            return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
                                                          [](const auto& r) { return r.command == 4200; }));
        };
        AppDriver::click(AppDriver::control(*driver.app().loginWin(), "独立行情"));
        comm.njobtimeout = -1;
        for (std::size_t attempt = 1; !panel.doneButton->isEnabled(); ++attempt) {
            ASSERT_LE(attempt, 2u) << "asked more than once again";
            switch (row.server) {
                case Server::Closes:
                case Server::NotListening:
                    ASSERT_TRUE(runMainLoopUntil([&] { return comm.attemptLostItsConnection(); }, 120));
                    break;
                case Server::Trailing:
                    // The host base reply arrives with bytes behind it that no reply announced.
                    ASSERT_TRUE(runMainLoopUntil([&] { return comm.strayBytes() > 0; }, 120));
                    break;
                case Server::Silent:
                    ASSERT_TRUE(runMainLoopUntil([&] { return hostBaseAsked() >= attempt; }, 120));
                    break;
            }
            comm.watchdogTick();
            // The start-up ends, or its request asked again reaches the server.
            ASSERT_TRUE(runMainLoopUntil(
                [&] { return panel.doneButton->isEnabled() || hostBaseAsked() > attempt; }, 120));
        }
        EXPECT_EQ(panel.showTips->stringValue(), row.tips);
        EXPECT_TRUE(panel.hqButton->isEnabled());
        EXPECT_EQ(driver.app().window(), nullptr);
        EXPECT_TRUE(driver.alerts().shown().empty());
        EXPECT_FALSE(driver.hub().tradeLoginFlag());
    }
}

// Every text the status line shows and every change of the panel's enabled state, in order, as the
// main loop passes.
class PanelRecorder {
public:
    explicit PanelRecorder(EULogin& panel) : panel_(panel) { take(); }
    void take() {
        const std::string text = panel_.showTips->stringValue();
        if (texts.empty() || texts.back() != text) {
            texts.push_back(text);
        }
        const bool enabled = panel_.doneButton->isEnabled();
        if (enabledChanges.empty() || enabledChanges.back() != enabled) {
            enabledChanges.push_back(enabled);
        }
    }
    // Runs the main loop, recording, until `done` holds; false at the hang guard.
    bool runUntil(const std::function<bool()>& done) {
        return runMainLoopUntil(
            [&] {
                take();
                return done();
            },
            120);
    }

    std::vector<std::string> texts;
    std::vector<bool> enabledChanges;

private:
    EULogin& panel_;
};

// A quote site that accepts connections and then either closes each one as soon as its first
// request arrives or never answers.
class QuotePeer {
public:
    explicit QuotePeer(bool closes) : closes_(closes) {
        std::string error;
        if (!core_.start(
                "127.0.0.1", 0, [this](simbroker::ListenerCore::Connection& c) { take(c); }, error)) {
            ADD_FAILURE() << error;
        }
    }
    std::uint16_t port() const { return core_.port(); }

private:
    void take(simbroker::ListenerCore::Connection& client) {
        if (closes_) {
            simbroker::ListenerCore::drop(client);
        } else {
            client.in.clear();
        }
    }

    const bool closes_;
    simbroker::ListenerCore core_;
};

// "独立行情" while the quote servers fail: the status line goes from the search and the host base data
// to one final tip, the panel is enabled once, and nothing later (the connection's further time-outs
// and retries, a press on the disabled button) writes over it. The bundle lists three quote sites and
// asks for the fastest; each row says what listens on them.
TEST(QuoteStartupFailure, AFailedStartUpEndsOnceWithThePanelEnabled) {
    // Broker: the simulated broker's listener (stopped when the row says the broker is down).
    enum class Site { Broker, Refusing, Closing, Silent };
    enum class Fault { None, Closed, Silence };
    constexpr const char* kFailed = "连接行情主站失败,请检查网络环境!";
    constexpr const char* kClosed = "行情主站断开了连接,请稍后再连接!";
    constexpr const char* kSilent = "行情主站未应答,请稍后再连接!";
    const struct {
        const char* name;
        std::vector<Site> sites;
        bool brokerDown;
        Fault atHostBase;  // what the broker does with the host base data request
        bool pressAgain;   // "独立行情" pressed again while the attempt runs
        const char* tips;  // the final tip
    } rows[] = {
        {"nothing listening", {Site::Broker, Site::Broker, Site::Broker}, true, Fault::None, false, kFailed},
        {"the broker closes at the host base data",
         {Site::Broker, Site::Broker, Site::Broker},
         false,
         Fault::Closed,
         false,
         kClosed},
        {"the broker never answers the host base data",
         {Site::Broker, Site::Broker, Site::Broker},
         false,
         Fault::Silence,
         false,
         kSilent},
        {"every site closes on the first request",
         {Site::Closing, Site::Closing, Site::Closing},
         false,
         Fault::None,
         false,
         kClosed},
        {"every site accepts and never answers",
         {Site::Silent, Site::Silent, Site::Silent},
         false,
         Fault::None,
         false,
         kSilent},
        // No probe succeeds: the first site, which refuses, stays in use.
        {"a refusing, a closing and a silent site",
         {Site::Refusing, Site::Closing, Site::Silent},
         false,
         Fault::None,
         false,
         kFailed},
        {"dead sites and a broker that never answers the host base data",
         {Site::Refusing, Site::Closing, Site::Broker},
         false,
         Fault::Silence,
         false,
         kSilent},
        {"a press while the attempt runs",
         {Site::Broker, Site::Broker, Site::Broker},
         false,
         Fault::Silence,
         true,
         kSilent},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        simbroker::SimMarket market(1, simbroker::clockStartingAt(10 * 3600));
        ShiftedTransport transport;
        RefusingPort refusing;
        QuotePeer closing(true);
        QuotePeer silent(false);
        AppDriver driver;
        simbroker::QuoteListener& broker = driver.quoteBroker();
        broker.setResponder(simbroker::marketResponder(market));
        const Fault fault = row.atHostBase;
        broker.setRequestObserver([&broker, fault](const QuoteRequestRecord& request) {
            if (request.command == 4200 && fault != Fault::None) {
                broker.injectFault(fault == Fault::Closed ? simbroker::QuoteFault::Close
                                                          : simbroker::QuoteFault::Silence);
            }
        });
        AppDriver::Options options;
        options.transport = &transport;
        options.watchdogs = true;
        // A silent site holds its probe until the search's deadline.
        options.siteSearch = SiteSearchSettings{1.0, 1.0, 1.0};
        driver.launch(options);
        TradeSiteInfo& sites = driver.hub().clientinfos()->localhqsites();
        std::vector<TradeSite> list = *sites.tradesites();
        ASSERT_EQ(list.size(), row.sites.size());
        const TradeSite brokerSite = list.front();
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i] = brokerSite;
            switch (row.sites[i]) {
                case Site::Broker:
                    break;
                case Site::Refusing:
                    list[i].setNport(refusing.port());
                    break;
                case Site::Closing:
                    list[i].setNport(closing.port());
                    break;
                case Site::Silent:
                    list[i].setNport(silent.port());
                    break;
            }
        }
        sites.setTradesites(list);
        sites.setBfindbest(true);
        sites.setNlastindex(0);
        if (row.brokerDown) {
            broker.stop();
        }
        EULogin& panel = *driver.app().loginWindowsController()->mainView();
        QWidget* hqButton = AppDriver::control(*driver.app().loginWin(), "独立行情");
        // The click shows the search's text at once; the loop may end the search before a settle
        // returns, so the recorder reads the panel before the loop runs.
        QTest::mouseClick(hqButton, Qt::LeftButton, Qt::NoModifier, hqButton->rect().center());
        PanelRecorder recorder(panel);
        ASSERT_TRUE(
            recorder.runUntil([&] { return panel.showTips->stringValue() == "正在获取服务器信息......"; }));
        if (row.pressAgain) {
            AppDriver::click(hqButton);
            AppDriver::settle();
            recorder.take();
        }
        // The connection's watchdog ends the attempt once its clock is past the time-out; a lost
        // answer is asked for once more, and that attempt ends in turn; the watchdog's later checks,
        // each past the time-out again, find nothing more to end. A refused or closed connection
        // reaches the client first, so that the end names it.
        EComm& comm = *driver.hub().g_pEComm();
        for (int attempt = 0; !panel.doneButton->isEnabled(); ++attempt) {
            ASSERT_LT(attempt, 2) << "asked more than once again";
            if (row.tips != kSilent) {
                ASSERT_TRUE(recorder.runUntil(
                    [&] { return comm.attemptLostItsConnection() || panel.doneButton->isEnabled(); }));
            }
            transport.shift += comm.njobtimeout + 2;
            // The start-up ends, or its request asked again is on its way.
            ASSERT_TRUE(recorder.runUntil([&] {
                return panel.doneButton->isEnabled() ||
                       (comm.ntimeoutnum() > attempt && comm.isRequestInFlight());
            }));
        }
        for (int check = 0; check < 3; ++check) {
            transport.shift += comm.njobtimeout + 2;
            comm.watchdogTick();
            AppDriver::settle();
            recorder.take();
        }
        // Past the panel's delayed calls on the app clock.
        driver.clock().advance(10);
        AppDriver::settle();
        recorder.take();

        EXPECT_EQ(recorder.texts, (std::vector<std::string>{"正在查找最快行情主站......",
                                                            "正在获取服务器信息......", row.tips}));
        EXPECT_EQ(recorder.enabledChanges, (std::vector<bool>{false, true}));
        EXPECT_EQ(panel.tradeButtonnew->state(), 1);
        EXPECT_EQ(panel.hqButton->state(), 0);
        EXPECT_EQ(driver.app().window(), nullptr);
        EXPECT_TRUE(driver.alerts().shown().empty());
    }
}

}  // namespace
