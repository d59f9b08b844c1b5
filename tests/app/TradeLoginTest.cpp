// "登 录" end to end: the login panel checks the input, connects to the simulated broker's trade
// listener, runs the key exchange, the login and the shareholder query through the trade session,
// and goes on to the quote start-up at launch or hands over to the delegate from the main window.
// The broker's login and shareholder replies can be held at a gate, so that the status line can be
// read at each step and a silence can be timed out on the app clock.

#include <gtest/gtest.h>

#include <QLabel>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/EULogin.h"
#include "app/LoginWindowController.h"
#include "config/QsConfig.h"
#include "platform/RunLoop.h"
#include "platform/ui/View.h"
#include "runtime/Diagnostics.h"
#include "tests/app/AppDriver.h"
#include "tests/app/ReplyGate.h"
#include "tools/simbroker/RequestLog.h"

namespace {

using simbroker::TradeRequestRecord;

// Everything the client writes to its debug channel while a test runs.
std::mutex debugMutex;
std::string debugText;
void recordDebug(const char* text) {
    std::lock_guard lock(debugMutex);
    debugText += text;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TradeSite siteAt(std::uint16_t port) {
    TradeSite site;
    site.setSname(std::string("演示交易主站"));
    site.setIp(std::string("127.0.0.1"));
    site.setNport(port);
    return site;
}

// A port on which nothing listens.
std::uint16_t deadPort() {
    simbroker::TradeListener listener;
    std::string error;
    listener.start({}, error);
    const std::uint16_t port = listener.port();
    listener.stop();
    return port;
}

class TradeLoginTest : public ::testing::Test {
public:
    TradeLoginTest() { previousSink_ = set_debug_sink(recordDebug); }
    ~TradeLoginTest() override {
        gate->open();
        set_debug_sink(previousSink_);
        std::lock_guard lock(debugMutex);
        debugText.clear();
    }

    // The application launched with the quote site of the listener and the given trade sites (the
    // listener's by default), no search for the fastest of either.
    void launch(std::vector<std::uint16_t> tradePorts = {}) {
        driver.launch();
        ClientInfo& client = *driver.hub().clientinfos();
        client.localhqsites().setBfindbest(false);
        client.localhqsites().setNlastindex(0);
        if (tradePorts.empty()) {
            tradePorts = {driver.tradeBroker().port()};
        }
        std::vector<TradeSite> sites;
        for (std::uint16_t port : tradePorts) {
            sites.push_back(siteAt(port));
        }
        client.localjysites().setTradesites(sites);
        client.localjysites().setBfindbest(false);
        client.localjysites().setNlastindex(0);
    }

    // The broker holds its answers to the login (1) and shareholder (2) requests at the gate.
    void gateLoginReplies() {
        driver.tradeBroker().setResponder(
            [gate = gate, office = &driver.backOffice()](const TradeRequestRecord& r) {
                if (r.reqIndex == 1 || r.reqIndex == 2) {
                    gate->pass();
                }
                return office->answer(r);
            });
    }

    EULogin& panel() { return *driver.app().loginWindowsController()->mainView(); }
    std::string tips() { return panel().showTips->stringValue(); }
    QWidget& loginWindow() { return *driver.app().loginWin(); }

    // The four digits the check-code picture shows.
    std::string shownCode() {
        std::string code;
        for (const std::string& line : ui::recordDrawing(*panel().m_yzmview)) {
            if (line.starts_with("drawText \"") && line.size() > 11) {
                code += line[10];
            }
        }
        return code;
    }

    // Types the login as the user does; the check code is the picture's unless given.
    void fill(const std::string& account, const std::string& password, std::optional<std::string> code = {}) {
        panel().account_Combobox->setStringValue({});
        panel().password_Text->setStringValue({});
        panel().yz_Text->setStringValue({});
        if (!account.empty()) {
            AppDriver::type(panel().account_Combobox, account);
        }
        if (!password.empty()) {
            AppDriver::type(panel().password_Text, password);
        }
        const std::string typed = code.value_or(shownCode());
        if (!typed.empty()) {
            AppDriver::type(panel().yz_Text, typed);
        }
    }
    void clickLogin() { AppDriver::click(AppDriver::control(loginWindow(), "登 录")); }

    std::vector<int> tradeRequestIndexes() {
        std::vector<int> indexes;
        for (const auto& r : driver.tradeBroker().requests()) {
            indexes.push_back(r.reqIndex);
        }
        return indexes;
    }
    bool waitForTradeRequests(std::size_t count) {
        return runMainLoopUntil([&] { return driver.tradeBroker().requests().size() >= count; }, 120);
    }
    bool waitForMainWindow() {
        return runMainLoopUntil([&] { return driver.app().window() != nullptr; }, 120);
    }
    bool waitForEnabledPanel() {
        return runMainLoopUntil([&] { return panel().doneButton->isEnabled() && !panel().m_bbusy; }, 120);
    }
    bool waitForAlert(std::size_t count = 1) {
        return runMainLoopUntil([&] { return driver.alerts().shown().size() >= count; }, 120);
    }
    // An attempt on a site where nothing listens ends at once, or its session waits for an answer
    // that never comes: then the session's time-out on the app clock ends it.
    void endTheAttempt() {
        ASSERT_TRUE(
            runMainLoopUntil([&] { return !panel().m_bbusy || panel().tradeSession().isLoggingIn(); }, 120));
        if (panel().tradeSession().isLoggingIn()) {
            driver.clock().advance(TradeSession::kDefaultTimeoutSeconds);
        }
    }
    // "确定" acts a tenth of a second later.
    void afterAlert() {
        driver.clock().advance(0.1);
        AppDriver::settle();
    }
    std::string focused() {
        QWidget* widget = driver.app().loginWin()->firstResponder();
        EULogin& p = panel();
        for (auto [field, name] :
             std::initializer_list<std::pair<QWidget*, const char*>>{{p.account_Combobox, "account"},
                                                                     {p.password_Text, "password"},
                                                                     {p.yz_Text, "checkcode"},
                                                                     {p.authpass_Text, "authpass"}}) {
            if (widget != nullptr && (widget == field || widget->parentWidget() == field)) {
                return name;
            }
        }
        return "other";
    }

    // No password may be found in what the client wrote, showed or sent to the broker's log.
    void expectNoSecretAnywhere(const std::string& secret) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(driver.dataHome())) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(readFile(entry.path()).find(secret), std::string::npos) << entry.path();
            }
        }
        {
            std::lock_guard lock(debugMutex);
            EXPECT_EQ(debugText.find(secret), std::string::npos) << debugText;
        }
        for (const ui::Alert& alert : driver.alerts().shown()) {
            EXPECT_EQ(alert.message.find(secret), std::string::npos) << alert.message;
        }
        for (const auto& r : driver.tradeBroker().requests()) {
            const std::string line = simbroker::RequestLog::tradeLine(r);
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        EXPECT_TRUE(panel().password_Text->stringValue().empty());
    }

    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    AppDriver driver;

private:
    DebugSink previousSink_ = nullptr;
};

TEST_F(TradeLoginTest, DemoAccountLogsInShowsEveryStepAndGoesOnToTheQuoteStartUp) {
    launch();
    gateLoginReplies();
    fill("880012", "123456");
    clickLogin();
    EXPECT_TRUE(panel().m_bbusy);
    EXPECT_EQ(tips(), "正在验证用户信息......");
    // The key exchange goes through; the login waits at the gate.
    ASSERT_TRUE(waitForTradeRequests(3));
    EXPECT_EQ(tradeRequestIndexes(), (std::vector<int>{98, 99, 1}));
    EXPECT_FALSE(panel().doneButton->isEnabled());
    EXPECT_EQ(tips(), "正在验证用户信息......50％");
    // A short fund account of the chosen branch goes out written in full.
    const TradeRequestRecord login = driver.tradeBroker().requests()[2];
    auto field = [](const TradeRequestRecord& r, const std::string& key) {
        for (const auto& [k, v] : r.fields) {
            if (k == key) {
                return v;
            }
        }
        return std::string("(none)");
    };
    EXPECT_EQ(field(login, "F120"), "000100880012");
    EXPECT_EQ(field(login, "BranchID"), "1");
    EXPECT_EQ(field(login, "F125"), "8");
    EXPECT_EQ(panel().account_Combobox->stringValue(), "000100880012");

    gate->release();
    ASSERT_TRUE(waitForTradeRequests(4));
    EXPECT_EQ(tradeRequestIndexes().back(), 2);
    EXPECT_EQ(tips(), "正在验证用户信息......75％");
    gate->release();

    // Logged in: the quote start-up follows with the controls still disabled, then the main window.
    ASSERT_TRUE(runMainLoopUntil([&] { return !driver.quoteBroker().requests().empty(); }, 120));
    EXPECT_EQ(driver.quoteBroker().requests().front().command, 4200);
    EXPECT_FALSE(panel().doneButton->isEnabled());
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_TRUE(panel().initHQFlag);
    EXPECT_TRUE(driver.alerts().shown().empty());
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
    const ClientInfo& client = *driver.hub().clientinfos();
    EXPECT_EQ(driver.hub().clientinfos()->GetZjzh(), "880012");
    ASSERT_TRUE(client.gdinfos().gddms());
    EXPECT_EQ(client.gdinfos().gddms()->size(), 3u);
    EXPECT_EQ(driver.hub().inputSave.gddm, "0100000002");
    ASSERT_TRUE(client.logininfos());
    EXPECT_EQ(client.logininfos()->m_rawzjzh(), "000100880012");
    EXPECT_EQ(client.logininfos()->m_rawbranchid(), "0001演示总部营业部");
    EXPECT_EQ(client.logininfos()->m_strzhlx(), "资金帐号");
    EXPECT_EQ(client.logininfos()->naqfs(), 0);

    // The heartbeat every 30 s of the app clock.
    const std::size_t before = driver.tradeBroker().requests().size();
    driver.clock().advance(29);
    AppDriver::settle();
    EXPECT_EQ(driver.tradeBroker().requests().size(), before);
    driver.clock().advance(1);
    ASSERT_TRUE(waitForTradeRequests(before + 1));
    EXPECT_EQ(driver.tradeBroker().requests().back().reqIndex, 0);
    expectNoSecretAnywhere("123456");

    // The next start on the same day: the remembered login comes back, and the shareholder accounts
    // come from today's cache instead of request 2.
    gate->open();
    driver.tradeBroker().clearRequests();
    launch();
    EXPECT_EQ(panel().account_Combobox->stringValue(), "000100880012");
    AppDriver::type(panel().password_Text, "123456");
    AppDriver::type(panel().yz_Text, shownCode());
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(tradeRequestIndexes(), (std::vector<int>{98, 99, 1}));
    EXPECT_EQ(driver.hub().inputSave.gddm, "0100000002");
    ASSERT_TRUE(driver.hub().clientinfos()->gdinfos().gddms());
    EXPECT_EQ(driver.hub().clientinfos()->gdinfos().gddms()->size(), 3u);
    ASSERT_TRUE(driver.hub().clientinfos()->multilogininfos().zhinfos());
    EXPECT_EQ(driver.hub().clientinfos()->multilogininfos().zhinfos()->size(), 1u);
    expectNoSecretAnywhere("123456");
}

TEST_F(TradeLoginTest, TheCreditAccountLogsInWithoutRememberingIt) {
    launch();
    panel().saveAccount->setState(0);
    fill("990001", "654321");
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(tradeRequestIndexes(), (std::vector<int>{98, 99, 1, 2}));
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
    EXPECT_TRUE(driver.hub().clientinfos()->m_bxyjyflag());
    const auto& last = driver.hub().clientinfos()->logininfos();
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->bsavezh());
    EXPECT_EQ(last->m_rawzjzh(), "");
    const auto& remembered = driver.hub().clientinfos()->multilogininfos().zhinfos();
    EXPECT_TRUE(!remembered || remembered->empty());
    expectNoSecretAnywhere("654321");
}

// Each check stops the attempt before anything is sent, with its alert, and the alert's "确定" puts
// the focus where the user must act.
TEST_F(TradeLoginTest, InputChecksStopTheAttemptWithTheirAlertAndFocus) {
    struct Case {
        const char* name;
        std::function<void(TradeLoginTest&)> setUp;
        std::string account, password;
        std::optional<std::string> code;  // the picture's when absent
        const char* alert;
        const char* focus;
    };
    const Case cases[] = {
        {"no account", nullptr, "", "123456", {}, "请输入帐号", "account"},
        {"broker 27, 10 characters",
         [](TradeLoginTest& t) { t.driver.hub().clientinfos()->setM_nQsbs(27); },
         "1234567890",
         "123456",
         {},
         "帐号不能少于11位",
         "account"},
        {"fixed length for fund accounts",
         [](TradeLoginTest& t) {
             t.driver.hub().clientinfos()->qsconfigs()->jyconfigs()->front().vyybs()->setMustaccountlen(10);
         },
         "123456789",
         "123456",
         {},
         "必须输入10位帐号!",
         "account"},
        {"fixed length does not apply to a shareholder account",
         [](TradeLoginTest& t) {
             t.driver.hub().clientinfos()->qsconfigs()->jyconfigs()->front().vyybs()->setMustaccountlen(10);
             t.panel().zhlx_Combobox->selectItemAtIndex(2);
             t.panel().comboBoxSelectionDidChange(*t.panel().zhlx_Combobox);
         },
         "123456789",
         "",
         {},
         "请输入密码",
         "password"},
        {"no password", nullptr, "880012", "", {}, "请输入密码", "password"},
        {"no check code", nullptr, "880012", "123456", std::string(), "请输入验证码", "checkcode"},
        {"security mode with a password of its own",
         [](TradeLoginTest& t) {
             t.panel().aqfs_Combobox->selectItemAtIndex(1);
             t.panel().comboBoxSelectionDidChange(*t.panel().aqfs_Combobox);
         },
         "880012", "123456", std::string(), "请输入认证口令", "authpass"},
        {"network down",
         [](TradeLoginTest& t) {
             t.driver.setHostReachable(false);
             ASSERT_TRUE(runMainLoopUntil([&] { return t.driver.hub().netStat() == 0; }, 60));
         },
         "880012",
         "123456",
         {},
         "网络不可用,请检查网络!",
         "checkcode"},
        {"no trade site",
         [](TradeLoginTest& t) {
             t.driver.hub().clientinfos()->localjysites().setTradesites(std::vector<TradeSite>());
         },
         "880012",
         "123456",
         {},
         "没有可用的交易中心,请检查交易中心设置!",
         "checkcode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch();
        driver.alerts().clear();
        if (c.setUp) {
            c.setUp(*this);
        }
        fill(c.account, c.password, c.code);
        clickLogin();
        ASSERT_EQ(driver.alerts().shown().size(), 1u);
        EXPECT_EQ(driver.alerts().shown()[0].message, c.alert);
        EXPECT_EQ(driver.alerts().shown()[0].title, "提示");
        EXPECT_EQ(driver.alerts().shown()[0].buttons, std::vector<std::string>{"确定"});
        afterAlert();
        EXPECT_EQ(focused(), c.focus);
        EXPECT_FALSE(panel().m_bbusy);
        EXPECT_TRUE(panel().doneButton->isEnabled());
        EXPECT_TRUE(driver.tradeBroker().requests().empty());
        EXPECT_TRUE(driver.hub().inputSave.GetJymmString().empty());
    }
}

TEST_F(TradeLoginTest, AWrongCheckCodeDrawsANewPictureAndEmptiesTheField) {
    launch();
    const std::string shown = shownCode();
    ASSERT_EQ(shown.size(), 4u);
    const std::string wrong = shown == "0000" ? "1111" : "0000";
    fill("880012", "123456", wrong);
    clickLogin();
    ASSERT_EQ(driver.alerts().shown().size(), 1u);
    EXPECT_EQ(driver.alerts().shown()[0].message, "验证码校验错误，请重新输入验证码");
    EXPECT_EQ(panel().yz_Text->stringValue(), "");
    EXPECT_NE(shownCode(), shown);
    afterAlert();
    EXPECT_EQ(focused(), "checkcode");
    EXPECT_TRUE(driver.tradeBroker().requests().empty());
}

TEST_F(TradeLoginTest, AWrongPasswordShowsTheBrokersRefusalAndLeavesNothingOfTheAccount) {
    launch();
    const std::string codeBefore = shownCode();
    fill("880012", "111111");
    clickLogin();
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(driver.alerts().shown()[0].message, "错误信息:1002交易密码错误");
    EXPECT_TRUE(panel().doneButton->isEnabled());
    EXPECT_TRUE(panel().hqButton->isEnabled());
    EXPECT_FALSE(panel().m_bbusy);
    EXPECT_EQ(panel().tradeButtonnew->state(), 1);
    EXPECT_EQ(panel().yz_Text->stringValue(), "");
    EXPECT_NE(shownCode(), codeBefore);
    afterAlert();
    EXPECT_EQ(focused(), "password");
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    EXPECT_FALSE(driver.hub().heartbeatRunning());
    EXPECT_TRUE(driver.hub().inputSave.accout.empty());
    EXPECT_TRUE(driver.hub().inputSave.GetJymmString().empty());
    EXPECT_EQ(driver.hub().inputSave.sessionID(), 0u);
    EXPECT_EQ(driver.hub().clientinfos()->GetZjzh(), "");
    EXPECT_FALSE(driver.hub().clientinfos()->logininfos().has_value() &&
                 driver.hub().clientinfos()->logininfos()->m_rawzjzh() == "000100880012");
    expectNoSecretAnywhere("111111");

    // The right password now goes through.
    driver.alerts().clear();
    AppDriver::type(panel().password_Text, "123456");
    AppDriver::type(panel().yz_Text, shownCode());
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
}

// A silence on the login request ends on the app clock with the connection's time-out text; the
// next attempt takes the next listed site and goes through.
TEST_F(TradeLoginTest, ASilentLoginTimesOutAndTheNextAttemptUsesTheNextSite) {
    const std::uint16_t port = driver.tradeBroker().port();
    launch({port, port});
    gateLoginReplies();
    fill("880012", "123456");
    clickLogin();
    ASSERT_TRUE(waitForTradeRequests(3));
    EXPECT_EQ(driver.hub().tradeSiteIndex(), 0);
    driver.clock().advance(TradeSession::kDefaultTimeoutSeconds);
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(driver.alerts().shown()[0].message, "接收应答超时或网络已断开");
    EXPECT_TRUE(panel().doneButton->isEnabled());
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    afterAlert();
    EXPECT_EQ(focused(), "password");

    gate->open();
    driver.alerts().clear();
    // With more than one site the picture stays, and so does the code typed for it.
    EXPECT_FALSE(panel().yz_Text->stringValue().empty());
    panel().yz_Text->setStringValue({});
    AppDriver::type(panel().password_Text, "123456");
    AppDriver::type(panel().yz_Text, shownCode());
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_TRUE(driver.alerts().shown().empty());
    EXPECT_EQ(driver.hub().tradeSiteIndex(), 1);
    EXPECT_GE(driver.tradeBroker().connectionsAccepted(), 2u);
}

// A trade site where nothing listens: the attempt ends (at the latest on the app clock), the next
// attempt takes the second site; when every site has failed in turn, the user hears it.
TEST_F(TradeLoginTest, ADeadSiteMovesOnToTheNextAndAFullRoundIsTold) {
    const std::uint16_t dead = deadPort();
    auto failOnce = [&] {
        fill("880012", "123456");
        clickLogin();
        endTheAttempt();
        ASSERT_TRUE(waitForEnabledPanel());
        AppDriver::settle();
    };
    launch({dead, driver.tradeBroker().port()});
    failOnce();
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    EXPECT_EQ(driver.app().window(), nullptr);
    driver.alerts().clear();
    fill("880012", "123456");
    clickLogin();
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(driver.hub().tradeSiteIndex(), 1);

    // Two dead sites: the second failure completes the round.
    gate->open();
    launch({dead, dead});
    driver.alerts().clear();
    failOnce();
    auto roundTold = [&] {
        const auto& shown = driver.alerts().shown();
        return std::any_of(shown.begin(), shown.end(), [](const ui::Alert& a) {
            return a.message == "连接交易服务器失败,请检查网络环境!";
        });
    };
    EXPECT_FALSE(roundTold());
    failOnce();
    EXPECT_TRUE(roundTold());
}

// The broker is down and only one site is listed: the attempt ends with the panel usable again.
TEST_F(TradeLoginTest, BrokerDownEndsTheAttempt) {
    launch();
    driver.tradeBroker().stop();
    fill("880012", "123456");
    clickLogin();
    endTheAttempt();
    ASSERT_TRUE(waitForEnabledPanel());
    ASSERT_TRUE(waitForAlert());
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    EXPECT_EQ(driver.app().window(), nullptr);
    EXPECT_TRUE(panel().password_Text->stringValue().empty());
    EXPECT_TRUE(driver.hub().inputSave.GetJymmString().empty());
}

// From the main window the login hands over to the delegate's afterLogin: the login window closes
// and no quote start-up runs again.
TEST_F(TradeLoginTest, ALoginFromTheMainWindowClosesTheLoginWindow) {
    launch();
    AppDriver::click(AppDriver::control(loginWindow(), "独立行情"));
    ASSERT_TRUE(waitForMainWindow());
    // The main window's pages ask for their first data.
    AppDriver::settle();
    const std::size_t quoteRequests = driver.quoteBroker().requests().size();
    driver.app().showLogin();
    AppDriver::settle();
    EXPECT_TRUE(panel().loginType);
    EXPECT_TRUE(driver.app().loginWin()->isVisible());
    fill("880012", "123456");
    clickLogin();
    ASSERT_TRUE(runMainLoopUntil([&] { return !driver.app().loginWin()->isVisible(); }, 120));
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
    EXPECT_EQ(tradeRequestIndexes(), (std::vector<int>{98, 99, 1, 2}));
    AppDriver::settle();
    // No second quote start-up: the quote pages may only refresh what they show.
    const std::vector<simbroker::QuoteRequestRecord> requests = driver.quoteBroker().requests();
    for (std::size_t i = quoteRequests; i < requests.size(); ++i) {
        EXPECT_TRUE(requests[i].command == 4603 || requests[i].command == 4604) << requests[i].command;
    }
    EXPECT_FALSE(driver.app().inLoginModalSession());
    EXPECT_EQ(driver.quits(), 0);
}

}  // namespace
