#pragma once
// Tells the pages that show the trade login or read the client state when either has changed: the
// login went through or ended, or the client state was replaced (a log-out builds a new one); and
// when a request the customer confirmed starts or stops waiting for its answer. A page listens as
// long as it holds its watch.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

enum class TradeStateChange {
    LoginState,   // logged in or out of trading
    ClientState,  // the client state was replaced: what a page took from the old one is stale
    // A request the customer confirmed started or stopped waiting for its answer
    // (EGetData::confirmedRequestWaiting says which).
    ConfirmedWaiting,
};

class TradeStateNotifier {
public:
    using Listener = std::function<void(TradeStateChange)>;

    // Stops the listening when dropped; may outlive the notifier.
    class Watch {
    public:
        Watch() = default;
        ~Watch() { reset(); }
        Watch(Watch&& other) noexcept : list_(std::move(other.list_)), id_(other.id_) {}
        Watch& operator=(Watch&& other) noexcept {
            if (this != &other) {
                reset();
                list_ = std::move(other.list_);
                id_ = other.id_;
            }
            return *this;
        }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        void reset() {
            if (const auto list = list_.lock()) {
                list->erase(id_);
            }
            list_.reset();
        }

    private:
        friend class TradeStateNotifier;
        Watch(std::weak_ptr<std::map<std::uint64_t, Listener>> list, std::uint64_t id)
            : list_(std::move(list)), id_(id) {}
        std::weak_ptr<std::map<std::uint64_t, Listener>> list_;
        std::uint64_t id_ = 0;
    };

    [[nodiscard]] Watch watch(Listener listener) {
        const std::uint64_t id = next_++;
        listeners_->emplace(id, std::move(listener));
        return Watch(listeners_, id);
    }

    // Tells every listener, in the order they began listening; one that stops listening (or starts)
    // meanwhile is skipped (or not yet told).
    void notify(TradeStateChange change) {
        std::vector<std::uint64_t> ids;
        for (const auto& [id, listener] : *listeners_) {
            ids.push_back(id);
        }
        const auto keep = listeners_;  // a listener may destroy the notifier's owner
        for (const auto id : ids) {
            const auto it = keep->find(id);
            if (it != keep->end()) {
                Listener call = it->second;
                call(change);
            }
        }
    }

private:
    std::shared_ptr<std::map<std::uint64_t, Listener>> listeners_ =
        std::make_shared<std::map<std::uint64_t, Listener>>();
    std::uint64_t next_ = 1;
};
