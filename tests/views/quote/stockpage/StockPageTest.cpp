// The single-stock page against the simulated broker: the requests it sends for a stock, what each
// component shows of the replies, the cross-hair, the keys, the quick-trade menu, and a reply for a
// stock the user has already left.

#include <gtest/gtest.h>

#include <algorithm>

#include "DrawingChecks.h"
#include "PageHost.h"
#include "platform/ui/Controls.h"
#include "tests/platform/MainLoopDrain.h"
#include "views/quote/EUZst.h"
#include "views/quote/QuoteFigures.h"

namespace page_test {
namespace {

using quote_figures::priceText;

// Adds to the page host the two things these tests repeat: opening a stock up to the point where
// its answer has been taken, and building mouse events in the chart's own x.
class StockPage : public StockPageHost {
protected:
    // Opens a stock and waits for its load reply and the information titles after it.
    void open(const simbroker::SimStock& s) {
        // Counted before the stock is asked for, so that the title request of a stock opened
        // earlier cannot end the wait below.
        const std::size_t titlesBefore = requestsOf(4630).size();
        page->getHqData(s.code, s.setcode, false);
        // The title request goes out once the load's answer has been taken, so its arrival at the
        // broker shows that the page has the stock's data. A failed assertion here leaves only
        // this helper; the calling test runs on.
        ASSERT_TRUE(waitForRequests(4630, titlesBefore + 1));
        ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    }
    // A mouse event at x of the minute chart.
    ui::MouseEvent at(double x, int clicks = 1) {
        ui::MouseEvent e;
        // The page's mouse handlers take window coordinates, so x is converted from the chart's.
        // The height is fixed at 100.
        e.locationInWindow = ui::locationInWindow(page->zst(), QPointF(x, 100));
        e.clickCount = clicks;
        return e;
    }
};

TEST_F(StockPage, LoadAsksForQuoteMinutesAndTicksThenTheInformationTitles) {
    const simbroker::SimStock s = stocks(0).at(3);
    open(s);

    const auto all = listener.requests();
    ASSERT_GE(all.size(), 2u);
    const auto load = std::find_if(all.begin(), all.end(), [](auto& r) { return r.command == 4617; });
    ASSERT_NE(load, all.end());
    // 11 is the refresh's 9, which asks for the snapshot and the ticks, with 2 added for the
    // minutes; a K-line load adds 4 for the bars instead and gives 13.
    EXPECT_EQ(combFlags(*load), 11);
    EXPECT_EQ(combCode(*load), s.code);
    // The search starts at the load and not at the first request, which also proves the order: the
    // titles are asked for after it.
    EXPECT_TRUE(std::any_of(load, all.end(), [](auto& r) { return r.command == 4630; }));
    ASSERT_FALSE(mainView.titles.empty());
    EXPECT_EQ(mainView.titles.back(), s.name);
    EXPECT_EQ(page->gpname(), s.name);

    // The quote panel: the broker's five levels each side.
    const simbroker::SimQuote q = market.quote(s);
    DataHqComponent& hq = page->hq();
    ASSERT_TRUE(hq.showFlag());
    const std::int32_t pre = hq.currInfo().dataPre;
    for (int level = 0; level < 5; ++level) {
        // The five sell levels fill rows 0 to 4 with the best one lowest, and the buy levels
        // follow from row 5 with the best one on top. Level 0 is therefore row 4 on the sell side
        // and row 5 on the buy side, while row 0 holds the fifth sell level, 卖五.
        EXPECT_EQ(hq.levelPriceText(4 - level), priceText(q.sellPrice[level], pre)) << level;
        EXPECT_EQ(hq.levelPriceText(5 + level), priceText(q.buyPrice[level], pre)) << level;
        EXPECT_EQ(hq.objectValue(hq.myTableView(), "vol", 5 + level), std::to_string(q.buyVolume[level]));
    }
    EXPECT_EQ(hq.objectValue(hq.myTableView(), "name", 0), "卖五");

    // The tick list asks for the 11 rows that fit and shows the broker's latest ticks.
    DataTickComponent& tick = page->tick();
    EXPECT_EQ(tick.showNum(), 11);
    // The number of rows that fit travels in the request, at byte 24 of its payload, so the list's
    // height must be settled before the load is sent.
    EXPECT_EQ(load->payload[24], 11);
    const auto ticks = market.ticks(s);
    ASSERT_EQ(tick.numberOfRows(tick.myTableView()), 11);
    const simbroker::SimTick& last = ticks.back();
    // Row 10 is the last of the 11: the newest tick stands at the bottom.
    EXPECT_EQ(tick.objectValue(tick.myTableView(), "price", 10), priceText(last.price, pre));
    EXPECT_EQ(tick.objectValue(tick.myTableView(), "vol", 10), std::to_string(last.volume));
    EXPECT_EQ(tick.objectValue(tick.myTableView(), "flag", 10), last.side == 1 ? "S" : "B");

    // The minute chart: the broker's minutes from the open.
    const auto minutes = market.minutes(s);
    ASSERT_EQ(page->zst().m_MinuteData().size(), minutes.size());
    EXPECT_EQ(page->zst().m_MinuteData().front().minute, minutes.front().minute);
    EXPECT_TRUE(page->zst().dataFlag());
}

TEST_F(StockPage, RefreshAsksForQuoteAndTicksAndTheKLineLoadsWithBars) {
    const simbroker::SimStock s = stocks(1).at(5);
    open(s);
    page->getRefreshData();
    // The counts run over the whole test: the load of open() is the first 4617, so the refresh is
    // the second and stands at index 1.
    ASSERT_TRUE(waitForRequests(4617, 2));
    EXPECT_EQ(combFlags(requestsOf(4617).at(1)), 9);

    page->dealKeyBoardEvent(key(ui::key::F5));
    ASSERT_TRUE(waitForRequests(4617, 3));
    EXPECT_EQ(combFlags(requestsOf(4617).at(2)), 13);
    EXPECT_EQ(page->showFlag(), 2);
    EXPECT_TRUE(page->zst().isHidden());
    EXPECT_FALSE(page->fxt().isHidden());
    // waitForRequests returns when the broker has the request, which can be before the answer is
    // back. The bars are therefore waited for in the model itself.
    ASSERT_TRUE(waitFor([&] { return !page->fxt().model().m_AnalyseData().empty(); }));

    // Going back to the minute chart loads it anew, with the minutes and not just the refresh's
    // snapshot and ticks.
    page->dealKeyBoardEvent(key(ui::key::Return));
    ASSERT_TRUE(waitForRequests(4617, 4));
    EXPECT_EQ(combFlags(requestsOf(4617).at(3)), 11);
    EXPECT_EQ(page->showFlag(), 1);
}

TEST_F(StockPage, FastSwitchingShowsTheLastStockOnly) {
    const auto list = stocks(0);
    const simbroker::SimStock& first = list.at(1);
    const simbroker::SimStock& second = list.at(2);
    const simbroker::SimStock& last = list.at(7);

    // The first stock's reply comes only after the user has moved on twice.
    listener.holdReplies(true);
    page->getHqData(first.code, first.setcode, false);
    // The first request must have reached the broker before the user moves on; otherwise there
    // would be no late answer to drop.
    ASSERT_TRUE(waitForRequests(4617, 1));
    page->getHqData(second.code, second.setcode, false);
    page->getHqData(last.code, last.setcode, false);
    listener.holdReplies(false);
    // Only the answer to the last stock is followed by a title request, so a single one marks the
    // end of all three loads.
    ASSERT_TRUE(waitForRequests(4630, 1));
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());

    EXPECT_EQ(combCode(requestsOf(4617).front()), first.code);  // answered, late
    // Each stock is named as it is asked for (by its code: the host has no code tables); the late
    // answer names nothing.
    EXPECT_EQ(mainView.titles, (std::vector<std::string>{first.code, second.code, last.code, last.name}));
    EXPECT_EQ(page->gpcode(), last.code);
    EXPECT_EQ(page->gpname(), last.name);
    EXPECT_EQ(page->hq().currInfo().gpcode, last.code);
    EXPECT_EQ(page->zst().currInfo().gpcode, last.code);
    EXPECT_EQ(page->zst().m_MinuteData().size(), market.minutes(last).size());
    // A dropped answer must not ask for titles either; a second 4630 would show that an earlier
    // stock's answer had been handled.
    EXPECT_EQ(requestsOf(4630).size(), 1u);
}

// A stock the server has no data for, over either chart: the window names the stock asked for, not
// the one before it, the page says it has no data, and adding it to the self-selected list names it
// too; the next stock with data takes the message away.
TEST_F(StockPage, AStockWithoutDataIsNamedAndSaysSo) {
    const simbroker::SimStock before = stocks(0).at(3), after = stocks(1).at(2);
    simbroker::SimStock missing;
    missing.code = "399999";
    // The test rests on the simulated market not knowing this code, so that is checked before
    // anything else.
    ASSERT_EQ(market.find(missing.setcode, missing.code), nullptr);
    for (const std::int32_t chart : {1, 2}) {
        SCOPED_TRACE(chart);
        // Both rounds add the same code. Without the clearing, the second round's first attempt
        // would report the stock as already there.
        mainView.zxg.clear();
        page->setSwitchInfo(chart);
        open(before);
        EXPECT_TRUE(page->noDataLabel().isHidden());

        // open() waits for a title request here too, so an answer without data must still be
        // followed by one.
        open(missing);
        ASSERT_FALSE(mainView.titles.empty());
        EXPECT_EQ(mainView.titles.back(), missing.code);
        EXPECT_EQ(page->gpcode(), missing.code);
        EXPECT_FALSE(page->hq().showFlag());
        EXPECT_FALSE(page->noDataLabel().isHidden());
        EXPECT_EQ(page->noDataLabel().stringValue(), "暂无数据");
        const ui::Rect shown = ui::widgetFrame(page->noDataLabel());
        // The message has to stay within the chart's area: its right edge may reach the column of
        // kRightWidth at the page's right, but not run into it.
        EXPECT_LT(shown.x + shown.width, kPageFrame.width - EUZst::kRightWidth + 1);
        // A code without a name is named by the code alone.
        page->rightMenu(5);
        ASSERT_FALSE(alerts.shown().empty());
        EXPECT_EQ(alerts.shown().back().message, missing.code + "已成功加入自选股");
        // The second attempt finds the entry that the first one made and must say so rather than
        // add it again.
        page->rightMenu(5);
        EXPECT_EQ(alerts.shown().back().message, missing.code + "已存在自选股中");

        // Opening a stock with data after the missing one has to undo each sign of it: the title,
        // the message and the hidden quote panel.
        open(after);
        EXPECT_EQ(mainView.titles.back(), after.name);
        EXPECT_TRUE(page->noDataLabel().isHidden());
        EXPECT_TRUE(page->hq().showFlag());
    }
}

TEST_F(StockPage, CrossHairFollowsTheArrowKeysAndThePointer) {
    const simbroker::SimStock s = stocks(0).at(4);
    open(s);
    DataZstComponent& zst = page->zst();
    const auto n = static_cast<std::int32_t>(zst.m_MinuteData().size());
    // The steps below need point 10 to lie well inside the series, apart from both its first and
    // its last point.
    ASSERT_GT(n, 20);

    // With no cross-hair on show, the right arrow brings it up on the first point instead of
    // moving it by one.
    page->dealKeyBoardEvent(key(ui::key::RightArrow));
    EXPECT_TRUE(zst.zstCross().showFlag());
    EXPECT_EQ(zst.cursor(), 0);
    EXPECT_TRUE(zst.detailShowFlag());
    const std::string firstTime = minuteTimeText(zst.m_MinuteData()[0].minute);
    // Found once in the detail box's drawing: the box shows the minute under the cross-hair and
    // not merely that it is visible.
    EXPECT_EQ(textCalls(ui::recordDrawing(zst.detailComponent()), firstTime).size(), 1u);
    EXPECT_FLOAT_EQ(zst.zstCross().yPos(), zst.getYFromValue(zst.m_MinuteData()[0].now, 1));

    page->dealKeyBoardEvent(key(ui::key::LeftArrow));
    // The cursor wraps at both ends: left from point 0 goes to the last one, and right from there
    // returns to 0.
    EXPECT_EQ(zst.cursor(), n - 1);
    page->dealKeyBoardEvent(key(ui::key::RightArrow));
    EXPECT_EQ(zst.cursor(), 0);

    const MinuteGeometry& g = zst.minuteGeometry();
    // The middle of minute 10, which is where the cross-hair's line is expected to stand; an x at
    // the minute's edge could fall to its neighbour by rounding.
    const double x = g.minuteX(10) + g.minuteWidth / 2;
    page->mouseMoved(at(x));
    EXPECT_EQ(zst.cursor(), 10);
    EXPECT_FLOAT_EQ(zst.zstCross().xPos(), static_cast<float>(x));
    EXPECT_EQ(zst.detailComponent().minuteInfo()->minute, zst.m_MinuteData()[10].minute);
    // Beyond the last point the cursor stays on it.
    page->mouseMoved(at(g.viewWidth - 61));
    // The series covers only the morning so far, so the right end of the plot lies far past its
    // last point and the cursor is held at n - 1.
    EXPECT_EQ(zst.cursor(), n - 1);

    // A double click on the shown cross-hair hides it; another shows it where it is.
    zst.mouseUp(at(x, 2));
    EXPECT_FALSE(zst.zstCross().showFlag());
    EXPECT_FALSE(zst.detailShowFlag());
    zst.mouseUp(at(x, 2));
    EXPECT_TRUE(zst.zstCross().showFlag());
    // The pointer had left the cursor on the last point; the click's own x puts it back on 10.
    EXPECT_EQ(zst.cursor(), 10);

    // Esc hides it first, then asks for the quote list.
    ASSERT_TRUE(mainView.hqCalls.empty());
    page->dealKeyBoardEvent(key(ui::key::Escape));
    EXPECT_FALSE(zst.zstCross().showFlag());
    // The first Esc is used up by hiding the cross-hair. Only the second one reaches the main
    // view, so the call list must still be empty here.
    EXPECT_TRUE(mainView.hqCalls.empty());
    page->dealKeyBoardEvent(key(ui::key::Escape));
    // 6004 is passed on without a stock: the code is empty and the numbers that do not apply are
    // -1.
    EXPECT_EQ(mainView.hqCalls, (std::vector<ProcessCall>{{"", -1, 6004, -1, -1, ""}}));

    // A double click in the right axis strip asks to switch charts.
    zst.mouseUp(at(g.viewWidth - 20, 2));
    EXPECT_EQ(mainView.hqCalls.back(), (ProcessCall{"", -1, 6010, -1, -1, ""}));
    EXPECT_FALSE(zst.zstCross().showFlag());
}

TEST_F(StockPage, TheDetailBoxListsTheMinuteUnderTheCrossHair) {
    DataDetailComponent box({0, 0, 60, 280});
    // The last argument is the close that the colours and the change are measured against; it
    // equals the price here, so the change is zero.
    box.showDetail({570, 9.5f, 9.4f, 10, 0}, false, 2, 9.5f);
    const auto calls = ui::recordDrawing(box);
    EXPECT_EQ(firstUnsoundCall(calls), "");
    // The price equals the close and is white, the average of 9.40 lies below it and is green. The
    // amount is worked out from the volume in lots of 100: 9.5 * 10 * 100 = 9500.0.
    const std::pair<const char*, ui::Color> values[] = {
        {"09:30", ui::Color::white()}, {"9.50", ui::Color::white()},  {"9.40", quote_figures::green()},
        {"0.00", ui::Color::white()},  {"0.00%", ui::Color::white()}, {"9500.0", ui::Color::yellow()}};
    for (const auto& [text, colour] : values) {
        const auto found = textCalls(calls, text);
        ASSERT_FALSE(found.empty()) << text;
        EXPECT_TRUE(drawnInColour(found.front(), colour.r, colour.g, colour.b)) << found.front();
    }
    box.showDetail({605, 9.5f, 9.4f, 20, 0}, false, 2, 9.5f);
    // Twice the volume gives 9.5 * 20 * 100 = 19000, which is past ten thousand and so reads in 万.
    EXPECT_EQ(textCalls(ui::recordDrawing(box), "1.9万").size(), 1u);
    EXPECT_EQ(textCalls(ui::recordDrawing(box), "10:05").size(), 1u);
    // An index: the amount in 万 of the hundreds, no volume row, the frame open at the bottom.
    box.showDetail({900, 3000, 3000, 250000, 0}, true, 2, 3000);
    const auto index = ui::recordDrawing(box);
    // 250000 times 100 is 25000000, or 2500万; the price of 3000 plays no part in it.
    EXPECT_EQ(textCalls(index, "2500万").size(), 1u);
    EXPECT_TRUE(textCalls(index, "成交量").empty());
    // The box is 60 by 280. The frame starts at 40 and ends at 279, which leaves the lowest 40
    // points without a border.
    EXPECT_EQ(std::count(index.begin(), index.end(), "strokeRect 0 40 59 239"), 1);
}

TEST_F(StockPage, MovingTheCrossHairRedrawsOnlyTheOverlay) {
    open(stocks(0).at(4));
    DataZstComponent& zst = page->zst();
    // The first grab draws the chart once, so that the count taken next holds what a change of the
    // cross-hair alone must not raise.
    page->grab();
    const std::uint64_t drawn = zst.chartDraws();
    page->dealKeyBoardEvent(key(ui::key::RightArrow));
    page->mouseMoved(at(zst.minuteGeometry().minuteX(5)));
    page->grab();
    // The second grab paints the page with the cross-hair moved twice, yet the chart under it must
    // not have been drawn again.
    EXPECT_EQ(zst.chartDraws(), drawn);
    // A new snapshot draws the chart again.
    page->getRefreshData();
    ASSERT_TRUE(waitForRequests(4617, 2));
    // The wait above ends when the broker has the request, perhaps before its answer is in. Asking
    // for the redraw here makes the next grab draw the chart whatever the timing.
    zst.redraw();
    page->grab();
    EXPECT_EQ(zst.chartDraws(), drawn + 1);
}

TEST_F(StockPage, AnIndexShowsItsOwnTableAndTheAdvanceDeclineCounts) {
    const auto all = market.market(1);
    const auto index = std::find_if(all.begin(), all.end(), [](auto& s) { return s.index; });
    ASSERT_NE(index, all.end());
    open(*index);
    DataHqComponent& hq = page->hq();
    ASSERT_TRUE(hq.showFlag());
    ASSERT_NE(hq.currInfo().zsflag, 0);
    EXPECT_TRUE(hq.showsIndexTable());
    // An index and a stock have a table each in the same panel, and only one of them may be on
    // show.
    EXPECT_TRUE(hq.myTableView().isHidden());
    ui::TableView& table = hq.myTableViewforZS();
    EXPECT_EQ(hq.numberOfRows(table), 14);
    // Without the status bar's quotes the turnover rows stay empty; the index's own rows are filled.
    EXPECT_EQ(hq.objectValue(table, "zsprice", 0), "");
    EXPECT_EQ(hq.objectValue(table, "zsname", 4), "最新指数");
    EXPECT_EQ(hq.objectValue(table, "zsprice", 4), quote_figures::fixedText(hq.currInfo().nowP, 2));
    EXPECT_EQ(hq.objectValue(table, "zsprice", 6), quote_figures::fixedText(hq.currInfo().closeP, 2));
    std::vector<SinHqInfo> statusBar(8);
    // Entry 1 of the status bar's quotes feeds row 0 of the table: 123456789 reads as 1.2346亿.
    statusBar[1].amount = 123456789;
    // The panel keeps this function and calls it whenever a row is read, and it hands out a
    // pointer to a local. The vector therefore has to live until the last drawing below.
    hq.setIndexQuotes([&] { return &statusBar; });
    EXPECT_EQ(hq.objectValue(table, "zsprice", 0), "1.2346亿");

    const auto drawing = ui::recordDrawing(hq);
    EXPECT_EQ(firstUnsoundCall(drawing), "");
    EXPECT_EQ(textCalls(drawing, "涨家数").size(), 1u);
    // 现价 belongs to the stock's table, so finding it here would mean that both tables were drawn.
    EXPECT_EQ(textCalls(drawing, "现价").size(), 0u);
    // No middle lines: the top and bottom ones only.
    EXPECT_EQ(
        std::count_if(drawing.begin(), drawing.end(), [](auto& l) { return l.rfind("strokeLine", 0) == 0; }),
        2);
}

// A figure too wide for its 45-point cell at the panel's 13 points is drawn smaller, never cut: a cut
// number reads as another number.
TEST_F(StockPage, PanelFiguresAreDrawnWholeInTheirCells) {
    const auto snapshotOf = [](std::int32_t dataPre, float now, float change, float rate, float pe) {
        SinHqInfo s;
        s.gpcode = "159915";
        s.gpname = "创业板ETF";
        s.dataPre = dataPre;
        // The close is derived from the price and the change, so the figures of one snapshot agree
        // with each other. Volume, amount and capital are large on purpose, to put the remaining
        // cells under the same strain.
        s.closeP = now - change;
        s.nowP = s.openP = s.maxP = s.minP = now;
        s.zad = change;
        s.zaf = rate;
        s.volume = 98765432;
        s.amount = 987654321;
        s.ActiveCapital = 1234567;
        s.exchange = 12.34f;
        s.J_syl = pe;
        return s;
    };
    const struct {
        const char* what;
        SinHqInfo info;
        std::vector<std::string> whole;  // figures that must be drawn, each in full
    } cases[] = {
        {"three decimals, a fall",
         snapshotOf(3, 2.449f, -0.052f, -2.085f, 35.2f),
         {"-2.085%", "-0.052", "2.449"}},
        {"three decimals, a rise of more than ten per cent",
         snapshotOf(3, 12.345f, 1.234f, 11.106f, 1234.5f),
         {"11.106%", "1.234", "12.345", "1234.5"}},
        {"two decimals, a large price",
         snapshotOf(2, 1888.88f, -88.88f, -4.49f, 9.9f),
         {"-4.49%", "1888.88"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page->hq().showBase(c.info);
        const auto drawing = ui::recordDrawing(page->hq());
        // First, each figure must occur in full; then every text drawn, whichever it is, must fit
        // the width of its cell.
        for (const std::string& figure : c.whole) {
            EXPECT_FALSE(textCalls(drawing, figure).empty()) << figure;
        }
        for (const std::string& line : drawing) {
            if (line.rfind("drawText", 0) != 0) {
                continue;
            }
            // The text begins after the ten characters of the call's name, the space and the
            // opening quote, and ends at the last quote of the line.
            const std::string text = line.substr(10, line.rfind('"') - 10);
            const std::vector<double> n = callNumbers(line);
            ASSERT_GE(n.size(), 5u) << line;
            // The width is measured at the size the text was drawn in, n[4], and compared with the
            // cell's width, n[2]. Measuring at the panel's usual 13 points would fail the very
            // figures that were made smaller to fit.
            EXPECT_LE(ui::measureText(text, n[4]).width, n[2]) << line;
        }
    }
}

// The price axis of a quiet day's narrow range: a label per row, none repeating its neighbour.
TEST_F(StockPage, MinutePriceLabelsOfANarrowRangeNeverRepeat) {
    // On a flat day the step floor alone sets the range: 3.03 with cents spans 3.01 to 3.05, and
    // ten rows divide that into 0.004 each. Two decimals would print neighbours alike, so the
    // labels carry one more than the price does, and the same goes for 1.5 with its rows of
    // 0.0004.
    const struct {
        const char* what;
        std::int32_t dataPre;
        float close;
        std::vector<std::string> expected;  // rows from the top
    } cases[] = {
        {"cents, a flat day",
         2,
         3.03f,
         {"3.050", "3.046", "3.042", "3.038", "3.034", "3.030", "3.026", "3.022", "3.018", "3.014"}},
        {"mills, a flat day",
         3,
         1.5f,
         {"1.5020", "1.5016", "1.5012", "1.5008", "1.5004", "1.5000", "1.4996", "1.4992", "1.4988",
          "1.4984"}},
        {"cents, a wide range", 2, 10.0f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SinHqInfo info;
        info.gpcode = "600000";
        info.dataPre = c.dataPre;
        info.closeP = info.nowP = info.openP = info.maxP = info.minP = c.close;
        std::vector<Minute_Unit> minutes;
        for (std::int16_t i = 0; i < 30; ++i) {
            // A case without expected texts gets prices swinging by 0.5 around the close, for a
            // wide range. Only the number of its labels and their being different are checked.
            const float now = c.expected.empty() ? c.close + (i % 2 == 0 ? 0.5f : -0.5f) : c.close;
            minutes.push_back({static_cast<std::int16_t>(570 + i), now, now, 100, 0});
        }
        page->zst().showMinute(minutes, info);
        std::vector<std::pair<double, std::string>> axis;  // (y, text) of the left axis
        for (const std::string& line : ui::recordDrawing(page->zst())) {
            const std::vector<double> n = callNumbers(line);
            // The left axis is told by its cells, at x 0 and 58 wide. The volume labels share that
            // strip, so a decimal point is asked for too; a volume label slipping in would break
            // the count of ten below.
            if (line.rfind("drawText \"", 0) == 0 && n.size() >= 4 && n[0] == 0 && n[2] == 58 &&
                line.find('.') != std::string::npos) {
                axis.emplace_back(n[1], line.substr(10, line.find('"', 10) - 10));
            }
        }
        // The recorded y grows upwards, so the highest y comes first to give the rows from the
        // top.
        std::sort(axis.begin(), axis.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::string> texts;
        for (const auto& [y, text] : axis) {
            texts.push_back(text);
        }
        ASSERT_EQ(texts.size(), 10u);
        EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end())
            << ::testing::PrintToString(texts);
        if (!c.expected.empty()) {
            EXPECT_EQ(texts, c.expected);
        }
    }
}

// The volume axis, both sides alike: a thinly traded day's levels read apart, a busy day's as the
// scale's step and in 万 from 100,001 on.
TEST_F(StockPage, MinuteVolumeLabelsTellTheLevelsApart) {
    // The largest minute sets the scale: 10 lots make a top of 11, shown as five levels of 2.2,
    // and 1000 lots give the step of 219. Figures in 万 are cut, not rounded: five times 61113 is
    // 305565 and reads 30万.
    const struct {
        const char* what;
        std::int32_t smallest, largest;     // minute volumes, in lots
        std::vector<std::string> expected;  // rows from the bottom
    } cases[] = {
        {"2 to 10 lots", 2, 10, {"2.2", "4.4", "6.6", "8.8", "11.0"}},
        {"one lot a minute", 1, 1, {"0.2", "0.4", "0.6", "0.8", "1.0"}},
        {"a busy day", 100, 1000, {"219", "438", "657", "876", "1095"}},
        {"a very busy day", 1000, 1000000, {"21万", "43万", "65万", "87万", "109万"}},
        // One unit on the axis: the lowest row, 61113, reads in 万 as the top row does.
        {"a top row just in 万", 1000, 277787, {"6万", "12万", "18万", "24万", "30万"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SinHqInfo info;
        info.gpcode = "000002";
        info.dataPre = 2;
        info.closeP = info.nowP = info.openP = info.maxP = info.minP = 10.0f;
        std::vector<Minute_Unit> minutes;
        for (std::int16_t i = 0; i < 30; ++i) {
            // One minute alone has the large volume, so the labels can only come from the maximum
            // and not from an average or the last point.
            const std::int32_t volume = i == 7 ? c.largest : c.smallest;
            minutes.push_back({static_cast<std::int16_t>(570 + i), 10.0f, 10.0f, volume, 0});
        }
        page->zst().showMinute(minutes, info);
        const double right = page->zst().viewWidth() - 55;
        std::vector<std::pair<double, std::string>> left, rightAxis;  // (y, text)
        for (const std::string& line : ui::recordDrawing(page->zst())) {
            const std::vector<double> n = callNumbers(line);
            // The volume labels are the yellow ones, which sets them apart from the price labels
            // in the same strips. The count is tested first because the fields and the colour are
            // read from these numbers.
            if (line.rfind("drawText \"", 0) != 0 || n.size() < 8 || !drawnInColour(line, 1, 1, 0)) {
                continue;
            }
            const std::string text = line.substr(10, line.find('"', 10) - 10);
            // The two axes differ only in their cells: x 0 and 58 wide on the left, 55 short of
            // the view's right edge and 60 wide on the right.
            if (n[0] == 0 && n[2] == 58) {
                left.emplace_back(n[1], text);
            } else if (n[0] == right && n[2] == 60) {
                rightAxis.emplace_back(n[1], text);
            }
        }
        for (auto* axis : {&left, &rightAxis}) {
            // Sorted by rising y, so from the bottom row up, the reverse of the price axis test
            // above.
            std::sort(axis->begin(), axis->end());
            std::vector<std::string> texts;
            for (const auto& [y, text] : *axis) {
                texts.push_back(text);
            }
            EXPECT_EQ(texts, c.expected);
        }
    }
}

TEST_F(StockPage, PageKeysOpenTheNeighbouringStocks) {
    const auto list = stocks(1);
    open(list.at(2));
    // The recording main view gives these two answers whichever stock is asked about; the
    // neighbours are fixed and do not move along with the page.
    mainView.next = stockInfo(list.at(3));
    mainView.previous = stockInfo(list.at(1));

    page->dealKeyBoardEvent(key(ui::key::PageDown));
    ASSERT_TRUE(waitForRequests(4630, 2));
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    EXPECT_EQ(combCode(requestsOf(4617).back()), list.at(3).code);
    EXPECT_EQ(mainView.titles.back(), list.at(3).name);

    page->dealKeyBoardEvent(key(ui::key::PageUp));
    ASSERT_TRUE(waitForRequests(4630, 3));
    // The page stood on entry 3, but the answer for the previous stock is still entry 1, so that
    // is the code expected.
    EXPECT_EQ(combCode(requestsOf(4617).back()), list.at(1).code);

    // Without a neighbour nothing is asked.
    mainView.next.reset();
    page->dealKeyBoardEvent(key(ui::key::PageDown));
    // Nothing can be waited for when no request is due. Running the posted calls gives a wrongly
    // sent one the chance to show up before the count.
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    // One load from open() and one for each of the two page keys that had a neighbour.
    EXPECT_EQ(requestsOf(4617).size(), 3u);
}

TEST_F(StockPage, QuickTradeMenuHandsTheRowPriceToTheMainView) {
    const simbroker::SimStock s = stocks(0).at(6);
    open(s);
    DataHqComponent& hq = page->hq();
    ASSERT_TRUE(hq.hqMenu());
    const simbroker::SimQuote q = market.quote(s);
    // Row 0 is the fifth sell level, sellPrice[4], and row 6 the second buy level, buyPrice[1],
    // because the buy side starts at row 5.
    const std::string ask5 = priceText(q.sellPrice[4], hq.currInfo().dataPre);
    const std::string bid2 = priceText(q.buyPrice[1], hq.currInfo().dataPre);

    hub->setTradeLoginFlag(true);
    // The menu acts on the row selected before it, so each click has to come ahead of its menu
    // call; the price handed over is that row's text.
    hq.singleClick(0);
    EXPECT_EQ(hq.selectIndex(), 0);
    hq.rightMenu(0);
    hq.singleClick(6);
    hq.rightMenu(3);
    hq.rightMenu(4);
    // The first two calls carry the stock and the price of the row, one for each side of the
    // trade. The third opens something that belongs to no stock, so its code and price are empty.
    EXPECT_EQ(mainView.tradeCalls, (std::vector<ProcessCall>{{s.code, s.setcode, 6100, 0, -1, ask5},
                                                             {s.code, s.setcode, 6101, 1, -1, bid2},
                                                             {"", -1, 6104, 7, -1, ""}}));
    // The menu's items are the same actions.
    std::vector<std::string> titles;
    for (int i = 0; i < 5; ++i) {
        titles.push_back(hq.hqMenu()->itemAt(i).title());
    }
    EXPECT_EQ(titles.front(), "闪电买入\t21");

    hub->setTradeLoginFlag(false);
    hq.rightMenu(0);
    // Without a trade login the same menu item raises an alert, and the main view must not hear of
    // it: the three calls made earlier remain the only ones.
    EXPECT_EQ(mainView.tradeCalls.size(), 3u);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].informativeText, DataHqComponent::kNotLoggedIn);

    // A new snapshot clears the selection.
    page->getRefreshData();
    ASSERT_TRUE(waitForRequests(4617, 2));
    // The selection goes when the answer is taken, not when the request is sent, so this needs a
    // wait of its own.
    ASSERT_TRUE(waitFor([&] { return hq.selectIndex() == -1; }));
}

TEST_F(StockPage, AddingToTheSelfSelectedListTellsWhetherItWasThere) {
    const simbroker::SimStock s = stocks(0).at(2);
    open(s);
    page->rightMenu(5);
    // The key goes the same way as the menu item, so the second attempt finds the entry made by
    // the first.
    page->dealKeyBoardEvent(key(ui::key::Z, ui::ControlKey));
    ASSERT_EQ(alerts.shown().size(), 2u);
    EXPECT_EQ(alerts.shown()[0].message, s.name + "(" + s.code + ")已成功加入自选股");
    EXPECT_EQ(alerts.shown()[1].message, s.name + "(" + s.code + ")已存在自选股中");
    // The market's digit stands before the code. One entry after two attempts shows that the
    // second added nothing.
    EXPECT_EQ(mainView.zxg, std::vector<std::string>{"0" + s.code});
}

// Before any stock was opened the page has nothing to add: no entry, no alert.
TEST_F(StockPage, APageWithoutAStockAddsNothingToTheSelfSelectedList) {
    page->rightMenu(5);
    page->dealKeyBoardEvent(key(ui::key::Z, ui::ControlKey));
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_TRUE(mainView.zxg.empty());
}

TEST_F(StockPage, DrawsFiguresInTheirColoursAndAVolumeBarPerMinute) {
    const simbroker::SimStock s = stocks(0).at(5);
    open(s);
    const SinHqInfo& info = page->hq().currInfo();

    const auto hq = ui::recordDrawing(page->hq());
    EXPECT_EQ(firstUnsoundCall(hq), "");
    const auto now = textCalls(hq, priceText(info.nowP, info.dataPre));
    ASSERT_FALSE(now.empty());
    // The expected colour comes from the price against the close, taken from the page's own
    // snapshot, so the test holds whichever way the simulated stock has moved.
    const ui::Color expected = quote_figures::upDownColor(info.nowP, info.closeP, info.dataPre);
    EXPECT_TRUE(drawnInColour(now.front(), expected.r, expected.g, expected.b)) << now.front();
    // The change and its rate in the colour of their sign.
    const ui::Color change = info.zaf > 0   ? quote_figures::red()
                             : info.zaf < 0 ? quote_figures::green()
                                            : ui::Color::white();
    const auto rate = textCalls(hq, priceText(info.zaf, info.dataPre) + "%");
    ASSERT_EQ(rate.size(), 1u);
    EXPECT_TRUE(drawnInColour(rate.front(), change.r, change.g, change.b)) << rate.front();
    EXPECT_EQ(textCalls(hq, "现价").size(), 1u);
    EXPECT_EQ(textCalls(hq, s.code + "  " + s.name).size(), 1u);

    const auto zst = ui::recordDrawing(page->zst());
    EXPECT_EQ(firstUnsoundCall(zst), "");
    const auto segments =
        std::find_if(zst.begin(), zst.end(), [](auto& l) { return l.rfind("strokeSegments", 0) == 0; });
    ASSERT_NE(segments, zst.end());
    // Each point of the call has two numbers, and each bar is a segment with two ends. 60 minutes
    // would thus give 240 numbers, 120 points and 60 bars.
    const std::size_t points = callNumbers(*segments).size() / 2;
    EXPECT_EQ(points, 2 * page->zst().m_MinuteData().size());
    // Searched backwards from the bars: the colour that counts is the last one set before them,
    // not the first in the drawing.
    const auto colour = std::find_if(std::make_reverse_iterator(segments), zst.rend(),
                                     [](auto& l) { return l.rfind("strokeColor", 0) == 0; });
    ASSERT_NE(colour, zst.rend());
    EXPECT_EQ(*colour, "strokeColor calibrated 1 1 0 1");  // yellow bars
    EXPECT_EQ(textCalls(zst, s.name).size(), 1u);
}

TEST_F(StockPage, AStockWithoutTradesDrawsNothingMeaningless) {
    // Only the close is known: the current price and the volume are left unset, as are the prices
    // of the thirty minutes.
    SinHqInfo quiet;
    quiet.setcode = 0;
    quiet.gpcode = "000999";
    quiet.gpname = "停牌股";
    quiet.closeP = 8.5f;
    quiet.dataPre = 2;
    std::vector<Minute_Unit> minutes(30);
    for (std::size_t i = 0; i < minutes.size(); ++i) {
        minutes[i].minute = static_cast<std::int16_t>(570 + i);
    }
    page->zst().showMinute(minutes, quiet);
    page->hq().showBase(quiet);
    // The page is also squeezed below the room its parts need and then to nothing, because sizes
    // of zero or less are where a division or a negative width would show in the drawing.
    for (const ui::Rect frame : {kPageFrame, ui::Rect{0, 0, 230, 40}, ui::Rect{0, 0, 0, 0}}) {
        page->setFrame(frame);
        for (ui::View* view : std::initializer_list<ui::View*>{
                 page.get(), &page->zst(), &page->hq(), &page->tick(), &page->zst().detailComponent()}) {
            EXPECT_EQ(firstUnsoundCall(ui::recordDrawing(*view)), "") << frame.width;
        }
    }
    // With no price in the series the range is two steps of a cent around the close of 8.50. It
    // depends on the data alone, so the empty frame set last does not change it.
    EXPECT_FLOAT_EQ(page->zst().m_dMaxPrice(), 8.52f);
    EXPECT_FLOAT_EQ(page->zst().m_dMinPrice(), 8.48f);
    const auto hq = ui::recordDrawing(page->hq());
    EXPECT_EQ(textCalls(hq, std::string(quote_figures::kNoValue)).size(), 1u);  // 换手
    // The close must not appear in the panel in place of the prices that are missing.
    EXPECT_TRUE(textCalls(hq, "8.50").empty());
}

TEST_F(StockPage, RefreshExtendsTheMinuteChartByTheServerClock) {
    const simbroker::SimStock s = stocks(0).at(8);
    open(s);
    const std::size_t held = page->zst().m_MinuteData().size();
    // The server clock in the trading minute after the held series: a new point is appended.
    const TradingClock sessions;
    std::int32_t t = 570;
    // The minute is searched for and not computed from the length, because trading minutes do not
    // run on through the midday break. They are numbered from 1, so the one after the held series
    // is held + 1; with three points held that is 09:33.
    while (t < 900 && sessions.getRuvMinute(t / 60, t % 60) != static_cast<std::int32_t>(held) + 1) {
        ++t;
    }
    // This date and the one in serverNow have to name the same day, or the page gets no server
    // clock at all.
    hub->quoteHost().sysYMD = kMarketDate;
    const auto localStart = std::chrono::sys_days{std::chrono::year{1970} / 1 / 1};
    const auto serverNow = std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} +
                           std::chrono::minutes{t} + std::chrono::seconds{5};
    // The application clock stands at the start of 1970, so the offset is the whole distance from
    // there to the server's time. The five seconds put it inside the minute and not on its edge.
    hub->quoteHost().clockOffset = std::chrono::duration_cast<std::chrono::seconds>(serverNow - localStart);
    const auto server = page->serverClock();
    ASSERT_TRUE(server);
    EXPECT_EQ(server->date, kMarketDate);
    EXPECT_EQ(server->hour * 60 + server->minute, t);

    page->getRefreshData();
    ASSERT_TRUE(waitForRequests(4617, 2));
    // The point is added when the answer has been taken, so the series is waited for and not just
    // the request.
    ASSERT_TRUE(waitFor([&] { return page->zst().m_MinuteData().size() == held + 1; }));
    // The new point follows directly on the last one held; a gap in between would have called for
    // a reload.
    EXPECT_FALSE(page->reloadFlag());

    // A server day other than the quote server's: no extension.
    hub->quoteHost().sysYMD = kMarketDate + 1;
    EXPECT_FALSE(page->serverClock());
}

}  // namespace
}  // namespace page_test
