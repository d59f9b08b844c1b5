#include "views/trade/FundsLineView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"

namespace {

// The first `kept` items, the first `labelled` of them with their labels.
std::string compose(const std::string& title, const std::vector<FundsLineView::Item>& items, std::size_t kept,
                    std::size_t labelled) {
    std::string text = title;
    for (std::size_t i = 0; i < kept; ++i) {
        text += i == 0 ? " " : "  ";
        if (i < labelled) {
            text += items[i].label + ":";
        }
        text += items[i].figure;
    }
    if (kept < items.size()) {
        text += "  …";
    }
    return text;
}

bool fits(const std::string& text, double size, double width) {
    return ui::measureText(text, size).width <= width;
}

// Asks every view up to the window's content again for its minimum size: without layouts nothing
// passes a changed size hint upwards by itself.
void minimumSizeChanged(QWidget& view) {
    for (QWidget* w = &view; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        w->updateGeometry();
    }
}

}  // namespace

FundsLineView::FundsLineView(const ui::Rect& frame) : ui::View(frame) {}

void FundsLineView::setLine(std::string title, std::vector<Item> items) {
    const double before = wholeWidth();
    title_ = std::move(title);
    items_ = std::move(items);
    setNeedsDisplay();
    if (wholeWidth() != before) {
        minimumSizeChanged(*this);
    }
}

double FundsLineView::wholeWidth() const {
    return std::ceil(ui::measureText(stringValue(), kSmallestFontSize).width);
}

std::string FundsLineView::stringValue() const {
    return compose(title_, items_, items_.size(), items_.size());
}

FundsLineView::Fitted FundsLineView::fit(const std::string& title, const std::vector<Item>& items,
                                         double width, double largest) {
    const std::string whole = compose(title, items, items.size(), items.size());
    if (const double size = ui::fittingFontSize(whole, width, std::max(largest, kSmallestFontSize),
                                                kSmallestFontSize);
        size > 0) {
        return {whole, size};
    }
    // The labels go first, from the right: every figure stays, and those on the left keep their names.
    for (std::size_t labelled = items.size(); labelled-- > 0;) {
        const std::string text = compose(title, items, items.size(), labelled);
        if (fits(text, kSmallestFontSize, width)) {
            return {text, kSmallestFontSize};
        }
    }
    // Then whole figures from the right, said to be missing.
    for (std::size_t kept = items.size(); kept-- > 0;) {
        const std::string text = compose(title, items, kept, 0);
        if (fits(text, kSmallestFontSize, width) || kept == 0) {
            return {text, kSmallestFontSize};
        }
    }
    return {title, kSmallestFontSize};
}

double FundsLineView::fittingFontSize() const {
    return fit(title_, items_, width()).fontSize;
}

void FundsLineView::setLargestFontSize(double size) {
    if (size != largestFontSize_) {
        largestFontSize_ = size;
        setNeedsDisplay();
    }
}

void FundsLineView::draw(ui::Canvas& canvas, const ui::Rect&) {
    const Fitted shown = fit(title_, items_, width(), largestFontSize_);
    canvas.drawText(shown.text, bounds(), {shown.fontSize, ui::Color::black(), ui::Alignment::Left});
}
