#pragma once
// Menus: the application's main menu, submenus, pop-up menus and context menus. A menu is shared
// (std::shared_ptr): the menu bar and a pop-up button may hold the same menu, so that marking an
// item through one shows in the other.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Events.h"

class QAction;
class QMenu;
class QWidget;

namespace ui {

class Menu;

class MenuItem {
public:
    using Action = std::function<void(MenuItem&)>;

    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;
    ~MenuItem();

    std::string title() const;
    void setTitle(const std::string& title);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isSeparator() const { return separator_; }

    // The check mark.
    bool state() const { return state_; }
    void setState(bool on);

    bool isEnabled() const;
    void setEnabled(bool enabled);

    void setAction(Action action) { action_ = std::move(action); }
    bool hasAction() const { return bool(action_); }
    // As if the user chose the item.
    void trigger();

    const std::shared_ptr<Menu>& submenu() const { return submenu_; }
    void setSubmenu(std::shared_ptr<Menu> submenu);

    QAction* qaction() const { return action_q_; }

private:
    friend class Menu;
    MenuItem(QMenu* owner, const std::string& title, int tag, Action action, bool separator);

    QAction* action_q_;
    int tag_;
    bool separator_;
    bool state_ = false;
    Action action_;
    std::shared_ptr<Menu> submenu_;
};

class Menu {
public:
    explicit Menu(const std::string& title = {});
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    static std::shared_ptr<Menu> create(const std::string& title = {}) {
        return std::make_shared<Menu>(title);
    }

    std::string title() const;
    void setTitle(const std::string& title);

    MenuItem& addItem(const std::string& title, int tag = 0, MenuItem::Action action = {});
    // At `index` (clamped to the end); the items from there move down.
    MenuItem& insertItem(int index, const std::string& title, int tag = 0, MenuItem::Action action = {});
    MenuItem& addSeparator();
    MenuItem& insertSeparator(int index);
    // An item that opens `submenu`, titled after it.
    MenuItem& addSubmenu(std::shared_ptr<Menu> submenu);
    MenuItem& insertSubmenu(int index, std::shared_ptr<Menu> submenu);
    void removeItemAt(int index);
    void removeAllItems();

    int numberOfItems() const { return int(items_.size()); }
    MenuItem& itemAt(int index) { return *items_.at(std::size_t(index)); }
    MenuItem* itemWithTag(int tag);
    int indexOfItem(const MenuItem& item) const;

    // Marks the item at `index` alone (a pop-up's selection); -1 clears every mark.
    void markOnly(int index);

    // Shows the menu as a context menu where a mouse event happened in `view`; it does not block.
    void popUpContextMenu(const MouseEvent& event, QWidget* view);

    QMenu* qmenu() const { return menu_.get(); }

private:
    MenuItem& insert(int index, std::unique_ptr<MenuItem> item);

    std::unique_ptr<QMenu> menu_;
    std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace ui
