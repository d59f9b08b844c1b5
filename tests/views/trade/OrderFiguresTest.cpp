// The figures of the order form's code without a window: the lookup chain against the simulated
// broker, with answers held at a gate while the customer changes the entry, so that every order in
// which answers and changes can come is seen. An answer counts only for the code and the account it
// was asked for, and a sell is not confirmable while the holdings may still name another account.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/app/ReplyGate.h"
#include "tests/tools/simbroker/RequestFields.h"
#include "tests/views/trade/TradePanelHost.h"
#include "views/trade/OrderFigures.h"
#include "views/trade/detail/PageHub.h"

namespace {

// The form's side: what the customer typed, and every report in order.
class FakeForm : public OrderFigures::Form {
public:
    OrderFigures::Entry typed;
    std::vector<std::string> reports;
    std::string name, maximum;

    OrderFigures::Entry entry() const override {
        OrderFigures::Entry e = typed;
        e.maximum = maximum;
        return e;
    }
    void figuresForgotten() override {
        name.clear();
        maximum.clear();
    }
    void showName(const std::string& text, bool) override {
        name = text;
        reports.push_back("name " + text);
    }
    void showFunds(const std::string& funds) override {
        typed.funds = funds;
        reports.push_back("funds");
    }
    void showMaximum(const std::string& text) override {
        maximum = text;
        reports.push_back("maximum " + text);
    }
    void showAccount(const GdmxInfo& account) override {
        reports.push_back("account " + account.gddm().value_or(""));
    }
    void codeLookedUp(int) override { reports.push_back("looked up"); }
    void pledgeCode() override { reports.push_back("pledge"); }
    void quoteIn(const ParseRecv& reply, bool first) override {
        if (typed.price.empty()) {
            typed.price = reply.getFieldData(0, 930);
        }
        reports.push_back(first ? "quote" : "refresh");
    }
    void maximumAsked(bool) override {}
};

class OrderFiguresTest : public ::testing::Test {
protected:
    void start(const std::string& account, const std::string& password, int kind) {
        ASSERT_TRUE(host.login(account, password));
        tradepage::openLink(link, *host.hub);
        ASSERT_TRUE(link.has_value());
        form.typed.kind = kind;
        form.typed.tradeType = kind;
        figures = std::make_unique<OrderFigures>(*host.hub, &*link, form);
        figures->appeared();
        host.listener.setRequestObserver([this](const simbroker::TradeRequestRecord& r) {
            bool held = false;
            {
                std::lock_guard lock(heldMutex);
                held = heldIndexes.contains(r.reqIndex);
                if (spoiled.erase(r.reqIndex) > 0) {
                    host.listener.injectFault(simbroker::TradeFault::RandomBody);
                }
            }
            if (held) {
                gate->pass();
            }
        });
    }
    void TearDown() override {
        host.listener.setRequestObserver(nullptr);
        gate->open();
        figures.reset();
        link.reset();
    }
    void hold(std::set<int> indexes) {
        std::lock_guard lock(heldMutex);
        heldIndexes = std::move(indexes);
    }
    // The customer types a code (or changes it) and the figures look it up.
    void type(const std::string& code) {
        form.typed.code = code;
        form.typed.price.clear();
        figures->forget();
        figures->lookUp();
    }
    bool brokerHolds(int reqIndex, const std::string& code) {
        return host.runUntil([&] {
            if (gate->waiting() == 0) {
                return false;
            }
            const auto all = host.requests();
            return !all.empty() && all.back().reqIndex == reqIndex &&
                   simbroker::lastField(all.back(), "F140") == code;
        });
    }
    // The chain has ended with the maximum for the code in the field.
    bool chainDone() {
        return host.runUntil([&] { return !form.maximum.empty(); });
    }
    // The last request of that index the broker received.
    std::optional<simbroker::TradeRequestRecord> last(int reqIndex) const {
        const auto all = host.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->reqIndex == reqIndex) {
                return *it;
            }
        }
        return std::nullopt;
    }
    bool reported(const std::string& report, std::size_t from = 0) const {
        for (std::size_t i = from; i < form.reports.size(); ++i) {
            if (form.reports[i] == report) {
                return true;
            }
        }
        return false;
    }

    // Before the host: the broker's thread reads them until the host has stopped it.
    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    std::mutex heldMutex;
    std::set<int> heldIndexes;
    // Indexes whose next answer is unreadable.
    std::set<int> spoiled;
    TradePanelHost host;
    std::optional<TradePageLink> link;
    FakeForm form;
    std::unique_ptr<OrderFigures> figures;
};

TEST_F(OrderFiguresTest, TheChainReportsItsAnswersInTheOrderTheyCome) {
    start("880012", "123456", 0);
    type("600000");
    ASSERT_TRUE(chainDone());
    // The lookup tells the market before the account and the name; the quote comes before the
    // maximum, which the quote's price is needed for.
    const std::vector<std::string> expected = {std::string("name ") + orderform::kLookingUpText,
                                               "looked up",
                                               "account A100000001",
                                               "name 浦发银行",
                                               "name 浦发银行",
                                               "funds",
                                               "quote",
                                               "maximum " + form.maximum};
    EXPECT_EQ(form.reports, expected);
    EXPECT_EQ(figures->market(), 1);
    EXPECT_TRUE(figures->lookedUp("600000"));
    EXPECT_GT(figures->limitUpTicks(), figures->limitDownTicks());
}

// From the code on, the name's place says that the lookup is on its way, for as long as its answer
// is held; whatever ends the lookup takes that place, and nothing puts the waiting words back.
TEST_F(OrderFiguresTest, TheNameSaysTheLookupIsOnItsWayUntilItEnds) {
    enum class Ending { Answer, Unreadable, TimeOut };
    const struct {
        const char* what;
        const char* code;
        Ending ending;
        const char* name;
    } cases[] = {
        {"found", "600000", Ending::Answer, "浦发银行"},
        {"not listed", "830001", Ending::Answer, "证券代码不存在"},
        {"unreadable", "600000", Ending::Unreadable, "应答包错误信息处理失败"},
        {"lost", "000001", Ending::TimeOut, "查询超时"},
    };
    start("880012", "123456", 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.reports.clear();
        gate->close();
        hold({62});
        if (c.ending == Ending::Unreadable) {
            std::lock_guard lock(heldMutex);
            spoiled = {62};
        }
        type(c.code);
        EXPECT_EQ(form.name, orderform::kLookingUpText);
        ASSERT_TRUE(brokerHolds(62, c.code));
        host.clock->advance(5);
        EXPECT_EQ(form.name, orderform::kLookingUpText);
        hold({});
        if (c.ending == Ending::TimeOut) {
            host.transport.clock += host.hub->tradeComm().njobtimeout.load() + 1;
            host.hub->tradeComm().watchdogTick();
        }
        gate->release();
        ASSERT_TRUE(host.runUntil([&] {
            host.clock->advance(0);
            return form.name != orderform::kLookingUpText && link->waiting() == 0;
        }));
        EXPECT_EQ(form.name, c.name);
        EXPECT_EQ(form.reports.front(), std::string("name ") + orderform::kLookingUpText);
        EXPECT_EQ(std::count(form.reports.begin(), form.reports.end(),
                             std::string("name ") + orderform::kLookingUpText),
                  1);
    }
}

// Whichever answer of the first code is held when the customer types the second, nothing of the
// first code is reported after the change, and the second code's chain runs to its maximum.
TEST_F(OrderFiguresTest, AnAnswerForAnEarlierCodeIsIgnoredWhereverItWasHeld) {
    start("880012", "123456", 0);
    for (const int held : {62, 51, 4, 5}) {
        SCOPED_TRACE(held);
        form.reports.clear();
        hold({held});
        gate->close();
        type("600000");
        // The maximum's price comes from the quote; nothing before it names one.
        ASSERT_TRUE(brokerHolds(held, "600000"));
        const std::size_t change = form.reports.size();
        hold({});
        type("000001");
        gate->release();
        ASSERT_TRUE(host.runUntil([&] { return form.name == "平安银行" && !form.maximum.empty(); }));
        EXPECT_FALSE(reported("name 浦发银行", change));
        EXPECT_FALSE(reported("account A100000001", change));
        EXPECT_EQ(figures->market(), 0);
        EXPECT_EQ(figures->account()->gddm().value_or(""), "0100000001");
        EXPECT_EQ(simbroker::lastField(*last(5), "F140"), "000001");
        EXPECT_EQ(simbroker::lastField(*last(5), "F123"), "0100000001");
    }
}

// A refresh of the quote asked while the chain's own quote is on its way does not go out beside it,
// and a maximum asked while one is on its way goes out once that answer is in, for the entry as it
// then stands.
TEST_F(OrderFiguresTest, RequestsAskedWhileTheirIndexWaitsGoOutAfterItsAnswer) {
    start("880012", "123456", 0);
    hold({5});
    type("600000");
    ASSERT_TRUE(brokerHolds(5, "600000"));
    const std::size_t before = host.requests().size();
    figures->refreshQuote();
    form.typed.price = "9.50";
    figures->askMaximum();
    EXPECT_EQ(link->waiting(), 2u);  // the held maximum and the refresh
    hold({});
    gate->release();
    ASSERT_TRUE(host.runUntil([&] {
        const auto maximum = last(5);
        return maximum && simbroker::lastField(*maximum, "F949") == "9.50" && link->waiting() == 0;
    }));
    std::vector<int> after;
    const auto all = host.requests();
    for (std::size_t i = before; i < all.size(); ++i) {
        after.push_back(all[i].reqIndex);
    }
    EXPECT_EQ(after, (std::vector<int>{4, 5}));
    EXPECT_TRUE(reported("refresh"));
}

// 担保品卖出 of 000002, held under the credit shareholder code of Shenzhen: the lookup takes the
// ordinary one of the market, the holdings' answer moves the sell to the one that holds the stock,
// and until that answer is in the sell waits. A choice of another account asks them again.
TEST_F(OrderFiguresTest, ASellWaitsForTheHoldingsThatMayMoveItToAnotherAccount) {
    start("990001", "654321", 1);
    hold({6});
    gate->close();
    type("000002");
    ASSERT_TRUE(host.runUntil([&] { return gate->waiting() == 1; }));
    EXPECT_EQ(figures->account()->gddm().value_or(""), "0200000001");
    EXPECT_TRUE(figures->waitingForHoldings());
    gate->release();
    ASSERT_TRUE(chainDone());
    EXPECT_EQ(figures->account()->gddm().value_or(""), "0600000001");
    EXPECT_EQ(form.maximum, "2000");
    EXPECT_FALSE(figures->waitingForHoldings());

    const GdmxInfo* ordinary = host.hub->clientinfos()->gdinfos().GetGddm("0200000001");
    ASSERT_NE(ordinary, nullptr);
    form.maximum.clear();
    figures->chooseAccount(*ordinary);
    EXPECT_TRUE(figures->waitingForHoldings());
    gate->open();
    ASSERT_TRUE(chainDone());
    // The account chosen holds none: the holder stands in for it again.
    EXPECT_EQ(figures->account()->gddm().value_or(""), "0600000001");
    EXPECT_FALSE(figures->waitingForHoldings());
}

// A holdings answer that could not be read tells nothing of the account: the sell still waits, and
// asking whether it waits asks the holdings again.
TEST_F(OrderFiguresTest, AnUnreadableHoldingsAnswerIsAskedAgain) {
    start("990001", "654321", 1);
    {
        std::lock_guard lock(heldMutex);
        spoiled = {6};
    }
    type("000002");
    ASSERT_TRUE(host.runUntil([&] { return last(6).has_value() && link->waiting() == 0; }));
    EXPECT_EQ(figures->account()->gddm().value_or(""), "0200000001");
    const std::size_t before = host.requests().size();
    EXPECT_TRUE(figures->waitingForHoldings());
    ASSERT_TRUE(host.runUntil([&] { return !figures->waitingForHoldings(); }));
    EXPECT_EQ(host.requests().size(), before + 1);
    EXPECT_EQ(host.requests().back().reqIndex, 6);
    EXPECT_EQ(figures->account()->gddm().value_or(""), "0600000001");
}

// A query of the program's own holds the line while the customer types one code and then another:
// the first code's lookup, still waiting to go out, is taken back and never reaches the broker; the
// second's goes out as soon as the line is free. Until the price and the maximum are in, the figures
// say that they are awaited.
TEST_F(OrderFiguresTest, TheLookupOfACodeNoLongerInTheFieldNeverGoesOut) {
    start("880012", "123456", 0);
    std::optional<TradePageLink> program;
    tradepage::openLink(program, *host.hub);
    ASSERT_TRUE(program.has_value());
    hold({2});
    const std::size_t from = host.requests().size();
    bool programAnswered = false;
    program->sendSessionQuery(2, [&](const TradeAnswer&) { programAnswered = true; });
    ASSERT_TRUE(host.runUntil([&] { return gate->waiting() == 1; }));
    type("600036");
    EXPECT_TRUE(figures->quoteAwaited());
    EXPECT_TRUE(figures->maximumAwaited());
    type("600000");
    hold({});
    gate->release();
    ASSERT_TRUE(chainDone());
    EXPECT_TRUE(programAnswered);
    EXPECT_FALSE(figures->quoteAwaited());
    EXPECT_FALSE(figures->maximumAwaited());
    std::vector<std::string> lookedUp;
    const auto all = host.requests();
    for (std::size_t i = from; i < all.size(); ++i) {
        if (all[i].reqIndex == 62) {
            lookedUp.push_back(simbroker::lastField(all[i], "F140"));
        }
    }
    EXPECT_EQ(lookedUp, std::vector<std::string>{"600000"});
    program.reset();
}

}  // namespace
