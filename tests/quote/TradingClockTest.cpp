// Trading minutes, bar ends, the server clock and moving through a market's codes.

#include <gtest/gtest.h>

#include "quote/TradingClock.h"

namespace {

// Minutes count from 1 across both sessions: 9:30 is 1, 11:29 is 120 and 13:00 is 121. Times
// outside the sessions take the nearest earlier minute, or 1 before the opening, so the lunch
// break stays at 120.
TEST(TradingClock, TradingMinuteOfAClockTime) {
    TradingClock clock;
    struct {
        int hour, minute, expected;
    } cases[] = {{8, 0, 1},     {9, 30, 1},   {9, 31, 2},    {11, 29, 120}, {11, 30, 120}, {12, 15, 120},
                 {12, 59, 120}, {13, 0, 121}, {14, 59, 240}, {15, 0, 240},  {16, 30, 240}};
    for (const auto& c : cases) {
        EXPECT_EQ(clock.getRuvMinute(c.hour, c.minute), c.expected) << c.hour << ":" << c.minute;
    }
    // The sessions are given as minutes of the day, 570 being 9:30 and 690 being 11:30. A list
    // with the morning alone gives 0.
    EXPECT_EQ(TradingClock({"570", "690"}).getRuvMinute(16, 0), 0);
}

// A bar ends (index + 1) * minutes of trading after 9:30. Bar 22 of 5 minutes ends at 570 + 115 =
// 685; bar 23 would end at 690, the start of the lunch break, and is given as 780, the afternoon's
// opening.
TEST(TradingClock, EndOfABar) {
    TradingClock clock;
    struct {
        int index, minutes, expected;
    } cases[] = {{0, 5, 575},  {22, 5, 685}, {23, 5, 780}, {47, 5, 900}, {0, 60, 630},
                 {1, 60, 780}, {2, 60, 840}, {3, 60, 900}, {119, 1, 780}};
    for (const auto& c : cases) {
        EXPECT_EQ(clock.getMinuteFromFZ(c.index, c.minutes), c.expected) << c.index << " " << c.minutes;
    }
    EXPECT_EQ(TradingClock(std::vector<std::string>{}).getMinuteFromFZ(3, 5), 0);
}

TEST(TradingClock, ServerClockWrapsAtMidnight) {
    using namespace std::chrono;
    HqHostBase base;
    base.clockOffset = minutes{45};
    auto local = local_days{year{2026} / 12 / 31} + hours{23} + minutes{30};
    // 00:15 of the next day, not 24:15.
    EXPECT_EQ(serverClockMinutes(base, local), 15);
    // 8:31:00 less 30 seconds is 8:30:30, and the seconds are cut off, not rounded.
    base.clockOffset = seconds{-30};
    EXPECT_EQ(serverClockMinutes(base, local_days{year{2026} / 12 / 14} + hours{8} + minutes{31}),
              8 * 60 + 30);
}

StockInfo stock(int setcode, const char* code, const char* name) {
    StockInfo s;
    s.setSetcode(setcode);
    s.setGpcode(code);
    s.setGpname(name);
    return s;
}

TEST(CodeNavigation, NextAndPreviousWrapWithinTheAnnouncedEntries) {
    HqHostBase base;
    base.szStockArray = {stock(0, "000001", "平安银行"), stock(0, "000002", "万科A"),
                         stock(0, "000004", "国农科技")};
    base.shStockArray = {stock(1, "600000", "浦发银行")};
    base.szStockNum = 3;
    base.shStockNum = 1;
    EXPECT_EQ(*searchNextStockInfo(base, "000004", 0)->gpcode(), "000001");
    EXPECT_EQ(*searchPreStockInfo(base, "000001", 0)->gpcode(), "000004");
    EXPECT_EQ(*searchNextStockInfo(base, "000001", 0)->gpcode(), "000002");
    // With a single entry the neighbour in either direction is the entry itself.
    EXPECT_EQ(*searchPreStockInfo(base, "600000", 1)->gpcode(), "600000");
    // The code exists, but in the other market, so there is no neighbour to return.
    EXPECT_FALSE(searchNextStockInfo(base, "600000", 0));
    EXPECT_FALSE(searchNextStockInfo(base, "000001", 2));
    // An announced count above the entries held never reaches past them.
    base.szStockNum = 50;
    EXPECT_EQ(*searchPreStockInfo(base, "000001", 0)->gpcode(), "000004");
    // A count below the entries held also limits the walk: the third entry is neither reached by
    // wrapping nor found as a starting point.
    base.szStockNum = 2;
    EXPECT_EQ(*searchPreStockInfo(base, "000001", 0)->gpcode(), "000002");
    EXPECT_FALSE(searchNextStockInfo(base, "000004", 0));
    EXPECT_EQ(searchStockName(base, "600000", 1), "浦发银行");
    EXPECT_EQ(searchStockName(base, "600000", 0), "");
}

TEST(Trim, CutsAtTheFirstNul) {
    // The explicit length is needed to keep the NUL inside the string; without it the constructor
    // would already stop at "abc" and trim would have nothing to cut.
    EXPECT_EQ(trim(std::string("abc\0def", 7)), "abc");
    EXPECT_EQ(trim("abc"), "abc");
    EXPECT_EQ(trim(""), "");
}

}  // namespace
