// The simulated market's answers, read back with the client's parsers.

#include <gtest/gtest.h>

#include <algorithm>

#include "QuoteFixtures.h"
#include "quote/HqF10News.h"
#include "quote/HqSnapshot.h"
#include "quote/HqStartup.h"
#include "quote/HqStockPage.h"
#include "runtime/TextCodec.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/SimMarket.h"

namespace {

using quote_test::packetOf;
using simbroker::SimClock;
using simbroker::SimMarket;

class SimMarketAnswers : public ::testing::Test {
protected:
    SimClock clock{20261214, 140000};
    SimMarket market{1, [this] { return clock; }};
    simbroker::QuoteAnswers answers{market};

    std::vector<std::uint8_t> ask(const std::vector<std::uint8_t>& payload) {
        auto body = answers.answer(payload);
        EXPECT_TRUE(body);
        return packetOf(body.value_or(std::vector<std::uint8_t>{}));
    }
    const simbroker::SimStock& splitStock() {
        auto& table = market.market(1);
        return *std::find_if(table.begin(), table.end(), [](auto& s) { return s.splitFactor != 1; });
    }
};

TEST_F(SimMarketAnswers, SameSeedSameMarketOtherSeedOtherMarket) {
    SimMarket same(1, [this] { return clock; }), other(2, [this] { return clock; });
    simbroker::QuoteAnswers sameAnswers(same), otherAnswers(other);
    auto request = getMultiCurrStockDataReqEx(6, 14, 0, 50, 1);
    EXPECT_EQ(answers.answer(request), sameAnswers.answer(request));
    EXPECT_NE(answers.answer(request), otherAnswers.answer(request));
}

TEST_F(SimMarketAnswers, CodeTablesHoldAFewThousandCodesThatFitTheirFields) {
    EXPECT_GT(market.market(0).size() + market.market(1).size(), 2000u);
    for (int m : {0, 1}) {
        for (const auto& s : market.market(m)) {
            ASSERT_EQ(s.code.size(), 6u);
            ASSERT_LE(utf8ToGb18030(s.name).size(), 8u) << s.name;
            ASSERT_LE(s.spell.size(), 4u);
            ASSERT_FALSE(s.spell.empty());
        }
    }
    HqHostBase base;
    getHostBaseDataAnsEx(base, ask(getHostBaseDataReqEx()), localNow());
    EXPECT_EQ(base.sysYMD, 20261214);
    EXPECT_EQ(base.sysHMS, 140000);
    EXPECT_EQ(static_cast<std::size_t>(base.szStockNum), market.market(0).size());
}

TEST_F(SimMarketAnswers, StatusBarIndicesAreIndices) {
    std::vector<SinHqInfo> list;
    getCombHQAns(list, ask(getCombHQReq("19999991999998199999703990010399002039900303990050399006", 8)));
    ASSERT_EQ(list.size(), 8u);
    for (const SinHqInfo& hq : list) {
        EXPECT_EQ(hq.zsflag, 1) << hq.gpcode;
        EXPECT_GT(hq.nowP, 0);
        EXPECT_EQ(hq.exchange, 0.0f);
    }
    EXPECT_EQ(list[0].gpname, "上证指数");
}

TEST_F(SimMarketAnswers, DomainPagesSortedByTheRequestedColumn) {
    struct {
        int column, order;
        float SinHqInfo::*field;
    } cases[] = {{14, 1, &SinHqInfo::zaf},
                 {14, 2, &SinHqInfo::zaf},
                 {6, 1, &SinHqInfo::nowP},
                 {2, 2, &SinHqInfo::closeP},
                 {9, 1, &SinHqInfo::volume}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        std::vector<SinHqInfo> page;
        std::int16_t total = 0;
        getMultiCurrStockDataAsn(page, &total, ask(getMultiCurrStockDataReqEx(6, c.column, 30, 40, c.order)));
        ASSERT_EQ(page.size(), 40u);
        EXPECT_GT(total, 1000);
        for (std::size_t i = 1; i < page.size(); ++i) {
            float a = page[i - 1].*c.field, b = page[i].*c.field;
            EXPECT_TRUE(c.order == 1 ? a >= b - 1e-3f : a <= b + 1e-3f) << a << " " << b;
        }
    }
    std::vector<SinHqInfo> page;
    std::int16_t total = 0;
    getMultiCurrStockDataAsn(page, &total, ask(getMultiCurrStockDataReqEx(14, 0, 0, 500, 0)));
    EXPECT_EQ(static_cast<std::size_t>(total), page.size());
    for (const auto& hq : page) {
        EXPECT_TRUE(hq.gpcode.starts_with("300"));
    }
}

TEST_F(SimMarketAnswers, BarsPageBackThroughHistoryWithPriceAdjustment) {
    const auto& s = splitStock();
    CombDataRequest r;
    r.setcode = s.setcode;
    r.flags = kCombSnapshot | kCombBars | kCombTicks;
    r.period = 4;
    r.recNum = 280;
    r.tickWantnum = 30;
    CombDataResult first = getCombDataAns(1, ask(getCombDataReqEx(s.code, r)));
    r.startxh = 280;
    CombDataResult second = getCombDataAns(1, ask(getCombDataReqEx(s.code, r)));
    ASSERT_TRUE(first.FXT && second.FXT && first.GGHQ && first.TICK);
    ASSERT_EQ(first.FXT->size(), 280u);
    EXPECT_EQ(first.FXT->back().date, 20261214);
    EXPECT_LT(second.FXT->back().date, first.FXT->front().date);
    EXPECT_EQ(*second.FXTOFFSET, 280);
    EXPECT_EQ(first.TICK->size(), 30u);
    EXPECT_FLOAT_EQ(first.FXT->back().closep, first.GGHQ->nowP);

    // Forward adjustment scales the bars before the split down to today's level; backward scales
    // the later ones up; raw shows the jump.
    r.startxh = 0;
    r.recNum = 600;
    r.flags = kCombBars;
    std::vector<std::vector<Analyse_Unit>> byAdjust;
    for (int adjust : {0, 1, 2}) {
        r.wParam = adjust;
        byAdjust.push_back(*getCombDataAns(1, ask(getCombDataReqEx(s.code, r))).FXT);
    }
    const auto& raw = byAdjust[0];
    const auto& forward = byAdjust[1];
    const auto& backward = byAdjust[2];
    EXPECT_NEAR(raw.front().closep, forward.front().closep * 2, 0.02);
    EXPECT_FLOAT_EQ(raw.back().closep, forward.back().closep);
    EXPECT_FLOAT_EQ(raw.front().closep, backward.front().closep);
    EXPECT_NEAR(backward.back().closep, forward.back().closep * 2, 0.02);
    // Minute bars all lie after the split: backward adjustment scales them too.
    r.period = 0;
    r.wParam = 2;
    auto minuteBackward = *getCombDataAns(1, ask(getCombDataReqEx(s.code, r))).FXT;
    r.wParam = 0;
    auto minuteRaw = *getCombDataAns(1, ask(getCombDataReqEx(s.code, r))).FXT;
    EXPECT_NEAR(minuteBackward.back().closep, minuteRaw.back().closep * 2, 0.02);
}

TEST_F(SimMarketAnswers, MinutesWeeksAndMonths) {
    const auto& s = market.market(1)[20];
    CombDataRequest r;
    r.setcode = s.setcode;
    r.flags = kCombMinutes | kCombBars;
    r.recNum = 1000;
    struct {
        int period;
        std::size_t todaysBars;
    } cases[] = {{0, 37}, {3, 4}};  // 14:00 is trading minute 181: 37 bars of five minutes
    for (const auto& c : cases) {
        r.period = c.period;
        CombDataResult res = getCombDataAns(1, ask(getCombDataReqEx(s.code, r)));
        ASSERT_TRUE(res.ZST && res.FXT);
        EXPECT_EQ(res.ZST->size(), 181u);
        EXPECT_EQ(std::count_if(res.FXT->begin(), res.FXT->end(), [](auto& b) { return b.date == 20261214; }),
                  static_cast<long>(c.todaysBars));
    }
    r.period = 6;
    CombDataResult months = getCombDataAns(1, ask(getCombDataReqEx(s.code, r)));
    for (std::size_t i = 1; i < months.FXT->size(); ++i) {
        EXPECT_NE((*months.FXT)[i].date / 100, (*months.FXT)[i - 1].date / 100);
    }
}

TEST_F(SimMarketAnswers, BeforeTheOpenOnlyTheAuctionPriceShows) {
    clock = {20261214, 91800};
    std::vector<SinHqInfo> list;
    getCombHQAns(list, ask(getCombHQReq("1600000", 1)));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].nowP, 0.0f);
    EXPECT_EQ(list[0].buyP[0], list[0].sellP[0]);
    EXPECT_NE(list[0].zaf, 0.0f);
}

TEST_F(SimMarketAnswers, CompanyInformationAndNews) {
    std::vector<F10Title_Unit> sections;
    getF10CFGAsn_ALL(ask(getF10CFGReq_ALL("600000", 1)), sections);
    ASSERT_EQ(sections.size(), 6u);
    for (const auto& sec : sections) {
        std::string text =
            getF10TxtAsnEx(ask(getF10TxtReqEx("600000", 1, 0, sec.sFilePath, sec.nOffset, sec.nLength)));
        EXPECT_TRUE(text.starts_with("【" + sec.sTitle + "】")) << text;
    }
    InfoTitleResult titles = getInfoTitleDataAns(1, ask(getInfoTitleDataReq(3, 0, 1, "600000", 1, "", "")));
    ASSERT_TRUE(titles.INFOTITLE);
    EXPECT_EQ(titles.TITLENUM, 1);
    EXPECT_GE(titles.TOTALNUM, 1);
    EXPECT_TRUE(titles.INFOTITLE->front().theTitle.starts_with("浦发银行"));
    EXPECT_EQ(getSoftVerAns(1, ask(getSoftVerReq())).MINORVER, 56);
    EXPECT_FALSE(answers.answer(std::vector<std::uint8_t>{0x01, 0x12}));
}

}  // namespace
