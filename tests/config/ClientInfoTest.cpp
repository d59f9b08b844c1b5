/*
 * Runs ClientInfo through its calls: a code's market and account type, the choice of a shareholder
 * account, the current fund account, the paged account and fund rows, and the lock of the trade
 * panel. Tests that need accounts fill a GdInfo, run CalcGdInfo on it and only then hand it to the
 * client. Where results depend on the current fund account, the list in m_realzjzh and the index
 * m_nrealIndex decide together. Most expectations stand in case tables that are walked in a loop
 * with one client.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ClientInfo.h"
#include "config/localCache.h"
#include "tests/config/ConfigTestSupport.h"

namespace {

// The look-ups below show how a row is used: zqdm is matched as the beginning of a code, within
// market setcode, and nzhlb is the account type that comes back.
ScStrucInfo row(std::int32_t setcode, const char* zqdm, std::int32_t nzhlb) {
    ScStrucInfo info;
    info.setSetcode(setcode);
    info.setZqdm(zqdm);
    info.setNzhlb(nzhlb);
    return info;
}

// Takes the rows by value, so a braced list can be written at the call. The flag m_bHasSCStruc is
// set together with the rows.
ScInfo table(std::vector<ScStrucInfo> rows) {
    ScInfo info;
    info.setM_scinfos(std::move(rows));
    info.setM_bHasSCStruc(true);
    return info;
}

// Keeps the widths in a public vector so that a test can read back what the client stored. Access
// goes through at(), so a column beyond the given widths throws instead of touching foreign
// memory. The paging test passes two widths for rows of four texts, which makes respecting
// columnCount() part of what is checked.
class FakeColumns : public ReplyTableColumns {
public:
    explicit FakeColumns(std::vector<std::int32_t> widths) : widths_(std::move(widths)) {}
    std::size_t columnCount() const override { return widths_.size(); }
    std::int32_t maxwidth(std::size_t column) const override { return widths_.at(column); }
    void setMaxwidth(std::size_t column, std::int32_t width) override { widths_.at(column) = width; }
    std::vector<std::int32_t> widths_;
};

TEST(ClientInfoTest, MarketDomainOfACodeWithoutATable) {
    const ClientInfo client;
    // The first digits alone do not settle the market: "000001" gives 0 but "000696" gives 1, and
    // "100115" gives 0 between "100009" and "100555", which give 1. An empty code and the unknown
    // "x" both end at 1.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"000696", 1}, {"009905", 1}, {"000001", 0}, {"002594", 0}, {"030001", 2}, {"204001", 1},
        {"420001", 0}, {"400001", 0}, {"300750", 0}, {"500001", 1}, {"", 1},       {"100115", 0},
        {"100009", 1}, {"100555", 1}, {"101001", 0}, {"110001", 1}, {"150001", 2}, {"600000", 1},
        {"900901", 1}, {"200002", 0}, {"184001", 0}, {"730001", 1}, {"x", 1},
    };
    for (const auto& [code, domain] : cases) {
        EXPECT_EQ(client.GetDomainFromCode(code, -1), domain) << code;
    }
}

TEST(ClientInfoTest, AccountTypeOfACodeWithoutATable) {
    const ClientInfo client;
    // Types are finer than markets: "600000" and "900901" share market 1 above but have types 1
    // and 3. The codes 400001, 410001 and 420001 differ in the second digit and give 12, 14 and
    // 13. The result -1 means no type; "150001" and "030001" get it, the same codes that gave
    // market 2.
    const std::pair<const char*, std::int16_t> cases[] = {
        {"600000", 1}, {"900901", 3}, {"200002", 2},  {"420001", 13}, {"410001", 14}, {"400001", 12},
        {"000001", 0}, {"300750", 0}, {"150001", -1}, {"030001", -1}, {"201001", 1},
    };
    for (const auto& [code, type] : cases) {
        EXPECT_EQ(client.GetScNoZS_FromCode(code, -1), type) << code;
    }
}

TEST(ClientInfoTest, TheMarketTableDecidesWhenItHasARow) {
    ClientInfo client;
    // GetNowSC returns an index into these rows. For "159901" in market 0, rows 0, 1 and 3 match;
    // "159" beats the shorter "15", and of the two equal rows the earlier one wins, so the index
    // is 1 and the type 7 rather than 9.
    client.setScinfos(table({row(0, "15", 0), row(0, "159", 7), row(1, "15", 5), row(0, "159", 9)}));
    EXPECT_EQ(client.GetNowSC("159901", 0), 1);
    EXPECT_EQ(client.GetScNoZS_FromCode("159901", 0), 7);
    EXPECT_EQ(client.GetDomainFromCode("159901", 0), 0);
    // Market 1 leaves row 2 as the only candidate, although row 0 has the same prefix "15" for
    // market 0.
    EXPECT_EQ(client.GetNowSC("151001", 1), 2);
    EXPECT_EQ(client.GetDomainFromCode("151001", 1), 1);
    // With -1 the market does not limit the search, and the longest prefix still leads to row 1.
    EXPECT_EQ(client.GetNowSC("159901", -1), 1);
    // No row: the built-in rules.
    EXPECT_EQ(client.GetScStructInfo("600000", 1), nullptr);
    EXPECT_EQ(client.GetScNoZS_FromCode("600000", 1), 1);
}

TEST(ClientInfoTest, AutoChangeGddmPicksTheMainAccountOfTheCodesMarket) {
    ClientInfo client;
    GdInfo set;
    set.setGddms(std::vector<GdmxInfo>{shareholderAccount(0, "SZ1"), shareholderAccount(0, "SZC", true),
                                       shareholderAccount(1, "SH1"), shareholderAccount(1, "SHC", true),
                                       shareholderAccount(2, "SZB"), shareholderAccount(12, "SBA")});
    set.CalcGdInfo(8, std::nullopt);
    client.setGdinfos(set);
    client.setScinfos(table({row(1, "688", 6)}));
    // The pointers come from the client's own set, not from the local one, so they stay good only
    // as long as the client's account list is not replaced.
    const GdInfo& gd = client.gdinfos();
    const GdmxInfo* sh1 = gd.GetGddm("SH1");
    const GdmxInfo* szc = gd.GetGddm("SZC");
    // Is not in the client's list. The first case still expects "SH9", so an account that fits the
    // code is kept without being looked up.
    const GdmxInfo otherShanghai = shareholderAccount(1, "SH9");

    struct Case {
        const char* name;
        const GdmxInfo* given;
        const char* code;
        bool credit;
        std::int16_t qsbs;
        const char* expected;
    };
    // The table row for "688" gives "688001" type 6. No account has that type, so SH1 is not kept
    // and the result is null. "150001" has type -1, which leaves the given account as it is, even
    // a null one or a normal one with credit asked for.
    const Case cases[] = {
        {"keeps a fitting account", &otherShanghai, "600000", false, 0, "SH9"},
        {"normal Shanghai", nullptr, "600000", false, 0, "SH1"},
        {"credit Shanghai", sh1, "600000", true, 0, "SHC"},
        {"credit Shenzhen", nullptr, "000001", true, 0, "SZC"},
        {"credit kept", szc, "000001", true, 0, "SZC"},
        {"broker 4 answers from the normal set", nullptr, "000001", true, 4, "SZ1"},
        {"Shenzhen B", sh1, "200002", false, 0, "SZB"},
        {"third board A", nullptr, "400001", false, 0, "SBA"},
        {"no Shanghai B account", nullptr, "900901", false, 0, "(none)"},
        {"type 6 from the table", sh1, "688001", false, 0, "(none)"},
        {"a code without type keeps the given", sh1, "150001", true, 0, "SH1"},
        {"a code without type keeps none", nullptr, "150001", false, 0, "(none)"},
    };
    for (const Case& c : cases) {
        // Set anew for each case, otherwise the broker number 4 would carry over and turn the
        // credit flag off for the cases after it.
        client.setM_nQsbs(c.qsbs);
        const GdmxInfo* chosen = client.AutoChangeGddm(c.given, c.code, c.credit, -1);
        EXPECT_EQ(chosen != nullptr ? chosen->gddm().value_or("") : "(none)", c.expected) << c.name;
    }
}

// Two fund accounts with a Shenzhen code each, listed with the other account's first (as a broker
// may list them): a code not yet fitting an account takes the current fund account's own code of
// its market, and the main account only where that fund account has none there.
TEST(ClientInfoTest, AutoChangeGddmTakesTheCurrentFundAccountsOwnCode) {
    const auto of = [](std::int32_t type, const std::string& gddm, const std::string& zjzh) {
        GdmxInfo gdmx = shareholderAccount(type, gddm);
        gdmx.setZjzh(zjzh);
        return gdmx;
    };
    ClientInfo client;
    GdInfo set;
    // A search by market alone would meet SZ-B first for "000001"; with fund account A current,
    // SZ-A is expected.
    set.setGddms(std::vector<GdmxInfo>{of(0, "SZ-B", "B"), of(0, "SZ-A", "A"), of(1, "SH-A", "A")});
    set.CalcGdInfo(8, std::nullopt);
    client.setGdinfos(set);
    // The order here gives m_nrealIndex its meaning: 0 is A and 1 is B.
    client.setM_realzjzh(std::vector<std::string>{"A", "B"});
    const GdmxInfo* szOfB = client.gdinfos().GetGddm("SZ-B");
    const struct {
        std::int16_t current;
        const GdmxInfo* given;
        const char* code;
        const char* expected;
    } cases[] = {
        {0, nullptr, "000001", "SZ-A"},
        {0, nullptr, "600000", "SH-A"},
        {1, nullptr, "000001", "SZ-B"},
        // B has no Shanghai code: the market's main account, as before.
        {1, nullptr, "600000", "SH-A"},
        // A fitting account given (the customer's choice) stays.
        {0, szOfB, "000001", "SZ-B"},
    };
    for (const auto& c : cases) {
        // Only the index changes between the cases, so the choice has to follow the fund account
        // that is current at the moment of the call.
        client.setM_nrealIndex(c.current);
        const GdmxInfo* chosen = client.AutoChangeGddm(c.given, c.code, false, -1);
        EXPECT_EQ(chosen != nullptr ? chosen->gddm().value_or("") : "(none)", c.expected)
            << "fund account " << c.current << ", " << c.code;
    }
}

// A request under a fund account that names no shareholder account of its own names one of that
// fund account's: the code in use where it is that account's, else its code of the same market and
// kind, else its first; none where the list gives it none. An account listed without a fund account
// (or with "0") is the current fund account's.
TEST(ClientInfoTest, ShareholderOfZjzhIsACodeOfThatFundAccount) {
    const auto of = [](std::int32_t type, const std::string& gddm, const std::string& zjzh, bool credit = false) {
        GdmxInfo gdmx = shareholderAccount(type, gddm, credit);
        gdmx.setZjzh(zjzh);
        return gdmx;
    };
    ClientInfo client;
    EXPECT_EQ(client.ShareholderOfZjzh("A", "SZ-B"), nullptr);  // no list
    GdInfo set;
    // The order matters, since "first" means first in this list: for A that is SH-A, not SZ-A.
    // SH-0 and SZB- have no owner of their own and move with the current fund account.
    set.setGddms(std::vector<GdmxInfo>{of(0, "SZ-B", "B"), of(1, "SH-A", "A"), of(0, "SZ-A", "A"),
                                       of(0, "SZC-A", "A", true), of(0, "SZ-C", "C"), of(1, "SH-0", "0"),
                                       of(2, "SZB-", "")});
    set.CalcGdInfo(8, std::nullopt);
    client.setGdinfos(set);
    // D owns no listed account, so it can only be answered with SH-0 or SZB-, and only while it is
    // current.
    client.setM_realzjzh(std::vector<std::string>{"A", "B", "D"});
    // With B current, SH-0 counts as B's: asked for A it is replaced by SH-A, and asked for B with
    // SH-A in use it is the answer, being B's code of that market. D has nothing of SZ-A's market,
    // so it gets SH-0, its first, while current and null otherwise.
    const struct {
        std::int16_t current;  // index of the current fund account: 0 A, 1 B, 2 D
        const char* zjzh;
        const char* inUse;
        const char* expected;
    } cases[] = {
        {0, "A", "SZ-A", "SZ-A"},
        {0, "A", "SH-A", "SH-A"},
        {0, "A", "SZC-A", "SZC-A"},
        // Another fund account's code: this one's of that market, not its first.
        {0, "A", "SZ-B", "SZ-A"},
        {0, "A", "SZ-C", "SZ-A"},
        // No code of that market: its first.
        {0, "C", "SH-A", "SZ-C"},
        {1, "B", "SZC-A", "SZ-B"},
        // A code the list does not hold, and none: the first.
        {0, "A", "XX", "SH-A"},
        {0, "A", "", "SH-A"},
        // Listed without a fund account: the current one's.
        {0, "A", "SH-0", "SH-0"},
        {0, "A", "SZB-", "SZB-"},
        {1, "A", "SH-0", "SH-A"},
        {1, "B", "SH-0", "SH-0"},
        {1, "B", "SH-A", "SH-0"},
        {2, "D", "SZ-A", "SH-0"},
        {0, "D", "SZ-A", "(none)"},
    };
    for (const auto& c : cases) {
        client.setM_nrealIndex(c.current);
        const GdmxInfo* own = client.ShareholderOfZjzh(c.zjzh, c.inUse);
        EXPECT_EQ(own != nullptr ? own->gddm().value_or("") : "(none)", c.expected)
            << "current " << c.current << ", " << c.zjzh << " with " << c.inUse;
    }
}

TEST(ClientInfoTest, CurrentFundAccountAndTheAccountToken) {
    TemporaryDataHome home;
    ClientInfo client;
    EXPECT_EQ(client.GetZjzh(), "");
    client.setM_zjzh("880001");
    EXPECT_EQ(client.GetZjzh(), "880001");
    // From here the list answers instead of m_zjzh.
    client.setM_realzjzh(std::vector<std::string>{"A", "B"});
    client.setM_nrealIndex(1);
    EXPECT_EQ(client.GetZjzh(), "B");
    // Index 2 lies past the two entries. The first fund account is returned and the index reads 0
    // afterwards, so a bad index does not persist.
    client.setM_nrealIndex(2);
    EXPECT_EQ(client.GetZjzh(), "A");
    EXPECT_EQ(client.m_nrealIndex(), 0);

    client.initcache();  // no cache yet: nothing to do
    auto cache = std::make_shared<localCache>();
    cache->initloginInfo(std::string("ZXJT"));
    client.setCaches(cache);
    client.setM_nQsbs(12);
    client.initcache();
    // The name joins m_nQsbs 12 and m_zjzh "880001", not the current fund account "A".
    EXPECT_EQ(std::filesystem::path(*cache->gddmcachefile()).filename(), "12880001gddm.arch");
}

TEST(ClientInfoTest, CurrenciesColoursAndAttributes) {
    // Types 3 and 13 give currency 1, types 2 and 14 give 2, and others, unknown ones included,
    // give 0. So "900901", of type 3, is counted in 美元.
    const std::pair<std::int32_t, std::int32_t> currencies[] = {{0, 0},  {1, 0},  {2, 2},  {3, 1}, {12, 0},
                                                                {13, 1}, {14, 2}, {15, 0}, {-1, 0}};
    for (const auto& [type, bz] : currencies) {
        EXPECT_EQ(ClientInfo::GetBzFromZhlb(type), bz) << type;
    }
    EXPECT_EQ(ClientInfo::GetBzStr(1), "美元");
    EXPECT_EQ(ClientInfo::GetBzStr(2), "港币");
    EXPECT_EQ(ClientInfo::GetBzStr(7), "人民币");
    EXPECT_EQ(ClientInfo::GetUIColorFromJjbs(1), RowColor::red());
    EXPECT_EQ(ClientInfo::GetUIColorFromJjbs(2), RowColor::white());
    EXPECT_EQ(ClientInfo::GetUIColorFromfdyk(0.01f), RowColor::red());
    EXPECT_EQ(ClientInfo::GetUIColorFromfdyk(-0.01f), RowColor::blue());
    // Zero has a colour of its own, so the sign test must be strict on both sides.
    EXPECT_EQ(ClientInfo::GetUIColorFromfdyk(0.0f), RowColor::black());
    // The text passed first leaves no trace in the result.
    EXPECT_EQ(ClientInfo::getAttributes("ignored", 12.0f, RowColor::white(), 2),
              (TextAttributes{12.0f, RowColor::white(), 2, true}));
}

TEST(ClientInfoTest, ShareholderRowsPageThroughTheAccounts) {
    ClientInfo client;
    client.setM_zjzh("880001");
    GdInfo set;
    GdmxInfo own = shareholderAccount(1, "A1");
    own.setGdmc("张三");
    own.setZjzh("770001");
    GdmxInfo zero = shareholderAccount(0, "0001");
    zero.setZjzh("0");
    // The second account carries "0" and is shown under the client's fund account 880001, while
    // the first keeps its own 770001.
    set.setGddms(std::vector<GdmxInfo>{own, zero, shareholderAccount(0, "0002")});
    set.CalcGdInfo(8, std::nullopt);
    client.setGdinfos(set);

    std::vector<GridRow> rows;
    // The first column starts at 0 and has to grow; the second is already wider than its texts.
    FakeColumns columns({0, 500});
    std::int32_t rownum = -1;
    bool ok = false;
    // The start counts from 1. The row count reported is the total of 3, not the 2 rows of this
    // page.
    EXPECT_EQ(client.GetGdCacheInfo(rows, &columns, 1, 2, rownum, ok), "");
    EXPECT_EQ(rownum, 3);
    EXPECT_TRUE(ok);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].texts, (std::vector<std::string>{"A1(主)", "张三", "沪A", "770001"}));
    EXPECT_EQ(rows[1].texts, (std::vector<std::string>{"0001(主)", "", "深A", "880001"}));
    EXPECT_EQ(rows[0].color, RowColor::black());
    EXPECT_GT(columns.widths_[0], 0);
    EXPECT_EQ(columns.widths_[1], 500);  // never narrowed

    // Rows are appended, so the earlier page stays. Of the 300 lines asked for only the third
    // account is left, and without columns no widths are adjusted.
    client.GetGdCacheInfo(rows, nullptr, 3, 300, rownum, ok);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].texts[0], "0002");

    // Nothing appended, the count still set.
    for (const auto& [start, lines] : {std::pair{4, 5}, std::pair{1, 0}, std::pair{0, 5}, std::pair{-3, 5}}) {
        // Reset each time, so that the 3 and true of an earlier call cannot satisfy the checks.
        // The starts lie past the end, at 0 and below it; one page has no lines.
        rownum = -1;
        ok = false;
        client.GetGdCacheInfo(rows, &columns, start, lines, rownum, ok);
        EXPECT_EQ(rows.size(), 3u) << start << " " << lines;
        EXPECT_EQ(rownum, 3);
        EXPECT_TRUE(ok);
    }
}

TEST(ClientInfoTest, FundRowsFormatTheirNumbers) {
    ClientInfo client;
    JjdmInfo fund;
    fund.setJjdm("000001");
    fund.setJjmc("基金");
    fund.setJjgsdm("10");
    fund.setJjjz(1.5f);
    fund.setJjjyzt("正常");
    fund.setGrzdsgje(1000.0f);
    fund.setFrzdsgje(0.5f);
    fund.setZdcyfe(100.0f);
    // This amount is shown with two decimals, 12345.678 as "12345.68", while the other numbers get
    // three, 1.5 as "1.500".
    fund.setZgshfe(12345.678);
    fund.setNjjbs(1);
    // Goes into lcinfos, not jjinfos, which is why GetJjdmCacheInfo below reports no rows.
    client.lcinfos().addJjdm(fund);
    JjZhInfo account;
    account.setJjgsdm("10");
    account.setZjhm("110101");
    client.jjinfos().addJjzh(account);

    std::vector<GridRow> rows;
    std::int32_t rownum = 0;
    bool ok = false;
    client.GetLcdmCacheInfo(rows, nullptr, 1, 10, rownum, ok);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].texts, (std::vector<std::string>{"000001", "基金", "10", "1.500", "正常", "1000.000",
                                                       "0.500", "100.000", "12345.68"}));
    EXPECT_EQ(rows[0].color, RowColor::red());
    client.GetJjdmCacheInfo(rows, nullptr, 1, 10, rownum, ok);
    EXPECT_EQ(rownum, 0);
    client.GetJjzhCacheInfo(rows, nullptr, 1, 10, rownum, ok);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].texts, (std::vector<std::string>{"10", "", "", "", "110101"}));
    EXPECT_EQ(rows[1].color, RowColor::white());
}

TEST(ClientInfoTest, TheTradePanelLocksOnlyAfterTheWholeSpan) {
    std::int64_t now = 4'000'000'000;  // after 2038: the times are 64-bit
    // The clock reads now by reference, so the test moves time by changing the variable. It is
    // declared before the client and therefore outlives it.
    ClientInfo client([&now] { return now; });
    EXPECT_EQ(client.m_nlastjyopertime(), now);
    EXPECT_FALSE(client.IsJyAutoLock());  // no trade parameters yet
    JyParamInfo params;
    // The span is in minutes: 5 means 300 seconds.
    params.setNlockscreenspan(5);
    client.setJyParams(params);

    now += 100;
    client.jyhasoper();
    now += 5 * 60;
    EXPECT_FALSE(client.IsJyAutoLock());
    // The last operation was stamped at 4000000100. At 4000000400 exactly 300 seconds have passed
    // and the panel stays open; one second more locks it.
    now += 1;
    EXPECT_TRUE(client.IsJyAutoLock());
    EXPECT_TRUE(client.m_blocking());

    // While locked, operations are not stamped and the lock holds.
    const std::int64_t stamped = client.m_nlastjyopertime();
    client.jyhasoper();
    // The clock is 301 seconds past the stamp, so a new stamp would show here.
    EXPECT_EQ(client.m_nlastjyopertime(), stamped);
    EXPECT_TRUE(client.IsJyAutoLock());
}

TEST(ClientInfoTest, DefaultsOfANewClientState) {
    const ClientInfo client;
    EXPECT_TRUE(client.m_bKfsjjflag());
    EXPECT_TRUE(client.m_bgpflag());
    EXPECT_TRUE(client.m_blcflag());
    EXPECT_FALSE(client.m_bxyjyflag());
    EXPECT_EQ(client.tradeccf().nLSWTJGTS(), 31);
    // A new client has no cache, trade parameters or account list, so readers of these must allow
    // for their absence.
    EXPECT_FALSE(client.caches());
    EXPECT_FALSE(client.jyParams());
    EXPECT_FALSE(client.gdinfos().gddms());
    EXPECT_EQ(client.stzjgf(), st_zjgfinfo{});
}

}  // namespace
