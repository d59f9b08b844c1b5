#include "views/trade/TradeGridCells.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <variant>

#include "platform/ui/Canvas.h"

namespace tradegrid {

namespace {

constexpr double kGridFontSize = 20;

std::int32_t gridTextWidth(std::string_view utf8) {
    return static_cast<std::int32_t>(std::ceil(ui::measureText(std::string(utf8), kGridFontSize).width));
}

double clientTextWidth(std::string_view utf8, float fontSize) {
    return ui::measureText(std::string(utf8), fontSize).width;
}

}  // namespace

void installMeasuredWidths() {
    setTradeTextWidth(&gridTextWidth);
    ClientInfo::setTextWidth(&clientTextWidth);
}

std::string cellText(const std::vector<DisplayRow>& rows, std::size_t row, std::size_t index) {
    if (row >= rows.size() || index >= rows[row].size()) {
        return {};
    }
    const auto* text = std::get_if<std::string>(&rows[row][index]);
    return text != nullptr ? *text : std::string();
}

std::size_t columnIndex(const std::string& identifier) {
    std::size_t index = 0;
    const auto [end, error] =
        std::from_chars(identifier.data(), identifier.data() + identifier.size(), index);
    if (error != std::errc() || end != identifier.data() + identifier.size()) {
        return std::numeric_limits<std::size_t>::max();
    }
    return index;
}

ui::Color rowColor(const DisplayRow& row) {
    const CellColor* color = row.empty() ? nullptr : std::get_if<CellColor>(&row.back());
    if (color == nullptr) {
        return ui::Color::black();
    }
    switch (*color) {
        case CellColor::Red:
            return ui::Color::red();
        case CellColor::Blue:
            return ui::Color::blue();
        case CellColor::Black:
        case CellColor::White:
            return ui::Color::black();
    }
    return ui::Color::black();
}

DisplayRow displayRow(const GridRow& row) {
    DisplayRow out(row.texts.begin(), row.texts.end());
    const RowColor c = row.color;
    out.emplace_back(c == RowColor::red()    ? CellColor::Red
                     : c == RowColor::blue() ? CellColor::Blue
                                             : CellColor::Black);
    return out;
}

}  // namespace tradegrid
