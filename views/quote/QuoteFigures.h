#pragma once
// How the quote screens write and colour the figures of a quote snapshot: prices to the stock's
// decimals, volumes in 万, red, green or white against the previous close, and the two marks of a
// figure without a value.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"
#include "quote/QuoteRecords.h"

namespace quote_figures {

// A figure that has no value yet (no trade today): the full-width dash.
inline constexpr std::string_view kNoValue = "\uFF0D";
// A figure that does not apply to the row (an index has no bid): the ASCII hyphen.
inline constexpr std::string_view kNotApplicable = "-";

// "%.<decimals>f", always with a decimal point whatever the process locale.
std::string fixedText(double value, int decimals);
// Two decimals when the stock quotes in cents (dataPre 2), three otherwise.
std::string priceText(double value, std::int32_t dataPre);
// Above 100000 in 万 with one decimal, otherwise whole.
std::string volumeText(double value);

// The first level of a bid or ask list as a number; 0 for no levels.
float firstLevel(const LevelTexts& levels);
// No change, no last price and no bid above 0.001: a stock that has not traded (suspended, or
// before the open without an auction price).
bool isQuiet(const SinHqInfo& info);

ui::Color red();
ui::Color green();
ui::Color white();
ui::Color grey();
ui::Color olive();
// The name of a stock that is in the self-selected list.
ui::Color selfSelected();
// Red above the previous close, green below, white equal, as the two are shown: at the stock's
// decimals (dataPre as for priceText).
ui::Color upDownColor(double value, double closeP, std::int32_t dataPre);

}  // namespace quote_figures
