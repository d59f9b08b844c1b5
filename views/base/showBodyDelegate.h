#pragma once
// The window services of the application delegate: the main and login windows, the quick-order
// window, menus, title, sheets and their modal sessions. The reconnection controller holds it as the
// part it sends (leaving trading), declared in trade/.

#include <cstdint>
#include <string>

#include "trade/TradeSessionHub.h"

class showBodyDelegate : public ReconnShowDelegate {
public:
    // The main window's title: the fixed title, a blank, the text.
    virtual void dealTitleName(const std::string& name) = 0;
    // The quote start-up is done: opens the main window.
    virtual void afterInit() = 0;
    virtual void closeLogin() = 0;
    virtual void closeApp() = 0;
    // Opens the login window again.
    virtual void showLogin() = 0;
    // Opens it with its status line saying why (the session that ended).
    virtual void showLoginWithNote(const std::string& /*note*/) { showLogin(); }
    // A trade login from the main window succeeded: shows the trade panel.
    virtual void afterLogin() = 0;
    // The quick-order window closed: ends its modal session.
    virtual void closeFastWTSession() = 0;
    // The login window closed: ends its modal session, and the application during the start-up.
    virtual void closeSession() = 0;
    virtual void closeFastWT() = 0;
    // bsFlag 0 buys, any other value sells.
    virtual void showFastWT(const std::string& gpcode, std::int32_t bsFlag, const std::string& gpPrice) = 0;
    // Rebuilds the trade menu for the current login state.
    virtual void dealTradeMenu() = 0;
    // Marks market domain and sort column in the menus.
    virtual void dealSortSelect(std::int32_t domain, std::int32_t sortType) = 0;
    virtual void closeSysStat() = 0;
    virtual void closeSysConfig() = 0;
    void logoutTrade() override = 0;
    // Opens the settings sheet over the login window.
    virtual void onTeleSet() = 0;
};
