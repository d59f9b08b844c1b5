#pragma once
// A form's password field: reports focus and Return or keypad Enter (once, when the key comes up)
// with its tag. Esc and every other key-up are swallowed without a report.

#include "platform/ui/TextField.h"
#include "views/base/detail/FormField.h"

class CustomSecureTextField : public views_base_detail::FormField<ui::SecureTextField> {
public:
    using FormField::FormField;

    void keyUp(const ui::KeyEvent& event) override;
};
