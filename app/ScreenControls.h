#pragma once
// Finds what is on screen the way a user names it: the kit windows shown, a window by its title,
// a control by its tag or by the title or text it shows, and the text a control shows. The test
// driver in the tests and the command socket of a running program both find things this way.

#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace screen {

// The kit windows on screen, and the one with this title.
std::vector<ui::Window*> visibleWindows();
ui::Window* window(const std::string& title);

// A control under `root` by its tag (buttons, check boxes, text fields, combo and pop-up buttons)
// or by its title or text (buttons, check boxes, labels).
QWidget* control(QWidget& root, int tag);
QWidget* control(QWidget& root, const std::string& title);
// The tag of a kit control; -1 for anything else.
int tagOf(QWidget* widget);
// The text a control shows: a field's value, a button's or label's title.
std::string text(QWidget* control);

}  // namespace screen
