/*
 * Checks how quote traffic is framed in both directions. A request payload gets a ten-byte header
 * in front, while a reply arrives behind a sixteen-byte header that says how long its body is. A
 * reply's bytes go through QuoteReplyAssembler, which collects pieces until that length is
 * reached, and then through quoteReplyPacket, which inflates the body behind an unchanged header.
 * The tests build replies with quoteReply and share no state beyond the compressed constants.
 */
#include <gtest/gtest.h>

#include "quote/QuoteFrame.h"
#include "tests/quote/QuoteFakes.h"

namespace {

// 40,000 bytes of "0123456789abcdef" and "hello quote", compressed by Python's zlib.compress(raw, 9).
constexpr std::string_view kCompressed40000 =
    "78daedc7c901c0100000b09594bac641d97f840e22f9253c31bdb9d4d6c75cdf3ec1dddddddddddddddddddddddddddd"
    "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"
    "ddddddddddddddddddddddddddddfde2ff705acf7f";
constexpr std::string_view kCompressedHello = "78dacb48cdc9c957282ccd2f4905001a0d0463";

// 2500 times 16 characters gives the 40000 bytes. That fits an unsigned 16-bit length but lies
// above 32767, so a length read as signed would show up here.
std::vector<std::uint8_t> raw40000() {
    std::vector<std::uint8_t> raw;
    const std::string_view pattern = "0123456789abcdef";
    for (int i = 0; i < 2500; ++i) {
        raw.insert(raw.end(), pattern.begin(), pattern.end());
    }
    return raw;
}

TEST(QuoteRequestHeader, ExactBytes) {
    struct Case {
        std::vector<std::uint8_t> payload;
        std::int16_t window;
        std::int16_t request;
        std::string_view header;  // hex of the ten header bytes
    };
    // The header is a zero byte, window and request in little-endian order, the byte 01, then the
    // payload length twice. In the second case 0x1234 goes out as 34 12, 0x0102 as 02 01, and 22
    // as 16 00 in both length fields.
    const Case cases[] = {
        {{0x68, 0x10, 1, 2}, 1, 1, "00010001000104000400"},
        {std::vector<std::uint8_t>(22, 0), 0x1234, 0x0102, "00341202010116001600"},
        {{}, -1, -2, "00fffffeff0100000000"},
        {std::vector<std::uint8_t>(65535, 7), 5, 9, "000500090001ffffffff"},
    };
    for (const auto& c : cases) {
        std::string hex(c.header);
        std::erase(hex, ' ');
        const auto packet = buildQuoteRequest(c.payload, c.window, c.request);
        ASSERT_TRUE(packet);
        ASSERT_EQ(packet->size(), 10 + c.payload.size());
        EXPECT_EQ(std::vector<std::uint8_t>(packet->begin(), packet->begin() + 10), fromHex(hex)) << hex;
        EXPECT_TRUE(std::equal(c.payload.begin(), c.payload.end(), packet->begin() + 10));
    }
}

// A 16-bit length would wrap: 65536 to 0 and 70000 to 4464. The builder returns no packet instead
// of a header that misstates its payload.
TEST(QuoteRequestHeader, PayloadBeyondSixteenBitsIsRefused) {
    EXPECT_FALSE(buildQuoteRequest(std::vector<std::uint8_t>(65536, 0), 1, 1));
    EXPECT_FALSE(buildQuoteRequest(std::vector<std::uint8_t>(70000, 0), 1, 1));
}

TEST(QuoteReplyHeader, FieldsAndShortBuffers) {
    const auto reply = quoteReply(0x0203, 0x0405, 4617, {1, 2, 3}, false);
    const auto h = QuoteReplyHeader::parse(reply);
    EXPECT_EQ(h.mainID, 0x0203);
    EXPECT_EQ(h.assisID, 0x0405);
    EXPECT_EQ(h.command, 4617);
    EXPECT_EQ(h.packetLen, 3);
    EXPECT_FALSE(h.theCompressed());
    // Fields past the end of what has arrived read as 0.
    const auto partial = QuoteReplyHeader::parse(std::span(reply).first(13));
    // Thirteen bytes end between the two bytes of the length. The low byte, 3, has arrived, but a
    // half-arrived field reads as 0, not as 3.
    EXPECT_EQ(partial.command, 4617);
    EXPECT_EQ(partial.packetLen, 0);
    // The total length is known once all 16 header bytes are there: 16 plus a body of 3 makes 19.
    EXPECT_FALSE(quoteReplyLength(std::span(reply).first(15)));
    EXPECT_EQ(quoteReplyLength(reply), 19u);
}

TEST(QuoteReplyAssembly, PiecesOverrunsAndExactReplies) {
    const auto reply = quoteReply(1, 2, 4200, std::vector<std::uint8_t>(100, 0x42));
    struct Case {
        std::vector<std::size_t> pieces;  // sizes; 0 means "the rest"
        QuoteReplyAssembler::State last;
    };
    // The reply is 16 + 100 = 116 bytes. The cuts fall inside the header (5, or ten single bytes),
    // exactly at its end (5 + 11 = 16), and inside the body (60).
    const Case cases[] = {
        {{0}, QuoteReplyAssembler::State::Complete},
        {{5, 11, 0}, QuoteReplyAssembler::State::Complete},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, QuoteReplyAssembler::State::Complete},
        {{60}, QuoteReplyAssembler::State::NeedMore},
    };
    for (const auto& c : cases) {
        QuoteReplyAssembler assembler;
        std::size_t at = 0;
        QuoteReplyAssembler::State state = QuoteReplyAssembler::State::NeedMore;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            const std::size_t n = c.pieces[i] == 0 ? reply.size() - at : c.pieces[i];
            state = assembler.append(std::span(reply).subspan(at, n));
            at += n;
            if (i + 1 < c.pieces.size()) {
                EXPECT_EQ(state, QuoteReplyAssembler::State::NeedMore);
            }
        }
        EXPECT_EQ(state, c.last);
        if (state == QuoteReplyAssembler::State::Complete) {
            EXPECT_EQ(assembler.reply(), reply);
        }
    }
    // Stray bytes behind a reply put the stream out of step: everything is dropped.
    QuoteReplyAssembler assembler;
    auto stray = reply;
    stray.push_back(0xEE);
    EXPECT_EQ(assembler.append(stray), QuoteReplyAssembler::State::Overlong);
    EXPECT_EQ(assembler.buffered(), 0u);
}

TEST(QuoteReplyPacket, InflatesToExactlyTheAnnouncedLength) {
    const auto body40000 = fromHex(kCompressed40000);
    const auto hello = fromHex(kCompressedHello);
    struct Case {
        std::vector<std::uint8_t> reply;
        bool good;
        std::size_t length;
    };
    // A good length is the header plus the inflated body: 16 + 40000, 16 + 11, and 16 + 3 for the
    // plain body, which is passed through.
    const Case cases[] = {
        {quoteReply(1, 1, 4617, body40000, true, 40000), true, 40016},
        {quoteReply(1, 1, 4617, hello, true, 11), true, 27},
        {quoteReply(1, 1, 4617, hello, true, 12), false, 0},  // announced more than it inflates to
        {quoteReply(1, 1, 4617, hello, true, 10), false, 0},  // announced less
        {quoteReply(1, 1, 4617, {0xA5, 0xA5, 0xA5, 0xA5}, true, 40), false, 0},
        {quoteReply(1, 1, 4617, {1, 2, 3}, false), true, 19},
    };
    for (const auto& c : cases) {
        const auto packet = quoteReplyPacket(c.reply);
        ASSERT_EQ(packet.has_value(), c.good);
        if (c.good) {
            EXPECT_EQ(packet->size(), c.length);
            EXPECT_TRUE(std::equal(packet->begin(), packet->begin() + 16, c.reply.begin()));
        }
    }
    // The loop compares sizes and headers; this compares the inflated bytes themselves.
    const auto packet = quoteReplyPacket(quoteReply(1, 1, 4617, body40000, true, 40000));
    EXPECT_EQ(std::vector<std::uint8_t>(packet->begin() + 16, packet->end()), raw40000());
}

}  // namespace
