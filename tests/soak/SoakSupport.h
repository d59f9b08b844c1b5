#pragma once
// What the soaks share: their settings from the environment, the heap figures of the AddressSanitizer
// runtime (absent in other builds), and waiting until nothing more can happen before the soak moves
// the client's clock on.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "net/NetTransport.h"
#include "platform/RunLoop.h"
#include "tests/platform/MainLoopDrain.h"
#include "tests/support/RunMainLoop.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Part of every AddressSanitizer runtime; g++ ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define SOAK_HAS_ASAN 1
#endif

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

inline std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// HVMB_SOAK_SEED picks the seed (1 by default); HVMB_SOAK_SECONDS asks for a run of that many
// seconds instead of the short one (0).
inline std::uint64_t soakSeed() {
    return envNumber("HVMB_SOAK_SEED", 1);
}
inline std::uint64_t soakSeconds() {
    return envNumber("HVMB_SOAK_SECONDS", 0);
}

// True under valgrind, whose instrumentation slows every instruction down by tens of times: a
// soak's event-loop latencies mean nothing there, and its hang bounds need room.
inline bool underValgrind() {
#ifdef RUNNING_ON_VALGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

// Bytes in use on the heap; -1 without AddressSanitizer.
inline long long heapInUse() {
#ifdef SOAK_HAS_ASAN
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return -1;
#endif
}

// True when LeakSanitizer finds nothing unreachable (always without it).
inline bool leakCheckClean() {
#ifdef SOAK_HAS_ASAN
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}

// The thread ids of this process that an ended thread had, as far as the looks saw. This toolchain's
// LeakSanitizer looks a stopped thread up by its id and takes the first thread of the process that
// had it, ended or not: once thread ids come round again (the machine's process ids wrap, at 32768 on
// many), a live thread that wears an ended one's id keeps its stack and thread-locals unscanned, and
// what only they hold is reported as lost. Noted after every round, the threads tell such a report
// from a leak. One bit for every possible id and the threads alive at the last look: a long soak
// starts threads all day, and a record of each would grow with it.
class ThreadsSeen {
public:
    ThreadsSeen() : ended_(idBound(), false) {}
    void note() { live(); }
    // A thread alive now has the id of an earlier thread of the process.
    bool idTakenAgain() {
        for (const auto& [id, start] : live()) {
            if (ended(id)) {
                return true;
            }
        }
        return false;
    }

private:
    // The kernel's bound on process and thread ids; 2^22 (its largest) when it cannot be read.
    static std::size_t idBound() {
        std::ifstream in("/proc/sys/kernel/pid_max");
        std::size_t bound = 0;
        return in >> bound && bound > 0 ? bound : std::size_t(1) << 22;
    }

    // The thread's start in clock ticks since boot, the 22nd field of its stat; 0 once it has gone.
    static unsigned long long startOf(const std::string& id) {
        std::ifstream in("/proc/self/task/" + id + "/stat");
        std::string stat;
        try {
            stat.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            return 0;  // it ended between the listing and the read (ESRCH), and the stream throws
        }
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) {
            return 0;
        }
        std::istringstream fields(stat.substr(nameEnd + 1));
        std::string field;
        for (int n = 3; n <= 22 && fields >> field; ++n) {
        }
        return std::strtoull(field.c_str(), nullptr, 10);
    }

    bool ended(long long id) const { return std::size_t(id) < ended_.size() && ended_[std::size_t(id)]; }
    void markEnded(long long id) {
        if (std::size_t(id) >= ended_.size()) {
            ended_.resize(std::size_t(id) + 1, false);
        }
        ended_[std::size_t(id)] = true;
    }

    // The threads alive now, by id with their start times; a thread alive at the last look that has
    // gone, or whose id another thread has taken since, has ended.
    std::map<long long, unsigned long long> live() {
        std::map<long long, unsigned long long> threads;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
            const std::string id = entry.path().filename().string();
            const unsigned long long start = startOf(id);
            if (start != 0) {
                threads.emplace(std::stoll(id), start);
            }
        }
        for (const auto& [id, start] : lastLook_) {
            const auto now = threads.find(id);
            if (now == threads.end() || now->second != start) {
                markEnded(id);
            }
        }
        lastLook_ = threads;
        return threads;
    }

    std::vector<bool> ended_;
    std::map<long long, unsigned long long> lastLook_;
};

// The heap of a soak: in use after the warm-up and at the end (-1 each without the sanitizer runtime),
// and the requests the broker received in between; LeakSanitizer's checks, and those of its reports
// that a thread id taken again made void (see ThreadsSeen).
struct SoakHeap {
    long long start = -1;
    long long end = -1;
    long long requests = 0;
    int leakChecks = 0;
    int voidReports = 0;
    long long perRequest() const { return (end - start) / std::max<long long>(1, requests); }
};

// LeakSanitizer's check; a report while a live thread wears an earlier one's id counts as void, and
// the next check looks again (a leak stays unreachable).
inline bool noLeakSeen(ThreadsSeen& threads, SoakHeap& heap) {
    ++heap.leakChecks;
    if (leakCheckClean()) {
        return true;
    }
    if (!threads.idTakenAgain()) {
        return false;
    }
    ++heap.voidReports;
    std::fprintf(stderr, "soak: the report above is void: a live thread has the id of an ended one\n");
    return true;
}

// A soak's run: its rounds, a fixed number or as many as fit in `seconds` when that is not 0 (`round`
// runs one and answers false to stop), then, unless a check failed, `recover`. After the warm-up
// rounds `warmedUp` runs and the heap is measured; LeakSanitizer looks every 50 rounds and at the end.
// `arrivals` answers how many requests the broker has received so far.
template <typename Round, typename WarmedUp, typename Arrivals, typename Recover>
SoakHeap runSoak(std::uint64_t seconds, int shortRounds, int warmUpRounds, Round round, WarmedUp warmedUp,
                 Arrivals arrivals, Recover recover) {
    const auto start = std::chrono::steady_clock::now();
    const auto running = [&](int r) {
        return seconds > 0 ? std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)
                           : r < shortRounds;
    };
    SoakHeap heap;
    ThreadsSeen threads;
    long long arrivalsStart = 0;
    for (int r = 0; running(r); ++r) {
        threads.note();
        if (!round()) {
            break;
        }
        threads.note();
        if (r == warmUpRounds) {
            warmedUp();
            heap.start = heapInUse();
            arrivalsStart = arrivals();
        }
        if (r % 50 == 49 && !noLeakSeen(threads, heap)) {
            ADD_FAILURE() << "leak after round " << r;
            break;
        }
    }
    if (!::testing::Test::HasFailure()) {
        recover();
        EXPECT_TRUE(noLeakSeen(threads, heap));
    }
    heap.end = heapInUse();
    heap.requests = arrivals() - arrivalsStart;
    std::printf("soak: LeakSanitizer looked %d times, %d of its reports void (a thread id taken again)\n",
                heap.leakChecks, heap.voidReports);
    return heap;
}

// Flat: at most a kilobyte more for every request the broker received after the warm-up.
inline void expectHeapFlat(const SoakHeap& heap) {
    if (heap.start >= 0) {
        EXPECT_LT(heap.end - heap.start, 1024 * std::max<long long>(heap.requests, 1)) << "heap growth";
    }
}

// A transport whose sockets count what happens on them (connects, writes, reads, disconnects), so
// that the soak sees the client's traffic move without reading its state, and knows when a connect
// is still under way.
template <typename Base>
class CountingTransport : public Base {
public:
    struct Counts {
        std::uint64_t events = 0;
        int connecting = 0;
    };

    std::unique_ptr<NetSocket> createSocket(NetSocketDelegate& delegate) override {
        auto socket = std::make_unique<Socket>(delegate, counts);
        socket->inner = Base::createSocket(*socket);
        return socket;
    }
    std::uint64_t events() const { return counts->events; }
    bool connecting() const { return counts->connecting > 0; }

private:
    class Socket : public NetSocket, public NetSocketDelegate {
    public:
        Socket(NetSocketDelegate& delegate, std::shared_ptr<Counts> counts)
            : delegate_(delegate), counts_(std::move(counts)) {}
        ~Socket() override { connectDone(); }
        bool connectTo(const std::string& address, std::uint16_t port, int timeoutSeconds) override {
            ++counts_->events;
            const bool started = inner->connectTo(address, port, timeoutSeconds);
            if (started && !connecting_) {
                connecting_ = true;
                ++counts_->connecting;
            }
            return started;
        }
        void write(std::vector<std::uint8_t> bytes) override {
            ++counts_->events;
            inner->write(std::move(bytes));
        }
        void readMore() override { inner->readMore(); }
        void disconnect() override {
            ++counts_->events;
            inner->disconnect();
        }
        void onSocketConnect(const std::string& host, std::uint16_t port) override {
            ++counts_->events;
            connectDone();
            delegate_.onSocketConnect(host, port);
        }
        void onSocketRead(std::span<const std::uint8_t> data) override {
            ++counts_->events;
            delegate_.onSocketRead(data);
        }
        void onSocketDisconnect() override {
            ++counts_->events;
            connectDone();
            delegate_.onSocketDisconnect();
        }
        // Last, so that it goes before the counts it reports to.
        std::unique_ptr<NetSocket> inner;

    private:
        void connectDone() {
            if (connecting_) {
                connecting_ = false;
                --counts_->connecting;
            }
        }
        NetSocketDelegate& delegate_;
        std::shared_ptr<Counts> counts_;
        bool connecting_ = false;
    };

    std::shared_ptr<Counts> counts = std::make_shared<Counts>();
};

enum class Wait { Done, Idle, Hang };

// Runs the main loop until `done`, or until nothing more can happen before the client's clock moves
// on, decided by ordering and not by a quiet spell of wall-clock time, so that a loaded machine that
// keeps the broker's threads waiting never makes the soak time out a request that is being answered.
// One look: the main loop runs through what was posted (a socket's queued write goes out), every
// listener handles all that had reached it (`catchUp` marks them and answers whether they caught
// up), and the loop runs through what their answers set off. Idle is two looks in a row in which
// `progress` (the client's socket traffic, the broker's arrivals, the views' deliveries) stood still
// with no connect under way. `check` runs at every turn of the loop (a test's steps that are due at
// once) and may end the wait as done. Hang only at the generous `deadline`, which no healthy run
// reaches however loaded the machine is.
template <typename Check, typename CatchUp, typename Progress, typename Connecting>
Wait runUntilDoneOrIdle(Check check, CatchUp catchUp, Progress progress, Connecting connecting,
                        std::chrono::steady_clock::time_point deadline) {
    const auto remaining = [&] {
        return std::max(0.0,
                        std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count());
    };
    bool done = false;
    const auto drain = [&] {
        for (int i = 0; i < 3 && !done; ++i) {
            auto ran = std::make_shared<bool>(false);
            postToMain([ran] { *ran = true; });
            runMainLoopUntil([&] { return (done = check()) || *ran; }, remaining());
        }
    };
    int stillLooks = 0;
    while (stillLooks < 2) {
        if (std::chrono::steady_clock::now() > deadline) {
            return Wait::Hang;
        }
        const auto before = progress();
        drain();
        const std::function<bool()> caughtUp = catchUp();
        if (!done) {
            runMainLoopUntil([&] { return (done = check()) || caughtUp(); }, remaining());
        }
        drain();
        if (done) {
            return Wait::Done;
        }
        stillLooks = progress() == before && !connecting() ? stillLooks + 1 : 0;
    }
    return Wait::Idle;
}
