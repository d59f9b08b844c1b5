#pragma once
// What an object registered with a connection's reply receiver answers. The defaults accept a reply
// and ignore it, so any object may be registered with either connection's receiver.

#include "net/ReplyReceiver.h"

class ParseRecv;
class HqResultData;

class AsyncRecvTarget {
public:
    virtual ~AsyncRecvTarget() = default;
    // A trade reply (or local failure reply) to request reqIndex.
    virtual bool OnReceiveData(int reqIndex, const ParseRecv& parser);
    // A quote reply: command code, request index and the result.
    virtual bool OnReceiveData(int funcId, int reqIndex, const HqResultData& result);
    // The quote connection's waiting place is free again after a newer request took it from one of
    // this object's: the moment to ask again for what is still wanted. The default asks nothing.
    virtual void OnLineFree() {}
};

using AsyncRecver = ReplyReceiver<AsyncRecvTarget>;
