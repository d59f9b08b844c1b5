// 所有指数 in the main window against the simulated broker: an index has no share capital, so its
// capital and market value read "-", and no levels, ratios or earnings either, which read the same
// "-" in grey; its turnover is ordered as its shares are (a board's index below its market's
// composite, 沪深300 below both composites together). A list moved sideways leaves the next list
// opening at its first figures, and the tab strip names the list asked for.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/MainViewChecks.h"
#include "tests/support/RunMainLoop.h"
#include "views/quote/EUGrid.h"

namespace {

constexpr int kName = 2, kBid = 6, kAsk = 7, kRatio = 10, kTurnover = 11, kAmount = 15, kCapital = 17,
              kTradable = 18, kValue = 19, kEarnings = 20;
constexpr std::int32_t kAllIndices = 11;

// "140亿", "56.17亿", "9999万" as yuan.
double yuan(const std::string& text) {
    std::size_t used = 0;
    double v = std::stod(text, &used);
    const std::string unit = text.substr(used);
    return unit == "亿" ? v * 1e8 : unit == "万" ? v * 1e4 : v;
}

// The main window's quote list, and a list it opens once the answer is in.
class IndexList : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch();
        ASSERT_TRUE(openQuotesAlone(driver));
    }
    void opened() {
        ASSERT_TRUE(runMainLoopUntil([&] { return grid().waitingQuoteRequests() == 0; }, 120));
        AppDriver::settle();
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUGrid& grid() { return dynamic_cast<EUGrid&>(view().euGrid()->view()); }

    AppDriver driver;
};

TEST_F(IndexList, ShowsNoShareCapitalAndTurnoversInTheirShareOrder) {
    view().OnScreenSizeChange(1600, 900);
    grid().domainMenu(kAllIndices);
    opened();

    EuTableView& fixed = grid().fixTableView();
    EuTableView& table = grid().tableView();
    const auto cell = [](EuTableView& t, int column, int row) {
        return t.cellAttributes(t.columnWithIdentifier(std::to_string(column)), row).text;
    };
    std::map<std::string, double> amount;
    ASSERT_GE(table.numberOfRows(), 11);
    for (int row = 0; row < table.numberOfRows(); ++row) {
        const std::string name = cell(fixed, kName, row);
        if (name.empty()) {
            continue;
        }
        SCOPED_TRACE(name);
        for (const int column : {kCapital, kTradable, kValue}) {
            EXPECT_EQ(cell(table, column, row), "-") << column;
        }
        for (const int column : {kBid, kAsk, kRatio, kTurnover, kEarnings}) {
            const ui::CellAttributes shown =
                table.cellAttributes(table.columnWithIdentifier(std::to_string(column)), row);
            EXPECT_EQ(shown.text, "-") << column;
            EXPECT_EQ(shown.textColor, ui::Color::gray()) << column;
        }
        amount[name] = yuan(cell(table, kAmount, row));
    }
    ASSERT_EQ(amount.count("上证指数") + amount.count("深证成指") + amount.count("中小板指") +
                  amount.count("创业板指") + amount.count("沪深300"),
              5u);
    EXPECT_LT(amount["中小板指"], amount["深证成指"]);
    EXPECT_LT(amount["创业板指"], amount["深证成指"]);
    EXPECT_LT(amount["沪深300"], amount["上证指数"] + amount["深证成指"]);
}

// → in 所有指数 moves its figures; the A股 tab, and 自选股 by F6 after the window was made larger,
// open with 涨幅, 现价 and 涨跌 where they start.
TEST_F(IndexList, EveryListOpensAtItsFirstFigures) {
    view().OnScreenSizeChange(1000, 700);
    EuTableView& table = grid().tableView();
    const auto firstFiguresShown = [&] {
        const int change = table.columnWithIdentifier("3");
        return table.columnViewportPosition(change) == 0 &&
               table.columnViewportPosition(table.columnWithIdentifier("5")) +
                       table.columnWidth(table.columnWithIdentifier("5")) <=
                   table.viewport()->width();
    };
    struct Case {
        const char* name;
        std::function<void()> open;
        double width;
    };
    const Case cases[] = {
        {"A股 tab", [&] { AppDriver::click(grid().domainButton(6)); }, 1000},
        {"F6 after a larger window", [&] { pressKey(view(), ui::key::F6, "\xef\x9c\x85"); }, 1300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid().domainMenu(kAllIndices);
        opened();
        for (int press = 0; press < 4; ++press) {
            pressKey(view(), ui::key::RightArrow, "\xef\x9c\x83");
        }
        ASSERT_FALSE(firstFiguresShown());
        view().OnScreenSizeChange(c.width, 700);
        c.open();
        opened();
        EXPECT_TRUE(firstFiguresShown());
    }
}

// The tab strip names the list asked for, however it was asked: the pushed button (none for a
// list without one) and the pop-up's item, also for an empty 自选股, which no answer comes for.
TEST_F(IndexList, TheTabStripNamesTheListAskedFor) {
    const std::int32_t tabs[] = {6, 12, 14, 7, EUGrid::kZxgDomain};
    struct Step {
        const char* name;
        std::function<void()> open;
        std::int32_t domain;
        const char* title;
    };
    const Step steps[] = {
        {"A股 tab", [&] { AppDriver::click(grid().domainButton(6)); }, 6, "沪深A股"},
        {"F6", [&] { pressKey(view(), ui::key::F6, "\xef\x9c\x85"); }, EUGrid::kZxgDomain, "自选股"},
        {"所有指数 from the pop-up", [&] { grid().domainMenu(kAllIndices); }, kAllIndices, "所有指数"},
        {"F6 again", [&] { pressKey(view(), ui::key::F6, "\xef\x9c\x85"); }, EUGrid::kZxgDomain, "自选股"},
        {"创业 tab", [&] { AppDriver::click(grid().domainButton(14)); }, 14, "创业板"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.open();
        opened();
        EXPECT_EQ(grid().gridInfo().grid_domain, step.domain);
        ASSERT_NE(grid().sortButton().selectedItem(), nullptr);
        EXPECT_EQ(grid().sortButton().selectedItem()->title(), step.title);
        for (const std::int32_t tab : tabs) {
            EXPECT_EQ(grid().domainButton(tab)->state(), tab == step.domain ? 1 : 0) << tab;
        }
    }
}

}  // namespace
