// A quote request whose answer is lost is ended by the connection's time-out, which frees the line
// and makes the main view reload the page on show. That page's request goes out first, on the new
// connection; the status bar's index quotes come after it, so that losing them as well cannot
// clear the page's request once more and leave the page waiting for a refresh seconds away. Shown
// by the order of the simulated broker's requests: one answer is lost on purpose, the time-out is
// brought on the connection's clock, and the refresh loop (on the app's clock) runs only where a
// case asks for it. With 自动刷新行情 off the lost page is asked again all the same: the setting is
// about asking again for a page that has its answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MainViewTimers.h"
#include "app/MyWindowController.h"
#include "config/ClientInfo.h"
#include "quote/EComm.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/MainViewChecks.h"
#include "tests/app/NetFixtures.h"
#include "views/kline/DataFxtComponent.h"
#include "views/quote/EUGrid.h"
#include "views/quote/EUZst.h"

namespace {

using simbroker::QuoteRequestRecord;

constexpr int kStockPageCommand = 4617;
constexpr int kIndexQuotesCommand = 4603;
// The stock page's information titles, which follow each of its loads.
constexpr int kInfoTitlesCommand = 4630;
constexpr const char* kFunctionKey = "\xef\x9c\x80";

enum class Chart { Minutes = 1, KLine = 2 };

struct Case {
    const char* name;
    Chart chart;
    // What loses its answer: the page's load after Page Down, or the status bar's index quotes at a
    // refresh run, with the page's refresh waiting behind them.
    enum class Lost { PageLoad, IndexQuotesAtRefresh } lost;
    // The user goes to the quote list before the time-out: the stock page is not asked again.
    bool leaveForList = false;
    // 自动刷新行情.
    bool autoRefresh = true;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

class AskAgainAfterTimeOutTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        AppDriver::Options options;
        options.transport = &transport;
        ASSERT_TRUE(driver.launch(options));
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(1024.f, 680.f);
    }
    ~AskAgainAfterTimeOutTest() override { driver.quoteBroker().setRequestObserver(nullptr); }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    DataFxtComponent& chart() { return zst().fxt(); }
    EUGrid& grid() { return dynamic_cast<EUGrid&>(view().euGrid()->view()); }
    EComm& comm() { return *driver.hub().g_pEComm(); }

    // Nothing in flight, nothing waiting.
    bool quiet() { return driver.quoteLineQuiet(); }
    void settleBroker() { ASSERT_TRUE(driver.settleQuoteLine()); }
    // The broker reads the first request from now on of this command and never answers it.
    void loseFirst(int command) {
        driver.quoteBroker().setRequestObserver(
            [command, lost = lost_, &broker = driver.quoteBroker()](const QuoteRequestRecord& r) {
                if (r.command == command && !lost->exchange(true)) {
                    broker.injectFault(simbroker::QuoteFault::Silence);
                }
            });
    }
    // The connection's time-out ends the request in flight, as its watchdog does.
    void timeOut() {
        transport.shift += comm().njobtimeout + 2;
        comm().watchdogTick();
        AppDriver::settle();
    }
    // The page's figures (chart, panel) are those of the code.
    bool pageShows(Chart shown, const std::string& code) {
        if (shown == Chart::KLine) {
            return chart().model().showsBars() && chart().model().currInfo().gpcode == code;
        }
        return zst().zst().dataFlag() && zst().hq().showFlag() && zst().hq().currInfo().gpcode == code;
    }

    // Before the driver, which uses it to the end.
    ShiftedTransport transport;
    AppDriver driver;
    std::shared_ptr<std::atomic<bool>> lost_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_P(AskAgainAfterTimeOutTest, ThePageShownIsAskedAgainFirstOnceTheTimeOutFreesTheLine) {
    const Case& c = GetParam();
    if (!c.autoRefresh) {
        HqParamInfo params = driver.hub().clientinfos()->hqParams().value_or(HqParamInfo());
        params.setBautorefreshhq(false);
        driver.hub().clientinfos()->setHqParams(params);
    }
    view().getHQProcess("600000", 1, EUMainView::kStockPage, static_cast<int>(c.chart), -1);
    ASSERT_TRUE(AppDriver::waitUntil([&] { return pageShows(c.chart, "600000"); }));
    settleBroker();
    const std::size_t seen = driver.quoteBroker().requests().size();

    if (c.lost == Case::Lost::PageLoad) {
        loseFirst(kStockPageCommand);
        pressKey(view(), ui::key::PageDown, kFunctionKey);
    } else {
        loseFirst(kIndexQuotesCommand);
        driver.clock().advance(std::max(static_cast<double>(driver.hub().refreshInterval()),
                                        MainViewTimers::kMinRefreshSeconds));
    }
    const std::string code = zst().gpcode();
    ASSERT_TRUE(AppDriver::waitUntil([&] { return lost_->load() && comm().isRequestInFlight(); }));
    AppDriver::settle();
    if (c.lost == Case::Lost::PageLoad) {
        ASSERT_NE(code, "600000");
    } else {
        // The page's refresh waits behind the index quotes.
        ASSERT_EQ(comm().queuedRequests(), 2u);
    }
    if (c.leaveForList) {
        view().getHQProcess("", 1, EUMainView::kQuoteList, 6, 14);
        ASSERT_EQ(view().getHQCurrFunc(), EUMainView::kQuoteList);
    }
    const std::size_t lostAt = driver.quoteBroker().requests().size() - 1;
    ASSERT_GE(lostAt, seen);

    timeOut();
    settleBroker();
    ASSERT_GT(driver.quoteBroker().requests().size(), lostAt + 1) << "nothing asked again";
    if (c.leaveForList) {
        ASSERT_TRUE(AppDriver::waitUntil([&] { return !grid().gridArray().empty(); }));
    } else {
        ASSERT_TRUE(AppDriver::waitUntil([&] { return pageShows(c.chart, code); }));
    }
    settleBroker();

    // The page on show asked first, once; the status bar asked after it.
    const std::int32_t page = c.leaveForList            ? grid().windindex()
                              : c.chart == Chart::KLine ? chart().windindex()
                                                        : zst().windindex();
    const std::vector<QuoteRequestRecord> sent = driver.quoteBroker().requests();
    ASSERT_GT(sent.size(), lostAt + 1) << "nothing asked again";
    EXPECT_EQ(sent[lostAt + 1].mainID, page) << "first asked again: command " << sent[lostAt + 1].command;
    if (c.lost == Case::Lost::PageLoad && !c.leaveForList) {
        EXPECT_EQ(sent[lostAt + 1].payload, sent[lostAt].payload) << "not the load that was lost";
    }
    std::size_t pageRequests = 0;
    std::size_t indexQuotesAt = 0;
    for (std::size_t i = lostAt + 1; i < sent.size(); ++i) {
        pageRequests += sent[i].mainID == page && sent[i].command != kInfoTitlesCommand;
        if (sent[i].command == kIndexQuotesCommand && indexQuotesAt == 0) {
            indexQuotesAt = i;
        }
        if (c.leaveForList) {
            EXPECT_NE(sent[i].command, kStockPageCommand) << "the stock page left was asked again";
        }
    }
    EXPECT_EQ(pageRequests, 1u);
    EXPECT_GT(indexQuotesAt, lostAt + 1) << "the status bar did not ask again";

    if (c.leaveForList) {
        return;
    }
    // Its answer came: nothing is owed any more, and the refresh runs that follow refresh the page
    // instead of loading it once more (greyed meanwhile, and holding the line for a PageDown).
    EXPECT_TRUE(zst().figuresCurrent());
    const std::size_t before = driver.quoteBroker().requests().size();
    for (int run = 0; run < 2; ++run) {
        driver.clock().advance(std::max(static_cast<double>(driver.hub().refreshInterval()),
                                        MainViewTimers::kMinRefreshSeconds));
        AppDriver::settle();
        settleBroker();
    }
    const std::vector<QuoteRequestRecord> later = driver.quoteBroker().requests();
    for (std::size_t i = before; i < later.size(); ++i) {
        EXPECT_FALSE(later[i].mainID == page && later[i].payload == sent[lostAt + 1].payload)
            << "the page was loaded again at a refresh run";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Losses, AskAgainAfterTimeOutTest,
    ::testing::Values(
        Case{"KLineLoadAfterPageDown", Chart::KLine, Case::Lost::PageLoad},
        Case{"MinuteChartLoadAfterPageDown", Chart::Minutes, Case::Lost::PageLoad},
        Case{"IndexQuotesBeforeTheKLineRefresh", Chart::KLine, Case::Lost::IndexQuotesAtRefresh},
        Case{"KLineLoadOfAPageLeftForTheList", Chart::KLine, Case::Lost::PageLoad, true},
        Case{"KLineLoadWithAutoRefreshOff", Chart::KLine, Case::Lost::PageLoad, false, false},
        Case{"MinuteChartLoadWithAutoRefreshOff", Chart::Minutes, Case::Lost::PageLoad, false, false},
        Case{"ListLoadWithAutoRefreshOff", Chart::KLine, Case::Lost::PageLoad, true, false}),
    caseName);

}  // namespace
