// An order, a cancel, a money move (a bank transfer, a transfer between fund accounts) or a password
// change whose answer never comes, because the broker closes the connection instead of answering or
// keeps the answer back, or whose answer cannot be read (bytes that hold two bars but are no refusal
// of the server): the page says that the outcome is unknown and where to look, at once when the
// connection goes (no clock is moved for it), and the form does not offer the same move again as if
// nothing had happened. Nothing goes out a second time on its own, and nothing unreadable is shown.

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/NetFixtures.h"
#include "tests/support/RunMainLoop.h"
#include "trade/ETradeComm.h"
#include "trade/InputSave.h"
#include "views/trade/ETradeBankView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradePasswordView.h"
#include "views/trade/ETradeWTCancelView.h"
#include "views/trade/ETradeWTView.h"

namespace {

using simbroker::TradeFault;
using simbroker::TradeRequestRecord;

constexpr const char* kOrderUnknown =
    "委托结果未知(未收到证券系统的应答),请查询当日委托,确认后再决定是否重新下单!";
constexpr const char* kCancelUnknown = "撤单请求未得到应答,结果未知,请查看委托列表!";
constexpr const char* kTransferUnknown = "转帐请求已发出,但未收到应答,结果未知,请在转帐查询中查看转帐结果!";
constexpr const char* kPasswordUnknown =
    "交易密码更改请求已发出,但未收到应答,结果未知,原交易密码可能仍然有效,如重新登录时原交易密码无效,"
    "请使用新交易密码!";

std::string field(const TradeRequestRecord& request, const std::string& key) {
    for (const auto& [k, v] : request.fields) {
        if (k == key) {
            return v;
        }
    }
    return "(none)";
}

enum class Move { Order, Cancel, BankTransfer, FundTransfer, PasswordChange };
enum class Loss { ConnectionClosed, ReplyWithheld, ReplyUnreadable };

struct LostReplyCase {
    const char* name;
    Move move;
    Loss loss;
};

void PrintTo(const LostReplyCase& c, std::ostream* out) {
    *out << c.name;
}

class LostMoneyReplies : public ::testing::TestWithParam<LostReplyCase> {
protected:
    void SetUp() override {
        addOpenBuy(driver);
        AppDriver::Options options;
        options.transport = &transport;
        driver.launch(options);
        ASSERT_TRUE(openQuotesAndLogIn(driver));
    }
    void TearDown() override { driver.tradeBroker().setRequestObserver({}); }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }
    ETradeBodyView& body() { return panel().bodyView(); }
    ETradeBankView& bank() { return *dynamic_cast<ETradeBankView*>(body().bankView()); }
    ETradePasswordView& passwordPage() { return *dynamic_cast<ETradePasswordView*>(body().passwordView()); }
    ETradeWTView& orderForm() { return *dynamic_cast<ETradeWTView*>(body().wtView()); }
    ETradeWTCancelView& cancelPage() { return *dynamic_cast<ETradeWTCancelView*>(body().wtCancel()); }

    // A trade function as the tree asks for it, and every query the panel sends for it answered, so
    // that the move is the only request on its way.
    void route(std::int32_t typeID, std::int32_t pareOne) {
        view().getTradeProcess("", -1, typeID, pareOne, -1, "");
        ETradeComm& comm = driver.hub().tradeComm();
        for (int i = 0; i < 4; ++i) {
            driver.clock().advance(0);
            AppDriver::settle();
        }
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                AppDriver::settle();
                return !body().bankLinksInFlight() && body().waitingTradeRequests() == 0 &&
                       comm.queuedRequests() == 0;
            },
            120));
    }
    std::size_t requestsOf(int reqIndex) {
        std::size_t count = 0;
        for (const TradeRequestRecord& r : driver.tradeBroker().requests()) {
            count += r.reqIndex == reqIndex ? 1 : 0;
        }
        return count;
    }
    bool shown(const std::string& text) {
        for (const std::string& message : driver.alertTexts()) {
            if (message == text) {
                return true;
            }
        }
        return false;
    }

    ShiftedTransport transport;
    AppDriver driver;
};

TEST_P(LostMoneyReplies, ThePageSaysTheOutcomeIsUnknownAndOffersNoRepeat) {
    const LostReplyCase& c = GetParam();
    struct MoveSteps {
        int reqIndex;
        const char* funcId;
        std::function<void()> fillAndPress;
        std::string alert;
        std::function<bool()> busy;
    };
    MoveSteps steps;
    switch (c.move) {
        case Move::Order:
            route(6101, 0);
            QTest::keyClicks(&orderForm().gpcodeText(), "600000");
            ASSERT_TRUE(runMainLoopUntil(
                [&] {
                    driver.clock().advance(0);
                    return !orderForm().maxbuysellLabel().stringValue().empty();
                },
                120));
            orderForm().gpnumText().setStringValue("100");
            steps = {9, "202", [&] { orderForm().doneButton().performClick(); }, kOrderUnknown,
                     [&] { return orderForm().busy(); }};
            break;
        case Move::Cancel:
            route(6104, 7);
            ASSERT_TRUE(runMainLoopUntil(
                [&] {
                    driver.clock().advance(0);
                    return cancelPage().IsCanQueryOther() && cancelPage().rowCount() > 0;
                },
                120));
            cancelPage().tableView().selectRow(0);
            steps = {ETradeWTCancelView::kSingleCancel, "200", [&] { cancelPage().myWtCancel(); },
                     kCancelUnknown,
                     // Busy until the list it asks again after the notice has come.
                     [&] {
                         return !runMainLoopUntil(
                             [&] {
                                 driver.clock().advance(0);
                                 return cancelPage().IsCanQueryOther();
                             },
                             120);
                     }};
            break;
        case Move::BankTransfer:
            route(6103, 14);
            steps = {ETradeBankView::kTransferRequest, "900",
                     [&] {
                         QTest::keyClicks(&bank().zjmmText(), "123456");
                         QTest::keyClicks(&bank().yhmmText(), "1111");
                         QTest::keyClicks(&bank().zzjeText(), "203");
                         bank().doneButton().performClick();
                     },
                     kTransferUnknown, [&] { return bank().busy(); }};
            break;
        case Move::FundTransfer:
            route(6103, 115);
            steps = {ETradeBankView::kFundTransferRequest, "134",
                     [&] {
                         ui::ComboBox& destination = bank().zrzhComboBox();
                         const int index = destination.findText("880013");
                         ASSERT_GE(index, 0);
                         destination.setCurrentIndex(index);
                         emit destination.activated(index);
                         QTest::keyClicks(&bank().zzjeText(), "203");
                         bank().doneButton2().performClick();
                     },
                     kTransferUnknown, [&] { return bank().busy(); }};
            break;
        case Move::PasswordChange:
            route(6107, -1);
            steps = {ETradePasswordView::kChangeRequest, "106",
                     [&] {
                         passwordPage().oldPasswordText().setStringValue("123456");
                         passwordPage().newPasswordText().setStringValue("654321");
                         passwordPage().newPasswordConfirmText().setStringValue("654321");
                         passwordPage().doneButtonClick();
                     },
                     kPasswordUnknown, [&] { return passwordPage().busy(); }};
            break;
    }
    const TradeFault fault = c.loss == Loss::ConnectionClosed ? TradeFault::Close
                             : c.loss == Loss::ReplyWithheld  ? TradeFault::NoReply
                                                              : TradeFault::JunkTriple;
    const int reqIndex = steps.reqIndex;
    driver.tradeBroker().setRequestObserver(
        [&broker = driver.tradeBroker(), reqIndex, fault](const TradeRequestRecord& r) {
            if (r.reqIndex == reqIndex) {
                broker.injectFault(fault);
            }
        });
    driver.alerts().clear();
    driver.tradeBroker().clearRequests();
    driver.alerts().answerNext(ui::AlertDefault);  // the confirmation, where there is one
    steps.fillAndPress();
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            driver.clock().advance(0);
            return requestsOf(reqIndex) == 1;
        },
        120));
    for (const TradeRequestRecord& r : driver.tradeBroker().requests()) {
        if (r.reqIndex == reqIndex) {
            EXPECT_EQ(field(r, "FuncID"), steps.funcId);
        }
    }
    ETradeComm& comm = driver.hub().tradeComm();
    if (c.loss == Loss::ReplyWithheld) {
        // The connection gives up on the request when its watchdog says so, and not before.
        const std::uint64_t mark = driver.tradeBroker().mark();
        ASSERT_TRUE(runMainLoopUntil([&] { return driver.tradeBroker().caughtUp(mark); }, 120));
        AppDriver::settle();
        driver.clock().advance(0);
        EXPECT_TRUE(comm.isRequestInFlight());
        EXPECT_TRUE(steps.busy());
        EXPECT_FALSE(shown(steps.alert));
        transport.shift += 600;
        comm.watchdogTick();
    }
    // A closed connection is told at once: neither clock moves for it.
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            driver.clock().advance(0);
            return shown(steps.alert);
        },
        120))
        << testing::PrintToString(driver.alertTexts());
    AppDriver::settle();
    driver.clock().advance(0);
    // One message, the one that says the outcome is unknown; the confirmation before it.
    std::vector<std::string> after;
    for (const ui::Alert& alert : driver.alerts().shown()) {
        if (alert.title != "转帐提示" && !alert.message.starts_with("请确认")) {
            after.push_back(alert.message);
        }
    }
    EXPECT_EQ(after, std::vector<std::string>{steps.alert});
    EXPECT_FALSE(steps.busy());
    if (c.move == Move::PasswordChange) {
        // The client keeps the password it knows to have worked.
        EXPECT_EQ(driver.hub().tradeInput().GetJymmString(), "123456");
        EXPECT_TRUE(passwordPage().newPasswordText().stringValue().empty());
    } else if (c.move == Move::BankTransfer || c.move == Move::FundTransfer) {
        // Nothing on the form invites the same move again.
        EXPECT_TRUE(bank().zzjeText().stringValue().empty());
        EXPECT_TRUE(bank().zjmmText().stringValue().empty());
    }
    // Nothing went out again on its own, whatever the reconnection does meanwhile.
    for (int i = 0; i < 4; ++i) {
        driver.clock().advance(1);
        AppDriver::settle();
    }
    EXPECT_EQ(requestsOf(reqIndex), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    MovesAndLosses, LostMoneyReplies,
    ::testing::Values(
        LostReplyCase{"OrderConnectionClosed", Move::Order, Loss::ConnectionClosed},
        LostReplyCase{"OrderReplyUnreadable", Move::Order, Loss::ReplyUnreadable},
        LostReplyCase{"CancelReplyUnreadable", Move::Cancel, Loss::ReplyUnreadable},
        LostReplyCase{"BankTransferConnectionClosed", Move::BankTransfer, Loss::ConnectionClosed},
        LostReplyCase{"BankTransferReplyWithheld", Move::BankTransfer, Loss::ReplyWithheld},
        LostReplyCase{"BankTransferReplyUnreadable", Move::BankTransfer, Loss::ReplyUnreadable},
        LostReplyCase{"FundTransferConnectionClosed", Move::FundTransfer, Loss::ConnectionClosed},
        LostReplyCase{"FundTransferReplyWithheld", Move::FundTransfer, Loss::ReplyWithheld},
        LostReplyCase{"FundTransferReplyUnreadable", Move::FundTransfer, Loss::ReplyUnreadable},
        LostReplyCase{"PasswordChangeConnectionClosed", Move::PasswordChange, Loss::ConnectionClosed},
        LostReplyCase{"PasswordChangeReplyWithheld", Move::PasswordChange, Loss::ReplyWithheld},
        LostReplyCase{"PasswordChangeReplyUnreadable", Move::PasswordChange, Loss::ReplyUnreadable}),
    [](const ::testing::TestParamInfo<LostReplyCase>& info) { return std::string(info.param.name); });

}  // namespace
