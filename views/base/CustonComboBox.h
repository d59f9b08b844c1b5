#pragma once
// A form's combo box: reports focus, and Return or keypad Enter when the key goes DOWN in the box
// (the text fields report on the way up). No other key-down is handled by the box itself.

#include "platform/ui/ComboBox.h"
#include "views/base/customTextFieldFormatter.h"
#include "views/base/getFocusDelegate.h"

class CustonComboBox : public ui::ComboBox {
public:
    CustonComboBox(const ui::Rect& frame, bool editable) : ComboBox(frame, editable) {}

    using ComboBox::setFormatter;
    void setFormatter(const customTextFieldFormatter& formatter) { setFormatter(formatter.inputFormatter()); }

    // Not owned; the form outlives its fields.
    getFocusDelegate* focusDelegate = nullptr;

    void becameFirstResponder() override;
    bool keyDown(const ui::KeyEvent& event) override;
};
