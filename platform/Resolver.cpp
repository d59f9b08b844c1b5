/*
 * Resolves host names through the system resolver and reduces the answers to one numeric address,
 * preferring IPv6. lookupHost collects the addresses as text, chooseProperIP applies the
 * preference without any lookup, and the remaining resolving functions combine the two. A failed
 * lookup travels through as an empty list and ends as an empty address. The NAT64 conversion
 * stands apart and needs no network.
 */
#include "platform/Resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <memory>

std::vector<ResolvedAddress> lookupHost(std::string_view host, std::uint16_t port) {
    std::vector<ResolvedAddress> out;
    if (host.empty()) {
        return out;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for one socket type keeps an address from being listed once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (::getaddrinfo(std::string(host).c_str(), service.c_str(), &hints, &found) != 0) {
        return out;
    }
    // The list is freed on every way out, also when growing the vector throws.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, &::freeaddrinfo);
    for (const addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        if (ai->ai_family == AF_INET) {
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr, text,
                        sizeof text);
        } else if (ai->ai_family == AF_INET6) {
            ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(ai->ai_addr)->sin6_addr, text,
                        sizeof text);
        } else {
            continue;
        }
        out.push_back({ai->ai_family, text});
    }
    return out;
}

ProperIP chooseProperIP(const std::vector<ResolvedAddress>& found) {
    // With IPv4 A, IPv6 B and IPv6 C listed in that order, the backward walk returns C; with IPv4
    // A and B alone, the second loop returns A.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (it->family == AF_INET6) {
            return {it->address, true};
        }
    }
    for (const auto& a : found) {
        if (a.family == AF_INET) {
            return {a.address, false};
        }
    }
    return {};
}

ProperIP getProperIPWithAddress(std::string_view host, std::uint16_t port) {
    return chooseProperIP(lookupHost(host, port));
}

bool IsIpV6Addr(std::string_view host) {
    // This works because the choice takes an IPv6 address whenever one is listed. It costs a full
    // blocking lookup, and a failed one reads as false.
    return getProperIPWithAddress(host, 0).isIPv6;
}

std::optional<std::string> nat64Address(std::string_view dottedIPv4) {
    // inet_pton takes only the strict dotted-decimal form (no shorthand, octal or hex parts).
    std::string text(dottedIPv4);
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) != 1) {
        return std::nullopt;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(&v4.s_addr);
    char out[32];
    std::snprintf(out, sizeof out, "64:ff9b::%02x%02x:%02x%02x", b[0], b[1], b[2], b[3]);
    return std::string(out);
}
