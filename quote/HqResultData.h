#pragma once
// One quote reply as a view receives it.

#include <cstdint>
#include <vector>

// Why a request ended without a good reply.
enum class QuoteFailure : std::uint8_t {
    None,
    TimedOut,  // no complete reply (or no connection) in time
    // Nothing could carry the request: the server refused or closed the connection, no proxy
    // address, the proxy refused the tunnel.
    NotConnected,
    Refused,     // the request could not be framed
    Unreadable,  // a reply came but could not be read (or was of another command than asked)
    // A newer request took its place in the queue before it was written, or it was given up in
    // flight for the page's request waiting behind it.
    Replaced,
    // No reply in time while bytes came that were not its reply: the stream is out of step.
    OutOfStep,
    // The server closed the connection, made for it, before the reply came: no refusal, no silence.
    Closed,
};

// How a request stands for the connection's one waiting place, least to most urgent. A request
// takes the place from a waiting one of the same or a lower rank; one of a lower rank than the
// request waiting is answered Replaced at once, and its page is offered the place once the line is
// free. One in flight below Page keeps the line a moment only while a Page request waits behind
// it. So the page the customer is looking at never waits behind what is asked beside it.
enum class QuoteRequestRank : std::uint8_t {
    Side,     // beside the page on show: the status bar's indices, a page's extras, a page off the screen
    Refresh,  // the page on show asks again for what it shows
    Page,     // the page on show asks for what the customer asked: a load, a change, older bars
};

// A failure that says the quote server could not be reached or did not answer (an out-of-step
// stream is given up as a silent one is).
inline bool isConnectionFailure(QuoteFailure failure) {
    return failure == QuoteFailure::TimedOut || failure == QuoteFailure::NotConnected ||
           failure == QuoteFailure::OutOfStep || failure == QuoteFailure::Closed;
}

class HqResultData {
public:
    // The 16-byte reply header as received followed by the plain (inflated) body; empty on a failure.
    std::vector<std::uint8_t> resultData;
    std::int32_t receiveLen = 0;
    // 1 a good reply; 0 no data (time-out, network down, proxy failure, body that failed to inflate);
    // -1 a read that brought nothing.
    std::int32_t resultStat = 0;
    // Set whenever resultStat is not 1. A failure without a reply header carries the request index
    // in the command-code slot.
    QuoteFailure failure = QuoteFailure::None;
};
