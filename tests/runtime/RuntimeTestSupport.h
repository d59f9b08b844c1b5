#pragma once
// Helpers shared by the runtime tests.

#include "runtime/Diagnostics.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace runtime_test {

// A heap buffer of exactly `size` bytes, so that AddressSanitizer catches a write past it.
inline std::unique_ptr<char[]> exactBuffer(int size) {
    return std::make_unique<char[]>(static_cast<std::size_t>(size));
}

// Collects every text of the debug channel while it lives.
class DebugCapture {
public:
    DebugCapture() : previous_(set_debug_sink(&collect)) { texts().clear(); }
    ~DebugCapture() { set_debug_sink(previous_); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    static std::vector<std::string>& texts() {
        static std::vector<std::string> collected;
        return collected;
    }

private:
    static void collect(const char* text) { texts().emplace_back(text); }
    DebugSink previous_;
};

}  // namespace runtime_test
