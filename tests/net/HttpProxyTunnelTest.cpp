/*
 * Checks the CONNECT handshake with an HTTP proxy: the bytes of the request, the verdict on the
 * answer, the accepted ports, and that sending leaves no credentials in released memory. Most
 * tests call free functions on plain text through two small converters. The others use a
 * ProxyTunnel, once writing to a socket slot over the fake transport and once fed its answer in
 * pieces. The memory test relies on the replaced operators new and delete being linked into the
 * same program.
 */
#include "net/HttpProxyTunnel.h"

#include <gtest/gtest.h>

#include <string_view>

#include "net/SocketSlot.h"
#include "tests/net/NetFakes.h"
#include "tests/net/ReleasedMemory.h"

namespace {

// Makes a view, not a copy, so the text must outlive the span; the callers here pass literals or
// named strings.
std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(HttpProxyTunnel, ConnectRequestNamesTheHostAndBracketsIPv6) {
    // Without the brackets the colon before the port could not be told from those of the address.
    // Empty credentials must leave the authorisation line out altogether.
    EXPECT_EQ(text(proxyConnectRequest("::1", 17001, "", "")),
              "CONNECT [::1]:17001 HTTP/1.1\r\nHost: [::1]:17001\r\nUser-Agent: Mozilla/4.0\r\n"
              "Connection: Keep-Alive\r\n\r\n");
    // Base64 of the UTF-8 bytes of "user:password", as Python's base64.b64encode gives it.
    EXPECT_NE(text(proxyConnectRequest("q.example", 80, "用户", "pw"))
                  .find("Proxy-Authorization:Basic 55So5oi3OnB3\r\n"),
              std::string::npos);
}

TEST(HttpProxyTunnel, TheAuthorisationLineEndsTheWholeRequestForEveryPaddingOfTheCredentials) {
    // Base64 as Python's base64.b64encode gives it: two, one and no padding characters.
    struct Case {
        std::string user, password, base64;
    };
    // The length of "user:password" modulo 3 decides the padding: "a:" has 2 bytes and gets one
    // '=', "ab:c" has 4 and gets two, "ab:" has 3 and gets none. An empty password still keeps its
    // colon, and a colon inside the password goes in unchanged.
    const Case cases[] = {
        {"a", "", "YTo="},
        {"ab", "c", "YWI6Yw=="},
        {"ab", "", "YWI6"},
        {"proxyuser", "s3cr:et", "cHJveHl1c2VyOnMzY3I6ZXQ="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user + ":" + c.password);
        const std::vector<std::uint8_t> request = proxyConnectRequest("10.0.0.7", 443, c.user, c.password);
        // Comparing the whole text, rather than searching in it, also catches a missing blank line
        // at the end or stray bytes after it.
        EXPECT_EQ(text(request),
                  "CONNECT 10.0.0.7:443 HTTP/1.1\r\nHost: 10.0.0.7:443\r\nUser-Agent: Mozilla/4.0\r\n"
                  "Connection: Keep-Alive\r\nProxy-Authorization:Basic " +
                      c.base64 + "\r\n\r\n");
    }
}

TEST(HttpProxyTunnel, OnlyACompleteHeaderWithStatus200Opens) {
    struct Case {
        std::string_view answer;
        ProxyAnswer expected;
    };
    // The status must be exactly 200 in its own place: 2000 and a 200 in the reason text are
    // refused. Until the blank line arrives the answer stays Incomplete, even if the status can
    // already be read, and bytes after the blank line do not change the verdict.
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
    // These 20,017 bytes begin with a good status line and hold no blank line, so only their
    // length can lead to Refused.
    EXPECT_EQ(readProxyAnswer(bytes(endless)), ProxyAnswer::Refused);
}

TEST(HttpProxyTunnel, NoCopyOfTheCredentialsIsReleasedUnwiped) {
    LoggingTransport transport;
    CountingOwner owner;
    SocketSlot slot(transport, owner);
    ASSERT_TRUE(slot.open("127.0.0.1", 3128, 6));
    const std::string user = "proxyuser";
    const std::string password = "s3cret-pass";
    // base64.b64encode(b"proxyuser:s3cret-pass")
    const std::string basic = "cHJveHl1c2VyOnMzY3JldC1wYXNz";
    ProxyTunnel tunnel;
    // Both forms are watched, the joined plain text and its Base64, because either could be left
    // behind in a temporary buffer while the request is built.
    released_memory::arm({"proxyuser:s3cret-pass", basic});
    tunnel.sendRequest(slot, "10.1.2.3", 7709, user, password);
    // Disarmed before the checks below, since text() copies the request into a temporary string
    // whose release would be counted.
    EXPECT_EQ(released_memory::disarm(), 0);
    // The socket holds the only copy (it wipes it once written).
    ASSERT_EQ(transport.log.writes.size(), 1u);
    EXPECT_NE(text(transport.log.writes[0]).find("Proxy-Authorization:Basic " + basic + "\r\n"),
              std::string::npos);
}

TEST(HttpProxyTunnel, PortsOutsideOneTo65535AreRefused) {
    // The twenty nines do not fit even in 64 bits, so a conversion that wrapped could land on a
    // valid port. A leading space is accepted.
    const std::pair<std::string, std::optional<std::uint16_t>> cases[] = {
        {"3128", 3128},          {" 8080", 8080},
        {"65535", 65535},        {"1", 1},
        {"65536", std::nullopt}, {"0", std::nullopt},
        {"-1", std::nullopt},    {"", std::nullopt},
        {"x", std::nullopt},     {"99999999999999999999", std::nullopt},
    };
    for (const auto& [setting, expected] : cases) {
        EXPECT_EQ(portNumber(setting), expected) << setting;
    }
    EXPECT_EQ(portNumber(std::int64_t{70000}), std::nullopt);  // once cast to 16 bits: 4464
    EXPECT_EQ(portNumber(std::int64_t{7709}), 7709);
}

TEST(HttpProxyTunnel, TheAnswerMayArriveInPieces) {
    ProxyTunnel tunnel;
    EXPECT_EQ(tunnel.receive(bytes("HTTP/1.1 200 Connection")), ProxyAnswer::Incomplete);
    // Open is reached only if the tunnel kept the first piece, which stopped inside the status
    // line.
    EXPECT_EQ(tunnel.receive(bytes(" established\r\n\r\n")), ProxyAnswer::Open);
    // A verdict must also clear what was gathered; otherwise the text would still begin with the
    // 200 answer.
    EXPECT_EQ(tunnel.receive(bytes("HTTP/1.1 407 No\r\n\r\n")), ProxyAnswer::Refused);
}

}  // namespace
