#include "net/HttpProxyTunnel.h"

#include <cstring>
#include <string_view>

#include "net/SocketSlot.h"
#include "runtime/UrlBase64.h"

namespace {

constexpr std::size_t kMaxAnswerHeader = 16 * 1024;

void append(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<std::uint8_t> proxyConnectRequest(const std::string& host, std::int32_t port,
                                              const std::string& user, const std::string& password) {
    const bool ipv6 = host.find(':') != std::string::npos;
    const std::string authority = (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
    constexpr std::string_view kAuthorization = "Proxy-Authorization:Basic ";
    // Every piece goes into one buffer of its final size, so that no growing or joining leaves a
    // released copy of the credentials behind.
    const std::size_t credentialsLength = user.size() + 1 + password.size();
    const std::size_t encodedLength = (credentialsLength + 2) / 3 * 4;
    std::vector<std::uint8_t> request;
    request.reserve(2 * authority.size() + 128 + kAuthorization.size() + encodedLength + 8);
    append(request, "CONNECT ");
    append(request, authority);
    append(request, " HTTP/1.1\r\n");
    // HTTP/1.1 requires the Host header; proxies may refuse a request without it.
    append(request, "Host: ");
    append(request, authority);
    append(request, "\r\nUser-Agent: Mozilla/4.0\r\nConnection: Keep-Alive\r\n");
    if (!user.empty()) {
        std::vector<char> credentials(credentialsLength);
        std::memcpy(credentials.data(), user.data(), user.size());
        credentials[user.size()] = ':';
        std::memcpy(credentials.data() + user.size() + 1, password.data(), password.size());
        std::vector<char> encoded(encodedLength + 8);
        const int n = base64_encode(credentials.data(), static_cast<int>(credentials.size()), encoded.data(),
                                    static_cast<int>(encoded.size()));
        append(request, kAuthorization);
        if (n > 0) {
            append(request, std::string_view(encoded.data(), static_cast<std::size_t>(n)));
        }
        append(request, "\r\n");
        wipeBytes(credentials.data(), credentials.size());
        wipeBytes(encoded.data(), encoded.size());
    }
    append(request, "\r\n");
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
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    std::int64_t value = 0;
    const std::size_t first = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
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
    const ProxyAnswer answer = readProxyAnswer(answer_);
    if (answer != ProxyAnswer::Incomplete) {
        answer_.clear();
    }
    return answer;
}
