// Request bodies byte for byte: heads, zero fill, the golden decrypted bodies of every builder, the
// refusal of values the body cannot carry, and the stored secrets.

#include "trade/TradeRequestBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/simbroker/BrokerCipher.h"
#include "trade/TradeBodyCodec.h"

namespace {

// The tests set the process key from this phrase and bodyText derives the broker's key from it, so
// both must use the same one for a body to decrypt.
constexpr const char* kPhrase = "builder phrase";

struct SentRequest {
    std::vector<std::uint8_t> bytes;
    std::int16_t objIndex = 0;
    std::int16_t reqIndex = 0;
};

// Answers the builder's questions from public fields, so a test changes a field and the next build
// sees the new value. Requests are recorded in sent and shareholder questions in asked.
class FakeEnv : public TradeRequestEnv {
public:
    std::string macText() override { return "0A1B2C3D4E5F"; }
    std::string GetZjzh() override { return zjzh; }
    bool creditAccount() override { return credit; }
    std::int32_t tradeType() override { return kind; }
    std::string firstShareholderSeat() override { return seat; }
    std::string GetMachinInfo() override { return "5;10.0.0.2;host"; }
    std::optional<TradeVersionTexts> tradeVersions() override { return versions; }
    // An empty answer covers a code missing from owners and a code listed with an empty fund
    // account; for both the builder is expected to use the fund account in use.
    std::string fundAccountOf(std::string_view gddm) override {
        const auto it = owners.find(std::string(gddm));
        return it == owners.end() ? std::string() : it->second;
    }
    // Gives the same answer whatever is asked, so a test checks the arguments through asked and
    // the use of the answer through the body.
    std::optional<TradeShareholder> shareholderOf(std::string_view zjzh, std::string_view inUse) override {
        asked.emplace_back(zjzh, inUse);
        return own;
    }
    bool HZFX() override { return hzfx; }
    void AsyncSendData(std::vector<std::uint8_t> bytes, std::int16_t objIndex,
                       std::int16_t reqIndex) override {
        sent.push_back({std::move(bytes), objIndex, reqIndex});
    }

    std::string zjzh = "66001";
    bool credit = false;
    std::int32_t kind = 0;
    std::string seat = "S001";
    std::map<std::string, std::string> owners;  // shareholder code -> fund account
    std::optional<TradeShareholder> own;         // the answer of shareholderOf
    std::vector<std::pair<std::string, std::string>> asked;
    // Two pairs of texts. With the second pair empty, the login joins the first one to 3.1.7.
    std::optional<TradeVersionTexts> versions = TradeVersionTexts{"3.1", "7", "", ""};
    bool hzfx = false;
    std::vector<SentRequest> sent;
};

// The body text of a request, decrypted with the broker's own cipher.
std::string bodyText(const std::vector<std::uint8_t>& bytes) {
    const auto key = simbroker::deriveKey(kPhrase);
    // The first 20 bytes are the unencrypted head, and a request shorter than that must not get
    // here.
    const std::vector<std::uint8_t> cipher(bytes.begin() + 20, bytes.end());
    const auto plain = simbroker::crypt(key.data(), cipher, false);
    std::string text(plain.begin(), plain.end());
    // Zero fill ends the text. A text that fills its last block exactly has no zero; find then
    // returns npos and substr keeps the whole string.
    return text.substr(0, text.find('\0'));
}

// Tests change the input, dates and environment after the builder is made, and the next body must
// show the change, so the builder has to work on these objects and not on copies.
class Builders : public ::testing::Test {
public:
    void SetUp() override {
        // The password is stored encrypted under the process key, so the key has to be set before
        // EncryptJymm below.
        des3_set_key_from_phrase(kPhrase);
        input.branchId = "12";
        input.accout = "880012";
        input.accoutType = 9;
        input.gddm = "A100";
        input.wtfs = "32";
        ASSERT_TRUE(input.EncryptJymm("pw1"));
        dates.nStartDate = 20260101;
        dates.nEndDate = 20261214;
    }

    // The marker keeps "nothing sent" apart from a request with an empty body, such as the key
    // offer.
    std::string lastBody() const { return env.sent.empty() ? "<none>" : bodyText(env.sent.back().bytes); }

    InputSave input;
    DateSave dates;
    FakeEnv env;
    // Declared last because members are initialized in order of declaration and the builder is
    // given the three above.
    TradeRequestBuilder builder{input, dates, env};
};

const std::string kCommon = "FUNCTYPE=0&BranchID=12&MAC=0A1B2C3D4E5F&F120=880012&F134=pw1&F125=9&F121=66001&";
// The stock cancel appends F125=0 from its own row where the trade input holds 9. Other bodies
// built on this text, such as the bank balance, have no F125.
const std::string kCommonNoType = "FUNCTYPE=0&BranchID=12&MAC=0A1B2C3D4E5F&F120=880012&F134=pw1&F121=66001&";
// Query pages put MAC before BranchID, and since bodies are compared byte by byte the order needs
// its own text.
const std::string kQueryCommon =
    "FUNCTYPE=0&MAC=0A1B2C3D4E5F&BranchID=12&F120=880012&F134=pw1&F125=9&F121=66001&";
// The paging values that query() passes. Forms F2, G, G2 and H carry this text twice, before
// FuncID and at the end; query 2 does without it.
const std::string kPage = "F1286=pos9&F1287=301&F1288=300&F1289=1250&";
// A login body names F125 and F1300 twice: 9 comes from kCommon and 8 from here, and the version
// text of each case follows the fixed 6.01.
const std::string kLogin = "F123=880012&FuncID=100&F125=8&F1206=39&F1292=5;10.0.0.2;host&F1300=6.01&";

struct Golden {
    const char* name;
    // May be empty, which the loop checks, since calling an empty std::function throws. Whatever
    // it changes has to be put back at the end of the loop in GoldenBodies.
    std::function<void(Builders&)> prepare;
    // The arguments pick the overload. Funds given as float are printed with three decimals,
    // 1234.5f as 1234.500; sendTradeMaxData takes text, so 16777217.01 arrives digit for digit
    // although a float cannot hold 16777217, which is 2^24 + 1.
    std::function<TradeBuild(TradeRequestBuilder&)> build;
    // Compared as a whole, so repeated fields, doubled separators and a missing last ampersand are
    // part of the expectation.
    std::string body;
};

// The sum with 1002 is an int, hence the cast back to the 16-bit request index; query 19 goes out
// as request 1021.
TradeBuild query(TradeRequestBuilder& b, std::int16_t code) {
    return b.sendTradeQueryData(code, static_cast<std::int16_t>(code + 1002), 4, 77, 301, 300, 1250, "pos9");
}

// Objects in one source file are initialized in the order they are defined, so the strings used
// here must stay above this table. The cases run in this order on one fixture.
const Golden kGolden[] = {
    {"heartbeat", {}, [](auto& b) { return b.sendTradeQueryData(0, 0, 77); }, kCommon + "FuncID=0&F110=0&"},
    {"login without authentication",
     {},
     [](auto& b) { return b.sendTradeQueryData(1, 2, 0); },
     kCommon + kLogin + "F1300=3.1.7&"},
    {"login with authentication 2",
     [](Builders& t) {
         // Authentication adds F1210 with the type and F1211 with the decrypted text; the logins
         // without it have neither field.
         t.input.authtype = 2;
         (void)t.input.EncryptauthPass("otp9");
     },
     [](auto& b) { return b.sendTradeQueryData(1, 2, 0); },
     kCommon + kLogin + "F1300=3.1.7&F1210=2&F1211=otp9&"},
    {"login with authentication 1",
     [](Builders& t) {
         t.input.authtype = 1;
         (void)t.input.EncryptauthPass("证书口令");
     },
     [](auto& b) { return b.sendTradeQueryData(1, 2, 0); },
     kCommon + kLogin + "F1300=3.1.7&F1210=1&F1211=证书口令&"},
    {"login with the desktop versions",
     [](Builders& t) {
         t.env.versions = TradeVersionTexts{"3.1", "7", "4.0", "8"};
     },
     [](auto& b) { return b.sendTradeQueryData(1, 2, 0); }, kCommon + kLogin + "F1300=4.0.8&"},
    {"login falls back when one desktop version is empty",
     [](Builders& t) {
         // The second pair counts when both its texts are filled, as in the case above. Here the
         // whole first pair is used, giving 3.1.7 and not a mixture such as 4.0.7. Without
         // versions, in the next case, just the joining dot remains.
         t.env.versions = TradeVersionTexts{"3.1", "7", "4.0", ""};
     },
     [](auto& b) { return b.sendTradeQueryData(1, 2, 0); }, kCommon + kLogin + "F1300=3.1.7&"},
    {"login without a trade configuration", [](Builders& t) { t.env.versions.reset(); },
     [](auto& b) { return b.sendTradeQueryData(1, 2, 0); }, kCommon + kLogin + "F1300=.&"},
    {"shareholders",
     {},
     [](auto& b) { return b.sendTradeQueryData(2, 2, 77); },
     kCommon + "FuncID=1122&F110=0&"},
    {"bank information",
     {},
     [](auto& b) { return b.sendTradeQueryData(3, 2, 77); },
     "FUNCTYPE=0&BranchID=12&MAC=0A1B2C3D4E5F&F120=880012&F134=pw1&F125=9&FuncID=908&F110=0&F121=66001&"},
    {"holdings", {}, [](auto& b) { return b.sendTradeQueryData(6, 2, 77); }, kCommon + "FuncID=1114&F110=0&"},
    {"key offer", {}, [](auto& b) { return b.sendTradeQueryData(98, 2, 0); }, ""},
    {"client key", {}, [](auto& b) { return b.sendTradeWTData(99, 2, 0, "AB%2BC%3D"); }, "skey=AB%2BC%3D&"},
    {"security information",
     {},
     [](auto& b) { return b.sendTradeWTData(62, 5, 77, "600000", "9.87", 100, 0); },
     kCommon + "FuncID=102&F140=600000&F110=0&"},
    {"order maximum, normal",
     {},
     [](auto& b) { return b.sendTradeWTData(51, 5, 77, "600000", "9.87", 100, 1); },
     kCommon + "FuncID=1124&F140=600000&F130=1&F123=A100&F110=0&F213='G'&F113=0"},
    {"order maximum, credit margin buy",
     [](Builders& t) {
         // N stands in apostrophes here, while the stock order with the same credit state and kind
         // sends it bare.
         t.env.credit = true;
         t.env.kind = 2;
     },
     [](auto& b) { return b.sendTradeWTData(51, 5, 77, "600000", "9.87", 100, 0); },
     kCommon + "FuncID=1124&F140=600000&F130=0&F123=A100&F110='N'&F113=0&F166=-1&F1223=1"},
    {"order maximum, credit buy", [](Builders& t) { t.env.credit = true; },
     [](auto& b) { return b.sendTradeWTData(51, 5, 77, "600000", "9.87", 100, 0); },
     kCommon + "FuncID=1124&F140=600000&F130=0&F123=A100&F110=6&F113=0&F166=-1&F1223=1"},
    {"order maximum, credit other kind",
     [](Builders& t) {
         // This case, with F130=1, sends F166=0; the two credit cases before it, with F130=0, send
         // -1.
         t.env.credit = true;
         t.env.kind = 3;
     },
     [](auto& b) { return b.sendTradeWTData(51, 5, 77, "600000", "9.87", 100, 1); },
     kCommon + "FuncID=1124&F140=600000&F130=1&F123=A100&F110=6&F113=0&F166=0&F1223=1"},
    {"security information 4",
     {},
     [](auto& b) { return b.sendTradeWTData(4, 5, 77, "000001", "", 0, 0); },
     kCommon + "FuncID=102&F140=000001&F110=0&"},
    {"repayment data",
     {},
     [](auto& b) { return b.sendTradeWTData(113, 5, 77, "", "", 0, 0); },
     kCommon + "FuncID=110&F125=0&F110=7&F130=75&F166=0"},
    {"maximum quantity, normal",
     {},
     [](auto& b) { return b.sendTradeWTData(5, 5, 77, "000001", "12.50", 0, 0, 1234.5f); },
     kCommon +
         "FuncID=110&F140=000001&F130=0&F123=A100&F110=32&F949=12.50&F301=1234.500&F166=0&F110=0&F213='G'&"},
    {"maximum quantity, funds as the exact text",
     {},
     [](auto& b) { return b.sendTradeMaxData(5, 5, 77, "000001", "12.50", 0, 0, "16777217.01"); },
     kCommon + "FuncID=110&F140=000001&F130=0&F123=A100&F110=32&F949=12.50&F301=16777217.01&F166=0&F110=0&"
               "F213='G'&"},
    {"maximum quantity, credit short sell",
     [](Builders& t) {
         t.env.credit = true;
         t.env.kind = 3;
     },
     [](auto& b) { return b.sendTradeWTData(5, 5, 77, "000001", "12.50", 0, 1, 0.0f); },
     kCommon +
         "FuncID=110&F140=000001&F130=1&F123=A100&F110=32&F949=12.50&F301=0.000&F166=0&F110=N&&F213='G'&"},
    {"maximum quantity, credit buy", [](Builders& t) { t.env.credit = true; },
     [](auto& b) { return b.sendTradeWTData(5, 5, 77, "000001", "12.50", 0, 0, 99.99f); },
     kCommon +
         "FuncID=110&F140=000001&F130=0&F123=A100&F110=32&F949=12.50&F301=99.990&F166=0&F110=6&F213='G'&"},
    {"maximum quantity, credit sell to repay",
     [](Builders& t) {
         // Kind 20 sends F110=0 here but F110=7 in the stock order below, so the two requests
         // cannot share one mapping from kind to F110.
         t.env.credit = true;
         t.env.kind = 20;
     },
     [](auto& b) { return b.sendTradeWTData(5, 5, 77, "000001", "12.50", 0, 1, 0.0f); },
     kCommon +
         "FuncID=110&F140=000001&F130=1&F123=A100&F110=32&F949=12.50&F301=0.000&F166=0&F110=0&F213='G'&"},
    {"collateral maximum",
     {},
     [](auto& b) { return b.sendTradeWTData(112, 5, 77, "000001", "", 200, 0, 0.0f); },
     kCommon + "FuncID=110&F140=000001&F130=74&F514=-1&F123=A100&F110=32&F5250=880012&F5260=0&F5251=1&"
               "F5251=XYJY&F166=200&F110=7&"},
    {"stock order, normal, seat of the first account",
     {},
     [](auto& b) { return b.sendTradeWTData(9, 5, 77, "600000", "9.87", 300, 0, false, 0); },
     kCommon + "FuncID=202&F123=A100&F1302=39&F130=0&F140=600000&F145=9.87&F133=0&F144=300&F166=0&F173=S001&"
               "F110=0&"},
    {"stock order, credit sell to repay, held seat",
     [](Builders& t) {
         t.env.credit = true;
         t.env.kind = 20;
         // A seat held in xwdm goes before the environment's: F173 is X77 here and S001 where xwdm
         // is empty. The last two arguments show as F133=2 for true and F166=4.
         t.dates.xwdm = "X77";
     },
     [](auto& b) { return b.sendTradeWTData(9, 5, 77, "600000", "9.87", 300, 1, true, 4); },
     kCommon + "FuncID=202&F123=A100&F1302=39&F130=1&F140=600000&F145=9.87&F133=2&F144=300&F166=4&F173=X77&"
               "F110=7&"},
    {"stock order, credit buy", [](Builders& t) { t.env.credit = true; },
     [](auto& b) { return b.sendTradeWTData(9, 5, 77, "600000", "9.87", 300, 0, false, 0); },
     kCommon + "FuncID=202&F123=A100&F1302=39&F130=0&F140=600000&F145=9.87&F133=0&F144=300&F166=0&F173=S001&"
               "F110=6&"},
    {"stock order, credit other kind",
     [](Builders& t) {
         t.env.credit = true;
         t.env.kind = 8;
     },
     [](auto& b) { return b.sendTradeWTData(9, 5, 77, "600000", "9.87", 300, 0, false, 0); },
     kCommon + "FuncID=202&F123=A100&F1302=39&F130=0&F140=600000&F145=9.87&F133=0&F144=300&F166=0&F173=S001&"
               "F110=0&"},
    {"stock order, credit margin buy",
     [](Builders& t) {
         t.env.credit = true;
         t.env.kind = 2;
     },
     [](auto& b) { return b.sendTradeWTData(9, 5, 77, "600000", "9.87", 300, 0, false, 0); },
     kCommon + "FuncID=202&F123=A100&F1302=39&F130=0&F140=600000&F145=9.87&F133=0&F144=300&F166=0&F173=S001&"
               "F110=N&"},
    {"collateral transfer",
     {},
     [](auto& b) { return b.sendTradeWTData(111, 5, 77, "600000", "", 500, 0, false, 0); },
     kCommon + "FuncID=202&F1302=39&F110=7&F130=74&F140=600000&F145=0.00&F133=0&F144=500&F166=1&F5250=880012&"
               "F5260=0&F5251=1&F5251=XYJY&F123=A100&"},
    {"cash repayment",
     {},
     [](auto& b) { return b.sendTradeWTData(114, 5, 77, "", "1500.00", 0, 0, false, 0); },
     kCommon + "FuncID=202&F1302=39&F110=7&F130=75&F133=0&F144=1500.00&F166=0&F5250=880012&F5260=0&F5251=1&"
               "F5251=XYJY&F123=A100&"},
    {"stock cancel carries the row's account type",
     {},
     [](auto& b) { return b.sendTradeWTData(8, 6, 77, "600000", "W42", "1", "0", "A100", "1"); },
     kCommonNoType + "FuncID=200&F123=A100&F130=1&F125=0&F100=1&F140=600000&F146=W42&F110=0&"},
    {"fund cancel",
     {},
     [](auto& b) { return b.sendTradeWTData(54, 6, 77, "F01", "G1", "Z1", "20261214", "N1", "100", "I1"); },
     kCommon +
         "FuncID=2102&F123=A100&F426=G1&F417=Z1&F402=F01&F142=20261214&F404=N1&F405=100&F146=I1&F429=&"},
    {"plan cancel of kind 1 carries its condition",
     {},
     [](auto& b) {
         // The members are filled by position. Their values all differ, so a swapped pair shows in
         // the body: B1 must end in F146, Q1 in F1227 and M1 in F1228.
         return b.sendTradeWTData(
             93, 6, 77,
             TradeRequestBuilder::PlanCancel{"F01", "G1", "Z1", "B1", "1", "15", "20260101", "20271231",
                                             "500", "L1", "Q1", "M1", "20261214"});
     },
     kCommonNoType +
         "FuncID=2132&F426=G1&F417=Z1&F402=F01&F234=1&F449=15&F126=20260101&F146=B1&F127=20271231&"
         "F405=500&F169=L1&F1227=Q1&F1228=M1&F142=20261214&F429=&"},
    {"plan cancel of kind 3 has no condition",
     {},
     [](auto& b) {
         // The fifth member is the kind, sent as F234. With 3 in place of 1, F1227 drops out and
         // the other fields keep their order.
         return b.sendTradeWTData(
             93, 6, 77,
             TradeRequestBuilder::PlanCancel{"F01", "G1", "Z1", "B1", "3", "15", "20260101", "20271231",
                                             "500", "L1", "Q1", "M1", "20261214"});
     },
     kCommonNoType +
         "FuncID=2132&F426=G1&F417=Z1&F402=F01&F234=3&F449=15&F126=20260101&F146=B1&F127=20271231&"
         "F405=500&F169=L1&F1228=M1&F142=20261214&F429=&"},
    // Query pages, one per form.
    {"query 2 (N)", {}, [](auto& b) { return query(b, 2); }, kQueryCommon + "FuncID=1122&F110=0&"},
    {"query 19 (A)",
     {},
     [](auto& b) { return query(b, 19); },
     kQueryCommon + "FUNCID=542&F110=32&F110=32&" + kPage},
    {"query 86 (A2)",
     {},
     [](auto& b) { return query(b, 86); },
     kQueryCommon + "FUNCID=2144&F234=0&F110=32&F110=32&" + kPage},
    {"query 33 (B)",
     {},
     [](auto& b) { return query(b, 33); },
     kQueryCommon + "FUNCID=1104&F110=32&F126=20260101&F127=20261214&F127=20261214&" + kPage},
    {"query 6 (C)",
     {},
     [](auto& b) { return query(b, 6); },
     kQueryCommon + "FuncID=502&F110=32&F110=32&" + kPage},
    {"query 12 (D)",
     {},
     [](auto& b) { return query(b, 12); },
     kQueryCommon + "FuncID=508&F1207=0&F110=0&F110=0&" + kPage},
    {"query 10 (E)",
     {},
     [](auto& b) { return query(b, 10); },
     kQueryCommon + "FuncID=504&F110=0&F132=-1&F110=0&F132=-1&" + kPage},
    {"query 11 (F2)",
     {},
     [](auto& b) { return query(b, 11); },
     kQueryCommon + "F121=66001&" + kPage + "FuncID=510&F1207=0&F110=0&FuncID=510&F1207=0&F110=0&" + kPage},
    {"query 58 (G)",
     {},
     [](auto& b) { return query(b, 58); },
     kQueryCommon + "F121=66001&" + kPage +
         "FuncID=524&F1207=0&F110=0&F126=20260101&F127=20261214&F127=20261214&" + kPage},
    {"query 60 (G2) with every currency", [](Builders& t) { t.dates.nzjlsBZ = 3; },
     [](auto& b) { return query(b, 60); },
     kQueryCommon + "F121=66001&" + kPage +
         "FuncID=514&F1207=0&F110=0&F132=3&F126=20260101&F127=20261214&F127=20261214&" + kPage},
    {"query 15 (H)", [](Builders& t) { t.input.yhdm = "B03"; }, [](auto& b) { return query(b, 15); },
     kQueryCommon + "F121=66001&" + kPage +
         "FuncID=512&F1207=0&F110=0&F126=20260101&F127=20261214&F1101=B03&F1101=B03&" + kPage},
    {"query 57 (I)",
     {},
     [](auto& b) { return query(b, 57); },
     kQueryCommon + "FuncID=522&F1207=0&F110=0&F126=20260101&F127=20261214&F127=20261214&" + kPage},
    {"query 109 (J)",
     {},
     [](auto& b) { return query(b, 109); },
     kQueryCommon +
         "FUNCID=3232&F1207=P&F110=7&F130=70&F5250=880012&F5260=0&F5251=1&F5265=XYJY&F126=20260101&"
         "F127=20261214&F127=20261214&" +
         kPage},
    {"query 111 (K) without HZFX",
     {},
     [](auto& b) { return query(b, 111); },
     kQueryCommon +
         "FUNCID=3240&F1207=P&F110=7&F5250=880012&F5260=0&F5251=1&F5251=XYJY&F166=0&F123=A100&F110=32&"
         "F126=20260101&F127=20261214&F127=20261214&" +
         kPage},
    {"query 111 (K) with HZFX", [](Builders& t) { t.env.hzfx = true; }, [](auto& b) { return query(b, 111); },
     kQueryCommon +
         "FUNCID=3240&F1207=P&F110=7&F5250=880012&F5260=0&F5251=1&F5251=XYJY&F166=1&F123=A100&F110=32&"
         "F126=20260101&F127=20261214&F127=20261214&" +
         kPage},
    {"query 116 (L)",
     {},
     [](auto& b) { return query(b, 116); },
     kQueryCommon + "FuncID=1176&FuncID=1176&" + kPage},
    {"query 119 (M)",
     {},
     [](auto& b) { return query(b, 119); },
     kQueryCommon + "FuncID=3278&F1207=P&F110=WSWT&F110=WSWT&" + kPage},
    {"query 120 (M2)",
     {},
     [](auto& b) { return query(b, 120); },
     kQueryCommon + "FUNCID=3208&F1207=P&F110=WSWT&F110=WSWT&" + kPage},
    // Bank and password pages.
    {"bank transfer",
     {},
     [](auto& b) {
         // By position, sp goes to F135, 1 to F1108, B03 to F1101, bp to F1104, 100.00 to F1107,
         // 622200 to F1103 and 0 to F132.
         return b.sendTradeBankData(14, 7, 77, {"sp", 1, "B03", "bp", "100.00", "622200", 0});
     },
     kCommon +
         "FuncID=900&F110=32&F123=A100&F135=sp&F1101=B03&F1104=bp&F1103=622200&F1108=1&F1107=100.00&F132=0&"
         "F113=0&"},
    {"bank balance",
     {},
     [](auto& b) {
         // Index 16 takes the same members but leaves out the amount and F1108.
         return b.sendTradeBankData(16, 7, 77, {"sp", 1, "B03", "bp", "100.00", "622200", 1});
     },
     kCommonNoType + "FuncID=904&F135=sp&F1101=B03&F1104=bp&F1103=622200&F132=1&F113=1&"},
    {"fund-account transfer 117",
     {},
     [](auto& b) {
         // For 117 and 118 the third and fourth members go to F228 and F229. 117 drops the amount,
         // so the 50 passed here must not show.
         return b.sendTradeBankData(117, 7, 77, {"sp", 2, "66002", "tp", "50", "", 0});
     },
     kCommon + "FuncID=132&F110=32&F123=A100&F110=7&F228=66002&F229=tp&F1108=2&F132=0&"},
    {"fund-account transfer 118 with an empty amount",
     {},
     [](auto& b) {
         // 118 does send the amount, and an empty one stays as a field without a value.
         return b.sendTradeBankData(118, 7, 77, {"sp", 2, "66002", "tp", "", "", 0});
     },
     kCommon + "FuncID=134&F110=32&F123=A100&F110=7&F228=66002&F229=tp&F1108=2&F1107=&F132=0&"},
    {"bank poll 97",
     {},
     [](auto& b) {
         return b.sendTradeBankData2(97, 7, 77, {"sp", 1, "B03", "bp", "9", "622200", 0}, 3, "LS1");
     },
     kCommonNoType + "FuncID=904&F135=sp&F1101=B03&F1104=bp&F1103=622200&F132=0&F113=3&F1106=LS1&"},
    {"bank poll 123",
     {},
     [](auto& b) {
         // Index 123 leaves out F1104 and F1103, which 97 sends.
         return b.sendTradeBankData2(123, 7, 77, {"sp", 1, "B03", "bp", "9", "622200", 0}, 3, "LS1");
     },
     kCommonNoType + "FuncID=948&F135=sp&F1101=B03&F132=0&F113=3&F1106=LS1&"},
    {"password change carries the typed old password",
     {},
     [](auto& b) { return b.sendTradePasswordData(13, 8, 77, "typed-old", "new-pw"); },
     "FUNCTYPE=0&BranchID=12&MAC=0A1B2C3D4E5F&F120=880012&FuncID=106&F110=0&F134=typed-old&F136=new-pw&"},
};

TEST_F(Builders, GoldenBodies) {
    for (const auto& g : kGolden) {
        SCOPED_TRACE(g.name);
        env.sent.clear();
        if (g.prepare)
            g.prepare(*this);
        ASSERT_EQ(g.build(builder), TradeBuild::Sent) << builder.lastError();
        ASSERT_EQ(env.sent.size(), 1u);
        EXPECT_EQ(lastBody(), g.body);
        // The head of 20 plus the body rounded up to blocks of 24: 25 bytes give (25 + 23) / 24 *
        // 24 = 48, and the empty key offer gives 0.
        EXPECT_EQ(env.sent.back().bytes.size(), 20 + (g.body.size() + 23) / 24 * 24);
        // Restore the shared state for the next case.
        env.credit = false;
        env.kind = 0;
        env.hzfx = false;
        // Repeats the default in FakeEnv, so a new default there has to be copied here.
        env.versions = TradeVersionTexts{"3.1", "7", "", ""};
        // Puts back the range from SetUp and clears the seat and the currency that single cases
        // set.
        dates = DateSave{20260101, 20261214, 0, ""};
        input.authtype = 0;
        input.releaseauthPassword();
        input.yhdm.clear();
    }
}

TEST_F(Builders, LoginRemembersItsAccountTypeForTheRelogin) {
    input.accoutType = 9;
    ASSERT_EQ(builder.sendTradeQueryData(1, 2, 0), TradeBuild::Sent);
    input.accoutType = 3;  // the order form switched accounts
    ASSERT_TRUE(input.EncryptReloginSession("tok-1"));
    std::vector<std::uint8_t> data;
    // Hands the request back in data, which the test decrypts itself. F125 must be 9, the type at
    // login, not the 3 set since; BranchID is 1 here although the input holds 12.
    ASSERT_EQ(builder.genReloginData(data, 11), TradeBuild::Sent);
    ASSERT_GE(data.size(), 20u);
    EXPECT_EQ(bodyText(data),
              "FUNCTYPE=0&BranchID=1&F120=880012&MAC=0A1B2C3D4E5F&F134=pw1&F125=9&F121=66001&"
              "F123=880012&FuncID=100&F1206=39&F1292=5;10.0.0.2;host&F1300=6.01&F1248=tok-1&F1214=1&");
    EXPECT_EQ(data[5], 1);   // request index 1
    EXPECT_EQ(data[7], 11);  // window index in the high half
    // Bytes 9 to 16 hold the session number and the four bytes behind it; a relogin goes out with
    // them at zero.
    for (int i = 9; i < 17; ++i)
        EXPECT_EQ(data[i], 0) << i;
}

TEST_F(Builders, HeadBytes) {
    // The numbers show the byte order: request 1002 is 0x03EA and appears as EA 03, session 258 is
    // 0x0102 and appears as 02 01. Window 3 fills bytes 7 and 8.
    ASSERT_EQ(builder.sendTradeQueryData(19, 1002, 3, 258, 1, 300, 0, ""), TradeBuild::Sent);
    const auto& bytes = env.sent.back().bytes;
    const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 20);
    const std::vector<std::uint8_t> expected = {0x00, 0x01, 0x01, 0x01, 0x00, 0xEA, 0x03, 0x03, 0x00, 0x02,
                                                0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, '|',  '\r', '\n'};
    EXPECT_EQ(head, expected);
    EXPECT_EQ(env.sent.back().objIndex, 3);
    EXPECT_EQ(env.sent.back().reqIndex, 1002);
    // The second argument is the high half: 3 * 65536 + 1004 = 197612.
    EXPECT_EQ(makedword(1004, 3), 197612u);
}

TEST_F(Builders, BodiesAreZeroFilledToWholeBlocks) {
    // "skey=" and "&" take six bytes.
    const struct {
        std::size_t text;
        // Body bytes after filling. A text of 24 gets no extra block, one of 25 gets a second.
        std::size_t sent;
    } cases[] = {{23, 24}, {24, 24}, {25, 48}};
    for (const auto& c : cases) {
        ASSERT_EQ(builder.sendTradeWTData(99, 1, 0, std::string(c.text - 6, 'k')), TradeBuild::Sent);
        EXPECT_EQ(env.sent.back().bytes.size(), 20 + c.sent) << c.text;
    }
    // No text means no block at all, so the request is the bare head.
    ASSERT_EQ(builder.sendTradeQueryData(98, 1, 0), TradeBuild::Sent);
    EXPECT_EQ(env.sent.back().bytes.size(), 20u);
}

// NotServed is the answer for an index the called function does not build, and it must come
// without a send. An index can be served by one function and not by another: 62 works in
// sendTradeWTData but not in the paged query.
TEST_F(Builders, UnservedIndexesSendNothing) {
    EXPECT_EQ(builder.sendTradeQueryData(7, 1, 77), TradeBuild::NotServed);
    EXPECT_EQ(builder.sendTradeWTData(98, 1, 0, "k"), TradeBuild::NotServed);
    EXPECT_EQ(builder.sendTradeWTData(10, 1, 77, "600000", "1", 1, 0), TradeBuild::NotServed);
    EXPECT_EQ(builder.sendTradeWTData(10, 1, 77, "600000", "1", 1, 0, 1.0f), TradeBuild::NotServed);
    EXPECT_EQ(builder.sendTradeWTData(10, 1, 77, "600000", "1", 1, 0, false, 0), TradeBuild::NotServed);
    EXPECT_EQ(builder.sendTradeBankData(15, 1, 77, {}), TradeBuild::NotServed);
    EXPECT_EQ(builder.sendTradeBankData2(14, 1, 77, {}, 0, ""), TradeBuild::NotServed);
    // Of these, 1 and 3 go through the short sendTradeQueryData and 117 through sendTradeBankData.
    for (const std::int16_t code :
         {1, 3, 4, 5, 8, 13, 22, 39, 56, 62, 69, 88, 101, 110, 113, 117, 118, 123}) {
        EXPECT_EQ(query(builder, code), TradeBuild::NotServed) << code;
    }
    EXPECT_EQ(builder.startSendCHB(false), TradeBuild::NotServed);
    // Covers the calls above, so it has to stand before startSendCHB(true), which does send.
    EXPECT_TRUE(env.sent.empty());
    // startSendCHB takes no session argument and uses the one stored in the input. 4242 is 0x1092,
    // so head byte 9 must be 0x92.
    input.setSessionID(4242);
    EXPECT_EQ(builder.startSendCHB(true), TradeBuild::Sent);
    EXPECT_EQ(env.sent.back().objIndex, 0);
    EXPECT_EQ(env.sent.back().bytes[9], 4242 & 0xFF);
}

// A request made with a shareholder code names the fund account the login's list gives the code;
// a code the list does not name, and a request without a code, the fund account in use.
TEST_F(Builders, ARequestWithAShareholderCodeGoesWithTheCodesFundAccount) {
    // The first code belongs to another fund account than the 66001 in use. The second is listed
    // without one, which has to count like a code not listed.
    env.owners = {{"0100000002", "66002"}, {"0100000009", ""}};
    // Whose code a request names: the trade input's (the order form's choice), one of its own (the
    // cancel's row, the holdings' account), or none.
    enum class Code { Input, Own0100000002, None };
    const struct {
        const char* name;
        std::function<TradeBuild(TradeRequestBuilder&)> build;
        Code code;
    } requests[] = {
        {"stock information", [](auto& b) { return b.sendTradeWTData(51, 5, 77, "000001", "", 0, 0); },
         Code::Input},
        {"maximum", [](auto& b) { return b.sendTradeMaxData(5, 5, 77, "000001", "9.00", 0, 0, "100.000"); },
         Code::Input},
        {"collateral maximum",
         [](auto& b) { return b.sendTradeMaxData(112, 5, 77, "000001", "9.00", 1, 74, "0"); }, Code::Input},
        {"order", [](auto& b) { return b.sendTradeWTData(9, 5, 77, "000001", "9.00", 100, 1, false, 0); },
         Code::Input},
        {"collateral transfer",
         [](auto& b) { return b.sendTradeWTData(111, 5, 77, "000001", "0", 100, 74, false, 1); },
         Code::Input},
        {"cash repayment",
         [](auto& b) { return b.sendTradeWTData(114, 5, 77, "", "50.00", 0, 75, false, 0); }, Code::Input},
        {"cancel",
         [](auto& b) { return b.sendTradeWTData(8, 5, 77, "000001", "100017", "0", "0", "0100000002", "1"); },
         Code::Own0100000002},
        {"holdings", [](auto& b) { return b.sendHoldingsData(5, 77, "0100000002"); }, Code::Own0100000002},
        {"heartbeat", [](auto& b) { return b.sendTradeQueryData(0, 0, 77); }, Code::None},
    };
    // The trade input's code: another fund account's, one the list names without a fund account,
    // one the list lacks.
    const struct {
        const char* gddm;
        const char* fundAccount;
    } inputs[] = {{"0100000002", "66002"}, {"0100000009", "66001"}, {"A100", "66001"}};
    for (const auto& in : inputs) {
        // Changes between rounds on the same builder. The cancel and the holdings name 0100000002
        // themselves, so they must give 66002 in all three rounds, and the heartbeat 66001.
        input.gddm = in.gddm;
        for (const auto& r : requests) {
            SCOPED_TRACE(std::string(r.name) + ", trade input " + in.gddm);
            ASSERT_EQ(r.build(builder), TradeBuild::Sent) << builder.lastError();
            const std::string expected = r.code == Code::Input           ? in.fundAccount
                                         : r.code == Code::Own0100000002 ? "66002"
                                                                         : "66001";
            const std::string body = lastBody();
            // The ampersands on both sides pin the whole field, so a longer number that starts
            // with the expected one does not pass.
            EXPECT_NE(body.find("&F121=" + expected + "&"), std::string::npos) << body;
            // Searches again from one character past the first hit, as a second F121 could
            // contradict the first.
            EXPECT_EQ(body.find("F121=", body.find("F121=") + 1), std::string::npos) << body;
        }
    }
}

// A request that goes under the current fund account without a shareholder account of its own
// names the code the hub gives for that fund account and the code in use, with its account type;
// with no list to judge by, the code in use; with none of that fund account's, no code.
TEST_F(Builders, ARequestWithoutAShareholderAccountOfItsOwnNamesOneOfTheCurrentFundAccount) {
    // The code in use belongs to 66002 here. A request that took the fund account from its code
    // would carry F121=66002, so the 66001 expected below shows that it keeps the current one.
    env.owners = {{"A100", "66002"}};
    const struct {
        const char* name;
        std::function<TradeBuild(TradeRequestBuilder&)> build;
    } requests[] = {
        {"bank transfer", [](auto& b) { return b.sendTradeBankData(14, 7, 77, {"sp", 1, "B03", "bp", "100", "6222", 0}); }},
        {"collection", [](auto& b) { return b.sendTradeBankData(117, 7, 77, {"sp", 2, "66002", "tp", "", "", 0}); }},
        {"fund-account transfer",
         [](auto& b) { return b.sendTradeBankData(118, 7, 77, {"sp", 2, "66002", "tp", "50", "", 0}); }},
        {"fund cancel", [](auto& b) { return b.sendTradeWTData(54, 7, 77, "F01", "G1", "Z1", "20261214", "N1", "100", "I1"); }},
        {"credit collateral query", [](auto& b) { return query(b, 111); }},
    };
    const struct {
        std::optional<TradeShareholder> own;
        const char* gddm;
        // The 9 is the trade input's type. It stays for the empty code although that answer holds
        // type 0.
        const char* type;
    } answers[] = {
        {std::nullopt, "A100", "9"},
        {TradeShareholder{"0100000001", 0}, "0100000001", "0"},
        {TradeShareholder{"", 0}, "", "9"},
    };
    // Reads the first value of a field, since a body can repeat one, as query 111 does with F110.
    // The leading ampersand keeps the match on a whole field name, so the very first field of a
    // body is not found.
    const auto first = [](const std::string& body, const std::string& key) {
        const std::size_t at = body.find("&" + key + "=");
        if (at == std::string::npos) {
            return std::string("(none)");
        }
        // Skips the ampersand, the key and the equals sign. For a value at the end of the body
        // find gives npos, and substr cuts the oversized count at the end.
        const std::size_t from = at + key.size() + 2;
        return body.substr(from, body.find('&', from) - from);
    };
    for (const auto& a : answers) {
        env.own = a.own;
        for (const auto& r : requests) {
            SCOPED_TRACE(std::string(r.name) + ", answer " + a.gddm);
            env.asked.clear();
            ASSERT_EQ(r.build(builder), TradeBuild::Sent) << builder.lastError();
            ASSERT_EQ(env.asked.size(), 1u);
            // The question must name the fund account in use and the trade input's code, whatever
            // the answer will be.
            EXPECT_EQ(env.asked[0], (std::pair<std::string, std::string>{"66001", "A100"}));
            const std::string body = lastBody();
            EXPECT_EQ(first(body, "F123"), a.gddm) << body;
            EXPECT_EQ(first(body, "F125"), a.type) << body;
            EXPECT_EQ(first(body, "F121"), "66001") << body;
        }
    }
}

TEST_F(Builders, ValuesTheBodyCannotCarryAreRefusedBeforeSending) {
    // An ampersand or equals sign inside a value would read as the edge of a field; control
    // characters, DEL among them, are refused as well.
    const char* bad[] = {"a&b", "a=b", "a\rb", "a\nb", "a\tb", "\x7f"};
    for (const char* value : bad) {
        SCOPED_TRACE(value);
        EXPECT_EQ(builder.sendTradeWTData(9, 5, 77, value, "9.87", 100, 0, false, 0), TradeBuild::Refused);
        // The message must name the field but not repeat the value, which in other requests can be
        // a password.
        EXPECT_NE(builder.lastError().find("F140"), std::string::npos);
        EXPECT_EQ(builder.lastError().find(value), std::string::npos);
        EXPECT_EQ(builder.sendTradePasswordData(13, 8, 77, "old", value), TradeBuild::Refused);
        input.wtfs = value;  // a value taken from a server reply
        EXPECT_EQ(query(builder, 19), TradeBuild::Refused);
        input.wtfs = "32";
    }
    // EncryptJymm accepts this text; the refusal comes when a request puts the decrypted password
    // into F134.
    ASSERT_TRUE(input.EncryptJymm("p&w"));
    EXPECT_EQ(builder.sendTradeQueryData(0, 0, 77), TradeBuild::Refused);
    EXPECT_TRUE(env.sent.empty());
    // Multi-byte characters are allowed, so their bytes must not be taken for control characters.
    ASSERT_TRUE(input.EncryptJymm("密码-ok"));
    EXPECT_EQ(builder.sendTradeQueryData(0, 0, 77), TradeBuild::Sent);
    // A build that succeeds clears the message left by the refusal before it.
    EXPECT_TRUE(builder.lastError().empty());
}

TEST(InputSaveSecrets, StoredFormAndReadBack) {
    // These tests do without the Builders fixture, so each sets the process key itself before
    // storing a secret.
    des3_set_key_from_phrase(kPhrase);
    const struct {
        std::string text;
        // The text length rounded up to blocks of 24: 24 bytes need one block, 25 need two, and an
        // empty text stores nothing.
        std::size_t stored;
    } cases[] = {{"", 0},
                 {std::string(24, 'a'), 24},
                 {std::string(25, 'a'), 48},
                 {"交易密码", 24},
                 {std::string(96, 'z'), 96}};
    InputSave input;
    // One InputSave serves all cases, so the short text after the 25-byte one also shows that
    // nothing of the longer secret remains.
    for (const auto& c : cases) {
        ASSERT_TRUE(input.EncryptJymm(c.text));
        EXPECT_EQ(input.password().size(), c.stored);
        EXPECT_EQ(input.GetJymmString(), c.text);
        ASSERT_TRUE(input.EncryptauthPass(c.text));
        EXPECT_EQ(input.GetauthpassString(), c.text);
    }
    // The stored form is the text encrypted, never the text.
    ASSERT_TRUE(input.EncryptJymm(std::string(24, 'a')));
    EXPECT_NE(std::string(input.password().begin(), input.password().end()), std::string(24, 'a'));
}

TEST(InputSaveSecrets, TooLongOrZeroBytesAreRefusedAndKeepTheOldSecret) {
    des3_set_key_from_phrase(kPhrase);
    InputSave input;
    ASSERT_TRUE(input.EncryptJymm("old"));
    EXPECT_FALSE(input.EncryptJymm(std::string(97, 'x')));
    std::string wide;
    for (int i = 0; i < 33; ++i)
        wide += "密";  // 33 characters, 99 bytes
    // The limit of 96 counts bytes: 33 characters would fit, their 99 bytes do not.
    EXPECT_FALSE(input.EncryptJymm(wide));
    // The explicit length keeps the zero inside the string. Zero fill marks the end of a stored
    // text, so a secret cannot contain a zero itself.
    EXPECT_FALSE(input.EncryptJymm(std::string("a\0b", 3)));
    EXPECT_FALSE(input.EncryptauthPass(std::string(97, 'x')));
    // Read after the refusals to show that none of them touched the stored password.
    EXPECT_EQ(input.GetJymmString(), "old");
}

TEST(InputSaveSecrets, SurviveAProcessKeyChangeByteForByte) {
    des3_set_key_from_phrase(kPhrase);
    InputSave input;
    const std::string trade(96, 'q');  // fills the work buffer exactly
    const std::string auth = "认证口令";
    ASSERT_TRUE(input.EncryptJymm(trade));
    ASSERT_TRUE(input.EncryptauthPass(auth));
    // The token may exceed the 96 bytes that bound the passwords, so storing it again must not
    // rely on a buffer of that size.
    ASSERT_TRUE(input.EncryptReloginSession(std::string(130, 't')));
    const auto before = input.password();
    // Secrets have to be read under the old key and stored again under the new one, so the key
    // switch is passed in as a callable. Setting the key outside this call would leave them
    // undecryptable.
    input.changeProcessKey([] { des3_set_key_from_phrase("the session phrase"); });
    // Different bytes show that the password was encrypted anew; the texts below show that nothing
    // was lost.
    EXPECT_NE(input.password(), before);
    EXPECT_EQ(input.GetJymmString(), trade);
    EXPECT_EQ(input.GetauthpassString(), auth);
    EXPECT_EQ(input.GetReloginSessionString(), std::string(130, 't'));
}

TEST(InputSaveSecrets, ReloginTokenIsHeldEncryptedAndDroppedWhenEmpty) {
    des3_set_key_from_phrase(kPhrase);
    InputSave input;
    ASSERT_TRUE(input.EncryptReloginSession("tok-1"));
    EXPECT_EQ(input.reloginsession().size(), 24u);
    EXPECT_EQ(std::string(input.reloginsession().begin(), input.reloginsession().begin() + 5).find("tok"),
              std::string::npos);
    EXPECT_EQ(input.GetReloginSessionString(), "tok-1");
    // Empty text is accepted and drops the token, unlike a refused password, which leaves the old
    // one in place.
    EXPECT_TRUE(input.EncryptReloginSession(""));
    EXPECT_TRUE(input.reloginsession().empty());
    EXPECT_EQ(input.GetReloginSessionString(), "");
}

TEST(InputSaveSecrets, LogoutClearsTheLogin) {
    des3_set_key_from_phrase(kPhrase);
    InputSave input;
    input.accout = "880012";
    input.gddm = "A100";
    input.branchId = "12";
    input.setSessionID(9);
    ASSERT_TRUE(input.EncryptJymm("pw"));
    ASSERT_TRUE(input.EncryptReloginSession("tok"));
    input.logout();
    EXPECT_EQ(input.accout + input.gddm + input.branchId, "");
    EXPECT_EQ(input.sessionID(), 0u);
    // Both secrets go with the login, so no password or token is left for a relogin.
    EXPECT_EQ(input.GetJymmString(), "");
    EXPECT_EQ(input.GetReloginSessionString(), "");
}

}  // namespace
