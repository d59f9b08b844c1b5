// The combined stock-page reply: sections in flag order at their offsets.

#include <gtest/gtest.h>

#include "QuoteFixtures.h"
#include "quote/HqStockPage.h"

namespace {

using quote_test::loadPacket;

// The fixtures with a snapshot share the same record, so one helper serves them. A failed ASSERT
// leaves this helper but not the test that called it, so callers check their other sections
// themselves.
void expectPageSnapshot(const CombDataResult& r) {
    ASSERT_TRUE(r.GGHQ);
    EXPECT_EQ(r.GGHQ->gpcode, "600000");
    EXPECT_EQ(r.GGHQ->gpname, "浦发银行");
    EXPECT_FLOAT_EQ(r.GGHQ->nowP, 10.5f);
    // The page form: bytes 40 to 43 are the last volume, inside and outside are floats.
    EXPECT_EQ(r.GGHQ->nowVol, 321);
    // In this form bytes 40 to 43 went to nowVol, so liangbi stays at 0.
    EXPECT_EQ(r.GGHQ->liangbi, 0.0f);
    EXPECT_FLOAT_EQ(r.GGHQ->inside, 60000.5f);
    EXPECT_FLOAT_EQ(r.GGHQ->outside, 63455.5f);
    EXPECT_FLOAT_EQ(r.GGHQ->J_syl, 12.5f);
}

// Ticks of the fixture: prices 10.1, 0, 10.2 and 0.01; only those above 0.01 stay.
void expectFilteredTicks(const CombDataResult& r) {
    ASSERT_TRUE(r.TICK);
    ASSERT_EQ(r.TICK->size(), 2u);
    EXPECT_EQ((*r.TICK)[0], (TickInfo{571, 10.1f, 5, 0}));
    // The third tick sent becomes the second kept: dropped ticks leave no gap and the order stays.
    EXPECT_EQ((*r.TICK)[1], (TickInfo{573, 10.2f, 7, 1}));
}

// The flags are a sum of bits, one for each section: 1 is the snapshot, 2 the minutes, 4 the bars
// and 8 the ticks, so 9 is snapshot plus ticks.
TEST(CombData, Flags9SnapshotAndTicks) {
    auto packet = loadPacket("comb_9");
    // The snapshot record at body 12, the tick count at body 169.
    EXPECT_EQ(packet[16 + 12], 1);
    // 16 bytes stand before the body. With no minutes or bars between them, the ticks follow the
    // snapshot directly, which puts its length at 169 - 12 = 157 bytes.
    EXPECT_EQ(packet[16 + 169], 4);
    CombDataResult r = getCombDataAns(1, packet);
    EXPECT_EQ(r.RESULTSTAT, 1);
    EXPECT_EQ(r.FLAG, 9);
    expectPageSnapshot(r);
    expectFilteredTicks(r);
    // Sections whose bit is not set stay without a value, which callers can tell apart from a
    // section that was sent empty.
    EXPECT_FALSE(r.ZST || r.FXT || r.FXTOFFSET || r.CWSJ || r.GBBQ);
}

TEST(CombData, Flags11SnapshotMinutesTicks) {
    CombDataResult r = getCombDataAns(1, loadPacket("comb_11"));
    EXPECT_EQ(r.FLAG, 11);
    expectPageSnapshot(r);
    ASSERT_TRUE(r.ZST);
    ASSERT_EQ(r.ZST->size(), 2u);
    EXPECT_EQ((*r.ZST)[1], (Minute_Unit{571, 10.1f, 10.05f, 200, 0}));
    expectFilteredTicks(r);
    EXPECT_FALSE(r.FXT);
}

TEST(CombData, Flags13SnapshotBarsTicks) {
    CombDataResult r = getCombDataAns(1, loadPacket("comb_13"));
    expectPageSnapshot(r);
    ASSERT_TRUE(r.FXT && r.FXTOFFSET);
    EXPECT_EQ(*r.FXTOFFSET, 280);
    ASSERT_EQ(r.FXT->size(), 3u);
    // The braces zero the members not assigned below, so the comparison covers the whole bar.
    Analyse_Unit last{};
    last.date = 20261211;
    last.openp = 10.4f;
    last.highp = 10.4f;
    last.lowp = 9.9f;
    last.closep = 10.0f;
    last.amount = 3.0e6f;
    last.volumn = 3000;
    EXPECT_EQ(r.FXT->back(), last);
    expectFilteredTicks(r);
    EXPECT_FALSE(r.ZST);
}

// Without a snapshot the bars come first in the body, so their position must be worked out from
// the flags and not fixed.
TEST(CombData, Flags4BarsOnly) {
    CombDataResult r = getCombDataAns(1, loadPacket("comb_4"));
    ASSERT_TRUE(r.FXTOFFSET);
    EXPECT_EQ(*r.FXTOFFSET, 7);
    ASSERT_EQ(r.FXT->size(), 3u);
    EXPECT_EQ(r.FXT->front().date, 20261209);
    EXPECT_FALSE(r.GGHQ || r.ZST || r.TICK);
}

TEST(CombData, EverySectionWithEmptyMinutesAndBarsAndFinanceInUnits) {
    CombDataResult r = getCombDataAns(1, loadPacket("comb_all"));
    // 0x6F is 1 + 2 + 4 + 8 + 32 + 64: the four sections above plus finance and GBBQ.
    EXPECT_EQ(r.FLAG, 0x6F);
    expectPageSnapshot(r);
    ASSERT_TRUE(r.ZST);
    // Empty sections differ: empty minutes give a list with no entries, while empty bars give
    // neither a list nor an offset.
    EXPECT_TRUE(r.ZST->empty());
    EXPECT_FALSE(r.FXT || r.FXTOFFSET);
    ASSERT_TRUE(r.TICK);
    EXPECT_EQ(r.TICK->size(), 1u);
    ASSERT_TRUE(r.CWSJ);
    const FinanceData& f = *r.CWSJ;
    EXPECT_FLOAT_EQ(f.ActiveCapital, 1.0e9f);
    EXPECT_FLOAT_EQ(f.al, 9.6f);
    EXPECT_EQ(f.dkflag, 1);
    EXPECT_FLOAT_EQ(f.leave, 11.2f);
    EXPECT_EQ(f.J_addr, 31);
    EXPECT_EQ(f.J_hy, 17);
    EXPECT_EQ(f.J_gxrq, 20261130);
    EXPECT_EQ(f.J_start, 19991110);
    EXPECT_FLOAT_EQ(f.J_mgsy2, 0.55f);
    // Figures sent in thousands come out in units; the others as sent.
    EXPECT_FLOAT_EQ(f.J_zzc, 12500.0f);
    EXPECT_FLOAT_EQ(f.J_ldzc, 1000.0f);
    EXPECT_FLOAT_EQ(f.J_jly, 19000.0f);
    EXPECT_FLOAT_EQ(f.J_wfply, 20000.0f);
    EXPECT_FLOAT_EQ(f.J_tzmgjz, 12.5f);
    EXPECT_FLOAT_EQ(f.J_HalfYearFlag, 1.0f);
    ASSERT_TRUE(r.GBBQ);
    ASSERT_EQ(r.GBBQ->size(), 1u);
    EXPECT_EQ((*r.GBBQ)[0], (GBBQInfo{20260615, 1, 0.5f, 0.0f, 10.0f, 0.0f}));
}

// An empty bar section may come as its count alone; the sections behind it are read where they are.
TEST(CombData, EmptyBarsWithoutTheirOffset) {
    CombDataResult r = getCombDataAns(1, loadPacket("comb_bare_bars"));
    EXPECT_EQ(r.RESULTSTAT, 1);
    expectPageSnapshot(r);
    ASSERT_TRUE(r.ZST);
    EXPECT_TRUE(r.ZST->empty());
    EXPECT_FALSE(r.FXT || r.FXTOFFSET);
    // The ticks and the sections behind them prove the reading: skipping an offset that was not
    // sent would shift every later field.
    ASSERT_TRUE(r.TICK);
    ASSERT_EQ(r.TICK->size(), 1u);
    EXPECT_EQ((*r.TICK)[0], (TickInfo{571, 10.1f, 5, 0}));
    ASSERT_TRUE(r.CWSJ);
    EXPECT_FLOAT_EQ(r.CWSJ->ActiveCapital, 1.0e9f);
    EXPECT_EQ(r.CWSJ->J_gxrq, 20261130);
    EXPECT_FLOAT_EQ(r.CWSJ->J_HalfYearFlag, 1.0f);
    ASSERT_TRUE(r.GBBQ);
    ASSERT_EQ(r.GBBQ->size(), 1u);
    EXPECT_EQ((*r.GBBQ)[0], (GBBQInfo{20260615, 1, 0.5f, 0.0f, 10.0f, 0.0f}));

    // Here ticks directly follow the bare count, and the filter on prices still applies.
    r = getCombDataAns(1, loadPacket("comb_bare_bars_ticks"));
    EXPECT_EQ(r.RESULTSTAT, 1);
    EXPECT_FALSE(r.FXT || r.FXTOFFSET);
    expectFilteredTicks(r);
}

// Sections that do not fill the body under either reading of the bars: the reply is refused whole.
TEST(CombData, ReplyWhoseSectionsDoNotFillItsBodyIsRefused) {
    std::vector<std::uint8_t> fits = loadPacket("comb_all");
    // A single missing byte is enough for refusal, since the sections must end exactly where the
    // body does.
    std::vector<std::uint8_t> oneShort(fits.begin(), fits.end() - 1);
    for (const auto& packet : {loadPacket("comb_overlong"), loadPacket("comb_cut"), oneShort}) {
        CombDataResult r = getCombDataAns(1, packet);
        // The caller passed status 1, so the 0 comes from the parser, and no section read before
        // the mismatch is handed out.
        EXPECT_EQ(r.RESULTSTAT, 0);
        EXPECT_FALSE(r.GGHQ || r.ZST || r.FXT || r.FXTOFFSET || r.TICK || r.CWSJ || r.GBBQ);
    }
    // The uncut packet is accepted, so the refusal of oneShort is due to the missing byte alone.
    EXPECT_EQ(getCombDataAns(1, fits).RESULTSTAT, 1);
}

TEST(CombData, EmptyPacketGivesOnlyTheStatus) {
    // Ten bytes do not even cover the 16 that stand before a body. They are filled with 0xFF, so
    // reading any of them as flags would show up as a FLAG other than 0.
    CombDataResult r = getCombDataAns(0, std::vector<std::uint8_t>(10, 0xFF));
    EXPECT_EQ(r.RESULTSTAT, 0);
    EXPECT_EQ(r.FLAG, 0);
    EXPECT_FALSE(r.GGHQ || r.ZST || r.FXT || r.TICK || r.CWSJ || r.GBBQ);
}

}  // namespace
