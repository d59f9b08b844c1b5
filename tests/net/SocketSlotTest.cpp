/*
 * Drives a SocketSlot over a fake transport that logs connects and destructions, and a Watchdog on
 * its own. The slot tests call the socket's delegate by hand, in place of a network, and count
 * what reaches the owner. Work that the transport has put off runs only when a test calls
 * runPending.
 */
#include "net/SocketSlot.h"

#include <gtest/gtest.h>

#include <atomic>

#include "net/Watchdog.h"
#include "tests/net/NetFakes.h"

namespace {

TEST(SocketSlot, ADroppedSocketIsSilentAndDestroyedFromTheRunLoop) {
    LoggingTransport transport;
    CountingOwner owner;
    SocketSlot slot(transport, owner);
    ASSERT_TRUE(slot.open("10.1.2.3", 7709, 6));
    LoggingSocket* first = transport.sockets.back();
    first->delegate.onSocketConnect("10.1.2.3", 7709);
    EXPECT_EQ(owner.connects, 1);
    // Dropped inside its own callback, as a connection does on a disconnect.
    slot.drop();
    // The socket is still alive here, because its own callback may be on the stack when the slot
    // drops it; destruction waits for runPending.
    EXPECT_EQ(transport.log.destroyed, 0);
    first->delegate.onSocketRead({});
    first->delegate.onSocketDisconnect();
    EXPECT_EQ(owner.reads + owner.disconnects, 0);
    transport.runPending();
    EXPECT_EQ(transport.log.destroyed, 1);
    // A new socket reports again.
    ASSERT_TRUE(slot.open("10.1.2.3", 7709, 6));
    transport.sockets.back()->delegate.onSocketDisconnect();
    EXPECT_EQ(owner.disconnects, 1);
}

TEST(SocketSlot, WithoutALookupAnswerTriesNat64ThenTheQuad) {
    LoggingTransport transport;
    transport.resolved = false;
    transport.refused = {0};
    CountingOwner owner;
    SocketSlot slot(transport, owner);
    EXPECT_TRUE(slot.open("192.0.2.1", 7709, 6));
    EXPECT_EQ(transport.log.connects,
              (std::vector<std::string>{"64:ff9b::c000:0201 7709", "192.0.2.1 7709"}));
    // A name without a lookup answer cannot be tried at all.
    EXPECT_FALSE(slot.open("no.such.host", 7709, 6));
    EXPECT_FALSE(slot.isOpen());
}

TEST(Watchdog, NoCheckRunsAfterStop) {
    std::atomic<int> checks{0};
    {
        Watchdog watchdog;
        watchdog.start(3600, [&] { ++checks; });
        watchdog.stop();
        const int seen = checks.load();
        // One check may run before the stop; a second is not due for 3600.
        EXPECT_LE(seen, 1);
        watchdog.stop();  // a second stop is harmless
        EXPECT_EQ(checks.load(), seen);
    }
}

}  // namespace
