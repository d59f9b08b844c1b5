// The branch number a trade login sends and the account it may write out in full.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/EULoginBranchRule.h"

namespace {

// The id stays text because it serves two ways: "0101" comes back as the number 101, while its
// four characters, zero included, go in front of a short account.
Yybs branch(const std::string& id, const std::string& name = "营业部") {
    Yybs b;
    b.setYybid(id);
    b.setYybname(name);
    return b;
}

// A map reading the first four digits, with 1000-1999 and 9000-9099 giving branch 12 and 2000-2999
// giving branch 7.
Vyyb map(std::int32_t maxLength = 12) {
    // The first argument of each range setter is the index of the pair, the second its bound.
    YybRange first;
    first.setId(12);
    first.SetStartRange(0, 1000);
    first.SetEndRange(0, 1999);
    first.SetStartRange(1, 9000);
    first.SetEndRange(1, 9099);
    // Both pairs count here, so an account starting 9050 reaches branch 12 through pair 1.
    first.setNRealNum(2);
    YybRange second;
    second.setId(7);
    second.SetStartRange(0, 2000);
    second.SetEndRange(0, 2999);
    // A pair beyond the ones in use is never consulted.
    second.SetStartRange(1, 0);
    // The pair covers any four-digit head: were it read, 50001234 would give 7 and not the 0
    // expected below.
    second.SetEndRange(1, 9999999);
    second.setNRealNum(1);
    Vyyb m;
    // With a head of 4, "15001234" is looked up as 1500.
    m.setHeadlen(4);
    m.setMaxaccountlen(maxLength);
    m.setYybrange(std::vector<YybRange>{first, second});
    return m;
}

// The function under test answers twice, by its return value and by rewriting the account passed
// to it, so each case checks both. A short account is filled with zeros to eight characters behind
// the branch id: "12345" under "0101" becomes "0101" + "00012345".
TEST(BranchRule, FindsTheBranchAndWritesTheAccountOutWhereTheBrokerWantsIt) {
    struct Case {
        const char* name;
        std::int16_t broker;
        std::int32_t accountType;
        std::optional<Yybs> branch;
        std::optional<Vyyb> map;
        std::string account;
        std::int32_t result;
        std::string accountAfter;
    };
    // For broker 18 the map's longest account matters: at 8, "1500123" becomes "01500123", whose
    // head 150 lies in no range, hence 0; at 12, the eight characters of "15001234" are too few
    // and the result is 3.
    const Case cases[] = {
        {"no branch, no map", 3, 8, std::nullopt, std::nullopt, "880012", 0, "880012"},
        {"no branch, a map without entries", 3, 8, std::nullopt, Vyyb(), "15001234", 0, "15001234"},
        {"a short fund account of a chosen branch", 3, 8, branch("0101"), std::nullopt, "12345", 101,
         "010100012345"},
        {"seven characters are short too", 3, 8, branch("0101"), map(), "1234567", 101, "010101234567"},
        {"a customer number is not written out", 3, 9, branch("0101"), map(), "12345", 101, "12345"},
        {"a chosen branch wins over the map", 3, 8, branch("0003"), map(), "15001234", 3, "15001234"},
        {"the map without a branch", 3, 8, std::nullopt, map(), "15001234", 12, "15001234"},
        {"the second pair of an entry", 3, 8, std::nullopt, map(), "90501234", 12, "90501234"},
        {"the second entry", 3, 8, std::nullopt, map(), "25001234", 7, "25001234"},
        {"a pair beyond those in use", 3, 8, std::nullopt, map(), "50001234", 0, "50001234"},
        {"an account no longer than the head reads 0", 3, 8, std::nullopt, map(), "1500", 0, "1500"},
        {"broker 18: the plain branch goes by the map", 18, 9, branch("9", "普通交易"), map(8), "15001234",
         12, "15001234"},
        {"broker 18: another branch is taken as it is", 18, 9, branch("9", "信用交易"), map(8), "15001234", 9,
         "15001234"},
        {"broker 18: seven characters get a leading 0", 18, 9, branch("9", "普通交易"), map(8), "1500123", 0,
         "01500123"},
        {"broker 18: shorter than the longest account", 18, 9, std::nullopt, map(12), "15001234", 3,
         "15001234"},
        {"a branch id that is no number", 3, 8, branch("abc"), std::nullopt, "12345678", 0, "12345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BranchRuleInput input;
        input.broker = c.broker;
        input.accountType = c.accountType;
        input.branch = c.branch;
        input.map = c.map;
        // A fresh copy, since the call may change it and the cases are const.
        std::string account = c.account;
        EXPECT_EQ(virtualBranchId(input, account), c.result);
        EXPECT_EQ(account, c.accountAfter);
    }
}

// Zero stands for no number as well as for one too large: the twenty nines exceed even 64 bits and
// give 0, not a wrapped or clipped value.
TEST(BranchRule, LeadingNumberReadsDigitsOnlyAndNeverOverflows) {
    EXPECT_EQ(leadingNumber("0001"), 1);
    EXPECT_EQ(leadingNumber("15x"), 15);
    EXPECT_EQ(leadingNumber(""), 0);
    EXPECT_EQ(leadingNumber("x1"), 0);
    EXPECT_EQ(leadingNumber("99999999999999999999"), 0);
    EXPECT_EQ(leadingNumber("%d%s"), 0);
}

}  // namespace
