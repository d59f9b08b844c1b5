// The order form in the trade panel and in the quick-order window, logged in to the simulated broker:
// the lookup chain, the checks with the field each puts the focus back to, the confirmation and the
// order as the broker receives it, the result texts, the layouts of the kinds, and the faults the
// form must not have (stepper past its maximum, late replies, seat of an earlier page, a failed
// maximum's empty label).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/app/ReplyGate.h"
#include "tests/tools/simbroker/RequestFields.h"
#include "tests/views/trade/RecordingPage.h"
#include "tests/views/trade/TradePanelHost.h"
#include "views/trade/ETradeWTView.h"
#include "views/trade/FastTradeWTWindowController.h"
#include "views/trade/OrderFormRules.h"
#include "views/trade/StandardTradePages.h"

namespace {

// The lookup of the code has ended: its outcome, not the waiting words, is in the name's place.
bool lookupEnded(const std::string& name) {
    return !name.empty() && name != orderform::kLookingUpText;
}

std::string money(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// A widget as a failure names it: its class and what it shows.
std::string widgetName(QWidget* w) {
    if (w == nullptr) {
        return "nothing";
    }
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        text = label->text();
    } else if (auto* field = qobject_cast<QLineEdit*>(w)) {
        text = field->text();
    } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        text = box->currentText();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        text = button->text();
    }
    return std::string(w->metaObject()->className()) + " \"" + text.toStdString() + "\"";
}

class OrderForm : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.login(account, password)); }

    // The panel with the order form and a recording grid beside it, showing order kind `kind`.
    ETradeWTView& showForm(std::int32_t kind) {
        auto form = std::make_unique<ETradeWTView>(ui::Rect{0, 0, 400, 0}, *host.hub, *host.clock,
                                                   ETradeWTView::kPanel);
        form_ = form.get();
        TradePages pages;
        pages.wtView = std::move(form);
        auto grid = std::make_unique<RecordingPage>("grid", log);
        grid_ = grid.get();
        pages.userInfo = std::move(grid);
        host.showPanel(std::move(pages));
        route(kind);
        return *form_;
    }
    void route(std::int32_t kind, const std::string& code = "") {
        host.getTradeProcess(code, -1, 6101, kind, -1, "");
    }
    // The indices of the broker's requests from `from` on, among those the form sends.
    std::vector<int> formRequests(std::size_t from = 0) const {
        std::vector<int> out;
        const auto all = host.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            const int index = all[i].reqIndex;
            if (index == 62 || index == 51 || index == 4 || index == 5 || index == 6 || index == 9 ||
                index == 111 || index == 112 || index == 113 || index == 114) {
                out.push_back(index);
            }
        }
        return out;
    }
    const simbroker::TradeRequestRecord* lastRequest(int index) const {
        static simbroker::TradeRequestRecord found;
        const auto all = host.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->reqIndex == index) {
                found = *it;
                return &found;
            }
        }
        return nullptr;
    }
    static void pick(ui::ComboBox& box, int index) {
        box.selectItemAtIndex(index);
        emit box.activated(index);
    }
    void type(QWidget& widget, const std::string& text) {
        QTest::keyClicks(&widget, QString::fromStdString(text));
    }
    // Types a code and waits for the chain to end with the maximum.
    bool lookUp(const std::string& code) {
        form_->maxbuysellLabel().setStringValue("");
        type(form_->gpcodeText(), code);
        return host.runUntil([&] { return !form_->maxbuysellLabel().stringValue().empty(); });
    }
    // Presses the order button and lets the confirmed order and its result alert run.
    bool order() {
        form_->doneButton().performClick();
        return host.runUntil([&] {
            host.clock->advance(0);
            return !form_->busy();
        });
    }
    std::string lastAlert() const {
        return host.alerts.shown().empty() ? std::string() : host.alerts.shown().back().message;
    }
    // The broker's words for an order it took: filled at once, or waiting in the market.
    static bool accepted(const std::string& text) { return text == "委托已成交" || text == "委托已受理"; }
    double marketPrice(const std::string& code) const { return host.backOffice.price(code); }

    std::string account = "880012";
    std::string password = "123456";
    TradePanelHost host;
    std::shared_ptr<RecordingPage::Log> log = std::make_shared<RecordingPage::Log>();
    ETradeWTView* form_ = nullptr;
    RecordingPage* grid_ = nullptr;
};

TEST_F(OrderForm, TypingACodeRunsTheLookupChainAndFillsTheForm) {
    ETradeWTView& form = showForm(0);
    const std::size_t before = host.requests().size();
    ASSERT_TRUE(lookUp("600000"));
    EXPECT_EQ(formRequests(before), (std::vector<int>{62, 51, 4, 5}));
    // The main view was asked for the stock's quote page.
    ASSERT_FALSE(host.quoteCalls.empty());
    EXPECT_EQ(host.quoteCalls.back(), (QuoteCall{"600000", 6001}));

    const double p = marketPrice("600000");
    EXPECT_EQ(form.market(), 1);
    EXPECT_EQ(form.gpnameLabel().stringValue(), "浦发银行");  // the quote side's name
    EXPECT_EQ(form.moneynumText().stringValue(), "100000.00");
    EXPECT_EQ(form.gppriceText().stringValue(), money(p + 0.01));  // the best ask for a buy
    EXPECT_GT(form.limitUp(), form.limitDown());
    EXPECT_GT(form.limitDown(), 0);
    ASSERT_EQ(form.quoteTable().numberOfRows(), 10);
    EXPECT_EQ(form.objectValue(form.quoteTable(), "name", 0), "卖五");
    EXPECT_EQ(form.objectValue(form.quoteTable(), "price", 4), money(p + 0.01));
    EXPECT_EQ(form.objectValue(form.quoteTable(), "name", 5), "买一");
    EXPECT_EQ(form.objectValue(form.quoteTable(), "price", 5), money(p));
    const double asked = std::strtod(money(p + 0.01).c_str(), nullptr);
    EXPECT_EQ(form.maxbuysellLabel().stringValue(),
              std::to_string(static_cast<long long>(100000.0 / asked) / 100 * 100));
    // The maximum query carried the funds as the server wrote them.
    EXPECT_EQ(simbroker::lastField(*lastRequest(5), "F301"), "100000.00");
    EXPECT_EQ(form.account()->gddm().value_or(""), "A100000001");
    // Price types of Shanghai.
    EXPECT_EQ(form.bjfsCombobox().numberOfItems(), 3);
    // A click on a level copies its price.
    form.singleClick(6);
    EXPECT_EQ(form.gppriceText().stringValue(), money(p - 0.01));
}

TEST_F(OrderForm, ASellLooksUpThePositionsForItsMaximum) {
    ETradeWTView& form = showForm(1);
    const std::size_t before = host.requests().size();
    ASSERT_TRUE(lookUp("600000"));
    EXPECT_EQ(formRequests(before), (std::vector<int>{62, 51, 4, 6}));
    EXPECT_EQ(form.gppriceText().stringValue(), money(marketPrice("600000")));  // the best bid for a sell
    EXPECT_EQ(form.maxbuysellLabel().stringValue(), "1000");
    EXPECT_EQ(form.caption(ETradeWTView::kMaximumCaption).stringValue(), "最大可卖:");
    EXPECT_EQ(form.doneButton().title(), "卖出下单");
}

TEST_F(OrderForm, ChecksRefuseAndPutTheFocusBack) {
    ETradeWTView& form = showForm(0);
    const struct {
        const char* what;
        const char* code;  // typed, so that six digits run the lookup
        const char* price;
        const char* quantity;
        const char* message;
        int focus;  // 1 code, 2 price, 3 quantity
    } cases[] = {
        {"no code", "", "10.00", "100", "请输入股票代码", 1},
        {"five characters", "60000", "10.00", "100", "输入完整的股票代码", 1},
        {"unknown code", "830001", "10.00", "100", "证券代码不存在,请重新输入", 1},
        {"no price", "600000", "", "100", "请输入委托价格", 2},
        {"quantity 0", "600000", "10.00", "0", "请输入委托数量", 3},
        {"past the request's 32 bits", "600000", "10.00", "9999999999", "委托数量超出范围,请重新输入", 3},
    };
    for (const auto& c : cases) {
        form.cleanscreen();
        type(form.gpcodeText(), c.code);
        if (std::string(c.code).size() == 6) {
            // An unknown code ends its lookup with the broker's word in the name's place.
            const bool known = std::string(c.code) != "830001";
            ASSERT_TRUE(host.runUntil([&] {
                return lookupEnded(form.gpnameLabel().stringValue()) &&
                       (!known || !form.maxbuysellLabel().stringValue().empty());
            })) << c.what;
            EXPECT_EQ(form.gpnameLabel().stringValue(),
                      known ? host.backOffice.name(c.code) : "证券代码不存在");
        }
        form.gppriceText().setStringValue(c.price);
        form.gpnumText().setStringValue(c.quantity);
        host.alerts.clear();
        const std::size_t before = host.requests().size();
        form.doneButton().performClick();
        ASSERT_EQ(host.alerts.shown().size(), 1u) << c.what;
        EXPECT_EQ(host.alerts.shown()[0].message, c.message) << c.what;
        EXPECT_EQ(host.alerts.shown()[0].title, "提示");
        host.clock->advance(0.1);
        QWidget* expected = c.focus == 1   ? static_cast<QWidget*>(&form.gpcodeText())
                            : c.focus == 2 ? static_cast<QWidget*>(&form.gppriceText())
                                           : static_cast<QWidget*>(&form.gpnumText());
        EXPECT_EQ(host.window->firstResponder(), expected) << c.what;
        EXPECT_EQ(formRequests(before), std::vector<int>{}) << c.what;
    }
}

// A quantity is typed in digits: a '.' or a letter typed into it means the customer is typing
// something else (a price), and what the field then holds is refused, never read as a number; so is a
// text put there with a '.' in it. The field is emptied for the quantity to be typed again.
TEST_F(OrderForm, APriceTypedIntoTheQuantityIsRefusedNotRead) {
    ETradeWTView& form = showForm(0);
    ASSERT_TRUE(lookUp("600000"));
    const struct {
        const char* what;
        const char* typed;  // by keys
        const char* put;    // or put into the field
        const char* shown;  // what the field shows before the press
    } cases[] = {
        {"a price typed", "9.90", nullptr, "990"},
        {"a letter typed", "2e2", nullptr, "22"},
        {"a price pasted", nullptr, "9.90", "9.90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.gpnumText().setStringValue("");
        if (c.typed != nullptr) {
            type(form.gpnumText(), c.typed);
        } else {
            form.gpnumText().setStringValue(c.put);
        }
        EXPECT_EQ(form.gpnumText().stringValue(), c.shown);
        host.alerts.clear();
        const std::size_t before = host.requests().size();
        form.doneButton().performClick();
        ASSERT_EQ(host.alerts.shown().size(), 1u);
        EXPECT_EQ(host.alerts.shown()[0].message, "委托数量只能是整数,请重新输入");
        // The order did not go and what was typed is gone.
        EXPECT_TRUE(host.alerts.shown()[0].notSent);
        host.clock->advance(0.1);
        EXPECT_EQ(host.window->firstResponder(), &form.gpnumText());
        EXPECT_EQ(form.gpnumText().stringValue(), "");
        EXPECT_EQ(formRequests(before), std::vector<int>{});
    }
    // Typed again in digits, the quantity is the order's.
    type(form.gpnumText(), "200");
    host.alerts.clear();
    host.alerts.answerNext(ui::AlertAlternate);
    form.doneButton().performClick();
    ASSERT_EQ(host.alerts.shown().size(), 1u);
    EXPECT_NE(host.alerts.shown()[0].message.find("委托数量:   200股"), std::string::npos)
        << host.alerts.shown()[0].message;
}

// The shareholder box offers every code until the stock's market is known, then only the codes of
// that market: an order cannot go out under a code the exchange refuses.
TEST_F(OrderForm, OnlyTheShareholderCodesOfTheStocksMarketAreOffered) {
    ETradeWTView& form = showForm(0);
    const auto offered = [&] {
        std::vector<std::string> items;
        for (int i = 0; i < form.gddmCombobox().numberOfItems(); ++i) {
            items.push_back(form.gddmCombobox().itemText(i).toStdString());
        }
        return items;
    };
    EXPECT_EQ(offered().size(), 3u);
    const struct {
        const char* code;
        std::vector<std::string> shareholders;
    } cases[] = {
        {"600000", {"A100000001"}},
        {"000001", {"0100000002", "0100000001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        form.gpcodeText().setStringValue("");
        ASSERT_TRUE(lookUp(c.code));
        const auto items = offered();
        ASSERT_EQ(items.size(), c.shareholders.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_NE(items[i].find(c.shareholders[i]), std::string::npos) << items[i];
        }
        // Choosing the first offered takes it.
        pick(form.gddmCombobox(), 0);
        ASSERT_NE(form.account(), nullptr);
        EXPECT_EQ(form.account()->gddm().value_or(""), c.shareholders[0]);
    }
    // A pick while the next code's lookup is on its way takes the entry the box shows.
    auto gate = std::make_shared<ReplyGate>();
    gate->open();
    host.listener.setRequestObserver([gate](const simbroker::TradeRequestRecord& r) {
        if (r.reqIndex == 62) {
            gate->pass();
        }
    });
    form.gpcodeText().setStringValue("");
    ASSERT_TRUE(lookUp("600000"));
    gate->close();
    form.gpcodeText().setStringValue("");
    type(form.gpcodeText(), "000001");
    ASSERT_TRUE(host.runUntil([&] { return gate->waiting() == 1; }));
    pick(form.gddmCombobox(), 0);
    EXPECT_EQ(form.account()->gddm().value_or(""), "A100000001");
    gate->open();
    host.listener.setRequestObserver(nullptr);
}

// An index is known to the broker but cannot be traded: its lookup says so at once in the name's
// place, and the order button refuses it before any confirmation; a stock goes on to be confirmed.
TEST_F(OrderForm, AnIndexIsRefusedAtOnce) {
    ETradeWTView& form = showForm(0);
    const struct {
        const char* code;
        bool index;
    } cases[] = {
        {"999999", true},
        {"399001", true},
        {"000001", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        form.cleanscreen();
        host.alerts.clear();
        type(form.gpcodeText(), c.code);
        ASSERT_TRUE(host.runUntil([&] { return lookupEnded(form.gpnameLabel().stringValue()); }));
        EXPECT_EQ(form.gpnameLabel().stringValue(), c.index ? "指数不能交易" : host.backOffice.name(c.code));
        // Nothing of an index is asked for after its lookup.
        if (c.index) {
            const std::size_t before = host.requests().size();
            host.clock->advance(1);
            EXPECT_EQ(formRequests(before), std::vector<int>{});
        } else {
            ASSERT_TRUE(host.runUntil([&] { return !form.maxbuysellLabel().stringValue().empty(); }));
        }
        EXPECT_TRUE(host.alerts.shown().empty());
        form.gppriceText().setStringValue("10.00");
        form.gpnumText().setStringValue("100");
        host.alerts.answerNext(ui::AlertAlternate);
        const std::size_t before = host.requests().size();
        form.doneButton().performClick();
        host.clock->advance(0.1);
        ASSERT_EQ(host.alerts.shown().size(), 1u);
        if (c.index) {
            EXPECT_EQ(host.alerts.shown()[0].title, "提示");
            EXPECT_EQ(host.alerts.shown()[0].message, "该品种不能进行此操作");
            EXPECT_EQ(host.window->firstResponder(), &form.gpcodeText());
        } else {
            EXPECT_EQ(host.alerts.shown()[0].title, "交易确认");
        }
        EXPECT_EQ(formRequests(before), std::vector<int>{});
    }
}

TEST_F(OrderForm, ConfirmationThenTheOrderWithTheChosenAccountsSeat) {
    ETradeWTView& form = showForm(0);
    ASSERT_TRUE(lookUp("600000"));
    // A seat left behind by another page does not travel with this order.
    host.hub->queryDates().xwdm = "999999";
    const std::string price = form.gppriceText().stringValue();
    form.gpnumText().setStringValue("0200");
    host.alerts.clear();
    ASSERT_TRUE(order());
    ASSERT_EQ(host.alerts.shown().size(), 2u);
    EXPECT_EQ(host.alerts.shown()[0].title, "交易确认");
    EXPECT_EQ(host.alerts.shown()[0].buttons, (std::vector<std::string>{"确定", "取消"}));
    EXPECT_EQ(host.alerts.shown()[0].message,
              "请确认以下信息:\r\r操作类别:   买入\r股票代码:   600000 浦发银行\r报价方式:   "
              "限价委托\r委托价格:   " +
                  price + "\r委托数量:   200股\r股东代码:   " + form.account()->GetGdDescribe() +
                  "\r\r(如果股东代码有误，请选择正确的股东代码.)");
    const auto* sent = lastRequest(9);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(simbroker::lastField(*sent, "F130"), "0");
    EXPECT_EQ(simbroker::lastField(*sent, "F140"), "600000");
    EXPECT_EQ(simbroker::lastField(*sent, "F145"), price);
    EXPECT_EQ(simbroker::lastField(*sent, "F144"), "200");
    EXPECT_EQ(simbroker::lastField(*sent, "F166"), "0");
    EXPECT_EQ(simbroker::lastField(*sent, "F123"), "A100000001");
    EXPECT_EQ(simbroker::lastField(*sent, "F173"), "12345");
    // Accepted: the broker's message, a cleared form, and the grid asked again, as the buy filled.
    EXPECT_EQ(host.alerts.shown()[1].message, "委托已成交");
    EXPECT_EQ(form.gpcodeText().stringValue(), "");
    EXPECT_EQ(std::count(log->begin(), log->end(), "grid:refreshpage"), 1);
}

TEST_F(OrderForm, CancellingTheConfirmationSendsNothing) {
    ETradeWTView& form = showForm(0);
    ASSERT_TRUE(lookUp("600000"));
    form.gpnumText().setStringValue("100");
    host.alerts.answerNext(ui::AlertAlternate);
    const std::size_t before = host.requests().size();
    form.doneButton().performClick();
    host.clock->advance(1);
    EXPECT_FALSE(form.busy());
    EXPECT_EQ(formRequests(before), std::vector<int>{});
    EXPECT_EQ(form.gpcodeText().stringValue(), "600000");
}

// The limits of 600000 at chosen closes (a tenth of the close rounded half up to the cent; the
// values from Python's decimal module): the limit itself is confirmed without a word, a cent beyond
// is warned.
TEST_F(OrderForm, TheLimitPricesPassWithoutAWordAndACentBeyondIsWarned) {
    const struct {
        const char* close;
        const char* up;
        const char* down;
        const char* aboveUp;
        const char* belowDown;
    } cases[] = {
        {"10.26", "11.29", "9.23", "11.30", "9.22"}, {"10.25", "11.28", "9.23", "11.29", "9.22"},
        {"10.05", "11.06", "9.05", "11.07", "9.04"}, {"20.13", "22.14", "18.12", "22.15", "18.11"},
        {"0.99", "1.09", "0.89", "1.10", "0.88"},    {"7.77", "8.55", "6.99", "8.56", "6.98"},
    };
    ETradeWTView& form = showForm(0);
    const auto confirmation = [&](const std::string& price) {
        form.gppriceText().setStringValue(price);
        form.gpnumText().setStringValue("100");
        host.alerts.clear();
        host.alerts.answerNext(ui::AlertAlternate);
        form.doneButton().performClick();
        host.clock->advance(0);
        return host.alerts.shown().size() == 1 ? host.alerts.shown()[0].message : std::string("no alert");
    };
    const auto has = [](const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.close);
        host.backOffice.setPreviousClose("600000", std::strtod(c.close, nullptr));
        form.cleanscreen();
        ASSERT_TRUE(lookUp("600000"));
        for (const char* price : {c.up, c.down}) {
            const std::string text = confirmation(price);
            EXPECT_TRUE(has(text, "委托价格:   " + std::string(price))) << text;
            EXPECT_FALSE(has(text, "涨停价") || has(text, "跌停价")) << text;
        }
        EXPECT_TRUE(has(confirmation(c.aboveUp), "买入价格高于涨停价,交易可能不会成功!"));
        EXPECT_TRUE(has(confirmation(c.belowDown), "买入价格低于跌停价,交易可能不会成功!"));
    }
}

// Each level of the quote table in turn at the previous close: that one is neutral, the levels
// above it red and those below green.
TEST_F(OrderForm, AQuoteLevelAtThePreviousCloseIsNeutral) {
    ETradeWTView& form = showForm(0);
    ASSERT_TRUE(lookUp("600000"));
    ASSERT_EQ(form.quoteTable().numberOfRows(), 10);
    std::vector<std::string> levels;
    for (int r = 0; r < 10; ++r) {
        levels.push_back(form.objectValue(form.quoteTable(), "price", r));
    }
    const auto colour = [&](int r) {
        ui::CellAttributes cell;
        cell.textColor = ui::Color::blue();
        form.willDisplayCell(form.quoteTable(), cell, "price", r);
        return cell.textColor;
    };
    for (int at = 0; at < 10; ++at) {
        SCOPED_TRACE(levels[static_cast<std::size_t>(at)]);
        host.backOffice.setPreviousClose("600000",
                                         std::strtod(levels[static_cast<std::size_t>(at)].c_str(), nullptr));
        form.cleanscreen();
        ASSERT_TRUE(lookUp("600000"));
        for (int r = 0; r < 10; ++r) {
            // The asks (rows 0 to 4) are above the bids and each side falls from the top down.
            const ui::Color expected = r == at  ? ui::Color::black()
                                       : r < at ? ui::Color::red()
                                                : ui::Color::calibrated(0, 192.0 / 255, 0);
            EXPECT_EQ(colour(r), expected) << "row " << r;
        }
    }
}

TEST_F(OrderForm, MarketPriceOrdersSendTheirFlagsAndOrderTypes) {
    const struct {
        std::int32_t kind;
        int priceType;
        const char* flag;
        const char* orderType;
        const char* typeName;
    } cases[] = {{0, 1, "67", "4", "五档即成剩撤"}, {1, 2, "68", "6", "五档即成转限价"}};
    ETradeWTView& form = showForm(0);
    for (const auto& c : cases) {
        route(c.kind);
        ASSERT_TRUE(lookUp("600000"));
        pick(form.bjfsCombobox(), c.priceType);
        EXPECT_FALSE(form.xjwtLabel().isHidden());
        EXPECT_EQ(ui::widgetFrame(form.gppriceText()).width, 0);
        form.gpnumText().setStringValue("100");
        host.alerts.clear();
        ASSERT_TRUE(order());
        ASSERT_FALSE(host.alerts.shown().empty());
        EXPECT_NE(host.alerts.shown()[0].message.find(std::string("报价方式:   ") + c.typeName),
                  std::string::npos);
        const auto* sent = lastRequest(9);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(simbroker::lastField(*sent, "F130"), c.flag);
        EXPECT_EQ(simbroker::lastField(*sent, "F166"), c.orderType);
        EXPECT_EQ(simbroker::lastField(*sent, "F145"), "1.000");
        // The broker fills them at its price.
        EXPECT_EQ(lastAlert(), "委托已成交") << c.flag;
    }
}

TEST_F(OrderForm, ResultTextsOfAcceptedRefusedAndUnknownOrders) {
    const struct {
        const char* what;
        int broker;
        std::int32_t kind;
        const char* quantity;
        bool noReply;
        std::string expected;
        bool cleared;
        int gridRefreshes;
    } cases[] = {
        {"accepted sell", 0, 1, "100", false, "accepted", true, 1},
        {"refused sell", 0, 1, "5000", false, "委托失败,证券系统返回的原因:\r可卖数量不足", false, 0},
        {"refused sell, broker 40", 40, 1, "5000", false, "委托失败,证券系统返回的原因:\r可卖数量不足", false,
         0},
        {"refused buy, broker 16", 16, 0, "99900", false, "您的申请处理失败,原因是:\r可用资金不足", false, 0},
        {"no answer", 0, 0, "100", true,
         "委托结果未知(未收到证券系统的应答),请查询当日委托,确认后再决定是否重新下单!", false, 0},
    };
    ETradeWTView& form = showForm(0);
    for (const auto& c : cases) {
        host.hub->clientinfos()->setM_nQsbs(static_cast<std::int16_t>(c.broker));
        route(c.kind);
        ASSERT_TRUE(lookUp("600000")) << c.what;
        form.gpnumText().setStringValue(c.quantity);
        log->clear();
        host.alerts.clear();
        if (c.noReply) {
            host.listener.injectFault(simbroker::TradeFault::NoReply);
            form.doneButton().performClick();
            host.clock->advance(0);
            ASSERT_TRUE(host.runUntil([&] { return lastRequest(9) != nullptr && form.busy(); }));
            ASSERT_TRUE(host.runUntil([&] {
                host.transport.clock += 30;
                host.hub->tradeComm().watchdogTick();
                host.clock->advance(0);
                return !form.busy();
            }));
        } else {
            ASSERT_TRUE(order()) << c.what;
        }
        if (c.expected == "accepted") {
            EXPECT_TRUE(accepted(lastAlert())) << c.what << ": " << lastAlert();
        } else {
            EXPECT_EQ(lastAlert(), c.expected) << c.what;
        }
        EXPECT_EQ(form.gpcodeText().stringValue().empty(), c.cleared) << c.what;
        EXPECT_EQ(std::count(log->begin(), log->end(), "grid:refreshpage"), c.gridRefreshes) << c.what;
        form.cleanscreen();
        if (c.noReply) {
            break;  // the connection is gone after the time-out
        }
    }
}

TEST_F(OrderForm, LayoutsOfTheKindsAndBack) {
    ETradeWTView& form = showForm(0);
    const double h = form.frame().height;
    EXPECT_FALSE(form.moneynumText().isHidden());
    EXPECT_EQ(ui::widgetFrame(form.doneButton()).y, h - 215);
    EXPECT_EQ(form.caption(ETradeWTView::kPriceCaption).stringValue(), "买入价格:");
    route(1);
    // A sell hides the funds row; the button moves up a row.
    EXPECT_TRUE(form.moneynumText().isHidden());
    EXPECT_EQ(ui::widgetFrame(form.doneButton()).y, h - 189);
    EXPECT_EQ(form.caption(ETradeWTView::kQuantityCaption).stringValue(), "卖出数量:");
    const struct {
        std::int32_t kind;
        ui::View* panel;
    } panels[] = {{8, &form.transferPanel()}, {23, &form.returnPanel()}, {22, &form.repaymentPanel()}};
    for (const auto& p : panels) {
        route(p.kind);
        EXPECT_EQ(form.layoutKind(), p.kind);
        EXPECT_FALSE(p.panel->isHidden()) << p.kind;
        EXPECT_EQ(form.quoteScroll().isHidden(), p.kind == 22) << p.kind;
    }
    // After the cash repayment the quote table comes back.
    route(0);
    EXPECT_EQ(form.layoutKind(), 0);
    EXPECT_FALSE(form.quoteScroll().isHidden());
    EXPECT_TRUE(form.repaymentPanel().isHidden());
    EXPECT_EQ(form.gpcodeText().parentWidget(), &form);
}

TEST_F(OrderForm, PriceTypesAndUnitsFollowTheMarket) {
    ETradeWTView& form = showForm(0);
    const struct {
        const char* code;
        int market;
        int priceTypes;
        const char* unit;
    } cases[] = {{"000001", 0, 6, "股"}, {"600000", 1, 3, "股"}};
    for (const auto& c : cases) {
        form.cleanscreen();
        ASSERT_TRUE(lookUp(c.code));
        EXPECT_EQ(form.market(), c.market) << c.code;
        EXPECT_EQ(form.bjfsCombobox().numberOfItems(), c.priceTypes) << c.code;
        EXPECT_EQ(form.gpnumdwLabel().stringValue(), c.unit) << c.code;
        EXPECT_EQ(form.gpnumdwLabel2().stringValue(), c.unit) << c.code;
    }
    // With a market price type chosen for Shanghai, a Shenzhen code switches to Shenzhen's first.
    pick(form.bjfsCombobox(), 1);
    EXPECT_EQ(form.bjfsCombobox().stringValue(), "五档即成剩撤");
    form.gpcodeText().setStringValue("");
    ASSERT_TRUE(lookUp("000001"));
    EXPECT_EQ(form.bjfsCombobox().stringValue(), "对方最优价格");
}

TEST_F(OrderForm, InputFiltersAndTheStepperPastItsMaximum) {
    ETradeWTView& form = showForm(0);
    type(form.gpcodeText(), "60a00b00x0");
    EXPECT_EQ(form.gpcodeText().stringValue(), "600000");
    ASSERT_TRUE(host.runUntil([&] { return !form.maxbuysellLabel().stringValue().empty(); }));
    form.gppriceText().setStringValue("");
    type(form.gppriceText(), "10.1234");
    EXPECT_EQ(form.gppriceText().stringValue(), "10.12");
    type(form.gpnumText(), "1x2");
    EXPECT_EQ(form.gpnumText().stringValue(), "12");

    // Twelve clicks on the upper arrow: every one goes up, also past the stepper's own maximum.
    form.gpnumText().setStringValue("");
    form.maxbuysellLabel().setStringValue("0");
    const auto arrows = form.numStepper().findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    for (int i = 0; i < 12; ++i) {
        arrows[0]->click();
    }
    EXPECT_EQ(form.gpnumText().stringValue(), "1200");
    arrows[1]->click();
    EXPECT_EQ(form.gpnumText().stringValue(), "1100");
    // A positive maximum caps it.
    form.maxbuysellLabel().setStringValue("1150");
    arrows[0]->click();
    EXPECT_EQ(form.gpnumText().stringValue(), "1150");
}

// The steppers are placed after they are made; a click where their arrows are drawn steps the price
// and the quantity, in the panel and in the quick-order window.
TEST_F(OrderForm, ClicksOnTheDrawnStepperArrowsStepPriceAndQuantity) {
    const auto clickArrow = [](ui::Stepper& stepper, bool upper) {
        QWidget* top = stepper.window();
        const QPoint at =
            stepper.mapTo(top, QPoint(stepper.width() / 2, stepper.height() * (upper ? 1 : 3) / 4));
        QWidget* hit = top->childAt(at);
        ASSERT_NE(hit, nullptr);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(top, at));
    };
    const auto check = [&](ETradeWTView& form, const char* where) {
        SCOPED_TRACE(where);
        form.gppriceText().setStringValue("10.00");
        form.gpnumText().setStringValue("");
        form.maxbuysellLabel().setStringValue("");
        const struct {
            ui::Stepper* stepper;
            bool upper;
            ui::TextField* field;
            const char* shows;
        } clicks[] = {{&form.priceStepper(), true, &form.gppriceText(), "10.01"},
                      {&form.priceStepper(), true, &form.gppriceText(), "10.02"},
                      {&form.priceStepper(), false, &form.gppriceText(), "10.01"},
                      {&form.numStepper(), true, &form.gpnumText(), "100"},
                      {&form.numStepper(), true, &form.gpnumText(), "200"},
                      {&form.numStepper(), false, &form.gpnumText(), "100"}};
        for (const auto& c : clicks) {
            clickArrow(*c.stepper, c.upper);
            EXPECT_EQ(c.field->stringValue(), c.shows);
        }
    };
    ETradeWTView& docked = showForm(0);
    host.window->show();
    check(docked, "panel");

    FastTradeWTWindowController controller(FastTradeWTWindowController::makeWindow(), *host.hub,
                                           makeQuickOrderForm(*host.hub, *host.clock));
    auto* quick = dynamic_cast<ETradeWTView*>(controller.fastWTView());
    ASSERT_NE(quick, nullptr);
    quick->setOperProcessDelegate(&host);
    ASSERT_TRUE(controller.showFastWT("", 0, ""));
    check(*quick, "quick-order window");
}

TEST_F(OrderForm, TheRepaymentAmountIsNoPriceEdit) {
    ETradeWTView& form = showForm(0);
    ASSERT_TRUE(lookUp("600000"));
    const std::string price = form.gppriceText().stringValue();
    EXPECT_NE(form.xjhkpriceText().tag(), ETradeWTView::kPriceTag);
    const std::size_t before = host.requests().size();
    type(form.xjhkpriceText(), "12.345");
    emit form.xjhkpriceText().editingFinished();
    host.clock->advance(1);
    EXPECT_EQ(form.gppriceText().stringValue(), price);
    EXPECT_EQ(form.xjhkpriceText().stringValue(), "12.345");
    EXPECT_EQ(formRequests(before), std::vector<int>{});
}

TEST_F(OrderForm, AnswersForAnEarlierCodeDoNotOverwriteTheNewOne) {
    ETradeWTView& form = showForm(0);
    type(form.gpcodeText(), "600000");
    // The second code is typed before any answer of the first has come.
    form.gpcodeText().setStringValue("");
    type(form.gpcodeText(), "000001");
    ASSERT_TRUE(host.runUntil([&] {
        return form.gpnameLabel().stringValue() == "平安银行" &&
               !form.maxbuysellLabel().stringValue().empty();
    }));
    EXPECT_EQ(form.market(), 0);
    EXPECT_EQ(form.gppriceText().stringValue(), money(marketPrice("000001") + 0.01));
    EXPECT_EQ(simbroker::lastField(*lastRequest(5), "F140"), "000001");

    // A quote refresh of the first code is on its way when the next code is typed: its answer
    // fills nothing of the new code.
    form.refreshHqData();
    form.gpcodeText().setStringValue("");
    form.maxbuysellLabel().setStringValue("");
    type(form.gpcodeText(), "600000");
    ASSERT_TRUE(host.runUntil([&] {
        return form.gpnameLabel().stringValue() == "浦发银行" &&
               !form.maxbuysellLabel().stringValue().empty();
    }));
    EXPECT_EQ(form.market(), 1);
    EXPECT_EQ(form.gppriceText().stringValue(), money(marketPrice("600000") + 0.01));
    EXPECT_EQ(simbroker::lastField(*lastRequest(5), "F949"), money(marketPrice("600000") + 0.01));
}

TEST_F(OrderForm, AFailedMaximumKeepsZero) {
    ETradeWTView& form = showForm(0);
    ASSERT_TRUE(lookUp("600000"));
    form.maxbuysellLabel().setStringValue("");
    host.listener.setResponder([this](const simbroker::TradeRequestRecord& r) {
        return simbroker::lastField(r, "FuncID") == "110" ? std::string("F|3005|查询失败|")
                                                          : host.backOffice.answer(r);
    });
    form.gppriceText().setStringValue("12.34");
    emit form.gppriceText().editingFinished();
    ASSERT_TRUE(host.runUntil([&] { return !form.maxbuysellLabel().stringValue().empty(); }));
    EXPECT_EQ(form.maxbuysellLabel().stringValue(), "0");
    host.backOffice.attach(host.listener);
}

TEST_F(OrderForm, TheQuickOrderWindowPlacesAnOrderTheSameWay) {
    FastTradeWTWindowController controller(FastTradeWTWindowController::makeWindow(), *host.hub,
                                           makeQuickOrderForm(*host.hub, *host.clock));
    auto* form = dynamic_cast<ETradeWTView*>(controller.fastWTView());
    ASSERT_NE(form, nullptr);
    form_ = form;
    form->setOperProcessDelegate(&host);
    EXPECT_EQ(form->showType(), ETradeWTView::kQuickOrder);
    EXPECT_EQ(form->frame().size(), (ui::Size{236, 210}));
    // Whatever kind the panel's hub holds, the window's form lays out its own.
    host.hub->setTradeType(22);
    const std::size_t before = host.requests().size();
    ASSERT_TRUE(controller.showFastWT("600000", 1, ""));
    EXPECT_EQ(form->layoutKind(), 0);
    EXPECT_EQ(form->doneButton().title(), "卖出下单");
    ASSERT_TRUE(host.runUntil([&] { return !form->maxbuysellLabel().stringValue().empty(); }));
    EXPECT_EQ(formRequests(before), (std::vector<int>{62, 51, 4, 6}));
    EXPECT_EQ(form->maxbuysellLabel().stringValue(), "1000");
    form->gpnumText().setStringValue("100");
    host.alerts.clear();
    ASSERT_TRUE(order());
    EXPECT_EQ(simbroker::lastField(*lastRequest(9), "F130"), "1");
    EXPECT_TRUE(accepted(lastAlert())) << lastAlert();
    // After the result the window closes and the day's orders open.
    host.clock->advance(0.1);
    EXPECT_FALSE(controller.window().inModalSession());
    ASSERT_FALSE(host.tradeCalls.empty());
    EXPECT_EQ(host.tradeCalls.back(), (TradeCall{"", 6104, 12, 1}));

    // Esc in a field closes the window; in the panel it does nothing.
    ASSERT_TRUE(controller.showFastWT("600000", 0, ""));
    ASSERT_TRUE(controller.window().inModalSession());
    QTest::keyClick(&form->gpcodeText(), Qt::Key_Escape);
    EXPECT_FALSE(controller.window().inModalSession());
    ETradeWTView& docked = showForm(0);
    QTest::keyClick(&docked.gpcodeText(), Qt::Key_Escape);
    EXPECT_TRUE(host.panel() != nullptr && docked.superview() != nullptr);
}

// The grey frame around the quote table: the form's own frame places it, whatever part of the form
// is redrawn, and no part of the table's drawing lies outside it.
TEST_F(OrderForm, TheQuoteTableFrameStaysWhereTheFormPutsIt) {
    ETradeWTView& form = showForm(0);
    ASSERT_TRUE(lookUp("600000"));
    const double w = form.frame().width;
    const double h = form.frame().height;
    ASSERT_EQ(w, 400);
    char expected[64];
    std::snprintf(expected, sizeof expected, "strokeRect 228 %g %g 232", h - 239, w - 232);
    const ui::Rect dirties[] = {form.bounds(), {0, 0, 300, h}, {0, h - 60, 257, 30}, {240, 10, 90, 100}};
    for (const ui::Rect& dirty : dirties) {
        std::vector<std::string> calls;
        ui::Canvas canvas(nullptr, h, &calls);
        form.draw(canvas, dirty);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), expected), 1) << dirty.x << " " << dirty.width;
    }

    // The picture of a redraw of the form's left part, over the whole picture as the window keeps
    // it, is the whole picture.
    QImage whole(form.size(), QImage::Format_RGB32);
    whole.fill(Qt::white);
    form.render(&whole);
    QImage redrawn = whole.copy();
    form.render(&redrawn, QPoint(), QRegion(0, 0, 300, form.height()));
    const QRect table(226, 0, form.width() - 226, form.height());
    EXPECT_EQ(redrawn.copy(table), whole.copy(table));

    // The frame's lines in the picture: columns 228 and w - 4, rows 6 and 238 (the lines at y h - 7
    // and h - 239, flipped); every coloured or dark pixel of the table lies inside them.
    const int right = static_cast<int>(w) - 4;
    const QRgb grey = whole.pixel(228, 100);
    EXPECT_EQ(qGray(grey), 128);
    EXPECT_EQ(whole.pixel(right, 100), grey);
    EXPECT_EQ(whole.pixel(300, 6), grey);
    EXPECT_EQ(whole.pixel(300, 238), grey);
    int ink = 0;
    for (int y = 0; y < form.height(); ++y) {
        for (int x = 229; x < form.width(); ++x) {
            const QColor c = whole.pixelColor(x, y);
            const int spread =
                std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (spread > 60 || qGray(c.rgb()) < 100) {
                ++ink;
                EXPECT_TRUE(x < right && y > 6 && y < 238) << x << "," << y;
            }
        }
    }
    EXPECT_GT(ink, 100);
}

// The quick-order window shows the whole form: every control of the buy and the sell layout, the
// order button with them, lies within the window's content.
TEST_F(OrderForm, TheQuickOrderFormLiesWithinItsWindow) {
    FastTradeWTWindowController controller(FastTradeWTWindowController::makeWindow(), *host.hub,
                                           makeQuickOrderForm(*host.hub, *host.clock));
    auto* form = dynamic_cast<ETradeWTView*>(controller.fastWTView());
    ASSERT_NE(form, nullptr);
    form->setOperProcessDelegate(&host);
    QWidget* content = controller.window().contentView();
    ASSERT_EQ(content->size(), QSize(236, 210));
    for (const std::int32_t bsFlag : {0, 1}) {
        ASSERT_TRUE(controller.showFastWT("600000", bsFlag, ""));
        const auto rectOf = [&](QWidget* w) { return QRect(w->mapTo(content, QPoint(0, 0)), w->size()); };
        const QRect button = rectOf(&form->doneButton());
        EXPECT_TRUE(content->rect().contains(button)) << bsFlag << ": " << button.x() << "," << button.y()
                                                      << " " << button.width() << "x" << button.height();
        int shown = 0;
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (w->isVisibleTo(content) && !w->size().isEmpty()) {
                ++shown;
                EXPECT_TRUE(content->rect().contains(rectOf(w))) << bsFlag << ": " << widgetName(w);
            }
        }
        EXPECT_GT(shown, 15);
        controller.closeFastWT();
    }
}

class MarginOrderForm : public OrderForm {
protected:
    MarginOrderForm() {
        account = "990001";
        password = "654321";
    }
};

TEST_F(MarginOrderForm, TransferAndRepaymentSendTheirRequestsAndKinds21And23AreRefused) {
    ETradeWTView& form = showForm(8);
    EXPECT_FALSE(form.transferPanel().isHidden());
    ASSERT_TRUE(lookUp("000002"));
    form.gpnumText().setStringValue("100");
    host.alerts.clear();
    ASSERT_TRUE(order());
    ASSERT_EQ(host.alerts.shown().size(), 2u);
    EXPECT_NE(host.alerts.shown()[0].message.find("操作类别:   担保品划转"), std::string::npos);
    const auto* transfer = lastRequest(111);
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(simbroker::lastField(*transfer, "F130"), "74");
    EXPECT_EQ(simbroker::lastField(*transfer, "F144"), "100");

    route(22);
    EXPECT_FALSE(form.repaymentPanel().isHidden());
    form.xjhkpriceText().setStringValue("100.00");
    host.alerts.clear();
    ASSERT_TRUE(order());
    ASSERT_EQ(host.alerts.shown().size(), 2u);
    EXPECT_EQ(host.alerts.shown()[0].message,
              "请确认以下信息:\r\r操作类别:   现金还款\r还款金额:   100.00 元");
    const auto* repayment = lastRequest(114);
    ASSERT_NE(repayment, nullptr);
    EXPECT_EQ(simbroker::lastField(*repayment, "F144"), "100.00");
    EXPECT_EQ(lastAlert(), "还款成功");

    for (std::int32_t kind : {21, 23}) {
        route(kind);
        host.alerts.clear();
        const std::size_t before = host.requests().size();
        form.doneButtonClick();
        ASSERT_EQ(host.alerts.shown().size(), 1u) << kind;
        EXPECT_EQ(host.alerts.shown()[0].message, orderform::kUnsupportedKindText);
        host.clock->advance(1);
        EXPECT_EQ(formRequests(before), std::vector<int>{}) << kind;
    }
}

// 担保品卖出 of 000002, which lies under the credit shareholder code: the lookup takes the ordinary
// code of the market, and the holdings' answer the one that holds the stock. Pressed before that
// answer, the order button waits for it; then the order is confirmed and goes out under the holder's
// code.
TEST_F(MarginOrderForm, ASellIsNotConfirmedBeforeItsHoldingsAnswer) {
    ETradeWTView& form = showForm(1);
    auto gate = std::make_shared<ReplyGate>();
    host.listener.setRequestObserver([gate](const simbroker::TradeRequestRecord& r) {
        if (r.reqIndex == 6) {
            gate->pass();
        }
    });
    type(form.gpcodeText(), "000002");
    ASSERT_TRUE(host.runUntil([&] { return gate->waiting() == 1; }));
    type(form.gpnumText(), "200");
    host.alerts.clear();
    const std::size_t before = host.requests().size();
    form.doneButton().performClick();
    host.clock->advance(0.1);
    EXPECT_EQ(host.alerts.shown().size(), 0u);
    EXPECT_EQ(formRequests(before), std::vector<int>{});

    gate->open();
    ASSERT_TRUE(host.runUntil([&] {
        host.clock->advance(0);
        return host.alerts.shown().size() >= 2 && !form.busy();
    }));
    ASSERT_EQ(host.alerts.shown().size(), 2u);
    EXPECT_NE(host.alerts.shown()[0].message.find("0600000001"), std::string::npos)
        << host.alerts.shown()[0].message;
    EXPECT_TRUE(accepted(lastAlert())) << lastAlert();
    EXPECT_EQ(simbroker::lastField(*lastRequest(9), "F123"), "0600000001");
    host.listener.setRequestObserver(nullptr);
}

// The cash repayment: Return in the amount goes on as the order button does; a repayment taken
// empties the amount, and a refused one is told as a repayment's failure, not an order's.
TEST_F(MarginOrderForm, TheCashRepaymentGoesOnWithReturnAndIsToldAsARepayment) {
    ETradeWTView& form = showForm(0);
    host.hub->setTradeType(22);
    route(22);
    const struct {
        const char* amount;
        const char* result;
        const char* left;  // in the amount field after the result
    } cases[] = {
        {"99999999", "还款失败,证券系统返回的原因:\r可用资金不足", "99999999"},
        {"100.00", "还款成功", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        form.xjhkpriceText().setStringValue("");
        type(form.xjhkpriceText(), c.amount);
        host.alerts.clear();
        const std::size_t before = host.requests().size();
        QTest::keyClick(&form.xjhkpriceText(), Qt::Key_Return);
        ASSERT_TRUE(host.runUntil([&] {
            host.clock->advance(0);
            return !form.busy() && host.alerts.shown().size() == 2u;
        }));
        EXPECT_EQ(host.alerts.shown()[0].message,
                  std::string("请确认以下信息:\r\r操作类别:   现金还款\r还款金额:   ") + c.amount + " 元");
        const auto sent = formRequests(before);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 114), 1);
        EXPECT_EQ(lastAlert(), c.result);
        EXPECT_EQ(form.xjhkpriceText().stringValue(), c.left);
    }
}

// Whatever kind the form showed before, the cash repayment shows its own panel and nothing of the
// stock rows over it: every point of the panel is the panel's or one of its controls'.
TEST_F(MarginOrderForm, NothingCoversTheCashRepaymentPanel) {
    ETradeWTView& form = showForm(0);
    host.window->show();
    // The stock rows move into the transfer and return panels and back: kinds after those too.
    for (std::int32_t before : {0, 23, 0, 8, 1, 2, 3, 20, 21, 22}) {
        // As the tree opens them: the trade type first.
        host.hub->setTradeType(before);
        route(before);
        host.hub->setTradeType(22);
        route(22);
        QWidget* top = form.window();
        ui::View& panel = form.repaymentPanel();
        ASSERT_TRUE(panel.isVisibleTo(top)) << before;
        std::vector<std::string> covered;
        for (int y = 2; y < panel.height(); y += 4) {
            for (int x = 2; x < panel.width(); x += 4) {
                const QPoint at = panel.mapTo(top, QPoint(x, y));
                QWidget* hit = top->childAt(at);
                if (hit != &panel && !panel.isAncestorOf(hit)) {
                    const std::string name = widgetName(hit);
                    if (std::find(covered.begin(), covered.end(), name) == covered.end()) {
                        covered.push_back(name);
                    }
                }
            }
        }
        EXPECT_EQ(covered, std::vector<std::string>{}) << "after kind " << before;
    }
}

}  // namespace
