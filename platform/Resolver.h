#pragma once
// Host name resolution for the connections: which numeric address to connect to, and the NAT64
// address synthesised from an IPv4 address on IPv6-only networks.
//
// The lookup blocks; call it where a short wait is acceptable (literal addresses answer at once).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ResolvedAddress {
    int family = 0;       // AF_INET or AF_INET6
    std::string address;  // numeric text
};

// Every stream address of the host, of any family, in the order the system lists them; empty when
// the lookup fails.
std::vector<ResolvedAddress> lookupHost(std::string_view host, std::uint16_t port);

// The address to connect to: the last IPv6 address listed when there is one, otherwise the first
// IPv4 address. `address` is empty when nothing was found. The family is given with the text, so a
// host name that has only IPv4 addresses connects to the address found and is never read as a dotted
// text itself.
struct ProperIP {
    std::string address;
    bool isIPv6 = false;
};
ProperIP chooseProperIP(const std::vector<ResolvedAddress>& found);
ProperIP getProperIPWithAddress(std::string_view host, std::uint16_t port);

// Whether the host resolves to at least one IPv6 address.
bool IsIpV6Addr(std::string_view host);

// The address in the well-known NAT64 prefix 64:ff9b::/96 for a dotted IPv4 literal (four decimal
// parts 0-255, no leading zeros), as "64:ff9b::%02x%02x:%02x%02x"; absent for anything else.
std::optional<std::string> nat64Address(std::string_view dottedIPv4);
