#pragma once
// The one rule for a typed transfer amount, on every path that sends one: more than 0, digits with
// at most two decimals, at most kMaxIntegerDigits before the point. An amount that passes is read as
// the money it is and is shown and sent with two decimals ("000001" is 1.00, ".5" 0.50); it is read
// digit by digit, never through a floating-point number, so it is exactly what was typed.

#include <string>
#include <string_view>

enum class TransferAmountProblem {
    None,
    Missing,   // empty, or zero
    Format,    // not digits with an optional point and at most two decimals
    TooLarge,  // more whole digits than any transfer takes
};

struct TransferAmount {
    static constexpr int kMaxIntegerDigits = 10;
    // What the amount field takes: digits, one point, up to this many characters.
    static constexpr int kMaxLength = 16;

    // A typed text read as money: its problem and, when there is none, the amount with two
    // decimals and no leading zeros.
    struct Reading {
        TransferAmountProblem problem = TransferAmountProblem::Missing;
        std::string money;
    };
    static Reading read(std::string_view text);
    static TransferAmountProblem check(std::string_view text) { return read(text).problem; }
    // What the customer is told; empty for None.
    static std::string problemText(TransferAmountProblem problem);
};
