#include "views/base/myTableView2.h"

myTableView2::myTableView2(const ui::Rect& frame) : TableView(frame) {
    setSelectionHighlightStyle(Regular);
}

void myTableView2::setSelectionHighlightStyle(int style) {
    style_ = style;
    if (style == SourceList) {
        setSelectionHighlightColor(std::nullopt);
        setSelectionKeepsTextColors(false);
    } else {
        // White text cannot be read on the light grey: the row's own colours stay.
        setSelectionHighlightColor(ui::Color::calibrated(187 / 255.0, 187 / 255.0, 187 / 255.0));
        setSelectionKeepsTextColors(true);
    }
}
