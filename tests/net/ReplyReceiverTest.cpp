// The reply receiver's window indices over a long day: pages, trade sessions and key exchanges come
// and go by the tens of thousands (every login makes a trade panel's pages anew), and a request
// carries its window in 16 bits.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "net/ReplyReceiver.h"
#include "net/ReplyRegistration.h"

namespace {

struct Page {
    std::vector<int> got;
    void OnReceiveData(int reply) { got.push_back(reply); }
};

constexpr std::int32_t kWireMax = std::numeric_limits<std::int16_t>::max();

// A page that signs up after 40,000 others came and went is answered through the index its requests
// carry, and no index still held is given twice.
TEST(ReplyReceiver, IndicesStayWithinTheWireFieldAndAreNotSharedOverALongDay) {
    ReplyReceiver<Page> receiver;
    Page kept;
    const std::int32_t keptIndex = receiver.SetWinobjs(&kept);
    Page passing;
    std::set<std::int32_t> seen;
    for (int n = 0; n < 40000; ++n) {
        const std::int32_t index = receiver.SetWinobjs(&passing);
        ASSERT_GE(index, 1) << "registration " << n;
        ASSERT_LE(index, kWireMax) << "registration " << n;
        ASSERT_NE(index, keptIndex) << "registration " << n;
        seen.insert(index);
        receiver.RemoveWinobj(index);
    }
    EXPECT_EQ(seen.size(), std::size_t(kWireMax - 1)) << "every free index serves in turn";

    Page late;
    ReplyRegistration<Page> registration(receiver, late);
    ASSERT_NE(registration.wireIndex(), 0);
    receiver.OnReceive(registration.wireIndex(), 7);
    receiver.OnReceive(keptIndex, 8);
    EXPECT_EQ(late.got, std::vector<int>{7});
    EXPECT_EQ(kept.got, std::vector<int>{8});
    EXPECT_TRUE(passing.got.empty());
}

// A freed index is given again only after all the others: a late reply to a page that has gone
// meets no page for as long as possible.
TEST(ReplyReceiver, AFreedIndexWaitsForItsTurn) {
    ReplyReceiver<Page> receiver;
    Page page;
    const std::int32_t first = receiver.SetWinobjs(&page);
    receiver.RemoveWinobj(first);
    const std::int32_t second = receiver.SetWinobjs(&page);
    EXPECT_NE(second, first);
}

// With every index held there is none to give (0, which no object has); one freed serves again.
TEST(ReplyReceiver, WithEveryIndexHeldNoneIsGivenTwice) {
    ReplyReceiver<Page> receiver;
    Page page;
    for (std::int32_t n = 0; n < kWireMax; ++n)
        ASSERT_NE(receiver.SetWinobjs(&page), 0) << "registration " << n;
    EXPECT_EQ(receiver.SetWinobjs(&page), 0);
    receiver.RemoveWinobj(1234);
    EXPECT_EQ(receiver.SetWinobjs(&page), 1234);
}

}  // namespace
