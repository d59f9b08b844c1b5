#include "quote/QuotePageLink.h"

#include <limits>
#include <utility>

#include "quote/EComm.h"

QuotePageLink::QuotePageLink(EComm& comm) : comm_(comm), registration_(comm.areceiver, *this) {
    comm_.answerEveryRequestOf(registration_.windowIndex(), true);
}

QuotePageLink::~QuotePageLink() {
    comm_.answerEveryRequestOf(registration_.windowIndex(), false);
}

std::int16_t QuotePageLink::nextRequestIndex() {
    // 1..32767, skipping indices still waiting (a reply names its request by this index).
    do {
        lastIndex_ = lastIndex_ == std::numeric_limits<std::int16_t>::max()
                         ? std::int16_t{1}
                         : static_cast<std::int16_t>(lastIndex_ + 1);
    } while (waiting_.contains(lastIndex_));
    return lastIndex_;
}

void QuotePageLink::send(std::span<const std::uint8_t> payload, Answer answer) {
    const std::int16_t window = registration_.wireIndex();
    if (window == 0) {
        HqResultData refused;
        refused.failure = QuoteFailure::Refused;
        answer(refused);
        return;
    }
    const std::int16_t reqIndex = nextRequestIndex();
    // Waiting before the send: the connection may answer from inside it.
    waiting_.emplace(reqIndex, std::move(answer));
    comm_.AsyncSendData(payload, window, reqIndex);
}

bool QuotePageLink::OnReceiveData(int funcId, int reqIndex, const HqResultData& result) {
    // A failure made without a reply to read carries the request index in the command-code slot.
    const bool headerless =
        result.failure != QuoteFailure::None && result.failure != QuoteFailure::Unreadable;
    answer(static_cast<std::int16_t>(headerless ? funcId : reqIndex), result);
    return true;
}

void QuotePageLink::answer(std::int16_t reqIndex, const HqResultData& result) {
    const auto it = waiting_.find(reqIndex);
    if (it == waiting_.end()) {
        return;  // already answered, or not ours
    }
    Answer call = std::move(it->second);
    waiting_.erase(it);
    // Last: the page may destroy the link from its answer.
    call(result);
}
