// Every quote reply parser's output over the fuzz seed corpus, the reply fixtures and a simulated
// market day, compared with the output recorded in data/parsed_golden.txt.gz (gzip, to keep the
// repository small; zcat shows it). The record was taken
// from the parsers before they were reworked for speed; a change of any parsed value shows up here.
// HVMB_WRITE_GOLDEN=1 rewrites the record (only for a deliberate change of what a parser gives).

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "QuoteFixtures.h"
#include "quote/HqF10News.h"
#include "quote/HqFurther.h"
#include "quote/HqSnapshot.h"
#include "quote/HqStartup.h"
#include "quote/HqStockPage.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/SimMarket.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// One line per record: "name=value" pairs; floats with nine digits (exact for a float), texts with
// every byte outside printable ASCII escaped.
class Dump {
public:
    // The type picks the form at compile time. Whole numbers, flags and enums are widened to 64
    // bits first, so a one-byte field prints as a number and not as a character, and a bool prints
    // as 0 or 1.
    template <typename T>
    Dump& field(const char* name, T v) {
        if constexpr (std::is_floating_point_v<T>) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
            return put(name, buf);
        } else {
            return put(name, std::to_string(static_cast<std::int64_t>(v)));
        }
    }
    // Quotes and backslashes are escaped as well, so the end of a text is unambiguous, and a
    // newline becomes \x0A, which keeps each record on one line. The loop variable is unsigned
    // because a signed char above 0x7F would turn negative and print as more than two hex digits.
    Dump& text(const char* name, std::string_view s) {
        std::string out = "\"";
        for (unsigned char c : s) {
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
                out += static_cast<char>(c);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            }
        }
        return put(name, out + "\"");
    }
    // Each level is followed by a bar, also the last one, so an empty list gives "" while a list
    // with one empty level gives "|".
    Dump& texts(const char* name, const LevelTexts& levels) {
        const auto list = levels.texts();
        std::string joined;
        for (const auto& s : list) {
            joined += s;
            joined += '|';
        }
        return text(name, joined);
    }
    // Ends a record: the fields collected since the last call are written after the head, then
    // dropped. Fields therefore have to be added before the line that names them, and a call
    // without fields gives a bare heading.
    void line(std::string_view head) {
        out_ << head << ':' << pending_ << '\n';
        pending_.clear();
    }
    // Fields not yet closed by line() are not part of the result.
    std::string str() const { return out_.str(); }

private:
    // Collects into pending_ rather than the stream, because the head that goes in front of the
    // fields is known only when line() is called.
    Dump& put(const char* name, const std::string& v) {
        pending_ += ' ';
        pending_ += name;
        pending_ += '=';
        pending_ += v;
        return *this;
    }
    std::ostringstream out_;
    std::string pending_;
};

// Field names and their order are part of the recorded text, here and in the other dump functions:
// renaming, adding or moving one changes the output even when the parsers give the same values.
void dumpSnapshot(Dump& d, const SinHqInfo& h) {
    d.field("setcode", h.setcode).text("gpcode", h.gpcode).text("gpname", h.gpname);
    d.field("closeP", h.closeP).field("openP", h.openP).field("maxP", h.maxP).field("minP", h.minP);
    d.field("nowP", h.nowP).field("volume", h.volume).field("nowVol", h.nowVol).field("amount", h.amount);
    d.field("inside", h.inside).field("outside", h.outside);
    d.texts("buyP", h.buyP).texts("buyV", h.buyV).texts("sellP", h.sellP).texts("sellV", h.sellV);
    d.field("zad", h.zad).field("zaf", h.zaf).field("zef", h.zef).field("zsflag", h.zsflag);
    d.field("dataPre", h.dataPre).field("exchange", h.exchange).field("J_zgb", h.J_zgb);
    d.field("ActiveCapital", h.ActiveCapital).field("J_jly", h.J_jly).field("J_jzc", h.J_jzc);
    d.field("J_HalfYearFlag", h.J_HalfYearFlag).field("J_addr", h.J_addr).field("J_hy", h.J_hy);
    d.field("J_zsz", h.J_zsz).field("J_syl", h.J_syl).field("liangbi", h.liangbi);
    d.line("  SinHqInfo");
}

void dumpSnapshots(Dump& d, const std::vector<SinHqInfo>& list) {
    for (const auto& h : list) {
        dumpSnapshot(d, h);
    }
}

void dumpMinutes(Dump& d, const std::vector<Minute_Unit>& list) {
    for (const auto& m : list) {
        d.field("minute", m.minute).field("now", m.now).field("average", m.average);
        d.field("nowvol", m.nowvol).field("zaf", m.zaf).line("  Minute_Unit");
    }
}

void dumpTicks(Dump& d, const std::vector<TickInfo>& list) {
    for (const auto& t : list) {
        d.field("minute", t.minute).field("nowPrice", t.nowPrice).field("nowVol", t.nowVol);
        d.field("inOutFlag", t.inOutFlag).line("  TickInfo");
    }
}

void dumpFinance(Dump& d, const FinanceData& f) {
    d.field("ActiveCapital", f.ActiveCapital).field("cdp", f.cdp).field("nh", f.nh).field("nl", f.nl);
    d.field("ah", f.ah).field("al", f.al).field("dkflag", f.dkflag).field("tbp", f.tbp);
    d.field("stoplost", f.stoplost).field("leave", f.leave).field("J_addr", f.J_addr).field("J_hy", f.J_hy);
    d.field("J_gxrq", f.J_gxrq).field("J_start", f.J_start).field("J_zgb", f.J_zgb);
    d.field("J_zjhhy", f.J_zjhhy).field("J_oldjly", f.J_oldjly).field("J_oldzysy", f.J_oldzysy);
    d.field("J_bg", f.J_bg).field("J_hg", f.J_hg).field("J_mgsy2", f.J_mgsy2).field("J_zzc", f.J_zzc);
    d.field("J_ldzc", f.J_ldzc).field("J_gdzc", f.J_gdzc).field("J_wxzc", f.J_wxzc);
    d.field("J_cqtz", f.J_cqtz).field("J_ldfz", f.J_ldfz).field("J_cqfz", f.J_cqfz);
    d.field("J_zbgjj", f.J_zbgjj).field("J_jzc", f.J_jzc).field("J_zysy", f.J_zysy);
    d.field("J_zyly", f.J_zyly).field("J_qtly", f.J_qtly).field("J_yyly", f.J_yyly);
    d.field("J_tzsy", f.J_tzsy).field("J_btsy", f.J_btsy).field("J_yywsz", f.J_yywsz);
    d.field("J_snsytz", f.J_snsytz).field("J_lyze", f.J_lyze).field("J_shly", f.J_shly);
    d.field("J_jly", f.J_jly).field("J_wfply", f.J_wfply).field("J_tzmgjz", f.J_tzmgjz);
    d.field("J_HalfYearFlag", f.J_HalfYearFlag).line("  FinanceData");
}

// The first line tells which parts of the reply are there and how long they are; the parts
// themselves follow in a fixed order. A missing list gives -1 and an empty one 0, a difference
// that the rows below could not show.
void dumpStockPage(Dump& d, const CombDataResult& r) {
    d.field("RESULTSTAT", r.RESULTSTAT).field("FLAG", r.FLAG);
    d.field("GGHQ", r.GGHQ.has_value()).field("ZST", r.ZST ? static_cast<std::int64_t>(r.ZST->size()) : -1);
    d.field("FXT", r.FXT ? static_cast<std::int64_t>(r.FXT->size()) : -1);
    d.field("FXTOFFSET", r.FXTOFFSET ? *r.FXTOFFSET : -1);
    d.field("TICK", r.TICK ? static_cast<std::int64_t>(r.TICK->size()) : -1);
    d.field("CWSJ", r.CWSJ.has_value())
        .field("GBBQ", r.GBBQ ? static_cast<std::int64_t>(r.GBBQ->size()) : -1);
    d.line(" getCombDataAns");
    if (r.GGHQ) {
        dumpSnapshot(d, *r.GGHQ);
    }
    if (r.ZST) {
        dumpMinutes(d, *r.ZST);
    }
    // value_or returns a list by value, which the range loop keeps alive until it ends, so a
    // missing part simply gives no rows.
    for (const auto& a : r.FXT.value_or(std::vector<Analyse_Unit>{})) {
        d.field("date", a.date).field("time", a.time).field("openp", a.openp).field("highp", a.highp);
        d.field("lowp", a.lowp).field("closep", a.closep).field("amount", a.amount).field("volumn", a.volumn);
        d.field("maFive", a.maFive).field("zaf", a.zaf).line("  Analyse_Unit");
    }
    if (r.TICK) {
        dumpTicks(d, *r.TICK);
    }
    if (r.CWSJ) {
        dumpFinance(d, *r.CWSJ);
    }
    for (const auto& g : r.GBBQ.value_or(std::vector<GBBQInfo>{})) {
        d.field("theDate", g.theDate).field("theType", g.theType).field("B01", g.B01).field("B02", g.B02);
        d.field("B03", g.B03).field("B04", g.B04).line("  GBBQInfo");
    }
}

void dumpHostBase(Dump& d, const HqHostBase& b) {
    d.field("sysYMD", b.sysYMD).field("sysHMS", b.sysHMS).field("b_yesterday", b.b_yesterday);
    d.field("yearDiff", b.yearDiff).field("monthDiff", b.monthDiff).field("dayDiff", b.dayDiff);
    d.field("hourDiff", b.hourDiff).field("minuteDiff", b.minuteDiff).field("secondDiff", b.secondDiff);
    // The offset is a duration, so its bare count goes into the record; a change of its unit would
    // show as a different number.
    d.field("clockOffset", b.clockOffset.count()).field("szStockNum", b.szStockNum);
    d.field("shStockNum", b.shStockNum).field("szStockRec", b.szStockRec).field("shStockRec", b.shStockRec);
    d.line("  HqHostBase");
    for (const auto* table : {&b.szStockArray, &b.shStockArray}) {
        for (const StockInfo& s : *table) {
            // The texts are optional: "(none)" keeps a missing text apart from an empty one, which
            // prints as "".
            d.field("setcode", s.setcode()).text("gpcode", s.gpcode().value_or("(none)"));
            d.text("gpname", s.gpname().value_or("(none)")).text("gpspell", s.gpspell().value_or("(none)"));
            d.line("  StockInfo");
        }
    }
}

void dumpF10Titles(Dump& d, const std::vector<F10Title_Unit>& list) {
    for (const auto& t : list) {
        d.text("sTitle", t.sTitle).text("sFilePath", t.sFilePath).field("nOffset", t.nOffset);
        d.field("nLength", t.nLength).line("  F10Title_Unit");
    }
}

// A fixed local time, so that the clock differences do not depend on when the test runs.
std::chrono::local_seconds fixedLocal() {
    // A local time carries no zone, so the value is the same on every machine. The day is the one
    // the simulated market runs on, 14 December 2026.
    return std::chrono::local_days{std::chrono::year{2026} / 12 / 14} + std::chrono::hours{14};
}

// Every parser over one packet, whatever command it carries: a parser must cope with any packet.
void dumpAllParsers(Dump& d, std::span<const std::uint8_t> packet) {
    // Results that a parser may leave alone start from known values, so that an untouched result
    // is recorded as well. The order of the calls is part of the record too, as some of them share
    // a list.
    std::vector<SinHqInfo> list;
    getCombHQAns(list, packet);
    d.field("rows", static_cast<std::int64_t>(list.size())).line(" getCombHQAns");
    dumpSnapshots(d, list);
    // -7 stays in the record if the parser returns without setting the total. The list still holds
    // what the call before left in it, so the dump also covers how this parser treats a list
    // already in use.
    std::int16_t total = -7;
    getMultiCurrStockDataAsn(list, &total, packet);
    d.field("total", total)
        .field("rows", static_cast<std::int64_t>(list.size()))
        .line(" getMultiCurrStockDataAsn");
    dumpSnapshots(d, list);
    // Without this, rows left by the parser before could be taken for rows of this packet.
    list.clear();
    getCombHQMaskAns(list, packet);
    d.field("rows", static_cast<std::int64_t>(list.size())).line(" getCombHQMaskAns");
    dumpSnapshots(d, list);

    dumpStockPage(d, getCombDataAns(1, packet));

    HqHostBase base;
    getHostBaseDataAnsEx(base, packet, fixedLocal());
    d.line(" getHostBaseDataAnsEx");
    dumpHostBase(d, base);
    // Each start-up parser gets a fresh base, so values set by one cannot show up in the dump of
    // another.
    HqHostBase older;
    getHostBaseDataAns(older, packet, fixedLocal());
    d.line(" getHostBaseDataAns");
    dumpHostBase(d, older);
    HqHostBase tables;
    d.field("read", getAllStockChainAsn(tables, packet)).line(" getAllStockChainAsn");
    dumpHostBase(d, tables);
    SoftVersion v = getSoftVerAns(1, packet);
    d.field("RESULTSTAT", v.RESULTSTAT).field("MAJORVER", v.MAJORVER).field("MINORVER", v.MINORVER);
    d.field("QUITFLAG", v.QUITFLAG).line(" getSoftVerAns");

    PyxgResult hits;
    // In a chain of calls the object is evaluated before the arguments of the next call, so
    // getPYXGAns has filled hits by the time RESULTSTAT and NUM are read.
    d.field("found", getPYXGAns(1, packet, hits)).field("RESULTSTAT", hits.RESULTSTAT).field("NUM", hits.NUM);
    d.line(" getPYXGAns");
    for (const auto& p : hits.STOCK) {
        d.field("setcode", p.setcode).text("gpcode", p.gpcode).text("showcode", p.showcode);
        d.text("gpname", p.gpname).field("typeID", p.typeID).field("paraOne", p.paraOne);
        d.field("paraTwo", p.paraTwo).line("  ProcessInfo");
    }
    std::vector<TickInfo> ticks;
    std::int16_t head = -7;
    // The call stands in its own statement before the dump, so that head is read after the parser
    // had its chance to set it.
    std::int32_t tail = getTIckDaraAnsEx(packet, ticks, &head);
    d.field("head", head).field("value", tail).line(" getTIckDaraAnsEx");
    dumpTicks(d, ticks);
    std::vector<Minute_Unit> points;
    std::int32_t value = -7;
    SinHqInfo current;
    // The parser takes a snapshot besides the packet. A fixed closing price keeps its output
    // repeatable, and the rest of the snapshot stays at its defaults.
    current.closeP = 10.5f;
    getHisMinuteDataAsn(packet, &value, points, current);
    d.field("value", value).line(" getHisMinuteDataAsn");
    dumpMinutes(d, points);

    std::vector<F10Title_Unit> sections;
    getF10CFGAsn_ALL(packet, sections);
    d.line(" getF10CFGAsn_ALL");
    dumpF10Titles(d, sections);
    // The sections of the call before are handed on, so the dump also depends on whether this
    // parser replaces or extends them.
    getF10CFGAsn(packet, sections);
    d.line(" getF10CFGAsn");
    dumpF10Titles(d, sections);
    d.text("text", getF10TxtAsnEx(packet)).line(" getF10TxtAsnEx");
    d.text("text", getF10TxtAsn(packet)).line(" getF10TxtAsn");
    InfoTitleResult titles = getInfoTitleDataAns(1, packet);
    d.field("RESULTSTAT", titles.RESULTSTAT)
        .field("TOTALNUM", titles.TOTALNUM)
        .field("TITLENUM", titles.TITLENUM);
    d.field("INFOTITLE", titles.INFOTITLE ? static_cast<std::int64_t>(titles.INFOTITLE->size()) : -1);
    d.line(" getInfoTitleDataAns");
    for (const auto& m : titles.INFOTITLE.value_or(std::vector<MineInfo>{})) {
        d.field("rec_ID", m.rec_ID).field("time_ymd", m.time_ymd).field("theTime", m.theTime);
        d.text("theTitle", m.theTitle).field("type_id", m.type_id).field("show_id", m.show_id);
        d.field("proc_id", m.proc_id).text("infoSrc", m.infoSrc).field("info_format", m.info_format);
        d.text("infoURL", m.infoURL).text("theContent", m.theContent).line("  MineInfo");
    }
    InfoTextResult text = getInfoTextDataAns(1, packet);
    d.field("RESULTSTAT", text.RESULTSTAT).field("TOTALNUM", text.TOTALNUM).text("INFODATA", text.INFODATA);
    d.text("INFOTEXT", text.INFOTEXT).line(" getInfoTextDataAns");
}

// A file that cannot be opened gives no bytes rather than an error, and the parsers then run over
// an empty packet.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The prefix is matched against the path below dir, written with forward slashes on every
// platform. An empty ext picks only files without an extension.
std::vector<fs::path> sortedFiles(const fs::path& dir, std::string_view prefix, std::string_view ext) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(entry.path(), dir).generic_string();
        if (entry.is_regular_file() && rel.starts_with(prefix) && entry.path().extension() == ext) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified and may differ between machines; without sorting, the record
    // would depend on it.
    std::sort(files.begin(), files.end());
    return files;
}

// The replies a client asks for over a trading day, each read by its own parser: quote pages of
// several domains and sort orders, a code list, stock pages of shares, an index and funds, and
// once the start-up and the information.
void dumpMarketDay(Dump& d) {
    simbroker::SimClock clock{20261214, 91500};
    // The market asks for the time through this lambda, which reads the local clock by reference,
    // so setting clock.time later moves the market on without building a new one.
    simbroker::SimMarket market(1, [&] { return clock; });
    simbroker::QuoteAnswers answers(market);
    auto ask = [&](const Bytes& payload) {
        auto body = answers.answer(payload);
        // The parsers expect the body after a 16-byte header, so zeros take its place. When there
        // is no answer the packet is the header alone, and that case is dumped like any other.
        Bytes packet(16, 0);
        if (body) {
            packet.insert(packet.end(), body->begin(), body->end());
        }
        return packet;
    };
    std::string codeList;
    std::vector<std::pair<int, std::string>> stocks;
    for (int m : {0, 1}) {
        const auto& table = market.market(m);
        // Takes codes spread evenly over the table: with 100 rows the step is 16 and rows 0, 16
        // and so on up to 96 are used. Each market needs at least six rows, or the step would be
        // 0.
        for (std::size_t i = 0; i < table.size(); i += table.size() / 6) {
            codeList += std::to_string(m) + table[i].code;
            stocks.emplace_back(m, table[i].code);
        }
    }
    // Added after the loop, so this code gets stock pages but is not in the code list request. It
    // goes last, which leaves stocks.front() as the first row of market 0.
    stocks.emplace_back(1, "000001");

    d.line("== market day start-up");
    HqHostBase base;
    getHostBaseDataAnsEx(base, ask(getHostBaseDataReqEx()), fixedLocal());
    for (int m : {0, 1}) {
        // The tables are fetched in blocks of 500 into the same base that the start-up reply
        // filled: 1200 rows would take requests from 0, 500 and 1000. The base is dumped once,
        // after the last block.
        for (int first = 0; first < static_cast<int>(market.market(m).size()); first += 500) {
            getAllStockChainAsn(base, ask(getAllStockChainReq(m, first, 500)));
        }
    }
    dumpHostBase(d, base);
    d.line("== market day information");
    std::vector<F10Title_Unit> sections;
    getF10CFGAsn_ALL(ask(getF10CFGReq_ALL(stocks.front().second, stocks.front().first)), sections);
    dumpF10Titles(d, sections);
    dumpAllParsers(d,
                   ask(getInfoTitleDataReq(0, 0, 20, stocks.front().second, stocks.front().first, "", "")));

    // The times rise through the day, and the heading of each record carries its time, so a
    // difference can be traced to a moment and a request.
    for (std::int32_t time : {91500, 93000, 103000, 113000, 140000, 150500}) {
        clock.time = time;
        const std::string when = "== market day " + std::to_string(time);
        std::vector<SinHqInfo> list;
        for (int domain : {0, 6, 11}) {
            for (int sort : {0, 1}) {
                std::int16_t total = 0;
                // The same list serves all pages of this time, as a client's would when it is
                // refreshed, so leftovers from the page before would show.
                getMultiCurrStockDataAsn(list, &total,
                                         ask(getMultiCurrStockDataReqEx(domain, 14, 0, 40, sort)));
                d.field("total", total)
                    .line(when + " page " + std::to_string(domain) + " " + std::to_string(sort));
                dumpSnapshots(d, list);
            }
        }
        // Each entry is the market digit and a six-character code, so the length divided by 7 is
        // the number of stocks: 14 entries make 98 characters.
        getCombHQAns(list, ask(getCombHQReq(codeList, static_cast<std::int32_t>(codeList.size() / 7))));
        d.line(when + " code list");
        dumpSnapshots(d, list);
        for (const auto& [m, code] : stocks) {
            CombDataRequest r;
            r.setcode = m;
            r.flags = kCombSnapshot | kCombMinutes | kCombBars | kCombTicks | kCombFinance;
            r.recNum = 40;
            r.tickWantnum = 30;
            d.line(when + " stock page " + code);
            dumpStockPage(d, getCombDataAns(1, ask(getCombDataReqEx(code, r))));
            // The refresh reuses the request with fewer parts and the other request builder;
            // market and counts stay as set for the full page.
            r.flags = kCombSnapshot | kCombTicks;
            d.line(when + " refresh " + code);
            dumpStockPage(d, getCombDataAns(1, ask(getCombDataReq(code, r))));
        }
    }
}

// Corpus, fixtures and market day follow in a fixed order, each under "==" headings, which the
// test later uses to say where a difference lies.
std::string currentOutput() {
    Dump d;
    const fs::path source(HVMB_SOURCE_DIR);
    std::vector<fs::path> corpus;
    for (const char* target :
         {"quote_f10_news", "quote_further", "quote_lists", "quote_startup", "quote_stock_page"}) {
        // The slash after the name keeps a target from also matching a folder whose name merely
        // begins the same way.
        const auto files = sortedFiles(source / "fuzz/corpus", std::string(target) + "/", "");
        corpus.insert(corpus.end(), files.begin(), files.end());
    }
    for (const auto& file : corpus) {
        d.line("== corpus " + fs::relative(file, source / "fuzz/corpus").generic_string());
        // Corpus files go in byte for byte, without the header check and unpacking that loadPacket
        // does for fixtures, so short and malformed packets reach the parsers.
        dumpAllParsers(d, readFile(file));
    }
    for (const auto& file : sortedFiles(source / "tests/quote/data", "", ".bin")) {
        const std::string name = file.stem().string();
        d.line("== fixture " + name);
        // The listing supplies only the name; loadPacket opens the file under HVMB_TEST_DATA_DIR
        // and throws if it is missing or damaged, which fails the test.
        dumpAllParsers(d, quote_test::loadPacket(name));
    }
    dumpMarketDay(d);
    return d.str();
}

TEST(ParsedOutputGolden, EveryParserGivesTheRecordedOutput) {
    const std::string golden = std::string(HVMB_TEST_DATA_DIR) + "/parsed_golden.txt.gz";
    const std::string now = currentOutput();
    // Only the presence of the variable counts, so even an empty value rewrites the record. The
    // test then goes on to read the new file back and compare it, which checks the writing too.
    if (std::getenv("HVMB_WRITE_GOLDEN")) {
        gzFile out = gzopen(golden.c_str(), "wb9");
        ASSERT_NE(out, nullptr);
        gzwrite(out, now.data(), static_cast<unsigned>(now.size()));
        gzclose(out);
    }
    std::string recorded;
    gzFile in = gzopen(golden.c_str(), "rb");
    ASSERT_NE(in, nullptr) << golden;
    char buf[65536];
    int n = 0;
    // gzread gives 0 at the end and a negative number on an error; both end the loop, and a record
    // cut short then fails the comparison.
    while ((n = gzread(in, buf, sizeof buf)) > 0) {
        recorded.append(buf, static_cast<std::size_t>(n));
    }
    gzclose(in);
    // An empty record is reported by file name here, rather than as a difference in the first
    // line.
    ASSERT_FALSE(recorded.empty()) << golden;
    if (now == recorded) {
        return;
    }
    // Name the first line that differs rather than printing megabytes.
    std::istringstream a(recorded), b(now);
    std::string la, lb;
    std::size_t lineNo = 1;
    std::string section;
    // Walks both texts while their lines agree and remembers the last heading passed. If the third
    // line is the first to differ, two lines have matched and lineNo is 3. When the differing line
    // is itself a heading, the section named is the one before it.
    while (std::getline(a, la) && std::getline(b, lb) && la == lb) {
        if (la.starts_with("==")) {
            section = la;
        }
        ++lineNo;
    }
    FAIL() << "line " << lineNo << " in " << section << "\nrecorded: " << la << "\nnow:      " << lb;
}

}  // namespace
