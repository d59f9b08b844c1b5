// The chart on its own quote connection against the simulated broker on loopback, with a small host
// (the main view's delegate) and the application clock on a hand-driven time: loading a stock,
// period and adjustment changes, paging back to the start of the history, the live update of the
// newest bar, and a paging request that gets no answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "net/PlatformNetTransport.h"
#include "platform/ui/Alert.h"
#include "quote/EGetData.h"
#include "tests/support/RunMainLoop.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/views/base/FakeAppClock.h"
#include "tests/views/base/QuietMainView.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/QuoteListener.h"
#include "tools/simbroker/SimMarket.h"
#include "views/kline/DataFxtComponent.h"
#include "views/kline/KLinePeriod.h"

namespace {

constexpr std::int32_t kToday = 20261214;  // a Monday

// The local moment of a date and a time of day.
AppClock::TimePoint localMoment(std::int32_t date, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = date / 10000 - 1900;
    tm.tm_mon = date / 100 % 100 - 1;
    tm.tm_mday = date % 100;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// The broker's one quote site.
class LoopbackSite : public QuoteDataDelegate {
public:
    bool IsNetWorkOk() override { return true; }
    bool GetHqLoginSite(bool, TradeSiteAddress& site) override {
        site = {"127.0.0.1", port};
        return true;
    }
    std::int32_t port = 0;
};

// The main view as far as the chart asks it.
class Host : public QuietMainView {
public:
    std::int32_t getHQCurrFunc() override { return 6001; }
    std::int32_t getTradeCurrFunc() override { return -1; }
    void getHQProcess(const std::string& gpcode, std::int32_t setcode, std::int32_t typeID, std::int32_t one,
                      std::int32_t two) override {
        functions.push_back(gpcode + " " + std::to_string(setcode) + " " + std::to_string(typeID) + " " +
                            std::to_string(one) + " " + std::to_string(two));
    }
    std::vector<std::string> functions;
};

// The fields of a 4617 request as the broker received it.
struct StockPageAsk {
    std::int32_t setcode, period, startxh, recNum, flags, tickWantnum, wParam;
    std::string code;
};

StockPageAsk decode(const simbroker::QuoteRequestRecord& r) {
    auto u16 = [&r](std::size_t at) {
        return static_cast<std::int32_t>(r.payload[at] | r.payload[at + 1] << 8);
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    return {u16(2),
            u16(10),
            u16(14),
            u16(16),
            u32(18),
            u16(24),
            r.payload.size() >= 34 ? u32(26) : -1,
            std::string(r.payload.begin() + 4, r.payload.begin() + 10)};
}

ui::KeyEvent key(int code) {
    ui::KeyEvent e;
    e.keyCode = code;
    return e;
}

class KLinePage : public ::testing::Test {
protected:
    void SetUp() override {
        listener.setResponder(simbroker::marketResponder(market));
        std::string error;
        ASSERT_TRUE(listener.start({}, error)) << error;
        site.port = listener.port();
        hub.g_pEComm()->mygetDataDelegate = &site;
        // The connection's own time-out stays out of reach: only the chart's clock ends a request.
        hub.g_pEComm()->njobtimeout = 600;
        chart = std::make_unique<DataFxtComponent>(ui::Rect{0, 0, 800, 600}, hub, clock);
        chart->setOperProcessDelegate(&host);
        chart->setTickCount(11);
        chart->setReplyObserver([this](FxtRequestIndex index, const CombDataResult& reply) {
            observed.push_back(
                {index, reply.GGHQ ? reply.GGHQ->gpcode : "", reply.TICK ? reply.TICK->size() : 0});
        });
    }
    void TearDown() override { chart.reset(); }

    // Runs the main loop until every request of the chart is answered.
    void settle() {
        ASSERT_TRUE(runMainLoopUntil([this] { return chart->waitingQuoteRequests() == 0; }, 120));
    }
    // The broker's time of day, and the application clock at a local date and time.
    void setMarketTime(int hour, int minute) { marketTime = hour * 10000 + minute * 100; }
    void setClock(std::int32_t date, int hour, int minute) {
        clock.advance(std::chrono::duration<double>(localMoment(date, hour, minute) - clock.now()).count());
    }
    void setTime(int hour, int minute) {
        setMarketTime(hour, minute);
        setClock(kToday, hour, minute);
    }
    std::vector<StockPageAsk> asks() const {
        std::vector<StockPageAsk> out;
        for (const auto& r : listener.requests()) {
            if (r.command == 4617) {
                out.push_back(decode(r));
            }
        }
        return out;
    }
    const simbroker::SimStock& plainStock() const { return market.market(0)[7]; }
    const simbroker::SimStock& splitStock() const {
        for (const auto& s : market.market(1)) {
            if (s.splitFactor != 1) {
                return s;
            }
        }
        return market.market(1)[0];
    }
    std::vector<simbroker::SimBar> brokerBars(const simbroker::SimStock& s, int period,
                                              int adjust = 0) const {
        return market.bars(s, period, 1, adjust);
    }
    // The chart holds exactly the broker's newest `count` bars.
    void expectNewestBars(const std::vector<simbroker::SimBar>& broker, std::size_t count, const char* what) {
        const auto& held = chart->model().m_AnalyseData();
        ASSERT_EQ(held.size(), count) << what;
        ASSERT_GE(broker.size(), count) << what;
        for (std::size_t k = 0; k < count; ++k) {
            const simbroker::SimBar& b = broker[broker.size() - count + k];
            ASSERT_EQ(held[k].date, b.date) << what << " bar " << k;
            ASSERT_EQ(held[k].time, b.time) << what << " bar " << k;
            ASSERT_EQ(held[k].closep, b.close) << what << " bar " << k;
        }
    }

    std::atomic<std::int32_t> marketTime{100000};
    simbroker::SimMarket market{5, [this] { return simbroker::SimClock{kToday, marketTime.load()}; }};
    simbroker::QuoteListener listener;
    LoopbackSite site;
    PlatformNetTransport transport;
    EGetData hub{std::make_unique<EComm>(transport, true, 0.05), nullptr};
    FakeAppClock clock{localMoment(kToday, 10, 0)};
    Host host;
    std::unique_ptr<DataFxtComponent> chart;
    struct Observed {
        FxtRequestIndex index;
        std::string code;
        std::size_t ticks;
    };
    std::vector<Observed> observed;
};

TEST_F(KLinePage, OpeningAStockShowsItsNewestFiftyOfTwoHundredEightyDayBars) {
    const auto& s = plainStock();
    chart->loadStock(s.code, s.setcode);
    settle();
    const auto sent = asks();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, s.code);
    EXPECT_EQ(sent[0].setcode, s.setcode);
    EXPECT_EQ(sent[0].flags, 13);
    EXPECT_EQ(sent[0].period, kDayPeriod);
    EXPECT_EQ(sent[0].startxh, 0);
    EXPECT_EQ(sent[0].recNum, 280);
    EXPECT_EQ(sent[0].tickWantnum, 11);
    EXPECT_EQ(sent[0].wParam, 0);

    const KLineModel& m = chart->model();
    const auto broker = brokerBars(s, kDayPeriod);
    expectNewestBars(broker, 280, "load");
    EXPECT_EQ(m.m_LeftNum(), 230);
    EXPECT_EQ(m.m_DrawNum(), 50);
    EXPECT_EQ(m.cursor(), 279);
    EXPECT_EQ(m.theOffset(), static_cast<std::int32_t>(broker.size()) - 280);
    EXPECT_EQ(m.currInfo().gpcode, s.code);
    ui::recordDrawing(*chart);
    EXPECT_EQ(chart->nameField().stringValue(), s.name + "(日线)");
    // The host hears of the snapshot and the ticks.
    ASSERT_EQ(observed.size(), 1u);
    EXPECT_EQ(observed[0].index, kFxtOpen);
    EXPECT_EQ(observed[0].code, s.code);
    EXPECT_EQ(observed[0].ticks, 11u);

    // A double click in the axis strip asks the main view to switch to the minute chart.
    ui::MouseEvent e;
    e.locationInWindow = {775, 300};
    e.clickCount = 2;
    chart->mouseUp(e);
    EXPECT_EQ(host.functions, std::vector<std::string>{" -1 6010 -1 -1"});
}

TEST_F(KLinePage, OnlyTheNewestOfQuickLoadsIsShown) {
    const auto& first = plainStock();
    const auto& second = market.market(1)[12];
    chart->loadStock(first.code, first.setcode);
    chart->loadStock(second.code, second.setcode);
    settle();
    EXPECT_EQ(asks().back().code, second.code);
    EXPECT_EQ(chart->model().currInfo().gpcode, second.code);
    expectNewestBars(brokerBars(second, kDayPeriod), 280, "second stock");
    ASSERT_EQ(observed.size(), 1u);
    EXPECT_EQ(observed[0].code, second.code);
}

TEST_F(KLinePage, PeriodAndAdjustmentChangesReloadWithTheNewParameters) {
    ui::ScriptedAlertPresenter alerts;
    ui::installAlertPresenter(&alerts);
    const auto& s = splitStock();
    ASSERT_NE(s.splitFactor, 1);
    chart->loadStock(s.code, s.setcode);
    settle();

    // A period key, then (keys wait for the bars, the pop-up does not) the month from the pop-up: the
    // first reply, overtaken, never lands in the month chart.
    chart->dealKeyBoardEvent(key(ui::key::RightBracket));
    chart->dealKeyBoardEvent(key(ui::key::RightBracket));
    chart->periodClickAction(kMonthPeriod);
    EXPECT_TRUE(chart->model().waitingForBars());
    settle();
    auto sent = asks();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].flags, 4);
    EXPECT_EQ(sent[1].period, kWeekPeriod);
    EXPECT_EQ(sent[2].period, kMonthPeriod);
    EXPECT_EQ(sent[2].startxh, 0);
    EXPECT_EQ(chart->model().periodIndex(), kMonthPeriod);
    const auto months = brokerBars(s, kMonthPeriod);
    expectNewestBars(months, std::min<std::size_t>(months.size(), 280), "months");
    // The snapshot of the load stays.
    EXPECT_EQ(chart->model().currInfo().gpcode, s.code);

    // The adjustments: each one's bars, the backward one with its warning.
    for (std::int32_t fq : {1, 2, 0}) {
        chart->fqClickAction(fq);
        settle();
        sent = asks();
        EXPECT_EQ(sent.back().flags, 4);
        EXPECT_EQ(sent.back().wParam, fq);
        const auto adjusted = brokerBars(s, kMonthPeriod, fq);
        expectNewestBars(adjusted, std::min<std::size_t>(adjusted.size(), 280), "adjusted");
    }
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].message, DataFxtComponent::kBackwardAlert);
    ui::installAlertPresenter(nullptr);
}

// Zooming out near the oldest bar held pages back, 280 bars at a time, until the start of the history:
// every page joins the bars held, and at the end the chart holds the broker's whole history.
TEST_F(KLinePage, PagesBackThroughTheWholeHistoryToItsStart) {
    const auto& s = plainStock();
    chart->loadStock(s.code, s.setcode);
    settle();
    const auto broker = brokerBars(s, kDayPeriod);
    ASSERT_GT(broker.size(), 560u);
    ASSERT_LT(broker.size(), 840u);
    const KLineModel& m = chart->model();
    std::size_t pages = 0;
    for (int press = 0; press < 200 && !m.isAllData(); ++press) {
        const std::int32_t held = m.m_ReadNum();
        chart->dealKeyBoardEvent(key(ui::key::DownArrow));
        settle();
        EXPECT_FALSE(m.moreFxtFlag());
        if (asks().size() > pages + 1) {
            pages = asks().size() - 1;
            // Older bars: bars only, starting where the bars held end, counted back from the newest.
            EXPECT_EQ(asks().back().flags, 4);
            EXPECT_EQ(asks().back().startxh, held);
            EXPECT_EQ(asks().back().recNum, 280);
        }
        // The window never leaves the bars held.
        ASSERT_LE(m.m_LeftNum() + m.m_DrawNum(), m.m_ReadNum());
    }
    EXPECT_TRUE(m.isAllData());
    EXPECT_EQ(pages, 2u);
    EXPECT_EQ(m.theOffset(), 0);
    expectNewestBars(broker, broker.size(), "whole history");

    // The left arrow still asks at the edge: an empty page changes nothing.
    chart->model().setWindow(31, 50);
    chart->model().calDataEx();
    chart->dealKeyBoardEvent(key(ui::key::LeftArrow));
    chart->model().setCursor(31);
    chart->dealKeyBoardEvent(key(ui::key::LeftArrow));
    EXPECT_EQ(m.m_LeftNum(), 30);
    settle();
    EXPECT_EQ(asks().back().startxh, static_cast<std::int32_t>(broker.size()));
    EXPECT_FALSE(m.moreFxtFlag());
    expectNewestBars(broker, broker.size(), "after the empty page");
}

// A paging request that the broker never answers ends on the application clock after the quote
// time-out; the keys move the window again and the next paging request goes out.
TEST_F(KLinePage, PagingWithoutAnAnswerEndsAfterTheQuoteTimeOut) {
    const auto& s = plainStock();
    chart->loadStock(s.code, s.setcode);
    settle();
    chart->model().setWindow(35, 50);
    chart->model().calDataEx();
    listener.injectFault(simbroker::QuoteFault::Silence);
    chart->dealKeyBoardEvent(key(ui::key::DownArrow));
    const KLineModel& m = chart->model();
    ASSERT_TRUE(m.moreFxtFlag());
    ASSERT_TRUE(runMainLoopUntil([this] { return asks().size() == 2; }, 120));
    // The keys wait for the answer.
    chart->dealKeyBoardEvent(key(ui::key::UpArrow));
    EXPECT_EQ(m.m_DrawNum(), 70);

    clock.advance(chart->feed()->pagingTimeoutSeconds() - 1);
    EXPECT_TRUE(m.moreFxtFlag());
    clock.advance(1);
    EXPECT_FALSE(m.moreFxtFlag());
    EXPECT_EQ(m.m_ReadNum(), 280);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    chart->dealKeyBoardEvent(key(ui::key::UpArrow));
    EXPECT_EQ(m.m_DrawNum(), 50);
}

// A load whose answer failed (the connection dropped, and the connection's time-out ended the
// request) is sent again by the next refresh, and a paging request that failed ends the paging state.
TEST_F(KLinePage, FailedRequestsAreAskedAgainOrEnded) {
    const auto& s = plainStock();
    hub.g_pEComm()->njobtimeout = 1;
    listener.injectFault(simbroker::QuoteFault::Close);
    chart->loadStock(s.code, s.setcode);
    settle();
    EXPECT_TRUE(chart->feed()->reloadPending());
    EXPECT_FALSE(chart->model().dataFlag());
    chart->refreshStock();
    settle();
    EXPECT_FALSE(chart->feed()->reloadPending());
    EXPECT_EQ(asks().back().flags, 13);
    expectNewestBars(brokerBars(s, kDayPeriod), 280, "reloaded");

    chart->model().setWindow(35, 50);
    chart->model().calDataEx();
    listener.injectFault(simbroker::QuoteFault::Close);
    chart->dealKeyBoardEvent(key(ui::key::DownArrow));
    EXPECT_TRUE(chart->model().moreFxtFlag());
    settle();
    EXPECT_FALSE(chart->model().moreFxtFlag());
    EXPECT_EQ(chart->model().m_ReadNum(), 280);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

// A change of period ends the paging state at once: the paging reply that comes after it is dropped
// instead of being put in front of the new period's bars.
TEST_F(KLinePage, APagingReplyAfterAPeriodChangeIsDropped) {
    const auto& s = plainStock();
    chart->loadStock(s.code, s.setcode);
    settle();
    chart->model().setWindow(35, 50);
    chart->model().calDataEx();
    chart->dealKeyBoardEvent(key(ui::key::DownArrow));
    ASSERT_TRUE(chart->model().moreFxtFlag());
    chart->dealKeyBoardEvent(key(ui::key::LeftBracket));  // to 60 minutes
    settle();
    ASSERT_EQ(asks().size(), 3u);
    EXPECT_EQ(asks()[1].startxh, 280);
    EXPECT_EQ(asks()[2].period, 3);
    const auto hours = brokerBars(s, 3);
    expectNewestBars(hours, std::min<std::size_t>(hours.size(), 280), "60 minutes");
    EXPECT_FALSE(chart->model().moreFxtFlag());
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

struct LiveCase {
    const char* what;
    std::int32_t period;
    int loadHour, loadMinute;
    int hour, minute;
    std::vector<std::int32_t> newestTimes;  // today's last bars after the refresh
    bool added;
};

class KLineLive : public KLinePage, public ::testing::WithParamInterface<LiveCase> {};

// The refresh on the hand-driven clock: a new minute bar once the clock passed the newest bar's end,
// otherwise the newest bar rebuilt from the day's figures; nothing added in the midday break.
TEST_P(KLineLive, NewestBarFollowsTheSnapshot) {
    const LiveCase c = GetParam();
    const auto& s = plainStock();
    setTime(c.loadHour, c.loadMinute);
    chart->model().setFxtInfo(c.period, -1);
    chart->loadStock(s.code, s.setcode);
    settle();
    const std::size_t before = chart->model().m_AnalyseData().size();
    ASSERT_GT(before, 0u);

    setTime(c.hour, c.minute);
    chart->refreshStock();
    settle();
    const StockPageAsk refresh = asks().back();
    EXPECT_EQ(refresh.flags, 9);
    EXPECT_EQ(refresh.wParam, -1);  // the short form, without the adjustment
    EXPECT_EQ(refresh.period, c.period);
    ASSERT_EQ(observed.size(), 2u);
    EXPECT_EQ(observed[1].index, kFxtRefresh);

    const KLineModel& m = chart->model();
    const auto& bars = m.m_AnalyseData();
    ASSERT_EQ(bars.size(), before + (c.added ? 1 : 0));
    std::vector<std::int32_t> times;
    double earlierAmount = 0, earlierVolume = 0;
    for (std::size_t k = 0; k < bars.size(); ++k) {
        if (bars[k].date != kToday) {
            continue;
        }
        if (k + c.newestTimes.size() >= bars.size()) {
            times.push_back(bars[k].time);
        }
        if (k + 1 < bars.size()) {
            earlierAmount += bars[k].amount;
            earlierVolume += bars[k].volumn;
        }
    }
    EXPECT_EQ(times, c.newestTimes);
    // The newest bar stands at the last price and holds what the day's turnover leaves after today's
    // earlier bars (a day bar: the day's turnover).
    const simbroker::SimQuote quote = market.quote(s);
    const Analyse_Unit& newest = bars.back();
    EXPECT_EQ(newest.closep, quote.now);
    const double expected = c.period == kDayPeriod ? quote.amount : quote.amount - earlierAmount;
    EXPECT_NEAR(newest.amount, expected, 1e-4 * quote.amount);
    // Its volume likewise, in shares: the snapshot's lots times 100 less today's earlier bars.
    const double shares = quote.volume * 100.0;
    EXPECT_EQ(newest.volumn, c.period == kDayPeriod ? shares : shares - earlierVolume);
    if (c.added) {
        EXPECT_EQ(newest.openp, quote.now);
        EXPECT_EQ(m.cursor(), m.m_ReadNum() - 1);
        EXPECT_EQ(m.m_LeftNum() + m.m_DrawNum(), m.m_ReadNum());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refreshes, KLineLive,
    ::testing::Values(
        LiveCase{"5 minutes, 09:39 to 09:41: a bar added", 0, 9, 39, 9, 41, {575, 580, 585}, true},
        LiveCase{"5 minutes, 09:41 to 09:44: rebuilt", 0, 9, 41, 9, 44, {575, 580, 585}, false},
        LiveCase{"5 minutes, 11:35 to 12:10: nothing added", 0, 11, 35, 12, 10, {680, 685, 780}, false},
        LiveCase{
            "5 minutes, 12:10 to 13:01: the afternoon's first bar", 0, 12, 10, 13, 1, {685, 780, 785}, true},
        // The chart labels the bar it adds by the newest bar's time plus the length (690), not the
        // server's 780.
        LiveCase{"60 minutes, 10:29 to 10:31", 3, 10, 29, 10, 31, {630, 690}, true},
        LiveCase{"60 minutes, 11:20 to 12:59: nothing added", 3, 11, 20, 12, 59, {630, 780}, false},
        LiveCase{"day", kDayPeriod, 10, 0, 10, 30, {0}, false}));

// The server's date comes from the local clock and the server's offset with its carries: a local
// clock still on the evening before the server's trading day updates the server day's bars.
TEST_F(KLinePage, LiveUpdateFollowsTheServerDayAcrossTheLocalMidnight) {
    const auto& s = plainStock();
    const AppClock::TimePoint local = localMoment(kToday - 1, 23, 50);
    hub.quoteHost().clockOffset =
        std::chrono::duration_cast<std::chrono::seconds>(localMoment(kToday, 9, 39) - local);
    setClock(kToday - 1, 23, 50);
    setMarketTime(9, 39);
    chart->model().setFxtInfo(0, -1);
    chart->loadStock(s.code, s.setcode);
    settle();
    const std::size_t before = chart->model().m_AnalyseData().size();
    setClock(kToday - 1, 23, 52);
    setMarketTime(9, 41);
    chart->refreshStock();
    settle();
    const auto& bars = chart->model().m_AnalyseData();
    ASSERT_EQ(bars.size(), before + 1);
    EXPECT_EQ(bars.back().date, kToday);
    EXPECT_EQ(bars.back().time, 585);
}

// The backward adjustment freezes the newest bar.
TEST_F(KLinePage, BackwardAdjustmentFreezesTheNewestBar) {
    ui::ScriptedAlertPresenter alerts;
    ui::installAlertPresenter(&alerts);
    const auto& s = plainStock();
    setTime(9, 39);
    chart->model().setFxtInfo(0, -1);
    chart->loadStock(s.code, s.setcode);
    settle();
    chart->fqClickAction(kFqBackward);
    settle();
    const std::vector<Analyse_Unit> frozen = chart->model().m_AnalyseData();
    setTime(9, 41);
    chart->refreshStock();
    settle();
    const auto& bars = chart->model().m_AnalyseData();
    ASSERT_EQ(bars.size(), frozen.size());
    EXPECT_EQ(bars.back().closep, frozen.back().closep);
    EXPECT_EQ(bars.back().amount, frozen.back().amount);
    ui::installAlertPresenter(nullptr);
}

// A refresh for the stock shown before a new load is dropped: the host hears only of the new stock.
TEST_F(KLinePage, ARefreshForTheStockShownBeforeIsDropped) {
    const auto& first = plainStock();
    const auto& second = market.market(1)[12];
    chart->loadStock(first.code, first.setcode);
    settle();
    chart->refreshStock();
    chart->loadStock(second.code, second.setcode);
    settle();
    ASSERT_EQ(observed.size(), 2u);
    EXPECT_EQ(observed[1].index, kFxtOpen);
    EXPECT_EQ(observed[1].code, second.code);
    EXPECT_EQ(chart->model().currInfo().gpcode, second.code);
}

}  // namespace
