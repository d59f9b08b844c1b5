/*
 * Replays a scene on a canvas in stored order, so later shapes cover earlier ones. greyOut changes
 * only the stored colours and therefore has to run before paintScene to have an effect.
 */
#include "views/kline/KLineScene.h"

#include "platform/ui/Canvas.h"

void paintScene(const KLineScene& scene, ui::Canvas& canvas) {
    for (const KLineShape& s : scene.shapes) {
        // The clip is undone by restoring the saved state, so it does not reach the next shape.
        if (s.clip) {
            canvas.saveState();
            canvas.clipToRect(*s.clip);
        }
        canvas.setAntialias(s.antialias);
        canvas.setLineWidth(s.lineWidth);
        // Set for solid shapes too: the empty pattern ends the dashes an earlier shape may have
        // left on.
        canvas.setLineDash(0, s.dashed ? std::vector<double>{2, 2} : std::vector<double>{});
        canvas.setStrokeColor(s.color);
        canvas.setFillColor(s.color);
        switch (s.kind) {
            case KLineShape::Kind::Segments:
                canvas.strokeSegments(s.points);
                break;
            case KLineShape::Kind::Polyline:
                canvas.strokePolyline(s.points);
                break;
            case KLineShape::Kind::StrokeRects:
                for (const ui::Rect& r : s.rects) {
                    canvas.strokeRect(r);
                }
                break;
            case KLineShape::Kind::FillRects:
                for (const ui::Rect& r : s.rects) {
                    canvas.fillRect(r);
                }
                break;
            case KLineShape::Kind::Circles:
                for (const ui::Rect& r : s.rects) {
                    canvas.fillEllipse(r);
                    canvas.strokeEllipse(r);
                }
                break;
        }
        if (s.clip) {
            canvas.restoreState();
        }
    }
}

void greyOut(KLineScene& scene) {
    for (KLineShape& s : scene.shapes) {
        // Frames and grid are told apart by colour alone, so anything else drawn in frame() keeps
        // its colour as well.
        if (!(s.color == kline_colors::frame())) {
            s.color = ui::Color::gray();
        }
    }
}
