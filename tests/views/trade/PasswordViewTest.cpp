// The trade password change logged in to the simulated broker: the five checks in their order, the
// request the broker receives, the new password held (sealed) for the login and taken by the lock
// screen, a refusal that keeps the old one, and the fields empty after every send.

#include <gtest/gtest.h>

#include <QTest>

#include "tests/views/trade/MoneyPagesHost.h"

namespace {

// Drives the trade password page through a panel logged in to the simulated broker. SetUp routes
// to the page; each test then fills the three fields, presses the button and reads back alerts,
// field texts, focus and the requests the broker recorded. Answers arrive through waitForAlerts,
// while the refocus after an alert needs the application clock moved on, so tests advance it by
// 0.1 before they check the focus.
class PasswordPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.start());
        host.getTradeProcess("", -1, 6107, 0, -1, "");
        // A page without a superview was never placed in the panel; failing here keeps the test
        // body from running.
        ASSERT_TRUE(page().superview() != nullptr);
    }
    ETradePasswordView& page() { return *host.password; }
    void fill(const std::string& oldPassword, const std::string& fresh, const std::string& confirm) {
        page().oldPasswordText().setStringValue(oldPassword);
        page().newPasswordText().setStringValue(fresh);
        page().newPasswordConfirmText().setStringValue(confirm);
    }
    std::string focused() {
        const QWidget* w = host.window->firstResponder();
        if (w == &page().oldPasswordText())
            return "old";
        if (w == &page().newPasswordText())
            return "new";
        if (w == &page().newPasswordConfirmText())
            return "confirm";
        if (w == &page().doneButton())
            return "button";
        return "other";
    }
    // Old, new and confirmation joined by bars, so "||" means all three are empty.
    std::string texts() {
        return page().oldPasswordText().stringValue() + "|" + page().newPasswordText().stringValue() + "|" +
               page().newPasswordConfirmText().stringValue();
    }
    // Locks the panel, tries the password and reads the result from the blocking flag.
    bool unlocks(const std::string& password) {
        host.hub->clientinfos()->setM_blocking(true);
        host.panel()->showlockscreen();
        LockScreen& lock = host.panel()->m_lockscreen();
        lock.passwordText().setStringValue(password);
        lock.doneButton().performClick();
        const bool unlocked = !host.hub->clientinfos()->m_blocking();
        if (!unlocked) {
            // A refused password leaves the panel locked, so the lock is lifted by hand and the
            // next step starts unlocked.
            host.hub->clientinfos()->setM_blocking(false);
            host.panel()->unlockscreen();
        }
        return unlocked;
    }

    MoneyPagesHost host;
};

struct CheckCase {
    const char* oldPassword;
    const char* fresh;
    const char* confirm;
    const char* alert;
    const char* after;  // the three fields after the alert and its refocus
    const char* focus;
};

TEST_F(PasswordPage, FiveChecksInTheirOrder) {
    // Each row fails exactly one check and passes those before it. A wrong old password empties
    // only its own field, while a mismatch such as 111111 against 111112 empties both new ones and
    // keeps the old.
    const CheckCase cases[] = {
        {"", "", "", "请输入当前交易密码", "||", "old"},
        {"", "111111", "111111", "请输入当前交易密码", "|111111|111111", "old"},
        {"654321", "111111", "111111", "当前交易密码输入错误,请重新输入!", "|111111|111111", "old"},
        {"123456", "", "", "请输入新交易密码", "123456||", "new"},
        {"123456", "111111", "", "请确认新交易密码", "123456|111111|", "confirm"},
        {"123456", "111111", "111112", "两次输入的交易密码不一致，请重新输入!", "123456||", "new"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.alert);
        host.alerts.clear();
        fill(c.oldPassword, c.fresh, c.confirm);
        page().doneButton().performClick();
        EXPECT_EQ(host.alertTexts(), std::vector<std::string>{c.alert});
        host.clock->advance(0.1);
        EXPECT_EQ(texts(), c.after);
        EXPECT_EQ(focused(), c.focus);
        EXPECT_FALSE(page().busy());
    }
    // Request 13 is the password change: no failed check may let one out.
    EXPECT_TRUE(host.requestsOf(13).empty());
}

TEST_F(PasswordPage, FieldsTakeSixDigitsAtMostAndReturnLeadsToTheSubmit) {
    // The letter is dropped and the digits after the sixth are ignored, leaving 123456.
    QTest::keyClicks(&page().oldPasswordText(), "12a3456789");
    EXPECT_EQ(page().oldPasswordText().stringValue(), "123456");
    EXPECT_EQ(focused(), "old");
    QTest::keyClick(&page().oldPasswordText(), Qt::Key_Return);
    EXPECT_EQ(focused(), "new");
    QTest::keyClick(&page().newPasswordText(), Qt::Key_Return);
    EXPECT_EQ(focused(), "confirm");
    QTest::keyClick(&page().newPasswordConfirmText(), Qt::Key_Return);
    EXPECT_EQ(focused(), "button");
    // Return in the last field also submits. The old password 123456 is right, so the first check
    // to fail is the empty new one. The focus is still on the button because the clock has not
    // moved.
    EXPECT_EQ(host.alertTexts(), std::vector<std::string>{"请输入新交易密码"});
}

TEST_F(PasswordPage, AnAcceptedChangeHoldsTheNewPasswordSealedAndTheLockScreenTakesIt) {
    fill("123456", "246801", "246801");
    page().doneButton().performClick();
    // Sent: the typed passwords have left the fields before any answer.
    EXPECT_TRUE(page().busy());
    EXPECT_EQ(texts(), "||");
    EXPECT_FALSE(page().oldPasswordText().isEnabled());
    ASSERT_TRUE(host.waitForAlerts(1));
    EXPECT_EQ(host.lastAlert(), "交易密码已经更改,请记住新交易密码!");
    const auto requests = host.requestsOf(13);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "FuncID"), "106");
    // F134 carries the old password and F136 the new one.
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "F134"), "123456");
    EXPECT_EQ(MoneyPagesHost::field(requests[0], "F136"), "246801");
    EXPECT_EQ(host.backOffice.account("880012").password, "246801");

    EXPECT_EQ(host.hub->tradeInput().GetJymmString(), "246801");
    const auto& sealed = host.hub->tradeInput().password();
    // The held bytes must not contain the password as plain text, though GetJymmString gives it
    // back.
    EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find("246801"), std::string::npos);
    host.clock->advance(0.1);
    EXPECT_FALSE(page().busy());
    EXPECT_TRUE(page().oldPasswordText().isEnabled());
    EXPECT_EQ(focused(), "old");

    // Later requests carry the new password, and the lock screen takes the new one only.
    EXPECT_FALSE(unlocks("123456"));
    EXPECT_TRUE(unlocks("246801"));
    // Emptied so that the wait for two alerts below counts the refusal first and the success
    // second.
    host.alerts.clear();
    fill("123456", "111111", "111111");
    page().doneButton().performClick();
    EXPECT_EQ(host.alertTexts(), std::vector<std::string>{"当前交易密码输入错误,请重新输入!"});
    fill("246801", "123456", "123456");
    page().doneButton().performClick();
    ASSERT_TRUE(host.waitForAlerts(2));
    EXPECT_EQ(host.lastAlert(), "交易密码已经更改,请记住新交易密码!");
    EXPECT_EQ(host.hub->tradeInput().GetJymmString(), "123456");
}

TEST_F(PasswordPage, ARefusalKeepsTheOldPasswordAndStillEmptiesTheFields) {
    // Only the password change is refused; the back office still answers everything else.
    host.listener.setResponder([&](const simbroker::TradeRequestRecord& r) {
        return r.reqIndex == 13 ? std::string("F|1005|新密码不合规则|") : host.backOffice.answer(r);
    });
    // Filled in and matching, these pass the page's own checks, so the refusal can only come from
    // the broker.
    fill("123456", "000000", "000000");
    page().doneButton().performClick();
    ASSERT_TRUE(host.waitForAlerts(1));
    EXPECT_EQ(host.lastAlert(), "错误信息:1005,新密码不合规则");
    EXPECT_EQ(texts(), "||");
    EXPECT_EQ(host.hub->tradeInput().GetJymmString(), "123456");
    host.clock->advance(0.1);
    EXPECT_FALSE(page().busy());
    EXPECT_EQ(focused(), "old");
    EXPECT_TRUE(unlocks("123456"));
}

}  // namespace
