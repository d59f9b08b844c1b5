#include "platform/ui/ScreenBitmap.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"

namespace {

using namespace ui;

// An antialiased diagonal and a filled rectangle, in y-up points of a 30 x 20 view.
void drawShapes(Canvas& canvas) {
    canvas.setFillColor(Color::calibrated(1, 0, 0));
    canvas.fillRect({5, 5, 10, 5});
    canvas.setAntialias(true);
    canvas.setStrokeColor(Color::white());
    canvas.strokeLine({0, 0}, {30, 17});
}

QImage target(double ratio, const QColor& background) {
    QImage image(static_cast<int>(30 * ratio), static_cast<int>(20 * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    return image;
}

class ScreenBitmapAtRatio : public ::testing::TestWithParam<double> {};

// Put back onto a screen of the same ratio, the bitmap gives exactly the pixels of drawing there.
TEST_P(ScreenBitmapAtRatio, PutBackEqualsDrawingDirectly) {
    const double ratio = GetParam();
    ScreenBitmap bitmap;
    EXPECT_FALSE(bitmap.holds({30, 20}, ratio));
    drawShapes(bitmap.beginDrawing({30, 20}, ratio, Color::black()));
    EXPECT_FALSE(bitmap.holds({30, 20}, ratio));  // not while it is being drawn
    bitmap.endDrawing();
    EXPECT_TRUE(bitmap.holds({30, 20}, ratio));
    EXPECT_EQ(bitmap.qimage().size(), QSize(static_cast<int>(30 * ratio), static_cast<int>(20 * ratio)));

    QImage direct = target(ratio, Qt::black);
    {
        QPainter painter(&direct);
        Canvas canvas(&painter, 20);
        drawShapes(canvas);
    }
    QImage copied = target(ratio, Qt::blue);
    {
        QPainter painter(&copied);
        Canvas canvas(&painter, 20);
        canvas.drawBitmap(bitmap);
    }
    EXPECT_TRUE(copied == direct);
    // y-up: the rectangle's inside is red near the bottom of the view.
    EXPECT_EQ(copied.pixelColor(static_cast<int>(10 * ratio), static_cast<int>(12 * ratio)),
              QColor(255, 0, 0));

    // Another size, another ratio or an invalidation: the bitmap no longer holds the view.
    EXPECT_FALSE(bitmap.holds({31, 20}, ratio));
    EXPECT_FALSE(bitmap.holds({30, 20}, ratio + 1));
    bitmap.invalidate();
    EXPECT_FALSE(bitmap.holds({30, 20}, ratio));
}

// Drawn over later (a part that changed), the picture is what drawing both in turn directly gives.
TEST_P(ScreenBitmapAtRatio, ContinuedDrawingAddsToThePicture) {
    const double ratio = GetParam();
    auto later = [](Canvas& canvas) {
        canvas.setFillColor(Color::calibrated(0, 0, 1));
        canvas.fillRect({12, 2, 6, 12});
        canvas.setStrokeColor(Color::calibrated(0, 1, 0));
        canvas.strokeLine({0, 19}, {29, 3});
    };
    ScreenBitmap bitmap;
    drawShapes(bitmap.beginDrawing({30, 20}, ratio, Color::black()));
    bitmap.endDrawing();
    later(bitmap.continueDrawing());
    EXPECT_FALSE(bitmap.holds({30, 20}, ratio));
    bitmap.endDrawing();
    EXPECT_TRUE(bitmap.holds({30, 20}, ratio));

    QImage direct = target(ratio, Qt::black);
    {
        QPainter painter(&direct);
        Canvas canvas(&painter, 20);
        drawShapes(canvas);
        later(canvas);
    }
    QImage copied = target(ratio, Qt::blue);
    {
        QPainter painter(&copied);
        Canvas canvas(&painter, 20);
        canvas.drawBitmap(bitmap);
    }
    EXPECT_TRUE(copied == direct);
}

INSTANTIATE_TEST_SUITE_P(Ratios, ScreenBitmapAtRatio, ::testing::Values(1.0, 1.5, 2.0));

TEST(ScreenBitmap, ATransparentBackgroundLetsTheScreenShowThroughAndIsPlacedByItsOrigin) {
    ScreenBitmap bitmap;
    Canvas& canvas = bitmap.beginDrawing({10, 10}, 1, Color::calibrated(0, 0, 0, 0));
    canvas.setFillColor(Color::white());
    canvas.fillRect({0, 0, 5, 10});
    bitmap.endDrawing();

    QImage screen = target(1, Qt::blue);
    std::vector<std::string> calls;
    {
        QPainter painter(&screen);
        Canvas onScreen(&painter, 20, &calls);
        onScreen.drawBitmap(bitmap, {20, 5});
    }
    EXPECT_EQ(calls, std::vector<std::string>{"drawBitmap 20 5 10 10, ratio 1"});
    // The bitmap covers x 20-30 and, y-up, 5-15 (Qt rows 5-14).
    EXPECT_EQ(screen.pixelColor(22, 10), QColor(Qt::white));
    EXPECT_EQ(screen.pixelColor(27, 10), QColor(Qt::blue));
    EXPECT_EQ(screen.pixelColor(22, 2), QColor(Qt::blue));
    EXPECT_EQ(screen.pixelColor(10, 10), QColor(Qt::blue));
}

TEST(ScreenBitmap, AnEmptyOrOddSizeStillGivesASurface) {
    ScreenBitmap bitmap;
    Canvas& canvas = bitmap.beginDrawing({0, 0}, 0, Color::black());
    canvas.fillRect({0, 0, 5, 5});
    bitmap.endDrawing();
    EXPECT_TRUE(bitmap.holds({0, 0}, 1));  // a ratio that is not positive counts as 1
    EXPECT_EQ(bitmap.qimage().size(), QSize(1, 1));
}

}  // namespace
