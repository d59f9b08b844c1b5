#pragma once
// The trade side of the simulated broker: keep-alive HTTP/1.1 POSTs carrying the 20-byte head and a
// triple-DES body of key=value fields; replies with Content-Length, Raw-Length and Compress-Length,
// plain, encrypted, zlib or gzip. It runs on a thread of its own and records every decoded request.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/simbroker/KeyExchangeServer.h"
#include "tools/simbroker/ListenerCore.h"

namespace simbroker {

struct TradeRequestRecord {
    std::string path;  // "/trade.dll", "/Session.dll?CMD=ssltouch", ...
    std::int16_t window = 0;
    std::int16_t reqIndex = 0;
    std::uint64_t session = 0;
    std::vector<std::pair<std::string, std::string>> fields;  // in body order; keys may repeat
};

enum class ReplyEncoding { Plain, Des, Zlib, Gzip, DesZlib, DesGzip };

enum class TradeFault {
    None,
    NoReply,         // the request is never answered
    Close,           // the connection is closed instead of answering
    Split,           // the reply goes out in three writes
    Pair,            // the reply is held and goes out with the next one, in one write
    SessionInvalid,  // "F|423|SESSION无效|"
    Garbage,         // bytes that are no reply
    BadZlib,         // a reply framed as compressed whose zlib stream fails to inflate past its header
    HugeLength,      // a header announcing a body of 99999999999999 bytes, then a few bytes
    RandomBody,      // a well-framed reply to the request whose body is random bytes
    JunkTriple,      // a well-framed reply whose body holds two bars among bytes no server writes
};

// Fault probabilities for the command line: "noreply=0.1,close=0.05,split=0.2,pair=0.1,session=0.01,
// garbage=0.01,badzlib=0.01,hugelength=0.01,randombody=0.01,junktriple=0.01,hugeoffer=1,delay=200ms";
// and faults that every request of a function meets: "closeon=900,noreplyon=106"; and the first request
// of a function only: "closeonce=900" (each may be given more than once).
struct TradeFaultList {
    double noReply = 0;
    double close = 0;
    double split = 0;
    double pair = 0;
    double session = 0;
    double garbage = 0;
    double badZlib = 0;
    double hugeLength = 0;
    double randomBody = 0;
    double junkTriple = 0;
    // The chance that a key offer (the reply to 98) is 4 MB long.
    double hugeOffer = 0;
    int delayMs = 0;
    // The FuncIDs whose every request closes the connection instead of an answer, or goes unanswered.
    std::set<std::string> closeOn;
    std::set<std::string> noReplyOn;
    // The FuncIDs whose first request on the site closes the connection; the later ones are answered.
    std::set<std::string> closeOnce;
    // False with an error text for an unknown kind or a bad value.
    static bool parse(const std::string& text, TradeFaultList& out, std::string& error);
};

class TradeListener {
public:
    using Responder = std::function<std::string(const TradeRequestRecord&)>;
    // What a responder answers for a request that is to go unanswered.
    static constexpr const char* kNoReply = "(no reply)";

    struct Options {
        std::string host = "127.0.0.1";
        std::uint16_t port = 0;  // 0 picks a free port
        std::string passPhrase;  // the key of the request and reply bodies
        ReplyEncoding encoding = ReplyEncoding::Des;
        std::uint64_t seed = 1;
        TradeFaultList faults;
        std::function<void(const TradeRequestRecord&)> log;
        int serverKeyBits = 1024;  // the key offered in the reply to 98
        int clientKeyBits = 1024;  // the "type=" of the offer
    };

    TradeListener() = default;
    ~TradeListener();
    TradeListener(const TradeListener&) = delete;
    TradeListener& operator=(const TradeListener&) = delete;

    // Binds, listens and starts serving; false with an error text when it cannot.
    bool start(const Options& options, std::string& error);
    void stop();
    std::uint16_t port() const { return core_.port(); }

    // For tests: the encoding of the next replies, a fault for the next request, the reply texts.
    void setEncoding(ReplyEncoding encoding);
    void injectFault(TradeFault fault);
    void setResponder(Responder responder);
    // Called on the listener's thread for every request, just before its answer (a fault injected
    // there applies to that request), beside the log of the options.
    void setRequestObserver(std::function<void(const TradeRequestRecord&)> observer);
    std::vector<TradeRequestRecord> requests() const;
    // Forgets the requests recorded so far, so that a long run's record does not grow without end.
    void clearRequests();
    std::size_t connectionsAccepted() const { return core_.connectionsAccepted(); }
    // Caught up with a mark once every request that had reached the listener when it was taken has
    // been handled (see ListenerCore::mark).
    std::uint64_t mark() { return core_.mark(); }
    bool caughtUp(std::uint64_t mark) const { return core_.caughtUp(mark); }

    // Key exchange and sessions: a hostile offer for the next exchanges, the "type=" of the offer,
    // every session issued so far expired (its next request gets "F|423|"), the key exchanges agreed
    // so far, and the pass phrases of the sessions alive (one per client address: its last exchange).
    void setKeyOfferFault(KeyOfferFault fault);
    void setClientKeyBits(int bits);
    void expireSessions();
    std::size_t keyExchanges() const;
    std::vector<std::string> agreedPassPhrases() const;
    const KeyExchangeServer& keyServer() const { return *keyServer_; }

    // The default reply text of a request (UTF-8).
    static std::string defaultReply(const TradeRequestRecord& request);

private:
    using Key = std::array<std::uint8_t, 24>;
    void handle(ListenerCore::Connection& client);
    // The key is the one the request came under, which the reply goes back under.
    bool answer(ListenerCore::Connection& client, const TradeRequestRecord& request, const Key& key);
    std::vector<std::uint8_t> replyFrame(const std::string& peer, const Key& key,
                                         const TradeRequestRecord& request, const std::string& utf8Text,
                                         bool corruptZlib);
    // The reply text of 98 or 99; a successful 99 switches the peer to the agreed key.
    std::string keyExchange(const std::string& peer, const TradeRequestRecord& request);
    Key keyFor(const std::string& peer, const std::string& path) const;
    // The fault of the request's function, else one drawn.
    TradeFault nextFault(const TradeRequestRecord& request);
    std::vector<std::uint8_t> randomBodyFrame(const TradeRequestRecord& request);
    // A reply sent plain (neither encrypted nor compressed) whose body is the bytes as given.
    static std::vector<std::uint8_t> plainFrame(const TradeRequestRecord& request,
                                                const std::vector<std::uint8_t>& body);

    Options options_;
    Key key_{};
    mutable std::mutex mutex_;
    ReplyEncoding encoding_ = ReplyEncoding::Des;
    FaultSwitch<TradeFault> faults_;
    Responder responder_;
    std::function<void(const TradeRequestRecord&)> observer_;
    std::vector<TradeRequestRecord> requests_;
    std::unique_ptr<KeyExchangeServer> keyServer_;
    KeyOfferFault offerFault_ = KeyOfferFault::None;
    int clientKeyBits_ = 1024;
    // The sessions handed out, in order from the first: the one of a client without a key exchange,
    // which the first exchange takes, and one per exchange after it.
    std::uint64_t firstSession_ = 0;
    std::uint64_t nextSession_ = 0;
    std::size_t exchanges_ = 0;
    std::uint64_t expiredBelow_ = 0;
    std::uint64_t randomBodies_ = 0;
    // The functions of closeOnce that have closed the connection once.
    std::set<std::string> closedOnce_;
    // The agreed key and the session of each client address, replaced by its every key exchange: a
    // day of relogins keeps one for each address.
    struct PeerSession {
        std::string phrase;
        Key key{};
        std::uint64_t session = 0;
    };
    std::map<std::string, PeerSession> peers_;
    // Last, so that it stops serving before the rest goes.
    ListenerCore core_;
};

}  // namespace simbroker
