// The quick-order window: its size and titles, one modal session however often it is opened, Esc and
// the close box ending it, and no opening while the trade panel is locked.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "quote/EGetData.h"
#include "tests/config/ConfigTestSupport.h"
#include "views/base/showBodyDelegate.h"
#include "views/trade/FastTradeWTWindowController.h"

namespace {

// The application delegate's part: it ends the session and closes the window.
class QuickOrderApp : public showBodyDelegate {
public:
    // Set by the fixture before a test body runs. Both closing overrides dereference it without a
    // check, so it must point to a live controller before the window can be closed.
    FastTradeWTWindowController* controller = nullptr;
    int sessionsEnded = 0;
    int closes = 0;

    // Counts the call, then hands it back to the controller, so the tests see both that the
    // delegate was asked and what the controller then does to the window.
    void closeFastWTSession() override {
        ++sessionsEnded;
        controller->closeFastWTSession();
    }
    void closeFastWT() override {
        ++closes;
        controller->closeFastWT();
    }
    void dealTitleName(const std::string&) override {}
    void afterInit() override {}
    void closeLogin() override {}
    void closeApp() override {}
    void showLogin() override {}
    void afterLogin() override {}
    void closeSession() override {}
    void showFastWT(const std::string&, std::int32_t, const std::string&) override {}
    void dealTradeMenu() override {}
    void dealSortSelect(std::int32_t, std::int32_t) override {}
    void closeSysStat() override {}
    void closeSysConfig() override {}
    void logoutTrade() override {}
    void onTeleSet() override {}
};

class QuickOrderWindow : public ::testing::Test {
protected:
    // Runs after all members are built, so the controller and its delegate can be pointed at each
    // other here.
    QuickOrderWindow() {
        hub.InitHqInfo();
        hub.InitClientInfo();
        app.controller = &controller;
        controller.showDelegate = &app;
    }
    TemporaryDataHome home;
    EGetData hub{nullptr, nullptr};
    // Built from the hub, so it must stay declared after it. No order form is passed in, which is
    // why fastWTView() is null in these tests.
    FastTradeWTWindowController controller{FastTradeWTWindowController::makeWindow(), hub};
    QuickOrderApp app;
};

TEST_F(QuickOrderWindow, OneModalSessionTitledByBuyOrSell) {
    ui::Window& window = controller.window();
    EXPECT_EQ(window.contentRect().size(), (ui::Size{236, 210}));
    EXPECT_EQ(window.style(), unsigned(ui::Titled | ui::Closable));
    EXPECT_EQ(controller.fastWTView(), nullptr);

    ASSERT_TRUE(controller.showFastWT("000001", 0, "10.00"));
    EXPECT_EQ(window.title(), "闪电买入");
    EXPECT_TRUE(window.inModalSession());
    EXPECT_EQ(QApplication::activeModalWidget(), &window);
    // Again without closing: retitled, still the one session.
    ASSERT_TRUE(controller.showFastWT("", 1, ""));
    EXPECT_EQ(window.title(), "闪电卖出");
    EXPECT_TRUE(window.inModalSession());
    // The second showFastWT only changed the title: the delegate was never asked to end the
    // session in between.
    EXPECT_EQ(app.sessionsEnded, 0);
    // Kind 3 shares the sell title with kind 1; kind 0 gives the buy title.
    ASSERT_TRUE(controller.showFastWT("600000", 3, ""));
    EXPECT_EQ(window.title(), "闪电卖出");
}

TEST_F(QuickOrderWindow, EscAndTheCloseBoxEndTheSession) {
    ui::Window& window = controller.window();
    ASSERT_TRUE(controller.showFastWT("000001", 0, ""));
    QTest::keyClick(window.contentView(), Qt::Key_Escape);
    // One Esc reaches the delegate once through each callback.
    EXPECT_EQ(app.closes, 1);
    EXPECT_EQ(app.sessionsEnded, 1);
    EXPECT_FALSE(window.inModalSession());
    EXPECT_FALSE(window.isVisible());

    ASSERT_TRUE(controller.showFastWT("000001", 1, ""));
    EXPECT_TRUE(window.inModalSession());
    window.closeWindow();
    // The counter runs on through the test: one from Esc, one from the close box.
    EXPECT_EQ(app.sessionsEnded, 2);
    EXPECT_FALSE(window.inModalSession());
}

TEST_F(QuickOrderWindow, RefusedWhileThePanelIsLocked) {
    // The lock sits in the hub's client info, not in the controller, so setting it here is enough
    // for showFastWT to return false.
    hub.clientinfos()->setM_blocking(true);
    EXPECT_FALSE(controller.showFastWT("000001", 0, ""));
    EXPECT_FALSE(controller.window().inModalSession());
    EXPECT_FALSE(controller.window().isVisible());
}

}  // namespace
