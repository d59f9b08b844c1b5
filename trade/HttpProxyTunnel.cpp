/*
 * Builds the CONNECT request for an HTTP proxy and classifies the reply. Neither function touches
 * a socket or keeps state between calls: the caller sends the text, then passes everything
 * received since the first byte, again after each read while the result is Incomplete.
 */
#include "trade/HttpProxyTunnel.h"

#include <string_view>
#include <vector>

#include "runtime/UrlBase64.h"

namespace {

constexpr std::size_t kMaxAnswerHeader = 16 * 1024;

std::string base64(std::string_view text) {
    // Each 3 bytes become 4 characters, and the 8 spare cover a partial last group: 4 bytes need 8
    // and get 12.
    std::vector<char> out(text.size() / 3 * 4 + 8);
    const int n =
        base64_encode(text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
    return n > 0 ? std::string(out.data(), static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::string proxyConnectRequest(const std::string& host, std::int32_t port, const std::string& user,
                                const std::string& password) {
    // A colon marks an IPv6 literal, which needs brackets to keep its colons apart from the
    // port's: ::1 with 8080 gives [::1]:8080.
    const bool ipv6 = host.find(':') != std::string::npos;
    const std::string authority = (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
    std::string request = "CONNECT " + authority + " HTTP/1.1\r\n";
    // HTTP/1.1 requires the Host header; proxies may refuse a request without it.
    request += "Host: " + authority + "\r\n";
    request += "User-Agent: Mozilla/4.0\r\n";
    request += "Connection: Keep-Alive\r\n";
    if (!user.empty()) {
        request += "Proxy-Authorization:Basic " + base64(user + ":" + password) + "\r\n";
    }
    request += "\r\n";
    return request;
}

ProxyAnswer readProxyAnswer(std::span<const std::uint8_t> received) {
    const std::string_view text(reinterpret_cast<const char*>(received.data()), received.size());
    const std::size_t headerEnd = text.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) {
        // Bounds the wait for a header that never ends.
        return text.size() > kMaxAnswerHeader ? ProxyAnswer::Refused : ProxyAnswer::Incomplete;
    }
    // "HTTP/1.x 200" and then the end of the line or a space before the reason.
    const std::string_view statusLine = text.substr(0, text.find("\r\n"));
    // The size test comes first to keep the indexing in range. The minor version at index 7 is not
    // checked; "HTTP/1.1 2000" fails at index 12.
    if (statusLine.size() < 12 || statusLine.substr(0, 7) != "HTTP/1." || statusLine[8] != ' ' ||
        statusLine.substr(9, 3) != "200" || (statusLine.size() > 12 && statusLine[12] != ' ')) {
        return ProxyAnswer::Refused;
    }
    return ProxyAnswer::Open;
}
