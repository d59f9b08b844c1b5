/*
 * Compares a typed password with the one held in the hub's trade input and turns the outcome into
 * an unlock, a retry or a logout. The button and Return in the field both end in doneButtonClick,
 * which clears the blocking flag and tells the delegate on a match. A mismatch raises the error
 * count and shows a notice, whose result handleResult routes by tag. Unlocking, minimising and
 * logging out are carried out by tradeDelegate, so without one those steps are skipped.
 */
#include "views/trade/LockScreen.h"

#include <algorithm>

#include "platform/ui/Alert.h"
#include "platform/ui/Window.h"
#include "quote/EGetData.h"
#include "trade/InputSave.h"
#include "views/base/TradeDelegate.h"
#include "views/trade/detail/PageHub.h"
#include "views/trade/detail/SameSecret.h"

using views_trade_detail::sameSecret;

LockScreen::LockScreen(const ui::Rect& frame, EGetData& hub, AppClock& clock)
    : EUBase(frame, hub), hub_(hub), refocus_(clock), logout_(clock) {
    // The controls are made with empty frames; layout at the end of the constructor places them,
    // so all of them must exist by then.
    tipsLabel_ = new ui::Label(ui::Rect{}, kTips);
    tipsLabel_->setFontSize(16);
    tipsLabel_->setTextColor(ui::Color::black());
    tipsLabel_->setAlignment(ui::Alignment::Center);
    addSubview(tipsLabel_);

    notSentLabel_ = new ui::Label(ui::Rect{});
    notSentLabel_->setFontSize(14);
    notSentLabel_->setTextColor(ui::Color::red());
    notSentLabel_->setAlignment(ui::Alignment::Center);
    addSubview(notSentLabel_);

    passwordText_ = new CustomSecureTextField(ui::Rect{});
    passwordText_->setTag(kPasswordTag);
    passwordText_->setEditable(true);
    passwordText_->setBordered(true);
    passwordText_->setBackgroundColor(ui::Color::white());
    passwordText_->setTextColor(ui::Color::black());
    passwordText_->focusDelegate = this;
    addSubview(passwordText_);

    doneButton_ = new ui::Button(ui::Rect{}, "确定");
    doneButton_->setAction([this](ui::Button&) { doneButtonClick(); });
    cancelButton_ = new ui::Button(ui::Rect{}, "取消");
    cancelButton_->setAction([this](ui::Button&) { cancelButtonClick(); });
    closeButton_ = new ui::Button(ui::Rect{}, "退出");
    closeButton_->setAction([this](ui::Button&) { closeButtonClick(); });
    for (ui::Button* button : {doneButton_, cancelButton_, closeButton_}) {
        addSubview(button);
    }
    // Called directly because the override of setFrame does not run while the base class is being
    // constructed.
    layout(frame);
}

// The field is a subview and outlives this part of the object for a moment, so it must not call
// back into it.
LockScreen::~LockScreen() {
    passwordText_->focusDelegate = nullptr;
}

void LockScreen::setFrame(const ui::Rect& frame) {
    EUBase::setFrame(frame);
    layout(frame);
}

// Places everything from the tips line at 0.6 of the height. With h = 500 the tips are at 300, the
// field at 270, the buttons at 230 and one unsent line at 198. The three buttons, 60 wide with
// gaps of 10, span exactly the 200 of the field.
void LockScreen::layout(const ui::Rect& frame) {
    const double w = frame.width;
    const double h = frame.height;
    const double tipsY = 0.6 * h;
    ui::setWidgetFrame(*tipsLabel_, {0, tipsY, w, 30});
    const double y = tipsY - 30;
    ui::setWidgetFrame(*passwordText_, {w / 2 - 100, y, 200, 30});
    ui::setWidgetFrame(*doneButton_, {w / 2 - 100, y - 40, 60, 30});
    ui::setWidgetFrame(*cancelButton_, {w / 2 - 30, y - 40, 60, 30});
    ui::setWidgetFrame(*closeButton_, {w / 2 + 40, y - 40, 60, 30});
    // At least one line is reserved, even with nothing to tell. The far edge stays at y - 50, so
    // more lines extend the label away from the buttons.
    const double lines = static_cast<double>(std::max<std::size_t>(notSent_.size(), 1));
    ui::setWidgetFrame(*notSentLabel_, {0, y - 50 - 22 * lines, w, 22 * lines});
}

// A text already listed is dropped, so repeating the same message does not lengthen the label.
void LockScreen::tellNotSent(const std::string& text) {
    if (std::find(notSent_.begin(), notSent_.end(), text) != notSent_.end()) {
        return;
    }
    notSent_.push_back(text);
    std::string lines;
    for (const std::string& line : notSent_) {
        lines += (lines.empty() ? "" : "\n") + line;
    }
    notSentLabel_->setStringValue(lines);
    layout(frame());
}

void LockScreen::forgetNotSent() {
    notSent_.clear();
    notSentLabel_->setStringValue("");
    layout(frame());
}

void LockScreen::onviewWillAppear() {
    if (ui::Window* window = hostWindow()) {
        window->makeFirstResponder(passwordText_);
    }
}

void LockScreen::showEvent(QShowEvent* event) {
    EUBase::showEvent(event);
    onviewWillAppear();
}

bool LockScreen::focusNextPrevChild(bool next) {
    QWidget* const start = window()->focusWidget();
    // With the focus nowhere or outside the overlay there is no place to go on from, so the round
    // starts at the password field.
    if (start == nullptr || !isAncestorOf(start)) {
        passwordText_->setFocus(Qt::TabFocusReason);
        return true;
    }
    QWidget* candidate = start;
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (isAncestorOf(candidate) && candidate->isVisibleTo(this) && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate != start);
    // True even when nothing could take the focus: false would tell Qt that no widget was found
    // and let the focus search go on outside.
    return true;
}

void LockScreen::getEnter(int) {
    // A Return into the empty field is a key meant for something else (a second Return on a notice
    // already closed): it stays in the field and is no attempt.
    if (passwordText_->stringValue().empty()) {
        hub_.jyhasoper();
        return;
    }
    if (ui::Window* window = hostWindow()) {
        window->makeFirstResponder(doneButton_);
    }
    doneButtonClick();
}

std::string LockScreen::attemptsLeftText(int attemptsLeft) {
    return "密码输入错误,请重新输入(您还有" + std::to_string(attemptsLeft) + "次尝试机会)!";
}

void LockScreen::doneButtonClick() {
    // Every attempt counts as activity: the automatic lock counts again from here.
    hub_.jyhasoper();
    std::string typed = passwordText_->stringValue();
    std::string expected = hub_.tradeInput().GetJymmString();
    const bool right = sameSecret(typed, expected);
    // Both plain copies are wiped before any branch, so neither is still held while a notice is
    // open.
    secureWipe(typed);
    secureWipe(expected);
    // Nothing typed stays in the field, right or wrong.
    passwordText_->setStringValue("");
    if (right) {
        nerrornum_ = 0;
        if (hub_.clientinfos()) {
            hub_.clientinfos()->setM_blocking(false);
        }
        if (tradeDelegate != nullptr) {
            tradeDelegate->unlockButtonClick();
        }
        return;
    }
    const int before = nerrornum_;
    nerrornum_ = before + 1;
    // Four earlier errors make this the fifth, which resets the count and leads to the logout
    // through tag 0.
    if (before > 3) {
        nerrornum_ = 0;
        handleResult(tradepage::notice(hub_, kTooManyText), 0);
        return;
    }
    // The first wrong entry has before = 0 and leaves 4 attempts; the fourth has before = 3 and
    // leaves 1.
    handleResult(tradepage::notice(hub_, attemptsLeftText(4 - before)), kPasswordTag);
}

// Only the default button's result acts. Tag 0 means logging out, both after too many errors and
// after the confirmed exit question; the password tag brings the focus back to the field.
void LockScreen::handleResult(int result, int tag) {
    if (result != ui::AlertDefault) {
        return;
    }
    if (tag == 0) {
        nerrornum_ = 0;
        // From the run loop: logging out discards the panel with this overlay.
        logout_.schedule(0, [this] {
            if (tradeDelegate != nullptr) {
                tradeDelegate->closeButtonClick();
            }
        });
        return;
    }
    refocus_.schedule(kRefocusAfterAlert, [this, tag] { dealErrorFocus(tag); });
}

void LockScreen::dealErrorFocus(int tag) {
    if (tag == kPasswordTag) {
        if (ui::Window* window = hostWindow()) {
            window->makeFirstResponder(passwordText_);
        }
    }
}

void LockScreen::cancelButtonClick() {
    if (tradeDelegate != nullptr) {
        tradeDelegate->minButtonClick();
    }
}

void LockScreen::closeButtonClick() {
    // Shares the logout path of the fifth error; any answer but the default one leaves the panel
    // locked and the error count as it was.
    handleResult(tradepage::alert(hub_, ui::Alert::confirmation(kExitQuestion)), 0);
}

void LockScreen::draw(ui::Canvas& canvas, const ui::Rect& dirty) {
    canvas.setFillColor(ui::Color::calibrated(210.0 / 255, 210.0 / 255, 210.0 / 255, 1));
    canvas.fillRect(dirty);
    canvas.setAntialias(false);
    canvas.setStrokeColor(ui::Color::lightGray());
    canvas.setLineWidth(2);
    // Centred on 1 with a width of 2, the line covers 0 to 2 exactly, and without antialiasing its
    // edges stay sharp.
    canvas.strokeLine({0, 1}, {dirty.width, 1});
    canvas.setAntialias(true);
}
