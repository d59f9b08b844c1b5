// The keyboard wizard's search over the command table and both code tables.

#include <gtest/gtest.h>

#include "quote/KeyboardSearch.h"

namespace {

// The spell is the string of pinyin initials that typed letters are compared with. Setcode is 0
// for entries of szStockArray and 1 for those of shStockArray.
StockInfo stock(int setcode, const char* code, const char* name, const char* spell) {
    StockInfo s;
    s.setSetcode(setcode);
    s.setGpcode(code);
    s.setGpname(name);
    s.setGpspell(spell);
    return s;
}

// The two counts must be set along with the arrays, because the search goes by the counts and not
// by the vectors' sizes.
HqHostBase tables() {
    HqHostBase base;
    base.szStockArray = {stock(0, "160006", "招商基金", "ZSJJ"), stock(0, "000001", "平安银行", "PAYH"),
                         stock(0, "000002", "万科A", "WKA"), stock(0, "000060", "中金岭南", "ZJLN")};
    base.shStockArray = {stock(1, "600000", "浦发银行", "PFYH"), stock(1, "600006", "东风汽车", "DFQC"),
                         stock(1, "600104", "上汽集团", "SQJT"), stock(1, "600001", "后发", "HFJT"),
                         stock(1, "600002", "南宁糖业", "NNTY"), stock(1, "600003", "兰州黄河", "LZHH")};
    base.szStockNum = 4;
    base.shStockNum = 6;
    return base;
}

// Reduces matches to what the list displays: the typed sign for a command, the code for a stock.
// Order is kept, so the comparisons check it too.
std::vector<std::string> shown(const std::vector<ProcessInfo>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) {
        out.push_back(r.showcode);
    }
    return out;
}

TEST(KeyboardSearch, CommandTableHasItsSeventyRows) {
    const auto& commands = commandArray();
    ASSERT_EQ(commands.size(), 70u);
    EXPECT_EQ(commands.front().sign, "1");
    EXPECT_EQ(commands.back().sign, "SAR");
    // The table holds codes and setcodes as text, while a match carries its setcode as a number.
    EXPECT_EQ(commands[25].gpcode, "999999");
    EXPECT_EQ(commands[25].setcode, "1");
}

TEST(KeyboardSearch, Cases) {
    HqHostBase base = tables();
    // Digits match anywhere in a code: "6000" finds 160006 from its second digit on, but not
    // 600104. Within each market the hits keep the array's order, which is why 600104 comes before
    // 600001. A Chinese character finds nothing, as names are not searched.
    struct {
        const char* typed;
        std::vector<std::string> expected;
    } cases[] = {
        // Commands first, by case-insensitive prefix, in table order.
        {"m", {"MONTH", "M5", "M15", "M30", "M60", "MACD", "MTM"}},
        // "6" does not match "06"; codes containing 6 follow, Shenzhen first.
        {"6", {"6",   "61",  "62",     "63",     "64",     "65",     "66",     "67",     "68",     "69",
               "611", "612", "160006", "000060", "600000", "600006", "600104", "600001", "600002", "600003"}},
        {"6000", {"160006", "600000", "600006", "600001", "600002", "600003"}},
        {"PF", {"600000"}},
        {"FY", {"600000"}},            // contained in PFYH
        {"XF", {"600001"}},            // X read as H: HF...
        {"LN", {"000060", "600002"}},  // contained in ZJLN; L read as N: NNTY; N read as L gives LL, never NL
        {"kdj", {"KDJ"}},              // commands ignore case, stocks need an upper-case letter
        {"浦", {}},
        {"ZJ", {"000060"}},
        {"CJ", {"000060"}},  // C read as Z
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<ProcessInfo> results;
        getSearchResult(c.typed, results, base);
        EXPECT_EQ(shown(results), c.expected);
    }
}

TEST(KeyboardSearch, MatchFields) {
    HqHostBase base = tables();
    std::vector<ProcessInfo> results;
    getSearchResult("DAY", results, base);
    ASSERT_EQ(results.size(), 1u);
    // The full-width minus reads as 0.
    EXPECT_EQ(results[0], (ProcessInfo{-1, "", "DAY", "日线", 6002, 4, 0}));
    results.clear();
    getSearchResult("10", results, base);
    // Only the first match is compared, since 600104 also contains "10"; the command is ahead of
    // it because commands come first.
    EXPECT_EQ(results[0], (ProcessInfo{-1, "", "10", "基本资料", 6006, -1, -1}));
    results.clear();
    getSearchResult("03", results, base);
    // A command can carry a stock code of its own, here 999999, while still showing its sign 03.
    EXPECT_EQ(results[0], (ProcessInfo{1, "999999", "03", "上证领先指标", 6001, 1, -1}));
    results.clear();
    getSearchResult("PFYH", results, base);
    EXPECT_EQ(results[0], (ProcessInfo{1, "600000", "600000", "浦发银行", 6001, -1, -1}));
}

// The 300 codes run from 600000 to 600299, and each of them contains "6", far more than the limit
// lets through.
TEST(KeyboardSearch, AtMost100MatchesAndOnlyTheAnnouncedEntries) {
    HqHostBase base;
    for (int i = 0; i < 300; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "%06d", 600000 + i);
        base.shStockArray.push_back(stock(1, code, "名", "M"));
    }
    base.shStockNum = 300;
    std::vector<ProcessInfo> results;
    getSearchResult("6", results, base);
    // The limit covers commands and stocks together: 12 commands leave room for 88 stocks.
    ASSERT_EQ(results.size(), 100u);
    EXPECT_EQ(results[12].gpcode, "600000");  // after the twelve commands
    results.clear();
    base.shStockNum = 5;  // entries behind the announced count are not searched
    // No command starts with "60", so the size counts stocks alone.
    getSearchResult("60", results, base);
    EXPECT_EQ(results.size(), 5u);
    results.clear();
    // The array still holds 300 entries here; the zero count alone hides them.
    base.shStockNum = 0;
    getSearchResult("60", results, base);
    EXPECT_TRUE(results.empty());
}

TEST(KeyboardSearch, LetterRule) {
    // The result is 1 for a match and -1 for none. Lower-case "pf" matches at the start of the
    // initials, but lower-case "fy" further in does not. Swaps work both ways, X with H, L with N
    // and C with Z, but only one letter may change: "LN" reaches LL by reading N as L, while NL
    // would need both letters changed. "XL" likewise becomes HL or XN, never HN.
    struct {
        const char* typed;
        const char* initials;
        int result;
    } cases[] =
        {
            {"PF", "PFYH", 1},     {"pf", "PFYH", 1},  {"FY", "PFYH", 1}, {"fy", "PFYH", -1},
            {"PFYHX", "PFYH", -1}, {"XF", "HFJT", 1},  {"HF", "XFJT", 1}, {"LN", "NNTY", 1},
            {"LN", "LLTY", 1},     {"LN", "NLTY", -1}, {"NL", "LLTY", 1}, {"CJ", "ZJLN", 1},
            {"ZJ", "CJLN", 1},     {"XL", "HN", -1},  // one replacement at a time
        };
    for (const auto& c : cases) {
        EXPECT_EQ(CustomCompareString(c.typed, c.initials), c.result) << c.typed << " " << c.initials;
    }
}

}  // namespace
