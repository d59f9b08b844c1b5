// The order form against the simulated broker: the shareholder code it starts with is the current
// fund account's own for the code's market (880012 has fund accounts 880012 and 880013, each with a
// Shenzhen code), and what the customer chooses stays his; every code it offers trades under the
// fund account the code belongs to, from the maximum to the cancel; the side of a kind (captions,
// colours, button) is the same before and after the code is known; a short sale shows the
// maximum the broker lends, or nothing; and every accepted order brings the figures beside the form
// up to date.

#include <gtest/gtest.h>

#include <QPalette>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "config/ClientInfo.h"
#include "platform/ui/InputTime.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/ReplyGate.h"
#include "tests/app/TradeTree.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/RunMainLoop.h"
#include "tests/support/WindowSystemInput.h"
#include "tests/tools/simbroker/RequestFields.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeUserInfoView.h"
#include "views/trade/ETradeWTCancelView.h"
#include "views/trade/ETradeWTView.h"
#include "views/trade/OrderFormRules.h"
#include "views/trade/TradeGridCells.h"

namespace {

// The lookup of the code has ended: its outcome, not the waiting words, is in the name's place.
bool lookupEnded(const std::string& name) {
    return !name.empty() && name != orderform::kLookingUpText;
}

using simbroker::TradeRequestRecord;

constexpr int kStockInfo = 51;
constexpr int kMaximum = 5;
constexpr int kHoldings = 6;
constexpr int kOrder = 9;
constexpr int kLookup = 62;
constexpr int kCancel = ETradeWTCancelView::kSingleCancel;

class OrderFormSidesAndAccounts : public ::testing::Test {
protected:
    void start(const std::string& account, const std::string& password) {
        ASSERT_TRUE(driver.launch());
        ASSERT_TRUE(openQuotesAlone(driver));
        ASSERT_TRUE(logInFromMainWindow(driver, account, password));
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }

    // The customer picks the account whose code is `gddm` in the form's shareholder box.
    void choose(ETradeWTView& form, const std::string& gddm) {
        const auto& list = *driver.hub().clientinfos()->gdinfos().gddms();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].gddm() == gddm) {
                form.gddmCombobox().setCurrentIndex(static_cast<int>(i));
                Q_EMIT form.gddmCombobox().activated(static_cast<int>(i));
                return;
            }
        }
        ADD_FAILURE() << gddm << " is not offered";
    }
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
    const struct {
        const char* what;
        std::int16_t fundAccount;  // in use: 0 880012, 1 880013
        const char* code;
        const char* chosen;  // by the customer in the box, before the code
        const char* gddm;    // on the maximum query and the order
        const char* owner;   // the fund account of that code, which the order goes with
    } cases[] = {
        {"880012's own Shenzhen code, not the first listed", 0, "000001", nullptr, "0100000001", "880012"},
        {"880012's Shanghai code", 0, "600000", nullptr, "A100000001", "880012"},
        {"880013's own Shenzhen code", 1, "000001", nullptr, "0100000002", "880013"},
        // 880013 has no Shanghai code: the market's main account, which is 880012's.
        {"no code of 880013 in Shanghai", 1, "600000", nullptr, "A100000001", "880012"},
        // The customer's choice stays his.
        {"880013's code chosen for 880012", 0, "000001", "0100000002", "0100000002", "880013"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClientInfo& client = *driver.hub().clientinfos();
        client.setM_nrealIndex(c.fundAccount);
        ETradeWTView& form = open(0);
        if (c.chosen != nullptr) {
            choose(form, c.chosen);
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
        EXPECT_EQ(simbroker::lastField(orders[0], "F121"), c.owner);
        EXPECT_EQ(simbroker::lastField(orders[0], "F123"), c.gddm);
        const std::string result = driver.alertTexts()[1];
        EXPECT_EQ(result.find("委托失败"), std::string::npos) << result;
    }
}

// Each shareholder code the box offers buys, sells and cancels under the fund account it belongs
// to, whichever fund account is in use: the stock information (its funds), the maximum or the
// holdings, the order and its cancel from 撤单 all name that fund account, and the broker takes them.
// The code chosen stays for the next form of the code, with its fund account.
TEST_F(OrderFormSidesAndAccounts, EveryOfferedShareholderCodeTradesUnderItsOwnFundAccount) {
    // 880012 holds 000001 under its own code too: each code has something to sell.
    driver.backOffice().addPositions("880012", {{"880012", "0100000001", "000001", "077011", 300, 300, 0}});
    start("880012", "123456");
    ASSERT_EQ(driver.hub().GetZjzh(), "880012");
    const double market = driver.backOffice().price("000001");
    ASSERT_GT(market, 1.0);
    char below[32], above[32];
    // Prices within the day's limits at which neither side fills: the orders wait to be cancelled.
    std::snprintf(below, sizeof below, "%.2f", std::floor(market * 95.0) / 100.0);
    std::snprintf(above, sizeof above, "%.2f", std::ceil(market * 105.0) / 100.0);
    const struct {
        const char* what;
        std::int32_t kind;  // 0 buy, 1 sell
        const char* gddm;
        const char* owner;
        const char* mostToSell;  // the holdings' answer; none for a buy
    } cases[] = {
        {"buy with 880012's code", 0, "0100000001", "880012", nullptr},
        {"sell with 880012's code", 1, "0100000001", "880012", "300"},
        {"buy with 880013's code", 0, "0100000002", "880013", nullptr},
        {"sell with 880013's code", 1, "0100000002", "880013", "500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ETradeWTView& form = open(c.kind);
        typeCode(form, "000001");
        ASSERT_TRUE(runUntil(form, [&] { return !form.maxbuysellLabel().stringValue().empty(); }));
        // Chosen once the code's figures are known: they are asked again for the code chosen.
        choose(form, c.gddm);
        ASSERT_TRUE(runUntil(form, [&] { return !form.maxbuysellLabel().stringValue().empty(); }));
        ASSERT_NE(form.account(), nullptr);
        EXPECT_EQ(form.account()->gddm(), c.gddm);
        // The code's figures as last asked: after the choice, or before it where the form had
        // started with the code chosen.
        const auto info = requestsSince(0, kStockInfo);
        ASSERT_FALSE(info.empty());
        EXPECT_EQ(simbroker::lastField(info.back(), "F121"), c.owner);
        EXPECT_EQ(simbroker::lastField(info.back(), "F123"), c.gddm);
        if (c.mostToSell != nullptr) {
            const auto holdings = requestsSince(0, kHoldings);
            ASSERT_FALSE(holdings.empty());
            EXPECT_EQ(simbroker::lastField(holdings.back(), "F121"), c.owner);
            EXPECT_EQ(form.maxbuysellLabel().stringValue(), c.mostToSell);
        } else {
            const auto maxima = requestsSince(0, kMaximum);
            ASSERT_FALSE(maxima.empty());
            EXPECT_EQ(simbroker::lastField(maxima.back(), "F121"), c.owner);
            EXPECT_EQ(simbroker::lastField(maxima.back(), "F123"), c.gddm);
            EXPECT_NE(form.maxbuysellLabel().stringValue(), "0");
        }

        driver.alerts().clear();
        const std::size_t beforeOrder = driver.tradeBroker().requests().size();
        form.gppriceText().setStringValue(c.kind == 0 ? below : above);
        form.gpnumText().setStringValue("100");
        form.doneButton().performClick();
        ASSERT_TRUE(runUntil(form, [&] { return driver.alertTexts().size() >= 2; }));
        const auto orders = requestsSince(beforeOrder, kOrder);
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(simbroker::lastField(orders[0], "F121"), c.owner);
        EXPECT_EQ(simbroker::lastField(orders[0], "F123"), c.gddm);
        ASSERT_EQ(driver.alertTexts()[1].find("委托失败"), std::string::npos) << driver.alertTexts()[1];
        const simbroker::SimOrder placed = driver.backOffice().account("880012").orders.back();
        ASSERT_EQ(placed.gddm, c.gddm);
        ASSERT_EQ(placed.filled, 0);

        // The order on 撤单, cancelled from there.
        view().getTradeProcess("", -1, 6104, 7, -1, "");
        AppDriver::settle();
        auto& cancel = dynamic_cast<ETradeWTCancelView&>(*panel().bodyView().wtCancel());
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                AppDriver::settle();
                return cancel.IsCanQueryOther() && cancel.waitingTradeRequests() == 0;
            },
            120));
        int row = -1;
        for (std::size_t r = 0; r < cancel.rowCount(); ++r) {
            if (cancel.cell(r, static_cast<std::size_t>(cancel.orderNumberIndex())) == placed.number) {
                row = static_cast<int>(r);
            }
        }
        ASSERT_GE(row, 0) << "order " << placed.number << " is not on 撤单";
        cancel.tableView().selectRow(row);
        driver.alerts().clear();
        const std::size_t beforeCancel = driver.tradeBroker().requests().size();
        cancel.myWtCancel();
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                AppDriver::settle();
                return driver.alertTexts().size() >= 2 && cancel.waitingTradeRequests() == 0;
            },
            120));
        const auto cancels = requestsSince(beforeCancel, kCancel);
        ASSERT_EQ(cancels.size(), 1u);
        EXPECT_EQ(simbroker::lastField(cancels[0], "F121"), c.owner);
        EXPECT_EQ(simbroker::lastField(cancels[0], "F123"), c.gddm);
        EXPECT_EQ(driver.alertTexts()[1], "撤单已提交!");
        for (const auto& o : driver.backOffice().account("880012").orders) {
            if (o.number == placed.number) {
                EXPECT_TRUE(o.cancelled);
            }
        }
    }

    // The next form of the code keeps the code last chosen, and its fund account.
    ETradeWTView& next = open(0);
    const std::size_t from = driver.tradeBroker().requests().size();
    typeCode(next, "000001");
    ASSERT_TRUE(runUntil(next, [&] { return !next.maxbuysellLabel().stringValue().empty(); }));
    ASSERT_NE(next.account(), nullptr);
    EXPECT_EQ(next.account()->gddm(), "0100000002");
    for (const int reqIndex : {kStockInfo, kMaximum}) {
        const auto sent = requestsSince(from, reqIndex);
        ASSERT_FALSE(sent.empty()) << reqIndex;
        EXPECT_EQ(simbroker::lastField(sent.back(), "F121"), "880013") << reqIndex;
        EXPECT_EQ(simbroker::lastField(sent.back(), "F123"), "0100000002") << reqIndex;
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
    const auto redOrGreen = [](const QWidget& w, QPalette::ColorRole role = QPalette::WindowText) {
        const QColor c = w.palette().color(role);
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
            EXPECT_EQ(redOrGreen(form.doneButton(), QPalette::ButtonText), colour);
            EXPECT_TRUE(form.doneButton().styleSheet().isEmpty());
            // The funds row belongs to the buy side.
            EXPECT_EQ(!form.moneynumText().isHidden(), c.buy);
        };
        {
            SCOPED_TRACE("before the code");
            expectSide(c.buy ? "最大可买:" : "最大可卖:");
        }
        typeCode(form, "600000");
        ASSERT_TRUE(runUntil(form, [&] { return lookupEnded(form.gpnameLabel().stringValue()); }));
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
            // The lending quota less the 5000.00 that the account's short sale from before the
            // day sold.
            expected = std::to_string(static_cast<long long>((200000.0 - 5000.0) / price) / 100 * 100);
        }
        EXPECT_EQ(form.maxbuysellLabel().stringValue(), expected);
        EXPECT_EQ(form.caption(ETradeWTView::kMaximumCaption).stringValue(), "最大可卖:");
    }
}

// Whatever its side, an accepted order brings the figures beside the form up to date: the holding
// in the grid (a sell holds back its shares, a buy that fills adds them), or the cash-repayment
// panel's available amount. 990001 holds 2,000 shares of 000002, all sellable.
TEST_F(OrderFormSidesAndAccounts, EveryAcceptedOrderBringsTheFiguresBesideTheFormUpToDate) {
    start("990001", "654321");
    const double market = driver.backOffice().price("000002");
    const struct {
        const char* what;
        std::int32_t kind;
        double price;        // a buy above the market fills at once
        const char* column;  // of the grid beside the form
        int change;
    } cases[] = {
        {"担保品卖出", 1, market, "可卖数量", -100},
        {"卖券还款", 20, market, "可卖数量", -100},
        {"担保品买入", 0, market + 0.5, "股份余额", 100},
        {"融资买入", 2, market + 0.5, "证券数量", 100},
    };
    // The grid's figure of 000002 in the column, over all its rows (one a shareholder code).
    const auto holding = [&](const std::string& title) {
        auto& grid = dynamic_cast<ETradeUserInfoView&>(*panel().bodyView().userInfo());
        const auto titles = columnTitles(grid.tableView());
        int code = -1;
        int column = -1;
        for (int c = 0; c < static_cast<int>(titles.size()); ++c) {
            code = titles[c] == "证券代码" ? c : code;
            column = titles[c] == title ? c : column;
        }
        EXPECT_GE(code, 0);
        EXPECT_GE(column, 0);
        int sum = 0;
        for (int r = 0; code >= 0 && column >= 0 && r < static_cast<int>(grid.rowCount()); ++r) {
            const auto value = [&](int c) {
                return grid.cell(static_cast<std::size_t>(r),
                                 tradegrid::columnIndex(grid.tableView().columnIdentifier(c)));
            };
            if (value(code) == "000002") {
                sum += std::stoi(value(column));
            }
        }
        return sum;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ETradeWTView& form = open(c.kind);
        typeCode(form, "000002");
        ASSERT_TRUE(runUntil(form, [&] { return !form.maxbuysellLabel().stringValue().empty(); }));
        ASSERT_TRUE(settleTradePages(driver, panel()));
        const int before = holding(c.column);

        driver.alerts().clear();
        char price[32];
        std::snprintf(price, sizeof price, "%.2f", c.price);
        form.gppriceText().setStringValue(price);
        form.gpnumText().setStringValue("100");
        form.doneButton().performClick();
        ASSERT_TRUE(runUntil(form, [&] { return driver.alertTexts().size() >= 2; }));
        ASSERT_EQ(driver.alertTexts()[1].find("原因"), std::string::npos) << driver.alertTexts()[1];
        ASSERT_TRUE(settleTradePages(driver, panel()));
        EXPECT_EQ(holding(c.column), before + c.change);
    }

    SCOPED_TRACE("现金还款");
    ETradeWTView& form = open(22);
    ASSERT_TRUE(runUntil(form, [&] { return !form.kyjeLabel().stringValue().empty(); }));
    const double available = std::stod(form.kyjeLabel().stringValue());
    driver.alerts().clear();
    form.xjhkpriceText().setStringValue("1000.00");
    form.doneButton().performClick();
    ASSERT_TRUE(runUntil(form, [&] { return driver.alertTexts().size() >= 2; }));
    ASSERT_EQ(driver.alertTexts()[1].find("原因"), std::string::npos) << driver.alertTexts()[1];
    char left[32];
    std::snprintf(left, sizeof left, "%.2f", available - 1000);
    EXPECT_EQ(form.kyjeLabel().stringValue(), left);
}

// The customer opens 担保品卖出 from the function tree and types the order from the keyboard: code,
// Enter, price, Enter, quantity, Enter. The code's answers move the focus to the price on their own,
// just before his Enter went down or after it: either way the price goes into the price field, over
// the price the form put in, the quantity into the quantity, and the order sent is the one he typed.
// An Enter pressed once the price showed (a moment later) is the same first Enter: it takes the
// form's price only with a second one, which moves on to the quantity.
TEST_F(OrderFormSidesAndAccounts, AnOrderTypedAheadInTheTreesFormIsTheOneTyped) {
    ReplyGate lookups;
    lookups.open();
    struct Open {
        ReplyGate& gate;
        ~Open() { gate.open(); }
    } openAtEnd{lookups};
    driver.tradeBroker().setResponder([this, &lookups](const TradeRequestRecord& r) {
        if (r.reqIndex == kLookup) {
            lookups.pass();
        }
        return driver.backOffice().answer(r);
    });
    start("990001", "654321");
    enum class Enter { JustBeforeTheAnswers, BeforeTheAnswers, OnThePriceSeen };
    const struct {
        const char* name;
        Enter enter;
    } rows[] = {
        {"the Enter pressed just before the code's answers, delivered well after them",
         Enter::JustBeforeTheAnswers},
        {"the Enter before the answers", Enter::BeforeTheAnswers},
        {"the Enter a moment after the price showed", Enter::OnThePriceSeen},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // What the last row's answered notice left due has run.
        driver.clock().advance(1);
        AppDriver::settle();
        ASSERT_TRUE(clickTradeNode(panel(), "卖券还款", ""));
        ASSERT_TRUE(clickTradeNode(panel(), "担保品卖出", ""));
        ASSERT_TRUE(settleTradePages(driver, panel()));
        auto& form = dynamic_cast<ETradeWTView&>(*panel().bodyView().wtView());
        ASSERT_EQ(form.tag(), 1);
        QWidget* window = form.window();
        ASSERT_EQ(window->focusWidget(), &form.gpcodeText());
        const auto now = [&] { return ui::inputNow(); };
        // Keys as the window system delivers them, made `ago` seconds before.
        const auto key = [&](Qt::Key k, const char* text, double ago = 0) {
            test_input::keyClick(*window, k, text, now() - ago);
            AppDriver::settle();
        };
        const auto keys = [&](const char* text) {
            for (const char* c = text; *c != 0; ++c) {
                key(*c == '.' ? Qt::Key_Period : Qt::Key(Qt::Key_0 + (*c - '0')), std::string(1, *c).c_str());
            }
        };

        const std::size_t from = driver.tradeBroker().requests().size();
        const auto figuresShown = [&] { return !form.maxbuysellLabel().stringValue().empty(); };
        if (row.enter == Enter::BeforeTheAnswers) {
            lookups.close();
            keys("000002");
            key(Qt::Key_Return, "\r");
            lookups.open();
            ASSERT_TRUE(runUntil(form, figuresShown));
        } else {
            // The answers come 0.1 s after the code's last digit.
            lookups.close();
            keys("000002");
            driver.clock().advance(0.1);
            lookups.open();
            ASSERT_TRUE(runUntil(form, figuresShown));
            ASSERT_TRUE(runUntil(form, [&] { return window->focusWidget() == &form.gppriceText(); }));
            if (row.enter == Enter::OnThePriceSeen) {
                driver.clock().advance(0.1);
                key(Qt::Key_Return, "\r");
                ASSERT_EQ(window->focusWidget(), &form.gppriceText());
                key(Qt::Key_Return, "\r");
            } else {
                // Made between the last digit and the move, and held up behind a busy run loop.
                driver.clock().advance(0.5);
                key(Qt::Key_Return, "\r", 0.55);
            }
        }
        std::string price = "21.50";
        if (row.enter == Enter::OnThePriceSeen) {
            ASSERT_EQ(window->focusWidget(), &form.gpnumText());
            price = form.gppriceText().stringValue();
            ASSERT_FALSE(price.empty());
        } else {
            ASSERT_EQ(window->focusWidget(), &form.gppriceText());
            ASSERT_FALSE(form.gppriceText().stringValue().empty());
            // Typed over the price the form put in.
            keys("21.50");
            EXPECT_EQ(form.gppriceText().stringValue(), "21.50");
            key(Qt::Key_Return, "\r");
        }
        keys("100");
        driver.alerts().clear();
        key(Qt::Key_Return, "\r");
        ASSERT_TRUE(runUntil(form, [&] { return driver.alertTexts().size() >= 2; }));
        const auto orders = requestsSince(from, kOrder);
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(simbroker::lastField(orders[0], "F145"), price);
        EXPECT_EQ(simbroker::lastField(orders[0], "F144"), "100");
        EXPECT_EQ(simbroker::lastField(orders[0], "F123"), "0600000001");
        // Above the market the sell waits; at the price the form put in, the market's, it fills,
        // unless the market has moved since (its clock runs on).
        if (row.enter == Enter::OnThePriceSeen) {
            EXPECT_TRUE(driver.alertTexts()[1] == "委托已成交" || driver.alertTexts()[1] == "委托已受理")
                << driver.alertTexts()[1];
        } else {
            EXPECT_EQ(driver.alertTexts()[1], "委托已受理");
        }
    }
}

}  // namespace
