#pragma once
// The main run loop is the Qt event loop of the application object. Work from other threads reaches it
// by posting; delayed calls and repeating timers belong to a MainLoopTarget, so that none of them runs
// after its owner is gone.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QTimer;

// A delay in seconds as a Qt timer's milliseconds: rounded up, 0 for a delay that is not above 0
// (not-a-number included), at most 2e9 (a timer takes an int).
int toMilliseconds(double seconds);

// Runs fn on the main loop soon. Safe from any thread; false when there is no application object.
bool postToMain(std::function<void()> fn);

// True on the thread of the application object.
bool isMainThread();

// Delayed calls and repeating timers of one owner. Create, use and destroy it on the main thread (post()
// alone may be called from any thread while the target lives). Destroying it cancels everything pending.
class MainLoopTarget {
public:
    using CallId = std::uint64_t;

    MainLoopTarget();
    ~MainLoopTarget();
    MainLoopTarget(const MainLoopTarget&) = delete;
    MainLoopTarget& operator=(const MainLoopTarget&) = delete;

    // Runs fn once on the main loop after the delay (seconds, 0 for the next turn of the loop). Calls
    // run in the order of their due times; calls due at the same time run in the order they were made.
    // The key names the kind of call so that cancelPrevious() can cancel it.
    CallId performAfterDelay(double seconds, std::function<void()> fn, std::string_view key = {});

    // Cancels every pending delayed call made with this key.
    void cancelPrevious(std::string_view key);
    // Cancels every pending delayed call of this target.
    void cancelAllPrevious();
    void cancel(CallId id);
    std::size_t pendingCalls() const;

    // Runs fn every interval seconds, the first time one interval from now, until invalidated or the
    // target is destroyed. A timer may invalidate itself from its own call.
    CallId scheduleRepeating(double intervalSeconds, std::function<void()> fn);
    void invalidateTimer(CallId id);
    bool isTimerValid(CallId id) const;

    // Posts fn to the main loop; it is dropped when the target is destroyed before it runs. Safe from
    // any thread while the target lives (join worker threads before destroying the target).
    void post(std::function<void()> fn);

private:
    struct Pending;
    CallId schedule(double seconds, std::function<void()> fn, std::string_view key, bool repeating);
    template <typename Predicate>
    void dropIf(Predicate drop);
    void fire(CallId id);
    void dropTimer(std::unique_ptr<QTimer> timer);

    std::map<CallId, std::unique_ptr<Pending>> pending_;
    CallId nextId_ = 1;
    int firing_ = 0;
    std::shared_ptr<int> alive_;
};
