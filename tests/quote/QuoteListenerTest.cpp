#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools/simbroker/QuoteListener.h"
#include "tools/simbroker/RequestLog.h"

namespace {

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
    for (const char* bad : {"quote-drop=0.1", "quote-split=2", "quote-delay=2s", "quote-close=x"}) {
        EXPECT_FALSE(simbroker::QuoteFaultList::parse(bad, parsed, rest, error)) << bad;
    }
}

TEST(QuoteListenerFrames, ReplyHeaderEchoesTheRequest) {
    simbroker::QuoteRequestRecord request;
    request.mainID = 0x0102;
    request.assisID = 0x0304;
    const auto frame = simbroker::QuoteListener::replyFrame(request, {4617, {1, 2, 3}, false});
    const std::vector<std::uint8_t> header = {0,    0, 0,    0,    0, 0x02, 0x01, 0x04,
                                              0x03, 0, 0x09, 0x12, 3, 0,    3,    0};
    EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.begin() + 16), header);
    const auto bad =
        simbroker::QuoteListener::replyFrame(request, {4617, std::vector<std::uint8_t>(64, 1), true}, true);
    EXPECT_EQ(bad[4], 0x10);
    EXPECT_EQ(bad[14], 64);  // the raw length stays what the body would inflate to
}

TEST(QuoteListenerLog, OneJsonLinePerRequest) {
    simbroker::QuoteRequestRecord request;
    request.command = 4200;
    request.mainID = 3;
    request.assisID = 9;
    request.packetLen = 2;
    request.payload = {0x68, 0x10};
    const auto line = nlohmann::json::parse(simbroker::RequestLog::quoteLine(request));
    EXPECT_EQ(line["side"], "quote");
    EXPECT_EQ(line["command"], 4200);
    EXPECT_EQ(line["window"], 3);
    EXPECT_EQ(line["request"], 9);
    EXPECT_EQ(line["payload"], "6810");
}

}  // namespace
