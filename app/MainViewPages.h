#pragma once
// The pages of the main view as it drives them: one small interface per page kind and one creation
// function per kind (MainViewPages::standard() in MainViewPages.cpp). A page plugs in there: its
// adapter forwards these calls to the page's own operations. A kind that has no page yet creates
// nothing, and the main view then shows nothing for its function numbers.
//
// The main view owns each page through its interface; the page's view is in the main view's tree
// only while it is shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/StockInfo.h"
#include "platform/ui/Geometry.h"

class AppClock;
class EGetData;
class EUBase;
class OperProcessDelegate;
class OperZXGDelegate;
class SystemMenuDelegate;
class TradeDelegate;
class showBodyDelegate;

// What a page is told about its hosts when it is created; none of them is owned.
struct PageDelegates {
    OperProcessDelegate* process = nullptr;
    OperZXGDelegate* zxg = nullptr;
    TradeDelegate* trade = nullptr;
    SystemMenuDelegate* system = nullptr;
    showBodyDelegate* show = nullptr;
    // The application's clock, for the pages' timers; a page that needs one is not made without it.
    AppClock* clock = nullptr;
};

// The main view's gate to every page: the page's view.
class MainViewPage {
public:
    virtual ~MainViewPage() = default;
    virtual EUBase& view() = 0;
};

// The quote list (function 6004).
class QuoteListPage : public MainViewPage {
public:
    // Market domain 0 to 14 or 100 (the self-selected list), sort column; -1 keeps either.
    virtual void getTheData(std::int32_t domain, std::int32_t coltype) = 0;
    // Resends the shown page's request.
    virtual void refreshTheData() = 0;
    // Asks for the shown page again (a lost answer, another server): a page without a gentler way
    // starts it anew.
    virtual void reloadTheData() { getTheData(-1, -1); }
    // The list on show again after another page: a page that keeps its rows meanwhile keeps them.
    virtual void showAgain() { getTheData(-1, -1); }
    virtual std::int32_t gridDomain() = 0;
    virtual std::int32_t coltype() = 0;
    virtual bool isInGridArray(const std::string& gpcode, std::int32_t setcode) = 0;
    virtual std::optional<StockInfo> nextInGridArray(const std::string& gpcode, std::int32_t setcode) = 0;
    virtual std::optional<StockInfo> preInGridArray(const std::string& gpcode, std::int32_t setcode) = 0;
    // The status bar's word on the quote connection changed: without a connection rows held are
    // marked as not current, and what the page says while it waits follows the bar.
    virtual void quoteLineChanged() {}
};

// The single-stock page (functions 6001 and 6002).
class StockPage : public MainViewPage {
public:
    // 1 the minute chart, 2 the K-line chart; other values keep the chart.
    virtual void setSwitchInfo(std::int32_t chart) = 0;
    // The chart shown: 1 minute, 2 K-line.
    virtual std::int32_t showFlag() = 0;
    virtual void getHqData(const std::string& gpcode, std::int32_t setcode, bool reload) = 0;
    // Period index 0 to 6 and indicator index 0 to 20 of the K-line chart; negative keeps either.
    virtual void setFxtInfo(std::int32_t period, std::int32_t zbIndex) = 0;
    // Redraws the K-line chart without asking for data.
    virtual void redrawFxt() = 0;
    // The refresh loop's request for the shown stock (a reload when the page owes one), and the blank
    // page while the quote server initialises; a page without them ignores them.
    virtual void getRefreshData() {}
    // The stock in sight asked for again on its chart: loaded as by getHqData, current figures kept
    // bright until the answer is overdue.
    virtual void askAgain(const std::string& gpcode, std::int32_t setcode, bool reload) {
        getHqData(gpcode, setcode, reload);
    }
    virtual void clearScreenInInit() {}
    // The status bar's word on the quote connection changed: without a connection a load still on its
    // way names its stock and says so, figures held are marked as not current; what the page says
    // while it waits follows the bar.
    virtual void quoteLineChanged() {}
};

// The F10 pages (function 6006).
class F10Page : public MainViewPage {
public:
    virtual void getF10Data(const std::string& gpcode, std::int32_t setcode, bool reload) = 0;
    // The refresh loop's turn (a request that failed is asked again), and the status bar's word on the
    // quote connection changed; a page without them ignores them.
    virtual void getRefreshData() {}
    virtual void quoteLineChanged() {}
};

// The web page view (functions 6007 and 6009).
class WebPage : public MainViewPage {
public:
    virtual void showWeb(const std::string& address) = 0;
};

// The status bar.
class StatusBarPage : public MainViewPage {
public:
    // Requests the index quotes.
    virtual void getDpData() = 0;
    virtual void showTips() = 0;
    // The tip line and the quote server's initialisation count-down, which the main view's timers
    // drive; a bar without them shows nothing of it.
    virtual void setTips(const std::string& /*text*/) {}
    virtual void showInitTips() {}
    virtual void setTheRepeatCount(std::int32_t /*seconds*/) {}
    virtual void showRefreshTips() {}
    virtual void showAfterInitTips() {}
    // The trade link's state while it is brought back on its own; the empty text ends it.
    virtual void setTradeTips(const std::string& /*text*/) {}
    // The narrowest width at which its indexes and its tip line read whole.
    virtual double minimumWidth() { return 0; }
    // Whether the tip line says that no quote connection is up.
    virtual bool saysNotConnected() { return false; }
};

// The docked trade panel, built at a trade login and released at the logout. It is signed up with
// the trade reply receiver (with its reconnection controller) for exactly as long as it exists.
class TradePanel : public MainViewPage {
public:
    // The function its body shows.
    virtual std::int32_t currFunc() = 0;
    // The order form's current order kind, -1 for none.
    virtual std::int32_t orderKind() = 0;
    // Selects the function in the function tree.
    virtual void dealSelect(std::int32_t func, std::int32_t para) = 0;
    virtual void dealTitleAndButton(std::int32_t func, std::int32_t para) = 0;
    virtual void dealTradeProcess(const std::string& gpcode, std::int32_t setcode, std::int32_t typeID,
                                  std::int32_t pareOne, std::int32_t paraTwo,
                                  const std::string& pareThree) = 0;
    // Whether the queries its pages start from now on are the customer's or the client's own (a
    // failure of those shows on the page only); set back to true once asked.
    virtual void setAskedByUser(bool) {}
    // Forgets the data of its pages.
    virtual void cleandata() = 0;
    virtual void showlockscreen() = 0;
    virtual void unlockscreen() = 0;
    // Asked before any trade function is routed to the panel: false while it is locked, and then
    // the panel shows its lock view instead.
    virtual bool tradeRouteAllowed() = 0;
    // The narrowest width at which its strip shows every button.
    virtual double minimumWidth() { return 0; }
};

// One creation function per page kind: the page at the frame over the hub, with its hosts set.
struct MainViewPages {
    template <class Page>
    using Create = std::function<std::unique_ptr<Page>(const ui::Rect& frame, EGetData& hub,
                                                       const PageDelegates& delegates)>;

    Create<StatusBarPage> statusBar;
    Create<QuoteListPage> quoteList;
    Create<StockPage> stockPage;
    Create<WebPage> webPage;
    Create<F10Page> f10Page;
    Create<TradePanel> tradePanel;

    // The pages of the application.
    static MainViewPages standard();
};
