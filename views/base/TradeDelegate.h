#pragma once
// The trade panel's buttons as the main view answers them; the panel and its lock view hold it.

#include <cstdint>

class TradeDelegate {
public:
    virtual ~TradeDelegate() = default;

    // Hides the trade panel.
    virtual void minButtonClick() = 0;
    // Logs out of trading and drops the panel.
    virtual void closeButtonClick() = 0;
    // Locks the panel when logged in.
    virtual void lockButtonClick() = 0;
    // Takes the lock view away.
    virtual void unlockButtonClick() = 0;
    // 0: the panel over the whole page area; 1: the docked size.
    virtual void changeSizeButtonClick(std::int32_t size) = 0;
};
