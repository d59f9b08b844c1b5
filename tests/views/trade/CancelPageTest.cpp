// The cancel page logged in to the simulated broker: long order lists, one cancel with request 8, a
// multi-row cancel that sends request 95 for exactly the orders confirmed whatever happens to the
// selection meanwhile, the result texts by broker, refusals, time-outs and the list afterwards.

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

#include "tests/views/trade/GridPagesFixture.h"
#include "tools/simbroker/TradeListener.h"

namespace {

// A page test compares three views of one order: what the list shows (numberOf), what went over
// the wire (requestsOf and field of the base fixture) and what the simulated broker holds in its
// book (cancelled). Keeping them apart lets a test tell a wrong request from a wrong display.
class CancelPage : public GridPagesFixture {
protected:
    // Open orders of the login's fund account, listed by the cancel function.
    void listOrders(int count) {
        // The orders go into the broker's book before the page is routed, so the list that the
        // route asks for already holds them.
        host.backOffice.addOrders("880012", openOrders("880012", "0100000001", count));
        route(6104, 7);
        // A fatal assertion here leaves this helper and not the test that called it, so after a
        // failure the caller still runs on with a list that may be empty.
        ASSERT_TRUE(settle(*cancel));
        ASSERT_EQ(cancel->rowCount(), static_cast<std::size_t>(count));
    }
    // An order number the broker doesn't hold gives false, just like an order still waiting. A
    // false result therefore doesn't show by itself that the order exists.
    bool cancelled(const std::string& number) const {
        for (const auto& o : host.backOffice.account("880012").orders) {
            if (o.number == number) {
                return o.cancelled;
            }
        }
        return false;
    }
    // The page says which column holds the order number, so the tests don't depend on where the
    // broker's list puts it. The cast would turn a negative index into a huge column, so this
    // suits lists that do have the number column.
    std::string numberOf(std::size_t row) const {
        return cancel->cell(row, static_cast<std::size_t>(cancel->orderNumberIndex()));
    }
};

TEST_F(CancelPage, ALongListComesInSlicesAndShowsItsCount) {
    host.backOffice.addOrders("880012", openOrders("880012", "0100000001", 650));
    // The count taken here is the baseline for requestsOf, which keeps the traffic of the login
    // out of the result.
    const std::size_t before = host.requests().size();
    route(6104, 7);
    ASSERT_TRUE(settle(*cancel));
    const auto slices = requestsOf(1011, before);
    ASSERT_EQ(slices.size(), 3u);
    // 650 orders come as 300 + 300 + 50. The requests start at rows 1, 301 and 601; the first has
    // no position text and the next two carry P300 and P600.
    for (std::size_t i = 0; i < slices.size(); ++i) {
        EXPECT_EQ(field(slices[i], "F1287"), std::to_string(1 + 300 * i));
        EXPECT_EQ(field(slices[i], "F1286"), i == 0 ? std::string() : "P" + std::to_string(300 * i));
    }
    EXPECT_EQ(cancel->rowCount(), 650u);
    EXPECT_EQ(cancel->barView().pageInfoLabel().stringValue(), "共650条");
    // Function 7 offers the cancel button and takes several rows at once. Function 12 is checked
    // for the opposite further down.
    EXPECT_TRUE(ETradeFuncBarView::placed(cancel->barView().chedanButton()));
    EXPECT_TRUE(cancel->tableView().selectionMode() == QAbstractItemView::ExtendedSelection);
}

TEST_F(CancelPage, OneCancelSendsRequest8WithTheRowsFieldsAndListsAgain) {
    listOrders(3);
    // The middle of three rows is chosen, so a page that took the first or the last row would send
    // another order's number.
    cancel->tableView().selectRow(1);
    // Number and code are read now because the list is fetched again after the cancel, and row 1
    // would then be a different order.
    const std::string number = numberOf(1);
    const std::string code = cancel->cell(1, 3);
    // The confirmed cancel is trade activity for the main view's auto-lock.
    int stamps = 0;
    host.hub->tradeActivityListener = [&] { ++stamps; };
    // The answer has to be set before myWtCancel, since the confirmation is shown and answered
    // inside that call.
    host.alerts.answerNext(ui::AlertDefault);
    cancel->myWtCancel();
    EXPECT_EQ(stamps, 1);
    // The lambda holds a reference to the local counter, so it must not stay in the hub once this
    // test returns.
    host.hub->tradeActivityListener = nullptr;
    ASSERT_EQ(host.alerts.shown().size(), 1u);
    EXPECT_EQ(host.alerts.shown()[0].title, "撤单确认");
    EXPECT_EQ(host.alerts.shown()[0].message,
              "请确认以下信息:\r\r操作类别:   股票撤单\r买卖方向:   卖出\r证券代码:   " + code +
                  "\r证券名称:   " + host.backOffice.name(code) + "\r合同编号:   " + number + "\r");
    // This baseline comes after myWtCancel and still catches request 8: the call only prepares the
    // cancel, and the request goes out while settle runs.
    const std::size_t before = host.requests().size();
    ASSERT_TRUE(settle(*cancel));
    const auto sent = requestsOf(8, before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(field(sent[0], "FuncID"), "200");
    EXPECT_EQ(field(sent[0], "F146"), number);
    EXPECT_EQ(field(sent[0], "F140"), code);
    EXPECT_EQ(field(sent[0], "F123"), "0100000001");
    EXPECT_EQ(field(sent[0], "F100"), "0");
    EXPECT_EQ(field(sent[0], "F130"), "1");
    EXPECT_TRUE(cancelled(number));
    // The first settle ends with the result text. The new list needs the second one, and only then
    // does the count drop from 3 to 2.
    EXPECT_EQ(host.alerts.shown().back().message, "撤单已提交!");
    // Accepted: the list is asked for again, and the order is gone from it.
    ASSERT_TRUE(settle(*cancel));
    EXPECT_EQ(requestsOf(1011, before).size(), 1u);
    EXPECT_EQ(cancel->rowCount(), 2u);
}

TEST_F(CancelPage, SeveralRowsCancelExactlyTheConfirmedOrdersWhateverTheSelectionDoes) {
    listOrders(5);
    // The second argument adds the row to those already selected. Without it the last pass would
    // leave row 4 alone, and the confirmation would not speak of three orders.
    for (int row : {0, 2, 4}) {
        cancel->tableView().selectRow(row, true);
    }
    // The numbers are kept in row order before the selection is changed, and the requests must
    // carry them in that same order.
    const std::vector<std::string> confirmed = {numberOf(0), numberOf(2), numberOf(4)};
    host.alerts.answerNext(ui::AlertDefault);
    cancel->myWtCancel();
    EXPECT_EQ(host.alerts.shown().back().message, "共有3笔委托需要撤单,请确认");
    const std::size_t before = host.requests().size();
    host.clock->advance(0);  // the first cancel goes out
    // Meanwhile the user clicks another row and the panel asks for the list: neither changes the chain.
    cancel->tableView().deselectAll();
    cancel->tableView().selectRow(1);
    route(6105, -1);
    cancel->refreshpage();
    // The wait is for the end of the chain and not for a settled page, so the checks that follow
    // see the moment before the list is asked for again.
    ASSERT_TRUE(TradePanelHost::runUntil([&] { return cancel->cancelInProgress() == 0; }));
    const auto sent = requestsOf(95, before);
    ASSERT_EQ(sent.size(), 3u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(field(sent[i], "F146"), confirmed[i]);
    }
    EXPECT_EQ(requestsOf(1011, before).size(), 0u);  // no list while cancelling
    // The page still shows the five old rows here, so every number can be looked up. Rows 0, 2 and
    // 4 must be cancelled and rows 1 and 3 must not, although row 1 is the selected one by now.
    for (std::size_t row = 0; row < 5; ++row) {
        const bool wanted = std::find(confirmed.begin(), confirmed.end(), numberOf(row)) != confirmed.end();
        EXPECT_EQ(cancelled(numberOf(row)), wanted) << row;
    }
    // As with a single cancel, the result text belongs to the first settle and the new list to the
    // second. Of five orders, two remain.
    ASSERT_TRUE(settle(*cancel));
    EXPECT_EQ(host.alerts.shown().back().message, "撤单已提交!");
    ASSERT_TRUE(settle(*cancel));
    EXPECT_EQ(requestsOf(1011, before).size(), 1u);
    EXPECT_EQ(cancel->rowCount(), 2u);
}

// The cancel names exactly the fields of its function, each from its own cell of the row: the
// account type from the hidden column 125, the empty text when the reply has no such column or the
// row no such cell, never another column's cell (the order time comes first in the broker's list).
TEST_F(CancelPage, ACancelCarriesEachFieldFromItsOwnCell) {
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // A written-out reply has a head line, then a line of id, title and 0 for each column, closed
    // by F0, then the rows with their cells in column order. In the last case the row stops after
    // six cells for seven columns, which leaves F123 without one.
    struct Case {
        const char* name;
        std::string list;  // the list reply; the broker's own when empty
        // Pairs in a vector rather than a map, so the comparison at the end also checks the order
        // and would notice a field sent twice.
        Fields fields;     // F123, F130, F125, F100, F140, F146 in the function's order
    } cases[] = {
        {"the broker's list",
         "",
         {{"F123", "A100000001"},
          {"F130", "0"},
          {"F125", "1"},
          {"F100", "0"},
          {"F140", "300001"},
          {"F146", ""}}},
        {"account type before the visible columns",
         "0|1|\r\nF125|账号类别|0|F150|委托时间|0|F146|合同编号|0|F123|股东代码|0|F140|证券代码|0|"
         "F100|市场|0|F130|买卖标志|0|F0|-|0|\r\n9|12:46:48|W7|0100000001|000001|0|1|\r\n",
         {{"F123", "0100000001"},
          {"F130", "1"},
          {"F125", "9"},
          {"F100", "0"},
          {"F140", "000001"},
          {"F146", "W7"}}},
        {"no account type column",
         "0|1|\r\nF150|委托时间|0|F146|合同编号|0|F123|股东代码|0|F140|证券代码|0|F100|市场|0|"
         "F130|买卖标志|0|F0|-|0|\r\n12:46:48|W7|0100000001|000001|0|1|\r\n",
         {{"F123", "0100000001"},
          {"F130", "1"},
          {"F125", ""},
          {"F100", "0"},
          {"F140", "000001"},
          {"F146", "W7"}}},
        {"a row without its last cell",
         "0|1|\r\nF100|市场|0|F130|买卖标志|0|F125|账号类别|0|F150|委托时间|0|F146|合同编号|0|"
         "F140|证券代码|0|F123|股东代码|0|F0|-|0|\r\n0|1|9|12:46:48|W7|000001|\r\n",
         {{"F123", ""}, {"F130", "1"}, {"F125", "9"}, {"F100", "0"}, {"F140", "000001"}, {"F146", "W7"}}},
    };
    // An order of the Shanghai account in a Shenzhen code: its account type is not its market.
    host.backOffice.addOrders("880012", openOrders("880012", "A100000001", 1));
    // The broker gives the number when it takes the order, so the table can't contain it. The
    // order just added is the last in the book.
    const std::string number = host.backOffice.account("880012").orders.back().number;
    // The reference is not const because the first case gets its order number filled in below.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = c.list;
        // The responder stays installed after this pass of the loop, so it owns a copy of the
        // reply text. Requests other than the list, the cancel among them, still go to the broker.
        host.listener.setResponder([this, list](const simbroker::TradeRequestRecord& r) {
            return r.reqIndex == 1011 && !list.empty() ? list : host.backOffice.answer(r);
        });
        route(6104, 7);
        ASSERT_TRUE(settle(*cancel));
        ASSERT_EQ(cancel->rowCount(), 1u);
        // back() reaches F146 because that field closes the table row; a field added behind it
        // would receive the number instead.
        if (c.list.empty()) {
            c.fields.back().second = number;
        }
        cancel->tableView().selectRow(0);
        host.alerts.answerNext(ui::AlertDefault);
        cancel->myWtCancel();
        const std::size_t before = host.requests().size();
        ASSERT_TRUE(settle(*cancel));
        const auto sent = requestsOf(8, before);
        ASSERT_EQ(sent.size(), 1u);
        // The function's own fields follow the common ones, from FuncID on.
        const auto& all = sent[0].fields;
        // If no FuncID were sent, the search would end at all.end() and the compared range would
        // be empty, so the test would fail without reading past the fields.
        const auto from =
            std::find_if(all.begin(), all.end(), [](const auto& f) { return f.first == "FuncID"; });
        // The expected run is FuncID, the six fields of the case, then F110 as the last one.
        // Comparing up to the end of the request means that an extra field fails too.
        Fields expected = {{"FuncID", "200"}};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        expected.emplace_back("F110", "0");
        EXPECT_EQ(Fields(from, all.end()), expected);
    }
    // The broker took the cancel of its own list: the account type it named was the order's.
    EXPECT_TRUE(cancelled(number));
}

TEST_F(CancelPage, ARefusedCancelSaysItFailedAndListsNothingAgain) {
    listOrders(2);
    // Only request 8 is refused, so the listing before it works normally. The third part of the
    // refusal is the reason the message repeats, while the number 2101 does not appear in it.
    host.listener.setResponder([&](const simbroker::TradeRequestRecord& r) {
        return r.reqIndex == 8 ? std::string("F|2101|委托不存在或不可撤|") : host.backOffice.answer(r);
    });
    cancel->tableView().selectRow(0);
    host.alerts.answerNext(ui::AlertDefault);
    cancel->myWtCancel();
    const std::size_t before = host.requests().size();
    ASSERT_TRUE(settle(*cancel));
    EXPECT_EQ(host.alerts.shown().back().message, "撤单失败!\r\r证券系统返回的原因:\r委托不存在或不可撤");
    // This second settle gives a new list request the time to go out. Without it a count of zero
    // could simply mean that the check came too early.
    ASSERT_TRUE(settle(*cancel));
    EXPECT_EQ(requestsOf(1011, before).size(), 0u);
}

TEST_F(CancelPage, ACancelWithoutAnswerIsUnknownAndListsAgain) {
    listOrders(2);
    cancel->tableView().selectRow(0);
    host.alerts.answerNext(ui::AlertDefault);
    cancel->myWtCancel();
    const std::size_t before = host.requests().size();
    // The fault is set before the clock is advanced, because advancing it sends the cancel that is
    // to stay unanswered.
    host.listener.injectFault(simbroker::TradeFault::NoReply);
    host.clock->advance(0);
    // The cancel must have reached the broker before the transport's clock jumps, so that what
    // runs out is the wait for its answer.
    ASSERT_TRUE(host.waitForRequests(before + 1));
    host.transport.clock += 3600;
    // The watchdog is driven by hand on each poll, and it is what ends the wait for the lost
    // answer. The loop stops once the page no longer counts a cancel in progress.
    ASSERT_TRUE(TradePanelHost::runUntil([&] {
        host.hub->g_TradeComm()->watchdogTick();
        return cancel->cancelInProgress() == 0;
    }));
    host.clock->advance(0);
    EXPECT_EQ(host.alerts.shown().back().message, ETradeWTCancelView::kUnknownResult);
    // Either state will do: the page accepts another query, or it is already waiting for the
    // answer to one.
    EXPECT_TRUE(cancel->IsCanQueryOther() || cancel->waitingTradeRequests() > 0);
}

TEST_F(CancelPage, RowsWithoutAnOrderNumberAreNotSent) {
    // The made-up list has code and name columns but no F146, so its row can be selected and yet
    // names no order to cancel.
    host.listener.setResponder([&](const simbroker::TradeRequestRecord& r) {
        if (r.reqIndex == 1011) {
            return std::string("0|1|\r\nF140|证券代码|0|F141|证券名称|0|F0|-|0|\r\n000001|证券000001|\r\n");
        }
        return host.backOffice.answer(r);
    });
    route(6104, 7);
    ASSERT_TRUE(settle(*cancel));
    ASSERT_EQ(cancel->rowCount(), 1u);
    cancel->tableView().selectRow(0);
    const std::size_t before = host.requests().size();
    // No answer is set beforehand because no confirmation may appear: the refusal must be the one
    // alert shown, and nothing is sent.
    cancel->myWtCancel();
    ASSERT_TRUE(settle(*cancel));
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"所选委托缺少合同编号或证券代码,不能撤单!"});
    EXPECT_TRUE(requestsOf(8, before).empty());
}

// The help names the key that adds a row to the selection here: a click with it selects a second
// order, and a click with the key that help texts of other systems name does not.
TEST_F(CancelPage, NothingSelectedAsksToChooseAnOrderWithTheKeyThatWorks) {
    listOrders(3);
    cancel->tableView().deselectAll();
    // The click goes through the button, so its connection to the cancel is tested as well.
    cancel->barView().chedanButton().performClick();
    ASSERT_EQ(host.alerts.shown().size(), 1u);
    EXPECT_EQ(host.alerts.shown()[0].title, "撤单确认");
    // rfind with position 0 tests for a beginning: it gives 0 only if the message starts with this
    // text. Whatever follows it is left unchecked.
    EXPECT_EQ(host.alerts.shown()[0].message.rfind(
                  "请选择您要撤销的交易单,用Ctrl或者Shift键可以选中多条一起撤销！", 0),
              0u);
    QTableView& table = cancel->tableView();
    // The table needs room for rows 0 to 2, since the clicks go to real positions in its viewport.
    table.resize(600, 300);
    auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers) {
        const QPoint at = table.visualRect(table.model()->index(row, 1)).center();
        QTest::mouseClick(table.viewport(), Qt::LeftButton, modifiers, at);
    };
    // Row 0 is clicked plainly and row 2 with the key. Ctrl adds the second row, giving 2; Shift
    // takes the range 0 to 2, giving 3; Meta counts as a plain click here and leaves 1.
    const struct {
        Qt::KeyboardModifiers modifier;
        int selected;
    } cases[] = {{Qt::ControlModifier, 2}, {Qt::ShiftModifier, 3}, {Qt::MetaModifier, 1}};
    for (const auto& c : cases) {
        // The plain click drops the selection of the case before and makes row 0 the start of the
        // Shift range.
        clickRow(0, Qt::NoModifier);
        clickRow(2, c.modifier);
        EXPECT_EQ(table.selectionModel()->selectedRows().size(), c.selected) << c.modifier;
    }
}

TEST_F(CancelPage, TodaysOrdersTakeOneRowAndADoubleClickCancelsIt) {
    host.backOffice.addOrders("880012", openOrders("880012", "0100000001", 3));
    route(6104, 12);
    ASSERT_TRUE(settle(*cancel));
    EXPECT_EQ(cancel->GetQueryindexFromTag(), 12);
    // Function 12 takes a single row and has no cancel button in the bar, so the double click is
    // the way to cancel here.
    EXPECT_TRUE(cancel->tableView().selectionMode() == QAbstractItemView::SingleSelection);
    EXPECT_FALSE(ETradeFuncBarView::placed(cancel->barView().chedanButton()));
    cancel->tableView().selectRow(2);
    const std::string number = numberOf(2);
    // Both the answer and the baseline must be in place first, since doubleClick leads straight
    // into the confirmation.
    host.alerts.answerNext(ui::AlertDefault);
    const std::size_t before = host.requests().size();
    cancel->doubleClick();
    ASSERT_TRUE(settle(*cancel));
    const auto sent = requestsOf(8, before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(field(sent[0], "F146"), number);
}

TEST_F(CancelPage, AListReplyOfTheFunctionBeforeIsDropped) {
    host.backOffice.addOrders("880012", openOrders("880012", "0100000001", 4));
    route(6104, 7);
    // This sends the list request of function 7, so its reply arrives when the page has already
    // changed to function 12. Both functions list the same four orders; rows taken from both
    // replies would add up to 8.
    host.clock->advance(0);
    route(6104, 12);
    ASSERT_TRUE(settle(*cancel));
    EXPECT_EQ(cancel->rowCount(), 4u);
    EXPECT_EQ(cancel->barView().pageInfoLabel().stringValue(), "共4条");
}

TEST_F(CancelPage, ClickingARowOpensItsQuotePage) {
    listOrders(2);
    cancel->tableView().selectRow(1);
    // Cleared after the row is selected, so the comparison covers just what singleClick itself
    // opens.
    host.quoteCalls.clear();
    cancel->singleClick();
    EXPECT_EQ(host.quoteCalls, (std::vector<QuoteCall>{{cancel->cell(1, 3), 6001}}));
}

// A null expected text stands for the accepted text followed by the tip, which is joined on at run
// time in the test.
struct SingleText {
    std::int16_t broker;
    bool accepted;
    const char* expected;
};

// The texts come from a static function, so no page or login is needed. Brokers 0 and 40 share
// their wording, 16 has its own, and 51 adds the tip to the common one.
TEST(CancelResultTexts, OneOrderByBroker) {
    const std::string tip = ETradeWTCancelView::kTip;
    const std::vector<SingleText> cases = {
        {0, true, "撤单已提交!"},
        {16, true, "您的申请已提交!"},
        {40, true, "撤单已提交!"},
        {51, true, nullptr},
        {0, false, "撤单失败!\r\r证券系统返回的原因:\r不可撤"},
        {16, false, "您的申请处理失败,原因是:\r不可撤"},
        {40, false, "撤单失败!\r\r证券系统返回的原因:\r不可撤"},
    };
    for (const SingleText& c : cases) {
        SCOPED_TRACE(std::to_string(c.broker) + (c.accepted ? " accepted" : " refused"));
        const auto text = ETradeWTCancelView::singleResultText(c.broker, c.accepted, true, "不可撤");
        // The text is optional and is dereferenced on the next line, so an absent one has to end
        // the test here.
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.expected != nullptr ? std::string(c.expected) : "撤单已提交!" + tip);
    }
    EXPECT_EQ(ETradeWTCancelView::singleResultText(51, false, true, "不可撤"),
              "撤单失败!\r\r证券系统返回的原因:\r不可撤" + tip);
    // With the third argument false and no reason given there is no result text at all, unlike in
    // the refused cases above.
    EXPECT_FALSE(ETradeWTCancelView::singleResultText(0, false, false, ""));
}

// The number of refused orders is counted out of the three that the test passes as the total.
struct MultiText {
    std::int16_t broker;
    std::int32_t refused;
    std::string expected;
};

// Of three orders, none refused gives the plain success text, one gives the mixed text with 2
// submitted and 1 failed, and three give the text of a failed single cancel. Broker 16 reports the
// mixed case without numbers.
TEST(CancelResultTexts, SeveralOrdersByBroker) {
    const std::string tip = ETradeWTCancelView::kTip;
    const std::vector<MultiText> cases = {
        {0, 0, "撤单已提交!"},
        {0, 1, "撤单已提交2笔,失败1笔!\r\r证券系统返回的原因:\r不可撤"},
        {0, 3, "撤单失败!\r\r证券系统返回的原因:\r不可撤"},
        {16, 0, "您的申请已提交!"},
        {16, 1, "您的申请已提交,部分申请处理失败,原因是:\r不可撤"},
        {16, 3, "您的申请处理失败,原因是:\r不可撤"},
        {40, 1, "撤单已提交2笔,失败1笔!\r\r证券系统返回的原因:\r不可撤"},
        {40, 3, "撤单失败!\r\r证券系统返回的原因:\r不可撤"},
        {51, 0, "撤单已提交!" + tip},
        {51, 1, "撤单已提交2笔,失败1笔!\r\r证券系统返回的原因:\r不可撤" + tip},
        {51, 3, "撤单失败!\r\r证券系统返回的原因:\r不可撤" + tip},
    };
    for (const MultiText& c : cases) {
        SCOPED_TRACE(std::to_string(c.broker) + " refused " + std::to_string(c.refused));
        EXPECT_EQ(ETradeWTCancelView::multiResultText(c.broker, 3, c.refused, "不可撤"), c.expected);
    }
}

// The same pages under a credit login, which the two overrides supply. It derives from the base
// fixture directly, so the helpers of CancelPage are not available and the tests add their orders
// themselves.
class CreditCancelPage : public GridPagesFixture {
protected:
    std::string account() const override { return "990001"; }
    std::string password() const override { return "654321"; }
};

TEST_F(CreditCancelPage, CollateralTransfersAreListedAndCancelled) {
    simbroker::SimOrder transfer;
    transfer.zjzh = "990001";
    transfer.gddm = "0600000001";
    transfer.code = "000002";
    transfer.bsFlag = 74;
    transfer.quantity = 500;
    host.backOffice.addOrders("990001", {transfer});
    // Function 119 lists collateral transfers, here the one order with side 74. One selected row
    // is cancelled with request 8, as in the ordinary list.
    route(6104, 119);
    ASSERT_TRUE(settle(*cancel));
    ASSERT_EQ(cancel->rowCount(), 1u);
    EXPECT_EQ(cancel->GetQueryindexFromTag(), 119);
    cancel->tableView().selectRow(0);
    host.alerts.answerNext(ui::AlertDefault);
    const std::size_t before = host.requests().size();
    cancel->myWtCancel();
    ASSERT_TRUE(settle(*cancel));
    EXPECT_EQ(requestsOf(8, before).size(), 1u);
    EXPECT_EQ(host.alerts.shown().back().message, "撤单已提交!");
}

// A waiting sell to repay (卖券还款, side 76) is named in the cancel's confirmation as the broker's
// list names it.
TEST_F(CreditCancelPage, ASellToRepayIsNamedInTheConfirmation) {
    simbroker::SimOrder sell;
    sell.zjzh = "990001";
    sell.gddm = "0600000001";
    sell.code = "000002";
    sell.bsFlag = 76;
    sell.price = 999.00;
    sell.quantity = 1000;
    host.backOffice.addOrders("990001", {sell});
    route(6104, 7);
    ASSERT_TRUE(settle(*cancel));
    ASSERT_EQ(cancel->rowCount(), 1u);
    // Read while the order is still listed, because the confirmation below must name it.
    const std::string number = cancel->cell(0, static_cast<std::size_t>(cancel->orderNumberIndex()));
    cancel->tableView().selectRow(0);
    host.alerts.answerNext(ui::AlertDefault);
    cancel->myWtCancel();
    // Checked before settle, so the confirmation is the only alert so far; the result text joins
    // it afterwards.
    ASSERT_EQ(host.alerts.shown().size(), 1u);
    EXPECT_EQ(
        host.alerts.shown()[0].message,
        "请确认以下信息:\r\r操作类别:   股票撤单\r买卖方向:   卖券还款\r证券代码:   000002\r证券名称:   " +
            host.backOffice.name("000002") + "\r合同编号:   " + number + "\r");
    ASSERT_TRUE(settle(*cancel));
    EXPECT_EQ(host.alerts.shown().back().message, "撤单已提交!");
    // The order added by this test is the last in the book, so back() shows that the broker really
    // took the cancel.
    EXPECT_TRUE(host.backOffice.account("990001").orders.back().cancelled);
}

}  // namespace
