#pragma once
// The simulated quote server's replies: for one request payload (command code first) the plain
// reply body. Written with a writer of its own, apart from the client's parsers, so that a mistake
// shared by both sides cannot hide.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/simbroker/QuoteListener.h"
#include "tools/simbroker/SimMarket.h"

namespace simbroker {

class QuoteAnswers {
public:
    explicit QuoteAnswers(const SimMarket& market) : market_(market) {}

    // The commands it serves: 4200, 4210, 4211, 4212, 4601, 4602, 4603, 4604, 4605, 4606,
    // 4607, 4608 (ticks, and the version query by its 8-byte payload), 4617, 4622, 4630.
    static bool serves(std::uint16_t command);
    // The reply body, or nothing for a command it does not serve or a request too short to read.
    std::optional<std::vector<std::uint8_t>> answer(std::span<const std::uint8_t> payload) const;

private:
    const SimMarket& market_;
};

// The quote listener's responder for the market: its answers, compressed when larger than a few
// hundred bytes; the listener's default reply for anything else. The market must outlive it.
QuoteListener::Responder marketResponder(const SimMarket& market);

}  // namespace simbroker
