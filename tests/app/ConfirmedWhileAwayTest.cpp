// A transfer confirmed in 转帐提示, or an order in 交易确认, goes out as confirmed whatever happened
// on the loop while the question waited: the window laid out anew, the quote server gone and back,
// the app's timers run on (and for the order, its fields written over). The broker's request log is the
// judge: the request reaches it with the confirmed amount, passwords and accounts (the order: code,
// price and quantity).

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/RunLoop.h"
#include "quote/EComm.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/support/RunMainLoop.h"
#include "views/trade/ETradeBankView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeWTView.h"
#include "views/trade/FastTradeWTWindowController.h"

namespace {

std::string field(const simbroker::TradeRequestRecord& request, const std::string& key) {
    for (const auto& [k, v] : request.fields) {
        if (k == key) {
            return v;
        }
    }
    return "(none)";
}

class ConfirmedWhileAway : public ::testing::Test {
protected:
    void SetUp() override {
        // A second fund account's link, so that money can move between fund accounts.
        driver.backOffice().setBankLink("880012",
                                        {"B08", "建设银行", "6227000000000003", 0, "880013", "3333"});
        driver.launch();
        ASSERT_TRUE(openQuotesAndLogIn(driver));
        // The auto-lock is not what this is about: it stays far off.
        driver.hub().setNjylockspan(30);
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }
    ETradeBodyView& body() { return panel().bodyView(); }

    bool turnUntil(const std::function<bool()>& done) {
        return runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                AppDriver::settle();
                return done();
            },
            120);
    }
    void route(std::int32_t pareOne) {
        view().getTradeProcess("", -1, 6103, pareOne, -1, "");
        ASSERT_TRUE(
            turnUntil([&] { return !body().bankLinksInFlight() && body().waitingTradeRequests() == 0; }));
        bank = dynamic_cast<ETradeBankView*>(body().bankView());
        ASSERT_NE(bank, nullptr);
    }
    void emptyFields() {
        bank->zjmmText().setStringValue("");
        bank->yhmmText().setStringValue("");
        bank->zzjeText().setStringValue("");
    }
    // What happens on the loop while a question waits for the customer.
    struct Meanwhile {
        const char* name;
        std::function<void()> run;
    };
    std::vector<Meanwhile> meanwhile() {
        return {
            {"the window laid out anew", [&] { view().OnScreenSizeChange(1100.0f, 720.0f); }},
            {"the window laid out at the same size", [&] { view().OnScreenSizeChange(1100.0f, 720.0f); }},
            {"the quote server gone and back",
             [&] {
                 EComm& comm = *driver.hub().g_pEComm();
                 // The client finds it gone at its watchdog's check, and back at a later one.
                 const auto until = [&](bool connected) {
                     return runMainLoopUntil(
                         [&] {
                             driver.clock().advance(1);
                             comm.watchdogTick();
                             AppDriver::settle();
                             return comm.connFlag.load() == connected;
                         },
                         120);
                 };
                 driver.quoteBroker().stop();
                 ASSERT_TRUE(until(false));
                 ASSERT_TRUE(driver.restartQuoteBroker());
                 ASSERT_TRUE(until(true));
             }},
            {"the app's timers run on",
             [&] {
                 for (int i = 0; i < 10; ++i) {
                     driver.clock().advance(3);
                     AppDriver::settle();
                 }
             }},
        };
    }
    // `press` asks the question titled `title`; `event` runs while it waits, then it is answered 确定.
    // The request `reqIndex` the broker saw then; none when the page said something else instead.
    std::optional<simbroker::TradeRequestRecord> confirmMeanwhile(const char* title,
                                                                  const std::function<void()>& press,
                                                                  const Meanwhile& event, int reqIndex) {
        driver.alerts().clear();
        const std::size_t before = driver.tradeBroker().requests().size();
        int waited = 0;
        driver.alerts().whileWaiting([&](const ui::Alert& a) {
            if (waited > 0 || a.title != title) {
                return;
            }
            ++waited;
            event.run();
        });
        driver.alerts().answerNext(ui::AlertDefault);
        press();
        std::optional<simbroker::TradeRequestRecord> found;
        turnUntil([&] {
            const auto all = driver.tradeBroker().requests();
            for (std::size_t i = before; i < all.size() && !found; ++i) {
                if (all[i].reqIndex == reqIndex) {
                    found = all[i];
                }
            }
            // Or the page said something after the question: that it did not send it, say.
            return found.has_value() || driver.alerts().shown().size() > 1;
        });
        driver.alerts().whileWaiting({});
        EXPECT_EQ(waited, 1);
        std::string said;
        for (const std::string& text : driver.alertTexts()) {
            said += text + "\n";
        }
        EXPECT_TRUE(found.has_value())
            << "nothing reached the broker (locked: " << driver.hub().IsJyLocking() << "); the alerts said:\n"
            << said;
        return found;
    }

    AppDriver driver;
    ETradeBankView* bank = nullptr;
};

TEST_F(ConfirmedWhileAway, ATransferGoesOutAsConfirmedWhateverHappenedWhileTheQuestionWaited) {
    struct Move {
        const char* name;
        std::function<void()> prepare;  // the page shown and filled in
        std::function<void()> press;    // the button that asks 转帐提示
        int reqIndex;
        std::function<void(const simbroker::TradeRequestRecord&)> check;
    };
    const Move moves[] = {
        {"bank to securities",
         [&] {
             route(14);
             emptyFields();
             QTest::keyClicks(&bank->zjmmText(), "123456");
             QTest::keyClicks(&bank->yhmmText(), "1111");
             QTest::keyClicks(&bank->zzjeText(), "123.45");
         },
         [&] { bank->doneButton().performClick(); }, 14,
         [](const simbroker::TradeRequestRecord& r) {
             EXPECT_EQ(field(r, "FuncID"), "900");
             EXPECT_EQ(field(r, "F1107"), "123.45");
             EXPECT_EQ(field(r, "F1108"), "0");
             EXPECT_EQ(field(r, "F135"), "123456");
             EXPECT_EQ(field(r, "F1104"), "1111");
         }},
        {"between fund accounts",
         [&] {
             route(115);
             emptyFields();
             bank->zczhComboBox().setStringValue("880012");
             const int index = bank->zrzhComboBox().findText("880013");
             ASSERT_GE(index, 0);
             bank->zrzhComboBox().setCurrentIndex(index);
             emit bank->zrzhComboBox().activated(index);
             QTest::keyClicks(&bank->zzjeText(), "234.5");
         },
         [&] { bank->doneButton2().performClick(); }, 118,
         [](const simbroker::TradeRequestRecord& r) {
             EXPECT_EQ(field(r, "FuncID"), "134");
             EXPECT_EQ(field(r, "F228"), "880012");
             EXPECT_EQ(field(r, "F229"), "880013");
             EXPECT_EQ(field(r, "F1107"), "234.50");
         }},
    };
    for (const Move& move : moves) {
        for (const Meanwhile& event : meanwhile()) {
            SCOPED_TRACE(std::string(move.name) + " / " + event.name);
            move.prepare();
            const auto request = confirmMeanwhile("转帐提示", move.press, event, move.reqIndex);
            if (request) {
                move.check(*request);
            }
            ASSERT_TRUE(turnUntil([&] { return !bank->busy(); }));
        }
    }
}

// The order form and the quick-order window send what they read off the form after the answer; the
// same events leave the form as it was, and the order goes as confirmed.
TEST_F(ConfirmedWhileAway, AnOrderGoesOutAsConfirmedWhateverHappenedWhileTheQuestionWaited) {
    ETradeWTView* form = nullptr;
    const auto fill = [&] {
        form->maxbuysellLabel().setStringValue("");
        form->gpcodeText().setStringValue("");
        QTest::keyClicks(&form->gpcodeText(), "600000");
        ASSERT_TRUE(turnUntil([&] { return !form->maxbuysellLabel().stringValue().empty(); }));
        form->gppriceText().setStringValue("9.87");
        form->gpnumText().setStringValue("300");
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
    } forms[] = {
        {"order form",
         [&] {
             view().getTradeProcess("", -1, 6101, 0, -1, "");
             turnUntil([&] { return body().waitingTradeRequests() == 0; });
             form = dynamic_cast<ETradeWTView*>(body().wtView());
             ASSERT_NE(form, nullptr);
             fill();
         }},
        {"quick order",
         [&] {
             view().getTradeProcess("600000", 1, 6100, 0, -1, "");
             FastTradeWTWindowController* quick = driver.app().fastWTWindowsController();
             ASSERT_NE(quick, nullptr);
             form = dynamic_cast<ETradeWTView*>(quick->fastWTView());
             ASSERT_NE(form, nullptr);
             fill();
         }},
    };
    std::vector<Meanwhile> events = meanwhile();
    // What the question showed goes out, not what the form shows once it is answered.
    events.push_back({"the form's price and quantity written over", [&] {
                          form->gppriceText().setStringValue("9.99");
                          form->gpnumText().setStringValue("500");
                      }});
    for (const auto& f : forms) {
        for (const Meanwhile& event : events) {
            SCOPED_TRACE(std::string(f.name) + " / " + event.name);
            f.prepare();
            const auto request = confirmMeanwhile(
                "交易确认", [&] { form->doneButton().performClick(); }, event, 9);
            if (request) {
                EXPECT_EQ(field(*request, "F140"), "600000");
                EXPECT_EQ(field(*request, "F145"), "9.87");
                EXPECT_EQ(field(*request, "F144"), "300");
            }
            ASSERT_TRUE(turnUntil([&] { return !form->busy() && driver.alerts().openAlerts().empty(); }));
            if (FastTradeWTWindowController* quick = driver.app().fastWTWindowsController();
                quick != nullptr && quick->window().isVisible()) {
                quick->closeFastWT();
                AppDriver::settle();
            }
        }
    }
}

}  // namespace
