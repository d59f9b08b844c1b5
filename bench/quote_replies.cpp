// Parsing quote-list pages (4604) and combined stock-page replies (4617), each beside a memcpy of
// the same bytes, and the code-table start-up over loopback beside the same bytes' round trips.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "net/PlatformNetTransport.h"
#include "quote/EComm.h"
#include "quote/HqSnapshot.h"
#include "quote/HqStartup.h"
#include "quote/HqStockPage.h"
#include "tests/support/RunMainLoop.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/QuoteListener.h"

namespace {

// Measures the client's side of quote replies against a simulated market whose clock stands still.
// The parse benchmarks work on packets held in memory, and the copy benchmarks move the same
// packets to give a lower bound. For the start-up, the request sequence is first run once without
// a network to record each request and its reply frame; a server thread then replays those frames
// to the real client, or to a bare socket loop that ignores their content. The recording is made
// before timing begins and is shared by both start-up benchmarks.
simbroker::SimClock afternoon() {
    return {20261214, 143000};
}

// Built on first use and kept, so the benchmarks share one market and its construction is not
// repeated per run.
const simbroker::SimMarket& market() {
    static const simbroker::SimMarket m(1, afternoon);
    return m;
}

// The 16 zero bytes stand where a reply header would be, so the body starts at offset 16. The body
// is the market's plain answer; frames for the wire are made separately in startupExchange().
std::vector<std::uint8_t> packetFor(const std::vector<std::uint8_t>& request) {
    std::vector<std::uint8_t> packet(16, 0);
    auto body = simbroker::QuoteAnswers(market()).answer(request).value();
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

// The packet is built before the loop, and rows is declared outside it, so the same vector is
// handed to the parser each time.
void BM_Parse4604Page(benchmark::State& state) {
    const auto packet = packetFor(getMultiCurrStockDataReqEx(6, 14, 0, static_cast<int>(state.range(0)), 1));
    std::vector<SinHqInfo> rows;
    std::int16_t total = 0;
    for (auto _ : state) {
        getMultiCurrStockDataAsn(rows, &total, packet);
        benchmark::DoNotOptimize(rows.data());
    }
    // The record count is taken from the last parse; as the packet never changes, it holds for the
    // other iterations too.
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
        // The three lists count by their length, and the two ones stand for the parts of the reply
        // that are not lists.
        records = 1 + r.ZST->size() + r.FXT->size() + r.TICK->size() + 1;
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packet.size()));
}
BENCHMARK(BM_Parse4617);

// DoNotOptimize lets the copy's address escape and ClobberMemory makes the compiler treat its
// bytes as read. Without them the repeated copies could be dropped and the floor would come out
// near zero.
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

// A quote server on loopback that answers each request with a reply frame computed before the
// timing (the simulated market's answer, compressed as the listener would send it), so that only
// the client's side of a start-up is measured. No request log: it counts round trips.
class ReplayServer {
public:
    using Frames = std::map<std::vector<std::uint8_t>, std::vector<std::uint8_t>>;

    explicit ReplayServer(Frames frames) : frames_(std::move(frames)) {}
    ~ReplayServer() { stop(); }

    // Listens on a port chosen by the kernel, and stores it before the thread starts so that
    // port() can be read without a lock. On failure no thread is running and the listener stays
    // open until stop(), which the destructor calls, closes it.
    bool start() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return false;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
        return true;
    }
    // Shutting down both sockets wakes the thread from accept or recv so that it can be joined.
    // The listener is closed only after the join, since its descriptor number could otherwise be
    // reused while the thread still accepts on it. A second call, such as the destructor's after
    // an explicit stop, finds nothing left to do.
    void stop() {
        if (listener_ >= 0) {
            ::shutdown(listener_, SHUT_RDWR);
        }
        {
            // A connection the client left open would keep the thread waiting for its next request.
            std::lock_guard<std::mutex> lock(mutex_);
            // Only shut down here, because serve() closes the descriptor. Both happen under the
            // mutex, so this cannot hit a number that was already closed and given to another
            // socket.
            if (client_ >= 0) {
                ::shutdown(client_, SHUT_RDWR);
            }
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        if (listener_ >= 0) {
            ::close(listener_);
            listener_ = -1;
        }
    }
    // Whether a client connection is open (the connection closes its socket later from the run loop).
    bool connected() const { return connected_.load(); }
    std::uint16_t port() const { return port_; }
    std::size_t roundTrips() const { return roundTrips_.load(); }

private:
    // Reads exactly n bytes, however TCP splits them. A closed connection or an error gives false,
    // even when part of the data has arrived; n of zero succeeds without touching the socket.
    static bool readAll(int fd, std::uint8_t* out, std::size_t n) {
        while (n > 0) {
            const ssize_t got = ::recv(fd, out, n, 0);
            if (got <= 0) {
                return false;
            }
            out += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    // Handles one connection at a time: the next client waits in the listen backlog until answer()
    // returns. A failed accept, as after stop() shuts the listener down, ends the thread.
    void serve() {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                client_ = fd;
            }
            connected_ = true;
            answer(fd);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                client_ = -1;
                ::close(fd);
            }
            // Cleared after the close, so a caller that sees false knows this thread is done with
            // the socket and is about to accept again.
            connected_ = false;
        }
    }
    // Reads a 10-byte header, then the payload whose length it carries, and looks the reply up by
    // the payload's exact bytes. Returning for whatever reason makes serve() close the connection.
    void answer(int fd) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::uint8_t header[10];
        std::vector<std::uint8_t> payload;
        std::vector<std::uint8_t> reply;
        while (readAll(fd, header, sizeof header)) {
            // The length is stored low byte first: 0x2C and 0x01 give 0x012C, or 300 bytes.
            payload.resize(static_cast<std::size_t>(header[6] | header[7] << 8));
            if (!readAll(fd, payload.data(), payload.size())) {
                return;
            }
            auto it = frames_.find(payload);
            // A request that was not recorded has no frame, so the connection ends instead of
            // leaving the client waiting for an answer.
            if (it == frames_.end()) {
                return;
            }
            // The reply echoes the request's window and request index.
            reply = it->second;
            // Header bytes 1 to 4 go to reply bytes 5 to 8. The change is made in a copy, leaving
            // the stored frame as it was for later connections.
            std::memcpy(reply.data() + 5, header + 1, 4);
            if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) {
                return;
            }
            ++roundTrips_;
        }
    }

    // Not changed after construction, so the server thread looks frames up without taking the
    // mutex.
    Frames frames_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    int client_ = -1;  // the connection being answered, under mutex_
    // This flag and the counter below are written by the server thread and read by the
    // benchmark's, hence atomic.
    std::atomic<bool> connected_{false};
    std::atomic<std::size_t> roundTrips_{0};
};

// The start-up's requests in order and the server's reply frame to each, from a run of the
// transport-free sequence against the simulated market.
struct StartupExchange {
    // Keeps the order and any repeated request, which the map below would fold into one entry; the
    // floor benchmark walks this list.
    std::vector<std::vector<std::uint8_t>> requests;
    ReplayServer::Frames frames;
};

// Feeds each answer back into the sequence until it returns an empty payload. This runs once, on
// the first call, and later calls get the same recording.
const StartupExchange& startupExchange() {
    static const StartupExchange exchange = [] {
        StartupExchange e;
        const auto respond = simbroker::marketResponder(market());
        HqHostBase base;
        HqStartupSequence sequence(base, {});
        std::vector<std::uint8_t> payload = sequence.start(false);
        while (!payload.empty()) {
            simbroker::QuoteRequestRecord request;
            request.payload = payload;
            // The command is the payload's first two bytes, low byte first: 0x68 and 0x10 give
            // 0x1068, which is 4200.
            request.command = static_cast<std::uint16_t>(payload[0] | payload[1] << 8);
            const simbroker::QuoteReply reply = respond(request);
            e.requests.push_back(payload);
            e.frames[payload] = simbroker::QuoteListener::replyFrame(request, reply);
            // The sequence gets the plain packet, while the map above keeps the wire frame of the
            // same answer, which the client must unpack itself.
            payload = sequence.onReply(1, packetFor(payload));
        }
        return e;
    }();
    return exchange;
}

// Carries the sequence over the network: each reply is passed to it and the request it returns is
// sent at once, so the next request leaves only after the previous reply was handled. An empty
// request ends the exchange. The window must be set before the first reply, as later requests are
// sent with it.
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

// 4200, every code-table page of 500 and 4622 on a fresh connection each time, the client's whole
// side: connecting, framing, inflating, parsing and the sequence.
void BM_CodeTableStartupLoopback(benchmark::State& state) {
    // The benchmark library may call this function several times, but a process can have only one
    // application object. It keeps referring to argc and argv, so these are static as well.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    ReplayServer server(startupExchange().frames);
    if (!server.start()) {
        state.SkipWithError("no loopback listener");
        return;
    }
    std::size_t roundTrips = 0;
    for (auto _ : state) {
        // Transport, connection and sequence are created anew in each iteration, so every start-up
        // includes connecting.
        PlatformNetTransport transport;
        OneSite site(server.port());
        EComm comm(transport, false);
        comm.mygetDataDelegate = &site;
        HqHostBase base;
        HqStartupSequence sequence(base, {});
        StartupView view(comm, sequence);
        view.window = static_cast<std::int16_t>(comm.areceiver.SetWinobjs(&view));
        const std::size_t before = server.roundTrips();
        comm.AsyncSendData(sequence.start(false), view.window, 1);
        // Replies arrive through the run loop, so it has to turn for the sequence to advance.
        // Failed also ends the wait, which spares the full 30 seconds when a start-up breaks off.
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
        // The server counts across all iterations, so the count taken before this start-up is
        // subtracted.
        roundTrips = server.roundTrips() - before;
        comm.closeServer();
        // The socket is closed later from the run loop; the next start-up's connection must not
        // wait behind it. Outside the timing.
        state.PauseTiming();
        runMainLoopUntil([&] { return !server.connected(); }, 5.0);
        state.ResumeTiming();
    }
    state.counters["round_trips"] = static_cast<double>(roundTrips);
    state.counters["codes"] = static_cast<double>(market().market(0).size() + market().market(1).size());
    server.stop();
}
// Part of the work and waiting lies outside the benchmark thread's CPU time, so wall time is what
// counts.
BENCHMARK(BM_CodeTableStartupLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under it: a loopback connection and the same request and reply bytes over it, one round
// trip after the other, with nothing done with them.
void BM_CodeTableStartupFloor(benchmark::State& state) {
    const StartupExchange& exchange = startupExchange();
    ReplayServer server(exchange.frames);
    if (!server.start()) {
        state.SkipWithError("no loopback listener");
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.port());
    // Frames and reply sizes are prepared before the timing, leaving only socket calls in the
    // loop. The sizes are needed because the loop finds the end of a reply by counting bytes, not
    // by reading its header.
    std::vector<std::vector<std::uint8_t>> requestFrames;
    std::vector<std::size_t> replySizes;
    for (const auto& payload : exchange.requests) {
        // Only the length is filled in, low byte first. The server echoes the zero bytes at 1 to
        // 4, and nothing here looks at them.
        std::vector<std::uint8_t> frame(10, 0);
        frame[6] = static_cast<std::uint8_t>(payload.size());
        frame[7] = static_cast<std::uint8_t>(payload.size() >> 8);
        frame.insert(frame.end(), payload.begin(), payload.end());
        requestFrames.push_back(std::move(frame));
        replySizes.push_back(exchange.frames.at(payload).size());
    }
    // The recv below is bounded by the reply's size and not by this buffer, so no recorded frame
    // may exceed 65,552 bytes.
    std::vector<std::uint8_t> reply(65536 + 16);
    for (auto _ : state) {
        // A fresh connection each time, as the start-up makes one.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            state.SkipWithError("no loopback connection");
            ::close(fd);
            break;
        }
        for (std::size_t i = 0; i < requestFrames.size(); ++i) {
            ::send(fd, requestFrames[i].data(), requestFrames[i].size(), MSG_NOSIGNAL);
            std::size_t got = 0;
            // A large reply can arrive in several pieces; the next request waits until the last
            // byte is in, which keeps the round trips strictly one after another.
            while (got < replySizes[i]) {
                const ssize_t n = ::recv(fd, reply.data() + got, replySizes[i] - got, 0);
                if (n <= 0) {
                    state.SkipWithError("loopback connection lost");
                    break;
                }
                got += static_cast<std::size_t>(n);
            }
        }
        ::close(fd);
    }
    // One per recorded request, to compare with the same counter of the client's start-up.
    state.counters["round_trips"] = static_cast<double>(requestFrames.size());
    server.stop();
}
BENCHMARK(BM_CodeTableStartupFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
