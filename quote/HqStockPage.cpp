/*
 * Builds the request for the combined stock page and takes its reply apart into snapshot, minutes,
 * bars, ticks, finance and capital changes. The reply opens with a 4-byte flag word saying which
 * sections follow. layOut first finds where each one starts and checks that together they fill the
 * body; only then does getCombDataAns read records at those offsets. The reading loops rely on
 * that check, so a change to a section's size or order has to be made in both places.
 */
#include "quote/HqStockPage.h"

#include <optional>

#include "quote/HqSnapshot.h"
#include "quote/detail/ReplyBody.h"
#include "quote/detail/RequestFields.h"
#include "quote/detail/SeriesRecords.h"
#include "runtime/ByteStream.h"

using quote_detail::kBarRecordSize;
using quote_detail::kMinuteRecordSize;
using quote_detail::kTickRecordSize;
using quote_detail::ReplyBody;

namespace {

// Eight bytes that are not read here stand before the snapshot record, 165 in all.
constexpr std::size_t kSnapshotSectionSize = 8 + kSnapshotRecordSize;
// A 4-byte date, a 1-byte type and four 4-byte figures: 4 + 1 + 16 = 21.
constexpr std::size_t kCapitalChangeRecordSize = 21;

// The part both request forms share; getCombDataReqEx adds two 32-bit values at its end. Positions
// and counts travel as 16 bits, so larger values would lose their upper part.
ByteWriter combRequest(std::string_view gpcode, const CombDataRequest& r) {
    ByteWriter w;
    w.putU16(4617);
    w.putU16(static_cast<std::uint16_t>(r.setcode));
    quote_detail::putCode(w, gpcode);
    for (std::int32_t v : {r.period, r.mulNum, r.startxh, r.recNum}) {
        w.putU16(static_cast<std::uint16_t>(v));
    }
    w.putU32(static_cast<std::uint32_t>(r.flags));
    w.putU16(static_cast<std::uint16_t>(r.tickStartx));
    w.putU16(static_cast<std::uint16_t>(r.tickWantnum));
    return w;
}

// The fields are packed without padding. The 2-byte fields at 24, 38 and 40 shift what follows, so
// the later figures do not start at multiples of four.
FinanceData readFinance(const ReplyBody& body, std::size_t at) {
    auto f = [&](std::size_t off) { return body.figure(at + off); };
    // The balance-sheet and profit figures arrive in thousands.
    auto k = [&](std::size_t off) { return f(off) * 1000; };
    FinanceData d;
    d.ActiveCapital = f(0);
    d.cdp = f(4);
    d.nh = f(8);
    d.nl = f(12);
    d.ah = f(16);
    d.al = f(20);
    d.dkflag = body.get<std::int16_t>(at + 24);
    d.tbp = f(26);
    d.stoplost = f(30);
    d.leave = f(34);
    d.J_addr = body.get<std::int16_t>(at + 38);
    d.J_hy = body.get<std::int16_t>(at + 40);
    d.J_gxrq = body.get<std::int32_t>(at + 42);
    d.J_start = body.get<std::int32_t>(at + 46);
    d.J_zgb = f(50);
    d.J_zjhhy = f(54);
    d.J_oldjly = f(58);
    d.J_oldzysy = f(62);
    d.J_bg = f(66);
    d.J_hg = f(70);
    d.J_mgsy2 = f(74);
    // From here to J_wfply at offset 158 the figures are scaled: 2500 in the reply becomes
    // 2500000. The figures before and after this run are taken as sent.
    d.J_zzc = k(78);
    d.J_ldzc = k(82);
    d.J_gdzc = k(86);
    d.J_wxzc = k(90);
    d.J_cqtz = k(94);
    d.J_ldfz = k(98);
    d.J_cqfz = k(102);
    d.J_zbgjj = k(106);
    d.J_jzc = k(110);
    d.J_zysy = k(114);
    d.J_zyly = k(118);
    d.J_qtly = k(122);
    d.J_yyly = k(126);
    d.J_tzsy = k(130);
    d.J_btsy = k(134);
    d.J_yywsz = k(138);
    d.J_snsytz = k(142);
    d.J_lyze = k(146);
    d.J_shly = k(150);
    d.J_jly = k(154);
    d.J_wfply = k(158);
    d.J_tzmgjz = f(162);
    d.J_HalfYearFlag = f(166);
    return d;
}

}  // namespace

std::vector<std::uint8_t> getCombDataReqEx(std::string_view gpcode, const CombDataRequest& r) {
    ByteWriter w = combRequest(gpcode, r);
    w.putU32(static_cast<std::uint32_t>(r.wParam));
    w.putU32(static_cast<std::uint32_t>(r.lParam));
    return std::move(w.bytes());
}

std::vector<std::uint8_t> getCombDataReq(std::string_view gpcode, const CombDataRequest& r) {
    return std::move(combRequest(gpcode, r).bytes());
}

namespace {

// Where each announced section starts. Every section but the bars' has its length from its count;
// an empty bar section is its count with or without the 2-byte bar offset, as servers differ.
struct SectionLayout {
    std::size_t snapshot = 0, minutes = 0, bars = 0, ticks = 0, finance = 0, capitalChanges = 0;
};

// Treats a negative count as an empty section; cast directly it would become a huge number and the
// whole reply would be refused.
std::size_t countOrZero(std::int16_t count) {
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// The layout under one reading of an empty bar section, when the sections fill the body exactly.
std::optional<SectionLayout> layOut(const ReplyBody& body, std::uint32_t flags, bool emptyBarsCarryOffset) {
    SectionLayout at;
    // The first section follows the 4-byte flag word.
    std::size_t pos = 4;
    // Takes a section of `fixed` bytes plus `count` records of `recordSize` at pos, when present.
    auto take = [&](std::size_t& start, std::size_t fixed, std::size_t count, std::size_t recordSize) {
        start = pos;
        // holds comes first so that the subtraction cannot wrap below zero, and dividing avoids an
        // overflow that multiplying could cause. With 100 bytes left and 21-byte records, 4 fit
        // and 5 are refused.
        if (!body.holds(pos, fixed) || count > (body.size() - pos - fixed) / recordSize) {
            return false;
        }
        pos += fixed + count * recordSize;
        return true;
    };
    // Reads at the current position, so it has to be evaluated before take moves on. If the body
    // ends before the count, take refuses the section whatever was read.
    auto count = [&] { return body.get<std::int16_t>(pos); };
    // A section without records passes a record size of 1, because take divides by it.
    if ((flags & kCombSnapshot) && !take(at.snapshot, kSnapshotSectionSize, 0, 1)) {
        return std::nullopt;
    }
    if ((flags & kCombMinutes) && !take(at.minutes, 2, countOrZero(count()), kMinuteRecordSize)) {
        return std::nullopt;
    }
    if (flags & kCombBars) {
        const std::int16_t bars = count();
        // Only an empty bar section is open to two readings; with bars present the offset is
        // always counted in.
        const bool offset = bars > 0 || emptyBarsCarryOffset;
        if (!take(at.bars, offset ? 4 : 2, countOrZero(bars), kBarRecordSize)) {
            return std::nullopt;
        }
    }
    if ((flags & kCombTicks) && !take(at.ticks, 8, countOrZero(count()), kTickRecordSize)) {
        return std::nullopt;
    }
    if ((flags & kCombFinance) && !take(at.finance, kFinanceSectionSize, 0, 1)) {
        return std::nullopt;
    }
    if ((flags & kCombCapitalChanges) &&
        !take(at.capitalChanges, 2, countOrZero(count()), kCapitalChangeRecordSize)) {
        return std::nullopt;
    }
    // Bytes left over mean that this reading put a section in the wrong place.
    if (pos != body.size()) {
        return std::nullopt;
    }
    return at;
}

}  // namespace

// Sections follow one another in flag order and must fill the body exactly; for an empty bar
// section the reading (offset present or absent) under which they do is taken. A reply that no
// reading fills is refused whole: RESULTSTAT 0 and no section, so that no section is ever read from
// the wrong place.
CombDataResult getCombDataAns(std::int32_t status, std::span<const std::uint8_t> packet) {
    ReplyBody body(packet);
    CombDataResult result;
    result.RESULTSTAT = status;
    result.FLAG = body.get<std::int32_t>(0);
    const auto flags = static_cast<std::uint32_t>(result.FLAG);
    // For a reply of 6 bytes with just an empty bar section, this first reading needs 8 and fails,
    // while the second ends exactly at 6.
    std::optional<SectionLayout> at = layOut(body, flags, true);
    if (!at) {
        at = layOut(body, flags, false);
    }
    if (!at) {
        // FLAG keeps the value from the reply even when no section could be read.
        result.RESULTSTAT = 0;
        return result;
    }

    if (flags & kCombSnapshot) {
        result.GGHQ = readQuoteSnapshot(body, at->snapshot + 8, SnapshotForm::StockPage);
    }
    if (flags & kCombMinutes) {
        // layOut has already made sure that this many records are present, so the reservation is
        // bounded by the size of the body.
        const std::size_t n = countOrZero(body.get<std::int16_t>(at->minutes));
        auto& list = result.ZST.emplace();
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            quote_detail::readMinuteRecordInto(body, at->minutes + 2 + i * kMinuteRecordSize,
                                               list.emplace_back());
        }
    }
    if (flags & kCombBars) {
        const std::size_t n = countOrZero(body.get<std::int16_t>(at->bars));
        // An empty bar section leaves FXT unset, whereas minutes, ticks and capital changes become
        // empty lists.
        if (n > 0) {
            result.FXTOFFSET = body.get<std::int16_t>(at->bars + 2);
            auto& list = result.FXT.emplace();
            list.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t rec = at->bars + 4 + i * kBarRecordSize;
                quote_detail::readBarRecordInto(body, rec, list.emplace_back());
            }
        }
    }
    if (flags & kCombTicks) {
        const std::size_t n = countOrZero(body.get<std::int16_t>(at->ticks));
        auto& list = result.TICK.emplace();
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            TickInfo& t = list.emplace_back();
            quote_detail::readTickRecordInto(body, at->ticks + 8 + i * kTickRecordSize, t);
            // A tick without a price is a placeholder of the server.
            if (!(t.nowPrice > 0.01f)) {
                // The negated comparison also drops a price that is not a number. t refers to the
                // removed element afterwards and must not be used.
                list.pop_back();
            }
        }
    }
    if (flags & kCombFinance) {
        result.CWSJ = readFinance(body, at->finance);
    }
    if (flags & kCombCapitalChanges) {
        // Record i starts 2 + i * 21 bytes into the section, so the second one is at 23.
        const std::size_t n = countOrZero(body.get<std::int16_t>(at->capitalChanges));
        auto& list = result.GBBQ.emplace();
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t rec = at->capitalChanges + 2 + i * kCapitalChangeRecordSize;
            GBBQInfo& g = list.emplace_back();
            g.theDate = body.get<std::int32_t>(rec);
            g.theType = body.get<std::int8_t>(rec + 4);
            g.B01 = body.figure(rec + 5);
            g.B02 = body.figure(rec + 9);
            g.B03 = body.figure(rec + 13);
            g.B04 = body.figure(rec + 17);
        }
    }
    return result;
}
