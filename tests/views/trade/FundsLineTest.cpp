// The funds line and the count of the funds-and-positions page when a reply of the broker goes
// missing: the connection gives up on the request, the page shows what it has, the fund balance still
// follows the positions, and no figure the broker did not send shows as a zero.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "tests/app/ReplyGate.h"
#include "tests/views/trade/GridPagesFixture.h"
#include "tools/simbroker/TradeListener.h"
#include "views/trade/FundsLineView.h"

namespace {

using simbroker::TradeListener;
using simbroker::TradeRequestRecord;

constexpr std::int16_t kFunds = ETradeUserInfoView::kFundsRequest;

// A fund balance of one renminbi row: cash 200000.00 (available 150000.00, frozen 1000.00, in transit
// 500.00), the broker's market value (empty for none) and its own total, or "－" for none.
std::string fundsReply(const std::string& total, const std::string& value = "1.00") {
    return "0|1|\r\n"
           "F132|币种|0|F300|余额|0|F301|可用|0|F302|可取|0|F161|冻结|0|F280|在途|0|F205|股票市值|0|"
           "F310|总资产|0|F0|-|0|\r\n"
           "0|200000.00|150000.00|120000.00|1000.00|500.00|" +
           value + "|" + total + "|\r\n";
}

std::string money(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

class FundsLine : public GridPagesFixture {
protected:
    void TearDown() override {
        // A held answer would keep the broker's thread waiting.
        gate->open();
    }

    // The broker answers as the back office does, the fund balance with `funds` when given, and
    // leaves unanswered the first request that `drop` picks; `held` answers wait for the gate.
    void answer(std::function<bool(const TradeRequestRecord&)> drop, std::string funds = {},
                std::int16_t held = -1) {
        host.listener.setResponder([this, drop, funds, held](const TradeRequestRecord& r) {
            if (r.reqIndex == held) {
                gate->pass();
            }
            if (drop && drop(r) && !dropped->exchange(true)) {
                return std::string(TradeListener::kNoReply);
            }
            if (r.reqIndex == kFunds && !funds.empty()) {
                return funds;
            }
            return host.backOffice.answer(r);
        });
    }
    static std::function<bool(const TradeRequestRecord&)> slice(const char* start) {
        return
            [start](const TradeRequestRecord& r) { return r.reqIndex == 1010 && field(r, "F1287") == start; };
    }
    static std::function<bool(const TradeRequestRecord&)> fundsRequest() {
        return [](const TradeRequestRecord& r) { return r.reqIndex == kFunds; };
    }

    // Shows the positions; the connection gives up on the request left unanswered.
    void showPositions() {
        route(6102, 6);
        host.clock->advance(0);
        ASSERT_TRUE(TradePanelHost::runUntil([&] { return dropped->load(); }));
        // Just past the request's time-out: a connection quiet for longer would be brought back
        // first, which is not what this is about.
        host.transport.clock += host.hub->g_TradeComm()->njobtimeout.load() + 1;
        ASSERT_TRUE(TradePanelHost::runUntil([&] {
            host.hub->g_TradeComm()->watchdogTick();
            return grid->waitingTradeRequests() == 0;
        }));
        ASSERT_TRUE(settle(*grid));
    }

    std::string line() { return grid->barView().rmbInfoLabel().stringValue(); }
    std::vector<std::string> headerTitles() {
        std::vector<std::string> titles;
        const myTableView2& table = grid->tableView();
        for (int i = 0; i < table.numberOfColumns(); ++i) {
            titles.push_back(table.model()->headerData(i, Qt::Horizontal).toString().toStdString());
        }
        return titles;
    }
    std::string count() { return grid->barView().pageInfoLabel().stringValue(); }
    // The market value of the rows shown of the fund account in use (the first column; the list
    // holds the customer's other fund account too): the broker's tenth positions column, 最新市值.
    double shownMarketValue() {
        double sum = 0;
        for (std::size_t row = 0; row < grid->rowCount(); ++row) {
            if (grid->cell(row, 0) == "880012") {
                sum += std::strtod(grid->cell(row, 9).c_str(), nullptr);
            }
        }
        return sum;
    }

    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);
};

struct LostSliceCase {
    const char* start;  // the slice whose answer goes missing
    std::size_t rows;   // the rows shown after it
    const char* count;
    const char* value;  // the broker's market value in the fund balance
    const char* shown;  // the market value on the line
};

// A positions slice that timed out: the rows that came stay, the bar says that the list failed (its
// whole is not known), the page keeps the positions' column headers, the fund balance still follows,
// and the market value is the broker's where it sent one, else unknown (the slices did not all give
// it), while the broker's total stands.
TEST_F(FundsLine, ALostPositionsSliceLeavesTheHoldingsUnknownAndTheFundBalanceFollows) {
    // A whole refresh first: the headers of the positions are known.
    route(6102, 6);
    ASSERT_TRUE(settle(*grid));
    const std::vector<std::string> headers = headerTitles();
    ASSERT_FALSE(headers.empty());

    const LostSliceCase cases[] = {
        {"1", 0, ETradeFuncBarView::kFailedText, "4942397.98", "4942397.98"},
        {"1", 0, ETradeFuncBarView::kFailedText, "", "--"},
        {"301", 300, ETradeFuncBarView::kFailedText, "4942397.98", "4942397.98"},
        {"301", 300, ETradeFuncBarView::kFailedText, "", "--"},
    };
    for (const LostSliceCase& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.value);
        dropped->store(false);
        answer(slice(c.start), fundsReply("5044210.98", c.value));
        const std::size_t before = host.requests().size();
        showPositions();
        EXPECT_EQ(grid->rowCount(), c.rows);
        EXPECT_EQ(count(), c.count);
        EXPECT_EQ(headerTitles(), headers);
        const auto all = host.requests();
        ASSERT_GT(all.size(), before);
        EXPECT_EQ(all.back().reqIndex, kFunds);
        EXPECT_EQ(requestsOf(kFunds, before).size(), 1u);
        EXPECT_EQ(line(), std::string("人民币: 余额:200000.00  可用:150000.00  可取:120000.00  股票市值:") +
                              c.shown + "  资产:5044210.98  盈亏:--");
        EXPECT_TRUE(grid->IsCanQueryOther());
    }
}

// A fund balance that timed out: the holdings of the positions shown stand, the cash and the total
// it makes are unknown.
TEST_F(FundsLine, ALostFundBalanceLeavesTheCashUnknownAndTheHoldingsShown) {
    // First a whole refresh: a line for each of the three currencies.
    route(6102, 6);
    ASSERT_TRUE(settle(*grid));
    ASSERT_EQ(grid->barView().fundsLines(), 3);

    answer(fundsRequest());
    showPositions();
    // No total is known now: every currency of the account keeps its line, its cash unknown.
    EXPECT_EQ(grid->barView().fundsLines(), 3);
    EXPECT_EQ(grid->barView().frame().height, 3 * ETradeFuncBarView::kBarHeight);
    const struct {
        FundsLineView& label;
        const char* start;
    } others[] = {{grid->barView().myInfoLabel(), "美  元 : 余额:--  可用:--  可取:--  股票市值:"},
                  {grid->barView().gbInfoLabel(), "港  币 : 余额:--  可用:--  可取:--  股票市值:"}};
    for (const auto& other : others) {
        EXPECT_TRUE(ETradeFuncBarView::placed(other.label));
        const std::string text = other.label.stringValue();
        EXPECT_EQ(text.rfind(other.start, 0), 0u) << text;
        EXPECT_NE(text.find("  资产:--  "), std::string::npos) << text;
    }
    ASSERT_EQ(grid->rowCount(), 322u);
    EXPECT_EQ(count(), "共322条");
    const std::string expected =
        "人民币: 余额:--  可用:--  可取:--  股票市值:" + money(shownMarketValue()) + "  资产:--  盈亏:";
    EXPECT_EQ(line().rfind(expected, 0), 0u) << line();
    EXPECT_EQ(line().find("盈亏:--"), std::string::npos) << line();
    EXPECT_TRUE(grid->IsCanQueryOther());
}

// After a failed positions query a refresh counts every row it shows, already while the fund balance
// is on its way.
TEST_F(FundsLine, ARefreshAfterAFailureCountsTheRowsItShows) {
    answer(slice("1"), fundsReply("5044210.98"));
    showPositions();
    ASSERT_EQ(count(), ETradeFuncBarView::kFailedText);

    // The fund balance of the refresh waits.
    answer({}, fundsReply("5044210.98"), kFunds);
    const std::size_t before = host.requests().size();
    grid->barView().refreshButton().performClick();
    host.clock->advance(0);
    ASSERT_TRUE(TradePanelHost::runUntil([&] { return !requestsOf(kFunds, before).empty(); }));
    host.clock->advance(0);
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    EXPECT_EQ(grid->rowCount(), 322u);
    EXPECT_EQ(count(), "共322条");

    gate->open();
    ASSERT_TRUE(settle(*grid));
    EXPECT_EQ(grid->rowCount(), 322u);
    EXPECT_EQ(count(), "共322条");
    EXPECT_EQ(line().rfind("人民币: 余额:200000.00", 0), 0u) << line();
}

struct TotalCase {
    const char* f310;
    const char* f205;  // the broker's market value; empty for none
};

// The market value on the funds line is the broker's where it sends one (exact, where the rows are
// each rounded), else the rows' sum; the assets are the broker's total where it sends one, else the
// cash with that market value: never the cash alone.
TEST_F(FundsLine, TheAssetsTakeInTheHoldingsShown) {
    const TotalCase cases[] = {
        {"5044210.98", "4942397.98"}, {"5044210.98", ""}, {"－", "4942397.98"}, {"－", ""}};
    for (const TotalCase& c : cases) {
        SCOPED_TRACE(std::string(c.f310) + " " + c.f205);
        answer({}, fundsReply(c.f310, c.f205));
        route(6102, 6);
        ASSERT_TRUE(settle(*grid));
        ASSERT_EQ(grid->rowCount(), 322u);
        const double rows = shownMarketValue();
        ASSERT_GT(rows, 0);
        const double value = *c.f205 != 0 ? std::strtod(c.f205, nullptr) : rows;
        const std::string assets =
            std::string(c.f310) != "－" ? std::string(c.f310) : money(150000.00 + 1000.00 + 500.00 + value);
        EXPECT_EQ(line().rfind("人民币: 余额:200000.00  可用:150000.00  可取:120000.00  股票市值:" +
                                   money(value) + "  资产:" + assets + "  盈亏:",
                               0),
                  0u)
            << line();
    }
}

// Before any fund balance of the login has come, the line knows no figure.
TEST_F(FundsLine, NoFigureIsShownBeforeTheBrokerGaveIt) {
    answer({}, {}, kFunds);
    route(6102, 6);
    host.clock->advance(0);
    ASSERT_TRUE(TradePanelHost::runUntil([&] { return !requestsOf(kFunds).empty(); }));
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    EXPECT_EQ(line(), "人民币: 余额:--  可用:--  可取:--  股票市值:--  资产:--  盈亏:--");
    gate->open();
    ASSERT_TRUE(settle(*grid));
    EXPECT_EQ(line().rfind("人民币: 余额:100000.00", 0), 0u) << line();
}

// However narrow the line's place, what is drawn fits it and every figure in it is whole: the size
// goes down first, then the labels go from the right, then whole figures, with "…" in their place.
TEST(FundsLineFit, AFigureIsNeverCut) {
    const std::vector<FundsLineView::Item> items = {{"余额", "100000.00"},  {"可用", "100000.00"},
                                                    {"可取", "100000.00"},  {"股票市值", "4942153.00"},
                                                    {"资产", "5042153.00"}, {"盈亏", "247111.00"}};
    const std::string whole =
        "人民币: 余额:100000.00  可用:100000.00  可取:100000.00  股票市值:4942153.00  资产:5042153.00  "
        "盈亏:247111.00";
    const double full = ui::measureText(whole, FundsLineView::kLargestFontSize).width;
    const double smallest = ui::measureText(whole, FundsLineView::kSmallestFontSize).width;
    const struct {
        const char* what;
        double width;
        bool wholeText;    // the line as it is, at some size
        bool everyFigure;  // every figure is there
    } cases[] = {
        {"room to spare", full + 50, true, true},
        {"a smaller size", (full + smallest) / 2, true, true},
        {"labels left out", smallest - 30, false, true},
        {"figures left out", smallest / 3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FundsLineView::Fitted shown = FundsLineView::fit("人民币:", items, c.width);
        EXPECT_LE(ui::measureText(shown.text, shown.fontSize).width, c.width) << shown.text;
        EXPECT_GE(shown.fontSize, FundsLineView::kSmallestFontSize);
        EXPECT_LE(shown.fontSize, FundsLineView::kLargestFontSize);
        EXPECT_EQ(shown.text == whole, c.wholeText) << shown.text;
        EXPECT_EQ(shown.text.rfind("人民币: ", 0), 0u) << shown.text;
        // Each figure is there whole, with its label or without, or it and all after it are gone.
        std::size_t at = 0;
        bool gone = false;
        for (const auto& item : items) {
            const std::size_t found = shown.text.find(item.figure, at);
            if (found == std::string::npos) {
                gone = true;
                continue;
            }
            EXPECT_FALSE(gone) << item.label << " after a figure left out: " << shown.text;
            const std::size_t end = found + item.figure.size();
            EXPECT_TRUE(end == shown.text.size() || shown.text.compare(end, 2, "  ") == 0) << shown.text;
            at = end;
        }
        EXPECT_EQ(!gone, c.everyFigure) << shown.text;
        EXPECT_EQ(shown.text.ends_with("…"), gone) << shown.text;
    }
}

}  // namespace
