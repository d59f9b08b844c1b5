#pragma once
// The single-stock page's drawing goes through these: a shape whose position or size is not finite is
// left out, and a negative size (a view narrower or lower than its axes) is drawn as empty, so that a
// stock without trades or a squeezed window never hands the canvas a meaningless shape.

#include <string>
#include <vector>

#include "platform/ui/Canvas.h"

namespace safe_draw {

bool finite(double v);
bool finite(ui::Point p);
// Finite, with its width and height clamped to 0 from below; nothing when a value is not finite.
bool sound(const ui::Rect& r, ui::Rect& out);
// Not below 0 and finite; 0 otherwise.
double extent(double v);

void fillRect(ui::Canvas& canvas, const ui::Rect& r);
void strokeRect(ui::Canvas& canvas, const ui::Rect& r);
void strokeLine(ui::Canvas& canvas, ui::Point from, ui::Point to);
// The line ends before the first point that is not finite.
void strokePolyline(ui::Canvas& canvas, const std::vector<ui::Point>& points);
void drawText(ui::Canvas& canvas, const std::string& text, const ui::Rect& r, const ui::TextStyle& style);
// A number shown whole or not at all: the text at the largest size from the style's down to
// `smallestSize` at which it fits the rectangle's width, or nothing (a cut number reads as another).
void drawWholeText(ui::Canvas& canvas, const std::string& text, const ui::Rect& r, ui::TextStyle style,
                   double smallestSize);

}  // namespace safe_draw
