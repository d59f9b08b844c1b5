#pragma once
// Watches whether a host can be reached and reports on the main loop: once when the status is first
// known and again on every change. The status is 1 only when the host is reachable, 0 otherwise.
//
// A worker thread probes the host at an interval (name lookup and a route to one of its addresses;
// no packet is sent), so a slow lookup never holds the main loop.

#include <functional>
#include <memory>
#include <string>

// The default probe: the host resolves and the system has a route to one of its addresses.
bool hostIsReachable(const std::string& host);

class Reachability {
public:
    using Probe = std::function<bool(const std::string& host)>;

    // onChange runs on the main loop with the new status. The probe runs on the worker thread, which
    // may finish one probe after this object is gone: it must own whatever it uses.
    Reachability(std::string host, std::function<void(int status)> onChange, double intervalSeconds = 5.0,
                 Probe probe = hostIsReachable);
    // Stops watching; no report comes after this. Does not wait for a probe under way.
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    void start();
    void stop();
    // The last status reported: 1 reachable, 0 not or not known yet.
    int currentStatus() const { return status_; }
    const std::string& host() const { return host_; }

private:
    struct Shared;
    void report(int status);

    std::string host_;
    std::function<void(int)> onChange_;
    double interval_;
    Probe probe_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<int> alive_;
    int status_ = 0;
    bool reported_ = false;
};
