#pragma once
// A page's sign-up with a connection's reply receiver, held by the page: registered on construction,
// removed on destruction, so that no reply reaches a page that is gone. The receiver must outlive it.

#include <cstdint>
#include <limits>

#include "net/ReplyReceiver.h"

// The request header carries the window index in 16 bits; the receiver counts in 32. An index the
// field cannot carry becomes 0, which the receiver never gives, so such a page is never answered by
// a reply meant for another.
inline std::int16_t wireWindowIndex(std::int32_t windowIndex) {
    if (windowIndex <= 0 || windowIndex > std::numeric_limits<std::int16_t>::max()) {
        return 0;
    }
    return static_cast<std::int16_t>(windowIndex);
}

template <class Target>
class ReplyRegistration {
public:
    ReplyRegistration(ReplyReceiver<Target>& receiver, Target& page)
        : receiver_(receiver), index_(receiver.SetWinobjs(&page)) {}
    ~ReplyRegistration() { receiver_.RemoveWinobj(index_); }
    ReplyRegistration(const ReplyRegistration&) = delete;
    ReplyRegistration& operator=(const ReplyRegistration&) = delete;

    std::int32_t windowIndex() const { return index_; }
    // The index as the request header carries it; 0 when it does not fit.
    std::int16_t wireIndex() const { return wireWindowIndex(index_); }

private:
    ReplyReceiver<Target>& receiver_;
    const std::int32_t index_;
};
