#pragma once
// The HTTP CONNECT tunnel that both connections open through a proxy: the request, the reading of
// the proxy's answer, and the port setting. The tunnel counts as open only on a complete answer
// header with status 200.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/SecretText.h"

class SocketSlot;

// The request lines, each ended by CR LF, and the empty line. The authorisation line is present only
// with a user name; the text carries the credentials, so it must never be logged, and no copy of it
// is left in memory unwiped.
std::vector<std::uint8_t> proxyConnectRequest(const std::string& host, std::int32_t port,
                                              const std::string& user, const std::string& password);

enum class ProxyAnswer {
    Incomplete,  // the answer header has not ended yet
    Open,        // status 200: the tunnel is open
    Refused,     // any other status, a malformed answer, or a header longer than any proxy sends
};

ProxyAnswer readProxyAnswer(std::span<const std::uint8_t> received);

// A port number as the settings hold it, or a site's port: 1 to 65535, else none.
std::optional<std::uint16_t> portNumber(std::int64_t value);
std::optional<std::uint16_t> portNumber(const std::string& text);

// The proxy's answer as it arrives on one connection.
class ProxyTunnel {
public:
    // Writes the CONNECT request for host:port to the slot's socket and starts waiting for the answer.
    void sendRequest(SocketSlot& slot, const std::string& host, std::int32_t port, const std::string& user,
                     const std::string& password);
    // Adds received bytes; Incomplete until the answer header is whole.
    ProxyAnswer receive(std::span<const std::uint8_t> data);
    void reset() { answer_.clear(); }

private:
    std::vector<std::uint8_t> answer_;
};
