#pragma once
// Objects that Qt may still be using once our callback returns (the menu whose item was chosen, the
// item's action, a button that was clicked) must not be destroyed inside that callback. The kit marks
// the callbacks it runs from Qt's event delivery; what is released during one goes on the next turn
// of the run loop instead.

#include <QObject>

namespace ui::detail {

// Marks a callback that Qt's event delivery is running.
class CallbackScope {
public:
    CallbackScope();
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

    static bool active();
};

// Destroys the object now, or on the next turn of the run loop when a callback is running (its
// children go with it; an object destroyed by its parent in between is not destroyed twice).
void destroyOutsideCallbacks(QObject* object);

}  // namespace ui::detail
