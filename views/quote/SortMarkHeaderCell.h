#pragma once
// A quote list header: the common header cell with a mark for the sort order of its column, an
// upward one ("sortUp.png") for the first order and a downward one ("sortDown.png") for the second.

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
    ui::Image up_;
    ui::Image down_;
    std::int32_t order_ = 0;
};
