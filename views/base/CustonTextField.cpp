/*
 * Turns key releases into Enter or Esc reports.
 */
#include "views/base/CustonTextField.h"

void CustonTextField::keyUp(const ui::KeyEvent& event) {
    // Comes before the delegate check, so presses_ sees each release regardless.
    const int released = presses_.keyUp(event);
    if (!focusDelegate)
        return;
    if (views_base_detail::FormKeyPresses::isEnter(released))
        focusDelegate->getEnter(tag());
    else if (released == ui::key::Escape)
        focusDelegate->getEsc(tag());
}
