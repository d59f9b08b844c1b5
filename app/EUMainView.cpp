#include "app/EUMainView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "app/EUKey.h"
#include "app/MainViewTimers.h"
#include "app/MyWindowController.h"
#include "config/ClientInfo.h"
#include "platform/KeyedArchive.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Window.h"
#include "quote/EGetData.h"
#include "quote/HqSnapshot.h"
#include "quote/TradingClock.h"
#include "views/base/showBodyDelegate.h"
#include "views/quote/EUFxt.h"
#include "views/quote/EUMine.h"
#include "views/quote/EUZst.h"
#include "views/trade/FundsLineView.h"

namespace {

constexpr double kKeyWidth = 180;
constexpr double kKeyHeight = 220;
// The wizard's left edge, from the view's right edge.
constexpr double kKeyFromRight = 390;
constexpr std::size_t kMaxTyped = 6;
// The lowest page that shows the stock page whole: its quote panel, and the K-line's panes beside
// it, which take the panel's height.
constexpr double kSmallestPageHeight = EUZst::kPanelHeight;

enum class KeyRole { Letter, Digit, Delete, Escape, F5, F6, F7, F3, F10, F4, F2, Other };

namespace k = ui::key;
// The keys that type letters and digits (the keypad's included), which feed the wizard.
constexpr std::array<int, 26> kLetterKeys = {k::A, k::S, k::D, k::F, k::H, k::G, k::Z, k::X, k::C,
                                             k::V, k::B, k::Q, k::W, k::E, k::R, k::Y, k::T, k::O,
                                             k::U, k::I, k::P, k::L, k::J, k::K, k::N, k::M};
constexpr std::array<int, 20> kDigitKeys = {k::Digit1,  k::Digit2,  k::Digit3,  k::Digit4,  k::Digit6,
                                            k::Digit5,  k::Digit9,  k::Digit7,  k::Digit8,  k::Digit0,
                                            k::Keypad0, k::Keypad1, k::Keypad2, k::Keypad3, k::Keypad4,
                                            k::Keypad5, k::Keypad6, k::Keypad7, k::Keypad8, k::Keypad9};

KeyRole roleOf(int keyCode) {
    if (std::find(kLetterKeys.begin(), kLetterKeys.end(), keyCode) != kLetterKeys.end()) {
        return KeyRole::Letter;
    }
    if (std::find(kDigitKeys.begin(), kDigitKeys.end(), keyCode) != kDigitKeys.end()) {
        return KeyRole::Digit;
    }
    switch (keyCode) {
        case k::Delete:
            return KeyRole::Delete;
        case k::Escape:
            return KeyRole::Escape;
        case k::F5:
            return KeyRole::F5;
        case k::F6:
            return KeyRole::F6;
        case k::F7:
            return KeyRole::F7;
        case k::F3:
            return KeyRole::F3;
        case k::F10:
            return KeyRole::F10;
        case k::F4:
            return KeyRole::F4;
        case k::F2:
            return KeyRole::F2;
        default:
            return KeyRole::Other;
    }
}

void alert(const char* text) {
    ui::runAlert(ui::Alert::notice(text));
}

bool isWebFunc(std::int32_t func) {
    return func == EUMainView::kWebPage || func == EUMainView::kResearchPage;
}

}  // namespace

EUMainView::EUMainView(const ui::Rect& frame, EGetData& hub, Settings settings)
    : EUBase(frame, hub), settings_(std::move(settings)), hub_(hub) {
    const double w = frame.width;
    const double h = frame.height;
    viewRect_ = {0, 0, w, h};
    readStockList();

    PageDelegates delegates;
    delegates.process = this;
    delegates.zxg = this;
    delegates.trade = this;
    delegates.system = this;
    delegates.clock = settings_.clock;
    const MainViewPages& pages = settings_.pages;
    if (pages.statusBar) {
        euBottom_ = pages.statusBar({0, 0, w, kStatusBarHeight}, hub_, delegates);
    }
    if (euBottom_) {
        addSubview(&euBottom_->view());
        euBottom_->getDpData();
        euBottom_->showTips();
    }
    const ui::Rect pageFrame{0, kStatusBarHeight, w, h - kStatusBarHeight};
    delegates_ = delegates;
    pagesFrame_ = pageFrame;
    if (pages.quoteList) {
        PageTitleRelay& relay = newTitleRelay();
        euGrid_ = pages.quoteList(pageFrame, hub_, titledDelegates(relay));
        relay.setPage(&euGrid_->view());
    }
    euFxt_ = std::make_unique<EUFxt>(pageFrame, hub_);
    euFxt_->setOperProcessDelegate(this);
    if (pages.webPage) {
        webView_ = pages.webPage(pageFrame, hub_, delegates);
    }
    euKey_ =
        std::make_unique<EUKey>(ui::Rect{w - kKeyFromRight, kStatusBarHeight, kKeyWidth, kKeyHeight}, hub_);
    euKey_->setOperProcessDelegate(this);
    euMine_ = std::make_unique<EUMine>(ui::Rect{0, kStatusBarHeight, w, kTradePanelHeight}, hub_);
    euMine_->setOperProcessDelegate(this);

    if (EComm* comm = hub_.g_pEComm()) {
        comm->menuDelegate = this;
    }
    if (settings_.clock) {
        timers_ = std::make_unique<MainViewTimers>(*this, hub_, *settings_.clock, [this] { lockScreen(); });
    }
}

EUMainView::~EUMainView() {
    if (EComm* comm = hub_.g_pEComm(); comm && comm->menuDelegate == this) {
        comm->menuDelegate = nullptr;
    }
    // The pages belong to their holders here, not to the view tree.
    for (EUBase* page : pageViews()) {
        page->removeFromSuperview();
    }
    euFxt_->removeFromSuperview();
    euMine_->removeFromSuperview();
    euKey_->removeFromSuperview();
    if (euBottom_) {
        euBottom_->view().removeFromSuperview();
    }
    if (tradeView_) {
        tradeView_->view().removeFromSuperview();
    }
}

bool EUMainView::loggedIn() const {
    return hub_.tradeLoginFlag();
}

bool EUMainView::locked() const {
    return hub_.clientinfos() && hub_.clientinfos()->m_blocking();
}

std::int32_t EUMainView::getTradeCurrFunc() {
    return tradeView_ ? tradeView_->currFunc() : -1;
}

// --- Page switching ---

StockPage* EUMainView::euZst() const {
    if (!euZst_ && settings_.pages.stockPage) {
        PageTitleRelay& relay = newTitleRelay();
        euZst_ = settings_.pages.stockPage(pagesFrame_, hub_, titledDelegates(relay));
        relay.setPage(&euZst_->view());
        // Laid out as the layout does every page: the tick list counts its rows (sent with every
        // request) only then.
        euZst_->view().setFrame(pagesFrame_);
    }
    return euZst_.get();
}

F10Page* EUMainView::euF10() const {
    if (!euF10_ && settings_.pages.f10Page) {
        PageTitleRelay& relay = newTitleRelay();
        euF10_ = settings_.pages.f10Page(pagesFrame_, hub_, titledDelegates(relay));
        relay.setPage(&euF10_->view());
        euF10_->view().setFrame(pagesFrame_);
    }
    return euF10_.get();
}

std::vector<EUBase*> EUMainView::pageViews() const {
    std::vector<EUBase*> views;
    if (euGrid_) {
        views.push_back(&euGrid_->view());
    }
    if (euZst_) {
        views.push_back(&euZst_->view());
    }
    if (euF10_) {
        views.push_back(&euF10_->view());
    }
    if (webView_) {
        views.push_back(&webView_->view());
    }
    return views;
}

void EUMainView::removeAllPages() {
    // The empty page and the information panel go with the pages, though nothing shows them.
    std::vector<EUBase*> views = pageViews();
    views.push_back(euFxt_.get());
    views.push_back(euMine_.get());
    for (EUBase* page : views) {
        if (page->superview() == this) {
            page->removeFromSuperview();
        }
    }
}

void EUMainView::makeFirstResponder(QWidget* view) {
    if (ui::Window* window = hostWindow(); window && view) {
        window->makeFirstResponder(view);
    }
}

PageDelegates EUMainView::titledDelegates(PageTitleRelay& relay) const {
    PageDelegates delegates = delegates_;
    delegates.process = &relay;
    return delegates;
}

PageTitleRelay& EUMainView::newTitleRelay() const {
    auto* self = const_cast<EUMainView*>(this);
    titleRelays_.push_back(std::make_unique<PageTitleRelay>(
        *self, [self](const PageTitleRelay& relay) { self->titleAnnounced(relay); }));
    return *titleRelays_.back();
}

void EUMainView::titleAnnounced(const PageTitleRelay& relay) {
    // A hidden page's title waits until the page is shown again.
    if (relay.page() != nullptr && relay.page()->parentWidget() == this) {
        getTheTitleName(*relay.title());
    }
}

void EUMainView::retitle() {
    for (const auto& relay : titleRelays_) {
        if (relay->page() == currView_ && relay->title()) {
            getTheTitleName(*relay->title());
        }
    }
}

void EUMainView::switchTo(EUBase& page, std::int32_t func) {
    removeAllPages();
    addSubview(&page);
    currFunc_ = func;
    currView_ = &page;
    makeFirstResponder(&page);
    retitle();
}

void EUMainView::adoptCurrentPageStock() {
    if (currView_) {
        setGpcode(currView_->gpcode());
        setSetcode(currView_->setcode());
    }
}

void EUMainView::takeStock(const std::string& gpcode, std::int32_t setcode) {
    if (gpcode.empty()) {
        adoptCurrentPageStock();
    } else {
        setGpcode(gpcode);
        setSetcode(setcode);
    }
}

void EUMainView::getHQProcess(const std::string& gpcodeIn, std::int32_t gpSetcode, std::int32_t typeID,
                              std::int32_t pareOne, std::int32_t paraTwo) {
    if (hub_.codeTablesLoading()) {
        return;
    }
    if (timers_) {
        timers_->scheduleRefresh();
    }
    // The page may hand its own fields, which a switch changes.
    const std::string code = gpcodeIn;
    if (keyShowFlag_) {
        dismissKeyboard();
    }
    hub_.setBakFunc(static_cast<std::int16_t>(currFunc_));

    switch (typeID) {
        case kStockPage: {
            if (!euZst()) {
                return;
            }
            // The trade pages name a stock by its code alone: its market is the one whose
            // market-structure row the code falls in (a request for market -1 is never answered).
            if (gpSetcode < 0 && !code.empty()) {
                const auto& state = hub_.clientinfos();
                const ScStrucInfo* row = state ? state->GetScStructInfo(code, -1) : nullptr;
                if (row == nullptr) {
                    return;
                }
                gpSetcode = row->setcode();
            }
            EUBase& page = euZst_->view();
            const bool pageShown = currFunc_ == kStockPage;
            if (pareOne == kMinuteChartUnlessShown) {
                const bool shown = currFunc_ == kStockPage && !code.empty() && page.gpcode() == code &&
                                   page.setcode() == gpSetcode;
                pareOne = shown ? -1 : 1;
            }
            if (currFunc_ != kStockPage) {
                // The stock of the page shown before the switch.
                if (code.empty()) {
                    adoptCurrentPageStock();
                }
                switchTo(page, kStockPage);
            } else if (code.empty()) {
                setGpcode(page.gpcode());
                setSetcode(page.setcode());
            }
            // A load fills only the chart shown; the other keeps whatever stock it last showed.
            const bool chartSwitched = (pareOne == 1 || pareOne == 2) && euZst_->showFlag() != pareOne;
            if (pareOne == 1 || pareOne == 2) {
                euZst_->setSwitchInfo(pareOne);
            }
            const std::string loadCode = code.empty() ? gpcode() : code;
            const std::int32_t loadMarket = code.empty() ? setcode() : gpSetcode;
            if (paraTwo == 1 && !chartSwitched && !code.empty() && page.gpcode() == code) {
                return;
            }
            // The stock in sight asked for again on its chart (its code typed once more): its figures,
            // when current, stay bright until the answer is overdue, as under a refresh, rather than
            // grey at once as figures come back to do. (A period or indicator change comes with
            // paraTwo 2.)
            if (pageShown && paraTwo != 2 && !chartSwitched && page.gpcode() == loadCode &&
                page.setcode() == loadMarket) {
                euZst_->askAgain(loadCode, loadMarket, true);
                return;
            }
            euZst_->getHqData(loadCode, loadMarket, paraTwo != 2);
            return;
        }
        case kFxtInfo: {
            if (!euZst()) {
                return;
            }
            euZst_->setFxtInfo(pareOne, paraTwo);
            takeStock(code, gpSetcode);
            if (currFunc_ == kStockPage && euZst_->showFlag() == 2 && pareOne < 0) {
                euZst_->redrawFxt();
            } else {
                getHQProcess(gpcode(), setcode(), kStockPage, 2, 2);
            }
            return;
        }
        case kQuoteList:
            if (!euGrid_) {
                return;
            }
            if (currFunc_ != kQuoteList) {
                switchTo(euGrid_->view(), kQuoteList);
                if (pareOne < 0 && paraTwo < 0) {
                    // Back to the list as it was: its rows stay, greyed, until they come again.
                    euGrid_->showAgain();
                    return;
                }
            }
            euGrid_->getTheData(pareOne, paraTwo);
            return;
        case kF10: {
            if (!euF10()) {
                return;
            }
            if (currFunc_ != kF10) {
                if (code.empty()) {
                    adoptCurrentPageStock();
                }
                switchTo(euF10_->view(), kF10);
            }
            euF10_->getF10Data(code.empty() ? gpcode() : code, code.empty() ? setcode() : gpSetcode, true);
            return;
        }
        case kWebPage:
            openWebPage(code, kWebPage, true);
            return;
        case kResearchPage:
            openWebPage(settings_.webPages.researchPage(code), kResearchPage, false);
            return;
        case kWebBack:
            // Only a web page has a page to go back to.
            if (!isWebFunc(currFunc_)) {
                return;
            }
            removeAllPages();
            if (currView_) {
                addSubview(currView_);
                makeFirstResponder(currView_);
            }
            currFunc_ = bakFunc_;
            retitle();
            return;
        case kChartToggle:
            takeStock(code, gpSetcode);
            if (currFunc_ == kStockPage && euZst_) {
                getHQProcess(gpcode(), setcode(), kStockPage, euZst_->showFlag() == 1 ? 2 : 1, -1);
            } else if (currFunc_ == kQuoteList || currFunc_ == kF10) {
                getHQProcess(gpcode(), setcode(), kStockPage, 1, -1);
            }
            return;
        default:
            return;
    }
}

void EUMainView::openWebPage(const std::string& address, std::int32_t func, bool retitle) {
    if (!webView_ || !isWebAddress(address)) {
        return;
    }
    // A second web page keeps the page to go back to.
    if (!isWebFunc(currFunc_)) {
        removeAllPages();
        addSubview(&webView_->view());
        bakFunc_ = currFunc_;
    }
    currFunc_ = func;
    if (retitle && showDelegate_) {
        showDelegate_->dealTitleName("");
    }
    webView_->showWeb(address);
}

// --- Trade functions ---

bool EUMainView::tradeRouteAllowed() {
    if (!tradeView_) {
        if (!locked()) {
            return true;
        }
        tradeShowFlag_ = true;
        dealTradeViewShow();
        if (!tradeView_) {
            return false;
        }
    }
    // The panel decides; a locked one puts its lock view up, which must then be in sight.
    if (tradeView_->tradeRouteAllowed()) {
        return true;
    }
    if (!tradeShowFlag_) {
        tradeShowFlag_ = true;
        dealTradeViewShow();
    }
    return false;
}

void EUMainView::showFirstTradePage() {
    if (tradeView_) {
        tradeView_->setAskedByUser(false);
    }
    getTradeProcess("", -1, kTradeQuery, 6, -1, "");
    if (tradeView_) {
        tradeView_->setAskedByUser(true);
    }
}

void EUMainView::getTradeProcess(const std::string& gpcodeIn, std::int32_t gpSetcode, std::int32_t typeID,
                                 std::int32_t pareOne, std::int32_t paraTwo, const std::string& pareThreeIn) {
    const std::string code = gpcodeIn;
    const std::string pareThree = pareThreeIn;
    if (keyShowFlag_) {
        dismissKeyboard();
    }
    if (typeID == kTradePanelToggle) {
        if (loggedIn()) {
            tradeShowFlag_ = !tradeShowFlag_;
            dealTradeViewShow();
        } else if (showDelegate_) {
            showDelegate_->showLogin();
        }
        return;
    }
    // Every route to a trade function passes here: menus, keys, the wizard, the quote panel.
    if (!loggedIn()) {
        alert(kNotLoggedInText);
        return;
    }
    if (!tradeRouteAllowed()) {
        return;
    }

    if (typeID == kOrderForCurrentStock) {
        if (!tradeView_) {
            return;
        }
        tradeView_->dealSelect(kOrderForm, pareOne);
        tradeView_->dealTitleAndButton(kOrderForm, pareOne);
        if (!code.empty()) {
            return;
        }
        adoptCurrentPageStock();
        if (testZS(gpcode(), setcode())) {
            alert(kRefusedText);
            return;
        }
        tradeView_->dealTradeProcess(gpcode(), setcode(), kOrderForm, pareOne % 2, paraTwo, pareThree);
        return;
    }
    if (typeID == kQuickOrder) {
        // The quick-order window is no credit account's, as the quote panel offers it none: the
        // wizard's 21 and 23 say so rather than open it.
        if (hub_.creditAccount()) {
            alert(kCreditRefusedText);
            return;
        }
        fastWTShowFlag_ = true;
        takeStock(code, gpSetcode);
        const std::string orderCode = code.empty() ? gpcode() : code;
        const std::int32_t orderMarket = code.empty() ? setcode() : gpSetcode;
        if (testZS(orderCode, orderMarket)) {
            alert(kRefusedText);
            return;
        }
        if (showDelegate_) {
            showDelegate_->showFastWT(orderCode, pareOne % 2, pareThree);
        }
        return;
    }
    if (!tradeView_) {
        return;
    }
    std::int32_t kind = pareOne;
    if (typeID == kOrderForm && pareOne == -1) {
        kind = tradeView_->orderKind() == -1 ? 1 : tradeView_->orderKind();
    }
    tradeView_->dealSelect(typeID, kind);
    tradeView_->dealTitleAndButton(typeID, kind);
    tradeView_->dealTradeProcess(code, gpSetcode, typeID, pareOne, paraTwo, pareThree);
}

// --- Trade panel ---

void EUMainView::dealTradeViewShow() {
    if (!tradeView_ && loggedIn() && settings_.pages.tradePanel) {
        PageDelegates delegates;
        delegates.process = this;
        delegates.zxg = this;
        delegates.trade = this;
        delegates.system = this;
        delegates.clock = settings_.clock;
        delegates.show = showDelegate_;
        tradeView_ = settings_.pages.tradePanel({0, kStatusBarHeight, viewRect_.width, kTradePanelHeight},
                                                hub_, delegates);
        if (tradeView_) {
            tradeView_->view().registerForTradeReplies();
        }
    }
    dealResizeViewShow();
    // The stock page's height has changed: the minute chart's page loads again for it. The K-line
    // keeps its bars and the customer's zoom and scroll over them (a reload would bring the first
    // zoom back); its tick list asks for the rows a taller list can show by itself.
    if ((currFunc_ == kStockPage || currFunc_ == kFxtInfo) && euZst_ && euZst_->showFlag() != 2) {
        EUBase& page = euZst_->view();
        euZst_->getHqData(page.gpcode(), page.setcode(), false);
    }
}

void EUMainView::dealResizeViewShow() {
    layOut(loggedIn() && tradeShowFlag_ ? Layout::Docked : Layout::Plain);
}

void EUMainView::layOut(Layout layout) {
    const double w = viewRect_.width;
    const double h = viewRect_.height;
    // Without a panel there is nothing to dock.
    if (!tradeView_) {
        layout = Layout::Plain;
    }
    const double dockedTop = kStatusBarHeight + kTradePanelHeight;
    ui::Rect pages{0, kStatusBarHeight, w, h - kStatusBarHeight};
    ui::Rect key{w - kKeyFromRight, kStatusBarHeight, kKeyWidth, kKeyHeight};
    ui::Rect panel{0, kStatusBarHeight, w, kTradePanelHeight};
    switch (layout) {
        case Layout::Docked:
            pages = {0, dockedTop, w, h - dockedTop};
            key.y = dockedTop;
            break;
        case Layout::Enlarged:
            // Above the visible area: the panel covers the page area.
            pages = {0, h, w, kStatusBarHeight};
            key.y = dockedTop;
            panel.height = h - kStatusBarHeight;
            break;
        case Layout::Plain:
            break;
    }
    if (tradeView_) {
        EUBase& panelView = tradeView_->view();
        if (layout == Layout::Plain) {
            panelView.removeFromSuperview();
        } else if (panelView.superview() != this) {
            addSubview(&panelView);
        }
        panelView.setFrame(panel);
    }
    pagesFrame_ = pages;
    for (EUBase* page : pageViews()) {
        page->setFrame(pages);
    }
    euKey_->setFrame(key);
    if (euBottom_) {
        euBottom_->view().setFrame({0, 0, w, kStatusBarHeight});
    }
    // The panel came or went, and with it the money lines.
    updateGeometry();
}

QSize EUMainView::minimumSizeHint() const {
    double width = euBottom_ ? euBottom_->minimumWidth() : 0;
    double height = kStatusBarHeight + kSmallestPageHeight;
    if (tradeView_ && tradeView_->view().superview() == this) {
        height += kTradePanelHeight;
        width = std::max(width, tradeView_->minimumWidth());
        // A money line stretches with the window: what it lacks for its whole text, the window lacks.
        for (const QWidget* child : tradeView_->view().findChildren<QWidget*>()) {
            const auto* line = dynamic_cast<const FundsLineView*>(child);
            if (line != nullptr && line->isVisibleTo(this) && line->width() > 0) {
                width = std::max(width, viewRect_.width + line->wholeWidth() - line->width());
            }
        }
    }
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void EUMainView::OnScreenSizeChange(float width, float height) {
    EUBase::OnScreenSizeChange(width, height);
    viewRect_ = {0, 0, width, height};
    dealResizeViewShow();
}

void EUMainView::minButtonClick() {
    tradeShowFlag_ = false;
    makeFirstResponder(currView_);
    dealTradeViewShow();
}

void EUMainView::changeSizeButtonClick(std::int32_t size) {
    if (!loggedIn()) {
        return;
    }
    tradeShowFlag_ = true;
    makeFirstResponder(currView_);
    if (size == 0) {
        layOut(Layout::Enlarged);
    } else if (size == 1) {
        layOut(Layout::Docked);
    }
}

void EUMainView::lockButtonClick() {
    if (!loggedIn()) {
        return;
    }
    if (hub_.clientinfos()) {
        hub_.clientinfos()->setM_blocking(true);
    }
    if (tradeView_) {
        tradeView_->showlockscreen();
    }
}

void EUMainView::unlockButtonClick() {
    if (tradeView_) {
        tradeView_->unlockscreen();
    }
}

void EUMainView::lockScreen() {
    if (tradeView_) {
        tradeView_->showlockscreen();
    }
}

void EUMainView::closeButtonClick() {
    logout();
}

void EUMainView::closeButtonClick2() {
    logout();
}

void EUMainView::logout() {
    takeKeysFromPanel();
    if (tradeView_) {
        tradeView_->cleandata();
    }
    if (locked()) {
        unlockButtonClick();
    }
    hub_.logoutTrade();
    // No trade link left to tell of.
    showTradeLinkTips("");
    dealTradeViewShow();
    if (showDelegate_) {
        showDelegate_->dealTradeMenu();
        // The quick-order window belongs to the session as the panel does; its alerts have closed.
        showDelegate_->closeFastWT();
    }
    releaseTradePanel();
}

void EUMainView::takeKeysFromPanel() {
    // Also while a dialog stands in front of the window, whose own focus then still lies in the
    // panel: hidden or gone, the panel would leave the keys to no one, and F2 and the like unheard.
    ui::Window* window = hostWindow();
    QWidget* held = window ? window->focusWidget() : nullptr;
    if (tradeView_ && held != nullptr && tradeView_->view().isAncestorOf(held)) {
        makeFirstResponder(currView_);
    }
}

void EUMainView::releaseTradePanel() {
    if (!tradeView_) {
        return;
    }
    tradeView_->view().removeFromSuperview();
    // The panel may be on the stack (its own close button, or a page's alert whose loop runs this), so
    // it goes once this turn of the loop and every waiting alert are over; going, it leaves the trade
    // reply receiver with its reconnection controller.
    released_->push_back(std::move(tradeView_));
    ui::afterAlerts([released = std::weak_ptr(released_)] {
        if (const auto panels = released.lock()) {
            panels->clear();
        }
    });
}

void EUMainView::showSystemFunc(int func) {
    if (func == 2) {
        closeButtonClick();
    } else if (func == 1) {
        closeButtonClick();
        if (showDelegate_) {
            showDelegate_->showLogin();
        }
    }
}

void EUMainView::changeUser(const std::string& reason) {
    closeButtonClick();
    if (showDelegate_) {
        showDelegate_->showLoginWithNote(reason);
    }
}

void EUMainView::showTradeLinkTips(const std::string& text) {
    if (euBottom_) {
        euBottom_->setTradeTips(text);
    }
}

// --- Reloading and the quote list's marks ---

void EUMainView::startReconnect() {
    if (timers_) {
        timers_->startReconnect();
        return;
    }
    // The page before the index quotes, as the timers' reload does.
    if ((currFunc_ == kStockPage || currFunc_ == kFxtInfo) && euZst_) {
        EUBase& page = euZst_->view();
        euZst_->getHqData(page.gpcode(), page.setcode(), true);
    } else if (currFunc_ == kQuoteList && euGrid_) {
        euGrid_->reloadTheData();
    } else if (currFunc_ == kF10 && euF10_) {
        euF10_->getRefreshData();
    }
    if (euBottom_) {
        euBottom_->getDpData();
    }
}

void EUMainView::afterReconnRefresh() {
    startReconnect();
}

void EUMainView::showConnTips() {
    if (euBottom_) {
        euBottom_->showTips();
    }
    // The page on show says what the bar now says; the others say it when they are asked again.
    if ((currFunc_ == kStockPage || currFunc_ == kFxtInfo) && euZst_) {
        euZst_->quoteLineChanged();
    } else if (currFunc_ == kF10 && euF10_) {
        euF10_->quoteLineChanged();
    } else if (currFunc_ == kQuoteList && euGrid_) {
        euGrid_->quoteLineChanged();
    }
}

bool EUMainView::quoteLineDown() {
    if (euBottom_) {
        return euBottom_->saysNotConnected();
    }
    // Without a status bar the connection's own word stands in for it.
    const EComm* comm = hub_.g_pEComm();
    return comm == nullptr || comm->lineLost;
}

void EUMainView::showInitConnTips() {
    if (timers_) {
        timers_->showInitConnTips();
    }
}

void EUMainView::getTheTitleName(const std::string& title) {
    if (showDelegate_) {
        showDelegate_->dealTitleName(title);
    }
}

void EUMainView::getTheGridType() {
    if (showDelegate_ && euGrid_) {
        showDelegate_->dealSortSelect(euGrid_->gridDomain(), euGrid_->coltype());
    }
}

std::optional<StockInfo> EUMainView::getNextStockInfo(const std::string& gpcode, std::int32_t gpSetcode) {
    if (euGrid_ && euGrid_->isInGridArray(gpcode, gpSetcode)) {
        return euGrid_->nextInGridArray(gpcode, gpSetcode);
    }
    return searchNextStockInfo(hub_.quoteHost(), gpcode, gpSetcode);
}

std::optional<StockInfo> EUMainView::getPreStockInfo(const std::string& gpcode, std::int32_t gpSetcode) {
    if (euGrid_ && euGrid_->isInGridArray(gpcode, gpSetcode)) {
        return euGrid_->preInGridArray(gpcode, gpSetcode);
    }
    return searchPreStockInfo(hub_.quoteHost(), gpcode, gpSetcode);
}

// --- Self-selected list ---

void EUMainView::readStockList() {
    stockArray_.readData();
    tellSetAsideStockList();
}

void EUMainView::tellSetAsideStockList() {
    const std::optional<StockArray::SetAside> aside = stockArray_.takeSetAside();
    if (!aside) {
        return;
    }
    std::string text = "自选股文件" + stockArray_.filePath().string() + "已损坏，";
    text += "其中可读出的" + std::to_string(aside->kept) + "只股票";
    text += aside->file.empty()
                ? "未能保存(" + writeFailureWords(aside->failure) + ")，仅在本次运行中保留；原文件未作改动。"
                : "已保留；原文件已另存为" + aside->file.string() + "。";
    // Not inside the page's request that read the list: on the next loop turn.
    zxgNotice_.post([text] { ui::runAlert(ui::Alert::notice(text)); });
}

bool EUMainView::saveStockList() {
    if (stockArray_.saveData()) {
        // A damaged file that could not be replaced at start-up is set aside by the first save that works.
        tellSetAsideStockList();
        return true;
    }
    zxgSaveFailure_ = "自选股未能保存(" + writeFailureWords(stockArray_.saveFailure()) + ")";
    // Back to what the file holds, so the list shown is the list kept.
    readStockList();
    return false;
}

bool EUMainView::addStock(const std::string& gpcode, std::int32_t setcode) {
    zxgSaveFailure_.clear();
    if (!stockArray_.addStockCode(gpcode, setcode) || !saveStockList()) {
        return false;
    }
    readStockList();
    return true;
}

// Asked for every row drawn: answered from memory, also when the list is empty.
bool EUMainView::stockIsIn(const std::string& gpcode, std::int32_t setcode) {
    return stockArray_.holds(setcode, gpcode);
}

bool EUMainView::deleteStock(const std::string& gpcode, std::int32_t setcode) {
    zxgSaveFailure_.clear();
    return stockArray_.deleteObject(std::to_string(setcode) + gpcode) && saveStockList();
}

// The list in memory is the file's: it was read at the start and after every add, and every change
// is saved. Reading the file again on each refresh of the list would cost the whole list each time.
std::string EUMainView::getCurrStock() {
    return stockArray_.getStockCodeString().codes;
}

std::string EUMainView::getCurrStock2(std::int32_t first, std::int32_t num) {
    return stockArray_.getStockCodeString2(first, num).codes;
}

std::int32_t EUMainView::GetZxgNum() {
    return stockArray_.nCount();
}

std::int32_t EUMainView::GetZxgNum2() {
    return stockArray_.nCount();
}

void EUMainView::refreshZxgData() {
    if (timers_) {
        timers_->scheduleRefresh();
    }
    if (euGrid_) {
        euGrid_->refreshTheData();
    }
}

std::string EUMainView::getStockCode(std::int32_t first, std::int32_t num, std::int32_t index) {
    return stockArray_.getStockCode(first, num, index);
}

// --- Keys ---

void EUMainView::passKeyOn(const ui::KeyEvent& event) {
    if (keyShowFlag_) {
        euKey_->dealKeyBoardEvent(event);
    } else if (currView_) {
        currView_->dealKeyBoardEvent(event);
    }
}

void EUMainView::getKeyBoardEvent(const ui::KeyEvent& event) {
    if (hub_.codeTablesLoading() || event.characters.empty()) {
        return;
    }
    const char typed = event.characters.front();
    const bool asciiLetter = (typed >= 'a' && typed <= 'z') || (typed >= 'A' && typed <= 'Z');
    bool passOn = true;
    switch (roleOf(event.keyCode)) {
        case KeyRole::Letter:
            if (event.keyCode == ui::key::Z && event.has(ui::ControlKey)) {
                break;
            }
            passOn = false;
            // A letter key that types no letter (another layout, a control combination) adds nothing.
            if (asciiLetter) {
                appendKey(std::string(1, static_cast<char>(typed & ~0x20)));
            }
            break;
        case KeyRole::Digit:
            passOn = false;
            if (typed >= '0' && typed <= '9') {
                appendKey(std::string(1, typed));
            }
            break;
        case KeyRole::Delete:
            if (keyShowFlag_) {
                delKey();
                passOn = false;
            }
            break;
        case KeyRole::Escape:
            if (controllerDelegate_ && controllerDelegate_->getFullScreenFlag()) {
                controllerDelegate_->dealFullScreen();
                passOn = false;
            } else if (fastWTShowFlag_) {
                if (showDelegate_) {
                    showDelegate_->closeFastWT();
                }
                passOn = false;
            } else if (keyShowFlag_) {
                dismissKeyboard();
                passOn = false;
            }
            break;
        case KeyRole::F5:
            getHQProcess("", -1, kChartToggle, -1, -1);
            passOn = false;
            break;
        case KeyRole::F6:
            getHQProcess("", 1, kQuoteList, 100, 0);
            passOn = false;
            break;
        case KeyRole::F7:
            if (controllerDelegate_) {
                controllerDelegate_->dealFullScreen();
            }
            passOn = false;
            break;
        case KeyRole::F3:
            getHQProcess("999999", 1, kStockPage, 1, -1);
            break;
        case KeyRole::F10:
            getHQProcess("", -1, kF10, -1, -1);
            break;
        case KeyRole::F4:
            getHQProcess("399001", 0, kStockPage, 1, -1);
            break;
        case KeyRole::F2:
            tradePanelKey();
            break;
        case KeyRole::Other:
            break;
    }
    if (passOn) {
        passKeyOn(event);
    }
}

bool EUMainView::takeWindowKey(const ui::KeyEvent& event) {
    if (event.keyCode != ui::key::F2 || hub_.codeTablesLoading()) {
        return false;
    }
    tradePanelKey();
    return true;
}

void EUMainView::tradePanelKey() {
    if (!loggedIn()) {
        if (showDelegate_) {
            showDelegate_->showLogin();
        }
        return;
    }
    if (tradeShowFlag_) {
        // Hidden with the keys, the panel would leave them to no one.
        takeKeysFromPanel();
    }
    tradeShowFlag_ = !tradeShowFlag_;
    dealTradeViewShow();
    // The keys come back to the pages from wherever they were (the menu bar left in keyboard mode by
    // an Esc, or no control at all), unless the panel took them (its lock screen).
    ui::Window* window = hostWindow();
    QWidget* held = window ? window->focusWidget() : nullptr;
    if (window != nullptr && (held == nullptr || !isAncestorOf(held))) {
        makeFirstResponder(currView_ ? static_cast<QWidget*>(currView_) : this);
    }
}

void EUMainView::appendKey(const std::string& character) {
    const std::string text = euKey_->myTextField().stringValue();
    if (text.empty()) {
        showKeyBoard();
    } else if (text.size() >= kMaxTyped) {
        return;
    }
    euKey_->myTextField().setStringValue(text + character);
    checkTheSearch();
}

void EUMainView::showKeyBoard() {
    if (currView_ && currView_->superview() == this) {
        addSubview(euKey_.get(), Place::Above, currView_);
    } else {
        addSubview(euKey_.get());
    }
    keyShowFlag_ = true;
    makeFirstResponder(euKey_.get());
}

void EUMainView::checkTheSearch() {
    const std::string text = euKey_->myTextField().stringValue();
    if (text.empty() || text == searchString_) {
        return;
    }
    searchString_ = text;
    euKey_->searchTheStock();
}

void EUMainView::delKey() {
    const std::string text = euKey_->myTextField().stringValue();
    if (text.size() < 2) {
        dismissKeyboard();
        return;
    }
    euKey_->myTextField().setStringValue(text.substr(0, text.size() - 1));
    checkTheSearch();
}

void EUMainView::dismissKeyboard() {
    euKey_->removeFromSuperview();
    euKey_->myTextField().setStringValue("");
    euKey_->clearMatches();
    searchString_.clear();
    keyShowFlag_ = false;
    setNeedsDisplay();
    makeFirstResponder(currView_ ? static_cast<QWidget*>(currView_) : this);
}
