// The page base over a real hub with hand-driven connections: each page's window indices, replies
// routed to the page that asked and to no other, and nothing reaching a page once it is gone.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quote/EGetData.h"
#include "tests/quote/QuoteFakes.h"
#include "tests/trade/FakeTransport.h"
#include "tests/views/base/QuietMainView.h"
#include "views/base/EUBase.h"

namespace {

const std::vector<std::uint8_t> kPayload = {0x11, 0x12, 0x01};

// A page that records every reply hook call.
class RecordingPage : public EUBase {
public:
    using EUBase::EUBase;
    struct Quote {
        int funcId;
        int reqIndex;
        int resultStat;
        QuoteFailure failure;
        bool operator==(const Quote&) const = default;
    };
    bool OnReceiveData(int funcId, int reqIndex, const HqResultData& result) override {
        quotes.push_back({funcId, reqIndex, result.resultStat, result.failure});
        return true;
    }
    bool OnReceiveData(int reqIndex, const ParseRecv& parser) override {
        trades.push_back(std::to_string(reqIndex) + " " + parser.psErrorNum);
        return true;
    }
    std::vector<Quote> quotes;
    std::vector<std::string> trades;
};

// The hub with both connections on hand-driven transports; quote sites from a fake.
struct World {
    World()
        : hub(std::make_unique<EComm>(quoteTransport, false),
              std::make_unique<ETradeComm>(tradeTransport, false)) {
        comm().mygetDataDelegate = &quoteSettings;
        quoteSettings.comm = &comm();
    }
    EComm& comm() { return *hub.g_pEComm(); }
    void connect() { quoteTransport.socket().onSocketConnect("10.1.2.3", 7709); }
    void reply(std::int32_t window, std::uint16_t request, std::uint16_t command) {
        quoteTransport.socket().onSocketRead(
            quoteReply(static_cast<std::uint16_t>(window), request, command, {1, 2, 3}));
    }
    void timeOut() {
        quoteTransport.base.clock += comm().njobtimeout + 1;
        comm().watchdogTick();
        quoteTransport.base.runPending();
    }
    void tradeRequest(std::int32_t window, std::int16_t reqIndex) {
        // Not logged in: the connection answers at once with its local failure reply.
        hub.g_TradeComm()->AsyncSendData({1, 2, 3}, static_cast<std::int16_t>(window), reqIndex);
    }

    FakeQuoteTransport quoteTransport;
    FakeTransport tradeTransport;
    FakeQuoteHub quoteSettings;
    EGetData hub;
};

TEST(EUBase, EachPageHasItsOwnWindowIndexWithEachReceiver) {
    World world;
    RecordingPage first({0, 0, 10, 10}, world.hub);
    RecordingPage second({0, 0, 10, 10}, world.hub);
    EXPECT_GT(first.windindex(), 0);
    EXPECT_EQ(second.windindex(), first.windindex() + 1);
    // Only trade pages sign up with the trade receiver.
    EXPECT_EQ(first.tradeindex(), 0);
    const std::int32_t firstTrade = first.registerForTradeReplies();
    EXPECT_GT(firstTrade, 0);
    EXPECT_EQ(first.registerForTradeReplies(), firstTrade);
    EXPECT_EQ(second.registerForTradeReplies(), firstTrade + 1);
    EXPECT_EQ(second.tradeindex(), firstTrade + 1);

    RecordingPage unregistered({0, 0, 10, 10});
    EXPECT_EQ(unregistered.windindex(), 0);
    EXPECT_EQ(unregistered.registerForTradeReplies(), 0);
    unregistered.sendQuoteRequest(kPayload, 4);
    EXPECT_EQ(unregistered.quotes,
              (std::vector<RecordingPage::Quote>{{4, 0, 0, QuoteFailure::NotConnected}}));
}

TEST(EUBase, AQuoteReplyReachesOnlyThePageThatAsked) {
    World world;
    RecordingPage asking({0, 0, 10, 10}, world.hub);
    RecordingPage other({0, 0, 10, 10}, world.hub);
    asking.sendQuoteRequest(kPayload, 7);
    EXPECT_EQ(asking.waitingQuoteRequests(), 1u);
    world.connect();
    // The connection numbers the page's requests itself; the page hears its own number back.
    world.reply(asking.windindex(), 1, 4617);
    EXPECT_EQ(asking.quotes, (std::vector<RecordingPage::Quote>{{4617, 7, 1, QuoteFailure::None}}));
    EXPECT_TRUE(other.quotes.empty());

    // A request that ends without a reply: its own number in the command slot, request index 0.
    other.sendQuoteRequest(kPayload, 3);
    world.timeOut();
    EXPECT_EQ(other.quotes, (std::vector<RecordingPage::Quote>{{3, 0, 0, QuoteFailure::TimedOut}}));
    EXPECT_EQ(asking.quotes.size(), 1u);
    EXPECT_EQ(asking.waitingQuoteRequests() + other.waitingQuoteRequests(), 0u);

    // A request with an answer of its own is answered there, not in the hook.
    std::optional<int> direct;
    asking.quoteLink()->send(kPayload, [&](const HqResultData& result) { direct = result.resultStat; });
    world.connect();
    world.reply(asking.windindex(), 2, 4617);
    EXPECT_EQ(direct, 1);
    EXPECT_EQ(asking.quotes.size(), 1u);
}

TEST(EUBase, ATradeReplyReachesOnlyThePageThatAsked) {
    World world;
    RecordingPage asking({0, 0, 10, 10}, world.hub);
    RecordingPage other({0, 0, 10, 10}, world.hub);
    asking.registerForTradeReplies();
    other.registerForTradeReplies();
    world.tradeRequest(asking.tradeindex(), 5);
    EXPECT_EQ(asking.trades, std::vector<std::string>{"5 -103"});
    EXPECT_TRUE(other.trades.empty());
    // The quote window index means nothing to the trade receiver.
    EXPECT_TRUE(asking.quotes.empty());
}

TEST(EUBase, APageThatIsGoneGetsNothing) {
    World world;
    auto gone = std::make_unique<RecordingPage>(ui::Rect{0, 0, 10, 10}, world.hub);
    const std::int32_t goneQuote = gone->windindex();
    const std::int32_t goneTrade = gone->registerForTradeReplies();
    gone->sendQuoteRequest(kPayload, 9);
    world.connect();
    gone.reset();

    // Pages made afterwards never take over the index of the one that is gone.
    RecordingPage later({0, 0, 10, 10}, world.hub);
    later.registerForTradeReplies();
    EXPECT_NE(later.windindex(), goneQuote);
    EXPECT_NE(later.tradeindex(), goneTrade);

    // The late reply, its time-out and a trade failure under the old indices reach nobody (the
    // sanitizer build would stop on any call into the freed page).
    world.reply(goneQuote, 1, 4617);
    world.timeOut();
    world.tradeRequest(goneTrade, 5);
    EXPECT_TRUE(later.quotes.empty());
    EXPECT_TRUE(later.trades.empty());

    // The connection still serves the pages that remain.
    later.sendQuoteRequest(kPayload, 2);
    world.connect();
    world.reply(later.windindex(), 1, 4617);
    world.tradeRequest(later.tradeindex(), 6);
    EXPECT_EQ(later.quotes, (std::vector<RecordingPage::Quote>{{4617, 2, 1, QuoteFailure::None}}));
    EXPECT_EQ(later.trades, std::vector<std::string>{"6 -103"});
}

class KeyRecorder : public QuietMainView {
public:
    void getKeyBoardEvent(const ui::KeyEvent& event) override { keys.push_back(event); }
    std::vector<ui::KeyEvent> keys;
};

TEST(EUBase, KeysGoToTheMainViewUnchanged) {
    World world;
    EUBase page({0, 0, 10, 10}, world.hub);
    KeyRecorder mainView;
    page.setOperProcessDelegate(&mainView);
    const ui::KeyEvent event{ui::key::PageDown, "\xef\x9c\xad", ui::FunctionKey, true};
    page.keyDown(event);
    ASSERT_EQ(mainView.keys.size(), 1u);
    EXPECT_EQ(mainView.keys[0].keyCode, event.keyCode);
    EXPECT_EQ(mainView.keys[0].characters, event.characters);
    EXPECT_EQ(mainView.keys[0].modifierFlags, event.modifierFlags);
    EXPECT_EQ(mainView.keys[0].isRepeat, event.isRepeat);
    // The base hooks take replies and ignore them.
    EXPECT_TRUE(page.OnReceiveData(1, ParseRecv{}));
}

TEST(EUBase, TheBasePaintsBlackOnlyWhileDrawFlagIsSet) {
    World world;
    EUBase page({0, 0, 40, 30}, world.hub);
    EXPECT_TRUE(page.drawFlag());
    EXPECT_EQ(ui::recordDrawing(page),
              (std::vector<std::string>{"fillColor calibrated 0 0 0 1", "fillRect 0 0 40 30"}));
    page.setDrawFlag(false);
    EXPECT_TRUE(ui::recordDrawing(page).empty());
}

}  // namespace
