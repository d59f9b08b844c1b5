// What became of a request the user confirmed (an order taken or its outcome unknown, a cancel or a
// transfer taken) is told in a notice that only the user's answer ends. The broker goes down under
// the session while the notice is up, and the session ends before the user has answered it (the
// broker back refuses the relogin or no longer knows the session, 退出交易, 切换用户): the notice
// stays up, the reconnection's question and the login window wait behind it, and once it is answered
// the page that showed it acts no more, sending nothing.

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/EULogin.h"
#include "app/EUMainView.h"
#include "app/FuncMenus.h"
#include "app/LoginWindowController.h"
#include "app/MyWindowController.h"
#include "config/ClientInfo.h"
#include "platform/RunLoop.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/support/RunMainLoop.h"
#include "trade/ETradeComm.h"
#include "trade/NSReconnObject.h"
#include "views/trade/ETradeBankView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeWTCancelView.h"
#include "views/trade/ETradeWTView.h"

namespace {

using simbroker::TradeRequestRecord;

constexpr const char* kUnknownOrder =
    "委托结果未知(未收到证券系统的应答),请查询当日委托,确认后再决定是否重新下单!";
constexpr const char* kReloginRefused = "重登录凭证无效";

class OutcomeNotices : public ::testing::Test {
protected:
    void SetUp() override { launchAndLogIn(); }
    ~OutcomeNotices() override { driver.tradeBroker().setRequestObserver({}); }

    // The app logged in on two trade sites, both the broker's: a failed relogin on the first asks
    // whether to try the second. Alerts stay up until the test answers them.
    void launchAndLogIn() {
        driver.alerts().keepOpen(false);
        addOpenBuy(driver);
        ASSERT_TRUE(driver.launch());
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(1024.0f, 680.0f);
        ClientInfo& client = *driver.hub().clientinfos();
        std::vector<TradeSite> sites;
        for (int i = 1; i <= 2; ++i) {
            TradeSite site;
            site.setSname("演示交易主站" + std::to_string(i));
            site.setIp(std::string("127.0.0.1"));
            site.setNport(driver.tradeBroker().port());
            sites.push_back(site);
        }
        client.localjysites().setTradesites(sites);
        client.localjysites().setBfindbest(false);
        client.localjysites().setNlastindex(0);
        ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
        driver.alerts().clear();
        driver.alerts().keepOpen(true);
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }
    ETradeBodyView& body() { return panel().bodyView(); }
    ETradeComm& comm() { return driver.hub().tradeComm(); }
    bool loginWindowUp() { return driver.app().loginWin() != nullptr && driver.app().loginWin()->isVisible(); }

    bool turnUntil(const std::function<bool()>& done) {
        return runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return done();
            },
            120);
    }
    // The pages' zero-delay steps and the calls they posted.
    void step() {
        for (int i = 0; i < 4; ++i) {
            driver.clock().advance(0);
            AppDriver::settle();
        }
    }
    // Time on the app's clock in half seconds, each step's work done before the next.
    void letTimePass(double seconds) {
        for (double t = 0; t < seconds; t += 0.5) {
            driver.clock().advance(0.5);
            step();
        }
    }
    void route(std::int32_t typeID, std::int32_t pareOne) {
        view().getTradeProcess("", -1, typeID, pareOne, -1, "");
        if (body().bankLinksInFlight()) {
            ASSERT_TRUE(runMainLoopUntil([&] { return body().waitingTradeRequests() == 0; }, 120));
        }
        step();
    }
    bool seen(int reqIndex) {
        for (const TradeRequestRecord& r : driver.tradeBroker().requests()) {
            if (r.reqIndex == reqIndex) {
                return true;
            }
        }
        return false;
    }

    // The request's confirmation answered 确定.
    void placeOrder() {
        route(6101, 0);
        auto* form = dynamic_cast<ETradeWTView*>(body().wtView());
        ASSERT_NE(form, nullptr);
        form->maxbuysellLabel().setStringValue("");
        QTest::keyClicks(&form->gpcodeText(), "600000");
        ASSERT_TRUE(turnUntil([&] { return !form->maxbuysellLabel().stringValue().empty(); }));
        form->gpnumText().setStringValue("100");
        driver.alerts().answerNext(ui::AlertDefault);
        form->doneButton().performClick();
    }
    void cancelTheOpenOrder() {
        route(6104, 7);
        auto* page = dynamic_cast<ETradeWTCancelView*>(body().wtCancel());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(turnUntil([&] { return page->IsCanQueryOther() && page->rowCount() > 0; }));
        page->tableView().selectRow(0);
        driver.alerts().answerNext(ui::AlertDefault);
        page->myWtCancel();
    }
    void transferToTheBank() {
        route(6103, 14);
        auto* bank = dynamic_cast<ETradeBankView*>(body().bankView());
        ASSERT_NE(bank, nullptr);
        QTest::keyClicks(&bank->zjmmText(), "123456");
        QTest::keyClicks(&bank->yhmmText(), "1111");
        QTest::keyClicks(&bank->zzjeText(), "100");
        driver.alerts().answerNext(ui::AlertDefault);
        bank->doneButton().performClick();
    }

    // The outcome notice up now (its index among the open alerts).
    std::optional<std::size_t> openOutcome() {
        const auto open = driver.alerts().openAlerts();
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (open[i].outcome) {
                return i;
            }
        }
        return std::nullopt;
    }
    std::vector<std::string> shownSince(std::size_t from) {
        std::vector<std::string> texts;
        const auto& shown = driver.alerts().shown();
        for (std::size_t i = from; i < shown.size(); ++i) {
            texts.push_back(shown[i].title + ": " + shown[i].message);
        }
        return texts;
    }
    bool closedAnOutcome() {
        for (const ui::Alert& alert : driver.alerts().closedAlerts()) {
            if (alert.outcome) {
                return true;
            }
        }
        return false;
    }
    // The broker down under the session, which starts to bring it back.
    void stopTheBroker() {
        driver.tradeBroker().stop();
        ASSERT_TRUE(runMainLoopUntil([&] { return comm().breloginflag.load(); }, 120));
    }

    AppDriver driver;
};

// Each row: a request whose outcome notice comes up (the broker goes down after it, or under the
// request itself for an outcome not known), then a way the session ends while nobody answers it.
TEST_F(OutcomeNotices, TheNoticeOutlivesItsSessionAndTheLoginWindowWaitsForItsAnswer) {
    enum class End { ReloginRefused, SessionInvalid, LeaveTrading, SwitchUser };
    const struct {
        const char* name;
        End end;
        bool loginWindow;
        const char* tips;  // the login window's, when it says why it opened
    } ends[] = {
        {"the broker back refuses the relogin", End::ReloginRefused, true,
         "交易断线重连后登录失败:重登录凭证无效"},
        {"the broker back answers SESSION无效", End::SessionInvalid, true, "交易服务器已结束本次会话,请重新登录!"},
        {"退出交易 in 连接确认", End::LeaveTrading, false, nullptr},
        {"交易 → 切换用户", End::SwitchUser, true, nullptr},
    };
    const struct {
        const char* name;
        std::function<void()> ask;
        int request;       // the request's number at the broker
        bool lost;         // its answer never comes: the broker goes down under it
        const char* told;  // the start of the notice's text
    } outcomes[] = {
        {"order taken", [&] { placeOrder(); }, 9, false, "委托已"},
        {"order's outcome unknown", [&] { placeOrder(); }, 9, true, kUnknownOrder},
        {"cancel taken", [&] { cancelTheOpenOrder(); }, 8, false, "撤单已提交!"},
        {"transfer taken", [&] { transferToTheBank(); }, 14, false, "转帐请求已提交"},
    };
    bool first = true;
    for (const auto& end : ends) {
        for (const auto& outcome : outcomes) {
            SCOPED_TRACE(std::string(outcome.name) + " / " + end.name);
            if (!first) {
                // The last row left the broker down, or refusing.
                ASSERT_TRUE(driver.restartTradeBroker());
                driver.backOffice().attach(driver.tradeBroker());
                launchAndLogIn();
            }
            first = false;
            simbroker::TradeListener& broker = driver.tradeBroker();
            std::atomic<bool> held{false};
            if (outcome.lost) {
                broker.setRequestObserver([&broker, &held, request = outcome.request](const TradeRequestRecord& r) {
                    if (r.reqIndex == request) {
                        held = true;
                        broker.injectFault(simbroker::TradeFault::NoReply);
                    }
                });
            }
            outcome.ask();
            if (outcome.lost) {
                ASSERT_TRUE(turnUntil([&] { return held.load(); }));
                stopTheBroker();
            }
            ASSERT_TRUE(turnUntil([&] { return openOutcome().has_value(); }))
                << testing::PrintToString(driver.alertTexts());
            const std::size_t noticeAt = driver.alerts().shown().size() - 1;
            const ui::Alert notice = driver.alerts().openAlerts()[*openOutcome()];
            EXPECT_TRUE(notice.message.starts_with(outcome.told)) << notice.message;
            if (!outcome.lost) {
                stopTheBroker();
            }

            // The session ends under the notice.
            switch (end.end) {
                case End::ReloginRefused:
                case End::SessionInvalid:
                    // Back before the relogin's first try.
                    ASSERT_TRUE(driver.restartTradeBroker());
                    if (end.end == End::ReloginRefused) {
                        broker.setResponder([this](const TradeRequestRecord& r) {
                            return r.reqIndex == 1 ? std::string("F|1003|") + kReloginRefused + "|"
                                                   : driver.backOffice().answer(r);
                        });
                    } else {
                        broker.setRequestObserver([&broker](const TradeRequestRecord& r) {
                            if (r.reqIndex == 98) {
                                broker.injectFault(simbroker::TradeFault::SessionInvalid);
                            }
                        });
                    }
                    driver.clock().advance(0.5);
                    ASSERT_TRUE(turnUntil([&] { return !comm().breloginflag.load(); }));
                    break;
                case End::LeaveTrading:
                    // As the answer does, had the question come up before the notice.
                    driver.app().logoutTrade();
                    break;
                case End::SwitchUser: {
                    ui::MenuItem* item = driver.app().funcMenus()->tradeMenu()->itemWithTag(7102);
                    ASSERT_NE(item, nullptr);
                    item->trigger();
                    break;
                }
            }
            // What the end posted (the panel going, with its reconnection) before any time passes.
            AppDriver::settle();
            letTimePass(2);
            EXPECT_FALSE(driver.hub().tradeLoginFlag());
            EXPECT_EQ(view().tradeView(), nullptr);
            ASSERT_TRUE(openOutcome().has_value()) << "closed by the program";
            EXPECT_EQ(driver.alerts().openAlerts()[*openOutcome()].message, notice.message);
            EXPECT_FALSE(closedAnOutcome());
            EXPECT_FALSE(loginWindowUp()) << "the login window came over the notice";
            // Nothing came over it: neither the reconnection's question nor anything else.
            EXPECT_EQ(shownSince(noticeAt + 1), std::vector<std::string>{});

            // Answered: the login window follows, and nothing goes to the broker.
            const std::size_t requests = broker.requests().size();
            driver.alerts().answerOpen(*openOutcome(), ui::AlertDefault);
            letTimePass(2);
            EXPECT_EQ(loginWindowUp(), end.loginWindow);
            if (end.tips != nullptr) {
                EXPECT_EQ(driver.app().loginWindowsController()->mainView()->showTips->stringValue(), end.tips);
            }
            EXPECT_EQ(broker.requests().size(), requests);
            EXPECT_EQ(shownSince(noticeAt + 1), std::vector<std::string>{});
            EXPECT_FALSE(closedAnOutcome());
            if (end.loginWindow) {
                driver.app().closeLogin();
                AppDriver::settle();
            }
            broker.setRequestObserver({});
        }
    }
}

// The issue's own sequence: an order sent, the broker goes down before it answers and comes back
// refusing the old session. The notice of the unknown outcome comes first; the question whether to
// try the next site waits behind it and comes once it is answered; 是 then ends in the login
// window, saying why; 退出交易 ends the session.
TEST_F(OutcomeNotices, TheReconnectionQuestionComesAfterTheNoticeIsAnswered) {
    const struct {
        const char* name;
        int answer;
        bool loginWindow;
    } rows[] = {{"是", ui::AlertDefault, true}, {"退出交易", ui::AlertOther, false}};
    bool first = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!first) {
            ASSERT_TRUE(driver.restartTradeBroker());
            driver.backOffice().attach(driver.tradeBroker());
            launchAndLogIn();
        }
        first = false;
        simbroker::TradeListener& broker = driver.tradeBroker();
        std::atomic<bool> held{false};
        broker.setRequestObserver([&broker, &held](const TradeRequestRecord& r) {
            if (r.reqIndex == 9) {
                held = true;
                broker.injectFault(simbroker::TradeFault::NoReply);
            }
        });
        placeOrder();
        ASSERT_TRUE(turnUntil([&] { return held.load(); }));
        broker.setRequestObserver({});
        stopTheBroker();
        ASSERT_TRUE(turnUntil([&] { return openOutcome().has_value(); }));
        const std::size_t noticeAt = driver.alerts().shown().size() - 1;
        EXPECT_EQ(driver.alerts().shown().back().message, kUnknownOrder);
        // The relogin's try on the first site fails with the broker down; the broker comes back.
        driver.clock().advance(0.5);
        letTimePass(3);
        ASSERT_TRUE(driver.restartTradeBroker());
        broker.setResponder([this](const TradeRequestRecord& r) {
            return r.reqIndex == 1 ? std::string("F|1003|") + kReloginRefused + "|" : driver.backOffice().answer(r);
        });
        EXPECT_EQ(shownSince(noticeAt + 1), std::vector<std::string>{});
        ASSERT_EQ(driver.alerts().openAlerts().size(), 1u);

        driver.alerts().answerOpen(0, ui::AlertDefault);
        ASSERT_TRUE(turnUntil([&] {
            const auto open = driver.alerts().openAlerts();
            return open.size() == 1 && open[0].title == NSReconnObject::kChoiceTitle;
        })) << testing::PrintToString(shownSince(noticeAt));
        EXPECT_TRUE(driver.alerts().openAlerts()[0].message.starts_with(
            "连接交易服务器失败,是否连接下一个交易服务器:演示交易主站2"))
            << driver.alerts().openAlerts()[0].message;
        driver.alerts().answerOpen(0, row.answer);
        ASSERT_TRUE(turnUntil([&] { return !comm().breloginflag.load(); }));
        letTimePass(1);
        EXPECT_FALSE(driver.hub().tradeLoginFlag());
        EXPECT_EQ(loginWindowUp(), row.loginWindow);
        if (row.loginWindow) {
            EXPECT_EQ(driver.app().loginWindowsController()->mainView()->showTips->stringValue(),
                      "交易断线重连后登录失败:重登录凭证无效");
            driver.app().closeLogin();
            AppDriver::settle();
        }
        EXPECT_TRUE(driver.alerts().openAlerts().empty());
    }
}

}  // namespace
