// The main view with the application's own pages against the simulated broker: the keys and the
// wizard open the real quote pages with the market's data, and after a login with the demo account
// the real trade panel docks, routes the trade functions, resizes, locks (refusing every route and
// the quick-order window), runs the quick-order window and logs out.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <map>
#include <set>

#include "app/EUKey.h"
#include "app/EUMainView.h"
#include "app/FuncMenus.h"
#include "app/MyWindowController.h"
#include "platform/ui/Controls.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/MainViewChecks.h"
#include "tests/support/RunMainLoop.h"
#include "views/quote/EUF10.h"
#include "views/quote/EUGrid.h"
#include "views/quote/EUZst.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeWTView.h"
#include "views/trade/FastTradeWTWindowController.h"

namespace {

using Texts = std::vector<std::string>;

constexpr double kW = 1024;
constexpr double kH = 680;

class MainViewLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch();
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(float(kW), float(kH));
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    EUF10& f10() { return dynamic_cast<EUF10&>(view().euF10()->view()); }
    EUGrid& grid() { return dynamic_cast<EUGrid&>(view().euGrid()->view()); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }
    FastTradeWTWindowController* quickOrder() { return driver.app().fastWTWindowsController(); }

    void logIn() { ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456")); }
    void key(int keyCode, const std::string& characters) { pressKey(view(), keyCode, characters); }
    void type(const std::string& text) { typeKeys(view(), text); }
    void clickPanel(const std::string& title) { AppDriver::click(AppDriver::control(panel(), title)); }
    std::vector<QWidget*> shownPages() { return ::shownPages(view()); }
    std::vector<int> tradeRequests() {
        std::vector<int> indexes;
        for (const auto& r : driver.tradeBroker().requests()) {
            indexes.push_back(r.reqIndex);
        }
        return indexes;
    }
    std::vector<std::string> alertTexts() {
        std::vector<std::string> texts;
        for (const auto& alert : driver.alerts().shown()) {
            texts.push_back(alert.message);
        }
        return texts;
    }

    AppDriver driver;
};

// The F-keys and the wizard open the real pages, which show the simulated market's data.
TEST_F(MainViewLiveTest, KeysAndTheWizardOpenTheRealPagesWithTheMarketsData) {
    ASSERT_EQ(shownPages(), std::vector<QWidget*>{&grid()});
    struct Case {
        int keyCode;
        std::string typed;  // through the wizard instead of a key
        EUBase* page;
        std::string gpcode;  // the stock the page shows when it loads one
    };
    const Case cases[] = {
        {ui::key::F3, "", &zst(), "999999"},  {ui::key::F4, "", &zst(), "399001"},
        {ui::key::F10, "", &f10(), "399001"}, {ui::key::F6, "", &grid(), ""},
        {0, "600000", &zst(), "600000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.empty() ? std::to_string(c.keyCode) : c.typed);
        if (c.typed.empty()) {
            key(c.keyCode, "\xef\x9c\x80");
        } else {
            type(c.typed);
            ASSERT_FALSE(view().euKey().m_keyData().empty());
            key(ui::key::Return, "\r");
            EXPECT_FALSE(view().keyShowFlag());
        }
        EXPECT_EQ(shownPages(), std::vector<QWidget*>{c.page});
        EXPECT_EQ(c.page->frame(), (ui::Rect{0, 20, kW, kH - 20}));
        if (c.page == &zst()) {
            ASSERT_TRUE(runMainLoopUntil([&] { return zst().currInfo().gpcode == c.gpcode; }, 120));
            EXPECT_FALSE(zst().currInfo().gpname.empty());
            // The page, made on first use, asks for as many ticks as its list shows, and shows them.
            EXPECT_GT(zst().tick().showNum(), 1);
            EXPECT_TRUE(runMainLoopUntil([&] { return !zst().tick().m_tickData().empty(); }, 120));
            EXPECT_EQ(view().getHQCurrFunc(), EUMainView::kStockPage);
        } else if (c.page == &f10()) {
            ASSERT_TRUE(runMainLoopUntil([&] { return !f10().titleValue().empty(); }, 120));
            EXPECT_EQ(f10().gpcode(), c.gpcode);
        } else {
            EXPECT_EQ(grid().gridInfo().grid_domain, 100);
        }
    }
    // F5 toggles the chart of the stock page shown.
    ASSERT_EQ(zst().showFlag(), 1);
    key(ui::key::F5, "\xef\x9c\x84");
    EXPECT_EQ(zst().showFlag(), 2);
    key(ui::key::F5, "\xef\x9c\x84");
    EXPECT_EQ(zst().showFlag(), 1);
}

// The window title names the page on show: the hidden quote list, laid out anew for full screen,
// keeps its market's title to itself, and a stock page shown again without a reload names its
// stock again.
TEST_F(MainViewLiveTest, TheWindowTitleNamesThePageOnShow) {
    ui::Window& window = *driver.app().window();
    auto showStock = [&](const std::string& code, std::int32_t market, std::int32_t load) {
        view().getHQProcess(code, market, EUMainView::kStockPage, 1, load);
        ASSERT_TRUE(runMainLoopUntil([&] { return zst().currInfo().gpcode == code; }, 120));
        AppDriver::settle();
    };
    // An index page, as F3 opens it.
    showStock("999999", 1, -1);
    const std::string index = "鹭桥证券网上交易 " + zst().currInfo().gpname;
    ASSERT_NE(index, "鹭桥证券网上交易 ");
    EXPECT_EQ(window.title(), index);
    for (const char* step : {"full screen", "back"}) {
        SCOPED_TRACE(step);
        key(ui::key::F7, "\xef\x9c\x80");
        AppDriver::settle();
        EXPECT_EQ(window.title(), index);
    }

    showStock("600000", 1, -1);
    const std::string stock = "鹭桥证券网上交易 " + zst().currInfo().gpname;
    key(ui::key::F6, "\xef\x9c\x80");
    AppDriver::settle();
    EXPECT_EQ(window.title(), "鹭桥证券网上交易 自选股");
    // The page still shows 600000: no reload, and still its title.
    view().getHQProcess("600000", 1, EUMainView::kStockPage, -1, 1);
    AppDriver::settle();
    EXPECT_EQ(window.title(), stock);
}

// Every index of the 大盘走势 menu opens a page with that index's own figures, and the window names it.
TEST_F(MainViewLiveTest, EveryIndexOfTheMenuOpensItsOwnPage) {
    ui::Window& window = *driver.app().window();
    auto titleRequests = [&] {
        std::size_t n = 0;
        for (const auto& r : driver.quoteBroker().requests()) {
            n += r.command == 4630;
        }
        return n;
    };
    const std::pair<int, const char*> indexes[] = {
        {7040, "399300"}, {7034, "399004"}, {7030, "000010"}, {7031, "999999"},
        {7032, "999998"}, {7033, "999997"}, {7035, "399001"}, {7036, "399002"},
        {7037, "399003"}, {7038, "399006"}, {7039, "399005"},
    };
    for (const auto& [tag, code] : indexes) {
        SCOPED_TRACE(code);
        const std::size_t before = titleRequests();
        // The page asks for the information titles once it has taken the load's reply.
        driver.app().funcMenus()->menuClick(tag);
        ASSERT_TRUE(AppDriver::waitUntil([&] { return titleRequests() > before; }));
        AppDriver::settle();
        const SinHqInfo& shown = zst().currInfo();
        EXPECT_EQ(shown.gpcode, code);
        EXPECT_EQ(shown.zsflag, 1);
        EXPECT_GT(shown.nowP, 0);
        EXPECT_GT(shown.amount, 0);
        EXPECT_TRUE(zst().hq().showFlag());
        EXPECT_TRUE(zst().noDataLabel().isHidden());
        EXPECT_FALSE(shown.gpname.empty());
        EXPECT_EQ(window.title(), "鹭桥证券网上交易 " + shown.gpname);
    }
}

TEST_F(MainViewLiveTest, TheTradePanelDocksAfterTheLoginAndItsButtonsSizeIt) {
    EXPECT_EQ(view().tradeView(), nullptr);
    logIn();
    ASSERT_NE(view().tradeView(), nullptr);
    // Signed up for trade replies, with the main view and the application behind it.
    EXPECT_GT(panel().tradeindex(), 0);
    EXPECT_EQ(panel().tradeDelegate(), &view());
    EXPECT_EQ(panel().operProcessDelegate(), &view());
    EXPECT_EQ(panel().funcList().operProcessDelegate(), &view());
    EXPECT_EQ(panel().bodyView().operProcessDelegate(), &view());
    EXPECT_EQ(panel().m_lockscreen().tradeDelegate, &view());
    EXPECT_EQ(panel().reconObject().systemDelegate, &view());
    EXPECT_EQ(panel().reconObject().showDelegate, &driver.app());
    // The main window draws with the panel in it.
    EXPECT_FALSE(driver.app().window()->grab().isNull());
    // The login opens the positions.
    EXPECT_EQ(view().getTradeCurrFunc(), 6102);
    EXPECT_EQ(panel().titleText().stringValue(), "资金股份");

    const auto expect = [&](PanelLayout layout) { expectPanelLayout(view(), grid(), layout, kW, kH); };
    {
        SCOPED_TRACE("docked");
        expect(PanelLayout::Docked);
    }
    {
        SCOPED_TRACE("放大");
        clickPanel("放大");
        expect(PanelLayout::Enlarged);
        // The body follows the panel's height.
        EXPECT_EQ(panel().bodyView().frame().height, kH - 20 - 40 - 2);
    }
    {
        SCOPED_TRACE("缩小");
        clickPanel("缩小");
        expect(PanelLayout::Docked);
    }
    {
        SCOPED_TRACE("隐藏");
        clickPanel("隐藏");
        EXPECT_FALSE(view().tradeShowFlag());
        expect(PanelLayout::Plain);
    }
    {
        SCOPED_TRACE("F2");
        key(ui::key::F2, "\xef\x9c\x85");
        expect(PanelLayout::Docked);
    }
}

// Every trade function reaches the panel's tree, title and body; a bank function fetches the bank
// links first.
TEST_F(MainViewLiveTest, TradeFunctionsRouteToThePanel) {
    logIn();
    struct Case {
        std::int32_t typeID, pareOne;
        std::int32_t currFunc;
        const char* title;
    };
    const Case cases[] = {
        {6101, 0, 6101, "买入"},      {6101, 1, 6101, "卖出"},      {6102, 11, 6102, "当日成交"},
        {6104, 7, 6104, "撤单"},      {6107, -1, 6107, "修改密码"}, {6102, 60, 6102, "资金流水"},
        {6105, -1, 6102, "资金流水"},  // a refresh keeps the function
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typeID << " " << c.pareOne);
        view().getTradeProcess("", -1, c.typeID, c.pareOne, -1, "");
        EXPECT_EQ(view().getTradeCurrFunc(), c.currFunc);
        EXPECT_EQ(panel().titleText().stringValue(), c.title);
    }
    // The wizard's trade commands are trade functions too.
    type("22");
    key(ui::key::Return, "\r");
    EXPECT_EQ(view().getTradeCurrFunc(), 6104);
    EXPECT_EQ(panel().titleText().stringValue(), "撤单");
    EXPECT_TRUE(alertTexts().empty());
    // The strip asks through the main view as well.
    clickPanel("持仓");
    EXPECT_EQ(view().getTradeCurrFunc(), 6102);
    EXPECT_EQ(panel().titleText().stringValue(), "资金股份");

    const std::size_t before = driver.tradeBroker().requests().size();
    view().getTradeProcess("", -1, 6103, 14, -1, "");
    ASSERT_TRUE(panel().bodyView().bankLinksInFlight());
    ASSERT_TRUE(runMainLoopUntil([&] { return panel().bodyView().waitingTradeRequests() == 0; }, 120));
    // The page opens from the run loop once the links are in.
    driver.clock().advance(0);
    AppDriver::settle();
    EXPECT_FALSE(panel().bodyView().bankLinksInFlight());
    ASSERT_GT(driver.tradeBroker().requests().size(), before);
    EXPECT_EQ(tradeRequests()[before], 3);
    EXPECT_EQ(view().getTradeCurrFunc(), 6103);
    EXPECT_EQ(panel().titleText().stringValue(), "银证转账");

    // The order form for the stock on show; an index is refused.
    view().getHQProcess("600000", 1, EUMainView::kStockPage, 1, -1);
    view().getTradeProcess("", -1, 6106, 1, -1, "");
    EXPECT_EQ(view().getTradeCurrFunc(), 6101);
    EXPECT_EQ(panel().titleText().stringValue(), "卖出");
    view().getHQProcess("999999", 1, EUMainView::kStockPage, 1, -1);
    view().getTradeProcess("", -1, 6106, 0, -1, "");
    EXPECT_EQ(alertTexts(), Texts{EUMainView::kRefusedText});
}

// A code typed into the order form opens its stock's minute chart. With the K-line shown, the
// minute chart behind it still holds the stock it showed before: the typed stock's chart follows its
// reply at once (no refresh is due on the app clock), the other stock's never stands under the typed
// stock's title, and an order sent through its confirmation leaves the chart alone. The K-line's own
// stock typed keeps its K-line.
TEST_F(MainViewLiveTest, ACodeTypedInTheOrderFormShowsThatStocksMinuteChart) {
    logIn();
    struct Case {
        std::string minute;  // the stock of the minute chart before the K-line
        std::string kline;   // the stock opened with the wizard on the K-line
        std::string typed;   // the code typed into the order form
        std::int32_t chart;  // the chart then shown
    };
    const Case cases[] = {
        {"600000", "600001", "600004", 1},
        {"600001", "600000", "600004", 1},
        {"600000", "600001", "600000", 1},
        {"600000", "600001", "600001", 2},
    };
    std::map<std::string, std::string> names;
    // The names the minute chart draws.
    const auto drawnNames = [&] {
        std::set<std::string> drawn;
        for (const std::string& line : ui::recordDrawing(zst().zst())) {
            for (const auto& [code, name] : names) {
                if (line.rfind("drawText \"" + name + "\"", 0) == 0) {
                    drawn.insert(code);
                }
            }
        }
        return drawn;
    };
    const auto minuteChartOf = [&](const std::string& code) {
        // A load empties the chart's minutes until its reply.
        return runMainLoopUntil(
            [&] { return zst().zst().currInfo().gpcode == code && !zst().zst().m_MinuteData().empty(); }, 60);
    };
    const auto chartOf = [&](const Case& c) {
        if (c.chart == 1) {
            return minuteChartOf(c.typed);
        }
        return runMainLoopUntil([&] { return zst().fxt().model().showsBars(); }, 60);
    };
    for (const char* code : {"600000", "600001", "600004"}) {
        view().getHQProcess(code, 1, EUMainView::kStockPage, 1, -1);
        ASSERT_TRUE(minuteChartOf(code));
        names[code] = zst().zst().currInfo().gpname;
        ASSERT_FALSE(names[code].empty());
    }
    ASSERT_EQ((std::set<std::string>{names["600000"], names["600001"], names["600004"]}).size(), 3u);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.minute + " " + c.kline + " " + c.typed);
        view().getHQProcess(c.minute, 1, EUMainView::kStockPage, 1, -1);
        ASSERT_TRUE(minuteChartOf(c.minute));
        key(ui::key::F5, "\xef\x9c\x84");
        ASSERT_EQ(zst().showFlag(), 2);
        type(c.kline);
        key(ui::key::Return, "\r");
        ASSERT_TRUE(runMainLoopUntil([&] { return zst().currInfo().gpcode == c.kline; }, 60));
        ASSERT_EQ(zst().showFlag(), 2);
        AppDriver::settle();

        view().getTradeProcess("", -1, 6101, 0, -1, "");
        auto* form = dynamic_cast<ETradeWTView*>(panel().bodyView().wtView());
        ASSERT_NE(form, nullptr);
        form->cleanscreen();
        AppDriver::type(&form->gpcodeText(), c.typed);
        EXPECT_EQ(zst().showFlag(), c.chart);
        EXPECT_EQ(zst().gpcode(), c.typed);
        // Until the reply the chart is blank.
        for (const std::string& drawn : c.chart == 1 ? drawnNames() : std::set<std::string>{}) {
            EXPECT_EQ(drawn, c.typed);
        }
        ASSERT_TRUE(chartOf(c));
        AppDriver::settle();
        if (c.chart == 1) {
            EXPECT_EQ(drawnNames(), std::set<std::string>{c.typed});
        }
        EXPECT_EQ(driver.app().window()->title(), "鹭桥证券网上交易 " + names[c.typed]);

        // The order through its confirmation.
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return !form->maxbuysellLabel().stringValue().empty();
            },
            60));
        form->gpnumText().setStringValue("100");
        driver.alerts().clear();
        form->doneButton().performClick();
        ASSERT_FALSE(driver.alerts().shown().empty());
        EXPECT_EQ(driver.alerts().shown().front().title, "交易确认");
        // Until the order's result is told.
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                driver.clock().advance(0);
                return driver.alerts().shown().size() == 2;
            },
            60));
        AppDriver::settle();
        EXPECT_EQ(zst().showFlag(), c.chart);
        EXPECT_EQ(zst().gpcode(), c.typed);
        if (c.chart == 1) {
            EXPECT_EQ(zst().zst().currInfo().gpcode, c.typed);
            EXPECT_EQ(drawnNames(), std::set<std::string>{c.typed});
        } else {
            EXPECT_TRUE(zst().fxt().model().showsBars());
        }
    }
}

TEST_F(MainViewLiveTest, TheQuickOrderWindowIsOneModalSessionThatEscapeCloses) {
    // Not logged in: no window.
    view().getTradeProcess("600000", 1, 6100, 0, -1, "");
    EXPECT_EQ(alertTexts(), Texts{EUMainView::kNotLoggedInText});
    EXPECT_EQ(quickOrder(), nullptr);
    driver.alerts().clear();

    logIn();
    view().getTradeProcess("600000", 1, 6100, 1, -1, "12.50");
    ASSERT_NE(quickOrder(), nullptr);
    ui::Window& window = quickOrder()->window();
    EXPECT_EQ(window.title(), FastTradeWTWindowController::kSellTitle);
    EXPECT_TRUE(window.inModalSession());
    EXPECT_TRUE(view().fastWTShowFlag());
    EXPECT_EQ(quickOrder()->showDelegate, &driver.app());
    // Again while it is up: retitled, the same window and session.
    FastTradeWTWindowController* first = quickOrder();
    view().getTradeProcess("600000", 1, 6100, 2, -1, "");
    EXPECT_EQ(quickOrder(), first);
    EXPECT_EQ(window.title(), FastTradeWTWindowController::kBuyTitle);
    EXPECT_TRUE(window.inModalSession());

    // Esc in the window closes it and clears the main view's flag.
    AppDriver::pressKey(window.contentView(), ui::key::Escape);
    EXPECT_FALSE(window.inModalSession());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(view().fastWTShowFlag());

    // The close box ends the session and leaves the flag, so that the main view's next Esc closes it.
    view().getTradeProcess("600000", 1, 6100, 0, -1, "");
    EXPECT_TRUE(window.inModalSession());
    window.closeWindow();
    AppDriver::settle();
    EXPECT_FALSE(window.inModalSession());
    EXPECT_TRUE(view().fastWTShowFlag());
    key(ui::key::Escape, "\x1b");
    EXPECT_FALSE(view().fastWTShowFlag());
    EXPECT_TRUE(alertTexts().empty());
}

TEST_F(MainViewLiveTest, ALockedPanelRefusesEveryRouteAndClosesTheQuickOrder) {
    logIn();
    view().getTradeProcess("600000", 1, 6100, 0, -1, "");
    ASSERT_NE(quickOrder(), nullptr);
    ASSERT_TRUE(quickOrder()->window().inModalSession());
    view().getTradeProcess("", -1, 6104, 7, -1, "");
    clickPanel("锁定");
    EXPECT_TRUE(driver.hub().clientinfos()->m_blocking());
    EXPECT_TRUE(panel().lockShown());
    // Locking closes the quick-order window.
    EXPECT_FALSE(quickOrder()->window().inModalSession());
    EXPECT_FALSE(view().fastWTShowFlag());

    // The panel hidden, then every route: the panel comes back with its lock view, nothing opens.
    clickPanel("隐藏");
    ASSERT_FALSE(view().tradeShowFlag());
    const auto refused = [&](const char* route, const std::function<void()>& run) {
        SCOPED_TRACE(route);
        view().setTradeShowFlag(false);
        view().dealTradeViewShow();
        run();
        EXPECT_EQ(view().getTradeCurrFunc(), 6104);
        EXPECT_TRUE(panel().lockShown());
        EXPECT_EQ(panel().superview(), &view());
        EXPECT_FALSE(quickOrder()->window().inModalSession());
    };
    refused("order form", [&] { view().getTradeProcess("600000", 1, 6101, 0, -1, ""); });
    refused("quick order", [&] { view().getTradeProcess("600000", 1, 6100, 0, -1, ""); });
    refused("current stock", [&] { view().getTradeProcess("", -1, 6106, 0, -1, ""); });
    refused("refresh", [&] { view().getTradeProcess("", -1, 6105, -1, -1, ""); });
    refused("wizard", [&] {
        type("22");
        key(ui::key::Return, "\r");
    });
    refused("strip", [&] { panel().buttonClick(1); });
    EXPECT_TRUE(alertTexts().empty());
    // The window refuses even when asked directly.
    driver.app().showFastWT("600000", 0, "");
    EXPECT_FALSE(quickOrder()->window().inModalSession());

    // The trade password unlocks, and the routes work again.
    AppDriver::type(&panel().m_lockscreen().passwordText(), "123456");
    AppDriver::click(&panel().m_lockscreen().doneButton());
    EXPECT_FALSE(driver.hub().clientinfos()->m_blocking());
    EXPECT_FALSE(panel().lockShown());
    view().getTradeProcess("600000", 1, 6101, 0, -1, "");
    EXPECT_EQ(view().getTradeCurrFunc(), 6101);
    view().getTradeProcess("600000", 1, 6100, 0, -1, "");
    EXPECT_TRUE(quickOrder()->window().inModalSession());
}

// While the panel is locked the lock screen keeps the keyboard: Tab goes round its own controls
// only, never onto the panel's buttons behind it, and whenever the panel comes back into sight
// (取消, then F2) the password field has the focus, so that what is typed unlocks.
TEST_F(MainViewLiveTest, TheLockScreenKeepsTheFocusToItself) {
    logIn();
    ui::Window& window = *driver.app().window();
    QApplication::setActiveWindow(&window);
    LockScreen& lock = panel().m_lockscreen();
    const auto focus = [&] { return window.firstResponder(); };
    const auto inLockScreen = [&](QWidget* widget) { return widget != nullptr && lock.isAncestorOf(widget); };
    clickPanel("锁定");
    ASSERT_TRUE(panel().lockShown());
    EXPECT_EQ(focus(), &lock.passwordText());
    struct Round {
        const char* what;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Round& round : {Round{"Tab", Qt::NoModifier}, Round{"Shift+Tab", Qt::ShiftModifier}}) {
        SCOPED_TRACE(round.what);
        std::set<QWidget*> visited;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(focus(), Qt::Key_Tab, round.modifiers);
            AppDriver::settle();
            ASSERT_TRUE(inLockScreen(focus()))
                << "step " << i << ": " << (focus() ? focus()->metaObject()->className() : "none");
            visited.insert(focus());
        }
        // Round its controls, the password field among them.
        EXPECT_GT(visited.size(), 1u);
        EXPECT_TRUE(visited.count(&lock.passwordText()));
    }

    // From the quote list too, Tab never lands on the panel's controls behind the overlay.
    ASSERT_TRUE(window.makeFirstResponder(&grid()));
    for (int i = 0; i < 40 && focus() != nullptr; ++i) {
        QTest::keyClick(focus(), Qt::Key_Tab);
        QWidget* now = focus();
        ASSERT_TRUE(now == nullptr || !panel().isAncestorOf(now) || inLockScreen(now))
            << "step " << i << ": " << now->metaObject()->className();
    }

    AppDriver::click(&lock.cancelButton());
    ASSERT_FALSE(view().tradeShowFlag());
    AppDriver::pressKey(focus() ? focus() : &view(), ui::key::F2);
    ASSERT_TRUE(view().tradeShowFlag());
    ASSERT_TRUE(panel().lockShown());
    EXPECT_EQ(focus(), &lock.passwordText());
    // Typed where the focus is, without placing it first.
    QTest::keyClicks(focus(), "123456");
    AppDriver::pressKey(focus(), ui::key::Return);
    EXPECT_FALSE(driver.hub().clientinfos()->m_blocking());
    EXPECT_FALSE(panel().lockShown());
}

TEST_F(MainViewLiveTest, ThePanelsExitLogsOutAndClosingTheMainWindowLogsOutThenQuits) {
    logIn();
    driver.alerts().answerNext(ui::AlertDefault);
    clickPanel("退出");
    EXPECT_EQ(alertTexts(), Texts{ETradeMainView::kExitQuestion});
    driver.clock().advance(0);
    AppDriver::settle();
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    EXPECT_EQ(view().tradeView(), nullptr);
    EXPECT_FALSE(driver.hub().exitMarked());
    EXPECT_EQ(grid().frame(), (ui::Rect{0, 20, kW, kH - 20}));
    ASSERT_EQ(driver.app().funcMenus()->tradeMenu()->numberOfItems(), 1);
    EXPECT_EQ(driver.app().funcMenus()->tradeMenu()->itemAt(0).tag(), 7100);

    // A second login builds a fresh panel; closing the main window logs out and quits.
    logIn();
    ASSERT_NE(view().tradeView(), nullptr);
    driver.app().window()->closeWindow();
    AppDriver::settle();
    EXPECT_EQ(driver.quits(), 1);
    EXPECT_FALSE(driver.hub().tradeLoginFlag());
    EXPECT_TRUE(driver.hub().exitMarked());
}

}  // namespace
