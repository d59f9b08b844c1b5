/*
 * Builds the request payloads for company sections, section texts, information titles and
 * information texts, and turns their replies into lists and UTF-8 strings. A section list is asked
 * for first: its records hold a path, an offset and a length, which are what the matching text
 * request takes. The newer and the older list share one reader, driven by a layout of field sizes.
 * No state is kept between calls, so pairing a reply with the right reader is up to the caller.
 */
#include "quote/HqF10News.h"

#include "quote/TradingClock.h"
#include "quote/detail/ReplyBody.h"
#include "quote/detail/RequestFields.h"
#include "runtime/ByteStream.h"
#include "runtime/TextCodec.h"

using quote_detail::ReplyBody;

namespace {

// Section records: title, path, then offset and length; the older list has a shorter title.
struct SectionLayout {
    // The path begins where the title ends and two 32-bit numbers follow it, so record must equal
    // title + path + 8: 64 + 80 + 8 = 152 and 12 + 80 + 8 = 100.
    std::size_t record, title, path;
};
constexpr SectionLayout kF10TitleLayout{152, 64, 80};
constexpr SectionLayout kOldF10TitleLayout{100, 12, 80};

void readSectionTitles(const ReplyBody& body, SectionLayout layout, std::vector<F10Title_Unit>& list) {
    // The loop goes by what wholeRecords gives for this start and record size, not by the packet's
    // own count.
    std::size_t n = body.wholeRecords(2, body.get<std::int16_t>(0), layout.record);
    for (std::size_t i = 0; i < n; ++i) {
        // Records start after the 16-bit count. In the 152-byte layout record 1 starts at 2 + 152
        // = 154, its path at 218, its offset at 298 and its length at 302.
        std::size_t at = 2 + i * layout.record;
        F10Title_Unit unit;
        unit.sTitle = decodeGbField(body.bytes(at, layout.title));
        unit.sFilePath = decodeGbField(body.bytes(at + layout.title, layout.path));
        unit.nOffset = body.get<std::int32_t>(at + layout.title + layout.path);
        unit.nLength = body.get<std::int32_t>(at + layout.title + layout.path + 4);
        list.push_back(std::move(unit));
    }
}
// The fields are packed without alignment gaps; the last one, 201 bytes at 171, ends at 372.
constexpr std::size_t kInfoTitleRecordSize = 372;

// A length the server gives, cut to what the packet holds.
std::string_view clampedText(const ReplyBody& body, std::size_t offset, std::int64_t length) {
    // The sign is tested before the cast, which would turn -1 into the largest std::size_t instead
    // of an empty text.
    return length > 0 ? body.bytes(offset, static_cast<std::size_t>(length)) : std::string_view();
}

}  // namespace

// getF10CFGReq reuses this payload and relies on the command standing in its first two bytes.
std::vector<std::uint8_t> getF10CFGReq_ALL(std::string_view gpcode, std::int32_t setcode) {
    ByteWriter w;
    w.putU16(4211);
    w.putU16(static_cast<std::uint16_t>(setcode));
    quote_detail::putCode(w, gpcode);
    w.putU16(0);
    w.putU16(0);
    return std::move(w.bytes());
}

// Appends to what the list already holds, unlike getF10CFGAsn, so a caller that wants a fresh list
// empties it first.
void getF10CFGAsn_ALL(std::span<const std::uint8_t> packet, std::vector<F10Title_Unit>& list) {
    readSectionTitles(ReplyBody(packet), kF10TitleLayout, list);
}

std::vector<std::uint8_t> getF10TxtReqEx(std::string_view gpcode, std::int32_t setcode, std::int32_t which,
                                         std::string_view path, std::int32_t nOffset, std::int32_t nLength) {
    ByteWriter w;
    w.putU16(4212);
    w.putU16(static_cast<std::uint16_t>(setcode));
    quote_detail::putCode(w, gpcode);
    w.putU16(static_cast<std::uint16_t>(which));
    // The fixed width keeps nOffset at byte 92 for a six-digit code, however short the path is.
    w.putFixedText(path, 80);
    w.putI32(nOffset);
    w.putI32(nLength);
    w.putU16(static_cast<std::uint16_t>(which));
    w.putU16(static_cast<std::uint16_t>(which));
    return std::move(w.bytes());
}

std::string getF10TxtAsnEx(std::span<const std::uint8_t> packet) {
    ReplyBody body(packet);
    // The 16-bit length stands at body 10 and the text follows at 12.
    return decodeGbField(clampedText(body, 12, body.get<std::int16_t>(10)));
}

std::vector<std::uint8_t> getF10CFGReq(std::string_view gpcode, std::int32_t setcode) {
    std::vector<std::uint8_t> payload = getF10CFGReq_ALL(gpcode, setcode);
    // The two payloads differ in the command alone. It goes out low byte first: 4611 is 0x1203, so
    // the bytes are 0x03 and 0x12.
    payload[0] = 4611 & 0xFF;
    payload[1] = 4611 >> 8;
    return payload;
}

void getF10CFGAsn(std::span<const std::uint8_t> packet, std::vector<F10Title_Unit>& f10title_data) {
    f10title_data.clear();
    readSectionTitles(ReplyBody(packet), kOldF10TitleLayout, f10title_data);
}

std::vector<std::uint8_t> getF10TxtReq(std::string_view gpcode, std::int32_t setcode, std::int32_t which,
                                       std::string_view path, std::int32_t nOffset, std::int32_t nLength) {
    ByteWriter w;
    w.putU16(4612);
    w.putU16(static_cast<std::uint16_t>(setcode));
    quote_detail::putCode(w, gpcode);
    w.putU16(static_cast<std::uint16_t>(which));
    // The numbers after the path move with its length: a six-digit code and a 10-byte path give 24
    // + 10 = 34 bytes.
    w.putBytes(path);
    w.putI32(nOffset);
    w.putI32(nLength);
    w.putU16(static_cast<std::uint16_t>(which));
    w.putU16(static_cast<std::uint16_t>(which));
    return std::move(w.bytes());
}

std::string getF10TxtAsn(std::span<const std::uint8_t> packet) {
    ReplyBody body(packet);
    return gb18030ToUtf8(clampedText(body, 12, body.get<std::int16_t>(10)));
}

std::vector<std::uint8_t> getInfoTitleDataReq(std::int32_t type, std::int32_t startx, std::int32_t wantnum,
                                              std::string_view gpcode, std::int32_t setcode,
                                              std::string_view hyStr, std::string_view flStr) {
    ByteWriter w;
    w.putU16(4630);
    w.putU8(static_cast<std::uint8_t>(type));
    w.putI32(startx);
    // startx keeps its 32 bits, while wantnum is cut to 16, so 65537 would go out as 1.
    w.putU16(static_cast<std::uint16_t>(wantnum));
    w.putU16(static_cast<std::uint16_t>(setcode));
    w.putFixedText(gpcode, 11);
    w.putFixedText(hyStr, 11);
    w.putFixedText(flStr, 11);
    w.putZeros(30);
    return std::move(w.bytes());
}

InfoTitleResult getInfoTitleDataAns(std::int32_t status, std::span<const std::uint8_t> packet) {
    ReplyBody body(packet);
    InfoTitleResult result;
    result.RESULTSTAT = status;
    result.TOTALNUM = body.get<std::int32_t>(0);
    std::size_t n = body.wholeRecords(10, body.get<std::int16_t>(8), kInfoTitleRecordSize);
    // The number of records read below, which need not be the count the server announced.
    result.TITLENUM = static_cast<std::int32_t>(n);
    // INFOTITLE stays without a value when there are no titles, so callers must test it before
    // use.
    if (n == 0) {
        return result;
    }
    auto& list = result.INFOTITLE.emplace();
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = 10 + i * kInfoTitleRecordSize;
        MineInfo info;
        info.rec_ID = body.get<std::int32_t>(at);
        info.time_ymd = body.get<std::int32_t>(at + 4);
        info.theTime = body.get<std::int32_t>(at + 8);
        info.theTitle = decodeGbField(body.bytes(at + 12, 121));
        info.type_id = body.get<std::int32_t>(at + 133);
        info.show_id = body.get<std::uint8_t>(at + 137);
        info.proc_id = body.get<std::uint8_t>(at + 138);
        info.infoSrc = decodeGbField(body.bytes(at + 139, 31));
        info.info_format = body.get<std::uint8_t>(at + 170);
        info.infoURL = trim(gb18030ToUtf8(body.bytes(at + 171, 201)));
        list.push_back(std::move(info));
    }
    return result;
}

std::vector<std::uint8_t> getInfoTextDataReq(std::int32_t type, std::int32_t startx, std::int32_t wantnum,
                                             std::string_view fileName) {
    ByteWriter w;
    w.putU16(4631);
    // The type takes four bytes here but one byte in getInfoTitleDataReq.
    w.putI32(type);
    w.putI32(startx);
    w.putI32(wantnum);
    w.putFixedText(fileName, 100);
    return std::move(w.bytes());
}

InfoTextResult getInfoTextDataAns(std::int32_t status, std::span<const std::uint8_t> packet) {
    ReplyBody body(packet);
    InfoTextResult result;
    result.RESULTSTAT = status;
    result.TOTALNUM = body.get<std::int32_t>(4);
    // TOTALNUM keeps the announced length even when less arrived: 5000 announced with 3000 bytes
    // present leaves 5000 there and 3000 bytes in INFODATA.
    std::string_view raw = clampedText(body, 8, result.TOTALNUM);
    result.INFODATA.assign(raw);
    result.INFOTEXT = decodeGbField(raw);
    return result;
}
