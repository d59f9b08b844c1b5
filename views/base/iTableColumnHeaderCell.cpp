#include "views/base/iTableColumnHeaderCell.h"

#include <cmath>

iTableColumnHeaderCell::iTableColumnHeaderCell()
    : metalBg_(ui::Image::named("titleBg.png")),
      sortTip_(ui::Image::named("sortDown.png")),
      keepsSection_(metalBg_.isOpaque()) {}

void iTableColumnHeaderCell::draw(ui::Canvas& canvas, const ui::Rect& frame, const std::string& title) {
    const double ratio = canvas.pixelRatio();
    const auto whole = [ratio](double v) { return v * ratio == std::floor(v * ratio); };
    // A recording canvas, or a column off the device pixels, is drawn straight.
    if (!keepsSection_ || ratio <= 0 || frame.height < 2 || !whole(frame.x) || !whole(frame.width) ||
        !whole(frame.height)) {
        drawSection(canvas, frame, title);
        return;
    }
    const ui::Size below{frame.width, frame.height - 1};
    if (!section_.holds(below, ratio) || title != sectionTitle_ || showsSortMark_ != sectionMark_) {
        // In the picture's y-up points the header's top row lies above its top edge.
        drawSection(section_.beginDrawing(below, ratio, ui::Color::black()),
                    {0, 0, frame.width, frame.height}, title);
        section_.endDrawing();
        sectionTitle_ = title;
        sectionMark_ = showsSortMark_;
    }
    canvas.drawBitmap(section_, {frame.x, 0});
}

void iTableColumnHeaderCell::drawSection(ui::Canvas& canvas, const ui::Rect& frame,
                                         const std::string& title) {
    const double x = frame.x, w = frame.width, h = frame.height;
    const ui::Size image = metalBg_.size();
    // The picture's last (lowest) row is the header's bottom line; the rest fills the header above
    // it, leaving the top row to the header view.
    canvas.drawImage(metalBg_, {x, 0, w, 1}, {0, 0, image.width, 1});
    canvas.drawImage(metalBg_, {x, 1, w, h - 2}, {0, 1, image.width, image.height - 1});

    if (showsSortMark_) {
        const ui::Size mark = sortTip_.size();
        canvas.drawImage(sortTip_,
                         {x + w - 5 - mark.width / 2, (h - mark.height) / 2, mark.width, mark.height});
    }

    const std::string shown = title.empty() ? " " : title;
    const ui::Size text = ui::measureText(shown, kTitleFontSize);
    // Centred in the column, half a point left and half a point down; a title wider than the column
    // is cut at its tail rather than drawn over the neighbours.
    canvas.drawText(
        shown, {x - 0.5, (h - text.height) / 2 - 0.5, w, text.height},
        {.fontSize = kTitleFontSize, .color = ui::Color::white(0.7), .alignment = ui::Alignment::Center});
}
