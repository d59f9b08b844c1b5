// The auto-lock against requests already on their way: the user asks for an order, a cancel, a
// transfer, a collection or an order of the quick-order window, walks away from its confirmation,
// the lock span passes, and the confirmation answered afterwards sends nothing; a page asked to
// send while the panel is locked (a password change) sends nothing either. The broker's request log
// is the judge: a later query that does reach it shows that nothing went before it. So too when the
// session itself ends while a page's alert waits (the user leaves trading, the window closes, a
// relogin is refused): the alert answered afterwards touches nothing that went with the session.

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <set>
#include <string>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/RunLoop.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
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
        // An order below the market, open for the cancel.
        simbroker::SimOrder open;
        open.zjzh = "880012";
        open.gddm = "0100000001";
        open.code = "000001";
        open.price = 1.0;
        open.quantity = 100;
        driver.backOffice().addOrders("880012", {open});
        driver.launch();
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(1024.0f, 680.0f);
        ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
        driver.hub().setNjylockspan(1);
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }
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
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return !form.maxbuysellLabel().stringValue().empty();
            },
            120));
        form.gpnumText().setStringValue("100");
    }
    // The pages the tests ask from, shown and filled in.
    void showOrder() {
        route(6101, 0);
        form = dynamic_cast<ETradeWTView*>(body().wtView());
        ASSERT_NE(form, nullptr);
        fillOrder(*form);
    }
    ETradeWTCancelView* cancelPage() { return dynamic_cast<ETradeWTCancelView*>(body().wtCancel()); }
    void showCancelWithARow() {
        route(6104, 7);
        ETradeWTCancelView* cancel = cancelPage();
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return cancel->IsCanQueryOther() && cancel->rowCount() > 0;
            },
            120));
        cancel->tableView().selectRow(0);
    }
    void showBankTransfer() {
        route(6103, 14);
        bank = dynamic_cast<ETradeBankView*>(body().bankView());
        ASSERT_NE(bank, nullptr);
        QTest::keyClicks(&bank->zjmmText(), "123456");
        QTest::keyClicks(&bank->yhmmText(), "1111");
        QTest::keyClicks(&bank->zzjeText(), "100");
    }
    void showCollection() {
        route(6103, 115);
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
        fillOrder(*form);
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
};

TEST_F(LockedTradeRequests, AConfirmationTheLockFellOnSendsNothing) {
    struct Case {
        const char* name;
        std::function<void()> prepare;  // the page shown and filled in
        std::function<void()> press;    // the button that asks for the confirmation
        const char* confirmation;       // its title; none: the lock falls first, then the page is asked
        std::set<int> forbidden;        // the requests that must not reach the broker
    };
    const Case cases[] = {
        {"order", [&] { showOrder(); }, [&] { form->doneButton().performClick(); }, "交易确认", {9}},
        {"cancel", [&] { showCancelWithARow(); }, [&] { cancelPage()->myWtCancel(); }, "撤单确认", {8, 95}},
        {"bank transfer",
         [&] { showBankTransfer(); },
         [&] { bank->doneButton().performClick(); },
         "转帐提示",
         {14}},
        {"collection",
         [&] { showCollection(); },
         [&] { bank->doneButton1().performClick(); },
         "资金归集提示",
         {117}},
        {"fund-account transfer",
         [&] {
             route(6103, 115);
             bank = dynamic_cast<ETradeBankView*>(body().bankView());
             ASSERT_NE(bank, nullptr);
             const int index = bank->zrzhComboBox().findText("880013");
             bank->zrzhComboBox().setCurrentIndex(index);
             emit bank->zrzhComboBox().activated(index);
             QTest::keyClicks(&bank->zzjeText(), "100");
         },
         [&] { bank->doneButton2().performClick(); },
         "转帐提示",
         {118}},
        {"quick order",
         [&] { showQuickOrder(); },
         [&] { form->doneButton().performClick(); },
         "交易确认",
         {9}},
        {"password change",
         [&] {
             route(6107, -1);
             auto* page = dynamic_cast<ETradePasswordView*>(body().passwordView());
             ASSERT_NE(page, nullptr);
             page->oldPasswordText().setStringValue("123456");
             page->newPasswordText().setStringValue("654321");
             page->newPasswordConfirmText().setStringValue("654321");
         },
         [&] { dynamic_cast<ETradePasswordView*>(body().passwordView())->doneButtonClick(); },
         nullptr,
         {13}},
    };
    AwayFromTheAlert away(driver.alerts());
    // Past the lock span, with the main view's one-second checks on the way.
    const auto awayPastTheLock = [&] {
        driver.clock().advance(61);
        AppDriver::settle();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        ASSERT_FALSE(locked());
        driver.alerts().clear();
        const std::size_t before = driver.tradeBroker().requests().size();
        if (c.confirmation != nullptr) {
            away.waitAt = c.confirmation;
            away.meanwhile = awayPastTheLock;
            away.waited = 0;
            driver.alerts().answerNext(ui::AlertDefault);
            c.press();
        } else {
            awayPastTheLock();
            c.press();
        }
        step();
        std::string shown;
        for (const ui::Alert& a : driver.alerts().shown()) {
            shown += a.title + ": " + a.message + "\n";
        }
        SCOPED_TRACE(shown);
        if (c.confirmation != nullptr) {
            EXPECT_EQ(away.waited, 1);
        }
        EXPECT_TRUE(locked());
        EXPECT_TRUE(panel().lockShown());
        // Answered as cancelled: nothing further is said over the lock.
        EXPECT_EQ(driver.alerts().shown().size(), c.confirmation != nullptr ? 1u : 0u);

        // Unlocked, a query of the day's fills goes out; nothing the page was asked for went before it.
        unlock();
        route(6102, 11);
        for (int index : requestsUpTo(before, 11 + 1004)) {
            EXPECT_EQ(c.forbidden.count(index), 0u) << index;
        }
    }
}

// Each row: a page's alert raised, the session ended while it waits, then the alert answered with its
// default button. The panel goes with the session, but the page under the alert goes on once it is
// answered: the panel must still be there then, and nothing asked for may go out.
TEST_F(LockedTradeRequests, AnAlertAnsweredAfterItsSessionEndedTouchesNothingAndSendsNothing) {
    struct Ending {
        const char* name;
        std::function<void()> run;
    };
    const Ending logOutFromTheReconnectionDialog{"连接确认 answered 退出交易",
                                                 [&] { driver.app().logoutTrade(); }};
    const Ending leaveTradingFromTheMenu{"退出交易 from the menu", [&] { view().closeButtonClick2(); }};
    const Ending reloginRefused{"the relogin refused: the login window", [&] { view().showSystemFunc(1); }};
    const Ending closeTheMainWindow{"the main window closed", [&] { driver.app().window()->closeWindow(); }};

    AwayFromTheAlert at(driver.alerts());
    std::string password = "123456";
    const auto order = [&] { showOrder(); };
    const auto passwordPage = [&] { return dynamic_cast<ETradePasswordView*>(body().passwordView()); };
    struct Case {
        const char* name;
        std::function<void()> prepare;  // the page shown and filled in
        std::function<void()> raise;    // what brings the alert up
        std::string alert;              // its title or the start of its text
        const Ending& ending;
        std::set<int> forbidden;  // the requests that must not reach the broker
    };
    const Case cases[] = {
        {"order confirmation",
         order,
         [&] { form->doneButton().performClick(); },
         "交易确认",
         logOutFromTheReconnectionDialog,
         {9}},
        {"order confirmation",
         order,
         [&] { form->doneButton().performClick(); },
         "交易确认",
         closeTheMainWindow,
         {9}},
        {"order form's notice",
         [&] {
             order();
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
         {8, 95}},
        {"bank transfer confirmation",
         [&] { showBankTransfer(); },
         [&] { bank->doneButton().performClick(); },
         "转帐提示",
         reloginRefused,
         {14}},
        {"collection confirmation",
         [&] { showCollection(); },
         [&] { bank->doneButton1().performClick(); },
         "资金归集提示",
         leaveTradingFromTheMenu,
         {117}},
        {"quick order confirmation",
         [&] { showQuickOrder(); },
         [&] { form->doneButton().performClick(); },
         "交易确认",
         logOutFromTheReconnectionDialog,
         {9}},
        {"password changed notice",
         [&] {
             route(6107, -1);
             ETradePasswordView* page = passwordPage();
             ASSERT_NE(page, nullptr);
             page->oldPasswordText().setStringValue("123456");
             page->newPasswordText().setStringValue("654321");
             page->newPasswordConfirmText().setStringValue("654321");
         },
         [&] {
             passwordPage()->doneButtonClick();
             ASSERT_TRUE(runMainLoopUntil(
                 [&] {
                     driver.clock().advance(0);
                     return at.waited == 1;
                 },
                 120));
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
        c.prepare();
        driver.alerts().clear();
        const std::size_t before = driver.tradeBroker().requests().size();
        at.waitAt = c.alert;
        at.waited = 0;
        at.meanwhile = [&] {
            c.ending.run();
            step();
        };
        driver.alerts().answerNext(ui::AlertDefault);
        c.raise();
        step();
        EXPECT_EQ(at.waited, 1);
        EXPECT_FALSE(driver.hub().tradeLoginFlag());
        EXPECT_EQ(view().tradeView(), nullptr);
        // Logged in again, a query of the day's fills goes out; nothing the alert was about went before it.
        driver.launch();
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(1024.0f, 680.0f);
        ASSERT_TRUE(logInFromMainWindow(driver, "880012", password));
        route(6102, 11);
        for (int index : requestsUpTo(before, 11 + 1004)) {
            EXPECT_EQ(c.forbidden.count(index), 0u) << index;
        }
    }
}

}  // namespace
