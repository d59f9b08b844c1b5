/*
 * Turns quote replies into SinHqInfo rows and builds the requests for them. Fixed records are read
 * at set offsets, masked ones by walking a bit mask that says which fields are present; both begin
 * with the same 16-byte identity. Change, turnover, index flag and decimal places are not taken
 * from the wire but worked out from fields read before them, so the order of the steps matters.
 * The two fixed-record list readers overwrite the caller's rows, while the masked reader appends
 * new ones.
 */
#include "quote/HqSnapshot.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quote/detail/ReplyBody.h"
#include "runtime/ByteStream.h"
#include "runtime/TextCodec.h"

using quote_detail::ReplyBody;

namespace {

// strtol stops at the first character that is no digit and gives 0 when none leads, so "12A" reads
// as 12 and "ABC" or an empty text as 0. The six-digit path avoids building the terminated string
// strtol needs.
long codeValue(std::string_view code) {
    // A code is six digits; anything else takes strtol's reading.
    if (code.size() == 6 &&
        std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        long v = 0;
        for (char c : code) {
            v = v * 10 + (c - '0');
        }
        return v;
    }
    return std::strtol(std::string(code).c_str(), nullptr, 10);
}

// substr shortens itself at the end of the text, so a text shorter than the prefix compares
// unequal instead of reading past it.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A code is written over the string a reused row already holds, so a refresh allocates nothing for
// it. A text of the same length as before (the usual case) is overwritten with two overlapping
// fixed-size copies rather than a general assignment.
void setShortText(std::string& text, const char* p, std::size_t n) {
    // Two 8-byte copies cover 16 bytes at most, hence the limit. The source must not lie inside
    // text itself, because memcpy does not allow overlap.
    if (text.size() != n || n > 16) {
        text.assign(p, n);
        return;
    }
    char* d = text.data();
    if (n >= 8) {
        std::memcpy(d, p, 8);
        std::memcpy(d + n - 8, p + n - 8, 8);
    } else if (n >= 4) {
        // For a six-digit code the first copy writes bytes 0 to 3 and the second bytes 2 to 5; the
        // shared bytes get the same values twice.
        std::memcpy(d, p, 4);
        std::memcpy(d + n - 4, p + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            d[i] = p[i];
        }
    }
}

// The price levels are held as text, so the best price is parsed back into a number; no levels
// count as 0.
float firstLevel(const LevelTexts& level) {
    return level.empty() ? 0.0f : std::strtof(level.front().c_str(), nullptr);
}

// Change, change rate and amplitude. A previous close of 0 or less has no meaningful rate, so all
// three stay 0 rather than becoming infinite.
void setChangeFigures(SinHqInfo& hq, bool auctionFallback) {
    hq.zad = hq.zaf = hq.zef = 0;
    // Written as a negation so that a NaN close is turned away too.
    if (!(hq.closeP > 0)) {
        return;
    }
    // With a close of 10, a last price of 10.5, a high of 10.8 and a low of 9.9, zad is 0.5, zaf 5
    // and zef 9.
    if (hq.nowP > 0.01f) {
        hq.zad = hq.nowP - hq.closeP;
        hq.zaf = (hq.nowP - hq.closeP) * 100 / hq.closeP;
        hq.zef = (hq.maxP - hq.minP) * 100 / hq.closeP;
        return;
    }
    if (!auctionFallback) {
        return;
    }
    // Before the open, equal best bid and ask are the auction price.
    float bid = firstLevel(hq.buyP);
    float ask = firstLevel(hq.sellP);
    // Both sides must be present, since two missing prices would also be equal. A bid and ask of
    // 10.2 over a close of 10 give zaf 2 and zad 0.2; zef stays 0.
    if (bid > 0.001f && ask > 0.001f && (bid - ask < 0.001f && ask - bid < 0.001f)) {
        hq.zaf = (bid - hq.closeP) * 100 / hq.closeP;
        hq.zad = bid - hq.closeP;
    }
}

// Needs zsflag, volume and ActiveCapital set beforehand. A volume of 25000 over a capital of 10000
// gives 2.5; an index or a capital of 0 gives 0, which also avoids the division by zero.
void setTurnover(SinHqInfo& hq) {
    hq.exchange =
        (!hq.zsflag && hq.ActiveCapital > 0) ? hq.volume * 100 * 100 / (hq.ActiveCapital * 10000) : 0.0f;
}

void readIdentity(SinHqInfo& hq, const ReplyBody& body, std::size_t offset) {
    hq.setcode = body.get<std::int16_t>(offset);
    std::string_view code = body.bytes(offset + 2, 6);
    // A code shorter than its field ends at the first zero byte. Without one, find gives npos and
    // substr keeps all six.
    code = code.substr(0, code.find('\0'));
    setShortText(hq.gpcode, code.data(), code.size());
    decodeGbFieldInto(body.bytes(offset + 8, 8), hq.gpname);
    // Both derived values read hq.gpcode, so they must follow the code's assignment or a reused
    // row would be judged by its previous stock.
    hq.zsflag = testZS(hq.gpcode, hq.setcode) ? 1 : 0;
    hq.dataPre = getDataPre(hq.gpcode);
}

void putCodeList(ByteWriter& w, std::string_view codeList) {
    w.putBytes(codeList);
}

}  // namespace

bool testZS(std::string_view gpcode, std::int32_t setcode) {
    // These two prefixes mark an index under every setcode.
    if (gpcode.size() >= 2 && gpcode[0] == '8' && (gpcode[1] == '3' || gpcode[1] == '8')) {
        return true;
    }
    if (setcode == 1) {
        long v = codeValue(gpcode);
        // Six-digit codes with values up to 999 already begin with "000"; the smaller value tests
        // matter for shorter codes such as "999". So "000001" is an index under setcode 1, but not
        // under 0, where "39" decides.
        return (v >= 900 && v <= 999) || v == 300 || v < 30 || v > 999000 || startsWith(gpcode, "000");
    }
    return startsWith(gpcode, "39");
}

std::int32_t getDataPre(std::string_view gpcode) {
    long v = codeValue(gpcode);
    if (v >= 900000 && v <= 998999) {
        return 3;
    }
    // Prefixes are compared as text because a number would lose the leading zero of "03" and "08".
    // "159915" matches "15" and gets 3 places; "600000" matches nothing and gets 2.
    static constexpr std::array<std::string_view, 13> kThreeDecimals = {
        "201", "202", "203", "204", "131", "42", "15", "16", "17", "18", "5", "03", "08"};
    for (auto prefix : kThreeDecimals) {
        if (startsWith(gpcode, prefix)) {
            return 3;
        }
    }
    return 2;
}

void readQuoteSnapshotInto(SinHqInfo& hq, const ReplyBody& body, std::size_t offset, SnapshotForm form) {
    // Every field is written, so a reused row keeps nothing of its last stock; the texts and level
    // lists keep their storage.
    readIdentity(hq, body, offset);
    // Offsets below count from the start of the record, not of the body.
    auto f = [&](std::size_t at) { return body.figure(offset + at); };
    auto i32 = [&](std::size_t at) { return body.get<std::int32_t>(offset + at); };
    hq.closeP = f(16);
    hq.openP = f(20);
    hq.maxP = f(24);
    hq.minP = f(28);
    hq.nowP = f(32);
    hq.volume = static_cast<float>(i32(36));
    // The two forms share their offsets but not the meaning of bytes 40, 48 and 52: a list record
    // has a liangbi figure at 40 and integers at 48 and 52, the other form an integer at 40 and
    // figures after it. The member a form lacks is set to 0.
    if (form == SnapshotForm::List) {
        hq.liangbi = f(40);
        hq.nowVol = 0;
        hq.inside = static_cast<float>(i32(48));
        hq.outside = static_cast<float>(i32(52));
    } else {
        hq.nowVol = i32(40);
        hq.liangbi = 0;
        hq.inside = f(48);
        hq.outside = f(52);
    }
    hq.amount = f(44);
    // Not in the record.
    hq.J_jly = 0;
    hq.J_jzc = 0;
    hq.J_HalfYearFlag = 0;
    std::array<float, LevelTexts::kLevels> prices;
    std::array<std::int32_t, LevelTexts::kLevels> volumes;
    // Five 4-byte slots per block would put prices at 56 and volumes at 76; the sell side repeats
    // this at 96 and 116.
    for (std::size_t level = 0; level < LevelTexts::kLevels; ++level) {
        prices[level] = f(56 + 4 * level);
        volumes[level] = i32(76 + 4 * level);
    }
    hq.buyP.setPrices(prices);
    hq.buyV.setVolumes(volumes);
    // The same arrays are filled again, so the buy side must have been handed over by now.
    for (std::size_t level = 0; level < LevelTexts::kLevels; ++level) {
        prices[level] = f(96 + 4 * level);
        volumes[level] = i32(116 + 4 * level);
    }
    hq.sellP.setPrices(prices);
    hq.sellV.setVolumes(volumes);
    // The sell volumes end at 136 and the byte there is skipped, which leaves the fields from here
    // on at odd offsets.
    hq.J_zgb = f(137);
    hq.ActiveCapital = f(141);
    hq.J_addr = body.get<std::int16_t>(offset + 145);
    hq.J_hy = body.get<std::int16_t>(offset + 147);
    hq.J_zsz = f(149);
    hq.J_syl = f(153);
    // Both come last: turnover needs the capital just read, and the change figures may fall back
    // on the best bid and ask.
    setTurnover(hq);
    setChangeFigures(hq, true);
}

SinHqInfo readQuoteSnapshot(const ReplyBody& body, std::size_t offset, SnapshotForm form) {
    SinHqInfo hq;
    readQuoteSnapshotInto(hq, body, offset, form);
    return hq;
}

// Takes over identity, prices, volumes, levels and the change rate. The change amount, amplitude,
// turnover, capital and J_ members keep the values of a new row, so the copy is not equal to a
// full one.
SinHqInfo SinHqInfo::initWithInfo(const SinHqInfo& other) {
    SinHqInfo hq;
    hq.setcode = other.setcode;
    hq.gpcode = other.gpcode;
    hq.gpname = other.gpname;
    hq.closeP = other.closeP;
    hq.openP = other.openP;
    hq.maxP = other.maxP;
    hq.minP = other.minP;
    hq.nowP = other.nowP;
    hq.volume = other.volume;
    hq.nowVol = other.nowVol;
    hq.amount = other.amount;
    hq.inside = other.inside;
    hq.outside = other.outside;
    hq.liangbi = other.liangbi;
    hq.buyP = other.buyP;
    hq.buyV = other.buyV;
    hq.sellP = other.sellP;
    hq.sellV = other.sellV;
    hq.zaf = other.zaf;
    hq.zsflag = other.zsflag;
    hq.dataPre = other.dataPre;
    return hq;
}

std::vector<std::uint8_t> getCombHQReq(std::string_view codeList, std::int32_t wantNum) {
    ByteWriter w;
    w.putU16(4603);
    // The count goes out as given and is not checked against the code list, so the caller must
    // keep the two in step.
    w.putU16(static_cast<std::uint16_t>(wantNum));
    putCodeList(w, codeList);
    return std::move(w.bytes());
}

std::vector<std::uint8_t> getMultiCurrStockDataReqEx(std::int32_t domain, std::int32_t coltType,
                                                     std::int32_t startXH, std::int32_t wantNum,
                                                     std::int32_t sortType) {
    ByteWriter w;
    w.putU16(4604);
    // The order in the braces is the order on the wire; with the command the request is 12 bytes.
    for (std::int32_t v : {domain, coltType, startXH, wantNum, sortType}) {
        w.putU16(static_cast<std::uint16_t>(v));
    }
    return std::move(w.bytes());
}

std::vector<std::uint8_t> getCombHQMaskReq(std::string_view codeList, std::uint32_t flags,
                                           std::int32_t wantNum) {
    ByteWriter w;
    w.putU16(4618);
    w.putU16(static_cast<std::uint16_t>(wantNum));
    // The reply carries a mask of its own, so its reader does not need to be told these flags.
    w.putU32(flags);
    putCodeList(w, codeList);
    return std::move(w.bytes());
}

namespace {

void readSnapshotList(std::vector<SinHqInfo>& list, const ReplyBody& body, std::size_t first) {
    // Both replies have the count at body 0; the first record is at 2, or at 4 where a total
    // stands in between. A result of 0 empties the list.
    std::size_t n = body.wholeRecords(first, body.get<std::int16_t>(0), kSnapshotRecordSize);
    // The rows of the previous page are overwritten in place: their texts keep their storage.
    list.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        readQuoteSnapshotInto(list[i], body, first + i * kSnapshotRecordSize, SnapshotForm::List);
    }
}

// Sizes of the masked fields in mask-bit order.
constexpr std::array<std::size_t, 17> kMaskedFieldSize = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 1, 4, 4};

}  // namespace

void getCombHQAns(std::vector<SinHqInfo>& list, std::span<const std::uint8_t> packet) {
    readSnapshotList(list, ReplyBody(packet), 2);
}

void getMultiCurrStockDataAsn(std::vector<SinHqInfo>& list, std::int16_t* totalNum,
                              std::span<const std::uint8_t> packet) {
    ReplyBody body(packet);
    if (totalNum) {
        *totalNum = body.get<std::int16_t>(2, *totalNum);
    }
    readSnapshotList(list, body, 4);
}

void getCombHQMaskAns(std::vector<SinHqInfo>& list, std::span<const std::uint8_t> packet) {
    ReplyBody body(packet);
    std::int16_t n = body.get<std::int16_t>(0);
    auto mask = body.get<std::uint32_t>(2);
    // Starts from the identity's 16 bytes and adds each field present. A mask of 0x4011 has bits
    // 0, 4 and 14, giving 16 + 4 + 4 + 1 = 25 bytes a record.
    std::size_t recordSize = 16;
    for (std::size_t bit = 0; bit < kMaskedFieldSize.size(); ++bit) {
        if (mask & (1u << bit)) {
            recordSize += kMaskedFieldSize[bit];
        }
    }
    std::size_t count = body.wholeRecords(6, n, recordSize);
    list.reserve(list.size() + count);
    std::size_t pos = 6;
    for (std::size_t r = 0; r < count; ++r, pos += recordSize) {
        // A new row for each record, so members whose bit is not set keep their initial values.
        SinHqInfo hq;
        readIdentity(hq, body, pos);
        std::size_t at = pos + 16;
        for (std::size_t bit = 0; bit < kMaskedFieldSize.size(); ++bit) {
            // An absent field takes no room in the record, so the position moves on for set bits
            // alone.
            if (!(mask & (1u << bit))) {
                continue;
            }
            // The same four bytes are read both as a figure and as an integer, and the case picks
            // the reading that suits its field.
            float f = body.figure(at);
            float asFloat = static_cast<float>(body.get<std::int32_t>(at));
            switch (bit) {
                case 0:
                    hq.closeP = f;
                    break;
                case 1:
                    hq.openP = f;
                    break;
                case 2:
                    hq.maxP = f;
                    break;
                case 3:
                    hq.minP = f;
                    break;
                case 4:
                    hq.nowP = f;
                    // Close, high and low have lower bits and are in place by now if they were
                    // sent. The auction fallback is off because this form brings no bid or ask
                    // levels.
                    setChangeFigures(hq, false);
                    break;
                case 5:
                    hq.volume = asFloat;
                    break;
                case 6:
                    hq.nowVol = body.get<std::int32_t>(at);
                    break;
                case 7:
                    hq.amount = f;
                    break;
                case 8:
                    hq.inside = asFloat;
                    break;
                case 9:
                    hq.outside = asFloat;
                    break;
                case 10:
                    hq.J_zgb = f;
                    break;
                case 11:
                    hq.ActiveCapital = f;
                    // Relies on the volume from bit 5 and the index flag from readIdentity, both
                    // set earlier in this record.
                    setTurnover(hq);
                    break;
                case 12:
                    hq.J_jly = f;
                    break;
                case 13:
                    hq.J_jzc = f;
                    break;
                case 14:
                    break;  // one byte the client does not use
                case 15:
                    hq.J_zsz = f;
                    break;
                case 16:
                    hq.J_syl = f;
                    break;
            }
            at += kMaskedFieldSize[bit];
        }
        list.push_back(std::move(hq));
    }
}

// The position in the table is the domain number, so 6 gives "沪深A股", and a name inserted in the
// middle would shift those after it. Numbers outside 0 to 14, other than 100, give an empty view.
std::string_view gridDomainName(std::int32_t domain) {
    static constexpr std::array<std::string_view, 15> kNames = {
        "上证A股",  "上证B股",  "深证A股",  "深证B股",  "上证债券", "深证债券", "沪深A股", "沪深B股",
        "沪深债券", "沪深基金", "所有股票", "所有指数", "中小企业", "沪深权证", "创业板"};
    if (domain == 100) {
        return "自选股";
    }
    return domain >= 0 && domain < static_cast<std::int32_t>(kNames.size()) ? kNames[domain]
                                                                            : std::string_view();
}
