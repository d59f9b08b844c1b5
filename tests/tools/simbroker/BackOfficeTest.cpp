// The trade request builders and reply handlers end to end: the real trade connection against the
// simulated broker's back office on loopback, reading back what the back office recorded.

#include "tools/simbroker/BackOffice.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "config/ClientInfo.h"
#include "net/PlatformNetTransport.h"
#include "quote/HqSnapshot.h"
#include "runtime/PriceTicks.h"
#include "tests/support/BackOfficeFills.h"
#include "tests/support/RunMainLoop.h"
#include "tests/trade/FakeTransport.h"
#include "tests/trade/ReplyBuilder.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "trade/ETradeComm.h"
#include "trade/TradeBodyCodec.h"
#include "trade/TradeReplies.h"
#include "trade/TradeRequestBuilder.h"

namespace {

constexpr const char* kPhrase = "back office phrase";

// A level of a code's quote as the order form's lookup (function 102) shows it: 910 the best bid,
// 930 the best ask.
double bestPrice(simbroker::BackOffice& office, const std::string& code, std::int32_t field) {
    simbroker::TradeRequestRecord r;
    r.reqIndex = 62;
    r.fields = {{"F120", "880012"}, {"F134", "123456"}, {"FuncID", "102"}, {"F140", code}};
    return std::strtod(parsePlain(office.answer(r)).getFieldData(0, field).c_str(), nullptr);
}
constexpr std::uint64_t kSession = 0x5100000000ULL + 1;  // the listener's session for seed 1

class ClockedTransport : public PlatformNetTransport {
public:
    std::int64_t now() override { return clock; }
    std::int64_t clock = 5000;
};

// Keeps every reply whole, by request index.
class ReplyView : public AsyncRecvTarget {
public:
    bool OnReceiveData(int reqIndex, const ParseRecv& p) override {
        replies.emplace_back(reqIndex, p);
        return true;
    }
    std::vector<std::pair<int, ParseRecv>> replies;
};

// The hub's side of the builders: the client state and the trade connection.
class HubEnv : public TradeRequestEnv {
public:
    HubEnv(ETradeComm& comm, ClientInfo& info) : comm_(comm), info_(info) {}
    std::string macText() override { return "0A1B2C3D4E5F"; }
    std::string GetZjzh() override { return info_.GetZjzh(); }
    // A transfer names a code of the current fund account, as the hub gives it.
    std::optional<TradeShareholder> shareholderOf(std::string_view zjzh, std::string_view inUse) override {
        if (!info_.gdinfos().gddms()) {
            return std::nullopt;
        }
        const GdmxInfo* own = info_.ShareholderOfZjzh(zjzh, inUse);
        return own ? TradeShareholder{own->gddm().value_or(""), static_cast<std::int16_t>(own->wttype())}
                   : TradeShareholder{};
    }
    bool creditAccount() override { return info_.m_bxyjyflag(); }
    std::int32_t tradeType() override { return kind; }
    std::string firstShareholderSeat() override {
        const auto& list = info_.gdinfos().gddms();
        return list && !list->empty() ? list->front().xwdm().value_or("") : "";
    }
    std::string GetMachinInfo() override { return "5;127.0.0.1;loopback"; }
    std::optional<TradeVersionTexts> tradeVersions() override {
        return TradeVersionTexts{"1.0", "2", "", ""};
    }
    bool HZFX() override { return false; }
    void AsyncSendData(std::vector<std::uint8_t> bytes, std::int16_t objIndex,
                       std::int16_t reqIndex) override {
        comm_.AsyncSendData(std::move(bytes), objIndex, reqIndex);
    }
    std::int32_t kind = 0;

private:
    ETradeComm& comm_;
    ClientInfo& info_;
};

class BackOfficeLink : public ::testing::Test {
protected:
    void SetUp() override {
        des3_set_key_from_phrase(kPhrase);
        simbroker::TradeListener::Options options;
        options.passPhrase = kPhrase;
        office.attach(listener);
        std::string error;
        ASSERT_TRUE(listener.start(options, error)) << error;
        hub.site = {"127.0.0.1", listener.port()};
        comm.mygetDataDelegate = &hub;
        comm.myDelegate = &hub;
        comm.myreconDelegate = &recon;
        win = static_cast<std::int16_t>(comm.areceiver.SetWinobjs(&view));
        ASSERT_EQ(comm.connect(false, false), 1);
        ASSERT_TRUE(runMainLoopUntil([&] { return comm.m_bconokflag; }, 10));
        comm.tradeLoginFlag = true;
        replies.clientinfos = &info;
        replies.g_TradeComm = &comm;
        replies.showAlert = [this](const std::string& text) {
            alerts.push_back(text);
            return 1;
        };
    }
    void TearDown() override { listener.stop(); }

    // Waits for the next reply to the view.
    const ParseRecv& next() {
        const std::size_t want = seen + 1;
        EXPECT_TRUE(runMainLoopUntil([&] { return view.replies.size() >= want; }, 10));
        seen = std::min(want, view.replies.size());
        static ParseRecv none;
        return seen == want ? view.replies[want - 1].second : none;
    }

    void login(const std::string& account, const std::string& password) {
        input.branchId = "1";
        input.accout = account;
        input.accoutType = 9;
        ASSERT_TRUE(input.EncryptJymm(password));
        ASSERT_EQ(builder.sendTradeQueryData(1, win, 0), TradeBuild::Sent);
        ASSERT_TRUE(replies.getKHJYInfo(&next()));
        ASSERT_EQ(builder.sendTradeQueryData(2, win, input.sessionID()), TradeBuild::Sent);
        ASSERT_TRUE(replies.getGDCXInfo(&next()));
    }

    // The first page of a query through the client's builder and reply handler: its shown rows.
    std::vector<DisplayRow> firstPage(std::int16_t queryIndex, std::int16_t pageIndex, bool& success) {
        std::vector<DisplayRow> list;
        success = false;
        EXPECT_EQ(builder.sendTradeQueryData(queryIndex, pageIndex, win, input.sessionID(), 1, 300, 0, ""),
                  TradeBuild::Sent);
        ParseRecv reply = next();
        std::int32_t total = 0;
        replies.getCXInfo(&reply, list, queryIndex, &total, &success);
        return list;
    }

    simbroker::BackOffice office;
    simbroker::TradeListener listener;
    ClockedTransport transport;
    FakeHub hub;
    FakeReconnector recon;
    ETradeComm comm{transport, false};
    ReplyView view;
    std::int16_t win = 0;
    std::size_t seen = 0;
    InputSave input;
    DateSave dates;
    ClientInfo info;
    HubEnv env{comm, info};
    TradeRequestBuilder builder{input, dates, env};
    TradeReplies replies{input, dates};
    std::vector<std::string> alerts;
};

TEST_F(BackOfficeLink, LoginShareholdersAndBankLinks) {
    login("880012", "123456");
    EXPECT_EQ(input.sessionID(), kSession);
    EXPECT_EQ(comm.sessionID, kSession);
    EXPECT_EQ(info.m_username(), "张三");
    EXPECT_EQ(info.m_zjzh(), "880012");
    EXPECT_EQ(*info.m_realzjzh(), (std::vector<std::string>{"880012", "880013"}));
    EXPECT_EQ(info.GetZjzh(), "880012");
    EXPECT_EQ(input.wtfs, "32");
    EXPECT_EQ(input.GetReloginSessionString(), office.account("880012").reloginToken);
    EXPECT_FALSE(info.m_bxyjyflag());
    ASSERT_EQ(info.gdinfos().gddms()->size(), 3u);
    EXPECT_EQ(input.gddm, "0100000002");
    EXPECT_EQ(info.gdinfos().MainGd(GdMarket::SHA, false)->gddm(), "A100000001");

    ASSERT_EQ(builder.sendTradeQueryData(3, win, input.sessionID()), TradeBuild::Sent);
    ASSERT_TRUE(replies.getYHXXInfo(&next()));
    ASSERT_EQ(info.yhxxs().yhmxs()->size(), 3u);
    EXPECT_EQ((*info.yhxxs().yhmxs())[1].nbz(), 1);
    // Each fund account has a link of its own.
    EXPECT_EQ((*info.yhxxs().yhmxs())[2].zjzh().value_or(""), "880013");

    // What the back office received: the login body with both F125 and both F1300.
    const auto requests = listener.requests();
    ASSERT_GE(requests.size(), 3u);
    std::multimap<std::string, std::string> first(requests[0].fields.begin(), requests[0].fields.end());
    EXPECT_EQ(first.count("F125"), 2u);
    EXPECT_EQ(first.count("F1300"), 2u);
    EXPECT_EQ(requests[0].session, 0u);
    EXPECT_EQ(requests[1].session, kSession);
}

TEST_F(BackOfficeLink, CreditAccountShareholdersOfBothMarkets) {
    info.setM_nQsbs(32);
    login("990001", "654321");
    EXPECT_TRUE(info.m_bxyjyflag());
    // Broker 32 keeps the credit rows out of the list.
    EXPECT_EQ(info.gdinfos().gddms()->size(), 2u);
    info.setM_nQsbs(33);
    ASSERT_EQ(builder.sendTradeQueryData(2, win, input.sessionID()), TradeBuild::Sent);
    ASSERT_TRUE(replies.getGDCXInfo(&next()));
    EXPECT_EQ(info.gdinfos().gddms()->size(), 4u);
}

TEST_F(BackOfficeLink, RefusalsCarrySignNumberAndText) {
    input.branchId = "1";
    input.accout = "880012";
    ASSERT_TRUE(input.EncryptJymm("wrong"));
    ASSERT_EQ(builder.sendTradeQueryData(1, win, 0), TradeBuild::Sent);
    const ParseRecv& refused = next();
    EXPECT_FALSE(replies.getKHJYInfo(&refused));
    EXPECT_EQ(refused.psErrorSign, "F");
    EXPECT_EQ(refused.psErrorNum, "1002");
    EXPECT_EQ(refused.psErrorData, "交易密码错误");
}

TEST_F(BackOfficeLink, OrdersFillOrWaitAndCancel) {
    login("880012", "123456");
    input.gddm = "A100000001";
    const double market = office.price("600000");
    const double ask = bestPrice(office, "600000", 930);
    char high[32], low[32];
    std::snprintf(high, sizeof high, "%.2f", market + 0.05);
    std::snprintf(low, sizeof low, "%.2f", market - 0.05);
    ASSERT_EQ(builder.sendTradeWTData(9, win, input.sessionID(), "600000", high, 200, 0, false, 0),
              TradeBuild::Sent);
    ASSERT_TRUE(next().bsucflag);
    ASSERT_EQ(builder.sendTradeWTData(9, win, input.sessionID(), "600000", low, 300, 0, false, 0),
              TradeBuild::Sent);
    const std::string waiting = next().getFieldData(0, 146);
    // The wrong market for the shareholder code is refused.
    ASSERT_EQ(builder.sendTradeWTData(9, win, input.sessionID(), "000001", high, 100, 0, false, 0),
              TradeBuild::Sent);
    EXPECT_EQ(next().psErrorNum, "2002");
    // A cancel naming another account type than the order's shareholder account has is refused (an
    // empty one is left to the order's).
    ASSERT_EQ(
        builder.sendTradeWTData(8, win, input.sessionID(), "600000", waiting, "1", "0", "A100000001", "0"),
        TradeBuild::Sent);
    EXPECT_EQ(next().psErrorNum, "2103");
    ASSERT_EQ(
        builder.sendTradeWTData(8, win, input.sessionID(), "600000", waiting, "1", "1", "A100000001", "0"),
        TradeBuild::Sent);
    ASSERT_TRUE(next().bsucflag);
    // A second cancel of the same order is refused.
    ASSERT_EQ(
        builder.sendTradeWTData(8, win, input.sessionID(), "600000", waiting, "1", "1", "A100000001", "0"),
        TradeBuild::Sent);
    EXPECT_EQ(next().psErrorNum, "2101");

    const simbroker::SimAccount account = office.account("880012");
    ASSERT_EQ(account.orders.size(), 2u);
    EXPECT_EQ(account.orders[0].filled, 200);
    EXPECT_EQ(account.orders[0].fillPrice, ask);
    EXPECT_EQ(account.orders[0].gddm, "A100000001");
    EXPECT_EQ(account.orders[0].mode, "0");
    EXPECT_EQ(account.orders[1].number, waiting);
    EXPECT_TRUE(account.orders[1].cancelled);
    EXPECT_NEAR(account.funds.at("880012")[0], 100000.0 - ask * 200, 1e-6);
    // The seat of the order came from the first shareholder account.
    const auto requests = listener.requests();
    bool seat = false;
    for (const auto& [k, v] : requests[2].fields)
        seat = seat || (k == "F173" && v == "077012");
    EXPECT_TRUE(seat);
}

// The replies of the order form's chain carry the fields the form reads: 62 (function 102) the market
// and the quote, 51 (1124) the name and funds, 5 and 113 (110) the maximum and the repayment data.
TEST_F(BackOfficeLink, OrderFormRepliesCarryTheFieldsTheFormReads) {
    login("880012", "123456");
    const std::uint64_t session = input.sessionID();
    const double market = office.price("600000");
    char text[32];
    const auto money = [&](double value) {
        std::snprintf(text, sizeof text, "%.2f", value);
        return std::string(text);
    };
    for (const auto& [code, setcode] : {std::pair{"600000", "1"}, std::pair{"000001", "0"}}) {
        ASSERT_EQ(builder.sendTradeWTData(62, win, session, code, "", 0, 0), TradeBuild::Sent);
        const ParseRecv& quote = next();
        ASSERT_TRUE(quote.bsucflag);
        EXPECT_EQ(quote.getFieldData(0, 100), setcode);
    }
    ASSERT_EQ(builder.sendTradeWTData(4, win, session, "600000", "", 0, 0), TradeBuild::Sent);
    const ParseRecv& quote = next();
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(quote.getFieldData(0, 910 + level), money(market - 0.01 * level));
        EXPECT_EQ(quote.getFieldData(0, 930 + level), money(market + 0.01 * (level + 1)));
        for (const int volume : {900 + level, 920 + level}) {
            EXPECT_GT(std::stoi(quote.getFieldData(0, volume)), 0);
        }
    }
    EXPECT_EQ(quote.getFieldData(0, 949), money(market));
    EXPECT_FALSE(quote.getFieldData(0, 946).empty());

    input.gddm = "A100000001";
    ASSERT_EQ(builder.sendTradeWTData(51, win, session, "600000", "", 0, 0), TradeBuild::Sent);
    const ParseRecv& info = next();
    EXPECT_EQ(info.getFieldData(0, 141), "浦发银行");
    EXPECT_EQ(info.getFieldData(0, 301), "100000.00");

    ASSERT_EQ(builder.sendTradeWTData(5, win, session, "600000", "10.00", 0, 0, 100000.0f), TradeBuild::Sent);
    const ParseRecv& most = next();
    EXPECT_EQ(most.getFieldData(0, 201), "10000");
    EXPECT_EQ(most.getFieldData(0, 144), "");
    ASSERT_EQ(builder.sendTradeWTData(5, win, session, "600000", "10.00", 0, 1, 100000.0f), TradeBuild::Sent);
    EXPECT_EQ(next().getFieldData(0, 201), "1000");  // the holding's available quantity

    ASSERT_EQ(builder.sendTradeWTData(113, win, session, "", "", 0, 0), TradeBuild::Sent);
    const ParseRecv& repay = next();
    EXPECT_EQ(repay.getFieldData(0, 301), "100000.00");
    EXPECT_EQ(repay.getFieldData(0, 201), "0.00");
}

TEST_F(BackOfficeLink, CreditOrderNeedsACreditAccount) {
    login("880012", "123456");
    info.setM_bxyjyflag(true);  // as if the client thought otherwise
    env.kind = 20;
    input.gddm = "A100000001";
    ASSERT_EQ(builder.sendTradeWTData(9, win, input.sessionID(), "600000", "99.00", 100, 1, false, 0),
              TradeBuild::Sent);
    EXPECT_EQ(next().psErrorNum, "2005");
}

// The pages list the holdings of both fund accounts of the customer; the totals count those of the
// fund account in use.
TEST_F(BackOfficeLink, PositionPagesAddUpToTheBackOfficeHoldings) {
    login("880012", "123456");
    const simbroker::SimAccount account = office.account("880012");
    double expected = 0;
    std::int32_t rows = 0;
    for (const auto& p : account.positions) {
        if (p.zjzh == "880012") {
            expected += std::round(office.price(p.code) * static_cast<double>(p.quantity) * 100) / 100;
        }
        ++rows;
    }
    ASSERT_GT(rows, 300) << "two pages";
    info.setStrawzjgf(st_zjgfinfo{});
    std::string position;
    std::int32_t received = 0;
    std::int32_t total = 0;
    for (int page = 0; received < rows && page < 5; ++page) {
        ASSERT_EQ(builder.sendTradeQueryData(6, static_cast<std::int16_t>(page == 0 ? 1010 : 1008), win,
                                             input.sessionID(), received + 1, 300, total, position),
                  TradeBuild::Sent);
        ParseRecv reply = next();
        std::vector<DisplayRow> list;
        bool success = false;
        position = replies.getCXInfo(&reply, list, 6, &total, &success);
        ASSERT_TRUE(success);
        EXPECT_LE(list.size(), 300u);
        received += static_cast<std::int32_t>(list.size());
        replies.GetGfcxInfo(&reply, page == 0);
    }
    EXPECT_EQ(total, rows);
    EXPECT_EQ(received, rows);
    EXPECT_NEAR(info.strawzjgf().zsz[0], expected, 1e-3);
    EXPECT_NEAR(info.strawzjgf().zzc[0], expected, 1e-3);
    // Then the fund balance builds the shown totals on top.
    ASSERT_EQ(builder.sendTradeQueryData(10, 1014, win, input.sessionID(), 1, 300, 0, ""), TradeBuild::Sent);
    ParseRecv funds = next();
    std::vector<DisplayRow> list;
    bool success = false;
    replies.getCXInfo(&funds, list, 10, &total, &success);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(info.stzjgf().ye[0], 100000.0);
    EXPECT_EQ(info.stzjgf().zsz[0], info.strawzjgf().zsz[0]);
}

TEST_F(BackOfficeLink, FundStatementFilterByCurrency) {
    login("880012", "123456");
    dates.nzjlsBZ = 1;
    dates.nStartDate = 20260101;
    dates.nEndDate = 20261214;
    bool success = false;
    const std::vector<DisplayRow> list = firstPage(60, 1064, success);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(std::get<std::string>(list[0][2]), "");
    EXPECT_EQ(std::get<std::string>(list[1][2]), "期初");
    EXPECT_EQ(std::get<std::string>(list[1][3]), "5000.00");
    EXPECT_EQ(std::get<std::string>(list[2][2]), "");
}

TEST_F(BackOfficeLink, BankTransfersAndPasswordChange) {
    login("880012", "123456");
    ASSERT_EQ(
        builder.sendTradeBankData(14, win, input.sessionID(), {"", 0, "B03", "1111", "2500.00", "6222", 0}),
        TradeBuild::Sent);
    ASSERT_TRUE(next().bsucflag);
    ASSERT_EQ(
        builder.sendTradeBankData(14, win, input.sessionID(), {"", 0, "B03", "0000", "1.00", "6222", 0}),
        TradeBuild::Sent);
    EXPECT_EQ(next().psErrorNum, "3002");
    ASSERT_EQ(
        builder.sendTradeBankData(118, win, input.sessionID(), {"", 1, "880012", "880013", "500.00", "", 0}),
        TradeBuild::Sent);
    ASSERT_TRUE(next().bsucflag);
    ASSERT_EQ(builder.sendTradeQueryData(15, 1017, win, input.sessionID(), 1, 300, 0, ""), TradeBuild::Sent);
    std::vector<DisplayRow> list;
    std::int32_t total = 0;
    bool success = false;
    ParseRecv transfers = next();
    replies.getCXInfo(&transfers, list, 15, &total, &success);
    EXPECT_EQ(total, 1);

    ASSERT_EQ(builder.sendTradePasswordData(13, win, input.sessionID(), "123456", "n3w-pw"),
              TradeBuild::Sent);
    ASSERT_TRUE(next().bsucflag);
    ASSERT_TRUE(input.EncryptJymm("n3w-pw"));
    // Later requests carry the new password.
    ASSERT_EQ(builder.sendTradeQueryData(2, win, input.sessionID()), TradeBuild::Sent);
    EXPECT_TRUE(next().bsucflag);

    const simbroker::SimAccount account = office.account("880012");
    EXPECT_EQ(account.password, "n3w-pw");
    ASSERT_EQ(account.transfers.size(), 2u);
    EXPECT_EQ(account.transfers[0].amount, 2500.0);
    EXPECT_EQ(account.transfers[1].bank, "880013");
    EXPECT_NEAR(account.funds.at("880012")[0], 100000.0 + 2500.0 - 500.0, 1e-9);
    EXPECT_NEAR(account.funds.at("880013")[0], 20500.0, 1e-9);
}

struct BankFlagCase {
    std::int32_t flag;
    const char* fund;
    const char* bank;
    const char* refusal;  // empty: accepted
};

// The password flags as the client's money page reads them: 0 none, 1 the fund password, 2 the bank
// password, any other value both; the back office asks for exactly those, for every action.
TEST_F(BackOfficeLink, BankActionsAskForThePasswordsTheirFlagNames) {
    login("880012", "123456");
    const BankFlagCase cases[] = {
        {0, "", "", ""},           {1, "123456", "", ""},     {1, "", "1111", "3005"},
        {2, "", "1111", ""},       {2, "123456", "", "3002"}, {3, "123456", "1111", ""},
        {3, "123456", "", "3002"}, {5, "", "1111", "3005"},
    };
    for (const BankFlagCase& c : cases) {
        for (const int action : {0, 1, 2}) {  // bank to securities, securities to bank, balance
            SCOPED_TRACE(testing::Message() << "flag " << c.flag << " action " << action);
            simbroker::SimBankLink link{"B03", "工商银行", "6222000000000001", 0, "880012", "1111", 0, 0, 0};
            (action == 0 ? link.zrmm : action == 1 ? link.zcmm : link.yemm) = c.flag;
            office.setBankLink("880012", link);
            const TradeRequestBuilder::BankArgs args{c.fund, action == 1 ? 1 : 0, "B03", c.bank,
                                                     "1.00", "6222000000000001",  0};
            ASSERT_EQ(builder.sendTradeBankData(action == 2 ? 16 : 14, win, input.sessionID(), args),
                      TradeBuild::Sent);
            const ParseRecv& reply = next();
            EXPECT_EQ(reply.bsucflag, *c.refusal == 0);
            EXPECT_EQ(reply.psErrorNum, *c.refusal == 0 ? "" : c.refusal);
            if (action == 2 && reply.bsucflag) {
                EXPECT_FALSE(reply.getFieldData(0, 1109).empty());
                EXPECT_NE(reply.getFieldData(0, 149).find("\\r\\n"), std::string::npos);
            }
        }
    }
    // The transfer type is 0 or 1; anything else is refused.
    ASSERT_EQ(builder.sendTradeBankData(14, win, input.sessionID(), {"", 2, "B03", "1111", "1.00", "", 0}),
              TradeBuild::Sent);
    EXPECT_EQ(next().psErrorNum, "3003");
}

TEST_F(BackOfficeLink, ReloginWithTheHeldToken) {
    login("880012", "123456");
    std::vector<std::uint8_t> data;
    ASSERT_EQ(builder.genReloginData(data, win), TradeBuild::Sent);
    comm.AsyncSendData(data, win, 1);
    const ParseRecv& again = next();
    ASSERT_TRUE(replies.getReloginInfo(&again));
    EXPECT_EQ(input.GetReloginSessionString(), office.account("880012").reloginToken);
    ASSERT_TRUE(input.EncryptReloginSession("stale"));
    data.clear();
    ASSERT_EQ(builder.genReloginData(data, win), TradeBuild::Sent);
    comm.AsyncSendData(data, win, 1);
    EXPECT_EQ(next().psErrorNum, "1003");
}

}  // namespace

namespace {

TEST_F(BackOfficeLink, HeartbeatReachesTheHubWithTheSession) {
    login("880012", "123456");
    ASSERT_EQ(builder.startSendCHB(true), TradeBuild::Sent);
    ASSERT_TRUE(runMainLoopUntil([&] { return !hub.sessionIds.empty(); }, 10));
    EXPECT_EQ(hub.sessionIds.back(), kSession);
    const auto requests = listener.requests();
    EXPECT_EQ(requests.back().reqIndex, 0);
    EXPECT_EQ(requests.back().session, kSession);
}

// The back office alone: slices of 300 rows with the paging columns, and refusals.
TEST(BackOffice, PagesAndRefusals) {
    simbroker::BackOffice office;
    simbroker::TradeRequestRecord request;
    request.reqIndex = 1008;
    request.fields = {{"F120", "880012"}, {"F134", "123456"}, {"F121", "880012"}, {"FuncID", "502"},
                      {"F1286", ""},      {"F1287", "1"},     {"F1288", "300"},   {"F1289", "0"}};
    // 321 holdings of 880012 and one of 880013.
    const std::string first = office.answer(request);
    EXPECT_EQ(first.rfind("0|300|\r\n", 0), 0u);
    EXPECT_NE(first.find("|P300|322|\r\n"), std::string::npos);
    request.fields[4].second = "P300";
    const std::string second = office.answer(request);
    EXPECT_EQ(second.rfind("0|22|\r\n", 0), 0u);
    EXPECT_NE(second.find("|P322|322|\r\n"), std::string::npos);

    const struct {
        const char* account;
        const char* password;
        const char* fundAccount;
        const char* reply;
    } refusals[] = {{"000000", "x", "", "F|1001|账号不存在|"},
                    {"880012", "x", "", "F|1002|交易密码错误|"},
                    {"880012", "123456", "990001", "F|1004|资金账号不属于该客户|"}};
    for (const auto& r : refusals) {
        request.fields = {
            {"F120", r.account}, {"F134", r.password}, {"F121", r.fundAccount}, {"FuncID", "1122"}};
        EXPECT_EQ(office.answer(request), r.reply);
    }
}

}  // namespace

namespace {

// A client writes a short fund account of a chosen branch out in full: branch id, zeros up to eight
// digits, the account. The back office knows the account by that name too, but only under its own
// branch.
TEST(BackOfficeAccounts, AnAccountWrittenOutWithItsBranchIsTheSameAccount) {
    simbroker::BackOffice office(1);
    auto login = [&](const std::string& f120) {
        simbroker::TradeRequestRecord request;
        request.reqIndex = 1;
        request.fields = {{"FuncID", "100"}, {"F120", f120}, {"F134", "123456"}};
        return office.answer(request);
    };
    const std::string unknown = "F|1001|";
    for (const char* known : {"880012", "000100880012", "100880012"}) {
        EXPECT_FALSE(login(known).starts_with(unknown)) << known;
    }
    for (const char* other : {"000200880012", "0001x0880012", "00880012", "000100880013"}) {
        EXPECT_TRUE(login(other).starts_with(unknown)) << other;
    }
}

}  // namespace

namespace {

// Flags 67 and 68 are a buy and a sell at the market's price: the body's price does not count (the
// form sends "1.000"), neither for the fill nor against the day's limits. A buy takes the best ask,
// a sell the best bid, where a limit order five ticks short of them waits.
TEST(BackOfficeOrders, MarketPriceFlagsBuyAndSellAtTheMarket) {
    enum Level { Ask, Bid };
    const struct {
        const char* flag;
        const char* price;  // "" five ticks short of the level
        Level level;
        std::int64_t holdingChange;
        double fundsChangePerShare;  // in units of the level's price
    } cases[] = {{"0", "", Ask, 0, 0},
                 {"67", "1.000", Ask, 100, -1},
                 {"1", "", Bid, 0, 0},
                 {"68", "999.00", Bid, -100, 1}};
    for (const auto& c : cases) {
        simbroker::BackOffice office(1);
        const double market = bestPrice(office, "600000", c.level == Ask ? 930 : 910);
        const std::string shortOf =
            price_ticks::toText(price_ticks::fromValue(market, 2) + (c.level == Ask ? -5 : 5), 2);
        const auto held = [&] {
            std::int64_t sum = 0;
            for (const auto& p : office.account("880012").positions) {
                sum += p.code == "600000" ? p.quantity : 0;
            }
            return sum;
        };
        const std::int64_t before = held();
        const double fundsBefore = office.account("880012").funds["880012"][0];
        simbroker::TradeRequestRecord request;
        request.reqIndex = 9;
        request.fields = {{"F120", "880012"},     {"F134", "123456"},
                          {"F121", "880012"},     {"FuncID", "202"},
                          {"F123", "A100000001"}, {"F130", c.flag},
                          {"F140", "600000"},     {"F145", *c.price != '\0' ? c.price : shortOf},
                          {"F144", "100"},        {"F166", "4"},
                          {"F110", "0"}};
        const std::string reply = office.answer(request);
        EXPECT_FALSE(reply.starts_with("F|")) << c.flag << ": " << reply;
        EXPECT_EQ(held() - before, c.holdingChange) << c.flag;
        EXPECT_NEAR(office.account("880012").funds["880012"][0] - fundsBefore,
                    c.fundsChangePerShare * market * 100, 1e-6)
            << c.flag;
    }
}

}  // namespace

namespace {

// 880012 has two fund accounts, each with its own Shenzhen code. An order, a maximum query, a
// cancel, the stock information and a transfer are refused when their shareholder code is not one of
// the fund account they name, as a real back office refuses them, and nothing of them is booked.
TEST(BackOfficeOrders, AShareholderCodeOfAnotherFundAccountIsRefused) {
    const char* const kRefused = "F|2008|股东代码不属于该资金账号|";
    const auto request = [](const char* function, const std::string& zjzh, const std::string& gddm,
                            std::vector<std::pair<std::string, std::string>> more) {
        simbroker::TradeRequestRecord r;
        r.reqIndex = 9;
        r.fields = {
            {"F120", "880012"}, {"F134", "123456"}, {"F121", zjzh}, {"FuncID", function}, {"F123", gddm}};
        r.fields.insert(r.fields.end(), more.begin(), more.end());
        return r;
    };
    // A buy below the market waits, so that it can be cancelled.
    const std::vector<std::pair<std::string, std::string>> order = {
        {"F130", "0"}, {"F140", "000001"}, {"F145", "11.50"}, {"F144", "100"}, {"F110", "0"}};
    const std::vector<std::pair<std::string, std::string>> maximum = {
        {"F130", "0"}, {"F140", "000001"}, {"F949", "10.00"}};
    const struct {
        const char* zjzh;
        const char* gddm;
        bool own;
    } pairs[] = {
        {"880012", "0100000001", true},  {"880013", "0100000002", true},  {"880012", "0100000002", false},
        {"880013", "0100000001", false}, {"880013", "A100000001", false}, {"", "0100000002", false},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p.zjzh) + " with " + p.gddm);
        simbroker::BackOffice office(1);
        const std::size_t ordersBefore = office.account("880012").orders.size();
        const std::size_t transfersBefore = office.account("880012").transfers.size();
        const std::string placed = office.answer(request("202", p.zjzh, p.gddm, order));
        const std::string most = office.answer(request("110", p.zjzh, p.gddm, maximum));
        const std::string info = office.answer(request("1124", p.zjzh, p.gddm, {{"F140", "000001"}}));
        // 100 from the bank into the securities account, and from 880012 to 880013.
        const std::string fromBank = office.answer(request(
            "900", p.zjzh, p.gddm, {{"F1101", "B03"}, {"F1104", "1111"}, {"F1108", "0"}, {"F1107", "100"}}));
        const std::string across = office.answer(
            request("134", p.zjzh, p.gddm,
                    {{"F228", "880012"}, {"F229", "880013"}, {"F1108", "3"}, {"F1107", "100"}}));
        if (p.own) {
            for (const std::string& reply : {placed, most, info}) {
                EXPECT_FALSE(reply.starts_with("F|")) << reply;
            }
            for (const std::string& reply : {fromBank, across}) {
                EXPECT_NE(reply, kRefused);
            }
            ASSERT_EQ(office.account("880012").orders.size(), ordersBefore + 1);
        } else {
            for (const std::string& reply : {placed, most, info, fromBank, across}) {
                EXPECT_EQ(reply, kRefused);
            }
            EXPECT_EQ(office.account("880012").orders.size(), ordersBefore);
            EXPECT_EQ(office.account("880012").transfers.size(), transfersBefore);
        }
    }

    // The cancel of a waiting order of 880012: refused with 880013's code, taken with its own.
    simbroker::BackOffice office(1);
    ASSERT_FALSE(office.answer(request("202", "880012", "0100000001", order)).starts_with("F|"));
    const std::string number = office.account("880012").orders.back().number;
    const std::vector<std::pair<std::string, std::string>> cancel = {{"F146", number}, {"F140", "000001"}};
    EXPECT_EQ(office.answer(request("200", "880012", "0100000002", cancel)), kRefused);
    EXPECT_FALSE(office.account("880012").orders.back().cancelled);
    EXPECT_FALSE(office.answer(request("200", "880012", "0100000001", cancel)).starts_with("F|"));
    EXPECT_TRUE(office.account("880012").orders.back().cancelled);
}

}  // namespace

namespace {

// The order form's code lookup (function 102) knows only listed codes: six digits, not of the
// third board nor a subscription code.
TEST(BackOfficeOrders, LookupRefusesCodesTheMarketDoesNotList) {
    simbroker::BackOffice office(1);
    const struct {
        const char* code;
        bool listed;
    } cases[] = {{"600000", true},  {"000001", true},  {"300001", true},  {"123456", true},
                 {"830001", false}, {"430001", false}, {"730001", false}, {"60000", false}};
    for (const auto& c : cases) {
        simbroker::TradeRequestRecord request;
        request.reqIndex = 62;
        request.fields = {{"F120", "880012"}, {"F134", "123456"}, {"FuncID", "102"}, {"F140", c.code}};
        const std::string reply = office.answer(request);
        EXPECT_EQ(reply.starts_with("F|2010|证券代码不存在|"), !c.listed) << c.code << ": " << reply;
    }
}

}  // namespace

namespace {

// The trade side trades the quote side's market: the order form's lookup (102) names a code as the
// quote side does and shows its five levels, positions are valued and orders fill at its last price.
TEST(BackOfficeOrders, TheTradeSideTradesTheQuoteSidesMarket) {
    simbroker::SimMarket market(1, [] { return simbroker::SimClock{20261214, 103000}; });
    simbroker::QuoteAnswers answers(market);
    simbroker::BackOffice office(1, &market);
    const char* codes[] = {"600000", "000001", "300005"};
    std::vector<SinHqInfo> quotes;
    std::vector<std::uint8_t> packet(16, 0);  // the reply head, then the body
    const auto body = answers.answer(getCombHQReq("160000000000010300005", 3));
    packet.insert(packet.end(), body->begin(), body->end());
    getCombHQAns(quotes, packet);
    ASSERT_EQ(quotes.size(), 3u);
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        const SinHqInfo& hq = quotes[i];
        SCOPED_TRACE(codes[i]);
        simbroker::TradeRequestRecord request;
        request.reqIndex = 62;
        request.fields = {{"F120", "880012"}, {"F134", "123456"}, {"FuncID", "102"}, {"F140", codes[i]}};
        const ParseRecv reply = parsePlain(office.answer(request));
        ASSERT_TRUE(reply.bsucflag);
        EXPECT_EQ(reply.getFieldData(0, 141), hq.gpname);
        const auto money = [](const std::string& level) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", std::strtod(level.c_str(), nullptr));
            return std::string(text);
        };
        EXPECT_EQ(reply.getFieldData(0, 145), money(std::to_string(hq.nowP)));
        EXPECT_EQ(reply.getFieldData(0, 946), money(std::to_string(hq.closeP)));
        for (int level = 0; level < 5; ++level) {
            EXPECT_EQ(reply.getFieldData(0, 910 + level), money(hq.buyP[static_cast<std::size_t>(level)]));
            EXPECT_EQ(reply.getFieldData(0, 930 + level), money(hq.sellP[static_cast<std::size_t>(level)]));
            EXPECT_EQ(reply.getFieldData(0, 900 + level),
                      std::to_string(std::stoi(hq.buyV[static_cast<std::size_t>(level)]) * 100));
        }
        EXPECT_FLOAT_EQ(static_cast<float>(office.price(codes[i])), hq.nowP);
    }
    // The holding of 600000 is named and valued as the quote side shows it.
    simbroker::TradeRequestRecord positions;
    positions.reqIndex = 1008;
    positions.fields = {{"F120", "880012"}, {"F134", "123456"}, {"F121", "880012"}, {"FuncID", "1114"}};
    const ParseRecv held = parsePlain(office.answer(positions));
    ASSERT_TRUE(held.bsucflag);
    EXPECT_EQ(held.getFieldData(0, 140), "600000");
    EXPECT_EQ(held.getFieldData(0, 141), quotes[0].gpname);
    EXPECT_NEAR(std::strtod(held.getFieldData(0, 205).c_str(), nullptr), quotes[0].nowP * 1000.0, 0.01);
    // The renminbi funds row's total assets are the balance and the market value of the fund
    // account's own holdings.
    double value = 0;
    for (int r = 0; r < held.nrownum; ++r) {
        if (held.getFieldData(r, 121) == "880012") {
            value += std::strtod(held.getFieldData(r, 205).c_str(), nullptr);
        }
    }
    simbroker::TradeRequestRecord funds = positions;
    funds.fields.back() = {"FuncID", "504"};
    const ParseRecv money = parsePlain(office.answer(funds));
    ASSERT_TRUE(money.bsucflag);
    EXPECT_EQ(money.getFieldData(0, 132), "0");
    const double balance = std::strtod(money.getFieldData(0, 300).c_str(), nullptr);
    EXPECT_NEAR(std::strtod(money.getFieldData(0, 205).c_str(), nullptr), value, 0.01 * held.nrownum);
    EXPECT_NEAR(std::strtod(money.getFieldData(0, 310).c_str(), nullptr), balance + value,
                0.01 * held.nrownum);
}

}  // namespace

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A back office trading a market whose clock the test sets, asked as the client asks it.
class ClockedOffice : public ::testing::Test {
protected:
    ParseRecv ask(const std::string& function, const Fields& extra) {
        simbroker::TradeRequestRecord request;
        request.reqIndex = 5;
        request.fields = {{"F120", "880012"}, {"F134", "123456"}, {"F121", "880012"}, {"FuncID", function}};
        request.fields.insert(request.fields.end(), extra.begin(), extra.end());
        return parsePlain(office.answer(request));
    }
    // A limit order of the login's own fund account at the market's price, which fills at once.
    ParseRecv trade(const char* side, const std::string& gddm, const std::string& code,
                    std::int64_t quantity) {
        return ask("202", {{"F123", gddm},
                           {"F130", side},
                           {"F140", code},
                           {"F145", price_ticks::toText(office.priceTicks(code), 2)},
                           {"F144", std::to_string(quantity)},
                           {"F110", "0"}});
    }
    // The rows of a code in the position list: F200 the holding, F201 what may be sold.
    std::vector<std::pair<std::string, std::string>> held(const std::string& code) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const char* page : {"P0", "P300"}) {
            const ParseRecv reply = ask("502", {{"F1286", page}, {"F1288", "300"}});
            for (int r = 0; r < reply.nrownum; ++r) {
                if (reply.getFieldData(r, 140) == code) {
                    rows.emplace_back(reply.getFieldData(r, 200), reply.getFieldData(r, 201));
                }
            }
        }
        return rows;
    }
    static std::vector<std::string> column(const ParseRecv& reply, std::int32_t id) {
        std::vector<std::string> cells;
        for (int r = 0; r < reply.nrownum; ++r) {
            cells.push_back(reply.getFieldData(r, id));
        }
        return cells;
    }

    simbroker::SimClock clock{20261214, 100805};
    simbroker::SimMarket market{1, [this] { return clock; }};
    simbroker::BackOffice office{1, &market};
};

// A filled buy adds to the holding the position list shows; shares bought today cannot be sold
// before the next day, so what may be sold stays.
TEST_F(ClockedOffice, ABuyAddsToTheHoldingButNotToWhatMayBeSoldToday) {
    const struct {
        const char* gddm;
        const char* code;
        std::pair<std::string, std::string> before;  // empty: not held
        std::pair<std::string, std::string> after;
    } cases[] = {
        {"A100000001", "600000", {"1000", "1000"}, {"1200", "1000"}},
        {"0100000001", "300002", {"200", "200"}, {"400", "200"}},
        {"0100000001", "000002", {}, {"200", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        using Rows = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(held(c.code), c.before.first.empty() ? Rows{} : Rows{c.before});
        const ParseRecv filled = trade("0", c.gddm, c.code, 200);
        ASSERT_TRUE(filled.bsucflag) << filled.psErrorData;
        EXPECT_EQ(filled.getFieldData(0, 149), "委托已成交");
        EXPECT_EQ(held(c.code), Rows{c.after});
        // Selling more than was held before the day is refused; what was held before may be sold.
        const std::int64_t sellable = std::stoll(c.after.second);
        EXPECT_EQ(trade("1", c.gddm, c.code, sellable + 100).psErrorNum, "2004");
        if (sellable > 0) {
            EXPECT_TRUE(trade("1", c.gddm, c.code, sellable).bsucflag);
            EXPECT_EQ(held(c.code), (Rows{{"200", "0"}}));
        }
    }
}

// Orders carry the time of the market's clock when they were placed, in the day's lists and in the
// history, with the clock's date.
TEST_F(ClockedOffice, OrdersAreStampedWithTheMarketsClock) {
    ASSERT_TRUE(trade("0", "A100000001", "600000", 100).bsucflag);
    clock.time = 101530;
    ASSERT_TRUE(trade("0", "A100000001", "600000", 100).bsucflag);
    EXPECT_EQ(column(ask("508", {}), 150), (std::vector<std::string>{"10:08:05", "10:15:30"}));
    const ParseRecv history = ask("522", {});
    EXPECT_EQ(column(history, 142), (std::vector<std::string>{"20261214", "20261214"}));
    EXPECT_EQ(column(history, 150), (std::vector<std::string>{"10:08:05", "10:15:30"}));
}

// The dated queries (order and fill history, fill totals, bank transfers) answer only the days
// within the range asked: an order and a transfer on Friday 11th, another pair on Monday 14th.
TEST_F(ClockedOffice, HistoryQueriesAnswerOnlyTheDaysAsked) {
    clock = {20261211, 140000};
    ASSERT_TRUE(trade("0", "A100000001", "600000", 100).bsucflag);
    ASSERT_TRUE(
        ask("900", {{"F1101", "B03"}, {"F1104", "1111"}, {"F1108", "0"}, {"F1107", "10"}, {"F132", "0"}})
            .bsucflag);
    clock = {20261214, 100000};
    ASSERT_TRUE(trade("0", "A100000001", "600000", 300).bsucflag);
    ASSERT_TRUE(
        ask("900", {{"F1101", "B03"}, {"F1104", "1111"}, {"F1108", "0"}, {"F1107", "30"}, {"F132", "0"}})
            .bsucflag);
    using Dates = std::vector<std::string>;
    const struct {
        const char* from;
        const char* to;
        Dates dates;
        const char* quantity;  // the fill totals' shares
        Dates amounts;         // the transfers'
    } cases[] = {
        {"20261211", "20261211", {"20261211"}, "100", {"10.00"}},
        {"20261214", "20261215", {"20261214"}, "300", {"30.00"}},
        {"20261212", "20261213", {}, nullptr, {}},
        {"20261201", "20261231", {"20261211", "20261214"}, "400", {"10.00", "30.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        const Fields range = {{"F126", c.from}, {"F127", c.to}, {"F127", c.to}};
        EXPECT_EQ(column(ask("522", range), 142), c.dates);
        EXPECT_EQ(column(ask("524", range), 142), c.dates);
        EXPECT_EQ(column(ask("1138", range), 152), c.quantity ? Dates{c.quantity} : Dates{});
        Fields bank = range;
        bank.emplace_back("F1101", "B03");
        EXPECT_EQ(column(ask("512", bank), 1107), c.amounts);
    }
}

// The fund flow opens each currency with its balance before the changes since the range's first
// day, dated that day, then lists the changes within the range: opening and changes add up to the
// balance at the range's end.
TEST_F(ClockedOffice, TheFundFlowOpensWithTheBalanceBeforeItsChanges) {
    clock = {20261211, 140000};
    ASSERT_TRUE(
        ask("900", {{"F1101", "B03"}, {"F1104", "1111"}, {"F1108", "0"}, {"F1107", "500"}, {"F132", "0"}})
            .bsucflag);
    clock = {20261214, 100000};
    ASSERT_TRUE(trade("0", "A100000001", "600000", 200).bsucflag);
    char spent[32];
    std::snprintf(spent, sizeof spent, "%.2f", -office.price("600000") * 200);
    char after[32];
    std::snprintf(after, sizeof after, "%.2f", 100500 + office.price("600000") * -200);
    using Rows = std::vector<std::vector<std::string>>;
    const struct {
        const char* from;
        const char* to;
        Rows rows;  // date, code, text, amount of the renminbi rows
    } cases[] = {
        {"20261214",
         "20261215",
         {{"20261214", "", "期初", "100500.00"}, {"20261214", "600000", "证券买入", spent}}},
        {"20261211",
         "20261215",
         {{"20261211", "", "期初", "100000.00"},
          {"20261211", "", "银行转存", "500.00"},
          {"20261214", "600000", "证券买入", spent}}},
        {"20261211",
         "20261211",
         {{"20261211", "", "期初", "100000.00"}, {"20261211", "", "银行转存", "500.00"}}},
        {"20261215", "20261216", {{"20261215", "", "期初", after}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        const ParseRecv flow = ask("514", {{"F132", "0"}, {"F126", c.from}, {"F127", c.to}, {"F127", c.to}});
        Rows rows;
        for (int r = 0; r < flow.nrownum; ++r) {
            if (flow.getFieldData(r, 132) == "0") {
                rows.push_back({flow.getFieldData(r, 142), flow.getFieldData(r, 140),
                                flow.getFieldData(r, 149), flow.getFieldData(r, 1107)});
            }
        }
        EXPECT_EQ(rows, c.rows);
    }
}

}  // namespace

namespace {

// A customer's fund account as the back office knows it: the login it belongs to, and the
// shareholder code and stock its orders go with: stocks above 10.00 whose day's limits take it.
struct FundOwner {
    const char* login;
    const char* password;
    const char* gddm;
    const char* code;
};

const std::map<std::string, FundOwner> kOwners = {
    {"880012", {"880012", "123456", "A100000001", "600000"}},
    {"880013", {"880012", "123456", "0100000002", "000318"}},
    {"990001", {"990001", "654321", "0200000001", "000318"}},
};

// A waiting buy holds back its amount (the limit price of each share still to fill; the back office
// charges no fees) from what may be spent or taken out of its own fund account; a buy beyond that is
// refused; a cancel gives it back, a fill gives back its shares' part and takes their cost. Each row
// acts on one fund account and gives its renminbi figures afterwards as the funds query (504)
// answers them (balance, available and frozen; what may be taken out is what is available) and the
// most it may buy at 10.00; the other fund accounts' figures stay as they were.
TEST_F(ClockedOffice, AWaitingBuyHoldsBackItsCashUntilFilledOrCancelled) {
    for (const char* code : {"600000", "000318"}) {
        ASSERT_GT(office.price(code), 10.0) << code << ": the buys at 10.00 must wait";
    }
    ASSERT_LT(office.price("600000"), 11.0) << "the sell at 11.00 must wait";
    enum Kind { Buy, Sell, Cancel, Fill, BankOut };
    const struct {
        const char* what;
        Kind kind;
        const char* zjzh;
        int order;  // Cancel, Fill: the row of the order
        std::int64_t quantity;
        double price;         // a bank transfer's amount
        const char* refusal;  // "" taken; a fill not booked: "-"
        std::array<double, 3> cash;
        std::int64_t most;
    } steps[] = {
        {"a buy waits", Buy, "880012", 0, 4000, 10, "", {100000, 60000, 40000}, 6000},
        {"a second buy waits", Buy, "880012", 0, 5000, 10, "", {100000, 10000, 90000}, 1000},
        {"a third beyond what is left", Buy, "880012", 0, 1100, 10, "2003", {100000, 10000, 90000}, 1000},
        {"the other fund account's own cash", Buy, "880013", 0, 2000, 10, "", {20000, 0, 20000}, 0},
        {"nothing left there", Buy, "880013", 0, 100, 10, "2003", {20000, 0, 20000}, 0},
        {"the credit account's", Buy, "990001", 0, 29000, 10, "", {300000, 10000, 290000}, 1000},
        {"the credit account's beyond", Buy, "990001", 0, 1100, 10, "2003", {300000, 10000, 290000}, 1000},
        {"a cancel gives it back", Cancel, "880012", 0, 0, 0, "", {100000, 50000, 50000}, 5000},
        {"a partial fill below the limit", Fill, "880012", 1, 2000, 9.5, "", {81000, 51000, 30000}, 5100},
        {"no fill above a buy's limit", Fill, "880012", 1, 100, 10.01, "-", {81000, 51000, 30000}, 5100},
        {"no fill beyond what is left", Fill, "880012", 1, 3100, 10, "-", {81000, 51000, 30000}, 5100},
        {"the rest fills", Fill, "880012", 1, 3000, 9.8, "", {51600, 51600, 0}, 5100},
        {"a filled order cannot be cancelled", Cancel, "880012", 1, 0, 0, "2101", {51600, 51600, 0}, 5100},
        {"a buy of all the whole lots available", Buy, "880012", 0, 5100, 10, "", {51600, 600, 51000}, 0},
        {"held money cannot go to the bank", BankOut, "880012", 0, 0, 600.01, "2003", {51600, 600, 51000}, 0},
        {"a part fills", Fill, "880012", 13, 1000, 10, "", {41600, 600, 41000}, 0},
        {"the cancel of the rest", Cancel, "880012", 13, 0, 0, "", {41600, 41600, 0}, 4100},
        {"then to the bank", BankOut, "880012", 0, 0, 1600, "", {40000, 40000, 0}, 4000},
        {"the other's cancel", Cancel, "880013", 3, 0, 0, "", {20000, 20000, 0}, 2000},
        {"a sell above the market waits", Sell, "880012", 0, 1000, 11, "", {40000, 40000, 0}, 4000},
        {"no sell fill below its limit", Fill, "880012", 19, 100, 10.99, "-", {40000, 40000, 0}, 4000},
        {"a part of the sell fills", Fill, "880012", 19, 400, 11.1, "", {44440, 44440, 0}, 4400},
        {"the rest of the sell is cancelled", Cancel, "880012", 19, 0, 0, "", {44440, 44440, 0}, 4400},
    };
    const auto request = [&](const std::string& zjzh, const std::string& function, const Fields& extra) {
        const FundOwner& owner = kOwners.at(zjzh);
        simbroker::TradeRequestRecord r;
        r.reqIndex = 9;
        r.fields = {{"F120", owner.login}, {"F134", owner.password}, {"F121", zjzh}, {"FuncID", function}};
        r.fields.insert(r.fields.end(), extra.begin(), extra.end());
        return parsePlain(office.answer(r));
    };
    const auto money = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return std::string(text);
    };
    const auto figures = [&](const std::string& zjzh) {
        const ParseRecv funds = request(zjzh, "504", {});
        EXPECT_EQ(funds.getFieldData(0, 132), "0");
        EXPECT_EQ(funds.getFieldData(0, 302), funds.getFieldData(0, 301)) << zjzh;
        return std::array{funds.getFieldData(0, 300), funds.getFieldData(0, 301), funds.getFieldData(0, 161)};
    };
    std::map<std::string, std::array<std::string, 3>> before;
    for (const auto& [zjzh, owner] : kOwners) {
        before[zjzh] = figures(zjzh);
    }
    std::vector<std::string> numbers;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const FundOwner& owner = kOwners.at(s.zjzh);
        const bool placed = s.kind == Buy || s.kind == Sell;
        const std::string order = placed ? "" : numbers.at(static_cast<std::size_t>(s.order));
        ParseRecv reply;
        bool booked = true;
        switch (s.kind) {
            case Buy:
            case Sell:
                reply = request(s.zjzh, "202",
                                {{"F123", owner.gddm},
                                 {"F130", s.kind == Buy ? "0" : "1"},
                                 {"F140", owner.code},
                                 {"F145", money(s.price)},
                                 {"F144", std::to_string(s.quantity)},
                                 {"F110", "0"}});
                break;
            case Cancel:
                reply = request(s.zjzh, "200", {{"F146", order}, {"F140", owner.code}, {"F123", owner.gddm}});
                break;
            case Fill:
                booked = simbroker::BackOfficeFills::fill(office, owner.login, order, s.quantity, s.price);
                reply.bsucflag = true;
                break;
            case BankOut:
                reply = request(s.zjzh, "900",
                                {{"F1101", "B03"},
                                 {"F1104", "1111"},
                                 {"F135", owner.password},
                                 {"F1108", "1"},
                                 {"F1107", money(s.price)},
                                 {"F132", "0"}});
                break;
        }
        numbers.push_back(reply.bsucflag ? reply.getFieldData(0, 146) : "");
        const std::string refusal = s.refusal;
        if (refusal == "-") {
            EXPECT_FALSE(booked);
        } else if (refusal.empty()) {
            EXPECT_TRUE(booked);
            EXPECT_TRUE(reply.bsucflag) << reply.psErrorNum << " " << reply.psErrorData;
        } else {
            EXPECT_EQ(reply.psErrorSign, "F");
            EXPECT_EQ(reply.psErrorNum, refusal);
            if (refusal == "2003") {
                EXPECT_EQ(reply.psErrorData, "可用资金不足");
            }
        }
        for (auto& [zjzh, shown] : before) {
            const auto now = figures(zjzh);
            if (zjzh == s.zjzh) {
                EXPECT_EQ(now, (std::array{money(s.cash[0]), money(s.cash[1]), money(s.cash[2])}));
            } else {
                EXPECT_EQ(now, shown) << "another fund account's, " << zjzh;
            }
            shown = now;
        }
        const ParseRecv most = request(
            s.zjzh, "110", {{"F123", owner.gddm}, {"F130", "0"}, {"F140", owner.code}, {"F949", "10.00"}});
        EXPECT_EQ(most.getFieldData(0, 201), std::to_string(s.most));
    }
    // Of the 1,000 held and the 6,000 bought today (not sellable before tomorrow) the sell's 400
    // went; its cancel gave back the 600 it had not sold.
    EXPECT_EQ(held("600000"), (std::vector<std::pair<std::string, std::string>>{{"6600", "600"}}));
}

}  // namespace

namespace {

// The margin account's pages read one state, through the client's own requests and replies:
// 资金股份, 信用资产查询, 信用融资合约查询, 信用负债查询 and the cash repayment's data agree on the
// margin debt and the money before any order (the 10,000.00 contract the account starts with) and
// after each step. A 卖券还款 repays the debt first, only the rest of its proceeds is the
// customer's; a 现金还款 pays from the cash; one beyond the debt is refused, as is a margin buy
// beyond the margin line; a margin buy borrows and leaves the cash alone.
TEST_F(BackOfficeLink, CreditPagesAgreeBeforeAndAfterRepayments) {
    login("990001", "654321");
    info.setM_bxyjyflag(true);
    input.gddm = "0600000001";
    const std::uint64_t session = input.sessionID();
    const double market = office.price("000002");
    const auto money = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return std::string(text);
    };
    const auto query = [&](std::int16_t index) {
        EXPECT_EQ(builder.sendTradeQueryData(index, index, win, session, 1, 300, 0, ""), TradeBuild::Sent);
        ParseRecv reply = next();
        EXPECT_TRUE(reply.bsucflag) << index << ": " << reply.psErrorData;
        return reply;
    };
    double debt = 10000;
    double cash = 300000;
    const auto pagesAgree = [&](const std::string& step) {
        SCOPED_TRACE(step);
        const ParseRecv funds = query(10);
        EXPECT_EQ(funds.getFieldData(0, 300), money(cash));
        const std::string available = funds.getFieldData(0, 301);
        const std::string assets = funds.getFieldData(0, 310);

        const ParseRecv creditAssets = query(102);
        EXPECT_EQ(creditAssets.getFieldData(0, 2), assets);
        EXPECT_EQ(creditAssets.getFieldData(1, 4), "已用融资");
        EXPECT_EQ(creditAssets.getFieldData(1, 5), money(debt));

        const ParseRecv contracts = query(103);
        double owed = 0;
        for (int row = 0; row < contracts.nrownum; ++row) {
            const double left = std::stod(contracts.getFieldData(row, 5318));  // 融资负载本金
            owed += left;
            EXPECT_EQ(contracts.getFieldData(row, 147), left > 0 ? "未了结" : "已了结");
        }
        EXPECT_EQ(money(owed), money(debt));

        const ParseRecv debts = query(105);
        EXPECT_EQ(debts.getFieldData(0, 1), assets);
        EXPECT_EQ(debts.getFieldData(0, 3), money(debt));
        EXPECT_EQ(debts.getFieldData(0, 2), money(debt + std::stod(debts.getFieldData(0, 4))));
        EXPECT_EQ(debts.getFieldData(0, 301), available);

        ASSERT_EQ(builder.sendTradeWTData(113, win, session, "", "", 0, 0), TradeBuild::Sent);
        const ParseRecv repayment = next();
        EXPECT_EQ(repayment.getFieldData(0, 201), money(debt));
        EXPECT_EQ(repayment.getFieldData(0, 301), available);
    };
    // An order at the market's price, which fills at once, or a cash repayment; its refusal number.
    const auto order = [&](std::int32_t kind, std::int32_t flag, std::int32_t quantity) {
        env.kind = kind;
        EXPECT_EQ(builder.sendTradeWTData(9, win, session, "000002", money(market), quantity, flag, false, 0),
                  TradeBuild::Sent);
        const ParseRecv reply = next();
        return reply.bsucflag ? std::string() : reply.psErrorNum;
    };
    const auto repay = [&](double amount) {
        env.kind = 22;
        EXPECT_EQ(builder.sendTradeWTData(114, win, session, "", money(amount), 0, 75, false, 0),
                  TradeBuild::Sent);
        const ParseRecv reply = next();
        return reply.bsucflag ? std::string() : reply.psErrorNum;
    };
    pagesAgree("before any order");

    ASSERT_LT(300 * market, debt) << "the first 卖券还款 repays part of the debt";
    ASSERT_EQ(order(20, 76, 300), "");
    debt -= 300 * market;
    pagesAgree("卖券还款 of 300, all to the debt");

    ASSERT_EQ(repay(1000), "");
    debt -= 1000;
    cash -= 1000;
    pagesAgree("现金还款 of 1000.00");

    EXPECT_EQ(repay(debt + 1), "2013");
    pagesAgree("a 现金还款 beyond the debt, refused");

    ASSERT_GT(1000 * market, debt) << "the second 卖券还款 repays the rest";
    ASSERT_EQ(order(20, 76, 1000), "");
    cash += 1000 * market - debt;
    debt = 0;
    pagesAgree("卖券还款 of 1000, the rest of the debt and the customer's");

    ASSERT_EQ(order(2, 69, 100), "");
    debt = 100 * market;
    pagesAgree("融资买入 of 100");

    EXPECT_EQ(order(2, 69, static_cast<std::int32_t>(500000 / market) / 100 * 100 + 100), "2014");
    pagesAgree("a 融资买入 beyond the margin line, refused");
}

// The demo's 100,000 of 880012 through the client's own requests and replies: a buy of 600000 below
// the market, 9,000 at 10.00, waits and holds back 90,000; a second one is refused with the broker's
// words; the funds query shows the money held back as frozen, out of what is available and may be
// taken out, and the balance whole.
TEST_F(BackOfficeLink, AWaitingBuyShowsInTheFundsAsFrozen) {
    login("880012", "123456");
    input.gddm = "A100000001";
    ASSERT_GT(office.price("600000"), 10.0) << "the buys must wait";
    ASSERT_EQ(builder.sendTradeWTData(9, win, input.sessionID(), "600000", "10.00", 9000, 0, false, 0),
              TradeBuild::Sent);
    const ParseRecv& first = next();
    ASSERT_TRUE(first.bsucflag) << first.psErrorData;
    EXPECT_EQ(first.getFieldData(0, 149), "委托已受理");
    ASSERT_EQ(builder.sendTradeWTData(9, win, input.sessionID(), "600000", "10.00", 9000, 0, false, 0),
              TradeBuild::Sent);
    const ParseRecv& second = next();
    EXPECT_FALSE(second.bsucflag);
    EXPECT_EQ(second.psErrorSign, "F");
    EXPECT_EQ(second.psErrorNum, "2003");
    EXPECT_EQ(second.psErrorData, "可用资金不足");

    bool success = false;
    const std::vector<DisplayRow> list = firstPage(10, 1014, success);
    ASSERT_TRUE(success);
    EXPECT_EQ(info.stzjgf().ye[0], 100000.0);
    EXPECT_EQ(info.stzjgf().keyong[0], 10000.0);
    EXPECT_EQ(info.stzjgf().kqzj[0], 10000.0);
    EXPECT_EQ(info.stzjgf().djzj[0], 90000.0);
    // The shown row: currency, balance, available.
    ASSERT_FALSE(list.empty());
    ASSERT_GE(list[0].size(), 3u);
    EXPECT_EQ(std::get<std::string>(list[0][1]), "100000.00");
    EXPECT_EQ(std::get<std::string>(list[0][2]), "10000.00");
}

}  // namespace

namespace {

// Every side of an order the margin account 990001 places on its 2,000 shares of 000002 (credit code
// 0600000001) holds back what it would take while it waits: a buy the cash of its shares at its
// limit, a margin buy none (it borrows), a sell of the customer's own shares (卖出, 卖券还款) those
// shares, a short sale nothing of either. A cancel gives all of it back; a fill consumes its part
// (pays or is paid, adds to the holding or takes from it) and what is left stays held until the
// cancel of the rest. A margin buy's fill leaves the cash alone, and so does a 卖券还款's that goes
// wholly to the 10,000.00 of margin debt the account starts with.
TEST(BackOfficeSides, AnOrderHoldsWhatItWouldTakeUntilFilledOrCancelled) {
    const struct {
        const char* side;
        const char* mode;
        const char* name;  // in the day's order list
        bool buys;
        bool holdsShares;
        bool movesCash = true;  // holds back and pays or is paid in cash
    } cases[] = {
        {"0", "6", "买入", true, false},
        {"1", "6", "卖出", false, true},
        {"69", "N", "融资买入", true, false, false},
        {"70", "0", "融券卖出", false, false},
        {"76", "7", "卖券还款", false, true, false},
    };
    constexpr std::int64_t kHeld = 2000, kQuantity = 1000, kFilled = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        simbroker::SimMarket market{1, [] { return simbroker::SimClock{20261214, 100805}; }};
        simbroker::BackOffice office{1, &market};
        const auto ask = [&](const char* function, std::vector<std::pair<std::string, std::string>> extra) {
            simbroker::TradeRequestRecord r;
            r.reqIndex = 9;
            r.fields = {{"F120", "990001"}, {"F134", "654321"}, {"F121", "990001"}, {"FuncID", function}};
            r.fields.insert(r.fields.end(), extra.begin(), extra.end());
            return parsePlain(office.answer(r));
        };
        const auto money = [](double value) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", value);
            return std::string(text);
        };
        // Balance and what may be spent; the holding and what may be sold.
        using Figures = std::array<std::string, 4>;
        const auto figures = [&] {
            const ParseRecv funds = ask("504", {});
            const ParseRecv held = ask("502", {});
            Figures f = {funds.getFieldData(0, 300), funds.getFieldData(0, 301), "", ""};
            for (int r = 0; r < held.nrownum; ++r) {
                if (held.getFieldData(r, 140) == "000002") {
                    f[2] = held.getFieldData(r, 200);
                    f[3] = held.getFieldData(r, 201);
                }
            }
            return f;
        };
        const auto expected = [&](double balance, double cashHeld, std::int64_t holding,
                                  std::int64_t sellable) {
            return Figures{money(balance), money(balance - cashHeld), std::to_string(holding),
                           std::to_string(sellable)};
        };
        // Below the market a buy waits, above it a sell (within the day's limits).
        const double now = office.price("000002");
        const double limit = c.buys ? std::floor(now * 95) / 100 : std::ceil(now * 105) / 100;
        const auto place = [&] {
            const ParseRecv reply = ask("202", {{"F123", "0600000001"},
                                                {"F130", c.side},
                                                {"F140", "000002"},
                                                {"F145", money(limit)},
                                                {"F144", std::to_string(kQuantity)},
                                                {"F110", c.mode}});
            EXPECT_TRUE(reply.bsucflag) << reply.psErrorNum << " " << reply.psErrorData;
            EXPECT_EQ(reply.getFieldData(0, 149), "委托已受理");
            return reply.getFieldData(0, 146);
        };
        const auto cancel = [&](const std::string& number) {
            const ParseRecv reply =
                ask("200", {{"F146", number}, {"F123", "0600000001"}, {"F125", "0"}, {"F130", c.side}});
            EXPECT_TRUE(reply.bsucflag) << reply.psErrorNum << " " << reply.psErrorData;
        };
        const double balance = 300000;
        const double cashHold = c.buys && c.movesCash ? limit : 0;
        const std::int64_t shareHold = c.holdsShares ? 1 : 0;
        ASSERT_EQ(figures(), expected(balance, 0, kHeld, kHeld));

        const std::string first = place();
        EXPECT_EQ(ask("508", {}).getFieldData(0, 5503), c.name);
        EXPECT_EQ(figures(), expected(balance, cashHold * kQuantity, kHeld, kHeld - shareHold * kQuantity));
        cancel(first);
        EXPECT_EQ(figures(), expected(balance, 0, kHeld, kHeld));

        const std::string second = place();
        ASSERT_TRUE(simbroker::BackOfficeFills::fill(office, "990001", second, kFilled, limit));
        ASSERT_LT(limit * kFilled, 10000) << "a 卖券还款's fill goes wholly to the debt";
        const double paid = c.movesCash ? (c.buys ? -limit : limit) * kFilled : 0;
        const std::int64_t taken = c.buys ? kFilled : -shareHold * kFilled;
        // Shares bought today are not sold before the next day; shares sold came out of what was held.
        const std::int64_t sellableLeft = kHeld - shareHold * kFilled;
        EXPECT_EQ(figures(), expected(balance + paid, cashHold * (kQuantity - kFilled), kHeld + taken,
                                      sellableLeft - shareHold * (kQuantity - kFilled)));
        cancel(second);
        EXPECT_EQ(figures(), expected(balance + paid, 0, kHeld + taken, sellableLeft));
    }
}

// A short sale sells borrowed shares up to the lending quota, none of the customer's; a side the
// back office does not know is refused.
TEST(BackOfficeSides, AShortSaleNeedsNoHoldingAndAnUnknownSideIsRefused) {
    simbroker::BackOffice office;
    const std::string price = price_ticks::toText(office.priceTicks("600000"), 2);
    const auto order = [&](const char* side, const char* quantity) {
        simbroker::TradeRequestRecord r;
        r.reqIndex = 9;
        r.fields = {{"F120", "990001"},     {"F134", "654321"}, {"F121", "990001"}, {"FuncID", "202"},
                    {"F123", "E600000001"}, {"F130", side},     {"F140", "600000"}, {"F145", price},
                    {"F144", quantity},     {"F110", "0"}};
        return office.answer(r);
    };
    ASSERT_LT(office.price("600000") * 100, 200000);
    ASSERT_GT(office.price("600000") * 30000, 200000);
    EXPECT_FALSE(order("70", "100").starts_with("F|"));
    EXPECT_EQ(order("70", "30000"), "F|2012|超出融券额度|");
    EXPECT_EQ(order("1", "100"), "F|2004|可卖数量不足|");
    EXPECT_EQ(order("2", "100"), "F|2011|委托类别错误|");
}

}  // namespace

namespace {

simbroker::TradeRequestRecord orderOf(const std::string& login, const std::string& password, const char* gddm,
                                      const char* side, const std::string& code, const std::string& limit,
                                      std::int64_t quantity, const char* mode = "0") {
    simbroker::TradeRequestRecord r;
    r.reqIndex = 9;
    r.fields = {{"F120", login},   {"F134", password}, {"F121", login},
                {"FuncID", "202"}, {"F123", gddm},     {"F130", side},
                {"F140", code},    {"F145", limit},    {"F144", std::to_string(quantity)},
                {"F110", mode}};
    return r;
}

// A limit at exactly the price the market shows fills, a buy's and a sell's alike, although the
// market keeps its prices as floats (10.08 is 10.0799999) and the limit arrives as a decimal text;
// one tick worse waits, and a buy one tick better meets the ask (the market's price is its bid).
// Many stocks, so that both roundings of the float are among them.
TEST(BackOfficeOrders, ALimitAtTheMarketsOwnPriceFillsAndOneTickWorseWaits) {
    simbroker::SimMarket market{1, [] { return simbroker::SimClock{20261214, 103000}; }};
    const std::vector<simbroker::SimPosition> held =
        simbroker::BackOffice{1, &market}.account("880012").positions;
    const auto text = [](std::int64_t ticks) { return price_ticks::toText(ticks, 2); };
    int tried = 0;
    for (const simbroker::SimPosition& p : held) {
        const simbroker::SimStock* stock = market.find(p.code.starts_with('6') ? 1 : 0, p.code);
        if (p.zjzh != "880012" || p.available < 100 || stock == nullptr || tried == 40) {
            continue;
        }
        ++tried;
        SCOPED_TRACE(p.code);
        const struct {
            const char* side;
            std::int64_t offset;  // ticks from the market's price
            bool fills;
            std::int64_t fillOffset = 0;
        } cases[] = {{"0", 0, true}, {"0", -1, false}, {"0", 1, true, 1},
                     {"1", 0, true}, {"1", 1, false},  {"1", -1, true}};
        for (const auto& c : cases) {
            simbroker::BackOffice office{1, &market};
            const std::int64_t now = price_ticks::fromValue(market.quote(*stock).now, 2);
            const std::string reply = office.answer(
                orderOf("880012", "123456", p.gddm.c_str(), c.side, p.code, text(now + c.offset), 100));
            ASSERT_FALSE(reply.starts_with("F|")) << reply;
            const simbroker::SimOrder o = office.account("880012").orders.back();
            EXPECT_EQ(o.filled, c.fills ? 100 : 0) << c.side << " at " << text(now + c.offset);
            if (c.fills) {
                EXPECT_EQ(price_ticks::fromValue(o.fillPrice, 2), now + c.fillOffset);
            }
        }
    }
    EXPECT_EQ(tried, 40);
}

// A buy is of whole lots of 100 shares, as the exchanges take it, a margin buy too; a sell or a short
// sale is not refused for its odd shares, so that a holding's odd remainder can be sold.
TEST(BackOfficeOrders, ABuyIsOfWholeLots) {
    constexpr const char* kRefused = "F|2015|委托数量必须是100股的整数倍|";
    const struct {
        const char* login;
        const char* password;
        const char* gddm;
        const char* side;
        const char* mode;
        std::int64_t quantity;
        bool refused;
    } cases[] = {
        {"880012", "123456", "A100000001", "0", "0", 100, false},
        {"880012", "123456", "A100000001", "0", "0", 990, true},
        {"880012", "123456", "A100000001", "0", "0", 1, true},
        {"880012", "123456", "A100000001", "67", "0", 150, true},
        {"990001", "654321", "0600000001", "69", "N", 250, true},
        {"990001", "654321", "0600000001", "69", "N", 200, false},
        {"990001", "654321", "0600000001", "1", "6", 150, false},
        {"990001", "654321", "0600000001", "76", "7", 33, false},
        {"990001", "654321", "E600000001", "70", "0", 150, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " side " + c.side + " of " + std::to_string(c.quantity));
        simbroker::BackOffice office;
        const std::string code = c.gddm[0] == '0' ? "000002" : "600000";
        const std::size_t before = office.account(c.login).orders.size();
        // At the market's price: a buy fills, a sell too.
        const std::string reply =
            office.answer(orderOf(c.login, c.password, c.gddm, c.side, code,
                                  price_ticks::toText(office.priceTicks(code), 2), c.quantity, c.mode));
        if (c.refused) {
            EXPECT_EQ(reply, kRefused);
            EXPECT_EQ(office.account(c.login).orders.size(), before);
        } else {
            EXPECT_FALSE(reply.starts_with("F|")) << reply;
            EXPECT_EQ(office.account(c.login).orders.size(), before + 1);
        }
    }
}

}  // namespace

namespace {

// The market of 10:30, whose first levels the order form's quote (function 102) shows, with the
// previous close of 600000 pinned so that its limits are 9.23 and 11.29.
class ExchangeOffice : public ::testing::Test {
protected:
    void SetUp() override { office.setPreviousClose("600000", 10.26); }
    std::string place(const char* side, const std::string& code, const std::string& limit) {
        const char* gddm = code.starts_with('6') || code.starts_with('5') ? "A100000001" : "0100000001";
        return office.answer(orderOf("880012", "123456", gddm, side, code, limit, 100));
    }
    // The first bid and ask the form shows, in ticks.
    std::pair<std::int64_t, std::int64_t> touch(const std::string& code) {
        simbroker::TradeRequestRecord r;
        r.reqIndex = 62;
        r.fields = {{"F120", "880012"}, {"F134", "123456"}, {"FuncID", "102"}, {"F140", code}};
        const ParseRecv reply = parsePlain(office.answer(r));
        return {price_ticks::fromText(reply.getFieldData(0, 910), 2).value_or(0),
                price_ticks::fromText(reply.getFieldData(0, 930), 2).value_or(0)};
    }

    simbroker::SimMarket market{1, [] { return simbroker::SimClock{20261214, 103000}; }};
    simbroker::BackOffice office{1, &market};
};

// A buy at or above the best ask fills at the ask, a sell at or below the best bid at the bid,
// whatever better price they would have taken; short of them a limit trades at the last price if
// it reaches it (the market's last is its bid), else waits.
TEST_F(ExchangeOffice, AMarketableLimitTakesTheOtherSidesBestPrice) {
    enum Fill { Ask, Bid, Waits };
    const struct {
        const char* side;
        Fill from;
        std::int64_t offset;  // ticks from that price
        Fill fill;
    } cases[] = {
        {"0", Ask, 0, Ask}, {"0", Ask, 5, Ask},  {"0", Bid, 0, Bid},   {"0", Bid, -1, Waits},
        {"1", Bid, 0, Bid}, {"1", Bid, -5, Bid}, {"1", Ask, 0, Waits}, {"1", Ask, 5, Waits},
    };
    const auto [bid, ask] = touch("600000");
    ASSERT_EQ(ask - bid, 1);
    for (const auto& c : cases) {
        const std::string limit = price_ticks::toText((c.from == Ask ? ask : bid) + c.offset, 2);
        SCOPED_TRACE(std::string(c.side) + " at " + limit);
        const std::string reply = place(c.side, "600000", limit);
        ASSERT_FALSE(reply.starts_with("F|")) << reply;
        const simbroker::SimOrder o = office.account("880012").orders.back();
        EXPECT_EQ(o.filled, c.fill == Waits ? 0 : 100);
        if (c.fill != Waits) {
            EXPECT_EQ(price_ticks::fromValue(o.fillPrice, 2), c.fill == Ask ? ask : bid);
        }
    }
}

// The day's limits take a price exactly at them and refuse one a tick beyond, with both limits in
// the reason; a price finer than the code's tick, or none, is refused too. Nothing refused is booked.
TEST_F(ExchangeOffice, APriceBeyondTheDaysLimitsOrTheTickIsRefused) {
    constexpr const char* kBeyond = "F|2016|委托价格超出涨跌幅限制(跌停价9.23,涨停价11.29)|";
    const struct {
        const char* side;
        const char* code;
        const char* limit;
        const char* refusal;  // "" when taken
    } cases[] = {
        {"0", "600000", "11.29", ""},
        {"0", "600000", "11.30", kBeyond},
        {"0", "600000", "9.23", ""},
        {"0", "600000", "9.22", kBeyond},
        {"0", "600000", "990", kBeyond},
        {"1", "600000", "9.23", ""},
        {"1", "600000", "9.22", kBeyond},
        {"1", "600000", "11.29", ""},
        {"1", "600000", "11.30", kBeyond},
        {"1", "600000", "0.00", "F|2007|委托价格错误|"},
        {"0", "600000", "10.125", "F|2017|委托价格不符合最小变动价位(0.01元)|"},
        {"0", "600000", "10.1200", ""},
        {"0", "510010", "1.0005", "F|2017|委托价格不符合最小变动价位(0.001元)|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.side) + " " + c.code + " at " + c.limit);
        const std::size_t before = office.account("880012").orders.size();
        const std::string reply = place(c.side, c.code, c.limit);
        if (*c.refusal != '\0') {
            EXPECT_EQ(reply, c.refusal);
            EXPECT_EQ(office.account("880012").orders.size(), before);
        } else {
            EXPECT_FALSE(reply.starts_with("F|")) << reply;
            EXPECT_EQ(office.account("880012").orders.size(), before + 1);
        }
    }
}

// A fund is priced in thousandths: a limit a thousandth under its bid waits at that price, one at
// its ask fills there.
TEST_F(ExchangeOffice, AFundTakesThousandths) {
    const auto [bid, ask] = touch("510010");
    ASSERT_GT(bid, 0);
    const std::string under = price_ticks::toText(bid * 10 - 1, 3);
    ASSERT_FALSE(place("0", "510010", under).starts_with("F|"));
    const simbroker::SimOrder waiting = office.account("880012").orders.back();
    EXPECT_EQ(waiting.filled, 0);
    EXPECT_EQ(price_ticks::fromValue(waiting.price, 3), bid * 10 - 1);
    ASSERT_FALSE(place("0", "510010", price_ticks::toText(ask * 10, 3)).starts_with("F|"));
    const simbroker::SimOrder filled = office.account("880012").orders.back();
    EXPECT_EQ(filled.filled, 100);
    EXPECT_EQ(price_ticks::fromValue(filled.fillPrice, 3), ask * 10);
}

// Money moves in whole cents: a transfer from the bank, one between fund accounts and a cash
// repayment of more than two decimals are refused and move nothing; trailing zeros are no decimals.
TEST(BackOfficeMoney, AnAmountOfMoreThanTwoDecimalsIsRefused) {
    const struct {
        const char* what;
        const char* login;
        const char* password;
        const char* function;
        Fields fields;
        const char* amountField;
        const char* refusal;
    } kinds[] = {
        {"bank to securities",
         "880012",
         "123456",
         "900",
         {{"F1101", "B03"}, {"F1104", "1111"}, {"F1108", "0"}, {"F132", "0"}},
         "F1107",
         "F|3008|"},
        {"between fund accounts",
         "880012",
         "123456",
         "134",
         {{"F228", "880012"}, {"F229", "880013"}, {"F132", "0"}},
         "F1107",
         "F|3008|"},
        {"cash repayment",
         "990001",
         "654321",
         "202",
         {{"F123", "0600000001"}, {"F130", "75"}, {"F110", "7"}},
         "F144",
         "F|2018|"},
    };
    const struct {
        const char* amount;
        bool taken;
    } amounts[] = {{"100", true}, {"100.56", true}, {"100.560", true}, {"100.567", false}, {"0.001", false}};
    for (const auto& k : kinds) {
        for (const auto& a : amounts) {
            SCOPED_TRACE(std::string(k.what) + " of " + a.amount);
            simbroker::BackOffice office;
            simbroker::TradeRequestRecord r;
            r.reqIndex = 9;
            r.fields = {{"F120", k.login}, {"F134", k.password}, {"F121", k.login}, {"FuncID", k.function}};
            r.fields.insert(r.fields.end(), k.fields.begin(), k.fields.end());
            r.fields.emplace_back(k.amountField, a.amount);
            const auto funds = [&] { return office.account(k.login).funds.at(k.login)[0]; };
            const double before = funds();
            const std::string reply = office.answer(r);
            if (a.taken) {
                EXPECT_FALSE(reply.starts_with("F|")) << reply;
                EXPECT_NE(funds(), before);
            } else {
                EXPECT_EQ(reply, std::string(k.refusal) + "金额最多只能有两位小数|");
                EXPECT_EQ(funds(), before);
            }
        }
    }
}

}  // namespace
