/*
 * Checks the cache a broker's data is kept in on disk: where its files lie and who may read them,
 * which loads depend on the day, what survives a damaged file, and where the proxy password goes.
 * The fixture supplies a temporary data folder, a password store in memory and a clock the test
 * moves. A cache needs initloginInfo before it has a broker folder and initWithtoken before it has
 * per-account files; after that, tests save a record and load it into another. A second cache on
 * the same folder stands for the next start of the program.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/Archiving.h"
#include "config/localCache.h"
#include "platform/KeyedArchive.h"
#include "tests/config/ConfigTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Date = localCache::Date;

// The proxy password comes out of its store as a text that wipes itself.
static_assert(std::is_same_v<decltype(std::declval<ProxyPasswordStore&>().proxyPassword("")),
                             std::optional<SecretText>>);

// Keeps passwords in a map the test can read and change, keyed by the broker's short code. It
// belongs to the fixture, so what one cache stores is there for the next cache of the same test.
class FakePasswordStore : public ProxyPasswordStore {
public:
    std::optional<SecretText> proxyPassword(std::string_view qsjc) override {
        // The map compares plain std::string keys, so the view has to be turned into a string
        // before the search.
        const auto found = entries.find(std::string(qsjc));
        return found != entries.end() ? std::optional<SecretText>(found->second) : std::nullopt;
    }
    std::string whereKept() override { return "在测试的存储中"; }
    bool setProxyPassword(std::string_view qsjc, std::string_view password) override {
        // A refusal returns before the map is touched, so an earlier password for the broker stays
        // as it was.
        if (!accepts) {
            return false;
        }
        entries[std::string(qsjc)] = std::string(password);
        return true;
    }
    std::map<std::string, std::string> entries;
    bool accepts = true;
};

// Reads bytes unchanged, which the comparisons with damaged texts need. A file that can't be
// opened gives an empty string, so a check that some text is absent would also pass for a missing
// file.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned modeOf(const fs::path& path) {
    // lstat looks at the path itself and not at what a link leads to. The mask 0777 drops the file
    // type bits, so a private folder compares equal to 0700.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Accounts of type 1 with the codes given. CalcGdInfo is not run, so no main is chosen unless the
// test does it; no codes at all gives a set whose list is absent.
GdInfo accounts(std::vector<std::string> codes) {
    std::vector<GdmxInfo> list;
    for (const std::string& code : codes) {
        GdmxInfo gdmx;
        gdmx.setWttype(1);
        gdmx.setGddm(code);
        gdmx.setGdmc("张三");
        list.push_back(gdmx);
    }
    GdInfo info;
    info.setGddms(std::move(list));
    return info;
}

// Server i is named "site" plus i and listens on 7700 + i, so the third is site2 on 7702. The
// index is stored without regard to the number of servers: sites(0, 3) has a choice but no list.
TradeSiteInfo sites(int servers, int index) {
    TradeSiteInfo info;
    info.setBfindbest(true);
    info.setNlastindex(index);
    std::vector<TradeSite> list;
    for (int i = 0; i < servers; ++i) {
        TradeSite site;
        site.setSname("site" + std::to_string(i));
        site.setIp("127.0.0.1");
        site.setNport(7700 + i);
        list.push_back(site);
    }
    info.setTradesites(std::move(list));
    return info;
}

class LocalCacheTest : public ::testing::Test {
protected:
    localCache makeCache(const OptionalText& qsjc = std::string("ZXJT")) {
        // The clock reads the fixture's member at each call, so a test that changes now moves the
        // time of caches that already exist.
        localCache cache(&passwords, [this] { return now; });
        cache.initloginInfo(qsjc);
        return cache;
    }
    // Spells out the folder layout by hand instead of asking the cache, so a path that changes in
    // the cache makes the tests fail.
    fs::path broker(const std::string& name) const {
        return home.path() / "hvmb_macosx" / "Library" / "Caches" / "zarivid" / name;
    }

    // Declared first and therefore destroyed last: the temporary folder outlives the other
    // members, and the caches, being locals of a test body, are gone before it.
    TemporaryDataHome home;
    FakePasswordStore passwords;
    Date now = localTime(2026, 12, 14, 10, 0);
};

TEST_F(LocalCacheTest, PathsAndFoldersOfABroker) {
    localCache cache = makeCache();
    const fs::path wt = broker("ZXJT") / "T0002" / "wtdata";
    const fs::path hq = broker("ZXJT") / "T0002" / "hqdata";
    const fs::path zx = broker("ZXJT") / "T0002" / "zxdata";
    const std::pair<OptionalText, fs::path> paths[] = {
        {cache.logincachefile(), wt / "login.arch"},
        {cache.multilogincachefile(), wt / "multilogin.arch"},
        {cache.scinfocachefile(), wt / "scinfo.arch"},
        {cache.localjysitecachefile(), wt / "localjysite.arch"},
        {cache.localhqsitecachefile(), hq / "localhqsite.arch"},
        {cache.localhqparamcachefile(), hq / "hqparam.arch"},
        {cache.locallltjcachefile(), hq / "datalitj.arch"},
        {cache.localzxlinkcachefile(), zx / "zxlinks.arch"},
        {cache.gpdmlcachefile(), hq / "gpdml.arch"},
        {cache.versionparamcachefile(), hq / "versionparam.arch"},
        {cache.styleparamcachefile(), hq / "styleparam.arch"},
        {cache.gridcellparamcachefile(), hq / "gridcellparam.arch"},
        {cache.httpproxyinfoparamcachefile(), hq / "httpproxyparam.arch"},
    };
    for (const auto& [path, expected] : paths) {
        EXPECT_EQ(path, expected.string());
    }
    EXPECT_EQ(cache.m_qsjc(), "ZXJT");
    // Names that contain the account token are absent until a token is set, while the broker's
    // shared files already have their paths.
    EXPECT_FALSE(cache.gddmcachefile());
    EXPECT_FALSE(cache.localjyparamcachefile());

    cache.initWithtoken("12880001");
    EXPECT_EQ(cache.gddmcachefile(), (wt / "12880001gddm.arch").string());
    EXPECT_EQ(cache.yhxxcachefile(), (wt / "12880001yhxx.arch").string());
    EXPECT_EQ(cache.jjxxcachefile(), (wt / "12880001jjxx.arch").string());
    EXPECT_EQ(cache.lcxxcachefile(), (wt / "12880001lcxx.arch").string());
    EXPECT_EQ(cache.localjyparamcachefile(), (wt / "12880001jyparam.arch").string());

    // The folders are made when the broker is set, before anything is saved, and the cache folders
    // come with the data folders.
    for (const char* sub : {"wtdata", "hqdata", "zxdata", "wtcache", "hqcache", "zxcache"}) {
        EXPECT_TRUE(fs::is_directory(broker("ZXJT") / "T0002" / sub)) << sub;
    }
    // Both the innermost data folder and the topmost one are closed to other users.
    EXPECT_EQ(modeOf(wt), 0700u);
    EXPECT_EQ(modeOf(home.path() / "hvmb_macosx"), 0700u);
}

TEST_F(LocalCacheTest, WithoutAShortCodeTheBrokerFolderIsRUV) {
    // An absent short code and an empty one must take the same default folder, and the code the
    // cache reports must agree with the folder it uses.
    for (const OptionalText& qsjc : {OptionalText(), OptionalText("")}) {
        localCache cache = makeCache(qsjc);
        EXPECT_EQ(cache.m_qsjc(), "RUV");
        EXPECT_EQ(cache.logincachefile(), (broker("RUV") / "T0002" / "wtdata" / "login.arch").string());
    }
    EXPECT_TRUE(fs::is_directory(broker("RUV") / "T0002" / "wtdata"));
}

TEST_F(LocalCacheTest, HostileNamesStayInsideTheCache) {
    const fs::path root = home.path() / "hvmb_macosx" / "Library" / "Caches" / "zarivid";
    const char* hostile[] = {"../x", "a/b", "..", ".", "/etc/passwd", "x%2Fy", "名字"};
    for (const char* name : hostile) {
        localCache cache = makeCache(std::string(name));
        const fs::path login = *cache.logincachefile();
        // Going up from login.arch passes wtdata, T0002 and the broker folder before it reaches
        // the root. A separator or a parent step surviving in the name would change that depth.
        EXPECT_EQ(login.parent_path().parent_path().parent_path().parent_path(), root) << name;
        // A path equal to its normal form has no "." or ".." part, which the depth check alone
        // would not show.
        EXPECT_EQ(login.lexically_normal(), login) << name;

        // The token gets the same treatment as the broker's name, because it becomes the front
        // part of a file name in wtdata.
        cache.initWithtoken(std::string("12") + name);
        const fs::path gddm = *cache.gddmcachefile();
        EXPECT_EQ(gddm.parent_path(), login.parent_path()) << name;
        EXPECT_EQ(gddm.lexically_normal(), gddm) << name;
        GdInfo set = accounts({"A1"});
        cache.SaveGddm(&set);
        // The save must really create the file at this path; a correct path with a name the file
        // system refuses would not be enough.
        EXPECT_TRUE(fs::exists(gddm)) << name;
    }
    // Distinct accounts keep distinct files.
    EXPECT_NE(localCache::safeNamePart("a/b"), localCache::safeNamePart("a%2Fb"));
    // Letters, digits, "_" and "-" stay as they are. The percent sign can't be among them: a/b
    // becomes a%2Fb, so a name that already reads a%2Fb has to turn into something else or two
    // accounts would share a file.
    EXPECT_EQ(localCache::safeNamePart("Ab0_-"), "Ab0_-");
    EXPECT_EQ(localCache::safeNamePart("../x"), "%2E%2E%2Fx");
    // This is where the name ../x would have led from the cache root had it been used unchanged.
    EXPECT_FALSE(fs::exists(home.path() / "hvmb_macosx" / "Library" / "Caches" / "x"));
}

TEST_F(LocalCacheTest, PersonalDataIsPrivateEvenInAnOlderLooserFolder) {
    const fs::path wt = broker("ZXJT") / "T0002" / "wtdata";
    fs::create_directories(wt);
    // Set explicitly because the process's umask may already have narrowed the folder that
    // create_directories made, and then the test would prove nothing.
    fs::permissions(wt, fs::perms(0755));
    localCache cache = makeCache();
    // Setting the broker tightens a folder that was already there; creating new folders privately
    // would leave this one at 0755.
    EXPECT_EQ(modeOf(wt), 0700u);
    cache.initWithtoken("1888");
    YhxxInfo links;
    Yhxxmx link;
    link.setYhzh("6222000011112222");
    links.setYhmxs(std::vector<Yhxxmx>{link});
    cache.SaveYhxx(&links);
    // The file holds a bank account number, so it is closed to others on its own account and does
    // not depend on the folder's mode.
    EXPECT_EQ(modeOf(*cache.yhxxcachefile()), 0600u);
}

// One kind of dated archive. The load starts from an empty record and returns just whether it
// succeeded, so a single loop can try the day rule on every kind; the contents are checked in
// other tests.
struct DatedCase {
    const char* name;
    std::function<void(localCache&)> save;
    std::function<bool(localCache&)> load;
};

std::vector<DatedCase> datedCases() {
    return {
        {"gddm",
         [](localCache& c) {
             GdInfo s = accounts({"A1"});
             c.SaveGddm(&s);
         },
         [](localCache& c) {
             GdInfo s;
             return c.loadGddm(s);
         }},
        {"yhxx",
         [](localCache& c) {
             YhxxInfo s;
             s.setYhmxs(std::vector<Yhxxmx>(1));
             c.SaveYhxx(&s);
         },
         [](localCache& c) {
             YhxxInfo s;
             return c.loadYhxx(s);
         }},
        {"jjxx",
         [](localCache& c) {
             JjInfo s;
             s.addJjdm(JjdmInfo());
             c.SaveJjxx(&s);
         },
         [](localCache& c) {
             JjInfo s;
             return c.loadJjxx(s);
         }},
        {"lcxx",
         [](localCache& c) {
             JjInfo s;
             s.addJjdm(JjdmInfo());
             c.SaveLcxx(&s);
         },
         [](localCache& c) {
             JjInfo s;
             return c.loadLcxx(s);
         }},
        {"gpdml",
         [](localCache& c) {
             GpdmlInfo s;
             s.setSzGPArray(std::vector<StockInfo>(2));
             c.SaveGpdml(&s);
         },
         [](localCache& c) {
             GpdmlInfo s;
             return c.loadGpdml(s);
         }},
        {"scinfo",
         [](localCache& c) {
             ScInfo s;
             s.setM_scinfos(std::vector<ScStrucInfo>(1));
             c.SaveScInfo(&s);
         },
         [](localCache& c) {
             ScInfo s;
             return c.loadScInfo(s);
         }},
    };
}

TEST_F(LocalCacheTest, ADatedArchiveLoadsOnlyOnTheDayItWasSaved) {
    for (const DatedCase& c : datedCases()) {
        localCache cache = makeCache();
        cache.initWithtoken("1888");
        // The calendar day decides, not the age. Saved at 23:59, the archive is refused two
        // minutes later at 00:01; saved at 00:01, it still loads at 23:59, almost a full day
        // later.
        now = localTime(2026, 12, 14, 23, 59);
        c.save(cache);
        EXPECT_TRUE(c.load(cache)) << c.name;
        now = localTime(2026, 12, 15, 0, 1);
        EXPECT_FALSE(c.load(cache)) << c.name;

        now = localTime(2026, 12, 15, 0, 1);
        c.save(cache);
        now = localTime(2026, 12, 15, 23, 59);
        EXPECT_TRUE(c.load(cache)) << c.name;
    }
}

TEST_F(LocalCacheTest, DatedLoadsFillTheRecordAndLeaveItUntouchedOtherwise) {
    localCache cache = makeCache();
    cache.initWithtoken("1888");
    GdInfo saved = accounts({"A1", "A2"});
    // Mains are chosen before the save so that the loaded set can show they are not restored along
    // with the list.
    saved.CalcGdInfo(1, std::nullopt);
    cache.SaveGddm(&saved);
    // The save stamps the day into the archive and leaves the caller's record without one.
    // SaveDataLltjInfo differs: it sets the date on the record it is given.
    EXPECT_FALSE(saved.savedate());

    GdInfo loaded = accounts({"old"});
    // This gives the target a main that points into its old list. The load replaces that list, so
    // the pointer has to be cleared or it would dangle.
    loaded.CalcGdInfo(1, std::nullopt);
    ASSERT_TRUE(cache.loadGddm(loaded));
    ASSERT_TRUE(loaded.gddms());
    EXPECT_EQ(*loaded.gddms(), *saved.gddms());
    EXPECT_EQ(loaded.m_SHA_MainGd(), nullptr);  // chosen again by the caller
    EXPECT_FALSE(loaded.savedate());

    // Saved today with an empty list: loaded, and the list stays absent.
    GdInfo empty = accounts({});
    cache.SaveGddm(&empty);
    GdInfo target = accounts({"old"});
    // Success with an absent list means there was nothing to list today. It must replace the old
    // accounts, unlike a failed load, which leaves them alone.
    ASSERT_TRUE(cache.loadGddm(target));
    EXPECT_FALSE(target.gddms());

    // A damaged file: not there, the record keeps what it had.
    std::ofstream(*cache.gddmcachefile()) << "{\"format\": \"hvmb-keyed-archive\", \"root";
    // The text just written breaks off inside a key, so it can't be read. The load reports false
    // and has not yet touched the target when it finds out.
    GdInfo kept = accounts({"kept"});
    EXPECT_FALSE(cache.loadGddm(kept));
    EXPECT_EQ((*kept.gddms())[0].gddm(), "kept");

    JjInfo funds;
    JjdmInfo open;
    open.setJjdm("F1");
    JjdmInfo subscription = open;
    // A copy of the first fund with another code and njjjyzt set to 1. It is the one counted in
    // nkrgjjnum, so after the load the totals have to be 2 and 1.
    subscription.setJjdm("F2");
    subscription.setNjjjyzt(1);
    funds.addJjdm(open);
    funds.addJjdm(subscription);
    cache.SaveJjxx(&funds);
    JjInfo fundsLoaded;
    ASSERT_TRUE(cache.loadJjxx(fundsLoaded));
    EXPECT_EQ(fundsLoaded.njjnum(), 2);
    EXPECT_EQ(fundsLoaded.nkrgjjnum(), 1);
    ASSERT_NE(fundsLoaded.GetJjdmInfo("F2"), nullptr);
}

// The code tables are written on a worker thread and may be read ahead: whatever the order, a load
// finds the tables saved last, and a cache that ends leaves them on disk.
TEST_F(LocalCacheTest, CodeTablesWrittenAndReadAheadOnWorkersLoadAsSavedLast) {
    // Repeats one stock count times, so that both the code and the length of a loaded table tell
    // which save it came from.
    const auto tables = [](const std::string& code, std::size_t count) {
        StockInfo stock;
        stock.setGpcode(code);
        GpdmlInfo info;
        info.setSzGPArray(std::vector<StockInfo>(count, stock));
        return info;
    };
    // Turns a load into text such as 000002x10. A failed load, an absent table and an empty one
    // all read as "none".
    const auto loadedCode = [](localCache& cache) -> std::string {
        GpdmlInfo loaded;
        if (!cache.loadGpdml(loaded) || !loaded.szGPArray() || loaded.szGPArray()->empty()) {
            return "none";
        }
        return (*loaded.szGPArray())[0].gpcode().value_or("") + "x" +
               std::to_string(loaded.szGPArray()->size());
    };
    struct Case {
        const char* name;
        std::function<std::string(localCache&)> run;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"saved, loaded at once",
         [&](localCache& c) {
             // With 3000 rows the write is likely to be still under way when the load begins, so
             // the load must not depend on the file being finished already.
             const GpdmlInfo saved = tables("000001", 3000);
             c.SaveGpdml(&saved);
             return loadedCode(c);
         },
         "000001x3000"},
        {"saved, read ahead, loaded",
         [&](localCache& c) {
             const GpdmlInfo saved = tables("000002", 10);
             c.SaveGpdml(&saved);
             c.prefetchGpdml();
             return loadedCode(c);
         },
         "000002x10"},
        {"read ahead, saved anew, loaded",
         [&](localCache& c) {
             const GpdmlInfo first = tables("000003", 10);
             c.SaveGpdml(&first);
             // Waits until the first tables are on disk, so the read ahead has something to find.
             // The later save must make that result void; otherwise the load would return
             // 000003x10 instead of 000004x20.
             localCache::waitForSaves();
             c.prefetchGpdml();
             const GpdmlInfo second = tables("000004", 20);
             c.SaveGpdml(&second);
             return loadedCode(c);
         },
         "000004x20"},
        {"saved by a cache that ends, loaded by the next",
         [&](localCache&) {
             {
                 // The inner block ends this cache straight after its save. Its end must not drop
                 // the pending write, since the next cache can get the tables from disk alone.
                 localCache former = makeCache();
                 const GpdmlInfo saved = tables("000005", 3000);
                 former.SaveGpdml(&saved);
             }
             localCache next = makeCache();
             next.prefetchGpdml();
             return loadedCode(next);
         },
         "000005x3000"},
        {"read ahead of nothing",
         [&](localCache& c) {
             // The cases share one folder, and the case before left its tables here. Without the
             // removal the read ahead would find those.
             fs::remove(*c.gpdmlcachefile());
             c.prefetchGpdml();
             return loadedCode(c);
         },
         "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cache for each case, so no tables read ahead by an earlier case are held in
        // memory.
        localCache cache = makeCache();
        EXPECT_EQ(c.run(cache), c.expected);
    }
}

TEST_F(LocalCacheTest, CodeAndMarketTablesOfTheDay) {
    localCache cache = makeCache();
    StockInfo stock;
    stock.setGpcode("600000");
    GpdmlInfo tables;
    tables.setShGPArray(std::vector<StockInfo>{stock});
    tables.setSzGPArray(std::vector<StockInfo>{});
    cache.SaveGpdml(&tables);
    GpdmlInfo loaded;
    // Filled beforehand to show that a load replaces each table: the saved list for this market
    // was empty, so the three old rows must be gone and the table absent.
    loaded.setSzGPArray(std::vector<StockInfo>(3));
    ASSERT_TRUE(cache.loadGpdml(loaded));
    EXPECT_FALSE(loaded.szGPArray());
    ASSERT_TRUE(loaded.shGPArray());
    EXPECT_EQ((*loaded.shGPArray())[0].gpcode(), "600000");
    EXPECT_FALSE(loaded.savedate());

    ScInfo market;
    ScStrucInfo row;
    row.setZqdm("60");
    market.setM_scinfos(std::vector<ScStrucInfo>{row});
    cache.SaveScInfo(&market);
    ScInfo loadedMarket;
    ASSERT_TRUE(cache.loadScInfo(loadedMarket));
    // The test never sets this mark on either record; the load has to leave it true once there are
    // rows.
    EXPECT_TRUE(loadedMarket.m_bHasSCStruc());
    // The code 600000 begins with the row's 60, and the answer is 0 and not the -1 passed in.
    EXPECT_EQ(loadedMarket.GetNowSC("600000", -1), 0);
}

TEST_F(LocalCacheTest, PerAccountFilesNeedAToken) {
    localCache cache = makeCache();
    GdInfo set = accounts({"A1"});
    cache.SaveGddm(&set);
    GdInfo target;
    EXPECT_FALSE(cache.loadGddm(target));
    EXPECT_FALSE(cache.loadJyParamInfo());
    // Without a token the save writes nothing. Looking for an empty folder also catches a file
    // written under a name that merely lacks the token.
    EXPECT_TRUE(fs::is_empty(broker("ZXJT") / "T0002" / "wtdata"));
}

TEST_F(LocalCacheTest, SiteListsKeepTheirChoiceAndReplaceTheServers) {
    localCache cache = makeCache();
    // An index of 3 with no servers: the choice and the list are kept apart, so a load has to
    // bring back the index and the flag even when the list is absent.
    TradeSiteInfo empty = sites(0, 3);
    cache.SaveLocalHqSite(&empty);
    TradeSiteInfo target = sites(2, 0);
    target.setBfindbest(false);
    ASSERT_TRUE(cache.loadLocalHqSite(target));
    EXPECT_TRUE(target.bfindbest());
    EXPECT_EQ(target.nlastindex(), 3);
    EXPECT_FALSE(target.tradesites());

    TradeSiteInfo three = sites(3, 2);
    cache.SaveLocalJySite(&three);
    TradeSiteInfo loaded;
    ASSERT_TRUE(cache.loadLocalJySite(loaded));
    ASSERT_TRUE(loaded.tradesites());
    ASSERT_EQ(loaded.tradesites()->size(), 3u);
    EXPECT_EQ((*loaded.tradesites())[2].sname(), "site2");
    // The time was never set on these servers, and it reads as -1.0 after the load.
    EXPECT_EQ((*loaded.tradesites())[2].ntime(), -1.0);

    // A later save replaces the file whole.
    TradeSiteInfo one = sites(1, 0);
    cache.SaveLocalJySite(&one);
    ASSERT_TRUE(cache.loadLocalJySite(loaded));
    EXPECT_EQ(loaded.tradesites()->size(), 1u);

    fs::remove(*cache.localjysitecachefile());
    // With the file gone the load fails, and the target keeps the single server from the load
    // before.
    EXPECT_FALSE(cache.loadLocalJySite(loaded));
    EXPECT_EQ(loaded.tradesites()->size(), 1u);
}

TEST_F(LocalCacheTest, ConcurrentSavesOfOneFileLeaveOneWholeVersion) {
    localCache cache = makeCache();
    const TradeSiteInfo first = sites(40, 1);
    const TradeSiteInfo second = sites(3, 2);
    // Each thread saves its own list 30 times to the same file. Index 1 goes with 40 servers and
    // index 2 with 3, so the index in the final file tells which count must go with it; a mixture
    // of both would not fit.
    auto saveMany = [&cache](const TradeSiteInfo& info) {
        for (int i = 0; i < 30; ++i) {
            cache.SaveLocalJySite(&info);
        }
    };
    std::thread a(saveMany, std::cref(first));
    std::thread b(saveMany, std::cref(second));
    // Both threads have to end before the load, because the folder is also counted afterwards and
    // a save still running could have a file of its own there.
    a.join();
    b.join();
    TradeSiteInfo loaded;
    ASSERT_TRUE(cache.loadLocalJySite(loaded));
    EXPECT_TRUE(loaded.nlastindex() == 1 ? loaded.tradesites()->size() == 40u
                                         : loaded.tradesites()->size() == 3u);
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(broker("ZXJT") / "T0002" / "wtdata")) {
        // Counts whatever lies in the folder, so a leftover is noticed under any name. The one
        // file expected is the site list.
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(LocalCacheTest, TheProxyPasswordLivesInTheCredentialStore) {
    localCache cache = makeCache();
    HttpProxyInfo proxy;
    proxy.setBeUsedFlag(true);
    proxy.setHttpProxyAddress("10.0.0.1");
    proxy.setHttpProxyPort("3128");
    proxy.setHttpProxyUsername("user");
    proxy.setHttpProxyPassword("s3cret-word");
    cache.SaveHttpProxyInfo(&proxy);
    EXPECT_EQ(passwords.entries["ZXJT"], "s3cret-word");
    // Searches the raw bytes and not the decoded member, so the password would be found wherever
    // in the file it had been written.
    EXPECT_EQ(fileText(*cache.httpproxyinfoparamcachefile()).find("s3cret-word"), std::string::npos);

    std::optional<HttpProxyInfo> loaded = cache.loadHttpProxyInfo();
    ASSERT_TRUE(loaded);
    // The load puts the settings from the file and the password from the store together again; the
    // caller sees one record, equal to the one saved.
    EXPECT_EQ(*loaded, proxy);
}

TEST_F(LocalCacheTest, AClearPasswordInAnOlderArchiveIsMovedOut) {
    localCache cache = makeCache();
    // Builds the archive member by member, because SaveHttpProxyInfo would not put the password
    // into the file.
    ArchiveEncoder legacy{"HttpProxyInfo"};
    legacy.encodeBool("HttpProxyUseFlag", true);
    legacy.encodeString("HttpProxyAddress", "proxy.local");
    legacy.encodeString("HttpProxyPort", "8080");
    legacy.encodeString("HttpProxyUsername", "bob");
    legacy.encodeString("HttpProxyPassword", "old-clear-pw");
    const fs::path file = *cache.httpproxyinfoparamcachefile();

    // A store that refuses it: the password stays where it was rather than being lost.
    ASSERT_TRUE(writeKeyedArchive(file, legacy, "HttpProxyInfoCache"));
    passwords.accepts = false;
    // The load succeeds even though the store refuses. The file may lose the password only after
    // the store has taken it, so at this point the text is still there.
    ASSERT_TRUE(cache.loadHttpProxyInfo());
    EXPECT_NE(fileText(file).find("old-clear-pw"), std::string::npos);

    passwords.accepts = true;
    std::optional<HttpProxyInfo> loaded = cache.loadHttpProxyInfo();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->httpProxyPassword(), "old-clear-pw");
    EXPECT_EQ(loaded->httpProxyUsername(), "bob");
    EXPECT_EQ(passwords.entries["ZXJT"], "old-clear-pw");
    EXPECT_EQ(fileText(file).find("old-clear-pw"), std::string::npos);
    std::optional<ArchiveDecoder> root = readKeyedArchive(file, "HttpProxyInfo", "HttpProxyInfoCache");
    ASSERT_TRUE(root);
    // The member stays in the archive with an empty text instead of being removed, so the file
    // keeps its full set of members.
    EXPECT_TRUE(root->contains("HttpProxyPassword"));
    EXPECT_EQ(root->decodeString("HttpProxyPassword"), "");
    // By now the file no longer has the password, so this second load can have it from the store
    // alone.
    EXPECT_EQ(cache.loadHttpProxyInfo()->httpProxyPassword(), "old-clear-pw");
}

// Writes a proxy file with a clear password and returns the record a load of it should give. The
// two lists of values have to be changed together, or the tests that compare them fail.
HttpProxyInfo legacyProxyFile(const fs::path& file) {
    ArchiveEncoder legacy{"HttpProxyInfo"};
    legacy.encodeBool("HttpProxyUseFlag", true);
    legacy.encodeString("HttpProxyAddress", "proxy.local");
    legacy.encodeString("HttpProxyPort", "8080");
    legacy.encodeString("HttpProxyUsername", "bob");
    legacy.encodeString("HttpProxyPassword", "old-clear-pw");
    EXPECT_TRUE(writeKeyedArchive(file, legacy, "HttpProxyInfoCache"));
    HttpProxyInfo info;
    info.setBeUsedFlag(true);
    info.setHttpProxyAddress("proxy.local");
    info.setHttpProxyPort("8080");
    info.setHttpProxyUsername("bob");
    info.setHttpProxyPassword("old-clear-pw");
    return info;
}

// Without a Secret Service the password is sealed in the cache and outlives the run; the file that
// keeps the other settings never holds it, and the user is told where it is.
TEST_F(LocalCacheTest, WithoutASecretServiceThePasswordSurvivesARestart) {
    const fs::path sealed = broker("credentials");
    HttpProxyInfo proxy;
    proxy.setBeUsedFlag(true);
    proxy.setHttpProxyAddress("10.0.0.1");
    proxy.setHttpProxyUsername("user");
    proxy.setHttpProxyPassword("s3cret-word");
    {
        // The inner block ends the store, the adapter and the cache together. Nothing in memory is
        // carried over to the part after it.
        CredentialStore store(CredentialStore::Backend::SealedFile, sealed, "machine-a");
        PlatformProxyPasswordStore platform(store);
        localCache cache(&platform);
        cache.initloginInfo(std::string("ZXJT"));
        cache.SaveHttpProxyInfo(&proxy);
        EXPECT_EQ(cache.proxyPasswordWhereKept(),
                  "代理密码加密后保存在仅本用户可读的文件 " + sealed.string() +
                      " 中;密钥由公开的本机标识和用户号算出,保护密码的只是该文件的读取权限。");
        EXPECT_EQ(fileText(*cache.httpproxyinfoparamcachefile()).find("s3cret-word"), std::string::npos);
    }
    // Opened on the same file with the same machine name as before. Equality with the saved record
    // then shows that the password came back from the sealed file.
    CredentialStore restarted(CredentialStore::Backend::SealedFile, sealed, "machine-a");
    PlatformProxyPasswordStore platform(restarted);
    localCache cache(&platform);
    cache.initloginInfo(std::string("ZXJT"));
    EXPECT_EQ(cache.loadHttpProxyInfo(), proxy);
}

// A store that keeps it for the run only does not hold it lastingly: the clear password stays on
// disk until one that does takes it.
TEST_F(LocalCacheTest, ALegacyPasswordStaysUntilALastingStoreHoldsIt) {
    const fs::path sealed = broker("credentials");
    // Used to create the broker's folders and to learn the file's path; the old file has to be in
    // place before the caches under test load it.
    localCache probe = makeCache();
    const fs::path file = *probe.httpproxyinfoparamcachefile();
    const HttpProxyInfo expected = legacyProxyFile(file);
    {
        CredentialStore memory(CredentialStore::Backend::Memory);
        PlatformProxyPasswordStore platform(memory);
        localCache cache(&platform);
        cache.initloginInfo(std::string("ZXJT"));
        // The load returns the password in either case. What depends on the kind of store is
        // whether the file is cleared: this one forgets at the end of the run, so clearing would
        // lose the password.
        EXPECT_EQ(cache.loadHttpProxyInfo(), expected);
        EXPECT_NE(fileText(file).find("old-clear-pw"), std::string::npos);
        EXPECT_EQ(
            cache.proxyPasswordWhereKept(),
            "代理密码只保留到本次退出程序为止(本机没有可用的密钥环,也无法写入加密文件),下次启动需重新输入。");
    }
    {
        CredentialStore store(CredentialStore::Backend::SealedFile, sealed, "machine-a");
        PlatformProxyPasswordStore platform(store);
        localCache cache(&platform);
        cache.initloginInfo(std::string("ZXJT"));
        // The same file is loaded again, now with a store that writes to disk, and this load moves
        // the password out.
        EXPECT_EQ(cache.loadHttpProxyInfo(), expected);
        EXPECT_EQ(fileText(file).find("old-clear-pw"), std::string::npos);
    }
    CredentialStore restarted(CredentialStore::Backend::SealedFile, sealed, "machine-a");
    PlatformProxyPasswordStore platform(restarted);
    localCache cache(&platform);
    cache.initloginInfo(std::string("ZXJT"));
    // The file was cleared in the block above, so the full record proves that the sealed store
    // kept the password across the restart.
    EXPECT_EQ(cache.loadHttpProxyInfo(), expected);
}

// A settings archive's text with these members under its root key.
std::string settingsText(const char* rootKey, const char* className, const std::string& members) {
    return std::string(R"({"format":"hvmb-keyed-archive","version":1,"rootKey":")") + rootKey +
           R"(","root":{"class":")" + className + R"(","members":{)" + members + "}}}";
}

// The files beside `file` that it was set aside as.
std::vector<fs::path> setAsideFiles(const fs::path& file) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        // A search from the back limited to position 0 tests whether the name begins with the
        // prefix. The rest of the name after the dash is left open, so several copies would all be
        // found.
        if (entry.path().filename().string().rfind(file.filename().string() + ".unreadable-", 0) == 0) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// A damaged file in place of `file`, with no set-aside copy of an earlier case beside it.
void writeDamaged(const fs::path& file, const std::string& text) {
    // Walks over a finished list of paths, so removing files does not disturb a running directory
    // iteration. Without the removal, the check for exactly one copy would fail from the second
    // case on.
    for (const fs::path& old : setAsideFiles(file)) {
        fs::remove(old);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The file lies set aside with its bytes, and the cache notes it once, with what it kept and lost.
void expectSetAsideOnce(localCache& cache, const fs::path& file, const std::string& text,
                        localCache::SetAside::Kind kind, std::size_t kept, std::size_t lost) {
    const std::vector<fs::path> aside = setAsideFiles(file);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fileText(aside[0]), text);
    const std::vector<localCache::SetAside> notes = cache.takeSetAsides();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, kind);
    EXPECT_EQ(notes[0].file, file);
    EXPECT_EQ(notes[0].aside, aside[0]);
    EXPECT_EQ(notes[0].kept, kept);
    EXPECT_EQ(notes[0].lost, lost);
    EXPECT_TRUE(cache.takeSetAsides().empty()) << "noted once";
}

// A damaged quote-parameter file keeps what reads: a member of the wrong type alone takes the
// default given. The file is set aside whole before it is written again, and noted once.
TEST_F(LocalCacheTest, ADamagedQuoteParameterFileKeepsWhatReadsAndIsSetAside) {
    // Two values are given here, 30 and 14. For members not set here the record's own initial
    // values serve as defaults.
    HqParamInfo defaults;
    defaults.setNhqrefreshspan(30);
    defaults.setNfontsize(14);
    // Five sound members and a trailing comma; a case appends the refresh span as the sixth. This
    // text is for members of the wrong type, so the JSON itself is valid.
    const std::string goodMembers = R"("HqParamInfobautocheckfast":false,"HqParamInfobautorefreshhq":true,)"
                                    R"("HqParamInfonsortrefreshspan":25,"HqParamInfonjylockspan":9,)"
                                    R"("HqParamInfonfontsize":20,)";
    // What should load when the refresh span alone is unreadable: five values from the file and 30
    // from the defaults. The automatic refresh is not set here because its initial value already
    // equals the file's true.
    HqParamInfo wrongField;
    wrongField.setBautocheckfast(false);
    wrongField.setNsortrefreshspan(25);
    wrongField.setNjylockspan(9);
    wrongField.setNfontsize(20);
    wrongField.setNhqrefreshspan(30);
    HqParamInfo twoWrong = wrongField;
    // The font size falls back to 14 because [20] is a list and not a number. The refresh span
    // falls back too, since 1.5 is no whole number.
    twoWrong.setNfontsize(14);
    // A file as the client writes it, cut short: what came before the cut reads.
    HqParamInfo saved;
    saved.setBautocheckfast(false);
    saved.setNfontsize(20);
    saved.setNhqrefreshspan(25);
    saved.setNjylockspan(9);
    saved.setNsortrefreshspan(15);
    std::string written;
    {
        localCache writer = makeCache();
        // A save returns an error that tests false when all went well.
        ASSERT_FALSE(writer.SaveHqParamInfo(&saved));
        written = fileText(*writer.localhqparamcachefile());
    }
    // Returns the written text up to the end of the mark, less back characters. For the mark
    // ending in 25 with back 1 the text ends in 2, which looks like a number but is half of one,
    // so the refresh span has to count as unread.
    const auto cutAfter = [&written](const std::string& mark, std::size_t back = 0) {
        const std::size_t at = written.find(mark);
        EXPECT_NE(at, std::string::npos) << mark;
        return written.substr(0, at + mark.size() - back);
    };
    // The lock span and the sort span come after the refresh span in the file, so this cut takes
    // both and they return to 30 and 10. Four members were read and two lost.
    HqParamInfo cutAfterRefresh = saved;
    cutAfterRefresh.setNjylockspan(30);
    cutAfterRefresh.setNsortrefreshspan(10);
    HqParamInfo cutInsideRefresh = cutAfterRefresh;
    cutInsideRefresh.setNhqrefreshspan(30);
    struct Case {
        const char* name;
        std::string text;
        // Absent where nothing could be used: the text is no JSON, class or root key is another,
        // or the cut comes before any member. Both counts are then 0, as no members were looked
        // at.
        std::optional<HqParamInfo> loaded;
        std::size_t kept, lost;
    };
    const Case cases[] = {
        {"not JSON", "{\"format\": \xff\xfe", std::nullopt, 0, 0},
        {"another class", settingsText("ClientHqParamInfo", "StyleParams", R"("StyleParamcolorStyle":1)"),
         std::nullopt, 0, 0},
        {"another root key", settingsText("ClientStyleinfo", "HqParamInfo", "\"HqParamInfonfontsize\":20"),
         std::nullopt, 0, 0},
        {"one member of the wrong type",
         settingsText("ClientHqParamInfo", "HqParamInfo",
                      goodMembers + R"("HqParamInfonhqrefreshspan":"fast")"),
         wrongField, 5, 1},
        {"two members of the wrong type",
         settingsText("ClientHqParamInfo", "HqParamInfo",
                      R"("HqParamInfobautocheckfast":false,"HqParamInfobautorefreshhq":true,)"
                      R"("HqParamInfonsortrefreshspan":25,"HqParamInfonjylockspan":9,)"
                      R"("HqParamInfonfontsize":[20],"HqParamInfonhqrefreshspan":1.5)"),
         twoWrong, 4, 2},
        {"cut after the refresh span", cutAfter("\"HqParamInfonhqrefreshspan\": 25,"), cutAfterRefresh, 4, 2},
        {"cut inside the refresh span", cutAfter("\"HqParamInfonhqrefreshspan\": 25", 1), cutInsideRefresh, 3,
         3},
        {"cut after the last member", cutAfter("\"HqParamInfonsortrefreshspan\": 15\n"), saved, 6, 0},
        {"cut before the first member", cutAfter("\"members\": {"), std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        localCache cache = makeCache();
        const fs::path file = *cache.localhqparamcachefile();
        writeDamaged(file, c.text);
        // Even the cut after the last member, with 6 kept and 0 lost, counts as damage: the values
        // are complete but the closing brackets are missing, so the file is set aside all the
        // same.
        EXPECT_EQ(cache.loadHqParamInfo(defaults), c.loaded);
        expectSetAsideOnce(cache, file, c.text, localCache::SetAside::Kind::QuoteParams, c.kept, c.lost);

        // What was kept is written again and reads whole from now on; of a file that kept nothing
        // there is nothing to write (the caller saves its defaults).
        EXPECT_EQ(fs::exists(file), c.loaded.has_value());
        // The second load reads the rewritten file, or finds none where nothing was kept. Either
        // way it gives the same result and makes no second note or copy.
        EXPECT_EQ(cache.loadHqParamInfo(defaults), c.loaded);
        EXPECT_TRUE(cache.takeSetAsides().empty());
        EXPECT_EQ(setAsideFiles(file).size(), 1u);
    }
}

// The width of 60 and the visible flag match the JSON columns of the next test, so a column read
// from text compares equal to one made here.
GridCellInfo column(std::int32_t id, const char* name) {
    GridCellInfo cell;
    cell.setCellID(id);
    cell.setCellName(std::string(name));
    cell.setCellWidth(60);
    cell.setCellShowFlag(true);
    return cell;
}

// A damaged column layout keeps every column that reads whole and drops only the others.
TEST_F(LocalCacheTest, ADamagedColumnLayoutDropsOnlyItsBadColumns) {
    const std::string price =
        R"({"class":"GridCellInfo","members":{"GridCellInfoCellID":1,"GridCellInfoCellName":"现价",)"
        R"("GridCellInfoCellWidth":60,"GridCellInfoCellShowFlag":true}})";
    const std::string change =
        R"({"class":"GridCellInfo","members":{"GridCellInfoCellID":2,"GridCellInfoCellName":"涨幅",)"
        R"("GridCellInfoCellWidth":60,"GridCellInfoCellShowFlag":true}})";
    // The id reads but the width is a text. A column is taken whole or not at all, so this one is
    // dropped, while a quote-parameter file keeps its other members.
    const std::string badWidth =
        R"({"class":"GridCellInfo","members":{"GridCellInfoCellID":3,"GridCellInfoCellWidth":"wide"}})";
    // The list is pasted in unchecked, so a case can pass a single object where the array belongs.
    const auto layout = [](const std::string& list) {
        return settingsText("ClientGridCellInfo", "gridCellInfoForCache",
                            "\"gridCellInfoForCacheArray\":" + list);
    };
    const std::vector<GridCellInfo> both{column(1, "现价"), column(2, "涨幅")};
    // Cut short: the columns before the cut read, the one it went through does not.
    const std::string whole = layout("[" + price + "," + change + "," + price + "]");
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::vector<GridCellInfo>> loaded;
        std::size_t kept, lost;
    };
    // A column counts as lost only if the text had begun it. Cut inside the third gives 2 kept and
    // 1 lost; cut right behind the second gives 2 and 0. Entries such as 3 or null count as one
    // lost column each.
    const Case cases[] = {
        {"not JSON", "garbage", std::nullopt, 0, 0},
        {"another class", settingsText("ClientGridCellInfo", "HqParamInfo", ""), std::nullopt, 0, 0},
        {"the column list is no list", layout(price), std::nullopt, 0, 0},
        {"one column that is no column", layout("[" + price + ",3," + change + "]"), both, 2, 1},
        {"one column of another class",
         layout("[" + price + R"(,{"class":"StockInfo","members":{}},)" + change + "]"), both, 2, 1},
        {"one column with a member of the wrong type",
         layout("[" + price + "," + badWidth + "," + change + "]"), both, 2, 1},
        {"every column bad", layout("[" + badWidth + ",null]"), std::nullopt, 0, 2},
        {"cut inside the third column", whole.substr(0, whole.rfind("GridCellInfoCellWidth")), both, 2, 1},
        {"cut after the second column", whole.substr(0, whole.find(change) + change.size()), both, 2, 0},
        {"cut inside the first column", whole.substr(0, whole.find("GridCellInfoCellName")), std::nullopt, 0,
         1},
        {"cut before the column list", whole.substr(0, whole.find('[')), std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        localCache cache = makeCache();
        const fs::path file = *cache.gridcellparamcachefile();
        writeDamaged(file, c.text);
        gridCellInfoForCache columns;
        // A column that is in none of the files. It must still be there after a load that kept
        // nothing and be gone after one that kept something.
        columns.setGridCellInfoArray(std::vector<GridCellInfo>{column(9, "before")});
        const gridCellInfoForCache before = columns;
        EXPECT_EQ(cache.loadGridcCellInfo(columns), c.loaded.has_value());
        EXPECT_EQ(columns.gridCellInfoArray(), c.loaded ? c.loaded : before.gridCellInfoArray());
        expectSetAsideOnce(cache, file, c.text, localCache::SetAside::Kind::ListColumns, c.kept, c.lost);

        // Starts empty, so its list can come from the rewritten file alone and stays absent where
        // no file was written.
        gridCellInfoForCache again;
        EXPECT_EQ(cache.loadGridcCellInfo(again), c.loaded.has_value());
        EXPECT_EQ(again.gridCellInfoArray(), c.loaded);
        EXPECT_TRUE(cache.takeSetAsides().empty());
    }
}

// Files that read whole, or no file at all, are left alone and noted nowhere.
LoginInfo login(const char* account, std::int32_t wtType, std::int32_t naqfs) {
    LoginInfo info;
    info.setM_rawzjzh(std::string(account));
    info.setM_loginWtType(wtType);
    info.setNaqfs(naqfs);
    info.setM_rawbranchid(std::string("0101营业部"));
    return info;
}

// Remembered logins cut short keep what came before the cut: members of the last login (those the cut
// went through or took, which may have been written, count as unread and take their defaults), whole
// accounts of the list (the one cut through counts as dropped). The file is set aside and noted once.
TEST_F(LocalCacheTest, DamagedRememberedLoginsKeepWhatReadsAndAreSetAside) {
    const LoginInfo last = login("000100880012", 9, 2);
    MultizhLogininfo remembered;
    remembered.setZhinfos(std::vector<LoginInfo>{login("000100880012", 9, 2), login("A123456789", 1, 0),
                                                 login("000100880013", 8, 0)});
    std::string lastText, rememberedText;
    {
        localCache cache = makeCache();
        // Written by the cache itself, so the cuts below fall into the real layout and order of
        // members.
        ASSERT_FALSE(cache.SaveLoginInfo(&last));
        ASSERT_FALSE(cache.SaveMultiloginInfo(&remembered));
        lastText = fileText(*cache.logincachefile());
        rememberedText = fileText(*cache.multilogincachefile());
    }
    // The cut leaves half of the branch text. The branch, the account and naqfs go back to their
    // initial values while the login type of 9 stays; the note counts 2 kept and 4 lost, the
    // fourth having held its default already.
    LoginInfo cutInBranch = last;
    cutInBranch.setM_rawbranchid(std::nullopt);
    cutInBranch.setM_rawzjzh(std::nullopt);
    cutInBranch.setNaqfs(0);
    // A list is cut by whole accounts: the third is dropped even if some of its members came
    // before the cut.
    MultizhLogininfo firstTwo = remembered;
    firstTwo.zhinfos()->pop_back();
    struct Case {
        const char* name;
        bool lastLogin;  // else the list
        std::size_t length;
        std::optional<LoginInfo> loadedLast;
        std::optional<MultizhLogininfo> loadedList;
        std::size_t kept, lost;
    };
    // Lengths are worked out from the saved texts. The last 40 bytes hold no value, so such a cut
    // loses nothing, yet the file is set aside. The search from the back finds the third account's
    // number and cuts just in front of it.
    const Case cases[] = {
        {"40 bytes cut off the last login", true, lastText.size() - 40, last, std::nullopt, 6, 0},
        {"last login cut in the branch", true, lastText.find("0101") + 2, cutInBranch, std::nullopt, 2, 4},
        {"last login cut before its class", true, lastText.find("\"class\""), std::nullopt, std::nullopt, 0,
         0},
        {"40 bytes cut off the list", false, rememberedText.size() - 40, std::nullopt, remembered, 3, 0},
        {"list cut in its third account", false, rememberedText.rfind("000100880013"), std::nullopt, firstTwo,
         2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        localCache cache = makeCache();
        const fs::path file = c.lastLogin ? *cache.logincachefile() : *cache.multilogincachefile();
        const std::string text = (c.lastLogin ? lastText : rememberedText).substr(0, c.length);
        writeDamaged(file, text);
        MultizhLogininfo list;
        if (c.lastLogin) {
            EXPECT_EQ(cache.loadLoginInfo(), c.loadedLast);
        } else {
            EXPECT_EQ(cache.loadMultiloginInfo(list), c.loadedList.has_value());
            // The list is compared only where one was expected. Otherwise both sides are absent
            // and the check passes; the line before has already tested the result of the load.
            EXPECT_EQ(c.loadedList ? std::optional(list) : std::nullopt, c.loadedList);
        }
        expectSetAsideOnce(cache, file, text,
                           c.lastLogin ? localCache::SetAside::Kind::LastLogin
                                       : localCache::SetAside::Kind::RememberedLogins,
                           c.kept, c.lost);
        // The copy still holds account numbers, so it has to be as private as the file it came
        // from.
        EXPECT_EQ(modeOf(setAsideFiles(file)[0]), 0600u);
        // What was kept reads whole from now on.
        if (c.lastLogin) {
            EXPECT_EQ(cache.loadLoginInfo(), c.loadedLast);
        } else {
            EXPECT_EQ(cache.loadMultiloginInfo(list), c.loadedList.has_value());
        }
        EXPECT_TRUE(cache.takeSetAsides().empty());
    }
}

// A damaged settings file whose kept part cannot be written stays where it is, as it is, and says
// why; the next start finds it again, and the first save that works sets it aside.
TEST_F(LocalCacheTest, ADamagedSettingsFileThatCannotBeWrittenStaysUntilASaveWorks) {
    struct Case {
        const char* name;
        // Paths are given as functions because the cache that knows them is made later, inside the
        // loop.
        std::function<OptionalText(localCache&)> path;
        std::string text;
        std::function<bool(localCache&)> loads;  // whether what was kept came back
        std::function<void(localCache&)> save;
    };
    const Case cases[] = {
        {"quote parameters", [](localCache& c) { return c.localhqparamcachefile(); },
         settingsText("ClientHqParamInfo", "HqParamInfo",
                      R"("HqParamInfonfontsize":20,"HqParamInfonhqrefreshspan":"fast")"),
         [](localCache& c) {
             const std::optional<HqParamInfo> params = c.loadHqParamInfo();
             return params && params->nfontsize() == 20;
         },
         [](localCache& c) {
             HqParamInfo params;
             c.SaveHqParamInfo(&params);
         }},
        {"remembered logins", [](localCache& c) { return c.multilogincachefile(); },
         settingsText(
             "ClientMultizhLogininfo", "MultizhLogininfo",
             R"("MultizhLogininfozhinfos":[{"class":"LoginInfo","members":{"LoginInfom_rawzjzh":"1"}},7])"),
         [](localCache& c) {
             MultizhLogininfo list;
             return c.loadMultiloginInfo(list) && list.zhinfos()->size() == 1;
         },
         [](localCache& c) {
             MultizhLogininfo list;
             c.SaveMultiloginInfo(&list);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        localCache cache = makeCache();
        const fs::path file = *c.path(cache);
        writeDamaged(file, c.text);
        // From here archive writes fail as if the disk were full, until the value is set back to
        // 0. It is a global switch, so the reset stands before the checks: an ASSERT that fails
        // leaves the test and would otherwise let later tests run with failing writes.
        keyed_archive_detail::failWritesWith = ENOSPC;
        const bool loaded = c.loads(cache);
        std::vector<localCache::SetAside> notes = cache.takeSetAsides();
        // A second cache on the same folder plays the next start. It finds the damaged file in
        // place, loads the same part again, and its own save fails too.
        localCache nextStart = makeCache();
        const bool loadedAgain = c.loads(nextStart);
        c.save(nextStart);
        keyed_archive_detail::failWritesWith = 0;

        EXPECT_TRUE(loaded);
        ASSERT_EQ(notes.size(), 1u);
        // No copy was made, so the note has no path for one and carries the reason instead. Moving
        // the file away before the new one could be written would have left the user with neither.
        EXPECT_TRUE(notes[0].aside.empty());
        EXPECT_EQ(notes[0].failure, std::error_code(ENOSPC, std::generic_category()));
        EXPECT_TRUE(loadedAgain);
        EXPECT_EQ(fileText(file), c.text);
        EXPECT_TRUE(setAsideFiles(file).empty());

        // The first cache still knows that the file is damaged, so this save, the first that can
        // write, sets the old bytes aside before it puts its own in place.
        c.save(cache);
        const std::vector<fs::path> aside = setAsideFiles(file);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fileText(aside[0]), c.text);
        // The file is now whole, so another save replaces it without making a second copy.
        c.save(cache);
        EXPECT_EQ(setAsideFiles(file).size(), 1u) << "set aside once";
    }
}

TEST_F(LocalCacheTest, SettingsThatReadWholeAreNeitherSetAsideNorNoted) {
    localCache cache = makeCache();
    // No file has been written yet. A missing file gives no result, but it is not damage and
    // leaves no note.
    EXPECT_FALSE(cache.loadHqParamInfo());
    gridCellInfoForCache columns;
    EXPECT_FALSE(cache.loadGridcCellInfo(columns));
    HqParamInfo params;
    params.setNfontsize(18);
    cache.SaveHqParamInfo(&params);
    columns.setGridCellInfoArray(std::vector<GridCellInfo>{column(1, "现价")});
    cache.SaveGridCellInfo(&columns);
    // Missing members read as 0 in a file that is otherwise whole, as they always have.
    std::ofstream(*cache.localhqparamcachefile(), std::ios::trunc)
        << settingsText("ClientHqParamInfo", "HqParamInfo", R"("HqParamInfonfontsize":18)");
    // In a whole file absent flags read as false and absent spans as 0, with the lock span raised
    // to 1. The defaults used for a damaged file do not apply here.
    HqParamInfo sparse;
    sparse.setBautocheckfast(false);
    sparse.setBautorefreshhq(false);
    sparse.setNhqrefreshspan(0);
    sparse.setNsortrefreshspan(0);
    sparse.setNjylockspan(1);
    sparse.setNfontsize(18);
    EXPECT_EQ(cache.loadHqParamInfo(), sparse);
    gridCellInfoForCache loaded;
    EXPECT_TRUE(cache.loadGridcCellInfo(loaded));
    EXPECT_EQ(loaded, columns);
    EXPECT_TRUE(cache.takeSetAsides().empty());
    EXPECT_TRUE(setAsideFiles(*cache.localhqparamcachefile()).empty());
    EXPECT_TRUE(setAsideFiles(*cache.gridcellparamcachefile()).empty());
}

TEST_F(LocalCacheTest, PlainRecordsRoundTripUnderTheirRootKeys) {
    localCache cache = makeCache();
    cache.initWithtoken("1888");
    LoginInfo login;
    login.setM_rawzjzh("880001");
    cache.SaveLoginInfo(&login);
    EXPECT_EQ(cache.loadLoginInfo(), login);
    // Reads the file without the cache, to pin the class name and the root key that files already
    // on disk depend on.
    EXPECT_TRUE(readKeyedArchive(*cache.logincachefile(), "LoginInfo", "ClientLoginInfo"));

    HqParamInfo hq;
    hq.setNjylockspan(0);
    cache.SaveHqParamInfo(&hq);
    // A lock span of 0 is not kept: it was saved as 0 and comes back as 1.
    EXPECT_EQ(cache.loadHqParamInfo()->njylockspan(), 1);

    JyParamInfo jy;
    jy.setNlockscreenspan(7);
    cache.SaveJyParamInfo(&jy);
    EXPECT_EQ(cache.loadJyParamInfo(), jy);

    DataLitj traffic;
    // 12.5 has an exact binary form, so the value can be compared for equality after its way
    // through the file.
    traffic.setG3rcvlen(12.5f);
    cache.SaveDataLltjInfo(&traffic);
    // This save writes the current time into the caller's record, which is why the record is not
    // const here.
    EXPECT_EQ(traffic.savedate(), now);
    EXPECT_EQ(cache.loadDataLltjInfo()->g3rcvlen(), 12.5f);

    MultizhLogininfo logins;
    // The same login twice: the list has to come back with both, so entries are not merged.
    logins.setZhinfos(std::vector<LoginInfo>{login, login});
    cache.SaveMultiloginInfo(&logins);
    MultizhLogininfo loadedLogins;
    ASSERT_TRUE(cache.loadMultiloginInfo(loadedLogins));
    EXPECT_EQ(loadedLogins, logins);

    gridCellInfoForCache columns;
    GridCellInfo column;
    column.setCellName("现价");
    columns.setGridCellInfoArray(std::vector<GridCellInfo>{column});
    cache.SaveGridCellInfo(&columns);
    gridCellInfoForCache loadedColumns;
    ASSERT_TRUE(cache.loadGridcCellInfo(loadedColumns));
    EXPECT_EQ(loadedColumns, columns);

    VersionParam version;
    version.setVersionID(9);
    cache.SaveVersionParam(&version);
    VersionParam loadedVersion;
    ASSERT_TRUE(cache.loadVersionParam(loadedVersion));
    EXPECT_EQ(loadedVersion.versionID(), 9);

    EXPECT_TRUE(cache.DeleteLoginInfo());
    EXPECT_FALSE(cache.loadLoginInfo());
    // Deleting succeeds when the file is already gone, since the result the caller wants holds.
    EXPECT_TRUE(cache.DeleteLoginInfo());
    // No broker was set on this cache, so it has no path to delete and has to answer false.
    localCache unset(&passwords);
    EXPECT_FALSE(unset.DeleteMultiloginInfo());
}

}  // namespace
