#pragma once
// What a page holds to ask the quote connection: its registration with the reply receiver and the
// requests it is waiting on. Every request is answered exactly once, with the reply or with a
// failure; once the link is gone nothing is answered.

#include <cstdint>
#include <functional>
#include <map>
#include <span>

#include "net/AsyncRecver.h"
#include "net/ReplyRegistration.h"
#include "quote/HqResultData.h"

class EComm;

class QuotePageLink : private AsyncRecvTarget {
public:
    // resultStat 1 is a good reply; otherwise failure says why.
    using Answer = std::function<void(const HqResultData& result)>;

    // The connection must outlive the link.
    explicit QuotePageLink(EComm& comm);
    ~QuotePageLink() override;
    QuotePageLink(const QuotePageLink&) = delete;
    QuotePageLink& operator=(const QuotePageLink&) = delete;

    // Sends one request; answer runs once, possibly before send returns (a request that cannot go
    // out fails at once). The answer may send again or destroy the link.
    void send(std::span<const std::uint8_t> payload, Answer answer);
    std::size_t waiting() const { return waiting_.size(); }
    std::int16_t windowIndex() const { return registration_.wireIndex(); }

private:
    bool OnReceiveData(int funcId, int reqIndex, const HqResultData& result) override;
    void answer(std::int16_t reqIndex, const HqResultData& result);
    std::int16_t nextRequestIndex();

    EComm& comm_;
    ReplyRegistration<AsyncRecvTarget> registration_;
    std::map<std::int16_t, Answer> waiting_;
    std::int16_t lastIndex_ = 0;
};
