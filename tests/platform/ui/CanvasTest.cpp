#include "platform/ui/Canvas.h"

#include <QImage>
#include <QPainter>

#include <utility>

#include <gtest/gtest.h>

#include "platform/ui/View.h"

namespace {

using namespace ui;

// A small chart frame: dashed grid, an aliased frame, a price line and a label.
class FrameView : public View {
public:
    using View::View;
    void draw(Canvas& canvas, const Rect&) override {
        canvas.setAntialias(false);
        canvas.setStrokeColor(Color::calibrated(190 / 255.0, 0, 0));
        canvas.setLineWidth(0.6);
        canvas.strokeRect({0, 0, 99, 49});
        canvas.setLineDash(0, {2, 2});
        canvas.strokeLine({0, 25}, {100, 25});
        canvas.setLineDash(0, {});
        canvas.setAntialias(true);
        canvas.setStrokeColor(Color::white());
        canvas.setLineCap(LineCap::Square);
        canvas.strokePolyline({{0, 10}, {50, 30}, {100, 20}});
        canvas.drawText("12.50", {0, 30, 60, 20}, {12, Color::device(0, 192 / 255.0, 0), Alignment::Right});
    }
};

TEST(Canvas, RecordsTheCallsOfADrawing) {
    FrameView view({0, 0, 100, 50});
    EXPECT_EQ(recordDrawing(view), (std::vector<std::string>{
                                       "antialias off",
                                       "strokeColor calibrated 0.745098 0 0 1",
                                       "lineWidth 0.6",
                                       "strokeRect 0 0 99 49",
                                       "lineDash 0 2 2",
                                       "strokeLine 0 25, 100 25",
                                       "lineDash 0",
                                       "antialias on",
                                       "strokeColor calibrated 1 1 1 1",
                                       "lineCap square",
                                       "strokePolyline 0 10, 50 30, 100 20",
                                       "drawText \"12.50\" 0 30 60 20, 12, device 0 0.752941 0 1, 1",
                                   }));
}

QImage render(int w, int h, const std::function<void(Canvas&)>& draw) {
    BitmapContext context(w, h);
    draw(context.canvas());
    return context.image().qimage();
}

TEST(Canvas, DashesFollowTheirPatternInPoints) {
    struct DashCase {
        bool antialias;
        double width;
        double phase;
        std::vector<double> dash;
        const char* pixels;
    };
    // Horizontal lines as the chart grids draw them; one character per pixel column.
    const DashCase cases[] = {
        {false, 1, 0, {2, 2}, "##..##..##.."}, {false, 0.6, 0, {2, 2}, "##..##..##.."},
        {false, 2, 0, {2, 2}, "##..##..##.."}, {false, 1, 1, {2, 2}, "#..##..##..#"},
        {false, 1, 0, {3, 1}, "###.###.###."}, {true, 0.6, 0, {2, 2}, "##..##..##.."},
        {true, 1, 0, {2, 2}, "##..##..##.."},
    };
    for (const DashCase& c : cases) {
        QImage image = render(12, 3, [&](Canvas& canvas) {
            canvas.setAntialias(c.antialias);
            canvas.setStrokeColor(Color::black());
            canvas.setLineWidth(c.width);
            canvas.setLineDash(c.phase, c.dash);
            canvas.strokeLine({0, 1.5}, {12, 1.5});
        });
        std::string pattern;
        for (int x = 0; x < 12; ++x)
            pattern += qAlpha(image.pixel(x, 1)) ? '#' : '.';
        EXPECT_EQ(pattern, c.pixels) << "width " << c.width << " phase " << c.phase << " aa " << c.antialias;
    }
}

// An aliased line no wider than a device pixel lights one row: the pixel above a line on a whole
// point, so that a line along a view's bottom edge (y 0) is seen, at every pixel ratio; wider lines
// light the rows whose centres they cover. The panels draw their 0.6-point separators this way.
TEST(Canvas, AliasedThinLinesLightThePixelAboveAWholePoint) {
    struct Case {
        double ratio, width, y;
        int firstRow, lastRow;  // Qt's rows, counted from the top of a 10-point-high picture
    };
    const Case cases[] = {
        {1, 0.6, 0, 9, 9}, {1, 0.6, 5, 4, 4}, {1, 0.6, 5.5, 4, 4},   {1, 0.3, 5, 4, 4},
        {1, 1, 5, 4, 4},   {1, 0.6, 9, 0, 0}, {2, 0.6, 0, 19, 19},   {2, 0.6, 5, 9, 10},
        {2, 0.3, 5, 9, 9}, {2, 1, 5, 9, 10},  {1.5, 0.6, 0, 14, 14},
    };
    for (const Case& c : cases) {
        QImage image(int(20 * c.ratio), int(10 * c.ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.ratio);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            Canvas canvas(&painter, 10);
            canvas.setAntialias(false);
            canvas.setStrokeColor(Color::black());
            canvas.setLineWidth(c.width);
            canvas.strokeLine({2, c.y}, {18, c.y});
        }
        int first = -1, last = -1;
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(image.width() / 2, y))) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
        EXPECT_EQ(std::make_pair(first, last), std::make_pair(c.firstRow, c.lastRow))
            << "ratio " << c.ratio << " width " << c.width << " y " << c.y;
    }
}

TEST(Canvas, GradientStaysInsideItsClipAndRunsBottomToTop) {
    QImage image = render(20, 20, [](Canvas& c) {
        c.fillLinearGradient({5, 5, 10, 10}, {0, 5}, {0, 15}, Color::white(), Color::calibrated(0, 0, 1));
    });
    EXPECT_EQ(qAlpha(image.pixel(2, 10)), 0);  // outside the clip
    QColor nearBottom(image.pixel(10, 14));    // Qt row 14 is y = 5.5, near the white end
    QColor nearTop(image.pixel(10, 5));
    EXPECT_GT(nearBottom.red(), 200);
    EXPECT_LT(nearTop.red(), 50);
    EXPECT_GT(nearTop.blue(), 200);
}

TEST(Canvas, EllipsesAndAlphaColours) {
    QImage image = render(20, 20, [](Canvas& c) {
        c.setFillColor(Color::calibrated(1, 0, 0, 0.5));
        c.fillEllipse({0, 0, 20, 20});
    });
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // the corner lies outside the circle
    QColor centre = QColor::fromRgba(image.pixel(10, 10));
    EXPECT_NEAR(centre.alpha(), 128, 2);
}

TEST(Canvas, TextIsTruncatedAtItsTailAndMeasured) {
    Size wide = measureText("上证指数上证指数", 12);
    Size narrow = measureText("上证", 12);
    EXPECT_GT(wide.width, 3 * narrow.width);
    EXPECT_GT(narrow.height, 10);

    // Drawn in a box half as wide, the text never leaves the box.
    QImage image = render(100, 20, [&](Canvas& c) {
        c.drawText("上证指数上证指数", {0, 0, wide.width / 2, 20}, {12, Color::black(), Alignment::Left});
    });
    for (int x = int(wide.width / 2) + 1; x < 100; ++x) {
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
    }
}

TEST(Canvas, ImagePartsAreTakenFromTheImagesOwnYUpCoordinates) {
    // A 1x2 source: bottom pixel red, top pixel blue; its lower half stretched over the target.
    QImage source(1, 2, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgb(0, 0, 255));
    source.setPixel(0, 1, qRgb(255, 0, 0));
    Image picture(source);
    QImage image = render(4, 4, [&](Canvas& c) { c.drawImage(picture, {0, 0, 4, 4}, {0, 0, 1, 1}); });
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::red));
    EXPECT_TRUE(Image::named("no-such-image.png").isNull());
}

}  // namespace
