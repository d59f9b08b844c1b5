#pragma once
// The function and trade menus of the menu bar: built once when the main window opens, the trade
// menu rebuilt whenever the trade login state changes, and every item answered by its tag, most by
// asking the main view for a page by function number. The market-domain and sort-column menus are
// shared with two hidden pop-up buttons, whose selection marks the domain and column that the quote
// list shows.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "platform/ui/PopUpButton.h"

class ruvMacAppDelegate;

class FuncMenus {
public:
    // One entry of the service list: a menu title (none for a separator) and a web address.
    struct Service {
        std::string name;
        std::string address;
    };

    static constexpr const char* kLogoutQuestion = "你确定要退出交易系统吗？";
    // The brokers with a service menu and with a help menu.
    static constexpr std::int16_t kServiceBroker = 22;
    static constexpr std::int16_t kHelpBroker = 16;

    // The service list comes from the bundle's trade function tree.
    explicit FuncMenus(ruvMacAppDelegate& app);
    FuncMenus(ruvMacAppDelegate& app, std::vector<Service> services);
    // Takes its menus out of the menu bar.
    ~FuncMenus();
    FuncMenus(const FuncMenus&) = delete;
    FuncMenus& operator=(const FuncMenus&) = delete;

    // Inserts the menus into the application's main menu; a second call changes nothing.
    void initFuncMenu();
    void dealTradeMenu();
    void menuClick(int tag);
    void serviceClick(int tag);
    // The answer (index of the button) of the logout question.
    void handleResult(int answer);
    // Opens the broker's OTC wealth page in the system's browser.
    void OnZxjr();
    void dealSortSelect(std::int32_t domain, std::int32_t sortType);

    const std::shared_ptr<ui::Menu>& coltMenu() const { return coltMenu_; }
    const std::shared_ptr<ui::Menu>& sortMenu() const { return sortMenu_; }
    ui::PopUpButton& coltButton() const { return *coltButton_; }
    ui::PopUpButton& sortButton() const { return *sortButton_; }
    // The menu under "交易".
    const std::shared_ptr<ui::Menu>& tradeMenu() const;
    const std::vector<Service>& serviceInfoArray() const { return serviceInfoArray_; }

    // The service list of the trade function tree in the bundle; empty when it cannot be read.
    static std::vector<Service> readServiceList();

private:
    std::shared_ptr<ui::Menu> menu(const std::string& title) const;
    ui::MenuItem& item(ui::Menu& menu, const std::string& title, int tag);
    void page(const std::string& gpcode, std::int32_t setcode, std::int32_t typeID, std::int32_t pareOne,
              std::int32_t paraTwo);
    void toggleTradePanel();

    ruvMacAppDelegate& app_;
    std::vector<Service> serviceInfoArray_;
    std::shared_ptr<ui::Menu> coltMenu_;
    std::shared_ptr<ui::Menu> sortMenu_;
    std::unique_ptr<ui::PopUpButton> coltButton_;
    std::unique_ptr<ui::PopUpButton> sortButton_;
    // The items this object put into the main menu.
    std::vector<ui::MenuItem*> inserted_;
    ui::MenuItem* tradeItem_ = nullptr;
};
