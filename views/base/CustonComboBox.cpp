#include "views/base/CustonComboBox.h"

#include "views/base/detail/FormKeyPresses.h"

void CustonComboBox::becameFirstResponder() {
    if (focusDelegate)
        focusDelegate->getFocus(tag());
}

bool CustonComboBox::keyDown(const ui::KeyEvent& event) {
    if (!views_base_detail::FormKeyPresses::isEnter(event.keyCode))
        return false;
    // A held key reports once, at its first press.
    if (!event.isRepeat && focusDelegate)
        focusDelegate->getEnter(tag());
    return true;
}
