// Parsing quote-list pages (4604) and combined stock-page replies (4617), each beside a memcpy of
// the same bytes, and the code-table start-up against the simulated broker on loopback.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstring>
#include <vector>

#include "net/PlatformNetTransport.h"
#include "platform/RunLoop.h"
#include "quote/EComm.h"
#include "quote/HqSnapshot.h"
#include "quote/HqStartup.h"
#include "quote/HqStockPage.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/QuoteListener.h"

namespace {

simbroker::SimClock afternoon() {
    return {20261214, 143000};
}

const simbroker::SimMarket& market() {
    static const simbroker::SimMarket m(1, afternoon);
    return m;
}

std::vector<std::uint8_t> packetFor(const std::vector<std::uint8_t>& request) {
    std::vector<std::uint8_t> packet(16, 0);
    auto body = simbroker::QuoteAnswers(market()).answer(request).value();
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

void BM_Parse4604Page(benchmark::State& state) {
    const auto packet = packetFor(getMultiCurrStockDataReqEx(6, 14, 0, static_cast<int>(state.range(0)), 1));
    std::vector<SinHqInfo> rows;
    std::int16_t total = 0;
    for (auto _ : state) {
        getMultiCurrStockDataAsn(rows, &total, packet);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packet.size()));
}
BENCHMARK(BM_Parse4604Page)->Arg(40)->Arg(400);

// The 4617 reply of a K-line page load: snapshot, 280 bars, 30 ticks.
std::vector<std::uint8_t> stockPagePacket() {
    CombDataRequest r;
    r.setcode = 1;
    r.flags = kCombSnapshot | kCombMinutes | kCombBars | kCombTicks | kCombFinance;
    r.recNum = 280;
    r.tickWantnum = 30;
    return packetFor(getCombDataReqEx("600000", r));
}

void BM_Parse4617(benchmark::State& state) {
    const auto packet = stockPagePacket();
    std::size_t records = 0;
    for (auto _ : state) {
        CombDataResult r = getCombDataAns(1, packet);
        records = 1 + r.ZST->size() + r.FXT->size() + r.TICK->size() + 1;
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packet.size()));
}
BENCHMARK(BM_Parse4617);

void memcpyOf(benchmark::State& state, const std::vector<std::uint8_t>& packet) {
    std::vector<std::uint8_t> copy(packet.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), packet.data(), packet.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packet.size()));
}

void BM_Memcpy4604Page(benchmark::State& state) {
    memcpyOf(state, packetFor(getMultiCurrStockDataReqEx(6, 14, 0, static_cast<int>(state.range(0)), 1)));
}
BENCHMARK(BM_Memcpy4604Page)->Arg(40)->Arg(400);

void BM_Memcpy4617(benchmark::State& state) {
    memcpyOf(state, stockPagePacket());
}
BENCHMARK(BM_Memcpy4617);

class StartupView : public AsyncRecvTarget {
public:
    StartupView(EComm& comm, HqStartupSequence& sequence) : comm_(comm), sequence_(sequence) {}
    bool OnReceiveData(int, int, const HqResultData& result) override {
        auto next = sequence_.onReply(result.resultStat, result.resultData);
        if (!next.empty()) {
            comm_.AsyncSendData(next, window, 1);
        }
        return true;
    }
    std::int16_t window = 0;

private:
    EComm& comm_;
    HqStartupSequence& sequence_;
};

class OneSite : public QuoteDataDelegate {
public:
    explicit OneSite(std::uint16_t port) : port_(port) {}
    bool IsNetWorkOk() override { return true; }
    bool GetHqLoginSite(bool, TradeSiteAddress& out) override {
        out = {"127.0.0.1", port_};
        return true;
    }

private:
    std::uint16_t port_;
};

// 4200, every code-table page of 500 and 4622 on a fresh connection each time.
void BM_CodeTableStartupLoopback(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    simbroker::QuoteListener listener;
    listener.setResponder(simbroker::marketResponder(market()));
    std::string error;
    if (!listener.start({}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::size_t roundTrips = 0;
    for (auto _ : state) {
        PlatformNetTransport transport;
        OneSite site(listener.port());
        EComm comm(transport, false);
        comm.mygetDataDelegate = &site;
        HqHostBase base;
        HqStartupSequence sequence(base, {});
        StartupView view(comm, sequence);
        view.window = static_cast<std::int16_t>(comm.areceiver.SetWinobjs(&view));
        const std::size_t before = listener.requests().size();
        comm.AsyncSendData(sequence.start(false), view.window, 1);
        runMainLoopUntil(
            [&] {
                return sequence.state() == HqStartupSequence::State::Done ||
                       sequence.state() == HqStartupSequence::State::Failed;
            },
            30.0);
        if (sequence.state() != HqStartupSequence::State::Done) {
            state.SkipWithError("start-up did not complete");
            break;
        }
        roundTrips = listener.requests().size() - before;
        comm.closeServer();
    }
    state.counters["round_trips"] = static_cast<double>(roundTrips);
    state.counters["codes"] = static_cast<double>(market().market(0).size() + market().market(1).size());
    listener.stop();
}
BENCHMARK(BM_CodeTableStartupLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
