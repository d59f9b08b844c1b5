// The README shows one row of the quote list as the demo serves it. It is checked here against the
// simulated market at the demo's moment, read by the client's parser and written by the list's cell
// rules, so that the README cannot drift from what a user sees.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quote/HqSnapshot.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/SimMarket.h"
#include "views/quote/QuoteListCells.h"

namespace {

std::string readmeExampleRow() {
    std::ifstream in(HVMB_SOURCE_DIR "/README.md");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto at = text.find("    600000 ");
    if (at == std::string::npos) {
        return {};
    }
    return text.substr(at, text.find('\n', at) - at);
}

TEST(ReadmeExampleRow, ReadsAsTheQuoteListShowsTheDemoMarket) {
    // The demo broker's default seed, at 10:00 on the day the README names.
    const simbroker::SimMarket market{1, [] { return simbroker::SimClock{20261215, 100000}; }};
    const auto body = simbroker::QuoteAnswers(market).answer(getCombHQReq("1600000", 1));
    ASSERT_TRUE(body.has_value());
    std::vector<std::uint8_t> packet(16, 0);
    packet.insert(packet.end(), body->begin(), body->end());
    std::vector<SinHqInfo> rows;
    getCombHQAns(rows, packet);
    ASSERT_EQ(rows.size(), 1u);

    const std::string row = readmeExampleRow();
    ASSERT_FALSE(row.empty()) << "the README has no example row of 600000";
    const auto cell = [&](int column) { return quoteListCell(rows[0], column, {}).text; };
    EXPECT_NE(row.find("600000 " + cell(2)), std::string::npos) << row;
    const struct {
        int column;
        const char* title;
    } shown[] = {{4, "现价"},  {3, "涨幅"},    {9, "总量"},     {15, "总金额"},
                 {11, "换手"}, {17, "总股本"}, {18, "流通股本"}};
    for (const auto& c : shown) {
        const std::string expected = std::string("  ") + c.title + " " + cell(c.column) + "  ";
        EXPECT_NE((row + "  ").find(expected), std::string::npos)
            << "README lacks \"" << expected << "\" in: " << row;
    }
}

}  // namespace
