// The login key exchange driver against the simulated broker's own RSA (OpenSSL BIGNUM), fed the
// replies directly.

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <memory>
#include <optional>
#include <type_traits>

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

// The session pass phrase comes back as a text that wipes itself once the key is derived from it.
static_assert(std::is_same_v<decltype(RuvT2EE().GetDeskey("")), std::optional<SecretText>>);

struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// What an eavesdropper makes of the pass phrase reply with the client's public record alone: the
// phrase lies unpadded at the front of its block, so the block is P * 2^(8s), s known from the length
// at the end of the message. Strip the known factor from the cipher and take the integer cube root:
// with exponent 3 and a phrase of less than a third of the key that is P.
std::optional<std::string> cubeRootAttack(const std::vector<std::uint8_t>& clientRecord,
                                          const std::string& reply) {
    const std::vector<std::uint8_t> cipher = KeyExchangeServer::base64Decode(
        KeyExchangeServer::percentDecode(reply.substr(reply.find("Key=") + 4)));
    const std::size_t bits = clientRecord[0] | clientRecord[1] << 8;
    const std::size_t k = (bits + 7) / 8;
    if (cipher.size() != k + 4) {
        return std::nullopt;
    }
    const std::size_t length = cipher[k] | cipher[k + 1] << 8;
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
    Bn n(BN_bin2bn(clientRecord.data() + 4, 128, nullptr));
    Bn c(BN_bin2bn(cipher.data(), static_cast<int>(k), nullptr));
    Bn shift(BN_new()), three(BN_new()), factor(BN_new());
    BN_set_word(three.get(), 3);
    BN_set_bit(shift.get(), static_cast<int>(8 * (k - length)));
    BN_mod_exp(factor.get(), shift.get(), three.get(), n.get(), ctx.get());
    Bn inverse(BN_mod_inverse(nullptr, factor.get(), n.get(), ctx.get()));
    Bn cube(BN_new());
    BN_mod_mul(cube.get(), c.get(), inverse.get(), n.get(), ctx.get());
    // Newton's method from above for the integer cube root.
    Bn x(BN_new()), next(BN_new()), square(BN_new()), quotient(BN_new()), sum(BN_new()), check(BN_new());
    BN_set_bit(x.get(), BN_num_bits(cube.get()) / 3 + 1);
    while (true) {
        BN_sqr(square.get(), x.get(), ctx.get());
        BN_div(quotient.get(), nullptr, cube.get(), square.get(), ctx.get());
        BN_lshift1(sum.get(), x.get());
        BN_add(sum.get(), sum.get(), quotient.get());
        BN_div(next.get(), nullptr, sum.get(), three.get(), ctx.get());
        if (BN_cmp(next.get(), x.get()) >= 0) {
            break;
        }
        BN_copy(x.get(), next.get());
    }
    BN_exp(check.get(), x.get(), three.get(), ctx.get());
    if (BN_cmp(check.get(), cube.get()) != 0 || BN_num_bytes(x.get()) > static_cast<int>(length)) {
        return std::nullopt;
    }
    std::string phrase(length, '\0');
    BN_bn2binpad(x.get(), reinterpret_cast<unsigned char*>(phrase.data()), static_cast<int>(length));
    return phrase;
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

// The broker's exponent setting reaches the client key, the simulated broker encrypts with the
// exponent of the record it receives, and only an exponent-3 exchange gives the pass phrase away.
TEST_F(KeyExchange, OnlyAnExponentThreeExchangeGivesThePassPhraseAway) {
    const std::string phrase = "8f3Kq1+Zp0/aw=xY";
    for (const int bits : {512, 1024}) {
        for (const std::int32_t exponent : {3, 65537}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, exponent " + std::to_string(exponent));
            hub.keyExponent = exponent;
            hub.phrases.clear();
            const auto record = upToClientKey(bits);
            ASSERT_EQ(record.size(), 260u);
            Bn e(BN_bin2bn(record.data() + 132, 128, nullptr));
            EXPECT_TRUE(BN_is_word(e.get(), static_cast<BN_ULONG>(exponent)));
            const std::string reply = KeyExchangeServer::passPhraseReply(record, phrase);
            passPhrase(reply);
            EXPECT_EQ(hub.phrases, std::vector<std::string>{phrase});
            const auto recovered = cubeRootAttack(record, reply);
            if (exponent == 3) {
                EXPECT_EQ(recovered, phrase);
            } else {
                EXPECT_EQ(recovered, std::nullopt);
            }
        }
    }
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

// The alert names what happened: an answer that could not be read is told as such, and so is the
// server's own refusal of the exchange, in its words; neither is a time-out or a lost connection.
// In a relogin an unreadable answer is quiet: the reconnection tries the site again.
TEST_F(KeyExchange, ErrorRepliesAlertUnlessQuietInRelogin) {
    const char* const failed = RuvT2EEEx::kFailedText;
    const char* const unreadable = RuvT2EEEx::kUnreadableText;
    const struct {
        int reqIndex;
        const char* sign;
        const char* number;
        bool relogin;
        bool alert;
        const char* text;
    } cases[] = {
        {98, "T", "-100", false, true, failed},          {98, "T", "-100", true, false, failed},
        {98, "R", "-101", false, true, failed},          {98, "R", "-101", true, false, failed},
        {99, "F", "-3", false, true, "错误信息:-3,x"},   {99, "F", "-3", true, true, "错误信息:-3,x"},
        {98, "F", "423", false, true, "错误信息:423,x"}, {98, "S", "-104", true, false, unreadable},
        {98, "S", "-104", false, true, unreadable},      {99, "S", "-104", false, true, unreadable},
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
            EXPECT_EQ(hub.alerts[0], c.text);
        }
        EXPECT_EQ(driver.failureText(), c.text);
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
