// The pinyin stock selection, ticks on their own and a past day's minutes.

#include <gtest/gtest.h>

#include "QuoteFixtures.h"
#include "quote/HqFurther.h"

namespace {

using quote_test::loadPacket;

TEST(PinyinSelection, HitsAreKeyboardMatches) {
    PyxgResult r;
    EXPECT_TRUE(getPYXGAns(1, loadPacket("pyxg_4616"), r));
    EXPECT_EQ(r.RESULTSTAT, 1);
    EXPECT_EQ(r.NUM, 2);
    ASSERT_EQ(r.STOCK.size(), 2u);
    // A hit has the same shape as the keyboard search's match for this stock, down to the 6001 and
    // the two -1 fields.
    EXPECT_EQ(r.STOCK[0], (ProcessInfo{1, "600000", "600000", "浦发银行", 6001, -1, -1}));
    EXPECT_EQ(r.STOCK[1].gpname, "平安银行");
    // The result still holds the two hits from above, so this also proves that an empty answer
    // clears what an earlier one left.
    EXPECT_FALSE(getPYXGAns(1, loadPacket("pyxg_empty"), r));
    EXPECT_EQ(r.NUM, 0);
    EXPECT_TRUE(r.STOCK.empty());
}

TEST(Ticks, StopAtTheFirstTickWithoutAMinute) {
    // One entry is there beforehand and the packet yields two ticks, so 1 + 2 = 3 and ticks[2] is
    // the second one decoded.
    std::vector<TickInfo> ticks(1);
    getTIckDaraAns(loadPacket("ticks_4608"), ticks);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[2], (TickInfo{572, 10.2f, 6, 1}));
    std::int16_t head = 0;
    ticks.clear();
    // The Ex form also hands back two header values, one as its return value and one through the
    // pointer.
    EXPECT_EQ(getTIckDaraAnsEx(loadPacket("ticks_4608"), ticks, &head), 123456);
    EXPECT_EQ(head, -7);
    EXPECT_EQ(ticks.size(), 2u);
}

TEST(HistoryMinutes, ChangeRateAgainstTheCurrentClose) {
    SinHqInfo current;
    current.closeP = 10.0f;
    std::vector<Minute_Unit> points;
    std::int32_t date = 0;
    getHisMinuteDataAsn(loadPacket("hisminute_4613"), &date, points, current);
    EXPECT_EQ(date, 20261211);
    ASSERT_EQ(points.size(), 2u);
    // The rate is in percent: against a close of 10, a price of 11 comes to 10.0 and one of 9 to
    // -10.0.
    EXPECT_NEAR(points[0].zaf, 10.0f, 1e-4);
    EXPECT_NEAR(points[1].zaf, -10.0f, 1e-4);
    EXPECT_EQ(points[0].nowvol, 1000);
    // An index's volumes are in hundreds; no previous close gives no rate.
    current.zsflag = 1;
    current.closeP = 0;
    // Cleared so that index 0 below is a point of the second decoding.
    points.clear();
    getHisMinuteDataAsn(loadPacket("hisminute_4613"), &date, points, current);
    // The same packet gave 1000 above; with zsflag set it is divided by 100.
    EXPECT_EQ(points[0].nowvol, 10);
    EXPECT_EQ(points[0].zaf, 0.0f);
}

}  // namespace
