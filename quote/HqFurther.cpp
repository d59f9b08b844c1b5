/*
 * Builds the requests for a stock search by typed text, for ticks and for a past day's minutes,
 * and reads their replies. Stock hits replace the caller's result, while ticks are added to the
 * caller's list. Tick and minute records are decoded by shared helpers, so this code supplies the
 * positions where the data starts.
 */
#include "quote/HqFurther.h"

#include "quote/detail/ReplyBody.h"
#include "quote/detail/RequestFields.h"
#include "quote/detail/SeriesRecords.h"
#include "runtime/ByteStream.h"
#include "runtime/TextCodec.h"

using quote_detail::kTickRecordSize;
using quote_detail::ReplyBody;

namespace {
// One byte of setcode, six of code and eight of name make 15; the last four bytes of a record are
// stepped over unread.
constexpr std::size_t kPyxgRecordSize = 19;
}  // namespace

std::vector<std::uint8_t> getPYXGReq(std::string_view typed) {
    ByteWriter w;
    w.putU16(4616);
    w.putU16(50);
    w.putFixedText(typed, 8);
    return std::move(w.bytes());
}

bool getPYXGAns(std::int32_t status, std::span<const std::uint8_t> packet, PyxgResult& result) {
    ReplyBody body(packet);
    // Cleared before the count is known, so a false return leaves RESULTSTAT at 0 and not at the
    // status passed in.
    result = PyxgResult{};
    std::size_t n = body.wholeRecords(2, body.get<std::int16_t>(0), kPyxgRecordSize);
    if (n == 0) {
        return false;
    }
    result.RESULTSTAT = status;
    result.NUM = static_cast<std::int32_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = 2 + i * kPyxgRecordSize;
        ProcessInfo hit;
        hit.setcode = body.get<std::int8_t>(at);
        hit.gpcode = quote_detail::asciiField(body.bytes(at + 1, 6));
        // The reply has no separate display code, so both members get the same text.
        hit.showcode = hit.gpcode;
        hit.gpname = decodeGbField(body.bytes(at + 7, 8));
        hit.typeID = 6001;
        hit.paraOne = -1;
        hit.paraTwo = -1;
        result.STOCK.push_back(std::move(hit));
    }
    return true;
}

std::vector<std::uint8_t> getTickDataReqEx(std::string_view gpcode, std::int32_t setcode, std::int32_t startx,
                                           std::int32_t wantnum) {
    ByteWriter w;
    w.putU16(4608);
    w.putU16(static_cast<std::uint16_t>(setcode));
    quote_detail::putCode(w, gpcode);
    w.putU16(static_cast<std::uint16_t>(startx));
    w.putU16(static_cast<std::uint16_t>(wantnum));
    return std::move(w.bytes());
}

void getTIckDaraAns(std::span<const std::uint8_t> packet, std::vector<TickInfo>& list) {
    ReplyBody body(packet);
    std::size_t n = body.wholeRecords(8, body.get<std::int16_t>(0), kTickRecordSize);
    for (std::size_t i = 0; i < n; ++i) {
        TickInfo t = quote_detail::readTickRecord(body, 8 + i * kTickRecordSize);
        // Ends the whole reading, not just this record: with minutes 571, 572, 0, 573 two ticks
        // are added and the fourth is not looked at.
        if (t.minute <= 0) {
            return;
        }
        list.push_back(t);
    }
}

std::int32_t getTIckDaraAnsEx(std::span<const std::uint8_t> packet, std::vector<TickInfo>& list,
                              std::int16_t* headValue) {
    getTIckDaraAns(packet, list);
    ReplyBody body(packet);
    // The caller's own value is passed as the fallback, so a body without this field leaves it as
    // it was. The pointer may be null.
    if (headValue) {
        *headValue = body.get<std::int16_t>(2, *headValue);
    }
    return body.get<std::int32_t>(4);
}

std::vector<std::uint8_t> getHisMinuteDataReq(std::string_view gpcode, std::int32_t setcode,
                                              std::int32_t theDate) {
    ByteWriter w;
    w.putU16(4613);
    w.putU16(static_cast<std::uint16_t>(setcode));
    quote_detail::putCode(w, gpcode);
    w.putI32(theDate);
    return std::move(w.bytes());
}

void getHisMinuteDataAsn(std::span<const std::uint8_t> packet, std::int32_t* value,
                         std::vector<Minute_Unit>& list, const SinHqInfo& current) {
    // The list and the snapshot go straight to the helper; the leading 32-bit value is handled
    // here and may be declined with a null pointer.
    ReplyBody body(packet);
    if (value) {
        *value = body.get<std::int32_t>(0, *value);
    }
    quote_detail::appendOlderMinutes(body, 4, 6, list, current);
}
