#pragma once
// A table whose selected rows are light grey, their texts in the rows' own colours, instead of the
// system's selection colours, except in the source-list highlight style, which keeps the system's.

#include "platform/ui/TableView.h"

class myTableView2 : public ui::TableView {
public:
    enum HighlightStyle { Regular = 0, SourceList = 1 };

    explicit myTableView2(const ui::Rect& frame);

    void setSelectionHighlightStyle(int style);
    int selectionHighlightStyle() const { return style_; }

private:
    int style_ = Regular;
};
