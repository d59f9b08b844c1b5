#pragma once
// What the trade grids share about their rows: a row is the cell texts followed (as a rule) by the
// row's colour; a column's identifier is the number of its cell.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/ClientInfo.h"
#include "config/ReplyTableColumns.h"
#include "platform/ui/Geometry.h"
#include "trade/ParseRecv.h"

namespace tradegrid {

// The text of cell `index` of row `row`; empty for a missing row or cell, or the colour.
std::string cellText(const std::vector<DisplayRow>& rows, std::size_t row, std::size_t index);
// The cell number a column identifier names; an impossible index for a non-number.
std::size_t columnIndex(const std::string& identifier);
// The text colour of a row: its last element, black where that is white or missing (the grid's
// background is light).
ui::Color rowColor(const DisplayRow& row);
// A cached-list row as a display row.
DisplayRow displayRow(const GridRow& row);

// Makes the view kit's text measure the one by which replies and the client state's cached lists
// size their columns (the system font, 20 points for the grids). Main thread; idempotent.
void installMeasuredWidths();

// Column widths of a grid that is not a reply (the cached lists).
class FixedColumns : public ReplyTableColumns {
public:
    explicit FixedColumns(std::size_t count) : widths_(count, 0) {}
    std::size_t columnCount() const override { return widths_.size(); }
    std::int32_t maxwidth(std::size_t column) const override {
        return column < widths_.size() ? widths_[column] : 0;
    }
    void setMaxwidth(std::size_t column, std::int32_t width) override {
        if (column < widths_.size()) {
            widths_[column] = width;
        }
    }

private:
    std::vector<std::int32_t> widths_;
};

}  // namespace tradegrid
