#pragma once
// Holds the simulated broker's answers on its own thread until the test lets each one go, so that a
// test can read the client between two replies, or keep a request unanswered.

#include <condition_variable>
#include <mutex>

class ReplyGate {
public:
    // Called by the broker's responder: waits for a permit, or passes once the gate is open.
    void pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.wait(lock, [&] { return open_ || permits_ > 0; });
        --waiting_;
        if (!open_) {
            --permits_;
        }
    }
    // How many answers wait at the gate now: a test that releases only while one waits knows which
    // answer it lets go, and leaves no permit for a later one.
    int waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    // Lets one answer go.
    void release() {
        std::lock_guard lock(mutex_);
        ++permits_;
        changed_.notify_all();
    }
    // Lets every answer go from now on.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

    // Holds every answer again, as a new gate does.
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
        permits_ = 0;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int permits_ = 0;
    int waiting_ = 0;
    bool open_ = false;
};
