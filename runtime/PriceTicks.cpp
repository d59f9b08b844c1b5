/*
 * Converts prices between text, doubles and signed 64-bit tick counts. Text is read digit by digit
 * without floating point, while doubles are scaled and rounded. placesOf and perUnit carry the
 * same choice of two or three decimals and must change together, since toText pads to the one what
 * it divided by the other.
 */
#include "runtime/PriceTicks.h"

#include <cmath>

namespace price_ticks {

namespace {

// Far beyond any price, and far enough below the 64-bit range that no step of a reading overflows.
constexpr std::int64_t kMostTicks = 1'000'000'000'000'000;

int placesOf(int decimals) {
    return decimals == 3 ? 3 : 2;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::int64_t perUnit(int decimals) {
    return decimals == 3 ? 1000 : 100;
}

std::optional<std::int64_t> fromText(std::string_view text, int decimals) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // Refuses "", "-" and ".", but "5." and ".5" pass: one side of the point may be empty.
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    std::int64_t ticks = 0;
    for (const char c : whole) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        ticks = ticks * 10 + (c - '0');
        // Checked after each digit, so the next multiplication starts from at most 10^15; the
        // three places added below then stay under 10^18 + 1000, within 64 bits.
        if (ticks > kMostTicks) {
            return std::nullopt;
        }
    }
    const int places = placesOf(decimals);
    bool roundUp = false;
    for (std::size_t i = 0; i < fraction.size(); ++i) {
        const char c = fraction[i];
        if (!isDigit(c)) {
            return std::nullopt;
        }
        if (i < static_cast<std::size_t>(places)) {
            ticks = ticks * 10 + (c - '0');
        } else if (i == static_cast<std::size_t>(places)) {
            // Only the first digit past the tick decides: at two places "10.265" gives 1026, then
            // 1027. The sign is applied last, so "-10.265" gives -1027.
            roundUp = c >= '5';
        }
    }
    for (std::size_t i = fraction.size(); i < static_cast<std::size_t>(places); ++i) {
        ticks *= 10;
    }
    ticks += roundUp ? 1 : 0;
    if (ticks > kMostTicks) {
        return std::nullopt;
    }
    return negative ? -ticks : ticks;
}

std::int64_t fromValue(double value, int decimals) {
    const double scaled = value * static_cast<double>(perUnit(decimals));
    if (!std::isfinite(scaled) || std::fabs(scaled) > static_cast<double>(kMostTicks)) {
        return 0;
    }
    return std::llround(scaled);
}

double toValue(std::int64_t ticks, int decimals) {
    return static_cast<double>(ticks) / static_cast<double>(perUnit(decimals));
}

std::string toText(std::int64_t ticks, int decimals) {
    const std::int64_t unit = perUnit(decimals);
    const bool negative = ticks < 0;
    // Negated in unsigned arithmetic: the most negative count has no positive counterpart.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    std::string fraction = std::to_string(magnitude % static_cast<std::uint64_t>(unit));
    // -5 at two places leaves the remainder "5", padded to "05" for "-0.05"; the sign is added
    // separately because a whole part of 0 has none.
    fraction.insert(0, static_cast<std::size_t>(placesOf(decimals)) - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / static_cast<std::uint64_t>(unit)) + "." +
           fraction;
}

// A price that fromValue turns away counts as 0 here, so two such prices compare equal.
int compare(double price, double reference, int decimals) {
    const std::int64_t a = fromValue(price, decimals);
    const std::int64_t b = fromValue(reference, decimals);
    return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace price_ticks
