/*
 * Checks address arithmetic, classification, text forms, parsing and socket records for IPv4 and
 * for 16-byte addresses. Text goes through v4 and v6 into network-order bytes, the function under
 * test runs, and text4 or text16 makes the result readable again. Two tests draw random addresses
 * from fixed seeds and compare with plain integer arithmetic or with inet_ntop. A 16-byte address
 * whose first 12 bytes are zero stands for an IPv4 address, and ::1 is treated as 127.0.0.1.
 */
#include "runtime/NetAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// EXPECT is used because ASSERT leaves with a plain return, which a function returning a value
// cannot contain. The bytes come out in network order, the first part of the text first.
Ipv4Address v4(const char* text) {
    Ipv4Address a;
    EXPECT_EQ(inet_pton(AF_INET, text, a.bytes), 1) << text;
    return a;
}

Address16 v6(const char* text) {
    Address16 a;
    EXPECT_EQ(inet_pton(AF_INET6, text, a.bytes), 1) << text;
    return a;
}

std::string text4(Ipv4Address a) {
    char out[32];
    return format_ipv4(a, out, sizeof out);
}

std::string text16(const Address16& a) {
    char out[64];
    return format_address16(a, out, sizeof out);
}

TEST(NetAddress, Ipv4AddAndSubtractCarryAndBorrow) {
    int counter = 0;
    EXPECT_EQ(text4(ipv4_add(v4("10.0.0.255"), v4("0.0.0.1"), &counter)), "10.0.1.0");
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(text4(ipv4_add(v4("255.255.255.255"), v4("0.0.0.1"), &counter)), "0.0.0.0");
    EXPECT_EQ(counter, 1);
    counter = 0;
    EXPECT_EQ(text4(ipv4_subtract(v4("10.0.1.0"), v4("0.0.0.1"), &counter)), "10.0.0.255");
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(text4(ipv4_subtract(v4("0.0.0.0"), v4("0.0.0.1"), &counter)), "255.255.255.255");
    EXPECT_EQ(counter, -1);
    EXPECT_EQ(text4(ipv4_and(v4("192.168.7.9"), v4("255.255.240.0"))), "192.168.0.0");
}

// Byte arithmetic checked against plain 32-bit integer arithmetic.
TEST(NetAddress, Ipv4ArithmeticAgreesWithIntegers) {
    std::mt19937 random(5);
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t a = random();
        // The shift by 0 to 31 bits makes small operands turn up as well as large ones.
        const std::uint32_t b = random() >> (random() % 32);
        Ipv4Address x;
        Ipv4Address y;
        // htonl puts the integer into the byte order of the address, and ntohl undoes it in the
        // checks, so both sides mean the same number.
        const std::uint32_t an = htonl(a);
        const std::uint32_t bn = htonl(b);
        std::memcpy(x.bytes, &an, 4);
        std::memcpy(y.bytes, &bn, 4);
        int carry = 0;
        EXPECT_EQ(ntohl(ipv4_value(ipv4_add(x, y, &carry))), a + b);
        // The sum is taken in 64 bits, since 32 bits would wrap and hide the carry.
        EXPECT_EQ(carry, std::uint64_t{a} + b > 0xFFFFFFFFu ? 1 : 0);
        int borrow = 0;
        EXPECT_EQ(ntohl(ipv4_value(ipv4_subtract(x, y, &borrow))), a - b);
        EXPECT_EQ(borrow, a < b ? -1 : 0);
        const auto n = static_cast<std::int32_t>(random());
        EXPECT_EQ(ntohl(ipv4_value(ipv4_add_count(x, n))), a + static_cast<std::uint32_t>(n));
        const std::int64_t d = std::int64_t{a} - std::int64_t{b};
        const std::int32_t expected = d >= (1 << 24)    ? INT32_MAX
                                      : d <= -(1 << 24) ? INT32_MIN
                                                        : std::int32_t(d);
        EXPECT_EQ(ipv4_distance(x, y), expected);
    }
}

TEST(NetAddress, CountsAndDistances) {
    // 1 + 510 is 511, or 0x1FF: the last byte becomes 255 and 1 carries into the third.
    EXPECT_EQ(text4(ipv4_add_count(v4("10.0.0.1"), 510)), "10.0.1.255");
    EXPECT_EQ(text4(ipv4_add_count(v4("10.0.0.1"), -2)), "9.255.255.255");
    EXPECT_EQ(text4(ipv4_add_count(v4("10.0.0.1"), 0)), "10.0.0.1");
    int carry = 0;
    EXPECT_EQ(text16(address16_add(v6("1::ff"), v6("::1"), &carry)), "1::100");
    EXPECT_EQ(text16(address16_add_count(v6("1::1:0"), -1)), "1::ffff");
    // All ones plus 1 wraps to all zeros, which is printed in IPv4 form.
    EXPECT_EQ(text16(address16_add_count(v6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), 1)), "0.0.0.0");
    EXPECT_EQ(ipv4_distance(v4("10.0.1.0"), v4("10.0.0.0")), 256);
    EXPECT_EQ(ipv4_distance(v4("10.0.0.0"), v4("10.0.1.0")), -256);
    EXPECT_EQ(ipv4_distance(v4("11.0.0.0"), v4("10.0.0.0")), 2147483647);
    EXPECT_EQ(ipv4_distance(v4("10.0.0.0"), v4("11.0.0.0")), -2147483647 - 1);
    EXPECT_EQ(address16_distance(v6("fe80::1:5"), v6("fe80::1:0")), 5);
    EXPECT_EQ(address16_distance(v6("fe80::1"), v6("fe81::1")), -2147483647 - 1);
    EXPECT_GT(ipv4_compare(v4("10.0.0.2"), v4("10.0.0.1")), 0);
    EXPECT_EQ(ipv4_compare(v4("10.0.0.2"), v4("10.0.0.2")), 0);
    // The result is the difference 2 - 7 and not just a sign.
    EXPECT_EQ(address16_compare(v6("::2"), v6("::7")), -5);
}

TEST(NetAddress, ClassifiesIpv4) {
    struct Case {
        const char* address;
        int isPrivate;
        int isPublic;
    };
    const Case cases[] = {
        {"172.20.1.1", 1, 0}, {"172.32.1.1", 0, 1}, {"192.168.1.255", 0, 0}, {"192.168.1.2", 1, 0},
        {"8.8.8.8", 0, 1},    {"10.9.8.7", 1, 0},   {"169.254.3.4", 1, 0},   {"169.1.2.3", 0, 1},
        {"127.0.0.1", 0, 0},  {"127.9.9.9", 0, 0},  {"172.15.255.1", 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ipv4_is_private(v4(c.address)), c.isPrivate) << c.address;
        EXPECT_EQ(ipv4_is_public(v4(c.address)), c.isPublic) << c.address;
        EXPECT_EQ(address16_is_private(address16_from_ipv4(v4(c.address))), c.isPrivate) << c.address;
    }
    EXPECT_EQ(ipv4_is_loopback(v4("127.3.2.1")), 1);
    EXPECT_EQ(ipv4_is_broadcast(v4("10.0.0.255")), 1);
}

TEST(NetAddress, ClassifiesIpv6) {
    struct Case {
        const char* address;
        int isPrivate;
        int isPublic;
    };
    // fe80 and febf are the two ends of the fe80::/10 range, so a check for fe80 alone would miss
    // the second row. The multicast address ff02::1 is neither private nor public.
    const Case cases[] = {
        {"fe80::1", 1, 0},      {"febf::1", 1, 0},          {"fec0::1", 1, 0},
        {"fd12:3456::1", 1, 0}, {"fc00::1", 1, 0},          {"2001:db8::1", 0, 1},
        {"2400:cb00::1", 0, 1}, {"64:ff9b::102:304", 0, 1}, {"ff02::1", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(address16_is_private(v6(c.address)), c.isPrivate) << c.address;
        EXPECT_EQ(address16_is_public(v6(c.address)), c.isPublic) << c.address;
        EXPECT_EQ(address16_is_loopback(v6(c.address)), 0) << c.address;
        EXPECT_EQ(address16_is_broadcast(v6(c.address)), 0) << c.address;
    }
    EXPECT_EQ(text4(address16_to_ipv4(v6("::1"))), "127.0.0.1");
    EXPECT_EQ(address16_is_loopback(v6("::1")), 1);
    EXPECT_EQ(address16_is_public(v6("::1")), 0);
    EXPECT_EQ(address16_is_ipv4(v6("::102:304")), 1);
    // The first 12 bytes are not all zero, so there is no IPv4 address to extract and the result
    // is 0.0.0.0.
    EXPECT_EQ(text4(address16_to_ipv4(v6("2001::102:304"))), "0.0.0.0");
}

TEST(NetAddress, FormatsTheSystemsOwnShortForms) {
    struct Case {
        const char* address;
        const char* text;
    };
    // Where the system's inet_ntop writes otherwise: a single zero group is shortened too, and an
    // IPv4-mapped address keeps hexadecimal groups.
    const Case cases[] = {
        {"fe80:0:0:0:0:0:0:1", "fe80::1"},
        {"1:0:2:0:3:4:5:6", "1::2:0:3:4:5:6"},
        {"1:2:3:4:5:6:0:8", "1:2:3:4:5:6::8"},
        {"2001:db8:0:0:0:0:0:1", "2001:db8::1"},
        {"::ffff:1.2.3.4", "::ffff:102:304"},
        {"1:0:0:0:0:0:0:0", "1::"},
        {"::1", "127.0.0.1"},
        {"::", "0.0.0.0"},
        {"1:0:0:2:0:0:0:3", "1:0:0:2::3"},
        {"1:0:0:2:0:0:3:4", "1::2:0:0:3:4"},
    };
    // The longest run of zero groups is shortened, and the first one on a tie: 1:0:0:2:0:0:0:3
    // becomes 1:0:0:2::3, while 1:0:0:2:0:0:3:4, with two runs of two, becomes 1::2:0:0:3:4.
    for (const Case& c : cases) {
        EXPECT_EQ(text16(v6(c.address)), c.text) << c.address;
    }
    char small[8];
    EXPECT_STREQ(format_address16(v6("2001:db8::1"), small, sizeof small), "2001:db");
}

// Everywhere else the text agrees with inet_ntop and reads back through inet_pton.
TEST(NetAddress, FormatAgreesWithInetNtop) {
    std::mt19937 random(11);
    int compared = 0;
    for (int i = 0; i < 5000; ++i) {
        Address16 a;
        for (int g = 0; g < 8; ++g) {
            // About a third of the groups are forced to 0, so that runs of zero groups, which
            // decide where :: goes, turn up often.
            const unsigned value = random() % 3 == 0 ? 0 : random() % 0x10000;
            a.bytes[2 * g] = static_cast<std::uint8_t>(value >> 8);
            a.bytes[2 * g + 1] = static_cast<std::uint8_t>(value);
        }
        // Addresses in IPv4 form are printed dotted, which inet_pton refuses for AF_INET6.
        if (address16_is_ipv4(a) != 0) {
            continue;
        }
        char reference[INET6_ADDRSTRLEN];
        ASSERT_NE(inet_ntop(AF_INET6, a.bytes, reference, sizeof reference), nullptr);
        const std::string ours = text16(a);
        Address16 back;
        ASSERT_EQ(inet_pton(AF_INET6, ours.c_str(), back.bytes), 1) << ours;
        EXPECT_EQ(std::memcmp(back.bytes, a.bytes, 16), 0) << ours;
        // The mask keeps the first five groups, so after the AND the IPv4 test holds when bytes 0
        // to 9 are zero. With 0xFF in bytes 10 and 11 that is the ::ffff: form.
        const bool mapped = a.bytes[10] == 0xFF && a.bytes[11] == 0xFF &&
                            address16_is_ipv4(address16_and(a, v6("ffff:ffff:ffff:ffff:ffff::"))) != 0;
        const bool singleZeroRun =
            std::string(reference).find("::") == std::string::npos && ours.find("::") != std::string::npos;
        if (!mapped && !singleZeroRun) {
            EXPECT_EQ(ours, reference);
            ++compared;
        }
    }
    // Fails if the exceptions above swallow so many samples that the comparison proves little.
    EXPECT_GT(compared, 1000);
    std::mt19937 random4(12);
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t value = random4();
        Ipv4Address a;
        std::memcpy(a.bytes, &value, 4);
        char reference[INET_ADDRSTRLEN];
        ASSERT_NE(inet_ntop(AF_INET, a.bytes, reference, sizeof reference), nullptr);
        EXPECT_EQ(text4(a), reference);
        EXPECT_EQ(text16(address16_from_ipv4(a)),
                  a.bytes[0] == 0 && a.bytes[1] == 0 && a.bytes[2] == 0 && a.bytes[3] == 1
                      ? "127.0.0.1"
                      : std::string(reference));
    }
}

TEST(NetAddress, FormatsListsPrefixesAndIdentifiers) {
    char out[80];
    const std::uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_STREQ(format_address16_decimal(bytes, out, sizeof out), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    EXPECT_STREQ(format_address16_decimal(bytes, out, 6), "1,2,3");
    EXPECT_STREQ(format_bytes4_list(bytes, out, sizeof out), "1,2,3,4");
    EXPECT_STREQ(format_ipv4_with_prefix(v4("192.168.1.0"), v4("255.255.255.0"), out, sizeof out),
                 "192.168.1.0/24");
    EXPECT_STREQ(format_ipv4_with_prefix(v4("10.0.0.0"), v4("255.240.0.0"), out, sizeof out), "10.0.0.0/12");
    EXPECT_STREQ(format_address16_with_prefix(v6("2001:db8::"), v6("ffff:ffff:ffff::"), out, sizeof out),
                 "2001:db8::/48");
    // Both values are read as IPv4 here, so the prefix is counted over the last 32 bits:
    // 0xFF000000 gives 8, not 104.
    EXPECT_STREQ(format_address16_with_prefix(v6("::a00:0"), v6("::ff00:0"), out, sizeof out), "10.0.0.0/8");
    const MacAddress mac = mac_from_ipv4(v4("10.1.2.3"), 0x42);
    EXPECT_STREQ(format_mac_address(mac.bytes, out, sizeof out), "FF420A010203");
    EXPECT_STREQ(format_mac_address(mac.bytes, out, 5), "FF42");
    const MacAddress randomMac = random_mac();
    EXPECT_EQ(randomMac.bytes[0], 0xFF);
    EXPECT_EQ(randomMac.bytes[1], 0xE0);
}

TEST(NetAddress, ParsesIdentifiersAndMaskedAddresses) {
    const MacAddress a = parse_mac_address("00:1A:2b:3C:4d:5E");
    const MacAddress b = parse_mac_address("001A2B3C4D5E");
    const std::uint8_t expected[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    EXPECT_EQ(std::memcmp(a.bytes, expected, 6), 0);
    EXPECT_EQ(std::memcmp(b.bytes, expected, 6), 0);
    const std::uint8_t zeros[6] = {};
    // Six digits are half an identifier, and the result is all zeros rather than a partly filled
    // one.
    EXPECT_EQ(std::memcmp(parse_mac_address("001A2B").bytes, zeros, 6), 0);
    EXPECT_EQ(std::memcmp(parse_mac_address(nullptr).bytes, zeros, 6), 0);

    struct Case {
        const char* text;
        const char* address;
        const char* mask;
    };
    const Case cases[] = {
        {"192.168.*.*", "192.168.0.0", "255.255.0.0"},
        {"10.1.2.3/12", "10.0.2.3", "255.240.0.0"},
        {"10.1.2.3", "10.1.2.3", "255.255.255.255"},
        {"172.16.5.4/16", "172.16.5.4", "255.255.0.0"},
        {"", "0.0.0.0", "0.0.0.0"},
    };
    for (const Case& c : cases) {
        Ipv4Address address;
        Ipv4Address mask;
        parse_ipv4_with_mask(c.text, &address, &mask);
        EXPECT_EQ(text4(address), c.address) << c.text;
        EXPECT_EQ(text4(mask), c.mask) << c.text;
    }
}

TEST(NetAddress, FillsAndReadsSocketRecords) {
    sockaddr_storage record{};
    socklen_t length = 0;
    make_sockaddr(address16_from_ipv4(v4("10.0.0.1")), 80, &record, &length);
    // An IPv4 address inside the 16 bytes selects the 16-byte sockaddr_in, while the IPv6 address
    // below gets the 28-byte sockaddr_in6.
    EXPECT_EQ(length, 16u);
    const auto* in4 = reinterpret_cast<const sockaddr_in*>(&record);
    EXPECT_EQ(in4->sin_family, AF_INET);
    // Reading the port byte by byte checks network order on any machine: 80 is 0x0050, so 0x00
    // comes first.
    const auto* port = reinterpret_cast<const std::uint8_t*>(&in4->sin_port);
    EXPECT_EQ(port[0], 0x00);
    EXPECT_EQ(port[1], 0x50);
    EXPECT_EQ(sockaddr_ipv4_value(in4), ipv4_value(v4("10.0.0.1")));
    EXPECT_EQ(sockaddr_port(reinterpret_cast<const sockaddr*>(&record)), 80);

    make_sockaddr(v6("2001:db8::5"), 8443, &record, &length);
    EXPECT_EQ(length, 28u);
    EXPECT_EQ(record.ss_family, AF_INET6);
    const Address16 back = address16_from_sockaddr(reinterpret_cast<const sockaddr*>(&record));
    EXPECT_EQ(text16(back), "2001:db8::5");
    EXPECT_EQ(sockaddr_port_or_zero(reinterpret_cast<const sockaddr*>(&record)), 8443);
    EXPECT_EQ(sockaddr_port_or_zero(nullptr), 0);
    EXPECT_EQ(text16(address16_from_sockaddr(nullptr)), "0.0.0.0");
    make_sockaddr(v6("::1"), 1, nullptr, &length);  // nothing happens
}

}  // namespace
