// The lock overlay of the trade panel, logged in to the simulated broker: wrong entries count down
// to the logout, the right password unlocks, the field never keeps what was typed, and no trade
// function gets through while the panel is locked.

#include <gtest/gtest.h>

#include <QTest>

#include "tests/views/trade/RecordingPage.h"
#include "tests/views/trade/TradePanelHost.h"

namespace {

class LockScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.login());
        panel = &host.showPanel(pages.make());
        lock = &panel->m_lockscreen();
        panel->lockButton->performClick();
        ASSERT_TRUE(host.hub->clientinfos()->m_blocking());
    }
    void enter(const std::string& password) {
        lock->passwordText().setStringValue(password);
        lock->doneButton().performClick();
    }
    std::vector<std::string> alertTexts() const {
        std::vector<std::string> texts;
        for (const ui::Alert& a : host.alerts.shown()) {
            texts.push_back(a.message);
        }
        return texts;
    }

    RecordedPages pages;
    TradePanelHost host;
    ETradeMainView* panel = nullptr;
    LockScreen* lock = nullptr;
};

TEST_F(LockScreenTest, TheOverlayTakesThePlaceOfTreeAndBody) {
    EXPECT_TRUE(panel->lockShown());
    EXPECT_EQ(lock->superview(), panel);
    EXPECT_EQ(panel->funcList().superview(), nullptr);
    EXPECT_EQ(panel->bodyView().superview(), nullptr);
    EXPECT_EQ(lock->frame(), (ui::Rect{0, 0, 1024, 285}));
    EXPECT_EQ(lock->tipsLabel().stringValue(), "交易界面已锁定，请输入交易密码解锁。");
    EXPECT_EQ(ui::widgetFrame(lock->tipsLabel()), (ui::Rect{0, 171, 1024, 30}));
    EXPECT_EQ(ui::widgetFrame(lock->passwordText()), (ui::Rect{412, 141, 200, 30}));
    EXPECT_EQ(ui::widgetFrame(lock->doneButton()), (ui::Rect{412, 101, 60, 30}));
    EXPECT_EQ(ui::widgetFrame(lock->cancelButton()), (ui::Rect{482, 101, 60, 30}));
    EXPECT_EQ(ui::widgetFrame(lock->closeButton()), (ui::Rect{552, 101, 60, 30}));
    // Without the lock flag the overlay does not go up.
    host.hub->clientinfos()->setM_blocking(false);
    panel->unlockscreen();
    panel->showlockscreen();
    EXPECT_FALSE(panel->lockShown());
}

TEST_F(LockScreenTest, WrongEntriesCountDownAndTheFifthLogsOut) {
    for (int i = 0; i < 4; ++i) {
        enter("12345" + std::to_string(i));
        EXPECT_EQ(lock->passwordText().stringValue(), "") << i;
        EXPECT_EQ(lock->nerrornum(), i + 1);
    }
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"密码输入错误,请重新输入(您还有4次尝试机会)!",
                                                      "密码输入错误,请重新输入(您还有3次尝试机会)!",
                                                      "密码输入错误,请重新输入(您还有2次尝试机会)!",
                                                      "密码输入错误,请重新输入(您还有1次尝试机会)!"}));
    host.clock->advance(0.1);  // the refocus after the alerts
    EXPECT_EQ(host.logouts, 0);
    enter("");
    EXPECT_EQ(alertTexts().back(), "您输入密码的错误次数超过5次,请重新登录!");
    EXPECT_EQ(lock->passwordText().stringValue(), "");
    host.clock->advance(0);
    EXPECT_EQ(host.logouts, 1);
    EXPECT_EQ(host.panel(), nullptr);
    EXPECT_FALSE(host.hub->tradeLoginFlag());
    EXPECT_FALSE(host.hub->clientinfos()->m_blocking());
}

// Return in the empty field (the second of two Returns on a notice over the overlay) is no
// attempt: no notice, no count, and the field keeps the focus for the password still to come.
TEST_F(LockScreenTest, ReturnInTheEmptyFieldIsNoAttempt) {
    enter("000000");
    host.clock->advance(0.1);  // the refocus after the alert
    host.alerts.clear();
    lock->passwordText().setFocus();
    host.hub->setM_nlastopertime(0);
    for (int press = 0; press < 5; ++press) {
        QTest::keyClick(&lock->passwordText(), Qt::Key_Return);
        host.clock->advance(0.1);
    }
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_EQ(lock->nerrornum(), 1);
    EXPECT_EQ(host.logouts, 0);
    EXPECT_TRUE(host.hub->clientinfos()->m_blocking());
    EXPECT_NE(host.hub->lastTradeActivity(), 0);
    EXPECT_EQ(lock->window()->focusWidget(), &lock->passwordText());
    // A wrong password typed then still counts as the second attempt.
    lock->passwordText().setStringValue("000000");
    QTest::keyClick(&lock->passwordText(), Qt::Key_Return);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"密码输入错误,请重新输入(您还有3次尝试机会)!"});
}

TEST_F(LockScreenTest, TheRightPasswordUnlocksAndResetsTheCount) {
    for (int i = 0; i < 3; ++i) {
        enter("000000");
    }
    // Hiding the locked panel keeps the count; showing it shows the overlay again.
    lock->cancelButton().performClick();
    EXPECT_EQ(host.hides, 1);
    EXPECT_TRUE(host.hub->clientinfos()->m_blocking());
    EXPECT_EQ(lock->nerrornum(), 3);
    host.alerts.clear();
    // Return in the field acts as the OK button; the activity stamp is renewed by every attempt.
    host.hub->setM_nlastopertime(0);
    lock->passwordText().setStringValue("123456");
    QTest::keyClick(&lock->passwordText(), Qt::Key_Return);
    EXPECT_NE(host.hub->lastTradeActivity(), 0);
    EXPECT_TRUE(host.alerts.shown().empty());
    EXPECT_FALSE(host.hub->clientinfos()->m_blocking());
    EXPECT_FALSE(panel->lockShown());
    EXPECT_EQ(lock->nerrornum(), 0);
    EXPECT_EQ(lock->passwordText().stringValue(), "");
    EXPECT_EQ(panel->funcList().superview(), panel);
    EXPECT_EQ(panel->bodyView().superview(), panel);
    EXPECT_EQ(lock->superview(), nullptr);

    // The next lock allows five wrong entries again.
    panel->lockButton->performClick();
    for (int i = 0; i < 4; ++i) {
        enter("x");
    }
    EXPECT_EQ(host.logouts, 0);
    EXPECT_EQ(alertTexts().back(), "密码输入错误,请重新输入(您还有1次尝试机会)!");
}

TEST_F(LockScreenTest, ExitAsksAndStaysLockedOnCancel) {
    host.alerts.answerNext(ui::AlertAlternate);
    lock->closeButton().performClick();
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"你确定要退出交易系统吗？"});
    host.clock->advance(1);
    EXPECT_EQ(host.logouts, 0);
    EXPECT_TRUE(panel->lockShown());
    lock->closeButton().performClick();
    host.clock->advance(0);
    EXPECT_EQ(host.logouts, 1);
}

TEST_F(LockScreenTest, EveryTradeRouteIsRefusedWhileLocked) {
    pages.log->clear();
    host.tradeCalls.clear();
    const std::string titleBefore = panel->titleText().stringValue();
    const std::int32_t funcBefore = panel->bodyView().currFunc();
    struct Route {
        std::int32_t typeID;
        std::int32_t pareOne;
    };
    const Route routes[] = {{6100, 0}, {6101, 0},  {6101, -1}, {6102, 6}, {6103, 14},
                            {6104, 7}, {6105, -1}, {6106, 1},  {6107, 2}};
    for (const Route& r : routes) {
        host.getTradeProcess("000001", 0, r.typeID, r.pareOne, -1, "");
    }
    EXPECT_EQ(host.refusedRoutes, static_cast<int>(std::size(routes)));
    EXPECT_TRUE(host.quickOrders.empty());
    // The panel's own entry points refuse as well.
    panel->bodyView().dealTradeProcess("", -1, 6102, 11, -1, "");
    panel->dealTitleAndButton(6102, 11);
    panel->funcList().dealSelect(6102, 11);
    panel->refreshDelayed();
    EXPECT_TRUE(pages.log->empty());
    EXPECT_EQ(panel->titleText().stringValue(), titleBefore);
    EXPECT_EQ(panel->bodyView().currFunc(), funcBefore);
    EXPECT_EQ(panel->funcList().selectedNode(), nullptr);
    EXPECT_TRUE(host.requests().empty() || host.requests().back().reqIndex != 3);
    // A hidden locked panel shows the overlay when a function is asked for.
    host.hub->clientinfos()->setM_blocking(false);
    panel->unlockscreen();
    host.hub->clientinfos()->setM_blocking(true);
    EXPECT_FALSE(panel->tradeRouteAllowed());
    EXPECT_TRUE(panel->lockShown());
}

TEST_F(LockScreenTest, LockingTellsTheListener) {
    host.hub->clientinfos()->setM_blocking(false);
    panel->unlockscreen();
    int told = 0;
    panel->setLockListener([&] { ++told; });
    panel->lockButton->performClick();
    EXPECT_EQ(told, 1);
}

TEST_F(LockScreenTest, DrawsItsGreyGround) {
    const std::vector<std::string> calls = ui::recordDrawing(*lock);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "fillColor calibrated 0.823529 0.823529 0.823529 1");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "strokeLine 0 1, 1024 1"), calls.end());
}

}  // namespace
