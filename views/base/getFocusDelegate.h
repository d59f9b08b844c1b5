#pragma once
// What the shared form fields report to their form, each with the control's own tag, so that a form
// can move the focus from field to field or submit without a subclass for each field.

#include "platform/ui/Events.h"

class getFocusDelegate {
public:
    virtual ~getFocusDelegate() = default;
    // The control has just become the first responder.
    virtual void getFocus(int tag) = 0;
    // Return or the keypad Enter key was pressed in the control.
    virtual void getEnter(int tag) = 0;
    // Esc was pressed in the control.
    virtual void getEsc(int tag) = 0;
    // A key was released in a text view.
    virtual void getKeyUp(const ui::KeyEvent& event) = 0;
};
