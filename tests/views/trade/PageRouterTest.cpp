// The body of the trade panel logged in to the simulated broker, with pages that write down what
// they are asked: the bank links fetched before the first bank function, the order form's quote
// every 10 seconds of the application clock, the maximum label, the refresh of the page on show.

#include <gtest/gtest.h>

#include <atomic>

#include "tests/views/trade/RecordingPage.h"
#include "tests/views/trade/TradePanelHost.h"

namespace {

class PageRouter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.login());
        host.showPanel(pages.make());
        pages.log->clear();
    }
    ETradeBodyView& body() { return host.panel()->bodyView(); }
    void route(std::int32_t typeID, std::int32_t pareOne, std::int32_t paraTwo = -1,
               const std::string& code = "") {
        host.getTradeProcess(code, -1, typeID, pareOne, paraTwo, "");
    }
    std::size_t bankLinkRequests() const {
        std::size_t n = 0;
        for (const auto& r : host.requests()) {
            n += r.reqIndex == 3 ? 1 : 0;
        }
        return n;
    }

    RecordedPages pages;
    TradePanelHost host;
};

TEST_F(PageRouter, FirstBankFunctionFetchesTheBankLinksAndTheReplyOpensItsPage) {
    const std::size_t before = host.requests().size();
    route(6103, 14);
    EXPECT_TRUE(body().bankLinksInFlight());
    EXPECT_FALSE(pages.bank->shown());
    EXPECT_FALSE(body().bankLinksWait().isHidden());
    // Asked for while the links are on their way: no second request, and the one asked last (the
    // one the title names) opens when they come.
    route(6103, 50);
    ASSERT_TRUE(host.waitForRequests(before + 1));
    EXPECT_EQ(host.requests()[before].reqIndex, 3);
    EXPECT_EQ(host.requests()[before].session, host.hub->tradeInput().sessionID());
    ASSERT_TRUE(host.runUntil([&] { return body().waitingTradeRequests() == 0; }));
    host.clock->advance(0);
    EXPECT_FALSE(body().bankLinksInFlight());
    EXPECT_TRUE(pages.bank->shown());
    EXPECT_EQ(pages.bank->tag(), 13);  // the balance asked last, not the transfer page
    EXPECT_TRUE(body().bankLinksWait().isHidden());
    EXPECT_EQ(bankLinkRequests(), 1u);
    ASSERT_TRUE(host.hub->clientinfos()->yhxxs().yhmxs());
    EXPECT_EQ(host.hub->clientinfos()->yhxxs().yhmxs()->size(), 3u);
    EXPECT_TRUE(host.alerts.shown().empty());

    // Known now: the next bank function opens at once.
    route(6103, 14);
    EXPECT_EQ(pages.bank->tag(), 10);
    route(6103, 15);
    EXPECT_EQ(body().currFunc(), 6102);
    EXPECT_EQ(pages.grid->tag(), 15);
    EXPECT_EQ(bankLinkRequests(), 1u);
}

TEST_F(PageRouter, ARefusedBankLinkQueryIsShownAndThePageOpensAnyway) {
    std::atomic<bool> refuse{true};
    host.listener.setResponder([&](const simbroker::TradeRequestRecord& r) {
        return refuse && r.reqIndex == 3 ? std::string("F|-5|银行信息查询失败|") : host.backOffice.answer(r);
    });
    route(6103, 115);
    ASSERT_TRUE(host.runUntil([&] { return body().waitingTradeRequests() == 0; }));
    host.clock->advance(0);
    ASSERT_EQ(host.alerts.shown().size(), 1u);
    EXPECT_EQ(host.alerts.shown()[0].message, "错误信息:-5,银行信息查询失败");
    EXPECT_TRUE(pages.bank->shown());
    EXPECT_EQ(pages.bank->tag(), 14);
    EXPECT_TRUE(pages.grid->shown());
    EXPECT_EQ(pages.grid->tag(), 116);
    EXPECT_FALSE(host.hub->clientinfos()->yhxxs().bqueryyhflag());
}

TEST_F(PageRouter, OrderFormQuoteRepeatsEveryTenSecondsWhileShown) {
    route(6101, 0);
    EXPECT_TRUE(pages.form->shown());
    host.clock->advance(9.9);
    EXPECT_EQ(pages.form->quoteRepeats, 0);
    host.clock->advance(0.1);
    EXPECT_EQ(pages.form->quoteRepeats, 1);
    host.clock->advance(20);
    EXPECT_EQ(pages.form->quoteRepeats, 3);
    // Another function stops it.
    route(6102, 6);
    host.clock->advance(60);
    EXPECT_EQ(pages.form->quoteRepeats, 3);
    EXPECT_FALSE(body().quoteRepeatPending());
    // Locking stops it too, and a routing after the unlock starts it again.
    route(6101, 1);
    host.panel()->lockButton->performClick();
    EXPECT_FALSE(body().quoteRepeatPending());
    host.clock->advance(60);
    EXPECT_EQ(pages.form->quoteRepeats, 3);
    host.panel()->m_lockscreen().passwordText().setStringValue("123456");
    host.panel()->m_lockscreen().doneButton().performClick();
    route(6101, 1);
    host.clock->advance(10);
    EXPECT_EQ(pages.form->quoteRepeats, 4);
}

TEST_F(PageRouter, OrderFormRoutingPerOrderKindAndTradeType) {
    route(6101, 21, 112);
    EXPECT_EQ(pages.form->tag(), 21);
    EXPECT_TRUE(pages.grid->shown());
    EXPECT_EQ(pages.grid->tag(), 112);
    // The kind the form had stays for -1.
    route(6101, -1);
    EXPECT_EQ(pages.form->tag(), 21);
    // Cash repayment: no side grid, the repayment data instead of the quote repeat.
    host.hub->setTradeType(22);
    pages.log->clear();
    body().dealTradeProcess("", -1, 6101, 22, 113, "");
    EXPECT_FALSE(pages.grid->shown());
    EXPECT_NE(std::find(pages.log->begin(), pages.log->end(), "form:getXJHKData"), pages.log->end());
    EXPECT_FALSE(body().quoteRepeatPending());
    // Code and price go into the form.
    pages.log->clear();
    host.getTradeProcess("600000", 1, 6101, 0, -1, "10.50");
    EXPECT_NE(std::find(pages.log->begin(), pages.log->end(), "form:code=600000"), pages.log->end());
    EXPECT_NE(std::find(pages.log->begin(), pages.log->end(), "form:price=10.50"), pages.log->end());
}

// Only a positions row gives a quantity: the tree's and the strip's parameters are no maximum.
TEST_F(PageRouter, SellMaximumOnlyFromAPositionsRow) {
    struct Case {
        const char* from;
        std::string code;
        std::int32_t paraTwo;
        const char* shown;
    };
    const Case cases[] = {{"positions row", "000001", 300, "300"},
                          {"empty position", "000001", 0, "0"},
                          {"tree", "", 1, ""},
                          {"strip", "", -1, ""},
                          {"context menu", "000001", -1, ""}};
    for (const Case& c : cases) {
        pages.form->maximum.clear();
        route(6101, 1, c.paraTwo, c.code);
        ASSERT_EQ(host.hub->tradeType(), 1);
        EXPECT_EQ(pages.form->maximum, c.shown) << c.from;
    }
}

TEST_F(PageRouter, RefreshActsOnThePageOnShow) {
    host.hub->clientinfos()->yhxxs().setBqueryyhflag(true);
    struct Case {
        std::int32_t typeID;
        std::int32_t pareOne;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {6102, 6, {"grid:refreshpage2"}},
        {6104, 7, {"cancel:onviewDidAppear"}},
        {6101, 0, {"form:refreshHqData", "grid:onviewDidAppear"}},
        {6103, 14, {}},
        {6103, 50, {"bank:cleanscreen"}},
        {6107, 2, {}},
    };
    for (const Case& c : cases) {
        route(c.typeID, c.pareOne);
        pages.log->clear();
        route(6105, -1);
        EXPECT_EQ(*pages.log, c.log) << c.typeID << "/" << c.pareOne;
        EXPECT_EQ(body().currFunc(), c.typeID);
    }
}

TEST_F(PageRouter, CancelPageModesAndAcceptedOrders) {
    struct Case {
        std::int32_t pareOne;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {7, {"cancel:toolbar", "cancel:not today", "cancel:kind=0", "cancel:onviewDidAppear"}},
        {119, {"cancel:toolbar", "cancel:not today", "cancel:kind=1", "cancel:onviewDidAppear"}},
        {12, {"cancel:toolbar", "cancel:today", "cancel:onviewDidAppear"}},
    };
    for (const Case& c : cases) {
        route(6104, c.pareOne);
        std::vector<std::string> cancelLog;
        for (const std::string& line : *pages.log) {
            if (line.starts_with("cancel:") && line != "cancel:cleardsdata") {
                cancelLog.push_back(line);
            }
        }
        EXPECT_EQ(cancelLog, c.log) << c.pareOne;
        pages.log->clear();
    }
    route(6101, 0);
    pages.log->clear();
    body().OnWtSuccess();
    EXPECT_EQ(*pages.log, std::vector<std::string>{"grid:refreshpage"});
    // An unknown function only becomes the current one.
    route(6102, 6);
    body().dealTradeProcess("", -1, 6188, 0, -1, "");
    EXPECT_EQ(body().currFunc(), 6188);
}

}  // namespace
