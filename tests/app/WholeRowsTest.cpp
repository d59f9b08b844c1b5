// The lists of the main window show whole rows only, also right after the window has been made
// smaller, while they still hold the rows asked for at the larger size: the stock page's tick list
// (beside the minute chart and beside the K-line chart), its quote panel and the quote list; a tick list
// made taller fills at once.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/support/RunMainLoop.h"
#include "views/quote/EUGrid.h"
#include "views/quote/EUZst.h"
#include "views/quote/MinuteScale.h"

namespace {

class WholeRows : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch();
        ASSERT_TRUE(openQuotesAlone(driver));
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    EUGrid& grid() { return dynamic_cast<EUGrid&>(view().euGrid()->view()); }
    void resizeWindow(int width, int height) {
        driver.app().window()->resize(width, height);
        AppDriver::settle();
    }
    bool waitFor(const std::function<bool()>& done) { return runMainLoopUntil(done, 120); }

    // Every row the table has lies wholly within its visible rows' area (the room between rows
    // below the last one aside).
    static void expectWholeRows(ui::TableView& table, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(table.isHidden());
        const double bottom = table.viewport()->height();
        ASSERT_GT(table.numberOfRows(), 0);
        for (int row = 0; row < table.numberOfRows(); ++row) {
            EXPECT_LE(table.rowViewportPosition(row) + table.rowHeight(), bottom) << "row " << row;
        }
    }

    AppDriver driver;
};

TEST_F(WholeRows, AfterTheWindowShrinksEveryListShowsWholeRows) {
    struct Case {
        const char* what;
        bool kLine;  // the stock page's K-line chart rather than its minute chart
    };
    for (const Case& c : {Case{"minute chart", false}, Case{"K-line chart", true}}) {
        SCOPED_TRACE(c.what);
        resizeWindow(1000, 900);
        view().getHQProcess("600000", 1, EUMainView::kStockPage, 1, -1);
        ASSERT_TRUE(waitFor([&] { return zst().currInfo().gpcode == "600000"; }));
        if (c.kLine != (zst().showFlag() == 2)) {
            view().getHQProcess("", -1, EUMainView::kChartToggle, -1, -1);
        }
        // The ticks asked for at the taller size.
        const std::size_t asked = static_cast<std::size_t>(zst().tick().showNum());
        ASSERT_TRUE(waitFor([&] {
            return zst().waitingQuoteRequests() == 0 && zst().fxt().waitingQuoteRequests() == 0 &&
                   zst().tick().m_tickData().size() == asked;
        }));
        const TickInfo newest = zst().tick().m_tickData().back();

        resizeWindow(1000, 650);
        ASSERT_LT(zst().tick().showNum(), static_cast<std::int32_t>(asked));
        ui::TableView& ticks = zst().tick().myTableView();
        expectWholeRows(ticks, "ticks");
        // The newest tick stays at the bottom.
        const int last = ticks.numberOfRows() - 1;
        EXPECT_EQ(ticks.cellAttributes(0, last).text, minuteTimeText(newest.minute));
        EXPECT_EQ(ticks.cellAttributes(2, last).text, std::to_string(newest.nowVol));
        expectWholeRows(zst().hq().myTableView(), "quote panel");
    }

    resizeWindow(1000, 900);
    view().getHQProcess("", 1, EUMainView::kQuoteList, 6, -1);
    ASSERT_TRUE(waitFor([&] { return grid().waitingQuoteRequests() == 0 && !grid().gridArray().empty(); }));
    // The list asks for the rows that fit now.
    resizeWindow(1000, 650);
    ASSERT_TRUE(waitFor([&] { return grid().waitingQuoteRequests() == 0 && !grid().gridArray().empty(); }));
    expectWholeRows(grid().tableView(), "quote list");
    expectWholeRows(grid().fixTableView(), "quote list's fixed part");
}

// The page grown from 250x200 to 1000x650 (the window 40 taller) asks at once for the ticks
// that now fit, whichever chart is on show, rather than show one row until the next refresh.
TEST_F(WholeRows, AfterTheWindowGrowsTheTickListFillsAtOnce) {
    for (const bool kLine : {false, true}) {
        SCOPED_TRACE(kLine ? "K-line chart" : "minute chart");
        // As small as the window goes.
        resizeWindow(250, 240);
        view().getHQProcess("600000", 1, EUMainView::kStockPage, 1, -1);
        ASSERT_TRUE(waitFor([&] { return zst().currInfo().gpcode == "600000"; }));
        if (kLine != (zst().showFlag() == 2)) {
            view().getHQProcess("", -1, EUMainView::kChartToggle, -1, -1);
        }
        const auto quiet = [&] {
            return zst().waitingQuoteRequests() == 0 && zst().fxt().waitingQuoteRequests() == 0;
        };
        const std::int32_t fewest = zst().tick().showNum();
        ASSERT_GT(fewest, 0);
        ASSERT_TRUE(waitFor([&] {
            return quiet() && zst().tick().m_tickData().size() == static_cast<std::size_t>(fewest);
        }));
        const double smallest = zst().frame().height;

        resizeWindow(1000, 900);
        ASSERT_GT(zst().frame().height, smallest);
        const std::int32_t fitting = zst().tick().showNum();
        ASSERT_GT(fitting, fewest);
        // Asked for before any timer runs: the application's clock stands still.
        EXPECT_FALSE(quiet());
        ASSERT_TRUE(waitFor(quiet));
        ui::TableView& ticks = zst().tick().myTableView();
        EXPECT_EQ(ticks.numberOfRows(), fitting);
        expectWholeRows(ticks, "ticks");
    }
}

}  // namespace
