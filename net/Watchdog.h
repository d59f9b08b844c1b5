#pragma once
// The watchdog thread of a connection: runs a check at a fixed interval until stopped. The check
// only reads the connection's state and posts what it finds to the main run loop.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class Watchdog {
public:
    Watchdog() = default;
    ~Watchdog() { stop(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void start(double intervalSeconds, std::function<void()> check);
    // Returns once the thread has ended; the check never runs after it.
    void stop();

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool exit_ = false;
    std::thread thread_;
};
