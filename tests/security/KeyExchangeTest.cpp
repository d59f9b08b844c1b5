// The login key exchange end to end: our client side (TPKI with key type 0 and the URL and Base64
// coders) against a server side built on OpenSSL's own raw RSA, never on our engine.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "OpenSslRsa.h"
#include "runtime/UrlBase64.h"
#include "security/Rsa0.h"
#include "security/TPKI.h"

namespace {

// Capacity of the client's work buffers for both text and binary. The longest Base64 text here,
// 520 characters, fits with its terminator.
constexpr int kWork = 1024;

std::string base64(const Bytes& bytes) {
    // Base64 turns 3 bytes into 4 characters, and the 8 spare ones cover the final group and the
    // terminator: 260 bytes get 354 characters of room for 348 of text.
    std::string text(4 * bytes.size() / 3 + 8, '\0');
    const int n = base64_encode(bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

Bytes unbase64(const std::string& text) {
    // The extra byte keeps the buffer non-empty for an empty text.
    Bytes bytes(text.size() + 1);
    const int n = base64_decode(text.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}

std::string urlEncode(const std::string& text) {
    // Room for every character to become a three-character escape, plus a terminator.
    std::string out(3 * text.size() + 1, '\0');
    out.resize(static_cast<std::size_t>(url_encode(text.c_str(), out.data(), static_cast<int>(out.size()))));
    return out;
}

std::string urlDecode(const std::string& text) {
    std::string out(text.size() + 1, '\0');
    out.resize(static_cast<std::size_t>(url_decode(text.c_str(), out.data(), static_cast<int>(out.size()))));
    return out;
}

// The server: its own OpenSSL key, raw RSA block by block, the plain length as the trailer.
class FakeServer {
public:
    explicit FakeServer(int bits)
        : key_(generateOpenSslKey(bits, 65537)), k_(static_cast<std::size_t>(bits) / 8) {}

    std::string keyOffer(int clientBits) const {
        // The type field tells the client how large its own key should be. The server's size
        // travels separately, in the first four bytes of its record.
        return "type=" + std::to_string(clientBits) +
               "&pkey=" + urlEncode(base64(publicRecordOf(key_.get())));
    }

    // Decrypts the client key message; returns the client's 260-byte public record.
    Bytes clientKey(const std::string& message) {
        // Undoes the client's coding in reverse order, URL first and Base64 second. The result
        // must hold at least the 4-byte trailer, since the sizes below are unsigned.
        const Bytes cipher = unbase64(urlDecode(message));
        cipherSize = cipher.size();
        Bytes plain;
        // The bound keeps the trailer out of the blocks: 388 bytes with a 128-byte modulus are
        // three blocks and 4 bytes.
        for (std::size_t at = 0; at + k_ <= cipher.size() - 4; at += k_) {
            const Bytes block =
                rawPrivate(key_.get(), Bytes(cipher.begin() + static_cast<std::ptrdiff_t>(at),
                                             cipher.begin() + static_cast<std::ptrdiff_t>(at + k_)));
            plain.insert(plain.end(), block.begin(), block.end());
        }
        // The low two trailer bytes, little-endian, are enough here: 0x5C and 0x01 give 348. That
        // length cuts off the filling of the last block before the Base64 text is decoded.
        const std::size_t n = cipher[cipher.size() - 4] | cipher[cipher.size() - 3] << 8;
        plainLength = n;
        return unbase64(std::string(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n)));
    }

    // The pass phrase message, encrypted with the client's public record.
    static std::string passPhraseMessage(const Bytes& clientRecord, const std::string& passPhrase) {
        // The phrase is cut into blocks of the client's modulus size and the last one is filled
        // with zeros, so 150 characters under a 512-bit key become 64, 64 and 22. The block must
        // be below the modulus as a number; ASCII text is, because its first byte is under 0x80
        // while a modulus of whole bytes starts at 0x80 or above.
        Pkey client = pkeyFromPublicRecord(clientRecord.data());
        const std::size_t bits = clientRecord[0] | clientRecord[1] << 8;
        const std::size_t k = (bits + 7) / 8;
        Bytes cipher;
        for (std::size_t at = 0; at < passPhrase.size(); at += k) {
            Bytes block(k, 0);
            std::memcpy(block.data(), passPhrase.data() + at, std::min(k, passPhrase.size() - at));
            const Bytes out = rawPublic(client.get(), block);
            cipher.insert(cipher.end(), out.begin(), out.end());
        }
        const auto n = static_cast<std::uint32_t>(passPhrase.size());
        // The true length follows as four little-endian bytes, 150 as 96 00 00 00, so the receiver
        // can tell the phrase from the zero filling.
        for (int i = 0; i < 4; ++i) {
            cipher.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        }
        return "I&Key=" + urlEncode(base64(cipher));
    }

    std::size_t cipherSize = 0;
    std::size_t plainLength = 0;

private:
    Pkey key_;
    std::size_t k_;
};

// Holds the client's side of one exchange. keyMessage must run first, because it creates the
// private key that passPhrase decrypts with; the lengths are kept for the test to check.
struct Client {
    RsaPublicKeyBlob server{};
    RsaPublicKeyBlob pub{};
    RsaPrivateKeyBlob priv{};
    int publicTextLength = 0;
    int cipherLength = 0;
    std::string cipherBase64;

    // The client key message for a key offer.
    std::string keyMessage(const std::string& offer) {
        const std::size_t type = offer.find("type="), pkey = offer.find("&pkey=");
        // Takes the digits between "type=" (5 characters) and "&pkey=", so "type=512&pkey=" gives
        // 512.
        const int bits = std::stoi(offer.substr(type + 5, pkey - type - 5));
        char decoded[kWork] = {};
        url_decode(offer.c_str() + pkey + 6, decoded, kWork);
        base64_decode(decoded, server.bytes, sizeof server.bytes);  // fills all 260 bytes, no room for a NUL
        const TPKI pki;
        if (pki.GenerateKey(&pub, &priv, kTpkiRsa0, bits, 0) != 0) {
            return {};
        }
        char text[kWork] = {};
        publicTextLength = base64_encode(pub.bytes, sizeof pub.bytes, text, kWork);
        std::uint8_t buffer[kWork] = {};
        std::memcpy(buffer, text, static_cast<std::size_t>(publicTextLength) + 1);
        // Encrypts in place: the buffer goes in with 348 characters and comes back longer, so the
        // capacity is passed along with the length. A negative result is a failure, answered with
        // an empty message.
        cipherLength = pki.PublicEncrypt(kTpkiRsa0, buffer, publicTextLength, kWork, &server);
        if (cipherLength < 0) {
            return {};
        }
        char coded[kWork] = {};
        base64_encode(buffer, cipherLength, coded, kWork);
        cipherBase64 = coded;
        return urlEncode(cipherBase64);
    }

    std::string passPhrase(const std::string& message) {
        char decoded[kWork] = {};
        url_decode(message.c_str() + message.find("Key=") + 4, decoded, kWork);
        std::uint8_t buffer[kWork] = {};
        const int length = base64_decode(decoded, buffer, kWork);
        // Also works in place and returns the phrase length, or a negative value on refusal.
        const int n = TPKI().PrivateDecrypt(kTpkiRsa0, buffer, length, kWork, &priv);
        if (n < 0) {
            return "<refused>";
        }
        // Ends the string at the real length, since zero filling or old cipher bytes may follow
        // it.
        buffer[n] = 0;
        return reinterpret_cast<const char*>(buffer);
    }
};

// The cipher size is 388 in each case: 348 characters round up to 384 with blocks of 128, 96 or 64
// bytes, and the trailer adds 4.
struct ExchangeCase {
    int serverBits;
    int clientBits;
    std::size_t cipherBytes;
};

std::ostream& operator<<(std::ostream& os, const ExchangeCase& c) {
    return os << "server " << c.serverBits << ", client " << c.clientBits;
}

class KeyExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(KeyExchange, PassPhraseComesBackThroughBothKeys) {
    const ExchangeCase c = GetParam();
    FakeServer server(c.serverBits);
    Client client;

    const std::string message = client.keyMessage(server.keyOffer(c.clientBits));
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(client.publicTextLength, 348);
    EXPECT_EQ(client.cipherLength, static_cast<int>(c.cipherBytes));
    EXPECT_EQ(client.cipherBase64.size(), (c.cipherBytes + 2) / 3 * 4);
    // These Base64 characters have a meaning of their own in a URL and must have been escaped.
    EXPECT_EQ(message.find_first_of("+/="), std::string::npos);

    const Bytes clientRecord = server.clientKey(message);
    EXPECT_EQ(server.plainLength, 348u);
    // An ASSERT, because the phrases below are encrypted with this record.
    ASSERT_EQ(clientRecord, Bytes(client.pub.bytes, client.pub.bytes + 260));
    EXPECT_EQ(clientRecord[0] | clientRecord[1] << 8, c.clientBits);

    // One character tests a nearly empty block, and 150 need several: two for a 1024-bit client
    // key, three for 512 bits and five for 256.
    for (const std::string& phrase :
         {std::string("s"), std::string("8f3Kq1+Zp0/aw=xY"), std::string(150, 'P')}) {
        EXPECT_EQ(client.passPhrase(FakeServer::passPhraseMessage(clientRecord, phrase)), phrase);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, KeyExchange,
                         ::testing::Values(ExchangeCase{1024, 512, 388}, ExchangeCase{512, 512, 388},
                                           ExchangeCase{1024, 1024, 388}, ExchangeCase{768, 256, 388}));

TEST(KeyExchangeSizes, ThousandAndTwentyFourBitServerGivesThePublishedLengths) {
    FakeServer server(1024);
    Client client;
    ASSERT_FALSE(client.keyMessage(server.keyOffer(512)).empty());
    EXPECT_EQ(client.publicTextLength, 348);
    EXPECT_EQ(client.cipherLength, 388);
    EXPECT_EQ(client.cipherBase64.size(), 520u);
}

}  // namespace
