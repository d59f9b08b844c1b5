#pragma once
// The application delegate: starts the application and owns its windows. At launch it creates the
// connections and the hub, loads the configuration, creates the login window and shows it, and starts
// watching the network; nothing connects until the user chooses on the login panel. Later it opens the
// main window once the quote start-up is done, runs the login window's modal session and ends the
// application. It is the show delegate of the windows and panels that reach it.

#include <cstdint>
#include <memory>
#include <string>

#include "app/MainViewPages.h"
#include "app/WebAddress.h"
#include "platform/Reachability.h"
#include "platform/ui/Window.h"
#include "quote/EGetData.h"
#include "views/base/AppClock.h"
#include "views/base/showBodyDelegate.h"

class EComm;
class FastTradeWTWindowController;
class FuncMenus;
class ETradeComm;
class LoginWindowController;
class MyWindowController;
class NetTransport;
class SysConfigWindowController;
class SysStatWindowController;

class ruvMacAppDelegate : public showBodyDelegate {
public:
    // The host watched for the network status when the broker lists no quote server.
    static constexpr const char* kPublicHost = "www.baidu.com";

    struct Settings {
        // The one clock of the application: the views' timers and the heartbeat's, and the time of
        // the last trade activity. The system clock and the main run loop when absent.
        std::shared_ptr<AppClock> clock;
        // The connections' transport (it must outlive the delegate); the platform's when absent.
        NetTransport* transport = nullptr;
        // Tests run the connections' watchdogs by hand.
        bool startWatchdogs = true;
        // The host whose reachability stands for the network's; empty: the broker's first quote
        // server, since the connections need that one rather than any public host.
        std::string netStatusHost;
        double netStatusInterval = 5.0;
        // How the host's reachability is told.
        Reachability::Probe netStatusProbe = hostIsReachable;
        // The rest of the hub's settings (its timers and clock come from `clock`).
        EGetData::Settings hub;
        // The main view's pages and the broker's web pages.
        MainViewPages mainViewPages = MainViewPages::standard();
        BrokerWebPages webPages;
    };

    ruvMacAppDelegate();
    explicit ruvMacAppDelegate(Settings settings);
    ~ruvMacAppDelegate() override;
    ruvMacAppDelegate(const ruvMacAppDelegate&) = delete;
    ruvMacAppDelegate& operator=(const ruvMacAppDelegate&) = delete;

    // The launch sequence. False when the program cannot start (a damaged broker configuration): the
    // user has been told, no window is shown, and the program ends with a failure status.
    bool applicationDidFinishLaunching();
    // The network status (1 reachable, 0 not) as the monitor reports it.
    void reachabilityChanged(int status);

    // showBodyDelegate.
    void dealTitleName(const std::string& name) override;
    void afterInit() override;
    void closeLogin() override;
    void closeApp() override;
    void showLogin() override;
    void showLoginWithNote(const std::string& note) override;
    void afterLogin() override;
    void closeFastWTSession() override;
    void closeSession() override;
    void closeFastWT() override;
    void showFastWT(const std::string& gpcode, std::int32_t bsFlag, const std::string& gpPrice) override;
    void dealTradeMenu() override;
    void dealSortSelect(std::int32_t domain, std::int32_t sortType) override;
    void closeSysStat() override;
    void closeSysConfig() override;
    void logoutTrade() override;
    void onTeleSet() override;

    // The menu items of the settings and status sheets.
    void sysConfig();
    void sysPara();

    std::int32_t nowStatus() const { return nowStatus_; }
    EGetData* mainGetdata() const { return mainGetdata_.get(); }
    AppClock& clock() const { return *clock_; }
    // The main window, absent until afterInit.
    ui::Window* window() const { return window_.get(); }
    MyWindowController* myWindowsController() const { return myWindowsController_.get(); }
    // The quick-order window's controller, absent until the first quick order.
    FastTradeWTWindowController* fastWTWindowsController() const { return fastWTWindowsController_.get(); }
    ui::Window* loginWin() const { return loginWin_.get(); }
    LoginWindowController* loginWindowsController() const { return loginWindowsController_.get(); }
    // The function and trade menus, absent until afterInit.
    FuncMenus* funcMenus() const { return funcMenus_.get(); }
    bool inLoginModalSession() const { return modalSession_; }
    // The settings and status sheets, created at launch and kept for the run.
    ui::Window* sysConfigWin() const { return sysConfigWin_.get(); }
    SysConfigWindowController* sysConfigWindowsController() const {
        return sysConfigWindowsController_.get();
    }
    ui::Window* sysStatWin() const { return sysStatWin_.get(); }
    SysStatWindowController* sysStatWindowsController() const { return sysStatWindowsController_.get(); }
    // The login panel's login type: 0 until the main window is built, 1 afterwards.
    std::int32_t loginType() const;

private:
    // Says once which settings files did not read whole and were set aside.
    void tellSetAsideSettings();
    // Shows a sheet over a window; ending it with the return code 1 orders it out.
    void beginSheet(ui::Window& sheet, ui::Window& over);
    void endSheet(ui::Window& sheet);

    Settings settings_;
    std::shared_ptr<AppClock> clock_;
    std::unique_ptr<NetTransport> ownTransport_;
    std::unique_ptr<EGetData> mainGetdata_;
    std::unique_ptr<Reachability> hostReach_;
    std::int32_t nowStatus_ = 0;
    std::unique_ptr<ui::Window> loginWin_;
    std::unique_ptr<LoginWindowController> loginWindowsController_;
    // The main window is deleted after its controller, which is its delegate.
    std::unique_ptr<ui::Window> window_;
    std::unique_ptr<MyWindowController> myWindowsController_;
    std::unique_ptr<FuncMenus> funcMenus_;
    bool modalSession_ = false;
    std::unique_ptr<ui::Window> sysStatWin_;
    std::unique_ptr<SysStatWindowController> sysStatWindowsController_;
    std::unique_ptr<ui::Window> sysConfigWin_;
    std::unique_ptr<SysConfigWindowController> sysConfigWindowsController_;
    // Goes before the main window: its form asks the main view.
    std::unique_ptr<FastTradeWTWindowController> fastWTWindowsController_;
};
