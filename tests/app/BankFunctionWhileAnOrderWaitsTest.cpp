// A bank function asked for while an order's answer is still awaited: its bank links cannot be
// fetched before the order's answer (or its time-out) frees the line. The panel's title names the
// function at once, and so does the body: the order form goes, and the body says that it waits for
// the bank links. The order's outcome is still told when its time-out comes, and then the function
// asked for opens, unless the customer has gone on to another one meanwhile.

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/RunLoop.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/NetFixtures.h"
#include "tests/support/RunMainLoop.h"
#include "trade/ETradeComm.h"
#include "views/trade/ETradeBankView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeUserInfoView.h"
#include "views/trade/ETradeWTCancelView.h"
#include "views/trade/ETradeWTView.h"

namespace {

using simbroker::TradeFault;
using simbroker::TradeRequestRecord;

constexpr int kOrderRequest = 9;
constexpr const char* kOrderUnknown =
    "委托结果未知(未收到证券系统的应答),请查询当日委托,确认后再决定是否重新下单!";

enum class Ask { TransferButton, BankBalance, TransferQuery, TransferButtonThenCancel };

struct BankWaitCase {
    const char* name;
    Ask ask;
    const char* title;  // the panel's title once the function is asked for
    // What opens once the links have come: the bank page in a mode, the query grid with a query, or
    // (0, 0) the cancel page the customer went on to.
    std::int32_t bankMode;
    std::int32_t query;
};

void PrintTo(const BankWaitCase& c, std::ostream* out) {
    *out << c.name;
}

class BankFunctionWhileAnOrderWaits : public ::testing::TestWithParam<BankWaitCase> {
protected:
    void SetUp() override {
        AppDriver::Options options;
        options.transport = &transport;
        driver.launch(options);
        ASSERT_TRUE(openQuotesAndLogIn(driver));
    }
    void TearDown() override { driver.tradeBroker().setRequestObserver({}); }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }
    ETradeBodyView& body() { return panel().bodyView(); }
    ETradeWTView& orderForm() { return *dynamic_cast<ETradeWTView*>(body().wtView()); }
    bool attached(TradePage* page) { return page != nullptr && page->superview() == &body(); }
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
    // Every query the panel sends for what is on show answered.
    bool idle() {
        ETradeComm& comm = driver.hub().tradeComm();
        return runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                AppDriver::settle();
                return body().waitingTradeRequests() == 0 && comm.queuedRequests() == 0 &&
                       !comm.isRequestInFlight();
            },
            120);
    }

    ShiftedTransport transport;
    AppDriver driver;
};

TEST_P(BankFunctionWhileAnOrderWaits, TheBodyShowsWhatTheTitleNamesAndTheOrderIsStillTold) {
    const BankWaitCase& c = GetParam();
    // A buy whose answer the broker keeps back.
    view().getTradeProcess("", -1, 6101, 0, -1, "");
    ASSERT_TRUE(idle());
    QTest::keyClicks(&orderForm().gpcodeText(), "600000");
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            driver.clock().advance(0);
            return !orderForm().maxbuysellLabel().stringValue().empty();
        },
        120));
    ASSERT_TRUE(idle());
    orderForm().gpnumText().setStringValue("100");
    driver.tradeBroker().setRequestObserver([&broker = driver.tradeBroker()](const TradeRequestRecord& r) {
        if (r.reqIndex == kOrderRequest) {
            broker.injectFault(TradeFault::NoReply);
        }
    });
    driver.alerts().clear();
    driver.alerts().answerNext(ui::AlertDefault);  // the confirmation
    orderForm().doneButton().performClick();
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            driver.clock().advance(0);
            return requestsOf(kOrderRequest) == 1;
        },
        120));
    const std::uint64_t mark = driver.tradeBroker().mark();
    ASSERT_TRUE(runMainLoopUntil([&] { return driver.tradeBroker().caughtUp(mark); }, 120));
    ETradeComm& comm = driver.hub().tradeComm();
    ASSERT_TRUE(comm.isRequestInFlight());

    // The customer asks for the bank function while the order waits.
    switch (c.ask) {
        case Ask::TransferButton:
        case Ask::TransferButtonThenCancel:
            AppDriver::click(panel().transferButton);
            break;
        case Ask::BankBalance:
            view().getTradeProcess("", -1, 6103, 50, -1, "");
            break;
        case Ask::TransferQuery:
            view().getTradeProcess("", -1, 6103, 15, -1, "");
            break;
    }
    driver.clock().advance(0);
    AppDriver::settle();
    EXPECT_EQ(panel().titleText().stringValue(), c.title);
    EXPECT_TRUE(body().bankLinksInFlight());
    EXPECT_FALSE(attached(body().wtView())) << "the order form stays under " << c.title;
    EXPECT_FALSE(attached(body().userInfo()));
    EXPECT_FALSE(body().bankLinksWait().isHidden());
    EXPECT_EQ(body().bankLinksWait().stringValue(), ETradeBodyView::kBankLinksWaitText);
    if (c.ask == Ask::TransferButton || c.ask == Ask::TransferButtonThenCancel) {
        EXPECT_EQ(panel().transferButton->state(), 1);
    }
    if (c.ask == Ask::TransferButtonThenCancel) {
        AppDriver::click(panel().cancelButton);
        driver.clock().advance(0);
        AppDriver::settle();
        EXPECT_EQ(panel().titleText().stringValue(), "撤单");
        EXPECT_TRUE(body().bankLinksWait().isHidden());
        EXPECT_TRUE(attached(body().wtCancel()));
    }
    EXPECT_FALSE(shown(kOrderUnknown));

    // The order's time-out: its outcome is told, then the links come.
    transport.shift += 600;
    comm.watchdogTick();
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            driver.clock().advance(0);
            return shown(kOrderUnknown);
        },
        120))
        << testing::PrintToString(driver.alertTexts());
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            driver.clock().advance(0);
            AppDriver::settle();
            return !body().bankLinksInFlight();
        },
        120));
    ASSERT_TRUE(idle());
    EXPECT_EQ(requestsOf(kOrderRequest), 1u);
    EXPECT_TRUE(body().bankLinksWait().isHidden());
    EXPECT_FALSE(attached(body().wtView()));
    if (c.bankMode != 0) {
        ASSERT_TRUE(attached(body().bankView()));
        EXPECT_EQ(body().bankView()->tag(), c.bankMode);
    } else if (c.query != 0) {
        ASSERT_TRUE(attached(body().userInfo()));
        EXPECT_EQ(body().userInfo()->tag(), c.query);
    } else {
        EXPECT_TRUE(attached(body().wtCancel()));
        EXPECT_FALSE(attached(body().bankView()));
    }
    EXPECT_EQ(panel().titleText().stringValue(), c.ask == Ask::TransferButtonThenCancel ? "撤单" : c.title);
}

INSTANTIATE_TEST_SUITE_P(
    BankFunctions, BankFunctionWhileAnOrderWaits,
    ::testing::Values(BankWaitCase{"TransferButton", Ask::TransferButton, "银证转账", 10, 0},
                      BankWaitCase{"BankBalance", Ask::BankBalance, "银行余额", 13, 0},
                      BankWaitCase{"TransferQuery", Ask::TransferQuery, "转账查询", 0, 15},
                      BankWaitCase{"TransferButtonThenCancel", Ask::TransferButtonThenCancel, "银证转账", 0,
                                   0}),
    [](const ::testing::TestParamInfo<BankWaitCase>& info) { return std::string(info.param.name); });

}  // namespace
