// The order form against the simulated broker: the shareholder code it starts with is the current
// fund account's own for the code's market (880012 has fund accounts 880012 and 880013, each with a
// Shenzhen code), and what the customer chooses stays his; the side of a kind (captions, colours,
// button) is the same before and after the code is known; and a short sale shows the maximum the
// broker lends, or nothing.

#include <gtest/gtest.h>

#include <QPalette>

#include <optional>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "config/ClientInfo.h"
#include "platform/RunLoop.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/tools/simbroker/RequestFields.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeWTView.h"

namespace {

using simbroker::TradeRequestRecord;

constexpr int kMaximum = 5;
constexpr int kOrder = 9;

class OrderFormSidesAndAccounts : public ::testing::Test {
protected:
    void start(const std::string& account, const std::string& password) {
        ASSERT_TRUE(driver.launch());
        ASSERT_TRUE(openQuotesAlone(driver));
        ASSERT_TRUE(logInFromMainWindow(driver, account, password));
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }

    ETradeWTView& open(std::int32_t kind) {
        view().getTradeProcess("", -1, 6101, kind, -1, "");
        AppDriver::settle();
        auto* form = dynamic_cast<ETradeWTView*>(panel().bodyView().wtView());
        EXPECT_NE(form, nullptr);
        return *form;
    }
    // The user types the code over whatever the field held.
    static void typeCode(ETradeWTView& form, const std::string& code) {
        form.gpcodeText().setFocus();
        form.gpcodeText().selectAll();
        AppDriver::type(&form.gpcodeText(), code);
    }
    // Runs the form's steps until `done`, and then until the form waits for nothing.
    bool runUntil(ETradeWTView& form, const std::function<bool()>& done) {
        return runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                AppDriver::settle();
                return done() && form.waitingTradeRequests() == 0;
            },
            120);
    }
    std::vector<TradeRequestRecord> requestsSince(std::size_t from, int reqIndex) {
        std::vector<TradeRequestRecord> out;
        const auto all = driver.tradeBroker().requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i].reqIndex == reqIndex) {
                out.push_back(all[i]);
            }
        }
        return out;
    }

    AppDriver driver{[] { return std::chrono::system_clock::to_time_t(localTime(2026, 3, 2, 10, 0)); }};
};

TEST_F(OrderFormSidesAndAccounts, TheShareholderCodeIsTheCurrentFundAccountsOwnForTheCodesMarket) {
    start("880012", "123456");
    const char* const kRefused = "委托失败,证券系统返回的原因:\r股东代码不属于该资金账号";
    const struct {
        const char* what;
        std::int16_t fundAccount;  // 0: 880012, 1: 880013
        const char* code;
        const char* chosen;  // by the customer in the box, before the code
        const char* gddm;    // on the maximum query and the order
        bool refused;
    } cases[] = {
        {"880012's own Shenzhen code, not the first listed", 0, "000001", nullptr, "0100000001", false},
        {"880012's Shanghai code", 0, "600000", nullptr, "A100000001", false},
        {"880013's own Shenzhen code", 1, "000001", nullptr, "0100000002", false},
        // 880013 has no Shanghai code: the market's main account as before, which the broker refuses.
        {"no code of 880013 in Shanghai", 1, "600000", nullptr, "A100000001", true},
        // The customer's choice stays his, and the broker's refusal tells him.
        {"880013's code chosen for 880012", 0, "000001", "0100000002", "0100000002", true},
    };
    const std::vector<std::string> fundAccounts = {"880012", "880013"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClientInfo& client = *driver.hub().clientinfos();
        client.setM_nrealIndex(c.fundAccount);
        ETradeWTView& form = open(0);
        if (c.chosen != nullptr) {
            const auto& list = *client.gdinfos().gddms();
            int index = -1;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (list[i].gddm() == c.chosen) {
                    index = static_cast<int>(i);
                }
            }
            ASSERT_GE(index, 0);
            form.gddmCombobox().setCurrentIndex(index);
            Q_EMIT form.gddmCombobox().activated(index);
        }
        const std::size_t from = driver.tradeBroker().requests().size();
        typeCode(form, c.code);
        ASSERT_TRUE(runUntil(form, [&] { return !form.maxbuysellLabel().stringValue().empty(); }));
        ASSERT_NE(form.account(), nullptr);
        EXPECT_EQ(form.account()->gddm(), c.gddm);
        EXPECT_NE(form.gddmCombobox().currentText().toStdString().find(c.gddm), std::string::npos)
            << form.gddmCombobox().currentText().toStdString();
        const auto maxima = requestsSince(from, kMaximum);
        ASSERT_FALSE(maxima.empty());
        EXPECT_EQ(simbroker::lastField(maxima.back(), "F123"), c.gddm);

        driver.alerts().clear();
        form.gpnumText().setStringValue("100");
        form.doneButton().performClick();
        ASSERT_TRUE(runUntil(form, [&] { return driver.alertTexts().size() >= 2; }));
        const auto orders = requestsSince(from, kOrder);
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(simbroker::lastField(orders[0], "F121"),
                  fundAccounts[static_cast<std::size_t>(c.fundAccount)]);
        EXPECT_EQ(simbroker::lastField(orders[0], "F123"), c.gddm);
        const std::string result = driver.alertTexts()[1];
        if (c.refused) {
            EXPECT_EQ(result, kRefused);
        } else {
            EXPECT_EQ(result.find("委托失败"), std::string::npos) << result;
        }
    }
}

// Every kind of the margin account keeps the side its layout gave it once the code is looked up:
// the buy to return buys.
TEST_F(OrderFormSidesAndAccounts, AKindKeepsItsSideOnceItsCodeIsKnown) {
    start("990001", "654321");
    const struct {
        std::int32_t kind;
        bool buy;
        const char* maximumAfter;  // the code's wording; before it, the side's
    } cases[] = {
        {0, true, "最大可买:"},  {1, false, "最大可卖:"},  {2, true, "最大可融:"},
        {3, false, "最大可卖:"}, {20, false, "最大可卖:"}, {21, true, "最大可买:"},
    };
    const auto redOrGreen = [](const QWidget& w) {
        const QColor c = w.palette().color(QPalette::WindowText);
        return std::string(c == QColor(255, 0, 0) ? "red" : c == QColor(0, 192, 0) ? "green" : "other");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        // The kind comes up without a code, as after the user emptied the field.
        if (auto* shown = dynamic_cast<ETradeWTView*>(panel().bodyView().wtView())) {
            shown->gpcodeText().setStringValue("");
        }
        ETradeWTView& form = open(c.kind);
        const std::string word = c.buy ? "买入" : "卖出";
        const std::string colour = c.buy ? "red" : "green";
        const auto expectSide = [&](const std::string& maximum) {
            EXPECT_EQ(form.caption(ETradeWTView::kPriceCaption).stringValue(), word + "价格:");
            EXPECT_EQ(form.caption(ETradeWTView::kQuantityCaption).stringValue(), word + "数量:");
            EXPECT_EQ(form.caption(ETradeWTView::kMaximumCaption).stringValue(), maximum);
            EXPECT_EQ(redOrGreen(form.caption(ETradeWTView::kPriceCaption)), colour);
            EXPECT_EQ(redOrGreen(form.caption(ETradeWTView::kQuantityCaption)), colour);
            EXPECT_EQ(form.doneButton().title(), word + "下单");
            EXPECT_NE(form.doneButton().styleSheet().toStdString().find(c.buy ? "rgb(255, 0, 0)"
                                                                              : "rgb(0, 192, 0)"),
                      std::string::npos)
                << form.doneButton().styleSheet().toStdString();
            // The funds row belongs to the buy side.
            EXPECT_EQ(!form.moneynumText().isHidden(), c.buy);
        };
        {
            SCOPED_TRACE("before the code");
            expectSide(c.buy ? "最大可买:" : "最大可卖:");
        }
        typeCode(form, "600000");
        ASSERT_TRUE(runUntil(form, [&] { return !form.gpnameLabel().stringValue().empty(); }));
        SCOPED_TRACE("after the code");
        expectSide(c.maximumAfter);
    }
}

// A short sale borrows what it sells: the form shows the maximum the broker lends at the price it
// asks with, and nothing where the broker does not tell it (never the holdings' "0").
TEST_F(OrderFormSidesAndAccounts, AShortSaleShowsTheMaximumTheBrokerLends) {
    start("990001", "654321");
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "told" : "refused");
        driver.tradeBroker().setResponder([this, told](const TradeRequestRecord& r) {
            if (!told && simbroker::lastField(r, "FuncID") == "110") {
                return std::string("F|2009|融券额度不足|");
            }
            return driver.backOffice().answer(r);
        });
        ETradeWTView& form = open(3);
        const std::size_t from = driver.tradeBroker().requests().size();
        typeCode(form, "600000");
        ASSERT_TRUE(runUntil(form, [&] { return !requestsSince(from, kMaximum).empty(); }));
        const TradeRequestRecord asked = requestsSince(from, kMaximum).back();
        EXPECT_EQ(simbroker::lastField(asked, "F130"), "70");
        EXPECT_TRUE(requestsSince(from, 6).empty()) << "the holdings are no maximum of a short sale";
        std::string expected;
        if (told) {
            const double price = std::strtod(simbroker::lastField(asked, "F949").c_str(), nullptr);
            ASSERT_GT(price, 0);
            expected = std::to_string(static_cast<long long>(200000.0 / price) / 100 * 100);
        }
        EXPECT_EQ(form.maxbuysellLabel().stringValue(), expected);
        EXPECT_EQ(form.caption(ETradeWTView::kMaximumCaption).stringValue(), "最大可卖:");
    }
}

}  // namespace
