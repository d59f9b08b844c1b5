#pragma once
// Plain socket clients of the program's sites: the market clock a quote site tells, and the reply
// text of one trade request.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tools/simbroker/LoopbackSupport.h"
#include "tools/simbroker/SimMarket.h"

namespace sites {

// A connected loopback socket, or -1.
inline int connectTo(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends the host base-data request (4200) to a quote port and answers the date and time it carries.
inline simbroker::SimClock askServerClock(std::uint16_t port) {
    const int fd = connectTo(port);
    simbroker::SimClock clock;
    // Header: info, window index, request index, priority, packet and raw length; then 4200.
    const std::uint8_t request[] = {0, 1, 0, 1, 0, 0, 2, 0, 2, 0, 0x68, 0x10};
    std::vector<std::uint8_t> reply;
    if (fd >= 0 && write(fd, request, sizeof request) == sizeof request) {
        std::uint8_t buffer[512];
        ssize_t n = 0;
        while (reply.size() < 16 + 13 && (n = read(fd, buffer, sizeof buffer)) > 0)
            reply.insert(reply.end(), buffer, buffer + n);
    }
    if (reply.size() >= 16 + 13 && reply[4] == 0) {
        std::memcpy(&clock.date, &reply[16 + 5], 4);
        std::memcpy(&clock.time, &reply[16 + 9], 4);
    }
    if (fd >= 0)
        close(fd);
    return clock;
}

// One trade request of `fields` ("FuncID=...&F120=..."), its body under the process key, to a trade
// port that sends its replies plain; the reply's text (GB18030), empty when none came.
inline std::string askTrade(std::uint16_t port, const std::string& fields) {
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    const std::vector<std::uint8_t> body = tradeRequest(1, 1, fields);
    std::string request =
        "POST /trade.dll HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    request.append(body.begin(), body.end());
    std::string reply;
    std::size_t head = std::string::npos;  // where the payload starts
    std::size_t end = std::string::npos;   // where it ends
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t n = 0;
        while ((end == std::string::npos || reply.size() < end) &&
               (n = read(fd, buffer, sizeof buffer)) > 0) {
            reply.append(buffer, static_cast<std::size_t>(n));
            const std::size_t blank = reply.find("\r\n\r\n");
            const std::size_t length = reply.find("Content-Length: ");
            if (blank != std::string::npos && length < blank) {
                head = blank + 4;
                end = head + std::stoul(reply.substr(length + 16));
            }
        }
    }
    close(fd);
    // The payload's 20-byte head goes before the text: flags, the request's window and index, the
    // session and "|\r\n".
    if (end == std::string::npos || reply.size() < end || end < head + 20)
        return {};
    return reply.substr(head + 20, end - head - 20);
}

}  // namespace sites
