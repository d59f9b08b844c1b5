// The quote snapshot record and the quote lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "QuoteFixtures.h"
#include "quote/HqSnapshot.h"
#include "quote/detail/ReplyBody.h"

namespace {

using quote_test::loadPacket;

TEST(QuoteList, CodeListReplyReadsEveryField) {
    // The list starts with three rows and the reply holds two records, so the size check below
    // proves that the reader replaces the rows instead of appending.
    std::vector<SinHqInfo> list(3);
    getCombHQAns(list, loadPacket("list_4603"));
    ASSERT_EQ(list.size(), 2u);
    const SinHqInfo& hq = list[0];
    EXPECT_EQ(hq.setcode, 1);
    EXPECT_EQ(hq.gpcode, "600000");
    EXPECT_EQ(hq.gpname, "浦发银行");
    EXPECT_FLOAT_EQ(hq.closeP, 10.0f);
    EXPECT_FLOAT_EQ(hq.openP, 10.1f);
    EXPECT_FLOAT_EQ(hq.maxP, 10.8f);
    EXPECT_FLOAT_EQ(hq.minP, 9.9f);
    EXPECT_FLOAT_EQ(hq.nowP, 10.5f);
    EXPECT_FLOAT_EQ(hq.volume, 123456.0f);
    EXPECT_FLOAT_EQ(hq.liangbi, 1.5f);
    EXPECT_EQ(hq.nowVol, 0);
    EXPECT_FLOAT_EQ(hq.amount, 1.25e8f);
    EXPECT_FLOAT_EQ(hq.inside, 60000.0f);
    EXPECT_FLOAT_EQ(hq.outside, 63456.0f);
    // Level prices are texts with six decimals, although `dataPre` is 2 for this stock: the reader
    // does not round them to the display precision.
    EXPECT_EQ(hq.buyP,
              (std::vector<std::string>{"10.500000", "10.490000", "10.480000", "10.470000", "10.460000"}));
    EXPECT_EQ(hq.buyV, (std::vector<std::string>{"100", "200", "300", "400", "500"}));
    EXPECT_EQ(hq.sellP.front(), "10.510000");
    EXPECT_EQ(hq.sellV.back(), "500");
    EXPECT_FLOAT_EQ(hq.J_zgb, 2.0e9f);
    EXPECT_FLOAT_EQ(hq.ActiveCapital, 1.0e9f);
    EXPECT_EQ(hq.J_addr, 3);
    EXPECT_EQ(hq.J_hy, 17);
    EXPECT_FLOAT_EQ(hq.J_zsz, 2.1e10f);
    EXPECT_FLOAT_EQ(hq.J_syl, 12.5f);
    EXPECT_EQ(hq.zsflag, 0);
    EXPECT_EQ(hq.dataPre, 2);
    // The three change figures are computed from the prices: 10.5 - 10.0 = 0.5, then 0.5 / 10.0 *
    // 100 = 5 percent, and for the range (10.8 - 9.9) / 10.0 * 100 = 9 percent.
    EXPECT_NEAR(hq.zad, 0.5f, 1e-5);
    EXPECT_NEAR(hq.zaf, 5.0f, 1e-4);
    EXPECT_NEAR(hq.zef, 9.0f, 1e-4);
    // The factors cancel out, leaving volume / ActiveCapital: 123456 / 1.0e9 = 0.000123456. They
    // stay written out to follow the rule's own scaling.
    EXPECT_FLOAT_EQ(hq.exchange, 123456.0f * 100 * 100 / (1.0e9f * 10000));
    // An index has no turnover rate even with capital figures.
    EXPECT_EQ(list[1].zsflag, 1);
    EXPECT_EQ(list[1].exchange, 0.0f);
}

TEST(QuoteList, ChangeFiguresBeforeTheOpenAndWithoutAPreviousClose) {
    std::vector<SinHqInfo> list;
    std::int16_t total = 0;
    getMultiCurrStockDataAsn(list, &total, loadPacket("list_4604"));
    // The total is a number of its own in the reply and not the count of rows on this page: 1500
    // against four records.
    EXPECT_EQ(total, 1500);
    ASSERT_EQ(list.size(), 4u);
    // One entry per record, in page order: the first has all three figures, the second a change
    // but no range, and the last two have none and must read as 0.
    struct {
        float zad, zaf, zef;
    } expected[] = {{0.5f, 5.0f, 9.0f}, {0.5f, 5.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].gpcode);
        // Dividing by a previous close of 0 would give an infinity or NaN, so finiteness is
        // checked before the values are compared.
        EXPECT_TRUE(std::isfinite(list[i].zaf) && std::isfinite(list[i].zef) && std::isfinite(list[i].zad));
        EXPECT_NEAR(list[i].zad, expected[i].zad, 1e-4);
        EXPECT_NEAR(list[i].zaf, expected[i].zaf, 1e-4);
        EXPECT_NEAR(list[i].zef, expected[i].zef, 1e-4);
    }
}

TEST(QuoteList, EmptyAndShortPages) {
    std::vector<SinHqInfo> list(2);
    std::int16_t total = 0;
    // An empty page still has to drop the two rows already in the list and deliver its total.
    getMultiCurrStockDataAsn(list, &total, loadPacket("list_4604_empty"));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(total, 77);
    // The total of 3 is read even though the page yields a single row, so callers cannot use it as
    // the size of the list.
    getMultiCurrStockDataAsn(list, &total, loadPacket("list_4604_short"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(list[0].gpcode, "600000");
}

// A page read over the rows of an earlier page (with every field set, longer texts, more levels)
// gives exactly the rows a fresh list gets: nothing of the earlier stock survives.
TEST(QuoteList, ReusedRowsKeepNothingOfTheirLastStock) {
    SinHqInfo dirty;
    dirty.setcode = 9;
    dirty.gpcode = "a code longer than any field of the reply";
    dirty.gpname = "a name longer than any field of the reply";
    // The floats are set through pointers to one value that no fresh row would hold by default, so
    // a field the reader forgets to write shows up in the comparison below.
    for (float* v : {&dirty.closeP, &dirty.openP,  &dirty.maxP,     &dirty.minP,    &dirty.nowP,
                     &dirty.volume, &dirty.amount, &dirty.inside,   &dirty.outside, &dirty.zad,
                     &dirty.zaf,    &dirty.zef,    &dirty.exchange, &dirty.J_zgb,   &dirty.ActiveCapital,
                     &dirty.J_jly,  &dirty.J_jzc,  &dirty.J_zsz,    &dirty.J_syl,   &dirty.liangbi}) {
        *v = 77.5f;
    }
    dirty.nowVol = 77;
    dirty.zsflag = 1;
    dirty.dataPre = 7;
    dirty.J_HalfYearFlag = 7;
    dirty.J_addr = 7;
    dirty.J_hy = 7;
    // Seven levels are more than the five a reply record fills, so the reader has to cut the
    // surplus as well as overwrite the texts.
    dirty.buyP = dirty.buyV = dirty.sellP = dirty.sellV = std::vector<std::string>(7, "a long level text");

    // Both readers get both pages. The comparison is only between a fresh and a reused list of the
    // same reader, so it holds whatever that reader makes of the other command's page.
    for (const char* page : {"list_4604", "list_4603"}) {
        const auto packet = loadPacket(page);
        // Three used rows lie between the four records of list_4604 and the two of list_4603, so
        // reuse is tried with a list that must grow and with one that must shrink.
        std::vector<SinHqInfo> fresh, reused(3, dirty);
        std::int16_t total = 0;
        getMultiCurrStockDataAsn(fresh, &total, packet);
        getMultiCurrStockDataAsn(reused, &total, packet);
        // Without this check two empty lists would compare equal and prove nothing.
        ASSERT_FALSE(fresh.empty());
        EXPECT_EQ(reused, fresh) << page;
        fresh.clear();
        // The first reader has already overwritten these rows, so they are dirtied again before
        // the second one runs.
        reused.assign(3, dirty);
        getCombHQAns(fresh, packet);
        getCombHQAns(reused, packet);
        EXPECT_EQ(reused, fresh) << page;
    }
}

// A hostile or broken server's NaN and infinities are no figure: every float of the record reads as
// 0 (no figure), so no derived figure or level text carries them on to a view.
TEST(QuoteList, NonFiniteFiguresReadAsAbsent) {
    const struct {
        const char* name;
        // The patterns are kept as raw bytes because they are copied straight into the packet.
        // Four 0xFF bytes are a NaN too: the exponent bits are all ones and the mantissa is not
        // zero.
        std::array<std::uint8_t, 4> bytes;
    } cases[] = {
        {"NaN", std::bit_cast<std::array<std::uint8_t, 4>>(std::numeric_limits<float>::quiet_NaN())},
        {"inf", std::bit_cast<std::array<std::uint8_t, 4>>(std::numeric_limits<float>::infinity())},
        {"-inf", std::bit_cast<std::array<std::uint8_t, 4>>(-std::numeric_limits<float>::infinity())},
        {"all 0xFF", {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    // The float fields of the list form of the record: prices, ratio, amount, the ten level prices,
    // capital, market value and earnings ratio.
    std::vector<std::size_t> floats = {16, 20, 24, 28, 32, 40, 44, 137, 141, 149, 153};
    // Two runs of five floats, starting at 56 and 96 with a step of 4: level 2 adds offsets 64 and
    // 104. The bytes from 76 to 95 lie between the runs and stay as they were.
    for (std::size_t level = 0; level < 5; ++level) {
        floats.push_back(56 + 4 * level);
        floats.push_back(96 + 4 * level);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> packet = loadPacket("list_4603");
        for (std::size_t at : floats) {
            // The offsets count from the start of the first record, which begins two bytes after
            // the reply header; offset 16 is therefore written at header size + 18.
            std::copy(c.bytes.begin(), c.bytes.end(),
                      packet.begin() + quote_detail::kReplyHeaderSize + 2 + at);
        }
        std::vector<SinHqInfo> list;
        getCombHQAns(list, packet);
        // Bad figures must not end the reading: both records still come out.
        ASSERT_EQ(list.size(), 2u);
        const SinHqInfo& hq = list[0];
        EXPECT_EQ(hq.gpcode, "600000");
        for (float figure : {hq.closeP, hq.openP, hq.maxP, hq.minP, hq.nowP, hq.liangbi, hq.amount, hq.J_zgb,
                             hq.ActiveCapital, hq.J_zsz, hq.J_syl}) {
            EXPECT_EQ(figure, 0.0f);
        }
        // These are derived, and their divisors `closeP` and `ActiveCapital` now read as 0, so a
        // plain division would bring the NaN or infinity back.
        for (float figure : {hq.zad, hq.zaf, hq.zef, hq.exchange}) {
            EXPECT_TRUE(std::isfinite(figure));
        }
        for (const LevelTexts* levels : {&hq.buyP, &hq.sellP}) {
            // A non-finite float formatted as text would appear as "nan" or "inf", which a check
            // of the numbers alone would miss.
            for (const std::string& text : levels->texts()) {
                EXPECT_EQ(text.find("nan"), std::string::npos) << text;
                EXPECT_EQ(text.find("inf"), std::string::npos) << text;
            }
        }
        // The second record is untouched.
        EXPECT_FALSE(list[1].nowP == 0.0f);
    }
}

TEST(QuoteList, MaskedRecordsHoldOnlyTheirFields) {
    // The single default row stands for earlier content. The two calls below add to the same list,
    // so their records land at index 1 and index 2.
    std::vector<SinHqInfo> list(1);
    getCombHQMaskAns(list, loadPacket("mask_4618_a"));
    ASSERT_EQ(list.size(), 2u);  // appended, not emptied
    EXPECT_EQ(list[1].gpcode, "600000");
    EXPECT_FLOAT_EQ(list[1].nowP, 10.5f);
    EXPECT_EQ(list[1].zaf, 0.0f);  // no previous close: no rate
    getCombHQMaskAns(list, loadPacket("mask_4618_b"));
    ASSERT_EQ(list.size(), 3u);  // the second record is cut short
    const SinHqInfo& hq = list[2];
    EXPECT_EQ(hq.gpname, "平安银行");
    EXPECT_FLOAT_EQ(hq.closeP, 10.0f);
    EXPECT_FLOAT_EQ(hq.nowP, 11.0f);
    EXPECT_FLOAT_EQ(hq.volume, 20000.0f);
    EXPECT_FLOAT_EQ(hq.ActiveCapital, 4.0e6f);
    // (11.0 - 10.0) / 10.0 * 100 = 10 percent; unlike the record of the first packet, this one has
    // a previous close to divide by.
    EXPECT_NEAR(hq.zaf, 10.0f, 1e-4);
    // Works out to 20000 / 4.0e6 = 0.005.
    EXPECT_FLOAT_EQ(hq.exchange, 20000.0f * 100 * 100 / (4.0e6f * 10000));
    // The level lists are not among this record's fields, so they stay empty instead of being
    // filled with zero texts.
    EXPECT_TRUE(hq.buyP.empty());
}

// The code alone does not decide: "000001" is an index with setcode 1 and a stock with setcode 0,
// so callers must pass the matching market.
TEST(QuoteRules, IndexTest) {
    struct {
        const char* code;
        int setcode;
        bool index;
    } cases[] = {
        {"999999", 1, true},  {"000001", 1, true}, {"600000", 1, false}, {"000300", 1, true},
        {"000950", 1, true},  {"999001", 1, true}, {"510050", 1, false}, {"399001", 0, true},
        {"000001", 0, false}, {"830001", 0, true}, {"880001", 1, true},  {"810001", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testZS(c.code, c.setcode), c.index) << c.code << " " << c.setcode;
    }
}

// Here the code is the only input, so "000001" gets 2 decimals in either market. The first digit
// is not enough: "900901" has 3 and "999000" has 2.
TEST(QuoteRules, PriceDecimals) {
    struct {
        const char* code;
        int decimals;
    } cases[] = {{"510050", 3}, {"159915", 3}, {"600000", 2}, {"900901", 3}, {"999000", 2},
                 {"131810", 3}, {"420001", 3}, {"031001", 3}, {"000001", 2}, {"200001", 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(getDataPre(c.code), c.decimals) << c.code;
    }
}

TEST(QuoteRules, DomainNames) {
    EXPECT_EQ(gridDomainName(6), "沪深A股");
    EXPECT_EQ(gridDomainName(14), "创业板");
    EXPECT_EQ(gridDomainName(100), "自选股");
    // A number without a name gives an empty text, even right next to a known one such as 14.
    EXPECT_EQ(gridDomainName(15), "");
}

}  // namespace
