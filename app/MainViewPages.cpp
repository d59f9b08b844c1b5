/*
 * Binds the concrete pages to the small interfaces through which the main view drives them.
 * standard() fills a table with one creation function per page kind; calling an entry builds an
 * adapter that holds its page by value, gives the page its hosts and from then on passes calls
 * through. Adapters for pages that can be built without a clock come from plain(), the others from
 * timed(), which yields no page when the clock is missing. The adapters keep hardly any logic of
 * their own: they convert rows to stocks, turn a flag round, or pick the part of a page that
 * answers.
 */
#include "app/MainViewPages.h"

#include "app/EUBottom.h"
#include "app/EUWebView.h"
#include "views/base/AppClock.h"
#include "views/base/SystemMenuDelegate.h"
#include "views/base/showBodyDelegate.h"
#include "views/quote/EUF10.h"
#include "views/quote/EUGrid.h"
#include "views/quote/EUZst.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/StandardTradePages.h"

// Each kind gets its creation function here once its page exists: an adapter class over the page
// that forwards the interface's calls, and a line in standard() that creates it.
namespace {

// Runs after the page's constructor has finished, so a page cannot reach these two hosts while it
// is being constructed. Either pointer may be null, as PageDelegates starts them.
void setHosts(EUBase& page, const PageDelegates& delegates) {
    page.setOperProcessDelegate(delegates.process);
    page.setOperZXGDelegate(delegates.zxg);
}

// Takes over only the market, the code and the name of a quote row. No row gives no stock, so a
// caller can tell a missing neighbour from a stock with blank fields.
std::optional<StockInfo> stockOf(const std::optional<SinHqInfo>& row) {
    if (!row) {
        return std::nullopt;
    }
    StockInfo info;
    info.setSetcode(row->setcode);
    info.setGpcode(row->gpcode);
    info.setGpname(row->gpname);
    return info;
}

class StatusBarAdapter final : public StatusBarPage {
public:
    StatusBarAdapter(const ui::Rect& frame, EGetData& hub, const PageDelegates& delegates)
        : page_(frame, hub) {
        setHosts(page_, delegates);
    }
    // The reference points into the adapter itself and is valid only as long as the adapter lives,
    // so the view must leave the view tree before the adapter is destroyed.
    EUBase& view() override { return page_; }
    void getDpData() override { page_.getDpData(); }
    void showTips() override { page_.showTips(); }
    void setTips(const std::string& text) override { page_.setTips(text); }
    void showInitTips() override { page_.showInitTips(); }
    void setTheRepeatCount(std::int32_t seconds) override { page_.setTheRepeatCount(seconds); }
    void showRefreshTips() override { page_.showRefreshTips(); }
    void showAfterInitTips() override { page_.showAfterInitTips(); }
    void setTradeTips(const std::string& text) override { page_.setTradeTips(text); }
    double minimumWidth() override { return page_.minimumWidth(); }
    // The page keeps the opposite sense: a connFlag() of true gives false here.
    bool saysNotConnected() override { return !page_.connFlag(); }

private:
    EUBottom page_;
};

class QuoteListAdapter final : public QuoteListPage {
public:
    // The clock is handed on as a pointer that may be null, so this page is created even without a
    // clock, unlike those made by timed().
    QuoteListAdapter(const ui::Rect& frame, EGetData& hub, const PageDelegates& delegates)
        : page_(frame, hub, delegates.clock) {
        setHosts(page_, delegates);
    }
    EUBase& view() override { return page_; }
    void getTheData(std::int32_t domain, std::int32_t coltype) override { page_.getTheData(domain, coltype); }
    void refreshTheData() override { page_.refreshTheData(); }
    // This and showAgain() replace the interface's defaults, which would both start the list anew
    // with getTheData(-1, -1).
    void reloadTheData() override { page_.reloadTheData(); }
    void showAgain() override { page_.showAgain(); }
    std::int32_t gridDomain() override { return page_.gridInfo().grid_domain; }
    std::int32_t coltype() override { return page_.gridInfo().coltype; }
    bool isInGridArray(const std::string& gpcode, std::int32_t setcode) override {
        return page_.isInGridArray(gpcode, setcode);
    }
    std::optional<StockInfo> nextInGridArray(const std::string& gpcode, std::int32_t setcode) override {
        return stockOf(page_.nextInGridArray(gpcode, setcode));
    }
    std::optional<StockInfo> preInGridArray(const std::string& gpcode, std::int32_t setcode) override {
        return stockOf(page_.preInGridArray(gpcode, setcode));
    }
    void quoteLineChanged() override { page_.quoteLineChanged(); }

private:
    EUGrid page_;
};

class StockPageAdapter final : public StockPage {
public:
    StockPageAdapter(const ui::Rect& frame, EGetData& hub, AppClock& clock, const PageDelegates& delegates)
        : page_(frame, hub, clock) {
        // This page takes both hosts in one call, so setHosts() is not used here.
        page_.setDelegates(delegates.process, delegates.zxg);
    }
    EUBase& view() override { return page_; }
    void setSwitchInfo(std::int32_t chart) override { page_.setSwitchInfo(chart); }
    std::int32_t showFlag() override { return page_.showFlag(); }
    void getHqData(const std::string& gpcode, std::int32_t setcode, bool reload) override {
        page_.getHqData(gpcode, setcode, reload);
    }
    void setFxtInfo(std::int32_t period, std::int32_t zbIndex) override { page_.setFxtInfo(period, zbIndex); }
    void redrawFxt() override { page_.fxt().setNeedsDisplay(); }
    void getRefreshData() override { page_.getRefreshData(); }
    // Overrides the default, which would be an ordinary getHqData() and lose the page's own way of
    // asking again.
    void askAgain(const std::string& gpcode, std::int32_t setcode, bool reload) override {
        page_.askAgain(gpcode, setcode, reload);
    }
    void clearScreenInInit() override { page_.clearScreenInInit(); }
    void quoteLineChanged() override { page_.quoteLineChanged(); }

private:
    EUZst page_;
};

class F10Adapter final : public F10Page {
public:
    F10Adapter(const ui::Rect& frame, EGetData& hub, const PageDelegates& delegates) : page_(frame, hub) {
        setHosts(page_, delegates);
    }
    EUBase& view() override { return page_; }
    void getF10Data(const std::string& gpcode, std::int32_t setcode, bool reload) override {
        page_.getF10Data(gpcode, setcode, reload);
    }
    void getRefreshData() override { page_.getRefreshData(); }
    void quoteLineChanged() override { page_.quoteLineChanged(); }

private:
    EUF10 page_;
};

class WebPageAdapter final : public WebPage {
public:
    WebPageAdapter(const ui::Rect& frame, EGetData& hub, AppClock& clock, const PageDelegates& delegates)
        : page_(frame, hub, clock) {
        setHosts(page_, delegates);
    }
    EUBase& view() override { return page_; }
    void showWeb(const std::string& address) override { page_.showWeb(address); }

private:
    EUWebView page_;
};

class TradePanelAdapter final : public TradePanel {
public:
    // The panel's function pages are made first, from the same hub and clock, and handed to its
    // constructor; the hosts follow once the panel stands.
    TradePanelAdapter(const ui::Rect& frame, EGetData& hub, AppClock& clock, const PageDelegates& delegates)
        : page_(frame, hub, clock, standardTradePages(hub, clock)) {
        page_.setTradeDelegate(delegates.trade);
        page_.setOperProcessDelegates(delegates.process);
        // The reconnection object has host fields of its own, which are filled here apart from the
        // panel's setters.
        page_.reconObject().systemDelegate = delegates.system;
        page_.reconObject().showDelegate = delegates.show;
        // A quick order must not stay open behind a locked panel.
        if (showBodyDelegate* show = delegates.show) {
            // The lambda copies the pointer and not the reference to delegates, which may be gone
            // by the time the panel locks. The show delegate itself must outlive the panel.
            // Without one, no listener is set.
            page_.setLockListener([show] { show->closeFastWT(); });
        }
    }
    EUBase& view() override { return page_; }
    std::int32_t currFunc() override { return page_.bodyView().currFunc(); }
    // The order kind is the tag of the body's order form; with no form there, the answer is -1.
    std::int32_t orderKind() override {
        const TradePage* form = page_.bodyView().wtView();
        return form ? form->tag() : -1;
    }
    // The calls below go to different parts of the panel: the selection to the function tree,
    // title and buttons to the panel itself, trade processing to the body. Selecting a function
    // here does not by itself call the other two.
    void dealSelect(std::int32_t func, std::int32_t para) override {
        page_.funcList().dealSelect(func, para);
    }
    void dealTitleAndButton(std::int32_t func, std::int32_t para) override {
        page_.dealTitleAndButton(func, para);
    }
    void dealTradeProcess(const std::string& gpcode, std::int32_t setcode, std::int32_t typeID,
                          std::int32_t pareOne, std::int32_t paraTwo, const std::string& pareThree) override {
        page_.bodyView().dealTradeProcess(gpcode, setcode, typeID, pareOne, paraTwo, pareThree);
    }
    void setAskedByUser(bool asked) override { page_.bodyView().setAskedByUser(asked); }
    void cleandata() override { page_.bodyView().cleandata(); }
    void showlockscreen() override { page_.showlockscreen(); }
    void unlockscreen() override { page_.unlockscreen(); }
    bool tradeRouteAllowed() override { return page_.tradeRouteAllowed(); }
    // A static function of the page class, so the width does not depend on this panel's state.
    double minimumWidth() override { return ETradeMainView::minimumWidth(); }

private:
    ETradeMainView page_;
};

// Neither type can be deduced from an argument, so each call names both. Every call of the
// returned function makes a new adapter, which the caller owns through the page interface.
template <class Adapter, class Page>
MainViewPages::Create<Page> plain() {
    return [](const ui::Rect& frame, EGetData& hub, const PageDelegates& delegates) -> std::unique_ptr<Page> {
        return std::make_unique<Adapter>(frame, hub, delegates);
    };
}

// For adapters that take the clock by reference. The lambda's return type must be spelled out,
// because nullptr and the unique_ptr to the adapter would otherwise be deduced as different types.
template <class Adapter, class Page>
MainViewPages::Create<Page> timed() {
    return [](const ui::Rect& frame, EGetData& hub, const PageDelegates& delegates) -> std::unique_ptr<Page> {
        // Must come before the dereference below. The caller gets a null page and has to check for
        // it.
        if (!delegates.clock) {
            return nullptr;
        }
        return std::make_unique<Adapter>(frame, hub, *delegates.clock, delegates);
    };
}

}  // namespace

// Every entry is set, since calling an empty std::function throws. With a null clock, for example,
// statusBar, quoteList and f10Page still create their pages, while stockPage, webPage and
// tradePanel return null. The table is returned by value, so changing an entry in one copy leaves
// the others alone.
MainViewPages MainViewPages::standard() {
    MainViewPages pages;
    pages.statusBar = plain<StatusBarAdapter, StatusBarPage>();
    pages.quoteList = plain<QuoteListAdapter, QuoteListPage>();
    pages.stockPage = timed<StockPageAdapter, StockPage>();
    pages.f10Page = plain<F10Adapter, F10Page>();
    pages.webPage = timed<WebPageAdapter, WebPage>();
    pages.tradePanel = timed<TradePanelAdapter, TradePanel>();
    return pages;
}
