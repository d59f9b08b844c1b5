/*
 * Plays the broker's side of a trade connection: cuts HTTP-framed requests out of a connection's
 * buffer, decrypts and records them, and sends back a reply or a deliberately broken one.
 * ListenerCore hands each connection to handle(), which picks the key by peer and path, parses the
 * fields and passes the request to answer(). There a fault is chosen, the session number is
 * checked, and the text comes from the key exchange, the installed responder or a default.
 * replyFrame() then encodes, compresses and encrypts that text. Keys and sessions are kept per
 * peer in peers_ under mutex_, so an agreed key outlives the connection it was agreed on.
 */
#include "tools/simbroker/TradeListener.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string_view>
#include <thread>

#include "runtime/TextCodec.h"
#include "tools/simbroker/BrokerCipher.h"
#include "tools/simbroker/ReplyCompression.h"

namespace simbroker {

namespace {

// Bounds both a header that has not ended yet and a declared body length, so one connection cannot
// make the buffer grow without end.
constexpr std::size_t kMaxRequest = 1024 * 1024;

// Finds the name by an exact, case-sensitive search and reads the digits after it:
// "Content-Length: 42" gives 42. A missing name or a value without digits gives 0, which handle()
// takes as a request without a body.
std::int64_t headerNumber(const std::string& header, const std::string& name) {
    const auto at = header.find(name);
    if (at == std::string::npos) {
        return 0;
    }
    std::size_t i = at + name.size();
    while (i < header.size() && header[i] == ' ')
        ++i;
    std::int64_t value = 0;
    // Stops taking digits once the value reaches 2^40, so a very long number cannot overflow 64
    // bits; what comes back then is still far above kMaxRequest and is refused by the caller.
    while (i < header.size() && header[i] >= '0' && header[i] <= '9' && value < (1LL << 40)) {
        value = value * 10 + (header[i++] - '0');
    }
    return value;
}

}  // namespace

// Reads a comma-separated list such as "closeon=900,noreplyon=901". Empty items and "none" are
// skipped. Everything is collected in a local list and copied to `out` at the end, so a failed
// parse leaves the caller's list as it was.
bool TradeFaultList::parse(const std::string& text, TradeFaultList& out, std::string& error) {
    TradeFaultList parsed;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (item.empty() || item == "none") {
            continue;
        }
        const auto eq = item.find('=');
        const std::string kind = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        // These three kinds take a FuncID made of digits instead of a probability. Each use adds
        // to a set, so a kind may be repeated for several FuncIDs and a duplicate has no effect.
        if (kind == "closeon" || kind == "noreplyon" || kind == "closeonce") {
            if (eq == std::string::npos || value.empty() ||
                value.find_first_not_of("0123456789") != std::string::npos) {
                error = "fault '" + item + "' needs a FuncID ('" + kind + "=900')";
                return false;
            }
            (kind == "closeon"     ? parsed.closeOn
             : kind == "noreplyon" ? parsed.noReplyOn
                                   : parsed.closeOnce)
                .insert(value);
            continue;
        }
        // Maps the kind to the field its number goes to. An unknown name leaves the slot null, and
        // takeFault() decides what becomes of the item.
        double* slot = kind == "noreply"      ? &parsed.noReply
                       : kind == "close"      ? &parsed.close
                       : kind == "split"      ? &parsed.split
                       : kind == "pair"       ? &parsed.pair
                       : kind == "session"    ? &parsed.session
                       : kind == "garbage"    ? &parsed.garbage
                       : kind == "badzlib"    ? &parsed.badZlib
                       : kind == "hugelength" ? &parsed.hugeLength
                       : kind == "randombody" ? &parsed.randomBody
                       : kind == "junktriple" ? &parsed.junkTriple
                       : kind == "hugeoffer"  ? &parsed.hugeOffer
                                              : nullptr;
        if (!takeFault(item, "", kind, slot, parsed.delayMs, error)) {
            return false;
        }
    }
    out = parsed;
    return true;
}

// Stops the core before the members go, because its callback holds `this` and uses them.
TradeListener::~TradeListener() {
    stop();
}

// The answer when no responder is installed. It is UTF-8 here; replyFrame() converts it to
// GB18030.
std::string TradeListener::defaultReply(const TradeRequestRecord& request) {
    if (request.reqIndex == 98 || request.reqIndex == 99) {
        return "I|0|simbroker|";
    }
    return "0|1|\r\nF149|返回信息|0|F0|x|0|\r\n成功|\r\n";
}

// Sets the keys, seeds and session range first and starts the core last, since handle() may run as
// soon as the core accepts a connection and reads all of them. Any encoding or client key size set
// earlier is replaced by the one in the options.
bool TradeListener::start(const Options& options, std::string& error) {
    if (!available()) {
        error = "OpenSSL has no single DES here (legacy provider missing)";
        return false;
    }
    options_ = options;
    encoding_ = options.encoding;
    faults_.seed(options.seed);
    key_ = deriveKey(options.passPhrase);
    keyServer_ = std::make_unique<KeyExchangeServer>(options.serverKeyBits);
    clientKeyBits_ = options.clientKeyBits;
    // replyFrame() builds the same number for a peer without a key exchange. The two must stay
    // equal, or answer() would refuse the session that such a client sends back.
    firstSession_ = 0x5100000000ULL + options.seed;  // what a reply tells a client without a key exchange
    nextSession_ = firstSession_;
    expiredBelow_ = 0;

    return core_.start(
        options.host, options.port, [this](ListenerCore::Connection& c) { handle(c); }, error);
}

void TradeListener::stop() {
    core_.stop();
}

// Takes effect with the next reply frame; one already being built keeps the encoding it copied.
void TradeListener::setEncoding(ReplyEncoding encoding) {
    std::lock_guard lock(mutex_);
    encoding_ = encoding;
}

void TradeListener::injectFault(TradeFault fault) {
    faults_.inject(fault);
}

void TradeListener::setResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

// Returns a copy, so the caller can walk it while further requests arrive.
std::vector<TradeRequestRecord> TradeListener::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void TradeListener::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void TradeListener::setRequestObserver(std::function<void(const TradeRequestRecord&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

// Picks at most one fault for a request. The FuncID lists are checked first and return at once, so
// a request caught by them takes no draw from faults_.next().
TradeFault TradeListener::nextFault(const TradeRequestRecord& request) {
    const auto& f = options_.faults;
    for (const auto& [key, value] : request.fields) {
        if (key == "FuncID") {
            if (f.closeOn.contains(value)) {
                return TradeFault::Close;
            }
            if (f.noReplyOn.contains(value)) {
                return TradeFault::NoReply;
            }
            if (f.closeOnce.contains(value)) {
                std::lock_guard lock(mutex_);
                // insert() reports true just the first time a FuncID is seen, so with
                // "closeonce=900" the first request for 900 loses its connection and a repeated
                // one gets through to the draws below.
                if (closedOnce_.insert(value).second) {
                    return TradeFault::Close;
                }
            }
        }
    }
    return faults_.next({{f.noReply, TradeFault::NoReply},
                         {f.close, TradeFault::Close},
                         {f.split, TradeFault::Split},
                         {f.pair, TradeFault::Pair},
                         {f.session, TradeFault::SessionInvalid},
                         {f.garbage, TradeFault::Garbage},
                         {f.badZlib, TradeFault::BadZlib},
                         {f.hugeLength, TradeFault::HugeLength},
                         {f.randomBody, TradeFault::RandomBody},
                         {f.junkTriple, TradeFault::JunkTriple}});
}

// Handles as many complete requests as the buffer holds, in order. When one is incomplete it
// returns without consuming anything, and the next call parses the same bytes again from the
// start.
void TradeListener::handle(ListenerCore::Connection& client) {
    while (client.fd >= 0) {
        // Keep-alive: each request is its header up to the blank line and a Content-Length body.
        const std::string_view in(reinterpret_cast<const char*>(client.in.data()), client.in.size());
        const auto headerEnd = in.find("\r\n\r\n");
        if (headerEnd == std::string_view::npos) {
            if (in.size() > kMaxRequest) {
                ListenerCore::drop(client);
            }
            return;
        }
        // Keeps the line end of the last header line but not the blank line. The header and body
        // are copied because erasing from client.in below invalidates the view.
        const std::string header(in.substr(0, headerEnd + 2));
        const auto length = static_cast<std::size_t>(headerNumber(header, "Content-Length:"));
        // Must come before the sum below: with the length capped, headerEnd + 4 + length cannot
        // wrap around.
        if (length > kMaxRequest) {
            ListenerCore::drop(client);
            return;
        }
        if (in.size() < headerEnd + 4 + length) {
            return;
        }
        const std::string body(in.substr(headerEnd + 4, length));
        client.in.erase(client.in.begin(),
                        client.in.begin() + static_cast<std::ptrdiff_t>(headerEnd + 4 + length));

        // The path is what stands between the first two spaces: "POST /x HTTP/1.1" gives "/x".
        // With no space at all it stays empty, and keyFor() then goes by the peer alone.
        TradeRequestRecord request;
        const auto firstSpace = header.find(' ');
        const auto secondSpace = header.find(' ', firstSpace + 1);
        if (firstSpace != std::string::npos && secondSpace != std::string::npos) {
            request.path = header.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        }
        // Taken before the request is answered and used for both directions, so a key agreed while
        // answering does not change how that very answer is encrypted.
        const Key key = keyFor(client.peer, request.path);
        const auto* head = reinterpret_cast<const std::uint8_t*>(body.data());
        // The body starts with 20 plain bytes: 5 not read here, 4 of transkey, 8 of session and 3
        // more not read; the cipher follows. A shorter body leaves the record at its defaults, but
        // it is still recorded and answered.
        if (body.size() >= 20) {
            std::uint32_t transkey = 0;
            for (int i = 0; i < 4; ++i)
                transkey |= static_cast<std::uint32_t>(head[5 + i]) << (8 * i);
            // The low half of the little-endian transkey is the request index and the high half
            // the window. The bytes 62 00 05 00 give 0x00050062, so window 5 and index 98.
            request.window = static_cast<std::int16_t>(transkey >> 16);
            request.reqIndex = static_cast<std::int16_t>(transkey & 0xFFFF);
            for (int i = 0; i < 8; ++i)
                request.session |= static_cast<std::uint64_t>(head[9 + i]) << (8 * i);
            std::vector<std::uint8_t> cipher(head + 20, head + body.size());
            const auto plain = crypt(key.data(), cipher, false);
            std::string text(plain.begin(), plain.end());
            // Cuts the text at the first zero byte, so zero padding from the cipher's blocks does
            // not end up in the last field's value.
            text = text.substr(0, text.find('\0'));
            std::stringstream parts(text);
            std::string part;
            while (std::getline(parts, part, '&')) {
                // Splits at the first '=' only, so a value may contain further ones. A part
                // without '=' becomes a name with an empty value.
                const auto eq = part.find('=');
                request.fields.emplace_back(part.substr(0, eq),
                                            eq == std::string::npos ? "" : part.substr(eq + 1));
            }
        }
        // The observer is copied under the lock and called outside it, so it may call methods such
        // as requests() or setResponder() that take the same mutex.
        std::function<void(const TradeRequestRecord&)> observer;
        {
            std::lock_guard lock(mutex_);
            // Recorded before any fault is chosen, so requests that are dropped or left unanswered
            // show up in requests() too.
            requests_.push_back(request);
            observer = observer_;
        }
        if (options_.log) {
            options_.log(request);
        }
        if (observer) {
            observer(request);
        }
        // False means the connection was dropped, so the rest of its buffer must not be processed.
        if (!answer(client, request, key)) {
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

// Marks every session number handed out by an exchange so far as expired. With seed 7 and two
// exchanges, 0x5100000007 and 0x5100000008 are out and the next is 0x5100000009: the first two are
// refused from now on, and a new exchange gets a number that passes.
void TradeListener::expireSessions() {
    std::lock_guard lock(mutex_);
    expiredBelow_ = nextSession_;
}

std::size_t TradeListener::keyExchanges() const {
    std::lock_guard lock(mutex_);
    return exchanges_;
}

// Holds one phrase per peer. A peer that exchanges keys again overwrites its old phrase, so there
// can be fewer phrases than keyExchanges() counts.
std::vector<std::string> TradeListener::agreedPassPhrases() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> phrases;
    for (const auto& [peer, session] : peers_)
        phrases.push_back(session.phrase);
    return phrases;
}

// The key a request from this peer is encrypted with: the agreed one if an exchange succeeded,
// otherwise the built-in one. It is returned by value, so a later exchange cannot change it under
// the caller.
TradeListener::Key TradeListener::keyFor(const std::string& peer, const std::string& path) const {
    // The key exchange itself always travels under the built-in key.
    if (path.starts_with("/Session.dll")) {
        return key_;
    }
    std::lock_guard lock(mutex_);
    const auto it = peers_.find(peer);
    return it != peers_.end() ? it->second.key : key_;
}

// Runs the two steps of the exchange: index 98 offers the server's key, and the other index that
// answer() sends here, 99, takes the client's key and hands out a pass phrase. The lock is held
// throughout, so the counters and the peer's entry change together.
std::string TradeListener::keyExchange(const std::string& peer, const TradeRequestRecord& request) {
    std::lock_guard lock(mutex_);
    if (request.reqIndex == 98) {
        // The comparison with 0 comes first so that no chance is drawn when the fault is off,
        // which leaves the seeded sequence undisturbed.
        const bool huge = options_.faults.hugeOffer > 0 && faults_.chance(options_.faults.hugeOffer);
        return "I|0|" + keyServer_->offer(clientKeyBits_, huge ? KeyOfferFault::Huge : offerFault_) + "|";
    }
    std::string skey;
    for (const auto& [name, value] : request.fields) {
        if (name == "skey") {
            skey = value;
        }
    }
    std::vector<std::uint8_t> clientRecord;
    // A missing field arrives here as an empty string. On failure nothing is stored: the peer
    // keeps its previous key and session, and the exchange is not counted.
    if (!keyServer_->readClientKey(skey, clientRecord)) {
        return "F|-1|密钥交换失败|";
    }
    if (offerFault_ == KeyOfferFault::NoKey) {
        return "I|0|simbroker|";
    }
    // Unique per exchange and a pure function of the seed; "+" and "/" exercise the coders.
    const std::string phrase = "sb+" + std::to_string(options_.seed) + "/" + std::to_string(exchanges_++);
    const std::string text = "I|0|" + KeyExchangeServer::passPhraseReply(clientRecord, phrase) + "|";
    // The reply still travels under the built-in key; the client's next trade requests, on this
    // connection or a later one, come under the agreed key.
    peers_[peer] = {phrase, deriveKey(phrase), nextSession_++};
    return text;
}

// Builds a whole HTTP reply: text to GB18030, then optionally deflated, damaged and encrypted, in
// that order, behind a 20-byte plain prefix. The prefix repeats the request's window and index, by
// which a reply can be matched to its request.
std::vector<std::uint8_t> TradeListener::replyFrame(const std::string& peer, const Key& key,
                                                    const TradeRequestRecord& request,
                                                    const std::string& utf8Text, bool corruptZlib) {
    ReplyEncoding encoding;
    {
        std::lock_guard lock(mutex_);
        encoding = encoding_;
    }
    const std::string plain = utf8ToGb18030(utf8Text);
    // A corrupt stream goes out compressed whatever the encoding, under the reply's usual encryption.
    const bool compressed = corruptZlib || encoding == ReplyEncoding::Zlib ||
                            encoding == ReplyEncoding::Gzip || encoding == ReplyEncoding::DesZlib ||
                            encoding == ReplyEncoding::DesGzip;
    const bool encrypted = encoding == ReplyEncoding::Des || encoding == ReplyEncoding::DesZlib ||
                           encoding == ReplyEncoding::DesGzip;
    const bool gzip = encoding == ReplyEncoding::Gzip || encoding == ReplyEncoding::DesGzip;
    std::vector<std::uint8_t> body(plain.begin(), plain.end());
    std::size_t compressLength = 0;
    if (compressed) {
        body =
            deflateBytes(std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()), gzip);
        // Damaged before encryption, so the corruption sits in the deflate data and not in the
        // cipher blocks.
        if (corruptZlib) {
            damageDeflateStream(body);
        }
        // Recorded before padding, so the header tells how many decrypted bytes belong to the
        // stream. It stays 0 for an uncompressed reply, where Raw-Length gives the size.
        compressLength = body.size();
    }
    if (encrypted) {
        // Rounds up to a multiple of 24 with zero bytes, which also fills DES's 8-byte blocks: 50
        // bytes become 72, 48 stay 48 and an empty body stays empty.
        body.resize((body.size() + 23) / 24 * 24, 0);
        body = crypt(key.data(), body, true);
    }
    // The third and fourth bytes are the flags for compressed and encrypted; they must agree with
    // what was done to the body above.
    std::vector<std::uint8_t> payload = {0x00, 0x01, static_cast<std::uint8_t>(compressed ? 1 : 0),
                                         static_cast<std::uint8_t>(encrypted ? 1 : 0), 0x00};
    // The casts to 16 unsigned bits matter for negative values: an index of -1 widened directly
    // would set all 32 bits and wipe out the window.
    const std::uint32_t transkey =
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(request.window)) << 16) |
        static_cast<std::uint16_t>(request.reqIndex);
    for (int i = 0; i < 4; ++i)
        payload.push_back(static_cast<std::uint8_t>(transkey >> (8 * i)));
    // The session goes out low byte first, as handle() reads it: 0x5100000007 becomes 07 00 00 00
    // 51 00 00 00.
    std::uint64_t session = 0x5100000000ULL + options_.seed;
    {
        std::lock_guard lock(mutex_);
        const auto it = peers_.find(peer);
        if (it != peers_.end()) {
            session = it->second.session;
        }
    }
    for (int i = 0; i < 8; ++i)
        payload.push_back(static_cast<std::uint8_t>(session >> (8 * i)));
    payload.insert(payload.end(), {'|', '\r', '\n'});
    payload.insert(payload.end(), body.begin(), body.end());
    // Content-Length covers the 20-byte prefix and the padded body, while Raw-Length is the size
    // of the GB18030 text alone.
    const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(payload.size()) +
                               "\r\nRaw-Length: " + std::to_string(plain.size()) +
                               "\r\nCompress-Length: " + std::to_string(compressLength) +
                               "\r\nConnection: Keep-Alive\r\n\r\n";
    std::vector<std::uint8_t> frame(header.begin(), header.end());
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// The count is shared by all connections, so with one seed the n-th random body has the same bytes
// whichever client receives it.
std::vector<std::uint8_t> TradeListener::randomBodyFrame(const TradeRequestRecord& request) {
    std::uint64_t draw = 0;
    {
        std::lock_guard lock(mutex_);
        draw = randomBodies_++;
    }
    // A pure function of the seed and the count.
    std::mt19937_64 rng(options_.seed * 1000003 + draw);
    std::vector<std::uint8_t> body;
    for (int i = 0; i < 240; ++i) {
        body.push_back(static_cast<std::uint8_t>(rng()));
    }
    return plainFrame(request, body);
}

// Both flags are 0, so neither a key nor the configured encoding plays a part. Unlike
// replyFrame(), it echoes the session from the request instead of looking up the peer's.
std::vector<std::uint8_t> TradeListener::plainFrame(const TradeRequestRecord& request,
                                                    const std::vector<std::uint8_t>& body) {
    // Sent plain: the client reads the bytes as they are.
    std::vector<std::uint8_t> payload = {0x00, 0x01, 0x00, 0x00, 0x00};
    const std::uint32_t transkey =
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(request.window)) << 16) |
        static_cast<std::uint16_t>(request.reqIndex);
    for (int i = 0; i < 4; ++i)
        payload.push_back(static_cast<std::uint8_t>(transkey >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        payload.push_back(static_cast<std::uint8_t>(request.session >> (8 * i)));
    payload.insert(payload.end(), {'|', '\r', '\n'});
    payload.insert(payload.end(), body.begin(), body.end());
    const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(payload.size()) +
                               "\r\nRaw-Length: " + std::to_string(body.size()) +
                               "\r\nCompress-Length: 0\r\nConnection: Keep-Alive\r\n\r\n";
    std::vector<std::uint8_t> frame(header.begin(), header.end());
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// Answers one request, or misbehaves as the chosen fault demands. It returns false only when it
// has dropped the connection; silence counts as handled, so the next request in the buffer is
// still served.
bool TradeListener::answer(ListenerCore::Connection& client, const TradeRequestRecord& request,
                           const Key& key) {
    // The delay blocks the calling thread and applies to faulty answers as well as good ones.
    if (options_.faults.delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.faults.delayMs));
    }
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        responder = responder_;
    }
    const TradeFault fault = nextFault(request);
    // The cases that return here skip the session check and the key exchange, so an exchange
    // request hit by one of them agrees no key. BadZlib, Pair, Split and SessionInvalid go on
    // below, since they need a proper reply to work on.
    switch (fault) {
        case TradeFault::NoReply:
            return true;
        case TradeFault::Close:
            ListenerCore::drop(client);
            return false;
        case TradeFault::Garbage: {
            static constexpr char kGarbage[] = "<html><body>502 Bad Gateway</body></html>\r\n\r\n";
            // One less than the array's size, so that the string's closing zero byte is not sent.
            ListenerCore::send(client, reinterpret_cast<const std::uint8_t*>(kGarbage), sizeof kGarbage - 1);
            return true;
        }
        case TradeFault::HugeLength: {
            static constexpr char kHuge[] = "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\nI|0|";
            ListenerCore::send(client, reinterpret_cast<const std::uint8_t*>(kHuge), sizeof kHuge - 1);
            return true;
        }
        case TradeFault::RandomBody:
            ListenerCore::send(client, randomBodyFrame(request));
            return true;
        case TradeFault::JunkTriple: {
            // Where a refusal's sign, number and text would be: broken characters, control
            // characters, a private-use one (AAA1). A bar after a lead byte would be its trail.
            static constexpr std::uint8_t kJunk[] = {0x8F, 0x01, '|',  0x7F, 0x03, '|',
                                                     0xAA, 0xA1, 0x80, 'x',  '|'};
            ListenerCore::send(client, plainFrame(request, {std::begin(kJunk), std::end(kJunk)}));
            return true;
        }
        default:
            break;
    }
    // Like a real server: a session it never issued, or one that expired, is refused. 0 is a client
    // that has none yet (the login).
    bool expired = false;
    {
        std::lock_guard lock(mutex_);
        // The maximum makes firstSession_ count as issued even before any exchange, when
        // nextSession_ still equals it; clients without a key exchange send that number. With seed
        // 7 and one exchange only 0x5100000007 is accepted, after two also 0x5100000008.
        const bool issued =
            request.session >= firstSession_ && request.session < std::max(nextSession_, firstSession_ + 1);
        expired = request.session != 0 && (request.session < expiredBelow_ || !issued);
    }
    const bool exchange = request.reqIndex == 98 || request.reqIndex == 99;
    // The order decides: an injected invalid session refuses even an exchange, but an expired
    // number does not, so that a client can get a new one. Only the chosen branch runs, so a
    // refused request never reaches the responder.
    const std::string text = fault == TradeFault::SessionInvalid || (expired && !exchange)
                                 ? "F|423|SESSION无效|"
                             : exchange  ? keyExchange(client.peer, request)
                             : responder ? responder(request)
                                         : defaultReply(request);
    // A responder returns this value to leave a request unanswered while the connection stays
    // open.
    if (text == kNoReply) {
        return true;
    }
    std::vector<std::uint8_t> frame =
        replyFrame(client.peer, key, request, text, fault == TradeFault::BadZlib);

    // Keeps the frame back instead of sending it; the next ordinary reply on this connection picks
    // it up through withHeld().
    if (fault == TradeFault::Pair) {
        ListenerCore::hold(client, frame);
        return true;
    }
    frame = ListenerCore::withHeld(client, std::move(frame));
    if (fault == TradeFault::Split) {
        // Cuts after one and two thirds, so 100 bytes go out as 33, 33 and 34 with pauses between.
        // A held frame has been joined by then, so the cuts apply to the whole.
        const std::size_t third = frame.size() / 3;
        ListenerCore::sendInPieces(client, frame, {third, 2 * third}, std::chrono::milliseconds(20));
        return true;
    }
    ListenerCore::send(client, frame);
    return true;
}

}  // namespace simbroker
