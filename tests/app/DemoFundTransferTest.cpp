// The demo's stock account 880012 moves money between its fund accounts 880012 and 880013 as a user
// does it: "资金转账" opened from the account's tree, the destination and the amount chosen, "转  账"
// confirmed; the request carries the broker's fields, the broker moves the money, and the list beside
// the page and the funds query show it.

#include <gtest/gtest.h>

#include <string>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/TradeTree.h"
#include "tests/support/RunMainLoop.h"
#include "views/trade/ETradeBankView.h"
#include "views/trade/ETradeFuncBarView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeUserInfoView.h"

namespace {

std::string field(const simbroker::TradeRequestRecord& request, const std::string& key) {
    for (const auto& [k, v] : request.fields) {
        if (k == key) {
            return v;
        }
    }
    return "(none)";
}

class DemoFundTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch();
        ASSERT_TRUE(openQuotesAndLogIn(driver));
        settleTrade();
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }
    ETradeBodyView& body() { return panel().bodyView(); }

    // Runs the pages' zero-delay steps and the replies on their way.
    void settleTrade() {
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                AppDriver::settle();
                return !body().bankLinksInFlight() && body().waitingTradeRequests() == 0;
            },
            120));
    }

    // The user's click on a row of the function tree: a group's row opens the group.
    void clickNode(const std::string& group, const std::string& name) {
        ASSERT_TRUE(clickTradeNode(panel(), group, name)) << group << " " << name;
        settleTrade();
    }

    AppDriver driver;
};

TEST_F(DemoFundTransfer, MovesMoneyFrom880012To880013FromTheTree) {
    clickNode("银证业务", "");
    clickNode("银证业务", "资金转账");
    auto* page = dynamic_cast<ETradeBankView*>(body().bankView());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->tag(), 14);
    EXPECT_EQ(panel().titleText().stringValue(), "资金转账");
    ui::ComboBox& destination = page->zrzhComboBox();
    const int index = destination.findText("880013");
    ASSERT_GE(index, 0);
    EXPECT_GE(page->zczhComboBox().findText("880012"), 0);

    destination.setCurrentIndex(index);
    emit destination.activated(index);
    AppDriver::type(&page->zzjeText(), "1234.5");
    const std::size_t before = driver.tradeBroker().requests().size();
    AppDriver::click(&page->doneButton2());
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            driver.clock().advance(0);
            const auto all = driver.tradeBroker().requests();
            for (std::size_t i = before; i < all.size(); ++i) {
                if (all[i].reqIndex == 118) {
                    return !page->busy();
                }
            }
            return false;
        },
        120));
    simbroker::TradeRequestRecord transfer;
    for (const auto& r : driver.tradeBroker().requests()) {
        if (r.reqIndex == 118) {
            transfer = r;
        }
    }
    EXPECT_EQ(field(transfer, "FuncID"), "134");
    EXPECT_EQ(field(transfer, "F228"), "880012");
    EXPECT_EQ(field(transfer, "F229"), "880013");
    EXPECT_EQ(field(transfer, "F1107"), "1234.50");
    EXPECT_EQ(field(transfer, "F132"), "0");

    const simbroker::SimAccount account = driver.backOffice().account("880012");
    EXPECT_NEAR(account.funds.at("880012")[0], 100000.0 - 1234.5, 1e-9);
    EXPECT_NEAR(account.funds.at("880013")[0], 20000.0 + 1234.5, 1e-9);
    ASSERT_FALSE(driver.alerts().shown().empty());
    EXPECT_EQ(driver.alerts().shown().back().message,
              "转账成功\n流水号:" + account.transfers.back().serial + "\n");

    // The list beside the page queries again and shows the transfer.
    auto* list = dynamic_cast<ETradeUserInfoView*>(body().userInfo());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->tag(), 116);
    const auto listsIt = [&] {
        for (std::size_t row = 0; row < list->rowCount(); ++row) {
            for (std::size_t column = 0; column < 5; ++column) {
                if (list->cell(row, column) == "1234.50") {
                    return true;
                }
            }
        }
        return false;
    };
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            driver.clock().advance(0);
            return listsIt();
        },
        120));

    // The funds of 880012 show the money gone.
    clickNode("查询", "资金股份");
    ETradeFuncBarView& bar = list->barView();
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            driver.clock().advance(0);
            return bar.rmbInfoLabel().stringValue().find("余额:98765.50") != std::string::npos;
        },
        120))
        << bar.rmbInfoLabel().stringValue();
}

}  // namespace
