/*
 * Guards the ten start and end slots of a branch's ranges: all four accessors test the index
 * against kMaxRanges, not nRealNum, so slots beyond those in use stay reachable.
 */
#include "config/BrokerRecords.h"

namespace {
bool inRange(int index) {
    return index >= 0 && index < YybRange::kMaxRanges;
}
}  // namespace

void YybRange::SetStartRange(int index, std::int32_t value) {
    if (inRange(index)) {
        nstart_[index] = value;
    }
}

void YybRange::SetEndRange(int index, std::int32_t value) {
    if (inRange(index)) {
        nend_[index] = value;
    }
}

std::int32_t YybRange::GetStartRange(int index) const {
    return inRange(index) ? nstart_[index] : 0;
}

std::int32_t YybRange::GetEndRange(int index) const {
    return inRange(index) ? nend_[index] : 0;
}
