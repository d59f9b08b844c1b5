/*
 * Forwards key releases and recolours text as the selection moves.
 */
#include "views/base/CustonTextView.h"

void CustonTextView::keyUp(const ui::KeyEvent& event) {
    if (!event.isRepeat && focusDelegate)
        focusDelegate->getKeyUp(event);
}

void CustonTextView::selectionChanged(ui::TextRange old, ui::TextRange now) {
    // The old range is restored first, so blue wins where the two overlap.
    if (old.length > 0) {
        removeTemporaryColor(old);
        addTemporaryColor(old, normalTextColor());
    }
    if (now.length > 0) {
        removeTemporaryColor(now);
        addTemporaryColor(now, ui::Color::blue());
    }
}
