/*
 * Builds menus from Qt's QMenu and QAction while keeping its own list of items beside Qt's. Adding
 * goes through Menu::insert(), which puts the action into the QMenu and the item into items_ at
 * the same place; destroying an item takes its action out again. A choice travels from the
 * QAction's triggered signal to the item's stored action, which may tear down the very menu it
 * came from. Qt objects are therefore given up through detail::destroyOutsideCallbacks().
 */
#include "platform/ui/Menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "platform/ui/View.h"
#include "platform/ui/detail/Callbacks.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

// The handler connected here captures this, so the item must keep its address; Menu holds items by
// unique_ptr, so shifts within items_ don't move them.
MenuItem::MenuItem(QMenu* owner, const std::string& title, int tag, Action action, bool separator)
    : action_q_(new QAction(detail::toQString(title), owner)),
      tag_(tag),
      separator_(separator),
      action_(std::move(action)) {
    action_q_->setSeparator(separator);
    // Checkable only while marked: an item without a state shows no empty box.
    action_q_->setCheckable(false);
    // Qt flips a checkable action before it emits triggered, so a marked item arrives here
    // unchecked and has to be set back.
    QObject::connect(action_q_, &QAction::triggered, [this] {
        // Choosing an item never marks it by itself; only setState() does.
        action_q_->setChecked(state_);
        if (!action_)
            return;
        // The action may rebuild the menu that holds this item, and so destroy the item: the copy
        // outlives it, and the menu and action that Qt is still delivering the choice from stay until
        // the choice has been delivered.
        const detail::CallbackScope scope;
        const Action action = action_;
        // Keep this call last: the item may be gone when it returns, and its members with it.
        action(*this);
    });
}

MenuItem::~MenuItem() {
    // Gone from every menu at once, even when the action itself goes later.
    QObject::disconnect(action_q_, nullptr, nullptr, nullptr);
    // The list is a copy, so removing the action from its holders doesn't disturb the loop.
    for (QObject* holder : action_q_->associatedObjects()) {
        if (auto* widget = qobject_cast<QWidget*>(holder))
            widget->removeAction(action_q_);
    }
    // The action may outlive the item, while submenu_ is released right after this body, so the
    // link to it is cut first.
    action_q_->setMenu(static_cast<QMenu*>(nullptr));
    detail::destroyOutsideCallbacks(action_q_);
}

std::string MenuItem::title() const {
    return action_q_->text().toStdString();
}
void MenuItem::setTitle(const std::string& title) {
    action_q_->setText(detail::toQString(title));
}

// state_ keeps the mark even while a submenu stops the action being checkable; setSubmenu() with
// null makes it checkable again.
void MenuItem::setState(bool on) {
    state_ = on;
    action_q_->setCheckable(on && !submenu_);
    action_q_->setChecked(on);
}

bool MenuItem::isEnabled() const {
    return action_q_->isEnabled();
}
void MenuItem::setEnabled(bool enabled) {
    action_q_->setEnabled(enabled);
}

// Takes the same path as a user's choice, so the item may no longer exist afterwards if its action
// rebuilds the menu.
void MenuItem::trigger() {
    action_q_->trigger();
}

void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu) {
    // The former submenu goes once the item shows the new one.
    const std::shared_ptr<Menu> former = std::exchange(submenu_, std::move(submenu));
    action_q_->setCheckable(state_ && !submenu_);
    action_q_->setMenu(submenu_ ? submenu_->qmenu() : nullptr);
}

Menu::Menu(const std::string& title) : menu_(std::make_unique<QMenu>()) {
    setTitle(title);
}

Menu::~Menu() {
    // Items go first, while the QMenu still lives: it is the parent of their actions and would
    // delete them with itself, leaving the item destructors with dead pointers.
    items_.clear();
    detail::destroyOutsideCallbacks(menu_.release());
}

std::string Menu::title() const {
    return menu_->title().toStdString();
}
void Menu::setTitle(const std::string& title) {
    menu_->setTitle(detail::toQString(title));
}

MenuItem& Menu::insert(int index, std::unique_ptr<MenuItem> item) {
    // With three items, index 7 becomes 3 and -2 becomes 0. At the end before is null, which makes
    // Qt append.
    index = std::clamp(index, 0, numberOfItems());
    QAction* before = index < numberOfItems() ? items_[std::size_t(index)]->qaction() : nullptr;
    menu_->insertAction(before, item->qaction());
    // The reference is to the item itself, not to its slot, so it survives later insertions until
    // the item is removed.
    return **items_.insert(items_.begin() + index, std::move(item));
}

MenuItem& Menu::addItem(const std::string& title, int tag, MenuItem::Action action) {
    return insertItem(numberOfItems(), title, tag, std::move(action));
}

MenuItem& Menu::insertItem(int index, const std::string& title, int tag, MenuItem::Action action) {
    return insert(index,
                  std::unique_ptr<MenuItem>(new MenuItem(menu_.get(), title, tag, std::move(action), false)));
}

MenuItem& Menu::addSeparator() {
    return insertSeparator(numberOfItems());
}

MenuItem& Menu::insertSeparator(int index) {
    return insert(index, std::unique_ptr<MenuItem>(new MenuItem(menu_.get(), {}, 0, {}, true)));
}

MenuItem& Menu::addSubmenu(std::shared_ptr<Menu> submenu) {
    return insertSubmenu(numberOfItems(), std::move(submenu));
}

MenuItem& Menu::insertSubmenu(int index, std::shared_ptr<Menu> submenu) {
    // submenu must not be null, and its title has to be read before the pointer is moved away
    // below.
    MenuItem& item = insertItem(index, submenu->title());
    item.setSubmenu(std::move(submenu));
    return item;
}

void Menu::removeItemAt(int index) {
    if (index < 0 || index >= numberOfItems())
        return;
    items_.erase(items_.begin() + index);
}

void Menu::removeAllItems() {
    items_.clear();
}

MenuItem* Menu::itemWithTag(int tag) {
    for (auto& item : items_) {
        // Separators carry tag 0, so without this test a search for 0 could return one. Among
        // equal tags the first item wins, and submenus are not searched.
        if (!item->isSeparator() && item->tag() == tag)
            return item.get();
    }
    return nullptr;
}

int Menu::indexOfItem(const MenuItem& item) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == &item)
            return int(i);
    }
    return -1;
}

// An index that matches no item, such as the -1 from indexOfItem(), clears every mark.
void Menu::markOnly(int index) {
    for (int i = 0; i < numberOfItems(); ++i)
        items_[std::size_t(i)]->setState(i == index);
}

void Menu::popUpContextMenu(const MouseEvent& event, QWidget* view) {
    // popup() returns at once and the choice arrives later, so this Menu must stay alive while it
    // is open.
    menu_->popup(view->mapToGlobal(widgetPointFromWindow(*view, event.locationInWindow)).toPoint());
}

}  // namespace ui
