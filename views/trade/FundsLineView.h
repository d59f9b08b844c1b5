#pragma once
// One currency's line of money figures on the bar of the funds-and-positions page. It is drawn whole
// in its width: in a smaller size where the full size does not fit, and, where not even the smallest
// does, with the labels before the figures left out from the right, then whole figures with "…" in
// their place. A figure is never cut.

#include <string>
#include <vector>

#include "platform/ui/View.h"

class FundsLineView : public ui::View {
public:
    // One figure and the label that names it ("余额", "100000.00").
    struct Item {
        std::string label;
        std::string figure;
    };
    // What is drawn for a width.
    struct Fitted {
        std::string text;
        double fontSize = 0;
    };
    static constexpr double kLargestFontSize = 13;
    static constexpr double kSmallestFontSize = 9;

    explicit FundsLineView(const ui::Rect& frame);

    // The currency's title ("人民币:") and its figures.
    void setLine(std::string title, std::vector<Item> items);
    // The whole line: the title, a blank, then "label:figure" two blanks apart.
    std::string stringValue() const;

    // The line as it is drawn in `width`, in `largest` at most.
    static Fitted fit(const std::string& title, const std::vector<Item>& items, double width,
                      double largest = kLargestFontSize);
    // The font size the line takes in its width by itself.
    double fittingFontSize() const;
    // The largest font size it is drawn in: the lines of the currencies share the smallest of
    // their fitting sizes, so that they read alike.
    void setLargestFontSize(double size);
    // The narrowest width in which the whole line is drawn (in the smallest font).
    double wholeWidth() const;

    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;

private:
    std::string title_;
    std::vector<Item> items_;
    double largestFontSize_ = kLargestFontSize;
};
