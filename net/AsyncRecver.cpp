/*
 * Default reply handlers that return true without reading the reply.
 */
#include "net/AsyncRecver.h"

bool AsyncRecvTarget::OnReceiveData(int, const ParseRecv&) {
    return true;
}

bool AsyncRecvTarget::OnReceiveData(int, int, const HqResultData&) {
    return true;
}
