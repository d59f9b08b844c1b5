// The order form while the lookup of a typed code is slow, in the trade panel and in the quick-order
// window, for the stock and the credit account: nothing that names the code's market or shareholder
// account (the maximum, the order) leaves before the lookup has answered, the order button pressed
// meanwhile says the code is still being looked up, and a code is called unknown only when the broker
// said so. The broker holds its answers to the lookup at a gate; a lookup left unanswered times out on
// the trade connection's clock.

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <set>

#include "tests/app/ReplyGate.h"
#include "tests/tools/simbroker/RequestFields.h"
#include "tests/views/trade/RecordingPage.h"
#include "tests/views/trade/TradePanelHost.h"
#include "views/trade/ETradeWTView.h"
#include "views/trade/FastTradeWTWindowController.h"
#include "views/trade/OrderFormRules.h"
#include "views/trade/StandardTradePages.h"

namespace {

constexpr int kLookup = 62;
// The requests whose fields follow the code's market or shareholder account.
const std::set<int> kNamingTheAccount = {5, 112, 9, 111};

// One order form logged in to the simulated broker, in the panel or in the quick-order window.
class FormOnSlowBroker {
public:
    FormOnSlowBroker(const std::string& account, const std::string& password, std::int32_t kind,
                     bool quickOrder) {
        loggedIn = host.login(account, password);
        if (!loggedIn) {
            return;
        }
        if (quickOrder) {
            controller = std::make_unique<FastTradeWTWindowController>(
                FastTradeWTWindowController::makeWindow(), *host.hub,
                makeQuickOrderForm(*host.hub, *host.clock));
            form = dynamic_cast<ETradeWTView*>(controller->fastWTView());
            form->setOperProcessDelegate(&host);
            controller->showFastWT("", kind, "");
        } else {
            auto made = std::make_unique<ETradeWTView>(ui::Rect{0, 0, 400, 0}, *host.hub, *host.clock,
                                                       ETradeWTView::kPanel);
            form = made.get();
            TradePages pages;
            pages.wtView = std::move(made);
            pages.userInfo = std::make_unique<RecordingPage>("grid", std::make_shared<RecordingPage::Log>());
            host.showPanel(std::move(pages));
            host.getTradeProcess("", -1, 6101, kind, -1, "");
        }
    }
    ~FormOnSlowBroker() {
        // The broker's thread may be waiting at the gate.
        gate->open();
        if (controller) {
            controller->window().closeWindow();
        }
    }

    // The broker answers requests of that index only when the gate lets them go.
    void hold(int reqIndex) {
        host.listener.setRequestObserver([gate = gate, reqIndex](const simbroker::TradeRequestRecord& r) {
            if (r.reqIndex == reqIndex) {
                gate->pass();
            }
        });
    }
    // The user types a code and at once a price (leaving the field, which asks the maximum again) and
    // a quantity.
    void typeOrder(const std::string& code, const std::string& price, const std::string& quantity) {
        QTest::keyClicks(&form->gpcodeText(), QString::fromStdString(code));
        QTest::keyClicks(&form->gppriceText(), QString::fromStdString(price));
        emit form->gppriceText().editingFinished();
        QTest::keyClicks(&form->gpnumText(), QString::fromStdString(quantity));
    }
    bool brokerSaw(int reqIndex, std::size_t from) const {
        const auto all = host.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i].reqIndex == reqIndex) {
                return true;
            }
        }
        return false;
    }
    // The requests of the given indexes that reached the broker from `from` on, or that wait in the
    // trade connection's queue.
    std::vector<int> sentOrQueued(const std::set<int>& indexes, std::size_t from) const {
        std::vector<int> out;
        const auto all = host.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (indexes.contains(all[i].reqIndex)) {
                out.push_back(all[i].reqIndex);
            }
        }
        for (const std::int16_t index : host.hub->tradeComm().queuedRequestIndexes()) {
            if (indexes.contains(index)) {
                out.push_back(index);
            }
        }
        return out;
    }
    // Presses the order button and answers one alert (the scripted presenter takes the default
    // button); the messages shown.
    std::vector<std::string> press() {
        host.alerts.clear();
        form->doneButton().performClick();
        std::vector<std::string> messages;
        for (const auto& alert : host.alerts.shown()) {
            messages.push_back(alert.message);
        }
        return messages;
    }
    // Lets the confirmed order go and waits for its result alert.
    bool orderDone() {
        return host.runUntil([&] {
            host.clock->advance(0);
            return !form->busy();
        });
    }
    // The watchdog's clock passes the time-out of the request in flight; the failure reaches the
    // form through the application's clock.
    void timeOut() {
        host.transport.clock += 30;
        host.hub->tradeComm().watchdogTick();
        host.clock->advance(0);
    }

    TradePanelHost host;
    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    std::unique_ptr<FastTradeWTWindowController> controller;
    ETradeWTView* form = nullptr;
    bool loggedIn = false;
};

TEST(SlowLookup, NothingNamingTheAccountLeavesBeforeTheLookupAndTheOrderWaitsForIt) {
    const struct {
        const char* what;
        const char* account;
        const char* password;
        std::int32_t kind;
        bool quickOrder;
        const char* shanghai;  // the shareholder code of 600000's market the requests must name
    } cases[] = {
        {"buy", "880012", "123456", 0, false, "A100000001"},
        {"sell", "880012", "123456", 1, false, "A100000001"},
        {"quick buy", "880012", "123456", 0, true, "A100000001"},
        {"quick sell", "880012", "123456", 1, true, "A100000001"},
        {"collateral buy", "990001", "654321", 0, false, "B200000001"},
        {"margin buy", "990001", "654321", 2, false, "B200000001"},
        {"short sell", "990001", "654321", 3, false, "B200000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FormOnSlowBroker f(c.account, c.password, c.kind, c.quickOrder);
        ASSERT_TRUE(f.loggedIn);
        // Before the code, the form holds the login's first account, a Shenzhen one.
        ASSERT_NE(f.form->account(), nullptr);
        ASSERT_EQ(f.form->account()->wttype(), 0);
        f.hold(kLookup);
        const std::size_t before = f.host.requests().size();
        f.typeOrder("600000", "10.50", "100");
        ASSERT_TRUE(f.host.runUntil([&] { return f.brokerSaw(kLookup, before); }));

        // Every request the form makes is in the trade connection's queue when its call returns.
        // The order asked for meanwhile waits for the lookup, without a word over the form.
        EXPECT_EQ(f.form->gpnameLabel().stringValue(), orderform::kLookingUpText);
        EXPECT_EQ(f.press(), std::vector<std::string>{});
        f.host.clock->advance(0.1);
        EXPECT_EQ(f.host.alerts.shown().size(), 0u);
        EXPECT_EQ(f.sentOrQueued(kNamingTheAccount, before), std::vector<int>{});

        // Once the lookup (and a sell's holdings) are in, it is confirmed and goes out as typed.
        f.gate->open();
        ASSERT_TRUE(f.host.runUntil([&] {
            f.host.clock->advance(0);
            return !f.host.alerts.shown().empty() && !f.form->busy();
        }));
        const std::string confirmation = f.host.alerts.shown()[0].message;
        EXPECT_TRUE(confirmation.starts_with("请确认以下信息:")) << confirmation;
        EXPECT_NE(confirmation.find("600000 浦发银行"), std::string::npos) << confirmation;
        EXPECT_NE(confirmation.find("10.50"), std::string::npos) << confirmation;
        ASSERT_TRUE(f.orderDone());
        bool ordered = false;
        for (const auto& r : f.host.requests()) {
            if (kNamingTheAccount.contains(r.reqIndex) && simbroker::lastField(r, "F140") == "600000") {
                EXPECT_EQ(simbroker::lastField(r, "F123"), c.shanghai) << "request " << r.reqIndex;
                ordered = ordered || r.reqIndex == 9 || r.reqIndex == 111;
            }
        }
        EXPECT_TRUE(ordered);
    }
}

TEST(SlowLookup, TheOrderButtonSaysHowTheLookupEnded) {
    const struct {
        const char* what;
        const char* code;
        bool timesOut;
        const char* name;     // where the stock's name goes
        const char* message;  // the order button's alert, which sends the focus back to the code
    } cases[] = {
        {"timed out", "600000", true, "查询超时", "查询证券信息超时,请重新输入证券代码"},
        {"not listed", "830001", false, "证券代码不存在", "证券代码不存在,请重新输入"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool quickOrder : {false, true}) {
            FormOnSlowBroker f("880012", "123456", 0, quickOrder);
            ASSERT_TRUE(f.loggedIn);
            if (c.timesOut) {
                f.host.listener.injectFault(simbroker::TradeFault::NoReply);
            }
            const std::size_t before = f.host.requests().size();
            f.typeOrder(c.code, "10.50", "100");
            ASSERT_TRUE(f.host.runUntil([&] { return f.brokerSaw(kLookup, before); }));
            if (c.timesOut) {
                // Asked for during the lookup, the order waits for it: its end is told then.
                EXPECT_EQ(f.press(), std::vector<std::string>{});
            }
            ASSERT_TRUE(f.host.runUntil([&] {
                if (c.timesOut) {
                    f.timeOut();
                }
                return f.form->gpnameLabel().stringValue() != orderform::kLookingUpText;
            }));
            EXPECT_EQ(f.form->gpnameLabel().stringValue(), c.name);
            if (c.timesOut) {
                f.host.clock->advance(0);
                ASSERT_EQ(f.host.alerts.shown().size(), 1u);
                EXPECT_EQ(f.host.alerts.shown()[0].message, c.message);
            }
            EXPECT_EQ(f.press(), std::vector<std::string>{c.message});
            f.host.clock->advance(0.1);
            EXPECT_EQ(f.form->hostWindow()->firstResponder(), &f.form->gpcodeText());
            EXPECT_EQ(f.sentOrQueued(kNamingTheAccount, before), std::vector<int>{});
        }
    }
}

TEST(SlowLookup, AQuoteRefreshDuringTheLookupDoesNotStandInForItsFirstQuote) {
    // The panel repeats the form's quote every ten seconds; a repeat that falls inside a slow lookup
    // chain must not leave the code without its maximum (a sell's holdings) or the price unfocused.
    for (const int held : {kLookup, 51, 4}) {
        SCOPED_TRACE(held);
        FormOnSlowBroker f("880012", "123456", 1, false);
        ASSERT_TRUE(f.loggedIn);
        f.hold(held);
        const std::size_t before = f.host.requests().size();
        QTest::keyClicks(&f.form->gpcodeText(), "600000");
        ASSERT_TRUE(f.host.runUntil([&] { return f.brokerSaw(held, before); }));
        f.host.clock->advance(10);
        f.gate->open();
        ASSERT_TRUE(f.host.runUntil([&] { return !f.form->maxbuysellLabel().stringValue().empty(); }));
        EXPECT_EQ(f.form->maxbuysellLabel().stringValue(), "1000");
        EXPECT_EQ(f.form->hostWindow()->firstResponder(), &f.form->gppriceText());
    }
}

}  // namespace
