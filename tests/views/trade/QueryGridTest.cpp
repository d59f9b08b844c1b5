// The query grid and its tool bar logged in to the simulated broker: long lists in 300-row slices up
// to the reply's total, the funds lines per currency, stale replies, the date ranges in calendar days,
// the cached shareholder list, clicks and the context menu, the busy state on every outcome, and
// every query of the stock and the credit tree, the bank and currency choosers, and the row cap of a
// chain.

#include <gtest/gtest.h>

#include <QMetaObject>

#include <algorithm>
#include <optional>

#include "platform/ui/Canvas.h"
#include "tests/views/trade/GridPagesFixture.h"
#include "tools/simbroker/TradeListener.h"
#include "views/trade/TradeDates.h"
#include "views/trade/TradeFunctionTable.h"
#include "views/trade/TradeGridCells.h"

namespace {

using simbroker::SimOrder;
using simbroker::SimPosition;
using simbroker::SimTransfer;

class QueryGrid : public GridPagesFixture {
protected:
    // Holdings of the login's fund account up to `total` in all (the demo customer holds 322: 321 in
    // the login's fund account, one in its other).
    void holdInAll(int total) {
        std::vector<SimPosition> more;
        for (int i = 322; i < total; ++i) {
            more.push_back({"880012", "0100000001", std::to_string(310000 + i), "077011", 100, 100, 0});
        }
        host.backOffice.addPositions("880012", more);
    }
    void showQuery(std::int32_t code, std::int32_t kind = 0) {
        route(6102, code, kind);
        ASSERT_TRUE(settle(*grid));
    }
    // A filled order and bank transfers of the login's fund account, so that the fills, the
    // histories and the transfer history have rows.
    void fillHistories(const std::string& zjzh, const std::string& gddm) {
        SimOrder filled;
        filled.zjzh = zjzh;
        filled.gddm = gddm;
        filled.code = "000001";
        filled.quantity = filled.filled = 300;
        filled.price = filled.fillPrice = 10;
        filled.date = today();
        host.backOffice.addOrders(account(), {filled});
        host.backOffice.addTransfers(
            account(), {{"", zjzh, "B03", 1, 1000, 0, today()}, {"", zjzh, "B03", 2, 300, 0, today()}});
    }
    // Shows every named function of the tree and expects rows of the broker in each, one request per
    // 300 rows (none for the shareholder list, which the client state holds), and the choosers only
    // where they serve: the banks for the transfer history, the currencies for the fund flow.
    void expectRowsInEvery(const std::vector<const char*>& names, std::size_t filledCell) {
        for (const char* name : names) {
            SCOPED_TRACE(name);
            const auto f = tradeFunctionNamed(name);
            ASSERT_TRUE(f);
            host.alerts.clear();
            const std::size_t before = host.requests().size();
            route(f->typeID, f->pareOne, f->tradeType);
            ASSERT_TRUE(settle(*grid));
            EXPECT_EQ(grid->tag(), f->pareOne);
            const std::size_t slices =
                f->pareOne == 2 ? 0 : std::max<std::size_t>(1, (grid->rowCount() + 299) / 300);
            EXPECT_EQ(requestsOf(static_cast<std::int16_t>(f->pareOne + 1004), before).size(), slices);
            EXPECT_GT(grid->rowCount(), 0u);
            EXPECT_GT(grid->tableView().numberOfColumns(), 0);
            EXPECT_FALSE(grid->cell(0, filledCell).empty());
            EXPECT_TRUE(host.alerts.shown().empty()) << host.alerts.shown().front().message;
            EXPECT_EQ(ETradeFuncBarView::placed(grid->barView().bankComboBox()), f->pareOne == 15);
            EXPECT_EQ(ETradeFuncBarView::placed(grid->barView().bzComboBox()), f->pareOne == 60);
        }
    }
};

TEST_F(QueryGrid, PositionsComeInSlicesThenTheCountAndTheFundsLines) {
    holdInAll(650);
    const std::size_t before = host.requests().size();
    showQuery(6);
    const auto slices = requestsOf(1010, before);
    ASSERT_EQ(slices.size(), 3u);
    for (std::size_t i = 0; i < slices.size(); ++i) {
        EXPECT_EQ(field(slices[i], "F1287"), std::to_string(1 + 300 * i));
        EXPECT_EQ(field(slices[i], "F1286"), i == 0 ? std::string() : "P" + std::to_string(300 * i));
        EXPECT_EQ(field(slices[i], "F1288"), "300");
    }
    // The funds follow-up after the last slice.
    const auto funds = requestsOf(10, before);
    ASSERT_EQ(funds.size(), 1u);
    const auto all = host.requests();
    EXPECT_EQ(all.back().reqIndex, 10);
    EXPECT_EQ(grid->rowCount(), 650u);
    EXPECT_EQ(grid->ntotalline(), 650);
    EXPECT_EQ(grid->barView().pageInfoLabel().stringValue(), "共650条");
    EXPECT_TRUE(ETradeFuncBarView::placed(grid->barView().pageInfoLabel()));

    // One funds line per currency with assets: the demo account holds all three.
    EXPECT_EQ(grid->barView().fundsLines(), 3);
    EXPECT_EQ(grid->barView().frame().height, 75);
    EXPECT_EQ(grid->barView().rmbInfoLabel().stringValue().rfind("人民币: 余额:100000.00  可用:100000.00", 0),
              0u)
        << grid->barView().rmbInfoLabel().stringValue();
    EXPECT_EQ(grid->barView().myInfoLabel().stringValue().rfind("美  元 : 余额:5000.000  可用:5000.000", 0),
              0u)
        << grid->barView().myInfoLabel().stringValue();
    EXPECT_EQ(grid->barView().gbInfoLabel().stringValue().rfind("港  币 : 余额:8000.00", 0), 0u);
    EXPECT_TRUE(host.alerts.shown().empty());
}

TEST_F(QueryGrid, AFullLastSliceAtTheTotalAsksNoMore) {
    holdInAll(600);
    const std::size_t before = host.requests().size();
    showQuery(6);
    const auto slices = requestsOf(1010, before);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(field(slices[1], "F1287"), "301");
    EXPECT_EQ(grid->barView().pageInfoLabel().stringValue(), "共600条");
}

struct ChainCase {
    std::int32_t sliceRows;
    std::int32_t received;
    std::int32_t total;  // the reply's, 0 when it gives none
    bool more;
};

TEST(GridChain, AsksOnBelowTheTotalAndTheCapOnly) {
    const std::vector<ChainCase> cases = {
        {300, 300, 650, true},   {300, 600, 650, true},        {50, 650, 650, false},
        {300, 300, 300, false},  {300, 600, 600, false},       {299, 299, 0, false},
        {300, 300, 0, true},     {300, 899700, 2000000, true}, {300, 900000, 2000000, false},
        {300, 900000, 0, false},
    };
    for (const ChainCase& c : cases) {
        EXPECT_EQ(tradegrid::asksForMore(c.sliceRows, c.received, c.total), c.more)
            << c.sliceRows << " " << c.received << " " << c.total;
    }
}

struct SliceCase {
    std::int32_t before;  // rows received before the slice
    std::int32_t sliceRows;
    std::int32_t total;
    std::int32_t cap;
    bool more;
};

TEST(GridChain, ASliceIsCountedAndTheNextOneIsTheNextPage) {
    const SliceCase cases[] = {
        {0, 300, 650, tradegrid::kMaxRows, true},   {300, 300, 650, tradegrid::kMaxRows, true},
        {600, 50, 650, tradegrid::kMaxRows, false}, {0, 300, 0, tradegrid::kMaxRows, true},
        {0, 120, 0, tradegrid::kMaxRows, false},    {899700, 300, 2000000, tradegrid::kMaxRows, false},
        {1200, 300, 2000000, 1500, false},          {900, 300, 2000000, 1500, true},
    };
    for (const SliceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " + " << c.sliceRows << " of " << c.total);
        tradegrid::Paging paging;
        paging.rowCap = c.cap;
        paging.ntotalline = c.before;
        paging.pageIndex = c.before / tradegrid::kPageRows;
        EXPECT_EQ(paging.takeSlice(c.sliceRows, c.total), c.more);
        EXPECT_EQ(paging.ntotalline, c.before + c.sliceRows);
        EXPECT_EQ(paging.pageIndex, c.before / tradegrid::kPageRows + (c.more ? 1 : 0));
    }
}

struct StepCase {
    std::int32_t mode;
    std::int32_t pageIndex;
    std::int32_t nmaxpage;
    bool moved;
    std::int32_t pageAfter;
};

TEST(GridPaging, APageButtonMovesWithinThePagesOnly) {
    const std::int32_t next = tradegrid::kNextPage;
    const std::int32_t previous = tradegrid::kPreviousPage;
    const StepCase cases[] = {
        {next, 0, 3, true, 1},      {next, 1, 3, true, 2},      {next, 2, 3, false, 2},
        {next, 5, 3, false, 2},     {next, -1, 3, false, 2},    {next, 0, 1, false, 0},
        {next, 0, 0, false, 0},     {previous, 2, 3, true, 1},  {previous, 1, 3, true, 0},
        {previous, 0, 3, false, 0}, {previous, 1, 1, false, 0}, {previous, -1, 3, false, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mode == next ? "next" : "previous") << " from " << c.pageIndex
                                        << " of " << c.nmaxpage);
        tradegrid::Paging paging;
        paging.pageIndex = c.pageIndex;
        paging.nmaxpage = c.nmaxpage;
        EXPECT_EQ(paging.step(c.mode), c.moved);
        EXPECT_EQ(paging.pageIndex, c.pageAfter);
    }
}

TEST_F(QueryGrid, ALongHistoryPagesThroughEverySlice) {
    std::vector<SimOrder> history = openOrders("880012", "0100000001", 700);
    host.backOffice.addOrders("880012", history);
    const std::size_t before = host.requests().size();
    showQuery(57);
    EXPECT_EQ(requestsOf(57 + 1004, before).size(), 3u);
    EXPECT_EQ(grid->rowCount(), 700u);
    EXPECT_EQ(grid->barView().pageInfoLabel().stringValue(), "共700条");
    EXPECT_EQ(grid->barView().refreshButton().title(), "查询");
}

TEST_F(QueryGrid, AReplyOfTheQueryBeforeIsDropped) {
    SimOrder filled;
    filled.zjzh = "880012";
    filled.gddm = "0100000001";
    filled.code = "000001";
    filled.quantity = filled.filled = 300;
    filled.price = filled.fillPrice = 10;
    host.backOffice.addOrders("880012", {filled, filled});
    const std::size_t before = host.requests().size();
    route(6102, 6);
    host.clock->advance(0);  // the positions query goes out
    route(6102, 11);         // and the user moves on before it is answered
    ASSERT_TRUE(settle(*grid));
    EXPECT_EQ(requestsOf(1010, before).size(), 1u);  // the positions chain went no further
    EXPECT_EQ(grid->tag(), 11);
    EXPECT_EQ(grid->rowCount(), 2u);
    EXPECT_EQ(grid->cell(0, static_cast<std::size_t>(grid->zqdmIndex())), "000001");
    EXPECT_EQ(grid->barView().pageInfoLabel().stringValue(), "共2条");
}

TEST_F(QueryGrid, AQueryShownAgainBeforeItsFirstAnswerFollowsThatAnswer) {
    const std::size_t before = host.requests().size();
    route(6102, 6);
    host.clock->advance(0);
    route(6102, 11);
    host.clock->advance(0);
    route(6102, 6);  // the first positions request is still unanswered
    ASSERT_TRUE(settle(*grid));
    EXPECT_EQ(grid->tag(), 6);
    EXPECT_EQ(grid->rowCount(), 322u);
    EXPECT_EQ(requestsOf(1010, before).size(), 3u);  // the first, then the whole chain of the second
    EXPECT_TRUE(host.alerts.shown().empty());
}

struct DateCase {
    std::int32_t code;
    std::int32_t start;
    std::int32_t end;
    const char* refusal;  // nullptr: sent
};

TEST_F(QueryGrid, DateRangesCountCalendarDaysOnEveryDatedPath) {
    const std::vector<DateCase> cases = {
        {58, 20240101, 20240131, nullptr},
        {58, 20240101, 20240201, nullptr},                 // 31 days
        {58, 20240131, 20240301, nullptr},                 // 30 days over a short month
        {60, 20231215, 20240105, nullptr},                 // 21 days across the new year
        {60, 20231231, 20240131, nullptr},                 // 31 days across the new year
        {58, 20240101, 20240202, "查询间隔不能大于31天"},  // 32 days
        {60, 20231201, 20240105, "查询间隔不能大于31天"},
        {57, 20230101, 20241231, nullptr},  // no limit for the order history
        {61, 20240105, 20240104, "时间设置错误"},
        {57, 20240230, 20240301, "时间设置错误"},  // no such day
    };
    for (const DateCase& c : cases) {
        for (const bool routerRefresh : {false, true}) {
            SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.start) + "-" +
                         std::to_string(c.end) + (routerRefresh ? " panel refresh" : " query button"));
            showQuery(c.code);
            host.alerts.clear();
            host.hub->queryDates().nStartDate = c.start;
            host.hub->queryDates().nEndDate = c.end;
            const std::size_t before = host.requests().size();
            if (routerRefresh) {
                route(6105, -1);
            } else {
                grid->barView().refreshButton().performClick();
            }
            ASSERT_TRUE(settle(*grid));
            const auto sent = requestsOf(static_cast<std::int16_t>(c.code + 1004), before);
            if (c.refusal != nullptr) {
                EXPECT_TRUE(sent.empty());
                EXPECT_EQ(alertTexts(), std::vector<std::string>{c.refusal});
            } else {
                ASSERT_EQ(sent.size(), 1u);
                EXPECT_EQ(field(sent[0], "F126"), std::to_string(c.start));
                EXPECT_EQ(field(sent[0], "F127"), std::to_string(c.end));
                EXPECT_TRUE(host.alerts.shown().empty());
            }
            EXPECT_TRUE(grid->IsCanQueryOther());
        }
    }
}

TEST_F(QueryGrid, DaysAreCountedOnTheCalendar) {
    EXPECT_EQ(tradedates::daysBetween(20231215, 20240105), 21);
    EXPECT_EQ(tradedates::daysBetween(20240228, 20240301), 2);  // a leap year
    EXPECT_EQ(tradedates::daysBetween(20230228, 20230301), 1);
    EXPECT_EQ(tradedates::daysBetween(20240105, 20240101), -4);
    EXPECT_FALSE(tradedates::daysBetween(20240231, 20240301));
    EXPECT_FALSE(tradedates::daysBetween(0, 20240301));
}

TEST_F(QueryGrid, AResizeKeepsTheUsersDatesAndANewQueryResetsThem) {
    showQuery(58);
    const std::int32_t today = tradedates::yyyymmdd(host.clock->now());
    EXPECT_EQ(host.hub->queryDates().nEndDate, today);
    EXPECT_EQ(tradedates::daysBetween(host.hub->queryDates().nStartDate, today), 1);
    EXPECT_TRUE(ETradeFuncBarView::placed(grid->barView().sDate()));
    const std::int32_t picked = tradedates::yyyymmdd(host.clock->now() - std::chrono::hours(24 * 20));
    grid->barView().sDate().setDateValue(picked);
    grid->barView().sDateChange();
    host.panel()->setFrame({0, TradePanelHost::kStatusBar, 900, 400});
    EXPECT_EQ(host.hub->queryDates().nStartDate, picked);
    EXPECT_EQ(grid->barView().sDate().dateValue(), picked);
    showQuery(60);
    EXPECT_EQ(tradedates::daysBetween(host.hub->queryDates().nStartDate, today), 1);
}

TEST_F(QueryGrid, TheShareholderListComesFromTheClientStateAndTheRefreshAsksTheServer) {
    const std::size_t before = host.requests().size();
    route(6102, 2);
    host.clock->advance(0);
    EXPECT_TRUE(grid->IsCanQueryOther());
    EXPECT_EQ(requestsOf(2, before).size(), 0u);
    ASSERT_EQ(grid->rowCount(), 3u);
    EXPECT_EQ(grid->tableView().numberOfColumns(), 4);
    EXPECT_EQ(grid->ntotalline(), 3);
    EXPECT_EQ(grid->nmaxpage(), 1);
    std::vector<std::string> codes;
    for (std::size_t r = 0; r < 3; ++r) {
        codes.push_back(grid->cell(r, 0));
    }
    EXPECT_NE(std::find_if(codes.begin(), codes.end(),
                           [](const std::string& c) { return c.rfind("A100000001", 0) == 0; }),
              codes.end());
    route(6105, -1);
    ASSERT_TRUE(settle(*grid));
    EXPECT_EQ(requestsOf(2, before).size(), 1u);
    EXPECT_EQ(grid->rowCount(), 3u);
}

TEST_F(QueryGrid, ColumnsAreAsWideAsTheirMeasuredTexts) {
    showQuery(6);
    ASSERT_GT(grid->tableView().numberOfColumns(), 3);
    // The view kit's measure of the widest text of each column, title included.
    const auto widthOf = [](const std::string& text) { return ui::measureText(text, 20).width; };
    const int nameColumn = grid->tableView().columnWithIdentifier("3");
    ASSERT_GE(nameColumn, 0);
    const double width = grid->tableView().columnWidth(nameColumn);
    double widest = widthOf("证券名称");
    for (int r = 0; r < grid->tableView().numberOfRows(); ++r) {
        widest = std::max(widest, widthOf(grid->cell(static_cast<std::size_t>(r), 3)));
    }
    EXPECT_GE(width, std::floor(widest));
    EXPECT_LE(width, std::ceil(widest) + 1);
}

TEST_F(QueryGrid, ADoubleClickOpensTheOrderFormWithTheRowsStockAndLeavesTheSeatAlone) {
    showQuery(6);
    ASSERT_GT(grid->rowCount(), 0u);
    std::string code = grid->cell(0, static_cast<std::size_t>(grid->zqdmIndex()));
    grid->tableView().selectRow(0);
    // A single click opens the quote page of the row's stock.
    host.quoteCalls.clear();
    grid->singleClick();
    EXPECT_EQ(host.quoteCalls, (std::vector<QuoteCall>{{code, 6001}}));
    host.tradeCalls.clear();
    grid->doubleClick();
    ASSERT_EQ(host.tradeCalls.size(), 1u);
    EXPECT_EQ(host.tradeCalls[0], (TradeCall{code, 6101, 1, -1}));

    // Beside the sell form the row's quantity goes along, and no seat is copied anywhere.
    route(6101, 1, 1);
    ASSERT_TRUE(settle(*grid));
    ASSERT_GT(grid->rowCount(), 0u);
    code = grid->cell(0, static_cast<std::size_t>(grid->zqdmIndex()));
    host.tradeCalls.clear();
    grid->tableView().selectRow(0);
    grid->doubleClick();
    ASSERT_EQ(host.tradeCalls.size(), 1u);
    EXPECT_EQ(host.tradeCalls[0].gpcode, code);
    EXPECT_EQ(host.tradeCalls[0].pareOne, -1);
    EXPECT_GT(host.tradeCalls[0].paraTwo, 0);
    EXPECT_EQ(host.hub->queryDates().xwdm, "");
}

TEST_F(QueryGrid, ThePositionsContextMenuAsksForTheOrderForm) {
    showQuery(6);
    EXPECT_EQ(grid->tableView().menu(), grid->rightMenu());
    ASSERT_NE(grid->rightMenu()->itemWithTag(1405), nullptr);
    ASSERT_NE(grid->rightMenu()->itemWithTag(1406), nullptr);
    EXPECT_EQ(grid->rightMenu()->itemWithTag(1415), nullptr);  // a normal account
    const std::string code = grid->cell(2, static_cast<std::size_t>(grid->zqdmIndex()));
    host.tradeCalls.clear();
    grid->contextChoice(1, 2);
    ASSERT_EQ(host.tradeCalls.size(), 1u);
    EXPECT_EQ(host.tradeCalls[0], (TradeCall{code, 6101, 1, -1}));
    // Only the positions table has it.
    showQuery(11);
    EXPECT_EQ(grid->tableView().menu(), nullptr);
}

TEST_F(QueryGrid, TheBusyStateEndsAfterARefusalATimeOutAndADroppedRequest) {
    showQuery(11);
    // The server refuses.
    host.listener.setResponder([&](const simbroker::TradeRequestRecord& r) {
        return r.reqIndex == 1015 ? std::string("F|-5|查询失败|") : host.backOffice.answer(r);
    });
    host.alerts.clear();
    grid->barView().refreshButton().performClick();
    ASSERT_TRUE(settle(*grid));
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"错误信息:-5,查询失败"});
    EXPECT_EQ(grid->barView().pageInfoLabel().stringValue(), ETradeFuncBarView::kFailedText);
    host.backOffice.attach(host.listener);

    // No answer comes: the connection's time-out ends the request.
    host.alerts.clear();
    host.listener.injectFault(simbroker::TradeFault::NoReply);
    grid->barView().refreshButton().performClick();
    ASSERT_TRUE(host.waitForRequests(host.requests().size()));
    EXPECT_FALSE(grid->IsCanQueryOther());
    host.transport.clock += 3600;
    ASSERT_TRUE(TradePanelHost::runUntil([&] {
        host.hub->g_TradeComm()->watchdogTick();
        return grid->waitingTradeRequests() == 0;
    }));
    host.clock->advance(0);
    EXPECT_TRUE(grid->IsCanQueryOther());
    // Its alert waits for the run loop.
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());

    // The builder refuses a value that the request cannot carry: nothing goes out.
    const std::string mode = host.hub->tradeInput().wtfs;
    host.hub->tradeInput().wtfs = "3&2";
    host.alerts.clear();
    const std::size_t before = host.requests().size();
    showQuery(6);
    EXPECT_TRUE(grid->IsCanQueryOther());
    EXPECT_EQ(requestsOf(1010, before).size(), 0u);
    EXPECT_EQ(host.alerts.shown().size(), 1u);
    host.hub->tradeInput().wtfs = mode;
}

// Every query of the stock tree shows rows of the simulated broker.
TEST_F(QueryGrid, EveryQueryOfTheStockTreeShowsRows) {
    fillHistories("880012", "0100000001");
    expectRowsInEvery(
        {"资金股份", "当日成交", "历史委托", "历史成交", "成交汇总", "资金流水", "股东查询", "新股申购",
         "    待缴款查询", "配号查询", "中签查询", "    新股申购额度查询", "转账查询", "股东列表"},
        0);
}

TEST_F(QueryGrid, TheTransferHistoryAsksForTheBankChosenAndAChoiceAsksAgainAtOnce) {
    host.backOffice.addTransfers("880012", {{"", "880012", "B03", 1, 1000, 0, today()},
                                            {"", "880012", "B05", 2, 200, 1, today()},
                                            {"", "880012", "B03", 2, 300, 0, today()}});
    const std::size_t before = host.requests().size();
    route(6103, 15);
    ASSERT_TRUE(settle(*grid));
    ETradeFuncBarView& bar = grid->barView();
    ASSERT_TRUE(ETradeFuncBarView::placed(bar.bankComboBox()));
    EXPECT_FALSE(ETradeFuncBarView::placed(bar.bzComboBox()));
    EXPECT_EQ(items(bar.bankComboBox()),
              (std::vector<std::string>{"B03  工商银行", "B05  招商银行", "B08  建设银行"}));
    // The first link is chosen for a start.
    EXPECT_EQ(bar.bankComboBox().stringValue(), "B03  工商银行");
    auto sent = requestsOf(15 + 1004, before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(field(sent[0], "F1101"), "B03");
    EXPECT_EQ(grid->rowCount(), 2u);

    // Another bank: its transfers come at once, without the query button.
    choose(bar.bankComboBox(), 1);
    ASSERT_TRUE(settle(*grid));
    sent = requestsOf(15 + 1004, before);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(field(sent[1], "F1101"), "B05");
    EXPECT_EQ(field(sent[1], "F1286"), "");  // a new query starts at the first row
    EXPECT_EQ(host.hub->tradeInput().yhdm, "B05");
    ASSERT_EQ(grid->rowCount(), 1u);
    EXPECT_EQ(grid->cell(0, 1), "B05");
    // The choice outlasts a show of another query.
    showQuery(11);
    route(6103, 15);
    ASSERT_TRUE(settle(*grid));
    EXPECT_EQ(bar.bankComboBox().stringValue(), "B05  招商银行");
    EXPECT_EQ(field(requestsOf(15 + 1004, before).back(), "F1101"), "B05");
}

TEST_F(QueryGrid, TheFundFlowAsksForTheCurrencyChosen) {
    host.backOffice.addTransfers("880012", {{"", "880012", "B05", 1, 200, 1, today()}});
    const std::size_t before = host.requests().size();
    showQuery(60);
    ETradeFuncBarView& bar = grid->barView();
    ASSERT_TRUE(ETradeFuncBarView::placed(bar.bzComboBox()));
    EXPECT_FALSE(ETradeFuncBarView::placed(bar.bankComboBox()));
    EXPECT_EQ(items(bar.bzComboBox()), (std::vector<std::string>{"所有币种", "人民币", "美元", "港币"}));
    EXPECT_EQ(bar.bzComboBox().stringValue(), "所有币种");
    EXPECT_EQ(field(requestsOf(60 + 1004, before).back(), "F132"), "3");
    EXPECT_EQ(grid->rowCount(), 4u);  // the three currencies' opening rows and the USD transfer

    // The broker answers every currency; rows of another currency than the one chosen show empty.
    struct CurrencyCase {
        int item;
        const char* code;
        std::vector<bool> shown;  // the RMB, USD and HKD opening rows, then the USD transfer
    };
    const std::vector<CurrencyCase> cases = {{2, "1", {false, true, false, true}},
                                             {3, "2", {false, false, true, false}},
                                             {1, "0", {true, false, false, false}},
                                             {0, "3", {true, true, true, true}}};
    for (const CurrencyCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Choosing alone sends nothing: the query button does.
        const std::size_t chosenAt = host.requests().size();
        choose(bar.bzComboBox(), c.item);
        host.clock->advance(0);
        EXPECT_EQ(host.requests().size(), chosenAt);
        EXPECT_EQ(bar.m_bzdm(), std::stoi(c.code));
        EXPECT_EQ(std::to_string(host.hub->queryDates().nzjlsBZ), c.code);
        bar.refreshButton().performClick();
        ASSERT_TRUE(settle(*grid));
        const auto sent = requestsOf(60 + 1004, chosenAt);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(field(sent[0], "F132"), c.code);
        ASSERT_EQ(grid->rowCount(), c.shown.size());
        for (std::size_t r = 0; r < c.shown.size(); ++r) {
            EXPECT_EQ(!grid->cell(r, 0).empty(), c.shown[r]) << r;
        }
    }
}

TEST_F(QueryGrid, AChainStopsAtTheRowCapAndTheGridStaysResponsive) {
    // The broker holds 2,100 positions and says so; the cap, lowered to five slices, is below.
    holdInAll(2100);
    grid->capRowsAt(1500);
    const std::size_t before = host.requests().size();
    route(6102, 6);
    host.clock->advance(0);
    // Three slices asked for: the rows so far are in the table while the chain goes on, and the
    // run loop serves other work between the slices.
    ASSERT_TRUE(host.waitForRequests(before + 3));
    EXPECT_GE(grid->tableView().numberOfRows(), 600);
    EXPECT_FALSE(grid->IsCanQueryOther());
    std::optional<std::size_t> servedAt;
    QMetaObject::invokeMethod(
        grid, [&] { servedAt = requestsOf(1010, before).size(); }, Qt::QueuedConnection);
    ASSERT_TRUE(settle(*grid));
    ASSERT_TRUE(servedAt);
    EXPECT_LT(*servedAt, 5u);

    const auto slices = requestsOf(1010, before);
    ASSERT_EQ(slices.size(), 5u);
    EXPECT_EQ(field(slices.back(), "F1287"), "1201");
    EXPECT_EQ(field(slices.back(), "F1289"), "900000");
    EXPECT_EQ(grid->rowCount(), 1500u);
    EXPECT_EQ(grid->barView().pageInfoLabel().stringValue(), "共1500条");
    // The chain ended as any other: the funds lines follow and the page is free.
    EXPECT_EQ(requestsOf(10, before).size(), 1u);
    EXPECT_TRUE(grid->IsCanQueryOther());
    EXPECT_TRUE(host.alerts.shown().empty());
}

class CreditQueryGrid : public QueryGrid {
protected:
    std::string account() const override { return "990001"; }
    std::string password() const override { return "654321"; }
};

TEST_F(CreditQueryGrid, EveryQueryOfTheCreditTreeShowsRows) {
    fillHistories("990001", "0200000001");
    // The credit table's first column may be a blank title cell: its second names the row.
    expectRowsInEvery({"资金股份", "    信用资产查询", "    信用融资合约查询", "    信用融券合约查询",
                       "    信用负债查询", "    信用上限查询", "    标的证券查询", "    担保品证券查询"},
                      1);
    expectRowsInEvery({"当日成交", "历史委托", "历史成交", "成交汇总", "资金流水", "配号查询", "转账查询",
                       "新股申购", "    待缴款查询", "中签查询", "    新股申购额度查询", "股东列表"},
                      0);
    // The margin account's menu has the margin items.
    EXPECT_NE(grid->rightMenu()->itemWithTag(1415), nullptr);
    EXPECT_NE(grid->rightMenu()->itemWithTag(1416), nullptr);
}

}  // namespace
