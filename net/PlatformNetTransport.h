#pragma once
// The connections' transport over the platform layer: the asynchronous TCP client, the resolver,
// the main run loop and the system clock.

#include <memory>

#include "net/NetTransport.h"
#include "platform/RunLoop.h"

class PlatformNetTransport : public NetTransport {
public:
    std::unique_ptr<NetSocket> createSocket(NetSocketDelegate& delegate) override;
    std::string getProperIPWithAddress(const std::string& host, std::uint16_t port) override;
    void postToMain(std::function<void()> task) override;
    void callSoon(std::function<void()> task) override;
    void callAfter(double seconds, std::function<void()> task) override;
    std::int64_t now() override;

private:
    MainLoopTarget loop_;
};
