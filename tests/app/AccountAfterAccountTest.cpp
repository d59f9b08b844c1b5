// Two accounts of different kinds in a row at one window: the margin account 990001 leaves one of
// its own pages on show, the session ends in one of the ways the user has, and the stock account
// 880012 logs in. The new session opens its own 资金股份 with the positions' own columns and its own
// money, and nothing of the margin account's pages goes out for it; the broker's record of requests
// is the judge.

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/FuncMenus.h"
#include "app/MyWindowController.h"
#include "app/ruvMacAppDelegate.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menu.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/TradeTree.h"
#include "tests/support/RunMainLoop.h"
#include "views/quote/DataHqComponent.h"
#include "views/quote/EUZst.h"
#include "views/trade/ETradeFuncBarView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeUserInfoView.h"
#include "views/trade/ETradeWTCancelView.h"
#include "views/trade/ETradeWTView.h"
#include "views/trade/FastTradeWTWindowController.h"
#include "views/trade/LockScreen.h"

namespace {

using simbroker::TradeRequestRecord;

// The functions of the margin account's own pages (queries, orders, transfers, repayments).
const std::set<std::string> kCreditFunctions = {"3200", "3202", "3204", "3206", "3208", "3210", "3212",
                                                "3216", "3220", "3232", "3240", "3274", "3276", "3278"};

std::string functionOf(const TradeRequestRecord& r) {
    for (const auto& [key, value] : r.fields) {
        if (key == "FuncID" || key == "FUNCID") {
            return value;
        }
    }
    return {};
}

// The figure after `name` on a funds line, up to the two blanks that end it.
std::string figure(const std::string& line, const std::string& name) {
    const std::size_t start = line.find(name);
    if (start == std::string::npos) {
        return "(none)";
    }
    const std::size_t from = start + name.size();
    return line.substr(from, line.find("  ", from) - from);
}

class AccountAfterAccount : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch();
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(1024.0f, 680.0f);
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }
    ETradeBodyView& body() { return panel().bodyView(); }
    ETradeUserInfoView& grid() { return dynamic_cast<ETradeUserInfoView&>(*body().userInfo()); }
    ETradeWTCancelView& cancelPage() { return dynamic_cast<ETradeWTCancelView&>(*body().wtCancel()); }
    ETradeWTView& form() { return dynamic_cast<ETradeWTView&>(*body().wtView()); }
    std::vector<std::string> headers() { return columnTitles(grid().tableView()); }
    std::string moneyLine() { return grid().barView().rmbInfoLabel().stringValue(); }

    void logIn(const std::string& account, const std::string& password) {
        ASSERT_TRUE(logInFromMainWindow(driver, account, password)) << account;
        settleTrade();
    }
    // Runs the pages' zero-delay steps and the replies on their way.
    void settleTrade() { ASSERT_TRUE(settleTradePages(driver, panel())); }
    // The user's click on a row of the tree; a group shut is opened first.
    void clickNode(const std::string& group, const std::string& name) {
        if (!name.empty()) {
            for (const auto& top : panel().funcList().rootNode().children) {
                if (top->name == group && !panel().funcList().funcList().isItemExpanded(top.get())) {
                    ASSERT_TRUE(clickTradeNode(panel(), group, ""));
                    driver.clock().advance(0);
                    AppDriver::settle();
                }
            }
        }
        ASSERT_TRUE(clickTradeNode(panel(), group, name)) << group << " " << name;
        driver.clock().advance(0);
        AppDriver::settle();
    }
    void menu(int tag) {
        ui::MenuItem* item = driver.app().funcMenus()->tradeMenu()->itemWithTag(tag);
        ASSERT_NE(item, nullptr) << tag;
        item->trigger();
        driver.clock().advance(0);
        AppDriver::settle();
    }

    // The ways a session ends at the window.
    struct Ending {
        const char* name;
        std::function<void()> run;
    };
    const Ending leaveTrading{"交易 → 退出交易, then F2", [this] {
                                  driver.alerts().answerNext(ui::AlertDefault);
                                  menu(7101);
                                  QWidget* focus = driver.app().window()->focusWidget();
                                  AppDriver::pressKey(focus != nullptr ? focus : &view(), ui::key::F2);
                                  AppDriver::settle();
                              }};
    const Ending switchUser{"交易 → 切换用户", [this] { menu(7102); }};
    const Ending lockThenLeave{"锁定, then 退出 on the lock screen", [this] {
                                   AppDriver::click(panel().lockButton);
                                   ASSERT_TRUE(panel().lockShown());
                                   driver.alerts().answerNext(ui::AlertDefault);
                                   AppDriver::click(&panel().m_lockscreen().closeButton());
                                   for (int i = 0; i < 4; ++i) {
                                       driver.clock().advance(0);
                                       AppDriver::settle();
                                   }
                               }};

    AppDriver driver;
};

// Each row: a page of the margin account on show, the session ended, 880012 logged in. Its panel
// shows 资金股份 with the positions' columns over its positions and its own money, as 持仓 then shows
// them; 刷新 keeps them; no function of the margin account's pages reached the broker meanwhile.
TEST_F(AccountAfterAccount, ANewSessionOpensItsOwnPositionsWhateverTheLastAccountLeftOnShow) {
    struct Case {
        const char* page;
        std::function<void()> open;
        const Ending& ending;
    };
    const auto node = [this](const char* group, const char* name) {
        return [this, group, name] { clickNode(group, name); };
    };
    const Case cases[] = {
        {"融券卖出", [this] { AppDriver::click(panel().RZsellButton); }, leaveTrading},
        {"融资买入 with a code typed",
         [this] {
             AppDriver::click(panel().RZbuyButton);
             settleTrade();
             QTest::keyClicks(&form().gpcodeText(), "600000");
             // Looked up: the margin maximum has come.
             ASSERT_TRUE(runMainLoopUntil(
                 [&] {
                     driver.clock().advance(0);
                     return !form().maxbuysellLabel().stringValue().empty();
                 },
                 120));
         },
         switchUser},
        {"担保品划转", node("担保品划转", ""), lockThenLeave},
        {"信用上限查询", node("查询", "    信用上限查询"), leaveTrading},
        {"信用资产查询", node("查询", "    信用资产查询"), switchUser},
        {"信用融资合约查询", node("查询", "    信用融资合约查询"), lockThenLeave},
        {"信用融券合约查询", node("查询", "    信用融券合约查询"), leaveTrading},
        {"信用负债查询 (switch)", node("查询", "    信用负债查询"), switchUser},
        {"信用负债查询 (lock)", node("查询", "    信用负债查询"), lockThenLeave},
        {"标的证券查询", node("查询", "    标的证券查询"), lockThenLeave},
        {"担保品证券查询", node("查询", "    担保品证券查询"), leaveTrading},
        {"担保品划转撤单", node("查询", "担保品划转撤单"), switchUser},
        {"现金还款", node("现金还款", ""), leaveTrading},
        {"现金还款 (lock)", node("现金还款", ""), lockThenLeave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + ", " + c.ending.name);
        logIn("990001", "654321");
        ASSERT_TRUE(panel().creditAccount());
        c.open();
        settleTrade();
        c.ending.run();
        ASSERT_FALSE(driver.hub().tradeLoginFlag());
        ASSERT_EQ(view().tradeView(), nullptr);

        const std::size_t from = driver.tradeBroker().requests().size();
        logIn("880012", "123456");
        ASSERT_FALSE(panel().creditAccount());
        EXPECT_EQ(panel().titleText().stringValue(), "资金股份");
        EXPECT_EQ(grid().tag(), 6);
        const std::vector<std::string> opened = headers();
        const std::size_t rows = grid().rowCount();
        const std::string line = moneyLine();
        EXPECT_NE(figure(line, "资产:"), "--") << line;
        EXPECT_NE(figure(line, "余额:"), "--") << line;

        // 刷新 asks again and shows the same columns over the rows it brings.
        AppDriver::click(panel().refreshButton);
        driver.clock().advance(ETradeMainView::kRefreshDelaySeconds);
        settleTrade();
        const std::vector<std::string> refreshed = headers();
        // 持仓 shows the positions as the account's own page.
        AppDriver::click(panel().chicangButton);
        settleTrade();
        const std::vector<std::string> positions = headers();
        ASSERT_GT(grid().rowCount(), 0u);
        ASSERT_NE(std::find(positions.begin(), positions.end(), "证券代码"), positions.end());
        EXPECT_EQ(opened, positions);
        EXPECT_EQ(refreshed, positions);
        EXPECT_EQ(rows, grid().rowCount());

        const auto all = driver.tradeBroker().requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            EXPECT_EQ(kCreditFunctions.count(functionOf(all[i])), 0u)
                << "function " << functionOf(all[i]) << " went out for 880012";
        }
        // The next row starts logged out.
        driver.alerts().answerNext(ui::AlertDefault);
        menu(7101);
        ASSERT_FALSE(driver.hub().tradeLoginFlag());
    }
}

// The quote panel's quick-trade menu (闪电买入 and the others) goes with the account logged in at
// the right click, not with the one logged in when the stock page was first built: the margin
// account, which has its own order kinds, is offered none; the stock account after it is. The
// wizard's 21 and 23 give the same answer: the quick-order window for the stock account, a refusal
// for the margin account.
TEST_F(AccountAfterAccount, TheQuotePanelAndTheWizardOfferQuickTradeToTheAccountLoggedInNow) {
    const auto panelOffers = [this] {
        return dynamic_cast<EUZst&>(view().euZst()->view()).hq().offersQuickTrade();
    };
    const auto typeInWizard = [this](const std::string& text) {
        for (const char c : text) {
            ui::KeyEvent event;
            event.keyCode = ui::key::Digit1;
            event.characters = std::string(1, c);
            view().getKeyBoardEvent(event);
        }
        ui::KeyEvent enter;
        enter.keyCode = ui::key::Return;
        enter.characters = "\r";
        view().getKeyBoardEvent(enter);
        AppDriver::settle();
    };
    const auto wizardOpens = [&](const std::string& command, const char* title) {
        SCOPED_TRACE(command);
        driver.alerts().clear();
        typeInWizard(command);
        FastTradeWTWindowController* quick = driver.app().fastWTWindowsController();
        const bool opened = quick != nullptr && quick->window().inModalSession();
        if (opened) {
            EXPECT_EQ(quick->window().title(), title);
            EXPECT_TRUE(driver.alertTexts().empty());
            AppDriver::pressKey(quick->window().contentView(), ui::key::Escape);
            EXPECT_FALSE(quick->window().inModalSession());
        } else {
            EXPECT_EQ(driver.alertTexts(), std::vector<std::string>{EUMainView::kCreditRefusedText});
            EXPECT_FALSE(view().fastWTShowFlag());
        }
        return opened;
    };
    logIn("990001", "654321");
    view().getHQProcess("600000", 1, EUMainView::kStockPage, 1, -1);
    ASSERT_TRUE(AppDriver::waitUntil(
        [&] { return view().euZst() && dynamic_cast<EUZst&>(view().euZst()->view()).hq().showFlag(); }));
    struct Step {
        const char* account;
        const char* password;
        bool offered;
    };
    for (const Step& step :
         {Step{"990001", "654321", false}, Step{"880012", "123456", true}, Step{"990001", "654321", false}}) {
        SCOPED_TRACE(step.account);
        if (!driver.hub().tradeLoginFlag()) {
            logIn(step.account, step.password);
        }
        EXPECT_EQ(panelOffers(), step.offered);
        EXPECT_EQ(wizardOpens("21", FastTradeWTWindowController::kBuyTitle), step.offered);
        EXPECT_EQ(wizardOpens("23", FastTradeWTWindowController::kSellTitle), step.offered);
        switchUser.run();
        ASSERT_FALSE(driver.hub().tradeLoginFlag());
    }
    // Logged out, the menu is there; each item then says that trading is not logged in.
    EXPECT_TRUE(panelOffers());
}

}  // namespace
