/*
 * Formats and colours snapshot figures without keeping any state. Both priceText and upDownColor
 * take any dataPre other than 2 as three decimals, so a colour is decided at the precision the
 * price is printed with.
 */
#include "views/quote/QuoteFigures.h"

#include <charconv>

#include "config/detail/TextValues.h"
#include "runtime/PriceTicks.h"

namespace quote_figures {

std::string fixedText(double value, int decimals) {
    // Large enough for any float in fixed notation with a few decimals.
    char buffer[80];
    // to_chars writes no terminating zero, so the string is built from the end pointer; a value
    // that does not fit gives an empty string.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

std::string priceText(double value, std::int32_t dataPre) {
    return fixedText(value, dataPre == 2 ? 2 : 3);
}

std::string volumeText(double value) {
    // 123456 becomes 12.3万, while exactly 100000 is still written whole.
    if (value > 100000) {
        return fixedText(value / 10000, 1) + "万";
    }
    return fixedText(value, 0);
}

float firstLevel(const LevelTexts& levels) {
    return levels.empty() ? 0.0f : config_detail::textFloatValue(levels.front());
}

bool isQuiet(const SinHqInfo& info) {
    // The change must be exactly 0, whereas the prices are tested against a small threshold.
    return info.zaf == 0 && info.nowP < 0.001 && (info.buyP.empty() || firstLevel(info.buyP) < 0.001);
}

ui::Color red() {
    return ui::Color::red();
}
ui::Color green() {
    return ui::Color::calibrated(0, 192 / 255.0, 0);
}
ui::Color white() {
    return ui::Color::white();
}
ui::Color grey() {
    return ui::Color::gray();
}
ui::Color olive() {
    return ui::Color::calibrated(192 / 255.0, 192 / 255.0, 0);
}
ui::Color selfSelected() {
    return ui::Color::calibrated(2 / 255.0, 226 / 255.0, 244 / 255.0);
}

ui::Color upDownColor(double value, double closeP, std::int32_t dataPre) {
    const int side = price_ticks::compare(value, closeP, dataPre == 2 ? 2 : 3);
    return side > 0 ? red() : side < 0 ? green() : white();
}

}  // namespace quote_figures
