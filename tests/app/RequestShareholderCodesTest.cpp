// Every request that names a shareholder code names one of the fund account it goes under, as the
// login's shareholder list gives them, whatever code the trade panel was last left with: 880012 has
// fund accounts 880012 and 880013, and the Shenzhen code 0100000002 is 880013's. An order, its
// maximum and its cancel go with the code's own fund account; a transfer, a collection and the
// like go under the current fund account and name a code of it.

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "config/ClientInfo.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/RunMainLoop.h"
#include "tests/tools/simbroker/RequestFields.h"
#include "views/trade/ETradeBankView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradePasswordView.h"
#include "views/trade/ETradeUserInfoView.h"
#include "views/trade/ETradeWTCancelView.h"
#include "views/trade/ETradeWTView.h"

namespace {

using simbroker::TradeRequestRecord;

class RequestShareholderCodes : public ::testing::Test {
protected:
    void SetUp() override {
        // An order of 880013 waiting for its cancel.
        addOpenBuy(driver, "880013", "0100000002");
        ASSERT_TRUE(driver.launch());
        ASSERT_TRUE(openQuotesAndLogIn(driver));
        ASSERT_EQ(driver.hub().GetZjzh(), "880012");
        for (const auto& s : driver.backOffice().account("880012").shareholders) {
            owners[s.gddm] = s.zjzh;
        }
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }
    ETradeBodyView& body() { return panel().bodyView(); }

    // Runs the pages' zero-delay steps, with the app clock's due timers, until `done`.
    bool turnUntil(const std::function<bool()>& done) {
        return runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                AppDriver::settle();
                return done();
            },
            120);
    }
    // A trade function as the tree asks for it, with what it asks for on arrival answered.
    void route(std::int32_t typeID, std::int32_t pareOne) {
        view().getTradeProcess("", -1, typeID, pareOne, -1, "");
        ASSERT_TRUE(turnUntil([&] { return !body().bankLinksInFlight() && body().waitingTradeRequests() == 0; }));
    }
    void logInAgain() {
        driver.app().logoutTrade();
        ASSERT_TRUE(driver.launch());
        ASSERT_TRUE(openQuotesAndLogIn(driver));
        ASSERT_EQ(driver.hub().tradeInput().gddm, "0100000002");
    }
    ETradeWTView& orderForm() {
        route(6101, 0);
        auto* form = dynamic_cast<ETradeWTView*>(body().wtView());
        EXPECT_NE(form, nullptr);
        return *form;
    }
    // The customer picks the account whose code is `gddm` in the form's 股东代码 box.
    void choose(const std::string& gddm) {
        ETradeWTView& form = orderForm();
        const auto& list = *driver.hub().clientinfos()->gdinfos().gddms();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].gddm() == gddm) {
                form.gddmCombobox().setCurrentIndex(static_cast<int>(i));
                Q_EMIT form.gddmCombobox().activated(static_cast<int>(i));
                ASSERT_TRUE(turnUntil([&] { return form.waitingTradeRequests() == 0; }));
                return;
            }
        }
        ADD_FAILURE() << gddm << " is not offered";
    }
    template <class Field>
    static void retype(Field& field, const char* text) {
        field.setStringValue("");
        QTest::keyClicks(&field, text);
    }
    ETradeBankView& bankPage(std::int32_t pareOne) {
        route(6103, pareOne);
        auto* page = dynamic_cast<ETradeBankView*>(body().bankView());
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // No page waits for an answer.
    bool idle() {
        if (body().waitingTradeRequests() != 0 || body().bankLinksInFlight()) {
            return false;
        }
        for (TradePage* page :
             {body().wtView(), body().userInfo(), body().wtCancel(), body().bankView(), body().passwordView()}) {
            if (page != nullptr && !page->IsCanQueryOther()) {
                return false;
            }
        }
        const auto* form = dynamic_cast<ETradeWTView*>(body().wtView());
        const auto* list = dynamic_cast<ETradeUserInfoView*>(body().userInfo());
        const auto* cancel = dynamic_cast<ETradeWTCancelView*>(body().wtCancel());
        return (form == nullptr || form->waitingTradeRequests() == 0) &&
               (list == nullptr || list->waitingTradeRequests() == 0) &&
               (cancel == nullptr || cancel->waitingTradeRequests() == 0);
    }
    // Whether the broker has seen a request of each index since `from`.
    bool seenSince(std::size_t from, const std::set<int>& indexes) {
        std::set<int> seen;
        const auto all = driver.tradeBroker().requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            seen.insert(all[i].reqIndex);
        }
        return std::includes(seen.begin(), seen.end(), indexes.begin(), indexes.end());
    }
    // "" when the request's shareholder code belongs to the fund account it goes under, else why not.
    std::string pairing(const TradeRequestRecord& r) {
        const std::string gddm = simbroker::lastField(r, "F123");
        const std::string zjzh = simbroker::lastField(r, "F121");
        const auto owner = owners.find(gddm);
        if (owner == owners.end()) {
            return "F123=" + gddm + " is no shareholder code of the login";
        }
        return owner->second == zjzh ? "" : "F121=" + zjzh + " with F123=" + gddm + " of " + owner->second;
    }

    AppDriver driver{[] { return std::chrono::system_clock::to_time_t(localTime(2026, 3, 2, 10, 0)); }};
    std::map<std::string, std::string> owners;  // shareholder code -> its fund account
};

TEST_F(RequestShareholderCodes, EveryRequestNamesACodeOfTheFundAccountItGoesUnder) {
    // A buy within the day's limits that waits.
    char below[32];
    std::snprintf(below, sizeof below, "%.2f", std::floor(driver.backOffice().price("000001") * 95.0) / 100.0);
    const struct {
        const char* what;
        std::function<void()> leave;  // how the panel is left before the request
        const char* transferCode;     // the code of 880012 the bank transfer names then
    } lefts[] = {
        {"深A 0100000002 (880013's) chosen in the order form", [&] { choose("0100000002"); }, "0100000001"},
        {"沪A A100000001 (880012's) chosen in the order form", [&] { choose("A100000001"); }, "A100000001"},
        // The list's first code, which the login makes the one in use, is 880013's.
        {"logged in again", [&] { logInAgain(); }, "0100000001"},
    };
    const struct {
        const char* what;
        std::function<void()> send;
        std::set<int> indexes;  // the requests it sends
        bool named;             // whether they name a shareholder code
    } kinds[] = {
        {"order of 000001 from the form as left",
         [&] {
             ETradeWTView& form = orderForm();
             form.gpcodeText().setFocus();
             form.gpcodeText().selectAll();
             AppDriver::type(&form.gpcodeText(), "000001");
             ASSERT_TRUE(turnUntil([&] { return !form.maxbuysellLabel().stringValue().empty(); }));
             form.gppriceText().setStringValue(below);
             form.gpnumText().setStringValue("100");
             form.doneButton().performClick();
         },
         {51, 5, 9},
         true},
        {"cancel from 撤单",
         [&] {
             route(6104, 7);
             auto& cancel = dynamic_cast<ETradeWTCancelView&>(*body().wtCancel());
             ASSERT_TRUE(turnUntil([&] { return cancel.IsCanQueryOther() && cancel.rowCount() > 0; }));
             cancel.tableView().selectRow(0);
             cancel.myWtCancel();
         },
         {ETradeWTCancelView::kSingleCancel},
         true},
        {"bank transfer",
         [&] {
             ETradeBankView& page = bankPage(14);
             retype(page.zjmmText(), "123456");
             retype(page.yhmmText(), "1111");
             retype(page.zzjeText(), "100");
             page.doneButton().performClick();
         },
         {14},
         true},
        {"collection", [&] { bankPage(115).doneButton1().performClick(); }, {117}, true},
        {"fund-account transfer",
         [&] {
             ETradeBankView& page = bankPage(115);
             const int index = page.zrzhComboBox().findText("880013");
             ASSERT_GE(index, 0);
             page.zrzhComboBox().setCurrentIndex(index);
             Q_EMIT page.zrzhComboBox().activated(index);
             retype(page.zzjeText(), "100");
             page.doneButton2().performClick();
         },
         {118},
         true},
        {"password change",
         [&] {
             route(6107, -1);
             auto& page = dynamic_cast<ETradePasswordView&>(*body().passwordView());
             page.oldPasswordText().setStringValue("123456");
             page.newPasswordText().setStringValue("123456");
             page.newPasswordConfirmText().setStringValue("123456");
             page.doneButtonClick();
         },
         {13},
         false},
        {"资金股份", [&] { route(6102, 6); }, {6 + 1004}, false},
    };
    for (const auto& left : lefts) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(kind.what) + ", " + left.what);
            const std::size_t before = driver.tradeBroker().requests().size();
            left.leave();
            kind.send();
            ASSERT_TRUE(turnUntil([&] { return seenSince(before, kind.indexes) && idle(); }));
            const auto all = driver.tradeBroker().requests();
            std::set<int> checked;
            for (std::size_t i = all.size(); i-- > before;) {
                const TradeRequestRecord& r = all[i];
                if (kind.indexes.count(r.reqIndex) != 0 && checked.insert(r.reqIndex).second) {
                    EXPECT_EQ(!simbroker::lastField(r, "F123").empty(), kind.named) << r.reqIndex;
                    if (r.reqIndex == 14) {
                        EXPECT_EQ(simbroker::lastField(r, "F121"), "880012");
                        EXPECT_EQ(simbroker::lastField(r, "F123"), left.transferCode);
                    }
                }
                // Whatever else went meanwhile, a code it names is its fund account's.
                if (!simbroker::lastField(r, "F123").empty() && simbroker::lastField(r, "FuncID") != "100") {
                    EXPECT_EQ(pairing(r), "") << "request " << r.reqIndex;
                }
            }
        }
    }
}

}  // namespace
