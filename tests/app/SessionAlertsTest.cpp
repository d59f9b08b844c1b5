// The trade session's alerts and what becomes of them as it is lost and brought back. A query
// refused with "-101" while the session is being brought back opens its notice; the user leaves it
// open (as one does when the answer is elsewhere) while the session ends or its relogin concludes,
// however that comes about: the notice stays until the user answers it, and its answer sends
// nothing, to the old session or to a new one.

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/EUBottom.h"
#include "app/EULogin.h"
#include "app/EUMainView.h"
#include "app/LoginWindowController.h"
#include "app/MyWindowController.h"
#include "config/ClientInfo.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/NetFixtures.h"
#include "tests/app/ReplyGate.h"
#include "tests/support/RunMainLoop.h"
#include "trade/ETradeComm.h"
#include "trade/NSReconnObject.h"
#include "views/trade/ETradeBodyView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradePasswordView.h"
#include "views/trade/ETradeUserInfoView.h"
#include "views/trade/ETradeWTView.h"

namespace {

using simbroker::TradeRequestRecord;

constexpr const char* kWaitingForRelogin = "错误信息:-101,正在等待交易服务器登录应答";
// The funds page's queries: the positions (from their first row), then the funds.
constexpr int kPositionsRequest = 6 + ETradeUserInfoView::kRefresh;
constexpr int kFundsRequest = ETradeUserInfoView::kFundsRequest;

class SessionAlertsTest : public ::testing::Test {
protected:
    // The broker's thread may wait at the gate: let it go before the broker stops.
    ~SessionAlertsTest() override { gate->open(); }

    void SetUp() override { launch(); }
    // The app with its quotes, not logged in to trading.
    void launch() {
        AppDriver::Options options;
        options.transport = &transport;
        driver.launch(options);
        ASSERT_TRUE(openQuotesAlone(driver));
    }

    // The app again for the next row of a table, with a gate of its own.
    void launchAgain() {
        gate->open();
        gate = std::make_shared<ReplyGate>();
        launch();
    }

    // Logged in with the demo account on the listed sites (each the broker's listener).
    void logIn(std::size_t sites) { logIn(std::vector<std::uint16_t>(sites, driver.tradeBroker().port())); }
    // Logged in on the first of the sites at these ports, with the page the panel opens with answered:
    // what a test does next is the customer's own.
    void logIn(const std::vector<std::uint16_t>& ports) {
        listSites(ports);
        ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
        ETradeComm& comm = driver.hub().tradeComm();
        ASSERT_TRUE(turnUntil([&] {
            TradePage* page = panel().bodyView().userInfo();
            return seen(kFundsRequest) && page != nullptr && page->IsCanQueryOther() &&
                   comm.queuedRequests() == 0 && !comm.isRequestInFlight();
        }));
        AppDriver::settle();
        driver.alerts().clear();
        driver.alerts().keepOpen(true);
    }
    // The trade sites at these ports, the first current.
    void listSites(const std::vector<std::uint16_t>& ports) {
        ClientInfo& client = *driver.hub().clientinfos();
        std::vector<TradeSite> list;
        for (std::size_t i = 0; i < ports.size(); ++i) {
            TradeSite site;
            site.setSname("演示交易主站" + std::to_string(i + 1));
            site.setIp(std::string("127.0.0.1"));
            site.setNport(ports[i]);
            list.push_back(site);
        }
        client.localjysites().setTradesites(list);
        client.localjysites().setBfindbest(false);
        client.localjysites().setNlastindex(0);
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    bool seen(int reqIndex) {
        for (const TradeRequestRecord& r : driver.tradeBroker().requests()) {
            if (r.reqIndex == reqIndex) {
                return true;
            }
        }
        return false;
    }
    static bool startsWith(const ui::Alert& alert, const std::string& text) {
        return alert.message.starts_with(text);
    }
    std::vector<std::string> open() {
        std::vector<std::string> texts;
        for (const ui::Alert& alert : driver.alerts().openAlerts()) {
            texts.push_back(alert.message);
        }
        return texts;
    }
    bool openAlert(const std::string& text) {
        for (const ui::Alert& alert : driver.alerts().openAlerts()) {
            if (startsWith(alert, text)) {
                return true;
            }
        }
        return false;
    }
    bool closed(const std::string& text) {
        for (const ui::Alert& alert : driver.alerts().closedAlerts()) {
            if (startsWith(alert, text)) {
                return true;
            }
        }
        return false;
    }

    // The session is lost (the connection starts to bring it back) and its
    // relogin waits for the answer to its key offer; meanwhile the user refreshes the query page,
    // which is refused with "-101", whose alert the user leaves open.
    void reconnectWithTheAlertOpen() {
        driver.tradeBroker().clearRequests();
        driver.tradeBroker().setRequestObserver([gate = gate](const TradeRequestRecord& r) {
            if (r.reqIndex == 98) {
                gate->pass();
            }
        });
        driver.hub().tradeComm().reconnect();
        ASSERT_TRUE(driver.hub().tradeComm().breloginflag.load());
        // The controller's first attempt follows half a second later.
        driver.clock().advance(0.5);
        ASSERT_TRUE(runMainLoopUntil([&] { return seen(98); }, 120));
        AppDriver::click(AppDriver::control(view().tradeView()->view(), "刷新"));
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                for (const ui::Alert& alert : driver.alerts().shown()) {
                    if (startsWith(alert, kWaitingForRelogin)) {
                        return true;
                    }
                }
                return false;
            },
            120));
        AppDriver::settle();
        ASSERT_TRUE(openAlert(kWaitingForRelogin)) << "the alert was answered at once, not left open";
    }

    // The user answers the notices left open, the refused query's among them (and what the
    // reconnection told meanwhile): they go, and nothing goes to the broker for them.
    void answerTheNoticeAndSeeNothingSent() {
        const auto alerts = driver.alerts().openAlerts();
        ASSERT_TRUE(openAlert(kWaitingForRelogin)) << testing::PrintToString(open());
        for (const ui::Alert& alert : alerts) {
            EXPECT_EQ(alert.buttons.size(), 1u) << alert.message;
        }
        EXPECT_FALSE(closed(kWaitingForRelogin));
        // What the session asks by itself once it is back (the page's query again) has reached the
        // broker first.
        ETradeComm& comm = driver.hub().tradeComm();
        ASSERT_TRUE(turnUntil([&] {
            TradePage* page = driver.hub().tradeLoginFlag() && view().tradeView() != nullptr
                                  ? panel().bodyView().userInfo()
                                  : nullptr;
            return (page == nullptr || page->IsCanQueryOther()) && comm.queuedRequests() == 0 &&
                   !comm.isRequestInFlight();
        }));
        AppDriver::settle();
        const std::size_t before = driver.tradeBroker().requests().size();
        for (std::size_t i = 0; i < alerts.size(); ++i) {
            driver.alerts().answerOpen(0, ui::AlertDefault);
            AppDriver::settle();
        }
        EXPECT_TRUE(open().empty()) << testing::PrintToString(open());
        const auto requests = driver.tradeBroker().requests();
        for (std::size_t i = before; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].reqIndex, 0) << "sent after the notice was answered";
        }
    }

    // The "连接确认" dialog, once the relogin on the first site has failed (its key offer refused).
    void failTheFirstSite() {
        driver.tradeBroker().setKeyOfferFault(simbroker::KeyOfferFault::TypeTooLarge);
        gate->open();
        // The controller's steps run on the app's clock, each on the next turn.
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return openAlert("连接交易服务器失败,是否连接下一个交易服务器");
            },
            120))
            << testing::PrintToString(open());
        driver.tradeBroker().setKeyOfferFault(simbroker::KeyOfferFault::None);
    }
    void answerTheDialog(int answer) {
        const auto alerts = driver.alerts().openAlerts();
        for (std::size_t i = 0; i < alerts.size(); ++i) {
            if (alerts[i].title == NSReconnObject::kChoiceTitle) {
                driver.alerts().answerOpen(i, answer);
                return;
            }
        }
        ADD_FAILURE() << "no dialog open";
    }

    // Runs the loop, the app's clock turning (the controller's steps run on it), until `done`.
    bool turnUntil(const std::function<bool()>& done, double hangSeconds = 120) {
        return runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return done();
            },
            hangSeconds);
    }
    std::string offerOf(std::size_t site, std::uint16_t port) {
        return "连接交易服务器失败,是否连接下一个交易服务器:演示交易主站" + std::to_string(site) +
               "(127.0.0.1:" + std::to_string(port) + ")?";
    }
    int shownCount(const std::string& text) {
        int n = 0;
        for (const ui::Alert& alert : driver.alerts().shown()) {
            n += startsWith(alert, text) ? 1 : 0;
        }
        return n;
    }
    ETradeMainView& panel() {
        auto* panel = dynamic_cast<ETradeMainView*>(&view().tradeView()->view());
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    // The broker goes down under the session, the relogin on the main site fails at once and
    // "连接确认" offers the backup; the user answers 否.
    void stopTheBrokerAndDecline(std::uint16_t backup) {
        ETradeComm& comm = driver.hub().tradeComm();
        driver.tradeBroker().stop();
        ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
        driver.clock().advance(0.5);
        ASSERT_TRUE(turnUntil([&] { return openAlert(offerOf(2, backup)); }))
            << testing::PrintToString(open());
        answerTheDialog(ui::AlertAlternate);
        ASSERT_TRUE(turnUntil([&] { return !comm.breloginflag.load(); }));
    }
    // Time passes on the app's clock in half seconds; each connection attempt it starts meanwhile
    // (a quiet try) ends before the clock moves on.
    void letTimePass(double seconds, const std::function<bool()>& until = {}) {
        for (double t = 0; t < seconds && !(until && until()); t += 0.5) {
            driver.clock().advance(0.5);
            // The panel goes with a refused relogin.
            ASSERT_TRUE(turnUntil([&] {
                return view().tradeView() == nullptr || !panel().reconObject().session().isLoggingIn();
            }));
            AppDriver::settle();
        }
    }
    std::size_t reloginsSeen() {
        std::size_t n = 0;
        for (const TradeRequestRecord& r : driver.tradeBroker().requests()) {
            n += r.reqIndex == 1 ? 1 : 0;
        }
        return n;
    }
    int questions() { return shownCount("连接交易服务器失败,是否连接下一个交易服务器"); }
    std::string statusLine() {
        auto* bar = dynamic_cast<EUBottom*>(&view().euBottom()->view());
        return bar != nullptr ? bar->tips() : std::string();
    }
    // The order form on 600000, its stock looked up: its quote is asked again every 10 s.
    ETradeWTView& orderFormOn600000() {
        view().getTradeProcess("", -1, 6101, 0, -1, "");
        auto* form = dynamic_cast<ETradeWTView*>(panel().bodyView().wtView());
        EXPECT_NE(form, nullptr);
        form->maxbuysellLabel().setStringValue("");
        QTest::keyClicks(&form->gpcodeText(), "600000");
        EXPECT_TRUE(turnUntil([&] { return !form->maxbuysellLabel().stringValue().empty(); }));
        return *form;
    }

    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    // The connection's clock, which a test moves on past a request's time-out.
    ShiftedTransport transport;
    AppDriver driver;
};

TEST_F(SessionAlertsTest, TheRefusedRequestsAlertStaysWhenTheReloginSucceeds) {
    logIn(1);
    reconnectWithTheAlertOpen();
    gate->open();
    ASSERT_TRUE(runMainLoopUntil([&] { return !driver.hub().tradeComm().breloginflag.load(); }, 120));
    AppDriver::settle();
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
    answerTheNoticeAndSeeNothingSent();
}

// The broker refuses the relogin with "F": the session ends, and the notice stays; the login window
// opens once it is answered (which sends nothing), and a login as another account follows.
TEST_F(SessionAlertsTest, TheRefusedRequestsAlertStaysOverTheLoginWindowAfterARefusedRelogin) {
    logIn(1);
    reconnectWithTheAlertOpen();
    driver.tradeBroker().setResponder([this](const TradeRequestRecord& r) {
        return r.reqIndex == 1 ? std::string("F|1003|会话已失效,请重新登录|") : driver.backOffice().answer(r);
    });
    gate->open();
    ASSERT_TRUE(runMainLoopUntil([&] { return !driver.hub().tradeComm().breloginflag.load(); }, 120));
    driver.clock().advance(0);
    AppDriver::settle();
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    answerTheNoticeAndSeeNothingSent();
    // The switch to the login window follows on the next turn.
    ASSERT_TRUE(runMainLoopUntil([&] { return driver.app().loginWin()->isVisible(); }, 120));
    // The login window says why it opened, whatever field the focus lands in.
    AppDriver::settle();
    EULogin& login = *driver.app().loginWindowsController()->mainView();
    EXPECT_EQ(login.showTips->stringValue(), "交易断线重连后登录失败:会话已失效,请重新登录");
    login.getFocus(EULogin::kAccountTag);
    EXPECT_EQ(login.showTips->stringValue(), "交易断线重连后登录失败:会话已失效,请重新登录");

    driver.backOffice().attach(driver.tradeBroker());
    driver.alerts().keepOpen(false);
    driver.app().closeLogin();
    AppDriver::settle();
    ASSERT_TRUE(logInFromMainWindow(driver, "990001", "654321"));
    EXPECT_TRUE(open().empty()) << testing::PrintToString(open());
    EXPECT_EQ(driver.hub().clientinfos()->GetZjzh(), "990001");
}

// The broker goes down: each refused site is known at once (no watchdog runs here, so a wait for it
// never ends), "否" ends the reconnection, and with the broker back the next request's relogin goes to
// the main site, not to the dead site tried last. The page on show, whose query was refused meanwhile,
// asks again once the session is back, and shows its rows.
TEST_F(SessionAlertsTest, TheBrokerDownEachRefusedSiteFailsAtOnceAndTheNextReloginStartsAtTheMainSite) {
    RefusingPort backup1;
    RefusingPort backup2;
    logIn({driver.tradeBroker().port(), backup1.port(), backup2.port()});
    ETradeComm& comm = driver.hub().tradeComm();
    driver.tradeBroker().stop();
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
    driver.clock().advance(0.5);
    ASSERT_TRUE(turnUntil([&] { return openAlert(offerOf(2, backup1.port())); }))
        << testing::PrintToString(open());
    answerTheDialog(ui::AlertDefault);
    ASSERT_TRUE(turnUntil([&] { return openAlert(offerOf(3, backup2.port())); }))
        << testing::PrintToString(open());
    answerTheDialog(ui::AlertAlternate);
    ASSERT_TRUE(turnUntil([&] { return !comm.breloginflag.load(); }));
    EXPECT_EQ(driver.hub().tradeSiteIndex(), 0);
    EXPECT_TRUE(comm.bneedreloginflag);

    ASSERT_TRUE(driver.restartTradeBroker());
    driver.tradeBroker().clearRequests();
    driver.alerts().clear();
    driver.alerts().keepOpen(false);
    AppDriver::click(AppDriver::control(view().tradeView()->view(), "刷新"));
    driver.clock().advance(ETradeMainView::kRefreshDelaySeconds);
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
    driver.clock().advance(0.5);
    ASSERT_TRUE(turnUntil([&] { return seen(1) && !comm.breloginflag.load(); }))
        << testing::PrintToString(open());
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
    ASSERT_TRUE(turnUntil([&] { return comm.queuedRequests() == 0 && !comm.isRequestInFlight(); }));
    AppDriver::settle();
    std::vector<int> asked;
    for (const TradeRequestRecord& r : driver.tradeBroker().requests()) {
        asked.push_back(r.reqIndex);
    }
    ASSERT_GE(asked.size(), 4u) << testing::PrintToString(asked);
    EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + 3), (std::vector<int>{98, 99, 1}));
    EXPECT_EQ(driver.alertTexts(), std::vector<std::string>{"交易断线重连成功,请继续操作！"});
    auto* page = dynamic_cast<ETradeUserInfoView*>(panel().bodyView().userInfo());
    ASSERT_NE(page, nullptr);
    EXPECT_GT(page->rowCount(), 0u);
}

// One garbled answer after the login resets the link; the relogin's key offer is garbled too. The
// site works: it is tried again quietly, and the one alert is the refused query's, which stays.
TEST_F(SessionAlertsTest, AGarbledAnswerDuringTheReloginTriesTheSiteAgainQuietly) {
    RefusingPort backup;
    logIn({driver.tradeBroker().port(), backup.port()});
    ETradeComm& comm = driver.hub().tradeComm();
    driver.tradeBroker().clearRequests();
    auto garbled = std::make_shared<std::atomic<int>>(0);
    driver.tradeBroker().setRequestObserver(
        [&broker = driver.tradeBroker(), garbled](const TradeRequestRecord& r) {
            const bool query = r.reqIndex != 0 && r.reqIndex != 1 && r.reqIndex != 98 && r.reqIndex != 99;
            if ((query && *garbled == 0) || (r.reqIndex == 98 && *garbled == 1)) {
                ++*garbled;
                broker.injectFault(simbroker::TradeFault::Garbage);
            }
        });
    AppDriver::click(AppDriver::control(view().tradeView()->view(), "刷新"));
    driver.clock().advance(ETradeMainView::kRefreshDelaySeconds);
    const auto state = [&] {
        std::string t = std::to_string(garbled->load()) + ":";
        for (const TradeRequestRecord& r : driver.tradeBroker().requests()) {
            t += " " + std::to_string(r.reqIndex);
        }
        return t + " shown " + testing::PrintToString(driver.alertTexts());
    };
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120)) << state();
    driver.clock().advance(0.5);
    ASSERT_TRUE(turnUntil([&] { return seen(1) && !comm.breloginflag.load(); })) << state();
    AppDriver::settle();
    EXPECT_EQ(garbled->load(), 2);
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
    int offers = 0;
    for (const TradeRequestRecord& r : driver.tradeBroker().requests()) {
        offers += r.reqIndex == 98 ? 1 : 0;
    }
    EXPECT_EQ(offers, 2);
    EXPECT_EQ(driver.alertTexts(), std::vector<std::string>{"错误信息:-104,应答包处理失败"});
    // It tells of an answer, not of the link: the relogin's end leaves it up until it is answered.
    EXPECT_EQ(open(), std::vector<std::string>{"错误信息:-104,应答包处理失败"});
}

// One 刷新 of the funds page while the relogin waits: the positions and the funds it asks for are both
// refused, and the user is told once.
TEST_F(SessionAlertsTest, ARefreshDuringTheReloginIsToldOnce) {
    logIn(1);
    reconnectWithTheAlertOpen();
    AppDriver::settle();
    EXPECT_EQ(shownCount(kWaitingForRelogin), 1) << testing::PrintToString(driver.alertTexts());
}

// The broker answers both queries of one 刷新 of the funds page (positions, then funds) with framed
// replies of random bytes: one failure of the refresh, one alert.
TEST_F(SessionAlertsTest, ARefreshWhoseAnswersCannotBeReadIsToldOnce) {
    logIn(1);
    driver.tradeBroker().clearRequests();
    auto spoiled = std::make_shared<std::atomic<int>>(0);
    driver.tradeBroker().setRequestObserver(
        [&broker = driver.tradeBroker(), spoiled](const TradeRequestRecord& r) {
            if (r.reqIndex != 0 && *spoiled < 2) {
                ++*spoiled;
                broker.injectFault(simbroker::TradeFault::RandomBody);
            }
        });
    AppDriver::click(AppDriver::control(view().tradeView()->view(), "刷新"));
    driver.clock().advance(ETradeMainView::kRefreshDelaySeconds);
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            return *spoiled == 2 && driver.hub().tradeComm().queuedRequests() == 0 &&
                   !driver.hub().tradeComm().isRequestInFlight();
        },
        120));
    AppDriver::settle();
    EXPECT_EQ(shownCount("错误信息:-104,"), 1) << testing::PrintToString(driver.alertTexts());
    EXPECT_EQ(driver.alertTexts().size(), 1u) << testing::PrintToString(driver.alertTexts());
}

// The user leaves trading from the panel while the relogin runs.
TEST_F(SessionAlertsTest, TheRefusedRequestsAlertStaysWhenTheUserLeavesTrading) {
    logIn(1);
    reconnectWithTheAlertOpen();
    view().closeButtonClick();
    AppDriver::settle();
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    answerTheNoticeAndSeeNothingSent();
}

// The relogin fails on the first site and "连接确认" offers the next one: "退出交易" ends the session,
// "否" ends the reconnection, "是" goes on and the relogin on the second site concludes it. The
// question closes with its answer; the notice told while the reconnection ran stays until answered.
TEST_F(SessionAlertsTest, TheNoticeOfAReconnectionStaysWhateverTheConnectionDialogIsAnswered) {
    const struct {
        const char* name;
        int answer;  // the presenter's answer: 是, 否, 退出交易
        bool loggedIn;
    } rows[] = {
        {"退出交易", ui::AlertOther, false},
        {"否", ui::AlertAlternate, true},
        {"是", ui::AlertDefault, true},
    };
    bool first = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!first) {
            launchAgain();
        }
        first = false;
        logIn(2);
        reconnectWithTheAlertOpen();
        failTheFirstSite();
        EXPECT_TRUE(openAlert(kWaitingForRelogin));
        // The user had typed into the panel before the connection went.
        QWidget* typedInto = nullptr;
        for (QWidget* child : view().tradeView()->view().findChildren<QWidget*>()) {
            if (typedInto == nullptr && child->isVisible() && child->focusPolicy() & Qt::ClickFocus) {
                typedInto = child;
            }
        }
        ASSERT_NE(typedInto, nullptr);
        typedInto->setFocus();
        answerTheDialog(row.answer);
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return !driver.hub().tradeComm().breloginflag.load();
            },
            120));
        AppDriver::settle();
        EXPECT_EQ(driver.hub().tradeLoginFlag(), row.loggedIn);
        answerTheNoticeAndSeeNothingSent();
        if (!row.loggedIn) {
            // With the panel gone the page takes the keys again: F2 opens the login window.
            QWidget* focus = driver.app().window()->focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(focus == view().currView() || view().currView()->isAncestorOf(focus));
            AppDriver::pressKey(focus, ui::key::F2);
            EXPECT_TRUE(driver.app().loginWin() != nullptr && driver.app().loginWin()->isVisible());
        }
    }
}

// 否 to "连接确认" with the broker down and the order form open: two minutes pass (the form's quote
// repeat, the heartbeat, the quiet tries with their growing pauses) and nothing asks again; the
// status line counts down to the next try. The user's 刷新 asks again, and so does an order, which
// is told as not sent.
TEST_F(SessionAlertsTest, AfterNoNothingAsksAgainByItselfOnlyARequestOfTheUserDoes) {
    RefusingPort backup;
    logIn({driver.tradeBroker().port(), backup.port()});
    ETradeWTView& form = orderFormOn600000();
    ETradeComm& comm = driver.hub().tradeComm();
    stopTheBrokerAndDecline(backup.port());
    ASSERT_EQ(questions(), 1);
    EXPECT_EQ(statusLine(), "交易连接已断开,5秒后重新连接");

    int tries = 0;
    bool trying = false;
    for (int i = 0; i < 4 * 60; ++i) {
        letTimePass(0.5);
        const bool now =
            statusLine() == NSReconnObject::kQuietTryText || panel().reconObject().quietSecondsLeft() == 0;
        tries += now && !trying ? 1 : 0;
        trying = now;
    }
    EXPECT_EQ(questions(), 1) << testing::PrintToString(driver.alertTexts());
    // Tries after 5, 10, 20, 40 and 60 s (at most one a minute from then on).
    EXPECT_GE(tries, 4);
    EXPECT_LE(tries, 6);
    EXPECT_TRUE(statusLine().starts_with("交易连接已断开,")) << statusLine();
    EXPECT_TRUE(comm.bneedreloginflag);
    EXPECT_TRUE(driver.hub().tradeLoginFlag());

    // 刷新: the user asks the server, and hears of the failed site again.
    AppDriver::click(panel().refreshButton);
    driver.clock().advance(ETradeMainView::kRefreshDelaySeconds);
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
    driver.clock().advance(0.5);
    ASSERT_TRUE(turnUntil([&] { return questions() == 2; })) << testing::PrintToString(driver.alertTexts());
    answerTheDialog(ui::AlertAlternate);
    ASSERT_TRUE(turnUntil([&] { return !comm.breloginflag.load(); }));
    letTimePass(30);
    EXPECT_EQ(questions(), 2);

    // An order: confirmed, it cannot go; the user is told so, and asked again.
    form.gpnumText().setStringValue("100");
    driver.alerts().answerNext(ui::AlertDefault);
    form.doneButton().performClick();
    ASSERT_TRUE(turnUntil([&] { return shownCount("交易连接已断开,委托未发送!") == 1; }))
        << testing::PrintToString(driver.alertTexts());
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
    driver.clock().advance(0.5);
    ASSERT_TRUE(turnUntil([&] { return questions() == 3; })) << testing::PrintToString(driver.alertTexts());
}

// 刷新 while the session is away after 否, on the positions page (which asks for the positions, then
// for the funds) and on the order form (whose stock's quote comes again, and with it the quantity
// it asks the server for): one press, one window. During the count-down the press asks the question
// again and nothing else; during a quiet try that waits for the site's answer it says that it
// waits, and no count of seconds that a window left open could not keep true.
TEST_F(SessionAlertsTest, RefreshWhileTheSessionIsAwayOpensOneWindowWithNoStaleCount) {
    enum class Page { Positions, OrderForm };
    const struct {
        const char* name;
        Page page;
        bool quietTry;
        const char* window;
    } rows[] = {
        {"the positions, during the count-down", Page::Positions, false,
         "连接交易服务器失败,是否连接下一个交易服务器"},
        {"the order form, during the count-down", Page::OrderForm, false,
         "连接交易服务器失败,是否连接下一个交易服务器"},
        {"the positions, during a quiet try", Page::Positions, true, kWaitingForRelogin},
        {"the order form, during a quiet try", Page::OrderForm, true, kWaitingForRelogin},
    };
    bool first = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!first) {
            // The last row stopped the broker.
            ASSERT_TRUE(driver.restartTradeBroker());
            launchAgain();
        }
        first = false;
        RefusingPort backup;
        logIn({driver.tradeBroker().port(), backup.port()});
        if (row.page == Page::Positions) {
            AppDriver::click(panel().chicangButton);
            AppDriver::settle();
        } else {
            orderFormOn600000();
        }
        ETradeComm& comm = driver.hub().tradeComm();
        stopTheBrokerAndDecline(backup.port());
        ASSERT_EQ(statusLine(), "交易连接已断开,5秒后重新连接");
        if (row.quietTry) {
            // The broker is back, and holds its answer to the quiet try's key offer.
            ASSERT_TRUE(driver.restartTradeBroker());
            driver.tradeBroker().clearRequests();
            driver.tradeBroker().setRequestObserver([gate = gate](const TradeRequestRecord& r) {
                if (r.reqIndex == 98) {
                    gate->pass();
                }
            });
            for (int i = 0; i < 40 && !seen(98); ++i) {
                driver.clock().advance(0.5);
                ASSERT_TRUE(
                    turnUntil([&] { return seen(98) || !panel().reconObject().session().isLoggingIn(); }));
            }
            ASSERT_TRUE(seen(98));
            ASSERT_EQ(statusLine(), NSReconnObject::kQuietTryText);
        }
        const std::size_t before = driver.alerts().shown().size();
        AppDriver::click(panel().refreshButton);
        driver.clock().advance(ETradeMainView::kRefreshDelaySeconds);
        if (row.quietTry) {
            ASSERT_TRUE(turnUntil([&] { return shownCount(row.window) == 1; }))
                << testing::PrintToString(driver.alertTexts());
        } else {
            ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
            driver.clock().advance(0.5);
            ASSERT_TRUE(turnUntil([&] { return questions() == 2; }))
                << testing::PrintToString(driver.alertTexts());
        }
        // Whatever else the press brings comes meanwhile.
        for (int i = 0; i < 4; ++i) {
            driver.clock().advance(0);
            AppDriver::settle();
        }
        const auto shown = driver.alerts().shown();
        std::vector<std::string> opened;
        for (std::size_t i = before; i < shown.size(); ++i) {
            opened.push_back(shown[i].message);
        }
        ASSERT_EQ(opened.size(), 1u) << testing::PrintToString(opened);
        EXPECT_TRUE(opened[0].starts_with(row.window)) << opened[0];
        EXPECT_EQ(opened[0].find("秒后"), std::string::npos) << opened[0];
        if (!row.quietTry) {
            answerTheDialog(ui::AlertAlternate);
            ASSERT_TRUE(turnUntil([&] { return !comm.breloginflag.load(); }));
        }
        driver.tradeBroker().setRequestObserver({});
        gate->open();
    }
}

// After 否 the quiet tries go on until the broker is back: the session comes back and says so, or
// the broker refuses the relogin and the login window opens saying why. Either way nothing asked
// in between.
TEST_F(SessionAlertsTest, TheQuietTriesEndWithTheSessionBackOrTheLoginWindowSayingWhy) {
    const struct {
        const char* name;
        bool refused;
    } rows[] = {{"the session back", false}, {"the relogin refused", true}};
    bool first = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!first) {
            driver.launch();
            ASSERT_TRUE(openQuotesAlone(driver));
        }
        first = false;
        RefusingPort backup;
        logIn({driver.tradeBroker().port(), backup.port()});
        stopTheBrokerAndDecline(backup.port());
        letTimePass(12);
        ASSERT_TRUE(driver.restartTradeBroker());
        if (row.refused) {
            driver.tradeBroker().setResponder([this](const TradeRequestRecord& r) {
                return r.reqIndex == 1 ? std::string("F|1003|重登录凭证无效|")
                                       : driver.backOffice().answer(r);
            });
        }
        const auto over = [&] {
            return row.refused ? driver.app().loginWin()->isVisible()
                               : driver.hub().tradeLoginFlag() && !driver.hub().tradeComm().sessionAway();
        };
        letTimePass(90, over);
        ASSERT_TRUE(over());
        AppDriver::settle();
        EXPECT_EQ(questions(), 1) << testing::PrintToString(driver.alertTexts());
        EXPECT_FALSE(statusLine().starts_with("交易连接已断开")) << statusLine();
        if (row.refused) {
            EXPECT_FALSE(driver.hub().tradeLoginFlag());
            EULogin& login = *driver.app().loginWindowsController()->mainView();
            EXPECT_EQ(login.showTips->stringValue(), "交易断线重连后登录失败:重登录凭证无效");
            driver.backOffice().attach(driver.tradeBroker());
            driver.app().closeLogin();
            AppDriver::settle();
        } else {
            EXPECT_EQ(shownCount("交易断线重连成功,请继续操作！"), 1)
                << testing::PrintToString(driver.alertTexts());
        }
    }
}

// A request the server refuses for its session leaves an order queued behind it to wait for the
// relogin. That relogin's question is answered 否: the order fails then, and the user hears once that
// it was not sent; when a quiet try brings the session back, it does not go out by itself.
TEST_F(SessionAlertsTest, AnOrderQueuedForTheReloginFailsWhenTheQuestionIsAnsweredNo) {
    RefusingPort backup;
    logIn({driver.tradeBroker().port(), backup.port()});
    ETradeWTView& form = orderFormOn600000();
    ETradeComm& comm = driver.hub().tradeComm();
    simbroker::TradeListener& broker = driver.tradeBroker();
    // The form's next quote request is held at the broker, then refused for its session.
    std::atomic<bool> armed{true};
    std::atomic<bool> held{false};
    broker.setRequestObserver([&broker, &armed, &held, gate = gate](const TradeRequestRecord&) {
        if (armed.exchange(false)) {
            held = true;
            gate->pass();
            broker.injectFault(simbroker::TradeFault::SessionInvalid);
        }
    });
    driver.clock().advance(ETradeBodyView::kQuoteRepeatSeconds);
    ASSERT_TRUE(turnUntil([&] { return held.load(); }));
    // The order, confirmed, waits behind it.
    form.gpnumText().setStringValue("100");
    driver.alerts().answerNext(ui::AlertDefault);
    form.doneButton().performClick();
    ASSERT_TRUE(turnUntil([&] { return comm.queuedRequests() == 2; }));
    const std::size_t mark = broker.requests().size();
    gate->release();
    // The refusal starts the relogin; the broker goes down before it tries, and 否 is the answer.
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
    broker.setRequestObserver({});
    broker.stop();
    driver.clock().advance(0.5);
    ASSERT_TRUE(turnUntil([&] { return openAlert(offerOf(2, backup.port())); }))
        << testing::PrintToString(open());
    answerTheDialog(ui::AlertAlternate);
    ASSERT_TRUE(turnUntil([&] { return shownCount("交易连接已断开,委托未发送!") == 1; }))
        << testing::PrintToString(driver.alertTexts());
    EXPECT_EQ(comm.queuedRequests(), 0u);
    EXPECT_EQ(statusLine(), "交易连接已断开,5秒后重新连接");

    ASSERT_TRUE(driver.restartTradeBroker());
    driver.backOffice().attach(broker);
    letTimePass(12, [&] { return driver.hub().tradeLoginFlag() && !comm.sessionAway(); });
    ASSERT_TRUE(driver.hub().tradeLoginFlag() && !comm.sessionAway());
    ASSERT_TRUE(turnUntil([&] { return !comm.isRequestInFlight() && comm.queuedRequests() == 0; }));
    const auto requests = broker.requests();
    for (std::size_t i = mark; i < requests.size(); ++i) {
        EXPECT_NE(requests[i].reqIndex, 9) << "the order went out by itself";
    }
    EXPECT_EQ(shownCount("交易连接已断开,委托未发送!"), 1);
    EXPECT_EQ(questions(), 1) << testing::PrintToString(driver.alertTexts());
}

// The broker comes back after a drop but never answers the relogin (request 1): the site
// connected, so the question offers the next site because this one did not answer, not because it
// could not be reached.
TEST_F(SessionAlertsTest, ASiteThatNeverAnswersTheReloginIsSaidNotToHaveAnswered) {
    RefusingPort backup;
    logIn({driver.tradeBroker().port(), backup.port()});
    ETradeComm& comm = driver.hub().tradeComm();
    simbroker::TradeListener& broker = driver.tradeBroker();
    ASSERT_TRUE(driver.restartTradeBroker());
    broker.setRequestObserver([&broker](const TradeRequestRecord& r) {
        if (r.reqIndex == 1) {
            broker.injectFault(simbroker::TradeFault::NoReply);
        }
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
    driver.clock().advance(0.5);  // the controller's first attempt
    const std::string question =
        "交易服务器未应答,是否连接下一个交易服务器:演示交易主站2(127.0.0.1:" + std::to_string(backup.port()) +
        ")?";
    // Each relogin request waits until the connection's watchdog finds its time-out past; the first
    // is tried again on the same site, the second ends the site.
    for (int timeouts = 0; timeouts < 2; ++timeouts) {
        const std::size_t asked = reloginsSeen();
        ASSERT_TRUE(turnUntil([&] { return reloginsSeen() > asked; }));
        transport.shift += comm.njobtimeout + 2;
        comm.watchdogTick();
    }
    ASSERT_TRUE(turnUntil([&] { return openAlert(question); }))
        << testing::PrintToString(driver.alertTexts());
    EXPECT_EQ(questions(), 0) << "said to have failed to connect";
    broker.setRequestObserver({});
}

// A confirmed order that cannot go out (the network down), or that the server refuses for its
// session: the user hears why, once, and once the connection is back nothing sends it again.
TEST_F(SessionAlertsTest, AConfirmedOrderThatIsNotTakenIsToldWhyOnceAndNotSentAgain) {
    enum class Cause { Offline, SessionRefused };
    const struct {
        const char* name;
        Cause cause;
        const char* told;
        int reached;  // the orders that reach the broker
    } rows[] = {
        {"the network down", Cause::Offline, "网络已断开,委托未发送!", 0},
        {"refused for its session", Cause::SessionRefused, "交易会话已失效,委托未被受理!", 1},
    };
    bool first = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!first) {
            launch();
        }
        first = false;
        logIn(1);
        ETradeWTView& form = orderFormOn600000();
        ETradeComm& comm = driver.hub().tradeComm();
        simbroker::TradeListener& broker = driver.tradeBroker();
        const std::size_t mark = broker.requests().size();
        if (row.cause == Cause::Offline) {
            driver.setHostReachable(false);
            ASSERT_TRUE(turnUntil([&] { return driver.hub().netStat() == 0; }));
        } else {
            broker.setRequestObserver([&broker](const TradeRequestRecord& r) {
                if (r.reqIndex == 9) {
                    broker.injectFault(simbroker::TradeFault::SessionInvalid);
                }
            });
        }
        form.gpnumText().setStringValue("100");
        driver.alerts().answerNext(ui::AlertDefault);
        form.doneButton().performClick();
        ASSERT_TRUE(turnUntil([&] { return shownCount(row.told) == 1; }))
            << testing::PrintToString(driver.alertTexts());
        broker.setRequestObserver({});
        if (row.cause == Cause::Offline) {
            driver.setHostReachable(true);
            ASSERT_TRUE(turnUntil([&] { return driver.hub().netStat() != 0; }));
        } else {
            // The refusal starts the relogin, which brings the session back.
            ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
            driver.clock().advance(0.5);
        }
        ASSERT_TRUE(turnUntil([&] {
            return driver.hub().tradeLoginFlag() && !comm.sessionAway() && !comm.isRequestInFlight() &&
                   comm.queuedRequests() == 0;
        }));
        int orders = 0;
        const auto requests = broker.requests();
        for (std::size_t i = mark; i < requests.size(); ++i) {
            orders += requests[i].reqIndex == 9 ? 1 : 0;
        }
        EXPECT_EQ(orders, row.reached);
        EXPECT_EQ(shownCount(row.told), 1);
    }
}

// After 否 the user changes the password: it cannot go, and the user is told so once; asking the
// server, the change brings the question back.
TEST_F(SessionAlertsTest, APasswordChangeAfterNoIsToldAsNotSent) {
    RefusingPort backup;
    logIn({driver.tradeBroker().port(), backup.port()});
    view().getTradeProcess("", -1, 6107, -1, -1, "");
    AppDriver::settle();
    auto* page = dynamic_cast<ETradePasswordView*>(panel().bodyView().passwordView());
    ASSERT_NE(page, nullptr);
    ETradeComm& comm = driver.hub().tradeComm();
    stopTheBrokerAndDecline(backup.port());
    page->oldPasswordText().setStringValue("123456");
    page->newPasswordText().setStringValue("654321");
    page->newPasswordConfirmText().setStringValue("654321");
    page->doneButtonClick();
    ASSERT_TRUE(turnUntil([&] { return shownCount("交易连接已断开,修改密码未发送!") == 1; }))
        << testing::PrintToString(driver.alertTexts());
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
    driver.clock().advance(0.5);
    ASSERT_TRUE(turnUntil([&] { return questions() == 2; })) << testing::PrintToString(driver.alertTexts());
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(shownCount("交易连接已断开,修改密码未发送!"), 1);
}

// The link drops under the positions query of the page the panel opens with at login (the broker
// closes the connection instead of answering), and the funds query that follows is refused while the
// session is brought back. The customer asked for neither: nothing opens an alert, the page says
// 查询失败, and it asks again once the session is back.
TEST_F(SessionAlertsTest, AQueryTheCustomerDidNotAskForFailsOnThePageAloneAndAsksAgain) {
    auto closed = std::make_shared<std::atomic<bool>>(false);
    listSites({driver.tradeBroker().port()});
    driver.tradeBroker().setRequestObserver(
        [&broker = driver.tradeBroker(), closed](const TradeRequestRecord& r) {
            if (r.reqIndex == kPositionsRequest && !closed->exchange(true)) {
                broker.injectFault(simbroker::TradeFault::Close);
            }
        });
    ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
    ETradeComm& comm = driver.hub().tradeComm();
    auto* page = dynamic_cast<ETradeUserInfoView*>(panel().bodyView().userInfo());
    ASSERT_NE(page, nullptr);
    const auto state = [&] {
        std::string t = std::string(*closed ? "closed" : "open") +
                        (comm.breloginflag.load() ? " relogin" : "") +
                        (page->IsCanQueryOther() ? "" : " busy") + " \"" +
                        page->barView().pageInfoLabel().stringValue() + "\":";
        for (const TradeRequestRecord& r : driver.tradeBroker().requests()) {
            t += " " + std::to_string(r.reqIndex);
        }
        return t + " shown " + testing::PrintToString(driver.alertTexts());
    };
    // Both queries have failed (the page's steps run on the app's clock); the relogin's first
    // attempt waits half a second on it.
    ASSERT_TRUE(turnUntil([&] {
        return *closed && comm.breloginflag.load() &&
               !page->barView().pageInfoLabel().stringValue().empty() && page->IsCanQueryOther();
    })) << state();
    AppDriver::settle();
    EXPECT_EQ(page->barView().pageInfoLabel().stringValue(), "查询失败");
    EXPECT_EQ(page->rowCount(), 0u);
    EXPECT_EQ(driver.alertTexts(), std::vector<std::string>{});

    driver.tradeBroker().clearRequests();
    driver.clock().advance(0.5);
    ASSERT_TRUE(turnUntil([&] { return seen(1) && !comm.breloginflag.load(); }));
    ASSERT_TRUE(turnUntil([&] {
        return seen(kFundsRequest) && comm.queuedRequests() == 0 && !comm.isRequestInFlight() &&
               page->IsCanQueryOther();
    }));
    AppDriver::settle();
    EXPECT_TRUE(seen(kPositionsRequest));
    EXPECT_GT(page->rowCount(), 0u);
    EXPECT_EQ(page->barView().pageInfoLabel().stringValue(), "共" + std::to_string(page->rowCount()) + "条");
    EXPECT_EQ(driver.alertTexts(), std::vector<std::string>{});
}

// The server answers the relogin that it no longer knows the session ("F|423|SESSION无效|"), to the
// key offer or to the relogin request itself. It did answer: no failed connection or lost network
// is told and no other site is offered; the login window opens, saying that the server has ended
// the session and that the customer must log in again.
TEST_F(SessionAlertsTest, AServerThatEndsTheSessionSendsTheCustomerToLogInAgain) {
    const struct {
        const char* name;
        int refused;  // the relogin's request answered SESSION无效
    } rows[] = {{"the key offer", 98}, {"the relogin request", 1}};
    bool first = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!first) {
            launchAgain();
        }
        first = false;
        logIn(2);
        ETradeComm& comm = driver.hub().tradeComm();
        driver.tradeBroker().clearRequests();
        // The query of a 刷新 finds the session gone, and so does the relogin.
        driver.tradeBroker().setRequestObserver(
            [&broker = driver.tradeBroker(), refused = row.refused](const TradeRequestRecord& r) {
                if (r.reqIndex == kPositionsRequest || r.reqIndex == refused) {
                    broker.injectFault(simbroker::TradeFault::SessionInvalid);
                }
            });
        AppDriver::click(AppDriver::control(view().tradeView()->view(), "刷新"));
        driver.clock().advance(ETradeMainView::kRefreshDelaySeconds);
        ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
        driver.clock().advance(0.5);
        ASSERT_TRUE(turnUntil([&] { return driver.app().loginWin()->isVisible(); }))
            << testing::PrintToString(driver.alertTexts());
        AppDriver::settle();
        EXPECT_TRUE(seen(row.refused));
        EXPECT_FALSE(driver.hub().tradeLoginFlag());
        EULogin& login = *driver.app().loginWindowsController()->mainView();
        EXPECT_EQ(login.showTips->stringValue(), "交易服务器已结束本次会话,请重新登录!");
        EXPECT_EQ(driver.alertTexts(), std::vector<std::string>{});
        driver.tradeBroker().setRequestObserver({});
        driver.app().closeLogin();
        AppDriver::settle();
    }
}

}  // namespace
