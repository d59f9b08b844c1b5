#pragma once
// A quote list header: the common header cell with a mark for the sort order of its column,
// "sortUp.png" for the first order and "sortDown.png" for the second. The server's first order is
// high to low, so the picture of the first points down and that of the second up.

#include <cstdint>

#include "views/base/iTableColumnHeaderCell.h"

class SortMarkHeaderCell : public iTableColumnHeaderCell {
public:
    SortMarkHeaderCell();

    // 0: no mark; 1 or 2: the order shown.
    void setSortOrder(std::int32_t order) { order_ = order; }
    std::int32_t sortOrder() const { return order_; }

    void draw(ui::Canvas& canvas, const ui::Rect& frame, const std::string& title) override;

private:
    ui::Image firstMark_;
    ui::Image secondMark_;
    std::int32_t order_ = 0;
};
