/*
 * Checks how one parsed reply row becomes the texts and colour that a grid shows. A test builds a
 * reply with oneRow, has getItemData or getItemData2 append to a DisplayRow for a query number,
 * then compares the row's texts and its closing colour. The fund balance tests also hand in a
 * MemoryHolder, from which getItemData2 takes totals and to which it writes them back, so what a
 * test puts in the holder first changes the expected row. The first tests pin the cell readers and
 * colour choosers by themselves.
 */
#include <gtest/gtest.h>

#include "ReplyBuilder.h"
#include "config/MoneyAmount.h"
#include "trade/ParseRecv.h"
#include "trade/ReplyCell.h"
#include "trade/ZjgfHolder.h"

namespace {

// A one-row reply with the given field ids and cells (the header gets the closing triple).
ParseRecv oneRow(const std::vector<std::pair<int, std::string>>& cells) {
    // The parser makes no column of the last header triple, so F0 is added to be the one dropped.
    // The pair {132, "1"} gives the header "F132|t|0|F0|end|0|" and the row "1|", and field 132
    // keeps its column.
    std::string header;
    std::string row;
    for (const auto& [id, cell] : cells) {
        header += "F" + std::to_string(id) + "|t|0|";
        row += cell + "|";
    }
    return parsePlain("0|\r\n" + header + "F0|end|0|\r\n" + row + "\r\n");
}

// Since stzjgf() returns a copy, a change reaches totals only through setStzjgf. The count tells a
// row that stored unchanged totals from one that stored nothing.
class MemoryHolder : public ZjgfHolder {
public:
    st_zjgfinfo stzjgf() const override { return totals; }
    void setStzjgf(const st_zjgfinfo& t) override {
        totals = t;
        ++stores;
    }
    st_zjgfinfo totals;
    int stores = 0;
};

// Items that are no text, such as the closing colour, are left out, so the tests check the colour
// separately through row.back().
std::vector<std::string> texts(const DisplayRow& row) {
    std::vector<std::string> out;
    for (const auto& item : row) {
        if (const auto* s = std::get_if<std::string>(&item))
            out.push_back(*s);
    }
    return out;
}

TEST(ReplyCell, Numbers) {
    // Leading blanks are skipped and reading stops at the first character that is no digit.
    // Without a leading number the result is 0, and a number beyond 32 bits is held at the nearest
    // limit instead of wrapping.
    EXPECT_EQ(replyCellInt(" 42abc"), 42);
    EXPECT_EQ(replyCellInt("-7"), -7);
    EXPECT_EQ(replyCellInt("x1"), 0);
    EXPECT_EQ(replyCellInt("99999999999"), 2147483647);
    // The lowest int is written as a subtraction because 2147483648 does not fit a 32-bit int, so
    // it could not be negated as one.
    EXPECT_EQ(replyCellInt("-99999999999"), -2147483647 - 1);
    EXPECT_DOUBLE_EQ(replyCellNumber("-3.5元"), -3.5);
    EXPECT_DOUBLE_EQ(replyCellNumber(".5"), 0.5);
    // The C library's strtod would take "inf" as infinity; here it must count as no number and
    // give 0, as the full-width dash does.
    EXPECT_DOUBLE_EQ(replyCellNumber("inf"), 0.0);
    EXPECT_DOUBLE_EQ(replyCellNumber("－"), 0.0);
    EXPECT_TRUE(replyCellFlag("1"));
    // 256 is not zero and still reads as false, so the flag must not be replaced by a plain test
    // for a non-zero int.
    EXPECT_FALSE(replyCellFlag("256"));
}

TEST(CellColors, BuySellMark) {
    // A letter read by replyCellInt would give 0 and thus Red, which suits "V" but not "A", so the
    // letters need a case of their own ahead of the numbers.
    const std::pair<const char*, CellColor> cases[] = {
        {"V", CellColor::Red},   {"A", CellColor::Blue},   {"0", CellColor::Red},  {"6", CellColor::Red},
        {"1", CellColor::Blue},  {"3", CellColor::Blue},   {"7", CellColor::Blue}, {"2", CellColor::Black},
        {"8", CellColor::Black}, {"-1", CellColor::Black}, {"", CellColor::Red},   {"9", CellColor::Black},
    };
    for (const auto& [mark, color] : cases) {
        EXPECT_EQ(ParseRecv::GetUIColorFromMmbz(mark), color) << mark;
    }
    // Only the sign counts here: amounts as small as 0.01 already take a colour, and just zero is
    // Black.
    EXPECT_EQ(ParseRecv::GetUIColorFromfdyk(0.01f), CellColor::Red);
    EXPECT_EQ(ParseRecv::GetUIColorFromfdyk(-0.01f), CellColor::Blue);
    EXPECT_EQ(ParseRecv::GetUIColorFromfdyk(0), CellColor::Black);
    EXPECT_EQ(ParseRecv::GetUIColorFromJjbs(1), CellColor::Red);
    EXPECT_EQ(ParseRecv::GetUIColorFromJjbs(2), CellColor::Black);
    EXPECT_EQ(ParseRecv::GetUIColorFromBZ(0), CellColor::Red);
    EXPECT_EQ(ParseRecv::GetUIColorFromBZ(1), CellColor::Blue);
    EXPECT_EQ(ParseRecv::GetUIColorFromBZ(2), CellColor::Black);
    EXPECT_EQ(ParseRecv::GetUIColorFromDisplayColor(0), CellColor::Red);
}

TEST(CellTexts, ExtraCellsAndRowColourByQuery) {
    // One reply serves all the queries, so each case shows which fields a query picks and in which
    // order. Query 10 turns 132 into a currency name, then takes 300, 301, 205, 310 and 204, and
    // its Blue agrees with the negative 204. Query 5 adds no text and gets White.
    const ParseRecv r = oneRow({{100, "证券"},
                                {125, "2"},
                                {130, "1"},
                                {132, "1"},
                                {204, "-2.5"},
                                {205, "9"},
                                {300, "1.5"},
                                {301, "2"},
                                {310, "3"},
                                {400, "V"},
                                {411, "1"},
                                {5528, "4"}});
    struct Case {
        int q;
        std::vector<std::string> texts;
        CellColor color;
    } cases[] = {
        {6, {}, CellColor::Blue},
        {7, {"证券", "1", "2"}, CellColor::Blue},
        {10, {"美元", "1.5", "2", "9", "3", "-2.5"}, CellColor::Blue},
        {11, {"1"}, CellColor::Blue},
        {15, {}, CellColor::Blue},
        {18, {}, CellColor::Red},
        {19, {}, CellColor::Red},
        {27, {"V"}, CellColor::Red},
        {31, {}, CellColor::Blue},
        {36, {}, CellColor::Red},
        {61, {}, CellColor::Red},
        {100, {}, CellColor::Red},
        {5, {}, CellColor::White},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q);
        // The row starts with a text of its own to show that getItemData appends and leaves
        // earlier items in place.
        DisplayRow row{std::string("first")};
        r.getItemData(row, 0, c.q);
        auto expected = c.texts;
        expected.insert(expected.begin(), "first");
        EXPECT_EQ(texts(row), expected);
        ASSERT_TRUE(std::holds_alternative<CellColor>(row.back()));
        EXPECT_EQ(std::get<CellColor>(row.back()), c.color);
    }
}

TEST(CellTexts, Query28EndsWithAText) {
    const ParseRecv r = oneRow({{122, "a"}, {408, "last"}});
    // The reply has two fields, but the row must have 21 items: absent fields still take their
    // places, or later cells would shift. The size is asserted first because front() and back()
    // need a row that is not empty.
    DisplayRow row;
    r.getItemData(row, 0, 28);
    ASSERT_EQ(row.size(), 21u);
    EXPECT_EQ(std::get<std::string>(row.front()), "a");
    EXPECT_EQ(std::get<std::string>(row.back()), "last");
}

TEST(CellTexts, Query60Colour) {
    // The same -3.5 in 1165 gives Blue in the first case only; a 1 in 1231 or a 2 in 265 turns it
    // Red. The sign of 1165 therefore cannot decide alone.
    struct Case {
        const char* f265;
        const char* f1165;
        const char* f1231;
        CellColor color;
    } cases[] = {
        {"0", "-3.5", "", CellColor::Blue},
        {"0", "-3.5", "1", CellColor::Red},
        {"2", "-3.5", "", CellColor::Red},
        {"-1", "0", "", CellColor::Black},
    };
    for (const auto& c : cases) {
        const ParseRecv r = oneRow({{265, c.f265}, {1165, c.f1165}, {1231, c.f1231}});
        DisplayRow row;
        r.getItemData(row, 0, 60);
        EXPECT_EQ(std::get<CellColor>(row.back()), c.color) << c.f265 << " " << c.f1165 << " " << c.f1231;
    }
}

TEST(FundBalanceRow, FormatsAndTotals) {
    // The computed total is 301 + 161 + 280, so 10 + 1 + 2.5 = 13.5; 300 and 302 stay out of it.
    // With qsid 53 the 2.5 is left out too, giving 11. A total sent in 310 is shown as it came,
    // "99" and not "99.00", while a dash there counts as none sent. Currency 1 has three decimals,
    // currency 0 two.
    struct Case {
        const char* currency;
        const char* f310;
        int qsid;
        std::vector<std::string> texts;
    } cases[] = {
        {"1", "", 0, {"美元", "12.500", "10.000", "0.000", "13.500", "0.000"}},
        {"0", "", 0, {"人民币", "12.50", "10.00", "0.00", "13.50", "0.00"}},
        {"0", "－", 53, {"人民币", "12.50", "10.00", "0.00", "11.00", "0.00"}},
        {"0", "99", 0, {"人民币", "12.50", "10.00", "0.00", "99", "0.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currency);
        ParseRecv r = oneRow({{132, c.currency},
                              {300, "12.5"},
                              {301, "10"},
                              {161, "1"},
                              {280, "2.5"},
                              {302, "7"},
                              {310, c.f310}});
        // This has to be set before the row is built, as it changes how the total is computed.
        r.m_nqsid = c.qsid;
        DisplayRow row;
        r.getItemData2(row, 0, 10, nullptr);  // no holder: the row is still complete
        EXPECT_EQ(texts(row), c.texts);
        EXPECT_EQ(std::get<CellColor>(row.back()), CellColor::Black);
    }
}

TEST(FundBalanceRow, UpdatesTheHolderSlotOfItsCurrency) {
    MemoryHolder holder;
    // The row shows this 4 as its market value, yet the total stays 13.5: a computed total adds
    // lastzsz, which this test does not set.
    holder.totals.zsz.set(1, 4);
    holder.totals.fdyk.set(1, -1);
    holder.totals.ye.set(0, 55);
    const ParseRecv r =
        oneRow({{132, "1"}, {300, "12.5"}, {301, "10"}, {161, "1"}, {280, "2.5"}, {302, "7"}});
    DisplayRow row;
    r.getItemData2(row, 0, 10, &holder);
    EXPECT_EQ(texts(row),
              (std::vector<std::string>{"美元", "12.500", "10.000", "4.000", "13.500", "-1.000"}));
    EXPECT_EQ(std::get<CellColor>(row.back()), CellColor::Blue);
    // One row makes one store. The whole struct is written back, so slot 0 must come through with
    // its 55 while slot 1 takes the new amounts.
    EXPECT_EQ(holder.stores, 1);
    EXPECT_DOUBLE_EQ(holder.totals.ye[1], 12.5);
    EXPECT_DOUBLE_EQ(holder.totals.kqzj[1], 7);
    EXPECT_DOUBLE_EQ(holder.totals.zzc[1], 13.5);
    EXPECT_DOUBLE_EQ(holder.totals.ye[0], 55);
}

// The total assets take in the holdings that the positions pages added, or are the broker's own total
// where it sends one; holdings that did not arrive leave a computed total unknown.
TEST(FundBalanceRow, TheTotalTakesInTheHoldings) {
    struct Case {
        const char* f310;
        double holdings;
        const char* text;  // the row's total cell
        double zzc;
    } cases[] = {
        {"", 1000, "1013.50", 1013.5},  // 10 available + 1 frozen + 2.5 in transit + holdings
        {"－", 1000, "1013.50", 1013.5},  {"99", 1000, "99", 99}, {"", kUnknownAmount, "--", kUnknownAmount},
        {"99", kUnknownAmount, "99", 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.f310) + " " + std::to_string(c.holdings));
        MemoryHolder holder;
        // Both fields are set because the row shows zsz but computes its total from lastzsz.
        holder.totals.zsz.set(0, c.holdings);
        holder.totals.lastzsz.set(0, c.holdings);
        const ParseRecv r =
            oneRow({{132, "0"}, {300, "12.5"}, {301, "10"}, {161, "1"}, {280, "2.5"}, {310, c.f310}});
        DisplayRow row;
        r.getItemData2(row, 0, 10, &holder);
        EXPECT_EQ(texts(row).at(4), c.text);
        // An unknown amount is recognised by knownAmount, not by equality, so the check does not
        // depend on how such an amount is represented.
        if (knownAmount(c.zzc)) {
            EXPECT_DOUBLE_EQ(holder.totals.zzc[0], c.zzc);
        } else {
            EXPECT_FALSE(knownAmount(holder.totals.zzc[0]));
        }
    }
}

// The market value is the broker's where it sends one (exact where the positions rows are each
// rounded, and known where the positions failed), and a computed total takes it in.
TEST(FundBalanceRow, TheMarketValueIsTheBrokersWhereItSendsOne) {
    // The positions add up to 4942398.00 where the broker says 4942397.98. The broker's figure
    // wins, and a computed total builds on it: 4942397.98 + 13.5 = 4942411.48. It also makes both
    // cells known when the holdings are not. A total in 310 still goes before any sum.
    struct Case {
        const char* f205;
        const char* f310;
        double holdings;    // what the positions pages added
        const char* value;  // the row's market value cell
        const char* total;  // the row's total cell
    } cases[] = {
        {"4942397.98", "5042397.98", 4942398.00, "4942397.98", "5042397.98"},
        {"4942397.98", "", 4942398.00, "4942397.98", "4942411.48"},
        {"4942397.98", "", kUnknownAmount, "4942397.98", "4942411.48"},
        {"", "", 4942398.00, "4942398.00", "4942411.50"},
        {"－", "", kUnknownAmount, "--", "--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.f205) + " " + c.f310 + " " + std::to_string(c.holdings));
        MemoryHolder holder;
        holder.totals.zsz.set(0, c.holdings);
        holder.totals.lastzsz.set(0, c.holdings);
        const ParseRecv r = oneRow(
            {{132, "0"}, {300, "12.5"}, {301, "10"}, {161, "1"}, {280, "2.5"}, {205, c.f205}, {310, c.f310}});
        DisplayRow row;
        r.getItemData2(row, 0, 10, &holder);
        EXPECT_EQ(texts(row).at(3), c.value);
        EXPECT_EQ(texts(row).at(4), c.total);
        // The holder must end up with the value the row shows. Comparing as text lets an unknown
        // amount, shown as "--", go through the same check.
        EXPECT_EQ(amountText(holder.totals.zsz[0], 0), c.value);
    }
}

TEST(FundBalanceRow, UnknownCurrencyLeavesTheTotalsAlone) {
    MemoryHolder holder;
    // Each slot gets a different amount, so a write to any of the three would show in the
    // comparison with before.
    for (std::int32_t c = 0; c < 3; ++c) {
        holder.totals.ye.set(c, c + 1);
    }
    const st_zjgfinfo before = holder.totals;
    // None of these numbers has a slot. The row is still filled, with the fallback name and two
    // decimals, and its total is just the 10 of field 301 because 161 and 280 are absent.
    for (const char* currency : {"3", "-1", "70000"}) {
        const ParseRecv r = oneRow({{132, currency}, {300, "12.5"}, {301, "10"}});
        DisplayRow row;
        r.getItemData2(row, 0, 10, &holder);
        EXPECT_EQ(texts(row), (std::vector<std::string>{"港币", "12.50", "10.00", "0.00", "10.00", "0.00"}));
    }
    EXPECT_EQ(holder.stores, 0);
    EXPECT_EQ(holder.totals, before);
}

TEST(FundBalanceRow, OtherQueriesGetWhite) {
    // Query 6 gets Blue from getItemData in the table above, but getItemData2 answers it with a
    // lone White and does not store.
    MemoryHolder holder;
    const ParseRecv r = oneRow({{132, "0"}});
    DisplayRow row;
    r.getItemData2(row, 0, 6, &holder);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(std::get<CellColor>(row[0]), CellColor::White);
    EXPECT_EQ(holder.stores, 0);
}

}  // namespace
