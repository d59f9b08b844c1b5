// The grid pages on a shown panel: whatever page came before (the order form, the same page, another
// page) and however the page was asked for (the tree or the strip), its table fills the page above
// the tool bar (the whole page where the bar is hidden) and shows the rows, not just their count.

#include <gtest/gtest.h>

#include <QAbstractItemModel>

#include <string>
#include <vector>

#include "tests/views/trade/GridPagesFixture.h"

namespace {

// A function asked for through the tree (typeID, pareOne, trade kind) or a button of the strip.
struct Step {
    std::int32_t typeID = 0;
    std::int32_t pareOne = 0;
    std::int32_t tradeKind = 0;
    ui::Button* ETradeMainView::*strip = nullptr;
};

enum class Shown { Grid, Cancel };

struct Case {
    const char* name;
    std::vector<Step> steps;
    Shown shown;
};

const Step kBuyForm{6101, 0, 0};
const Step kDaysOrders{6104, 12};
const Step kDaysFills{6102, 11};
const Step kPositions{6102, 6};
const Step kCancelStrip{0, 0, 0, &ETradeMainView::cancelButton};
const Step kBuyStrip{0, 0, 0, &ETradeMainView::buyButton};

class GridInSight : public GridPagesFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        GridPagesFixture::SetUp();
        host.window->show();
        host.backOffice.addOrders("880012", openOrders("880012", "0100000001", 3));
    }
    void take(const Step& step) {
        if (step.strip != nullptr) {
            (host.panel()->*step.strip)->performClick();
        } else {
            route(step.typeID, step.pareOne, step.tradeKind);
        }
        ASSERT_TRUE(settle(*grid));
        ASSERT_TRUE(settle(*cancel));
    }
};

// The part of a widget that its ancestors leave in sight.
QRect inSight(const QWidget& widget) {
    QRect area = widget.rect();
    for (const QWidget* w = &widget; !w->isWindow() && w->parentWidget() != nullptr; w = w->parentWidget()) {
        area = area.translated(w->pos()) & w->parentWidget()->rect();
    }
    return area;
}

int rowsInSight(myTableView2& table) {
    int rows = 0;
    for (int r = 0; r < table.model()->rowCount(); ++r) {
        rows += table.visualRect(table.model()->index(r, 0)).intersects(table.viewport()->rect()) ? 1 : 0;
    }
    return rows;
}

TEST_P(GridInSight, TheTableFillsThePageAboveTheBarAndShowsTheRows) {
    for (const Step& step : GetParam().steps) {
        take(step);
    }
    const bool onGrid = GetParam().shown == Shown::Grid;
    TradePage& page = onGrid ? static_cast<TradePage&>(*grid) : *cancel;
    myTableView2& table = onGrid ? grid->tableView() : cancel->tableView();
    ETradeFuncBarView& bar = onGrid ? grid->barView() : cancel->barView();
    const std::size_t rows = onGrid ? grid->rowCount() : cancel->rowCount();

    ASSERT_TRUE(page.isVisible());
    ASSERT_GT(rows, 0u);
    EXPECT_TRUE(table.isVisible());
    // Beside the bar, the rest of the page.
    const QRect placed(table.mapTo(&page, QPoint(0, 0)), table.size());
    const QRect barPlaced = bar.isVisible() ? bar.geometry() : QRect();
    EXPECT_TRUE(page.rect().contains(placed));
    EXPECT_FALSE(placed.intersects(barPlaced));
    EXPECT_EQ(placed.size(), QSize(page.width(), page.height() - barPlaced.height()));
    EXPECT_FALSE(inSight(table).isEmpty());
    EXPECT_EQ(table.model()->rowCount(), static_cast<int>(rows));
    EXPECT_GT(rowsInSight(table), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, GridInSight,
    ::testing::Values(
        Case{"DaysOrdersAfterTheOrderForm", {kBuyForm, kDaysOrders}, Shown::Cancel},
        Case{"DaysOrdersTwiceAfterTheOrderForm", {kBuyForm, kDaysOrders, kDaysOrders}, Shown::Cancel},
        Case{"DaysOrdersAfterTheFills", {kBuyForm, kDaysFills, kDaysOrders}, Shown::Cancel},
        Case{"Positions", {kPositions}, Shown::Grid},
        Case{"PositionsAfterTheOrderForm", {kBuyForm, kPositions}, Shown::Grid},
        Case{"PositionsBesideTheOrderForm", {kBuyForm}, Shown::Grid},
        Case{"CancelFromTheStrip", {kCancelStrip}, Shown::Cancel},
        Case{"CancelFromTheStripAfterTheBuyButton", {kBuyStrip, kCancelStrip}, Shown::Cancel}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
