#pragma once
// A form's text field: reports focus, Return or keypad Enter, and Esc to the form with its tag, each
// key once, when it comes up. No key-up goes on to the superview.

#include "platform/ui/TextField.h"
#include "views/base/detail/FormField.h"

class CustonTextField : public views_base_detail::FormField<ui::TextField> {
public:
    using FormField::FormField;

    void keyUp(const ui::KeyEvent& event) override;
};
