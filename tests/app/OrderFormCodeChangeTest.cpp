// The order form when its code changes, in the trade panel and in the quick-order window, for the
// kinds of the stock and the credit account: what it showed of the old code (name, quote levels,
// limits, maximum) goes at once, and only the new code's own answers fill it again; a lookup that
// fails leaves it empty; the confirmation names the stock as the lookup named it; the quantity
// warning speaks only of a maximum that the server told and that bounds the kind; and an answer
// moves the focus only along the new code's first steps, never out of a field the customer went
// to. The broker holds
// the form's answers at a gate and lets them go one at a time; its market stands still at 10:00, so
// that its prices can be compared.

#include <gtest/gtest.h>

#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/NetFixtures.h"
#include "tests/app/ReplyGate.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/RunMainLoop.h"
#include "tests/tools/simbroker/RequestFields.h"
#include "trade/ETradeComm.h"
#include "views/quote/EUZst.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeWTView.h"
#include "views/trade/FastTradeWTWindowController.h"
#include "views/trade/OrderFormRules.h"

namespace {

// The lookup of the code has ended: its outcome, not the waiting words, is in the name's place.
bool lookupEnded(const std::string& name) {
    return !name.empty() && name != orderform::kLookingUpText;
}

using simbroker::TradeRequestRecord;

constexpr int kLookup = 62;
constexpr int kStockInfo = 51;
// The form's requests about a code: lookup, stock information, quote, maximum, holdings, the
// collateral maximum.
const std::set<int> kCodeRequests = {kLookup, kStockInfo, 4, 5, 6, 112};
const std::set<int> kMaximumRequests = {5, 6, 112};

enum class Window { Panel, QuickOrder };

std::string money(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// The warning line of a confirmation's text: what follows the account's note, a blank line apart.
std::string warningOf(const std::string& confirmation) {
    const std::string note = "(如果股东代码有误，请选择正确的股东代码.)";
    const auto at = confirmation.find(note);
    const std::string rest = at == std::string::npos ? "" : confirmation.substr(at + note.size());
    if (at == std::string::npos || (!rest.empty() && !rest.starts_with("\r\r"))) {
        return "<no confirmation: " + confirmation + ">";
    }
    return rest.empty() ? rest : rest.substr(2);
}

class OrderFormCodeChange : public ::testing::Test {
protected:
    // The broker's thread may be waiting at the gate.
    ~OrderFormCodeChange() override { gate->open(); }

    // Launched (again) and logged in as the account.
    void start(const std::string& account, const std::string& password) {
        gate->open();
        gate = std::make_shared<ReplyGate>();
        AppDriver::Options options;
        options.transport = &transport;
        ASSERT_TRUE(driver.launch(options));
        ASSERT_TRUE(openQuotesAlone(driver));
        ASSERT_TRUE(logInFromMainWindow(driver, account, password));
        form = nullptr;
        window = 0;
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }

    // The form of the kind with 600000 looked up to its maximum: the code whose figures the form then
    // shows. The panel's tree or the quick-order window opens it as the user does.
    void openWith600000(Window where, std::int32_t kind) {
        const std::size_t before = driver.tradeBroker().requests().size();
        if (where == Window::Panel) {
            view().getTradeProcess("", -1, 6101, kind, -1, "");
            form = dynamic_cast<ETradeWTView*>(panel().bodyView().wtView());
            ASSERT_NE(form, nullptr);
            AppDriver::type(&form->gpcodeText(), "600000");
        } else {
            view().getTradeProcess("600000", 1, 6100, kind, -1, "");
            ASSERT_NE(driver.app().fastWTWindowsController(), nullptr);
            form = dynamic_cast<ETradeWTView*>(driver.app().fastWTWindowsController()->fastWTView());
            ASSERT_NE(form, nullptr);
        }
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return !form->maxbuysellLabel().stringValue().empty();
            },
            120));
        // Only the form sends lookups: its window index tells its requests from the panel's grid's.
        window = 0;
        const auto all = driver.tradeBroker().requests();
        for (std::size_t i = before; i < all.size(); ++i) {
            if (all[i].reqIndex == kLookup) {
                window = all[i].window;
            }
        }
        ASSERT_NE(window, 0);
        ASSERT_EQ(form->gpnameLabel().stringValue(), driver.backOffice().name("600000"));
    }

    // From now on the broker answers the form's requests of these indexes only as the gate lets them.
    void hold(const std::set<int>& indexes) {
        gate->open();
        gate = std::make_shared<ReplyGate>();
        driver.tradeBroker().setRequestObserver(
            [gate = gate, indexes, window = window](const TradeRequestRecord& r) {
                if (r.window == window && indexes.contains(r.reqIndex)) {
                    gate->pass();
                }
            });
    }
    std::vector<TradeRequestRecord> formRequests() {
        std::vector<TradeRequestRecord> out;
        for (const auto& r : driver.tradeBroker().requests()) {
            if (r.window == window && kCodeRequests.contains(r.reqIndex)) {
                out.push_back(r);
            }
        }
        return out;
    }
    // Whether a request of these indexes for the code (none for the holdings) reached the broker
    // after the first `from` of the form's.
    bool brokerSaw(const std::set<int>& indexes, const std::string& code, std::size_t from = 0) {
        const auto all = formRequests();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (indexes.contains(all[i].reqIndex) &&
                (all[i].reqIndex == 6 || simbroker::lastField(all[i], "F140") == code)) {
                return true;
            }
        }
        return false;
    }
    // Lets one held answer go and runs until the form has acted on it: its next request reached the
    // broker, or the maximum shows.
    void answerOne() {
        const std::size_t before = formRequests().size();
        gate->release();
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return formRequests().size() > before || !form->maxbuysellLabel().stringValue().empty();
            },
            120));
        AppDriver::settle();
    }
    // Lets the held answers go one at a time until the maximum shows; after each, whatever the form
    // shows is the code's own or empty, and it has asked for no other code since the first `from` of
    // its requests.
    void answerUntilTheMaximumOf(const std::string& code, std::size_t from) {
        const std::string name = driver.backOffice().name(code);
        const std::string bid = money(driver.backOffice().price(code));
        for (int i = 0; i < 12 && form->maxbuysellLabel().stringValue().empty(); ++i) {
            answerOne();
            const Figures f = figures();
            EXPECT_TRUE(f.name.empty() || f.name == orderform::kLookingUpText || f.name == name) << f.name;
            EXPECT_TRUE(f.levels == 0 || f.bestBid == bid) << f.bestBid;
        }
        ASSERT_FALSE(form->maxbuysellLabel().stringValue().empty());
        const auto all = formRequests();
        for (std::size_t i = from; i < all.size(); ++i) {
            const std::string asked = simbroker::lastField(all[i], "F140");
            EXPECT_TRUE(asked.empty() || asked == code) << "request " << all[i].reqIndex << " for " << asked;
        }
    }
    // The user replaces the code: the whole of it selected and the new one typed over it.
    void replaceCode(const std::string& code) {
        form->gpcodeText().setFocus();
        form->gpcodeText().selectAll();
        QTest::keyClicks(&form->gpcodeText(), QString::fromStdString(code));
        AppDriver::settle();
    }

    struct Figures {
        std::string name;
        int levels = 0;
        std::string bestBid;  // the quote table's 买一
        float limitUp = 0;
        std::string maximum;
    };
    Figures figures() const {
        Figures f;
        f.name = form->gpnameLabel().stringValue();
        f.levels = form->quoteTable().numberOfRows();
        f.bestBid = f.levels > 5 ? form->objectValue(form->quoteTable(), "price", 5) : "";
        f.limitUp = form->limitUp();
        f.maximum = form->maxbuysellLabel().stringValue();
        return f;
    }
    void expectEmpty(const std::string& name) const {
        const Figures f = figures();
        EXPECT_EQ(f.name, name);
        EXPECT_EQ(f.levels, 0);
        EXPECT_EQ(f.limitUp, 0);
        EXPECT_EQ(f.maximum, "");
    }

    // Keys typed where the focus is, as the customer types without looking.
    void typeAtFocus(const std::string& text) {
        QWidget* focused = form->hostWindow()->firstResponder();
        ASSERT_NE(focused, nullptr);
        QTest::keyClicks(focused, QString::fromStdString(text));
        AppDriver::settle();
    }
    // Runs until every answer the form waits for has come and been acted on.
    void untilAllAnswered() {
        gate->open();
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return form->waitingTradeRequests() == 0 && !form->maxbuysellLabel().stringValue().empty();
            },
            120));
        AppDriver::settle();
    }

    // Presses the order button and cancels the confirmation; the alerts' texts.
    std::vector<std::string> pressAndCancel(const std::string& quantity) {
        form->gpnumText().setStringValue(quantity);
        driver.alerts().clear();
        driver.alerts().answerNext(ui::AlertAlternate);
        form->doneButton().performClick();
        AppDriver::settle();
        return driver.alertTexts();
    }

    // Before the driver, whose connections use it.
    ShiftedTransport transport;
    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    AppDriver driver{[] { return std::chrono::system_clock::to_time_t(localTime(2026, 3, 2, 10, 0)); }};
    ETradeWTView* form = nullptr;
    std::int16_t window = 0;
};

struct KindCase {
    const char* what;
    const char* account;
    const char* password;
    Window where;
    std::int32_t kind;
};

const KindCase kKinds[] = {
    {"买入", "880012", "123456", Window::Panel, 0},
    {"卖出", "880012", "123456", Window::Panel, 1},
    {"闪电买入", "880012", "123456", Window::QuickOrder, 0},
    {"闪电卖出", "880012", "123456", Window::QuickOrder, 1},
    {"担保品买入", "990001", "654321", Window::Panel, 0},
    {"担保品卖出", "990001", "654321", Window::Panel, 1},
    {"融资买入", "990001", "654321", Window::Panel, 2},
    {"融券卖出", "990001", "654321", Window::Panel, 3},
    {"担保品划转", "990001", "654321", Window::Panel, 8},
    {"卖券还款", "990001", "654321", Window::Panel, 20},
};

TEST_F(OrderFormCodeChange, TheOldCodesFiguresGoAtOnceAndOnlyTheNewCodesAnswersFillTheForm) {
    // The three codes differ in name and price, so that the figures of each tell it.
    for (const auto& [one, other] : {std::pair{"600000", "600004"}, std::pair{"600004", "600010"}}) {
        ASSERT_NE(driver.backOffice().name(one), driver.backOffice().name(other));
        ASSERT_NE(money(driver.backOffice().price(one)), money(driver.backOffice().price(other)));
    }
    std::string account;
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.what);
        if (account != c.account) {
            start(c.account, c.password);
            account = c.account;
        }
        openWith600000(c.where, c.kind);
        ASSERT_EQ(figures().levels, c.where == Window::Panel ? 10 : 0);
        ASSERT_GT(figures().limitUp, 0);

        hold(kCodeRequests);
        // 600000 becomes 600004 as one types it: the last digit taken back, the new one typed.
        std::size_t mark = formRequests().size();
        form->gpcodeText().end(false);
        AppDriver::pressKey(&form->gpcodeText(), ui::key::Delete);
        ASSERT_EQ(form->gpcodeText().stringValue(), "60000");
        expectEmpty("");
        AppDriver::type(&form->gpcodeText(), "4");
        ASSERT_TRUE(runMainLoopUntil([&] { return brokerSaw({kLookup}, "600004", mark); }, 120));
        expectEmpty(orderform::kLookingUpText);
        // The lookup's answer names the stock; the quote brings its levels and limits.
        answerOne();
        EXPECT_EQ(figures().name, driver.backOffice().name("600004"));
        answerUntilTheMaximumOf("600004", mark);
        EXPECT_EQ(figures().levels, c.where == Window::Panel ? 10 : 0);
        EXPECT_GT(figures().limitUp, 0);

        // The code changes again while a quote of 600004 is on its way: that answer, come late,
        // fills nothing of 600010.
        mark = formRequests().size();
        form->refreshHqData();
        ASSERT_TRUE(runMainLoopUntil([&] { return formRequests().size() > mark; }, 120));
        replaceCode("600010");
        expectEmpty(orderform::kLookingUpText);
        answerUntilTheMaximumOf("600010", mark + 1);
        EXPECT_EQ(figures().name, driver.backOffice().name("600010"));
        gate->open();
        driver.tradeBroker().setRequestObserver(nullptr);
        if (c.where == Window::QuickOrder) {
            driver.app().fastWTWindowsController()->closeFastWT();
        }
    }
}

// The code of the stock the page shows, typed into the form, leaves the page as it is: its K-line
// stays, and nothing is asked again for it.
TEST_F(OrderFormCodeChange, TheShownStocksOwnCodeLeavesItsKLineOnShow) {
    start("880012", "123456");
    EUZst& page = dynamic_cast<EUZst&>(view().euZst()->view());
    view().getHQProcess("600000", 1, EUMainView::kStockPage, 2, -1);
    ASSERT_TRUE(AppDriver::waitUntil([&] { return page.fxt().model().showsBars(); }));
    openWith600000(Window::Panel, 0);
    EXPECT_EQ(view().getHQCurrFunc(), EUMainView::kStockPage);
    EXPECT_EQ(page.showFlag(), 2);
    EXPECT_EQ(page.gpcode(), "600000");
    EXPECT_TRUE(AppDriver::waitUntil([&] { return page.fxt().model().showsBars(); }));
}

TEST_F(OrderFormCodeChange, ALookupThatFailsLeavesTheFormEmpty) {
    start("880012", "123456");
    const struct {
        const char* what;
        const char* code;
        bool timesOut;
        const char* name;  // the lookup's end, where the name goes
    } cases[] = {
        {"not listed", "830001", false, "证券代码不存在"},
        {"no answer", "600004", true, "查询超时"},
    };
    for (const auto& c : cases) {
        for (const Window where : {Window::Panel, Window::QuickOrder}) {
            SCOPED_TRACE(std::string(c.what) + (where == Window::Panel ? " in the panel" : " in the window"));
            if (c.timesOut && where == Window::QuickOrder) {
                // The time-out ends the connection; the panel's case has shown it.
                continue;
            }
            openWith600000(where, 0);
            if (c.timesOut) {
                hold({kLookup});
            }
            const std::size_t mark = formRequests().size();
            replaceCode(c.code);
            if (c.timesOut) {
                ASSERT_TRUE(runMainLoopUntil([&] { return brokerSaw({kLookup}, c.code, mark); }, 120));
                // The connection's clock passes the request's time-out.
                transport.shift += driver.hub().tradeComm().njobtimeout + 1;
                driver.hub().tradeComm().watchdogTick();
            }
            ASSERT_TRUE(runMainLoopUntil(
                [&] {
                    driver.clock().advance(0);
                    return lookupEnded(form->gpnameLabel().stringValue());
                },
                120));
            AppDriver::settle();
            expectEmpty(c.name);
            // Read whole where the name goes, not cut short.
            const ui::Label& name = form->gpnameLabel();
            EXPECT_LE(name.fontMetrics().horizontalAdvance(name.text()), name.contentsRect().width());
            if (!c.timesOut) {
                // A code found after it gets its price types back, the limit order chosen.
                replaceCode("600004");
                ASSERT_TRUE(runMainLoopUntil(
                    [&] { return figures().name == driver.backOffice().name("600004"); }, 120));
                EXPECT_EQ(form->bjfsCombobox().stringValue(), "限价委托");
            }
            if (where == Window::QuickOrder) {
                driver.app().fastWTWindowsController()->closeFastWT();
            }
        }
    }
}

// The stock information is late; the lookup's answer has named the stock already, and the
// confirmation says that name.
TEST_F(OrderFormCodeChange, TheConfirmationNamesTheStockWhileItsInformationIsLate) {
    start("880012", "123456");
    for (const Window where : {Window::Panel, Window::QuickOrder}) {
        SCOPED_TRACE(where == Window::Panel ? "panel" : "quick-order window");
        openWith600000(where, 0);
        hold({kStockInfo});
        replaceCode("600004");
        const std::size_t mark = formRequests().size();
        ASSERT_TRUE(runMainLoopUntil([&] { return brokerSaw({kStockInfo}, "600004", mark); }, 120));
        AppDriver::settle();
        form->gppriceText().setStringValue("10.50");
        const auto texts = pressAndCancel("100");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("股票代码:   600004 " + driver.backOffice().name("600004") + "\r"),
                  std::string::npos)
            << texts[0];
        gate->open();
        driver.tradeBroker().setRequestObserver(nullptr);
        if (where == Window::QuickOrder) {
            driver.app().fastWTWindowsController()->closeFastWT();
        }
    }
}

// A repeat quote goes out while the new code's stock information is on its way, so the lookup's own
// quote waits behind it: the repeat's answer brings the first price, which takes the focus; the
// quote put off behind it comes after the customer has gone on to the quantity, and leaves it there.
TEST_F(OrderFormCodeChange, TheQuoteAfterARepeatLeavesTheFocusInTheQuantity) {
    start("880012", "123456");
    openWith600000(Window::Panel, 0);
    hold({kStockInfo, 4, 5});
    const std::size_t mark = formRequests().size();
    replaceCode("600036");
    ASSERT_TRUE(runMainLoopUntil([&] { return brokerSaw({kStockInfo}, "600036", mark); }, 120));
    form->refreshHqData();
    ASSERT_EQ(form->waitingTradeRequests(), 2u);
    gate->release();  // the stock information
    ASSERT_TRUE(runMainLoopUntil([&] { return form->waitingTradeRequests() == 1; }, 120));
    gate->release();  // the repeat quote
    // Acted on: the maximum and the quote put off are asked.
    ASSERT_TRUE(runMainLoopUntil([&] { return form->waitingTradeRequests() == 2; }, 120));
    AppDriver::settle();
    const std::string price = form->gppriceText().stringValue();
    ASSERT_FALSE(price.empty());
    ui::Window& window = *form->hostWindow();
    EXPECT_EQ(window.firstResponder(), &form->gppriceText());

    AppDriver::click(&form->gpnumText());
    typeAtFocus("100");
    untilAllAnswered();
    typeAtFocus("5");
    EXPECT_EQ(window.firstResponder(), &form->gpnumText());
    EXPECT_EQ(form->gpnumText().stringValue(), "1005");
    EXPECT_EQ(form->gppriceText().stringValue(), price);
}

// The customer goes to a field of his own before the code's first price comes: it keeps the focus.
TEST_F(OrderFormCodeChange, AFieldEnteredBeforeTheFirstPriceKeepsTheFocus) {
    const struct {
        const char* what;
        Window where;
        bool quantity;  // else the price
        const char* typed;
        const char* more;
    } cases[] = {
        {"quantity in the panel", Window::Panel, true, "100", "5"},
        {"price in the quick-order window", Window::QuickOrder, false, "10.5", "1"},
    };
    start("880012", "123456");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openWith600000(c.where, 0);
        hold({4});
        const std::size_t mark = formRequests().size();
        replaceCode("600036");
        ASSERT_TRUE(runMainLoopUntil([&] { return brokerSaw({4}, "600036", mark); }, 120));
        AppDriver::settle();
        CustonTextField& field = c.quantity ? form->gpnumText() : form->gppriceText();
        AppDriver::click(&field);
        typeAtFocus(c.typed);
        untilAllAnswered();
        typeAtFocus(c.more);
        EXPECT_EQ(form->hostWindow()->firstResponder(), &field);
        EXPECT_EQ(field.stringValue(), std::string(c.typed) + c.more);
        driver.tradeBroker().setRequestObserver(nullptr);
        if (c.where == Window::QuickOrder) {
            driver.app().fastWTWindowsController()->closeFastWT();
        }
    }
}

TEST_F(OrderFormCodeChange, TheQuantityWarningSpeaksOnlyOfAMaximumTheServerToldAndThatBoundsTheKind) {
    const char* const kBuyAbove = "买入数量大于最大可买,交易可能不会成功!";
    const char* const kSellAbove = "卖出数量大于最大可卖,交易可能不会成功!";
    const struct {
        KindCase order;
        const char* within;  // the warning of 100 shares of 600004
        const char* above;   // and of 99,999,900
        // A sell of what is held waits for the holdings, which may name another shareholder code.
        bool waitsForHoldings;
    } cases[] = {
        // 880012 holds no 600004; 990001 holds none either.
        {kKinds[0], "", kBuyAbove, false},
        {kKinds[1], kSellAbove, kSellAbove, true},
        {kKinds[2], "", kBuyAbove, false},
        {kKinds[3], kSellAbove, kSellAbove, true},
        {kKinds[4], "", kBuyAbove, false},
        {kKinds[5], kSellAbove, kSellAbove, true},
        // A margin buy's maximum is what the funds buy on margin.
        {kKinds[6], "", "买入数量大于最大可融,交易可能不会成功!", false},
        // A short sale sells what is not held: its maximum is what the broker lends, which it asks.
        {kKinds[7], "", kSellAbove, false},
        {kKinds[9], kSellAbove, kSellAbove, true},
    };
    std::string account;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order.what);
        if (account != c.order.account) {
            start(c.order.account, c.order.password);
            account = c.order.account;
        }
        openWith600000(c.order.where, c.order.kind);
        hold(kMaximumRequests);
        const std::size_t mark = formRequests().size();
        replaceCode("600004");
        // The maximum is asked, not yet told: no warning, whatever the quantity; a sell of what is
        // held is not confirmed before its holdings.
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return brokerSaw(kMaximumRequests, "600004", mark);
            },
            120));
        AppDriver::settle();
        EXPECT_EQ(form->maxbuysellLabel().stringValue(), "");
        for (const char* quantity : {"100", "99999900"}) {
            const auto texts = pressAndCancel(quantity);
            if (c.waitsForHoldings) {
                // The order waits for them without a word; its confirmation comes with them, and the
                // script's answer declines it.
                EXPECT_EQ(texts, std::vector<std::string>{}) << quantity;
            } else {
                ASSERT_EQ(texts.size(), 1u) << quantity;
                EXPECT_EQ(warningOf(texts[0]), "") << quantity;
            }
        }

        gate->open();
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return !form->maxbuysellLabel().stringValue().empty();
            },
            120));
        AppDriver::settle();
        for (const auto& [quantity, warning] : {std::pair{"100", c.within}, std::pair{"99999900", c.above}}) {
            const auto texts = pressAndCancel(quantity);
            ASSERT_EQ(texts.size(), 1u) << quantity;
            EXPECT_EQ(warningOf(texts[0]), warning) << quantity << ", maximum " << figures().maximum;
        }
        driver.tradeBroker().setRequestObserver(nullptr);
        if (c.order.where == Window::QuickOrder) {
            driver.app().fastWTWindowsController()->closeFastWT();
        }
    }
}

}  // namespace
