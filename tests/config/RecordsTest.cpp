/*
 * Checks the configuration records as plain value objects: what a fresh record holds, what
 * survives deepcopy() and the release calls, and how accounts are labelled and looked up. Each
 * test builds its own records, so they share no state and can run in any order. Text and list
 * fields are optional, so reading one in a boolean context asks whether it is set, not whether it
 * is empty.
 */
#include <gtest/gtest.h>

#include "config/BrokerRecords.h"
#include "config/JyConfig.h"
#include "config/LoginInfo.h"
#include "config/StockInfo.h"

namespace {

TEST(Records, NewRecordsHaveTheirDefaults) {
    const HqParamInfo hq;
    EXPECT_TRUE(hq.bautocheckfast());
    EXPECT_TRUE(hq.bautorefreshhq());
    EXPECT_EQ(hq.nhqrefreshspan(), 10);
    EXPECT_EQ(hq.nsortrefreshspan(), 10);
    EXPECT_EQ(hq.nfontsize(), 16);
    EXPECT_EQ(hq.njylockspan(), 30);
    EXPECT_EQ(JyParamInfo().nlockscreenspan(), 30);
    // Type 8 is also what a fresh LoginInfo carries below, so an untouched mode and an untouched
    // login agree on the account type.
    EXPECT_EQ(LoginMode().zhlx(), 8);

    const JyConfig config;
    EXPECT_TRUE(config.bfindbesthqSite() && config.bfindbestSite() && config.bfindbestVipSite());
    EXPECT_FALSE(config.hqsite() || config.tradesite() || config.viptradesite() || config.secure() ||
                 config.gridCellInfoArray() || config.pmisc() || config.hqParams() || config.zxLinks());

    const TradeSite site;
    // -1.0 means not measured. Zero could not serve, because a real measurement counts from 0.0
    // upwards.
    EXPECT_EQ(site.ntime(), -1.0);
    EXPECT_EQ(site.stime(), -1.0);
    EXPECT_FALSE(site.bfindbest() || site.tradever() || site.sname() || site.ip());

    const LoginInfo login;
    EXPECT_TRUE(login.bsavezh());
    EXPECT_EQ(login.naqfs(), 0);
    EXPECT_EQ(login.m_loginWtType(), 8);
    EXPECT_FALSE(login.m_rawzjzh() || login.m_rawbranchid() || login.m_strzhlx());

    const StockInfo stock;
    EXPECT_EQ(stock.setcode(), 0);
    EXPECT_FALSE(stock.gpcode() || stock.gpname() || stock.gpspell());
}

// Writes reach one step past each end and reads two steps. Slot 9 gives back 109 and 209, while
// the 110 and 210 offered to index 10 vanish and reading there gives 0.
TEST(Records, RangeIndexesOutsideTheTenAreIgnored) {
    YybRange range;
    for (int i = -1; i <= 10; ++i) {
        range.SetStartRange(i, 100 + i);
        range.SetEndRange(i, 200 + i);
    }
    for (int i = -2; i <= 11; ++i) {
        const bool inside = i >= 0 && i <= 9;
        EXPECT_EQ(range.GetStartRange(i), inside ? 100 + i : 0) << i;
        EXPECT_EQ(range.GetEndRange(i), inside ? 200 + i : 0) << i;
    }
}

// The copy raises the lock span to at least 1: 0 and -5 both become 1, while 1 and 45 pass
// unchanged.
TEST(Records, QuoteParameterCopiesNeverLockBelowOneMinute) {
    for (int span : {0, -5, 1, 45}) {
        HqParamInfo hq;
        hq.setNjylockspan(span);
        hq.setNfontsize(12);
        const HqParamInfo copy = hq.deepcopy();
        EXPECT_EQ(copy.njylockspan(), span < 1 ? 1 : span);
        EXPECT_EQ(copy.nfontsize(), 12);
        // This record has no such floor, so its copy hands back even 0 and -5 as they were set.
        JyParamInfo jy;
        jy.setNlockscreenspan(span);
        EXPECT_EQ(jy.deepcopy().nlockscreenspan(), span);
    }
}

TEST(Records, ServerCopiesStartWithoutMeasurements) {
    TradeSite site;
    site.setSname("A");
    site.setIp("127.0.0.1");
    site.setNport(17001);
    site.setWeight(3);
    site.setHosttype(1);
    site.setTradever(true);
    site.setYybids("0001");
    site.setBfindbest(true);
    site.setNtime(0.25);
    site.setStime(0.5);
    TradeSite copy = site.deepcopy();
    EXPECT_EQ(copy.sname(), "A");
    EXPECT_EQ(copy.ip(), "127.0.0.1");
    EXPECT_EQ(copy.nport(), 17001);
    EXPECT_EQ(copy.weight(), 3);
    EXPECT_EQ(copy.hosttype(), 1);
    EXPECT_TRUE(copy.tradever());
    EXPECT_EQ(copy.yybids(), "0001");
    // The chosen flag and both times return to their defaults, so a copied server has to be probed
    // again before a search can pick it.
    EXPECT_FALSE(copy.bfindbest());
    EXPECT_EQ(copy.ntime(), -1.0);
    EXPECT_EQ(copy.stime(), -1.0);
    // Changing the copy's text must leave the source alone, which shows that the two do not share
    // a string.
    copy.sname()->append("B");
    EXPECT_EQ(site.sname(), "A");
}

TEST(Records, ReleasingListsKeepsTheOtherFields) {
    TradeSiteInfo sites;
    // true and 2 are set here so that a release which also reset these fields would show.
    sites.setBfindbest(true);
    sites.setNlastindex(2);
    sites.setTradesites(std::vector<TradeSite>(3));
    sites.releaseSiteinfos();
    EXPECT_FALSE(sites.tradesites());
    EXPECT_TRUE(sites.bfindbest());
    EXPECT_EQ(sites.nlastindex(), 2);

    ZxLinkInfo links;
    links.setMainlink(ZxLinks());
    links.setLinkItems(std::vector<ZxLinks>(2));
    links.releaselinks();
    EXPECT_FALSE(links.mainlink() || links.linkItems());

    LoginInfo login;
    login.setM_rawzjzh("123");
    login.setM_rawbranchid("0001总部");
    login.setM_strzhlx("资金帐号");
    // 2 and false differ from the defaults 0 and true, so wiping the whole record would be
    // noticed.
    login.setNaqfs(2);
    login.setBsavezh(false);
    login.releasecontent();
    EXPECT_FALSE(login.m_rawzjzh() || login.m_rawbranchid() || login.m_strzhlx());
    EXPECT_EQ(login.naqfs(), 2);
    EXPECT_FALSE(login.bsavezh());
}

TEST(Records, AccountDescriptions) {
    // The qsid changes the label for type 9 here: 3 gives 客户号, 16 gives 鹤卡号. Types 5 and -1 have
    // no label and yield the bare account, without a leading blank.
    const struct {
        int type;
        int qsid;
        const char* text;
    } cases[] = {
        {0, 3, "深A 123"},      {1, 3, "沪A 123"},    {2, 3, "深B 123"},     {3, 3, "沪B 123"},
        {8, 3, "资金帐号 123"}, {9, 3, "客户号 123"}, {9, 16, "鹤卡号 123"}, {12, 3, "三板A 123"},
        {13, 3, "三板B 123"},   {14, 3, "三板G 123"}, {5, 3, "123"},         {-1, 16, "123"},
    };
    for (const auto& c : cases) {
        LoginInfo login;
        login.setM_loginWtType(c.type);
        login.setM_rawzjzh("123");
        EXPECT_EQ(login.GetZhDescribe(c.qsid), c.text) << c.type << " " << c.qsid;
    }
}

// A null account leaves the field unset, which is how the tests below get a login without an
// account.
LoginInfo login(int type, const char* account) {
    LoginInfo info;
    info.setM_loginWtType(type);
    if (account) {
        info.setM_rawzjzh(account);
    }
    return info;
}

TEST(Records, RememberedLoginsAreFoundByTypeAndAccount) {
    MultizhLogininfo logins;
    // No list has been set yet, and both lookups must cope with that.
    EXPECT_EQ(logins.getIndex(login(8, "1")), MultizhLogininfo::kNotFound);
    EXPECT_EQ(logins.getIndex(OptionalText("1"), nullptr), MultizhLogininfo::kNotFound);
    logins.setZhinfos(
        std::vector<LoginInfo>{login(8, "111"), login(0, "222"), login(8, "222"), login(9, nullptr)});

    // Found at the first position is 0, not found is -1: the two are no longer the same answer.
    EXPECT_EQ(logins.getIndex(login(8, "111")), 0);
    // Account 222 is stored twice, at position 1 with type 0 and at 2 with type 8, so the type has
    // to decide.
    EXPECT_EQ(logins.getIndex(login(8, "222")), 2);
    EXPECT_EQ(logins.getIndex(login(9, "111")), MultizhLogininfo::kNotFound);
    // Position 3 holds exactly this login, yet an unset account does not match another unset one.
    EXPECT_EQ(logins.getIndex(login(9, nullptr)), MultizhLogininfo::kNotFound);

    LoginMode fund;
    fund.setZhlx(8);
    // Without a mode the type is ignored and the first 222 wins, at position 1. With type 8 that
    // entry is passed over and position 2 is the answer.
    EXPECT_EQ(logins.getIndex(OptionalText("222"), nullptr), 1);
    EXPECT_EQ(logins.getIndex(OptionalText("222"), &fund), 2);
    EXPECT_EQ(logins.getIndex(OptionalText("333"), &fund), MultizhLogininfo::kNotFound);
    EXPECT_EQ(logins.getIndex(std::nullopt, nullptr), MultizhLogininfo::kNotFound);

    // This call leaves an empty list in place, whereas releasezhinfos() below removes the list
    // itself.
    logins.releasezhinfos2();
    ASSERT_TRUE(logins.zhinfos());
    EXPECT_TRUE(logins.zhinfos()->empty());
    EXPECT_EQ(logins.getIndex(login(8, "111")), MultizhLogininfo::kNotFound);
    logins.releasezhinfos();
    EXPECT_FALSE(logins.zhinfos());
}

}  // namespace
