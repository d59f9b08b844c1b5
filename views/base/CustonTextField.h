#pragma once
// A form's text field: reports focus, Return or keypad Enter, and Esc to the form with its tag, each
// key once, when it comes up. No key-up goes on to the superview.

#include "platform/ui/TextField.h"
#include "views/base/customTextFieldFormatter.h"
#include "views/base/detail/FormKeyPresses.h"
#include "views/base/getFocusDelegate.h"

class CustonTextField : public ui::TextField {
public:
    explicit CustonTextField(const ui::Rect& frame, const std::string& text = {}) : TextField(frame, text) {}

    using TextField::setFormatter;
    void setFormatter(const customTextFieldFormatter& formatter) { setFormatter(formatter.inputFormatter()); }

    // Not owned; the form outlives its fields.
    getFocusDelegate* focusDelegate = nullptr;

    void becameFirstResponder() override;
    bool keyDown(const ui::KeyEvent& event) override { return presses_.keyDown(event); }
    void keyUp(const ui::KeyEvent& event) override;

private:
    views_base_detail::FormKeyPresses presses_;
};
