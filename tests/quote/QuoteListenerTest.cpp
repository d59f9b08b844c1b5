/*
 * Tests the simulated broker's quote side in three places: parsing the fault switches, building
 * reply frames and writing the log line of a request. The functions are called directly on
 * hand-filled records, with no listener object and no socket. Frames are judged by their header
 * bytes and by inflating the body with zlib itself.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <optional>
#include <utility>
#include <vector>

#include "tools/simbroker/QuoteListener.h"
#include "tools/simbroker/RequestLog.h"

namespace {

// One switch string serves two readers. Entries with the quote- prefix fill the list, and the
// others come back in rest, unchanged and in their order, so delay=5ms does not touch the 200 ms
// of quote-delay.
TEST(QuoteFaultListTest, QuoteKindsAreTakenAndTheRestHandedOn) {
    simbroker::QuoteFaultList parsed;
    std::string rest;
    std::string error;
    ASSERT_TRUE(simbroker::QuoteFaultList::parse(
        "delay=5ms,quote-delay=200ms,quote-silence=0.1,close=0.2,quote-close=0.05,quote-split=0.3,"
        "quote-trailing=0.01,quote-badzlib=0.02,quote-flood=0.03",
        parsed, rest, error))
        << error;
    EXPECT_EQ(parsed.delayMs, 200);
    EXPECT_DOUBLE_EQ(parsed.silence, 0.1);
    EXPECT_DOUBLE_EQ(parsed.close, 0.05);
    EXPECT_DOUBLE_EQ(parsed.split, 0.3);
    EXPECT_DOUBLE_EQ(parsed.trailing, 0.01);
    EXPECT_DOUBLE_EQ(parsed.badZlib, 0.02);
    EXPECT_DOUBLE_EQ(parsed.flood, 0.03);
    EXPECT_EQ(rest, "delay=5ms,close=0.2");
    // A delay in plain milliseconds, without its unit, as the fault switches have always taken it.
    for (const auto& [faults, ms] : {std::pair{"quote-delay=2500", 2500}, std::pair{"quote-delay=0", 0},
                                     std::pair{"quote-delay=2147483647", 2147483647}}) {
        ASSERT_TRUE(simbroker::QuoteFaultList::parse(faults, parsed, rest, error)) << faults << ": " << error;
        EXPECT_EQ(parsed.delayMs, ms) << faults;
    }
    // An unknown quote- name is an error and is not handed on in rest. The others fail on their
    // value: a share above 1, a unit other than ms, and text that is no number.
    for (const char* bad : {"quote-drop=0.1", "quote-split=2", "quote-delay=2s", "quote-close=x"}) {
        EXPECT_FALSE(simbroker::QuoteFaultList::parse(bad, parsed, rest, error)) << bad;
    }
}

TEST(QuoteListenerFrames, ReplyHeaderEchoesTheRequest) {
    simbroker::QuoteRequestRecord request;
    request.mainID = 0x0102;
    request.assisID = 0x0304;
    const auto frame = simbroker::QuoteListener::replyFrame(request, {4617, {1, 2, 3}, false});
    // Numbers are little-endian: mainID 0x0102 stands as 02 01 from byte 5, and command 4617
    // (0x1209) as 09 12 from byte 10. The last two fields, length sent and raw length, are both 3
    // because the body is not compressed.
    const std::vector<std::uint8_t> header = {0,    0, 0,    0,    0, 0x02, 0x01, 0x04,
                                              0x03, 0, 0x09, 0x12, 3, 0,    3,    0};
    EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.begin() + 16), header);
    const auto bad =
        simbroker::QuoteListener::replyFrame(request, {4617, std::vector<std::uint8_t>(64, 1), true}, true);
    EXPECT_EQ(bad[4], 0x10);
    EXPECT_EQ(bad[14], 64);  // the raw length stays what the body would inflate to
}

// Returns nothing when zlib rejects the stream or when it yields fewer bytes than announced. The
// frame must hold at least the 16 header bytes.
std::optional<std::vector<std::uint8_t>> inflatedBody(const std::vector<std::uint8_t>& frame) {
    const std::size_t rawLength = frame[14] | frame[15] << 8;
    std::vector<std::uint8_t> out(rawLength);
    // uncompress takes the room available in outLength and leaves the number of bytes written
    // there, which is why it is compared afterwards.
    uLongf outLength = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &outLength, frame.data() + 16, static_cast<uLong>(frame.size() - 16)) != Z_OK ||
        outLength != rawLength) {
        return std::nullopt;
    }
    return out;
}

// The listener compresses a code-table page it has sent before only once; a damaged stream sent for
// one reply never reaches the next reply of the same page, in either order.
TEST(QuoteListenerFrames, ABodySentAgainInflatesWhateverWasDamagedBefore) {
    simbroker::QuoteRequestRecord request;
    std::vector<std::uint8_t> body(3000);
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<std::uint8_t>(i * 7 % 61);
    }
    const simbroker::QuoteReply reply{4210, body, true};
    for (const bool damagedFirst : {true, false}) {
        SCOPED_TRACE(damagedFirst ? "damaged first" : "sound first");
        // The first pass flips the last bit and the second flips it back, so the second body
        // equals reply.body. The call after the loop therefore sends a body that has already gone
        // out damaged once.
        body.back() ^= 1;  // a body not sent before
        const simbroker::QuoteReply fresh{4210, body, true};
        const auto first = simbroker::QuoteListener::replyFrame(request, fresh, damagedFirst);
        // Exactly one of the first two frames is damaged, and the third is sound in both passes.
        const auto second = simbroker::QuoteListener::replyFrame(request, fresh, !damagedFirst);
        const auto third = simbroker::QuoteListener::replyFrame(request, fresh, false);
        EXPECT_EQ(inflatedBody(damagedFirst ? second : first), body);
        EXPECT_FALSE(inflatedBody(damagedFirst ? first : second));
        EXPECT_EQ(inflatedBody(third), body);
    }
    EXPECT_EQ(inflatedBody(simbroker::QuoteListener::replyFrame(request, reply)), reply.body);
}

TEST(QuoteListenerLog, OneJsonLinePerRequest) {
    simbroker::QuoteRequestRecord request;
    request.command = 4200;
    request.mainID = 3;
    request.assisID = 9;
    request.packetLen = 2;
    request.payload = {0x68, 0x10};
    // Parsing the line first makes the checks independent of key order. The record's mainID is
    // logged as window and its assisID as request.
    const auto line = nlohmann::json::parse(simbroker::RequestLog::quoteLine(request));
    EXPECT_EQ(line["side"], "quote");
    EXPECT_EQ(line["command"], 4200);
    EXPECT_EQ(line["window"], 3);
    EXPECT_EQ(line["request"], 9);
    EXPECT_EQ(line["payload"], "6810");
}

}  // namespace
