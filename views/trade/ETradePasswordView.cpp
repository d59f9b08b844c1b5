/*
 * Runs a trade password change from typed input to the told outcome. The button, or Enter in the
 * confirmation field, leads through doneButtonClick to doXGMM, which checks locally, and then
 * doXGMM1, which sends. The answer comes back to onChangeReply, and the alerts end in handleResult
 * and dealErrorFocus, which put the cursor back. m_bbusy_ spans the time from sending until the
 * outcome is dealt with and blocks a second submission. pendingSealed_ carries the new password
 * across that wait, and replaces the held one only on success.
 */
#include "views/trade/ETradePasswordView.h"

#include "platform/ui/Alert.h"
#include "platform/ui/Window.h"
#include "quote/EGetData.h"
#include "trade/InputSave.h"
#include "views/trade/detail/PageHub.h"
#include "views/trade/detail/SameSecret.h"

namespace {

ui::Label* makeLabel(const std::string& text, const ui::Color& color) {
    auto* label = new ui::Label(ui::Rect{}, text);
    label->setFontSize(14);
    label->setTextColor(color);
    return label;
}

CustomSecureTextField* makeField(int tag, getFocusDelegate* delegate) {
    auto* field = new CustomSecureTextField(ui::Rect{});
    // The tag comes back in getEnter, which uses it to tell the fields apart.
    field->setTag(tag);
    field->setEditable(true);
    field->setBordered(true);
    field->setBackgroundColor(ui::Color::white());
    field->setTextColor(ui::Color::black());
    field->setFormatter(customTextFieldFormatter{.maxLength = ETradePasswordView::kMaxLength});
    field->focusDelegate = delegate;
    return field;
}

}  // namespace

ETradePasswordView::ETradePasswordView(const ui::Rect& frame, EGetData& hub, AppClock& clock)
    : TradePage(frame, hub), hub_(hub), viewRect_(frame), replyAlert_(clock), refocus_(clock) {
    tradepage::openLink(link_, hub);
    showTipsLabel_ = makeLabel(
        "您最多可以设置" + std::to_string(kMaxLength) + "位新密码,建议使用6位新密码，只允许输入0－9",
        ui::Color::red());
    oldPasswordLabel_ = makeLabel("当前交易密码:", ui::Color::black());
    newPasswordLabel_ = makeLabel("新交易密码:", ui::Color::black());
    newPasswordConfirmLabel_ = makeLabel("确认新交易密码:", ui::Color::black());
    oldPasswordText_ = makeField(kOldTag, this);
    newPasswordText_ = makeField(kNewTag, this);
    newPasswordConfirmText_ = makeField(kConfirmTag, this);
    doneButton_ = new ui::Button(ui::Rect{}, "确定更改");
    doneButton_->setAction([this](ui::Button&) { doneButtonClick(); });
    for (QWidget* w : std::initializer_list<QWidget*>{
             showTipsLabel_, oldPasswordLabel_, newPasswordLabel_, newPasswordConfirmLabel_, oldPasswordText_,
             newPasswordText_, newPasswordConfirmText_, doneButton_}) {
        addSubview(w);
    }
    // Key-view order: current, new, confirmation.
    oldPasswordText_->setNextKeyView(newPasswordText_);
    newPasswordText_->setNextKeyView(newPasswordConfirmText_);
    // Must come after the controls are made: the layout dereferences the label, field and button
    // pointers.
    dealOutLook();
}

// The fields hold a raw pointer to this page as their delegate, so it is cut first and clearing
// them cannot call back into a page being destroyed.
ETradePasswordView::~ETradePasswordView() {
    for (CustomSecureTextField* field : {oldPasswordText_, newPasswordText_, newPasswordConfirmText_}) {
        field->focusDelegate = nullptr;
    }
    emptyFields();
    forgetPending();
}

void ETradePasswordView::setFrame(const ui::Rect& frame) {
    TradePage::setFrame(frame);
    // dealOutLook measures from viewRect_, so the new frame is stored before the layout runs.
    viewRect_ = frame;
    dealOutLook();
}

// Positions are offsets from the view's height. With a height of 400 the tip sits at y 360, the
// three rows at 310, 275 and 240, and the button at 190.
void ETradePasswordView::dealOutLook() {
    const double h = viewRect_.height;
    ui::setWidgetFrame(*showTipsLabel_, {30, h - 40, 500, 25});
    const std::pair<ui::Label*, CustomSecureTextField*> rows[] = {
        {oldPasswordLabel_, oldPasswordText_},
        {newPasswordLabel_, newPasswordText_},
        {newPasswordConfirmLabel_, newPasswordConfirmText_},
    };
    double y = h - 90;
    for (const auto& [label, field] : rows) {
        ui::setWidgetFrame(*label, {30, y, 120, 25});
        ui::setWidgetFrame(*field, {150, y, 120, 25});
        y -= 35;
    }
    ui::setWidgetFrame(*doneButton_, {150, h - 210, 120, 25});
}

// Without a host window the request is dropped, so callers need not check whether the page is on
// screen.
void ETradePasswordView::focus(QWidget* widget) {
    if (ui::Window* window = hostWindow()) {
        window->makeFirstResponder(widget);
    }
}

void ETradePasswordView::emptyFields() {
    for (CustomSecureTextField* field : {oldPasswordText_, newPasswordText_, newPasswordConfirmText_}) {
        field->setStringValue("");
    }
}

void ETradePasswordView::forgetPending() {
    // Wiped before clear(), which only sets the size to zero and would leave the sealed bytes in
    // the buffer.
    secureWipe(pendingSealed_.data(), pendingSealed_.size());
    pendingSealed_.clear();
}

void ETradePasswordView::onviewWillAppear() {
    emptyFields();
    focus(oldPasswordText_);
}

// Clears only what is typed. A change under way keeps pendingSealed_ and the busy flag, so its
// answer can still be applied.
void ETradePasswordView::cleanscreen() {
    emptyFields();
}

// Only the fields are disabled. The button still reacts, and doneButtonClick turns the click away
// by checking m_bbusy_.
void ETradePasswordView::startanimate() {
    m_bbusy_ = true;
    for (CustomSecureTextField* field : {oldPasswordText_, newPasswordText_, newPasswordConfirmText_}) {
        field->setEnabled(false);
    }
}

void ETradePasswordView::stopanimate() {
    // One outcome can get here twice, first from the alert's callback and then from
    // dealErrorFocus; the second call does nothing.
    if (!m_bbusy_) {
        return;
    }
    m_bbusy_ = false;
    for (CustomSecureTextField* field : {oldPasswordText_, newPasswordText_, newPasswordConfirmText_}) {
        field->setEnabled(true);
    }
}

void ETradePasswordView::getEnter(int tag) {
    switch (tag) {
        case kOldTag:
            focus(newPasswordText_);
            break;
        case kNewTag:
            focus(newPasswordConfirmText_);
            break;
        case kConfirmTag:
            focus(doneButton_);
            doneButtonClick();
            break;
        default:
            break;
    }
}

void ETradePasswordView::doneButtonClick() {
    // Stamped before the busy check, so a click counts as activity even when it submits nothing.
    tradepage::stampTradeActivity(hub_);
    if (!m_bbusy_) {
        doXGMM();
    }
}

// The checks run in field order and stop at the first failure, so one notice is shown per attempt.
// The current password is compared with the one held locally, and a wrong one never reaches the
// server.
void ETradePasswordView::doXGMM() {
    const auto fail = [this](const char* text, int tag) { handleResult(tradepage::notice(hub_, text), tag); };
    std::string typed = oldPasswordText_->stringValue();
    std::string held = hub_.tradeInput().GetJymmString();
    const bool empty = typed.empty();
    const bool right = views_trade_detail::sameSecret(typed, held);
    // Both plain copies are wiped before any branch, so they are gone while a notice is shown;
    // only the two booleans are needed from here.
    secureWipe(typed);
    secureWipe(held);
    if (empty) {
        fail("请输入当前交易密码", 0);
        return;
    }
    if (!right) {
        const int answer = tradepage::notice(hub_, "当前交易密码输入错误,请重新输入!");
        // The wrong entry is cleared whatever the notice returned; only the refocus depends on
        // that answer.
        oldPasswordText_->setStringValue("");
        handleResult(answer, 0);
        return;
    }
    if (newPasswordText_->text().isEmpty()) {
        fail("请输入新交易密码", 1);
        return;
    }
    if (newPasswordConfirmText_->text().isEmpty()) {
        fail("请确认新交易密码", 2);
        return;
    }
    if (newPasswordText_->text() != newPasswordConfirmText_->text()) {
        fail("两次输入的交易密码不一致，请重新输入!", 3);
        return;
    }
    doXGMM1();
}

void ETradePasswordView::doXGMM1() {
    startanimate();
    std::string oldPassword = oldPasswordText_->stringValue();
    std::string newPassword = newPasswordText_->stringValue();
    // The new password waits for the server's answer only in its sealed form.
    {
        // Sealing happens in a scratch object, so the password held by the hub stays unchanged
        // until the server accepts the new one.
        InputSave scratch;
        forgetPending();
        if (scratch.EncryptJymm(newPassword)) {
            pendingSealed_ = scratch.password();
        }
    }
    // The typed passwords leave the screen now, whatever the answer will be.
    emptyFields();
    if (link_) {
        link_->sendPasswordChange(kChangeRequest, oldPassword, newPassword,
                                  [this](const TradeAnswer& answer) { onChangeReply(answer); });
    } else {
        // With no link, a locally made failure takes the same path as a real answer, so
        // pendingSealed_ and the busy state are cleaned up in one place.
        onChangeReply(
            {TradeReplyFailure::NotConnected, ParseRecv::localFailure("R", "-102", "交易连接不可用", true)});
    }
    secureWipe(oldPassword);
    secureWipe(newPassword);
}

// The order of the branches matters: success, session ended, outcome unknown, not sent, silent
// failure, then a refusal with its error text. Branches that end in showReplyAlert stay busy until
// the alert is answered; the others must call stopanimate themselves, or the fields would remain
// disabled.
void ETradePasswordView::onChangeReply(const TradeAnswer& answer) {
    const ParseRecv& reply = answer.reply;
    tradepage::keepSession(hub_, answer);
    if (answer.answered() && reply.bsucflag) {
        if (!pendingSealed_.empty()) {
            hub_.tradeInput().setjyPassword(pendingSealed_.data(), pendingSealed_.size());
        }
        forgetPending();
        emptyFields();
        showReplyAlert("交易密码已经更改,请记住新交易密码!", kChangedTag);
        return;
    }
    forgetPending();
    if (tradepage::tellSentAtSessionEnd(hub_, answer, kSentAtSessionEndText)) {
        stopanimate();
        return;
    }
    if (answer.outcomeUnknown()) {
        // The server may have taken the new password: the one held stays the old one, which the
        // customer is told may still be the valid one.
        showReplyAlert(kUnknownResultText, kRefusedTag);
        return;
    }
    // Refused before it left (or for its session): the user hears that the change was not sent.
    if (tradepage::tellNotSent(hub_, answer, "修改密码")) {
        stopanimate();
        return;
    }
    if (!reply.btipflag) {
        // The connection's own reconnect and offline answers are not shown; the page is usable again.
        stopanimate();
        return;
    }
    showReplyAlert(errorInfoText(reply.psErrorNum, reply.psErrorData), kRefusedTag);
}

void ETradePasswordView::showReplyAlert(const std::string& text, int tag) {
    // From the run loop, not from inside the reply's delivery.
    replyAlert_.schedule(0, [this, text, tag] {
        tradepage::tellOutcome(hub_, *this, text, [this, tag](int result) {
            // The reply has been told: the page takes input again, whenever it was answered.
            stopanimate();
            handleResult(result, tag);
        });
    });
}

// Shared by the local checks and the reply alerts. Any result other than the default button leaves
// the focus alone.
void ETradePasswordView::handleResult(int result, int tag) {
    if (result != ui::AlertDefault) {
        return;
    }
    refocus_.schedule(kRefocusAfterAlert, [this, tag] { dealErrorFocus(tag); });
}

// These numbers are not the field tags: 1 here means the new password field, while kOldTag is also
// 1. Values 0 to 3 come from doXGMM, 4 and 5 are kChangedTag and kRefusedTag. For example, 123456
// confirmed as 123457 gives 3: both new entries are cleared and the current password stays typed.
void ETradePasswordView::dealErrorFocus(int tag) {
    switch (tag) {
        case 0:
            focus(oldPasswordText_);
            break;
        case 1:
            focus(newPasswordText_);
            break;
        case 2:
            focus(newPasswordConfirmText_);
            break;
        case 3:
            newPasswordText_->setStringValue("");
            newPasswordConfirmText_->setStringValue("");
            focus(newPasswordText_);
            break;
        case 4:
            emptyFields();
            stopanimate();
            focus(oldPasswordText_);
            break;
        case 5:
            // The fields need no clearing here, since doXGMM1 emptied them when the request was
            // sent.
            stopanimate();
            focus(oldPasswordText_);
            break;
        default:
            break;
    }
}
