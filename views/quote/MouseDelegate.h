#pragma once
// What a quote table tells its page about the wheel: one step at a time, up or down.

#include <cstdint>

class MouseDelegate {
public:
    virtual ~MouseDelegate() = default;
    // 0: a step up (away from the user), 1: a step down.
    virtual void OnMouseWheel(std::uint8_t flag) = 0;
};
