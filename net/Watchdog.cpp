/*
 * Runs a check on a thread of its own, first at once and then after each interval, until stop()
 * sets the flag, wakes the wait and joins.
 */
#include "net/Watchdog.h"

#include <chrono>

void Watchdog::start(double intervalSeconds, std::function<void()> check) {
    stop();
    exit_ = false;
    thread_ = std::thread([this, intervalSeconds, check = std::move(check)] {
        const auto interval = std::chrono::duration<double>(intervalSeconds);
        std::unique_lock lock(lock_);
        while (!exit_) {
            // The lock is not held during the check, so stop() can set exit_ meanwhile; it then
            // waits for the check to end.
            lock.unlock();
            check();
            lock.lock();
            wake_.wait_for(lock, interval, [this] { return exit_; });
        }
    });
}

void Watchdog::stop() {
    {
        std::lock_guard lock(lock_);
        exit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}
