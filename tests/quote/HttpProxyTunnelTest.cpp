/*
 * Checks both halves of opening a tunnel through an HTTP proxy without a socket: the text of the
 * CONNECT request, and the verdict on the bytes received so far. Answers are literal text, viewed
 * as bytes and passed to readProxyAnswer, which says open, refused or incomplete.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "trade/HttpProxyTunnel.h"

namespace {

// The span borrows the text's memory, so the text must outlive it.
std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(HttpProxyTunnel, ConnectRequestNamesTheHostAndBracketsIPv6) {
    // With user and password empty, no Proxy-Authorization line is sent.
    EXPECT_EQ(proxyConnectRequest("::1", 17001, "", ""),
              "CONNECT [::1]:17001 HTTP/1.1\r\nHost: [::1]:17001\r\nUser-Agent: Mozilla/4.0\r\n"
              "Connection: Keep-Alive\r\n\r\n");
    // Base64 of the UTF-8 bytes of "user:password", as Python's base64.b64encode gives it.
    EXPECT_NE(
        proxyConnectRequest("q.example", 80, "用户", "pw").find("Proxy-Authorization:Basic 55So5oi3OnB3\r\n"),
        std::string::npos);
}

TEST(HttpProxyTunnel, OnlyACompleteHeaderWithStatus200Opens) {
    struct Case {
        std::string_view answer;
        ProxyAnswer expected;
    };
    // The status must be exactly 200 and stand right after the version: 2000 and a 200 later in
    // the line are refused. A cut-off "20" could still become 200, so it is incomplete.
    const Case cases[] = {
        {"HTTP/1.1 200 Connection established\r\n\r\n", ProxyAnswer::Open},
        {"HTTP/1.0 200\r\n\r\n", ProxyAnswer::Open},
        {"HTTP/1.1 200 OK\r\nProxy-Agent: x\r\n\r\nextra", ProxyAnswer::Open},
        {"HTTP/1.1 200 Connection established\r\n", ProxyAnswer::Incomplete},
        {"HTTP/1.1 20", ProxyAnswer::Incomplete},
        {"", ProxyAnswer::Incomplete},
        {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", ProxyAnswer::Refused},
        {"HTTP/1.1 502 Bad Gateway 200\r\n\r\n", ProxyAnswer::Refused},
        {"HTTP/1.1 2000 Odd\r\n\r\n", ProxyAnswer::Refused},
        {"XTTP/1.1 200 OK\r\n\r\n", ProxyAnswer::Refused},
        {"200\r\n\r\n", ProxyAnswer::Refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readProxyAnswer(bytes(c.answer)), c.expected) << c.answer;
    }
    // A header that never ends is not waited for forever.
    const std::string endless = "HTTP/1.1 200 OK\r\n" + std::string(20000, 'x');
    // These 20017 bytes hold no blank line, yet the verdict is Refused, so a caller stops reading.
    EXPECT_EQ(readProxyAnswer(bytes(endless)), ProxyAnswer::Refused);
}

}  // namespace
