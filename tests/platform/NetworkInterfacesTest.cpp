/*
 * Checks which interface counts as primary and how a hardware address is written as text, first on
 * made-up data and then on the machine running the test. The live test joins the two: it formats
 * the address of the interface picked and compares it with what sysfs shows under that name.
 */
#include "platform/NetworkInterfaces.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

namespace {

TEST(NetworkInterfaces, ThePrimaryIsTheFirstNonLoopbackUpWithAHardwareAddress) {
    const NetworkInterface lo{"lo", true, true, {0, 0, 0, 0, 0, 0}};
    // With a non-zero address, only the loopback flag can rule this one out; `lo` would also fall
    // to the all-zero address.
    const NetworkInterface loWithAddress{"lo9", true, true, {1, 2, 3, 4, 5, 6}};
    const NetworkInterface down{"eth0", false, false, {0xaa, 0, 0, 0, 0, 1}};
    const NetworkInterface zeros{"dummy0", false, true, {0, 0, 0, 0, 0, 0}};
    const NetworkInterface none{"tun0", false, true, {}};
    const NetworkInterface wlan{"wlan0", false, true, {0xaa, 0, 0, 0, 0, 2}};
    const NetworkInterface en{"en1", false, true, {0xaa, 0, 0, 0, 0, 3}};
    // The first list puts every unsuitable interface ahead of wlan0. The second puts en1 before
    // wlan0, so position decides and not the name.
    const struct {
        std::vector<NetworkInterface> list;
        std::string expected;
    } cases[] = {
        {{lo, loWithAddress, down, zeros, none, wlan, en}, "wlan0"},
        {{en, wlan}, "en1"},
        {{lo, down, zeros, none}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        const auto primary = primaryNetworkInterface(c.list);
        EXPECT_EQ(primary ? primary->name : std::string(), c.expected);
    }
}

TEST(NetworkInterfaces, AddressTexts) {
    const std::vector<std::uint8_t> address{0x02, 0xfc, 0x00, 0x0a, 0xbc, 0xff};
    EXPECT_EQ(hardwareAddressText(address, ":"), "02:FC:00:0A:BC:FF");
    EXPECT_EQ(hardwareAddressText(address, ""), "02FC000ABCFF");
    EXPECT_EQ(hardwareAddressText({}, ":"), "");
}

// A file that cannot be opened gives an empty string. A missing address file therefore fails its
// comparison below, while a missing operstate passes as "not down".
std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The kernel's own view of the interface the probe picks (sysfs), as an independent reading.
TEST(NetworkInterfaces, ThisMachinesPrimaryAgreesWithSysfs) {
    const auto primary = primaryNetworkInterface();
    if (!primary) {
        GTEST_SKIP() << "no interface up with a hardware address here";
    }
    const std::string folder = "/sys/class/net/" + primary->name;
    std::string expected = hardwareAddressText(primary->hardwareAddress, ":");
    // hardwareAddressText writes upper-case digits and sysfs lower-case ones. The cast to unsigned
    // char is needed because tolower is undefined for negative values.
    for (char& c : expected) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(firstLine(folder + "/address"), expected);
    // Some drivers report "unknown" for a working interface, so the test excludes "down" and does
    // not ask for "up".
    EXPECT_NE(firstLine(folder + "/operstate"), "down");
    EXPECT_NE(primary->name, "lo");
}

}  // namespace
