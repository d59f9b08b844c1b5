/*
 * Opens a tunnel through an HTTP proxy and judges the proxy's answer. sendRequest forgets any
 * earlier answer and writes a CONNECT request, with Basic credentials if a user is given. Each
 * later read goes to receive, which collects the bytes and judges all of them together until the
 * answer is Open or Refused. The portNumber overloads accept 1 to 65535 and return nothing
 * otherwise.
 */
#include "net/HttpProxyTunnel.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "net/SocketSlot.h"
#include "runtime/UrlBase64.h"

namespace {

// Limits what is collected while the blank line is still missing; without it an endless header
// would grow the buffer without end.
constexpr std::size_t kMaxAnswerHeader = 16 * 1024;

}  // namespace

std::vector<std::uint8_t> proxyConnectRequest(const std::string& host, std::int32_t port,
                                              const std::string& user, const std::string& password) {
    // A colon marks an IPv6 address, which needs brackets to keep the port apart: "::1" and 8080
    // become "[::1]:8080".
    const bool ipv6 = host.find(':') != std::string::npos;
    const std::string authority = (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
    constexpr std::string_view kConnect = "CONNECT ";
    constexpr std::string_view kVersion = " HTTP/1.1\r\n";
    // HTTP/1.1 requires the Host header; proxies may refuse a request without it.
    constexpr std::string_view kHost = "Host: ";
    constexpr std::string_view kHeaders = "\r\nUser-Agent: Mozilla/4.0\r\nConnection: Keep-Alive\r\n";
    constexpr std::string_view kAuthorization = "Proxy-Authorization:Basic ";
    constexpr std::string_view kLineEnd = "\r\n";
    const bool authorize = !user.empty();
    const std::size_t credentialsLength = user.size() + 1 + password.size();
    // Base64 turns every started group of three bytes into four characters: "ab:cde" is 6 bytes
    // and takes 8.
    const std::size_t encodedLength = (credentialsLength + 2) / 3 * 4;
    // Every piece is written into one buffer of its final size, so that no growing or joining
    // leaves a released copy of the credentials behind.
    std::vector<std::uint8_t> request(
        kConnect.size() + authority.size() + kVersion.size() + kHost.size() + authority.size() +
        kHeaders.size() + (authorize ? kAuthorization.size() + encodedLength + kLineEnd.size() : 0) +
        kLineEnd.size());
    std::uint8_t* at = request.data();
    // Does not check for room, so a piece added below must also be counted in the size above.
    const auto put = [&at](std::string_view text) { at = std::copy(text.begin(), text.end(), at); };
    put(kConnect);
    put(authority);
    put(kVersion);
    put(kHost);
    put(authority);
    put(kHeaders);
    if (authorize) {
        std::vector<char> credentials(credentialsLength);
        std::memcpy(credentials.data(), user.data(), user.size());
        credentials[user.size()] = ':';
        std::memcpy(credentials.data() + user.size() + 1, password.data(), password.size());
        // Room for the encoder's terminator.
        std::vector<char> encoded(encodedLength + 1);
        const int n = base64_encode(credentials.data(), static_cast<int>(credentials.size()), encoded.data(),
                                    static_cast<int>(encoded.size()));
        put(kAuthorization);
        if (n > 0) {
            // Capped so that the returned count can never push the text past the room reserved for
            // it.
            put(std::string_view(encoded.data(), std::min(static_cast<std::size_t>(n), encodedLength)));
        }
        put(kLineEnd);
        wipeBytes(credentials.data(), credentials.size());
        wipeBytes(encoded.data(), encoded.size());
    }
    // The text before already ends its line, so this makes the blank line that closes the header.
    put(kLineEnd);
    // Shorter only if the encoder wrote less than it should; shrinking keeps the buffer.
    request.resize(static_cast<std::size_t>(at - request.data()));
    return request;
}

ProxyAnswer readProxyAnswer(std::span<const std::uint8_t> received) {
    const std::string_view text(reinterpret_cast<const char*>(received.data()), received.size());
    const std::size_t headerEnd = text.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) {
        return text.size() > kMaxAnswerHeader ? ProxyAnswer::Refused : ProxyAnswer::Incomplete;
    }
    // "HTTP/1.x 200" and then the end of the line or a space before the reason.
    const std::string_view statusLine = text.substr(0, text.find("\r\n"));
    // The length test comes first because the indexes after it reach character 11; any character
    // passes as the minor version.
    if (statusLine.size() < 12 || statusLine.substr(0, 7) != "HTTP/1." || statusLine[8] != ' ' ||
        statusLine.substr(9, 3) != "200" || (statusLine.size() > 12 && statusLine[12] != ' ')) {
        return ProxyAnswer::Refused;
    }
    return ProxyAnswer::Open;
}

std::optional<std::uint16_t> portNumber(std::int64_t value) {
    if (value <= 0 || value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> portNumber(const std::string& text) {
    std::size_t i = 0;
    // Leading spaces are skipped and whatever follows the digits is ignored: " 8080 x" gives 8080,
    // while "x80" and an empty text give nothing.
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    std::int64_t value = 0;
    const std::size_t first = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested at each digit, so value never exceeds 655359 and a long row of digits cannot
        // overflow it.
        if (value > 0xFFFF) {
            return std::nullopt;
        }
    }
    if (i == first) {
        return std::nullopt;
    }
    return portNumber(value);
}

void ProxyTunnel::sendRequest(SocketSlot& slot, const std::string& host, std::int32_t port,
                              const std::string& user, const std::string& password) {
    answer_.clear();
    // The socket takes the only copy and wipes it once written.
    slot.write(proxyConnectRequest(host, port, user, password));
}

ProxyAnswer ProxyTunnel::receive(std::span<const std::uint8_t> data) {
    answer_.insert(answer_.end(), data.begin(), data.end());
    // The whole collected answer is read again each time, since the blank line may be split
    // between two reads.
    const ProxyAnswer answer = readProxyAnswer(answer_);
    if (answer != ProxyAnswer::Incomplete) {
        answer_.clear();
    }
    return answer;
}
