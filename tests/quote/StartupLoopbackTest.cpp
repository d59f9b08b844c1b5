// The whole start-up over the quote connection against the simulated broker on loopback.

#include <gtest/gtest.h>

#include "platform/RunLoop.h"
#include "quote/HqStartup.h"
#include "tests/quote/QuoteFakes.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/QuoteListener.h"

namespace {

// The login panel's part: every reply goes to the sequence, whose next payload goes out with the
// same window and request index 1.
class StartupView : public AsyncRecvTarget {
public:
    StartupView(EComm& comm, HqStartupSequence& sequence) : comm_(comm), sequence_(sequence) {}
    bool OnReceiveData(int, int, const HqResultData& result) override {
        ++replies;
        auto next = sequence_.onReply(result.resultStat, result.resultData);
        if (!next.empty()) {
            comm_.AsyncSendData(next, window, 1);
        }
        return true;
    }
    void start(bool useCache) { comm_.AsyncSendData(sequence_.start(useCache), window, 1); }
    std::int16_t window = 0;
    int replies = 0;

private:
    EComm& comm_;
    HqStartupSequence& sequence_;
};

TEST(StartupLoopback, DownloadsBothCodeTablesFromTheSimulatedBroker) {
    simbroker::SimMarket market(3, [] { return simbroker::SimClock{20261214, 103000}; });
    simbroker::QuoteListener listener;
    listener.setResponder(simbroker::marketResponder(market));
    std::string error;
    ASSERT_TRUE(listener.start({}, error)) << error;

    PlatformQuoteTransport transport;
    FakeQuoteHub hub;
    hub.sites = {{"127.0.0.1", listener.port()}};
    EComm comm(transport, true, 0.05);
    comm.mygetDataDelegate = &hub;
    comm.njobtimeout = 5;

    HqHostBase base;
    int saves = 0;
    HqStartupSequence::Hooks hooks;
    hooks.saveTables = [&](const HqHostBase&) { ++saves; };
    HqStartupSequence sequence(base, hooks);
    StartupView view(comm, sequence);
    view.window = static_cast<std::int16_t>(comm.areceiver.SetWinobjs(&view));
    view.start(true);
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            return sequence.state() == HqStartupSequence::State::Done ||
                   sequence.state() == HqStartupSequence::State::Failed;
        },
        60.0));
    ASSERT_EQ(sequence.state(), HqStartupSequence::State::Done) << sequence.message();

    const std::size_t sz = market.market(0).size(), sh = market.market(1).size();
    const std::size_t pages = (sz + 499) / 500 + (sh + 499) / 500;
    const auto requests = listener.requests();
    ASSERT_EQ(requests.size(), 2 + pages);
    EXPECT_EQ(requests.front().command, 4200);
    EXPECT_EQ(requests.back().command, 4622);
    for (std::size_t i = 1; i + 1 < requests.size(); ++i) {
        EXPECT_EQ(requests[i].command, 4210);
        EXPECT_EQ(requests[i].assisID, 1);
    }
    EXPECT_EQ(view.replies, static_cast<int>(requests.size()));
    EXPECT_EQ(base.szStockArray.size(), sz);
    EXPECT_EQ(base.shStockArray.size(), sh);
    EXPECT_EQ(*base.shStockArray.back().gpcode(), market.market(1).back().code);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(sequence.version().MINORVER, 56);
    listener.stop();
}

}  // namespace
