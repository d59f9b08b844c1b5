#pragma once
// What the soaks share: their settings from the environment and the heap figures of the
// AddressSanitizer runtime (absent in other builds).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Part of every AddressSanitizer runtime; g++ ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define SOAK_HAS_ASAN 1
#endif

inline std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// HVMB_SOAK_SEED picks the seed (1 by default); HVMB_SOAK_SECONDS asks for a run of that many
// seconds instead of the short one (0).
inline std::uint64_t soakSeed() { return envNumber("HVMB_SOAK_SEED", 1); }
inline std::uint64_t soakSeconds() { return envNumber("HVMB_SOAK_SECONDS", 0); }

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

// The heap of a soak: in use after the warm-up and at the end (-1 each without the sanitizer runtime),
// and the requests the broker received in between.
struct SoakHeap {
    long long start = -1;
    long long end = -1;
    long long requests = 0;
    long long perRequest() const { return (end - start) / std::max<long long>(1, requests); }
};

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
    long long arrivalsStart = 0;
    for (int r = 0; running(r); ++r) {
        if (!round()) {
            break;
        }
        if (r == warmUpRounds) {
            warmedUp();
            heap.start = heapInUse();
            arrivalsStart = arrivals();
        }
        if (r % 50 == 49 && !leakCheckClean()) {
            ADD_FAILURE() << "leak after round " << r;
            break;
        }
    }
    if (!::testing::Test::HasFailure()) {
        recover();
        EXPECT_TRUE(leakCheckClean());
    }
    heap.end = heapInUse();
    heap.requests = arrivals() - arrivalsStart;
    return heap;
}

// Flat: at most a kilobyte more for every request the broker received after the warm-up.
inline void expectHeapFlat(const SoakHeap& heap) {
    if (heap.start >= 0) {
        EXPECT_LT(heap.end - heap.start, 1024 * std::max<long long>(heap.requests, 1)) << "heap growth";
    }
}
