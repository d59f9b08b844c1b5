// The money page between fund accounts, logged in to the simulated broker: the collection (117) and
// the transfer (118) with the fields the broker reads, the amount rule on the buttons and on Return,
// the messages with their line breaks, the refusals worded as failures, and the list beside the page
// told to query again.

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "tests/views/trade/MoneyPagesHost.h"

namespace {

// Drives the page for money between fund accounts through real clicks and keys, then checks three
// places: the alerts, the requests that reached the simulated broker, and the balances its back
// office holds. The tests of the fixture share one pattern: pick accounts and amount, press a
// button, let the host settle so the confirmation shows, then wait for the second alert, which
// carries the outcome. The fixture builds a fresh host for each test and opens the page in SetUp.
// The lost-answer test stands outside it because it needs a new session for each kind of fault.
class FundAccounts : public ::testing::Test {
protected:
    void SetUp() override {
        // A second link, of the second fund account, so that both accounts can be chosen.
        host.backOffice.setBankLink("880012", {"B08", "建设银行", "6227000000000003", 0, "880013", "3333"});
        // A fatal failure in SetUp keeps the test body from running, so no test works on a page
        // that never opened.
        ASSERT_TRUE(host.start());
        ASSERT_TRUE(host.route(6103, 115));
        // Opening the page may leave log entries; dropping them lets refreshes() count only what
        // the test itself causes.
        host.log->clear();
    }
    ETradeBankView& page() { return *host.bank; }
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so it is emitted by hand. The text must be in the list: findText gives -1 otherwise,
    // and that would be passed on.
    static void choose(ui::ComboBox& box, const std::string& text) {
        const int index = box.findText(QString::fromStdString(text));
        box.setCurrentIndex(index);
        emit box.activated(index);
    }
    std::size_t refreshes() const {
        return static_cast<std::size_t>(std::count(host.log->begin(), host.log->end(), "grid:refreshpage2"));
    }

    MoneyPagesHost host;
};

TEST_F(FundAccounts, TheFormShowsBothAccountsTheCurrencyAndTheListBeside) {
    EXPECT_EQ(page().tag(), 14);
    EXPECT_TRUE(host.grid->shown());
    EXPECT_EQ(host.grid->tag(), 116);
    EXPECT_EQ(page().zczhComboBox().stringValue(), "880012");
    // Both boxes start on the same account, which a transfer refuses, so the transfer tests choose
    // another destination first.
    EXPECT_EQ(page().zrzhComboBox().stringValue(), "880012");
    // Two links of 880012 and one of 880013: each account is offered once.
    for (ui::ComboBox* box : {&page().zczhComboBox(), &page().zrzhComboBox()}) {
        std::vector<std::string> accounts;
        for (int i = 0; i < box->numberOfItems(); ++i) {
            accounts.push_back(box->itemText(i).toStdString());
        }
        EXPECT_EQ(accounts, (std::vector<std::string>{"880012", "880013"}));
    }
    EXPECT_EQ(page().xzbzComboBox().stringValue(), "人民币");
    EXPECT_FALSE(page().doneButton1().isHidden());
    EXPECT_EQ(page().doneButton2().title(), "转  账");
    EXPECT_TRUE(page().doneButton().isHidden());
    EXPECT_TRUE(page().zjmmText().isHidden());
    EXPECT_TRUE(page().yhmmText().isHidden());
    EXPECT_TRUE(page().xzyhComboBox().isHidden());
}

TEST_F(FundAccounts, ATransferGoesOutWithTheBrokersFieldsAndTheAmountAsMoney) {
    choose(page().zrzhComboBox(), "880013");
    QTest::keyClicks(&page().zzjeText(), "100.5");
    page().doneButton2().performClick();
    host.settle();
    ASSERT_GE(host.alerts.shown().size(), 1u);
    EXPECT_EQ(host.alerts.shown()[0].title, "转帐提示");
    EXPECT_EQ(host.alerts.shown()[0].message, "您确定将 880012 的资金100.50元转到 880013 吗？\n");
    // The count includes the confirmation already shown, so two means that the outcome has arrived
    // and the request can be examined.
    ASSERT_TRUE(host.waitForAlerts(2));
    const auto requests = host.requestsOf(118);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "FuncID"), "134");
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "F228"), "880012");
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "F229"), "880013");
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "F1107"), "100.50");
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "F1108"), "1");
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "F132"), "0");
    // Read after the outcome alert, so the money has moved: 100000.00 less 100.50 leaves 99899.50,
    // and 20000.00 becomes 20100.50. The serial expected in the message comes from the same
    // record.
    const simbroker::SimAccount account = host.backOffice.account("880012");
    EXPECT_NEAR(account.funds.at("880012")[0], 100000.0 - 100.5, 1e-9);
    EXPECT_NEAR(account.funds.at("880013")[0], 20000.0 + 100.5, 1e-9);
    // The message's escaped line break is a real one; the list beside queries again.
    EXPECT_EQ(host.lastAlert(), "转账成功\n流水号:" + account.transfers.back().serial + "\n");
    EXPECT_EQ(refreshes(), 1u);
    EXPECT_FALSE(page().busy());
    EXPECT_TRUE(page().zzjeText().text().isEmpty());
    EXPECT_TRUE(host.requestsOf(1120).empty());
}

TEST_F(FundAccounts, ACollectionNamesItsAccountAndSendsNoAmount) {
    // Whatever the amount field holds.
    QTest::keyClicks(&page().zzjeText(), "77");
    page().doneButton1().performClick();
    // Checked before settle(), so the click itself must have set the mode.
    EXPECT_EQ(page().nZJZZ(), ETradeBankView::kCollect);
    host.settle();
    ASSERT_GE(host.alerts.shown().size(), 1u);
    EXPECT_EQ(host.alerts.shown()[0].title, "资金归集提示");
    EXPECT_EQ(host.alerts.shown()[0].message,
              "请确认以下信息:\n\n您确定将所有资金账号上的资金归集到 880012 吗？\n");
    ASSERT_TRUE(host.waitForAlerts(2));
    const auto requests = host.requestsOf(117);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "FuncID"), "132");
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "F228"), "880012");
    // A collection carries the receiving account in both fields, where a transfer has two
    // different ones.
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "F229"), "880012");
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "F1107"), "(none)");
    // The amount is the broker's figure, the whole 20000.00 of 880013, and not the 77 typed above;
    // 880012 ends at 100000 + 20000 = 120000.
    EXPECT_EQ(host.lastAlert(), "归集成功\n归集金额:20000.00\n");
    const simbroker::SimAccount account = host.backOffice.account("880012");
    EXPECT_NEAR(account.funds.at("880012")[0], 120000.0, 1e-9);
    EXPECT_NEAR(account.funds.at("880013")[0], 0.0, 1e-9);
    EXPECT_EQ(refreshes(), 1u);
}

struct AmountCase {
    const char* amount;
    const char* destination;
    const char* alert;  // empty: the confirmation comes
};

TEST_F(FundAccounts, TheAmountRuleHoldsOnTheButtonAndOnReturn) {
    // Each refused row breaks one rule only: "5" is a valid amount, so just the equal accounts can
    // stop it. The last row shows that a single decimal passes.
    const AmountCase cases[] = {
        {"", "880013", "请输入转账金额"},
        {"0", "880013", "请输入转账金额"},
        {"0.00", "880013", "请输入转账金额"},
        {"5.125", "880013", "转账金额格式不正确,最多两位小数"},
        {"99999999999", "880013", "转账金额超出上限"},
        {"5", "880012", "转出帐号与转入帐号不能相同"},
        {"5.1", "880013", ""},
    };
    for (const bool byReturn : {false, true}) {
        for (const AmountCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "'" << c.amount << "' return " << byReturn);
            // Each pass expects exactly one alert, so those of the pass before must go first.
            host.alerts.clear();
            if (*c.alert == 0) {
                // The confirmation is declined here; accepted, it would send a transfer and break
                // the check after the loops that no 118 went out.
                host.alerts.answerNext(ui::AlertAlternate);
            }
            // Chosen anew in every pass, because the row with equal accounts leaves 880012
            // selected.
            choose(page().zrzhComboBox(), c.destination);
            page().zzjeText().setStringValue(c.amount);
            if (byReturn) {
                QTest::keyClick(&page().zzjeText(), Qt::Key_Return);
            } else {
                page().doneButton2().performClick();
            }
            host.settle();
            ASSERT_EQ(host.alerts.shown().size(), 1u);
            if (*c.alert != 0) {
                EXPECT_EQ(host.lastAlert(), c.alert);
            } else {
                EXPECT_EQ(host.alerts.shown()[0].title, "转帐提示");
                // Declining keeps the typed amount, whereas a completed transfer empties the
                // field.
                EXPECT_EQ(page().zzjeText().stringValue(), c.amount);
            }
            EXPECT_FALSE(page().busy());
        }
    }
    EXPECT_TRUE(host.requestsOf(118).empty());
}

TEST_F(FundAccounts, RefusalsReadAsFailuresAndTheListIsNotAskedAgain) {
    // The collection is refused with a reason and everything else with an empty one, so both
    // wordings are covered: the broker's own text, and the page's 转账失败 in place of a missing
    // reason.
    host.listener.setResponder([](const simbroker::TradeRequestRecord& r) {
        return r.reqIndex == 117 ? std::string("F|3007|归集资金账号错误|") : std::string("F|2003||");
    });
    page().doneButton1().performClick();
    ASSERT_TRUE(host.waitForAlerts(2));
    EXPECT_EQ(host.lastAlert(), "资金归集请求失败,证券系统返回的原因:\n归集资金账号错误");
    choose(page().zrzhComboBox(), "880013");
    QTest::keyClicks(&page().zzjeText(), "1");
    page().doneButton2().performClick();
    // Alerts add up over the test: two from the collection, then the confirmation and refusal of
    // the transfer.
    ASSERT_TRUE(host.waitForAlerts(4));
    EXPECT_EQ(host.lastAlert(), "转帐请求失败,证券系统返回的原因:\n转账失败");
    EXPECT_EQ(refreshes(), 0u);
    EXPECT_FALSE(page().busy());
    // The focus is checked only after the clock has moved on, and must then be back on the paying
    // account's box.
    host.clock->advance(0.1);
    EXPECT_EQ(host.window->firstResponder(), &page().zczhComboBox());
}

// A collection whose answer is lost, to a dropped connection or to silence, may still have moved the
// money: the page says so and asks nothing again. Each on a session of its own.
TEST(FundAccountsLost, ALostCollectionAnswerSaysTheOutcomeIsUnknown) {
    for (const simbroker::TradeFault fault : {simbroker::TradeFault::Close, simbroker::TradeFault::NoReply}) {
        SCOPED_TRACE(fault == simbroker::TradeFault::Close ? "connection closed" : "no answer");
        MoneyPagesHost host;
        host.backOffice.setBankLink("880012", {"B08", "建设银行", "6227000000000003", 0, "880013", "3333"});
        ASSERT_TRUE(host.start());
        ASSERT_TRUE(host.route(6103, 115));
        host.log->clear();
        // The fault is injected when the 117 request is seen, so login and page opening run
        // undisturbed and only the collection loses its answer.
        host.listener.setRequestObserver(
            [&listener = host.listener, fault](const simbroker::TradeRequestRecord& r) {
                if (r.reqIndex == 117) {
                    listener.injectFault(fault);
                }
            });
        host.bank->doneButton1().performClick();
        host.settle();
        // The request must have reached the broker before the clock jumps below; otherwise the
        // time-out would not be that of a collection already sent.
        ASSERT_TRUE(host.runUntil([&] { return host.requestsOf(117).size() == 1; }));
        if (fault == simbroker::TradeFault::NoReply) {
            // Silence raises no event of its own, so the transport's clock is moved forward and
            // the watchdog run by hand to give up on the request. A closed connection needs
            // neither.
            host.transport.clock += 600;
            host.hub->g_TradeComm()->watchdogTick();
        }
        ASSERT_TRUE(host.waitForAlerts(2));
        // Comparing the whole list also proves that no further alert came up.
        EXPECT_EQ(host.alertTexts(),
                  (std::vector<std::string>{
                      "请确认以下信息:\n\n您确定将所有资金账号上的资金归集到 880012 吗？\n",
                      "资金归集请求已发出,但未收到应答,结果未知,请在转帐查询中查看转帐结果!"}));
        EXPECT_FALSE(host.bank->busy());
        EXPECT_TRUE(host.log->empty());  // the list beside is not asked again
        // The observer refers to this pass's listener, so it is removed before the host goes out
        // of scope.
        host.listener.setRequestObserver({});
    }
}

}  // namespace
