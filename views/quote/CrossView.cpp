/*
 * Draws the cross-hair as line segments computed from the position and pane rectangles the chart
 * has set. The setters only store their values, so a new position shows after refreshShow or
 * another repaint. Form 1 runs over one area; form 2 breaks the vertical line into three panes.
 */
#include "views/quote/CrossView.h"

#include "views/quote/SafeDrawing.h"

CrossView::CrossView(const ui::Rect& frame, float perRowHeight)
    : ui::View(frame), perRowHeight_(perRowHeight), viewWidth_(static_cast<float>(frame.width)) {}

void CrossView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    viewWidth_ = static_cast<float>(frame.width);
    setNeedsDisplay();
}

void CrossView::rightMouseDown(const ui::MouseEvent& event) {
    if (auto* chart = superview()) {
        chart->rightMouseDown(event);
    }
}

void CrossView::draw(ui::Canvas& canvas, const ui::Rect&) {
    if (!showFlag_ || (typeFlag_ != 1 && typeFlag_ != 2)) {
        return;
    }
    const double w = width(), h = height();
    canvas.setStrokeColor(ui::Color::white());
    std::vector<ui::Point> segments;
    if (typeFlag_ == 1) {
        canvas.setLineWidth(1);
        segments = {{xPos_, 17}, {xPos_, h - titleHeight_}, {60, yPos_}, {w - 60, yPos_}};
    } else {
        canvas.setLineWidth(0.8);
        // The lower two panes lose the title strip from their height: with height 100 and
        // titleHeight_ 15 the line spans 85.
        const double lowerHeight = midRect_.height - titleHeight_;
        segments = {{xPos_, topRect_.y}, {xPos_, topRect_.maxY()},
                    {xPos_, midRect_.y}, {xPos_, midRect_.y + lowerHeight},
                    {xPos_, btmRect_.y}, {xPos_, btmRect_.y + lowerHeight},
                    {topRect_.x, yPos_}, {topRect_.x + viewWidth_ - 50, yPos_}};
    }
    // One non-finite end drops the whole cross-hair, not just its own segment.
    for (const ui::Point& p : segments) {
        if (!safe_draw::finite(p)) {
            return;
        }
    }
    canvas.strokeSegments(segments);
}
