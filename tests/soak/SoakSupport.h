#pragma once
// What the soaks share: their settings from the environment and the heap figures of the
// AddressSanitizer runtime (absent in other builds).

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
