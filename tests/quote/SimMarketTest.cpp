// The simulated market's answers, read back with the client's parsers.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "QuoteFixtures.h"
#include "quote/HqF10News.h"
#include "quote/HqSnapshot.h"
#include "quote/HqStartup.h"
#include "quote/HqStockPage.h"
#include "quote/TradingClock.h"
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

// Every index the menus and the status bar open answers a code list with its own code, a price and a
// turnover, as an index.
TEST_F(SimMarketAnswers, EveryIndexOfTheMenusAndTheStatusBarIsServed) {
    const std::string codes[] = {"1000010", "1999999", "1999998", "1999997", "0399004", "0399001",
                                 "0399002", "0399003", "0399006", "0399005", "0399300"};
    std::string text;
    for (const std::string& c : codes) {
        text += c;
    }
    std::vector<SinHqInfo> list;
    getCombHQAns(list, ask(getCombHQReq(text, std::size(codes))));
    ASSERT_EQ(list.size(), std::size(codes));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const SinHqInfo& hq = list[i];
        SCOPED_TRACE(codes[i]);
        EXPECT_EQ(std::to_string(hq.setcode) + hq.gpcode, codes[i]);
        EXPECT_FALSE(hq.gpname.empty());
        EXPECT_EQ(hq.zsflag, 1);
        EXPECT_GT(hq.nowP, 0);
        EXPECT_GT(hq.amount, 0);
        EXPECT_EQ(hq.exchange, 0.0f);
    }
    EXPECT_EQ(list[1].gpname, "上证指数");
    EXPECT_EQ(list[4].gpname, "深证100");
}

// A market's A-share and B-share indices together turn over at most its composite, the B shares far
// less than the A shares: today and on every day of the history.
TEST_F(SimMarketAnswers, IndexTurnoversAgreeWithTheirComposite) {
    struct Family {
        int setcode;
        const char *whole, *a, *b;
    };
    for (const Family& f :
         {Family{1, "999999", "999998", "999997"}, Family{0, "399001", "399002", "399003"}}) {
        SCOPED_TRACE(f.whole);
        // Turnover by date, today's from the snapshot.
        std::vector<std::map<std::int32_t, double>> amounts;
        for (const char* code : {f.whole, f.a, f.b}) {
            CombDataRequest r;
            r.setcode = f.setcode;
            r.flags = kCombSnapshot | kCombBars;
            r.recNum = 300;
            const CombDataResult res = getCombDataAns(1, ask(getCombDataReqEx(code, r)));
            ASSERT_TRUE(res.GGHQ && res.FXT);
            ASSERT_EQ(res.FXT->size(), 300u);
            auto& byDate = amounts.emplace_back();
            for (const Analyse_Unit& bar : *res.FXT) {
                byDate[bar.date] = bar.amount;
            }
            ASSERT_EQ(byDate.rbegin()->first, clock.date);
            byDate[clock.date] = res.GGHQ->amount;
        }
        for (const auto& [date, whole] : amounts[0]) {
            SCOPED_TRACE(date);
            ASSERT_TRUE(amounts[1].count(date) && amounts[2].count(date));
            const double a = amounts[1][date], b = amounts[2][date];
            EXPECT_GT(b, 0);
            EXPECT_LE(a + b, whole);
            EXPECT_LT(b * 10, a);
        }
    }
}

// An index turns over less than the whole market it draws from, a board's index less than its
// market's composite, 沪深300 less than both composites together; and a list shows an index with no
// share capital (the stock page's snapshot carries its average level in that place). At several
// times of the day, for a few seeds.
TEST(SimMarketIndices, TurnoversFollowTheSharesTheyDrawFromAndNoShareCapital) {
    for (const std::uint64_t seed : {1u, 2u, 7u}) {
        for (const std::int32_t time : {93500, 100000, 113000, 140000, 150000}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(time));
            const SimClock clock{20261214, time};
            SimMarket market(seed, [clock] { return clock; });
            simbroker::QuoteAnswers answers(market);
            const std::string codes[] = {"1999999", "0399001", "0399005", "0399006", "0399300"};
            std::string text;
            for (const std::string& c : codes) {
                text += c;
            }
            std::vector<SinHqInfo> list;
            getCombHQAns(list, packetOf(answers.answer(getCombHQReq(text, std::size(codes))).value()));
            ASSERT_EQ(list.size(), std::size(codes));
            std::map<std::string, double> amount;
            for (const SinHqInfo& hq : list) {
                SCOPED_TRACE(hq.gpcode);
                amount[hq.gpcode] = hq.amount;
                EXPECT_GT(hq.amount, 0);
                EXPECT_EQ(hq.J_zgb, 0.0f);
                EXPECT_EQ(hq.ActiveCapital, 0.0f);
                EXPECT_EQ(hq.J_zsz, 0.0f);
            }
            // Everything a market's codes (shares, funds, bonds) traded today.
            double total[2] = {0, 0};
            for (int m : {0, 1}) {
                for (const auto& s : market.market(m)) {
                    if (!s.index) {
                        total[m] += market.quote(s).amount;
                    }
                }
            }
            EXPECT_LT(amount["999999"], total[1]);
            EXPECT_LT(amount["399001"], total[0]);
            EXPECT_LT(amount["399005"], amount["399001"]);
            EXPECT_LT(amount["399006"], amount["399001"]);
            EXPECT_LT(amount["399005"] + amount["399006"], amount["399001"]);
            EXPECT_LT(amount["399300"], amount["999999"] + amount["399001"]);
            EXPECT_LT(amount["399300"], total[0] + total[1]);
        }
    }
}

TEST_F(SimMarketAnswers, DomainPagesSortedByTheRequestedColumn) {
    struct {
        int column, order;
        float SinHqInfo::*field;
    } cases[] = {{14, 1, &SinHqInfo::zaf},   {14, 2, &SinHqInfo::zaf},   {6, 1, &SinHqInfo::nowP},
                 {2, 2, &SinHqInfo::closeP}, {9, 1, &SinHqInfo::volume}, {36, 1, &SinHqInfo::exchange}};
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

// An adjustment scales prices, never volumes: each bar's volume is the same in every mode, days and
// minutes, before the split and after it.
TEST_F(SimMarketAnswers, AdjustmentLeavesTheVolumesAsTraded) {
    const auto& s = splitStock();
    for (const std::int32_t period : {0, 4}) {
        SCOPED_TRACE(period);
        CombDataRequest r;
        r.setcode = s.setcode;
        r.flags = kCombBars;
        r.period = period;
        r.recNum = 600;
        std::vector<std::vector<Analyse_Unit>> byAdjust;
        for (int adjust : {0, 1, 2}) {
            r.wParam = adjust;
            byAdjust.push_back(*getCombDataAns(1, ask(getCombDataReqEx(s.code, r))).FXT);
        }
        ASSERT_FALSE(byAdjust[0].empty());
        for (std::size_t i = 0; i < byAdjust[0].size(); ++i) {
            const float traded = byAdjust[0][i].volumn;
            ASSERT_EQ(byAdjust[1].at(i).volumn, traded) << "forward, bar " << i;
            ASSERT_EQ(byAdjust[2].at(i).volumn, traded) << "backward, bar " << i;
        }
    }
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

// Minute bars carry the minute of the day at which they end, the break skipped: the morning's first
// 5-minute bar 575 (09:35), its last 780, the afternoon's first 785 (13:05); 60-minute bars 630, 780,
// 840, 900.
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
        {3, {630, 780, 840, 900}, {780, 840, 900}},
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
    // The 5-minute bars of a whole day: 575 to 685, 780, then 785 to 900.
    r.period = 0;
    std::vector<std::int32_t> times;
    const std::vector<Analyse_Unit> day = *getCombDataAns(1, ask(getCombDataReqEx(s.code, r))).FXT;
    for (const Analyse_Unit& b : day) {
        if (b.date == yesterday) {
            times.push_back(b.time);
        }
    }
    ASSERT_EQ(times.size(), 48u);
    EXPECT_EQ(times[22], 685);
    EXPECT_EQ(times[23], 780);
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

// The whole share market at 14:00, both markets, a page at a time (a page holds what a reply can carry).
std::vector<SinHqInfo> allShares(simbroker::QuoteAnswers& answers) {
    std::vector<SinHqInfo> all;
    for (;;) {
        std::vector<SinHqInfo> page;
        std::int16_t total = 0;
        auto body =
            answers.answer(getMultiCurrStockDataReqEx(10, 0, static_cast<std::int16_t>(all.size()), 1000, 0));
        getMultiCurrStockDataAsn(page, &total, packetOf(*body));
        all.insert(all.end(), page.begin(), page.end());
        if (page.empty() || all.size() >= static_cast<std::size_t>(total)) {
            break;
        }
    }
    return all;
}

// Capital and market value count 万 shares and 万 yuan: from 0.1亿 to 1000亿 shares, the tradable part
// at most the total, so that the turnover rate is that of a traded stock.
TEST_F(SimMarketAnswers, CapitalInTenThousandsGivesAPlausibleTurnover) {
    const std::vector<SinHqInfo> all = allShares(answers);
    ASSERT_GT(all.size(), 2000u);
    for (const SinHqInfo& hq : all) {
        SCOPED_TRACE(hq.gpcode);
        ASSERT_EQ(hq.zsflag, 0);
        EXPECT_GE(hq.J_zgb, 1e3f);
        EXPECT_LT(hq.J_zgb, 1e7f);
        EXPECT_GT(hq.ActiveCapital, 0.0f);
        EXPECT_LE(hq.ActiveCapital, hq.J_zgb);
        EXPECT_GT(hq.exchange, 0.01f);
        EXPECT_LT(hq.exchange, 15.0f);
        EXPECT_NEAR(hq.J_zsz, hq.J_zgb * hq.nowP, hq.J_zsz * 1e-5);
        EXPECT_GT(hq.J_syl, 2.0f);
        EXPECT_LT(hq.J_syl, 200.0f);
    }
}

// Today's bars of every period hold the snapshot's day: a stock's bars count shares (the snapshot
// lots), an index's minute bars its turnover in hundreds and its day bar the snapshot's volume.
TEST_F(SimMarketAnswers, TodaysBarsHoldTheSnapshotsDay) {
    const simbroker::SimStock* stock = market.find(1, "600000");
    const simbroker::SimStock* index = market.find(1, "999999");
    for (const simbroker::SimStock* s : {stock, index}) {
        for (std::int32_t period : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(s->code + " period " + std::to_string(period));
            CombDataRequest r;
            r.setcode = s->setcode;
            r.flags = kCombSnapshot | kCombMinutes | kCombBars;
            r.period = period;
            r.recNum = 2000;
            const CombDataResult res = getCombDataAns(1, ask(getCombDataReqEx(s->code, r)));
            ASSERT_TRUE(res.GGHQ && res.ZST && res.FXT);
            const SinHqInfo& hq = *res.GGHQ;
            double volume = 0, amount = 0, minuteTurnover = 0;
            std::vector<std::int32_t> todays;
            for (const Analyse_Unit& b : *res.FXT) {
                if (b.date == clock.date) {
                    volume += b.volumn;
                    amount += b.amount;
                    todays.push_back(b.volumn);
                }
            }
            for (const Minute_Unit& m : *res.ZST) {
                minuteTurnover += m.nowvol;
            }
            const double expected = s == stock ? hq.volume * 100.0 : period == 4 ? hq.volume : minuteTurnover;
            EXPECT_NEAR(volume, expected, expected * 1e-7);  // the snapshot's volume is a float
            EXPECT_NEAR(amount, hq.amount, hq.amount * 1e-5);
            if (s == index) {
                EXPECT_NEAR(minuteTurnover * 100, hq.amount, hq.amount * 1e-5);
            }
            // Yesterday's whole day is of the order of today's at the same pace.
            const auto yesterday = std::find_if(res.FXT->rbegin(), res.FXT->rend(),
                                                [&](const Analyse_Unit& b) { return b.date < clock.date; });
            ASSERT_NE(yesterday, res.FXT->rend());
            double yesterdays = 0;
            for (auto b = yesterday; b != res.FXT->rend() && b->date == yesterday->date; ++b) {
                yesterdays += b->volumn;
            }
            const double pace = expected * 240 / static_cast<double>(res.ZST->size());
            EXPECT_GT(yesterdays, pace / 4);
            EXPECT_LT(yesterdays, pace * 4);
            // The newest bar, still open, is no giant beside today's others.
            if (todays.size() > 2) {
                double others = 0;
                for (std::size_t i = 0; i + 1 < todays.size(); ++i) {
                    others += todays[i];
                }
                EXPECT_LT(todays.back(), 5 * others / static_cast<double>(todays.size() - 1));
            }
        }
    }
}

// One history behind all periods: a day's minute bars open at its open, close at its close, stay
// within its high and low and add up to its volume and amount; weeks and months are made of days;
// today opens near yesterday's close.
TEST_F(SimMarketAnswers, EveryPeriodIsMadeOfTheSameDays) {
    const auto& s = splitStock();
    CombDataRequest r;
    r.setcode = s.setcode;
    r.flags = kCombSnapshot | kCombBars;
    r.recNum = 2000;
    auto barsOf = [&](std::int32_t period) {
        r.period = period;
        return *getCombDataAns(1, ask(getCombDataReqEx(s.code, r))).FXT;
    };
    const std::vector<Analyse_Unit> days = barsOf(4);
    auto dayOf = [&](std::int32_t date) {
        return *std::find_if(days.begin(), days.end(), [&](const Analyse_Unit& d) { return d.date == date; });
    };
    auto expectMadeOf = [](const Analyse_Unit& whole, const std::vector<Analyse_Unit>& parts) {
        ASSERT_FALSE(parts.empty());
        EXPECT_EQ(whole.openp, parts.front().openp);
        EXPECT_EQ(whole.closep, parts.back().closep);
        float high = parts.front().highp, low = parts.front().lowp;
        double volume = 0, amount = 0;
        for (const Analyse_Unit& p : parts) {
            high = std::max(high, p.highp);
            low = std::min(low, p.lowp);
            volume += p.volumn;
            amount += p.amount;
        }
        EXPECT_EQ(whole.highp, high);
        EXPECT_EQ(whole.lowp, low);
        EXPECT_DOUBLE_EQ(whole.volumn, volume);
        EXPECT_NEAR(whole.amount, amount, amount * 1e-5);
    };
    for (std::int32_t period : {0, 1, 2, 3}) {
        std::map<std::int32_t, std::vector<Analyse_Unit>> byDate;
        for (const Analyse_Unit& b : barsOf(period)) {
            byDate[b.date].push_back(b);
        }
        EXPECT_EQ(byDate.size(), 5u);
        for (const auto& [date, bars] : byDate) {
            SCOPED_TRACE("period " + std::to_string(period) + " date " + std::to_string(date));
            expectMadeOf(dayOf(date), bars);
        }
    }
    for (std::int32_t period : {5, 6}) {
        std::size_t next = 0;
        for (const Analyse_Unit& group : barsOf(period)) {
            std::vector<Analyse_Unit> parts;
            while (next < days.size() && days[next].date <= group.date) {
                parts.push_back(days[next++]);
            }
            SCOPED_TRACE("period " + std::to_string(period) + " date " + std::to_string(group.date));
            expectMadeOf(group, parts);
        }
        EXPECT_EQ(next, days.size());
    }
    const CombDataResult today = getCombDataAns(1, ask(getCombDataReqEx(s.code, r)));
    EXPECT_EQ(days[days.size() - 2].closep, today.GGHQ->closeP);
    EXPECT_NEAR(days.back().openp, today.GGHQ->closeP, today.GGHQ->closeP * 0.011);
}

// Minutes and ticks carry the minute of the day at which they start (570 is 09:30, the afternoon
// starts at 780), the newest never after the clock; so the minute the chart adds by itself at the
// next clock minute has the label the server gives that minute.
TEST_F(SimMarketAnswers, MinutesAreLabelledByTheirStart) {
    const TradingClock trading;
    const struct {
        std::int32_t time;
        std::size_t count;
        std::int16_t newest;
    } cases[] = {{93020, 1, 570},    {100059, 31, 600},  {113000, 120, 689},
                 {130000, 121, 780}, {140000, 181, 840}, {153000, 240, 899}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        clock.time = c.time;
        CombDataRequest r;
        r.setcode = 1;
        r.flags = kCombMinutes | kCombTicks;
        r.tickWantnum = 5000;
        const CombDataResult res = getCombDataAns(1, ask(getCombDataReqEx("600000", r)));
        ASSERT_TRUE(res.ZST && res.TICK);
        ASSERT_EQ(res.ZST->size(), c.count);
        for (std::size_t i = 0; i < res.ZST->size(); ++i) {
            ASSERT_EQ((*res.ZST)[i].minute, i < 120 ? 570 + i : 780 + (i - 120)) << i;
        }
        EXPECT_EQ(res.ZST->back().minute, c.newest);
        EXPECT_LE(res.ZST->back().minute, c.time / 10000 * 60 + c.time / 100 % 100);
        EXPECT_EQ(res.TICK->front().minute, 570);
        EXPECT_EQ(res.TICK->back().minute, c.newest);
        // The next clock minute, as the chart extends itself and as the server answers.
        const std::int32_t nextMinute = c.time / 10000 * 60 + c.time / 100 % 100 + 1;
        if (c.count < 240 && c.count != 120) {
            const std::int32_t added =
                trading.getMinuteFromFZ(trading.getRuvMinute(nextMinute / 60, nextMinute % 60) - 1, 1) - 1;
            clock.time = nextMinute / 60 * 10000 + nextMinute % 60 * 100;
            const CombDataResult next = getCombDataAns(1, ask(getCombDataReqEx("600000", r)));
            ASSERT_EQ(next.ZST->size(), c.count + 1);
            EXPECT_EQ(next.ZST->back().minute, added);
            EXPECT_GT(next.ZST->back().minute, res.ZST->back().minute);
        }
    }
}

// A bar's amount over its shares is a price the bar traded at, in every period and adjustment.
TEST_F(SimMarketAnswers, BarAmountsAgreeWithTheirVolumes) {
    for (const simbroker::SimStock* s : {&splitStock(), market.find(0, "000001")}) {
        for (std::int32_t period = 0; period <= 6; ++period) {
            for (std::int32_t adjust : {0, 1, 2}) {
                SCOPED_TRACE(s->code + " period " + std::to_string(period) + " adjust " +
                             std::to_string(adjust));
                CombDataRequest r;
                r.setcode = s->setcode;
                r.flags = kCombBars;
                r.period = period;
                r.recNum = 2000;
                r.wParam = adjust;
                const auto bars = *getCombDataAns(1, ask(getCombDataReqEx(s->code, r))).FXT;
                for (const Analyse_Unit& b : bars) {
                    ASSERT_GT(b.volumn, 0) << b.date;
                    const double price = b.amount / b.volumn;
                    ASSERT_GE(price, b.lowp * (1 - 1e-4)) << b.date << " " << b.time;
                    ASSERT_LE(price, b.highp * (1 + 1e-4)) << b.date << " " << b.time;
                }
            }
        }
    }
}

// An index row's first bid and ask volumes count the rising and falling shares of its market; its
// minutes count turnover in hundreds.
TEST_F(SimMarketAnswers, IndexRowsCountRisingAndFallingShares) {
    std::map<int, std::pair<int, int>> counted;  // by market
    for (const SinHqInfo& hq : allShares(answers)) {
        counted[hq.setcode].first += hq.zaf > 0;
        counted[hq.setcode].second += hq.zaf < 0;
    }
    std::vector<SinHqInfo> list;
    getCombHQAns(list, ask(getCombHQReq("199999903990010399300", 3)));
    ASSERT_EQ(list.size(), 3u);
    const std::pair<int, int> expected[] = {
        counted[1], counted[0], {counted[0].first + counted[1].first, counted[0].second + counted[1].second}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].gpcode);
        ASSERT_FALSE(list[i].buyV.empty());
        ASSERT_FALSE(list[i].sellV.empty());
        EXPECT_GT(expected[i].first, 0);
        EXPECT_GT(expected[i].second, 0);
        EXPECT_EQ(list[i].buyV[0], std::to_string(expected[i].first));
        EXPECT_EQ(list[i].sellV[0], std::to_string(expected[i].second));
    }
    // The minute chart's own average line for an index reads the snapshot's total capital.
    CombDataRequest r;
    r.setcode = 1;
    r.flags = kCombSnapshot | kCombMinutes;
    const CombDataResult res = getCombDataAns(1, ask(getCombDataReqEx("999999", r)));
    EXPECT_FLOAT_EQ(res.GGHQ->J_zgb, res.ZST->back().average);
    EXPECT_GT(res.ZST->back().average, res.GGHQ->minP);
    EXPECT_LT(res.ZST->back().average, res.GGHQ->maxP);
}

// A code list answers one row per code in its order; a code the market does not know keeps its place
// with a blank code, which the quote list shows as an unknown code.
TEST_F(SimMarketAnswers, UnknownCodesKeepTheirPlaceWithABlankCode) {
    std::vector<SinHqInfo> list;
    getCombHQAns(list, ask(getCombHQReq("1600000099999910000010000001", 4)));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].gpcode, "600000");
    EXPECT_EQ(list[1].gpcode, "");
    EXPECT_EQ(list[1].nowP, 0.0f);
    EXPECT_EQ(list[2].gpcode, "");
    EXPECT_EQ(list[3].gpcode, "000001");
    EXPECT_EQ(list[3].setcode, 0);
}

}  // namespace
