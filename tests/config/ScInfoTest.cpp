/*
 * Checks how the market table is read from ini text and then searched by security code. Text goes
 * straight into parseScInfos(), or a file is named to loadScInfos(), and each call replaces
 * whatever the table held. The outcome shows in m_bHasSCStruc() and m_scinfos(), which are
 * expected to agree after every load. The lookups then work on those rows: GetNowSC() gives a row
 * index or -1, GetScStructInfo() the row itself or null.
 */
#include "config/ScInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kDemo = std::string(HVMB_SOURCE_DIR) + "/resources/scinfo2.ini";

// A complete row with the given market and prefix.
std::string row(int number, const std::string& setcode, const std::string& prefix) {
    // The number is padded to four digits, so 1 becomes SC_0001=, the form the parser looks up.
    char key[16];
    std::snprintf(key, sizeof key, "SC_%04d=", number);
    // Together with the market and the prefix this makes seventeen values, each followed by a
    // comma. One value fewer and the parser drops the row.
    return key + setcode + "," + prefix + ",1,0,A,2,0,-1,gu,1,1,100,100,100,1000000,0.0003,5,\n";
}

// A missing table and a table without rows both come out empty here, so callers check has_value()
// separately. A row whose prefix is unset shows up as "?".
std::vector<std::string> prefixes(const ScInfo& table) {
    std::vector<std::string> out;
    if (table.m_scinfos()) {
        for (const ScStrucInfo& r : *table.m_scinfos()) {
            out.push_back(r.zqdm().value_or("?"));
        }
    }
    return out;
}

// Rows are fetched by key from SC_0001 up to the count, so their order in the text does not
// matter. A missing key stops the read, while a row with too few values is skipped and the next is
// tried: with a count of 3 and only keys 1 and 3, just 00 remains. The table counts as loaded once
// the count is positive and the first key exists.
TEST(ScInfo, RowsFollowTheCountAndTheKeys) {
    const struct {
        const char* name;
        std::string text;
        bool loaded;
        std::vector<std::string> rows;
    } cases[] = {
        {"two rows", "[SCINFO]\nSC_NUM=2\n" + row(1, "0", "00") + row(2, "1", "60"), true, {"00", "60"}},
        {"count with trailing text",
         "SC_NUM=2 rows\n" + row(1, "0", "00") + row(2, "1", "60"),
         true,
         {"00", "60"}},
        {"keys out of file order", "SC_NUM=2\n" + row(2, "1", "60") + row(1, "0", "00"), true, {"00", "60"}},
        // The last real row is kept when the count promises more rows than there are.
        {"count overstates", "SC_NUM=3\n" + row(1, "0", "00") + row(2, "1", "60"), true, {"00", "60"}},
        {"missing middle key ends the read",
         "SC_NUM=3\n" + row(1, "0", "00") + row(3, "1", "60"),
         true,
         {"00"}},
        {"count understates", "SC_NUM=1\n" + row(1, "0", "00") + row(2, "1", "60"), true, {"00"}},
        {"short row dropped, next read",
         "SC_NUM=2\nSC_0001=0,00,1,0,A,2,0,-1,gu,1,1,100,100,100,1000000,0.0003,\n" + row(2, "1", "60"),
         true,
         {"60"}},
        {"eighteenth value ignored",
         "SC_NUM=1\nSC_0001=0,00,1,0,A,2,0,-1,gu,1,1,100,100,100,1000000,0.0003,5,99,\n",
         true,
         {"00"}},
        {"count zero", "SC_NUM=0\n" + row(1, "0", "00"), false, {}},
        {"negative count", "SC_NUM=-2\n" + row(1, "0", "00"), false, {}},
        {"no count", row(1, "0", "00"), false, {}},
        {"no first key",
         "SC_NUM=1\nSC_0002=0,00,1,0,A,2,0,-1,gu,1,1,100,100,100,1000000,0.0003,5,\n",
         false,
         {}},
        {"empty", "", false, {}},
        // The count is announced, so the table counts as read even without a usable row.
        {"only short rows", "SC_NUM=1\nSC_0001=0,00,\n", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScInfo table;
        table.parseScInfos(c.text);
        EXPECT_EQ(table.m_bHasSCStruc(), c.loaded);
        EXPECT_EQ(table.m_scinfos().has_value(), c.loaded);
        EXPECT_EQ(prefixes(table), c.rows);
    }
}

// Blanks go even from inside a value, so "1 0" is read as 10 and "S H A" as SHA, and the carriage
// returns do no harm. The run 4 to 9 would expose two swapped columns.
TEST(ScInfo, FieldsLoseTheirBlanksAndKeepTheirColumns) {
    ScInfo table;
    table.parseScInfos("SC_NUM=1\r\nSC_0001= 1 , 60 ,3,1 0,S H A,2,1,-3,g u,4,5,6,7,8,9,-1.5,2.25,\r\n");
    // Stops the test here if the row was dropped, since front() on an empty vector is undefined.
    ASSERT_EQ(table.m_scinfos()->size(), 1u);
    const ScStrucInfo& r = table.m_scinfos()->front();
    EXPECT_EQ(r.setcode(), 1);
    EXPECT_EQ(r.zqdm(), "60");
    EXPECT_EQ(r.ntype(), 3);
    EXPECT_EQ(r.nzhlb(), 10);
    EXPECT_EQ(r.lbname(), "SHA");
    EXPECT_EQ(r.nxsflag(), 2);
    EXPECT_EQ(r.nbz(), 1);
    EXPECT_EQ(r.ngzbz(), -3);
    EXPECT_EQ(r.jldw(), "gu");
    EXPECT_EQ(r.nxsdw(), 4);
    EXPECT_EQ(r.nzsdw(), 5);
    EXPECT_EQ(r.nkcdw(), 6);
    EXPECT_EQ(r.nsbdw(), 7);
    EXPECT_EQ(r.nsbxx(), 8);
    EXPECT_EQ(r.nsbsx(), 9);
    EXPECT_FLOAT_EQ(r.fyj(), -1.5f);
    EXPECT_FLOAT_EQ(r.fqbj(), 2.25f);
}

// A second load must not append to the first, so the row count stays the same.
TEST(ScInfo, LoadingAgainReplacesTheTable) {
    ScInfo table;
    table.loadScInfos(kDemo);
    const std::size_t rows = table.m_scinfos()->size();
    table.loadScInfos(kDemo);
    EXPECT_EQ(table.m_scinfos()->size(), rows);
    // A count of zero also clears the rows loaded before, instead of leaving the old table in use.
    table.parseScInfos("SC_NUM=0");
    EXPECT_FALSE(table.m_bHasSCStruc());
    EXPECT_FALSE(table.m_scinfos());
}

TEST(ScInfo, TheDemoTableLoadsWithoutAWarning) {
    ScInfo table;
    testing::internal::CaptureStderr();
    table.loadScInfos(kDemo);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(table.m_bHasSCStruc());
    ASSERT_TRUE(table.m_scinfos());
    EXPECT_EQ(table.m_scinfos()->size(), 16u);
    for (const ScStrucInfo& r : *table.m_scinfos()) {
        EXPECT_TRUE(r.setcode() == 0 || r.setcode() == 1);
        // A row with an empty prefix could never be found by a lookup, so the resource must not
        // contain one.
        EXPECT_FALSE(r.zqdm().value_or("").empty());
    }
}

TEST(ScInfo, AnUnreadableResourceGivesNoTable) {
    const std::string nonAscii = std::string(HVMB_TEST_DATA_DIR) + "/scinfo_not_ascii.ini";
    for (const std::string& file : {std::string(HVMB_TEST_DATA_DIR) + "/missing.ini", nonAscii}) {
        SCOPED_TRACE(file);
        ScInfo table;
        // Fills the table first, so that the failed load below has to remove old rows and not
        // merely add none.
        table.loadScInfos(kDemo);
        testing::internal::CaptureStderr();
        table.loadScInfos(file);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(table.m_bHasSCStruc());
        EXPECT_FALSE(table.m_scinfos());
        EXPECT_NE(log.find("no market table"), std::string::npos) << log;
    }
}

// Market -1 searches all markets: 600000 has no row in market 0 but is found with -1. An empty
// code finds nothing.
TEST(ScInfo, LongestPrefixOfTheMarketWins) {
    ScInfo table;
    table.loadScInfos(kDemo);
    const struct {
        const char* code;
        int setcode;
        const char* lbname;  // null: no row
    } cases[] = {
        {"000001", 0, "SZZB"},  {"002594", 0, "ZXB"},   {"300750", 0, "CYB"},   {"131810", 0, "SZHG"},
        {"200002", 0, "SZBG"},  {"600000", 1, "SHAG"},  {"688981", 1, "KCB"},   {"204001", 1, "SHHG"},
        {"900901", 1, "SHBG"},  {"600000", 0, nullptr}, {"399001", 0, nullptr}, {"", 0, nullptr},
        {"600000", -1, "SHAG"}, {"131810", -1, "SZHG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.setcode));
        const ScStrucInfo* found = table.GetScStructInfo(c.code, c.setcode);
        if (c.lbname == nullptr) {
            EXPECT_EQ(found, nullptr);
            // Both lookups have to agree on a miss, null from one and -1 from the other.
            EXPECT_EQ(table.GetNowSC(c.code, c.setcode), -1);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->lbname(), c.lbname);
        }
    }
}

TEST(ScInfo, EquallyLongPrefixesGoToTheFirstRow) {
    ScInfo table;
    // The row indexes are 0 for the empty prefix, 1 for 6, and 2 and 3 for 60. Code 600000 matches
    // the last three; the two longest tie and the earlier one, 2, wins. Code 610000 matches only
    // index 1.
    table.parseScInfos("SC_NUM=4\n" + row(1, "0", "") + row(2, "0", "6") + row(3, "0", "60") +
                       row(4, "0", "60"));
    EXPECT_EQ(table.GetNowSC("600000", 0), 2);
    EXPECT_EQ(table.GetNowSC("610000", 0), 1);
    // A row without a prefix matches nothing.
    EXPECT_EQ(table.GetNowSC("000001", 0), -1);
    // Nothing is found while the table is marked unread.
    table.setM_bHasSCStruc(false);
    EXPECT_EQ(table.GetNowSC("600000", 0), -1);
    EXPECT_EQ(table.GetScStructInfo("600000", 0), nullptr);
}

}  // namespace
