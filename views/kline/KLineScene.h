#pragma once
// What one draw of the K-line chart paints, as plain data: strokes and fills with their colours, in
// painting order. The chart computes it from its model and then paints it, so that what is drawn can
// be checked without a screen.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {
class Canvas;
}

struct KLineShape {
    enum class Kind {
        Segments,     // points 0-1, 2-3, ... each a separate line
        Polyline,     // joined lines through the points
        StrokeRects,  // outlines of the rectangles
        FillRects,
        Circles,  // each rectangle's inscribed circle, filled and then outlined
    };
    Kind kind = Kind::Segments;
    ui::Color color;
    std::vector<ui::Point> points;
    std::vector<ui::Rect> rects;
    bool dashed = false;    // 2 on, 2 off
    bool antialias = true;  // the frames and the grid are drawn sharp
    double lineWidth = 1;
    // Painted only inside this rectangle.
    std::optional<ui::Rect> clip;
};

struct KLineScene {
    // A deque, so that a shape being filled stays where it is while further shapes are added.
    std::deque<KLineShape> shapes;

    KLineShape& add(KLineShape::Kind kind, const ui::Color& color) {
        shapes.push_back({});
        shapes.back().kind = kind;
        shapes.back().color = color;
        return shapes.back();
    }
    void append(KLineScene&& other) {
        for (KLineShape& s : other.shapes) {
            shapes.push_back(std::move(s));
        }
    }
};

// Paints the shapes in order.
void paintScene(const KLineScene& scene, ui::Canvas& canvas);

// The bars and lines of a chart whose figures are no longer current, in grey; the panes' frames and
// grid keep their colour.
void greyOut(KLineScene& scene);

// The chart's colours.
namespace kline_colors {
inline ui::Color frame() {
    return ui::Color::calibrated(190 / 255.0, 0, 0);
}
inline ui::Color rising() {
    return ui::Color::calibrated(1, 0, 0);
}
inline ui::Color falling() {
    return ui::Color::calibrated(84 / 255.0, 1, 1);
}
inline ui::Color white() {
    return ui::Color::calibrated(1, 1, 1);
}
inline ui::Color yellow() {
    return ui::Color::calibrated(1, 1, 0);
}
inline ui::Color purple() {
    return ui::Color::calibrated(0.5, 0, 0.5);
}
inline ui::Color green() {
    return ui::Color::calibrated(0, 1, 0);
}
}  // namespace kline_colors
