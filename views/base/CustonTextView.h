#pragma once
// A text view that reports every key release to its form and shows its selection in blue; text that
// loses the selection goes back to dark yellow, the normal colour of the long texts it shows. The text
// itself is never changed.

#include "platform/ui/TextView.h"
#include "views/base/getFocusDelegate.h"

class CustonTextView : public ui::TextView {
public:
    explicit CustonTextView(const ui::Rect& frame) : TextView(frame) {}

    // Not owned; the form outlives its fields.
    getFocusDelegate* focusDelegate = nullptr;

    static ui::Color normalTextColor() { return ui::Color::calibrated(192 / 255.0, 192 / 255.0, 0); }

    void keyUp(const ui::KeyEvent& event) override;
    void selectionChanged(ui::TextRange old, ui::TextRange now) override;
};
