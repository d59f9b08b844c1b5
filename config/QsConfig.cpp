/*
 * Reads the broker configuration from a bundled XML resource into a JyConfig and appends lines to
 * a log in the application support folder. Constructing a QsConfig loads at once: the file is read
 * whole, parsed, and its first broker element handed to a row of readers that each fill their own
 * part of the same JyConfig. A section that is missing leaves its fields at their defaults or
 * absent, so users of the result must test the optional records. Only an unreadable file,
 * unparsable XML or a missing broker element leaves the loader without a configuration.
 */
#include "config/QsConfig.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <utility>

#include "config/detail/Log.h"
#include "config/detail/TextValues.h"
#include "config/detail/XmlReader.h"
#include "platform/UserFolders.h"

using config_detail::textIntValue;
using config_detail::XmlDocument;
using config_detail::XmlNode;

namespace {

// A list exists only when its path selects at least one element; it is never empty.
template <class Record, class ReadOne>
OptionalList<Record> readList(const XmlNode& base, const std::string& path, ReadOne readOne) {
    // The path is relative to `base`, and records keep the order in which the selection returns
    // the elements. Because no match gives an absent list, callers can test for presence alone and
    // then use front().
    const std::vector<XmlNode> items = base.select(path);
    if (items.empty()) {
        return std::nullopt;
    }
    std::vector<Record> records;
    records.reserve(items.size());
    for (const XmlNode& item : items) {
        records.push_back(readOne(item));
    }
    return records;
}

// Serves trade, VIP and quote servers alike. With `withTradeVersion` false the TradVer attribute
// is not looked at and the site keeps the default of its class.
TradeSite readSite(const XmlNode& item, bool withTradeVersion) {
    TradeSite site;
    site.setSname(item.GetAttributeStringValue("Name"));
    site.setIp(item.GetAttributeStringValue("Address"));
    if (withTradeVersion) {
        site.setTradever(item.GetAttrbuteBoolValue("TradVer"));
    }
    site.setYybids(item.GetAttributeStringValue("yybids"));
    site.setNport(item.GetAttrbuteIntValue("Port"));
    site.setWeight(item.GetAttrbuteIntValue("Weight"));
    site.setHosttype(item.GetAttrbuteIntValue("HostType"));
    return site;
}

void readSites(const XmlNode& broker, JyConfig& config) {
    // The flag sits on the section element and the servers in its ITEM children. Without the
    // section, the flag keeps the JyConfig default of true and the server list is absent; the same
    // holds for the two sections below.
    if (auto site = broker.first("./Site")) {
        config.setBfindbestSite(site->GetAttrbuteBoolValue("bfindbest"));
    }
    config.setTradesite(
        readList<TradeSite>(broker, "./Site/ITEM", [](const XmlNode& n) { return readSite(n, true); }));
    if (auto site = broker.first("./VipSite")) {
        config.setBfindbestVipSite(site->GetAttrbuteBoolValue("bfindbest"));
    }
    config.setViptradesite(
        readList<TradeSite>(broker, "./VipSite/ITEM", [](const XmlNode& n) { return readSite(n, true); }));
    if (auto site = broker.first("./HQSite")) {
        config.setBfindbesthqSite(site->GetAttrbuteBoolValue("bfindbest"));
    }
    config.setHqsite(
        readList<TradeSite>(broker, "./HQSite/ITEM", [](const XmlNode& n) { return readSite(n, false); }));
}

void readLoginChoices(const XmlNode& broker, JyConfig& config) {
    config.setLoginmode(readList<LoginMode>(broker, "./LoginMode/ITEM", [](const XmlNode& n) {
        LoginMode mode;
        mode.setZhlx(n.GetAttrbuteIntValue("AccountType"));
        mode.setHosttype(n.GetAttrbuteIntValue("HostType"));
        mode.setZhdesc(n.GetAttributeStringValue("Prompt"));
        return mode;
    }));
    config.setYybs(readList<Yybs>(broker, "./Branch/ITEM", [](const XmlNode& n) {
        Yybs branch;
        branch.setAutofill(n.GetAttrbuteIntValue("AutoFill"));
        branch.setNoprefix(n.GetAttrbuteIntValue("NoPrefix"));
        branch.setHosttype(n.GetAttrbuteIntValue("HostType"));
        branch.setYybid(n.GetAttributeStringValue("ID"));
        branch.setYybname(n.GetAttributeStringValue("Name"));
        branch.setYybprefix(n.GetAttributeStringValue("Prefix"));
        return branch;
    }));
    config.setSecure(readList<SecureMode>(broker, "./SecurityMode/ITEM", [](const XmlNode& n) {
        SecureMode mode;
        mode.setNtype(n.GetAttrbuteIntValue("SecurityType"));
        mode.setSname(n.GetAttributeStringValue("Prompt"));
        return mode;
    }));
    // The substitute is used only when the file lists no security mode. Since readList never gives
    // an empty list, this test is enough, and secure() holds at least one entry from here on. Its
    // type 0 is also the default of LoginInfo's naqfs.
    if (!config.secure()) {
        // The client's own check-code picture is always offered.
        SecureMode own;
        own.setNtype(0);
        own.setSname("砚禾加密");
        config.setSecure(std::vector<SecureMode>{own});
    }
}

void readGridColumns(const XmlNode& broker, JyConfig& config) {
    config.setGridCellInfoArray(readList<GridCellInfo>(broker, "./GridParams/ITEM", [](const XmlNode& n) {
        GridCellInfo cell;
        cell.setCellID(n.GetAttrbuteIntValue("id"));
        cell.setCellName(n.GetAttributeStringValue("name"));
        cell.setCellWidth(n.GetAttrbuteIntValue("width"));
        // Read as text first so that an empty value can be told from a real 0: "0" gives sort ID
        // 0, while empty text gives -1.
        const std::string sortId = n.GetAttributeStringValue("sortid");
        cell.setCellSortID(sortId.empty() ? -1 : textIntValue(sortId));
        cell.setCellShowFlag(n.GetAttrbuteBoolValue("showFlag"));
        cell.setCellFixFlag(n.GetAttrbuteBoolValue("fixFlag"));
        cell.setCellMarktet(n.GetAttrbuteIntValue("marketFlag"));
        return cell;
    }));
}

void readLoginOptions(const XmlNode& broker, JyConfig& config) {
    // Each record in this function is set only when its element exists. An absent record thus
    // means that the file says nothing, which differs from a record full of zeros.
    if (auto option = broker.first("./Misc/Option")) {
        Misc misc;
        misc.setSwapcombo(option->GetAttrbuteIntValue("SwapCombo"));
        misc.setColoryzm(option->GetAttrbuteIntValue("ColorYzm"));
        misc.setZjzhmaxlen(option->GetAttrbuteIntValue("ZJZHMaxLen"));
        misc.setMustdigitpwd(option->GetAttrbuteIntValue("MustDigitPwd"));
        misc.setMustaccountlen(option->GetAttrbuteIntValue("MustAccountLen"));
        misc.setMaxaccountlen(option->GetAttrbuteIntValue("MaxAccountLen"));
        misc.setAqfscombo(option->GetAttrbuteIntValue("AqfsCombo"));
        misc.setHascxmode(option->GetAttrbuteIntValue("HasCxMode"));
        misc.setNyybweight(option->GetAttrbuteIntValue("YybWeight"));
        misc.setVipxmb(option->GetAttrbuteIntValue("VipXMB"));
        misc.setBsupportlimitmode(option->GetAttrbuteBoolValue("SUPPORTLIMITMOD"));
        misc.setUrlapplyAuthpass(option->GetAttributeStringValue("UrlApplyAuthPass"));
        misc.setUrlmodifyAuthpass(option->GetAttributeStringValue("UrlModifyAuthPass"));
        config.setPmisc(std::move(misc));
    }
    if (auto map = broker.first("./BranchMap")) {
        Vyyb branchMap;
        branchMap.setMaxaccountlen(map->GetAttrbuteIntValue("MAXACCOUNTLEN"));
        branchMap.setMustaccountlen(map->GetAttrbuteIntValue("MUSTACCOUNTLEN"));
        branchMap.setHeadlen(map->GetAttrbuteIntValue("HEADLEN"));
        // The path starts at the BranchMap element, not at the broker, so it must be read from
        // `*map`. With no matching ITEM the map is still stored, its range list absent.
        branchMap.setYybrange(readList<YybRange>(*map, "./yybs/ITEM", [](const XmlNode& n) {
            YybRange range;
            range.setId(n.GetAttrbuteIntValue("ID"));
            // Adds the bounds to the range just created; the ID set above is not touched.
            parseYybPrefix(n.GetAttributeStringValue("Prefix"), range);
            return range;
        }));
        config.setVyybs(std::move(branchMap));
    }
    if (auto rules = broker.first("./LOGINSET")) {
        LoginSet set;
        set.setBuse(rules->GetAttrbuteIntValue("buse"));
        set.setPwdmaxlength(rules->GetAttrbuteIntValue("PwdMaxLength"));
        set.setPwdtype(rules->GetAttrbuteIntValue("pwdType"));
        set.setAuthmaxlength(rules->GetAttrbuteIntValue("AuthMaxLength"));
        set.setAuthtype(rules->GetAttrbuteIntValue("AuthType"));
        set.setMaxzhlen(rules->GetAttrbuteIntValue("MAXZHLEN"));
        config.setLoginsets(set);
    }
    if (auto network = broker.first("./Network")) {
        NetWorkConfig timeouts;
        // Timeout is optional inside Network. Without it the record is still stored, with the
        // default timeouts of its class.
        if (auto timeout = network->first("./Timeout")) {
            timeouts.setNjobtimeout(timeout->GetAttrbuteIntValue("JobTimeout"));
            timeouts.setNconnecttimeout(timeout->GetAttrbuteIntValue("ConnectTimeout"));
        }
        config.setNetwork(timeouts);
    }
}

void readVersions(const XmlNode& broker, JyConfig& config) {
    if (auto update = broker.first("./UpdateInfo")) {
        config.setFversion(update->GetAttributeStringValue("MainVer"));
        config.setAssversion(update->GetAttributeStringValue("AssVer"));
        config.setUpdatetag(update->GetAttributeStringValue("UpdateTag"));
    }
    // Fills the separate _mac pair, so these versions never overwrite the ones from UpdateInfo.
    // There is no update tag here.
    if (auto mach = broker.first("./MachInfo")) {
        config.setFversion_mac(mach->GetAttributeStringValue("MainVer"));
        config.setAssversion_mac(mach->GetAttributeStringValue("AssVer"));
    }
}

void readParameters(const XmlNode& broker, JyConfig& config) {
    if (auto hq = broker.first("./HqParams")) {
        HqParamInfo params;  // the sort span and the lock span keep their defaults
        params.setBautocheckfast(hq->GetAttrbuteBoolValue("autocheckfast"));
        params.setBautorefreshhq(hq->GetAttrbuteBoolValue("autorefreshhq"));
        params.setNhqrefreshspan(hq->GetAttrbuteIntValue("hqrefreshspan"));
        params.setNfontsize(hq->GetAttrbuteIntValue("fontsize"));
        config.setHqParams(params);
    }
    if (auto zx = broker.first("./ZxLinks")) {
        // The main link comes from attributes of the ZxLinks element itself and is set whenever
        // that element exists. The further links come from its ITEM children and stay absent when
        // there are none.
        ZxLinkInfo links;
        ZxLinks main;
        main.setZxname(zx->GetAttributeStringValue("mainName"));
        main.setUrl(zx->GetAttributeStringValue("mainUrl"));
        links.setMainlink(std::move(main));
        links.setLinkItems(readList<ZxLinks>(broker, "./ZxLinks/ITEM", [](const XmlNode& n) {
            ZxLinks link;
            link.setZxname(n.GetAttributeStringValue("name"));
            link.setUrl(n.GetAttributeStringValue("url"));
            return link;
        }));
        config.setZxLinks(std::move(links));
    }
    if (auto jy = broker.first("./JyParams")) {
        JyParamInfo params;
        params.setNlockscreenspan(jy->GetAttrbuteIntValue("lockscreenspan"));
        config.setJyParams(params);
    }
    if (auto version = broker.first("./VersionParams")) {
        VersionParam params;
        params.setHostUpdate(version->GetAttrbuteIntValue("hostupdate"));
        params.setRiskUpdate(version->GetAttrbuteIntValue("riskupdate"));
        params.setServiceUpdate(version->GetAttrbuteIntValue("serviceupdate"));
        params.setZxUpdate(version->GetAttrbuteIntValue("zxupdate"));
        config.setVersionParams(params);
    }
    if (auto style = broker.first("./StyleParams")) {
        StyleParams params;
        params.setColorStyle(style->GetAttrbuteIntValue("colorStyle"));
        params.setPaomaStyle(style->GetAttrbuteIntValue("paomaStyle"));
        params.setLanStyle(style->GetAttrbuteIntValue("lanStyle"));
        params.setBackStyle(style->GetAttrbuteIntValue("backStyle"));
        // The attribute is called fqStyle, but its value lives in blzdone; a search for either
        // name alone misses the connection.
        params.setBlzdone(style->GetAttrbuteIntValue("fqStyle"));
        config.setStyleParams(params);
    }
    // Without this element the phrase stays absent and the exponent keeps its default, 65537. With
    // it, the exponent text must be exactly "3" to select 3: empty text, "03" and "17" all give
    // 65537.
    if (auto key = broker.first("./TradeKey")) {
        config.setTradekeyphrase(key->GetAttributeStringValue("PassPhrase"));
        // Exponent 3 lets anyone who sees the exchange recover the session pass phrase: only an
        // explicit setting keeps it, anything else is the safe exponent.
        config.setTradeKeyExponent(key->GetAttributeStringValue("Exponent") == "3" ? 3 : 65537);
    }
    if (auto page = broker.first("./TerminalInfo")) {
        config.setIpPageUrl(page->GetAttributeStringValue("IpPage"));
        std::vector<std::string> hosts;
        const std::string list = page->GetAttributeStringValue("IpPageHosts");
        // Splits at commas and skips empty pieces; spaces are kept. For "a,,b" (size 4) the comma
        // is found at 1, then at 2, where the piece is empty, and then the end at 4 closes "b";
        // start becomes 5 and the loop ends. Clamping npos to the size is what lets the last piece
        // through without a comma.
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t comma = std::min(list.find(',', start), list.size());
            if (comma > start) {
                hosts.push_back(list.substr(start, comma - start));
            }
            start = comma + 1;
        }
        config.setIpPageHosts(std::move(hosts));
    }
}

}  // namespace

// Appends the ranges of a text such as "1-5;8;20-29;" to `range`, continuing at its current count.
// Here 1 to 5 and 20 to 29 are added, and "8" is passed over for want of a dash. A piece counts
// only when a semicolon closes it, so "1-5;8-9" adds just the first range.
void parseYybPrefix(std::string_view prefix, YybRange& range) {
    std::string_view rest = prefix;
    std::size_t end = rest.find(';');
    // The count is tested before each piece, so the index below stays under kMaxRanges. Pieces
    // beyond the limit are ignored without notice.
    while (end != std::string_view::npos && range.nRealNum() < YybRange::kMaxRanges) {
        const std::string_view piece = rest.substr(0, end);
        // `piece` stays valid after this, because both views point into the caller's text and only
        // the bounds of `rest` move.
        rest.remove_prefix(end + 1);
        const std::size_t dash = piece.find('-');
        if (dash != std::string_view::npos) {
            const int index = range.nRealNum();
            range.SetStartRange(index, textIntValue(piece.substr(0, dash)));
            range.SetEndRange(index, textIntValue(piece.substr(dash + 1)));
            // Raised only once both bounds are stored, so skipped pieces leave no gaps and the
            // count covers complete ranges.
            range.setNRealNum(index + 1);
        }
        end = rest.find(';');
    }
}

// Answers nothing when the text does not parse or names no broker, with the reason in `problem`;
// missing sections below the broker are no failure. `errorLine` is passed on to the parser.
std::optional<JyConfig> readJyConfig(std::string_view xml, std::string& problem, int* errorLine) {
    const std::unique_ptr<XmlDocument> document = XmlDocument::parse(xml, problem, errorLine);
    if (!document) {
        return std::nullopt;
    }
    // Takes the first match only; any further broker elements in the document are ignored.
    const std::optional<XmlNode> broker = document->root().first("//Classification/ITEM");
    if (!broker) {
        problem = "no broker element (//Classification/ITEM)";
        return std::nullopt;
    }
    JyConfig config;
    config.setQsmc(broker->GetAttributeStringValue("QsTag"));
    config.setClassfication(broker->GetAttributeStringValue("ClassificationName"));
    config.setQsid(broker->GetAttrbuteIntValue("QsId"));
    config.setQsjc(broker->GetAttributeStringValue("QsJc"));
    // The readers fill separate fields and none reads what another has set, so their order does
    // not matter.
    readSites(*broker, config);
    readLoginChoices(*broker, config);
    readGridColumns(*broker, config);
    readLoginOptions(*broker, config);
    readVersions(*broker, config);
    readParameters(*broker, config);
    return config;
}

namespace {

// Only builds the path text; no folder is created here.
std::string logFilePath() {
    const std::string base = (applicationSupportFolder() / "hvmb_macosx").string();
    return base + "/Library/Caches/zarivid" + "/KTWB" + "/T0002/wtdata" + "/log.txt";
}

}  // namespace

// Falls back to the expected place in the resources folder when the bundle look-up finds nothing.
// If that file cannot be opened either, the load logs the full path it tried.
QsConfig::QsConfig()
    : QsConfig(bundleResource("vIdari", "xml").value_or(bundleResourcesFolder() / "vIdari.xml")) {}

QsConfig::QsConfig(std::filesystem::path resource)
    : logcachefile_(logFilePath()), resource_(std::move(resource)) {
    // Runs after both paths are set, as it reads `resource_`. A failed load shows only in the
    // state it leaves, so callers must check jyconfigs() before use.
    loadjyconfig();
}

// Loads the whole configuration anew on each call, so a caller that needs the phrase often should
// keep it. The answer is absent when the load failed and also when the broker has no TradeKey
// element.
OptionalText readTradeKeyPhrase() {
    const QsConfig loader;
    if (!loader.jyconfigs()) {
        return std::nullopt;
    }
    // front() is valid because a successful load stores exactly one entry. The phrase is returned
    // by value, since the loader is destroyed on return.
    return loader.jyconfigs()->front().tradekeyphrase();
}

// Ends in one of three states: a configuration; none with `damaged_` false, when the file could
// not be opened; or none with `damaged_` true, when it was read but gave no broker.
void QsConfig::loadjyconfig() {
    // Cleared before anything can fail, so a repeated load never leaves an earlier configuration
    // or damage mark standing beside a new failure.
    jyconfigs_.reset();
    damaged_ = false;
    damageLine_ = 0;
    std::ifstream file(resource_, std::ios::binary);
    if (!file) {
        config_detail::logProblem("no broker configuration: cannot read " + resource_.string());
        return;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string problem;
    // The parser gets the address of `damageLine_` and can record there the line at which the text
    // broke.
    std::optional<JyConfig> config = readJyConfig(text, problem, &damageLine_);
    if (!config) {
        damaged_ = true;
        config_detail::logProblem("no broker configuration in " + resource_.string() + ": " + problem);
        return;
    }
    jyconfigs_ = std::vector<JyConfig>{std::move(*config)};
}

// Reads the whole log, adds one entry and writes everything back, so each call costs more as the
// log grows. An entry is the local time as YYYYMMDD:HHMMSS, then "---/", the text and a carriage
// return; no line feed follows.
void QsConfig::SetLog(std::string_view text) {
    const std::filesystem::path file = logcachefile_;
    std::string contents;
    // A log that cannot be opened counts as empty, so the first entry starts a new one.
    if (std::ifstream in{file, std::ios::binary}) {
        contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own `local`, unlike localtime, whose shared buffer another thread could
    // overwrite.
    localtime_r(&now, &local);
    char stamp[32];
    // The stamp takes 15 characters and a terminator, well within the 32 bytes.
    std::strftime(stamp, sizeof stamp, "%Y%m%d:%H%M%S", &local);
    contents += std::string(stamp) + "---/" + std::string(text) + "\r";
    // Written beside the old file and renamed over it, so the log is never left half written.
    const std::filesystem::path temporary = file.string() + ".tmp";
    {
        // The enclosing block ends the life of the stream, so the temporary file is closed before
        // it is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // The flush brings out write errors that buffering would hide until the stream closes. On
        // failure the partial copy is removed and the old log stays as it was.
        if (!(out << contents) || !out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return;
        }
    }
    // Taking an error code keeps a failed rename from throwing; the log then keeps its earlier
    // contents, without the new entry.
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
}
