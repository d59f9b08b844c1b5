#pragma once
// The minute-point, bar and tick records shared by the combined stock page and the single-purpose
// replies.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quote/QuoteRecords.h"
#include "quote/detail/ReplyBody.h"

namespace quote_detail {

inline constexpr std::size_t kMinuteRecordSize = 14;
inline constexpr std::size_t kTickRecordSize = 12;
inline constexpr std::size_t kBarRecordSize = 32;

// The ...Into forms fill a record in place (a list's new element): building it on the stack and
// copying it in costs a stalled wide load per record.
inline void readMinuteRecordInto(const ReplyBody& body, std::size_t at, Minute_Unit& m) {
    m.minute = body.get<std::int16_t>(at);
    m.now = body.figure(at + 2);
    m.average = body.figure(at + 6);
    m.nowvol = body.get<std::int32_t>(at + 10);
}

inline Minute_Unit readMinuteRecord(const ReplyBody& body, std::size_t at) {
    Minute_Unit m;
    readMinuteRecordInto(body, at, m);
    return m;
}

// Appends the minute records of the older minute replies: the count at `countAt`, the records from
// `firstAt`. Each point's change rate is against the previous close of `current`, and an index's
// volumes are divided by 100.
inline void appendOlderMinutes(const ReplyBody& body, std::size_t countAt, std::size_t firstAt,
                               std::vector<Minute_Unit>& list, const SinHqInfo& current) {
    const std::size_t n = body.wholeRecords(firstAt, body.get<std::int16_t>(countAt), kMinuteRecordSize);
    for (std::size_t i = 0; i < n; ++i) {
        Minute_Unit m = readMinuteRecord(body, firstAt + i * kMinuteRecordSize);
        if (current.zsflag) {
            m.nowvol /= 100;
        }
        // No previous close gives no rate (rather than an infinite one).
        m.zaf = current.closeP > 0 ? (m.now - current.closeP) * 100 / current.closeP : 0.0f;
        list.push_back(m);
    }
}

// The averages and change figures stay as they are (0 in a new bar).
inline void readBarRecordInto(const ReplyBody& body, std::size_t at, Analyse_Unit& a) {
    a.date = body.get<std::int32_t>(at);
    a.time = body.get<std::int32_t>(at + 4);
    a.openp = body.figure(at + 8);
    a.highp = body.figure(at + 12);
    a.lowp = body.figure(at + 16);
    a.closep = body.figure(at + 20);
    a.amount = body.figure(at + 24);
    a.volumn = body.get<std::int32_t>(at + 28);
}

inline void readTickRecordInto(const ReplyBody& body, std::size_t at, TickInfo& t) {
    t.minute = body.get<std::int16_t>(at);
    t.nowPrice = body.figure(at + 2);
    t.nowVol = body.get<std::int32_t>(at + 6);
    t.inOutFlag = body.get<std::int16_t>(at + 10);
}

inline TickInfo readTickRecord(const ReplyBody& body, std::size_t at) {
    TickInfo t;
    readTickRecordInto(body, at, t);
    return t;
}

}  // namespace quote_detail
