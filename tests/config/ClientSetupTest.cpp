/*
 * Follows ClientSetup as it fills a ClientInfo at launch: InitHqInfo does the quote half,
 * InitClientInfo the trade half, and the latter also works alone. Server lists come from the
 * configuration, while the chosen index comes from the broker's cache and is drawn at random only
 * if the saved one does not fit. The fixture writes configurations into a temporary home, records
 * what the hooks are asked, and plants cache files to act as an earlier launch.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "config/ClientSetup.h"
#include "config/QsConfig.h"
#include "config/localCache.h"
#include "tests/config/ConfigTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Read in binary so that the text stays byte for byte. If the file cannot be opened the result is
// empty, and withSites then throws from its replace.
std::string demoXml() {
    std::ifstream in(fs::path(HVMB_SOURCE_DIR) / "resources" / "vIdari.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names count from 0 and ports from first: "q", 17001 and 2 give q0 on 17001 and q1 on 17002.
std::string serverLines(const char* name, int first, int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
        lines += std::string("<ITEM Name=\"") + name + std::to_string(i) +
                 "\" Address=\"127.0.0.1\" Port=\"" + std::to_string(first + i) +
                 "\" Weight=\"1\" HostType=\"0\" yybids=\"\"/>\n";
    }
    return lines;
}

// The demo configuration with the quote and trade lists replaced (-1 removes the list).
std::string withSites(int quoteServers, int tradeServers) {
    std::string xml = demoXml();
    auto replace = [&](const std::string& open, const std::string& close, int count, const char* name,
                       int port) {
        // Cuts from the opening tag through the closing one. The blank at the end of open keeps
        // "<Site " from matching a longer tag name; it is dropped when the tag is written again.
        const auto from = xml.find(open);
        const auto to = xml.find(close, from) + close.size();
        xml.replace(from, to - from,
                    count < 0 ? std::string()
                              : open.substr(0, open.size() - 1) + " bfindbest=\"YES\">\n" +
                                    serverLines(name, port, count) + close);
    };
    replace("<HQSite ", "</HQSite>", quoteServers, "q", 17001);
    replace("<Site ", "</Site>", tradeServers, "t", 17101);
    return xml;
}

// GoogleTest builds a new fixture for each test, so the home, the counters and the recorded calls
// start empty. The hooks keep a pointer to it, so a ClientSetup made here must not outlive the
// fixture.
class Setup : public testing::Test {
protected:
    // A set-up whose configuration is the given text (none: a missing file) and whose random index
    // is the last of the list, recorded.
    ClientSetup setup(std::optional<std::string> xml) {
        const fs::path file = home.path() / ("config" + std::to_string(files++) + ".xml");
        if (xml) {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before makeConfig reads it.
            std::ofstream(file, std::ios::binary) << *xml;
        }
        ClientSetup::Hooks hooks;
        // The path is captured by value because the hook runs after setup has returned.
        hooks.makeConfig = [this, file] {
            ++configsRead;
            return std::make_shared<QsConfig>(file);
        };
        // Makes draws predictable: a list of 3 gives index 2.
        hooks.randomIndex = [this](std::int32_t n) {
            draws.push_back(n);
            return n - 1;
        };
        hooks.setNjobtimeout = [this](std::int32_t s) { timeouts.push_back(s); };
        return ClientSetup(hooks);
    }
    // The broker's cache as the client would open it.
    std::shared_ptr<localCache> cache(const char* qsjc = "DEMO") {
        // The name selects the broker's files. "DEMO" is also the name the demo configuration
        // leads to, so lists saved here are those the client opens.
        auto c = std::make_shared<localCache>();
        c->initloginInfo(std::string(qsjc));
        return c;
    }
    // The index is stored unchecked, which lets a test plant one outside the list.
    static TradeSiteInfo cachedList(int servers, int index) {
        std::vector<TradeSite> sites;
        for (int i = 0; i < servers; ++i) {
            TradeSite s;
            s.setSname("cached" + std::to_string(i));
            s.setIp("10.0.0.1");
            s.setNport(9000 + i);
            sites.push_back(s);
        }
        TradeSiteInfo list;
        list.setNlastindex(index);
        list.setTradesites(sites);
        return list;
    }

    TemporaryDataHome home;
    int files = 0;
    int configsRead = 0;
    std::vector<std::int32_t> draws;
    std::vector<std::int32_t> timeouts;
    std::shared_ptr<ClientInfo> client;
    std::string logfile;
};

TEST_F(Setup, FirstLaunchSeedsBothListsFromTheConfiguration) {
    auto s = setup(demoXml());
    s.InitHqInfo(client, logfile);
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->m_bonlyinithqinfo());
    const auto& hq = client->localhqsites();
    ASSERT_TRUE(hq.tradesites());
    ASSERT_EQ(hq.tradesites()->size(), 3u);
    EXPECT_EQ((*hq.tradesites())[0].nport(), 17001);
    EXPECT_EQ((*hq.tradesites())[0].ntime(), -1.0);
    EXPECT_EQ(hq.nlastindex(), 2);
    EXPECT_TRUE(hq.bfindbest());
    // The quote half alone has already seeded both lists of three servers, one draw each.
    EXPECT_EQ(draws, (std::vector<std::int32_t>{3, 3}));
    EXPECT_TRUE(fs::exists(*client->caches()->localhqsitecachefile()));
    EXPECT_TRUE(fs::exists(*client->caches()->localjysitecachefile()));
    EXPECT_EQ(client->m_nQsbs(), 3);
    EXPECT_EQ(*client->caches()->m_qsjc(), "DEMO");
    EXPECT_TRUE(client->hqParams());
    EXPECT_TRUE(client->httpProxyInfo());
    EXPECT_FALSE(client->httpProxyInfo()->beUsedFlag());
    EXPECT_TRUE(client->zxLinks().mainlink());
    EXPECT_NE(logfile.find("/hvmb_macosx/Library/Caches/zarivid/KTWB/T0002/wtdata/log.txt"),
              std::string::npos);
    // The trade half completes it once; a second call does nothing.
    s.InitClientInfo(client);
    EXPECT_FALSE(client->m_bonlyinithqinfo());
    EXPECT_TRUE(client->logininfos());
    const auto timeoutsAfterFirst = timeouts;
    s.InitClientInfo(client);
    s.InitHqInfo(client, logfile);
    EXPECT_EQ(timeouts, timeoutsAfterFirst);
    // Four calls in all, yet the configuration was read once.
    EXPECT_EQ(configsRead, 1);
    // The trade list was seeded twice and kept its index: the second seeding loaded the first's.
    EXPECT_EQ(client->localjysites().nlastindex(), 2);
    // The second seeding of the trade list found the saved index 2 within three servers, so no
    // further draw took place.
    EXPECT_EQ(draws.size(), 2u);
}

TEST_F(Setup, CachedChoicesInsideAndOutsideTheConfiguredList) {
    struct Case {
        const char* name;
        int quoteServers, tradeServers;  // configured; -1: no list
        int cachedQuoteIndex, cachedTradeIndex;
        int quoteIndex, tradeIndex;
        std::size_t quoteCount;
        const char* firstQuoteName;
    };
    // The saved index is checked against the configured list, not the cached one of three. Of four
    // servers 0 to 3 are valid, so 4 is redrawn as 3; of two servers, -1 is redrawn as 1.
    const Case cases[] = {
        {"quote index 2 of five stays", 5, 4, 2, 1, 2, 1, 5, "q0"},
        {"trade index 4 of four is redrawn", 5, 4, 2, 4, 2, 3, 5, "q0"},
        {"no configured quote list keeps the cached one", -1, 4, 1, 0, 1, 0, 3, "cached0"},
        {"negative index is redrawn", 2, 2, -1, 0, 1, 0, 2, "q0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto broker = cache();
        const auto hq = cachedList(3, c.cachedQuoteIndex);
        const auto jy = cachedList(3, c.cachedTradeIndex);
        // Saving before the set-up plants the earlier launch and overwrites what the previous case
        // left in the same home.
        broker->SaveLocalHqSite(&hq);
        broker->SaveLocalJySite(&jy);
        // A client that is already filled would be kept by InitHqInfo, so each case starts from
        // none.
        client.reset();
        auto s = setup(withSites(c.quoteServers, c.tradeServers));
        s.InitHqInfo(client, logfile);
        s.InitClientInfo(client);
        const auto& list = client->localhqsites();
        EXPECT_EQ(list.nlastindex(), c.quoteIndex);
        ASSERT_TRUE(list.tradesites());
        EXPECT_EQ(list.tradesites()->size(), c.quoteCount);
        EXPECT_EQ(*(*list.tradesites())[0].sname(), c.firstQuoteName);
        EXPECT_EQ(client->localjysites().nlastindex(), c.tradeIndex);
    }
}

TEST_F(Setup, WithoutAConfigurationTheCacheAloneServes) {
    auto other = cache("RUV");
    const auto hq = cachedList(2, 1);
    other->SaveLocalHqSite(&hq);
    auto s = setup(std::nullopt);
    s.InitHqInfo(client, logfile);
    s.InitClientInfo(client);
    ASSERT_TRUE(client);
    // With no configuration to name the broker, the name is still "RUV", under which the quote
    // list was saved.
    EXPECT_EQ(*client->caches()->m_qsjc(), "RUV");
    EXPECT_EQ(client->m_nQsbs(), 0);
    EXPECT_EQ(client->localhqsites(), hq);
    EXPECT_FALSE(client->localjysites().tradesites());
    EXPECT_TRUE(timeouts.empty());
    // The cached index 1 is taken as it stands, without a draw.
    EXPECT_TRUE(draws.empty());
    EXPECT_TRUE(client->httpProxyInfo());
}

TEST_F(Setup, TheTradeHalfAloneLoadsLoginsAndBothLists) {
    auto broker = cache();
    LoginInfo last;
    last.setM_rawzjzh("880001");
    broker->SaveLoginInfo(&last);
    auto s = setup(demoXml());
    s.InitClientInfo(client);
    ASSERT_TRUE(client);
    EXPECT_FALSE(client->m_bonlyinithqinfo());
    // Only a single login was saved, yet it turns up as the one entry of the list of logins.
    ASSERT_TRUE(client->multilogininfos().zhinfos());
    ASSERT_EQ(client->multilogininfos().zhinfos()->size(), 1u);
    EXPECT_EQ(*(*client->multilogininfos().zhinfos())[0].m_rawzjzh(), "880001");
    EXPECT_TRUE(client->localhqsites().tradesites());
    EXPECT_TRUE(client->localjysites().tradesites());
    EXPECT_FALSE(client->hqParams());  // nothing else of the quote half
    EXPECT_EQ(timeouts.size(), 1u);
}

TEST(SetupRandomIndex, TheDefaultGeneratorIsSeeded) {
    // A generator that is never seeded would draw the same first index on every launch.
    std::set<std::int32_t> firsts;
    TemporaryDataHome home;
    for (int i = 0; i < 16; ++i) {
        // The hooks stay empty, so the set-up's own generator draws. A new ClientSetup in each
        // round plays the part of a new launch.
        ClientSetup::Hooks hooks;
        std::int32_t drawn = -1;
        ClientSetup probe(hooks);
        ClientInfo client;
        client.setCaches(std::make_shared<localCache>());
        client.caches()->initloginInfo(std::string("SEED"));
        JyConfig config;
        std::vector<TradeSite> sites(1000);
        config.setHqsite(sites);
        probe.seedSiteList(ClientSetup::SiteKind::Quote, client, &config);
        drawn = client.localhqsites().nlastindex();
        EXPECT_GE(drawn, 0);
        EXPECT_LT(drawn, 1000);
        firsts.insert(drawn);
        // Without this the next round would load the saved index, find it within the 1000 sites
        // and keep it, and no new draw would happen.
        std::filesystem::remove(*client.caches()->localhqsitecachefile());
    }
    // Sixteen even draws from 1000 agree by chance about once in 10 to the power 45, so a single
    // value means a fixed seed.
    EXPECT_GT(firsts.size(), 1u);
}

}  // namespace
