#include "tools/simbroker/TradeListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>

#include "runtime/TextCodec.h"
#include "tools/simbroker/BrokerCipher.h"

namespace simbroker {

struct TradeListener::Client {
    int fd = -1;
    std::string in;
    std::vector<std::uint8_t> held;      // a reply waiting to go out with the next one
    std::string peer;                    // the client's address
    std::array<std::uint8_t, 24> key{};  // of the request being answered
};

namespace {

constexpr std::size_t kMaxRequest = 1024 * 1024;

std::int64_t headerNumber(const std::string& header, const std::string& name) {
    const auto at = header.find(name);
    if (at == std::string::npos) {
        return 0;
    }
    std::size_t i = at + name.size();
    while (i < header.size() && header[i] == ' ')
        ++i;
    std::int64_t value = 0;
    while (i < header.size() && header[i] >= '0' && header[i] <= '9' && value < (1LL << 40)) {
        value = value * 10 + (header[i++] - '0');
    }
    return value;
}

void sendAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::vector<std::uint8_t> deflateBytes(const std::string& in, bool gzip) {
    z_stream stream{};
    // 15 + 16 asks zlib for a gzip wrapper.
    if (deflateInit2(&stream, 6, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    std::vector<std::uint8_t> out(deflateBound(&stream, in.size()) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

bool sameFault(double probability, std::mt19937_64& rng) {
    return probability > 0 && std::uniform_real_distribution<double>(0, 1)(rng) < probability;
}

}  // namespace

bool TradeFaultSpec::parse(const std::string& text, TradeFaultSpec& out, std::string& error) {
    TradeFaultSpec spec;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (item.empty() || item == "none") {
            continue;
        }
        const auto eq = item.find('=');
        const std::string kind = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "1" : item.substr(eq + 1);
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        const std::string unit = end != nullptr ? end : "";
        if (end == value.c_str() || number < 0) {
            error = "bad value in fault '" + item + "'";
            return false;
        }
        if (kind == "delay") {
            if (!unit.empty() && unit != "ms") {
                error = "delay takes milliseconds ('delay=200ms')";
                return false;
            }
            spec.delayMs = static_cast<int>(number);
            continue;
        }
        if (!unit.empty() || number > 1) {
            error = "fault '" + item + "' needs a probability from 0 to 1";
            return false;
        }
        double* slot = kind == "noreply"   ? &spec.noReply
                       : kind == "close"   ? &spec.close
                       : kind == "split"   ? &spec.split
                       : kind == "pair"    ? &spec.pair
                       : kind == "session" ? &spec.session
                       : kind == "garbage" ? &spec.garbage
                                           : nullptr;
        if (slot == nullptr) {
            error = "unknown fault '" + kind + "' (noreply, close, split, pair, session, garbage, delay)";
            return false;
        }
        *slot = number;
    }
    out = spec;
    return true;
}

TradeListener::~TradeListener() {
    stop();
}

std::string TradeListener::defaultReply(const TradeRequestRecord& request) {
    if (request.reqIndex == 98 || request.reqIndex == 99) {
        return "I|0|simbroker|";
    }
    return "0|1|\r\nF149|返回信息|0|F0|x|0|\r\n成功|\r\n";
}

bool TradeListener::start(const Options& options, std::string& error) {
    if (!available()) {
        error = "OpenSSL has no single DES here (legacy provider missing)";
        return false;
    }
    options_ = options;
    encoding_ = options.encoding;
    rng_.seed(options.seed);
    key_ = deriveKey(options.passPhrase);
    keyServer_ = std::make_unique<KeyExchangeServer>(options.serverKeyBits);
    clientKeyBits_ = options.clientKeyBits;
    nextSession_ = 0x5100000000ULL + options.seed;
    expiredBelow_ = 0;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(options.port);
    if (getaddrinfo(options.host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
        error = "not a numeric address: " + options.host;
        return false;
    }
    listenFd_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const bool bound = listenFd_ >= 0 && ::bind(listenFd_, found->ai_addr, found->ai_addrlen) == 0 &&
                       ::listen(listenFd_, 16) == 0;
    freeaddrinfo(found);
    if (!bound) {
        error = std::string("cannot listen on ") + options.host + ":" + service + ": " + std::strerror(errno);
        stop();
        return false;
    }
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
        error = "pipe failed";
        stop();
        return false;
    }
    stopping_ = false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void TradeListener::stop() {
    stopping_ = true;
    if (wakeFds_[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(wakeFds_[1], &byte, 1);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    for (int& fd : {std::ref(listenFd_), std::ref(wakeFds_[0]), std::ref(wakeFds_[1])}) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void TradeListener::setEncoding(ReplyEncoding encoding) {
    std::lock_guard lock(mutex_);
    encoding_ = encoding;
}

void TradeListener::injectFault(TradeFault fault) {
    std::lock_guard lock(mutex_);
    injected_.push_back(fault);
}

void TradeListener::setResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

std::vector<TradeRequestRecord> TradeListener::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

TradeFault TradeListener::nextFault() {
    std::lock_guard lock(mutex_);
    if (!injected_.empty()) {
        const TradeFault fault = injected_.front();
        injected_.pop_front();
        return fault;
    }
    const auto& f = options_.faults;
    if (sameFault(f.noReply, rng_))
        return TradeFault::NoReply;
    if (sameFault(f.close, rng_))
        return TradeFault::Close;
    if (sameFault(f.split, rng_))
        return TradeFault::Split;
    if (sameFault(f.pair, rng_))
        return TradeFault::Pair;
    if (sameFault(f.session, rng_))
        return TradeFault::SessionInvalid;
    if (sameFault(f.garbage, rng_))
        return TradeFault::Garbage;
    return TradeFault::None;
}

void TradeListener::serve() {
    std::vector<std::unique_ptr<Client>> clients;
    while (!stopping_) {
        std::vector<pollfd> fds = {{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (const auto& c : clients) {
            fds.push_back({c->fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0) {
            continue;
        }
        if (fds[0].revents != 0) {
            break;
        }
        if (fds[1].revents & POLLIN) {
            sockaddr_storage from{};
            socklen_t fromLength = sizeof from;
            const int fd =
                ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &fromLength, SOCK_CLOEXEC);
            if (fd >= 0) {
                auto client = std::make_unique<Client>();
                client->fd = fd;
                char host[NI_MAXHOST] = {};
                getnameinfo(reinterpret_cast<sockaddr*>(&from), fromLength, host, sizeof host, nullptr, 0,
                            NI_NUMERICHOST);
                client->peer = host;
                clients.push_back(std::move(client));
                ++accepted_;
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            Client& client = *clients[i - 2];
            char buffer[65536];
            const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ::close(client.fd);
                client.fd = -1;
                continue;
            }
            client.in.append(buffer, static_cast<std::size_t>(n));
            handle(client);
        }
        std::erase_if(clients, [](const auto& c) { return c->fd < 0; });
    }
    for (const auto& c : clients) {
        if (c->fd >= 0)
            ::close(c->fd);
    }
}

void TradeListener::handle(Client& client) {
    while (client.fd >= 0) {
        const auto headerEnd = client.in.find("\r\n\r\n");
        if (headerEnd == std::string::npos) {
            if (client.in.size() > kMaxRequest) {
                ::close(client.fd);
                client.fd = -1;
            }
            return;
        }
        const std::string header = client.in.substr(0, headerEnd + 2);
        const auto length = static_cast<std::size_t>(headerNumber(header, "Content-Length:"));
        if (length > kMaxRequest) {
            ::close(client.fd);
            client.fd = -1;
            return;
        }
        if (client.in.size() < headerEnd + 4 + length) {
            return;
        }
        const std::string body = client.in.substr(headerEnd + 4, length);
        client.in.erase(0, headerEnd + 4 + length);

        TradeRequestRecord request;
        const auto firstSpace = header.find(' ');
        const auto secondSpace = header.find(' ', firstSpace + 1);
        if (firstSpace != std::string::npos && secondSpace != std::string::npos) {
            request.path = header.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        }
        client.key = keyFor(client.peer, request.path);
        const auto* head = reinterpret_cast<const std::uint8_t*>(body.data());
        if (body.size() >= 20) {
            std::uint32_t transkey = 0;
            for (int i = 0; i < 4; ++i)
                transkey |= static_cast<std::uint32_t>(head[5 + i]) << (8 * i);
            request.window = static_cast<std::int16_t>(transkey >> 16);
            request.reqIndex = static_cast<std::int16_t>(transkey & 0xFFFF);
            for (int i = 0; i < 8; ++i)
                request.session |= static_cast<std::uint64_t>(head[9 + i]) << (8 * i);
            std::vector<std::uint8_t> cipher(head + 20, head + body.size());
            const auto plain = crypt(client.key.data(), cipher, false);
            std::string text(plain.begin(), plain.end());
            text = text.substr(0, text.find('\0'));
            std::stringstream parts(text);
            std::string part;
            while (std::getline(parts, part, '&')) {
                const auto eq = part.find('=');
                request.fields.emplace_back(part.substr(0, eq),
                                            eq == std::string::npos ? "" : part.substr(eq + 1));
            }
        }
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        if (options_.log) {
            options_.log(request);
        }
        if (!answer(client, request)) {
            return;
        }
    }
}

void TradeListener::setKeyOfferFault(KeyOfferFault fault) {
    std::lock_guard lock(mutex_);
    offerFault_ = fault;
}

void TradeListener::setClientKeyBits(int bits) {
    std::lock_guard lock(mutex_);
    clientKeyBits_ = bits;
}

void TradeListener::expireSessions() {
    std::lock_guard lock(mutex_);
    expiredBelow_ = nextSession_;
}

std::vector<std::string> TradeListener::agreedPassPhrases() const {
    std::lock_guard lock(mutex_);
    return phrases_;
}

std::array<std::uint8_t, 24> TradeListener::keyFor(const std::string& peer, const std::string& path) const {
    // The key exchange itself always travels under the built-in key.
    if (path.starts_with("/Session.dll")) {
        return key_;
    }
    std::lock_guard lock(mutex_);
    const auto it = peers_.find(peer);
    return it != peers_.end() ? it->second.key : key_;
}

std::string TradeListener::keyExchange(Client& client, const TradeRequestRecord& request) {
    std::lock_guard lock(mutex_);
    if (request.reqIndex == 98) {
        return "I|0|" + keyServer_->offer(clientKeyBits_, offerFault_) + "|";
    }
    std::string skey;
    for (const auto& [name, value] : request.fields) {
        if (name == "skey") {
            skey = value;
        }
    }
    std::vector<std::uint8_t> clientRecord;
    if (!keyServer_->readClientKey(skey, clientRecord)) {
        return "F|-1|密钥交换失败|";
    }
    if (offerFault_ == KeyOfferFault::NoKey) {
        return "I|0|simbroker|";
    }
    // Unique per exchange and a pure function of the seed; "+" and "/" exercise the coders.
    const std::string phrase = "sb+" + std::to_string(options_.seed) + "/" + std::to_string(phrases_.size());
    phrases_.push_back(phrase);
    const std::string text = "I|0|" + KeyExchangeServer::passPhraseReply(clientRecord, phrase) + "|";
    // The reply still travels under the built-in key; the client's next trade requests, on this
    // connection or a later one, come under the agreed key.
    peers_[client.peer] = {deriveKey(phrase), nextSession_++};
    return text;
}

std::vector<std::uint8_t> TradeListener::replyFrame(const Client& client, const TradeRequestRecord& request,
                                                    const std::string& utf8Text) {
    ReplyEncoding encoding;
    {
        std::lock_guard lock(mutex_);
        encoding = encoding_;
    }
    const std::string plain = utf8ToGb18030(utf8Text);
    const bool compressed = encoding == ReplyEncoding::Zlib || encoding == ReplyEncoding::Gzip ||
                            encoding == ReplyEncoding::DesZlib || encoding == ReplyEncoding::DesGzip;
    const bool encrypted = encoding == ReplyEncoding::Des || encoding == ReplyEncoding::DesZlib ||
                           encoding == ReplyEncoding::DesGzip;
    const bool gzip = encoding == ReplyEncoding::Gzip || encoding == ReplyEncoding::DesGzip;
    std::vector<std::uint8_t> body(plain.begin(), plain.end());
    std::size_t compressLength = 0;
    if (compressed) {
        body = deflateBytes(plain, gzip);
        compressLength = body.size();
    }
    if (encrypted) {
        body.resize((body.size() + 23) / 24 * 24, 0);
        body = crypt(client.key.data(), body, true);
    }
    std::vector<std::uint8_t> payload = {0x00, 0x01, static_cast<std::uint8_t>(compressed ? 1 : 0),
                                         static_cast<std::uint8_t>(encrypted ? 1 : 0), 0x00};
    const std::uint32_t transkey =
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(request.window)) << 16) |
        static_cast<std::uint16_t>(request.reqIndex);
    for (int i = 0; i < 4; ++i)
        payload.push_back(static_cast<std::uint8_t>(transkey >> (8 * i)));
    std::uint64_t session = 0x5100000000ULL + options_.seed;
    {
        std::lock_guard lock(mutex_);
        const auto it = peers_.find(client.peer);
        if (it != peers_.end()) {
            session = it->second.session;
        }
    }
    for (int i = 0; i < 8; ++i)
        payload.push_back(static_cast<std::uint8_t>(session >> (8 * i)));
    payload.insert(payload.end(), {'|', '\r', '\n'});
    payload.insert(payload.end(), body.begin(), body.end());
    const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(payload.size()) +
                               "\r\nRaw-Length: " + std::to_string(plain.size()) +
                               "\r\nCompress-Length: " + std::to_string(compressLength) +
                               "\r\nConnection: Keep-Alive\r\n\r\n";
    std::vector<std::uint8_t> frame(header.begin(), header.end());
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

bool TradeListener::answer(Client& client, const TradeRequestRecord& request) {
    if (options_.faults.delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.faults.delayMs));
    }
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        responder = responder_;
    }
    const TradeFault fault = nextFault();
    switch (fault) {
        case TradeFault::NoReply:
            return true;
        case TradeFault::Close:
            ::close(client.fd);
            client.fd = -1;
            return false;
        case TradeFault::Garbage: {
            static constexpr char kGarbage[] = "<html><body>502 Bad Gateway</body></html>\r\n\r\n";
            sendAll(client.fd, reinterpret_cast<const std::uint8_t*>(kGarbage), sizeof kGarbage - 1);
            return true;
        }
        default:
            break;
    }
    bool expired = false;
    {
        std::lock_guard lock(mutex_);
        expired = request.session != 0 && request.session < expiredBelow_;
    }
    const bool exchange = request.reqIndex == 98 || request.reqIndex == 99;
    const std::string text = fault == TradeFault::SessionInvalid || (expired && !exchange)
                                 ? "F|423|SESSION无效|"
                             : exchange  ? keyExchange(client, request)
                             : responder ? responder(request)
                                         : defaultReply(request);
    std::vector<std::uint8_t> frame = replyFrame(client, request, text);

    if (fault == TradeFault::Pair) {
        client.held.insert(client.held.end(), frame.begin(), frame.end());
        return true;
    }
    if (!client.held.empty()) {
        frame.insert(frame.begin(), client.held.begin(), client.held.end());
        client.held.clear();
    }
    if (fault == TradeFault::Split) {
        const std::size_t third = frame.size() / 3;
        sendAll(client.fd, frame.data(), third);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sendAll(client.fd, frame.data() + third, third);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sendAll(client.fd, frame.data() + 2 * third, frame.size() - 2 * third);
        return true;
    }
    sendAll(client.fd, frame.data(), frame.size());
    return true;
}

}  // namespace simbroker
