// The quote snapshot record and the quote lists.

#include <gtest/gtest.h>

#include <cmath>

#include "QuoteFixtures.h"
#include "quote/HqSnapshot.h"

namespace {

using quote_test::loadPacket;

TEST(QuoteList, CodeListReplyReadsEveryField) {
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
    EXPECT_NEAR(hq.zad, 0.5f, 1e-5);
    EXPECT_NEAR(hq.zaf, 5.0f, 1e-4);
    EXPECT_NEAR(hq.zef, 9.0f, 1e-4);
    EXPECT_FLOAT_EQ(hq.exchange, 123456.0f * 100 * 100 / (1.0e9f * 10000));
    // An index has no turnover rate even with capital figures.
    EXPECT_EQ(list[1].zsflag, 1);
    EXPECT_EQ(list[1].exchange, 0.0f);
}

TEST(QuoteList, ChangeFiguresBeforeTheOpenAndWithoutAPreviousClose) {
    std::vector<SinHqInfo> list;
    std::int16_t total = 0;
    getMultiCurrStockDataAsn(list, &total, loadPacket("list_4604"));
    EXPECT_EQ(total, 1500);
    ASSERT_EQ(list.size(), 4u);
    struct {
        float zad, zaf, zef;
    } expected[] = {{0.5f, 5.0f, 9.0f}, {0.5f, 5.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].gpcode);
        EXPECT_TRUE(std::isfinite(list[i].zaf) && std::isfinite(list[i].zef) && std::isfinite(list[i].zad));
        EXPECT_NEAR(list[i].zad, expected[i].zad, 1e-4);
        EXPECT_NEAR(list[i].zaf, expected[i].zaf, 1e-4);
        EXPECT_NEAR(list[i].zef, expected[i].zef, 1e-4);
    }
}

TEST(QuoteList, EmptyAndShortPages) {
    std::vector<SinHqInfo> list(2);
    std::int16_t total = 0;
    getMultiCurrStockDataAsn(list, &total, loadPacket("list_4604_empty"));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(total, 77);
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
    dirty.buyP = dirty.buyV = dirty.sellP = dirty.sellV = std::vector<std::string>(7, "a long level text");

    for (const char* page : {"list_4604", "list_4603"}) {
        const auto packet = loadPacket(page);
        std::vector<SinHqInfo> fresh, reused(3, dirty);
        std::int16_t total = 0;
        getMultiCurrStockDataAsn(fresh, &total, packet);
        getMultiCurrStockDataAsn(reused, &total, packet);
        ASSERT_FALSE(fresh.empty());
        EXPECT_EQ(reused, fresh) << page;
        fresh.clear();
        reused.assign(3, dirty);
        getCombHQAns(fresh, packet);
        getCombHQAns(reused, packet);
        EXPECT_EQ(reused, fresh) << page;
    }
}

TEST(QuoteList, MaskedRecordsHoldOnlyTheirFields) {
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
    EXPECT_NEAR(hq.zaf, 10.0f, 1e-4);
    EXPECT_FLOAT_EQ(hq.exchange, 20000.0f * 100 * 100 / (4.0e6f * 10000));
    EXPECT_TRUE(hq.buyP.empty());
}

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
    EXPECT_EQ(gridDomainName(15), "");
}

}  // namespace
