// The K-line of the stock page shows only the stock and period it is titled with. From the moment the
// stock, the period or both change until their answer, the chart is empty under its new title (no
// bars, no legend figures, no axis figures) whether the answer is slow, brings nothing or cannot come
// because the quote server has stopped; then it shows the answer, once the server is back without
// anything done.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/EUBottom.h"
#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "quote/EComm.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/MainViewChecks.h"
#include "tests/app/NetFixtures.h"
#include "tests/app/ReplyGate.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "views/kline/KLineDrawing.h"
#include "views/kline/KLinePeriod.h"
#include "views/quote/EUZst.h"

namespace {

// A connection's time-out that no test waits out.
constexpr std::int32_t kNoTimeOut = 3600;

enum class Change { Stock, Period, Both };
enum class Answer { NoData, Slow, Stopped };

struct Case {
    const char* name;
    Change change;
    Answer answer;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// A 4617 request for bars only: a period or adjustment change, or older bars.
bool barsOnly(const simbroker::QuoteRequestRecord& r) {
    const auto& p = r.payload;
    return r.command == 4617 && p.size() >= 22 && (p[18] | p[19] << 8 | p[20] << 16 | p[21] << 24) == 4;
}

class KLineChartAnswers : public ::testing::Test {
protected:
    // The broker's thread may be waiting at the gate.
    ~KLineChartAnswers() override { gate->open(); }

    void SetUp() override {
        AppDriver::Options options;
        options.transport = &transport;
        ASSERT_TRUE(driver.launch(options));
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(1024.f, 680.f);
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    DataFxtComponent& chart() { return zst().fxt(); }
    EComm& comm() { return *driver.hub().g_pEComm(); }

    std::size_t stockPageRequests() {
        std::size_t n = 0;
        for (const auto& r : driver.quoteBroker().requests()) {
            n += r.command == 4617;
        }
        return n;
    }
    bool answered() {
        return AppDriver::waitUntil(
            [&] { return chart().waitingQuoteRequests() == 0 && zst().waitingQuoteRequests() == 0; });
    }
    // The stock's day K-line, loaded.
    void openKLine(const std::string& code, std::int32_t setcode) {
        view().getHQProcess(code, setcode, EUMainView::kStockPage, 2, -1);
        ASSERT_TRUE(answered());
        ASSERT_TRUE(chart().model().showsBars());
        ASSERT_EQ(chart().model().currInfo().gpcode, code);
        ASSERT_EQ(chart().model().periodIndex(), kDayPeriod);
    }

    // What an empty chart draws: its frames and grid, nothing else.
    std::vector<std::string> framesOnly() {
        std::vector<std::string> calls;
        ui::Canvas canvas(nullptr, chart().height(), &calls);
        paintScene(framesAndGrid(chart().layout()), canvas);
        return calls;
    }
    // The chart is empty under the title of `name` in `period`.
    void expectEmptyUnder(const std::string& name, std::int32_t period) {
        const std::vector<std::string> drawn = ui::recordDrawing(chart());
        EXPECT_EQ(chart().nameField().stringValue(), chartTitle(name, period));
        EXPECT_EQ(chart().zqButton().indexOfSelectedItem(), period);
        EXPECT_TRUE(chart().model().m_AnalyseData().empty());
        EXPECT_EQ(drawn, framesOnly()) << "bars drawn";
        for (std::size_t i = 0; i < DataFxtComponent::kLegendFieldCount; ++i) {
            EXPECT_EQ(chart().legendField(i).stringValue(), "") << "legend " << i;
        }
        for (std::size_t k = 0; k < KLineLayout::kAxisLabelCount; ++k) {
            EXPECT_EQ(chart().axisLabel(k).stringValue(), "") << "axis " << k;
        }
    }
    // The chart shows the bars of `code` in `period` under their title.
    void expectShown(const std::string& code, const std::string& name, std::int32_t period) {
        ui::recordDrawing(chart());
        ASSERT_TRUE(chart().model().showsBars());
        EXPECT_EQ(chart().model().currInfo().gpcode, code);
        EXPECT_EQ(chart().nameField().stringValue(), chartTitle(name, period));
        EXPECT_EQ(chart().legendField(0).stringValue().rfind("MA5", 0), 0u);
        EXPECT_NE(chart().axisLabel(0).stringValue(), "");
        // Minute bars carry their time of day, day, week and month bars none.
        EXPECT_EQ(chart().model().m_AnalyseData().back().time != 0, isMinutePeriod(period));
        EXPECT_TRUE(zst().noDataLabel().isHidden());
    }

    // From now on each stock-page reply waits for the gate.
    void holdStockPages() {
        driver.quoteBroker().setRequestObserver([gate = gate](const simbroker::QuoteRequestRecord& r) {
            if (r.command == 4617) {
                gate->pass();
            }
        });
    }
    // From now on a period change finds no bars.
    void noBarsForPeriods() {
        driver.quoteBroker().setResponder(
            [answers = simbroker::marketResponder(market)](const simbroker::QuoteRequestRecord& r) {
                if (!barsOnly(r)) {
                    return answers(r);
                }
                simbroker::QuoteReply none;
                none.command = 4617;
                none.body = {4, 0, 0, 0, 0, 0};  // the flag word, then a count of 0
                return none;
            });
    }
    // The requests sent while the server is stopped fail, by the connection's drop or its time-out,
    // and the status bar, told a moment after the drop, says that no connection is up; the page says
    // the same. The reload that follows a time-out may be on its way meanwhile.
    void failWhatIsWaiting() {
        AppDriver::settle();
        if (chart().waitingQuoteRequests() > 0 || zst().waitingQuoteRequests() > 0) {
            transport.shift += comm().njobtimeout + 2;
            comm().watchdogTick();
        }
        ASSERT_TRUE(AppDriver::waitUntil([&] { return !comm().connFlag; }));
        view().showConnTips();
        ASSERT_EQ(dynamic_cast<EUBottom&>(view().euBottom()->view()).tips(), "未连接到行情主站");
        ASSERT_TRUE(AppDriver::waitUntil([&] { return !zst().noDataLabel().isHidden(); }));
    }

    // Before the driver, which uses it to the end.
    ShiftedTransport transport;
    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    // The broker's own market, for a responder that changes some of its answers.
    simbroker::SimMarket market{1, simbroker::clockStartingAt(10 * 3600)};
    AppDriver driver;
};

class KLineOwnStockAndPeriod : public KLineChartAnswers, public ::testing::WithParamInterface<Case> {};

TEST_P(KLineOwnStockAndPeriod, ShowsNothingOfThePreviousStockOrPeriodUntilItsAnswer) {
    const Case& c = GetParam();
    openKLine("000001", 0);
    const bool noData = c.answer == Answer::NoData && c.change != Change::Period;
    const std::string code = c.change == Change::Period ? "000001" : noData ? "601999" : "600000";
    const std::int32_t setcode = code == "000001" ? 0 : 1;
    // A code the market does not serve is named by its code.
    const std::string name = code == "000001" ? "平安银行" : noData ? "601999" : "浦发银行";
    const std::int32_t period = c.change == Change::Stock ? kDayPeriod : kWeekPeriod;

    switch (c.answer) {
        case Answer::NoData:
            if (c.change == Change::Period) {
                noBarsForPeriods();
            }
            break;
        case Answer::Slow:
            holdStockPages();
            break;
        case Answer::Stopped:
            driver.quoteBroker().stop();
            break;
    }
    const std::size_t before = stockPageRequests();
    if (c.change != Change::Stock) {
        pressKey(view(), ui::key::F8, "\xef\x9c\x8b");
    }
    if (c.change != Change::Period) {
        view().getHQProcess(code, setcode, EUMainView::kStockPage, -1, -1);
    }
    ASSERT_EQ(zst().showFlag(), 2);
    // At once, before any answer.
    expectEmptyUnder(name, period);

    switch (c.answer) {
        case Answer::NoData:
            ASSERT_TRUE(answered());
            expectEmptyUnder(name, period);
            EXPECT_FALSE(zst().noDataLabel().isHidden());
            EXPECT_EQ(zst().noDataLabel().stringValue(), "暂无数据");
            break;
        case Answer::Slow:
            ASSERT_TRUE(AppDriver::waitUntil([&] { return stockPageRequests() > before; }));
            AppDriver::settle();
            expectEmptyUnder(name, period);
            gate->open();
            ASSERT_TRUE(answered());
            expectShown(code, name, period);
            break;
        case Answer::Stopped: {
            failWhatIsWaiting();
            expectEmptyUnder(name, period);
            EXPECT_FALSE(zst().noDataLabel().isHidden());
            EXPECT_EQ(zst().noDataLabel().stringValue(), "未连接到行情主站");
            // The server back, the chart asks again by itself: each refused connect ends at the
            // watchdog's next check, and the reconnection that follows reaches the server. No
            // time-out can pass meanwhile.
            comm().njobtimeout = kNoTimeOut;
            ASSERT_TRUE(driver.restartQuoteBroker());
            ASSERT_TRUE(AppDriver::waitUntil([&] {
                comm().watchdogTick();
                return chart().model().showsBars() && chart().waitingQuoteRequests() == 0 &&
                       zst().waitingQuoteRequests() == 0;
            }));
            AppDriver::settle();
            expectShown(code, name, period);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, KLineOwnStockAndPeriod,
                         ::testing::Values(Case{"StockWithoutData", Change::Stock, Answer::NoData},
                                           Case{"PeriodWithoutBars", Change::Period, Answer::NoData},
                                           Case{"BothWithoutData", Change::Both, Answer::NoData},
                                           Case{"StockSlow", Change::Stock, Answer::Slow},
                                           Case{"PeriodSlow", Change::Period, Answer::Slow},
                                           Case{"BothSlow", Change::Both, Answer::Slow},
                                           Case{"StockServerStopped", Change::Stock, Answer::Stopped},
                                           Case{"PeriodServerStopped", Change::Period, Answer::Stopped},
                                           Case{"BothServerStopped", Change::Both, Answer::Stopped}),
                         caseName);

// 上证指数's week and month bars hold their days' whole volume: the volume axis's top is the largest
// shown bar's, not a figure cut at 32 bits.
TEST_F(KLineChartAnswers, AnIndexsWeekAndMonthVolumesAreWholeOnTheAxis) {
    openKLine("999999", 1);
    for (const std::int32_t period : {kWeekPeriod, kMonthPeriod}) {
        SCOPED_TRACE(period);
        pressKey(view(), ui::key::F8, "\xef\x9c\x8b");
        ASSERT_TRUE(answered());
        ASSERT_TRUE(chart().model().showsBars());
        ASSERT_EQ(chart().model().periodIndex(), period);
        const KLineModel& model = chart().model();
        std::int64_t largest = 0;
        for (std::int32_t i = model.m_LeftNum(); i < model.m_LeftNum() + model.m_DrawNum(); ++i) {
            largest =
                std::max<std::int64_t>(largest, model.m_AnalyseData()[static_cast<std::size_t>(i)].volumn);
        }
        ASSERT_GT(largest, 0);
        EXPECT_LT(largest * 101 / 100, std::numeric_limits<std::int32_t>::max());
        EXPECT_EQ(model.m_MaxVol(), static_cast<std::int32_t>(static_cast<float>(largest * 1.01)));
        ui::recordDrawing(chart());
        const std::string top = chart().axisLabel(KLineLayout::kFirstVolumeLabel).stringValue();
        EXPECT_NE(top, "2147484");
        EXPECT_NE(top, "");
    }
}

}  // namespace
