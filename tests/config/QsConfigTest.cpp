/*
 * Checks how a broker XML resource turns into configuration objects, along two paths. Small
 * in-memory documents go from `broker` through `read` to the parser, so that one element or
 * attribute can be examined at a time; files on disk, the demo resource and the bundle go through
 * the QsConfig constructor, which reports trouble on stderr. Log checks therefore start the
 * capture before the loader is built and end it before looking at the result. Optionals keep an
 * absent value apart from an empty one throughout. The last two tests change process-wide state,
 * the resources folder and an environment variable, and undo that before they end.
 */
#include "config/QsConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "config/ScInfo.h"
#include "platform/UserFolders.h"
#include "tests/platform/TempFolder.h"

namespace {

const std::string kDataDir = HVMB_TEST_DATA_DIR;
const std::string kDemo = std::string(HVMB_SOURCE_DIR) + "/resources/vIdari.xml";

// A broker element holding `inner`, or with `attributes`.
std::string broker(const std::string& inner, const std::string& attributes = "QsTag=\"T\"") {
    // Both arguments are pasted in as raw XML, so callers escape and balance them themselves.
    // Passing an empty `attributes` gives an ITEM without QsTag, which differs from leaving the
    // argument out.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Classification><ITEM " + attributes + ">" + inner +
           "</ITEM></Classification>";
}

// Uses EXPECT because a fatal ASSERT cannot appear in a function that returns a value. After a
// parse failure the caller goes on with a default JyConfig, so the first reported failure, with
// `problem` attached, is the one to look at.
JyConfig read(const std::string& xml) {
    std::string problem;
    std::optional<JyConfig> config = readJyConfig(xml, problem);
    EXPECT_TRUE(config.has_value()) << problem;
    return config.value_or(JyConfig());
}

TEST(QsConfig, TheDemoBrokerLoadsWithoutAWarning) {
    testing::internal::CaptureStderr();
    const QsConfig loader(kDemo);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(loader.jyconfigs());
    ASSERT_EQ(loader.jyconfigs()->size(), 1u);
    const JyConfig& c = loader.jyconfigs()->front();

    EXPECT_EQ(c.qsjc(), "DEMO");
    EXPECT_EQ(c.qsid(), 3);
    // Every server on loopback, each at a port of its own.
    std::set<int> ports;
    std::size_t servers = 0;
    // The list holds pointers to optionals, hence `(*list)->size()` for the vector's size and
    // `**list` for the vector itself.
    for (const auto* list : {&c.hqsite(), &c.tradesite(), &c.viptradesite()}) {
        ASSERT_TRUE(list->has_value());
        EXPECT_GE((*list)->size(), 2u);
        for (const TradeSite& site : **list) {
            EXPECT_EQ(site.ip(), "127.0.0.1");
            EXPECT_FALSE(site.sname().value_or("").empty());
            ports.insert(site.nport());
            ++servers;
        }
    }
    // The set drops repeated ports, so its size equals the server count only when no two servers,
    // even from different lists, share a port.
    EXPECT_EQ(ports.size(), servers);
    EXPECT_EQ(c.hqsite()->front().nport(), 17001);
    EXPECT_EQ(c.tradesite()->front().nport(), 17101);
    EXPECT_TRUE(c.tradesite()->front().tradever());
    EXPECT_FALSE(c.bfindbestVipSite());

    // ASSERT stops the test here, because the lines below dereference these optionals and that is
    // undefined on an empty one.
    ASSERT_TRUE(c.loginmode() && c.yybs() && c.secure() && c.gridCellInfoArray());
    EXPECT_EQ(c.loginmode()->front().zhlx(), 8);
    EXPECT_EQ(c.secure()->size(), 3u);
    EXPECT_EQ(c.gridCellInfoArray()->size(), 24u);
    EXPECT_EQ(c.gridCellInfoArray()->front().cellSortID(), -1);  // empty sortid
    EXPECT_EQ(c.gridCellInfoArray()->back().cellSortID(), -1);   // no sortid
    EXPECT_EQ((*c.gridCellInfoArray())[3].cellSortID(), 14);
    ASSERT_TRUE(c.pmisc() && c.vyybs() && c.loginsets() && c.network());
    EXPECT_EQ(c.pmisc()->coloryzm(), 1);
    EXPECT_TRUE(c.pmisc()->bsupportlimitmode());
    ASSERT_TRUE(c.vyybs()->yybrange());
    EXPECT_EQ(c.vyybs()->yybrange()->front().nRealNum(), 2);
    // Range indexes start at 0, so index 1 is the second and last of the two ranges counted above.
    EXPECT_EQ(c.vyybs()->yybrange()->front().GetEndRange(1), 9099);
    EXPECT_EQ(c.network()->njobtimeout(), 30);
    ASSERT_TRUE(c.hqParams() && c.zxLinks() && c.jyParams() && c.versionParams() && c.styleParams());
    EXPECT_EQ(c.zxLinks()->linkItems()->size(), 3u);
    EXPECT_EQ(c.styleParams()->blzdone(), 1);
    EXPECT_EQ(c.fversion(), "2");
    EXPECT_EQ(c.assversion_mac(), "56");
    EXPECT_EQ(c.tradekeyphrase(), "QKRW#$4562#39");
    EXPECT_EQ(c.tradekeyphrase()->size(), 13u);
    EXPECT_EQ(c.ipPageUrl(), "http://127.0.0.1:17301/ip");
    // The parentheses around the vector keep the preprocessor from splitting the macro argument at
    // the comma inside the braces.
    EXPECT_EQ(c.ipPageHosts(), (std::vector<std::string>{"127.0.0.1", "localhost"}));
}

TEST(QsConfig, OnlyTheFirstBrokerElementIsRead) {
    const QsConfig loader(kDataDir + "/two_brokers.xml");
    ASSERT_TRUE(loader.jyconfigs());
    ASSERT_EQ(loader.jyconfigs()->size(), 1u);
    const JyConfig& c = loader.jyconfigs()->front();
    EXPECT_EQ(c.qsjc(), "FIRST");
    EXPECT_EQ(c.qsid(), 7);
    // The flag comes from the first Site element, the servers from every one.
    EXPECT_FALSE(c.bfindbestSite());
    ASSERT_TRUE(c.tradesite());
    // Both servers belong to the first broker: its Site elements are merged into one list in
    // document order, which puts "B" at index 1.
    ASSERT_EQ(c.tradesite()->size(), 2u);
    EXPECT_EQ(c.tradesite()->at(1).sname(), "B");
}

TEST(QsConfig, AnUnusableResourceMeansNoConfiguration) {
    const struct {
        const char* file;
        const char* reason;
        bool damaged;  // present but unusable, as opposed to absent
    } cases[] = {
        {"missing.xml", "cannot read", false},
        {"empty.xml", "not well-formed XML", true},
        {"not_wellformed.xml", "not well-formed XML at line 5", true},
        {"not_utf8.xml", "UTF-8", true},
        {"entities.xml", "document type declaration", true},
        {"no_broker.xml", "no broker element", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStderr();
        const QsConfig loader(kDataDir + "/" + c.file);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loader.jyconfigs());
        EXPECT_EQ(loader.damaged(), c.damaged);
        // `rfind` with position 0 can match only at the start, so this is a prefix test: it yields
        // 0 when the log begins with the text and npos otherwise.
        EXPECT_EQ(log.rfind("hvmb config: no broker configuration", 0), 0u) << log;
        EXPECT_NE(log.find(c.file), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        // One newline means the whole report fits on a single log line, whatever the reason for
        // the failure.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
}

// The line xmllint names first for a file that is not well-formed; 0 when it finds none.
int xmllintErrorLine(const std::filesystem::path& file) {
    // xmllint prints its errors on stderr while popen reads only stdout, so `2>&1` is needed to
    // see them. The quotes keep a path with spaces in one argument.
    const std::string command = "xmllint --noout '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return 0;
    }
    std::string output;
    char buffer[256];
    // A line longer than 255 characters arrives in several pieces; appending them restores it
    // before the search.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    ::pclose(pipe);
    // The match holds iterators into `output`, so that string must stay alive and unchanged until
    // the number has been taken out.
    std::smatch line;
    // The search stops at the leftmost match, so text such as "vIdari.xml:5: parser error" gives 5
    // even if later errors follow.
    if (!std::regex_search(output, line, std::regex(":([0-9]+): parser error"))) {
        return 0;
    }
    return std::stoi(line[1].str());
}

TEST(QsConfig, ADamagedFileNamesTheLineOfItsFirstError) {
    const struct {
        const char* name;
        std::string text;
        int line;
    } cases[] = {
        {"truncated",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Classification>\n<ITEM QsTag=\"T\">\n"
         "<Site bfindbest=\"YES\">\n<ITEM Name=\"a\" Addr",
         5},
        {"unclosed tag",
         "<Classification>\n<ITEM QsTag=\"T\">\n<Site>\n<ITEM Name=\"a\">\n</Site>\n</ITEM>\n"
         "</Classification>\n",
         5},
        {"garbage bytes", "<Classification>\n<ITEM QsTag=\"T\"/>\n\xff\xfe\x01garbage\n</Classification>\n",
         3},
    };
    // The exit status is 0 only if the tool can be run. Without it the comparison with xmllint is
    // skipped and the fixed line numbers still apply.
    const bool haveXmllint = std::system("xmllint --version >/dev/null 2>&1") == 0;
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder.path() / "vIdari.xml";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the loader opens it. Truncating removes the previous case's text, and
        // binary mode writes the bytes unchanged.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        testing::internal::CaptureStderr();
        const QsConfig loader(file);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loader.jyconfigs());
        EXPECT_TRUE(loader.damaged());
        EXPECT_EQ(loader.damageLine(), c.line);
        EXPECT_NE(log.find("line " + std::to_string(c.line) + ":"), std::string::npos) << log;
        if (haveXmllint) {
            EXPECT_EQ(xmllintErrorLine(file), c.line);
        }
    }
}

TEST(QsConfig, BoolAttributes) {
    // Only "1" and "yes", in the letter cases listed, count as true; a space on either side
    // already makes the value false. The last entry has a Site element without the attribute,
    // which gives false, whereas having no Site element gives true.
    const struct {
        const char* attribute;
        bool expected;
    } cases[] = {
        {"bfindbest=\"YES\"", true},
        {"bfindbest=\"yes\"", true},
        {"bfindbest=\"Yes\"", true},
        {"bfindbest=\"1\"", true},
        {"bfindbest=\"true\"", false},
        {"bfindbest=\"2\"", false},
        {"bfindbest=\" 1\"", false},
        {"bfindbest=\"YES \"", false},
        {"bfindbest=\"\"", false},
        {"bfindbest=\"NO\"", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        EXPECT_EQ(read(broker(std::string("<Site ") + c.attribute + "/>")).bfindbestSite(), c.expected);
    }
}

TEST(QsConfig, IntAttributes) {
    // Leading spaces and one sign are accepted, reading stops at the first character that is not a
    // digit, and no digits give 0. So "  -7x" is -7, "0x10" stops at the x with 0, and "- 3" fails
    // at the space after the sign. Values outside 32 bits are clamped to the nearest limit instead
    // of wrapping.
    const struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"42", 42},
        {"  -7x", -7},
        {"+5", 5},
        {"12.9", 12},
        {"abc", 0},
        {"", 0},
        {"0x10", 0},
        {"- 3", 0},
        {"2147483647", INT_MAX},
        {"99999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read(broker("", std::string("QsId=\"") + c.text + "\"")).qsid(), c.expected);
    }
}

TEST(QsConfig, APresentElementWithMissingAttributesReadsEmptyZeroAndNo) {
    const JyConfig c =
        read(broker("<HqParams hqrefreshspan=\"25\"/><UpdateInfo/><JyParams/><Site><ITEM/></Site>"
                    "<StyleParams fqStyle=\"2\"/><ZxLinks/>",
                    ""));
    // An optional compares equal to "" only if it holds a value, so these checks also prove that
    // the field is present and not merely absent.
    EXPECT_EQ(c.qsmc(), "");
    EXPECT_EQ(c.qsjc(), "");
    ASSERT_TRUE(c.hqParams());
    EXPECT_FALSE(c.hqParams()->bautocheckfast());
    EXPECT_FALSE(c.hqParams()->bautorefreshhq());
    EXPECT_EQ(c.hqParams()->nhqrefreshspan(), 25);
    EXPECT_EQ(c.hqParams()->nfontsize(), 0);
    // Not every missing number reads as 0: this span falls back to 10 and the next to 30, while
    // the font size above gives 0.
    EXPECT_EQ(c.hqParams()->nsortrefreshspan(), 10);
    EXPECT_EQ(c.hqParams()->njylockspan(), 30);
    EXPECT_EQ(c.fversion(), "");
    EXPECT_EQ(c.updatetag(), "");
    EXPECT_FALSE(c.fversion_mac());
    ASSERT_TRUE(c.jyParams());
    EXPECT_EQ(c.jyParams()->nlockscreenspan(), 0);
    EXPECT_FALSE(c.bfindbestSite());
    ASSERT_TRUE(c.tradesite());
    const TradeSite& site = c.tradesite()->front();
    EXPECT_EQ(site.sname(), "");
    EXPECT_EQ(site.ip(), "");
    EXPECT_EQ(site.nport(), 0);
    EXPECT_EQ(site.ntime(), -1.0);
    ASSERT_TRUE(c.styleParams());
    EXPECT_EQ(c.styleParams()->blzdone(), 2);
    // No VersionParams-like element is in the input, so this stays absent although its neighbours
    // are present but empty.
    EXPECT_FALSE(c.versionParams());
    ASSERT_TRUE(c.zxLinks());
    EXPECT_EQ(c.zxLinks()->mainlink()->zxname(), "");
    EXPECT_FALSE(c.zxLinks()->linkItems());
}

TEST(QsConfig, MissingElementsKeepTheirDefaults) {
    const JyConfig c = read(broker(""));
    EXPECT_EQ(c.qsmc(), "T");
    // With no site elements at all the three flags default to true. An element that is present
    // without `bfindbest` gives false instead, as the previous test shows.
    EXPECT_TRUE(c.bfindbesthqSite());
    EXPECT_TRUE(c.bfindbestSite());
    EXPECT_TRUE(c.bfindbestVipSite());
    EXPECT_FALSE(c.hqsite() || c.tradesite() || c.viptradesite() || c.loginmode() || c.yybs() ||
                 c.gridCellInfoArray());
    EXPECT_FALSE(c.pmisc() || c.vyybs() || c.loginsets() || c.network() || c.hqParams() || c.zxLinks() ||
                 c.jyParams() || c.versionParams() || c.styleParams());
    EXPECT_FALSE(c.fversion() || c.assversion() || c.updatetag() || c.fversion_mac() || c.tradekeyphrase());
    // The client's own check-code mode is always offered.
    ASSERT_TRUE(c.secure());
    ASSERT_EQ(c.secure()->size(), 1u);
    EXPECT_EQ(c.secure()->front().ntype(), 0);
    EXPECT_EQ(c.secure()->front().sname(), "砚禾加密");
}

// Exponent 3 only when the broker asks for exactly that; the demo broker and anything else get 65537.
TEST(QsConfig, TheTradeKeyExponentIsThreeOnlyWhenAskedFor) {
    // The attribute is compared as text, not converted: " 3" would read as 3 under the integer
    // rules, yet here it falls back to 65537.
    const struct {
        const char* inner;
        std::int32_t exponent;
    } cases[] = {
        {"<TradeKey PassPhrase=\"p\" Exponent=\"3\"/>", 3},
        {"<TradeKey PassPhrase=\"p\"/>", 65537},
        {"<TradeKey Exponent=\"65537\"/>", 65537},
        {"<TradeKey Exponent=\"5\"/>", 65537},
        {"<TradeKey Exponent=\" 3\"/>", 65537},
        {"", 65537},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(broker(c.inner)).tradeKeyExponent(), c.exponent) << c.inner;
    }
    EXPECT_EQ(QsConfig(kDemo).jyconfigs()->front().tradeKeyExponent(), 65537);
}

TEST(QsConfig, AnElementWithoutItemsLeavesItsListAbsent) {
    // The flag is taken from HQSite even though the element has no ITEM, and the list is then
    // absent, not an empty vector. SecurityMode differs, since the built-in mode remains as its
    // one entry.
    const JyConfig c = read(broker("<HQSite bfindbest=\"NO\"/><LoginMode/><SecurityMode/><Network/>"));
    EXPECT_FALSE(c.bfindbesthqSite());
    EXPECT_FALSE(c.hqsite());
    EXPECT_FALSE(c.loginmode());
    ASSERT_EQ(c.secure()->size(), 1u);
    ASSERT_TRUE(c.network());
    EXPECT_EQ(c.network()->njobtimeout(), 0);
}

TEST(QsConfig, HqSitesIgnoreTheTradeVersion) {
    const JyConfig c = read(
        broker("<HQSite><ITEM TradVer=\"YES\" Port=\"9\"/></HQSite><Site><ITEM TradVer=\"YES\"/></Site>"));
    EXPECT_FALSE(c.hqsite()->front().tradever());
    // The port shows that the ITEM itself was read, so the false flag above comes from ignoring
    // TradVer on this kind of site.
    EXPECT_EQ(c.hqsite()->front().nport(), 9);
    EXPECT_TRUE(c.tradesite()->front().tradever());
}

TEST(QsConfig, GridColumnSortIds) {
    const JyConfig c =
        read(broker("<GridParams><ITEM id=\"1\" sortid=\"\"/><ITEM sortid=\"0\"/><ITEM/><ITEM sortid=\"7\" "
                    "showFlag=\"YES\" "
                    "fixFlag=\"1\" marketFlag=\"2\" name=\"现价\" width=\"72\"/></GridParams>"));
    ASSERT_TRUE(c.gridCellInfoArray());
    const auto& cells = *c.gridCellInfoArray();
    ASSERT_EQ(cells.size(), 4u);
    // An empty sortid gives -1 like a missing one, although the plain integer rule would turn ""
    // into 0. That keeps it distinct from the explicit "0" in the next cell.
    EXPECT_EQ(cells[0].cellSortID(), -1);
    EXPECT_EQ(cells[1].cellSortID(), 0);
    EXPECT_EQ(cells[2].cellSortID(), -1);
    EXPECT_EQ(cells[3].cellSortID(), 7);
    EXPECT_TRUE(cells[3].cellShowFlag());
    EXPECT_TRUE(cells[3].cellFixFlag());
    EXPECT_EQ(cells[3].cellMarktet(), 2);
    EXPECT_EQ(cells[3].cellName(), "现价");
    EXPECT_EQ(cells[3].cellWidth(), 72);
}

TEST(QsConfig, PrefixRanges) {
    // A piece counts only once a semicolon closes it, so "100-199;200-299" yields one range and
    // the trailing piece is dropped. Each side of the dash follows the integer rules: " 5 - 9 "
    // gives 5 and 9, "x-" gives 0 and 0. At most ten ranges are kept, so the last two of the
    // twelve in the final case are lost.
    const struct {
        const char* prefix;
        std::vector<std::pair<int, int>> ranges;
    } cases[] = {
        {"100-199;200-299", {{100, 199}}},
        {"100-199;200-299;", {{100, 199}, {200, 299}}},
        {"100-199", {}},
        {"", {}},
        {"100;200-299;", {{200, 299}}},  // a piece without "-" is skipped
        {" 5 - 9 ;x-;", {{5, 9}, {0, 0}}},
        {"1-2;3-4;5-6;7-8;9-10;11-12;13-14;15-16;17-18;19-20;21-22;23-24;",
         {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}, {17, 18}, {19, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        // A new object for each case keeps ranges and count from carrying over to the next one.
        YybRange range;
        parseYybPrefix(c.prefix, range);
        ASSERT_EQ(range.nRealNum(), static_cast<int>(c.ranges.size()));
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            EXPECT_EQ(range.GetStartRange(static_cast<int>(i)), c.ranges[i].first);
            EXPECT_EQ(range.GetEndRange(static_cast<int>(i)), c.ranges[i].second);
        }
    }
}

TEST(QsConfig, BranchMapRangesComeFromTheFirstBranchMap) {
    const JyConfig c = read(
        broker("<BranchMap MAXACCOUNTLEN=\"12\" MUSTACCOUNTLEN=\"10\" HEADLEN=\"4\"><yybs><ITEM ID=\"5\" "
               "Prefix=\"1000-1999;\"/><ITEM ID=\"6\"/></yybs></BranchMap><BranchMap><yybs><ITEM "
               "ID=\"9\"/></yybs></BranchMap>"
               "<yybs><ITEM ID=\"8\"/></yybs>"));
    ASSERT_TRUE(c.vyybs());
    EXPECT_EQ(c.vyybs()->headlen(), 4);
    EXPECT_EQ(c.vyybs()->mustaccountlen(), 10);
    ASSERT_TRUE(c.vyybs()->yybrange());
    // Two entries, 5 and 6, show that neither the second BranchMap (9) nor the yybs directly under
    // the broker (8) is mixed in. Entry 6 has no Prefix and therefore no ranges.
    ASSERT_EQ(c.vyybs()->yybrange()->size(), 2u);
    EXPECT_EQ(c.vyybs()->yybrange()->at(0).id(), 5);
    EXPECT_EQ(c.vyybs()->yybrange()->at(0).nRealNum(), 1);
    EXPECT_EQ(c.vyybs()->yybrange()->at(0).GetStartRange(0), 1000);
    EXPECT_EQ(c.vyybs()->yybrange()->at(1).nRealNum(), 0);
}

TEST(QsConfig, LinksAreReadOnlyUnderALinksElement) {
    // The stray ITEM sits directly under the broker element, so it must not create a links object.
    const JyConfig none = read(broker("<ITEM name=\"stray\" url=\"u\"/>"));
    EXPECT_FALSE(none.zxLinks());
    const JyConfig some =
        read(broker("<ZxLinks mainName=\"主\" mainUrl=\"http://m\"><ITEM name=\"一\" url=\"http://1\"/><ITEM "
                    "name=\"二\"/></ZxLinks>"));
    ASSERT_TRUE(some.zxLinks());
    EXPECT_EQ(some.zxLinks()->mainlink()->zxname(), "主");
    EXPECT_EQ(some.zxLinks()->mainlink()->url(), "http://m");
    ASSERT_EQ(some.zxLinks()->linkItems()->size(), 2u);
    EXPECT_EQ(some.zxLinks()->linkItems()->at(1).zxname(), "二");
    EXPECT_EQ(some.zxLinks()->linkItems()->at(1).url(), "");
}

}  // namespace

namespace {

TEST(QsConfig, TheBundleHoldsTheDemoBroker) {
    const QsConfig loader;
    ASSERT_TRUE(loader.jyconfigs());
    EXPECT_EQ(loader.jyconfigs()->front().qsjc(), "DEMO");
    EXPECT_EQ(readTradeKeyPhrase(), "QKRW#$4562#39");

    ScInfo table;
    table.loadScInfos();
    EXPECT_TRUE(table.m_bHasSCStruc());

    // A bundle without the resources: no configuration, no pass phrase, no table.
    setBundleResourcesFolderForTesting(HVMB_TEST_DATA_DIR);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(QsConfig().jyconfigs());
    EXPECT_FALSE(readTradeKeyPhrase());
    // The same table is loaded a second time on purpose: a failed load has to clear the flag that
    // the successful one set.
    table.loadScInfos();
    const std::string log = testing::internal::GetCapturedStderr();
    // The folder override would otherwise reach later tests, so it is reset before the remaining
    // checks. The log was already fetched above, which also ends the capture.
    setBundleResourcesFolderForTesting({});
    EXPECT_FALSE(table.m_bHasSCStruc());
    EXPECT_NE(log.find("vIdari.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("scinfo2.ini"), std::string::npos) << log;
}

TEST(QsConfig, TheLogFileLiesUnderApplicationSupport) {
    TempFolder home;
    const char* old = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the string that getenv returned.
    // Afterwards `old` serves only as a null check.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    QsConfig loader(kDemo);
    const std::filesystem::path folder = home.path() / "hvmb_macosx/Library/Caches/zarivid/KTWB/T0002/wtdata";
    EXPECT_EQ(loader.logcachefile(), (folder / "log.txt").string());

    // The folder is not made here: without it nothing is written.
    loader.writeLog("first");
    EXPECT_FALSE(std::filesystem::exists(folder));
    std::filesystem::create_directories(folder);
    loader.writeLog("first");
    loader.SetLog("second");
    std::ifstream in(folder / "log.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // yyyyMMdd:HHmmss---/text\r
    const std::regex line(R"(\d{8}:\d{6}---/first\r\d{8}:\d{6}---/second\r)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    // A variable that was unset is removed again instead of being set to an empty string, which
    // would be a different state.
    if (old) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace
