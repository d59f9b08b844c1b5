/*
 * Feeds byte streams of HTTP-style replies to the assembler and checks what it cuts out of them.
 * append takes the next bytes, adds finished frames to out and returns false once the stream
 * cannot be a reply. Bytes of an unfinished reply stay inside, counted by buffered(), so
 * successive calls on one assembler form one stream.
 */
#include "trade/TradeReplyAssembler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Views the string without copying, so it must outlive the call; a temporary lasts until the full
// expression ends, which covers append.
std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(TradeReplyAssembler, Streams) {
    struct Case {
        const char* name;
        std::string input;
        // False for garbage or a bad length. Frames finished earlier still come out:
        // garbageAfterReply yields a and then fails.
        bool sound;
        std::vector<std::string> payloads;
        // In partialPayload the header block takes 38 bytes and 3 of the 9 payload bytes follow,
        // which leaves 41.
        std::size_t left;
    } cases[] = {
        {"one", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", true, {"abc"}, 0},
        {"two",
         "HTTP/1.1 200 OK\r\nContent-Length:1\r\n\r\naHTTP/1.1 200 OK\r\nContent-Length:2\r\n\r\nbc",
         true,
         {"a", "bc"},
         0},
        {"partialHeader", "HTTP/1.1 200 OK\r\nContent-Len", true, {}, 28},
        {"partialStatus", "HTT", true, {}, 3},
        {"partialPayload", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", true, {}, 41},
        {"missingLength", "HTTP/1.1 200 OK\r\n\r\n", true, {""}, 0},
        // header names inside the payload are not header lines
        {"lengthInPayload",
         "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nContent-Length: 99\r\n",
         true,
         {"Content-Length: 99\r\n"},
         0},
        {"garbage", "xyz", false, {}, 0},
        {"garbageAfterReply", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nazz", false, {"a"}, 0},
        {"oversized", "HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\n\r\n", false, {}, 0},
        {"negative", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", false, {}, 0},
        {"notANumber", "HTTP/1.1 200 OK\r\nContent-Length: 1e3\r\n\r\n", false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TradeReplyAssembler assembler;
        std::vector<TradeReplyFrame> out;
        EXPECT_EQ(assembler.append(bytes(c.input), out), c.sound);
        std::vector<std::string> payloads;
        for (const auto& f : out)
            payloads.emplace_back(f.payload.begin(), f.payload.end());
        EXPECT_EQ(payloads, c.payloads);
        EXPECT_EQ(assembler.buffered(), c.left);
    }
}

TEST(TradeReplyAssembler, LengthHeadersAndByteByByteFeeding) {
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nRaw-Length:  12\r\nCompress-Length: 4\r\n\r\nwxyz";
    TradeReplyAssembler assembler;
    std::vector<TradeReplyFrame> out;
    // A cut after any byte must read as unfinished, not as garbage, across the seam between the
    // replies too.
    for (char c : reply + reply) {
        ASSERT_TRUE(assembler.append(bytes(std::string(1, c)), out));
    }
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].rawLength, 12);
    EXPECT_EQ(out[1].compressLength, 4);
    EXPECT_EQ(assembler.buffered(), 0u);
}

TEST(TradeReplyAssembler, EndlessHeaderIsGarbage) {
    TradeReplyAssembler assembler;
    std::vector<TradeReplyFrame> out;
    const std::string start = "HTTP/1.1 200 OK\r\n";
    ASSERT_TRUE(assembler.append(bytes(start), out));
    // With the 17 bytes of start this passes the limit without a blank line to end the header.
    EXPECT_FALSE(assembler.append(bytes(std::string(TradeReplyAssembler::kMaxHeaderLength, 'h')), out));
    EXPECT_EQ(assembler.buffered(), 0u);
}

}  // namespace
