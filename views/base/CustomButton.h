#pragma once
// The forms' push button: a standard button in behaviour and looks, named so that a form can hold
// it beside the other controls of its family.

#include "platform/ui/Controls.h"

class CustomButton : public ui::Button {
public:
    using ui::Button::Button;
};
