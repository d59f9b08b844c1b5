/*
 * Checks the text and colour that quoteListCell gives for a stock, a column and a row context.
 * Most tests list Case rows, and expectCells builds a fresh risingStock for each row, lets the
 * row's Change alter it and compares the resulting cell with the expected text and colour. A case
 * therefore states just its difference from the sample stock, and changing a number in the sample
 * moves expectations across several tables. The tests for capital tiers, self-selected names and
 * rows without a stock number call the cell function directly.
 */
#include "views/quote/QuoteListCells.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "views/quote/QuoteFigures.h"

namespace {

using namespace quote_figures;

// The fullwidth U+FF0D, not the ASCII "-" that other cells expect, such as the bid of an index.
// The two look alike in a failure message but do not compare equal.
const std::string kDash = "\uFF0D";

// A Shenzhen stock 2 % up on a previous close of 10.00.
SinHqInfo risingStock() {
    // The change fields are plain values that agree with the prices: 10.2 - 10.0 gives zad 0.2,
    // which is 2 % of the close, and the range 10.5 - 9.8 gives zef 7. A change that moves nowP
    // has to set zad and zaf itself to keep them in step.
    SinHqInfo s;
    s.setcode = 0;
    s.gpcode = "000001";
    s.gpname = "平安银行";
    s.closeP = 10.0f;
    s.openP = 10.1f;
    s.maxP = 10.5f;
    s.minP = 9.8f;
    s.nowP = 10.2f;
    s.volume = 123456;
    s.amount = 126000000;
    s.inside = 60000;
    s.outside = 163456;
    s.buyP = {"10.190000", "10.180000"};
    s.sellP = {"10.200000", "10.210000"};
    s.zad = 0.2f;
    s.zaf = 2.0f;
    s.zef = 7.0f;
    s.dataPre = 2;
    s.exchange = 0.35f;
    // This and the next two fields count in 万 (ten thousand), so 1940591 is 194.0591亿 and is shown
    // as 194亿, 194055 as 19.4亿 and 19794 as 1.98亿.
    s.J_zgb = 1940591;
    s.ActiveCapital = 194055;
    s.J_zsz = 19794;
    s.J_syl = 5.3f;
    s.liangbi = 1.3f;
    return s;
}

using Change = std::function<void(SinHqInfo&)>;

// Lets a case use the sample stock as it stands. A case cannot leave its change empty, because
// expectCells calls it unchecked and an empty std::function throws.
void unchanged(SinHqInfo&) {}

// Takes the price 5 % under the close: 9.5 against 10.0 gives zad -0.5 and zaf -5.0. The high of
// 10.5 stays, so that column is expected red while the last price is green.
void falling(SinHqInfo& s) {
    s.nowP = 9.5f;
    s.openP = 9.9f;
    s.zad = -0.5f;
    s.zaf = -5.0f;
}

// The high moves down to the close too, so that its column can be expected white along with the
// last price.
void flat(SinHqInfo& s) {
    s.nowP = 10.0f;
    s.maxP = 10.0f;
    s.zad = 0;
    s.zaf = 0;
}

// No trade today and nothing bid.
void suspended(SinHqInfo& s) {
    // closeP keeps its value, so the previous close still reads 10.00. The levels hold a zero
    // price instead of being empty, and the two differ: a zero bid shows the wide dash, a missing
    // one "-".
    s.nowP = s.openP = s.maxP = s.minP = 0;
    s.zad = s.zaf = s.zef = 0;
    s.buyP = {"0.000000"};
    s.sellP = {"0.000000"};
    s.volume = s.amount = s.inside = s.outside = 0;
}

// Before the open: no last price, but an auction price the parser turned into a change.
void beforeTheOpenAt(SinHqInfo& s, float bid) {
    // Has to run first, since it overwrites the levels and the change set below. With a bid of
    // 10.3 on the close of 10.0, zad becomes 0.3 and zaf 3.0 while nowP stays 0, so the change
    // columns have figures and the last price a dash.
    suspended(s);
    s.buyP = {std::to_string(bid)};
    s.sellP = {std::to_string(bid)};
    s.zad = bid - s.closeP;
    s.zaf = (bid - s.closeP) * 100 / s.closeP;
}

// The sample's levels, volume ratio and earnings stay filled, so the "-" expected in columns 6, 7,
// 10 and 20 must come from the row being an index and not from absent values.
void shenzhenIndex(SinHqInfo& s) {
    s.gpcode = "399001";
    s.gpname = "深证成指";
    s.zsflag = 1;
    s.ActiveCapital = 0;
    s.exchange = 0;
}

// The row number shown is startxh + row + 1: rowAt(40, 2) is expected as 43 and rowAt(20, 4) as
// 25.
QuoteListRowContext rowAt(std::int32_t startxh, std::int32_t row, bool inSelfSelected = false,
                          std::string_view entry = {}) {
    QuoteListRowContext context;
    context.startxh = startxh;
    context.row = row;
    context.inSelfSelected = inSelfSelected;
    context.selfSelectedEntry = entry;
    return context;
}

// One expected cell. An unset colour is itself an expectation: std::nullopt matches a cell without
// a colour, it does not mean that the colour is left unchecked.
struct Case {
    const char* what;
    Change change;
    int column;
    std::string text;
    std::optional<ui::Color> color;
};

void expectCells(const std::vector<Case>& cases, const QuoteListRowContext& context) {
    for (const Case& c : cases) {
        // A new stock for each case keeps one change from leaking into the next. EXPECT_EQ lets
        // the rest of the table run after a mismatch, with what and the column naming the row that
        // failed.
        SinHqInfo info = risingStock();
        c.change(info);
        const QuoteListCell cell = quoteListCell(info, c.column, context);
        EXPECT_EQ(cell.text, c.text) << c.what << ", column " << c.column;
        EXPECT_EQ(cell.textColor, c.color) << c.what << ", column " << c.column;
    }
}

TEST(QuoteListCells, EveryColumnOfATradedStock) {
    // Columns 23 and 24 give empty text and no colour rather than a dash. The volume of 123456 is
    // shortened to 12.3万, while the 60000 at the bid is still written out in full.
    const std::vector<Case> cases = {
        {"row number", unchanged, 0, "43", white()},
        {"code", unchanged, 1, "000001", white()},
        {"name", unchanged, 2, "平安银行", white()},
        {"change rate", unchanged, 3, "2.00%", red()},
        {"last price", unchanged, 4, "10.20", red()},
        {"change", unchanged, 5, "0.20", red()},
        {"bid 1", unchanged, 6, "10.19", red()},
        {"ask 1", unchanged, 7, "10.20", red()},
        {"previous close", unchanged, 8, "10.00", white()},
        {"volume", unchanged, 9, "12.3万", olive()},
        {"volume ratio", unchanged, 10, "1.3", red()},
        {"turnover rate", unchanged, 11, "0.35%", white()},
        {"open", unchanged, 12, "10.10", red()},
        {"high", unchanged, 13, "10.50", red()},
        {"low", unchanged, 14, "9.80", green()},
        {"amount", unchanged, 15, "1.26亿", olive()},
        {"amplitude", unchanged, 16, "7.00%", white()},
        {"share capital", unchanged, 17, "194亿", white()},
        {"tradable capital", unchanged, 18, "19.4亿", white()},
        {"market value", unchanged, 19, "1.98亿", white()},
        {"price-earnings", unchanged, 20, "5.3", white()},
        {"volume at the bid", unchanged, 21, "60000", green()},
        {"volume at the ask", unchanged, 22, "16.3万", red()},
        {"blank column", unchanged, 23, "", std::nullopt},
        {"past the columns", unchanged, 24, "", std::nullopt},
    };
    expectCells(cases, rowAt(40, 2));
}

TEST(QuoteListCells, ChangeColoursUpDownAndFlat) {
    // Bid, ask and high are coloured against the close whatever the change rate says: with the
    // rate at 2.0, a bid of 10.00 is white and an ask of 9.99 green. In the last case the text's
    // sign comes from zad and its colour from zaf, hence -0.10 in red.
    const std::vector<Case> cases = {
        {"falling", falling, 3, "-5.00%", green()},
        {"falling", falling, 4, "9.50", green()},
        {"falling", falling, 5, "-0.50", green()},
        {"falling", falling, 12, "9.90", green()},
        {"falling", falling, 13, "10.50", red()},
        {"flat", flat, 3, "0.00%", white()},
        {"flat", flat, 4, "10.00", white()},
        {"flat", flat, 5, "0.00", white()},
        {"flat", flat, 13, "10.00", white()},
        {"bid at the close", [](SinHqInfo& s) { s.buyP = {"10.000000"}; }, 6, "10.00", white()},
        {"ask below the close", [](SinHqInfo& s) { s.sellP = {"9.990000"}; }, 7, "9.99", green()},
        // The change rate colours both columns, from 0.001 up for one and from any rise for the other.
        {"tiny rise", [](SinHqInfo& s) { s.zaf = 0.0005f; }, 3, "0.00%", white()},
        {"tiny rise", [](SinHqInfo& s) { s.zaf = 0.0005f; }, 5, "0.20", red()},
        {"change against rate", [](SinHqInfo& s) { s.zad = -0.1f; }, 5, "-0.10", red()},
    };
    expectCells(cases, {});
}

TEST(QuoteListCells, SuspendedAndBeforeTheOpen) {
    const auto beforeTheOpen = [](SinHqInfo& s) { beforeTheOpenAt(s, 10.3f); };
    const auto openingFlat = [](SinHqInfo& s) { beforeTheOpenAt(s, 10.0f); };
    // The lists are cleared after suspended, which would otherwise fill them with zero prices
    // again.
    const auto noLevels = [](SinHqInfo& s) {
        suspended(s);
        s.buyP.clear();
        s.sellP.clear();
    };
    // A bid is enough to turn the change columns from a dash into figures. Opening at 10.0 leaves
    // the change at 0 as in a suspension, yet shows 0.00% in white. Zero volume and amount remain
    // figures, "0" and "0.0万", and get no dash.
    const std::vector<Case> cases = {
        {"suspended", suspended, 3, kDash, grey()},
        {"suspended", suspended, 4, kDash, grey()},
        {"suspended", suspended, 5, kDash, grey()},
        {"suspended", suspended, 6, kDash, grey()},
        {"suspended", suspended, 7, kDash, grey()},
        {"suspended", suspended, 8, "10.00", white()},
        {"suspended", suspended, 9, "0", olive()},
        {"suspended", suspended, 12, kDash, grey()},
        {"suspended", suspended, 13, kDash, grey()},
        {"suspended", suspended, 14, kDash, grey()},
        {"suspended", suspended, 15, "0.0万", olive()},
        {"suspended", suspended, 16, kDash, grey()},
        {"suspended", suspended, 21, "0", green()},
        {"no levels at all", noLevels, 3, kDash, grey()},
        {"no levels at all", noLevels, 6, "-", grey()},
        {"no levels at all", noLevels, 7, "-", grey()},
        {"before the open", beforeTheOpen, 3, "3.00%", red()},
        {"before the open", beforeTheOpen, 5, "0.30", red()},
        {"before the open", beforeTheOpen, 4, kDash, grey()},
        {"before the open", beforeTheOpen, 6, "10.30", red()},
        {"before the open", beforeTheOpen, 16, kDash, grey()},
        {"opening at the close", openingFlat, 3, "0.00%", white()},
        {"opening at the close", openingFlat, 5, "0.00", white()},
    };
    expectCells(cases, {});
}

TEST(QuoteListCells, IndexRowsHaveNoLevelsRatiosOrEarnings) {
    const std::vector<Case> cases = {
        {"index", shenzhenIndex, 2, "深证成指", white()}, {"index", shenzhenIndex, 4, "10.20", red()},
        {"index", shenzhenIndex, 6, "-", grey()},         {"index", shenzhenIndex, 7, "-", grey()},
        {"index", shenzhenIndex, 10, "-", grey()},        {"index", shenzhenIndex, 11, "-", grey()},
        {"index", shenzhenIndex, 20, "-", grey()},
    };
    expectCells(cases, {});
    SinHqInfo index = risingStock();
    shenzhenIndex(index);
    // The self-selected colour applies to an index name as well as to a stock's.
    EXPECT_EQ(quoteListCell(index, 2, rowAt(0, 0, true)).textColor, selfSelected());
}

TEST(QuoteListCells, RatiosTurnoverAndEarningsWithoutAValue) {
    // Two placeholders are kept apart: the wide grey dash for a tiny ratio or no tradable capital,
    // and a white "-" for earnings of zero or less. A ratio of exactly 1 already counts as red. In
    // the capital cases exchange stays 0.35, so the dash depends on ActiveCapital alone.
    const std::vector<Case> cases = {
        {"ratio below 0.01", [](SinHqInfo& s) { s.liangbi = 0.005f; }, 10, kDash, grey()},
        {"ratio below 1", [](SinHqInfo& s) { s.liangbi = 0.8f; }, 10, "0.8", green()},
        {"ratio of 1", [](SinHqInfo& s) { s.liangbi = 1; }, 10, "1.0", red()},
        {"no tradable capital", [](SinHqInfo& s) { s.ActiveCapital = 0; }, 11, kDash, grey()},
        {"negative tradable capital", [](SinHqInfo& s) { s.ActiveCapital = -1; }, 11, kDash, grey()},
        {"no earnings", [](SinHqInfo& s) { s.J_syl = 0; }, 20, "-", white()},
        {"losses", [](SinHqInfo& s) { s.J_syl = -3.2f; }, 20, "-", white()},
    };
    expectCells(cases, {});
}

TEST(QuoteListCells, CapitalTiers) {
    // Values are in 万. At 10000 the text turns to 亿 with two decimals, at 100000 it keeps one and
    // at 1000000 none. The tier is chosen before rounding: 999999 is 99.9999亿, still in the
    // one-decimal tier, and so reads 100.0亿 where 1000000 reads 100亿.
    const std::pair<float, const char*> tiers[] = {
        {2500000, "250亿"}, {1000000, "100亿"}, {999999, "100.0亿"}, {250000, "25.0亿"}, {100000, "10.0亿"},
        {25000, "2.50亿"},  {10000, "1.00亿"},  {9999, "9999万"},    {2500, "2500万"},   {0.002f, "0万"},
        {0.0005f, "-"},     {0, "-"},           {-5, "-"},
    };
    for (const auto& [value, text] : tiers) {
        EXPECT_EQ(capitalText(value), text) << value;
        SinHqInfo info = risingStock();
        info.J_zgb = value;
        info.J_zsz = value;
        EXPECT_EQ(quoteListCell(info, 17, {}).text, text) << value;
        EXPECT_EQ(quoteListCell(info, 19, {}).text, text) << value;
    }
    SinHqInfo info = risingStock();
    // Set far from ActiveCapital, so that the expected 5000万 can come from the latter alone; this
    // value would read 250亿.
    info.J_zgb = 2500000;
    info.ActiveCapital = 5000;
    EXPECT_EQ(quoteListCell(info, 18, {}).text, "5000万");
}

TEST(QuoteListCells, VolumesAmountsAndDecimals) {
    // The limits themselves belong to the smaller unit: 100000 stays in digits and 100001 becomes
    // 10.0万, and an amount of exactly 1e8 still counts in 万. dataPre 3 adds a decimal to prices
    // and the change rate but not to the amplitude.
    const std::vector<Case> cases = {
        {"volume 100000", [](SinHqInfo& s) { s.volume = 100000; }, 9, "100000", olive()},
        {"volume 100001", [](SinHqInfo& s) { s.volume = 100001; }, 9, "10.0万", olive()},
        {"inside 100001", [](SinHqInfo& s) { s.inside = 100001; }, 21, "10.0万", green()},
        {"outside 100000", [](SinHqInfo& s) { s.outside = 100000; }, 22, "100000", red()},
        {"amount 1e8", [](SinHqInfo& s) { s.amount = 100000000; }, 15, "10000.0万", olive()},
        {"amount 1.5e8", [](SinHqInfo& s) { s.amount = 150000000; }, 15, "1.50亿", olive()},
        {"close 1.5, cents", [](SinHqInfo& s) { s.closeP = 1.5f; }, 8, "1.50", white()},
        {"close 1.5, mills",
         [](SinHqInfo& s) {
             s.closeP = 1.5f;
             s.dataPre = 3;
         },
         8, "1.500", white()},
        {"rate in mills", [](SinHqInfo& s) { s.dataPre = 3; }, 3, "2.000%", red()},
        {"amplitude stays cents", [](SinHqInfo& s) { s.dataPre = 3; }, 16, "7.00%", white()},
        {"fund bid in mills",
         [](SinHqInfo& s) {
             s.dataPre = 3;
             // The close is still 10.0, hence the green.
             s.buyP = {"1.234000"};
         },
         6, "1.234", green()},
    };
    expectCells(cases, {});
}

TEST(QuoteListCells, SelfSelectedNamesTakeTheirColour) {
    SinHqInfo info = risingStock();
    EXPECT_EQ(quoteListCell(info, 2, rowAt(0, 0, true)).textColor, selfSelected());
    EXPECT_EQ(quoteListCell(info, 1, rowAt(0, 0, true)).textColor, white());
}

// A self-selected code the server did not know comes back without a code.
TEST(QuoteListCells, RowsWithoutAStockNumberShowTheEntryAndDashes) {
    // None of these reads as a positive number. The code column then shows the entry without its
    // first character, "1600000" as "600000", and the row number 20 + 4 + 1 is still given.
    for (const char* code : {"", "(null)", "000000", "abc"}) {
        SinHqInfo info;
        info.gpcode = code;
        const QuoteListRowContext context = rowAt(20, 4, false, "1600000");
        EXPECT_EQ(quoteListCell(info, 0, context).text, "25") << code;
        EXPECT_EQ(quoteListCell(info, 1, context).text, "600000") << code;
        for (int column = 2; column < kQuoteListColumnCount; ++column)
            EXPECT_EQ(quoteListCell(info, column, context).text, kDash) << code << ", column " << column;
        // The dashes do not share one colour: the change rate turns grey, while the volume column
        // keeps its olive.
        EXPECT_EQ(quoteListCell(info, 3, context).textColor, grey()) << code;
        EXPECT_EQ(quoteListCell(info, 9, context).textColor, olive()) << code;
        // Without an entry in the context the code column is empty, not a dash.
        EXPECT_EQ(quoteListCell(info, 1, {}).text, "") << code;
    }
    const std::pair<const char*, bool> codes[] = {
        {"000001", true},  {"600000", true}, {"1", true},   {"", false},
        {"(null)", false}, {"0", false},     {"-5", false},
    };
    // The number has to be above zero; its length does not matter, so "1" counts as well as
    // "000001".
    for (const auto& [code, stock] : codes)
        EXPECT_EQ(isStockNumber(code), stock) << code;
}

}  // namespace
