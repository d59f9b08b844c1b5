// Every trade page's action button is trade activity for the main view's auto-lock: it renews the
// hub's stamp as well as the client state's, whether its checks then pass or not.

#include <gtest/gtest.h>

#include <functional>

#include "tests/views/trade/MoneyPagesHost.h"
#include "views/trade/ETradeWTView.h"

namespace {

TEST(TradeActivity, EveryActionButtonRenewsTheHubsStampForTheAutoLock) {
    MoneyPagesHost host;
    ASSERT_TRUE(host.start());
    auto* order = dynamic_cast<ETradeWTView*>(host.panel()->bodyView().wtView());
    ASSERT_NE(order, nullptr);
    const struct {
        const char* name;
        std::int32_t typeID;
        std::int32_t pareOne;
        std::function<void()> press;
    } cases[] = {
        {"order form", 6101, 1, [&] { order->doneButtonClick(); }},
        {"bank transfer", 6103, 10, [&] { host.bank->doneButtonClick(); }},
        {"collection", 6103, 115, [&] { host.bank->doneButtonClickZJGJ(); }},
        {"fund-account transfer", 6103, 115, [&] { host.bank->doneButtonClickDZJZZ(); }},
        {"password change", 6107, 0, [&] { host.password->doneButtonClick(); }},
    };
    int stamps = 0;
    host.hub->tradeActivityListener = [&] { ++stamps; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(host.route(c.typeID, c.pareOne));
        stamps = 0;
        host.alerts.clear();
        c.press();
        EXPECT_EQ(stamps, 1);
    }
    host.hub->tradeActivityListener = nullptr;
}

}  // namespace
