/*
 * Cuts a client's byte stream into requests, records each one and sends back a framed reply, or
 * misbehaves on purpose when a fault is drawn. The core passes a connection to handle, which picks
 * a fault, asks the responder or defaultReply for a plain body, and has replyFrame wrap it. The
 * setters may run on other threads: mutex_ guards the responder, observer, delay, hold flag and
 * request record. The options are read without that lock, so they must be set before serving
 * starts.
 */
#include "tools/simbroker/QuoteListener.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>

#include "tools/simbroker/ReplyCompression.h"

namespace simbroker {

namespace {

constexpr std::size_t kRequestHeader = 10;
constexpr std::size_t kReplyHeader = 16;
constexpr std::size_t kFloodChunk = 65536;

// Little-endian: 4210 (0x1072) is stored as 72 10. The buffer must already reach at + 2 bytes.
void putU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void putI32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
    }
}

// Does no bounds check; callers make sure that both bytes are there.
std::uint16_t u16(const std::vector<std::uint8_t>& in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

constexpr std::uint16_t kCodeTablePage = 4210;

// Every client's start-up asks for the same code-table pages: like a real server, compress each page
// once (the bytes are those of compressing it afresh). Bounded all the same.
std::vector<std::uint8_t> compressedPage(const std::vector<std::uint8_t>& body) {
    // The limit counts keys (the plain bodies) as well as compressed bytes; passing it empties the
    // whole cache.
    constexpr std::size_t kBoundBytes = 16u << 20;
    static std::mutex mutex;
    static std::unordered_map<std::string, std::vector<std::uint8_t>> compressed;
    static std::size_t bytes = 0;
    std::string key(body.begin(), body.end());
    {
        std::lock_guard lock(mutex);
        if (const auto found = compressed.find(key); found != compressed.end()) {
            return found->second;
        }
    }
    // Compression runs outside the lock, so two threads may compress the same page at once. Both
    // get equal bytes, and emplace keeps the first entry.
    std::vector<std::uint8_t> out = deflateBytes(body);
    std::lock_guard lock(mutex);
    if (bytes + key.size() + out.size() > kBoundBytes) {
        compressed.clear();
        bytes = 0;
    }
    bytes += key.size() + out.size();
    compressed.emplace(std::move(key), out);
    return out;
}

}  // namespace

bool QuoteFaultList::parse(const std::string& text, QuoteFaultList& out, std::string& rest,
                           std::string& error) {
    // Parsed into locals, so that out and rest stay untouched when an item is rejected.
    QuoteFaultList parsed;
    std::string others;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        // Items without the prefix are joined again with commas in their old order.
        if (item.rfind("quote-", 0) != 0) {
            others += (others.empty() ? "" : ",") + item;
            continue;
        }
        const auto eq = item.find('=');
        // In "quote-split=0.2" the '=' is at 11, so five characters from 6 give "split". The
        // prefix holds no '=', so eq - 6 cannot wrap.
        const std::string kind = item.substr(6, eq == std::string::npos ? std::string::npos : eq - 6);
        // A delay has no slot here, and neither has an unknown kind; takeFault gets the kind and
        // delayMs as well.
        double* slot = kind == "silence"    ? &parsed.silence
                       : kind == "close"    ? &parsed.close
                       : kind == "split"    ? &parsed.split
                       : kind == "trailing" ? &parsed.trailing
                       : kind == "badzlib"  ? &parsed.badZlib
                       : kind == "flood"    ? &parsed.flood
                                            : nullptr;
        if (!takeFault(item, "quote-", kind, slot, parsed.delayMs, error)) {
            return false;
        }
    }
    out = parsed;
    rest = others;
    return true;
}

QuoteListener::~QuoteListener() {
    stop();
}

QuoteReply QuoteListener::defaultReply(const QuoteRequestRecord& request) {
    QuoteReply reply;
    reply.command = request.command;
    if (request.command == 4200 || request.command == 4600) {
        // Server date and time at body offsets 5 and 9, trading-day flag at 45; no codes yet.
        reply.body.assign(67, 0);
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // Decimal packing: 5 March 2024 becomes 20240305, and 14:05:09 becomes 140509 below.
        // tm_year counts from 1900 and tm_mon from 0.
        putI32(reply.body, 5, (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
        putI32(reply.body, 9, local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec);
    }
    return reply;
}

// Bytes 0 to 3 and 9 of the header stay zero. Both length fields are 16 bits wide, so the plain
// body and the body as sent must each fit in 65535 bytes.
std::vector<std::uint8_t> QuoteListener::replyFrame(const QuoteRequestRecord& request,
                                                    const QuoteReply& reply, bool corruptZlib) {
    std::vector<std::uint8_t> body = reply.body;
    // The corruption fault forces compression even on a reply that did not ask for it, since there
    // must be a stream to damage.
    const bool compressed = reply.compress || corruptZlib;
    if (compressed) {
        // compressedPage returns a copy, so the damage below never reaches the cached page.
        body = reply.command == kCodeTablePage ? compressedPage(reply.body) : deflateBytes(reply.body);
        if (corruptZlib) {
            damageDeflateStream(body);
        }
    }
    std::vector<std::uint8_t> frame(kReplyHeader, 0);
    frame[4] = compressed ? 0x10 : 0x00;
    putU16(frame, 5, request.mainID);
    putU16(frame, 7, request.assisID);
    putU16(frame, 10, reply.command);
    // First the length on the wire, taken after any damage because that can lengthen a very short
    // stream, then the plain length.
    putU16(frame, 12, static_cast<std::uint16_t>(body.size()));
    putU16(frame, 14, static_cast<std::uint16_t>(reply.body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

bool QuoteListener::start(const Options& options, std::string& error) {
    // Everything handle reads has to be in place before core_.start, which may call it at once.
    options_ = options;
    delayMs_ = options.faults.delayMs;
    faults_.seed(options.seed);
    return core_.start(
        options.host, options.port, [this](ListenerCore::Connection& c) { handle(c); }, error);
}

void QuoteListener::stop() {
    // A handler waiting on heldChanged_ goes on only when held_ is false, so it is released before
    // the core is told to stop.
    holdReplies(false);
    core_.stop();
}

void QuoteListener::injectFault(QuoteFault fault) {
    faults_.inject(fault);
}

void QuoteListener::setDelayMs(int delayMs) {
    std::lock_guard lock(mutex_);
    delayMs_ = delayMs;
}

void QuoteListener::holdReplies(bool hold) {
    {
        std::lock_guard lock(mutex_);
        held_ = hold;
    }
    heldChanged_.notify_all();
}

void QuoteListener::setResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

std::vector<QuoteRequestRecord> QuoteListener::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void QuoteListener::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void QuoteListener::setRequestObserver(std::function<void(const QuoteRequestRecord&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

QuoteFault QuoteListener::nextFault() {
    const auto& f = options_.faults;
    return faults_.next({{f.silence, QuoteFault::Silence},
                         {f.close, QuoteFault::Close},
                         {f.split, QuoteFault::Split},
                         {f.trailing, QuoteFault::Trailing},
                         {f.badZlib, QuoteFault::BadZlib},
                         {f.flood, QuoteFault::Flood}});
}

// One read may bring several requests or part of one. The loop serves the complete ones in order
// and leaves a partial one in client.in for a later call.
void QuoteListener::handle(ListenerCore::Connection& client) {
    while (client.fd >= 0 && client.in.size() >= kRequestHeader) {
        QuoteRequestRecord request;
        request.header.assign(client.in.begin(), client.in.begin() + kRequestHeader);
        request.info = client.in[0];
        request.mainID = u16(client.in, 1);
        request.assisID = u16(client.in, 3);
        request.priority = client.in[5];
        request.packetLen = u16(client.in, 6);
        request.rawLen = u16(client.in, 8);
        // Nothing has been consumed or recorded yet: with a packetLen of 8 the request waits here
        // until 18 bytes are buffered.
        if (client.in.size() < kRequestHeader + request.packetLen) {
            return;
        }
        request.payload.assign(client.in.begin() + kRequestHeader,
                               client.in.begin() + kRequestHeader + request.packetLen);
        client.in.erase(client.in.begin(), client.in.begin() + kRequestHeader + request.packetLen);
        // A payload shorter than two bytes keeps command 0.
        if (request.payload.size() >= 2) {
            request.command = u16(request.payload, 0);
        }
        Responder responder;
        std::function<void(const QuoteRequestRecord&)> observer;
        int delayMs = 0;
        {
            // Copied under the lock so that the callbacks run without it and may call the setters.
            // A delay or responder set by the observer therefore counts from the next request.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            responder = responder_;
            observer = observer_;
            delayMs = delayMs_;
        }
        if (options_.log) {
            options_.log(request);
        }
        if (observer) {
            observer(request);
        }
        {
            // Waits after recording, so a test can see a held request in requests() before it
            // releases it.
            std::unique_lock lock(mutex_);
            heldChanged_.wait(lock, [this] { return !held_; });
        }
        // Drawn after the observer and the hold, so that a fault injected during either still
        // meets this request.
        const QuoteFault fault = nextFault();
        if (fault == QuoteFault::Silence) {
            // The connection stays open and the next buffered request is served.
            continue;
        }
        if (fault == QuoteFault::Close) {
            ListenerCore::drop(client);
            return;
        }
        // A flood is delayed too; silence and close never get this far.
        if (delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        }
        if (fault == QuoteFault::Flood) {
            // A header that promises the longest body, then more bytes than any reply holds.
            std::vector<std::uint8_t> header = replyFrame(request, {request.command, {}, false});
            // Offset 12 onwards holds both length fields, which now each read 65535; the echoed
            // indexes and the command stay correct.
            std::fill(header.begin() + 12, header.end(), 0xFF);
            ListenerCore::send(client, header);
            if (core_.flood(client, std::vector<std::uint8_t>(kFloodChunk, 0xFF), flooded_)) {
                ++floodsCut_;
            }
            return;
        }
        const QuoteReply reply = responder ? responder(request) : defaultReply(request);
        std::vector<std::uint8_t> frame = replyFrame(request, reply, fault == QuoteFault::BadZlib);
        if (fault == QuoteFault::Trailing) {
            // The header's lengths do not count these four bytes, so a client that reads by length
            // meets them where the next header should start.
            frame.insert(frame.end(), {0xDE, 0xAD, 0xBE, 0xEF});
        }
        // The cuts at 5 and 16 fall inside the header and at its end. A frame with an empty body
        // is exactly 16 bytes, leaving no third piece, and goes out whole.
        if (fault == QuoteFault::Split && frame.size() > 16) {
            ListenerCore::sendInPieces(client, frame, {5, 16}, std::chrono::milliseconds(30));
        } else {
            ListenerCore::send(client, frame);
        }
    }
}

}  // namespace simbroker
