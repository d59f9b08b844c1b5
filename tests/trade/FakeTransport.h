#pragma once
// A hand-driven transport for the trade connection: sockets that record what is written, a clock
// the test sets, and run-loop tasks the test runs when it chooses.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/AsyncRecver.h"
#include "net/NetTransport.h"
#include "trade/ParseRecv.h"
#include "trade/TradeDelegates.h"

class FakeSocket : public NetSocket {
public:
    struct Log {
        std::vector<std::string> connects;  // "address port"
        std::vector<std::vector<std::uint8_t>> writes;
        int reads = 0;
        int disconnects = 0;
    };
    FakeSocket(NetSocketDelegate& delegate, Log& log, std::function<bool(const std::string&)> accept)
        : delegate_(delegate), log_(log), accept_(std::move(accept)) {}
    bool connectTo(const std::string& address, std::uint16_t port, int) override {
        log_.connects.push_back(address + " " + std::to_string(port));
        return accept_(address);
    }
    void write(std::vector<std::uint8_t> bytes) override { log_.writes.push_back(std::move(bytes)); }
    void readMore() override { ++log_.reads; }
    void disconnect() override {
        ++log_.disconnects;
        delegate_.onSocketDisconnect();
    }
    // How a connect ends, as the platform tells it: the site answers, refuses (a reset), or the
    // connect fails otherwise (no answer in time, no route).
    void connected(const std::string& address, std::uint16_t port) {
        delegate_.onSocketConnect(address, port);
    }
    void refuse() {
        delegate_.onSocketConnectRefused();
        delegate_.onSocketDisconnect();
    }
    void fail() { delegate_.onSocketDisconnect(); }

private:
    NetSocketDelegate& delegate_;
    Log& log_;
    std::function<bool(const std::string&)> accept_;
};

class FakeTransport : public NetTransport {
public:
    std::unique_ptr<NetSocket> createSocket(NetSocketDelegate& delegate) override {
        auto socket = std::make_unique<FakeSocket>(
            delegate, log, [this](const std::string& a) { return !refused.count(a); });
        lastSocket = socket.get();
        return socket;
    }
    std::string getProperIPWithAddress(const std::string& host, std::uint16_t) override {
        const auto it = resolved.find(host);
        return it == resolved.end() ? host : it->second;
    }
    void postToMain(std::function<void()> task) override { posted.push_back(std::move(task)); }
    void callSoon(std::function<void()> task) override { soon.push_back(std::move(task)); }
    void callAfter(double seconds, std::function<void()> task) override {
        delayed.emplace_back(seconds, std::move(task));
    }
    std::int64_t now() override { return clock; }

    // Runs every pending run-loop task (and those they add).
    int runPending() {
        int count = 0;
        while (!posted.empty() || !soon.empty()) {
            auto& queue = !posted.empty() ? posted : soon;
            auto task = std::move(queue.front());
            queue.pop_front();
            task();
            ++count;
        }
        return count;
    }

    FakeSocket::Log log;
    // The socket created last (the connection drops its sockets from the run loop).
    FakeSocket* lastSocket = nullptr;
    std::map<std::string, std::string> resolved;
    std::map<std::string, bool> refused;
    std::deque<std::function<void()>> posted;
    std::deque<std::function<void()>> soon;
    std::vector<std::pair<double, std::function<void()>>> delayed;
    std::int64_t clock = 1000000;
};

class FakeHub : public getdataDelegate, public TradeComDelegate {
public:
    bool IsNetWorkOk() override { return network; }
    bool GetJyLoginSite(bool, TradeSiteAddress& out) override {
        out = site;
        return hasSite;
    }
    bool IsHttpProxyWork() override { return proxy; }
    std::string getHttpProxyAddress() override { return proxyAddress; }
    std::string getHttpProxyPort() override { return proxyPort; }
    std::string getHttpProxyUsername() override { return proxyUser; }
    std::string getHttpProxyPassword() override { return proxyPassword; }
    bool IsJyLocking() override { return locking; }
    void genReloginData(std::vector<std::uint8_t>& data) override { data = reloginBody; }
    void showTradeAlert(const std::string& text) override {
        alerts.push_back(text);
        if (onAlert) {
            onAlert();
        }
    }
    void SetCHBSessionID(std::uint64_t id) override { sessionIds.push_back(id); }
    void confirmedWaiting(bool waiting) override { confirmedWaits.push_back(waiting); }

    bool network = true;
    bool hasSite = true;
    TradeSiteAddress site{"10.1.2.3", 7708};
    bool proxy = false;
    std::string proxyAddress = "proxy.local";
    std::string proxyPort = "3128";
    std::string proxyUser;
    std::string proxyPassword;
    bool locking = false;
    std::vector<std::uint8_t> reloginBody = {'R', 'L'};
    std::vector<std::string> alerts;
    // Runs inside each alert, as the alert's own event loop would run what is pending.
    std::function<void()> onAlert;
    std::vector<std::uint64_t> sessionIds;
    // What the connection told of confirmed requests waiting, in order.
    std::vector<bool> confirmedWaits;
};

class FakeReconnector : public reconnectDelegate {
public:
    bool AsyncReconnect() override {
        ++attempts;
        return accept;
    }
    void stopreconnect() override { ++stops; }
    bool accept = true;
    int attempts = 0;
    int stops = 0;
};

// A view that records every trade reply it gets.
class RecordingView : public AsyncRecvTarget {
public:
    struct Got {
        int reqIndex;
        bool success;
        std::string sign;
        std::string number;
        std::string text;
        bool tip;
        int rows;
    };
    bool OnReceiveData(int reqIndex, const ParseRecv& p) override {
        got.push_back(
            {reqIndex, p.bsucflag, p.psErrorSign, p.psErrorNum, p.psErrorData, p.btipflag, p.nrownum});
        return true;
    }
    std::vector<Got> got;
};
