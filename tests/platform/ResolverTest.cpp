/*
 * Checks the mapping of dotted IPv4 texts into 64:ff9b::, the choice of one address among several
 * found, and the lookup that turns a literal or a host name into a numeric address. Most tests run
 * on fixed inputs. The last one follows the whole path: it resolves localhost, opens a listener of
 * the resulting family and connects a client socket to it on the main loop.
 */
#include "platform/Resolver.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/AsyncTcpSocket.h"
#include "tests/platform/LoopbackServer.h"
#include "tests/support/RunMainLoop.h"

namespace {

// inet_pton is the reference: texts naming the same IPv6 address compare equal.
bool sameIPv6(const std::string& a, const std::string& b) {
    // A text that inet_pton refuses on either side gives false, so two malformed texts never count
    // as equal.
    in6_addr x{}, y{};
    return ::inet_pton(AF_INET6, a.c_str(), &x) == 1 && ::inet_pton(AF_INET6, b.c_str(), &y) == 1 &&
           std::memcmp(&x, &y, sizeof x) == 0;
}

TEST(Resolver, Nat64AddressOfDottedIPv4) {
    const std::pair<const char*, const char*> cases[] = {
        {"10.1.2.3", "64:ff9b::a01:203"},
        {"192.0.2.33", "64:ff9b::c000:221"},  // the example of RFC 6052, section 2.4
        {"0.0.0.0", "64:ff9b::"},
        {"255.255.255.255", "64:ff9b::ffff:ffff"},
    };
    for (const auto& [v4, v6] : cases) {
        SCOPED_TRACE(v4);
        auto text = nat64Address(v4);
        ASSERT_TRUE(text);
        EXPECT_TRUE(sameIPv6(*text, v6)) << *text;
    }
    // sameIPv6 ignores leading zeros, so a01:203 and 0a01:0203 both pass above. This line pins the
    // spelling: bytes 10, 1, 2, 3 are written 0a, 01, 02, 03.
    EXPECT_EQ(nat64Address("10.1.2.3"), "64:ff9b::0a01:0203") << "the text keeps two digits per byte";
}

TEST(Resolver, Nat64RefusesAnythingButADottedIPv4Literal) {
    const char* cases[] = {"",          "10.1.2",    "10.1.2.3.4", "256.1.1.1",         "a.b.c.d",
                           " 10.1.2.3", "10.1.2.3 ", "-1.2.3.4",   "0x0a.1.2.3",        "010.1.2.3",
                           "::1",       "1.2.3.4x",  "10..2.3",    "quote.example.com", "10.1.2.3/24"};
    for (const char* text : cases) {
        EXPECT_FALSE(nat64Address(text)) << "'" << text << "'";
    }
}

TEST(Resolver, PrefersTheLastIPv6AddressThenTheFirstIPv4) {
    // In the third case an IPv4 address stands between two IPv6 ones and 2001:db8::2 is expected,
    // so neither the first entry nor the IPv4 one may win. An empty list gives an empty address
    // with isIPv6 false.
    struct Case {
        std::vector<ResolvedAddress> found;
        std::string address;
        bool isIPv6;
    } cases[] = {
        {{{AF_INET, "10.0.0.5"}}, "10.0.0.5", false},
        {{{AF_INET, "10.0.0.5"}, {AF_INET, "10.0.0.6"}}, "10.0.0.5", false},
        {{{AF_INET6, "2001:db8::1"}, {AF_INET, "10.0.0.5"}, {AF_INET6, "2001:db8::2"}}, "2001:db8::2", true},
        {{{AF_INET6, "2001:db8::1"}, {AF_INET, "10.0.0.5"}}, "2001:db8::1", true},
        {{}, "", false},
    };
    for (const auto& c : cases) {
        auto chosen = chooseProperIP(c.found);
        EXPECT_EQ(chosen.address, c.address);
        EXPECT_EQ(chosen.isIPv6, c.isIPv6);
    }
}

TEST(Resolver, LiteralsResolveToThemselves) {
    auto v4 = getProperIPWithAddress("127.0.0.1", 7709);
    EXPECT_EQ(v4.address, "127.0.0.1");
    EXPECT_FALSE(v4.isIPv6);
    auto v6 = getProperIPWithAddress("::1", 7709);
    EXPECT_EQ(v6.address, "::1");
    EXPECT_TRUE(v6.isIPv6);
    EXPECT_TRUE(IsIpV6Addr("2001:db8::1"));
    EXPECT_FALSE(IsIpV6Addr("192.0.2.33"));
    // An empty address is the sign of a lookup without a result; the next test relies on it to
    // notice that localhost does not resolve.
    EXPECT_EQ(getProperIPWithAddress("", 80).address, "");
}

// A host name is never taken as a dotted text: the client connects to the numeric address found.
TEST(Resolver, HostNameConnectsToTheAddressFound) {
    // The lookup comes before the listener because the address found decides the listener's
    // family. The real port is known only then, so 0 is passed here.
    auto chosen = getProperIPWithAddress("localhost", 0);
    ASSERT_FALSE(chosen.address.empty()) << "localhost does not resolve here";
    EXPECT_NE(chosen.address, "localhost");
    if (chosen.isIPv6 && !loopbackIPv6Available()) {
        GTEST_SKIP() << "localhost is IPv6 here but loopback has no IPv6";
    }
    LoopbackServer server(chosen.isIPv6 ? AF_INET6 : AF_INET);
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(chosen.address, server.address());

    struct Delegate : AsyncTcpSocketDelegate {
        void onSocketDidConnectToHost(AsyncTcpSocket&, const std::string&, std::uint16_t) override {
            connected = true;
        }
        void onSocketDidReadData(AsyncTcpSocket&, const std::vector<std::uint8_t>&, std::int64_t) override {}
        void onSocketDidDisconnect(AsyncTcpSocket&) override { disconnected = true; }
        bool connected = false;
        bool disconnected = false;
    } d;
    // Declared after d and so destroyed before it: the delegate outlives the socket that was given
    // its address.
    AsyncTcpSocket sock(&d);
    // Nothing calls accept on the server. The kernel completes the handshake for a listening
    // socket by itself, which is enough for the client to connect.
    ASSERT_TRUE(sock.connectToHost(chosen.address, server.port(), 5));
    // Either callback ends the wait, so a disconnect fails the check below without using up the
    // five seconds.
    EXPECT_TRUE(runMainLoopUntil([&] { return d.connected || d.disconnected; }, 5));
    EXPECT_TRUE(d.connected);
}

}  // namespace
