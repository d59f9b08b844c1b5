#pragma once
// The reply receiver of a connection: gives every registered object a window index and routes each
// reply to the object registered under it. Target is what the connection's objects implement.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>

template <class Target>
class ReplyReceiver {
public:
    // Registers the object (not owned) and returns its window index: 1, 2, ... in registration order,
    // and after the largest index a request's 16-bit field carries, round again from 1, passing over
    // those still held. Objects come and go all day (each login makes a trade panel's pages anew);
    // indices that only grew would outgrow the field, and replies would no longer find their objects.
    // A freed index is given again only once the round comes back to it, so that a late reply to an
    // object that has gone finds no other. 0 when every index is held.
    std::int32_t SetWinobjs(Target* object) {
        std::lock_guard lock(winlock);
        if (winobjs.size() >= static_cast<std::size_t>(kLastIndex)) {
            return 0;
        }
        while (winobjs.contains(objIndex)) {
            objIndex = objIndex == kLastIndex ? 1 : objIndex + 1;
        }
        const std::int32_t index = objIndex;
        objIndex = objIndex == kLastIndex ? 1 : objIndex + 1;
        winobjs[index] = object;
        return index;
    }
    // Forgets an index; an object that goes away before the receiver must call it.
    void RemoveWinobj(std::int32_t windowIndex) {
        std::lock_guard lock(winlock);
        winobjs.erase(windowIndex);
    }
    // Hands the reply to the object under the index, outside the lock, so that the object may register
    // objects or send from its handler; unknown indices drop it.
    template <class... Reply>
    bool OnReceive(std::int32_t windowIndex, const Reply&... reply) {
        if (Target* target = find(windowIndex)) {
            target->OnReceiveData(reply...);
        }
        return true;
    }
    // Runs call(object) for the object under the index, outside the lock; unknown indices skip it.
    template <class Call>
    void withTarget(std::int32_t windowIndex, Call&& call) {
        if (Target* target = find(windowIndex)) {
            call(*target);
        }
    }

private:
    Target* find(std::int32_t windowIndex) {
        std::lock_guard lock(winlock);
        const auto it = winobjs.find(windowIndex);
        return it == winobjs.end() ? nullptr : it->second;
    }

    static constexpr std::int32_t kLastIndex = std::numeric_limits<std::int16_t>::max();

    std::mutex winlock;
    std::map<std::int32_t, Target*> winobjs;
    std::int32_t objIndex = 1;
};
