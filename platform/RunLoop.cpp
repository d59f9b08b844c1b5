/*
 * Brings work onto the Qt main loop, either posted at once or held by timers that belong to a
 * MainLoopTarget. Each scheduled call is a Pending entry in a map under its id; the timer's signal
 * carries only that id, and fire() looks the entry up again. Callbacks may cancel entries or
 * destroy the target while they run, so alive_ shows whether the target still exists and firing_
 * whether a timer may be in the middle of its signal.
 */
#include "platform/RunLoop.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

int toMilliseconds(double seconds) {
    // Written as a negated comparison so that not-a-number also gives 0. Rounding up turns 0.0005
    // s into 1 ms rather than 0, and the cap of 2e9 still fits an int.
    if (!(seconds > 0)) {
        return 0;
    }
    return static_cast<int>(std::min(std::ceil(seconds * 1000.0), 2.0e9));
}

bool postToMain(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !fn) {
        return false;
    }
    // The queued connection makes fn wait for the loop even when the caller is already on the main
    // thread, so it never runs inside this call.
    return QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool isMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

struct MainLoopTarget::Pending {
    std::unique_ptr<QTimer> timer;
    std::function<void()> fn;
    std::string key;
    bool repeating = false;
};

void MainLoopTarget::dropTimer(std::unique_ptr<QTimer> timer) {
    timer->stop();
    // Outside a callback the unique_ptr deletes the timer on return.
    if (firing_ > 0) {
        // The timer may be the sender of the call under way: Qt deletes it once the emission is over.
        timer.release()->deleteLater();
    }
}

MainLoopTarget::MainLoopTarget() : alive_(std::make_shared<int>(0)) {}

MainLoopTarget::~MainLoopTarget() {
    // Expiring the token first tells a fire() further up the stack not to touch members once its
    // callback returns.
    alive_.reset();
    for (auto& [id, p] : pending_) {
        dropTimer(std::move(p->timer));
    }
}

MainLoopTarget::CallId MainLoopTarget::schedule(double seconds, std::function<void()> fn,
                                                std::string_view key, bool repeating) {
    CallId id = nextId_++;
    auto p = std::make_unique<Pending>();
    p->timer = std::make_unique<QTimer>();
    p->timer->setSingleShot(!repeating);
    // Precise timers keep calls in the order of their due times.
    p->timer->setTimerType(Qt::PreciseTimer);
    p->fn = std::move(fn);
    p->key = std::string(key);
    p->repeating = repeating;
    QObject::connect(p->timer.get(), &QTimer::timeout, [this, id] { fire(id); });
    // A repeating timer gets at least 1 ms, since a Qt timer of 0 fires on every turn of the loop.
    // Starting before the entry is stored is harmless, as the timeout comes only from the event
    // loop.
    p->timer->start(repeating ? std::max(1, toMilliseconds(seconds)) : toMilliseconds(seconds));
    pending_.emplace(id, std::move(p));
    return id;
}

MainLoopTarget::CallId MainLoopTarget::performAfterDelay(double seconds, std::function<void()> fn,
                                                         std::string_view key) {
    return schedule(seconds, std::move(fn), key, false);
}

void MainLoopTarget::fire(CallId id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) {
        return;
    }
    // The call may cancel timers, invalidate its own or destroy the target.
    std::weak_ptr<int> alive = alive_;
    ++firing_;
    if (it->second->repeating) {
        // Runs a copy, because the callback may invalidate its own timer and so destroy the stored
        // function.
        auto fn = it->second->fn;
        fn();
    } else {
        // A one-shot leaves the map before it runs: it no longer counts as pending, and cancelling
        // its key from inside touches only other calls.
        auto p = std::move(it->second);
        pending_.erase(it);
        p->fn();
        p->timer.release()->deleteLater();
    }
    if (!alive.expired()) {
        // firing_ is a count because a callback that runs a nested event loop can let another
        // timer fire inside it.
        --firing_;
    }
}

template <typename Predicate>
void MainLoopTarget::dropIf(Predicate drop) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (drop(it->first, *it->second)) {
            dropTimer(std::move(it->second->timer));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

void MainLoopTarget::cancelPrevious(std::string_view key) {
    dropIf([key](CallId, const Pending& p) { return !p.repeating && p.key == key; });
}

void MainLoopTarget::cancelAllPrevious() {
    dropIf([](CallId, const Pending& p) { return !p.repeating; });
}

void MainLoopTarget::cancel(CallId id) {
    // The id of a repeating timer is ignored here, just as invalidateTimer ignores that of a
    // delayed call.
    dropIf([id](CallId each, const Pending& p) { return each == id && !p.repeating; });
}

std::size_t MainLoopTarget::pendingCalls() const {
    return static_cast<std::size_t>(
        std::count_if(pending_.begin(), pending_.end(), [](const auto& e) { return !e.second->repeating; }));
}

MainLoopTarget::CallId MainLoopTarget::scheduleRepeating(double intervalSeconds, std::function<void()> fn) {
    return schedule(intervalSeconds, std::move(fn), {}, true);
}

void MainLoopTarget::invalidateTimer(CallId id) {
    dropIf([id](CallId each, const Pending& p) { return each == id && p.repeating; });
}

bool MainLoopTarget::isTimerValid(CallId id) const {
    auto it = pending_.find(id);
    return it != pending_.end() && it->second->repeating;
}

void MainLoopTarget::post(std::function<void()> fn) {
    // The token is taken now but checked on the main loop, the thread where the target is
    // destroyed, so it cannot vanish between check and call.
    std::weak_ptr<int> alive = alive_;
    postToMain([alive, fn = std::move(fn)] {
        if (alive.lock()) {
            fn();
        }
    });
}
