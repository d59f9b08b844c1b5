/*
 * Keeps a locked map from window indices to views and passes each trade or quote reply to the view
 * under its index, so a request needs to carry only a number.
 */
#include "trade/AsyncRecver.h"

bool AsyncRecvTarget::OnReceiveData(int, const ParseRecv&) {
    return true;
}

bool AsyncRecvTarget::OnReceiveData(int, int, const HqResultData&) {
    return true;
}

std::int32_t AsyncRecver::SetWinobjs(AsyncRecvTarget* object) {
    std::lock_guard lock(winlock);
    // An index is not given out again after its view is removed, so a late reply finds nothing
    // instead of reaching a newer view.
    const std::int32_t index = objIndex++;
    winobjs[index] = object;
    return index;
}

void AsyncRecver::RemoveWinobj(std::int32_t windowIndex) {
    std::lock_guard lock(winlock);
    winobjs.erase(windowIndex);
}

AsyncRecvTarget* AsyncRecver::find(std::int32_t windowIndex) {
    std::lock_guard lock(winlock);
    const auto it = winobjs.find(windowIndex);
    return it == winobjs.end() ? nullptr : it->second;
}

bool AsyncRecver::OnReceive(std::int32_t windowIndex, int reqIndex, const ParseRecv& parser) {
    // The lock is not held while the view works, so it may register objects or send from its handler.
    if (AsyncRecvTarget* target = find(windowIndex)) {
        target->OnReceiveData(reqIndex, parser);
    }
    // True also when no view was found or the view returned false.
    return true;
}

bool AsyncRecver::OnReceive(std::int32_t windowIndex, int funcId, int reqIndex, const HqResultData& result) {
    if (AsyncRecvTarget* target = find(windowIndex)) {
        target->OnReceiveData(funcId, reqIndex, result);
    }
    return true;
}
