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
    // Each page's offset is its first bar's index from the oldest bar: the pages join end to end.
    EXPECT_EQ(*first.FXTOFFSET - *second.FXTOFFSET, 280);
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

// Pages of 280 asked back from the newest bar, as the chart pages, until an empty page: every page
// starts at the offset that ends right before the page after it, and the pages together are the
// whole history from its first bar.
TEST_F(SimMarketAnswers, PagesBackThroughAWholeHistoryToItsStart) {
    const auto& s = market.market(0)[7];
    for (std::int32_t period : {0, 3, 4, 5}) {
        CombDataRequest r;
        r.setcode = s.setcode;
        r.flags = kCombBars;
        r.period = period;
        r.recNum = 5000;
        const std::vector<Analyse_Unit> whole = *getCombDataAns(1, ask(getCombDataReqEx(s.code, r))).FXT;
        ASSERT_LT(whole.size(), 5000u);
        EXPECT_EQ(*getCombDataAns(1, ask(getCombDataReqEx(s.code, r))).FXTOFFSET, 0);

        r.recNum = 280;
        std::vector<Analyse_Unit> held;
        std::int32_t oldestHeld = static_cast<std::int32_t>(whole.size());
        for (int page = 0; page < 100; ++page) {
            r.startxh = static_cast<std::int32_t>(held.size());
            const CombDataResult reply = getCombDataAns(1, ask(getCombDataReqEx(s.code, r)));
            if (!reply.FXT) {
                EXPECT_FALSE(reply.FXTOFFSET) << period;
                break;
            }
            ASSERT_TRUE(reply.FXTOFFSET) << period;
            EXPECT_EQ(oldestHeld - *reply.FXTOFFSET, static_cast<std::int32_t>(reply.FXT->size())) << period;
            oldestHeld = *reply.FXTOFFSET;
            held.insert(held.begin(), reply.FXT->begin(), reply.FXT->end());
        }
        EXPECT_EQ(oldestHeld, 0) << period;
        ASSERT_EQ(held.size(), whole.size()) << period;
        for (std::size_t k = 0; k < held.size(); ++k) {
            ASSERT_EQ(held[k].date, whole[k].date) << period << " " << k;
            ASSERT_EQ(held[k].time, whole[k].time) << period << " " << k;
            ASSERT_EQ(held[k].closep, whole[k].closep) << period << " " << k;
        }
    }
}

// Minute bars carry the minute of the day at which they end: the morning's first 5-minute bar 575
// (09:35), its last 690 (11:30), the afternoon's first 785 (13:05); 60-minute bars 630, 690, 840, 900.
TEST_F(SimMarketAnswers, MinuteBarsEndAtTheirMinuteOfTheDay) {
    const auto& s = market.market(1)[3];
    CombDataRequest r;
    r.setcode = s.setcode;
    r.flags = kCombBars;
    r.recNum = 1000;
    const std::int32_t yesterday = simbroker::previousTradingDay(20261214);
    const struct {
        std::int32_t period;
        std::vector<std::int32_t> yesterdaysTimes;  // the first ones
        std::vector<std::int32_t> todaysTimes;      // the last ones at 14:00, the newest still open
    } cases[] = {
        {0, {575, 580, 585}, {835, 840, 845}},
        {1, {585, 600, 615}, {825, 840, 855}},
        {3, {630, 690, 840, 900}, {690, 840, 900}},
    };
    for (const auto& c : cases) {
        r.period = c.period;
        const std::vector<Analyse_Unit> bars = *getCombDataAns(1, ask(getCombDataReqEx(s.code, r))).FXT;
        std::vector<std::int32_t> first, last;
        for (const Analyse_Unit& b : bars) {
            if (b.date == yesterday && first.size() < c.yesterdaysTimes.size()) {
                first.push_back(b.time);
            }
            if (b.date == 20261214) {
                last.push_back(b.time);
            }
        }
        EXPECT_EQ(first, c.yesterdaysTimes) << c.period;
        ASSERT_GE(last.size(), c.todaysTimes.size()) << c.period;
        last.erase(last.begin(), last.end() - static_cast<std::ptrdiff_t>(c.todaysTimes.size()));
        EXPECT_EQ(last, c.todaysTimes) << c.period;
    }
    // The 5-minute bars of a whole day: 575 to 690, then 785 to 900.
    r.period = 0;
    std::vector<std::int32_t> times;
    const std::vector<Analyse_Unit> day = *getCombDataAns(1, ask(getCombDataReqEx(s.code, r))).FXT;
    for (const Analyse_Unit& b : day) {
        if (b.date == yesterday) {
            times.push_back(b.time);
        }
    }
    ASSERT_EQ(times.size(), 48u);
    EXPECT_EQ(times[23], 690);
    EXPECT_EQ(times[24], 785);
    EXPECT_EQ(times.back(), 900);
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
