#pragma once
// The trade page on which the customer changes the trade password: three secure fields of at most
// six digits, the local checks, and the change sent to the trade server. Once the server accepts it,
// the new password is the one held for the login (every later request body, the lock screen).
// Whatever the outcome, the typed passwords leave the fields as soon as the request is sent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "trade/TradePageLink.h"
#include "views/base/AlertRefocus.h"
#include "views/base/AppClock.h"
#include "views/base/CustomSecureTextField.h"
#include "views/base/getFocusDelegate.h"
#include "views/trade/TradePage.h"
#include "views/trade/detail/TimerSlot.h"

class EGetData;

class ETradePasswordView : public TradePage, public getFocusDelegate {
public:
    static constexpr int kMaxLength = 6;
    static constexpr std::int16_t kChangeRequest = 13;
    // The fields' tags, and the focus tags of the reply alerts.
    enum Tag : int { kOldTag = 1, kNewTag = 2, kConfirmTag = 3, kChangedTag = 4, kRefusedTag = 5 };
    // The change went out and no answer came back, or none that could be read.
    static constexpr const char* kUnknownResultText =
        "交易密码更改请求已发出,但未收到应答,结果未知,原交易密码可能仍然有效,如重新登录时原交易密码无效,"
        "请使用新交易密码!";
    // The change went out and the session ended before its answer.
    static constexpr const char* kSentAtSessionEndText =
        "交易已退出,修改密码已发出,结果未知,交易密码可能已经更改,如重新登录时原交易密码无效,"
        "请使用新交易密码!";

    // The hub and the clock must outlive the page.
    ETradePasswordView(const ui::Rect& frame, EGetData& hub, AppClock& clock);
    ~ETradePasswordView() override;

    void setFrame(const ui::Rect& frame) override;
    void onviewWillAppear() override;
    void cleanscreen() override;
    bool IsCanQueryOther() override { return !m_bbusy_; }
    void startanimate();
    void stopanimate();

    void doneButtonClick();
    void handleResult(int result, int tag);
    void dealErrorFocus(int tag);

    void getFocus(int) override {}
    void getEnter(int tag) override;
    void getEsc(int) override {}
    void getKeyUp(const ui::KeyEvent&) override {}

    void draw(ui::Canvas&, const ui::Rect&) override {}

    bool busy() const { return m_bbusy_; }
    ui::Label& showTipsLabel() const { return *showTipsLabel_; }
    CustomSecureTextField& oldPasswordText() const { return *oldPasswordText_; }
    CustomSecureTextField& newPasswordText() const { return *newPasswordText_; }
    CustomSecureTextField& newPasswordConfirmText() const { return *newPasswordConfirmText_; }
    ui::Button& doneButton() const { return *doneButton_; }

private:
    void dealOutLook();
    void doXGMM();
    void doXGMM1();
    void onChangeReply(const TradeAnswer& answer);
    void showReplyAlert(const std::string& text, int tag);
    void focus(QWidget* widget);
    void emptyFields();
    void forgetPending();

    EGetData& hub_;
    ui::Rect viewRect_;
    ui::Label* showTipsLabel_;
    ui::Label* oldPasswordLabel_;
    ui::Label* newPasswordLabel_;
    ui::Label* newPasswordConfirmLabel_;
    CustomSecureTextField* oldPasswordText_;
    CustomSecureTextField* newPasswordText_;
    CustomSecureTextField* newPasswordConfirmText_;
    ui::Button* doneButton_;
    bool m_bbusy_ = false;
    // The new password while its change is on its way, sealed as the login's is.
    std::vector<std::uint8_t> pendingSealed_;
    views_trade_detail::TimerSlot replyAlert_;
    views_trade_detail::TimerSlot refocus_;
    // Last: ends first, so that no answer reaches a page that is going.
    std::optional<TradePageLink> link_;
};
