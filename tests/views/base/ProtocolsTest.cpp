/*
 * Checks the shape of the page protocols, in part while compiling and in part by calls. The static
 * assertions require that the protocols cannot be instantiated themselves. The tests then build
 * one object for a combined protocol, look at it through the narrower base types that its users
 * hold, and check that calls made there arrive in that same object.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "views/base/OperProcessDelegate.h"
#include "views/base/OperZXGDelegate.h"
#include "views/base/SystemMenuDelegate.h"
#include "views/base/TradeDelegate.h"
#include "views/base/getFocusDelegate.h"
#include "views/base/getTableClickDelegate.h"
#include "views/base/showBodyDelegate.h"

namespace {

// Every operation is required: an implementer that forgets one does not compile.
static_assert(std::is_abstract_v<OperProcessDelegate>);
static_assert(std::is_abstract_v<OperZXGDelegate>);
static_assert(std::is_abstract_v<TradeDelegate>);
static_assert(std::is_abstract_v<SystemMenuDelegate>);
static_assert(std::is_abstract_v<showBodyDelegate>);
static_assert(std::is_abstract_v<getFocusDelegate>);
static_assert(std::is_abstract_v<getTableClickDelegate>);

// The main view as the connections see it: the quote connection and the reconnection controller
// each hold their own part of the one protocol.
class MainViewEvents : public SystemMenuDelegate {
public:
    // One list for both sides, so the order of calls made through different bases can be compared.
    std::vector<std::string> heard;
    void showSystemFunc(int func) override { heard.push_back("showSystemFunc " + std::to_string(func)); }
    void changeSortRefreshTimer() override { heard.push_back("changeSortRefreshTimer"); }
    void lockScreen() override { heard.push_back("lockScreen"); }
    void afterReconnRefresh() override { heard.push_back("afterReconnRefresh"); }
    void showConnTips() override { heard.push_back("showConnTips"); }
    void showInitConnTips() override { heard.push_back("showInitConnTips"); }
};

TEST(PageProtocols, TheMainViewIsHandedToBothConnectionsAsOneObject) {
    MainViewEvents mainView;
    // These two conversions compile only while SystemMenuDelegate has both types as accessible,
    // unambiguous bases. No cast is written, so a change in the inheritance stops the build here.
    QuoteMenuDelegate* quoteSide = &mainView;
    ReconnSystemDelegate* reconnectionSide = &mainView;
    quoteSide->showConnTips();
    quoteSide->afterReconnRefresh();
    quoteSide->showInitConnTips();
    reconnectionSide->showSystemFunc(1);
    EXPECT_EQ(mainView.heard, (std::vector<std::string>{"showConnTips", "afterReconnRefresh",
                                                        "showInitConnTips", "showSystemFunc 1"}));
}

TEST(PageProtocols, TheApplicationDelegateLeavesTradingForTheReconnectionController) {
    // Overrides the operations with empty bodies so that the object can be created; logoutTrade
    // alone leaves a trace. A pure operation added to showBodyDelegate needs an override here too,
    // or the test no longer compiles.
    struct Shell : showBodyDelegate {
        int logouts = 0;
        void dealTitleName(const std::string&) override {}
        void afterInit() override {}
        void closeLogin() override {}
        void closeApp() override {}
        void showLogin() override {}
        void afterLogin() override {}
        void closeFastWTSession() override {}
        void closeSession() override {}
        void closeFastWT() override {}
        void showFastWT(const std::string&, std::int32_t, const std::string&) override {}
        void dealTradeMenu() override {}
        void dealSortSelect(std::int32_t, std::int32_t) override {}
        void closeSysStat() override {}
        void closeSysConfig() override {}
        void logoutTrade() override { ++logouts; }
        void onTeleSet() override {}
    } shell;
    // The call goes through the base that declares logoutTrade for the reconnection side, and
    // virtual dispatch brings it to the counter in Shell.
    ReconnShowDelegate& reconnectionSide = shell;
    reconnectionSide.logoutTrade();
    EXPECT_EQ(shell.logouts, 1);
}

}  // namespace
