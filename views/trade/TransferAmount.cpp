/*
 * Turns a typed amount into a normalised money string or a problem code by checking and rebuilding
 * its characters, and maps each problem to its message.
 */
#include "views/trade/TransferAmount.h"

namespace {

// An empty text passes, which lets read accept ".5" and "5." with one side missing.
bool allDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

TransferAmount::Reading TransferAmount::read(std::string_view text) {
    using P = TransferAmountProblem;
    if (text.empty()) {
        return {P::Missing, {}};
    }
    if (text.size() > static_cast<std::size_t>(kMaxLength)) {
        return {P::Format, {}};
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Only the first point splits the text, so "1.2.3" leaves "2.3" as decimals and fails here.
    if (!allDigits(whole) || !allDigits(decimals) || decimals.size() > 2) {
        return {P::Format, {}};
    }
    const std::size_t firstNonZero = whole.find_first_not_of('0');
    const std::string_view significant =
        firstNonZero == std::string_view::npos ? std::string_view() : whole.substr(firstNonZero);
    // Counted without leading zeros, so "000000000012" has two digits and passes.
    if (significant.size() > static_cast<std::size_t>(kMaxIntegerDigits)) {
        return {P::TooLarge, {}};
    }
    if (significant.empty() && decimals.find_first_not_of('0') == std::string_view::npos) {
        // Zero, however written, and a point alone.
        return {P::Missing, {}};
    }
    std::string money = significant.empty() ? std::string("0") : std::string(significant);
    money += '.';
    money += decimals;
    // The count cannot wrap below zero, as more than two decimals were refused above. "007.5"
    // becomes "7", "7.", "7.5" and here "7.50".
    money.append(2 - decimals.size(), '0');
    return {P::None, std::move(money)};
}

std::string TransferAmount::problemText(TransferAmountProblem problem) {
    switch (problem) {
        case TransferAmountProblem::None:
            return {};
        case TransferAmountProblem::Missing:
            return "请输入转账金额";
        case TransferAmountProblem::Format:
            return "转账金额格式不正确,最多两位小数";
        case TransferAmountProblem::TooLarge:
            return "转账金额超出上限";
    }
    return {};
}
