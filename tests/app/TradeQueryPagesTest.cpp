// The trade panel's query pages at the window, against the simulated broker: the money line of
// 资金股份 when the broker's replies go missing, pages switched faster than the broker answers, and
// the names the panel gives the fund accounts and the short sale.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/NetFixtures.h"
#include "tests/app/ReplyGate.h"
#include "tests/app/TradeTree.h"
#include "tests/support/RunMainLoop.h"
#include "trade/ETradeComm.h"
#include "views/trade/ETradeBankView.h"
#include "views/trade/ETradeFuncBarView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeUserInfoView.h"
#include "views/trade/ETradeWTCancelView.h"

namespace {

using simbroker::TradeListener;
using simbroker::TradeRequestRecord;

// Request indexes: a query's first slice goes out under its code + 1004; the fund balance under 10.
constexpr int kPositions = 6 + 1004;
constexpr int kFundBalance = 10;
constexpr int kTodaysOrders = 12 + 1004;
constexpr int kTodaysFills = 11 + 1004;
constexpr int kPastFills = 58 + 1004;

// The figure after `name` on a funds line, up to the two blanks that end it.
std::string figure(const std::string& line, const std::string& name) {
    const std::size_t start = line.find(name);
    if (start == std::string::npos) {
        return "(none)";
    }
    const std::size_t from = start + name.size();
    return line.substr(from, line.find("  ", from) - from);
}

std::string money(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

class TradeQueryPagesTest : public ::testing::Test {
protected:
    // The broker's thread may wait at the gate: let it go before the broker stops.
    ~TradeQueryPagesTest() override { gate->open(); }

    void SetUp() override {
        AppDriver::Options options;
        options.transport = &transport;
        driver.launch(options);
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(1024.0f, 680.0f);
    }

    void logIn(const std::string& account, const std::string& password) {
        ASSERT_TRUE(logInFromMainWindow(driver, account, password));
        settleTrade();
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }
    ETradeBodyView& body() { return panel().bodyView(); }
    ETradeUserInfoView& grid() { return dynamic_cast<ETradeUserInfoView&>(*body().userInfo()); }
    ETradeWTCancelView& cancelPage() { return dynamic_cast<ETradeWTCancelView&>(*body().wtCancel()); }
    template <typename Page>
    static std::string count(Page& page) {
        return page.barView().pageInfoLabel().stringValue();
    }
    std::string count() { return count(grid()); }
    std::string line() { return grid().barView().rmbInfoLabel().stringValue(); }
    std::vector<std::string> headers() { return headers(grid().tableView()); }
    static std::vector<std::string> headers(myTableView2& table) { return columnTitles(table); }

    // Runs the pages' zero-delay steps and the replies on their way.
    void settleTrade() { ASSERT_TRUE(settleTradePages(driver, panel())); }
    // The user's click on the tree, and the page's zero-delay steps after it (not its replies).
    void clickNode(const std::string& group, const std::string& name) {
        ASSERT_TRUE(clickTradeNode(panel(), group, name)) << group << " " << name;
        driver.clock().advance(0);
        AppDriver::settle();
    }

    // The broker answers as its back office does, but leaves unanswered the first request that
    // `lost` picks, and holds at the gate the answers that `held` picks.
    void answer(std::function<bool(const TradeRequestRecord&)> lost, std::set<int> held = {}) {
        auto dropped = std::make_shared<std::atomic<bool>>(false);
        driver.tradeBroker().setResponder(
            [this, lost, held, dropped, gate = gate](const TradeRequestRecord& r) {
                if (held.count(r.reqIndex) != 0) {
                    gate->pass();
                }
                if (lost && lost(r) && !dropped->exchange(true)) {
                    return std::string(TradeListener::kNoReply);
                }
                return driver.backOffice().answer(r);
            });
    }
    static std::function<bool(const TradeRequestRecord&)> request(int reqIndex) {
        return [reqIndex](const TradeRequestRecord& r) { return r.reqIndex == reqIndex; };
    }
    bool seen(int reqIndex, std::size_t from = 0) {
        const auto all = driver.tradeBroker().requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i].reqIndex == reqIndex) {
                return true;
            }
        }
        return false;
    }
    // The connection gives up on the request left unanswered, just past its time-out (a connection
    // quiet for longer would be brought back first), and the page ends its query.
    void timeOutTheLostRequest(int reqIndex, std::size_t from) {
        timeOutTheLostRequest(reqIndex, from, grid());
    }
    template <typename Page>
    void timeOutTheLostRequest(int reqIndex, std::size_t from, Page& page) {
        ASSERT_TRUE(runMainLoopUntil([&] { return seen(reqIndex, from); }, 120));
        ETradeComm& comm = driver.hub().tradeComm();
        transport.shift += comm.njobtimeout.load() + 1;
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                comm.watchdogTick();
                driver.clock().advance(0);
                AppDriver::settle();
                return page.waitingTradeRequests() == 0 && page.IsCanQueryOther();
            },
            120));
        AppDriver::settle();
    }

    // Before the driver, whose connections use it.
    ShiftedTransport transport;
    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    AppDriver driver;
};

// The money line of 资金股份 holds the broker's figures: the market value beside the balance adds up
// to the assets as the broker's do; a lost fund balance leaves every currency's line in place with
// "--" for what it did not give; a lost positions page keeps its column headers and shows the
// broker's market value and assets, which the fund balance carried.
TEST_F(TradeQueryPagesTest, TheMoneyLineKeepsTheBrokersFiguresWhenAReplyGoesMissing) {
    logIn("880012", "123456");
    clickNode("查询", "资金股份");
    settleTrade();
    ASSERT_EQ(panel().titleText().stringValue(), "资金股份");
    ETradeFuncBarView& bar = grid().barView();
    ASSERT_EQ(bar.fundsLines(), 3);
    const std::string whole = line();
    const std::vector<std::string> positions = headers();
    ASSERT_FALSE(positions.empty());
    ASSERT_GT(grid().rowCount(), 0u);
    EXPECT_EQ(money(std::strtod(figure(whole, "余额:").c_str(), nullptr) +
                    std::strtod(figure(whole, "股票市值:").c_str(), nullptr)),
              figure(whole, "资产:"))
        << whole;

    // The fund balance goes missing.
    answer(request(kFundBalance));
    std::size_t from = driver.tradeBroker().requests().size();
    AppDriver::click(&bar.refreshButton());
    timeOutTheLostRequest(kFundBalance, from);
    EXPECT_EQ(bar.fundsLines(), 3);
    const struct {
        FundsLineView& label;
        const char* start;
    } lines[] = {{bar.rmbInfoLabel(), "人民币: 余额:--  可用:--  可取:--  股票市值:"},
                 {bar.myInfoLabel(), "美  元 : 余额:--  可用:--  可取:--  股票市值:"},
                 {bar.gbInfoLabel(), "港  币 : 余额:--  可用:--  可取:--  股票市值:"}};
    for (const auto& l : lines) {
        const std::string text = l.label.stringValue();
        EXPECT_TRUE(ETradeFuncBarView::placed(l.label)) << text;
        EXPECT_EQ(text.rfind(l.start, 0), 0u) << text;
        EXPECT_EQ(figure(text, "资产:"), "--") << text;
    }

    // A whole refresh again (the connection hears from the broker, as it must within a while or
    // bring the session back); then the positions page goes missing, and the fund balance that
    // follows carries the broker's figures.
    answer({});
    AppDriver::click(&bar.refreshButton());
    settleTrade();
    ASSERT_EQ(line(), whole);
    answer(request(kPositions));
    from = driver.tradeBroker().requests().size();
    AppDriver::click(&bar.refreshButton());
    timeOutTheLostRequest(kPositions, from);
    EXPECT_TRUE(seen(kFundBalance, from));
    EXPECT_EQ(grid().rowCount(), 0u);
    EXPECT_EQ(count(), ETradeFuncBarView::kFailedText);
    EXPECT_EQ(headers(), positions);
    EXPECT_EQ(figure(line(), "余额:"), figure(whole, "余额:")) << line();
    EXPECT_EQ(figure(line(), "股票市值:"), figure(whole, "股票市值:")) << line();
    EXPECT_EQ(figure(line(), "资产:"), figure(whole, "资产:")) << line();
    EXPECT_EQ(figure(line(), "盈亏:"), "--") << line();
}

// Pages chosen faster than the broker answers: each shows its own title, its own column headers and
// that it is asking until its own answer comes; the answer of a page left meanwhile fills nothing,
// and a lost answer leaves the page with its own headers, not the last page's.
TEST_F(TradeQueryPagesTest, PagesSwitchedOnASlowServerShowTheirOwnHeadersAndThatTheyAreAsking) {
    logIn("880012", "123456");
    // Both queries answered once in the session: their headers are known.
    clickNode("查询", "当日成交");
    settleTrade();
    const std::vector<std::string> fills = headers();
    clickNode("查询", "资金股份");
    settleTrade();
    const std::vector<std::string> positions = headers();
    ASSERT_FALSE(fills.empty());
    ASSERT_NE(fills, positions);

    // 当日委托's and 历史成交's answers wait; 当日成交's goes missing.
    answer(request(kTodaysFills), {kTodaysOrders, kPastFills});
    const std::size_t from = driver.tradeBroker().requests().size();
    clickNode("查询", "当日委托");
    clickNode("查询", "历史成交");
    clickNode("查询", "当日成交");
    const auto asking = [&] {
        EXPECT_EQ(panel().titleText().stringValue(), "当日成交");
        EXPECT_EQ(grid().tag(), 11);
        EXPECT_EQ(headers(), fills);
        EXPECT_EQ(count(), "正在查询......");
        EXPECT_EQ(grid().rowCount(), 0u);
        EXPECT_FALSE(grid().IsCanQueryOther());
    };
    {
        SCOPED_TRACE("before any answer");
        asking();
    }
    // The answers of the pages left come, and fill nothing.
    gate->release();
    gate->release();
    ASSERT_TRUE(runMainLoopUntil([&] { return seen(kTodaysFills, from); }, 120));
    AppDriver::settle();
    {
        SCOPED_TRACE("after the answers of the pages left");
        asking();
    }
    timeOutTheLostRequest(kTodaysFills, from);
    EXPECT_EQ(panel().titleText().stringValue(), "当日成交");
    EXPECT_EQ(headers(), fills);
    EXPECT_EQ(count(), ETradeFuncBarView::kFailedText);
    EXPECT_TRUE(grid().IsCanQueryOther());
}

// The list of the cancel page says that it is asking until its answer comes, and keeps its own headers
// when the answer is lost.
TEST_F(TradeQueryPagesTest, TheCancelListShowsThatItIsAskingAndKeepsItsHeadersWhenItsAnswerIsLost) {
    logIn("880012", "123456");
    clickNode("查询", "当日委托");
    settleTrade();
    ASSERT_EQ(panel().titleText().stringValue(), "当日委托");
    ETradeWTCancelView& page = cancelPage();
    const std::vector<std::string> orders = headers(page.tableView());
    ASSERT_FALSE(orders.empty());

    answer(request(kTodaysOrders), {kTodaysOrders});
    const std::size_t from = driver.tradeBroker().requests().size();
    AppDriver::click(&page.barView().refreshButton());
    driver.clock().advance(0);
    AppDriver::settle();
    EXPECT_EQ(count(page), "正在查询......");
    EXPECT_EQ(headers(page.tableView()), orders);
    EXPECT_FALSE(page.IsCanQueryOther());

    gate->release();
    timeOutTheLostRequest(kTodaysOrders, from, page);
    EXPECT_EQ(count(page), ETradeFuncBarView::kFailedText);
    EXPECT_EQ(headers(page.tableView()), orders);
    EXPECT_EQ(page.rowCount(), 0u);
}

// The positions page whose answer cannot be had (lost, or a framed reply of random bytes), at the
// session's start or on 刷新: where the count stands it says that its answer failed, never "共0条" for
// a list it does not know; it keeps its own column titles (their usual ones where it never answered in
// the session). The failure of the customer's 刷新 brings one alert; the page the panel opens with is
// the client's own query and fails on the page alone. 刷新 then brings the list under the same titles.
TEST_F(TradeQueryPagesTest, AFailedPositionsPageSaysSoUnderItsOwnTitlesWithOneAlert) {
    const struct {
        const char* name;
        bool atLogin;  // the session's first positions reply, else the one of a 刷新
        bool garbled;  // a reply of random bytes, else none
        std::size_t alerts;
    } rows[] = {
        {"garbled at the session's start", true, true, 0},
        {"garbled on 刷新", false, true, 1},
        {"lost at the session's start", true, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto spoiled = std::make_shared<std::atomic<bool>>(false);
        const auto spoil = [&] {
            answer(row.garbled ? std::function<bool(const TradeRequestRecord&)>{} : request(kPositions));
            if (row.garbled) {
                driver.tradeBroker().setRequestObserver(
                    [&broker = driver.tradeBroker(), spoiled](const TradeRequestRecord& r) {
                        if (r.reqIndex == kPositions && !spoiled->exchange(true)) {
                            broker.injectFault(simbroker::TradeFault::RandomBody);
                        }
                    });
            }
        };
        std::size_t from = driver.tradeBroker().requests().size();
        std::size_t alertsBefore = driver.alertTexts().size();
        if (row.atLogin) {
            spoil();
            ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
        } else {
            logIn("880012", "123456");
            from = driver.tradeBroker().requests().size();
            alertsBefore = driver.alertTexts().size();
            spoil();
            AppDriver::click(&grid().barView().refreshButton());
        }
        if (row.garbled) {
            ASSERT_TRUE(runMainLoopUntil(
                [&] {
                    driver.clock().advance(0);
                    return spoiled->load();
                },
                120));
            ASSERT_TRUE(runMainLoopUntil(
                [&] {
                    driver.clock().advance(0);
                    AppDriver::settle();
                    return !driver.hub().tradeComm().breloginflag.load() &&
                           driver.hub().tradeComm().queuedRequests() == 0 &&
                           !driver.hub().tradeComm().isRequestInFlight();
                },
                120));
            settleTrade();
        } else {
            // The session's first page asks from the run loop.
            ASSERT_TRUE(runMainLoopUntil(
                [&] {
                    driver.clock().advance(0);
                    return seen(kPositions, from);
                },
                120));
            timeOutTheLostRequest(kPositions, from);
        }
        AppDriver::settle();
        EXPECT_EQ(panel().titleText().stringValue(), "资金股份");
        EXPECT_EQ(count(), ETradeFuncBarView::kFailedText);
        EXPECT_EQ(grid().rowCount(), 0u);
        const std::vector<std::string> failed = headers();
        std::vector<std::string> alerts = driver.alertTexts();
        alerts.erase(alerts.begin(), alerts.begin() + static_cast<std::ptrdiff_t>(alertsBefore));
        EXPECT_EQ(alerts.size(), row.alerts) << testing::PrintToString(alerts);

        // 刷新 answered: the list, under the titles the failed page showed.
        driver.tradeBroker().setRequestObserver({});
        answer({});
        AppDriver::click(&grid().barView().refreshButton());
        settleTrade();
        EXPECT_GT(grid().rowCount(), 0u);
        EXPECT_EQ(count().rfind("共", 0), 0u) << count();
        EXPECT_EQ(headers(), failed);
        EXPECT_NE(figure(line(), "盈亏:"), "--") << line();

        view().closeButtonClick();
        AppDriver::settle();
        ASSERT_FALSE(driver.hub().tradeLoginFlag());
    }
}

// The money page between fund accounts offers each account once, though 880012 has two bank links.
TEST_F(TradeQueryPagesTest, TheFundTransferOffersEachAccountOnce) {
    logIn("880012", "123456");
    clickNode("银证业务", "");
    clickNode("银证业务", "资金转账");
    settleTrade();
    auto& page = dynamic_cast<ETradeBankView&>(*body().bankView());
    ASSERT_EQ(panel().titleText().stringValue(), "资金转账");
    for (ui::ComboBox* box : {static_cast<ui::ComboBox*>(&page.zczhComboBox()),
                              static_cast<ui::ComboBox*>(&page.zrzhComboBox())}) {
        std::vector<std::string> accounts;
        for (int i = 0; i < box->count(); ++i) {
            accounts.push_back(box->itemText(i).toStdString());
        }
        EXPECT_EQ(accounts, (std::vector<std::string>{"880012", "880013"}));
    }
}

// A short sale is named so on the strip and on its page, as in the tree, however it is chosen.
TEST_F(TradeQueryPagesTest, AShortSaleIsCalledOneWhereverItIsChosen) {
    logIn("990001", "654321");
    ASSERT_TRUE(panel().creditAccount());
    EXPECT_EQ(panel().RZsellButton->title(), "融券卖出");
    const std::function<void()> choices[] = {
        [&] { AppDriver::click(panel().RZsellButton); },
        [&] { ASSERT_TRUE(clickTradeNode(panel(), "融券卖出", "")); },
    };
    for (std::size_t i = 0; i < std::size(choices); ++i) {
        SCOPED_TRACE(i == 0 ? "the strip" : "the tree");
        AppDriver::click(panel().buyButton);
        settleTrade();
        choices[i]();
        settleTrade();
        EXPECT_EQ(panel().titleText().stringValue(), "融券卖出");
        EXPECT_EQ(panel().RZsellButton->title(), "融券卖出");
        EXPECT_EQ(panel().RZsellButton->state(), 1);
    }
}

}  // namespace
