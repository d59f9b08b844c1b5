#pragma once
// The trade connection's transport over the platform layer: the asynchronous TCP client, the
// resolver, the main run loop and the system clock.

#include <memory>

#include "platform/RunLoop.h"
#include "trade/TradeTransport.h"

class PlatformTradeTransport : public TradeTransport {
public:
    std::unique_ptr<TradeSocket> createSocket(TradeSocketDelegate& delegate) override;
    std::string getProperIPWithAddress(const std::string& host, std::uint16_t port) override;
    void postToMain(std::function<void()> task) override;
    void callSoon(std::function<void()> task) override;
    std::int64_t now() override;

private:
    MainLoopTarget loop_;
};
