/*
 * Lets presses_ see each release, delegate or not, then reports only Enter.
 */
#include "views/base/CustomSecureTextField.h"

void CustomSecureTextField::keyUp(const ui::KeyEvent& event) {
    if (views_base_detail::FormKeyPresses::isEnter(presses_.keyUp(event)) && focusDelegate)
        focusDelegate->getEnter(tag());
}
