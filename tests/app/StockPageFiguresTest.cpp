// The figures of the single-stock page and of the quote list against the simulated broker when an
// answer is slow, empty or lost: after a stock change the quote panel, the ticks and the minute chart
// show nothing of the stock left until the new one's answer; figures kept after the quote connection
// went down are marked as not current until a reply replaces them; a list page asked for while the
// connection is down says so instead of showing bare headers.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/EUBottom.h"
#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/ui/Canvas.h"
#include "quote/EComm.h"
#include "quote/EGetData.h"
#include "runtime/Diagnostics.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/MainViewChecks.h"
#include "tests/app/NetFixtures.h"
#include "tests/platform/TempFolder.h"
#include "views/kline/KLineScene.h"
#include "views/quote/EUGrid.h"
#include "views/quote/EUZst.h"

namespace {

constexpr const char* kNoConnection = "未连接到行情主站";
constexpr const char* kWaiting = "正在等待行情主站应答...";
constexpr const char* kNoData = "暂无数据";
constexpr const char* kFunctionKey = "\xef\x9c\x80";

class StockPageFigures : public ::testing::Test {
protected:
    // The main window with 自选股 listing 600000, 000001 and 601999 (which the market does not
    // serve), shown once so that Page Down on the stock page walks it.
    void SetUp() override {
        AppDriver::Options options;
        options.transport = &transport;
        ASSERT_TRUE(driver.launch(options));
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(1024, 680);
        for (const auto& [code, market] : {std::pair{"600000", 1}, {"000001", 0}, {"601999", 1}}) {
            ASSERT_TRUE(view().addStock(code, market));
        }
        key(ui::key::F6);
        ASSERT_TRUE(AppDriver::waitUntil([&] { return grid().gridArray().size() == 3; }));
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    EUGrid& grid() { return dynamic_cast<EUGrid&>(view().euGrid()->view()); }
    EUBottom& bar() { return dynamic_cast<EUBottom&>(view().euBottom()->view()); }
    EComm& comm() { return *driver.hub().g_pEComm(); }
    void key(int keyCode) { pressKey(view(), keyCode, kFunctionKey); }
    std::size_t requestsOf(int command) {
        std::size_t n = 0;
        for (const auto& r : driver.quoteBroker().requests()) {
            n += r.command == command;
        }
        return n;
    }
    // Runs `act`, then the main loop until the stock page has taken the reply of a load: the
    // information-title request follows every one.
    void loadBy(const std::function<void()>& act) {
        const std::size_t titles = requestsOf(4630);
        act();
        ASSERT_TRUE(AppDriver::waitUntil([&] { return requestsOf(4630) > titles; }));
        AppDriver::settle();
    }
    void open(const std::string& code, int market, int chart) {
        loadBy([&] { view().getHQProcess(code, market, EUMainView::kStockPage, chart, -1); });
        ASSERT_TRUE(zst().hq().showFlag());
        ASSERT_GT(zst().tick().myTableView().numberOfRows(), 0);
    }

    // The quote server stops (its connections close) and starts again on its port.
    void stopQuotes() {
        port_ = driver.quoteBroker().port();
        driver.quoteBroker().stop();
        ASSERT_TRUE(AppDriver::waitUntil([&] { return !comm().connFlag; }));
    }
    void startQuotes() {
        simbroker::QuoteListener::Options options;
        options.port = port_;
        std::string error;
        ASSERT_TRUE(driver.quoteBroker().start(options, error)) << error;
    }
    // The connection's time-out ends the attempt under way, as its watchdog does.
    void timeOutAttempt() {
        transport.shift += comm().njobtimeout + 2;
        comm().watchdogTick();
        AppDriver::settle();
    }

    // The level prices of the quote panel and their colours, as its table shows them.
    ui::CellAttributes levelPrice(int row) {
        CustonTableView& table = zst().hq().myTableView();
        return table.cellAttributes(table.columnWithIdentifier("price"), row);
    }
    ui::CellAttributes tickPrice(int row) {
        ui::TableView& table = zst().tick().myTableView();
        return table.cellAttributes(table.columnWithIdentifier("price"), row);
    }
    // Nothing of any stock on the panel, the ticks or (when shown) the minute chart.
    void expectNoFigures() {
        EXPECT_FALSE(zst().hq().showFlag());
        for (int row = 0; row < 10; ++row) {
            EXPECT_EQ(levelPrice(row).text, "") << row;
        }
        EXPECT_EQ(zst().tick().myTableView().numberOfRows(), 0);
        if (zst().showFlag() == 1) {
            EXPECT_FALSE(zst().zst().dataFlag());
        }
        EXPECT_TRUE(zst().notCurrentLabel().isHidden());
    }
    void expectFiguresOf(const std::string& code) {
        EXPECT_TRUE(zst().hq().showFlag());
        EXPECT_EQ(zst().hq().currInfo().gpcode, code);
        EXPECT_TRUE(zst().hq().isCurrent());
        EXPECT_GT(zst().tick().myTableView().numberOfRows(), 0);
        if (zst().showFlag() == 1) {
            EXPECT_TRUE(zst().zst().dataFlag());
            EXPECT_EQ(zst().zst().currInfo().gpcode, code);
        }
        EXPECT_TRUE(zst().noDataLabel().isHidden());
        EXPECT_TRUE(zst().notCurrentLabel().isHidden());
    }
    void expectSays(const char* words) {
        EXPECT_FALSE(zst().noDataLabel().isHidden());
        EXPECT_EQ(zst().noDataLabel().stringValue(), words);
    }

    // Before the driver, which uses it to the end.
    ShiftedTransport transport;
    AppDriver driver;
    std::uint16_t port_ = 0;
};

// Page Down from a served stock onto the next one of 自选股, with the answer there at once, held
// back, or not to be had: from the key on, the panel, the ticks and the minute chart show nothing of
// the stock left, and the page says that it waits; a code without data and a stopped server say so;
// the answer, once it comes, shows the new stock alone.
TEST_F(StockPageFigures, AfterAStockChangeNothingOfTheStockLeftIsShown) {
    enum class Server { Up, Slow, Stopped };
    struct Case {
        const char* name;
        std::string from;
        int fromMarket;
        int chart;
        Server server;
        std::string to;
        bool served;
    };
    const Case cases[] = {
        {"a code without data", "000001", 0, 1, Server::Up, "601999", false},
        {"a slow answer", "600000", 1, 1, Server::Slow, "000001", true},
        {"a slow answer for a code without data", "000001", 0, 1, Server::Slow, "601999", false},
        {"a stopped server", "600000", 1, 1, Server::Stopped, "000001", true},
        {"a slow answer beside the K-line", "600000", 1, 2, Server::Slow, "000001", true},
        {"a stopped server beside the K-line", "000001", 0, 2, Server::Stopped, "601999", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.from, c.fromMarket, c.chart);
        const std::size_t titles = requestsOf(4630);
        switch (c.server) {
            case Server::Up:
                loadBy([&] { key(ui::key::PageDown); });
                EXPECT_EQ(zst().gpcode(), c.to);
                expectNoFigures();
                expectSays(kNoData);
                continue;
            case Server::Slow: {
                driver.quoteBroker().holdReplies(true);
                const std::size_t loads = requestsOf(4617);
                key(ui::key::PageDown);
                ASSERT_TRUE(AppDriver::waitUntil([&] { return requestsOf(4617) > loads; }));
                AppDriver::settle();
                EXPECT_EQ(zst().gpcode(), c.to);
                expectNoFigures();
                expectSays(kWaiting);
                driver.quoteBroker().holdReplies(false);
                break;
            }
            case Server::Stopped:
                stopQuotes();
                key(ui::key::PageDown);
                // As the connection tells the main view a moment after its attempt was refused.
                view().showConnTips();
                EXPECT_EQ(zst().gpcode(), c.to);
                expectNoFigures();
                expectSays(kNoConnection);
                startQuotes();
                // The load's time-out ends it; the reconnection loads the page again.
                timeOutAttempt();
                break;
        }
        ASSERT_TRUE(AppDriver::waitUntil([&] { return requestsOf(4630) > titles; }));
        AppDriver::settle();
        EXPECT_EQ(zst().gpcode(), c.to);
        if (c.served) {
            expectFiguresOf(c.to);
        } else {
            expectNoFigures();
            expectSays(kNoData);
        }
    }
}

// 600000 on the minute chart and on the K-line, then the quote server stops, or drops the
// connection under a refresh: the panel's levels and figures and the ticks stay, in grey, with
// "未连接到行情主站" over the ticks and the chart, as the status bar says; the first reply after the
// connection is back (a refresh, or the reconnection's reload) makes them current again, and the
// page agrees with the status bar.
TEST_F(StockPageFigures, FiguresKeptAfterTheConnectionIsLostAreMarkedUntilAReplyComes) {
    enum class Loss { Stopped, Dropped };
    struct Case {
        const char* name;
        int chart;
        Loss loss;
    };
    const Case cases[] = {
        {"server stopped, minute chart", 1, Loss::Stopped},
        {"server stopped, K-line chart", 2, Loss::Stopped},
        {"connection dropped, minute chart", 1, Loss::Dropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("600000", 1, c.chart);
        const std::string level = levelPrice(5).text;
        ASSERT_FALSE(level.empty());
        EXPECT_TRUE(zst().notCurrentLabel().isHidden());

        if (c.loss == Loss::Stopped) {
            stopQuotes();
        } else {
            driver.quoteBroker().injectFault(simbroker::QuoteFault::Close);
            zst().getRefreshData();
            ASSERT_TRUE(AppDriver::waitUntil([&] { return !comm().connFlag; }));
        }
        // As the connection tells the main view a moment after the drop.
        view().showConnTips();
        EXPECT_EQ(bar().tips(), kNoConnection);
        EXPECT_TRUE(zst().hq().showFlag());
        EXPECT_FALSE(zst().hq().isCurrent());
        EXPECT_FALSE(zst().tick().isCurrent());
        EXPECT_EQ(levelPrice(5).text, level);
        EXPECT_EQ(levelPrice(5).textColor, ui::Color::gray());
        EXPECT_EQ(tickPrice(0).textColor, ui::Color::gray());
        EXPECT_FALSE(zst().notCurrentLabel().isHidden());
        EXPECT_EQ(zst().notCurrentLabel().stringValue(), kNoConnection);
        expectSays(kNoConnection);

        if (c.loss == Loss::Stopped) {
            startQuotes();
            zst().getRefreshData();
        } else {
            // The refresh that met the drop times out; the reconnection reloads the page.
            timeOutAttempt();
        }
        ASSERT_TRUE(AppDriver::waitUntil([&] { return zst().hq().isCurrent() && zst().tick().isCurrent(); }));
        AppDriver::settle();
        EXPECT_EQ(bar().tips().rfind("行情主站_", 0), 0u) << bar().tips();
        expectFiguresOf("600000");
        EXPECT_NE(levelPrice(5).textColor, ui::Color::gray());
    }
}

// The colours the K-line chart draws with, as its recorded drawing sets them.
std::set<std::string> chartColours(DataFxtComponent& chart) {
    std::set<std::string> colours;
    for (const std::string& call : ui::recordDrawing(chart)) {
        if (call.starts_with("strokeColor ") || call.starts_with("fillColor ")) {
            colours.insert(call.substr(call.find(' ') + 1));
        }
    }
    return colours;
}
std::string colourText(const ui::Color& colour) {
    std::vector<std::string> calls;
    ui::Canvas canvas(nullptr, 1, &calls);
    canvas.setFillColor(colour);
    return calls.at(0).substr(calls.at(0).find(' ') + 1);
}

// 600000 on the K-line, then the quote server stops: when the connection's word a moment after the
// drop greys the quote panel, the chart's bars and lines are greyed with it (the panes' frames keep
// their colour), not seconds later when a reload finds no connection; the first reply after the
// server is back gives the bars their colours again.
TEST_F(StockPageFigures, TheKLineIsGreyedWithThePanelWhenTheConnectionIsLost) {
    open("600000", 1, 2);
    DataFxtComponent& chart = zst().fxt();
    ASSERT_GT(chart.model().m_ReadNum(), 0);
    const std::string rising = colourText(kline_colors::rising()),
                      falling = colourText(kline_colors::falling());
    const std::string grey = colourText(ui::Color::gray()), frame = colourText(kline_colors::frame());
    std::set<std::string> colours = chartColours(chart);
    ASSERT_TRUE(colours.count(rising) == 1 && colours.count(falling) == 1);

    stopQuotes();
    // Only the connection's own word can grey the panel: the refresh timers run on the app's clock,
    // which stands still.
    ASSERT_TRUE(AppDriver::waitUntil([&] { return !zst().hq().isCurrent(); }));
    colours = chartColours(chart);
    EXPECT_EQ(colours.count(rising), 0u);
    EXPECT_EQ(colours.count(falling), 0u);
    EXPECT_EQ(colours.count(grey), 1u);
    EXPECT_EQ(colours.count(frame), 1u);
    EXPECT_GT(chart.model().m_ReadNum(), 0);

    startQuotes();
    zst().getRefreshData();
    ASSERT_TRUE(AppDriver::waitUntil([&] { return zst().hq().isCurrent(); }));
    AppDriver::settle();
    colours = chartColours(chart);
    EXPECT_TRUE(colours.count(rising) == 1 || colours.count(falling) == 1);
}

// 自选股 while the quote server is down: Page Down in the list, and Esc from a stock page back to
// it, ask for rows that cannot come; the page says "未连接到行情主站", as the status bar does, instead of
// showing bare headers. Rows held when the connection went down stay, in grey, with the same words
// beside the buttons, and so do the rows of the list come back to. Once the server is back the
// reconnection brings the rows and the words go.
TEST_F(StockPageFigures, AListAskedForWithoutAConnectionSaysSo) {
    struct Case {
        const char* name;
        bool fromStockPage;
    };
    for (const Case& c : {Case{"Page Down in the list", false}, Case{"Esc from a stock page", true}}) {
        SCOPED_TRACE(c.name);
        if (c.fromStockPage) {
            loadBy([&] { key(ui::key::Return); });
        }
        stopQuotes();
        view().showConnTips();
        if (!c.fromStockPage) {
            // The rows held stay, marked.
            EXPECT_EQ(grid().gridArray().size(), 3u);
            EXPECT_FALSE(grid().rowsCurrent());
            EXPECT_FALSE(grid().noConnectionLabel().isHidden());
            EuTableView& table = grid().fixTableView();
            EXPECT_EQ(table.cellAttributes(table.columnWithIdentifier("1"), 0).textColor, ui::Color::gray());
        }
        key(c.fromStockPage ? ui::key::Escape : ui::key::PageDown);
        ASSERT_EQ(view().getHQCurrFunc(), EUMainView::kQuoteList);
        // At once: the attempt the request starts may take seconds to be refused or time out.
        EXPECT_EQ(grid().gridArray().size(), c.fromStockPage ? 3u : 0u);
        if (c.fromStockPage) {
            EuTableView& table = grid().fixTableView();
            EXPECT_EQ(table.cellAttributes(table.columnWithIdentifier("1"), 0).textColor, ui::Color::gray());
        }
        EXPECT_FALSE(grid().noConnectionLabel().isHidden());
        EXPECT_EQ(grid().noConnectionLabel().stringValue(), kNoConnection);

        startQuotes();
        // The request's time-out ends it; the reconnection asks for the page again.
        timeOutAttempt();
        ASSERT_TRUE(
            AppDriver::waitUntil([&] { return grid().gridArray().size() == 3 && grid().rowsCurrent(); }));
        AppDriver::settle();
        EXPECT_TRUE(grid().noConnectionLabel().isHidden());
    }
}

// Delete and 确定 on a row of 自选股: the row is gone from the page while the notice that it was
// deleted is still open.
TEST_F(StockPageFigures, ADeletedSelfSelectedRowGoesBeforeTheNotice) {
    key(ui::key::DownArrow);
    ASSERT_EQ(grid().gridArray()[1].gpcode, "000001");
    std::vector<std::string> codesUnderNotice;
    driver.alerts().whileWaiting([&](const ui::Alert& alert) {
        if (alert.message.find("已成功删除") == std::string::npos) {
            return;
        }
        EuTableView& table = grid().fixTableView();
        for (int row = 0; row < table.numberOfRows(); ++row) {
            codesUnderNotice.push_back(table.cellAttributes(table.columnWithIdentifier("1"), row).text);
        }
    });
    driver.alerts().answerNext(ui::AlertDefault);
    driver.alerts().answerNext(ui::AlertDefault);
    pressKey(view(), ui::key::Delete, "\x7f");
    driver.alerts().whileWaiting(nullptr);
    ASSERT_EQ(driver.alertTexts().size(), 2u);
    EXPECT_EQ(codesUnderNotice, (std::vector<std::string>{"600000", "601999"}));
}

// The stock page's own workings (the count of information titles that marks the minute chart, the
// arrow keys on either chart) leave nothing in the customer's log.
TEST_F(StockPageFigures, TheStockPageWritesNothingToTheLog) {
    TempFolder logs;
    const auto log = logs.path() / "client.log";
    set_log_file_path(log.c_str());
    for (const int chart : {1, 2}) {
        open("600000", 1, chart);
        key(ui::key::DownArrow);
        key(ui::key::UpArrow);
        AppDriver::settle();
    }
    EXPECT_TRUE(zst().zst().haveMineFlag());
    set_log_file_path("");
    EXPECT_EQ(std::filesystem::exists(log) ? AppDriver::readFile(log) : std::string(), "");
}

}  // namespace
