/*
 * Lookups over the live Qt widget tree, made afresh on each call with nothing kept in between.
 * Window searches go through the application's top-level widgets, control searches through the
 * descendants of a root, and the first match wins. tagOf and text read one widget by trying the
 * known classes in turn.
 */
#include "app/ScreenControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/ComboBox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/TextField.h"

namespace screen {

std::vector<ui::Window*> visibleWindows() {
    std::vector<ui::Window*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = dynamic_cast<ui::Window*>(widget); window && window->isVisible()) {
            windows.push_back(window);
        }
    }
    return windows;
}

ui::Window* window(const std::string& title) {
    for (ui::Window* window : visibleWindows()) {
        if (window->title() == title)
            return window;
    }
    return nullptr;
}

int tagOf(QWidget* widget) {
    if (auto* c = dynamic_cast<ui::Button*>(widget))
        return c->tag();
    if (auto* c = dynamic_cast<ui::CheckBox*>(widget))
        return c->tag();
    if (auto* c = dynamic_cast<ui::TextField*>(widget))
        return c->tag();
    if (auto* c = dynamic_cast<ui::ComboBox*>(widget))
        return c->tag();
    if (auto* c = dynamic_cast<ui::PopUpButton*>(widget))
        return c->tag();
    return -1;
}

QWidget* control(QWidget& root, int tag) {
    // findChildren goes down through all levels and includes hidden widgets, so a caller that
    // needs a control on screen must check that itself.
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (tagOf(widget) == tag)
            return widget;
    }
    return nullptr;
}

QWidget* control(QWidget& root, const std::string& title) {
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget);
            button && button->text().toStdString() == title)
            return widget;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->text().toStdString() == title)
            return widget;
    }
    return nullptr;
}

// `control` must not be null: the casts let a null pass, but the findChild call at the end needs
// an object.
std::string text(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text().toStdString();
    // Kit controls that wrap a Qt one.
    if (auto* edit = control->findChild<QLineEdit*>())
        return edit->text().toStdString();
    // A widget of no known class gives the same empty string as a control that shows nothing.
    return {};
}

}  // namespace screen
