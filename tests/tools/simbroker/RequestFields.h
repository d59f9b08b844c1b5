#pragma once
// Reading a field of a trade request that the simulated broker recorded.

#include <string>

#include "tools/simbroker/TradeListener.h"

namespace simbroker {

// The last value under `key`, empty when there is none: a request's own fields come after the
// common ones, which may carry the same key.
inline std::string lastField(const TradeRequestRecord& r, const std::string& key) {
    std::string value;
    for (const auto& [k, v] : r.fields) {
        if (k == key) {
            value = v;
        }
    }
    return value;
}

}  // namespace simbroker
