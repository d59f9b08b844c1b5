#include <QHeaderView>

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "views/base/iTableColumnHeaderCell.h"

namespace {

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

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
    EXPECT_EQ(drawn[2], "drawImage " + num(45 - mark.width / 2) + " " + num((20 - mark.height) / 2) + " " +
                            num(mark.width) + " " + num(mark.height) + ", 0 0 " + num(mark.width) + " " +
                            num(mark.height) + ", 1");
    EXPECT_EQ(drawn[3].rfind("drawText \" \" ", 0), 0u) << drawn[3];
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
    const QPoint bottom = header->mapTo(&table, QPoint(50, header->height() - 1));
    EXPECT_EQ(shot.pixelColor(bottom), QColor(0, 0, 0));
    EXPECT_NE(shot.pixelColor(bottom - QPoint(0, 2)), QColor(0, 0, 0));
}

}  // namespace
