#pragma once
// The reply receiver of a connection: gives every registered view a window index and routes each
// reply to the view registered under it.

#include <cstdint>
#include <map>
#include <mutex>

class ParseRecv;
class HqResultData;

// What a registered object answers. The defaults accept a reply and ignore it, so any object may be
// registered with either receiver.
class AsyncRecvTarget {
public:
    virtual ~AsyncRecvTarget() = default;
    // A trade reply (or local failure reply) to request reqIndex.
    virtual bool OnReceiveData(int reqIndex, const ParseRecv& parser);
    // A quote reply: command code, request index and the result.
    virtual bool OnReceiveData(int funcId, int reqIndex, const HqResultData& result);
};

class AsyncRecver {
public:
    // Registers the object (not owned) and returns its window index: 1, 2, ... in registration order.
    std::int32_t SetWinobjs(AsyncRecvTarget* object);
    // Forgets an index; an object that goes away before the receiver must call it.
    void RemoveWinobj(std::int32_t windowIndex);
    // Delivers a trade reply to the object under the index (outside the lock); unknown indices drop it.
    bool OnReceive(std::int32_t windowIndex, int reqIndex, const ParseRecv& parser);
    // Delivers a quote reply likewise.
    bool OnReceive(std::int32_t windowIndex, int funcId, int reqIndex, const HqResultData& result);

private:
    AsyncRecvTarget* find(std::int32_t windowIndex);

    std::mutex winlock;
    std::map<std::int32_t, AsyncRecvTarget*> winobjs;
    std::int32_t objIndex = 1;
};
