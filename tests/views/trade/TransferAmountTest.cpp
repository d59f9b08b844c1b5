// The transfer amount rule as a table, each case also checked against a regular expression of the
// accepted shape, written independently of the rule.

#include "views/trade/TransferAmount.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

struct AmountCase {
    const char* text;
    TransferAmountProblem problem;
};

TEST(TransferAmount, OneRuleForEveryTypedAmount) {
    using P = TransferAmountProblem;
    const AmountCase cases[] = {
        {"", P::Missing},
        {"0", P::Missing},
        {"0.0", P::Missing},
        {"0.00", P::Missing},
        {"000", P::Missing},
        {"0.5", P::None},
        {"0.01", P::None},
        {"1", P::None},
        {"100.5", P::None},
        {"0012", P::None},
        {"9999999999.99", P::None},
        {"0000009999999999.99", P::Format},  // longer than the field takes
        {"10000000000", P::TooLarge},
        {"1.234", P::Format},
        {"1.", P::Format},
        {".5", P::Format},
        {"1..2", P::Format},
        {"1.2.3", P::Format},
        {"-5", P::Format},
        {"+5", P::Format},
        {"1e3", P::Format},
        {" 5", P::Format},
        {"5 ", P::Format},
        {"１２", P::Format},  // full-width digits
        {"nan", P::Format},
        {"inf", P::Format},
    };
    const std::regex shape(R"(\d{1,16}|\d{1,13}\.\d{1,2})");
    const std::regex nonZero(R"(.*[1-9].*)");
    const std::regex tooLarge(R"(0*[1-9]\d{10,}(\.\d*)?)");
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TransferAmount::check(c.text), c.problem);
        const std::string text = c.text;
        const bool accepted = text.size() <= TransferAmount::kMaxLength && std::regex_match(text, shape) &&
                              std::regex_match(text, nonZero) && !std::regex_match(text, tooLarge);
        EXPECT_EQ(accepted, c.problem == P::None);
    }
}

TEST(TransferAmount, EveryProblemIsToldAndNoneSaysNothing) {
    EXPECT_EQ(TransferAmount::problemText(TransferAmountProblem::None), "");
    EXPECT_EQ(TransferAmount::problemText(TransferAmountProblem::Missing), "请输入转账金额");
    EXPECT_EQ(TransferAmount::problemText(TransferAmountProblem::Format), "转账金额格式不正确,最多两位小数");
    EXPECT_EQ(TransferAmount::problemText(TransferAmountProblem::TooLarge), "转账金额超出上限");
}

}  // namespace
