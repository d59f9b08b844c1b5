/*
 * A push button that opens a shared menu and shows the chosen entry's title. Choices by the user,
 * by tag or by index all end in selectItemAtIndex(), which keeps the stored index, the menu's mark
 * and the button's text in step.
 */
#include "platform/ui/PopUpButton.h"

#include <QMenu>
#include <QStyleOptionButton>

#include "platform/ui/View.h"
#include "platform/ui/detail/PaintedPalettes.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

PopUpButton::PopUpButton(const Rect& frame, std::shared_ptr<Menu> menu)
    : menu_(menu ? std::move(menu) : Menu::create()) {
    setWidgetFrame(*this, frame);
    setMenu(menu_->qmenu());
    // QMenu also reports actions from its submenus; they match no item here and leave the
    // selection alone.
    connect(menu_->qmenu(), &QMenu::triggered, this, [this](QAction* action) {
        for (int i = 0; i < menu_->numberOfItems(); ++i) {
            if (menu_->itemAt(i).qaction() == action)
                selectItemAtIndex(i);
        }
    });
}

// As QPushButton paints itself, with the palette kept for its colours.
void PopUpButton::paintEvent(QPaintEvent* /*event*/) {
    QStyleOptionButton option;
    initStyleOption(&option);
    detail::paintPushButton(*this, option);
}

MenuItem& PopUpButton::addItem(const std::string& title, int tag, MenuItem::Action action) {
    MenuItem& item = menu_->addItem(title, tag, std::move(action));
    // With nothing selected, the first entry is taken, even if the one just added is further down.
    if (selected_ < 0)
        selectItemAtIndex(0);
    return item;
}

void PopUpButton::selectItemAtIndex(int index) {
    if (index >= menu_->numberOfItems())
        return;
    // Any negative index counts as -1, which clears the marks and the text.
    selected_ = index < 0 ? -1 : index;
    menu_->markOnly(selected_);
    setText(selected_ < 0 ? QString() : menu_->itemAt(selected_).qaction()->text());
}

bool PopUpButton::selectItemWithTag(int tag) {
    MenuItem* item = menu_->itemWithTag(tag);
    if (!item)
        return false;
    selectItemAtIndex(menu_->indexOfItem(*item));
    return true;
}

MenuItem* PopUpButton::selectedItem() {
    return selected_ < 0 ? nullptr : &menu_->itemAt(selected_);
}

}  // namespace ui
