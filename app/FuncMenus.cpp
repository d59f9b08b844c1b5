/*
 * Builds the main menu, turns a chosen item into a request to the main view or the application,
 * and marks the current category and sort order in the menus. An item carries only a number:
 * menuClick maps it to an action or to the arguments of page, while a service item's number is its
 * position in serviceInfoArray_. Until initFuncMenu has run, dealTradeMenu and dealSortSelect do
 * nothing. Page requests are dropped while there is no main view.
 */
#include "app/FuncMenus.h"

#include <array>
#include <utility>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "app/WebAddress.h"
#include "app/ruvMacAppDelegate.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "quote/EGetData.h"
#include "views/trade/TradeFuncInfo.h"

namespace {

// The sort-column menu's columns, by position.
constexpr std::array<std::int32_t, 10> kSortColumns = {0, 14, 6, 9, 36, 10, 15, 37, 39, 17};
// The category menu's positions 0 to 14 double as the domain numbers sent to the quote list.
constexpr int kDomainItems = 15;
// Lies outside 0 to 14, so it cannot be mistaken for a position in the category menu.
constexpr std::int32_t kSelfSelected = 100;

struct IndexPage {
    int tag;
    const char* gpcode;
    std::int32_t setcode;
};
// The code and setcode of a row are passed on together to open the index's page; the item numbers
// must match those given to the items in initFuncMenu.
constexpr std::array<IndexPage, 11> kIndexPages = {{
    {7030, "000010", 1},
    {7031, "999999", 1},
    {7032, "999998", 1},
    {7033, "999997", 1},
    {7034, "399004", 0},
    {7035, "399001", 0},
    {7036, "399002", 0},
    {7037, "399003", 0},
    {7038, "399006", 0},
    {7039, "399005", 0},
    {7040, "399300", 0},
}};

struct SortItem {
    int tag;
    std::int32_t column;
};
// Maps an item number to the column sent to the list. kSortColumns holds the same ten columns in
// menu order, so a new column needs an entry in both tables and a title in initFuncMenu.
constexpr std::array<SortItem, 10> kSortItems = {{
    {7061, 14},
    {7062, 6},
    {7065, 9},
    {7067, 36},
    {7071, 10},
    {7072, 15},
    {7073, 37},
    {7074, 39},
    {7075, 17},
    {7078, 0},
}};

}  // namespace

FuncMenus::FuncMenus(ruvMacAppDelegate& app) : FuncMenus(app, readServiceList()) {}

FuncMenus::FuncMenus(ruvMacAppDelegate& app, std::vector<Service> services)
    : app_(app), serviceInfoArray_(std::move(services)) {}

FuncMenus::~FuncMenus() {
    ui::Menu& main = ui::Application::mainMenu();
    // The index is looked up at each removal because taking one item out shifts those after it.
    // The items' actions capture this, so none may stay behind in the application-wide menu.
    for (ui::MenuItem* item : inserted_) {
        main.removeItemAt(main.indexOfItem(*item));
    }
}

// An entry with an empty name is kept on purpose of the menu: initFuncMenu turns it into a
// separator.
std::vector<FuncMenus::Service> FuncMenus::readServiceList() {
    std::vector<Service> services;
    for (const TradeFuncItem& item : TradeFuncInfo::fromBundle().service) {
        // Older lists name the page in "Image".
        services.push_back({item.name, item.address.empty() ? item.image : item.address});
    }
    return services;
}

std::shared_ptr<ui::Menu> FuncMenus::menu(const std::string& title) const {
    return ui::Menu::create(title);
}

// The number alone decides what the item does, so two items may share one, as 7001 and 7002 do in
// two menus. menuClick ignores a number it does not know.
ui::MenuItem& FuncMenus::item(ui::Menu& menu, const std::string& title, int tag) {
    return menu.addItem(title, tag, [this](ui::MenuItem& chosen) { menuClick(chosen.tag()); });
}

void FuncMenus::initFuncMenu() {
    // A second call would insert every menu again; the list of inserted items tells that the first
    // has run.
    if (!inserted_.empty()) {
        return;
    }
    ui::Menu& main = ui::Application::mainMenu();
    if (main.numberOfItems() == 0) {
        // The application menu, with the sheets and full screen.
        auto system = menu("系统");
        system->addItem("系统设置", 0, [this](ui::MenuItem&) { app_.sysConfig(); });
        system->addItem("系统状态", 0, [this](ui::MenuItem&) { app_.sysPara(); });
        system->addSeparator();
        item(*system, "全屏显示\tF7", 7105);
        inserted_.push_back(&main.insertSubmenu(0, system));
    }
    // Position 0 belongs to the application menu, whether it was there before or was just added.
    // The others follow from 1, and insert moves on by one each time.
    int position = 1;
    const auto insert = [&](std::shared_ptr<ui::Menu> submenu) -> ui::MenuItem& {
        ui::MenuItem& added = main.insertSubmenu(position++, std::move(submenu));
        inserted_.push_back(&added);
        return added;
    };

    auto func = menu("功能");
    item(*func, "报价分析", 7000);
    item(*func, "即时分析", 7001);
    item(*func, "技术分析", 7002);
    item(*func, "基本资料", 7003);
    insert(func);

    coltMenu_ = menu("沪深分类");
    // The order is binding: an item's position must equal the domain number menuClick sends for
    // it. That is why 7025 and 7026 stand at positions 8 and 9, ahead of 7019 at 10.
    const std::array<std::pair<const char*, int>, kDomainItems> domains = {{
        {"上证A股\t\t1", 7011},
        {"上证B股\t\t2", 7012},
        {"深证A股\t\t3", 7013},
        {"深证B股\t\t4", 7014},
        {"上证债券\t5", 7015},
        {"深证债券\t6", 7016},
        {"沪深A股\t\t7", 7017},
        {"沪深B股\t\t8", 7018},
        {"沪深债券", 7025},
        {"沪深基金", 7026},
        {"所有股票", 7019},
        {"所有指数", 7020},
        {"中小企业\t9", 7021},
        {"沪深权证\t11", 7022},
        {"创业板\t\t12", 7023},
    }};
    for (const auto& [title, tag] : domains) {
        item(*coltMenu_, title, tag);
    }
    sortMenu_ = menu("栏目排名");
    // Must keep the order of kSortColumns, since dealSortSelect marks an item by its position
    // there.
    const std::array<std::pair<const char*, int>, kSortColumns.size()> sorts = {{
        {"分类行情显示", 7078},
        {"涨幅排名", 7061},
        {"现价排名", 7062},
        {"成交量排名", 7065},
        {"换手率排名", 7067},
        {"成交金额排名", 7071},
        {"振幅排名", 7072},
        {"流通股本排名", 7073},
        {"总市值排名", 7074},
        {"市盈率排名", 7075},
    }};
    for (const auto& [title, tag] : sorts) {
        item(*sortMenu_, title, tag);
    }
    // Never shown: their selection marks the items of the shared menus.
    coltButton_ = std::make_unique<ui::PopUpButton>(ui::Rect{}, coltMenu_);
    sortButton_ = std::make_unique<ui::PopUpButton>(ui::Rect{}, sortMenu_);

    auto quote = menu("报价");
    item(*quote, "自选股\t\t F6", 7010);
    quote->addSubmenu(coltMenu_);
    quote->addSubmenu(sortMenu_);
    insert(quote);

    auto indexes = menu("大盘走势");
    item(*indexes, "上证180走势", 7030);
    item(*indexes, "上证综指走势\tF3", 7031);
    item(*indexes, "上证A股走势", 7032);
    item(*indexes, "上证B股走势", 7033);
    indexes->addSeparator();
    item(*indexes, "深证100走势", 7034);
    item(*indexes, "深证成份走势\tF4", 7035);
    item(*indexes, "深证A股走势", 7036);
    item(*indexes, "深证B股走势", 7037);
    indexes->addSeparator();
    item(*indexes, "创业板指数", 7038);
    item(*indexes, "中小企业指数", 7039);
    item(*indexes, "沪深300指数", 7040);
    auto analysis = menu("分析");
    analysis->addSubmenu(indexes);
    item(*analysis, "分时走势图", 7001);
    item(*analysis, "分析图", 7002);
    insert(analysis);

    // The item goes in with an empty menu to take its place in the bar. dealTradeMenu needs
    // tradeItem_ to be set and then replaces that menu with the real one.
    tradeItem_ = &insert(menu("交易"));
    dealTradeMenu();

    auto mall = menu("金融商城");
    item(*mall, "OTC理财", 7007);
    insert(mall);

    const auto& client = app_.mainGetdata()->clientinfos();
    // Missing client data counts as broker 0. The broker is read once, here, so a later change
    // does not add or remove the menus that depend on it.
    const std::int16_t broker = client ? client->m_nQsbs() : 0;
    if (broker == kServiceBroker) {
        auto services = menu("岱青服务");
        for (std::size_t i = 0; i < serviceInfoArray_.size(); ++i) {
            if (serviceInfoArray_[i].name.empty()) {
                services->addSeparator();
            } else {
                // The number is the index in the whole list, separators included: after one entry
                // and a separator, the next entry gets 2. These numbers would mean nothing to
                // menuClick, hence the separate handler.
                services->addItem(serviceInfoArray_[i].name, static_cast<int>(i),
                                  [this](ui::MenuItem& chosen) { serviceClick(chosen.tag()); });
            }
        }
        insert(services);
    }
    if (broker == kHelpBroker) {
        auto help = menu("帮助");
        item(*help, "软件操作向导", 7106);
        insert(help);
    }
}

const std::shared_ptr<ui::Menu>& FuncMenus::tradeMenu() const {
    // The function returns a reference, so the empty result needs an object that outlives the
    // call.
    static const std::shared_ptr<ui::Menu> none;
    return tradeItem_ ? tradeItem_->submenu() : none;
}

// The menu is a snapshot of the login flag: after a login or logout it keeps the old items until
// this runs again.
void FuncMenus::dealTradeMenu() {
    if (!tradeItem_) {
        return;
    }
    auto trade = menu("交易");
    if (app_.mainGetdata()->tradeLoginFlag()) {
        item(*trade, "显示/隐藏\tF2", 7104);
        item(*trade, "交易锁定", 7103);
        item(*trade, "切换用户", 7102);
        item(*trade, "退出交易", 7101);
    } else {
        item(*trade, "交易登录\tF2", 7100);
    }
    tradeItem_->setSubmenu(std::move(trade));
}

// An empty code or -1 fills an argument the request does not use. For the quote list, pareOne
// carries the domain and paraTwo the sort column; for the stock page, pareOne is 1 for the
// intraday chart and 2 for the analysis chart.
void FuncMenus::page(const std::string& gpcode, std::int32_t setcode, std::int32_t typeID,
                     std::int32_t pareOne, std::int32_t paraTwo) {
    MyWindowController* controller = app_.myWindowsController();
    if (EUMainView* view = controller ? controller->euMainView() : nullptr) {
        view->getHQProcess(gpcode, setcode, typeID, pareOne, paraTwo);
    }
}

void FuncMenus::toggleTradePanel() {
    MyWindowController* controller = app_.myWindowsController();
    EUMainView* view = controller ? controller->euMainView() : nullptr;
    // Without a trade login there is no toggling. The flag is flipped first, and dealTradeViewShow
    // is called after it.
    if (view && app_.mainGetdata()->tradeLoginFlag()) {
        view->setTradeShowFlag(!view->tradeShowFlag());
        view->dealTradeViewShow();
    }
}

void FuncMenus::menuClick(int tag) {
    MyWindowController* controller = app_.myWindowsController();
    EUMainView* view = controller ? controller->euMainView() : nullptr;
    // The first eight categories map straight to domains 0 to 7: 7015 gives 4.
    if (tag >= 7011 && tag <= 7018) {
        page("", -1, EUMainView::kQuoteList, tag - 7011, -1);
        return;
    }
    // Domains 8 and 9 are taken by 7025 and 7026 in the switch below, so this run starts at 10:
    // 7021 gives 12.
    if (tag >= 7019 && tag <= 7023) {
        page("", -1, EUMainView::kQuoteList, tag - 7019 + 10, -1);
        return;
    }
    for (const IndexPage& index : kIndexPages) {
        if (index.tag == tag) {
            page(index.gpcode, index.setcode, EUMainView::kStockPage, 1, -1);
            return;
        }
    }
    // Only the column is given, with -1 for the domain: 7067 sends column 36.
    for (const SortItem& sort : kSortItems) {
        if (sort.tag == tag) {
            page("", -1, EUMainView::kQuoteList, -1, sort.column);
            return;
        }
    }
    // Without a view the default pages stand in, so the cases below need no test of their own.
    const BrokerWebPages pages = view ? view->webPages() : BrokerWebPages();
    switch (tag) {
        case 7000:
            page("", -1, EUMainView::kQuoteList, -1, -1);
            return;
        case 7001:
            page("", -1, EUMainView::kStockPage, 1, -1);
            return;
        case 7002:
            page("", -1, EUMainView::kStockPage, 2, -1);
            return;
        case 7003:
            page("", -1, EUMainView::kF10, -1, -1);
            return;
        case 7005:
            if (app_.mainGetdata()->tradeLoginFlag()) {
                toggleTradePanel();
            } else {
                app_.showLogin();
            }
            return;
        case 7007:
            OnZxjr();
            return;
        case 7010:
            page("", -1, EUMainView::kQuoteList, kSelfSelected, -1);
            return;
        case 7025:
        case 7026:
            page("", -1, EUMainView::kQuoteList, tag - 7025 + 8, -1);
            return;
        case 7100:
            app_.showLogin();
            return;
        case 7101: {
            const int answer = ui::runAlert(ui::Alert::confirmation(kLogoutQuestion));
            // Only the default button gives 0, which handleResult takes as consent; every other
            // way out of the alert gives 1 and leaves the user logged in.
            handleResult(answer == ui::AlertDefault ? 0 : 1);
            return;
        }
        case 7102:
            // The present session is closed before the login is shown, and without the question
            // that 7101 asks.
            if (view) {
                view->closeButtonClick();
            }
            app_.showLogin();
            return;
        case 7103:
            if (view) {
                view->lockButtonClick();
            }
            return;
        case 7104:
            toggleTradePanel();
            return;
        case 7105:
            if (controller) {
                controller->dealFullScreen();
            }
            return;
        case 7106:
            page(pages.guidePage, -1, EUMainView::kWebPage, -1, -1);
            return;
        case 7107:
            page(pages.infoHost + "/public/common/html/mzsm.html", -1, EUMainView::kWebPage, -1, -1);
            return;
        case 7108:
            page(pages.infoHost + "/public/common/html/ffffwz.html", -1, EUMainView::kWebPage, -1, -1);
            return;
        case 7109:
            page(pages.infoHost + "/public/common/html/mmts.html", -1, EUMainView::kWebPage, -1, -1);
            return;
        default:
            return;
    }
}

void FuncMenus::serviceClick(int tag) {
    // The number indexes the array directly, so one outside it is ignored.
    if (tag >= 0 && static_cast<std::size_t>(tag) < serviceInfoArray_.size()) {
        page(serviceInfoArray_[static_cast<std::size_t>(tag)].address, -1, EUMainView::kWebPage, -1, -1);
    }
}

void FuncMenus::handleResult(int answer) {
    if (answer != 0) {
        return;
    }
    // The view is looked up afresh, after the alert has been answered, and not carried over from
    // before it.
    MyWindowController* controller = app_.myWindowsController();
    if (EUMainView* view = controller ? controller->euMainView() : nullptr) {
        view->closeButtonClick2();
    }
}

void FuncMenus::OnZxjr() {
    MyWindowController* controller = app_.myWindowsController();
    EUMainView* view = controller ? controller->euMainView() : nullptr;
    const std::string address = view ? view->webPages().otcPage : BrokerWebPages().otcPage;
    if (!isWebAddress(address)) {
        return;
    }
    // Holds its own copy of the address, so it can still run after this function has returned. It
    // serves both as the callback handed to openURL and for a refusal reported at once by the
    // return value.
    auto noBrowser = [address] {
        ui::runAlert(ui::Alert::notice("没有找到可以打开网页的浏览器,请在浏览器中打开:\n" + address));
    };
    if (!ui::Application::openURL(address, noBrowser)) {
        noBrowser();
    }
}

void FuncMenus::dealSortSelect(std::int32_t domain, std::int32_t sortType) {
    // Both buttons are made together in initFuncMenu, so testing one covers the other.
    if (!coltButton_) {
        return;
    }
    // An unknown column leaves the mark where it was. Column 36 is found at index 4, which marks
    // the fifth item of the sort menu.
    for (std::size_t i = 0; i < kSortColumns.size(); ++i) {
        if (kSortColumns[i] == sortType) {
            sortButton_->selectItemAtIndex(static_cast<int>(i));
            break;
        }
    }
    // The domain is itself the position to mark. The self-selected list has no item in this menu,
    // so it clears the mark; other values, -1 among them, leave it alone.
    if (domain >= 0 && domain < kDomainItems) {
        coltButton_->selectItemAtIndex(domain);
    } else if (domain == kSelfSelected) {
        coltButton_->selectItemAtIndex(-1);
    }
}
