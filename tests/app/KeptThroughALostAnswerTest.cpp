// A page whose answer was lost keeps what the customer was reading: the connection's time-out makes
// the main view ask for the page again, and until that answer comes the K-line's bars (with their
// legend and price scale), the minute chart's lines and the rows of 沪深A股 and 自选股 stay, in grey,
// under words that say an answer is awaited, while the status bar names the quote site it is
// connected to. The answer replaces them. Shown by the order of the simulated broker's requests:
// the page's refresh is lost on purpose, the time-out is brought on the connection's clock, and the
// reload's answer is held back until the page has been looked at.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/EUBottom.h"
#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/ui/Canvas.h"
#include "quote/EComm.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/MainViewChecks.h"
#include "tests/app/NetFixtures.h"
#include "views/base/KeptFigures.h"
#include "views/kline/DataFxtComponent.h"
#include "views/kline/KLineScene.h"
#include "views/quote/EUGrid.h"
#include "views/quote/EUZst.h"

namespace {

using simbroker::QuoteRequestRecord;

constexpr const char* kWaiting = "正在等待行情主站应答...";

enum class Page { KLine, Minutes, AShares, SelfSelected };

struct Case {
    const char* name;
    Page page;
    int command;  // of the page's refresh
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

std::string colourText(const ui::Color& colour) {
    std::vector<std::string> calls;
    ui::Canvas canvas(nullptr, 1, &calls);
    canvas.setFillColor(colour);
    return calls.at(0).substr(calls.at(0).find(' ') + 1);
}

// The colours a chart draws with, as its recorded drawing sets them.
std::set<std::string> chartColours(ui::View& chart) {
    std::set<std::string> colours;
    for (const std::string& call : ui::recordDrawing(chart)) {
        if (call.starts_with("strokeColor ") || call.starts_with("fillColor ")) {
            colours.insert(call.substr(call.find(' ') + 1));
        }
    }
    return colours;
}

class KeptThroughALostAnswer : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        AppDriver::Options options;
        options.transport = &transport;
        ASSERT_TRUE(driver.launch(options));
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(1024.f, 680.f);
    }
    ~KeptThroughALostAnswer() override {
        driver.quoteBroker().setRequestObserver(nullptr);
        driver.quoteBroker().holdReplies(false);
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    DataFxtComponent& chart() { return zst().fxt(); }
    DataZstComponent& minutes() { return zst().zst(); }
    EUGrid& grid() { return dynamic_cast<EUGrid&>(view().euGrid()->view()); }
    EUBottom& bar() { return dynamic_cast<EUBottom&>(view().euBottom()->view()); }
    EComm& comm() { return *driver.hub().g_pEComm(); }

    bool quiet() { return driver.quoteLineQuiet(); }
    void settleBroker() { ASSERT_TRUE(driver.settleQuoteLine()); }
    // The broker reads the first request from now on of this command from this window and never
    // answers it.
    void loseFirst(int command, std::uint16_t window) {
        driver.quoteBroker().setRequestObserver(
            [command, window, lost = lost_, &broker = driver.quoteBroker()](const QuoteRequestRecord& r) {
                if (r.command == command && r.mainID == window && !lost->exchange(true)) {
                    broker.injectFault(simbroker::QuoteFault::Silence);
                }
            });
    }
    void timeOut() {
        transport.shift += comm().njobtimeout + 2;
        comm().watchdogTick();
        AppDriver::settle();
    }
    ui::Color firstRowColour() {
        EuTableView& table = grid().fixTableView();
        return table.cellAttributes(table.columnWithIdentifier("1"), 0).textColor;
    }
    // The page's figures drawn grey and marked as not current.
    bool greyed(Page page) {
        const std::string grey = colourText(ui::Color::gray());
        switch (page) {
            case Page::KLine:
                return !chart().isCurrent() && chartColours(chart()).count(grey) == 1 &&
                       !zst().hq().isCurrent();
            case Page::Minutes:
                return !minutes().isCurrent() && chartColours(minutes()).count(grey) == 1 &&
                       !zst().hq().isCurrent();
            default:
                return !grid().rowsCurrent() && firstRowColour() == ui::Color::gray();
        }
    }
    // The words the page shows over its figures, if any.
    std::string says(Page page) {
        const bool stockPage = page == Page::KLine || page == Page::Minutes;
        const ui::Label& label = stockPage ? zst().noDataLabel() : grid().noConnectionLabel();
        return label.isHidden() ? std::string() : label.stringValue();
    }

    ShiftedTransport transport;
    AppDriver driver;
    std::shared_ptr<std::atomic<bool>> lost_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_P(KeptThroughALostAnswer, TheFiguresStayGreyedUntilTheReloadIsAnswered) {
    const Case& c = GetParam();
    switch (c.page) {
        case Page::KLine:
            view().getHQProcess("600000", 1, EUMainView::kStockPage, 2, -1);
            ASSERT_TRUE(AppDriver::waitUntil([&] { return chart().model().showsBars(); }));
            break;
        case Page::Minutes:
            view().getHQProcess("600000", 1, EUMainView::kStockPage, 1, -1);
            ASSERT_TRUE(AppDriver::waitUntil([&] { return minutes().showsMinutes(); }));
            break;
        case Page::AShares:
            view().getHQProcess("", 1, EUMainView::kQuoteList, 6, 14);
            ASSERT_TRUE(AppDriver::waitUntil([&] { return !grid().gridArray().empty(); }));
            break;
        case Page::SelfSelected:
            for (const auto& [code, market] : {std::pair{"600000", 1}, {"000001", 0}, {"000002", 0}}) {
                ASSERT_TRUE(view().addStock(code, market));
            }
            pressKey(view(), ui::key::F6, "\xef\x9c\x80");
            ASSERT_TRUE(AppDriver::waitUntil([&] { return grid().gridArray().size() == 3; }));
            break;
    }
    settleBroker();
    const bool kline = c.page == Page::KLine, minuteChart = c.page == Page::Minutes,
               page = kline || minuteChart;
    const std::uint16_t window = static_cast<std::uint16_t>(
        kline ? chart().windindex() : (minuteChart ? zst().windindex() : grid().windindex()));
    const std::int32_t bars = chart().model().m_ReadNum();
    const std::size_t minuteCount = minutes().m_MinuteData().size();
    const std::string priceLine = colourText(ui::Color::white()),
                      averageLine = colourText(ui::Color::yellow());
    const std::size_t rows = grid().gridArray().size();
    const std::string rising = colourText(kline_colors::rising()),
                      falling = colourText(kline_colors::falling());
    const std::string grey = colourText(ui::Color::gray());
    if (kline) {
        const std::set<std::string> colours = chartColours(chart());
        ASSERT_TRUE(colours.count(rising) == 1 || colours.count(falling) == 1);
    }
    if (minuteChart) {
        const std::set<std::string> colours = chartColours(minutes());
        ASSERT_EQ(colours.count(priceLine), 1u);
        ASSERT_EQ(colours.count(averageLine), 1u);
    }

    // The page's refresh is lost; its time-out makes the main view ask for the page again, and that
    // answer is held back.
    loseFirst(c.command, window);
    if (page) {
        zst().getRefreshData();
    } else {
        grid().refreshTheData();
    }
    ASSERT_TRUE(AppDriver::waitUntil([&] { return lost_->load() && comm().isRequestInFlight(); }));
    AppDriver::settle();
    const std::size_t lostAt = driver.quoteBroker().requests().size() - 1;
    driver.quoteBroker().holdReplies(true);
    timeOut();
    ASSERT_TRUE(AppDriver::waitUntil([&] {
        const std::vector<QuoteRequestRecord> sent = driver.quoteBroker().requests();
        return sent.size() > lostAt + 1 && sent[lostAt + 1].mainID == window;
    }));
    AppDriver::settle();

    // Connected, and the page says it waits for the site's answer, over the figures it had.
    EXPECT_TRUE(comm().connFlag);
    EXPECT_EQ(bar().tips().rfind("行情主站_", 0), 0u) << bar().tips();
    if (kline) {
        EXPECT_TRUE(chart().model().showsBars());
        EXPECT_EQ(chart().model().m_ReadNum(), bars);
        const std::set<std::string> colours = chartColours(chart());
        EXPECT_EQ(colours.count(rising), 0u);
        EXPECT_EQ(colours.count(falling), 0u);
        EXPECT_EQ(colours.count(grey), 1u);
        EXPECT_NE(chart().legendField(0).stringValue(), "");
        EXPECT_NE(chart().axisLabel(0).stringValue(), "");
        EXPECT_FALSE(zst().hq().isCurrent());
        EXPECT_FALSE(zst().noDataLabel().isHidden());
        EXPECT_EQ(zst().noDataLabel().stringValue(), kWaiting);
        EXPECT_FALSE(zst().notCurrentLabel().isHidden());
        EXPECT_EQ(zst().notCurrentLabel().stringValue(), kWaiting);
    } else if (minuteChart) {
        EXPECT_TRUE(minutes().showsMinutes());
        EXPECT_EQ(minutes().m_MinuteData().size(), minuteCount);
        EXPECT_FALSE(minutes().isCurrent());
        const std::set<std::string> colours = chartColours(minutes());
        EXPECT_EQ(colours.count(priceLine), 0u);
        EXPECT_EQ(colours.count(averageLine), 0u);
        EXPECT_EQ(colours.count(grey), 1u);
        EXPECT_FALSE(zst().hq().isCurrent());
        EXPECT_EQ(zst().noDataLabel().stringValue(), kWaiting);
        EXPECT_FALSE(zst().noDataLabel().isHidden());
    } else {
        EXPECT_EQ(grid().gridArray().size(), rows);
        EXPECT_FALSE(grid().rowsCurrent());
        EXPECT_EQ(firstRowColour(), ui::Color::gray());
        EXPECT_FALSE(grid().noConnectionLabel().isHidden());
        EXPECT_EQ(grid().noConnectionLabel().stringValue(), kWaiting);
    }

    // The answer replaces them, in their colours, and the words go.
    driver.quoteBroker().holdReplies(false);
    settleBroker();
    if (kline) {
        EXPECT_TRUE(chart().model().showsBars());
        EXPECT_TRUE(chart().isCurrent());
        EXPECT_TRUE(zst().hq().isCurrent());
        const std::set<std::string> colours = chartColours(chart());
        EXPECT_TRUE(colours.count(rising) == 1 || colours.count(falling) == 1);
        EXPECT_TRUE(zst().noDataLabel().isHidden());
        EXPECT_TRUE(zst().notCurrentLabel().isHidden());
    } else if (minuteChart) {
        EXPECT_TRUE(minutes().showsMinutes());
        EXPECT_TRUE(minutes().isCurrent());
        const std::set<std::string> colours = chartColours(minutes());
        EXPECT_EQ(colours.count(priceLine), 1u);
        EXPECT_EQ(colours.count(averageLine), 1u);
        EXPECT_TRUE(zst().noDataLabel().isHidden());
    } else {
        EXPECT_EQ(grid().gridArray().size(), rows);
        EXPECT_TRUE(grid().rowsCurrent());
        EXPECT_NE(firstRowColour(), ui::Color::gray());
        EXPECT_TRUE(grid().noConnectionLabel().isHidden());
    }
}

// A refresh whose answer is slow leaves the figures as they are, bright and without words, until
// the answer is overdue on the app clock; then they grey under the waiting words, and the answer
// makes them current again.
TEST_P(KeptThroughALostAnswer, ASlowRefreshKeepsTheFiguresBrightUntilItsAnswerIsOverdue) {
    const Case& c = GetParam();
    const bool kline = c.page == Page::KLine, minuteChart = c.page == Page::Minutes,
               page = kline || minuteChart;
    switch (c.page) {
        case Page::KLine:
        case Page::Minutes:
            view().getHQProcess("600000", 1, EUMainView::kStockPage, kline ? 2 : 1, -1);
            ASSERT_TRUE(AppDriver::waitUntil(
                [&] { return kline ? chart().model().showsBars() : minutes().showsMinutes(); }));
            break;
        case Page::AShares:
            view().getHQProcess("", 1, EUMainView::kQuoteList, 6, 14);
            ASSERT_TRUE(AppDriver::waitUntil([&] { return !grid().gridArray().empty(); }));
            break;
        case Page::SelfSelected:
            for (const auto& [code, market] : {std::pair{"600000", 1}, {"000001", 0}}) {
                ASSERT_TRUE(view().addStock(code, market));
            }
            pressKey(view(), ui::key::F6, "\xef\x9c\x80");
            ASSERT_TRUE(AppDriver::waitUntil([&] { return grid().gridArray().size() == 2; }));
            break;
    }
    settleBroker();
    const auto greyed = [&] { return this->greyed(c.page); };
    const auto says = [&] { return this->says(c.page); };

    driver.quoteBroker().holdReplies(true);
    const std::size_t sent = driver.quoteBroker().requests().size();
    if (page) {
        zst().getRefreshData();
    } else {
        grid().refreshTheData();
    }
    ASSERT_TRUE(AppDriver::waitUntil([&] { return driver.quoteBroker().requests().size() > sent; }));
    AppDriver::settle();
    driver.clock().advance(KeptFigures::kOverdueSeconds - 0.5);
    AppDriver::settle();
    EXPECT_FALSE(greyed());
    EXPECT_EQ(says(), "");

    driver.clock().advance(0.5);
    AppDriver::settle();
    EXPECT_TRUE(greyed());
    EXPECT_EQ(says(), kWaiting);
    EXPECT_EQ(bar().tips().rfind("行情主站_", 0), 0u) << bar().tips();

    driver.quoteBroker().holdReplies(false);
    settleBroker();
    EXPECT_FALSE(greyed());
    EXPECT_EQ(says(), "");
}

using TheStockAskedAgain = KeptThroughALostAnswer;

// The code of the stock in sight typed once more and chosen in the wizard, on its own chart, while
// the line is slow: the figures on show are current, so they are refreshed as the refresh loop
// would, bright and without words until the answer is overdue; then they grey under the waiting
// words, and the answer makes them current again.
TEST_P(TheStockAskedAgain, KeepsItsCurrentFiguresBrightUntilTheAnswerIsOverdue) {
    const Case& c = GetParam();
    const bool kline = c.page == Page::KLine;
    view().getHQProcess("600000", 1, EUMainView::kStockPage, kline ? 2 : 1, -1);
    ASSERT_TRUE(
        AppDriver::waitUntil([&] { return kline ? chart().model().showsBars() : minutes().showsMinutes(); }));
    settleBroker();
    ASSERT_FALSE(greyed(c.page));

    driver.quoteBroker().holdReplies(true);
    const std::size_t sent = driver.quoteBroker().requests().size();
    typeKeys(view(), "600000");
    pressKey(view(), ui::key::Return, "\r");
    ASSERT_TRUE(AppDriver::waitUntil([&] { return driver.quoteBroker().requests().size() > sent; }));
    AppDriver::settle();
    EXPECT_EQ(view().getHQCurrFunc(), EUMainView::kStockPage);
    EXPECT_EQ(zst().gpcode(), "600000");
    EXPECT_FALSE(greyed(c.page));
    EXPECT_EQ(says(c.page), "");

    driver.clock().advance(KeptFigures::kOverdueSeconds - 0.5);
    AppDriver::settle();
    EXPECT_FALSE(greyed(c.page));
    EXPECT_EQ(says(c.page), "");

    driver.clock().advance(0.5);
    AppDriver::settle();
    EXPECT_TRUE(greyed(c.page));
    EXPECT_EQ(says(c.page), kWaiting);

    driver.quoteBroker().holdReplies(false);
    settleBroker();
    EXPECT_FALSE(greyed(c.page));
    EXPECT_EQ(says(c.page), "");
}

INSTANTIATE_TEST_SUITE_P(StockPages, TheStockAskedAgain,
                         ::testing::Values(Case{"KLine", Page::KLine, 4617},
                                           Case{"Minutes", Page::Minutes, 4617}),
                         caseName);

using TheListComeBackTo = KeptThroughALostAnswer;

// Esc from a stock page back to 沪深A股 while the list's answer is slow: its rows stay, in grey, under
// the waiting words, while the status bar names the site, and Return on them opens the selected
// stock; the answer makes them current.
TEST_F(TheListComeBackTo, KeepsItsRowsGreyedUnderTheWaitingWords) {
    view().getHQProcess("", 1, EUMainView::kQuoteList, 6, 14);
    ASSERT_TRUE(AppDriver::waitUntil([&] { return !grid().gridArray().empty(); }));
    settleBroker();
    const std::vector<SinHqInfo> rows = grid().gridArray();
    pressKey(view(), ui::key::Return, "\r");
    ASSERT_EQ(view().getHQCurrFunc(), EUMainView::kStockPage);
    settleBroker();

    driver.quoteBroker().holdReplies(true);
    pressKey(view(), ui::key::Escape, "\x1b");
    ASSERT_EQ(view().getHQCurrFunc(), EUMainView::kQuoteList);
    AppDriver::settle();
    EXPECT_EQ(bar().tips().rfind("行情主站_", 0), 0u) << bar().tips();
    ASSERT_EQ(grid().gridArray().size(), rows.size());
    EXPECT_EQ(grid().gridArray().front().gpcode, rows.front().gpcode);
    EXPECT_FALSE(grid().rowsCurrent());
    EXPECT_EQ(firstRowColour(), ui::Color::gray());
    EXPECT_FALSE(grid().noConnectionLabel().isHidden());
    EXPECT_EQ(grid().noConnectionLabel().stringValue(), kWaiting);

    pressKey(view(), ui::key::Return, "\r");
    EXPECT_EQ(view().getHQCurrFunc(), EUMainView::kStockPage);
    EXPECT_EQ(zst().gpcode(), rows.at(static_cast<std::size_t>(grid().selectIndex())).gpcode);
    pressKey(view(), ui::key::Escape, "\x1b");
    driver.quoteBroker().holdReplies(false);
    settleBroker();
    EXPECT_TRUE(grid().rowsCurrent());
    EXPECT_TRUE(grid().noConnectionLabel().isHidden());
}

INSTANTIATE_TEST_SUITE_P(Pages, KeptThroughALostAnswer,
                         ::testing::Values(Case{"KLine", Page::KLine, 4617},
                                           Case{"Minutes", Page::Minutes, 4617},
                                           Case{"AShares", Page::AShares, 4604},
                                           Case{"SelfSelected", Page::SelfSelected, 4603}),
                         caseName);

}  // namespace
