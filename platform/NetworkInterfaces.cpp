/*
 * Turns the kernel's interface list into plain records and picks the one whose hardware address
 * stands for the machine. Choosing works on a vector handed in, and the overload without arguments
 * feeds it the live list. Nothing is cached, so a later call may give another answer when links
 * change.
 */
#include "platform/NetworkInterfaces.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>

std::vector<NetworkInterface> listNetworkInterfaces() {
    std::vector<NetworkInterface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return out;
    }
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface comes up once for each of its addresses, and its AF_PACKET entry is the one
        // with the hardware address. ifa_addr may be null, so that test comes before the family is
        // read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            entry->ifa_name == nullptr) {
            continue;
        }
        NetworkInterface one;
        one.name = entry->ifa_name;
        one.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        one.up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // The stated length is capped at the eight bytes sll_addr holds; Ethernet gives 6.
        const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
        one.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
        out.push_back(std::move(one));
    }
    freeifaddrs(list);
    return out;
}

std::optional<NetworkInterface> primaryNetworkInterface(const std::vector<NetworkInterface>& interfaces) {
    for (const NetworkInterface& one : interfaces) {
        // any_of over no bytes is false, so an empty address is refused like one of all zeros.
        const bool hasAddress = std::any_of(one.hardwareAddress.begin(), one.hardwareAddress.end(),
                                            [](std::uint8_t byte) { return byte != 0; });
        if (!one.loopback && one.up && hasAddress) {
            return one;
        }
    }
    return std::nullopt;
}

std::optional<NetworkInterface> primaryNetworkInterface() {
    return primaryNetworkInterface(listNetworkInterfaces());
}

std::string hardwareAddressText(const std::vector<std::uint8_t>& address, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        char hex[3];
        // Two digits and the terminator fill the buffer; 0x0A, 0x1B with ":" give "0A:1B".
        std::snprintf(hex, sizeof hex, "%02X", address[i]);
        text += hex;
    }
    return text;
}
