#include "views/quote/SortMarkHeaderCell.h"

SortMarkHeaderCell::SortMarkHeaderCell()
    : firstMark_(ui::Image::named("sortUp.png")), secondMark_(ui::Image::named("sortDown.png")) {
    setShowsSortMark(false);
}

void SortMarkHeaderCell::draw(ui::Canvas& canvas, const ui::Rect& frame, const std::string& title) {
    iTableColumnHeaderCell::draw(canvas, frame, title);
    if (order_ != 1 && order_ != 2) {
        return;
    }
    const ui::Image& mark = order_ == 1 ? firstMark_ : secondMark_;
    const ui::Size size = mark.size();
    // Where the common cell puts its mark: centred 5 points from the column's right edge.
    canvas.drawImage(mark, {frame.x + frame.width - 5 - size.width / 2, (frame.height - size.height) / 2,
                            size.width, size.height});
}
