// The quote list's sort mark in the main window against the simulated broker: however the sort is
// chosen (a header click, the 栏目排名 menu, the wizard, a key), the mark stands on the column the
// rows are sorted by, with the order they are sorted in, or on no column while the rows are not
// sorted (the self-selected list, 分类行情显示).

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/ui/Application.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/support/RunMainLoop.h"
#include "views/quote/EUGrid.h"

namespace {

// The quote list's columns of the cases.
constexpr int kNumber = 0, kChange = 3, kPrice = 4, kTurnover = 11, kAmount = 15, kFloat = 18;
constexpr int kNone = -1;

// A figure of the list as a number: "10.22", "-0.39%", "9.97亿", "1058万"; none for "--" or "".
std::optional<double> figure(const std::string& text) {
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::string unit = text.substr(used);
    if (unit == "亿") {
        v *= 1e8;
    } else if (unit == "万") {
        v *= 1e4;
    }
    return v;
}

class QuoteListSortMark : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch();
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(1024, 680);
        settle();
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUGrid& grid() { return dynamic_cast<EUGrid&>(view().euGrid()->view()); }
    void settle() {
        ASSERT_TRUE(runMainLoopUntil([&] { return grid().waitingQuoteRequests() == 0; }, 120));
        AppDriver::settle();
    }

    void clickHeader(int column) {
        EuTableView& table = column < 3 ? grid().fixTableView() : grid().tableView();
        QHeaderView& header = *table.horizontalHeader();
        const int section = table.columnWithIdentifier(std::to_string(column));
        const QPoint middle(header.sectionViewportPosition(section) + header.sectionSize(section) / 2,
                            header.height() / 2);
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, middle);
    }
    // 报价 → 栏目排名 → the item of that title, as the menu bar runs it.
    void chooseRanking(const std::string& title) {
        ui::MenuItem* found = nullptr;
        const std::function<void(ui::Menu&)> walk = [&](ui::Menu& menu) {
            for (int i = 0; i < menu.numberOfItems(); ++i) {
                ui::MenuItem& item = menu.itemAt(i);
                if (item.submenu()) {
                    walk(*item.submenu());
                } else if (item.title() == title && found == nullptr) {
                    found = &item;
                }
            }
        };
        walk(ui::Application::mainMenu());
        ASSERT_NE(found, nullptr) << title;
        found->trigger();
    }
    void key(int keyCode, const std::string& characters) {
        ui::KeyEvent event;
        event.keyCode = keyCode;
        event.characters = characters;
        view().getKeyBoardEvent(event);
    }
    // A command of the keyboard wizard, typed and taken with Return.
    void typeCommand(const std::string& digits) {
        for (char c : digits) {
            key(ui::key::Digit1, std::string(1, c));
        }
        key(ui::key::Return, "\r");
    }

    // The figures of a column down the page shown.
    std::vector<double> columnFigures(int column) {
        EuTableView& table = column < 3 ? grid().fixTableView() : grid().tableView();
        const int c = table.columnWithIdentifier(std::to_string(column));
        std::vector<double> out;
        for (int row = 0; row < table.numberOfRows(); ++row) {
            if (const auto v = figure(table.cellAttributes(c, row).text)) {
                out.push_back(*v);
            }
        }
        return out;
    }

    AppDriver driver;
};

TEST_F(QuoteListSortMark, StandsOnTheColumnTheRowsAreSortedBy) {
    view().addStock("600000", 1);
    view().addStock("000001", 0);
    view().addStock("600004", 1);
    struct Step {
        const char* what;
        std::function<void()> act;
        std::int32_t domain;
        int marked;  // kNone: no mark
        std::int32_t order;
    };
    const std::vector<Step> steps{
        {"沪深A股: a click on 现价", [&] { clickHeader(kPrice); }, 6, kPrice, 1},
        {"the menu's 换手率排名", [&] { chooseRanking("换手率排名"); }, 6, kTurnover, 1},
        {"a click on 换手: the other order", [&] { clickHeader(kTurnover); }, 6, kTurnover, 2},
        {"a click on 序号 flips the order of 换手", [&] { clickHeader(kNumber); }, 6, kTurnover, 1},
        {"the menu's 流通股本排名", [&] { chooseRanking("流通股本排名"); }, 6, kFloat, 1},
        {"the menu's 分类行情显示: the list's own order", [&] { chooseRanking("分类行情显示"); }, 6, kNone,
         0},
        {"the wizard's 67, 沪深A涨幅排名", [&] { typeCommand("67"); }, 6, kChange, 1},
        {"所有指数: the sort stays", [&] { grid().domainMenu(11); }, 11, kChange, 1},
        {"所有指数: a click on 现价", [&] { clickHeader(kPrice); }, 11, kPrice, 1},
        {"所有指数: the menu's 换手率排名", [&] { chooseRanking("换手率排名"); }, 11, kTurnover, 1},
        {"所有指数: the menu's 成交金额排名", [&] { chooseRanking("成交金额排名"); }, 11, kAmount, 1},
        {"自选股 by F6: not sorted", [&] { key(ui::key::F6, "\xef\x9c\x80"); }, 100, kNone, 0},
        {"自选股: the menu's 换手率排名 leaves it in its order", [&] { chooseRanking("换手率排名"); }, 100,
         kNone, 1},
        {"back to 沪深A股: sorted by 换手", [&] { grid().domainMenu(6); }, 6, kTurnover, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        settle();
        ASSERT_EQ(grid().gridInfo().grid_domain, s.domain);
        EXPECT_EQ(grid().gridInfo().sorttype, s.order);
        EXPECT_EQ(grid().markedColumn(), s.marked);
        if (s.marked == kNone) {
            EXPECT_EQ(grid().markedOrder(), 0);
            continue;
        }
        EXPECT_EQ(grid().markedOrder(), s.order);
        ASSERT_FALSE(grid().gridArray().empty());
        // The first order lists high to low, the second low to high. (An index has no turnover rate:
        // its 换手 shows none.)
        std::vector<double> v = columnFigures(s.marked);
        if (s.order == 1) {
            std::reverse(v.begin(), v.end());
        }
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    }
}

}  // namespace
