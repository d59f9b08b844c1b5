// The login key exchange driver against the simulated broker's own RSA (OpenSSL BIGNUM), fed the
// replies directly.

#include <gtest/gtest.h>

#include "tests/trade/SessionFakes.h"
#include "tools/simbroker/KeyExchangeServer.h"
#include "trade/RuvT2EEEx.h"

namespace {

using simbroker::KeyExchangeServer;
using simbroker::KeyOfferFault;

ParseRecv reply(const std::string& sign, const std::string& number, const std::string& text) {
    ParseRecv r = ParseRecv::localFailure(sign, number, text, true);
    r.sessionID = 0x77;
    return r;
}

// One server key for the whole suite: generating it is the slow part.
KeyExchangeServer& server() {
    static KeyExchangeServer s(1024);
    return s;
}

std::string offerWith(const std::vector<std::uint8_t>& record, const std::string& bits = "512") {
    return "type=" + bits +
           "&pkey=" + KeyExchangeServer::percentEncode(KeyExchangeServer::base64Encode(record));
}

class KeyExchange : public ::testing::Test {
protected:
    KeyExchange() : comm(transport, false), hub(comm), driver(hub) { driver.mydelegate = &owner; }

    void offer(const std::string& text) { driver.OnReceiveData(98, reply("I", "0", text)); }
    void passPhrase(const std::string& text) { driver.OnReceiveData(99, reply("I", "0", text)); }
    // The exchange up to the client key message; the client's record as the server reads it.
    std::vector<std::uint8_t> upToClientKey(int bits) {
        hub.sent.clear();
        driver.StartSSLShake();
        offer(server().offer(bits));
        std::vector<std::uint8_t> record;
        EXPECT_EQ(hub.sent.size(), 2u);
        if (hub.sent.size() == 2) {
            EXPECT_TRUE(server().readClientKey(hub.sent[1].yzm, record));
        }
        return record;
    }

    FakeTransport transport;
    ETradeComm comm;
    FakeSessionHub hub;
    RuvT2EEEx driver;
    RecordingSsl owner;
};

TEST_F(KeyExchange, AgreesThePassPhraseForEachOfferedSize) {
    for (const int bits : {512, 1024}) {
        SCOPED_TRACE(bits);
        hub.sent.clear();
        hub.phrases.clear();
        owner.outcomes.clear();
        const auto record = upToClientKey(bits);
        ASSERT_EQ(record.size(), 260u);
        EXPECT_EQ(record[0] | record[1] << 8, bits);
        EXPECT_EQ(hub.sent[0].reqIndex, 98);
        EXPECT_EQ(hub.sent[0].objIndex, driver.windindex);
        EXPECT_EQ(hub.sent[1].reqIndex, 99);
        EXPECT_EQ(hub.sent[1].session, 0u);
        // A 1024-bit server key: 3 blocks of 128 bytes and the length, 520 Base64 characters.
        const std::string base64 = KeyExchangeServer::percentDecode(hub.sent[1].yzm);
        EXPECT_EQ(base64.size(), 520u);
        EXPECT_EQ(hub.sent[1].yzm.find_first_of("+/="), std::string::npos);
        passPhrase("x&Key=" +
                   KeyExchangeServer::passPhraseReply(record, "sb+phrase/" + std::to_string(bits)).substr(4));
        EXPECT_EQ(hub.phrases, std::vector<std::string>{"sb+phrase/" + std::to_string(bits)});
        EXPECT_EQ(owner.outcomes, std::vector<bool>{true});
        EXPECT_EQ(hub.session, 0x77u);
        EXPECT_TRUE(hub.alerts.empty());
    }
    EXPECT_EQ(hub.resets, 2);  // every exchange starts from the built-in key
}

TEST_F(KeyExchange, PlusSignsSurvivePercentDecoding) {
    // The server writes "+" unescaped: decoding must keep it a "+". Keys are random, so try until
    // both texts hold one.
    auto unescapePlus = [](std::string text) {
        for (std::size_t at; (at = text.find("%2B")) != std::string::npos;) {
            text.replace(at, 3, "+");
        }
        return text;
    };
    bool offerHadPlus = false;
    bool keyHadPlus = false;
    for (int attempt = 0; attempt < 50 && !(offerHadPlus && keyHadPlus); ++attempt) {
        const KeyExchangeServer local(512);
        const std::string text = unescapePlus(local.offer(512));
        hub.sent.clear();
        hub.phrases.clear();
        driver.StartSSLShake();
        offer(text);
        std::vector<std::uint8_t> record;
        ASSERT_EQ(hub.sent.size(), 2u);
        ASSERT_TRUE(local.readClientKey(hub.sent[1].yzm, record));
        const std::string key = unescapePlus(KeyExchangeServer::passPhraseReply(record, "p+q"));
        passPhrase(key);
        EXPECT_EQ(hub.phrases, std::vector<std::string>{"p+q"});
        offerHadPlus = offerHadPlus || text.find('+') != std::string::npos;
        keyHadPlus = keyHadPlus || key.find('+') != std::string::npos;
    }
    EXPECT_TRUE(offerHadPlus);
    EXPECT_TRUE(keyHadPlus);
}

TEST_F(KeyExchange, HostileOffersEndWithNo) {
    const auto good = server().publicRecord();
    auto mismatched = good;
    mismatched[0] = 0xE8;  // 1000 bits claimed for a 1024-bit modulus
    mismatched[1] = 0x03;
    auto even = good;
    even[4 + 127] &= 0xFE;
    auto exponentOne = good;
    std::fill(exponentOne.begin() + 132, exponentOne.end(), 0);
    exponentOne[259] = 1;
    auto exponentN = good;
    std::copy(good.begin() + 4, good.begin() + 132, exponentN.begin() + 132);
    auto longer = good;
    longer.push_back(0);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"type=5", server().offer(512, KeyOfferFault::TypeTooSmall)},
        {"type=2048", server().offer(512, KeyOfferFault::TypeTooLarge)},
        {"type=1020", offerWith(good, "1020")},
        {"type=-512", offerWith(good, "-512")},
        {"type=abc", offerWith(good, "abc")},
        {"type empty", offerWith(good, "")},
        {"short key", server().offer(512, KeyOfferFault::ShortKey)},
        {"261-byte key", offerWith(longer)},
        {"no pkey", "type=512&key=abc"},
        {"no type", "pkey=abc"},
        {"bit count mismatch", offerWith(mismatched)},
        {"even modulus", offerWith(even)},
        {"exponent 1", offerWith(exponentOne)},
        {"exponent n", offerWith(exponentN)},
        {"oversize text", "type=512&pkey=" + std::string(3000, 'A')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub.sent.clear();
        hub.alerts.clear();
        owner.outcomes.clear();
        driver.StartSSLShake();
        offer(c.text);
        EXPECT_EQ(owner.outcomes, std::vector<bool>{false});
        EXPECT_EQ(hub.sent.size(), 1u);  // no request 99
        EXPECT_EQ(hub.alerts, std::vector<std::string>{RuvT2EEEx::kRefusedText});
        EXPECT_FALSE(driver.isExchanging());
    }
    EXPECT_TRUE(hub.phrases.empty());
}

TEST_F(KeyExchange, UnreadablePassPhraseEndsWithNo) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"no Key=", "simbroker"},
        {"empty", "Key="},
        {"garbage", "Key=QUJDRA%3D%3D"},
        {"oversize", "Key=" + std::string(2000, 'Q')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner.outcomes.clear();
        hub.alerts.clear();
        hub.sent.clear();
        upToClientKey(512);
        passPhrase(c.text);
        EXPECT_EQ(owner.outcomes, std::vector<bool>{false});
        EXPECT_EQ(hub.alerts, std::vector<std::string>{RuvT2EEEx::kRefusedText});
    }
    EXPECT_TRUE(hub.phrases.empty());
}

TEST_F(KeyExchange, ErrorRepliesAlertUnlessQuietInRelogin) {
    const struct {
        int reqIndex;
        const char* sign;
        const char* number;
        bool relogin;
        bool alert;
    } cases[] = {
        {98, "T", "-100", false, true}, {98, "T", "-100", true, false}, {98, "R", "-101", false, true},
        {98, "R", "-101", true, false}, {99, "F", "-3", false, true},   {99, "F", "-3", true, true},
        {98, "S", "-104", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sign) + c.number + (c.relogin ? " relogin" : ""));
        driver.m_breloginflag = c.relogin;
        owner.outcomes.clear();
        hub.alerts.clear();
        hub.sent.clear();
        if (c.reqIndex == 99) {
            upToClientKey(512);
        } else {
            driver.StartSSLShake();
        }
        driver.OnReceiveData(c.reqIndex, reply(c.sign, c.number, "x"));
        EXPECT_EQ(owner.outcomes, std::vector<bool>{false});
        EXPECT_EQ(hub.alerts.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(hub.alerts[0], RuvT2EEEx::kFailedText);
        }
    }
    EXPECT_TRUE(hub.phrases.empty());
}

TEST_F(KeyExchange, RepliesItDoesNotAwaitChangeNothing) {
    driver.OnReceiveData(98, reply("I", "0", server().offer(512)));  // no exchange under way
    EXPECT_TRUE(hub.sent.empty());
    driver.StartSSLShake();
    driver.OnReceiveData(99, reply("I", "0", "Key=abc"));  // 99 before the offer
    driver.OnReceiveData(5, reply("I", "0", "x"));
    EXPECT_TRUE(owner.outcomes.empty());
    EXPECT_TRUE(driver.isExchanging());
    // A second exchange makes a new client key.
    const auto first = upToClientKey(512);
    const auto second = upToClientKey(512);
    EXPECT_NE(first, second);
}

}  // namespace
