#pragma once
// The main window's content: it owns the quote pages, the status bar, the keyboard wizard and the
// docked trade panel, shows one page at a time by function number, routes the keys of the main
// window, lays the trade panel out docked, hidden or enlarged, logs out of trading and keeps the
// self-selected list for the pages.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainViewPages.h"
#include "app/PageTitleRelay.h"
#include "app/WebAddress.h"
#include "config/StockArray.h"
#include "platform/RunLoop.h"
#include "views/base/EUBase.h"
#include "views/base/OperProcessDelegate.h"
#include "views/base/OperZXGDelegate.h"
#include "views/base/SystemMenuDelegate.h"
#include "views/base/TradeDelegate.h"

class EUFxt;
class EUKey;
class EUMine;
class MainViewTimers;
class MyWindowController;
class showBodyDelegate;

// The main view's pages and the broker's web pages it opens.
struct MainViewSettings {
    MainViewPages pages = MainViewPages::standard();
    BrokerWebPages webPages;
    // Handed to the pages; not owned.
    AppClock* clock = nullptr;
};

class EUMainView : public EUBase,
                   public OperProcessDelegate,
                   public OperZXGDelegate,
                   public TradeDelegate,
                   public SystemMenuDelegate {
public:
    // Function numbers.
    static constexpr std::int32_t kStockPage = 6001, kFxtInfo = 6002, kQuoteList = 6004, kF10 = 6006,
                                  kWebPage = 6007, kWebBack = 6008, kResearchPage = 6009, kChartToggle = 6010;
    static constexpr std::int32_t kQuickOrder = 6100, kOrderForm = 6101, kTradeQuery = 6102,
                                  kOrderForCurrentStock = 6106, kTradePanelToggle = 6108;
    static constexpr const char* kNotLoggedInText = "交易系统尚未登录!不能使用此功能";
    static constexpr const char* kRefusedText = "该品种不能进行此操作";
    static constexpr const char* kCreditRefusedText = "信用账户不能使用此功能";
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kTradePanelHeight = 285;

    using Settings = MainViewSettings;

    // The hub must outlive the view.
    EUMainView(const ui::Rect& frame, EGetData& hub, Settings settings = Settings());
    ~EUMainView() override;

    // OperProcessDelegate.
    std::int32_t getHQCurrFunc() override { return currFunc_; }
    std::int32_t getTradeCurrFunc() override;
    void getHQProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                      std::int32_t pareOne, std::int32_t paraTwo) override;
    void getKeyBoardEvent(const ui::KeyEvent& event) override;
    // The keys that work whatever has the focus in the window (F2, the panel's own key); true when
    // it took the key.
    bool takeWindowKey(const ui::KeyEvent& event);
    void getTradeProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                         std::int32_t pareOne, std::int32_t paraTwo, const std::string& pareThree) override;
    // The page the trade panel opens with after a login (资金股份): the client's own query, not the
    // customer's, so a failure of the link shows on the page and opens no alert.
    void showFirstTradePage();
    void getTheTitleName(const std::string& title) override;
    void getTheGridType() override;
    std::optional<StockInfo> getNextStockInfo(const std::string& gpcode, std::int32_t gpSetcode) override;
    std::optional<StockInfo> getPreStockInfo(const std::string& gpcode, std::int32_t gpSetcode) override;
    void closeKeyBoard() override { dismissKeyboard(); }
    void startReconnect() override;
    bool quoteLineDown() override;

    // OperZXGDelegate.
    bool addStock(const std::string& gpcode, std::int32_t setcode) override;
    bool stockIsIn(const std::string& gpcode, std::int32_t setcode) override;
    bool deleteStock(const std::string& gpcode, std::int32_t setcode) override;
    std::string zxgSaveFailure() const override { return zxgSaveFailure_; }
    std::string getCurrStock() override;
    std::string getCurrStock2(std::int32_t first, std::int32_t num) override;
    std::int32_t GetZxgNum() override;
    std::int32_t GetZxgNum2() override;
    void refreshZxgData() override;
    std::string getStockCode(std::int32_t first, std::int32_t num, std::int32_t index) override;

    // TradeDelegate.
    void minButtonClick() override;
    void closeButtonClick() override;
    void lockButtonClick() override;
    void unlockButtonClick() override;
    void changeSizeButtonClick(std::int32_t size) override;
    // The menu's confirmed logout; the same as closeButtonClick.
    void closeButtonClick2();

    // SystemMenuDelegate.
    void showSystemFunc(int func) override;
    void changeUser(const std::string& reason) override;
    void showTradeLinkTips(const std::string& text) override;
    void changeSortRefreshTimer() override {}
    void lockScreen() override;
    void afterReconnRefresh() override;
    void showConnTips() override;
    void showInitConnTips() override;

    // Creates the trade panel after a login, shows or hides it and lays the views out.
    void dealTradeViewShow();
    void OnScreenSizeChange(float width, float height) override;
    // The smallest size at which every line reads whole: the status bar's indexes and tips, the
    // stock page's K-line and quote panel and, with the trade panel in sight, the panel beneath the
    // page, its strip of buttons and each money line it shows. The window keeps to it.
    QSize minimumSizeHint() const override;

    // The keyboard wizard's text (Part of the key routing).
    void appendKey(const std::string& character);
    void delKey();
    void showKeyBoard();
    void dismissKeyboard();
    void checkTheSearch();

    void keyDown(const ui::KeyEvent& event) override { getKeyBoardEvent(event); }

    // Pages, for the menus and for tests; null while a kind has no page. The stock page and the F10
    // pages are made when first asked for: the window opens on the quote list, and making them up
    // front took about a third of its opening.
    QuoteListPage* euGrid() const { return euGrid_.get(); }
    StockPage* euZst() const;
    F10Page* euF10() const;
    WebPage* webView() const { return webView_.get(); }
    StatusBarPage* euBottom() const { return euBottom_.get(); }
    TradePanel* tradeView() const { return tradeView_.get(); }
    EUKey& euKey() const { return *euKey_; }
    // The empty page and the information panel: made with the pages, never shown.
    EUFxt& euFxt() const { return *euFxt_; }
    EUMine& euMine() const { return *euMine_; }
    // The refresh loop, the count-down and the auto-lock; none without the app clock.
    MainViewTimers* timers() const { return timers_.get(); }
    StockArray& stockArray() { return stockArray_; }
    // The page shown by 6001, 6004 or 6006; null before the first.
    EUBase* currView() const { return currView_; }
    std::int32_t bakFunc() const { return bakFunc_; }
    const std::string& searchString() const { return searchString_; }
    bool keyShowFlag() const { return keyShowFlag_; }
    ui::Rect viewRect() const { return viewRect_; }

    bool tradeShowFlag() const { return tradeShowFlag_; }
    void setTradeShowFlag(bool flag) { tradeShowFlag_ = flag; }
    bool fastWTShowFlag() const { return fastWTShowFlag_; }
    void setFastWTShowFlag(bool flag) { fastWTShowFlag_ = flag; }
    showBodyDelegate* showDelegate() const { return showDelegate_; }
    void setShowDelegate(showBodyDelegate* delegate) { showDelegate_ = delegate; }
    MyWindowController* controllerDelegate() const { return controllerDelegate_; }
    void setControllerDelegate(MyWindowController* controller) { controllerDelegate_ = controller; }
    const BrokerWebPages& webPages() const { return settings_.webPages; }

private:
    // readData, and a word to the user when it set a damaged file aside.
    void readStockList();
    // The word to the user on a damaged list file that a read or a save came upon, once.
    void tellSetAsideStockList();
    // saveData; on failure keeps the reason for the page and goes back to the list the file holds.
    bool saveStockList();
    enum class Layout { Plain, Docked, Enlarged };

    bool loggedIn() const;
    bool locked() const;
    // Steps shared by the logouts; the exit mark is the application's to set, at its end.
    void logout();
    // The page takes the keys when the trade panel holds them; before the panel is hidden.
    void takeKeysFromPanel();
    void releaseTradePanel();
    // F2: hides or shows the panel in a session, else opens the login window.
    void tradePanelKey();
    // Asked before every trade function: while the panel is locked it shows the panel with its lock
    // view instead.
    bool tradeRouteAllowed();
    void layOut(Layout layout);
    void dealResizeViewShow();
    // Every page view of the switchboard that exists.
    std::vector<EUBase*> pageViews() const;
    void removeAllPages();
    void switchTo(EUBase& page, std::int32_t func);
    void adoptCurrentPageStock();
    void makeFirstResponder(QWidget* view);
    void passKeyOn(const ui::KeyEvent& event);
    void openWebPage(const std::string& address, std::int32_t func, bool retitle);
    // The current stock, or (code, market) when a code is given.
    void takeStock(const std::string& gpcode, std::int32_t setcode);

    // A page with a title is made with its own relay to the main view; one for each such page.
    PageDelegates titledDelegates(PageTitleRelay& relay) const;
    PageTitleRelay& newTitleRelay() const;
    void titleAnnounced(const PageTitleRelay& relay);
    // The window title of the page now shown, when it has given one.
    void retitle();

    Settings settings_;
    EGetData& hub_;
    StockArray stockArray_;
    // Before the pages, which hold them.
    mutable std::vector<std::unique_ptr<PageTitleRelay>> titleRelays_;
    std::unique_ptr<StatusBarPage> euBottom_;
    std::unique_ptr<QuoteListPage> euGrid_;
    mutable std::unique_ptr<StockPage> euZst_;
    std::unique_ptr<WebPage> webView_;
    mutable std::unique_ptr<F10Page> euF10_;
    // What a page made later is made with: its hosts and the page area of the current layout.
    PageDelegates delegates_;
    ui::Rect pagesFrame_;
    std::unique_ptr<EUKey> euKey_;
    std::unique_ptr<EUFxt> euFxt_;
    std::unique_ptr<EUMine> euMine_;
    std::unique_ptr<TradePanel> tradeView_;

    std::int32_t currFunc_ = -1;
    std::int32_t bakFunc_ = -1;
    EUBase* currView_ = nullptr;
    bool keyShowFlag_ = false;
    bool tradeShowFlag_ = false;
    bool fastWTShowFlag_ = false;
    std::string searchString_;
    ui::Rect viewRect_;
    showBodyDelegate* showDelegate_ = nullptr;
    MyWindowController* controllerDelegate_ = nullptr;
    // Released trade panels wait here for the end of the loop turn that released them, and for the
    // answer to any alert still waiting up the stack (a page of theirs may have raised it).
    std::shared_ptr<std::vector<std::unique_ptr<TradePanel>>> released_ =
        std::make_shared<std::vector<std::unique_ptr<TradePanel>>>();
    std::string zxgSaveFailure_;
    // Tells the user, on the next loop turn, of a damaged self-selected file set aside.
    MainLoopTarget zxgNotice_;
    // Last, so that it goes first: its timers drive the pages.
    std::unique_ptr<MainViewTimers> timers_;
};
