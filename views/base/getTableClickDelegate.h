#pragma once
// Hears the clicks of a table, with the mouse-down event itself.

#include "platform/ui/Events.h"

class getTableClickDelegate {
public:
    virtual ~getTableClickDelegate() = default;
    virtual void getClick(const ui::MouseEvent& event) = 0;
};
