/*
 * Checks that settings records keep their values and their exact key names when written as
 * keyed-archive JSON and read back. In the in-memory tests, archiveOf encodes a record, fileText
 * wraps it as a file's text, parseKeyedArchive reads that text for an expected class, and
 * recordFromArchive gives the record or an empty optional. The helper decoded enters the same path
 * with hand-written members, which is how missing, out-of-range and wrongly typed values are
 * tried. Only the last test goes through a real file, in a temporary folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "config/Archiving.h"
#include "config/GridCellInfo.h"
#include "config/LoginInfo.h"
#include "config/ParamRecords.h"
#include "config/ScInfo.h"
#include "config/StockInfo.h"
#include "config/TradeSite.h"
#include "tests/platform/TempFolder.h"

namespace {

using nlohmann::json;

// The text of an archive file whose root is `root`.
std::string fileText(const json& root) {
    // Built by hand rather than with writeKeyedArchive, so the tests that use it need no file.
    return json{{"format", "hvmb-keyed-archive"}, {"version", 1}, {"rootKey", "root"}, {"root", root}}.dump();
}

// Goes through printed text, not just a json object, so numbers and strings must survive being
// written out and parsed. A refused record comes back as an empty optional, which never equals a
// record, so comparing the result with the original also catches a failed decode.
template <class Record>
std::optional<Record> roundTrip(const Record& record) {
    return recordFromArchive<Record>(
        parseKeyedArchive(fileText(archiveOf(record).toJson()), Record::kArchiveClass));
}

// A record of the class decoded from the given members.
template <class Record>
std::optional<Record> decoded(const json& members) {
    // The class name is taken from the record type itself, so it matches the class asked for below
    // and the members alone decide whether decoding succeeds.
    const json root{{"class", std::string(Record::kArchiveClass)}, {"members", members}};
    return recordFromArchive<Record>(parseKeyedArchive(fileText(root), Record::kArchiveClass));
}

// Collects the member names that encoding a record produces, without their values. Comparing the
// set with an expected one fails on an extra key as well as on a missing one, whatever order they
// were written in.
template <class Record>
std::set<std::string> keysOf(const Record& record) {
    std::set<std::string> keys;
    // Kept in a named variable because items() only refers to the object: called on a temporary,
    // it could leave the loop reading a destroyed value.
    const json object = archiveOf(record).toJson();
    for (const auto& [key, value] : object["members"].items()) {
        keys.insert(key);
    }
    return keys;
}

TradeSite server(const char* name, int port) {
    TradeSite site;
    site.setSname(name);
    site.setIp("127.0.0.1");
    site.setNport(port);
    site.setWeight(2);
    site.setHosttype(1);
    site.setTradever(true);
    site.setYybids("0001,0002");
    // No key is written for this measurement. A value other than zero makes that visible: the
    // server comes back with 0.0, not 0.5.
    site.setNtime(0.5);
    return site;
}

// The whole-number fields all hold different values, one of them negative, so a field decoded from
// another's key would not match the original row.
ScStrucInfo marketRow() {
    ScStrucInfo row;
    row.setSetcode(1);
    row.setNtype(2);
    row.setNzhlb(3);
    row.setNxsflag(4);
    row.setNbz(5);
    row.setNgzbz(-1);
    row.setNxsdw(7);
    row.setNzsdw(8);
    row.setNkcdw(9);
    row.setNsbdw(10);
    row.setNsbxx(11);
    row.setNsbsx(12);
    // 0.0003 has no exact binary form, unlike 5.5 below, so it comes back the same only if the
    // text carries enough digits.
    row.setFyj(0.0003f);
    row.setFqbj(5.5f);
    row.setZqdm("688");
    row.setLbname("KCB");
    row.setJldw("gu");
    return row;
}

// Pins the spelling of each key, oddities included. A renamed key would not raise an error when
// older data is read: the member would count as missing and quietly decode as zero, NO or absent.
TEST(Archive, EveryRecordWritesItsExactKeys) {
    ZxLinks link;
    link.setZxname("资讯");
    link.setUrl("http://127.0.0.1/");
    ZxLinkInfo links;
    links.setMainlink(link);
    links.setLinkItems(std::vector<ZxLinks>{link});
    TradeSiteInfo sites;
    sites.setTradesites(std::vector<TradeSite>{server("A", 1)});
    GridCellInfo cell;
    cell.setCellName("现价");
    StockInfo stock;
    stock.setGpcode("600000");
    stock.setGpname("浦发银行");
    stock.setGpspell("PFYH");
    LoginInfo login;
    login.setM_rawzjzh("1");
    login.setM_rawbranchid("0001");
    login.setM_strzhlx("资金帐号");
    MultizhLogininfo logins;
    logins.setZhinfos(std::vector<LoginInfo>{login});
    ScInfo table;
    table.setM_scinfos(std::vector<ScStrucInfo>{marketRow()});
    table.setSavedate(std::chrono::system_clock::now());

    using Keys = std::set<std::string>;
    EXPECT_EQ(keysOf(server("A", 1)),
              (Keys{"TradeSitenport", "TradeSiteweight", "TradeSitehosttype", "TradeSitetradever",
                    "TradeSitesname", "TradeSiteip", "TradeSiteyybids"}));
    // The list's own bfindbest is archived, whereas a single server's is not.
    EXPECT_EQ(keysOf(sites),
              (Keys{"TradeSiteInfobfindbest", "TradeSiteInfonlastindex", "TradeSiteInfotradesites"}));
    EXPECT_EQ(keysOf(HqParamInfo()),
              (Keys{"HqParamInfobautocheckfast", "HqParamInfobautorefreshhq", "HqParamInfonhqrefreshspan",
                    "HqParamInfonsortrefreshspan", "HqParamInfonfontsize", "HqParamInfonjylockspan"}));
    EXPECT_EQ(keysOf(link), (Keys{"ZxLinksname", "ZxLinksurl"}));
    EXPECT_EQ(keysOf(links), (Keys{"ZxLinkInfomainlink", "ZxLinkInfolinkItems"}));
    // The lock-screen span lives under the quote refresh span's key.
    EXPECT_EQ(keysOf(JyParamInfo()), (Keys{"JyParamInfonhqrefreshspan"}));
    EXPECT_EQ(keysOf(VersionParam()),
              (Keys{"VersionParamversionID", "VersionParamhostUpdate", "VersionParamriskUpdate",
                    "VersionParamserviceUpdate", "VersionParamzxUpdate", "VersionParamblzdone",
                    "VersionParamblzdtwo"}));
    // One letter shorter than the class name.
    EXPECT_EQ(keysOf(StyleParams()),
              (Keys{"StyleParamcolorStyle", "StyleParampaomaStyle", "StyleParamlanStyle",
                    "StyleParambackStyle", "StyleParamblzdone", "StyleParamblzdtwo"}));
    // The market key is spelled CellMarket although the setter is setCellMarktet; the two
    // spellings must not be brought into line by changing the key.
    EXPECT_EQ(keysOf(cell), (Keys{"GridCellInfoCellID", "GridCellInfoCellName", "GridCellInfoCellWidth",
                                  "GridCellInfoCellSortID", "GridCellInfoCellShowFlag",
                                  "GridCellInfoCellFixFlag", "GridCellInfoCellMarket"}));
    EXPECT_EQ(keysOf(stock),
              (Keys{"StockInfoSetcode", "StockInfoGpcode", "StockInfoGpname", "StockInfoGpspell"}));
    EXPECT_EQ(keysOf(login), (Keys{"LoginInfobsavezh", "LoginInfonaqfs", "LoginInfom_loginWtType",
                                   "LoginInfom_rawzjzh", "LoginInfom_rawbranchid", "LoginInfom_strzhlx"}));
    EXPECT_EQ(keysOf(logins), (Keys{"MultizhLogininfozhinfos"}));
    EXPECT_EQ(keysOf(marketRow()),
              (Keys{"ScStrucInfosetcode", "ScStrucInfontype", "ScStrucInfonzhlb", "ScStrucInfonxsflag",
                    "ScStrucInfonbz", "ScStrucInfongzbz", "ScStrucInfonxsdw", "ScStrucInfonzsdw",
                    "ScStrucInfonkcdw", "ScStrucInfonsbdw", "ScStrucInfonsbxx", "ScStrucInfonsbsx",
                    "ScStrucInfofyj", "ScStrucInfofqbj", "ScStrucInfozqdm", "ScStrucInfolbname",
                    "ScStrucInfojldw"}));
    // The table's m_bHasSCStruc has no key, which is why it does not survive a round trip.
    EXPECT_EQ(keysOf(table), (Keys{"ScInfom_scinfos", "ScInfosavedate"}));
}

TEST(Archive, RecordsComeBackAsTheyWere) {
    HqParamInfo hq;
    hq.setBautocheckfast(false);
    hq.setNhqrefreshspan(5);
    hq.setNsortrefreshspan(7);
    hq.setNfontsize(12);
    hq.setNjylockspan(45);
    EXPECT_EQ(roundTrip(hq), hq);

    ZxLinks link;
    link.setZxname("公司公告");
    link.setUrl("http://127.0.0.1:17300/zx/notice.html");
    const auto decodedLink = roundTrip(link);
    ASSERT_TRUE(decodedLink);
    EXPECT_EQ(decodedLink->zxname(), "公司公告");
    EXPECT_EQ(decodedLink->url(), "http://127.0.0.1:17300/zx/notice.html");

    ZxLinkInfo links;
    links.setMainlink(link);
    // The second link has nothing set, yet it must keep its place in the list rather than be
    // dropped.
    links.setLinkItems(std::vector<ZxLinks>{link, ZxLinks()});
    EXPECT_EQ(roundTrip(links), links);
    EXPECT_EQ(roundTrip(ZxLinkInfo()), ZxLinkInfo());

    JyParamInfo jy;
    jy.setNlockscreenspan(45);
    // Compares the whole members object, so 45 under this single key is all that may be written.
    EXPECT_EQ(archiveOf(jy).toJson()["members"], (json{{"JyParamInfonhqrefreshspan", 45}}));
    EXPECT_EQ(roundTrip(jy), jy);

    VersionParam version;
    version.setVersionID(1);
    version.setZxUpdate(5);
    version.setBlzdtwo(-7);
    EXPECT_EQ(roundTrip(version), version);

    StyleParams style;
    style.setColorStyle(1);
    style.setBackStyle(4);
    style.setBlzdtwo(6);
    EXPECT_EQ(roundTrip(style), style);

    GridCellInfo cell;
    cell.setCellID(4);
    cell.setCellName("现价");
    cell.setCellWidth(72);
    cell.setCellSortID(-1);
    cell.setCellShowFlag(true);
    cell.setCellMarktet(2);
    EXPECT_EQ(roundTrip(cell), cell);

    StockInfo stock;
    stock.setSetcode(1);
    stock.setGpcode("600000");
    stock.setGpname("浦发银行");
    stock.setGpspell("PFYH");
    EXPECT_EQ(roundTrip(stock), stock);

    LoginInfo login;
    login.setBsavezh(false);
    login.setNaqfs(1);
    login.setM_loginWtType(0);
    // The leading zero would be lost if the account were ever stored as a number.
    login.setM_rawzjzh("0123456789");
    login.setM_rawbranchid("0001演示总部营业部");
    login.setM_strzhlx("深A股东");
    EXPECT_EQ(roundTrip(login), login);
    MultizhLogininfo logins;
    logins.setZhinfos(std::vector<LoginInfo>{login, LoginInfo()});
    EXPECT_EQ(roundTrip(logins), logins);
    logins.releasezhinfos2();
    EXPECT_EQ(roundTrip(logins), logins);  // an empty list stays a list

    EXPECT_EQ(roundTrip(marketRow()), marketRow());
}

TEST(Archive, ServersComeBackWithoutMeasurements) {
    TradeSiteInfo sites;
    sites.setBfindbest(true);
    sites.setNlastindex(2);
    sites.setTradesites(std::vector<TradeSite>{server("A", 17101), server("B", 17102), server("C", 17103)});
    // Marks the middle server so that the check in the loop below means something: without it the
    // flag would be false before encoding too.
    sites.tradesites()->at(1).setBfindbest(true);
    const auto back = roundTrip(sites);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->bfindbest());
    EXPECT_EQ(back->nlastindex(), 2);
    ASSERT_TRUE(back->tradesites());
    ASSERT_EQ(back->tradesites()->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const TradeSite& site = back->tradesites()->at(i);
        EXPECT_EQ(site.sname(), sites.tradesites()->at(i).sname());
        // The ports run 17101, 17102, 17103, so this also checks that the servers keep their
        // order, on which nlastindex depends.
        EXPECT_EQ(site.nport(), 17101 + static_cast<int>(i));
        EXPECT_EQ(site.yybids(), "0001,0002");
        EXPECT_TRUE(site.tradever());
        // Not archived: read as NO and 0.0; the lists work on copies, which start at -1.0.
        EXPECT_FALSE(site.bfindbest());
        EXPECT_EQ(site.ntime(), 0.0);
        EXPECT_EQ(site.stime(), 0.0);
        EXPECT_EQ(site.deepcopy().ntime(), -1.0);
        EXPECT_EQ(site.deepcopy().stime(), -1.0);
    }
}

TEST(Archive, TheLockSpanIsAtLeastOneAfterDecoding) {
    const struct {
        json stored;
        int expected;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {45, 45}, {nullptr, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        // The floor is applied while decoding: 0 and -5 become 1 and 45 stays. A stored null does
        // not refuse the record but also ends as 1.
        const auto hq = decoded<HqParamInfo>({{"HqParamInfonjylockspan", c.stored}});
        ASSERT_TRUE(hq);
        EXPECT_EQ(hq->njylockspan(), c.expected);
        HqParamInfo record;
        // The same numbers again, this time put in through the setter and encoded. Null is left
        // out because the setter takes an int.
        if (c.stored.is_number()) {
            record.setNjylockspan(c.stored.get<int>());
            EXPECT_EQ(roundTrip(record)->njylockspan(), c.expected);
        }
    }
    // The trade parameters' span is taken as stored.
    EXPECT_EQ(decoded<JyParamInfo>({{"JyParamInfonhqrefreshspan", 0}})->nlockscreenspan(), 0);
}

// A missing key never refuses the record, unlike a key holding a value of the wrong type.
TEST(Archive, MissingKeysDecodeAsZeroNoOrAbsent) {
    // An explicit empty object, since a default-constructed json would be null.
    const json none = json::object();
    const auto hq = decoded<HqParamInfo>(none);
    ASSERT_TRUE(hq);
    EXPECT_FALSE(hq->bautocheckfast() || hq->bautorefreshhq());
    EXPECT_EQ(hq->nhqrefreshspan(), 0);
    EXPECT_EQ(hq->nsortrefreshspan(), 0);
    EXPECT_EQ(hq->nfontsize(), 0);

    const auto login = decoded<LoginInfo>({{"LoginInfom_rawzjzh", "123"}});
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->bsavezh());
    EXPECT_EQ(login->m_loginWtType(), 0);
    EXPECT_EQ(login->m_rawzjzh(), "123");
    // Tests that the optional holds nothing, which is different from holding an empty string.
    EXPECT_FALSE(login->m_strzhlx());

    const auto site = decoded<TradeSite>(none);
    ASSERT_TRUE(site);
    EXPECT_FALSE(site->sname() || site->ip());
    EXPECT_EQ(site->nport(), 0);

    const auto cell = decoded<GridCellInfo>({{"GridCellInfoCellID", 3}});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->cellID(), 3);
    EXPECT_FALSE(cell->cellName() || cell->cellShowFlag());

    EXPECT_FALSE(decoded<ZxLinkInfo>(none)->mainlink());
    EXPECT_FALSE(decoded<MultizhLogininfo>(none)->zhinfos());
    EXPECT_FALSE(decoded<TradeSiteInfo>(none)->tradesites());
    EXPECT_EQ(decoded<JyParamInfo>(none)->nlockscreenspan(), 0);
    // For these two classes, decoding with no keys at all gives the same as a newly made record.
    EXPECT_EQ(decoded<StyleParams>(none), StyleParams());
    EXPECT_EQ(decoded<VersionParam>(none), VersionParam());
}

TEST(Archive, AWrongMemberMakesTheRecordAbsent) {
    EXPECT_FALSE(decoded<LoginInfo>({{"LoginInfonaqfs", "one"}}));
    EXPECT_FALSE(decoded<LoginInfo>({{"LoginInfom_rawzjzh", 123}}));
    // 4294967296 is 2 to the power 32. Cut down to 32 bits it would become 0 and pass for a stored
    // zero, so the range has to be checked before narrowing.
    EXPECT_FALSE(decoded<HqParamInfo>({{"HqParamInfonfontsize", 4294967296LL}}));
    // One list element of another class refuses the whole server list; the element is not just
    // skipped.
    EXPECT_FALSE(decoded<TradeSiteInfo>(
        {{"TradeSiteInfotradesites", json::array({{{"class", "ZxLinks"}, {"members", json::object()}}})}}));
    EXPECT_FALSE(decoded<ZxLinkInfo>({{"ZxLinkInfomainlink", "not an object"}}));
    // The fault lies two levels down, in one row's fyj, and still makes the whole table absent.
    EXPECT_FALSE(decoded<ScInfo>(
        {{"ScInfom_scinfos",
          json::array({{{"class", "ScStrucInfo"}, {"members", {{"ScStrucInfofyj", "x"}}}}})}}));
}

TEST(Archive, TheMarketTableKeepsItsDateButNotItsFlag) {
    ScInfo table;
    table.setM_scinfos(std::vector<ScStrucInfo>{marketRow(), ScStrucInfo()});
    table.setM_bHasSCStruc(true);
    // Cut to microseconds because the comparison below is exact and the system clock may count in
    // finer steps.
    const auto date =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    table.setSavedate(date);
    const auto back = roundTrip(table);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->m_bHasSCStruc());
    EXPECT_EQ(back->m_scinfos(), table.m_scinfos());
    EXPECT_EQ(back->savedate(), ScInfo::Date(date));
    EXPECT_EQ(roundTrip(ScInfo()), ScInfo());
}

TEST(Archive, ALoginSurvivesAFile) {
    TempFolder folder;
    const auto file = folder.path() / "login.arch";
    LoginInfo login;
    login.setM_rawzjzh("0123456789");
    login.setM_strzhlx("资金帐号");
    ASSERT_TRUE(writeKeyedArchive(file, archiveOf(login), "ClientLoginInfo"));
    EXPECT_EQ(
        recordFromArchive<LoginInfo>(readKeyedArchive(file, LoginInfo::kArchiveClass, "ClientLoginInfo")),
        login);
    // The file is the one just read successfully, but asking for another class yields no record.
    EXPECT_FALSE(recordFromArchive<MultizhLogininfo>(
        readKeyedArchive(file, MultizhLogininfo::kArchiveClass, "ClientLoginInfo")));
    // A file that does not exist ends as an empty optional too, so the read result can be handed
    // straight on without a check in between.
    EXPECT_FALSE(recordFromArchive<LoginInfo>(
        readKeyedArchive(folder.path() / "none.arch", LoginInfo::kArchiveClass)));
}

}  // namespace
