#pragma once
// The minute-point and tick records shared by the combined stock page and the single-purpose
// replies.

#include <cstddef>
#include <cstdint>

#include "quote/QuoteRecords.h"
#include "quote/detail/ReplyBody.h"

namespace quote_detail {

inline constexpr std::size_t kMinuteRecordSize = 14;
inline constexpr std::size_t kTickRecordSize = 12;

// The ...Into forms fill a record in place (a list's new element): building it on the stack and
// copying it in costs a stalled wide load per record.
inline void readMinuteRecordInto(const ReplyBody& body, std::size_t at, Minute_Unit& m) {
    m.minute = body.get<std::int16_t>(at);
    m.now = body.get<float>(at + 2);
    m.average = body.get<float>(at + 6);
    m.nowvol = body.get<std::int32_t>(at + 10);
}

inline Minute_Unit readMinuteRecord(const ReplyBody& body, std::size_t at) {
    Minute_Unit m;
    readMinuteRecordInto(body, at, m);
    return m;
}

inline void readTickRecordInto(const ReplyBody& body, std::size_t at, TickInfo& t) {
    t.minute = body.get<std::int16_t>(at);
    t.nowPrice = body.get<float>(at + 2);
    t.nowVol = body.get<std::int32_t>(at + 6);
    t.inOutFlag = body.get<std::int16_t>(at + 10);
}

inline TickInfo readTickRecord(const ReplyBody& body, std::size_t at) {
    TickInfo t;
    readTickRecordInto(body, at, t);
    return t;
}

}  // namespace quote_detail
