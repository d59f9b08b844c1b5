// The trade state watches: told in order while held, never once dropped, also when the dropping
// happens inside a notification or after the notifier is gone.

#include "trade/TradeStateNotifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using C = TradeStateChange;

TEST(TradeStateNotifier, WatchersAreToldInOrderUntilTheyDropTheirWatch) {
    TradeStateNotifier notifier;
    std::vector<std::string> told;
    auto a = notifier.watch([&](C c) { told.push_back(c == C::LoginState ? "a login" : "a client"); });
    auto b = notifier.watch([&](C) { told.push_back("b"); });
    notifier.notify(C::LoginState);
    notifier.notify(C::ClientState);
    EXPECT_EQ(told, (std::vector<std::string>{"a login", "b", "a client", "b"}));
    told.clear();
    a.reset();
    TradeStateNotifier::Watch moved = std::move(b);
    notifier.notify(C::LoginState);
    EXPECT_EQ(told, std::vector<std::string>{"b"});
    { TradeStateNotifier::Watch gone = std::move(moved); }
    notifier.notify(C::LoginState);
    EXPECT_EQ(told, std::vector<std::string>{"b"});
}

TEST(TradeStateNotifier, AWatchDroppedOrAddedDuringANotificationAndOneOutlivingTheNotifier) {
    auto notifier = std::make_unique<TradeStateNotifier>();
    std::vector<std::string> told;
    TradeStateNotifier::Watch second;
    TradeStateNotifier::Watch added;
    auto first = notifier->watch([&](C) {
        told.push_back("first");
        second.reset();  // the page behind the second watch closes
        added = notifier->watch([&](C) { told.push_back("added"); });
    });
    second = notifier->watch([&](C) { told.push_back("second"); });
    notifier->notify(C::ClientState);
    EXPECT_EQ(told, std::vector<std::string>{"first"});
    notifier.reset();
    first.reset();  // after the notifier: nothing to do, nothing touched
    added.reset();
}

}  // namespace
