/*
 * Checks the table header cell at three levels: the list of drawing commands it issues, the pixels
 * it leaves in a bitmap, and its look inside a real table. The cell keeps a picture of its header
 * between paints, so the bitmap tests compare a cell that has already drawn with a new cell and
 * with the same drawing done by hand. Picture and text sizes are measured at run time, so the
 * expectations do not depend on one font.
 */
#include <QHeaderView>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "views/base/iTableColumnHeaderCell.h"

namespace {

// Writes up to six significant digits without trailing zeros, such as 79.5 or 60. The expected
// lines are compared as text, so this has to match the form in which the canvas records its
// numbers.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The canvas gets no drawing target, just a list that takes one line for each drawing call.
std::vector<std::string> recordCell(iTableColumnHeaderCell& cell, const ui::Rect& frame,
                                    const std::string& title) {
    std::vector<std::string> record;
    ui::Canvas canvas(nullptr, frame.height, &record);
    cell.draw(canvas, frame, title);
    return record;
}

TEST(HeaderCell, BackgroundWithItsLastRowAsTheBottomLineAndTheTitleCentred) {
    ASSERT_FALSE(ui::Image::named("titleBg.png").isNull());
    const ui::Size image = ui::Image::named("titleBg.png").size();
    iTableColumnHeaderCell cell;
    const std::vector<std::string> drawn = recordCell(cell, {80, 0, 60, 20}, "最新");
    const ui::Size title = ui::measureText("最新", iTableColumnHeaderCell::kTitleFontSize);
    // Heights count from the bottom. The picture's last row fills the lowest line, its other rows
    // are stretched over the next 18, and the top row of the 20 stays uncovered. The title sits
    // half a point left and down from centre: x is 80 - 0.5 = 79.5, and a title 14 high would
    // start at (20 - 14) / 2 - 0.5 = 2.5.
    const std::vector<std::string> expected = {
        "drawImage 80 0 60 1, 0 0 " + num(image.width) + " 1, 1",
        "drawImage 80 1 60 18, 0 1 " + num(image.width) + " " + num(image.height - 1) + ", 1",
        "drawText \"最新\" 79.5 " + num((20 - title.height) / 2 - 0.5) + " 60 " + num(title.height) +
            ", 11, calibrated 1 1 1 0.7, 2",
    };
    EXPECT_EQ(drawn, expected);
}

TEST(HeaderCell, AnEmptyTitleDrawsABlankAndTheSortMarkSitsAtTheRightEnd) {
    const ui::Size mark = ui::Image::named("sortDown.png").size();
    ASSERT_GT(mark.width, 0);
    iTableColumnHeaderCell cell;
    cell.setShowsSortMark(true);
    const std::vector<std::string> drawn = recordCell(cell, {0, 0, 50, 20}, "");
    ASSERT_EQ(drawn.size(), 4u);
    // The mark comes after the two background pieces and before the title. Its centre is 5 from
    // the right edge, so in a width of 50 a mark 8 wide would start at 45 - 4 = 41.
    EXPECT_EQ(drawn[2], "drawImage " + num(45 - mark.width / 2) + " " + num((20 - mark.height) / 2) + " " +
                            num(mark.width) + " " + num(mark.height) + ", 0 0 " + num(mark.width) + " " +
                            num(mark.height) + ", 1");
    // rfind with position 0 tests that the line starts with this text; the title's place is left
    // open.
    EXPECT_EQ(drawn[3].rfind("drawText \" \" ", 0), 0u) << drawn[3];
}

// The bitmap is 100 by 20 whatever the frame, so a comparison covers where the cell drew as well
// as what it drew.
QImage drawnCell(iTableColumnHeaderCell& cell, const ui::Rect& frame, const std::string& title) {
    ui::BitmapContext bitmap(100, 20);
    cell.draw(bitmap.canvas(), frame, title);
    return bitmap.image().qimage();
}

// The column's header is kept as a picture between paints: whatever it was made for, a cell that
// drew one header draws the next exactly as a new cell would.
TEST(HeaderCell, AHeaderDrawnBeforeIsDrawnAnewWhenTheTitleTheMarkOrTheColumnChanges) {
    struct Case {
        const char* what;
        ui::Rect frame;
        std::string title;
        bool mark;
    };
    const ui::Rect first{0, 0, 60, 20};
    // Each case differs from the first drawing in one respect, so a failure names the change that
    // the kept picture missed.
    const std::vector<Case> cases = {
        {"another title", first, "涨幅", false},
        {"the sort mark", first, "最新", true},
        {"a wider column", {0, 0, 90, 20}, "最新", false},
        {"a narrower column that cuts the title", {0, 0, 14, 20}, "最新", false},
        {"a lower header", {0, 0, 60, 16}, "最新", false},
        {"another place", {30, 0, 60, 20}, "最新", false},
        {"half a point off", {20.5, 0, 60, 20}, "最新", false},
    };
    for (const Case& c : cases) {
        iTableColumnHeaderCell kept;
        const QImage before = drawnCell(kept, first, "最新");
        // Drawing the same header again must give the same pixels, now that the cell has a picture
        // to reuse.
        EXPECT_EQ(drawnCell(kept, first, "最新"), before) << c.what;
        kept.setShowsSortMark(c.mark);
        const QImage after = drawnCell(kept, c.frame, c.title);
        iTableColumnHeaderCell fresh;
        fresh.setShowsSortMark(c.mark);
        EXPECT_EQ(after, drawnCell(fresh, c.frame, c.title)) << c.what;
        // Shows that the change is visible at all; otherwise a cell that went on using its old
        // picture could pass the comparison above.
        EXPECT_NE(after, before) << c.what;
    }
}

// The kept picture has the pixels of the background and title drawn straight (as recorded above),
// over a clear surface and over the header's own grey in its top row.
TEST(HeaderCell, TheKeptHeaderLooksAsTheHeaderDrawnStraight) {
    const ui::Image background = ui::Image::named("titleBg.png");
    const ui::Size image = background.size();
    const ui::Size title = ui::measureText("成交量", iTableColumnHeaderCell::kTitleFontSize);
    for (const double x : {0.0, 7.0}) {
        for (const ui::Color& ground : {ui::Color::clear(), ui::Color::device(0.3, 0.32, 0.35)}) {
            ui::BitmapContext straight(100, 20);
            straight.canvas().setFillColor(ground);
            straight.canvas().fillRect({0, 0, 100, 20});
            straight.canvas().drawImage(background, {x, 0, 60, 1}, {0, 0, image.width, 1});
            straight.canvas().drawImage(background, {x, 1, 60, 18}, {0, 1, image.width, image.height - 1});
            straight.canvas().drawText("成交量", {x - 0.5, (20 - title.height) / 2 - 0.5, 60, title.height},
                                       {.fontSize = iTableColumnHeaderCell::kTitleFontSize,
                                        .color = ui::Color::white(0.7),
                                        .alignment = ui::Alignment::Center});
            iTableColumnHeaderCell cell;
            // The first paint finds a cell that has drawn nothing, the second one that may reuse
            // its picture. Each goes to a new bitmap, so half-transparent pixels are not laid over
            // those of the paint before.
            for (int paint = 0; paint < 2; ++paint) {
                ui::BitmapContext kept(100, 20);
                kept.canvas().setFillColor(ground);
                kept.canvas().fillRect({0, 0, 100, 20});
                cell.draw(kept.canvas(), {x, 0, 60, 20}, "成交量");
                EXPECT_EQ(kept.image().qimage(), straight.image().qimage()) << x << " paint " << paint;
            }
        }
    }
}

TEST(HeaderCell, DrawsInARealTableHeader) {
    ui::TableView table({0, 0, 200, 100});
    table.addColumn("name", "", 100);
    table.addColumn("price", "价格", 100);
    table.setHeaderCell("name", std::make_shared<iTableColumnHeaderCell>());
    table.setHeaderCell("price", std::make_shared<iTableColumnHeaderCell>());
    table.show();
    const QImage shot = table.grab().toImage();
    // The header's bottom line is the picture's black last row.
    QHeaderView* header = table.horizontalHeader();
    // x = 50 is in the middle of the first column, whose title is empty, so no letter can darken
    // the sampled points. The point two rows higher must not be black, which shows that the black
    // is a thin line and not the whole background.
    const QPoint bottom = header->mapTo(&table, QPoint(50, header->height() - 1));
    EXPECT_EQ(shot.pixelColor(bottom), QColor(0, 0, 0));
    EXPECT_NE(shot.pixelColor(bottom - QPoint(0, 2)), QColor(0, 0, 0));
}

}  // namespace
