/*
 * Checks how a set of shareholder accounts picks its main account per market and answers lookups
 * by code and by side. A test builds the set with setOf, runs CalcGdInfo with a login type and the
 * login's raw text, then reads the mains, flags and counts it left behind. Lookups by code, side
 * and index work on the list itself and are tested without that call. Mains come back as pointers
 * into the set's own list, so copying, releasing and comparing by address have checks of their
 * own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/GdInfo.h"
#include "tests/config/ConfigTestSupport.h"

namespace {

// The vector is taken by value, so the rows of a case table stay intact while the set gets its own
// list. An empty vector ends up as an absent list, not an empty one.
GdInfo setOf(std::vector<GdmxInfo> accounts) {
    GdInfo info;
    info.setGddms(std::move(accounts));
    return info;
}

// A null pointer becomes "(none)" while an account without a code becomes "", so a missing main
// can't be mistaken for a nameless one in a failure message.
std::string codeOf(const GdmxInfo* gdmx) {
    return gdmx != nullptr ? gdmx->gddm().value_or("") : "(none)";
}

struct MainCase {
    const char* name;
    std::vector<GdmxInfo> accounts;
    std::int32_t loginType;
    // Absent means the login gave no text; it is matched against the codes only when the login
    // type is of the market asked for.
    OptionalText raw;
    GdMarket market;
    bool credit;
    const char* expected;
};

TEST(GdInfoTest, CalcGdInfoChoosesTheMainAccountPerMarket) {
    const std::vector<MainCase> cases = {
        {"second SHA by raw text",
         {shareholderAccount(1, "A111"), shareholderAccount(1, "A222")},
         1,
         "A222",
         GdMarket::SHA,
         false,
         "A222"},
        {"raw text matches nothing",
         {shareholderAccount(1, "A111"), shareholderAccount(1, "A222")},
         1,
         "X9",
         GdMarket::SHA,
         false,
         "A111"},
        {"no raw text",
         {shareholderAccount(1, "A111"), shareholderAccount(1, "A222")},
         1,
         std::nullopt,
         GdMarket::SHA,
         false,
         "A111"},
        {"part of a code",
         {shareholderAccount(1, "A111"), shareholderAccount(1, "A222333")},
         1,
         "223",
         GdMarket::SHA,
         false,
         "A222333"},
        {"other market ignores the raw text",
         {shareholderAccount(1, "A111"), shareholderAccount(1, "A222"), shareholderAccount(0, "0001"),
          shareholderAccount(0, "0002")},
         0,
         "A222",
         GdMarket::SHA,
         false,
         "A111"},
        {"login market uses the raw text",
         {shareholderAccount(1, "A111"), shareholderAccount(0, "0001"), shareholderAccount(0, "0002")},
         0,
         "0002",
         GdMarket::SZA,
         false,
         "0002"},
        {"fund-account login never looks",
         {shareholderAccount(1, "A111"), shareholderAccount(1, "A222")},
         8,
         "A222",
         GdMarket::SHA,
         false,
         "A111"},
        {"customer-number login never looks",
         {shareholderAccount(0, "01"), shareholderAccount(0, "02")},
         9,
         "02",
         GdMarket::SZA,
         false,
         "01"},
        {"credit first is also the normal main",
         {shareholderAccount(0, "C1", true), shareholderAccount(0, "N1")},
         1,
         std::nullopt,
         GdMarket::SZA,
         false,
         "C1"},
        {"credit main",
         {shareholderAccount(0, "N1"), shareholderAccount(0, "C1", true), shareholderAccount(0, "C2", true)},
         1,
         std::nullopt,
         GdMarket::SZA,
         true,
         "C1"},
        {"no credit account", {shareholderAccount(0, "N1")}, 1, std::nullopt, GdMarket::SZA, true, "(none)"},
        {"third board A",
         {shareholderAccount(12, "S1"), shareholderAccount(12, "S2")},
         12,
         "S2",
         GdMarket::SBA,
         false,
         "S2"},
        {"B shares",
         {shareholderAccount(2, "B1"), shareholderAccount(3, "H1")},
         8,
         std::nullopt,
         GdMarket::SHB,
         false,
         "H1"},
        {"no account of the market",
         {shareholderAccount(1, "A1")},
         8,
         std::nullopt,
         GdMarket::SZA,
         false,
         "(none)"},
        {"types 4 and 21 belong to no market",
         {shareholderAccount(4, "X4"), shareholderAccount(21, "X21")},
         0,
         std::nullopt,
         GdMarket::SZA,
         false,
         "(none)"},
    };
    // In the login's own market the first account whose code contains the raw text wins, else the
    // first of the market. With "223", A111 fails and A222333 matches from its third character, so
    // it is the main. Types 8 and 9 name no market, so their text picks nothing.
    for (const MainCase& c : cases) {
        GdInfo info = setOf(c.accounts);
        info.CalcGdInfo(c.loginType, c.raw);
        EXPECT_EQ(codeOf(info.MainGd(c.market, c.credit)), c.expected) << c.name;
        // The flag is 1 exactly where a main exists. Wrapping the expected text in std::string
        // compares characters; two const char pointers would compare addresses.
        EXPECT_EQ(info.MainFlag(c.market, c.credit), std::string(c.expected) == "(none)" ? 0 : 1) << c.name;
    }
}

TEST(GdInfoTest, CalcGdInfoCountsAndTheBShareMark) {
    GdInfo mixed = setOf({shareholderAccount(1, "A1"), shareholderAccount(21, "F1"),
                          shareholderAccount(40, "HK"), shareholderAccount(1, "A2")});
    // Types 21 and 40 count towards the 4 accounts but not towards the 2 of SHA, and F1 can't be a
    // main because its type has no market. One account outside types 2 and 3 is enough here to
    // clear the B-share mark.
    mixed.CalcGdInfo(8, std::nullopt);
    EXPECT_EQ(mixed.m_gdcount(), 4);
    EXPECT_EQ(mixed.m_SHAGDNUM(), 2);
    EXPECT_FALSE(mixed.m_bsfcguser());
    EXPECT_FALSE(mixed.IsMainGd("F1"));

    GdInfo bOnly = setOf({shareholderAccount(2, "B1"), shareholderAccount(3, "H1")});
    bOnly.CalcGdInfo(8, std::nullopt);
    EXPECT_TRUE(bOnly.m_bsfcguser());

    GdInfo empty = setOf({});
    empty.CalcGdInfo(1, "x");
    EXPECT_EQ(empty.m_gdcount(), 0);
    EXPECT_FALSE(empty.gddms().has_value());
    EXPECT_EQ(empty.m_SZA_MainGd(), nullptr);
}

TEST(GdInfoTest, MainAccountsFollowACopyAndClearOnRelease) {
    GdInfo info = setOf({shareholderAccount(1, "A1"), shareholderAccount(12, "S1"),
                         shareholderAccount(0, "C1", true), shareholderAccount(0, "N1")});
    info.CalcGdInfo(1, std::nullopt);
    const GdInfo copy = info;
    ASSERT_NE(copy.m_SHA_MainGd(), nullptr);
    // The copy owns another vector, so its main has to point at its own first element. A pointer
    // copied as it is would still refer to the list of info and dangle once that is released.
    EXPECT_EQ(copy.m_SHA_MainGd(), &(*copy.gddms())[0]);

    EXPECT_TRUE(info.IsMainGd("S1"));
    EXPECT_EQ(info.GetMainGdStr("S1"), "(主)");
    // C1 comes first among the type 0 accounts and is the main there although it is a credit
    // account, so N1 gets no mark.
    EXPECT_EQ(info.GetMainGdStr("N1"), "");
    EXPECT_FALSE(info.IsMainGd(std::nullopt));

    info.releasegdmxs();
    EXPECT_FALSE(info.gddms().has_value());
    EXPECT_EQ(info.m_SHA_MainGd(), nullptr);
    EXPECT_EQ(info.m_SHA_MainFlag(), 0);
    EXPECT_EQ(info.m_gdcount(), 0);
}

TEST(GdInfoTest, CreditMainThatIsNotANormalMainIsNoMain) {
    GdInfo info = setOf({shareholderAccount(0, "N1"), shareholderAccount(0, "C1", true)});
    info.CalcGdInfo(1, std::nullopt);
    // With N1 first, the normal main is N1 and the credit main is C1. IsMainGd asks for normal
    // mains, so C1 is refused here.
    EXPECT_EQ(codeOf(info.m_SZA_MainxyGd()), "C1");
    EXPECT_FALSE(info.IsMainGd("C1"));
}

TEST(GdInfoTest, LookupsBySideAndCode) {
    GdInfo info = setOf({shareholderAccount(0, "Z1"), shareholderAccount(1, "H1"),
                         shareholderAccount(3, "HB"), shareholderAccount(12, "S1")});
    EXPECT_EQ(info.GetZhlbFromGddm("HB"), 3);
    EXPECT_EQ(info.GetZhlbFromGddm("none"), 0);
    EXPECT_EQ(codeOf(info.GetGddm("S1")), "S1");
    EXPECT_EQ(info.GetGddm("none"), nullptr);
    // Side 1 holds H1 and HB, side 0 holds Z1 and S1. An index counts within its side: S1 is
    // fourth in the list but has index 1 on side 0.
    EXPECT_EQ(info.GetGdCountBySc(1), 2);
    EXPECT_EQ(info.GetGdCountBySc(0), 2);
    EXPECT_EQ(info.GetGdCountBySc(2), 0);
    EXPECT_EQ(codeOf(info.GetGdMxByScIndex(1, 1)), "HB");
    EXPECT_EQ(codeOf(info.GetGdMxByScIndex(0, 1)), "S1");
    EXPECT_EQ(info.GetGdMxByScIndex(0, 2), nullptr);
    EXPECT_EQ(info.GetGdIndexBySc(0, info.GetGddm("S1")), 1);
    const GdmxInfo equalButOther = shareholderAccount(12, "S1");
    // The index is found by address, so an equal account outside the list gives -1, as null does.
    EXPECT_EQ(info.GetGdIndexBySc(0, &equalButOther), -1);
    EXPECT_EQ(info.GetGdIndexBySc(1, nullptr), -1);
    EXPECT_EQ(GdInfo().GetZhlbFromGddm("x"), 0);
}

TEST(GdInfoTest, TypeNamesFollowTheCurrencies) {
    struct Case {
        std::int32_t type;
        const char* name;
        const char* holderName;
    };
    const Case cases[] = {
        {0, "深A", "深A股东"},
        {1, "沪A", "沪A股东"},
        {2, "深B", "深B股东"},
        {3, "沪B", "沪B股东"},
        {4, "", ""},
        {8, "", ""},
        {12, "三板A", "三板人民币"},
        {13, "三板B", "三板美元"},
        {14, "三板港", "三板港币"},
        {21, "郑交所", "郑交所"},
        {26, "中金所", "中金所"},
        {38, "新三板A股", "新三板A股"},
        {41, "深港通", "深港通"},
        {7, "", ""},
        {-1, "", ""},
    };
    for (const Case& c : cases) {
        // The short name comes from the account and the holder name from a static function given
        // the type. Unlisted types, -1 included, give an empty text from both.
        GdmxInfo gdmx = shareholderAccount(c.type, "123");
        EXPECT_EQ(gdmx.GetWtTypeStr(), c.name) << c.type;
        EXPECT_EQ(GdmxInfo::GetWtTypeStr2(c.type), c.holderName) << c.type;
    }
    EXPECT_EQ(shareholderAccount(1, "A123").GetGdDescribe(), "沪A A123");
}

}  // namespace
