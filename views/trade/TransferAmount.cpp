#include "views/trade/TransferAmount.h"

namespace {

bool allDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

TransferAmountProblem TransferAmount::check(std::string_view text) {
    if (text.empty()) {
        return TransferAmountProblem::Missing;
    }
    if (text.size() > static_cast<std::size_t>(kMaxLength)) {
        return TransferAmountProblem::Format;
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || !allDigits(whole) || !allDigits(decimals) ||
        (point != std::string_view::npos && (decimals.empty() || decimals.size() > 2))) {
        return TransferAmountProblem::Format;
    }
    const std::size_t firstNonZero = whole.find_first_not_of('0');
    const std::size_t significant = firstNonZero == std::string_view::npos ? 0 : whole.size() - firstNonZero;
    if (significant > static_cast<std::size_t>(kMaxIntegerDigits)) {
        return TransferAmountProblem::TooLarge;
    }
    if (significant == 0 && decimals.find_first_not_of('0') == std::string_view::npos) {
        return TransferAmountProblem::Missing;
    }
    return TransferAmountProblem::None;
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
