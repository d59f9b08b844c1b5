// The main view over pages that log what they are asked: page switching by function number and the
// frames of the docked, plain and enlarged trade panel, the trade-function check, the logouts (the
// released panel hears no more replies; the hub keeps its client state), the keys, the menus and
// their tags, and the sort marks.

#include <gtest/gtest.h>

#include <QMenuBar>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "app/EUKey.h"
#include "app/EUMainView.h"
#include "app/FuncMenus.h"
#include "app/MyWindowController.h"
#include "platform/KeyedArchive.h"
#include "platform/ui/Application.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/FakePages.h"
#include "tests/app/MainViewChecks.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/platform/TempFolder.h"
#include "trade/ParseRecv.h"
#include "views/quote/EUFxt.h"
#include "views/quote/EUMine.h"

namespace {

using Calls = std::vector<std::string>;

// Every launched view is laid out at this size, and the expected frames are worked out from it. A
// page over the status bar alone is {0, 20, 1024, 660}; one above the docked panel is {0, 305,
// 1024, 375}.
constexpr double kW = 1024;
constexpr double kH = 680;

// Builds a stock from code and market together, because a code alone is ambiguous: 000001 is used
// below in market 0 and again in market 1.
StockInfo stock(const char* code, std::int32_t market) {
    StockInfo info;
    info.setGpcode(std::string(code));
    info.setSetcode(market);
    return info;
}

// Holds the call log, the fake panel's state and the driver that runs the application. Starting is
// left to each test instead of a SetUp, because some must write a list file, make writes fail or
// set other options before the view exists.
class MainViewTest : public ::testing::Test {
protected:
    // Starts the application on the fake pages, with gridRows as the quote list's stocks. Call it
    // once per test, and after any files the view is meant to find at its start.
    void launch(std::vector<StockInfo> gridRows = {}) {
        AppDriver::Options options;
        options.mainViewPages = fakePages(log, panel, std::move(gridRows));
        driver.launch(options);
        driver.app().afterInit();
        AppDriver::settle();
        // Forces a known size, so that frames can be compared with exact numbers whatever size the
        // window got.
        view().OnScreenSizeChange(float(kW), float(kH));
        // Drops what the start itself logged. A test's first take() then returns its own calls and
        // nothing older.
        log.take();
    }
    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    FuncMenus& menus() { return *driver.app().funcMenus(); }
    // Sets the hub's login flag directly, without a login exchange, and has the trade menu follow
    // it. No panel is made here: a test that needs one calls dealTradeViewShow() afterwards.
    void logIn() {
        driver.hub().setTradeLoginFlag(true);
        driver.app().dealTradeMenu();
    }
    // Copies the messages shown so far without clearing them. A test that looks at several steps
    // one by one clears the alerts between them.
    std::vector<std::string> alertTexts() {
        std::vector<std::string> texts;
        for (const auto& alert : driver.alerts().shown()) {
            texts.push_back(alert.message);
        }
        return texts;
    }
    // The leading :: picks the free helper from the test headers; without it the name would find
    // this member, which takes no argument.
    std::vector<QWidget*> shownPages() { return ::shownPages(view()); }
    // Hands the event straight to the view, past the window and the event queue, so its effect can
    // be checked on the next line. The key code and the characters are set independently, and a
    // test may pair Digit6 with the text "0".
    void key(int keyCode, const std::string& characters, unsigned modifiers = 0) {
        ui::KeyEvent event;
        event.keyCode = keyCode;
        event.characters = characters;
        event.modifierFlags = modifiers;
        view().getKeyBoardEvent(event);
    }

    // Before the driver, whose pages write into them to the end.
    PageLog log;
    FakePanelState panel;
    AppDriver driver;
};

// Starts by hand instead of through launch(), which would throw away the very start-up calls
// checked here and impose its own size.
TEST_F(MainViewTest, OpensOnTheQuoteListWithTheStatusBarBelowIt) {
    AppDriver::Options options;
    options.mainViewPages = fakePages(log, panel);
    driver.launch(options);
    driver.app().afterInit();
    // The order counts as well: the status bar is asked before the grid. The grid's two numbers
    // are domain and column, and -1 -1 names neither.
    EXPECT_EQ(log.take(), (Calls{"bottom getDpData", "bottom showTips", "grid getTheData -1 -1"}));
    EXPECT_EQ(view().getHQCurrFunc(), EUMainView::kQuoteList);
    EXPECT_EQ(view().currView(), &view().euGrid()->view());
    EXPECT_EQ(shownPages(), std::vector<QWidget*>{&view().euGrid()->view()});
    // No size was forced here, so the expected frames come from the view's own rectangle. The bar
    // takes y 0 to 20 and the list starts at 20, so y grows upwards from the lower edge.
    const ui::Rect area = view().viewRect();
    EXPECT_EQ(view().euBottom()->view().frame(), (ui::Rect{0, 0, area.width, 20}));
    EXPECT_EQ(view().euGrid()->view().frame(), (ui::Rect{0, 20, area.width, area.height - 20}));
    // No trade panel until a trade login.
    EXPECT_EQ(view().tradeView(), nullptr);
}

// Which page each function shows, and what it is asked, from the quote list with stock 000001.
TEST_F(MainViewTest, FunctionNumbersSwitchPages) {
    struct Case {
        std::string gpcode;
        // A market or parameter of -1 means that the caller gives none. For 6001 the first
        // parameter is the chart, 1 for the minute chart and 2 for the K-line chart; for 6002 the
        // two go to setFxtInfo as they are.
        std::int32_t setcode, typeID, pareOne, paraTwo;
        const char* page;
        Calls calls;
    };
    // An empty code stands for the current stock, 000001. With chart -1, as in the 300750 row, the
    // page loads without a setSwitchInfo call. A code whose market cannot be found, 990000, asks
    // nothing of any page and leaves the quote list up.
    const Case cases[] = {
        {"", -1, 6001, 1, -1, "zst", {"zst setSwitchInfo 1", "zst getHqData 000001 0 reload"}},
        {"600000", 1, 6001, 2, 2, "zst", {"zst setSwitchInfo 2", "zst getHqData 600000 1 keep"}},
        // A trade page names a stock by its code alone: its market comes from the market structure.
        {"600301", -1, 6001, 1, 1, "zst", {"zst setSwitchInfo 1", "zst getHqData 600301 1 reload"}},
        {"300750", -1, 6001, -1, 1, "zst", {"zst getHqData 300750 0 reload"}},
        {"990000", -1, 6001, 1, 1, "grid", {}},
        {"", -1, 6006, -1, -1, "f10", {"f10 getF10Data 000001 0 reload"}},
        {"", -1, 6004, 3, 14, "grid", {"grid getTheData 3 14"}},
        {"", -1, 6010, -1, -1, "zst", {"zst setSwitchInfo 1", "zst getHqData 000001 0 reload"}},
        {"600036",
         1,
         6002,
         4,
         7,
         "zst",
         {"zst setFxtInfo 4 7", "zst setSwitchInfo 2", "zst getHqData 600036 1 keep"}},
        {"", -1, 6003, -1, -1, "grid", {}},
    };
    launch({stock("000001", 0), stock("000002", 0)});
    // The market structure comes with a trade login.
    driver.hub().clientinfos()->scinfos().loadScInfos();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gpcode + " " + std::to_string(c.typeID));
        // Goes back to the quote list before each row and drops the calls this causes, so that a
        // row does not depend on the page the previous one left open.
        view().getHQProcess("", 1, 6004, -1, -1);
        log.take();
        view().getHQProcess(c.gpcode, c.setcode, c.typeID, c.pareOne, c.paraTwo);
        EXPECT_EQ(log.take(), c.calls);
        // Exactly one page may be on show: a switch has to remove the old page as well as add the
        // new one. The assertion also guards the front() below.
        ASSERT_EQ(shownPages().size(), 1u);
        EUBase* shown = static_cast<EUBase*>(shownPages().front());
        // The table names just three pages, so what is neither the stock page nor f10 is taken for
        // the grid.
        const std::string name = shown == &view().euZst()->view()   ? "zst"
                                 : shown == &view().euF10()->view() ? "f10"
                                                                    : "grid";
        EXPECT_EQ(name, c.page);
        // The frame is checked on every switch, since a page that was hidden must still come up at
        // the current size: 680 less the bar's 20 leaves a height of 660.
        EXPECT_EQ(shown->frame(), (ui::Rect{0, 20, kW, kH - 20}));
        EXPECT_EQ(view().currView(), shown);
    }
}

// These two pages are built and wired to the view like the others, yet no function may bring them
// up. The test puts them in by hand and checks that the view takes them out again.
TEST_F(MainViewTest, TheEmptyPageAndTheInfoPanelAreMadeWithThePagesAndNeverShown) {
    launch({stock("000001", 0)});
    EUFxt& fxt = view().euFxt();
    EUMine& mine = view().euMine();
    const ui::Rect fxtFrame = fxt.frame();
    const ui::Rect mineFrame = mine.frame();
    EXPECT_EQ(fxtFrame.y, 20);
    EXPECT_EQ(mineFrame.y, 20);
    // From y 20 a height of 285 ends at 305, the same line at which a page above the docked trade
    // panel begins.
    EXPECT_EQ(mineFrame.height, 285);
    EXPECT_EQ(fxt.operProcessDelegate(), &view());
    EXPECT_EQ(mine.operProcessDelegate(), &view());
    EXPECT_GT(fxt.windindex(), 0);
    // The empty page draws nothing, even where the base would paint.
    fxt.setDrawFlag(true);
    EXPECT_TRUE(ui::recordDrawing(fxt).empty());
    // The panel records where its frame lies.
    mine.setFrame({5, 30, 100, 50});
    EXPECT_EQ(mine.offset_X(), 5.0f);
    EXPECT_EQ(mine.offset_Y(), 30.0f);
    // Puts the first frame back, because the comparison at the end of the test expects it.
    mine.setFrame(mineFrame);
    // No function shows them, a page switch removes them, and the layouts leave their frames alone.
    view().addSubview(&fxt);
    // Without adding both by hand, the missing superview checked below would prove nothing, as
    // they would never have been in the view.
    view().addSubview(&mine);
    // The first pass shows that a switch removes them; the later passes show that the other
    // functions do not bring them back.
    for (std::int32_t func : {6001, 6006, 6004}) {
        SCOPED_TRACE(func);
        view().getHQProcess("", -1, func, -1, -1);
        for (QWidget* page : shownPages()) {
            EXPECT_NE(page, &fxt);
            EXPECT_NE(page, &mine);
        }
        EXPECT_EQ(fxt.superview(), nullptr);
        EXPECT_EQ(mine.superview(), nullptr);
    }
    // The size has to differ from the one in force, or a layout that wrongly moved these two pages
    // might give them the frames they already have.
    view().OnScreenSizeChange(float(kW) + 100, float(kH) + 50);
    EXPECT_EQ(fxt.frame(), fxtFrame);
    EXPECT_EQ(mine.frame(), mineFrame);
}

// One sequence in which each step starts from the state the step before left behind, so steps
// cannot be reordered or dropped alone. What is asked of the page depends on three things: the
// stock it holds, the chart on show and the chart requested.
TEST_F(MainViewTest, StockPageReloadRules) {
    launch({stock("000001", 0)});
    view().getHQProcess("600000", 1, 6001, 1, -1);
    log.take();
    // The code already shown: nothing more.
    view().getHQProcess("600000", 1, 6001, -1, 1);
    // With chart -1 and the stock already on show there is nothing to switch and nothing to load,
    // so the page is not called at all.
    EXPECT_EQ(log.take(), Calls{});
    view().getHQProcess("600001", 1, 6001, -1, 1);
    // Another stock with chart -1 is loaded into whichever chart is showing; no setSwitchInfo
    // comes before it.
    EXPECT_EQ(log.take(), Calls{"zst getHqData 600001 1 reload"});
    // The minute chart shown: 6002 with a period switches to the K-line chart.
    view().getHQProcess("", -1, 6002, -1, 3);
    EXPECT_EQ(log.take(),
              (Calls{"zst setFxtInfo -1 3", "zst setSwitchInfo 2", "zst getHqData 600001 1 keep"}));
    // The K-line chart shown: without a period only a redraw.
    view().getHQProcess("", -1, 6002, -1, 5);
    EXPECT_EQ(log.take(), (Calls{"zst setFxtInfo -1 5", "zst redrawFxt"}));
    // F5's toggle from the K-line chart goes back to the minute chart.
    view().getHQProcess("", -1, 6010, -1, -1);
    EXPECT_EQ(log.take(), (Calls{"zst setSwitchInfo 1", "zst getHqData 600001 1 reload"}));
    // The code already shown, but on the other chart, which holds another stock or none: a load.
    view().getHQProcess("600001", 1, 6001, 2, 1);
    EXPECT_EQ(log.take(), (Calls{"zst setSwitchInfo 2", "zst getHqData 600001 1 reload"}));
    view().getHQProcess("600001", 1, 6001, 1, 1);
    EXPECT_EQ(log.take(), (Calls{"zst setSwitchInfo 1", "zst getHqData 600001 1 reload"}));
    view().getHQProcess("600001", 1, 6001, 1, 1);
    // The same stock on the same chart still gets its setSwitchInfo, but no second load.
    EXPECT_EQ(log.take(), (Calls{"zst setSwitchInfo 1"}));
    // The order form's code: the stock on show keeps its chart, either chart; another stock, or the
    // same code in the other market (an index's), opens on the minute chart.
    const struct {
        std::int32_t chart;
        const char* shown;
        std::int32_t shownMarket;
        const char* typed;
        std::int32_t typedMarket;
        Calls calls;
    } typed[] = {
        {2, "600001", 1, "600001", 1, {}},
        {1, "600001", 1, "600001", 1, {}},
        {2, "600001", 1, "600002", 1, {"zst setSwitchInfo 1", "zst getHqData 600002 1 reload"}},
        {2, "000001", 1, "000001", 0, {"zst setSwitchInfo 1", "zst getHqData 000001 0 reload"}},
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(std::string(t.typed) + " over " + t.shown + " on chart " + std::to_string(t.chart));
        // Puts the stock on the wanted chart and drops those calls, so that the next take() holds
        // what the typed code caused.
        view().getHQProcess(t.shown, t.shownMarket, 6001, t.chart, -1);
        log.take();
        // The constant stands where the chart number goes. For the stock on show it acts as "leave
        // the chart alone", which gives no calls; for another stock it acts like chart 1, a switch
        // and a reload.
        view().getHQProcess(t.typed, t.typedMarket, 6001, EUMainView::kMinuteChartUnlessShown, 1);
        EXPECT_EQ(log.take(), t.calls);
    }
    // From another page the stock's minute chart opens, whatever the stock page held.
    view().getHQProcess("600001", 1, 6001, 2, -1);
    // Moves to another page while the stock page still holds 600001 on the K-line chart. The same
    // code typed now must open the minute chart, so being held by a hidden page does not count as
    // being shown.
    view().getHQProcess("", -1, 6006, -1, -1);
    log.take();
    view().getHQProcess("600001", 1, 6001, EUMainView::kMinuteChartUnlessShown, 1);
    EXPECT_EQ(log.take(), (Calls{"zst setSwitchInfo 1", "zst getHqData 600001 1 reload"}));
}

TEST_F(MainViewTest, WebPageAndBackReturnToThePageBefore) {
    launch({stock("000001", 0)});
    view().getHQProcess("", -1, 6006, -1, -1);
    log.take();
    // For the web functions the code argument carries the address, and the market and both
    // parameters are unused.
    view().getHQProcess("https://broker.example/news?id=1", -1, 6007, -1, -1);
    EXPECT_EQ(log.take(), Calls{"web showWeb https://broker.example/news?id=1"});
    EXPECT_EQ(shownPages(), std::vector<QWidget*>{&view().webView()->view()});
    EXPECT_EQ(view().getHQCurrFunc(), 6007);
    EXPECT_EQ(driver.app().window()->title(), "鹭桥证券网上交易");
    // A second web page keeps the way back; the research page's code is percent-encoded.
    view().getHQProcess("60&00=1", -1, 6009, -1, -1);
    // The code becomes part of a query string, so & turns into %26 and = into %3D. Left as they
    // are, they would end the zqdm value early and start another parameter.
    EXPECT_EQ(log.take(),
              Calls{"web showWeb http://127.0.0.1:17300/selvra/articlereport/xgzx.jsp?zqdm=60%2600%3D1"});
    // F5 does nothing on a web page.
    view().getHQProcess("", -1, 6010, -1, -1);
    EXPECT_EQ(log.take(), Calls{});
    // Two web pages were opened, yet a single 6008 goes back to f10, the last page that was not a
    // web page, and the function number returns to 6006 with it.
    view().getHQProcess("", -1, 6008, -1, -1);
    EXPECT_EQ(shownPages(), std::vector<QWidget*>{&view().euF10()->view()});
    EXPECT_EQ(view().getHQCurrFunc(), 6006);
}

// The address must start with an http or https scheme, in capitals or not. Anything else is
// dropped before the page is touched: no call is logged and the function number stays 6004. An
// address without a scheme is not completed, so "broker.example" is refused too.
TEST_F(MainViewTest, WebPagesOpenOnlyHttpAddresses) {
    launch();
    for (const char* address :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "broker.example", ""}) {
        SCOPED_TRACE(address);
        view().getHQProcess(address, -1, 6007, -1, -1);
        EXPECT_EQ(log.take(), Calls{});
        EXPECT_EQ(view().getHQCurrFunc(), 6004);
    }
    view().getHQProcess("HTTPS://broker.example/", -1, 6007, -1, -1);
    EXPECT_EQ(log.take(), Calls{"web showWeb HTTPS://broker.example/"});
}

// While the flag is set, both ways in are shut: a function number changes no page, and a typed
// digit does not open the wizard.
TEST_F(MainViewTest, FunctionsWaitWhileTheCodeTablesDownload) {
    launch();
    driver.hub().setInitStockChainFlag(true);
    view().getHQProcess("", -1, 6006, -1, -1);
    key(ui::key::Digit6, "6");
    EXPECT_EQ(log.take(), Calls{});
    EXPECT_EQ(view().getHQCurrFunc(), 6004);
    EXPECT_FALSE(view().keyShowFlag());
}

TEST_F(MainViewTest, NextAndPreviousStockFollowTheListThenTheCodeTables) {
    launch({stock("000001", 0), stock("000002", 0), stock("600000", 1)});
    // Neighbours come from the order of the quote list, so the stock after 000002 is 600000
    // although it is in another market.
    EXPECT_EQ(view().getNextStockInfo("000002", 0), stock("600000", 1));
    EXPECT_EQ(view().getPreStockInfo("000002", 0), stock("000001", 0));
    // The first stock has none before it. The answer is an empty optional and does not wrap round
    // to the end of the list.
    EXPECT_EQ(view().getPreStockInfo("000001", 0), std::nullopt);
    // Not in the list and no code tables loaded.
    EXPECT_EQ(view().getNextStockInfo("300001", 0), std::nullopt);
}

// --- Trade functions ---

TEST_F(MainViewTest, TradeFunctionsNeedATradeLogin) {
    launch();
    for (std::int32_t func : {6100, 6101, 6102, 6103, 6104, 6105, 6106, 6107}) {
        SCOPED_TRACE(func);
        driver.alerts().clear();
        view().getTradeProcess("600000", 1, func, 0, -1, "");
        EXPECT_EQ(alertTexts(), Calls{EUMainView::kNotLoggedInText});
        EXPECT_EQ(driver.alerts().shown().front().title, "提示");
        EXPECT_EQ(driver.alerts().shown().front().buttons, Calls{"确定"});
    }
    // The login check comes before the quick order is flagged. This differs from the refusal of an
    // index, where the flag is set all the same.
    EXPECT_FALSE(view().fastWTShowFlag());
    // 6108 asks for the login window instead.
    driver.alerts().clear();
    view().getTradeProcess("", -1, 6108, -1, -1, "");
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_TRUE(driver.app().inLoginModalSession());
}

// An index is refused whether its code is passed in or taken from the stock on show. The login and
// the panel are set up first, so that no other check can answer before this one.
TEST_F(MainViewTest, IndexesCannotBeTraded) {
    launch();
    logIn();
    view().dealTradeViewShow();
    // The quick order is flagged even when refused, so that Esc goes to the quick-order window.
    view().getTradeProcess("999999", 1, 6100, 0, -1, "");
    EXPECT_EQ(alertTexts(), Calls{EUMainView::kRefusedText});
    EXPECT_TRUE(view().fastWTShowFlag());
    // The order form for the current stock, an index page's.
    view().getHQProcess("399001", 0, 6001, 1, -1);
    driver.alerts().clear();
    log.take();
    // 6106 without a code means the stock on show, here the index 399001. It reaches the panel as
    // 6101, the order form.
    view().getTradeProcess("", -1, 6106, 1, -1, "");
    EXPECT_EQ(alertTexts(), Calls{EUMainView::kRefusedText});
    // The panel's tab and title change before the stock is checked. The refusal therefore shows in
    // the missing dealTradeProcess call, not in an empty log.
    EXPECT_EQ(log.take(), (Calls{"panel dealSelect 6101 1", "panel dealTitleAndButton 6101 1"}));
    // A share: the body gets the order form with buy or sell.
    view().getHQProcess("600000", 1, 6001, 1, -1);
    driver.alerts().clear();
    log.take();
    view().getTradeProcess("", -1, 6106, 3, -1, "10.5");
    EXPECT_TRUE(alertTexts().empty());
    // The kind 3 goes to the tab and the title as given, while the body receives 1 in its place.
    // Stock and market come from the page on show, and the price text "10.5" is passed on
    // unchanged.
    EXPECT_EQ(log.take(), (Calls{"panel dealSelect 6101 3", "panel dealTitleAndButton 6101 3",
                                 "panel dealTradeProcess 600000 1 6101 1 -1 10.5"}));
}

TEST_F(MainViewTest, OrderFormTakesTheFormsKindWhenNoneIsGiven) {
    launch();
    logIn();
    view().dealTradeViewShow();
    log.take();
    // With -1 the form has no kind of its own either. Tab and title then fall back to 1, but the
    // body still receives the caller's -1.
    panel.orderKind = -1;
    view().getTradeProcess("600000", 1, 6101, -1, -1, "");
    EXPECT_EQ(log.take(), (Calls{"panel dealSelect 6101 1", "panel dealTitleAndButton 6101 1",
                                 "panel dealTradeProcess 600000 1 6101 -1 -1 "}));
    // Now the form has a kind, and a call that names none takes it over: 2 in place of the
    // fallback 1.
    panel.orderKind = 2;
    view().getTradeProcess("", -1, 6101, -1, -1, "");
    EXPECT_EQ(log.take().front(), "panel dealSelect 6101 2");
    // 6104 passes its parameter 7 through. An empty code is not replaced by the stock on show
    // here, hence the two spaces and the market -1 in the logged call.
    view().getTradeProcess("", -1, 6104, 7, -1, "");
    EXPECT_EQ(log.take(), (Calls{"panel dealSelect 6104 7", "panel dealTitleAndButton 6104 7",
                                 "panel dealTradeProcess  -1 6104 7 -1 "}));
}

// The lock is checked before any of the trade functions acts. Each pass may log the lock screen
// and nothing else, so no tab changes and no order form is filled behind it.
TEST_F(MainViewTest, ALockedPanelShowsItsLockScreenInsteadOfTrading) {
    launch();
    logIn();
    view().dealTradeViewShow();
    view().lockButtonClick();
    EXPECT_TRUE(driver.hub().clientinfos()->m_blocking());
    EXPECT_EQ(log.take(), Calls{"panel showlockscreen"});
    for (std::int32_t func : {6100, 6101, 6106}) {
        SCOPED_TRACE(func);
        view().getTradeProcess("600000", 1, func, 0, -1, "");
        EXPECT_EQ(log.take(), Calls{"panel showlockscreen"});
        EXPECT_TRUE(view().tradeShowFlag());
        // The lock screen belongs to the panel, so the panel itself must be in the view or the
        // user would see no answer to the request.
        EXPECT_EQ(view().tradeView()->view().superview(), &view());
    }
    // A locked panel leaves the quick order unflagged, and the lock screen stands in for any
    // notice.
    EXPECT_FALSE(view().fastWTShowFlag());
    EXPECT_TRUE(alertTexts().empty());
}

// --- Trade panel layouts ---

TEST_F(MainViewTest, TradePanelLayouts) {
    launch();
    logIn();
    // The flag goes first because dealTradeViewShow() lays the panel out by it.
    view().setTradeShowFlag(true);
    view().dealTradeViewShow();
    ASSERT_NE(view().tradeView(), nullptr);
    EUBase& grid = view().euGrid()->view();
    // Ties the check to the quote list and the fixed size, so that each step names just the layout
    // it expects.
    const auto expect = [&](PanelLayout layout) { expectPanelLayout(view(), grid, layout, kW, kH); };
    expect(PanelLayout::Docked);
    {
        SCOPED_TRACE("enlarged");
        view().changeSizeButtonClick(0);
        expect(PanelLayout::Enlarged);
    }
    {
        SCOPED_TRACE("resized: docked again");
        // The size is the same as before, and the panel is docked again nevertheless: the enlarged
        // state does not survive a size notice.
        view().OnScreenSizeChange(float(kW), float(kH));
        expect(PanelLayout::Docked);
    }
    {
        SCOPED_TRACE("hidden");
        view().minButtonClick();
        EXPECT_FALSE(view().tradeShowFlag());
        expect(PanelLayout::Plain);
    }
    {
        SCOPED_TRACE("F2 shows it again");
        key(ui::key::F2, "\xef\x9c\x85");
        expect(PanelLayout::Docked);
    }
    {
        SCOPED_TRACE("6108 hides it");
        view().getTradeProcess("", -1, 6108, -1, -1, "");
        expect(PanelLayout::Plain);
    }
    {
        SCOPED_TRACE("the size button while docked");
        // Pressed while the panel is hidden, the button first has to bring it back. The result is
        // the docked layout, not the enlarged one.
        view().changeSizeButtonClick(1);
        EXPECT_TRUE(view().tradeShowFlag());
        expect(PanelLayout::Docked);
    }
    // Hiding, showing and resizing reuse the same panel object. If this count rose, whatever the
    // user had entered in the panel would be at risk with every F2.
    EXPECT_EQ(panel.built, 1);
}

TEST_F(MainViewTest, DockingReloadsTheStockPageForItsNewHeight) {
    launch();
    view().getHQProcess("600000", 1, 6001, 1, -1);
    logIn();
    view().setTradeShowFlag(true);
    log.take();
    view().dealTradeViewShow();
    // The load says "keep" where a newly opened stock would say "reload".
    EXPECT_EQ(log.take(), Calls{"zst getHqData 600000 1 keep"});
    // The docked panel fills the room from y 20 to 305, which leaves the stock page 680 - 305 =
    // 375.
    EXPECT_EQ(view().euZst()->view().frame(), (ui::Rect{0, 305, kW, kH - 305}));
}

// --- Logouts ---

TEST_F(MainViewTest, PanelLogoutKeepsTheClientStateAndReleasesThePanel) {
    launch();
    logIn();
    view().setTradeShowFlag(true);
    view().dealTradeViewShow();
    // Locked on purpose, so that the logout has a lock to lift. This accounts for the unlockscreen
    // call below, which does not occur in the test that logs out unlocked.
    view().lockButtonClick();
    // The index has to be read now, since the panel it belongs to is gone after the logout.
    const std::int32_t index = view().tradeView()->view().tradeindex();
    ASSERT_GT(index, 0);
    log.take();

    view().closeButtonClick();
    // Runs pending events before the log is read, so that a release which waits for the event loop
    // is counted too.
    AppDriver::settle();
    // The order matters: data and lock are dealt with while the panel still exists, and its
    // release comes last.
    EXPECT_EQ(log.take(), (Calls{"panel cleandata", "panel unlockscreen", "panel released"}));
    EXPECT_EQ(view().tradeView(), nullptr);
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    // The hub sets a fresh client state up at once: the quote refresh goes on, unlocked.
    EXPECT_FALSE(driver.hub().exitMarked());
    ASSERT_NE(driver.hub().clientinfos(), nullptr);
    EXPECT_FALSE(driver.hub().clientinfos()->m_blocking());
    // The plain layout, and the trade menu of a logged-out user.
    EXPECT_EQ(view().euGrid()->view().frame(), (ui::Rect{0, 20, kW, kH - 20}));
    // One item is left, the login with tag 7100. The assertion stops the test before itemAt(0)
    // could ask an empty menu.
    ASSERT_EQ(menus().tradeMenu()->numberOfItems(), 1);
    EXPECT_EQ(menus().tradeMenu()->itemAt(0).tag(), 7100);

    // A late reply under the released panel's index reaches nobody.
    ParseRecv reply;
    // Sends a reply the way the trade link would, addressed to the index noted before the logout.
    driver.hub().g_TradeComm()->areceiver.OnReceive(index, 1, reply);
    // The counter is read through a pointer in the panel state, which outlives the panel, so it
    // can still be asked after the release.
    EXPECT_EQ(*panel.tradeReplies, 0);
}

// Each login after a logout must get a new panel, not the released one.
TEST_F(MainViewTest, LoginAfterLogoutBuildsAFreshPanel) {
    launch();
    for (int round = 0; round < 2; ++round) {
        logIn();
        view().dealTradeViewShow();
        // 2 logs out and stops there; 1, used further down, logs out and then asks for the login
        // again.
        view().showSystemFunc(2);
        AppDriver::settle();
    }
    EXPECT_EQ(panel.built, 2);
    // 1 also opens the login window.
    logIn();
    view().dealTradeViewShow();
    view().showSystemFunc(1);
    EXPECT_TRUE(driver.app().inLoginModalSession());
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
}

// Closing the window is the one logout in these tests that marks the exit. The others leave the
// mark unset so that the quotes go on.
TEST_F(MainViewTest, ClosingTheMainWindowWhileLoggedInLogsOutThenQuits) {
    launch();
    logIn();
    view().dealTradeViewShow();
    log.take();
    driver.app().window()->closeWindow();
    AppDriver::settle();
    EXPECT_EQ(driver.quits(), 1);
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    EXPECT_TRUE(driver.hub().exitMarked());
    // The panel was never locked here, so no unlockscreen call appears between the clean-up and
    // the release.
    EXPECT_EQ(log.take(), (Calls{"panel cleandata", "panel released"}));
}

// --- Self-selected list ---

TEST_F(MainViewTest, SelfSelectedListIsSavedAndReadBack) {
    launch();
    EXPECT_TRUE(view().addStock("600000", 1));
    EXPECT_FALSE(view().addStock("600000", 1));
    EXPECT_FALSE(view().addStock("600001", -1));
    EXPECT_TRUE(view().addStock("000001", 0));
    EXPECT_TRUE(view().stockIsIn("000001", 0));
    EXPECT_EQ(view().GetZxgNum2(), 2);
    // Each entry is the market digit followed by the six-digit code, joined without a separator:
    // market 1 with 600000, then market 0 with 000001, in the order they were added.
    EXPECT_EQ(view().getCurrStock(),
              "1600000"
              "0000001");
    EXPECT_TRUE(view().deleteStock("600000", 1));
    EXPECT_FALSE(view().deleteStock("600000", 1));
    EXPECT_EQ(view().GetZxgNum2(), 1);
    view().refreshZxgData();
    // This is the sole call since the start: adding and deleting change the list without telling
    // the grid, which hears of it through refreshZxgData().
    EXPECT_EQ(log.take(), Calls{"grid refreshTheData"});
}

// The list's refreshes and draws answer from the list in memory: with its file gone after the start
// they still see the whole list, and leave no file behind; an add saves the whole list again.
TEST_F(MainViewTest, TheSelfSelectedListIsCountedAndDrawnWithoutReadingItsFile) {
    // The file must be in place before launch(), because the view reads the list as it starts.
    const std::filesystem::path folder = driver.dataHome() / "hvmb_macosx";
    std::filesystem::create_directories(folder);
    ArchiveEncoder list{"StockCodeList"};
    // Four entries with one duplicate, so three stocks should be left. The entry with # stands for
    // a market whose codes do not have the six-digit form, here code 00700 in market 5.
    list.encodeStrings("stockCodeArray", {"1600000", "0000001", "1600000", "5#00700"});
    ASSERT_TRUE(writeKeyedArchive(folder / "ZXG.rtf", list));
    launch();
    // With the file gone, a query that went back to the disk would come up empty instead of giving
    // the right answer by luck.
    ASSERT_TRUE(std::filesystem::remove(folder / "ZXG.rtf"));

    EXPECT_EQ(view().GetZxgNum2(), 3);
    EXPECT_EQ(view().GetZxgNum(), 3);
    // The 5#00700 entry counts in the totals above but is left out of this joined text, which
    // holds just the two plain seven-character entries.
    EXPECT_EQ(view().getCurrStock(), "16000000000001");
    EXPECT_EQ(view().getCurrStock2(1, 5), "0000001");
    EXPECT_EQ(view().getStockCode(0, 5, 2), "5#00700");
    EXPECT_TRUE(view().stockIsIn("00700", 5));
    EXPECT_FALSE(view().stockIsIn("600036", 1));
    // Asking must not write either: a query that saved the list as a side effect would have
    // brought the file back.
    EXPECT_FALSE(std::filesystem::exists(folder / "ZXG.rtf"));

    ASSERT_TRUE(view().addStock("600036", 1));
    EXPECT_EQ(view().GetZxgNum2(), 4);
    // The add writes the whole list from memory, not just the new stock. The duplicate of the
    // first file is gone, and 600036 comes last.
    std::optional<ArchiveDecoder> saved = readKeyedArchive(folder / "ZXG.rtf", "StockCodeList");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->decodeStrings("stockCodeArray"),
              (std::vector<std::string>{"1600000", "0000001", "5#00700", "1600036"}));
}

// Asked for every row drawn, also of an empty list: no file is read or written for it.
TEST_F(MainViewTest, AnEmptySelfSelectedListIsAskedAboutWithoutItsFile) {
    launch();
    const std::filesystem::path file = driver.dataHome() / "hvmb_macosx" / "ZXG.rtf";
    // remove() answers true only for a file that existed, so this also shows that the start writes
    // a list file even for a user without stocks.
    ASSERT_TRUE(std::filesystem::remove(file));
    EXPECT_FALSE(view().stockIsIn("600000", 1));
    EXPECT_EQ(view().GetZxgNum2(), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A save that fails (here a full disk) is refused in words, and the list stays what the file holds.
TEST_F(MainViewTest, AFailedSaveOfTheSelfSelectedListIsRefusedAndLosesNothing) {
    launch();
    ASSERT_TRUE(view().addStock("600000", 1));
    // A process-wide switch that makes the archive writer fail with this errno. It has to go back
    // to 0 before the test ends, or the tests after it could not save either.
    keyed_archive_detail::failWritesWith = ENOSPC;
    const bool added = view().addStock("000001", 0);
    // Read at once, because each attempt replaces the text of the one before.
    const std::string addFailure = view().zxgSaveFailure();
    const bool deleted = view().deleteStock("600000", 1);
    const std::string deleteFailure = view().zxgSaveFailure();
    keyed_archive_detail::failWritesWith = 0;

    EXPECT_FALSE(added);
    EXPECT_EQ(addFailure, "自选股未能保存(磁盘空间不足)");
    EXPECT_FALSE(deleted);
    EXPECT_EQ(deleteFailure, addFailure);
    // The refused 000001 is not listed, and 600000 is still there although its deletion was asked
    // for.
    EXPECT_EQ(view().getCurrStock(), "1600000");
    EXPECT_TRUE(view().stockIsIn("600000", 1));
    EXPECT_FALSE(view().addStock("600000", 1));
    EXPECT_EQ(view().zxgSaveFailure(), "") << "a stock listed already is no save failure";
    // The failure leaves nothing stuck: the same add goes through as soon as writing works again.
    EXPECT_TRUE(view().addStock("000001", 0));
}

// A list file with an entry that is not a text: the other entries are kept, the file is moved aside
// and the user is told once where it went.
TEST_F(MainViewTest, ADamagedSelfSelectedFileIsSetAsideAndTheUserToldOnce) {
    const std::filesystem::path folder = driver.dataHome() / "hvmb_macosx";
    std::filesystem::create_directories(folder);
    // Valid JSON in which the third entry is an object instead of a string. Reading skips that one
    // and goes on, so 600036 behind it must survive.
    const std::string damaged =
        R"({"format":"hvmb-keyed-archive","version":1,"rootKey":"root","root":{"class":"StockCodeList",)"
        R"("members":{"stockCodeArray":["1600000","0000001",{},"1600036"]}}})";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // view starts.
    std::ofstream(folder / "ZXG.rtf") << damaged;
    launch();
    EXPECT_EQ(view().getCurrStock(), "160000000000011600036");
    AppDriver::settle();
    std::vector<std::filesystem::path> setAside;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        // rfind with start 0 matches at the beginning alone, which makes it a prefix test. The
        // rest of the name is left open, as this test does not know it in advance.
        if (file.path().filename().string().rfind("ZXG.rtf.unreadable-", 0) == 0) {
            setAside.push_back(file.path());
        }
    }
    ASSERT_EQ(setAside.size(), 1u);
    std::ifstream aside(setAside[0]);
    // The file set aside must hold the original bytes, so that the user can still recover what the
    // reader had to leave out.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), damaged);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"自选股文件" + (folder / "ZXG.rtf").string() +
                                                     "已损坏，其中可读出的3只股票已保留；原文件已另存为" +
                                                     setAside[0].string() + "。"});
}

// The same file on a disk that takes nothing: the readable stocks are listed, the file stays where it
// was, and the user is told so; the first save that works keeps the stocks and sets the file aside.
TEST_F(MainViewTest, ADamagedSelfSelectedFileThatCannotBeWrittenIsLeftWhereItWas) {
    const std::filesystem::path folder = driver.dataHome() / "hvmb_macosx";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "ZXG.rtf";
    // The text breaks off inside the fourth entry, so it is not valid JSON as a whole. The three
    // entries closed before the break still count as readable.
    const std::string damaged =
        R"({"format":"hvmb-keyed-archive","version":1,"rootKey":"root","root":{"class":"StockCodeList",)"
        R"("members":{"stockCodeArray":["1600000","0000001","1600036","00000)";
    std::ofstream(file) << damaged;
    // Set before the start, because it is the start that tries to save the readable stocks and
    // move the file.
    keyed_archive_detail::failWritesWith = ENOSPC;
    launch();
    AppDriver::settle();
    keyed_archive_detail::failWritesWith = 0;
    EXPECT_EQ(view().getCurrStock(), "160000000000011600036");
    // With nowhere to save the rescued stocks, the damaged file is their one copy on disk, so it
    // must be neither moved nor overwritten.
    EXPECT_EQ(AppDriver::readFile(file), damaged);
    const std::string untouched =
        "自选股文件" + file.string() +
        "已损坏，其中可读出的3只股票未能保存(磁盘空间不足)，仅在本次运行中保留；原文件未作改动。";
    EXPECT_EQ(alertTexts(), std::vector<std::string>{untouched});

    // An add that cannot be saved either leaves its own word to the page, without the notice again.
    keyed_archive_detail::failWritesWith = ENOSPC;
    // The failed add is reported through zxgSaveFailure(), for the page to show. The alerts
    // checked below stay at the single notice from the start.
    EXPECT_FALSE(view().addStock("000002", 0));
    AppDriver::settle();
    keyed_archive_detail::failWritesWith = 0;
    EXPECT_EQ(view().zxgSaveFailure(), "自选股未能保存(磁盘空间不足)");
    EXPECT_EQ(view().getCurrStock(), "160000000000011600036");
    EXPECT_EQ(alertTexts(), std::vector<std::string>{untouched});

    // The first save that works does two things: it writes the list with the new stock and sets
    // the damaged file aside.
    ASSERT_TRUE(view().addStock("000002", 0));
    AppDriver::settle();
    std::vector<std::filesystem::path> setAside;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("ZXG.rtf.unreadable-", 0) == 0) {
            setAside.push_back(entry.path());
        }
    }
    ASSERT_EQ(setAside.size(), 1u);
    EXPECT_EQ(AppDriver::readFile(setAside[0]), damaged);
    EXPECT_EQ(view().GetZxgNum2(), 4);
    // The second notice again speaks of 3 stocks, the ones rescued from the file, although the
    // list now holds 4 with the newly added 000002.
    EXPECT_EQ(alertTexts(),
              (std::vector<std::string>{untouched, "自选股文件" + file.string() +
                                                       "已损坏，其中可读出的3只股票已保留；原文件已另存为" +
                                                       setAside[0].string() + "。"}));
}

// --- Keys ---

TEST_F(MainViewTest, FunctionKeysOpenTheirPagesAndSomeReachThePage) {
    struct Case {
        int keyCode;
        Calls calls;
    };
    const Case cases[] = {
        {ui::key::F3, {"zst setSwitchInfo 1", "zst getHqData 999999 1 reload", "zst key 99"}},
        {ui::key::F4, {"zst setSwitchInfo 1", "zst getHqData 399001 0 reload", "zst key 118"}},
        {ui::key::F6, {"grid getTheData 100 0"}},
        {ui::key::F10, {"f10 getF10Data 000001 0 reload", "f10 key 109"}},
        {ui::key::F5, {"zst setSwitchInfo 1", "zst getHqData 000001 0 reload"}},
        {ui::key::PageDown, {"grid key 121"}},
        {ui::key::UpArrow, {"grid key 126"}},
    };
    launch({stock("000001", 0)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyCode);
        view().getHQProcess("", 1, 6004, -1, -1);
        log.take();
        // All rows send the same characters, so the page has to be chosen by the key code.
        key(c.keyCode, "\xef\x9c\x80");
        EXPECT_EQ(log.take(), c.calls);
    }
}

// Follows the wizard from the first character to the last Delete. While it is open it takes the
// keys, and the page must hear none of them.
TEST_F(MainViewTest, TypingOpensTheWizardAndSearchesEachNewText) {
    launch();
    EUKey& wizard = view().euKey();
    std::vector<std::string> searched;
    for (const char* typed : {"6", "0", "0"}) {
        // The key code stays Digit6 while the text varies: what goes into the field is the event's
        // characters. Each key starts a new search, with "6", then "60", then "600".
        key(ui::key::Digit6, typed);
        searched.push_back(view().searchString());
        EXPECT_EQ(wizard.m_keyData(), driver.hub().searchCodes(view().searchString()));
    }
    EXPECT_EQ(searched, (Calls{"6", "60", "600"}));
    EXPECT_TRUE(view().keyShowFlag());
    EXPECT_EQ(wizard.superview(), &view());
    // The left edge is 1024 - 390 = 634, and the wizard stands directly on the 20 high status bar.
    EXPECT_EQ(wizard.frame(), (ui::Rect{kW - 390, 20, 180, 220}));
    for (const char* typed : {"0", "0", "0", "1"}) {
        key(ui::key::Keypad0, typed);
    }
    // Three characters were there and four more were typed, but the field stops at six: the last
    // key, "1", is dropped.
    EXPECT_EQ(wizard.myTextField().stringValue(), "600000");
    // Shift with 8 types "*": nothing; letters go in as capitals; Control-Z goes to the page.
    view().delKey();
    key(ui::key::Digit8, "*");
    EXPECT_EQ(wizard.myTextField().stringValue(), "60000");
    key(ui::key::A, "a");
    EXPECT_EQ(wizard.myTextField().stringValue(), "60000A");
    key(ui::key::Z, "\x1a", ui::ControlKey);
    EXPECT_EQ(wizard.myTextField().stringValue(), "60000A");
    // Nothing reached the page since the wizard opened, Control-Z included.
    EXPECT_EQ(log.take(), Calls{});
    // Delete shortens, and on the last character closes the wizard.
    for (int i = 0; i < 5; ++i) {
        key(ui::key::Delete, "\x7f");
    }
    EXPECT_EQ(wizard.myTextField().stringValue(), "6");
    EXPECT_EQ(view().searchString(), "6");
    key(ui::key::Delete, "\x7f");
    EXPECT_FALSE(view().keyShowFlag());
    EXPECT_EQ(wizard.superview(), nullptr);
    EXPECT_EQ(wizard.myTextField().stringValue(), "");
    // Closing clears the text, the results, the selection and the search string together. Anything
    // left over would show up when the wizard opens the next time.
    EXPECT_TRUE(wizard.m_keyData().empty());
    EXPECT_EQ(wizard.selectIndex(), -1);
    EXPECT_EQ(view().searchString(), "");
    // Without the wizard Delete and Control-Z reach the page.
    key(ui::key::Delete, "\x7f");
    key(ui::key::Z, "\x1a", ui::ControlKey);
    EXPECT_EQ(log.take(), (Calls{"grid key 51", "grid key 6"}));
    // A key without text is nobody's.
    key(ui::key::Digit6, "");
    EXPECT_FALSE(view().keyShowFlag());
}

// Sets all three states at once and then presses Escape four times. Each press undoes one state
// and leaves the others alone; the page gets the key when nothing is left to undo.
TEST_F(MainViewTest, EscapeLeavesFullScreenThenTheQuickOrderThenTheWizard) {
    launch();
    MyWindowController& controller = *driver.app().myWindowsController();
    key(ui::key::Digit6, "6");
    view().setFastWTShowFlag(true);
    controller.dealFullScreen();
    ASSERT_TRUE(controller.getFullScreenFlag());

    key(ui::key::Escape, "\x1b");
    EXPECT_FALSE(controller.getFullScreenFlag());
    EXPECT_TRUE(view().fastWTShowFlag());
    EXPECT_TRUE(view().keyShowFlag());

    key(ui::key::Escape, "\x1b");
    EXPECT_FALSE(view().fastWTShowFlag());
    EXPECT_TRUE(view().keyShowFlag());

    key(ui::key::Escape, "\x1b");
    EXPECT_FALSE(view().keyShowFlag());
    EXPECT_EQ(log.take(), Calls{});

    key(ui::key::Escape, "\x1b");
    EXPECT_EQ(log.take(), Calls{"grid key 53"});
    // F7 switches full screen on.
    key(ui::key::F7, "\xef\x9c\x86");
    EXPECT_TRUE(controller.getFullScreenFlag());
    EXPECT_EQ(log.take(), Calls{});
}

// The wizard lies over the page it was opened on, so a switch has to take it down as well as
// closeKeyBoard() does.
TEST_F(MainViewTest, PageSwitchClosesTheWizard) {
    launch({stock("000001", 0)});
    key(ui::key::Digit6, "6");
    ASSERT_TRUE(view().keyShowFlag());
    view().getHQProcess("", -1, 6006, -1, -1);
    EXPECT_FALSE(view().keyShowFlag());
    EXPECT_EQ(view().euKey().superview(), nullptr);
    key(ui::key::Digit6, "6");
    view().closeKeyBoard();
    EXPECT_FALSE(view().keyShowFlag());
}

// --- Menus ---

std::vector<std::string> titles(ui::Menu& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.numberOfItems(); ++i) {
        out.push_back(menu.itemAt(i).isSeparator() ? "-" : menu.itemAt(i).title());
    }
    return out;
}

TEST_F(MainViewTest, MenuBarAndTheTradeMenuBeforeAndAfterATradeLogin) {
    launch();
    ui::Menu& main = ui::Application::mainMenu();
    EXPECT_EQ(titles(main), (Calls{"系统", "功能", "报价", "分析", "交易", "金融商城"}));
    // Compares the object, not its text: the bar holds the same menu that FuncMenus changes at a
    // login, so no copy can fall behind.
    EXPECT_EQ(main.itemAt(4).submenu(), menus().tradeMenu());
    EXPECT_EQ(titles(*menus().tradeMenu()), Calls{"交易登录\tF2"});

    logIn();
    // The submenu is fetched from the bar again, not kept from before the login, so the check
    // holds even if the menu object was replaced.
    EXPECT_EQ(titles(*main.itemAt(4).submenu()),
              (Calls{"显示/隐藏\tF2", "交易锁定", "切换用户", "退出交易"}));
    std::vector<int> tags;
    for (int i = 0; i < 4; ++i) {
        tags.push_back(main.itemAt(4).submenu()->itemAt(i).tag());
    }
    EXPECT_EQ(tags, (std::vector<int>{7104, 7103, 7102, 7101}));

    view().dealTradeViewShow();
    view().closeButtonClick();
    EXPECT_EQ(titles(*main.itemAt(4).submenu()), Calls{"交易登录\tF2"});
    // The window's menu bar shows the same menus.
    EXPECT_EQ(driver.app().window()->menuBar()->actions().size(), 6);
}

TEST_F(MainViewTest, MenuContents) {
    launch();
    ui::Menu& main = ui::Application::mainMenu();
    EXPECT_EQ(titles(*main.itemAt(1).submenu()), (Calls{"报价分析", "即时分析", "技术分析", "基本资料"}));
    EXPECT_EQ(titles(*main.itemAt(2).submenu()), (Calls{"自选股\t\t F6", "沪深分类", "栏目排名"}));
    // The two shared menus hang in the bar themselves, so the marks that follow the quote list
    // appear where the user opens them.
    EXPECT_EQ(main.itemAt(2).submenu()->itemAt(1).submenu(), menus().coltMenu());
    EXPECT_EQ(main.itemAt(2).submenu()->itemAt(2).submenu(), menus().sortMenu());
    EXPECT_EQ(titles(*menus().coltMenu()),
              (Calls{"上证A股\t\t1", "上证B股\t\t2", "深证A股\t\t3", "深证B股\t\t4", "上证债券\t5",
                     "深证债券\t6", "沪深A股\t\t7", "沪深B股\t\t8", "沪深债券", "沪深基金", "所有股票",
                     "所有指数", "中小企业\t9", "沪深权证\t11", "创业板\t\t12"}));
    EXPECT_EQ(titles(*menus().sortMenu()),
              (Calls{"分类行情显示", "涨幅排名", "现价排名", "成交量排名", "换手率排名", "成交金额排名",
                     "振幅排名", "流通股本排名", "总市值排名", "市盈率排名"}));
    EXPECT_EQ(titles(*main.itemAt(3).submenu()), (Calls{"大盘走势", "分时走势图", "分析图"}));
    EXPECT_EQ(titles(*main.itemAt(3).submenu()->itemAt(0).submenu()),
              (Calls{"上证180走势", "上证综指走势\tF3", "上证A股走势", "上证B股走势", "-", "深证100走势",
                     "深证成份走势\tF4", "深证A股走势", "深证B股走势", "-", "创业板指数", "中小企业指数",
                     "沪深300指数"}));
    EXPECT_EQ(titles(*main.itemAt(5).submenu()), Calls{"OTC理财"});
}

// Does not use the fixture: each row needs its own application, with the broker number set between
// launch() and afterInit().
TEST(MainViewMenus, ServiceAndHelpMenusFollowTheBroker) {
    struct Case {
        std::int16_t broker;
        Calls last;
    };
    const Case cases[] = {
        {0, {"交易", "金融商城"}}, {22, {"金融商城", "岱青服务"}}, {16, {"金融商城", "帮助"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broker);
        // Log and panel come before the driver here as in the fixture, since locals are destroyed
        // in reverse order and the pages write into both to the end.
        PageLog log;
        FakePanelState panel;
        AppDriver driver;
        AppDriver::Options options;
        options.mainViewPages = fakePages(log, panel);
        driver.launch(options);
        // Must come before afterInit(): the menus built there depend on this number.
        driver.hub().clientinfos()->setM_nQsbs(c.broker);
        driver.app().afterInit();
        ui::Menu& main = ui::Application::mainMenu();
        const Calls all = titles(main);
        // Compares the last two titles, so a broker without an extra menu shows its ordinary
        // ending. Broker 0 ends with the trade menu and the mall.
        EXPECT_EQ(Calls(all.end() - 2, all.end()), c.last);
        if (c.broker == 22) {
            ui::Menu& services = *main.itemAt(main.numberOfItems() - 1).submenu();
            EXPECT_EQ(titles(services), (Calls{"晴川理财", "专家在线", "我的投资顾问", "短信汀兰宝", "鸥信宝",
                                               "软件操作向导"}));
            log.take();
            services.itemAt(0).trigger();
            EXPECT_EQ(log.take(), Calls{"web showWeb http://127.0.0.1:17300/service/licai.html"});
        }
        if (c.broker == 16) {
            EXPECT_EQ(main.itemAt(main.numberOfItems() - 1).submenu()->itemAt(0).tag(), 7106);
        }
    }
    // The menus leave the menu bar with their application.
    EXPECT_EQ(ui::Application::mainMenu().numberOfItems(), 0);
}

TEST(MainViewMenus, ServiceItemsOpenTheirPagesInsideTheList) {
    PageLog log;
    FakePanelState panel;
    AppDriver driver;
    AppDriver::Options options;
    options.mainViewPages = fakePages(log, panel);
    driver.launch(options);
    driver.app().afterInit();
    const std::vector<FuncMenus::Service> services = {
        {"一", "https://broker.example/one"}, {"", ""}, {"三", "https://broker.example/three"}};
    // A second set of menus with a list of its own, beside the one the application made, so that
    // an entry without name and address can be tried.
    FuncMenus menus(driver.app(), services);
    log.take();
    // With three entries the valid positions are 0 to 2. Positions 3 and -1 lie outside and must
    // open nothing, so three clicks leave a single call.
    menus.serviceClick(2);
    menus.serviceClick(3);
    menus.serviceClick(-1);
    EXPECT_EQ(log.take(), Calls{"web showWeb https://broker.example/three"});
}

// Every tag of the menus and what it asks for, from the quote list with stock 000001.
TEST_F(MainViewTest, EachMenuTagsFunction) {
    struct Case {
        int tag;
        Calls calls;
    };
    std::vector<Case> cases = {
        {7000, {"grid getTheData -1 -1"}},
        {7001, {"zst setSwitchInfo 1", "zst getHqData 000001 0 reload"}},
        {7002, {"zst setSwitchInfo 2", "zst getHqData 000001 0 reload"}},
        {7003, {"f10 getF10Data 000001 0 reload"}},
        {7010, {"grid getTheData 100 -1"}},
        {7025, {"grid getTheData 8 -1"}},
        {7026, {"grid getTheData 9 -1"}},
        {7106, {"web showWeb http://127.0.0.1:17300/help/guide.html"}},
        {7107, {"web showWeb http://127.0.0.1:17300/public/common/html/mzsm.html"}},
        {7108, {"web showWeb http://127.0.0.1:17300/public/common/html/ffffwz.html"}},
        {7109, {"web showWeb http://127.0.0.1:17300/public/common/html/mmts.html"}},
        {7007, {}},
        {7004, {}},
        {7024, {}},
        {7110, {}},
        {6999, {}},
    };
    // These tags count the domains up from 0, so 7013 asks for 7013 - 7011 = 2. Domains 8 and 9
    // have tags outside the run, 7025 and 7026, and are listed above.
    for (int tag = 7011; tag <= 7018; ++tag) {
        cases.push_back({tag, {"grid getTheData " + std::to_string(tag - 7011) + " -1"}});
    }
    // The run goes on at 10: 7019 gives 10 and 7023 gives 14. The column is -1 because a domain
    // item names none.
    for (int tag = 7019; tag <= 7023; ++tag) {
        cases.push_back({tag, {"grid getTheData " + std::to_string(tag - 7019 + 10) + " -1"}});
    }
    const std::pair<int, const char*> indexes[] = {
        {7030, "000010 1"}, {7031, "999999 1"}, {7032, "999998 1"}, {7033, "999997 1"},
        {7034, "399004 0"}, {7035, "399001 0"}, {7036, "399002 0"}, {7037, "399003 0"},
        {7038, "399006 0"}, {7039, "399005 0"}, {7040, "399300 0"},
    };
    for (const auto& [tag, stock] : indexes) {
        cases.push_back({tag, {"zst setSwitchInfo 1", std::string("zst getHqData ") + stock + " reload"}});
    }
    // Tag and column of the sort items. The numbers follow no pattern, so each pair is written
    // out, and the domain is passed as -1.
    const std::pair<int, int> columns[] = {{7061, 14}, {7062, 6},  {7065, 9},  {7067, 36}, {7071, 10},
                                           {7072, 15}, {7073, 37}, {7074, 39}, {7075, 17}, {7078, 0}};
    for (const auto& [tag, column] : columns) {
        cases.push_back({tag, {"grid getTheData -1 " + std::to_string(column)}});
    }
    launch({stock("000001", 0)});
    // 7007 opens the system's browser.
    ui::Application::setURLOpener([](const std::string&) { return true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        view().getHQProcess("", 1, 6004, -1, -1);
        log.take();
        menus().menuClick(c.tag);
        EXPECT_EQ(log.take(), c.calls);
    }
    // The opener is shared by the whole process, so it is taken out again before another test
    // runs.
    ui::Application::setURLOpener(nullptr);
    // Every item of the menu bar carries one of these tags, and choosing it does the same.
    std::set<int> tabled;
    for (const Case& c : cases) {
        tabled.insert(c.tag);
    }
    // Needs the std::function type because the lambda calls itself through this name, which an
    // auto variable would not allow in its own initialiser.
    const std::function<void(ui::Menu&)> walk = [&](ui::Menu& menu) {
        for (int i = 0; i < menu.numberOfItems(); ++i) {
            ui::MenuItem& item = menu.itemAt(i);
            if (item.submenu()) {
                walk(*item.submenu());
            } else if (!item.isSeparator() && item.tag() >= 7000 && item.tag() < 7100) {
                EXPECT_TRUE(tabled.count(item.tag())) << item.tag();
            }
        }
    };
    walk(ui::Application::mainMenu());
    view().getHQProcess("", 1, 6004, -1, -1);
    log.take();
    // Chooses a real item instead of passing its tag to menuClick(), which shows that the items
    // are connected to the same handling.
    menus().coltMenu()->itemWithTag(7013)->trigger();
    EXPECT_EQ(log.take(), Calls{"grid getTheData 2 -1"});
}

// 7005, 7105 and 7107 to 7109 are answered for the application menu's items only: no function or
// trade menu item carries them, logged in or not.
TEST_F(MainViewTest, FunctionMenusLeaveTheApplicationMenusTagsAlone) {
    launch();
    const std::set<int> reserved = {7005, 7105, 7107, 7108, 7109};
    const std::function<void(ui::Menu&)> walk = [&](ui::Menu& menu) {
        for (int i = 0; i < menu.numberOfItems(); ++i) {
            ui::MenuItem& item = menu.itemAt(i);
            if (item.submenu()) {
                walk(*item.submenu());
            } else if (!item.isSeparator()) {
                EXPECT_FALSE(reserved.count(item.tag())) << item.title();
            }
        }
    };
    ui::Menu& main = ui::Application::mainMenu();
    // The second pass logs in first, since the trade menu then holds other items than before.
    for (bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn);
        if (loggedIn) {
            logIn();
        }
        ASSERT_EQ(main.itemAt(0).title(), "系统");
        // Starts at 1 to leave out the system menu, whose place is asserted just above.
        for (int i = 1; i < main.numberOfItems(); ++i) {
            walk(*main.itemAt(i).submenu());
        }
    }
}

// 金融商城 > OTC理财 without a browser: the desktop's opener is missing, or finds no browser and
// fails; either way the user reads where to go instead of seeing nothing happen.
TEST_F(MainViewTest, TheWealthPageWithoutABrowserSaysSo) {
    launch();
    // Becomes the entire PATH below, so that the test decides whether an opener is found and a
    // browser of the machine never starts.
    TempFolder bin;
    const std::filesystem::path opened = bin.path() / "opened";
    // Writes down the address it was given and then exits with 3. The test can thus tell that the
    // opener did run, and that its exit status was noticed.
    const std::string failing = "#!/bin/sh\necho \"$1\" >" + opened.string() + "\nexit 3\n";
    const struct {
        const char* name;
        const char* opener;  // the xdg-open on the path, none when null
    } cases[] = {{"missing", nullptr}, {"failing", failing.c_str()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the script of an earlier pass, so that each row sets up its own state.
        std::filesystem::remove(bin.path() / "xdg-open");
        if (c.opener != nullptr) {
            std::ofstream(bin.path() / "xdg-open") << c.opener;
            std::filesystem::permissions(bin.path() / "xdg-open", std::filesystem::perms::owner_all);
        }
        ScopedEnv path("PATH", bin.path().c_str());
        driver.alerts().clear();
        menus().menuClick(7007);
        // The answer may arrive after menuClick() has returned, because the opener is a process of
        // its own, so the test waits for the first notice.
        ASSERT_TRUE(AppDriver::waitUntil([&] { return !driver.alerts().shown().empty(); }));
        AppDriver::settle();
        // After the events have settled there must still be just one notice, so a failure is not
        // reported twice.
        ASSERT_EQ(alertTexts().size(), 1u);
        EXPECT_EQ(alertTexts()[0],
                  "没有找到可以打开网页的浏览器,请在浏览器中打开:\nhttp://127.0.0.1:17300/otc/index.html");
        EXPECT_EQ(driver.alerts().shown()[0].title, "提示");
        if (c.opener != nullptr) {
            EXPECT_EQ(AppDriver::readFile(opened), "http://127.0.0.1:17300/otc/index.html\n");
        }
    }
}

TEST_F(MainViewTest, TradeAndWindowMenuTags) {
    launch();
    std::vector<std::string> opened;
    // Stands in for the desktop's opener and reports success, so no browser starts and no notice
    // appears.
    ui::Application::setURLOpener([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    menus().menuClick(7007);
    // Must be undone inside this test, because the opener refers to the local list of addresses.
    ui::Application::setURLOpener(nullptr);
    EXPECT_EQ(opened, Calls{"http://127.0.0.1:17300/otc/index.html"});

    // Not logged in: 7104 does nothing, 7005 and 7100 open the login window.
    menus().menuClick(7104);
    EXPECT_FALSE(driver.app().inLoginModalSession());
    menus().menuClick(7005);
    EXPECT_TRUE(driver.app().inLoginModalSession());
    // Closes the window that 7005 opened; otherwise the check after 7100 would pass on the old
    // window.
    driver.app().loginWin()->closeWindow();
    AppDriver::settle();
    menus().menuClick(7100);
    EXPECT_TRUE(driver.app().inLoginModalSession());
    driver.app().loginWin()->closeWindow();
    AppDriver::settle();

    logIn();
    view().dealTradeViewShow();
    // With a login 7104 shows the hidden panel, and 7005, which opened the login window before,
    // now hides it again. What a tag does thus depends on the login state.
    menus().menuClick(7104);
    EXPECT_TRUE(view().tradeShowFlag());
    menus().menuClick(7005);
    EXPECT_FALSE(view().tradeShowFlag());
    menus().menuClick(7103);
    EXPECT_TRUE(driver.hub().clientinfos()->m_blocking());
    menus().menuClick(7105);
    EXPECT_TRUE(driver.app().myWindowsController()->getFullScreenFlag());
    menus().menuClick(7105);
    EXPECT_FALSE(driver.app().myWindowsController()->getFullScreenFlag());
    // Switching user logs out and opens the login window.
    menus().menuClick(7102);
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    EXPECT_TRUE(driver.app().inLoginModalSession());
    // Switching the user is not leaving the program, so the exit must stay unmarked.
    EXPECT_FALSE(driver.hub().exitMarked());
}

TEST_F(MainViewTest, LeavingTradingFromTheMenuAsksFirst) {
    launch();
    logIn();
    view().dealTradeViewShow();
    // The answer is queued before the click, because the question is asked and answered inside
    // menuClick().
    driver.alerts().answerNext(ui::AlertAlternate);
    menus().menuClick(7101);
    ASSERT_EQ(driver.alerts().shown().size(), 1u);
    const ui::Alert& question = driver.alerts().shown().front();
    EXPECT_EQ(question.title, "提示");
    EXPECT_EQ(question.message, "你确定要退出交易系统吗？");
    EXPECT_EQ(question.buttons, (Calls{"确定", "取消"}));
    // After the second button, 取消, nothing may have changed: the login stands and the panel is
    // still there.
    EXPECT_TRUE(driver.hub().tradeLoginFlag());
    EXPECT_NE(view().tradeView(), nullptr);

    driver.alerts().answerNext(ui::AlertDefault);
    menus().menuClick(7101);
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    EXPECT_EQ(view().tradeView(), nullptr);
    EXPECT_FALSE(driver.hub().exitMarked());
    EXPECT_NE(driver.hub().clientinfos(), nullptr);
}

// The quote list's domain and column as marks in the shared menus.
TEST_F(MainViewTest, SortMarksFollowTheQuoteList) {
    struct Case {
        std::int32_t domain, column;
        int domainMark, sortMark;
    };
    // Domains 0 to 14 match the item's position in the menu; columns do not, for instance column
    // 14 marks position 1 and column 17 position 9. The rows build on each other: the unknown pair
    // 50, 99 must leave the marks of the row before it, -1 and 2.
    const Case cases[] = {
        {0, 0, 0, 0},    {3, 14, 3, 1},   {14, 17, 14, 9},
        {7, 36, 7, 4},   {100, 6, -1, 2},  // the self-selected list has no domain item
        {50, 99, -1, 2},                   // unknown values keep the marks
        {9, 0, 9, 0},
    };
    launch();
    // Gives the position of the marked item, or -1 without one, and fails if a second mark turns
    // up, as it would when an old mark is not cleared.
    const auto marked = [](ui::Menu& menu) {
        int mark = -1;
        for (int i = 0; i < menu.numberOfItems(); ++i) {
            if (menu.itemAt(i).state()) {
                EXPECT_EQ(mark, -1) << "two marks";
                mark = i;
            }
        }
        return mark;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.domain << " " << c.column);
        view().getHQProcess("", 1, 6004, c.domain, c.column);
        // The marks are set from what the grid reports in this call, so it has to come after the
        // grid got its new domain and column.
        view().getTheGridType();
        EXPECT_EQ(marked(*menus().coltMenu()), c.domainMark);
        EXPECT_EQ(marked(*menus().sortMenu()), c.sortMark);
    }
}

}  // namespace
