/*
 * Keeps an offscreen image and lends out a canvas to draw on it. A painter exists only between a
 * begin or continue and endDrawing(), which alone marks the picture valid.
 */
#include "platform/ui/ScreenBitmap.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

ScreenBitmap::ScreenBitmap() : image_(std::make_unique<QImage>()) {}

ScreenBitmap::~ScreenBitmap() {
    canvas_.reset();
    painter_.reset();
}

bool ScreenBitmap::holds(Size size, double ratio) const {
    return valid_ && !painter_ && size == size_ && ratio == ratio_;
}

Canvas& ScreenBitmap::beginDrawing(Size size, double ratio, const Color& background) {
    // The canvas draws through the painter and the painter on the image, so they go in that order
    // before the image may be replaced.
    canvas_.reset();
    painter_.reset();
    valid_ = false;
    ratio = ratio > 0 && std::isfinite(ratio) ? ratio : 1;
    const bool opaque = background.a >= 1;
    // At least one pixel, so that the painter always has a surface.
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(std::max(0.0, size.width) * ratio))),
                       std::max(1, static_cast<int>(std::ceil(std::max(0.0, size.height) * ratio))));
    // The pixels are kept while the size stays: only a resize allocates.
    if (image_->size() != pixels || opaque != opaque_) {
        *image_ = QImage(pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    }
    // Lets the painter work in points: 100.5 points at ratio 1.5 make 150.75, rounded up to 151
    // pixels.
    image_->setDevicePixelRatio(ratio);
    image_->fill(detail::toQColor(background));
    size_ = size;
    ratio_ = ratio;
    opaque_ = opaque;
    painter_ = std::make_unique<QPainter>(image_.get());
    canvas_ = std::make_unique<Canvas>(painter_.get(), size.height);
    return *canvas_;
}

Canvas& ScreenBitmap::continueDrawing() {
    // Also true while a drawing is still open, which is then dropped and begun again in black.
    if (!holds(size_, ratio_)) {
        return beginDrawing(size_, ratio_, Color::black());
    }
    valid_ = false;
    painter_ = std::make_unique<QPainter>(image_.get());
    canvas_ = std::make_unique<Canvas>(painter_.get(), size_.height);
    return *canvas_;
}

void ScreenBitmap::endDrawing() {
    // Without an open drawing, an invalidated picture must not become valid again.
    if (!painter_) {
        return;
    }
    canvas_.reset();
    painter_->end();
    painter_.reset();
    valid_ = true;
}

const QImage& ScreenBitmap::qimage() const {
    return *image_;
}

}  // namespace ui
