// After a cancel the cancel page lists the day's orders again by itself. That list is no query the
// customer asked for: when its answer cannot be read, the page says 查询失败 and no alert follows the
// cancel's own "撤单已提交!" as if the cancel had failed. The customer's own 刷新 that fails the same
// way is told.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/RunLoop.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/support/RunMainLoop.h"
#include "trade/ETradeComm.h"
#include "views/trade/ETradeFuncBarView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeWTCancelView.h"

namespace {

using simbroker::TradeFault;
using simbroker::TradeRequestRecord;

constexpr int kListRequest = 7 + ETradeWTCancelView::kRefresh;
// The start of what a list whose answer cannot be read tells.
constexpr const char* kUnreadableList = "错误信息:-104,";

class CancelListAfterACancel : public ::testing::Test {
protected:
    void SetUp() override {
        addOpenBuy(driver);
        driver.launch();
        ASSERT_TRUE(openQuotesAndLogIn(driver));
    }
    void TearDown() override { driver.tradeBroker().setRequestObserver({}); }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }
    ETradeWTCancelView& cancelPage() {
        return *dynamic_cast<ETradeWTCancelView*>(panel().bodyView().wtCancel());
    }
    // The page's list answered (or failed) and nothing of it still on its way.
    bool listed() {
        ETradeComm& comm = driver.hub().tradeComm();
        return runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                AppDriver::settle();
                return cancelPage().IsCanQueryOther() && cancelPage().waitingTradeRequests() == 0 &&
                       comm.queuedRequests() == 0 && !comm.isRequestInFlight();
            },
            120);
    }
    // The next list request is answered with random bytes.
    void spoilNextList() {
        auto spoiled = std::make_shared<std::atomic<bool>>(false);
        driver.tradeBroker().setRequestObserver(
            [&broker = driver.tradeBroker(), spoiled](const TradeRequestRecord& r) {
                if (r.reqIndex == kListRequest && !spoiled->exchange(true)) {
                    broker.injectFault(TradeFault::RandomBody);
                }
            });
    }
    // The messages of the alerts shown since the last clear, but the confirmations.
    std::vector<std::string> told() {
        std::vector<std::string> texts;
        for (const ui::Alert& alert : driver.alerts().shown()) {
            if (alert.title != "撤单确认") {
                texts.push_back(alert.message);
            }
        }
        return texts;
    }

    AppDriver driver;
};

TEST_F(CancelListAfterACancel, ItsFailureShowsOnThePageAloneAndTheCustomersRefreshIsTold) {
    view().getTradeProcess("", -1, 6104, 7, -1, "");
    ASSERT_TRUE(listed());
    ASSERT_GT(cancelPage().rowCount(), 0u);
    cancelPage().tableView().selectRow(0);

    spoilNextList();
    driver.alerts().clear();
    driver.alerts().answerNext(ui::AlertDefault);  // the confirmation
    cancelPage().myWtCancel();
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            driver.clock().advance(0);
            AppDriver::settle();
            return !told().empty();
        },
        120));
    ASSERT_TRUE(listed());
    AppDriver::settle();
    EXPECT_TRUE(driver.backOffice().account("880012").orders.back().cancelled);
    EXPECT_EQ(told(), std::vector<std::string>{"撤单已提交!"});
    EXPECT_EQ(cancelPage().barView().pageInfoLabel().stringValue(), ETradeFuncBarView::kFailedText);
    EXPECT_EQ(cancelPage().rowCount(), 0u);

    // The customer's own 刷新, failing the same way.
    spoilNextList();
    driver.alerts().clear();
    AppDriver::click(&cancelPage().barView().refreshButton());
    ASSERT_TRUE(listed());
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            driver.clock().advance(0);
            AppDriver::settle();
            return !told().empty();
        },
        120));
    ASSERT_EQ(told().size(), 1u) << testing::PrintToString(told());
    EXPECT_TRUE(told()[0].starts_with(kUnreadableList)) << told()[0];
    EXPECT_EQ(cancelPage().barView().pageInfoLabel().stringValue(), ETradeFuncBarView::kFailedText);
}

}  // namespace
