#pragma once
// The overlay over the whole trade panel while it is locked: asks for the trade password. The right
// password unlocks; the fifth wrong one in a row logs out of trading.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/TextField.h"
#include "views/base/AlertRefocus.h"
#include "views/base/AppClock.h"
#include "views/base/CustomSecureTextField.h"
#include "views/base/EUBase.h"
#include "views/base/getFocusDelegate.h"
#include "views/trade/detail/TimerSlot.h"

class TradeDelegate;

class LockScreen : public EUBase, public getFocusDelegate {
public:
    static constexpr const char* kTips = "交易界面已锁定，请输入交易密码解锁。";
    static constexpr const char* kTooManyText = "您输入密码的错误次数超过5次,请重新登录!";
    static constexpr const char* kExitQuestion = "你确定要退出交易系统吗？";
    // The tag of the password field, named by the refocus after a wrong entry.
    static constexpr int kPasswordTag = 1;

    // The hub and the clock must outlive the overlay.
    LockScreen(const ui::Rect& frame, EGetData& hub, AppClock& clock);
    ~LockScreen() override;

    void setFrame(const ui::Rect& frame) override;
    // The overlay is being shown: the focus goes into the password field.
    void onviewWillAppear();
    void doneButtonClick();
    void cancelButtonClick();
    void closeButtonClick();
    void handleResult(int result, int tag);
    void dealErrorFocus(int tag);
    // What did not go out while the panel was locked, one line each, in sight until the unlock: the
    // alert that told it may have gone unread.
    void tellNotSent(const std::string& text);
    void forgetNotSent();

    void getFocus(int) override {}
    void getEnter(int tag) override;
    void getEsc(int) override {}
    void getKeyUp(const ui::KeyEvent&) override {}

    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;

    TradeDelegate* tradeDelegate = nullptr;

    std::int32_t nerrornum() const { return nerrornum_; }
    ui::Label& tipsLabel() const { return *tipsLabel_; }
    ui::Label& notSentLabel() const { return *notSentLabel_; }
    CustomSecureTextField& passwordText() const { return *passwordText_; }
    ui::Button& doneButton() const { return *doneButton_; }
    ui::Button& cancelButton() const { return *cancelButton_; }
    ui::Button& closeButton() const { return *closeButton_; }

    // The text of the alert after the n-th wrong entry (1 to 4).
    static std::string attemptsLeftText(int attemptsLeft);

protected:
    // Tab and Shift+Tab go round the overlay's own controls: the panel's buttons behind it are out
    // of reach while it is up.
    bool focusNextPrevChild(bool next) override;
    // Whenever the overlay comes into sight (the panel hidden and shown again while locked), the
    // password field takes the focus.
    void showEvent(QShowEvent* event) override;

private:
    void layout(const ui::Rect& frame);

    EGetData& hub_;
    ui::Label* tipsLabel_;
    ui::Label* notSentLabel_;
    std::vector<std::string> notSent_;
    CustomSecureTextField* passwordText_;
    ui::Button* doneButton_;
    ui::Button* cancelButton_;
    ui::Button* closeButton_;
    std::int32_t nerrornum_ = 0;
    views_trade_detail::TimerSlot refocus_;
    views_trade_detail::TimerSlot logout_;
};
