#pragma once
// The machine's network interfaces and the one whose hardware address names the machine to the
// broker (the trade requests' MAC and the login's terminal information).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NetworkInterface {
    std::string name;
    bool loopback = false;
    bool up = false;                            // administratively up and with a link (running)
    std::vector<std::uint8_t> hardwareAddress;  // empty when it has none
};

// The interfaces with a link-layer entry, in the system's order.
std::vector<NetworkInterface> listNetworkInterfaces();

// The first interface of the list that is not a loopback, is up and has a hardware address (not all
// zeros); nullopt when there is none.
std::optional<NetworkInterface> primaryNetworkInterface(const std::vector<NetworkInterface>& interfaces);
// The same of this machine.
std::optional<NetworkInterface> primaryNetworkInterface();

// Upper-case hex bytes joined by the separator: "AA:BB:CC:DD:EE:FF" with ":", "AABBCCDDEEFF" with "".
std::string hardwareAddressText(const std::vector<std::uint8_t>& address, std::string_view separator);
