#include "platform/ui/View.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using namespace ui;

// A red bar along the bottom edge and a text in the upper half.
class BarView : public View {
public:
    using View::View;
    void draw(Canvas& canvas, const Rect&) override {
        canvas.setFillColor(Color::black());
        canvas.fillRect(bounds());
        canvas.setFillColor(Color::red());
        canvas.fillRect({0, 0, bounds().width, 10});
        canvas.drawText("上证", {0, bounds().height / 2, bounds().width, bounds().height / 2},
                        {40, Color::white(), Alignment::Left});
    }
};

int inkRows(const QImage& image, int fromRow, int toRow, bool top) {
    // Vertical extent of white ink in a band of rows: the first ink row seen from the top or bottom.
    for (int i = 0; i <= toRow - fromRow; ++i) {
        int y = top ? fromRow + i : toRow - i;
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) == qGreen(image.pixel(x, y)))
                return y;
        }
    }
    return -1;
}

TEST(ViewDrawing, RectangleAtYZeroLandsAtTheBottomAndTextStaysUpright) {
    BarView view({0, 0, 120, 100});
    QImage image = view.grab().toImage();
    ASSERT_EQ(image.height(), 100);
    // Qt's row 0 is the top: the bar must fill the last ten rows and nothing above.
    EXPECT_EQ(QColor(image.pixel(60, 95)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(60, 89)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(60, 5)).red(), 0);

    // The text sits in the top half. Upright CJK glyphs of 上 have their long stroke at the bottom:
    // the lowest ink row of the text spans more pixels than its highest.
    int topInk = inkRows(image, 0, 49, true);
    int bottomInk = inkRows(image, 0, 49, false);
    ASSERT_GE(topInk, 0);
    ASSERT_GT(bottomInk, topInk);
    auto inkWidth = [&](int y) {
        int n = 0;
        for (int x = 0; x < 45; ++x)
            n += qGray(image.pixel(x, y)) > 128;
        return n;
    };
    EXPECT_GT(inkWidth(bottomInk) + inkWidth(bottomInk - 1), inkWidth(topInk) + inkWidth(topInk + 1));
}

TEST(ViewDrawing, SubviewKeepsItsDistanceFromTheBottomWhenTheSuperviewGrows) {
    View parent({0, 0, 200, 100});
    auto* child = new View({10, 5, 50, 20});
    parent.addSubview(child);
    EXPECT_EQ(child->geometry(), QRect(10, 75, 50, 20));
    parent.setFrame({0, 0, 200, 300});
    EXPECT_EQ(child->geometry(), QRect(10, 275, 50, 20));
    EXPECT_EQ(child->frame(), (Rect{10, 5, 50, 20}));
    EXPECT_EQ(child->superview(), &parent);
}

TEST(ViewDrawing, SubviewsStackInTheOrderAsked) {
    View parent({0, 0, 100, 100});
    auto* a = new View({0, 0, 10, 10});
    auto* b = new View({0, 0, 10, 10});
    auto* c = new View({0, 0, 10, 10});
    parent.addSubview(a);
    parent.addSubview(b);
    parent.addSubview(c, View::Place::Below, b);
    EXPECT_EQ(parent.subviews(), (std::vector<QWidget*>{a, c, b}));
    parent.addSubview(a, View::Place::Above, c);
    EXPECT_EQ(parent.subviews(), (std::vector<QWidget*>{c, a, b}));
    b->removeFromSuperview();
    EXPECT_EQ(parent.subviews(), (std::vector<QWidget*>{c, a}));
    EXPECT_EQ(b->superview(), nullptr);
    delete b;
}

}  // namespace
