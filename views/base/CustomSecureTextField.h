#pragma once
// A form's password field: reports focus and Return or keypad Enter (once, when the key comes up)
// with its tag. Esc and every other key-up are swallowed without a report.

#include "platform/ui/TextField.h"
#include "views/base/customTextFieldFormatter.h"
#include "views/base/detail/FormKeyPresses.h"
#include "views/base/getFocusDelegate.h"

class CustomSecureTextField : public ui::SecureTextField {
public:
    explicit CustomSecureTextField(const ui::Rect& frame) : SecureTextField(frame) {}

    using SecureTextField::setFormatter;
    void setFormatter(const customTextFieldFormatter& formatter) { setFormatter(formatter.inputFormatter()); }

    // Not owned; the form outlives its fields.
    getFocusDelegate* focusDelegate = nullptr;

    void becameFirstResponder() override;
    bool keyDown(const ui::KeyEvent& event) override { return presses_.keyDown(event); }
    void keyUp(const ui::KeyEvent& event) override;

private:
    views_base_detail::FormKeyPresses presses_;
};
