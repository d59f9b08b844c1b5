// The quote list's table and its header: wheel steps past half a notch, one at a time, and the sort
// marks that tell the two orders apart.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "tests/views/quote/GridHost.h"
#include "views/quote/EuTableView.h"
#include "views/quote/MouseDelegate.h"
#include "views/quote/SortMarkHeaderCell.h"

namespace {

// Records the steps; the first one turns the wheel again from inside its handling, as a modal
// alert or a reload could.
struct ReenteringDelegate : MouseDelegate {
    EuTableView* table = nullptr;
    std::vector<int> steps;
    void OnMouseWheel(std::uint8_t flag) override {
        steps.push_back(flag);
        if (steps.size() == 1) {
            ui::MouseEvent again;
            again.deltaY = 2;
            table->scrollWheel(again);
        }
    }
};

TEST(EuTableView, AWheelStepWhileOneIsHandledIsDropped) {
    grid_test::ensureApplication();
    EuTableView table({0, 0, 200, 100});
    ReenteringDelegate delegate;
    delegate.table = &table;
    table.setM_delegate(&delegate);
    ui::MouseEvent down;
    down.deltaY = -1;
    table.scrollWheel(down);
    EXPECT_EQ(delegate.steps, std::vector<int>{1});
    EXPECT_FALSE(table.m_bbusy());
    table.scrollWheel(down);
    EXPECT_EQ(delegate.steps, (std::vector<int>{1, 1}));
}

// The alpha of the mark's top and bottom rows, drawn by the cell into a header of 18 points.
std::pair<int, int> markRows(std::int32_t order) {
    grid_test::ensureApplication();
    SortMarkHeaderCell cell;
    cell.setSortOrder(order);
    ui::BitmapContext bitmap(72, 18);
    bitmap.canvas().setFillColor(ui::Color::clear());
    cell.draw(bitmap.canvas(), {0, 0, 72, 18}, "");
    const QImage image = bitmap.image().qimage();
    // The mark is 7 by 4, centred 5 points from the right edge: columns 64 to 70, rows 7 to 10.
    auto redness = [&](int y) {
        int sum = 0;
        for (int x = 64; x <= 70; ++x) {
            sum += image.pixelColor(x, y).red();
        }
        return sum;
    };
    return {redness(7), redness(10)};
}

// The first order is high to low (as the server sorts it): its mark points down, the second's up.
TEST(SortMarkHeaderCell, MarksTheFirstOrderDownAndTheSecondUp) {
    const auto none = markRows(0);
    const auto down = markRows(1);
    const auto up = markRows(2);
    // Up: narrow at the top, wide at the bottom; down the other way round; none: the background.
    EXPECT_LT(up.first, up.second);
    EXPECT_GT(down.first, down.second);
    EXPECT_NE(up, none);
    EXPECT_NE(down, none);
}

}  // namespace
