/*
 * Checks the records that hold a client's shareholder accounts, bank links, funds, trade options
 * and money totals. Archived records are tested in two ways: keysOf compares the names written,
 * and roundTrip sends a record through text and back, so one notices a changed key and the other a
 * lost value. The remaining tests cover what the records derive or drop: look-ups that follow each
 * addition, what a release clears and what it leaves, and defaults before and after loading.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "config/Archiving.h"
#include "config/GdInfo.h"
#include "config/JjInfo.h"
#include "config/Tradeccf.h"
#include "config/YhxxInfo.h"

namespace {

// Archives keep microseconds.
const auto kSaved = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());

// Returns the member names of the outermost record only; nested records need a call of their own.
// Comparing whole sets makes an extra key fail as well as a missing one.
template <class Record>
std::set<std::string> keysOf(const Record& record) {
    std::set<std::string> keys;
    // Held in a variable because items() only refers to the json, which has to live until the loop
    // ends.
    const nlohmann::json object = archiveOf(record).toJson();
    for (const auto& [key, value] : object["members"].items()) {
        keys.insert(key);
    }
    return keys;
}

// Wraps the record in the file header, writes it as text and parses that again, so number
// formatting is tested too. Record must offer kArchiveClass. An empty result never equals a
// record, so comparing the two also catches a failed read.
template <class Record>
std::optional<Record> roundTrip(const Record& record) {
    const nlohmann::json file{{"format", "hvmb-keyed-archive"},
                              {"version", 1},
                              {"rootKey", "root"},
                              {"root", archiveOf(record).toJson()}};
    return recordFromArchive<Record>(parseKeyedArchive(file.dump(), Record::kArchiveClass));
}

Yhxxmx link(const char* yhdm, const char* yhmc, const char* zjzh, std::int32_t nbz = 0) {
    Yhxxmx yhmx;
    yhmx.setYhdm(yhdm);
    yhmx.setYhmc(yhmc);
    yhmx.setZjzh(zjzh);
    yhmx.setNbz(nbz);
    return yhmx;
}

// The name is built from the code, which makes descriptions predictable: "B" is named "基金B".
JjdmInfo fund(const char* jjdm, std::int32_t status) {
    JjdmInfo info;
    info.setJjdm(jjdm);
    info.setJjmc(std::string("基金") + jjdm);
    info.setNjjjyzt(status);
    return info;
}

JjZhInfo fundAccount(const char* company, const char* account) {
    JjZhInfo info;
    info.setJjgsdm(company);
    info.setJjzh(account);
    return info;
}

TEST(ClientRecordsTest, RecordsWriteTheirExactKeysAndReadBack) {
    using Keys = std::set<std::string>;
    GdmxInfo gdmx;
    gdmx.setWttype(12);
    gdmx.setSpecTrade(3);
    gdmx.setBxyjygd(true);
    // Fills each text member, so the expected keys do not depend on how an unset text is written.
    for (auto setter : {&GdmxInfo::setGdmc, &GdmxInfo::setGddm, &GdmxInfo::setZjzh, &GdmxInfo::setXwdm,
                        &GdmxInfo::setMemo}) {
        (gdmx.*setter)("t");
    }
    EXPECT_EQ(keysOf(gdmx), (Keys{"GdmxInfowttype", "GdmxInfospecTrade", "GdmxInfobxyjygd", "GdmxInfogdmc",
                                  "GdmxInfogddm", "GdmxInfozjzh", "GdmxInfoxwdm", "GdmxInfomemo"}));
    GdInfo gdinfo;
    gdinfo.setGddms(std::vector<GdmxInfo>{gdmx});
    // kSaved is cut to whole seconds, so the date compares equal after the round trip whatever
    // fraction the clock had.
    gdinfo.setSavedate(kSaved);
    EXPECT_EQ(keysOf(gdinfo), (Keys{"GdInfogddms", "GdInfosavedate"}));
    EXPECT_EQ(roundTrip(gdinfo), gdinfo);

    Yhxxmx yhmx = link("01", "银行", "123", 2);
    yhmx.setYhzh("6222");
    yhmx.setNzcmmflag(1);
    yhmx.setNzrmmflag(2);
    yhmx.setNyemmflag(1);
    // Keys do not always follow the setters: setNbz writes "Yhxxmxbz" and setNyemmflag writes
    // "Yhxxmxyhyemm".
    EXPECT_EQ(keysOf(yhmx), (Keys{"Yhxxmxyhdm", "Yhxxmxyhmc", "Yhxxmxyhzh", "Yhxxmxzjzh", "Yhxxmxbz",
                                  "Yhxxmxzrmm", "Yhxxmxzcmm", "Yhxxmxyhyemm"}));
    YhxxInfo yhxx;
    yhxx.setYhmxs(std::vector<Yhxxmx>{yhmx});
    yhxx.setSavedate(kSaved);
    EXPECT_EQ(keysOf(yhxx), (Keys{"YhxxInfoyhmxs", "YhxxInfosavedate"}));
    EXPECT_EQ(roundTrip(yhxx), yhxx);

    JjZhInfo account = fundAccount("10", "J1");
    account.setJjgsmc("公司");
    account.setKhmc("张三");
    account.setZjhm("110");
    EXPECT_EQ(keysOf(account),
              (Keys{"JjZhInfojjgsdm", "JjZhInfojjgsmc", "JjZhInfojjzh", "JjZhInfokhmc", "JjZhInfozjhm"}));
    JjgsInfo company;
    company.setNjjbs(1);
    company.setJjgsdm("10");
    company.setJjgsmc("公司");
    company.setJjgsdesc("10 公司");
    EXPECT_EQ(keysOf(company),
              (Keys{"JjgsInfonjjbs", "JjgsInfojjgsdm", "JjgsInfojjgsmc", "JjgsInfojjgsdesc"}));
    JjdmInfo code = fund("000001", 1);
    code.setJjgsdm("10");
    code.setJjjyzt("认购");
    // Needs a double and enough digits in the text: near 1e12 a float moves in steps of 65536 and
    // would lose the half.
    code.setZgshfe(1e12 + 0.5);
    code.setJjjz(1.234f);
    // Amounts that were not set here, such as zdcyfe and grzdsgje, are written as well.
    EXPECT_EQ(keysOf(code), (Keys{"JjdmInfozdcyfe", "JjdmInfozgshfe", "JjdmInfojjjz", "JjdmInfogrzdsgje",
                                  "JjdmInfofrzdsgje", "JjdmInfonjjjyzt", "JjdmInfonjjbs", "JjdmInfojjgsdm",
                                  "JjdmInfojjdm", "JjdmInfojjmc", "JjdmInfojjjyzt"}));
    JjInfo jjinfo;
    jjinfo.addJjgs(company);
    jjinfo.addJjzh(account);
    jjinfo.addJjdm(code);
    jjinfo.setSavedate(kSaved);
    EXPECT_EQ(keysOf(jjinfo), (Keys{"JjInfojjgsinfo", "JjInfojjzhinfo", "JjInfojjdminfo", "JjInfosavedate"}));
    const std::optional<JjInfo> decoded = roundTrip(jjinfo);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->jjdminfo(), jjinfo.jjdminfo());
    EXPECT_EQ(decoded->jjzhinfo(), jjinfo.jjzhinfo());
    EXPECT_EQ(decoded->jjgsinfo(), jjinfo.jjgsinfo());
    // The look-ups are not archived.
    EXPECT_EQ(decoded->njjnum(), 0);
    // The fund is back in jjdminfo, yet the look-up by code does not find it: a record fresh from
    // an archive answers through its lists only.
    EXPECT_EQ(decoded->GetJjdmInfo("000001"), nullptr);
}

TEST(ClientRecordsTest, BankLinksAreFoundByNameWithTwoBlanksAndByFirstFundAccount) {
    YhxxInfo info;
    EXPECT_EQ(info.GetYhmxFromzjzh("1"), nullptr);
    info.setYhmxs(
        std::vector<Yhxxmx>{link("01", "工行", "A"), link("02", "建行", "A"), link("03", "中行", "B")});
    // The search text is the bank code, two blanks and the name, and has to match exactly.
    EXPECT_EQ(info.GetYhmxFromYhmc("01 工行"), nullptr);
    ASSERT_NE(info.GetYhmxFromYhmc("01  工行"), nullptr);
    EXPECT_EQ(info.GetYhmxFromYhmc("01  工行")->yhdm(), "01");
    EXPECT_EQ(info.GetYhmxFromzjzh("A")->yhdm(), "01");
    EXPECT_EQ(info.GetYhmxFromzjzh("C"), nullptr);

    info.setBqueryyhflag(true);
    info.setSavedate(kSaved);
    // Drops the links and their date but leaves bqueryyhflag set, so that flag does not tell
    // whether links are present.
    info.releaseyhmxs();
    EXPECT_FALSE(info.yhmxs());
    EXPECT_FALSE(info.savedate());
    EXPECT_TRUE(info.bqueryyhflag());

    const std::pair<std::int32_t, const char*> currencies[] = {
        {0, "人民币"}, {1, "美元"}, {2, "港币"}, {3, "人民币"}, {-1, "人民币"}};
    for (const auto& [bz, text] : currencies) {
        EXPECT_EQ(link("", "", "", bz).GetBzStr(), text) << bz;
    }
}

TEST(ClientRecordsTest, FundInformationKeepsItsLookupsInStep) {
    JjInfo info;
    // Both accounts of company "10" stay in the list, while the look-up by company returns the one
    // added last.
    info.addJjzh(fundAccount("10", "first"));
    info.addJjzh(fundAccount("10", "second"));
    // Status 0 puts a fund into jjsgdminfo and status 1 into jjrgdminfo. A and D give a count of
    // 2, B gives 1, and C with status 2 counts only in the total of 4.
    info.addJjdm(fund("A", 0));
    info.addJjdm(fund("B", 1));
    info.addJjdm(fund("C", 2));
    info.addJjdm(fund("D", 0));

    EXPECT_EQ(info.jjzhinfo()->size(), 2u);
    EXPECT_EQ(info.GetJjzhInfo("10")->jjzh(), "second");
    EXPECT_EQ(info.njjnum(), 4);
    EXPECT_EQ(info.nksgjjnum(), 2);
    EXPECT_EQ(info.nkrgjjnum(), 1);
    ASSERT_TRUE(info.jjsgdminfo());
    ASSERT_EQ(info.jjsgdminfo()->size(), 2u);
    EXPECT_EQ((*info.jjsgdminfo())[1]->jjdm(), "D");
    EXPECT_EQ((*info.jjrgdminfo())[0]->jjdm(), "B");
    EXPECT_EQ(info.GetJJDescribe("B"), "B 基金B");
    // An unknown code is handed back as its own description.
    EXPECT_EQ(info.GetJJDescribe("Z"), "Z");
    EXPECT_EQ(fund("A", 0).GetJjDescribe(), "A 基金A()");

    // A copy refers to its own entries.
    const JjInfo copy = info;
    // Compares addresses: pointers copied as they stand would lead into the list of info, which is
    // released below.
    EXPECT_EQ(copy.GetJjdmInfo("C"), &(*copy.jjdminfo())[2]);

    info.setBqueryjjzhflag(true);
    info.setStrjjzhztbz("x");
    // Clears lists, counts, look-ups and strjjzhztbz together, so no look-up is left referring to
    // a removed entry. The query flag survives.
    info.releasejjinfos();
    EXPECT_EQ(info.njjnum(), 0);
    EXPECT_EQ(info.nksgjjnum(), 0);
    EXPECT_EQ(info.nkrgjjnum(), 0);
    EXPECT_FALSE(info.jjdminfo());
    EXPECT_FALSE(info.jjzhinfo());
    EXPECT_FALSE(info.jjgsinfo());
    EXPECT_FALSE(info.jjsgdminfo());
    EXPECT_FALSE(info.jjrgdminfo());
    EXPECT_FALSE(info.hasJjdmdict());
    EXPECT_FALSE(info.hasJjzhdict());
    EXPECT_FALSE(info.strjjzhztbz());
    EXPECT_TRUE(info.bqueryjjzhflag());
}

TEST(ClientRecordsTest, TradeOptionsBeforeAndAfterLoading) {
    Tradeccf options;
    // Before loading there are no code lists: the company questions answer false and the type is
    // -1, while nLSWTJGTS already has its default.
    EXPECT_FALSE(options.Islcgsdm("88"));
    EXPECT_FALSE(options.IsExceptLcgsdm("88"));
    EXPECT_EQ(options.GetGsType("99"), -1);
    EXPECT_EQ(options.nLSWTJGTS(), 31);
    EXPECT_TRUE(options.m_bjjzndtex());

    options.setBweaktip(true);
    options.setNszgzdw(5);
    options.setLcgsdm(std::vector<std::string>{"77"});
    // Loading overwrites some values and spares others: bweaktip goes back to false and the list
    // with "77" is replaced, but nszgzdw keeps the 5 set before.
    options.loadTradeccf();
    EXPECT_FALSE(options.bweaktip());
    EXPECT_EQ(options.nszgzdw(), 5);
    EXPECT_TRUE(options.Islcgsdm("88"));
    EXPECT_TRUE(options.Islcgsdm("98"));
    EXPECT_FALSE(options.Islcgsdm("77"));
    // Company codes are compared whole, so "8" does not match "88".
    EXPECT_FALSE(options.Islcgsdm("8"));
    EXPECT_TRUE(options.IsExceptLcgsdm("88"));
    EXPECT_FALSE(options.IsExceptLcgsdm("98"));
    EXPECT_EQ(options.GetGsType("99"), 1);
    EXPECT_EQ(options.GetGsType("98"), 0);
    EXPECT_EQ(options.GetGsType("97"), -1);

    const std::pair<const char*, bool> codes[] = {
        {"090001", true}, {"104001", true}, {"107999", true},  {"103001", false},
        {"1", false},     {"", false},      {"600000", false},
    };
    for (const auto& [code, expected] : codes) {
        EXPECT_EQ(options.IsZyckgpdm(code), expected) << code;
    }
    // These entries are prefixes, unlike the company codes: "600000" begins with "6000", while
    // "600" is shorter than the entry and cannot match.
    options.setZyckgpdms(std::vector<std::string>{"6000"});
    EXPECT_TRUE(options.IsZyckgpdm("600000"));
    EXPECT_FALSE(options.IsZyckgpdm("600"));
}

TEST(ClientRecordsTest, MoneyTotalsIgnoreACurrencyOutsideTheThreeSlots) {
    ZjgfInfoClass holder;
    EXPECT_EQ(holder.stzjgf(), st_zjgfinfo{});
    // Sixteen totals of three doubles each without padding. Adding a member to the struct stops
    // the build here.
    static_assert(sizeof(st_zjgfinfo) == 16 * 3 * sizeof(double));

    st_zjgfinfo totals;
    totals.zzc.set(2, 10.0);
    totals.zzc.add(2, 5.0);
    // Writes outside 0 to 2 are dropped and reads there give 0.0. An unchecked index 3 would land
    // beyond the three slots of zzc.
    for (std::int32_t bz : {3, -1, 1000}) {
        totals.zzc.set(bz, 99.0);
        totals.zzc.add(bz, 99.0);
        EXPECT_EQ(totals.zzc[bz], 0.0);
    }
    EXPECT_EQ(totals.zzc[0], 0.0);
    EXPECT_EQ(totals.zzc[1], 0.0);
    // 10 set plus 5 added; the 99 written outside the slots has not leaked in.
    EXPECT_EQ(totals.zzc[2], 15.0);
    EXPECT_EQ(totals.lastzsz[2], 0.0);

    holder.setStzjgf(totals);
    // The holder has its own copy, so changing totals afterwards does not reach it.
    totals.zzc.set(2, 0.0);
    EXPECT_EQ(holder.stzjgf().zzc[2], 15.0);
}

}  // namespace
