#include "quote/HqStockPage.h"

#include "quote/HqSnapshot.h"
#include "quote/detail/ReplyBody.h"
#include "quote/detail/RequestFields.h"
#include "quote/detail/SeriesRecords.h"
#include "runtime/ByteStream.h"

using quote_detail::kMinuteRecordSize;
using quote_detail::kTickRecordSize;
using quote_detail::ReplyBody;

namespace {

constexpr std::size_t kSnapshotSectionSize = 8 + kSnapshotRecordSize;
constexpr std::size_t kBarRecordSize = 32;
constexpr std::size_t kCapitalChangeRecordSize = 21;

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

FinanceData readFinance(const ReplyBody& body, std::size_t at) {
    auto f = [&](std::size_t off) { return body.get<float>(at + off); };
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

// Sections follow one another in flag order. A section that the packet does not hold whole ends
// the reading: the whole records present are kept, and nothing behind it is read.
CombDataResult getCombDataAns(std::int32_t status, std::span<const std::uint8_t> packet) {
    ReplyBody body(packet);
    CombDataResult result;
    result.RESULTSTAT = status;
    result.FLAG = body.get<std::int32_t>(0);
    auto flags = static_cast<std::uint32_t>(result.FLAG);
    std::size_t pos = 4;

    if (flags & kCombSnapshot) {
        if (!body.holds(pos, kSnapshotSectionSize)) {
            return result;
        }
        result.GGHQ = readQuoteSnapshot(body, pos + 8, SnapshotForm::StockPage);
        pos += kSnapshotSectionSize;
    }
    if (flags & kCombMinutes) {
        if (!body.holds(pos, 2)) {
            return result;
        }
        auto announced = body.get<std::int16_t>(pos);
        std::size_t n = body.wholeRecords(pos + 2, announced, kMinuteRecordSize);
        auto& list = result.ZST.emplace();
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            list.push_back(quote_detail::readMinuteRecord(body, pos + 2 + i * kMinuteRecordSize));
        }
        if (n != static_cast<std::size_t>(announced > 0 ? announced : 0)) {
            return result;
        }
        pos += 2 + kMinuteRecordSize * n;
    }
    if (flags & kCombBars) {
        // The bar offset follows the count even when there are no bars.
        if (!body.holds(pos, 4)) {
            return result;
        }
        auto announced = body.get<std::int16_t>(pos);
        std::size_t n = body.wholeRecords(pos + 4, announced, kBarRecordSize);
        if (announced > 0) {
            result.FXTOFFSET = body.get<std::int16_t>(pos + 2);
            auto& list = result.FXT.emplace();
            list.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                std::size_t at = pos + 4 + i * kBarRecordSize;
                Analyse_Unit a;
                a.date = body.get<std::int32_t>(at);
                a.time = body.get<std::int32_t>(at + 4);
                a.openp = body.get<float>(at + 8);
                a.highp = body.get<float>(at + 12);
                a.lowp = body.get<float>(at + 16);
                a.closep = body.get<float>(at + 20);
                a.amount = body.get<float>(at + 24);
                a.volumn = body.get<std::int32_t>(at + 28);
                list.push_back(a);
            }
            if (n != static_cast<std::size_t>(announced)) {
                return result;
            }
        }
        pos += 4 + kBarRecordSize * n;
    }
    if (flags & kCombTicks) {
        if (!body.holds(pos, 8)) {
            return result;
        }
        auto announced = body.get<std::int16_t>(pos);
        std::size_t n = body.wholeRecords(pos + 8, announced, kTickRecordSize);
        auto& list = result.TICK.emplace();
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            TickInfo t = quote_detail::readTickRecord(body, pos + 8 + i * kTickRecordSize);
            // A tick without a price is a placeholder of the server.
            if (t.nowPrice > 0.01f) {
                list.push_back(t);
            }
        }
        if (n != static_cast<std::size_t>(announced > 0 ? announced : 0)) {
            return result;
        }
        pos += 8 + kTickRecordSize * n;
    }
    if (flags & kCombFinance) {
        if (!body.holds(pos, kFinanceSectionSize)) {
            return result;
        }
        result.CWSJ = readFinance(body, pos);
        pos += kFinanceSectionSize;
    }
    if (flags & kCombCapitalChanges) {
        if (!body.holds(pos, 2)) {
            return result;
        }
        std::size_t n = body.wholeRecords(pos + 2, body.get<std::int16_t>(pos), kCapitalChangeRecordSize);
        auto& list = result.GBBQ.emplace();
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t at = pos + 2 + i * kCapitalChangeRecordSize;
            GBBQInfo g;
            g.theDate = body.get<std::int32_t>(at);
            g.theType = body.get<std::int8_t>(at + 4);
            g.B01 = body.get<float>(at + 5);
            g.B02 = body.get<float>(at + 9);
            g.B03 = body.get<float>(at + 13);
            g.B04 = body.get<float>(at + 17);
            list.push_back(g);
        }
    }
    return result;
}
