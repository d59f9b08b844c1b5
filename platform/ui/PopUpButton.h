#pragma once
// A pop-up button over a shared menu: selecting an item marks it (and only it) in the menu, so a
// hidden pop-up can keep the marks of a menu-bar submenu. Choosing an entry runs the entry's own
// action and selects it.

#include <QPushButton>

#include <memory>

#include "platform/ui/Geometry.h"
#include "platform/ui/Menu.h"

namespace ui {

class PopUpButton : public QPushButton {
public:
    // Without a menu the button makes its own.
    explicit PopUpButton(const Rect& frame, std::shared_ptr<Menu> menu = nullptr);

    const std::shared_ptr<Menu>& menu() const { return menu_; }
    MenuItem& addItem(const std::string& title, int tag, MenuItem::Action action = {});

    // -1 selects nothing; an index past the end changes nothing.
    void selectItemAtIndex(int index);
    bool selectItemWithTag(int tag);
    int indexOfSelectedItem() const { return selected_; }
    MenuItem* selectedItem();

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<Menu> menu_;
    int selected_ = -1;
    int tag_ = 0;
};

}  // namespace ui
