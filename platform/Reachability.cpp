/*
 * Probes a host from a detached worker thread and hands each result to the main loop, where
 * repeated results are filtered out before the callback runs. Two shared objects outlive the
 * watcher as needed: Shared carries the stop flag to the worker, and the alive_ token tells a
 * posted result whether its watch still stands. Since stop() does not wait for the worker, a
 * result may arrive late and is then dropped by the token.
 */
#include "platform/Reachability.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/RunLoop.h"

bool hostIsReachable(const std::string& host) {
    if (host.empty()) {
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), "80", &hints, &found) != 0) {
        return false;
    }
    bool reachable = false;
    // One address with a route is enough, so the loop ends at the first connect that succeeds.
    for (const addrinfo* ai = found; ai != nullptr && !reachable; ai = ai->ai_next) {
        // Connecting a datagram socket only looks up a route; nothing goes on the wire.
        int fd = ::socket(ai->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            reachable = ::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0;
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return reachable;
}

struct Reachability::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
};

Reachability::Reachability(std::string host, std::function<void(int)> onChange, double intervalSeconds,
                           Probe probe)
    : host_(std::move(host)),
      onChange_(std::move(onChange)),
      interval_(intervalSeconds),
      probe_(std::move(probe)),
      alive_(std::make_shared<int>(0)) {}

Reachability::~Reachability() {
    stop();
    alive_.reset();
}

void Reachability::start() {
    if (shared_) {
        return;
    }
    shared_ = std::make_shared<Shared>();
    // The worker keeps only what it needs; it may finish a probe after this object is gone.
    std::thread([shared = shared_, alive = std::weak_ptr<int>(alive_), host = host_, probe = probe_,
                 interval = std::chrono::duration<double>(interval_), this] {
        for (;;) {
            int status = probe(host) ? 1 : 0;
            // The pointer to the watcher is used only after the token is locked, on the main loop;
            // the worker itself never follows it.
            postToMain([alive, status, this] {
                if (alive.lock()) {
                    report(status);
                }
            });
            std::unique_lock lock(shared->mutex);
            // The predicate is tested before sleeping too, so a stop set during a probe ends the
            // thread at once; a timeout returns false and leads to the next probe.
            if (shared->wake.wait_for(lock, interval, [&] { return shared->stop; })) {
                return;
            }
        }
    }).detach();
}

void Reachability::stop() {
    if (!shared_) {
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wake.notify_all();
    // Letting go of the state allows start() to launch a new worker with a stop flag of its own.
    shared_.reset();
    // Reports already posted by the stopped worker are dropped.
    alive_ = std::make_shared<int>(0);
}

void Reachability::report(int status) {
    // reported_ lets a first status of 0 through, although status_ already starts at 0. Both
    // survive stop(), so a restart reports only a different status.
    if (reported_ && status == status_) {
        return;
    }
    reported_ = true;
    status_ = status;
    if (onChange_) {
        onChange_(status);
    }
}
