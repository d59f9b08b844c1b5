// The transfer amount rule as a table. Each case is also checked against references written
// independently of the rule: a regular expression of the accepted shape, and the C library's reading
// of the text as a number, printed with two decimals.

#include "views/trade/TransferAmount.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

namespace {

// Runs each typed text through both read() and check(), which must report the same problem, and
// compares read()'s money with the row's. The money is empty whenever a problem is reported. A
// second test pins the message of each problem.
struct AmountCase {
    const char* text;
    TransferAmountProblem problem;
    const char* money;  // what is shown and sent, for None
};

TEST(TransferAmount, OneRuleForEveryTypedAmountAndTheMoneyItIs) {
    using P = TransferAmountProblem;
    const AmountCase cases[] = {
        {"", P::Missing, ""},
        {"0", P::Missing, ""},
        {"0.0", P::Missing, ""},
        {"0.00", P::Missing, ""},
        {"000", P::Missing, ""},
        {".", P::Missing, ""},
        {".0", P::Missing, ""},
        {"000001", P::None, "1.00"},
        {"1", P::None, "1.00"},
        {"1.", P::None, "1.00"},
        {".5", P::None, "0.50"},
        {"00.10", P::None, "0.10"},
        {"0.5", P::None, "0.50"},
        {"0.01", P::None, "0.01"},
        {"100.5", P::None, "100.50"},
        {"0012", P::None, "12.00"},
        {"1000", P::None, "1000.00"},
        {"9999999999.99", P::None, "9999999999.99"},
        {"0000009999999999", P::None, "9999999999.00"},
        {"0000009999999999.99", P::Format, ""},  // longer than the field takes
        {"10000000000", P::TooLarge, ""},
        {"1.234", P::Format, ""},
        {"1.230", P::Format, ""},
        {"1..2", P::Format, ""},
        {"1.2.3", P::Format, ""},
        {"-5", P::Format, ""},
        {"+5", P::Format, ""},
        {"1e3", P::Format, ""},
        {"0x10", P::Format, ""},
        {" 5", P::Format, ""},
        {"5 ", P::Format, ""},
        {"１２", P::Format, ""},  // full-width digits
        {"nan", P::Format, ""},
        {"inf", P::Format, ""},
    };
    // Every part is optional, so "1." and ".5" match, but so do "" and ".", which nonZero has to
    // turn away.
    const std::regex shape(R"(\d*\.?\d{0,2})");
    const std::regex nonZero(R"(.*[1-9].*)");
    // Leading zeros don't count: this needs eleven or more digits from the first nonzero one, so
    // "10000000000" matches and "9999999999.99", with ten, does not.
    const std::regex tooLarge(R"(0*[1-9]\d{10,}(\.\d*)?)");
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TransferAmount::Reading reading = TransferAmount::read(c.text);
        EXPECT_EQ(reading.problem, c.problem);
        EXPECT_EQ(TransferAmount::check(c.text), c.problem);
        EXPECT_EQ(reading.money, c.money);
        const std::string text = c.text;
        // The length needs its own test: "0000009999999999.99" has 19 characters and passes all
        // three patterns, so only kMaxLength rejects it.
        const bool accepted = text.size() <= TransferAmount::kMaxLength && std::regex_match(text, shape) &&
                              std::regex_match(text, nonZero) && !std::regex_match(text, tooLarge);
        // This compares only accepted or not; which problem is reported rests on the table's own
        // column.
        EXPECT_EQ(accepted, c.problem == P::None);
        // Only accepted texts may reach strtod, which would also read "1e3", "0x10" and "nan" as
        // numbers. For "0012" it gives 12, printed as "12.00".
        if (accepted) {
            char printed[64];
            std::snprintf(printed, sizeof printed, "%.2f", std::strtod(c.text, nullptr));
            EXPECT_EQ(reading.money, printed);
        }
    }
}

// The texts are compared whole, so a reworded message must be changed here too.
TEST(TransferAmount, EveryProblemIsToldAndNoneSaysNothing) {
    EXPECT_EQ(TransferAmount::problemText(TransferAmountProblem::None), "");
    EXPECT_EQ(TransferAmount::problemText(TransferAmountProblem::Missing), "请输入转账金额");
    EXPECT_EQ(TransferAmount::problemText(TransferAmountProblem::Format), "转账金额格式不正确,最多两位小数");
    EXPECT_EQ(TransferAmount::problemText(TransferAmountProblem::TooLarge), "转账金额超出上限");
}

}  // namespace
