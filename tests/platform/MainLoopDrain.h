#pragma once
// Waiting by ordering rather than by time: calls posted to the main loop run in the order they were
// posted, so once a marker posted now has run, everything posted before it has run too.

#include <memory>

#include "platform/RunLoop.h"
#include "tests/support/RunMainLoop.h"

// Runs the main loop until every call posted before this one has run; false only at the (generous)
// time-out, which no healthy run reaches however loaded the machine is.
inline bool runMainLoopUntilPostedCallsRan(double timeoutSeconds = 120) {
    auto ran = std::make_shared<bool>(false);
    postToMain([ran] { *ran = true; });
    return runMainLoopUntil([ran] { return *ran; }, timeoutSeconds);
}
