// The session replies fill the client state: login, relogin, shareholders, the session id, query
// pages, bank links and the position summaries.

#include "trade/TradeReplies.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FakeTransport.h"
#include "ReplyBuilder.h"
#include "config/ClientInfo.h"
#include "config/localCache.h"
#include "runtime/Diagnostics.h"
#include "trade/ETradeComm.h"
#include "trade/TradeBodyCodec.h"

namespace {

// A successful reply table: the columns by field id, then the rows.
std::string table(const std::vector<int>& ids, const std::vector<std::vector<std::string>>& rows) {
    // The first line gives the status 0 and the row count. table({1248}, {{"tok-2"}}) yields
    // "0|1|", then "F1248|t1248|0|F0|-|0|", then "tok-2|", each ending in CR LF.
    std::string text = "0|" + std::to_string(rows.size()) + "|\r\n";
    for (const int id : ids)
        text += "F" + std::to_string(id) + "|t" + std::to_string(id) + "|0|";
    // An F0 column closes the header line, as in the other reply tables of these tests.
    text += "F0|-|0|\r\n";
    for (const auto& row : rows) {
        for (const auto& cell : row)
            text += cell + "|";
        text += "\r\n";
    }
    return text;
}

// Parses the text directly, without a connection or cipher. The session id is not part of the
// table, so it is set on the result by hand.
ParseRecv reply(const std::vector<int>& ids, const std::vector<std::vector<std::string>>& rows,
                std::uint64_t session = 0) {
    ParseRecv r = parsePlain(table(ids, rows));
    r.sessionID = session;
    return r;
}

class Replies : public ::testing::Test {
public:
    // The handlers reach the client state and the connection through pointers, which have to be
    // set before a reply is handled. Alerts are collected instead of shown, and each one is
    // answered with 1.
    void SetUp() override {
        des3_set_key_from_phrase("replies phrase");
        handlers.clientinfos = &info;
        handlers.g_TradeComm = &comm;
        handlers.showAlert = [this](const std::string& text) {
            alerts.push_back(text);
            return 1;
        };
    }

    // The order of declaration matters: comm needs transport, and handlers needs input and dates,
    // so these must be constructed first.
    InputSave input;
    DateSave dates;
    ClientInfo info;
    FakeTransport transport;
    ETradeComm comm{transport, false};
    TradeReplies handlers{input, dates};
    std::vector<std::string> alerts;
};

// The order of these ids is the order of the cells in loginRow; a change in one needs the same
// change in the other.
const std::vector<int> kLoginIds = {122, 120, 0,   1212, 110,  220, 221, 443,
                                    411, 500, 281, 580,  1248, 121, 214, 125};

// Builds the 16 cells for kLoginIds. The two accounts and two of the flags vary; the rest is
// fixed, so the checks can name the expected values, such as branch 0123 and token tok-9.
std::vector<std::string> loginRow(std::string f120, std::string f0, std::string f411 = "0",
                                  std::string f580 = "0") {
    return {"张三", f120, f0, "0123", "32", "3", "普通", "1", f411, "0", "1", f580, "tok-9", "J01", "1", "9"};
}

TEST_F(Replies, LoginTable) {
    // A case gives the broker and the rows, and its function checks the state after the reply. The
    // broker matters because it decides whose branch is kept.
    struct Case {
        const char* name;
        std::int16_t broker;
        std::vector<std::vector<std::string>> rows;
        std::function<void(const Replies&)> check;
    };
    const Case cases[] = {
        {"one row: no further accounts",
         45,
         {loginRow("880012", "")},
         [](const Replies& t) {
             EXPECT_EQ(t.info.m_zjzh(), "880012");
             // The first row names the account logged in with. Further rows fill the list of other
             // accounts, so a single row leaves the list unset, not empty.
             EXPECT_FALSE(t.info.m_realzjzh().has_value());
             EXPECT_EQ(t.info.m_nRealZjzhNum(), 0);
             EXPECT_EQ(t.info.m_username(), "张三");
             EXPECT_EQ(t.input.wtfs, "32");
             EXPECT_EQ(t.info.m_strRuvWtfs(), "32");
             EXPECT_EQ(t.info.m_nKhqx(), 3);
             EXPECT_TRUE(t.info.m_bgtbs());
             EXPECT_TRUE(t.info.m_bgpflag());
             EXPECT_TRUE(t.info.m_bxyjyflag());
             EXPECT_EQ(t.info.m_jjzjzh(), "J01");
             EXPECT_TRUE(t.info.m_bGetMaxBuy());
             EXPECT_EQ(t.info.m_nZhlb(), 9);
             EXPECT_EQ(t.input.GetReloginSessionString(), "tok-9");
             // Broker 45 keeps the login panel's branch.
             EXPECT_EQ(t.input.branchId, "panel");
             // Still the 4 set before the call: neither the text nor the number of the branch is
             // taken from the reply here.
             EXPECT_EQ(t.input.ruvbranchid, 4);
         }},
        {"three rows, the last without any account",
         7,
         {loginRow("880012", ""), {"", "880013"}, {"", "", ""}},
         [](const Replies& t) {
             ASSERT_TRUE(t.info.m_realzjzh().has_value());
             // The second row adds its account. The third has neither F120 nor F0 and is skipped,
             // so the count is 1 and not 2.
             EXPECT_EQ(*t.info.m_realzjzh(), std::vector<std::string>{"880013"});
             EXPECT_EQ(t.info.m_nRealZjzhNum(), 1);
             // This broker takes the branch from the reply. The text keeps its leading zero, 0123,
             // while the number becomes 123.
             EXPECT_EQ(t.input.branchId, "0123");
             EXPECT_EQ(t.input.ruvbranchid, 123);
             EXPECT_EQ(t.info.m_RuvRealBranchID(), 123);
         }},
        {"F0 stands in for an empty F120",
         45,
         {loginRow("", "F0-ACC"), {"", "", "F0-2"}},
         [](const Replies& t) {
             EXPECT_EQ(t.info.m_zjzh(), "F0-ACC");
             EXPECT_EQ(*t.info.m_realzjzh(), std::vector<std::string>{"F0-2"});
         }},
        {"neither F120 nor F0", 45, {{"张三"}}, [](const Replies& t) { EXPECT_EQ(t.info.m_zjzh(), ""); }},
        {"flags of a futures-style account turn trading off",
         45,
         {loginRow("880012", "", "1", "1")},
         [](const Replies& t) {
             // Both flag cells are "1" here. The one-row case, with both at "0", has the stock and
             // credit flags on, so their change comes from these cells.
             EXPECT_FALSE(t.info.m_bKfsjjflag());
             EXPECT_FALSE(t.info.m_bgpflag());
             EXPECT_FALSE(t.info.m_bxyjyflag());
             EXPECT_TRUE(t.info.m_blcflag());
         }},
        {"a branch without digits",
         53,
         {{"张三", "880012", "", "abc", "32"}},
         [](const Replies& t) {
             // The text is taken as it stands, and the number falls back to 0 instead of failing.
             // The row ends after five cells, so reading the later fields must cope with missing
             // ones.
             EXPECT_EQ(t.input.branchId, "abc");
             EXPECT_EQ(t.input.ruvbranchid, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The client state starts afresh, so an account list from one case cannot satisfy the
        // next. The broker has to be set after this, because the assignment would wipe it.
        info = ClientInfo();
        info.setM_nQsbs(c.broker);
        info.setM_blcflag(false);
        // Known values from before the login, which show whether the reply replaced the branch or
        // left it alone.
        input.branchId = "panel";
        input.ruvbranchid = 4;
        // Both flags are cleared, so finding them set afterwards proves that this reply did it,
        // for the handlers and for the connection.
        handlers.tradeLoginFlag = false;
        comm.tradeLoginFlag = false;
        ParseRecv r = reply(kLoginIds, c.rows, 0x77);
        ASSERT_TRUE(handlers.getKHJYInfo(&r));
        EXPECT_TRUE(handlers.tradeLoginFlag);
        EXPECT_TRUE(comm.tradeLoginFlag);
        EXPECT_EQ(input.sessionID(), 0x77u);
        c.check(*this);
    }
}

TEST_F(Replies, FailedOrMissingLoginReply) {
    handlers.tradeLoginFlag = true;
    comm.tradeLoginFlag = true;
    EXPECT_FALSE(handlers.getKHJYInfo(nullptr));
    // No reply at all says nothing about the login, so the flag stays as it was.
    EXPECT_TRUE(handlers.tradeLoginFlag);
    ParseRecv refused = parsePlain("F|1002|交易密码错误|");
    refused.sessionID = 5;
    EXPECT_FALSE(handlers.getKHJYInfo(&refused));
    // A refusal ends the login for the handlers but leaves the connection's own flag as it was.
    // The id 5 carried by the refused reply must not become the session.
    EXPECT_FALSE(handlers.tradeLoginFlag);
    EXPECT_TRUE(comm.tradeLoginFlag);
    EXPECT_EQ(input.sessionID(), 0u);
}

TEST_F(Replies, LoginFundAccountEntersCacheNamesOnlyThroughTheSafeNameRule) {
    auto cache = std::make_shared<localCache>();
    // The account of the login reply becomes part of a cache file name, so the cache has to be in
    // place before the reply is handled.
    info.setCaches(cache);
    info.setM_nQsbs(45);
    // The account contains dots and slashes, which would change the folder if they went into the
    // path unaltered.
    ParseRecv r = reply(kLoginIds, {loginRow("../../etc/x", "")});
    ASSERT_TRUE(handlers.getKHJYInfo(&r));
    ASSERT_TRUE(cache->gddmcachefile().has_value());
    const std::string path = *cache->gddmcachefile();
    EXPECT_EQ(path.find(".."), std::string::npos) << path;
    // The name is the broker number 45 followed by the account, with '.' written as %2E and '/' as
    // %2F. Letters stay readable.
    EXPECT_NE(path.find("45%2E%2E%2F%2E%2E%2Fetc%2Fx"), std::string::npos) << path;
}

TEST_F(Replies, SessionIdIgnoreRules) {
    // A zero id does not erase the one held, and an equal id is not passed on. The last case lies
    // above 32 bits, so a narrower type on the way would lose it.
    const struct {
        std::uint64_t held;
        std::uint64_t given;
        std::uint64_t expected;
        bool reachesConnection;
    } cases[] = {{0, 0, 0, false},
                 {9, 0, 9, false},
                 {9, 9, 9, false},
                 {9, 10, 10, true},
                 {0, 1ULL << 40, 1ULL << 40, true}};
    for (const auto& c : cases) {
        input.setSessionID(c.held);
        // A value that no case uses: finding it again shows that the connection was not told.
        comm.sessionID = 4242;
        handlers.SetSessionID(c.given);
        EXPECT_EQ(input.sessionID(), c.expected);
        EXPECT_EQ(comm.sessionID, c.reachesConnection ? c.given : 4242u);
    }
}

TEST_F(Replies, ReloginOutcomes) {
    // Used twice below, so that the difference between the two outcomes comes from the
    // connection's flags and not from the reply.
    ParseRecv ok = reply({1248}, {{"tok-2"}}, 0x99);
    // No notice pending: no alert and the session id is not passed a second time.
    comm.bneedreloginflag = true;
    ASSERT_TRUE(handlers.getReloginInfo(&ok));
    EXPECT_TRUE(alerts.empty());
    // The reply carries 0x99, but without a pending notice this handler does not store it. The
    // relogin token is taken in both cases.
    EXPECT_EQ(input.sessionID(), 0u);
    EXPECT_FALSE(comm.bneedreloginflag);
    EXPECT_TRUE(comm.tradeLoginFlag);
    EXPECT_EQ(input.GetReloginSessionString(), "tok-2");
    // Started by the user: the notice and the session id.
    comm.btipreloginflag = true;
    ASSERT_TRUE(handlers.getReloginInfo(&ok));
    EXPECT_EQ(alerts, std::vector<std::string>{"交易断线重连成功,请继续操作！"});
    EXPECT_EQ(input.sessionID(), 0x99u);
    // The notice is used up by the success, so the next relogin is silent again unless the flag is
    // set anew.
    EXPECT_FALSE(comm.btipreloginflag);
    // A failure owes a relogin.
    ParseRecv failed = parsePlain("F|1003|重登录凭证无效|");
    comm.btipreloginflag = true;
    EXPECT_FALSE(handlers.getReloginInfo(&failed));
    EXPECT_EQ(alerts.back(), "交易断线重连后登录失败!");
    // The debt is recorded on the connection, where the success above had cleared it, so that the
    // relogin is tried again.
    EXPECT_TRUE(comm.bneedreloginflag);
    EXPECT_FALSE(handlers.getReloginInfo(nullptr));
}

// Gives the order of the cells in the shareholder rows. A row may end early, as in the test of the
// index, which fills just the first four.
const std::vector<int> kShareholderIds = {123, 124, 125, 121, 173, 116, 1217};

TEST_F(Replies, ShareholderRows) {
    // The same three rows for two brokers: for 32 the row marked 信用 is dropped, for 33 it is kept.
    // In neither case does a kept row carry the credit flag.
    const struct {
        std::int16_t broker;
        std::vector<std::string> kept;
        bool creditFlag;
    } cases[] = {{32, {"0100000001", "A100000001"}, false},
                 {33, {"0100000001", "A100000001", "0600000001"}, false}};
    for (const auto& c : cases) {
        info = ClientInfo();
        info.setM_nQsbs(c.broker);
        // The position of an account in this list is what m_nrealIndex refers to, so it must be
        // filled before the reply is handled.
        info.setM_realzjzh(std::vector<std::string>{"880012", "880013"});
        ParseRecv r = reply(kShareholderIds, {{"0100000001", "张三", "0", "880013", "077011", "0", ""},
                                              {"A100000001", "张三", "1", "0", "12345", "0", ""},
                                              {"0600000001", "张三", "0", "880012", "077011", "0", "信用"}});
        ASSERT_TRUE(handlers.getGDCXInfo(&r));
        const auto& list = info.gdinfos().gddms();
        // An ASSERT, because the list is dereferenced right after it.
        ASSERT_TRUE(list.has_value());
        std::vector<std::string> kept;
        for (const auto& g : *list) {
            kept.push_back(g.gddm().value_or(""));
            EXPECT_EQ(g.bxyjygd(), c.creditFlag);
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ((*list)[0].zjzh(), "880013");
        EXPECT_EQ((*list)[1].zjzh(), "");  // "0" means none
        EXPECT_EQ((*list)[1].xwdm(), "12345");
        EXPECT_EQ(info.m_nrealIndex(), 0);  // the last kept row: no account, or the first one
        // The selected shareholder comes from the first row, while the index above follows the
        // last kept one.
        EXPECT_EQ(input.gddm, "0100000001");
        EXPECT_EQ(input.accoutType, 0);
        EXPECT_NE(info.gdinfos().MainGd(GdMarket::SHA, false), nullptr);
    }
    // A successful reply without rows keeps the list.
    ParseRecv empty = parsePlain(table(kShareholderIds, {}));
    ASSERT_TRUE(handlers.getGDCXInfo(&empty));
    // Three entries are what the last case, broker 33, left behind; an empty reply must not clear
    // them.
    EXPECT_EQ(info.gdinfos().gddms()->size(), 3u);
    ParseRecv failed = parsePlain("F|1|x|");
    EXPECT_FALSE(handlers.getGDCXInfo(&failed));
    EXPECT_FALSE(handlers.getGDCXInfo(nullptr));
}

TEST_F(Replies, ShareholderIndexFollowsTheLastKeptRow) {
    // 880013 is the second entry, at position 1. The last row names it, so the result is 1
    // although the first row names the account at position 0.
    info.setM_realzjzh(std::vector<std::string>{"880012", "880013"});
    ParseRecv r =
        reply(kShareholderIds, {{"0100000001", "", "0", "880012"}, {"A100000001", "", "1", "880013"}});
    ASSERT_TRUE(handlers.getGDCXInfo(&r));
    EXPECT_EQ(info.m_nrealIndex(), 1);
}

TEST_F(Replies, PagingTotalAndPosition) {
    std::vector<std::vector<std::string>> rows;
    // Row i carries the position P(i + 1), and each row repeats the total 1250. The reader returns
    // the position of the last row, P300, from which the next page can be requested.
    for (int i = 0; i < 300; ++i)
        rows.push_back({"c" + std::to_string(i), "P" + std::to_string(i + 1), "1250"});
    ParseRecv r = reply({140, 1286, 1289}, rows);
    std::vector<DisplayRow> list;
    std::int32_t total = 0;
    bool success = false;
    EXPECT_EQ(handlers.getCXInfo(&r, list, 6, &total, &success), "P300");
    EXPECT_TRUE(success);
    // The total is that of the whole query, from field 1289, and so is larger than the 300 rows on
    // this page.
    EXPECT_EQ(total, 1250);
    EXPECT_EQ(list.size(), 300u);
    EXPECT_EQ(std::get<std::string>(list[0][0]), "c0");
    // A row count above the raw rows stops at the last raw row.
    r.nrownum = 400;
    // Emptied first, so that the 300 below are the rows of this call alone.
    list.clear();
    handlers.getCXInfo(&r, list, 6, &total, &success);
    EXPECT_EQ(list.size(), 300u);
}

// What the row reader writes to the debug channel while it reads pages.
std::vector<std::string>& debugLines() {
    // A function with a static inside, because the sink is a lambda without captures and needs a
    // place to write that it can reach by name.
    static std::vector<std::string> lines;
    return lines;
}

// The page's line goes to the log file, not to the terminal.
TEST_F(Replies, APageLogsOneLineOfCountsAndNoCell) {
    // mkdtemp writes the folder's name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/replies-log-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/RuviVEDA.log";
    set_log_file_path(path.c_str());
    debugLines().clear();
    // The previous sink is kept, because it is shared by the whole process and has to be put back
    // for the tests that follow.
    const DebugSink before = set_debug_sink([](const char* text) { debugLines().emplace_back(text); });
    // Fund account, shareholder code, code, name, balance, memo: every cell may be private.
    const std::vector<std::vector<std::string>> rows = {
        {"880012", "0100000001", "000001", "张三", "98765.43", "a\\sb"},
        {"880013", "A100000001", "600000", "李四", "12345.67", "c\\sd"}};
    // Four queries, which together must leave four lines in the log.
    for (const int query : {6, 10, 12, 60}) {
        ParseRecv r = reply({121, 123, 140, 124, 300, 1217}, rows);
        std::vector<DisplayRow> list;
        std::int32_t total = 0;
        bool success = false;
        handlers.getCXInfo(&r, list, query, &total, &success);
    }
    // Restored before the first check on the output, so a failing assertion cannot leave the
    // recording sink in place.
    set_debug_sink(before);
    set_log_file_path("");
    EXPECT_EQ(debugLines(), std::vector<std::string>{});
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // The folder is removed before the assertions, since a failing ASSERT would return from the
    // test and leave it behind.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(lines.size(), 4u);
    // Both counts are given, the rows that the reply holds and the rows that were read, so a
    // difference would show in the log.
    EXPECT_EQ(lines[0], "query 6 page: 2 rows of 6 columns, 2 read");
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("2 rows"), std::string::npos) << line;
        for (const auto& row : rows) {
            for (const std::string& cell : row) {
                // Compares each cell of both rows with each line: an account, name or amount must
                // not get into the log through any of the queries.
                EXPECT_EQ(line.find(cell), std::string::npos) << line;
            }
        }
    }
}

// An order list's row: one cell per visible column, then market, side and account type, then the
// colour, whatever the reply's hidden columns and however short its raw row.
TEST_F(Replies, AnOrderRowKeepsItsHiddenCellsBehindEveryVisibleColumn) {
    // The texts are the expected strings of a row: the visible cells, then fields 100, 130 and 125
    // in that order. In the first case the raw cells 1, 2, 0 for 100, 125, 130 therefore come out
    // as 1, 0, 2.
    struct Case {
        const char* name;
        std::vector<int> ids;
        std::vector<std::string> raw;
        std::vector<std::string> texts;
    } cases[] = {
        {"hidden cells last",
         {150, 146, 140, 100, 125, 130},
         {"12:46:48", "W1", "600000", "1", "2", "0"},
         {"12:46:48", "W1", "600000", "1", "0", "2"}},
        {"account type first",
         {125, 150, 146, 100, 130},
         {"2", "12:46:48", "W1", "1", "0"},
         {"12:46:48", "W1", "1", "0", "2"}},
        {"no account type",
         {150, 146, 100, 130},
         {"12:46:48", "W1", "1", "0"},
         {"12:46:48", "W1", "1", "0", ""}},
        {"short row", {150, 146, 140, 100, 125, 130}, {"12:46:48", "W1"}, {"12:46:48", "W1", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParseRecv r = reply(c.ids, {c.raw});
        std::vector<DisplayRow> list;
        std::int32_t total = 0;
        bool success = false;
        handlers.getCXInfo(&r, list, 7, &total, &success);
        // An ASSERT, since the loop below reads list[0].
        ASSERT_EQ(list.size(), 1u);
        std::vector<std::string> texts;
        for (const auto& item : list[0]) {
            // Collects the text items and passes over the colour, which is an item of another type
            // and is checked separately.
            if (const auto* text = std::get_if<std::string>(&item)) {
                texts.push_back(*text);
            }
        }
        EXPECT_EQ(texts, c.texts);
        // The colour has to be last even where cells are missing, because the hidden cells are
        // found by counting from the end of the row.
        EXPECT_TRUE(std::holds_alternative<CellColor>(list[0].back()));
    }
}

TEST_F(Replies, CellRulesOfThePages) {
    ParseRecv r = reply({132, 1217, 140}, {{"2", "a\\sb\\Sc\\td", "x"}, {"7", "", "y"}});
    // Read beforehand, because the reader may widen the column in the reply itself when a name
    // such as 港币 takes the place of the code 2.
    const std::int32_t before = r.sFieldColstr[0].maxwidth;
    std::vector<DisplayRow> list;
    std::int32_t total = 0;
    bool success = false;
    handlers.getCXInfo(&r, list, 12, &total, &success);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(std::get<std::string>(list[0][0]), "港币");
    // Both \s and \S become a blank, while another sequence such as \t stays as the two characters
    // it was.
    EXPECT_EQ(std::get<std::string>(list[0][1]), "a b c\\td");
    // 7 is not a known currency code and falls back to 人民币.
    EXPECT_EQ(std::get<std::string>(list[1][0]), "人民币");
    EXPECT_GE(r.sFieldColstr[0].maxwidth, before);
}

TEST_F(Replies, FundStatementCurrencyFilter) {
    // The currency sits in the fifth cell.
    const std::vector<std::vector<std::string>> rows = {{"20260101", "", "期初", "100.00", "0"},
                                                        {"20260101", "", "期初", "5.00", "1"}};
    // Filter 3 shows both rows, 1 and 0 just the row with that code. A row filtered out stays in
    // the list with blank cells, so the list still has two entries and keeps its positions.
    const struct {
        std::int32_t filter;
        std::vector<std::string> firstCells;
    } cases[] = {{3, {"20260101", "20260101"}}, {1, {"", "20260101"}}, {0, {"20260101", ""}}};
    for (const auto& c : cases) {
        // The filter is read from the shared dates object while the page is handled, so it must be
        // set before the call.
        dates.nzjlsBZ = c.filter;
        ParseRecv r = reply({142, 140, 149, 1107, 132}, rows);
        std::vector<DisplayRow> list;
        std::int32_t total = 0;
        bool success = false;
        handlers.getCXInfo(&r, list, 60, &total, &success);
        ASSERT_EQ(list.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(std::get<std::string>(list[i][0]), c.firstCells[i]) << c.filter;
            // The raw currency code, not its name.
            EXPECT_EQ(std::get<std::string>(list[i][4]), c.firstCells[i].empty() ? "" : rows[i][4]);
        }
    }
}

TEST_F(Replies, OneRefusalAlertAtATime) {
    ParseRecv refused = parsePlain("F|2101|委托不存在或不可撤|");
    std::vector<DisplayRow> list;
    std::int32_t total = 0;
    bool success = true;
    // The alert stays open while another refusal arrives.
    handlers.showAlert = [&](const std::string& text) {
        alerts.push_back(text);
        // Limits the nesting to the first alert. The inner call reports its failure through -2 but
        // must not open another alert.
        if (alerts.size() == 1) {
            std::int32_t inner = 0;
            bool innerSuccess = true;
            handlers.getCXInfo(&refused, list, 12, &inner, &innerSuccess);
            EXPECT_EQ(inner, -2);
        }
        return 1;
    };
    EXPECT_EQ(handlers.getCXInfo(&refused, list, 12, &total, &success), "");
    EXPECT_EQ(total, -2);
    EXPECT_FALSE(success);
    // One entry, although two refusals were handled. The text joins the server's code and message
    // with a comma.
    EXPECT_EQ(alerts, std::vector<std::string>{"错误信息:2101,委托不存在或不可撤"});
    // With the first alert closed, the next refusal is shown again, so the block must be lifted
    // when the alert returns.
    handlers.getCXInfo(&refused, list, 12, &total, &success);
    EXPECT_EQ(alerts.size(), 2u);
    // A reply marked as not to be reported raises no alert, even though none is open.
    refused.btipflag = false;
    handlers.getCXInfo(&refused, list, 12, &total, &success);
    EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(Replies, FundBalancePageSetsTheShownTotals) {
    ParseRecv r =
        reply({132, 300, 301, 302, 161, 280}, {{"0", "1000.00", "800.00", "700.00", "100.00", "0"}});
    std::vector<DisplayRow> list;
    std::int32_t total = 0;
    bool success = false;
    handlers.getCXInfo(&r, list, 10, &total, &success);
    ASSERT_EQ(list.size(), 1u);
    // The currency cell is "0", so the amounts go to index 0. They enter the totals for display,
    // and the raw set stays at 0.
    EXPECT_EQ(info.stzjgf().ye[0], 1000.0);
    EXPECT_EQ(info.stzjgf().keyong[0], 800.0);
    EXPECT_EQ(info.strawzjgf().ye[0], 0.0);
}

// The cells used below include the fund account first, the shareholder and security codes, the
// seat fourth, the quantity fifth, then profit, market value and the row type last.
const std::vector<int> kPositionIds = {121, 123, 140, 173, 201, 204, 205, 213};

TEST_F(Replies, PositionSumsAddUpEveryPageOfARefresh) {
    info.setM_zjzh(std::string("880012"));
    // Makes C900 known as a Shanghai B shareholder. The currency of a position is found through
    // this entry, since the rows carry none.
    GdInfo gd;
    GdmxInfo b;
    b.setGddm(std::string("C900"));
    b.setWttype(3);  // Shanghai B: USD
    gd.setGddms(std::vector<GdmxInfo>{b});
    info.setGdinfos(gd);
    // A blank or "－" in the account cell counts as the customer's own, whereas 880013 is another
    // account. Its 5000 must not appear in any sum.
    ParseRecv first = reply(kPositionIds, {{"880012", "A100", "600000", "", "100", "50", "1000", "0"},
                                           {"－", "A100", "600001", "", "100", "10", "1000", "10"},
                                           {"880013", "A100", "600002", "", "100", "10", "5000", "0"}});
    ParseRecv second = reply(kPositionIds, {{"", "C900", "900901", "", "100", "1", "300", "0"},
                                            {"880012", "A100", "000001", "", "100", "5", "400", "0"}});
    handlers.GetGfcxInfo(&first);
    // The false marks a further page of the same refresh, so its rows are added to the sums of the
    // first page instead of starting new ones.
    handlers.GetGfcxInfo(&second, false);
    const st_zjgfinfo t = info.strawzjgf();
    // 1000 + 1000 from the first page and 400 from the second; the 300 of the B share go to index
    // 1. The profit is 50 + 10 + 5 = 65.
    EXPECT_EQ(t.zsz[0], 2400.0);
    EXPECT_EQ(t.fdyk[0], 65.0);
    EXPECT_EQ(t.zsz[1], 300.0);
    EXPECT_EQ(t.zzc[0], 400.0);  // 1000 - 1000 (row type 10) + 400
    EXPECT_EQ(t.lastzsz[0], 400.0);
    EXPECT_EQ(t.zzc[1], 300.0);
    // A new refresh replaces the positions part of the total assets.
    ParseRecv only = reply(kPositionIds, {{"880012", "A100", "600000", "", "100", "0", "700", "0"}});
    // Without the second argument a new refresh begins: the 400 and 300 counted before are taken
    // out and just the 700 counts.
    handlers.GetGfcxInfo(&only);
    EXPECT_EQ(info.strawzjgf().zzc[0], 700.0);
    EXPECT_EQ(info.strawzjgf().zzc[1], 0.0);
    // Rows of other fund accounts only: the positions part becomes 0.
    ParseRecv other = reply(kPositionIds, {{"880013", "A100", "600000", "", "100", "9", "700", "0"}});
    // Kept for comparison: with no row of its own the market value stays at its last figure, while
    // the positions part of the total assets drops to 0.
    const double zsz = info.strawzjgf().zsz[0];
    handlers.GetGfcxInfo(&other);
    EXPECT_EQ(info.strawzjgf().zsz[0], zsz);
    EXPECT_EQ(info.strawzjgf().zzc[0], 0.0);
    EXPECT_EQ(info.strawzjgf().lastzsz[0], 0.0);
}

TEST_F(Replies, HoldingLookups) {
    ParseRecv r = reply(kPositionIds, {{"880012", "A1", "600000", "S1", "0", "", "", ""},
                                       {"880012", "A2", "600000", "S2", "300", "", "", ""},
                                       {"－", "A2", "600001", "", "－", "", "", ""},
                                       {"880012", "A3", "600002", "S3", "", "", "", ""},
                                       {"880012", "A3", "600002", "S4", "700", "", "", ""}});
    // The first row for 600000 has quantity 0 and is passed over, so the answer is A2 with its
    // 300. For 600001 the quantity is "－", which counts as nothing held.
    EXPECT_EQ(handlers.GetGfGddm(&r, "600000"), "A2");
    EXPECT_EQ(handlers.GetGfGddm(&r, "600001"), "");
    // An empty seat or account matches anything, a filled one must agree: A2 has seat S2, so
    // asking for S1 gives 0. For 600002 the first matching row decides, so its empty quantity
    // gives 0 until seat S4 selects the row with 700.
    const struct {
        const char* code;
        const char* gddm;
        const char* seat;
        const char* zjzh;
        const char* answer;
    } cases[] = {{"600000", "A2", "", "", "300"},         {"600000", "A2", "S1", "", "0"},
                 {"600000", "A2", "S2", "880012", "300"}, {"600000", "A2", "", "880013", "0"},
                 {"600001", "A2", "X", "880099", "0"},    {"600002", "A3", "", "", "0"},
                 {"600002", "A3", "S4", "", "700"}};
    for (const auto& c : cases) {
        EXPECT_EQ(handlers.GetKmsl(&r, c.code, c.gddm, c.seat, c.zjzh), c.answer)
            << c.code << " " << c.gddm << " " << c.seat << " " << c.zjzh;
    }
    // Without a reply the answer is the text "0", not an empty string, so it can be used like any
    // other quantity.
    EXPECT_EQ(handlers.GetKmsl(nullptr, "600000", "A2", "", ""), "0");
}

TEST_F(Replies, BankLinks) {
    // The rows differ in currency and in which password flags are set, so a mix-up of two
    // neighbouring fields shows in the checks below.
    ParseRecv r = reply({1101, 1102, 1103, 132, 121, 1120, 1121, 1123},
                        {{"B03", "工商银行", "6222", "0", "880012", "1", "0", "1"},
                         {"B05", "招商银行", "6225", "1", "880012", "0", "1", "0"}});
    ASSERT_TRUE(handlers.getYHXXInfo(&r));
    const auto& links = info.yhxxs().yhmxs();
    ASSERT_TRUE(links.has_value());
    ASSERT_EQ(links->size(), 2u);
    // The link stores the currency code as a number, 0 for the first row and 1 for the second.
    EXPECT_EQ((*links)[0].nbz(), 0);
    EXPECT_EQ((*links)[1].nbz(), 1);
    EXPECT_EQ((*links)[1].yhmc(), "招商银行");
    EXPECT_EQ((*links)[0].nzrmmflag(), 1);
    EXPECT_EQ((*links)[1].nzcmmflag(), 1);
    // A successful reply without rows counts as success but leaves the two known links in place.
    ParseRecv empty = parsePlain(table({1101}, {}));
    EXPECT_TRUE(handlers.getYHXXInfo(&empty));
    EXPECT_EQ(info.yhxxs().yhmxs()->size(), 2u);
    ParseRecv failed = parsePlain("F|1|x|");
    EXPECT_FALSE(handlers.getYHXXInfo(&failed));
}

TEST(CurrencyNames, ByCode) {
    EXPECT_EQ(TradeReplies::GetBzStr(2), "港币");
    EXPECT_EQ(TradeReplies::GetBzStr(1), "美元");
    EXPECT_EQ(TradeReplies::GetBzStr(0), "人民币");
    // A code outside the known ones gives the name for 0, so a cell is not left blank.
    EXPECT_EQ(TradeReplies::GetBzStr(7), "人民币");
}

}  // namespace
