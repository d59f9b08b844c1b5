#pragma once
// An offscreen picture of a view at the screen's pixel ratio. A view paints its costly part into it
// once and puts it back with one copy on later paints (Canvas::drawBitmap), drawing only what moves
// over it, until the view invalidates it or its size or pixel ratio changes.

#include <memory>

#include "platform/ui/Geometry.h"

class QImage;
class QPainter;

namespace ui {

class Canvas;

class ScreenBitmap {
public:
    ScreenBitmap();
    ~ScreenBitmap();
    ScreenBitmap(const ScreenBitmap&) = delete;
    ScreenBitmap& operator=(const ScreenBitmap&) = delete;

    // Whether it holds a finished drawing made for a view of `size` points at `ratio` device pixels a
    // point.
    bool holds(Size size, double ratio) const;
    void invalidate() { valid_ = false; }

    // Starts a drawing for a view of `size` points at `ratio`: the pixels are filled with
    // `background` (an opaque one gives an opaque picture, the cheapest to copy) and the canvas draws
    // in the view's own y-up points. endDrawing() finishes it; until then the bitmap holds nothing.
    Canvas& beginDrawing(Size size, double ratio, const Color& background);
    void endDrawing();
    // Draws over the finished picture, for a part of the view that changed; endDrawing() finishes it
    // again. Without a finished picture it starts a black one of the last size and ratio.
    Canvas& continueDrawing();

    // The picture's size in points and its pixels (at size x ratio).
    Size size() const { return size_; }
    double ratio() const { return ratio_; }
    const QImage& qimage() const;

private:
    std::unique_ptr<QImage> image_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<Canvas> canvas_;
    Size size_;
    double ratio_ = 1;
    bool opaque_ = false;
    bool valid_ = false;
};

}  // namespace ui
