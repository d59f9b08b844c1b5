// An order confirmed while the broker never answers the order form's stock information (FuncID
// 1124): the order does not wait for that request's time-out. The unanswered query has its moment,
// then it is given up and the order reaches the broker next, ahead of the queries pages asked for
// before and after it; while the order waits the status bar says that it is on its way, and the
// customer is told what became of it. The broker's request log shows the order of requests. The
// lookup of a code typed behind an unanswered query of the program's own is not held for a whole
// time-out either, and the form says from the code on that it is on its way.

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/EUBottom.h"
#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/NetFixtures.h"
#include "tests/support/RunMainLoop.h"
#include "tests/tools/simbroker/RequestFields.h"
#include "trade/ETradeComm.h"
#include "trade/TradePageLink.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeWTView.h"
#include "views/trade/OrderFormRules.h"

namespace {

using simbroker::TradeFault;
using simbroker::TradeRequestRecord;

constexpr const char* kStockInfoFunction = "1124";
constexpr std::int16_t kOrder = 9;

class ConfirmedOrderAheadOfQueries : public ::testing::Test {
protected:
    void SetUp() override {
        AppDriver::Options options;
        options.transport = &transport;
        ASSERT_TRUE(driver.launch(options));
        ASSERT_TRUE(openQuotesAndLogIn(driver));
        driver.tradeBroker().setRequestObserver(
            [&broker = driver.tradeBroker()](const TradeRequestRecord& r) {
                if (simbroker::lastField(r, "FuncID") == kStockInfoFunction) {
                    broker.injectFault(TradeFault::NoReply);
                }
            });
    }
    void TearDown() override { driver.tradeBroker().setRequestObserver({}); }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }
    EUBottom& bar() { return dynamic_cast<EUBottom&>(view().euBottom()->view()); }
    ETradeComm& comm() { return driver.hub().tradeComm(); }
    bool turnUntil(const std::function<bool()>& done) {
        return runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                AppDriver::settle();
                return done();
            },
            120);
    }
    // The requests the broker has seen from `from` on, each as "window:request".
    std::vector<std::string> seenSince(std::size_t from) {
        std::vector<std::string> out;
        const auto all = driver.tradeBroker().requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            out.push_back(std::to_string(all[i].window) + ":" + std::to_string(all[i].reqIndex));
        }
        return out;
    }
    static std::string named(std::int16_t window, std::int16_t reqIndex) {
        return std::to_string(window) + ":" + std::to_string(reqIndex);
    }

    // No time-out comes by itself: the test moves the connection's clock on.
    StillTransport transport;
    AppDriver driver;
};

TEST_F(ConfirmedOrderAheadOfQueries, TheOrderGoesOutNextAndTheCustomerSeesItOnItsWayAndIsTold) {
    view().getTradeProcess("", -1, 6101, 0, -1, "");
    ASSERT_TRUE(turnUntil([&] { return panel().bodyView().waitingTradeRequests() == 0; }));
    auto* form = dynamic_cast<ETradeWTView*>(panel().bodyView().wtView());
    ASSERT_NE(form, nullptr);
    const std::string quoteTip = bar().tips();

    // The code's lookup is answered, its stock information never.
    QTest::keyClicks(&form->gpcodeText(), "600036");
    ASSERT_TRUE(turnUntil([&] {
        const auto all = driver.tradeBroker().requests();
        return !all.empty() && simbroker::lastField(all.back(), "FuncID") == kStockInfoFunction;
    }));
    const std::uint64_t seen = driver.tradeBroker().mark();
    ASSERT_TRUE(turnUntil([&] { return driver.tradeBroker().caughtUp(seen); }));
    ASSERT_TRUE(comm().isRequestInFlight());
    const std::size_t from = driver.tradeBroker().requests().size() - 1;
    const std::int16_t formWindow = driver.tradeBroker().requests().back().window;

    // A page asks by itself before the order is confirmed, and again after.
    TradePageLink page(comm(), driver.hub().tradeBuilder(), driver.hub().tradeInput());
    std::vector<std::int16_t> pageAnswers;
    const auto recordPage = [&](const TradeAnswer& a) { pageAnswers.push_back(a.reply.nreqindex); };
    page.sendSessionQuery(6, recordPage);

    form->gppriceText().setStringValue("29.30");
    form->gpnumText().setStringValue("100");
    driver.alerts().clear();
    driver.alerts().answerNext(ui::AlertDefault);  // 交易确认
    form->doneButton().performClick();
    ASSERT_TRUE(turnUntil([&] { return comm().confirmedWaiting(); }));
    page.sendSessionQuery(3, recordPage);
    AppDriver::settle();

    // Queued behind the unanswered query, the order is on its way, and the customer sees so.
    EXPECT_EQ(bar().tips(), EUBottom::kConfirmedWaitingTip);
    EXPECT_EQ(comm().queuedRequestIndexes(), (std::vector<std::int16_t>{51, kOrder, 3, 6}));
    EXPECT_EQ(seenSince(from), (std::vector<std::string>{named(formWindow, 51)}));

    // The unanswered query's moment is over: it is given up, and the order goes out next.
    transport.shift += ETradeComm::kYieldSeconds + 1;
    comm().watchdogTick();
    ASSERT_TRUE(turnUntil([&] { return !form->busy(); }));
    ASSERT_TRUE(turnUntil([&] { return pageAnswers.size() == 2; }));
    const std::uint64_t all = driver.tradeBroker().mark();
    ASSERT_TRUE(turnUntil([&] { return driver.tradeBroker().caughtUp(all); }));
    // The page's queries follow the order, the newest first (as do the pages' refreshes after an
    // order that went through).
    const std::vector<std::string> order = seenSince(from);
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string>{named(formWindow, 51), named(formWindow, kOrder),
                                        named(page.windowIndex(), 3)}));
    EXPECT_NE(std::find(order.begin() + 3, order.end(), named(page.windowIndex(), 6)), order.end());
    EXPECT_EQ(pageAnswers, (std::vector<std::int16_t>{3, 6}));

    // Told what became of it, and the wait no longer shows.
    const std::vector<std::string> told = driver.alertTexts();
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told.back() == "委托已成交" || told.back() == "委托已受理") << told.back();
    EXPECT_EQ(bar().tips(), quoteTip);
}

TEST_F(ConfirmedOrderAheadOfQueries, ALookupBehindAnUnansweredQueryGoesOutAfterItsMomentAndSaysItWaits) {
    view().getTradeProcess("", -1, 6101, 0, -1, "");
    ASSERT_TRUE(turnUntil([&] { return panel().bodyView().waitingTradeRequests() == 0; }));
    auto* form = dynamic_cast<ETradeWTView*>(panel().bodyView().wtView());
    ASSERT_NE(form, nullptr);

    // A page's query, as after the login, is never answered.
    TradePageLink page(comm(), driver.hub().tradeBuilder(), driver.hub().tradeInput());
    const std::int16_t pageWindow = page.windowIndex();
    driver.tradeBroker().setRequestObserver(
        [&broker = driver.tradeBroker(), pageWindow](const TradeRequestRecord& r) {
            if (r.window == pageWindow && r.reqIndex == 6) {
                broker.injectFault(TradeFault::NoReply);
            }
        });
    std::vector<std::string> pageAnswers;
    page.sendSessionQuery(6, [&](const TradeAnswer& a) { pageAnswers.push_back(a.reply.psErrorNum); });
    const auto brokerSaw = [&](const std::string& request) {
        const auto seen = seenSince(0);
        return std::find(seen.begin(), seen.end(), request) != seen.end();
    };
    ASSERT_TRUE(turnUntil([&] { return brokerSaw(named(pageWindow, 6)); }));
    const std::uint64_t mark = driver.tradeBroker().mark();
    ASSERT_TRUE(turnUntil([&] { return driver.tradeBroker().caughtUp(mark); }));

    // The customer types a code: the form says at once that its lookup is on its way.
    QTest::keyClicks(&form->gpcodeText(), "600000");
    AppDriver::settle();
    EXPECT_EQ(form->gpnameLabel().stringValue(), orderform::kLookingUpText);
    const auto queued = comm().queuedRequestIndexes();
    EXPECT_NE(std::find(queued.begin(), queued.end(), 62), queued.end());

    // The page's query has its moment, then is given up; the lookup goes out and is answered well
    // before the job's time-out.
    transport.shift += ETradeComm::kYieldSeconds + 1;
    comm().watchdogTick();
    ASSERT_TRUE(turnUntil([&] { return !form->maxbuysellLabel().stringValue().empty(); }));
    EXPECT_EQ(form->gpnameLabel().stringValue(), driver.backOffice().name("600000"));
    EXPECT_EQ(pageAnswers, (std::vector<std::string>{"-100"}));
}

}  // namespace
