#pragma once
// The form keys (Return, keypad Enter, Esc) of one field, reported on release only when the press
// reached the same field: a Return pressed in one control whose report moves the focus on must not
// be reported again by the next field when the key comes up there. Auto-repeats report nothing.

#include "platform/ui/Events.h"

namespace views_base_detail {

class FormKeyPresses {
public:
    static bool isFormKey(int keyCode) {
        return keyCode == ui::key::Return || keyCode == ui::key::KeypadEnter || keyCode == ui::key::Escape;
    }
    static bool isEnter(int keyCode) { return keyCode == ui::key::Return || keyCode == ui::key::KeypadEnter; }

    // True when the field takes the key-down (form keys never reach the standard editing).
    bool keyDown(const ui::KeyEvent& event) {
        if (!isFormKey(event.keyCode))
            return false;
        if (!event.isRepeat)
            pressed_ = event.keyCode;
        return true;
    }
    // Return or Enter went down here and has not come up yet.
    bool enterHeld() const { return isEnter(pressed_); }
    // The form key released after its press reached this field, else ui::key::Unknown.
    int keyUp(const ui::KeyEvent& event) {
        if (event.isRepeat || event.keyCode != pressed_)
            return ui::key::Unknown;
        pressed_ = ui::key::Unknown;
        return event.keyCode;
    }
    void reset() { pressed_ = ui::key::Unknown; }

private:
    int pressed_ = ui::key::Unknown;
};

}  // namespace views_base_detail
