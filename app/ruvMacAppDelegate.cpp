#include "app/ruvMacAppDelegate.h"

#include <algorithm>
#include <utility>

#include "app/AppTitle.h"
#include "app/EULogin.h"
#include "app/EUMainView.h"
#include "app/FuncMenus.h"
#include "app/LoginWindowController.h"
#include "app/MyWindowController.h"
#include "app/SysConfigWindowController.h"
#include "app/SysStatWindowController.h"
#include "config/QsConfig.h"
#include "config/localCache.h"
#include "net/PlatformNetTransport.h"
#include "platform/KeyedArchive.h"
#include "platform/LargeBlocks.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "quote/EComm.h"
#include "trade/ETradeComm.h"
#include "views/base/PlatformAppClock.h"
#include "views/trade/FastTradeWTWindowController.h"
#include "views/trade/StandardTradePages.h"

namespace {

// A refresh interval below this would re-request the current page back to back; the settings sheet
// keeps the same floor.
constexpr float kMinRefreshSeconds = 5;
constexpr float kMinLockMinutes = 1;

constexpr double kLoginWidth = 500;
constexpr double kLoginHeight = 320;

// Alert answers as the index of the button chosen, the default button first.
int buttonIndex(int answer) {
    switch (answer) {
        case ui::AlertDefault:
            return 0;
        case ui::AlertAlternate:
            return 1;
        default:
            return 2;
    }
}

// The alert for a bundle whose broker configuration exists but cannot be used: without it the login
// window would offer empty lists and nothing could connect.
std::string damagedConfigMessage(const QsConfig& config) {
    std::string text = "券商配置文件 " + config.resource().filename().string() + " 已损坏";
    if (config.damageLine() > 0) {
        text += "（第 " + std::to_string(config.damageLine()) + " 行）";
    }
    return text + "，程序无法启动，将退出。请重新安装本程序。";
}

// The note on a settings file that did not read whole, said once: what was kept of it, and where
// the file is now.
std::string setAsideMessage(const localCache::SetAside& note) {
    using Kind = localCache::SetAside::Kind;
    // What was kept is written only with the file set aside; otherwise it serves this run alone.
    const bool saved = !note.aside.empty();
    const std::string keptWord = saved ? "已保留" : "仅在本次运行中保留";
    const std::string kept = std::to_string(note.kept);
    const std::string lost = std::to_string(note.lost);
    std::string text;
    switch (note.kind) {
        case Kind::QuoteParams:
            text = "行情设置文件";
            break;
        case Kind::ListColumns:
            text = "行情列表栏目文件";
            break;
        case Kind::LastLogin:
            text = "上次登录信息文件";
            break;
        case Kind::RememberedLogins:
            text = "登录帐号列表文件";
            break;
    }
    text += note.file.string() + "已损坏，";
    const bool nothingRead = note.kept == 0 && note.lost == 0;
    if (nothingRead) {
        switch (note.kind) {
            case Kind::QuoteParams:
                text += "已恢复为默认设置；";
                break;
            case Kind::ListColumns:
                text += "已恢复为默认栏目；";
                break;
            case Kind::LastLogin:
            case Kind::RememberedLogins:
                text += "其中的帐号已无法读出；";
                break;
        }
    } else if ((note.kind == Kind::QuoteParams || note.kind == Kind::LastLogin) && note.lost == 0) {
        // Cut after its last member: everything read.
        text += "其中的" + kept + "项" + (saved ? "均已保留" : keptWord) + "；";
    } else if (note.kind == Kind::QuoteParams || note.kind == Kind::LastLogin) {
        text += "其中读不出的" + lost + "项已恢复为默认值，其余" + kept + "项" + keptWord + "；";
    } else if (note.kind == Kind::ListColumns) {
        text += "其中可读出的" + kept + "个栏目" + keptWord + "，读不出的" + lost + "个已去掉；";
    } else {
        text += "其中可读出的" + kept + "个帐号" + keptWord +
                (note.lost > 0 ? "，读不出的" + lost + "个已去掉；" : std::string("；"));
    }
    if (saved) {
        return text + "原文件已另存为" + note.aside.string() + "。";
    }
    const std::string words = writeFailureWords(note.failure);
    return text + (nothingRead ? "原文件未能移开(" + words + ")，未作改动。"
                               : "未能保存(" + words + ")，原文件未作改动。");
}

}  // namespace

void ruvMacAppDelegate::tellSetAsideSettings() {
    const std::shared_ptr<ClientInfo>& client = mainGetdata_->clientinfos();
    if (!client || !client->caches()) {
        return;
    }
    for (const localCache::SetAside& note : client->caches()->takeSetAsides()) {
        ui::runAlert(ui::Alert::notice(setAsideMessage(note)));
    }
}

ruvMacAppDelegate::ruvMacAppDelegate() : ruvMacAppDelegate(Settings()) {}

ruvMacAppDelegate::ruvMacAppDelegate(Settings settings) : settings_(std::move(settings)) {}

ruvMacAppDelegate::~ruvMacAppDelegate() = default;

bool ruvMacAppDelegate::applicationDidFinishLaunching() {
    ui::Application::boundStylePictures();
    keepLargeBlocksMapped();
    modalSession_ = false;
    myWindowsController_.reset();

    // The connections, then the hub, which becomes their delegate. One clock drives every timer.
    clock_ = settings_.clock ? settings_.clock : std::make_shared<PlatformAppClock>();
    NetTransport* transport = settings_.transport;
    if (!transport) {
        ownTransport_ = std::make_unique<PlatformNetTransport>();
        transport = ownTransport_.get();
    }
    EGetData::Settings hubSettings = settings_.hub;
    hubSettings.tradeTimers = clock_;
    hubSettings.secondsNow = [clock = clock_] {
        return static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(clock->now()));
    };
    hubSettings.localNow = [clock = clock_] { return localTimeOf(clock->now()); };
    mainGetdata_ = std::make_unique<EGetData>(
        std::make_unique<EComm>(*transport, settings_.startWatchdogs),
        std::make_unique<ETradeComm>(*transport, settings_.startWatchdogs), std::move(hubSettings));
    mainGetdata_->alertHandler = [](const std::string& text) {
        return ui::runAlert(ui::Alert::notice(text));
    };
    // The alerts about the trade session do not hold the program up: the session goes on under them
    // and closes them once they are over.
    mainGetdata_->sessionAlertHandler = [](const std::string& title, const std::string& text,
                                           const std::vector<std::string>& buttons, int group,
                                           std::function<void(int)> answer) {
        ui::Alert alert;
        alert.title = title;
        alert.message = text;
        alert.buttons = buttons;
        alert.group = group;
        ui::openAlert(alert, [answer = std::move(answer)](int result) {
            if (answer) {
                answer(result == ui::AlertClosed ? EGetData::kAlertClosed : buttonIndex(result));
            }
        });
    };
    mainGetdata_->closeAlertsHandler = [](int group) { ui::closeAlerts(group); };
    // The service list of the trade function tree feeds only the service menu, which comes with the
    // function menus.

    mainGetdata_->InitHqInfo();
    mainGetdata_->InitClientInfo();
    ClientInfo& client = *mainGetdata_->clientinfos();
    if (const auto& config = client.qsconfigs(); config && config->damaged()) {
        ui::runAlert(ui::Alert::notice(damagedConfigMessage(*config)));
        return false;
    }
    tellSetAsideSettings();
    const HqParamInfo params = client.hqParams() ? *client.hqParams() : HqParamInfo();
    client.localhqsites().setBfindbest(params.bautocheckfast());
    client.localjysites().setBfindbest(params.bautocheckfast());
    // A 0 from a damaged archive would make a refresh loop without pause, or lock the trade panel at
    // once.
    mainGetdata_->setRefreshTime(std::max(static_cast<float>(params.nhqrefreshspan()), kMinRefreshSeconds));
    mainGetdata_->setNjylockspan(std::max(static_cast<float>(params.njylockspan()), kMinLockMinutes));
    mainGetdata_->setSortRefreshTime(static_cast<float>(params.nsortrefreshspan()));

    const ui::Rect screen = ui::Application::mainScreenFrame();
    loginWin_ = std::make_unique<ui::Window>(
        ui::Rect{screen.width / 2 - kLoginWidth / 2, screen.height / 2 - kLoginHeight / 2, kLoginWidth,
                 kLoginHeight},
        ui::Titled | ui::Closable);
    loginWindowsController_ = std::make_unique<LoginWindowController>(*loginWin_, *mainGetdata_, *clock_);
    loginWindowsController_->showDelegate = this;
    EULogin& panel = *loginWindowsController_->mainView();
    panel.showDelegate = this;
    // The sheets have no close box: a sheet ends through its own buttons and keys only.
    sysStatWin_ = std::make_unique<ui::Window>(
        ui::Rect{0, 0, SysStatWindowController::kWidth, SysStatWindowController::kHeight}, ui::Titled);
    sysStatWindowsController_ = std::make_unique<SysStatWindowController>(*sysStatWin_, *mainGetdata_);
    sysStatWindowsController_->setShowDelegate(this);
    sysConfigWin_ =
        std::make_unique<ui::Window>(ui::Rect{0, 0, EUSysConfig::kWidth, EUSysConfig::kHeight}, ui::Titled);
    sysConfigWindowsController_ = std::make_unique<SysConfigWindowController>(*sysConfigWin_, *mainGetdata_);
    // Titled as the menu items that open them, not with the program's name.
    sysConfigWin_->setTitle("系统设置");
    sysStatWin_->setTitle("系统状态");
    sysConfigWindowsController_->setShowDelegate(this);

    loginWin_->setTitle(kAppTitle);
    loginWin_->makeKeyAndOrderFront();
    panel.bshowFlag = true;
    panel.onViewWillAppear();
    // Both ways in from the login window begin with the quote start-up, which takes today's code
    // tables from the cache: they are read while the user looks at the window.
    if (const auto cache = client.caches()) {
        cache->prefetchGpdml();
    }

    std::string host = settings_.netStatusHost;
    if (host.empty()) {
        const auto& sites = client.localhqsites().tradesites();
        const bool listed = sites && !sites->empty() && sites->front().ip() && !sites->front().ip()->empty();
        host = listed ? *sites->front().ip() : kPublicHost;
    }
    hostReach_ = std::make_unique<Reachability>(
        host, [this](int status) { reachabilityChanged(status); }, settings_.netStatusInterval,
        settings_.netStatusProbe);
    hostReach_->start();
    return true;
}

void ruvMacAppDelegate::reachabilityChanged(int status) {
    nowStatus_ = status;
    mainGetdata_->setNetStat(status);
}

std::int32_t ruvMacAppDelegate::loginType() const {
    return loginWindowsController_->mainView()->loginType ? 1 : 0;
}

void ruvMacAppDelegate::dealTitleName(const std::string& name) {
    if (window_) {
        // A page without a name of its own (the web page view) leaves the bare title.
        window_->setTitle(name.empty() ? std::string(kAppTitle) : std::string(kAppTitle) + " " + name);
    }
}

void ruvMacAppDelegate::afterInit() {
    const ui::Rect screen = ui::Application::mainScreenFrame();
    if (myWindowsController_) {
        return;
    }
    window_ =
        std::make_unique<ui::Window>(screen, ui::Titled | ui::Closable | ui::Miniaturizable | ui::Resizable);
    myWindowsController_ = std::make_unique<MyWindowController>(
        *window_, *mainGetdata_,
        EUMainView::Settings{settings_.mainViewPages, settings_.webPages, clock_.get()});
    myWindowsController_->setShowDelegate(this);

    // No longer the launch: closing the login window now leaves the application running.
    loginWindowsController_->mainView()->loginType = true;
    loginWin_->closeWindow();

    funcMenus_ = std::make_unique<FuncMenus>(*this);
    funcMenus_->initFuncMenu();
    window_->setShowsMainMenu(true);

    window_->setTitle(kAppTitle);
    // The screen's whole frame as content would put the title bar's height of the window below the
    // screen's edge (and under the desktop's panels): the window, decorations included, fills the
    // visible area instead.
    window_->fillVisibleScreen();
    window_->makeKeyAndOrderFront();
    EUMainView& mainView = *myWindowsController_->euMainView();
    const bool loggedIn = mainGetdata_->tradeLoginFlag();
    if (loggedIn) {
        mainView.setTradeShowFlag(true);
    }
    mainView.dealTradeViewShow();
    mainView.getHQProcess("", 1, EUMainView::kQuoteList, -1, -1);
    if (loggedIn) {
        mainView.showFirstTradePage();
    }
}

void ruvMacAppDelegate::afterLogin() {
    loginWin_->closeWindow();
    dealTradeMenu();
    EUMainView* mainView = myWindowsController_ ? myWindowsController_->euMainView() : nullptr;
    if (!mainView) {
        return;
    }
    const bool loggedIn = mainGetdata_->tradeLoginFlag();
    if (loggedIn) {
        mainView->setTradeShowFlag(true);
    }
    mainView->dealTradeViewShow();
    if (loggedIn) {
        mainView->showFirstTradePage();
    }
}

void ruvMacAppDelegate::showLogin() {
    if (!mainGetdata_->clientinfos()) {
        mainGetdata_->InitHqInfo();
        mainGetdata_->InitClientInfo();
    }
    tellSetAsideSettings();
    EULogin& panel = *loginWindowsController_->mainView();
    panel.loginType = true;
    panel.bshowFlag = true;
    panel.enableAllButton();
    panel.InitLoginset();
    panel.onViewWillAppear();
    loginWin_->beginModalSession();
    modalSession_ = true;
}

void ruvMacAppDelegate::showLoginWithNote(const std::string& note) {
    showLogin();
    loginWindowsController_->mainView()->showNote(note);
}

void ruvMacAppDelegate::closeSession() {
    if (modalSession_) {
        loginWin_->endModalSession();
        modalSession_ = false;
    }
    if (loginType() == 0) {
        ui::Application::terminate();
    }
}

void ruvMacAppDelegate::closeLogin() {
    loginWindowsController_->mainView()->bshowFlag = false;
    loginWin_->closeWindow();
}

void ruvMacAppDelegate::closeApp() {
    ui::Application::terminate();
}

void ruvMacAppDelegate::closeFastWTSession() {
    if (fastWTWindowsController_) {
        fastWTWindowsController_->closeFastWTSession();
    }
}

void ruvMacAppDelegate::closeFastWT() {
    if (fastWTWindowsController_) {
        fastWTWindowsController_->closeFastWT();
    }
    if (EUMainView* mainView = myWindowsController_ ? myWindowsController_->euMainView() : nullptr) {
        mainView->setFastWTShowFlag(false);
    }
}

void ruvMacAppDelegate::showFastWT(const std::string& gpcode, std::int32_t bsFlag,
                                   const std::string& gpPrice) {
    EUMainView* mainView = myWindowsController_ ? myWindowsController_->euMainView() : nullptr;
    if (!mainView) {
        return;
    }
    if (!fastWTWindowsController_) {
        fastWTWindowsController_ = std::make_unique<FastTradeWTWindowController>(
            FastTradeWTWindowController::makeWindow(), *mainGetdata_,
            makeQuickOrderForm(*mainGetdata_, *clock_));
        fastWTWindowsController_->showDelegate = this;
        if (TradePage* form = fastWTWindowsController_->fastWTView()) {
            form->setShowDelegate(this);
            form->setOperProcessDelegate(mainView);
        }
    }
    // The controller refuses while the trade panel is locked.
    fastWTWindowsController_->showFastWT(gpcode, bsFlag, gpPrice);
}

void ruvMacAppDelegate::dealTradeMenu() {
    if (funcMenus_) {
        funcMenus_->dealTradeMenu();
    }
}
void ruvMacAppDelegate::dealSortSelect(std::int32_t domain, std::int32_t sortType) {
    if (funcMenus_) {
        funcMenus_->dealSortSelect(domain, sortType);
    }
}

void ruvMacAppDelegate::closeSysStat() {
    endSheet(*sysStatWin_);
}

void ruvMacAppDelegate::closeSysConfig() {
    endSheet(*sysConfigWin_);
}

void ruvMacAppDelegate::onTeleSet() {
    beginSheet(*sysConfigWin_, *loginWin_);
    sysConfigWindowsController_->mainView()->showInfo();
}

void ruvMacAppDelegate::sysConfig() {
    beginSheet(*sysConfigWin_, window_ ? *window_ : *loginWin_);
    sysConfigWindowsController_->mainView()->showInfo();
}

void ruvMacAppDelegate::sysPara() {
    beginSheet(*sysStatWin_, window_ ? *window_ : *loginWin_);
    EUSysStat& view = *sysStatWindowsController_->mainView();
    view.myTableView->reloadData();
    // Return, Enter and Esc close the sheet from the start.
    sysStatWin_->makeFirstResponder(&view);
}

void ruvMacAppDelegate::beginSheet(ui::Window& sheet, ui::Window& over) {
    over.beginSheet(sheet, [&sheet](int) { sheet.orderOut(); });
}

void ruvMacAppDelegate::endSheet(ui::Window& sheet) {
    for (ui::Window* parent : {window_.get(), loginWin_.get()}) {
        if (parent != nullptr && parent->attachedSheet() == &sheet) {
            parent->endSheet(sheet, 1);
        }
    }
}

void ruvMacAppDelegate::logoutTrade() {
    if (myWindowsController_) {
        myWindowsController_->logOutOfTrading();
    }
}
