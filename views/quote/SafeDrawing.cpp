/*
 * Filters shapes before they reach a ui::Canvas. Rectangles pass through sound, points are tested
 * with finite, and what fails is dropped without a sign to the caller. Each call stands alone, as
 * no state is kept.
 */
#include "views/quote/SafeDrawing.h"

#include <algorithm>
#include <cmath>

namespace safe_draw {

bool finite(double v) {
    return std::isfinite(v);
}

bool finite(ui::Point p) {
    return finite(p.x) && finite(p.y);
}

bool sound(const ui::Rect& r, ui::Rect& out) {
    if (!finite(r.x) || !finite(r.y) || !finite(r.width) || !finite(r.height)) {
        return false;
    }
    // The position stays as it is: a width of -5 at x 10 gives an empty rectangle at x 10. out is
    // written only on success.
    out = {r.x, r.y, std::max(0.0, r.width), std::max(0.0, r.height)};
    return true;
}

double extent(double v) {
    return finite(v) && v > 0 ? v : 0;
}

void fillRect(ui::Canvas& canvas, const ui::Rect& r) {
    ui::Rect s;
    if (sound(r, s)) {
        canvas.fillRect(s);
    }
}

void strokeRect(ui::Canvas& canvas, const ui::Rect& r) {
    ui::Rect s;
    if (sound(r, s)) {
        canvas.strokeRect(s);
    }
}

void strokeLine(ui::Canvas& canvas, ui::Point from, ui::Point to) {
    if (finite(from) && finite(to)) {
        canvas.strokeLine(from, to);
    }
}

void strokePolyline(ui::Canvas& canvas, const std::vector<ui::Point>& points) {
    // If point 2 is the first bad one, points 0 and 1 are still drawn; if point 1 is, a single
    // point is left and nothing is drawn.
    auto end = std::find_if(points.begin(), points.end(), [](ui::Point p) { return !finite(p); });
    if (end - points.begin() >= 2) {
        canvas.strokePolyline(std::vector<ui::Point>(points.begin(), end));
    }
}

void drawText(ui::Canvas& canvas, const std::string& text, const ui::Rect& r, const ui::TextStyle& style) {
    ui::Rect s;
    if (!text.empty() && sound(r, s)) {
        canvas.drawText(text, s, style);
    }
}

void drawWholeText(ui::Canvas& canvas, const std::string& text, const ui::Rect& r, ui::TextStyle style,
                   double smallestSize) {
    ui::Rect s;
    if (text.empty() || !sound(r, s)) {
        return;
    }
    style.fontSize = ui::fittingFontSize(text, s.width, style.fontSize, smallestSize);
    // A size of 0 or less is taken as no size fitting.
    if (style.fontSize > 0) {
        canvas.drawText(text, s, style);
    }
}

}  // namespace safe_draw
