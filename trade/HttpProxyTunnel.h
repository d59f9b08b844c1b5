#pragma once
// The HTTP CONNECT tunnel that both connections open through a proxy: the request, and the reading
// of the proxy's answer. The tunnel counts as open only on a complete answer header with status 200.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The request lines, each ended by CR LF, and the empty line. The authorisation line is present only
// with a user name; the text carries the credentials, so it must never be logged.
std::string proxyConnectRequest(const std::string& host, std::int32_t port, const std::string& user,
                                const std::string& password);

enum class ProxyAnswer {
    Incomplete,  // the answer header has not ended yet
    Open,        // status 200: the tunnel is open
    Refused,     // any other status, a malformed answer, or a header longer than any proxy sends
};

ProxyAnswer readProxyAnswer(std::span<const std::uint8_t> received);
