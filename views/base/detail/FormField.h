#pragma once
// What the form's text fields share: the focus delegate, the focus report, the formatter under its
// form name and the form keys taken on the way down.

#include "views/base/customTextFieldFormatter.h"
#include "views/base/detail/FormKeyPresses.h"
#include "views/base/getFocusDelegate.h"

namespace views_base_detail {

template <typename Field>
class FormField : public Field {
public:
    using Field::Field;

    using Field::setFormatter;
    void setFormatter(const customTextFieldFormatter& formatter) { setFormatter(formatter.inputFormatter()); }

    // Not owned; the form outlives its fields.
    getFocusDelegate* focusDelegate = nullptr;

    void becameFirstResponder() override {
        presses_.reset();
        if (focusDelegate)
            focusDelegate->getFocus(this->tag());
    }
    bool keyDown(const ui::KeyEvent& event) override { return presses_.keyDown(event); }
    // Return or Enter went down in this field and has not come up yet.
    bool enterHeld() const { return presses_.enterHeld(); }

protected:
    FormKeyPresses presses_;
};

}  // namespace views_base_detail
