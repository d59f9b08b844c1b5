#pragma once
// What the quote connection needs of the platform: the trade connection's transport (socket,
// resolver, posting, clock) and delayed calls on the main run loop.

#include <functional>
#include <memory>

#include "platform/RunLoop.h"
#include "trade/PlatformTradeTransport.h"
#include "trade/TradeTransport.h"

class QuoteTransport : public TradeTransport {
public:
    // Runs the task on the main run loop after the delay in seconds; never after the transport is gone.
    virtual void callAfter(double seconds, std::function<void()> task) = 0;
};

class PlatformQuoteTransport : public QuoteTransport {
public:
    std::unique_ptr<TradeSocket> createSocket(TradeSocketDelegate& delegate) override {
        return base_.createSocket(delegate);
    }
    std::string getProperIPWithAddress(const std::string& host, std::uint16_t port) override {
        return base_.getProperIPWithAddress(host, port);
    }
    void postToMain(std::function<void()> task) override { base_.postToMain(std::move(task)); }
    void callSoon(std::function<void()> task) override { base_.callSoon(std::move(task)); }
    std::int64_t now() override { return base_.now(); }
    void callAfter(double seconds, std::function<void()> task) override {
        loop_.performAfterDelay(seconds, std::move(task));
    }

private:
    PlatformTradeTransport base_;
    MainLoopTarget loop_;
};
