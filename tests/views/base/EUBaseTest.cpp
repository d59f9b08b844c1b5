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

// The body of a company-information section list with no sections.
const std::vector<std::uint8_t> kNoSections = {0, 0, 0, 0};

// A page that asks for company-information sections through its link and records every answer,
// and every trade reply hook call.
class RecordingPage : public EUBase {
public:
    using EUBase::EUBase;
    // Asks; false without a link.
    bool ask() {
        QuotePageLink* link = quoteLink();
        if (link == nullptr) {
            return false;
        }
        link->requestF10Sections("600000", 1, [this](QuoteAnswer<std::vector<F10Title_Unit>> answer) {
            quotes.push_back(answer.failure);
        });
        return true;
    }
    bool OnReceiveData(int reqIndex, const ParseRecv& parser) override {
        trades.push_back(std::to_string(reqIndex) + " " + parser.psErrorNum);
        return true;
    }
    std::vector<QuoteFailure> quotes;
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
    void reply(std::int32_t window, std::uint16_t request, std::uint16_t command = 4211) {
        quoteTransport.socket().onSocketRead(
            quoteReply(static_cast<std::uint16_t>(window), request, command, kNoSections));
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
    EXPECT_FALSE(unregistered.ask());
}

TEST(EUBase, AQuoteReplyReachesOnlyThePageThatAsked) {
    World world;
    RecordingPage asking({0, 0, 10, 10}, world.hub);
    RecordingPage other({0, 0, 10, 10}, world.hub);
    ASSERT_TRUE(asking.ask());
    EXPECT_EQ(asking.waitingQuoteRequests(), 1u);
    world.connect();
    // The link numbers the page's requests itself.
    world.reply(asking.windindex(), asking.quoteLink()->lastRequestIndex());
    EXPECT_EQ(asking.quotes, std::vector<QuoteFailure>{QuoteFailure::None});
    EXPECT_TRUE(other.quotes.empty());

    // A request that ends without a reply is answered with its failure.
    ASSERT_TRUE(other.ask());
    world.timeOut();
    EXPECT_EQ(other.quotes, std::vector<QuoteFailure>{QuoteFailure::TimedOut});
    EXPECT_EQ(asking.quotes.size(), 1u);
    EXPECT_EQ(asking.waitingQuoteRequests() + other.waitingQuoteRequests(), 0u);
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
    ASSERT_TRUE(gone->ask());
    const std::uint16_t goneRequest = static_cast<std::uint16_t>(gone->quoteLink()->lastRequestIndex());
    world.connect();
    gone.reset();

    // Pages made afterwards never take over the index of the one that is gone.
    RecordingPage later({0, 0, 10, 10}, world.hub);
    later.registerForTradeReplies();
    EXPECT_NE(later.windindex(), goneQuote);
    EXPECT_NE(later.tradeindex(), goneTrade);

    // The late reply, its time-out and a trade failure under the old indices reach nobody (the
    // sanitizer build would stop on any call into the freed page).
    world.reply(goneQuote, goneRequest);
    world.timeOut();
    world.tradeRequest(goneTrade, 5);
    EXPECT_TRUE(later.quotes.empty());
    EXPECT_TRUE(later.trades.empty());

    // The connection still serves the pages that remain.
    ASSERT_TRUE(later.ask());
    world.connect();
    world.reply(later.windindex(), later.quoteLink()->lastRequestIndex());
    world.tradeRequest(later.tradeindex(), 6);
    EXPECT_EQ(later.quotes, std::vector<QuoteFailure>{QuoteFailure::None});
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
