// The auto-lock against requests already on their way: the user asks for an order, a cancel, a
// transfer, a collection or an order of the quick-order window, walks away from its confirmation,
// the lock span passes, and the lock closes the confirmation, sends nothing and says so; a page
// asked to send while the panel is locked (a password change) sends nothing and says so too. The
// broker's request log is the judge: a later query that does reach it shows that nothing went
// before it. So too when the session itself ends while a page's alert waits (the user leaves
// trading, the window closes, a relogin is refused): the alert answered afterwards touches nothing
// that went with the session.

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/FuncMenus.h"
#include "app/LoginWindowController.h"
#include "app/MyWindowController.h"
#include "config/ClientInfo.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/NetFixtures.h"
#include "tests/app/ReplyGate.h"
#include "tests/support/RunMainLoop.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "trade/ETradeComm.h"
#include "trade/TradePageLink.h"
#include "views/trade/ETradeBankView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradePasswordView.h"
#include "views/trade/ETradeWTCancelView.h"
#include "views/trade/ETradeWTView.h"
#include "views/trade/FastTradeWTWindowController.h"
#include "views/trade/LockScreen.h"

namespace {

// Answers through the driver's script; while the alert titled `waitAt` (or whose text starts so) is
// up, `meanwhile` runs first, as what happens on the loop while the user is away from it.
class AwayFromTheAlert : public ui::AlertPresenter {
public:
    explicit AwayFromTheAlert(ui::ScriptedAlertPresenter& script) : script_(script) {
        ui::installAlertPresenter(this);
    }
    ~AwayFromTheAlert() override { ui::installAlertPresenter(&script_); }
    AwayFromTheAlert(const AwayFromTheAlert&) = delete;
    AwayFromTheAlert& operator=(const AwayFromTheAlert&) = delete;

    int present(const ui::Alert& alert) override {
        if (!waitAt.empty() && (alert.title == waitAt || alert.message.starts_with(waitAt))) {
            waitAt.clear();
            ++waited;
            if (meanwhile) {
                meanwhile();
            }
        }
        return script_.present(alert);
    }

    std::string waitAt;
    std::function<void()> meanwhile;
    int waited = 0;

private:
    ui::ScriptedAlertPresenter& script_;
};

class LockedTradeRequests : public ::testing::Test {
protected:
    void SetUp() override {
        // A second fund account's link, so that fund accounts can be collected and transferred.
        driver.backOffice().setBankLink("880012",
                                        {"B08", "建设银行", "6227000000000003", 0, "880013", "3333"});
        addOpenBuy(driver);
        driver.launch();
        ASSERT_TRUE(openQuotesAndLogIn(driver));
        driver.hub().setNjylockspan(1);
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    // After a wait that failed the session may be gone with its panel: the test ends there, with why,
    // instead of taking the shard down through a null panel.
    ETradeMainView& panel() {
        TradePanel* trade = view().tradeView();
        if (trade == nullptr) {
            throw std::runtime_error("no trade panel: the session is gone (see the failure before)");
        }
        return dynamic_cast<ETradeMainView&>(trade->view());
    }
    ETradeBodyView& body() { return panel().bodyView(); }
    bool locked() { return driver.hub().IsJyLocking(); }

    // A trade function as the tree asks for it; a bank function waits for the bank links.
    void route(std::int32_t typeID, std::int32_t pareOne, const std::string& code = "") {
        view().getTradeProcess(code, -1, typeID, pareOne, -1, "");
        if (body().bankLinksInFlight()) {
            ASSERT_TRUE(runMainLoopUntil([&] { return body().waitingTradeRequests() == 0; }, 120));
        }
        step();
    }
    // Turns the loop, with the app clock's due timers, until `done` (false after two minutes).
    bool turnUntil(const std::function<bool()>& done) {
        return runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return done();
            },
            120);
    }
    // Runs the pages' zero-delay steps and the calls they posted.
    void step() {
        for (int i = 0; i < 4; ++i) {
            driver.clock().advance(0);
            AppDriver::settle();
        }
    }
    // An order form with a stock looked up and a quantity, ready for its button.
    void fillOrder(ETradeWTView& form) {
        form.maxbuysellLabel().setStringValue("");
        form.gpcodeText().setStringValue("");
        QTest::keyClicks(&form.gpcodeText(), "600000");
        ASSERT_TRUE(turnUntil([&] { return !form.maxbuysellLabel().stringValue().empty(); }));
        form.gpnumText().setStringValue("100");
    }
    // The pages the tests ask from, shown and filled in.
    void showOrder() {
        ASSERT_NO_FATAL_FAILURE(route(6101, 0));
        form = dynamic_cast<ETradeWTView*>(body().wtView());
        ASSERT_NE(form, nullptr);
        ASSERT_NO_FATAL_FAILURE(fillOrder(*form));
    }
    ETradeWTCancelView* cancelPage() { return dynamic_cast<ETradeWTCancelView*>(body().wtCancel()); }
    ETradePasswordView* passwordPage() { return dynamic_cast<ETradePasswordView*>(body().passwordView()); }
    // The password page with the demo's password changed to another, waiting for its button.
    void showPasswordChange() {
        ASSERT_NO_FATAL_FAILURE(route(6107, -1));
        ETradePasswordView* page = passwordPage();
        ASSERT_NE(page, nullptr);
        page->oldPasswordText().setStringValue("123456");
        page->newPasswordText().setStringValue("654321");
        page->newPasswordConfirmText().setStringValue("654321");
    }
    void showCancelWithARow() {
        ASSERT_NO_FATAL_FAILURE(route(6104, 7));
        ETradeWTCancelView* cancel = cancelPage();
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(turnUntil([&] { return cancel->IsCanQueryOther() && cancel->rowCount() > 0; }));
        cancel->tableView().selectRow(0);
    }
    void showBankTransfer() {
        ASSERT_NO_FATAL_FAILURE(route(6103, 14));
        bank = dynamic_cast<ETradeBankView*>(body().bankView());
        ASSERT_NE(bank, nullptr);
        QTest::keyClicks(&bank->zjmmText(), "123456");
        QTest::keyClicks(&bank->yhmmText(), "1111");
        QTest::keyClicks(&bank->zzjeText(), "100");
    }
    void showCollection() {
        ASSERT_NO_FATAL_FAILURE(route(6103, 115));
        bank = dynamic_cast<ETradeBankView*>(body().bankView());
        ASSERT_NE(bank, nullptr);
    }
    void showQuickOrder() {
        view().getTradeProcess("600000", 1, 6100, 0, -1, "");
        FastTradeWTWindowController* quick = driver.app().fastWTWindowsController();
        ASSERT_NE(quick, nullptr);
        ASSERT_TRUE(quick->window().inModalSession());
        form = dynamic_cast<ETradeWTView*>(quick->fastWTView());
        ASSERT_NE(form, nullptr);
        ASSERT_NO_FATAL_FAILURE(fillOrder(*form));
    }
    void unlock() {
        AppDriver::type(&panel().m_lockscreen().passwordText(), "123456");
        AppDriver::click(&panel().m_lockscreen().doneButton());
        ASSERT_FALSE(locked());
    }
    // The trade requests the broker has seen from `from` on, up to and with the first of `fence`.
    std::vector<int> requestsUpTo(std::size_t from, int fence) {
        std::vector<int> seen;
        EXPECT_TRUE(runMainLoopUntil(
            [&] {
                const auto all = driver.tradeBroker().requests();
                seen.clear();
                for (std::size_t i = from; i < all.size(); ++i) {
                    seen.push_back(all[i].reqIndex);
                    if (all[i].reqIndex == fence) {
                        return true;
                    }
                }
                return false;
            },
            120));
        return seen;
    }

    AppDriver driver;
    ETradeWTView* form = nullptr;
    ETradeBankView* bank = nullptr;

    // A way the session ends while a page's alert waits.
    struct Ending {
        const char* name;
        std::function<void()> run;
    };
    const Ending logOutFromTheReconnectionDialog{"连接确认 answered 退出交易",
                                                 [this] { driver.app().logoutTrade(); }};
};

// Each row: a page's confirmation up and the user away from it until the lock falls. The lock closes
// it unanswered; the user is told over the lock screen that the request was not sent, and Return on
// that notice sends nothing either. So too for a confirmation answered 确定 as the lock falls (取消
// then is not told), and for a password change, which has no confirmation, asked for once the panel
// is locked. A notice in the confirmation's place takes no input in its first moment (the Return
// meant for the confirmation may be on its way), and the lock screen says what was not sent until
// the unlock, however soon the notice went.
TEST_F(LockedTradeRequests, TheLockClosesAConfirmationAndTellsThatNothingWasSent) {
    enum class Lock { WhileItWaits, AsItIsAnswered, BeforeThePress };
    struct Case {
        const char* name;
        std::function<void()> prepare;  // the page shown and filled in
        std::function<void()> press;    // the button that asks for the confirmation
        const char* confirmation;       // its title (none for the password change)
        Lock lock;
        std::set<int> forbidden;  // the requests that must not reach the broker
        const char* told;         // what the user is told; none: nothing
        int answer = ui::AlertDefault;
    };
    const auto pressOrder = [&] { form->doneButton().performClick(); };
    const auto pressTransfer = [&] { bank->doneButton().performClick(); };
    const Case cases[] = {
        {"order",
         [&] { showOrder(); },
         pressOrder,
         "交易确认",
         Lock::WhileItWaits,
         {9},
         "交易已锁定,委托未发送!"},
        {"cancel",
         [&] { showCancelWithARow(); },
         [&] { cancelPage()->myWtCancel(); },
         "撤单确认",
         Lock::WhileItWaits,
         {8, 95},
         "交易已锁定,撤单未发送!"},
        {"bank transfer",
         [&] { showBankTransfer(); },
         pressTransfer,
         "转帐提示",
         Lock::WhileItWaits,
         {14},
         "交易已锁定,转帐未发送!"},
        {"collection",
         [&] { showCollection(); },
         [&] { bank->doneButton1().performClick(); },
         "资金归集提示",
         Lock::WhileItWaits,
         {117},
         "交易已锁定,资金归集未发送!"},
        {"fund-account transfer",
         [&] {
             ASSERT_NO_FATAL_FAILURE(route(6103, 115));
             bank = dynamic_cast<ETradeBankView*>(body().bankView());
             ASSERT_NE(bank, nullptr);
             const int index = bank->zrzhComboBox().findText("880013");
             bank->zrzhComboBox().setCurrentIndex(index);
             emit bank->zrzhComboBox().activated(index);
             QTest::keyClicks(&bank->zzjeText(), "100");
         },
         [&] { bank->doneButton2().performClick(); },
         "转帐提示",
         Lock::WhileItWaits,
         {118},
         "交易已锁定,转帐未发送!"},
        {"quick order",
         [&] { showQuickOrder(); },
         pressOrder,
         "交易确认",
         Lock::WhileItWaits,
         {9},
         "交易已锁定,委托未发送!"},
        {"password change",
         [&] { showPasswordChange(); },
         [&] { passwordPage()->doneButtonClick(); },
         nullptr,
         Lock::BeforeThePress,
         {13},
         "交易已锁定,修改密码未发送!"},
        {"order answered 确定 as the lock falls",
         [&] { showOrder(); },
         pressOrder,
         "交易确认",
         Lock::AsItIsAnswered,
         {9},
         "交易已锁定,委托未发送!"},
        {"bank transfer answered 取消 as the lock falls",
         [&] { showBankTransfer(); },
         pressTransfer,
         "转帐提示",
         Lock::AsItIsAnswered,
         {14},
         nullptr,
         ui::AlertAlternate},
    };
    ui::ScriptedAlertPresenter& alerts = driver.alerts();
    // Past the lock span, with the main view's one-second checks on the way.
    const auto awayPastTheLock = [&] {
        driver.clock().advance(61);
        AppDriver::settle();
    };
    int waited = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        ASSERT_FALSE(locked());
        alerts.clear();
        alerts.keepOpen(true);
        const std::size_t before = driver.tradeBroker().requests().size();
        const std::size_t closedBefore = alerts.closedAlerts().size();
        waited = 0;
        alerts.whileWaiting([&](const ui::Alert& a) {
            if (waited > 0 || c.confirmation == nullptr || a.title != c.confirmation) {
                return;
            }
            ++waited;
            if (c.lock == Lock::WhileItWaits) {
                awayPastTheLock();
            } else {
                // The lock's flag is up as the answer comes, before its screen.
                driver.hub().clientinfos()->setM_blocking(true);
            }
        });
        if (c.lock == Lock::BeforeThePress) {
            awayPastTheLock();
        }
        alerts.answerNext(c.answer);
        ASSERT_NO_FATAL_FAILURE(c.press());
        step();
        alerts.whileWaiting({});
        if (c.lock == Lock::AsItIsAnswered) {
            view().lockScreen();
        }
        std::string shown;
        for (const ui::Alert& a : alerts.shown()) {
            shown += a.title + ": " + a.message + "\n";
        }
        SCOPED_TRACE(shown);
        EXPECT_EQ(waited, c.confirmation != nullptr ? 1 : 0);
        ASSERT_TRUE(locked());
        EXPECT_TRUE(panel().lockShown());
        if (c.lock == Lock::WhileItWaits) {
            // Closed by the lock, unanswered.
            ASSERT_EQ(alerts.closedAlerts().size(), closedBefore + 1);
            EXPECT_EQ(alerts.closedAlerts().back().title, c.confirmation);
        }
        if (FastTradeWTWindowController* quick = driver.app().fastWTWindowsController()) {
            EXPECT_FALSE(quick->window().isVisible());
        }
        // Told once, over the lock screen, and nothing else.
        std::vector<std::string> said;
        for (const ui::Alert& a : alerts.shown()) {
            if (c.confirmation == nullptr || a.title != c.confirmation) {
                said.push_back(a.message);
            }
        }
        EXPECT_EQ(said, c.told != nullptr ? std::vector<std::string>{c.told} : std::vector<std::string>{});
        const auto open = alerts.openAlerts();
        ASSERT_EQ(open.size(), c.told != nullptr ? 1u : 0u);
        if (c.told != nullptr) {
            EXPECT_EQ(open[0].message, c.told);
            EXPECT_EQ(open[0].replacesQuestion, c.lock != Lock::BeforeThePress);
            EXPECT_TRUE(open[0].notSent);
            // Return on it, as a passer-by would press it: it only goes.
            alerts.answerOpen(0, ui::AlertDefault);
            step();
        }
        alerts.keepOpen(false);
        EXPECT_TRUE(locked());
        EXPECT_TRUE(alerts.openAlerts().empty());
        EXPECT_EQ(panel().m_lockscreen().notSentLabel().stringValue(), c.told != nullptr ? c.told : "");

        // Unlocked, a query of the day's fills goes out; nothing the page was asked for went before it.
        ASSERT_NO_FATAL_FAILURE(unlock());
        EXPECT_EQ(panel().m_lockscreen().notSentLabel().stringValue(), "");
        ASSERT_NO_FATAL_FAILURE(route(6102, 11));
        for (int index : requestsUpTo(before, 11 + 1004)) {
            EXPECT_EQ(c.forbidden.count(index), 0u) << index;
        }
    }
}

// Each row: a confirmation answered late in the lock span. The answer is trading: the span counts
// again from it, so the lock falls a full span after the answer, not a moment after the request went.
TEST_F(LockedTradeRequests, AnAnswerToAConfirmationStartsTheLockSpanAgain) {
    struct Case {
        const char* name;
        std::function<void()> prepare;  // the page shown and filled in
        std::function<void()> press;    // the button that asks for the confirmation
        const char* confirmation;       // its title
        int answer;
    };
    const Case cases[] = {
        {"order 确定", [&] { showOrder(); }, [&] { form->doneButton().performClick(); }, "交易确认",
         ui::AlertDefault},
        {"order 取消", [&] { showOrder(); }, [&] { form->doneButton().performClick(); }, "交易确认",
         ui::AlertAlternate},
        {"cancel 确定", [&] { showCancelWithARow(); }, [&] { cancelPage()->myWtCancel(); }, "撤单确认",
         ui::AlertDefault},
        {"bank transfer 确定", [&] { showBankTransfer(); }, [&] { bank->doneButton().performClick(); },
         "转帐提示", ui::AlertDefault},
    };
    ui::ScriptedAlertPresenter& alerts = driver.alerts();
    const auto pass = [&](double seconds) {
        driver.clock().advance(seconds);
        AppDriver::settle();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        ASSERT_FALSE(locked());
        alerts.clear();
        driver.hub().jyhasoper();
        int waited = 0;
        alerts.whileWaiting([&](const ui::Alert& a) {
            if (a.title == c.confirmation && waited++ == 0) {
                pass(56.5);
            }
        });
        alerts.answerNext(c.answer);
        ASSERT_NO_FATAL_FAILURE(c.press());
        step();
        alerts.whileWaiting({});
        ASSERT_EQ(waited, 1);
        pass(5);
        EXPECT_FALSE(locked()) << "61.5 s after the press, 5 s after the answer";
        pass(56);
        EXPECT_TRUE(locked()) << "61 s after the answer";
        ASSERT_NO_FATAL_FAILURE(unlock());
    }
}

// Each row: a page's alert raised, the session ended while it waits, then the alert answered with its
// default button. The panel goes with the session, but the page under the alert goes on once it is
// answered: the panel must still be there then, and nothing asked for may go out.
TEST_F(LockedTradeRequests, AnAlertAnsweredAfterItsSessionEndedTouchesNothingAndSendsNothing) {
    const Ending leaveTradingFromTheMenu{"退出交易 from the menu", [&] { view().closeButtonClick2(); }};
    const Ending reloginRefused{"the relogin refused: the login window", [&] { view().showSystemFunc(1); }};
    const Ending closeTheMainWindow{"the main window closed", [&] { driver.app().window()->closeWindow(); }};

    AwayFromTheAlert at(driver.alerts());
    std::string password = "123456";
    const auto order = [&] { showOrder(); };
    struct Case {
        const char* name;
        std::function<void()> prepare;  // the page shown and filled in
        std::function<void()> raise;    // what brings the alert up
        std::string alert;              // its title or the start of its text
        const Ending& ending;
        std::set<int> forbidden;     // the requests that must not reach the broker
        const char* told = nullptr;  // what the user is told of the request the answer asked for
    };
    const Case cases[] = {
        {"order confirmation",
         order,
         [&] { form->doneButton().performClick(); },
         "交易确认",
         logOutFromTheReconnectionDialog,
         {9},
         "交易已退出,委托未发送!"},
        {"order confirmation",
         order,
         [&] { form->doneButton().performClick(); },
         "交易确认",
         closeTheMainWindow,
         {9},
         "交易已退出,委托未发送!"},
        {"order form's notice",
         [&] {
             ASSERT_NO_FATAL_FAILURE(order());
             form->gpnumText().setStringValue("");
         },
         [&] { form->doneButton().performClick(); },
         "提示",
         reloginRefused,
         {9}},
        {"cancel confirmation",
         [&] { showCancelWithARow(); },
         [&] { cancelPage()->myWtCancel(); },
         "撤单确认",
         leaveTradingFromTheMenu,
         {8, 95},
         "交易已退出,撤单未发送!"},
        {"bank transfer confirmation",
         [&] { showBankTransfer(); },
         [&] { bank->doneButton().performClick(); },
         "转帐提示",
         reloginRefused,
         {14},
         "交易已退出,转帐未发送!"},
        {"collection confirmation",
         [&] { showCollection(); },
         [&] { bank->doneButton1().performClick(); },
         "资金归集提示",
         leaveTradingFromTheMenu,
         {117},
         "交易已退出,资金归集未发送!"},
        {"quick order confirmation",
         [&] { showQuickOrder(); },
         [&] { form->doneButton().performClick(); },
         "交易确认",
         logOutFromTheReconnectionDialog,
         {9},
         "交易已退出,委托未发送!"},
        {"password changed notice",
         [&] { showPasswordChange(); },
         [&] {
             passwordPage()->doneButtonClick();
             ASSERT_TRUE(turnUntil([&] { return at.waited == 1; }));
             password = "654321";
         },
         "交易密码已经更改",
         leaveTradingFromTheMenu,
         {}},
        {"panel's exit question",
         [] {},
         [&] { panel().closeButtonClick(); },
         ETradeMainView::kExitQuestion,
         reloginRefused,
         {}},
        {"lock screen's wrong password",
         [&] {
             view().lockButtonClick();
             ASSERT_TRUE(panel().lockShown());
             panel().m_lockscreen().passwordText().setStringValue("000000");
         },
         [&] { panel().m_lockscreen().doneButtonClick(); },
         "提示",
         closeTheMainWindow,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.ending.name);
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        driver.alerts().clear();
        const std::size_t before = driver.tradeBroker().requests().size();
        at.waitAt = c.alert;
        at.waited = 0;
        at.meanwhile = [&] {
            c.ending.run();
            step();
        };
        driver.alerts().answerNext(ui::AlertDefault);
        ASSERT_NO_FATAL_FAILURE(c.raise());
        step();
        EXPECT_EQ(at.waited, 1);
        EXPECT_FALSE(driver.hub().tradeLoginFlag());
        EXPECT_EQ(view().tradeView(), nullptr);
        // A question answered 确定 after its session is told as not sent, once.
        std::vector<std::string> told;
        for (const ui::Alert& a : driver.alerts().shown()) {
            if (a.message.starts_with("交易已退出")) {
                told.push_back(a.message);
            }
        }
        EXPECT_EQ(told, c.told != nullptr ? std::vector<std::string>{c.told} : std::vector<std::string>{});
        // Logged in again, a query of the day's fills goes out; nothing the alert was about went before it.
        driver.launch();
        ASSERT_TRUE(openQuotesAndLogIn(driver, "880012", password));
        ASSERT_NO_FATAL_FAILURE(route(6102, 11));
        for (int index : requestsUpTo(before, 11 + 1004)) {
            EXPECT_EQ(c.forbidden.count(index), 0u) << index;
        }
    }
}

// Each row: a page's alert up, and the session ends under it before the user answers (the user
// leaves trading from 连接确认, the relogin is refused, the user switches to another account, which
// may log in before the alert would have been answered). A question closes with its session,
// unanswered; a notice stays until the user has answered it. The quick-order window goes too, and
// nothing the alert was about goes out, to the old session or to the new one, whatever the answer.
// A confirmation is followed by the word that its request was not sent, in its place; any other
// alert by nothing. (A request's outcome stays up: OutcomeNoticesTest.)
TEST_F(LockedTradeRequests, APageQuestionClosesWithItsSessionAndNothingAnAlertAskedForGoesOut) {
    const Ending reloginRefused{"the relogin refused: the login window", [&] {
                                    view().showSystemFunc(1);
                                    step();
                                    driver.app().closeLogin();
                                }};
    const Ending switchUser{"切换用户", [&] {
                                view().closeButtonClick();
                                step();
                            }};
    struct Case {
        const char* name;
        std::function<void()> prepare;  // the page shown and filled in
        std::function<void()> raise;    // what brings the alert up
        std::string alert;              // its title or the start of its text
        const Ending& ending;
        bool newLogin;               // 990001 logs in before the alert would be answered
        std::set<int> forbidden;     // the requests that must not reach the broker
        const char* told = nullptr;  // said after it
    };
    const Case cases[] = {
        {"order confirmation",
         [&] { showOrder(); },
         [&] { form->doneButton().performClick(); },
         "交易确认",
         logOutFromTheReconnectionDialog,
         false,
         {9},
         "交易已退出,委托未发送!"},
        {"order confirmation",
         [&] { showOrder(); },
         [&] { form->doneButton().performClick(); },
         "交易确认",
         reloginRefused,
         true,
         {9},
         "交易已退出,委托未发送!"},
        {"quick order confirmation",
         [&] { showQuickOrder(); },
         [&] { form->doneButton().performClick(); },
         "交易确认",
         logOutFromTheReconnectionDialog,
         true,
         {9},
         "交易已退出,委托未发送!"},
        {"cancel confirmation",
         [&] { showCancelWithARow(); },
         [&] { cancelPage()->myWtCancel(); },
         "撤单确认",
         logOutFromTheReconnectionDialog,
         false,
         {8, 95},
         "交易已退出,撤单未发送!"},
        {"cancel confirmation",
         [&] { showCancelWithARow(); },
         [&] { cancelPage()->myWtCancel(); },
         "撤单确认",
         switchUser,
         true,
         {8, 95},
         "交易已退出,撤单未发送!"},
        {"bank transfer confirmation",
         [&] { showBankTransfer(); },
         [&] { bank->doneButton().performClick(); },
         "转帐提示",
         reloginRefused,
         false,
         {14},
         "交易已退出,转帐未发送!"},
        {"collection confirmation",
         [&] { showCollection(); },
         [&] { bank->doneButton1().performClick(); },
         "资金归集提示",
         switchUser,
         true,
         {117},
         "交易已退出,资金归集未发送!"},
        {"password page's notice",
         [&] {
             ASSERT_NO_FATAL_FAILURE(route(6107, -1));
             ETradePasswordView* page = passwordPage();
             ASSERT_NE(page, nullptr);
             page->oldPasswordText().setStringValue("000000");
         },
         [&] { passwordPage()->doneButtonClick(); },
         "当前交易密码输入错误",
         logOutFromTheReconnectionDialog,
         false,
         {13}},
        {"panel's exit question",
         [] {},
         [&] { panel().closeButtonClick(); },
         ETradeMainView::kExitQuestion,
         reloginRefused,
         true,
         {}},
        {"lock screen's wrong password",
         [&] {
             view().lockButtonClick();
             ASSERT_TRUE(panel().lockShown());
             panel().m_lockscreen().passwordText().setStringValue("000000");
         },
         [&] { panel().m_lockscreen().doneButtonClick(); },
         "提示",
         logOutFromTheReconnectionDialog,
         false,
         {}},
    };
    ui::ScriptedAlertPresenter& alerts = driver.alerts();
    int waited = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.ending.name + (c.newLogin ? " / a new login" : ""));
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        alerts.clear();
        const std::size_t before = driver.tradeBroker().requests().size();
        waited = 0;
        const std::size_t closedBefore = alerts.closedAlerts().size();
        alerts.whileWaiting([&](const ui::Alert& a) {
            if (waited > 0 || !(a.title == c.alert || a.message.starts_with(c.alert))) {
                return;
            }
            ++waited;
            c.ending.run();
            step();
            if (c.newLogin) {
                ASSERT_TRUE(logInFromMainWindow(driver, "990001", "654321"));
            }
        });
        // The user presses the default button, where the alert stayed.
        alerts.answerNext(ui::AlertDefault);
        ASSERT_NO_FATAL_FAILURE(c.raise());
        step();
        alerts.whileWaiting({});
        EXPECT_EQ(waited, 1);
        const auto& shown = alerts.shown();
        const auto last = std::find_if(shown.rbegin(), shown.rend(), [&](const ui::Alert& a) {
            return a.title == c.alert || a.message.starts_with(c.alert);
        });
        ASSERT_NE(last, shown.rend());
        if (last->buttons.size() > 1) {
            ASSERT_EQ(alerts.closedAlerts().size(), closedBefore + 1) << "the question stayed up";
            const ui::Alert& closed = alerts.closedAlerts().back();
            EXPECT_TRUE(closed.title == last->title && closed.message == last->message);
        } else {
            EXPECT_EQ(alerts.closedAlerts().size(), closedBefore) << "the notice was closed unanswered";
        }
        // What was said after it.
        std::vector<std::string> after;
        bool inItsPlace = true;
        for (auto it = last.base(); it != shown.end(); ++it) {
            after.push_back(it->message);
            inItsPlace = inItsPlace && it->replacesQuestion;
        }
        EXPECT_EQ(after, c.told != nullptr ? std::vector<std::string>{c.told} : std::vector<std::string>{});
        EXPECT_TRUE(inItsPlace);
        if (FastTradeWTWindowController* quick = driver.app().fastWTWindowsController()) {
            EXPECT_FALSE(quick->window().isVisible());
            EXPECT_FALSE(quick->window().inModalSession());
        }
        if (c.newLogin) {
            EXPECT_EQ(driver.hub().clientinfos()->GetZjzh(), "990001");
        } else {
            EXPECT_FALSE(driver.hub().tradeLoginFlag());
        }
        // Logged in as the first account again, a query of the day's fills goes out; nothing the
        // alert was about went before it, in either session.
        driver.alerts().clear();
        driver.launch();
        ASSERT_TRUE(openQuotesAndLogIn(driver));
        driver.hub().setNjylockspan(1);
        ASSERT_NO_FATAL_FAILURE(route(6102, 11));
        for (int index : requestsUpTo(before, 11 + 1004)) {
            EXPECT_EQ(c.forbidden.count(index), 0u) << index;
        }
    }
}

// A confirmation left open while the broker goes down and "连接确认" is answered 否; what follows
// before it is answered: nothing more (the broker still down), the broker back refusing the relogin,
// or the broker back and the session with it. The confirmed request goes out only where the session
// is there to take it; everywhere else the user is told that it was not sent, over whatever comes
// next, and nothing goes out later by itself.
TEST_F(LockedTradeRequests, AConfirmationAnsweredWhileTheConnectionIsDownIsToldAsNotSent) {
    RefusingPort backup;
    driver.hub().setNjylockspan(30);
    ETradeComm& comm = driver.hub().tradeComm();
    const auto openDialog = [&] {
        const auto alerts = driver.alerts().openAlerts();
        for (std::size_t i = 0; i < alerts.size(); ++i) {
            if (alerts[i].title == NSReconnObject::kChoiceTitle) {
                return std::optional<std::size_t>(i);
            }
        }
        return std::optional<std::size_t>();
    };
    // A reconnection starts, fails at the main site, and its question is answered 否.
    const auto declineTheNextSite = [&] {
        ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
        driver.clock().advance(0.5);
        ASSERT_TRUE(turnUntil([&] { return openDialog().has_value(); }));
        driver.alerts().answerOpen(*openDialog(), ui::AlertAlternate);
        ASSERT_TRUE(turnUntil([&] { return !comm.breloginflag.load(); }));
    };
    // The broker's trade side stops under the session.
    const auto brokerDownAndNo = [&] {
        driver.tradeBroker().stop();
        declineTheNextSite();
    };
    // The app's clock runs on until the session is back (the controller's quiet tries).
    const auto untilTheSessionIsBack = [&] {
        for (int i = 0; i < 240 && !(driver.hub().tradeLoginFlag() && !comm.sessionAway()); ++i) {
            driver.clock().advance(0.5);
            ASSERT_TRUE(turnUntil([&] { return !panel().reconObject().session().isLoggingIn(); }));
        }
        ASSERT_TRUE(driver.hub().tradeLoginFlag() && !comm.sessionAway());
    };
    enum class Then { StillDown, ReloginRefused, SessionBack };
    struct Case {
        const char* name;
        std::function<void()> prepare;  // the page shown and filled in
        std::function<void()> press;    // the button that asks for the confirmation
        const char* confirmation;       // its title
        std::set<int> requests;         // the requests the confirmation asks for
        const char* notSent;            // what the user is told when it cannot go
    };
    const Case cases[] = {
        {"order",
         [&] { showOrder(); },
         [&] { form->doneButton().performClick(); },
         "交易确认",
         {9},
         "交易连接已断开,委托未发送!"},
        {"cancel",
         [&] { showCancelWithARow(); },
         [&] { cancelPage()->myWtCancel(); },
         "撤单确认",
         {8, 95},
         "交易连接已断开,撤单未发送!"},
        {"bank transfer",
         [&] { showBankTransfer(); },
         [&] { bank->doneButton().performClick(); },
         "转帐提示",
         {14},
         "交易连接已断开,转帐未发送!"},
    };
    const struct {
        const char* name;
        Then then;
    } orders[] = {
        {"the broker still down", Then::StillDown},
        {"the broker back, the relogin refused", Then::ReloginRefused},
        {"the broker back, and the session", Then::SessionBack},
    };
    int waited = 0;
    for (const Case& c : cases) {
        for (const auto& o : orders) {
            SCOPED_TRACE(std::string(c.name) + " / " + o.name);
            ClientInfo& client = *driver.hub().clientinfos();
            std::vector<TradeSite> sites(2);
            for (std::size_t i = 0; i < sites.size(); ++i) {
                sites[i].setSname("站点" + std::to_string(i + 1));
                sites[i].setIp(std::string("127.0.0.1"));
                sites[i].setNport(i == 0 ? driver.tradeBroker().port() : backup.port());
            }
            client.localjysites().setTradesites(sites);
            client.localjysites().setNlastindex(0);
            ASSERT_NO_FATAL_FAILURE(c.prepare());
            driver.alerts().clear();
            driver.alerts().keepOpen(true);
            const std::size_t before = driver.tradeBroker().requests().size();
            waited = 0;
            driver.alerts().whileWaiting([&](const ui::Alert& a) {
                if (waited > 0 || a.title != c.confirmation) {
                    return;
                }
                ++waited;
                brokerDownAndNo();
                if (o.then != Then::StillDown) {
                    ASSERT_TRUE(driver.restartTradeBroker());
                }
                if (o.then == Then::ReloginRefused) {
                    driver.tradeBroker().setResponder([this](const simbroker::TradeRequestRecord& r) {
                        return r.reqIndex == 1 ? std::string("F|1003|重登录凭证无效|")
                                               : driver.backOffice().answer(r);
                    });
                }
                if (o.then == Then::SessionBack) {
                    untilTheSessionIsBack();
                }
            });
            driver.alerts().answerNext(ui::AlertDefault);
            ASSERT_NO_FATAL_FAILURE(c.press());
            step();
            driver.alerts().whileWaiting({});
            ASSERT_EQ(waited, 1);
            const auto told = [&] {
                int n = 0;
                for (const ui::Alert& a : driver.alerts().shown()) {
                    n += a.message == c.notSent ? 1 : 0;
                }
                return n;
            };
            const auto notSentOpen = [&] {
                for (const ui::Alert& a : driver.alerts().openAlerts()) {
                    if (a.message == c.notSent) {
                        return true;
                    }
                }
                return false;
            };
            switch (o.then) {
                case Then::StillDown:
                    ASSERT_TRUE(turnUntil([&] { return told() == 1; }))
                        << testing::PrintToString(driver.alertTexts());
                    // The user's request asks again; 否 once more, and the broker comes back.
                    declineTheNextSite();
                    ASSERT_TRUE(driver.restartTradeBroker());
                    untilTheSessionIsBack();
                    break;
                case Then::ReloginRefused: {
                    ASSERT_TRUE(turnUntil([&] { return told() == 1; }))
                        << testing::PrintToString(driver.alertTexts());
                    // The user's request brings the relogin, which the broker refuses.
                    ASSERT_TRUE(runMainLoopUntil([&] { return comm.breloginflag.load(); }, 120));
                    driver.clock().advance(0.5);
                    ASSERT_TRUE(turnUntil([&] { return driver.app().inLoginModalSession(); }));
                    AppDriver::settle();
                    // The notice stays the window in use (with any other notice told meanwhile); the
                    // login window comes once they are answered.
                    ASSERT_TRUE(notSentOpen());
                    EXPECT_FALSE(driver.app().loginWin()->isVisible());
                    const auto open = driver.alerts().openAlerts();
                    for (std::size_t i = open.size(); i-- > 0;) {
                        EXPECT_EQ(open[i].buttons.size(), 1u) << open[i].message;
                        driver.alerts().answerOpen(i, ui::AlertDefault);
                    }
                    ASSERT_TRUE(turnUntil([&] { return driver.app().loginWin()->isVisible(); }));
                    AppDriver::settle();
                    EXPECT_EQ(driver.app().loginWindowsController()->mainView()->showTips->stringValue(),
                              "交易断线重连后登录失败:重登录凭证无效");
                    driver.backOffice().attach(driver.tradeBroker());
                    driver.app().closeLogin();
                    driver.alerts().keepOpen(false);
                    AppDriver::settle();
                    ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
                    break;
                }
                case Then::SessionBack:
                    break;
            }
            EXPECT_EQ(told(), o.then == Then::SessionBack ? 0 : 1)
                << testing::PrintToString(driver.alertTexts());
            // Once the connection has nothing left to send (a newer request would overtake one still
            // queued), a query of the day's fills goes out last: the confirmed request went before it
            // only where the session was back to take it, once.
            driver.alerts().keepOpen(false);
            ASSERT_TRUE(turnUntil([&] { return !comm.isRequestInFlight() && comm.queuedRequests() == 0; }));
            ASSERT_NO_FATAL_FAILURE(route(6102, 11));
            int went = 0;
            std::vector<int> seen = requestsUpTo(before, 11 + 1004);
            for (int index : seen) {
                went += c.requests.count(index) != 0 ? 1 : 0;
            }
            EXPECT_EQ(went, o.then == Then::SessionBack ? 1 : 0)
                << testing::PrintToString(seen) << testing::PrintToString(driver.alertTexts());
        }
    }
}

}  // namespace

// Each row: a confirmed request still waiting when the session ends (切换用户, 退出交易, the main
// window closed). Queued behind a query whose answer the broker holds, it never went out: the user
// is told so, once. Sent and held at the broker, it may have been carried out: the user is told that
// its outcome is unknown and where the next login shows it. Either way nothing goes out later by
// itself; the broker's log is the judge. Closing the window waits for the user to read it.
TEST_F(LockedTradeRequests, ARequestWaitingWhenTheSessionEndsIsToldWhatBecameOfIt) {
    const auto menu = [&](int tag) {
        ui::MenuItem* item = driver.app().funcMenus()->tradeMenu()->itemWithTag(tag);
        ASSERT_NE(item, nullptr) << tag;
        item->trigger();
        step();
    };
    const Ending switchUser{"交易 → 切换用户", [&] { menu(7102); }};
    const Ending leaveTrading{"交易 → 退出交易 → 确定", [&] {
                                  driver.alerts().answerNext(ui::AlertDefault);
                                  menu(7101);
                              }};
    const Ending closeTheMainWindow{"the main window closed", [&] { driver.app().window()->closeWindow(); }};
    const auto order = [&] { showOrder(); };
    const auto pressOrder = [&] {
        driver.alerts().answerNext(ui::AlertDefault);
        form->doneButton().performClick();
    };
    const auto pressCancel = [&] {
        driver.alerts().answerNext(ui::AlertDefault);
        cancelPage()->myWtCancel();
    };
    const auto pressTransfer = [&] {
        driver.alerts().answerNext(ui::AlertDefault);
        bank->doneButton().performClick();
    };
    const auto pressCollection = [&] {
        driver.alerts().answerNext(ui::AlertDefault);
        bank->doneButton1().performClick();
    };
    const std::string orderSent = "交易已退出,委托已发出,结果未知,请重新登录后在当日委托中查询!";
    struct Case {
        const char* name;
        std::function<void()> prepare;  // the page shown and filled in
        std::function<void()> press;    // the button, and its confirmation answered 确定
        std::set<int> requests;         // the requests it asks for
        bool sent;                      // held at the broker; else queued behind a held query
        const Ending& ending;
        std::string told;
        std::string password = "123456";  // the next login's
    };
    const Case cases[] = {
        {"order queued", order, pressOrder, {9}, false, switchUser, "交易已退出,委托未发送!"},
        {"order queued", order, pressOrder, {9}, false, leaveTrading, "交易已退出,委托未发送!"},
        {"order queued", order, pressOrder, {9}, false, closeTheMainWindow, "交易已退出,委托未发送!"},
        {"order sent", order, pressOrder, {9}, true, switchUser, orderSent},
        {"order sent", order, pressOrder, {9}, true, leaveTrading, orderSent},
        {"order sent", order, pressOrder, {9}, true, closeTheMainWindow, orderSent},
        {"quick order sent", [&] { showQuickOrder(); }, pressOrder, {9}, true, leaveTrading, orderSent},
        {"cancel queued",
         [&] { showCancelWithARow(); },
         pressCancel,
         {8, 95},
         false,
         switchUser,
         "交易已退出,撤单未发送!"},
        {"cancel sent",
         [&] { showCancelWithARow(); },
         pressCancel,
         {8, 95},
         true,
         leaveTrading,
         "交易已退出,撤单已发出,结果未知,请重新登录后在当日委托中查询!"},
        {"bank transfer queued",
         [&] { showBankTransfer(); },
         pressTransfer,
         {14},
         false,
         leaveTrading,
         "交易已退出,转帐未发送!"},
        {"bank transfer sent",
         [&] { showBankTransfer(); },
         pressTransfer,
         {14},
         true,
         closeTheMainWindow,
         "交易已退出,转帐已发出,结果未知,请重新登录后在转帐查询中查询!"},
        {"collection sent",
         [&] { showCollection(); },
         pressCollection,
         {117},
         true,
         switchUser,
         "交易已退出,资金归集已发出,结果未知,请重新登录后在转帐查询中查询!"},
        // Last: the broker takes the new password once it answers.
        {"password change sent",
         [&] { showPasswordChange(); },
         [&] { passwordPage()->doneButtonClick(); },
         {13},
         true,
         leaveTrading,
         ETradePasswordView::kSentAtSessionEndText,
         "654321"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.ending.name);
        auto gate = std::make_shared<ReplyGate>();
        // The broker's thread waits at the gate: it goes before the broker stops.
        const std::unique_ptr<ReplyGate, void (*)(ReplyGate*)> opened(gate.get(),
                                                                      [](ReplyGate* g) { g->open(); });
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        ETradeComm& comm = driver.hub().tradeComm();
        ASSERT_TRUE(turnUntil([&] { return !comm.isRequestInFlight() && comm.queuedRequests() == 0; }));
        driver.alerts().clear();
        driver.alerts().keepOpen(true);
        const std::size_t before = driver.tradeBroker().requests().size();
        // A query of the test's own, whose answer the broker holds, or the confirmed request itself.
        std::optional<TradePageLink> query;
        query.emplace(comm, driver.hub().tradeBuilder(), driver.hub().tradeInput());
        const std::int16_t queryWindow = query->windowIndex();
        std::atomic<bool> held{false};
        driver.tradeBroker().setRequestObserver([&, gate](const simbroker::TradeRequestRecord& r) {
            const bool hold = c.sent ? c.requests.count(r.reqIndex) != 0 : r.window == queryWindow;
            if (hold && !held.exchange(true)) {
                gate->pass();
            }
        });
        if (!c.sent) {
            query->sendHoldings({}, [](const TradeAnswer&) {});
            ASSERT_TRUE(turnUntil([&] { return held.load(); }));
        }
        ASSERT_NO_FATAL_FAILURE(c.press());
        const auto waiting = [&] {
            for (std::int16_t index : comm.queuedRequestIndexes()) {
                if (c.requests.count(index) != 0) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(turnUntil([&] { return c.sent ? held.load() : waiting(); }));
        const std::size_t shownBefore = driver.alerts().shown().size();
        const auto openTold = [&] {
            const auto open = driver.alerts().openAlerts();
            return std::count_if(open.begin(), open.end(),
                                 [&](const ui::Alert& a) { return a.message == c.told; });
        };
        const auto toldOpenBefore = openTold();
        c.ending.run();
        step();
        query.reset();
        EXPECT_FALSE(driver.hub().tradeLoginFlag());
        // Told once what became of it, and nothing else.
        std::vector<std::string> said;
        const auto& shown = driver.alerts().shown();
        for (std::size_t i = shownBefore; i < shown.size(); ++i) {
            if (shown[i].message != FuncMenus::kLogoutQuestion) {
                said.push_back(shown[i].message);
            }
        }
        EXPECT_EQ(said, std::vector<std::string>{c.told});
        if (&c.ending == &closeTheMainWindow) {
            // The application ends after it: the notice waited for its answer.
            EXPECT_EQ(openTold(), toldOpenBefore);
        }
        driver.alerts().keepOpen(false);
        driver.tradeBroker().setRequestObserver({});
        gate->open();

        // Logged in again, a query of the day's fills goes out; the request went before it only if it
        // had gone before the end, once.
        driver.launch();
        ASSERT_TRUE(openQuotesAndLogIn(driver, "880012", c.password));
        driver.hub().setNjylockspan(1);
        ASSERT_NO_FATAL_FAILURE(route(6102, 11));
        int went = 0;
        const std::vector<int> seen = requestsUpTo(before, 11 + 1004);
        for (int index : seen) {
            went += c.requests.count(index) != 0 ? 1 : 0;
        }
        EXPECT_EQ(went, c.sent ? 1 : 0) << testing::PrintToString(seen);
    }
}
