#pragma once
// Hand-driven doubles for the quote connection: the trade tests' transport with delayed calls and a
// record of each socket's delegate, a hub with settable answers, and a view that records its replies.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "net/PlatformNetTransport.h"
#include "quote/EComm.h"
#include "tests/trade/FakeTransport.h"

class FakeQuoteTransport : public NetTransport {
public:
    std::unique_ptr<NetSocket> createSocket(NetSocketDelegate& delegate) override {
        delegates.push_back(&delegate);
        return base.createSocket(delegate);
    }
    std::string getProperIPWithAddress(const std::string& host, std::uint16_t port) override {
        return base.getProperIPWithAddress(host, port);
    }
    void postToMain(std::function<void()> task) override { base.postToMain(std::move(task)); }
    void callSoon(std::function<void()> task) override { base.callSoon(std::move(task)); }
    std::int64_t now() override { return base.clock; }
    void callAfter(double seconds, std::function<void()> task) override {
        delayed.emplace_back(seconds, std::move(task));
    }

    // The delegate of the newest socket (valid until the connection drops that socket).
    NetSocketDelegate& socket() { return *delegates.back(); }

    FakeTransport base;
    std::vector<NetSocketDelegate*> delegates;
    std::vector<std::pair<double, std::function<void()>>> delayed;
};

class FakeQuoteHub : public QuoteDataDelegate {
public:
    bool IsNetWorkOk() override { return network; }
    bool GetHqLoginSite(bool, TradeSiteAddress& out) override {
        out = sites.at(index);
        return !sites.empty();
    }
    bool IsHttpProxyWork() override { return proxy; }
    std::string getHttpProxyAddress() override { return proxyAddress; }
    std::string getHttpProxyPort() override { return proxyPort; }
    std::string getHttpProxyUsername() override { return proxyUser; }
    std::string getHttpProxyPassword() override { return proxyPassword; }
    int getHourDiff() override { return hourDiff; }
    std::chrono::local_seconds getLocalTime() override { return localTime; }
    bool getNextHqLoginSite(TradeSiteAddress& out) override {
        if (sites.size() < 2) {
            return false;
        }
        out = sites[(index + 1) % sites.size()];
        return true;
    }
    void dealChangeNextHqSite() override {
        index = (index + 1) % sites.size();
        ++siteChanges;
        if (comm != nullptr) {
            comm->closeServer();
            comm->connFlag = false;
            comm->sendnextreq();
        }
    }
    int showQuoteAlert(const std::string& text) override {
        alerts.push_back(text);
        if (onAlert) {
            onAlert();
        }
        return 1;
    }
    // Runs inside each alert, as the alert's own event loop would run what is pending.
    std::function<void()> onAlert;

    EComm* comm = nullptr;
    bool network = true;
    std::vector<TradeSiteAddress> sites{{"10.1.2.3", 7709}, {"10.1.2.4", 7710}};
    std::size_t index = 0;
    int siteChanges = 0;
    int hourDiff = 0;
    // The application's clock, which the differences were taken against.
    std::chrono::local_seconds localTime =
        std::chrono::local_days{std::chrono::year{2026} / 3 / 2} + std::chrono::hours{10};
    bool proxy = false;
    std::string proxyAddress = "127.0.0.1";
    std::string proxyPort = "3128";
    std::string proxyUser;
    std::string proxyPassword;
    std::vector<std::string> alerts;
};

class FakeMainView : public QuoteMenuDelegate {
public:
    void showConnTips() override { ++connTips; }
    void showInitConnTips() override { ++initTips; }
    void afterReconnRefresh() override { ++refreshes; }
    int connTips = 0;
    int initTips = 0;
    int refreshes = 0;
};

// A quote view that records every reply it gets.
class RecordingQuoteView : public AsyncRecvTarget {
public:
    struct Got {
        int funcId;
        int reqIndex;
        HqResultData result;
    };
    bool OnReceiveData(int funcId, int reqIndex, const HqResultData& result) override {
        got.push_back({funcId, reqIndex, result});
        return true;
    }
    void OnLineFree() override {
        ++offers;
        if (onLineFree) {
            onLineFree();
        }
    }
    std::vector<Got> got;
    // How often the view was offered the waiting place, and what it does then.
    int offers = 0;
    std::function<void()> onLineFree;
};

// The bytes of a reply as the server sends it.
inline std::vector<std::uint8_t> quoteReply(std::uint16_t window, std::uint16_t request,
                                            std::uint16_t command, std::vector<std::uint8_t> body,
                                            bool compressed = false, std::uint16_t rawLen = 0) {
    std::vector<std::uint8_t> out(16, 0);
    auto put = [&](std::size_t at, std::uint16_t v) {
        out[at] = static_cast<std::uint8_t>(v);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    out[4] = compressed ? 0x10 : 0;
    put(5, window);
    put(7, request);
    put(10, command);
    put(12, static_cast<std::uint16_t>(body.size()));
    put(14, compressed ? rawLen : static_cast<std::uint16_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<std::uint8_t> fromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}
