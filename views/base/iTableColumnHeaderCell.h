#pragma once
// The common column header of the tables: the background picture "titleBg.png" with its last row as
// the bottom line, the title centred in white at 70 % opacity, and on request a sort mark
// ("sortDown.png") at the right end. A missing picture draws nothing; an empty title draws as " ".

#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/ScreenBitmap.h"
#include "platform/ui/TableView.h"

class iTableColumnHeaderCell : public ui::TableHeaderCell {
public:
    static constexpr double kTitleFontSize = 11;

    iTableColumnHeaderCell();

    void setShowsSortMark(bool shows) { showsSortMark_ = shows; }
    bool showsSortMark() const { return showsSortMark_; }

    // frame: the column's header in the header's y-up coordinates.
    void draw(ui::Canvas& canvas, const ui::Rect& frame, const std::string& title) override;

private:
    void drawSection(ui::Canvas& canvas, const ui::Rect& frame, const std::string& title);

    ui::Image metalBg_;
    ui::Image sortTip_;
    bool showsSortMark_ = false;
    // A header is painted whenever its table is, with the same title most of the time: the column's
    // header below its top row (which the cell leaves to the header view) is kept as a picture and
    // drawn again when the title, the mark, the column's size or the pixel ratio change. Only over
    // an opaque background, so that the picture's pixels are those a direct drawing gives.
    bool keepsSection_ = false;
    ui::ScreenBitmap section_;
    std::string sectionTitle_;
    bool sectionMark_ = false;
};
