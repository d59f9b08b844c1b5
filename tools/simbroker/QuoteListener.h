#pragma once
// The quote side of the simulated broker: reads 10-byte request headers and their payloads and answers
// each with a 16-byte reply header echoing the window index, request index and command, the body
// zlib-compressed when asked. It runs on a thread of its own, can inject faults, and records every
// request.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/simbroker/ListenerCore.h"

namespace simbroker {

struct QuoteRequestRecord {
    std::uint8_t info = 0;
    std::uint16_t mainID = 0;
    std::uint16_t assisID = 0;
    std::uint8_t priority = 0;
    std::uint16_t packetLen = 0;
    std::uint16_t rawLen = 0;
    std::uint16_t command = 0;          // the payload's first two bytes
    std::vector<std::uint8_t> payload;  // as received
    std::vector<std::uint8_t> header;   // the 10 header bytes as received
};

struct QuoteReply {
    std::uint16_t command = 0;
    std::vector<std::uint8_t> body;  // plain
    bool compress = false;
};

enum class QuoteFault {
    None,
    Silence,   // the request is never answered
    Close,     // the connection is closed instead of answering
    Split,     // the reply goes out in writes of 5, 11 and the rest
    Trailing,  // stray bytes follow the reply in the same write
    BadZlib,   // the reply says compressed, but its zlib stream fails to inflate past the header
    // The reply's header announces a 65535-byte body, then bytes follow without end until the client
    // closes the connection (the listener serves nothing else meanwhile).
    Flood,
};

// The quote faults of --faults, each prefixed "quote-": "quote-delay=200ms,quote-silence=0.1,
// quote-close=0.05,quote-split=0.2,quote-trailing=0.01,quote-badzlib=0.01,quote-flood=0.01". Items of other
// sides are handed back in `rest` for their own parsers.
struct QuoteFaultList {
    int delayMs = 0;
    double silence = 0;
    double close = 0;
    double split = 0;
    double trailing = 0;
    double badZlib = 0;
    double flood = 0;
    static bool parse(const std::string& text, QuoteFaultList& out, std::string& rest, std::string& error);
};

class QuoteListener {
public:
    using Responder = std::function<QuoteReply(const QuoteRequestRecord&)>;

    struct Options {
        std::string host = "127.0.0.1";
        std::uint16_t port = 0;  // 0 picks a free port
        std::uint64_t seed = 1;
        QuoteFaultList faults;
        std::function<void(const QuoteRequestRecord&)> log;
    };

    QuoteListener() = default;
    ~QuoteListener();
    QuoteListener(const QuoteListener&) = delete;
    QuoteListener& operator=(const QuoteListener&) = delete;

    // Binds, listens and starts serving; false with an error text when it cannot.
    bool start(const Options& options, std::string& error);
    void stop();
    std::uint16_t port() const { return core_.port(); }

    // For tests: a fault for the next request, the delay of every reply, the replies.
    void injectFault(QuoteFault fault);
    void setDelayMs(int delayMs);
    void setResponder(Responder responder);
    // Called on the listener's thread for every request, just before its answer (a fault injected
    // there applies to that request), beside the log of the options.
    void setRequestObserver(std::function<void(const QuoteRequestRecord&)> observer);
    // For tests: while held, requests are read and recorded but not answered; on release the held
    // ones are answered in order (a reply that arrives late, after the client has asked again).
    void holdReplies(bool hold);
    std::vector<QuoteRequestRecord> requests() const;
    // Forgets the requests recorded so far, so that a long run's record does not grow without end.
    void clearRequests();
    std::size_t connectionsAccepted() const { return core_.connectionsAccepted(); }
    // The bytes the floods have sent so far, and how many floods ended because the client closed
    // the connection (it met the end of the stream or a reset).
    std::uint64_t floodedBytes() const { return flooded_; }
    std::size_t floodsCutByClient() const { return floodsCut_; }
    // Caught up with a mark once every request that had reached the listener when it was taken has
    // been handled (see ListenerCore::mark).
    std::uint64_t mark() { return core_.mark(); }
    bool caughtUp(std::uint64_t mark) const { return core_.caughtUp(mark); }

    // The default reply: the host base data for 4200 and 4600, an empty body for anything else.
    static QuoteReply defaultReply(const QuoteRequestRecord& request);
    // The bytes of a reply to the request (header and body as it goes on the wire).
    static std::vector<std::uint8_t> replyFrame(const QuoteRequestRecord& request, const QuoteReply& reply,
                                                bool corruptZlib = false);

private:
    void handle(ListenerCore::Connection& client);
    QuoteFault nextFault();

    Options options_;
    mutable std::mutex mutex_;
    FaultSwitch<QuoteFault> faults_;
    Responder responder_;
    std::function<void(const QuoteRequestRecord&)> observer_;
    int delayMs_ = 0;
    bool held_ = false;
    std::condition_variable heldChanged_;
    std::vector<QuoteRequestRecord> requests_;
    std::atomic<std::uint64_t> flooded_{0};
    std::atomic<std::size_t> floodsCut_{0};
    // Last, so that it stops serving before the rest goes.
    ListenerCore core_;
};

}  // namespace simbroker
