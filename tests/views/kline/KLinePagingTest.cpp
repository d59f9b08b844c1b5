// Paging back into older history, and the reloads after a period or adjustment change.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/views/kline/KLineTestBars.h"
#include "views/kline/KLineModel.h"
#include "views/kline/KLineRequests.h"

namespace {

using kline_test::dayBars;
using kline_test::RecordingPage;
using kline_test::snapshot;

constexpr float kWidth = 590, kHeight = 600;

// A chart holding `held` bars whose oldest sits at `theOffset` in the history, with a paging request
// out.
struct PagingChart {
    RecordingPage page;
    KLineModel chart{kWidth, kHeight};

    PagingChart(std::int32_t held, std::int32_t theOffset) {
        chart.setDelegate(&page);
        chart.setTheOffset(theOffset);
        chart.showAnalyse(dayBars(held, theOffset), snapshot());
        chart.askForOlderBars();
    }
};

struct PageCase {
    const char* name;
    std::int32_t theOffset;
    std::int32_t c;  // the reply's "FXTOFFSET"; -1: the reply carries none
    std::int32_t replyBars;
    MoreBarsResult result;
    std::int32_t newOffset;
    bool allData;
};

class PagingRule : public testing::TestWithParam<PageCase> {};

TEST_P(PagingRule, PutsOnlyTheAdjoiningPageInFront) {
    const PageCase& p = GetParam();
    PagingChart f(280, p.theOffset);
    ASSERT_TRUE(f.chart.moreFxtFlag());
    ASSERT_EQ(f.page.pagings, 1);
    const std::int32_t first = p.c < 0 ? 0 : p.c;
    const std::vector<Analyse_Unit> reply = dayBars(p.replyBars, first);
    const std::optional<std::int16_t> offset =
        p.c < 0 ? std::nullopt : std::optional<std::int16_t>(static_cast<std::int16_t>(p.c));
    EXPECT_EQ(f.chart.takeMoreBars(reply, offset), p.result) << p.name;
    EXPECT_EQ(f.chart.theOffset(), p.newOffset);
    EXPECT_EQ(f.chart.isAllData(), p.allData);
    EXPECT_FALSE(f.chart.moreFxtFlag());  // every outcome ends the paging state
    const std::int32_t held = 280 + (p.result == MoreBarsResult::Prepended ? p.replyBars : 0);
    EXPECT_EQ(f.chart.m_ReadNum(), held);
    ASSERT_EQ(f.chart.m_AnalyseData().size(), static_cast<std::size_t>(held));
    // The oldest bar held is the history's bar theOffset (its close is 10 + its index).
    EXPECT_FLOAT_EQ(f.chart.m_AnalyseData().front().closep, 10.0f + static_cast<float>(f.chart.theOffset()));
    EXPECT_EQ(f.chart.m_ZbData().size(), static_cast<std::size_t>(held));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PagingRule,
    testing::Values(PageCase{"full page", 720, 440, 280, MoreBarsResult::Prepended, 440, false},
                    PageCase{"last short page", 160, 0, 160, MoreBarsResult::Prepended, 0, true},
                    PageCase{"nothing older", 160, -1, 0, MoreBarsResult::AllLoaded, 160, true},
                    PageCase{"nothing older at 0", 0, 0, 0, MoreBarsResult::AllLoaded, 0, true},
                    PageCase{"overlapping page", 160, 100, 280, MoreBarsResult::Dropped, 160, true},
                    PageCase{"full gap, short page", 720, 440, 200, MoreBarsResult::Dropped, 720, true},
                    PageCase{"page with a gap", 720, 300, 280, MoreBarsResult::Dropped, 720, true}));

TEST(KLinePaging, AReplyForAnotherPeriodOrAdjustmentIsNotPutInFront) {
    struct Change {
        const char* name;
        void (*apply)(KLineModel&);
        std::size_t held;  // bars held after the change: another series' go at once
    };
    for (const Change& change : {
             Change{"period", [](KLineModel& c) { c.changePeriod(5); }, 0},
             Change{"adjustment", [](KLineModel& c) { c.changeFq(1); }, 0},
             Change{"reload", [](KLineModel& c) { c.resetForReload(); }, 0},
             Change{"time-out", [](KLineModel& c) { c.pagingTimedOut(); }, 280},
         }) {
        SCOPED_TRACE(change.name);
        PagingChart f(280, 720);
        change.apply(f.chart);
        EXPECT_FALSE(f.chart.moreFxtFlag());
        EXPECT_EQ(f.chart.takeMoreBars(dayBars(280, 440), std::int16_t{440}), MoreBarsResult::Stale);
        EXPECT_EQ(f.chart.m_AnalyseData().size(), change.held);
        EXPECT_EQ(f.chart.theOffset(), 720);
    }
    // Once the new period's bars are held, paging works for them.
    PagingChart f(280, 720);
    f.chart.changePeriod(5);
    f.chart.setTheOffset(500);
    f.chart.showAnalyse(dayBars(280, 500), snapshot());
    f.chart.askForOlderBars();
    EXPECT_EQ(f.chart.takeMoreBars(dayBars(280, 220), std::int16_t{220}), MoreBarsResult::Prepended);
}

TEST(KLinePaging, OnlyOneRequestIsOutAtATime) {
    PagingChart f(280, 720);
    f.chart.askForOlderBars();
    EXPECT_EQ(f.page.pagings, 1);
    f.chart.pagingTimedOut();
    f.chart.askForOlderBars();  // a time-out lets the user ask again
    EXPECT_EQ(f.page.pagings, 2);
}

TEST(KLinePaging, TheWindowKeepsItsBarsOrStaysAtTheNewest) {
    struct WindowCase {
        std::int32_t left, draw, cursor;
        std::int32_t newLeft, newDraw, newCursor;
    };
    // 100 bars held, 280 arrive.
    for (const WindowCase& w : {
             WindowCase{50, 50, 99, 330, 50, 379},  // at the newest bars: stays there
             WindowCase{30, 70, 99, 310, 70, 379},  // zoomed out at the newest bars
             WindowCase{20, 50, 25, 300, 50, 305},  // scrolled back: the same bars stay in view
         }) {
        PagingChart f(100, 380);
        f.chart.setWindow(w.left, w.draw);
        f.chart.setCursor(w.cursor);
        ASSERT_EQ(f.chart.takeMoreBars(dayBars(280, 100), std::int16_t{100}), MoreBarsResult::Prepended);
        EXPECT_EQ(f.chart.m_LeftNum(), w.newLeft);
        EXPECT_EQ(f.chart.m_DrawNum(), w.newDraw);
        EXPECT_EQ(f.chart.cursor(), w.newCursor);
        // Still the same bar: the history's bar 380 + the old cursor.
        EXPECT_FLOAT_EQ(f.chart.m_AnalyseData()[f.chart.cursor()].closep,
                        10.0f + 380 + static_cast<float>(w.cursor));
    }
}

// A server that answers like the quote server: pages of 280 counted back from the newest bar, each
// placed by the index of its first bar counted from the oldest.
struct History {
    std::vector<Analyse_Unit> bars;

    std::vector<Analyse_Unit> page(std::int32_t backFromNewest, std::int32_t count,
                                   std::int32_t& first) const {
        const std::int32_t end = std::max(static_cast<std::int32_t>(bars.size()) - backFromNewest, 0);
        first = std::max(end - count, 0);
        return {bars.begin() + first, bars.begin() + end};
    }
};

TEST(KLinePaging, PagesBackThroughAWholeHistoryToItsStart) {
    for (std::int32_t length : {1000, 840, 281, 280, 12}) {
        SCOPED_TRACE(length);
        History history{dayBars(length)};
        RecordingPage page;
        KLineModel chart(kWidth, kHeight);
        chart.setDelegate(&page);
        std::int32_t first = 0;
        std::vector<Analyse_Unit> bars = history.page(chart.m_ReadNum(), chart.m_PerReadNum(), first);
        chart.setTheOffset(first);
        chart.showAnalyse(bars, snapshot());
        for (std::int32_t round = 0; !chart.isAllData(); ++round) {
            ASSERT_LT(round, 10);
            chart.askForOlderBars();
            ASSERT_TRUE(chart.moreFxtFlag());
            bars = history.page(chart.m_ReadNum(), chart.m_PerReadNum(), first);
            const std::optional<std::int16_t> offset =
                bars.empty() ? std::nullopt : std::optional<std::int16_t>(static_cast<std::int16_t>(first));
            EXPECT_NE(chart.takeMoreBars(bars, offset), MoreBarsResult::Dropped);
        }
        EXPECT_EQ(chart.theOffset(), 0);
        ASSERT_EQ(chart.m_AnalyseData().size(), history.bars.size());
        for (std::size_t k = 0; k < history.bars.size(); ++k) {
            EXPECT_FLOAT_EQ(chart.m_AnalyseData()[k].closep, history.bars[k].closep);
        }
        EXPECT_EQ(chart.m_LeftNum() + chart.m_DrawNum(), length);  // still at the newest bars
    }
}

TEST(KLineReload, APeriodChangeDropsTheOldBarsAndWaitsForItsOwn) {
    RecordingPage page;
    KLineModel chart(kWidth, kHeight);
    chart.setDelegate(&page);
    chart.showAnalyse(dayBars(280), snapshot());
    chart.changePeriod(0);
    EXPECT_EQ(page.changes, 1);
    EXPECT_EQ(chart.periodIndex(), 0);
    EXPECT_TRUE(chart.waitingForBars());
    // The day bars are not this period's: nothing of them is drawn, scaled or named meanwhile.
    EXPECT_TRUE(chart.m_AnalyseData().empty());
    EXPECT_TRUE(chart.m_ZbData().empty());
    EXPECT_FALSE(chart.showsBars());
    EXPECT_EQ(chart.m_MaxVol(), 0);
    EXPECT_EQ(chart.m_MaxPrice(), 0);
    // The snapshot of the stock stays: the new period's bars come without one.
    EXPECT_EQ(chart.currInfo().gpcode, snapshot().gpcode);
    chart.askForOlderBars();  // nothing to page from
    EXPECT_EQ(page.pagings, 0);
    chart.showAnalyse(dayBars(120, 5), snapshot());
    EXPECT_FALSE(chart.waitingForBars());
    EXPECT_EQ(chart.m_ReadNum(), 120);
    EXPECT_EQ(chart.m_LeftNum(), 70);
    EXPECT_FLOAT_EQ(chart.m_AnalyseData().front().closep, 15);
}

TEST(KLineReload, AdjustmentAndIndicatorChangesOnlyActOnNewValues) {
    RecordingPage page;
    KLineModel chart(kWidth, kHeight);
    chart.setDelegate(&page);
    chart.showAnalyse(dayBars(60), snapshot());
    EXPECT_FALSE(chart.changeFq(0));  // already the mode: nothing sent
    EXPECT_FALSE(chart.changeFq(3));
    EXPECT_EQ(page.changes, 0);
    EXPECT_TRUE(chart.changeFq(2));
    EXPECT_EQ(page.changes, 1);
    EXPECT_EQ(chart.fqFlag(), 2);
    chart.changePeriod(7);
    chart.changePeriod(-1);
    EXPECT_EQ(page.changes, 1);
    EXPECT_FALSE(chart.changeZb(21));
    EXPECT_FALSE(chart.changeZb(-1));
    EXPECT_EQ(chart.zbIndex(), 0);
    chart.setFxtInfo(-1, 5);
    EXPECT_EQ(chart.periodIndex(), 4);
    EXPECT_EQ(chart.zbIndex(), 5);
}

TEST(KLineReload, ASecondLoadKeepsTheBarsHeldAndShowsTheNewestFifty) {
    KLineModel chart(kWidth, kHeight);
    chart.showAnalyse(dayBars(280), snapshot());
    chart.setWindow(10, 20);
    chart.calDataEx();
    SinHqInfo renewed = snapshot(13.0f);
    renewed.gpname = "新名";
    chart.showAnalyse(dayBars(5, 900), renewed);
    EXPECT_EQ(chart.m_ReadNum(), 280);
    EXPECT_FLOAT_EQ(chart.m_AnalyseData().front().closep, 10);
    EXPECT_EQ(chart.m_LeftNum(), 230);
    EXPECT_EQ(chart.m_DrawNum(), 50);
    EXPECT_EQ(chart.currInfo().gpname, "新名");
    EXPECT_FALSE(chart.isAllData());
}

}  // namespace

namespace {

TEST(KLineRequests, AskForTheChartsPeriodAdjustmentAndNextPage) {
    KLineModel chart(kWidth, kHeight);
    chart.setFxtInfo(2, -1);
    chart.changeFq(1);
    chart.showAnalyse(dayBars(280), snapshot());
    struct Case {
        FxtRequestIndex index;
        std::int32_t flags;
        std::int32_t wParam;
    };
    for (const Case& c :
         {Case{kFxtOpen, 13, 1}, Case{kFxtReload, 4, 1}, Case{kFxtOlder, 4, 1}, Case{kFxtRefresh, 9, 0}}) {
        const CombDataRequest r = fxtRequest(chart, c.index, 1, 17);
        EXPECT_EQ(r.flags, c.flags) << c.index;
        EXPECT_EQ(r.setcode, 1);
        EXPECT_EQ(r.period, 2);
        EXPECT_EQ(r.mulNum, 1);
        EXPECT_EQ(r.startxh, 280);  // the next page starts 280 bars back from the newest
        EXPECT_EQ(r.recNum, 280);
        EXPECT_EQ(r.tickStartx, -1);
        EXPECT_EQ(r.tickWantnum, 17);
        EXPECT_EQ(r.wParam, c.wParam);
        EXPECT_EQ(r.lParam, 0);
    }
    chart.changePeriod(6);  // a period change asks from the newest bar again
    EXPECT_EQ(fxtRequest(chart, kFxtReload, 1, 0).startxh, 0);
    EXPECT_EQ(fxtRequest(chart, kFxtReload, 1, 0).period, 6);
}

}  // namespace
