#pragma once
// The one rule for a typed transfer amount, on every path that sends one: more than 0, digits with at
// most two decimals, at most kMaxIntegerDigits before the point. The text that passes is sent exactly
// as typed; it is never read into a floating-point number and written back.

#include <string>
#include <string_view>

enum class TransferAmountProblem {
    None,
    Missing,   // empty, or zero
    Format,    // not digits with an optional point and one or two decimals
    TooLarge,  // more whole digits than any transfer takes
};

struct TransferAmount {
    static constexpr int kMaxIntegerDigits = 10;
    // What the amount field takes: digits, one point, up to this many characters.
    static constexpr int kMaxLength = 16;

    static TransferAmountProblem check(std::string_view text);
    // What the customer is told; empty for None.
    static std::string problemText(TransferAmountProblem problem);
};
