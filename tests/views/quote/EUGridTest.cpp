// The quote list against the simulated broker, with a small host in the main view's place: the
// first page, domains and their buttons, sorting by header, paging with its wraps, keys, the
// wheel, clicks and the right-click menu, the self-selected list, and fast switching with replies
// held back by the broker.
#include <gtest/gtest.h>

#include <algorithm>

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdio>
#include <sstream>

#include "config/ClientInfo.h"
#include "config/localCache.h"
#include "platform/ui/Alert.h"
#include "tests/support/RunMainLoop.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/views/quote/GridHost.h"
#include "views/quote/QuoteFigures.h"
#include "views/quote/SortMarkHeaderCell.h"

namespace {

using grid_test::Broker;
using grid_test::GridHost;
using grid_test::PageRequest;

// 20 rows a page at creation.
constexpr double kTwentyRows = 26 + 20 * EUGrid::kRowPitch;

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Runs a real grid over a real connection to the simulated broker. The tests act through the
// helpers below, call `settle` to let the replies in, and then compare the grid, the host's
// records and the broker's request log.
class GridPage : public testing::Test {
protected:
    static void SetUpTestSuite() { grid_test::ensureApplication(); }

    void SetUp() override {
        // A failure here skips the test body, but TearDown still runs, so TearDown must not touch
        // the hub or the grid, which may not exist yet.
        ASSERT_TRUE(broker.started);
        ui::installAlertPresenter(&alerts);
        hub = grid_test::hubFor(transport, broker.listener.port());
        makeGrid(kTwentyRows);
    }
    void TearDown() override {
        broker.release();
        // The presenter is taken out while `alerts` still exists; the fixture's members are
        // destroyed after TearDown.
        ui::installAlertPresenter(nullptr);
    }

    // Can be called again within a test to start over with another height. The host's raw pointer
    // is cleared before the old grid dies, and both delegates are set before the new grid is
    // shown.
    void makeGrid(double height) {
        if (grid) {
            host.grid = nullptr;
            grid.reset();
        }
        grid = std::make_unique<EUGrid>(ui::Rect{0, 0, 1000, height}, *hub);
        grid->setOperProcessDelegate(&host);
        grid->setOperZXGDelegate(&host);
        host.grid = grid.get();
        grid->show();
    }

    // Waits until every request of the list has its answer.
    void settle() {
        // With nothing waiting the condition already holds, so a step that sends nothing passes
        // straight through. An answered request has reached the broker's log, so request counts
        // taken after this are final. The ASSERT leaves only this helper; the calling test goes
        // on.
        ASSERT_TRUE(runMainLoopUntil([&] { return grid->waitingQuoteRequests() == 0; }, 60));
    }
    // As the main view on start-up: function 6004 with nothing chosen.
    void start() {
        host.getHQProcess("", 1, EUGrid::kQuoteList, -1, -1);
        settle();
    }
    // Columns 0 to 2 belong to the fixed table and the others to the scrolling one. The column
    // number is the table's identifier, not its position, and the row counts within the page
    // shown: on the page starting at 20, row 0 is the 21st stock.
    std::string cellText(int column, int row) {
        EuTableView& table = column < 3 ? grid->fixTableView() : grid->tableView();
        return table.cellAttributes(table.columnWithIdentifier(std::to_string(column)), row).text;
    }
    ui::Color cellColor(int column, int row) {
        EuTableView& table = column < 3 ? grid->fixTableView() : grid->tableView();
        return table.cellAttributes(table.columnWithIdentifier(std::to_string(column)), row).textColor;
    }
    // The result follows the order of this list. A domain without a button, such as 0, shows up as
    // an empty result.
    std::vector<int> litButtons() {
        std::vector<int> lit;
        for (int domain : {6, 7, 12, 14, 100}) {
            if (grid->domainButton(domain)->state() == 1) {
                lit.push_back(domain);
            }
        }
        return lit;
    }
    // Emits the header's own signal instead of a mouse click, so it also works for a column
    // scrolled out of view.
    void clickHeader(EuTableView& table, int column) {
        emit table.horizontalHeader()->sectionClicked(table.columnWithIdentifier(std::to_string(column)));
    }
    // Hands the key straight to the grid, so the tests do not depend on which widget has the
    // focus.
    void key(int code, unsigned modifiers = 0) {
        ui::KeyEvent e;
        e.keyCode = code;
        e.modifierFlags = modifiers;
        grid->dealKeyBoardEvent(e);
    }
    // Aims at the middle of the row's first cell in the given table. The events go to the
    // viewport, where item views take their mouse input, and `sendEvent` returns after they are
    // handled.
    void mouse(EuTableView& table, int row, Qt::MouseButton button, bool twice = false) {
        const QPointF at = table.visualRect(table.model()->index(row, 0)).center();
        const QPointF global = table.viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(table.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table.viewport(), &release);
        // Qt reports a double click as press, release, double click, release, so the first click
        // has already selected the row when the second arrives.
        if (twice) {
            QMouseEvent again(QEvent::MouseButtonDblClick, at, global, button, button, Qt::NoModifier);
            QCoreApplication::sendEvent(table.viewport(), &again);
            QCoreApplication::sendEvent(table.viewport(), &release);
        }
    }
    void wheel(EuTableView& table, double delta) {
        const QPointF at(10, 40);
        // Qt counts 120 units to a notch, so a delta of 0.4 is sent as 48 and -0.6 as -72.
        QWheelEvent e(at, table.viewport()->mapToGlobal(at), {}, {0, static_cast<int>(delta * 120)},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(table.viewport(), &e);
    }
    std::vector<std::string> alertTexts() {
        std::vector<std::string> texts;
        for (const ui::Alert& a : alerts.shown()) {
            texts.push_back(a.message);
        }
        return texts;
    }

    // The order of these members matters, as they are destroyed in reverse: the grid goes first,
    // while the host, the hub and the broker it works with still exist. The host is built from the
    // folder's path, so the folder has to come before it.
    Broker broker;
    PlatformNetTransport transport;
    std::unique_ptr<EGetData> hub;
    TempFolder folder;
    GridHost host{folder.path()};
    ui::ScriptedAlertPresenter alerts;
    std::unique_ptr<EUGrid> grid;
};

TEST_F(GridPage, StartsWithTheChangeRatePageOfShanghaiAndShenzhenAShares) {
    start();
    const auto pages = broker.pageRequests();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(broker.listener.requests().front().command, 4604);
    // Domain 6, sort 14 (change rate), from row 0, 20 rows, order 1 (high to low). The other page
    // requests in these tests read the same way.
    EXPECT_EQ(pages[0], (PageRequest{6, 14, 0, 20, 1}));
    EXPECT_EQ(host.titles, std::vector<std::string>{"沪深A股"});
    EXPECT_GE(host.gridTypeCalls, 1);
    // This is the position in the pop-up, not the domain. Both happen to be 6 here, but domain 100
    // sits at position 15.
    EXPECT_EQ(grid->sortButton().indexOfSelectedItem(), 6);
    EXPECT_EQ(litButtons(), std::vector<int>{6});

    // The rows are the market's: codes, names in Chinese, prices in cents, coloured by change.
    ASSERT_EQ(grid->gridArray().size(), 20u);
    EXPECT_EQ(grid->tableView().numberOfRows(), 20);
    // The total counts the whole domain, not the rows of the page, and paging works from it.
    EXPECT_GT(grid->totalNum(), 20);
    for (int row = 0; row < 20; ++row) {
        const std::string code = cellText(1, row);
        const SinHqInfo& info = grid->gridArray()[static_cast<std::size_t>(row)];
        // A stock is looked up by its market and code together, as the same code can be in use in
        // both markets.
        const simbroker::SimStock* stock = broker.market.find(info.setcode, code);
        ASSERT_NE(stock, nullptr) << code;
        const simbroker::SimQuote q = broker.market.quote(*stock);
        EXPECT_EQ(cellText(0, row), std::to_string(row + 1));
        EXPECT_EQ(cellText(2, row), stock->name);
        EXPECT_EQ(cellText(8, row), format("%.2f", stock->prevClose)) << code;
        // A stock without a price shows a full-width dash instead of 0.00, and its colour is left
        // unchecked.
        if (q.now > 0.001) {
            EXPECT_EQ(cellText(4, row), format("%.2f", q.now)) << code;
            // Red is a rise and green a fall, as is usual in mainland China; the price is measured
            // against the previous close, not the open.
            const ui::Color expected = q.now > stock->prevClose   ? quote_figures::red()
                                       : q.now < stock->prevClose ? quote_figures::green()
                                                                  : quote_figures::white();
            EXPECT_EQ(cellColor(4, row), expected) << code;
        } else {
            EXPECT_EQ(cellText(4, row), "\uFF0D") << code;
        }
    }
    // Sorted by change rate, highest first, and the current stock is the selected (first) row.
    EXPECT_GE(grid->gridArray()[0].zaf, grid->gridArray()[19].zaf);
    EXPECT_EQ(grid->selectIndex(), 0);
    EXPECT_EQ(grid->gpcode(), grid->gridArray()[0].gpcode);
    EXPECT_EQ(grid->setcode(), grid->gridArray()[0].setcode);
}

TEST_F(GridPage, DomainButtonsAndPopUpSwitchTheDomain) {
    start();
    struct Case {
        const char* what;
        std::function<void(EUGrid&)> choose;
        std::int32_t domain;
        // The buttons are compared twice, since the reply must not change what the click has lit.
        // Domain 0 has no button, so nothing is lit for it.
        std::vector<int> litAtOnce, litAfterReply;
        // B shares are quoted to three decimals, the other domains here to two.
        const char* priceFormat;
    };
    const Case cases[] = {
        {"中小 button", [](EUGrid& g) { g.domainButton(12)->performClick(); }, 12, {12}, {12}, "%.2f"},
        {"B股 button", [](EUGrid& g) { g.domainButton(7)->performClick(); }, 7, {7}, {7}, "%.3f"},
        {"上证A股 from the pop-up",
         [](EUGrid& g) { g.sortButton().menu()->itemAt(0).trigger(); },
         0,
         {},
         {},
         "%.2f"},
        {"创业 button", [](EUGrid& g) { g.domainButton(14)->performClick(); }, 14, {14}, {14}, "%.2f"},
        {"A股 button", [](EUGrid& g) { g.domainButton(6)->performClick(); }, 6, {6}, {6}, "%.2f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call made by `start`, and that of the previous case, are on record too; without
        // clearing them the count below would not be 1.
        host.opened.clear();
        c.choose(*grid);
        // The main view is asked for function 6004 with the domain; the page empties at once.
        ASSERT_EQ(host.opened.size(), 1u);
        EXPECT_EQ(host.opened[0], (GridHost::Open{"", 1, EUGrid::kQuoteList, c.domain, -1}));
        EXPECT_EQ(litButtons(), c.litAtOnce);
        // Checked before the reply is let in: rows of the old domain must not stand under the new
        // title.
        EXPECT_TRUE(grid->gridArray().empty());
        settle();
        EXPECT_EQ(litButtons(), c.litAfterReply);
        EXPECT_EQ(broker.pageRequests().back(), (PageRequest{c.domain, 14, 0, 20, 1}));
        EXPECT_EQ(host.titles.back(), EUGrid::domainTitle(c.domain));
        EXPECT_EQ(grid->sortButton().selectedItem()->tag(), c.domain);
        ASSERT_FALSE(grid->gridArray().empty());
        const SinHqInfo& first = grid->gridArray()[0];
        EXPECT_EQ(cellText(8, 0), format(c.priceFormat, first.closeP));
    }
}

TEST_F(GridPage, HeaderClicksSortAndAlternateTheOrder) {
    start();
    key(ui::key::PageDown);  // the second page, so that a click on the same column keeps it
    settle();
    struct Case {
        const char* what;
        int column;
        PageRequest sent;
        int marked;  // the column with the mark
        int markedOrder;
    };
    // The first click finds the list at row 20 and asks from row 0, because the sort is new.
    // Columns 17 and 18 share sort 37, so clicking 18 after 17 counts as a second click: the order
    // flips to 2 and the mark moves to 18. Column 0 has no sort of its own; it flips the order
    // back to 1 and leaves the mark on 18.
    const Case cases[] = {
        {"现价 first", 4, {6, 6, 0, 20, 1}, 4, 1},
        {"现价 again keeps the page", 4, {6, 6, 0, 20, 2}, 4, 2},
        {"总股本", 17, {6, 37, 0, 20, 1}, 17, 1},
        {"流通股本 is the same sort", 18, {6, 37, 0, 20, 2}, 18, 2},
        {"序号 flips the order of the sort column, which keeps the mark", 0, {6, 37, 0, 20, 1}, 18, 1},
        {"代码", 1, {6, 0, 0, 20, 1}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clickHeader(c.column < 3 ? grid->fixTableView() : grid->tableView(), c.column);
        settle();
        EXPECT_EQ(broker.pageRequests().back(), c.sent);
        EXPECT_EQ(grid->markedColumn(), c.marked);
        EXPECT_EQ(grid->markedOrder(), c.markedOrder);
        // Only this column shows the figure sorted by, so the rows themselves can be checked. The
        // shown text is parsed, which needs a price in every row: `std::stod` throws on the dash.
        if (c.column == 4) {
            // The first order lists the prices high to low (its mark points down), the second low
            // to high.
            std::vector<double> prices;
            for (std::size_t row = 0; row < grid->gridArray().size(); ++row) {
                prices.push_back(std::stod(cellText(4, int(row))));
            }
            // A single price would count as sorted both ways.
            ASSERT_GT(prices.size(), 1u);
            EXPECT_EQ(std::is_sorted(prices.rbegin(), prices.rend()), c.markedOrder == 1);
            EXPECT_EQ(std::is_sorted(prices.begin(), prices.end()), c.markedOrder == 2);
        }
    }
    // The same column clicked again keeps the page shown.
    key(ui::key::PageDown);
    settle();
    // Sort 0 was left in order 1 and Page Down moved the list from row 0 to 20, so this click asks
    // for order 2 and still from row 20.
    clickHeader(grid->fixTableView(), 1);
    settle();
    EXPECT_EQ(broker.pageRequests().back(), (PageRequest{6, 0, 20, 20, 2}));

    // The self-selected list is not sorted: it has no mark, and a click changes nothing and sends
    // nothing.
    host.addStock("600000", 1);
    grid->domainButton(100)->performClick();
    settle();
    // Counts requests of every command, as this list is quoted with 4603 rather than 4604.
    const std::size_t before = broker.listener.requests().size();
    clickHeader(grid->tableView(), 4);
    settle();
    EXPECT_EQ(broker.listener.requests().size(), before);
    EXPECT_EQ(grid->markedColumn(), -1);
}

TEST_F(GridPage, PagesWrapAtBothEnds) {
    struct Step {
        int key;
        // Kept apart from 0, which is a real page to ask for.
        std::optional<std::int32_t> first;  // the page asked for; none when nothing is sent
    };
    struct Case {
        int stocks;
        std::vector<Step> steps;
    };
    // The last page starts at the highest multiple of 20 below the total: 20 for 40 stocks, 40 for
    // 45. Page Up from row 0 goes there, and Page Down from there returns to 0. With 15 stocks
    // there is one page: Page Up sends nothing, while Page Down asks for row 0 again. The right
    // bracket acts as Page Down and the left one as Page Up.
    const Case cases[] = {
        {40, {{ui::key::PageDown, 20}, {ui::key::PageDown, 0}, {ui::key::PageUp, 20}, {ui::key::PageUp, 0}}},
        {45,
         {{ui::key::PageUp, 40}, {ui::key::PageDown, 0}, {ui::key::RightBracket, 20}, {ui::key::PageUp, 0}}},
        {15, {{ui::key::PageUp, std::nullopt}, {ui::key::PageDown, 0}, {ui::key::LeftBracket, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stocks);
        broker.capDomains(c.stocks);
        // Choosing the domain anew puts the list back on row 0, where the steps of each case
        // begin, and fetches the total for the new cap.
        host.getHQProcess("", 1, EUGrid::kQuoteList, 6, -1);
        settle();
        ASSERT_EQ(grid->totalNum(), c.stocks);
        for (const Step& s : c.steps) {
            const std::size_t before = broker.pageRequests().size();
            key(s.key);
            settle();
            const auto pages = broker.pageRequests();
            if (!s.first) {
                EXPECT_EQ(pages.size(), before) << s.key;
                continue;
            }
            ASSERT_EQ(pages.size(), before + 1) << s.key;
            EXPECT_EQ(pages.back().first, *s.first) << s.key;
            const auto shown = static_cast<int>(grid->gridArray().size());
            // The last page may be short: with 45 stocks, the page from row 40 has 5 rows.
            EXPECT_EQ(shown, std::min(20, c.stocks - *s.first));
            EXPECT_EQ(cellText(0, 0), std::to_string(*s.first + 1));
        }
    }
}

TEST_F(GridPage, SelfSelectedPagesWrapAndMoveTheSelectionOntoTheShorterPage) {
    // 30 stocks of the market in the list.
    int added = 0;
    for (const auto& stock : broker.market.market(1)) {
        if (!stock.index && stock.code.starts_with("60") && added < 30) {
            ASSERT_TRUE(host.addStock(stock.code, 1));
            ++added;
        }
    }
    // Exactly 30 are needed for the figures below: a page of 20 and one of 10.
    ASSERT_EQ(added, 30);
    grid->domainButton(100)->performClick();
    settle();
    ASSERT_EQ(broker.requests(4603).size(), 1u);
    ASSERT_EQ(grid->gridArray().size(), 20u);
    // An entry of the saved list is the market digit followed by the code, as in "1600000", so the
    // first character is cut off for the comparison.
    EXPECT_EQ(grid->gridArray()[0].gpcode, host.zxg.stockCodeArray()[0].substr(1));
    EXPECT_EQ(litButtons(), std::vector<int>{100});
    EXPECT_EQ(host.titles.back(), "自选股");
    EXPECT_EQ(grid->sortButton().indexOfSelectedItem(), 15);

    // Row 15 exists on the first page but not on the second, which has 10 rows, so the selection
    // has to move; it goes to row 0.
    mouse(grid->tableView(), 15, Qt::LeftButton);
    ASSERT_EQ(grid->selectIndex(), 15);
    key(ui::key::PageDown);
    settle();
    EXPECT_EQ(host.zxgRefreshes, 1);
    EXPECT_EQ(grid->gridInfo().startxh, 20);
    EXPECT_EQ(grid->gridArray().size(), 10u);
    EXPECT_EQ(grid->gridArray()[0].gpcode, host.zxg.stockCodeArray()[20].substr(1));
    EXPECT_EQ(grid->selectIndex(), 0);
    const auto sent = broker.requests(4603).back().payload;
    // The codes follow the first four bytes of the payload. They must be the list's own text for
    // the entries from 20 on, although only 10 are left there.
    EXPECT_EQ(std::string(sent.begin() + 4, sent.end()), host.zxg.getStockCodeString2(20, 20).codes);

    key(ui::key::PageDown);  // back to the first page
    settle();
    EXPECT_EQ(grid->gridInfo().startxh, 0);
    const std::size_t before = broker.listener.requests().size();
    // Unlike a server domain, this list does not wrap backwards: nothing is sent and the host's
    // refresh count stays at 2.
    key(ui::key::PageUp);  // nothing before the first page
    settle();
    EXPECT_EQ(broker.listener.requests().size(), before);
    EXPECT_EQ(host.zxgRefreshes, 2);
}

// With 60 stocks the pages start at 0, 20 and 40. A positive delta pages forward: 0.6 goes to 20.
// Then -3.0 goes back one page to 0, not three; -0.6 wraps to 40 and 3.0 wraps to 0. Exactly half
// a notch, -0.5, does nothing.
TEST_F(GridPage, WheelStepsPageOnlyBeyondHalfANotch) {
    broker.capDomains(60);
    start();
    const struct {
        double delta;
        std::optional<std::int32_t> first;
    } cases[] = {{0.4, std::nullopt}, {0.6, 20}, {-0.5, std::nullopt}, {-3.0, 0}, {-0.6, 40}, {3.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        const std::size_t before = broker.pageRequests().size();
        // Forward steps are made over the scrolling table and backward ones over the fixed table,
        // so both are seen to pass the wheel on.
        wheel(c.delta > 0 ? grid->tableView() : grid->fixTableView(), c.delta);
        settle();
        const auto pages = broker.pageRequests();
        if (!c.first) {
            EXPECT_EQ(pages.size(), before);
        } else {
            ASSERT_EQ(pages.size(), before + 1);
            EXPECT_EQ(pages.back().first, *c.first);
        }
    }
    // The tables never scroll themselves.
    EXPECT_EQ(grid->tableView().verticalScrollBar()->value(), 0);
}

TEST_F(GridPage, KeysMoveTheSelectionWrapAndOpenTheStock) {
    broker.capDomains(60);
    start();
    struct Case {
        int key;
        unsigned modifiers;
        std::int32_t selected;
        std::int32_t first;
    };
    // The plain arrows wrap inside the page: Up from row 0 goes to 19 and Down returns to 0, with
    // the page still at 0. With Command they turn the page and keep row 1 selected.
    const Case cases[] = {
        {ui::key::UpArrow, 0, 19, 0},
        {ui::key::DownArrow, 0, 0, 0},
        {ui::key::DownArrow, 0, 1, 0},
        {ui::key::DownArrow, ui::CommandKey, 1, 20},
        {ui::key::UpArrow, ui::CommandKey, 1, 0},
        {ui::key::Escape, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        key(c.key, c.modifiers);
        settle();
        EXPECT_EQ(grid->selectIndex(), c.selected);
        EXPECT_EQ(grid->gridInfo().startxh, c.first);
        // The current stock has to follow the selection even when the row number stays at 1 and a
        // new page puts another stock there.
        EXPECT_EQ(grid->gpcode(), grid->gridArray()[static_cast<std::size_t>(c.selected)].gpcode);
    }
    for (int open : {ui::key::Return, ui::key::KeypadEnter, ui::key::F5}) {
        host.opened.clear();
        key(open);
        const SinHqInfo& row = grid->gridArray()[1];
        // Comparing the whole record shows that the key opens the stock once and makes no other
        // call. Row 1 is the selection left by the cases above.
        EXPECT_EQ(host.opened,
                  (std::vector<GridHost::Open>{{row.gpcode, row.setcode, EUGrid::kStockPage, -1, -1}}));
    }
}

TEST_F(GridPage, AnEmptyPageIgnoresArrowsAndOpensNothing) {
    broker.capDomains(0);
    start();
    EXPECT_EQ(grid->selectIndex(), -1);
    for (int k : {ui::key::DownArrow, ui::key::UpArrow, ui::key::Return, ui::key::Z}) {
        key(k);
        // Command with an arrow would turn the page, but an empty domain has none to turn to.
        key(k, ui::CommandKey);
    }
    EXPECT_EQ(grid->selectIndex(), -1);
    // The one call on record is the one made by `start`.
    EXPECT_TRUE(host.opened.size() == 1 && alerts.shown().empty());
    EXPECT_EQ(broker.pageRequests().size(), 1u);
}

// The figures' columns are wider than the window: → brings each one into view whole, with its title
// above it, up to the last, and ← back to the first; the rows, the selection and a refresh leave the
// columns where they are.
TEST_F(GridPage, SideArrowsBringEveryColumnIntoView) {
    start();
    EuTableView& table = grid->tableView();
    QHeaderView& header = *table.horizontalHeader();
    const int columns = table.numberOfColumns();
    // The columns shown whole, by number, each with its title over its cells.
    const auto wholeColumns = [&] {
        // A column counts when both its edges lie inside the viewport. The set holds identifiers,
        // which begin at 3 in this table, while the loop runs over positions. The header's offset
        // is checked on the way, so titles that did not move along with the cells would fail here.
        std::set<int> whole;
        for (int c = 0; c < columns; ++c) {
            const int x = table.columnViewportPosition(c);
            EXPECT_EQ(header.sectionViewportPosition(c), x) << c;
            if (x >= 0 && x + table.columnWidth(c) <= table.viewport()->width()) {
                whole.insert(std::stoi(table.columnIdentifier(c)));
            }
        }
        return whole;
    };
    for (const double width : {1600.0, 1000.0}) {
        SCOPED_TRACE(width);
        grid->setFrame({0, 0, width, kTwentyRows});
        settle();
        // Counted after the new frame has settled, so that a request caused by the resize is not
        // taken for one caused by the arrows.
        const std::size_t requests = broker.pageRequests().size();
        std::set<int> seen = wholeColumns();
        ASSERT_TRUE(seen.contains(3));
        ASSERT_FALSE(seen.contains(22)) << "外盘 fits: nothing to move";
        // One press per column is enough to reach the end, and the presses left over must not move
        // past it.
        for (int press = 0; press < columns; ++press) {
            key(ui::key::RightArrow);
            const std::set<int> now = wholeColumns();
            seen.insert(now.begin(), now.end());
        }
        for (int c = 3; c < kQuoteListColumnCount; ++c) {
            EXPECT_TRUE(seen.contains(c)) << c;
        }
        // At the end the last column shows whole, and the one before the first shown would not fit.
        const std::set<int> atEnd = wholeColumns();
        EXPECT_TRUE(atEnd.contains(kQuoteListColumnCount - 1));
        const int before = table.columnWithIdentifier(std::to_string(*atEnd.begin())) - 1;
        ASSERT_GE(before, 0);
        // Moving the view back by one column would push the last one out. For instance, if its
        // right edge is at 850 in a viewport of 900 and the column before the first shown is 70
        // wide, 920 does not fit. So the view stops as soon as the last column is whole.
        EXPECT_GT(table.columnViewportPosition(columns - 1) + table.columnWidth(columns - 1) +
                      table.columnWidth(before),
                  table.viewport()->width());
        grid->refreshTheData();
        settle();
        key(ui::key::DownArrow);
        EXPECT_EQ(wholeColumns(), atEnd);
        for (int press = 0; press < columns; ++press) {
            key(ui::key::LeftArrow);
        }
        EXPECT_EQ(table.columnViewportPosition(table.columnWithIdentifier("3")), 0);
        // The second width begins with row 1 selected from the first. One Down that ends on row 1
        // again means the selection was put back on row 0 in between.
        EXPECT_EQ(grid->selectIndex(), 1);
        EXPECT_EQ(grid->gridInfo().startxh, 0);
        EXPECT_EQ(broker.pageRequests().size(), requests + 1);  // the refresh alone
    }
}

TEST_F(GridPage, ClicksSelectAndDoubleClicksOpen) {
    start();
    mouse(grid->fixTableView(), 3, Qt::LeftButton);
    EXPECT_EQ(grid->selectIndex(), 3);
    EXPECT_EQ(grid->gpcode(), grid->gridArray()[3].gpcode);
    // The tables select nothing themselves.
    EXPECT_EQ(grid->fixTableView().selectedRow(), -1);
    host.opened.clear();
    mouse(grid->tableView(), 5, Qt::LeftButton, true);
    const SinHqInfo& row = grid->gridArray()[5];
    ASSERT_FALSE(host.opened.empty());
    EXPECT_EQ(host.opened.back(), (GridHost::Open{row.gpcode, row.setcode, EUGrid::kStockPage, -1, -1}));
}

TEST_F(GridPage, RightClickMenuActsOnTheRightClickedRowOfItsPart) {
    start();
    // Selects another row first, so the menu command can be told to act on the row under the right
    // click and not on the earlier selection.
    mouse(grid->tableView(), 1, Qt::LeftButton);
    // A right click on another row of the fixed part, then "基本资料".
    mouse(grid->fixTableView(), 7, Qt::RightButton);
    host.opened.clear();
    // Menu items are found by tag: 2 opens the basic data, 4 turns to the next page, 5 adds to the
    // self-selected list and 6 deletes from it.
    grid->rightMenuOf(grid->fixTableView())->itemWithTag(2)->trigger();
    const SinHqInfo& row = grid->gridArray()[7];
    EXPECT_EQ(host.opened,
              (std::vector<GridHost::Open>{{row.gpcode, row.setcode, EUGrid::kF10Page, -1, -1}}));
    EXPECT_EQ(grid->selectIndex(), 7);

    // "下一页" pages; the menu of a server domain adds, that of the self-selected list deletes.
    mouse(grid->tableView(), 2, Qt::RightButton);
    grid->rightMenuOf(grid->tableView())->itemWithTag(4)->trigger();
    settle();
    EXPECT_EQ(broker.pageRequests().back().first, 20);
    EXPECT_NE(grid->rightMenuOf(grid->tableView())->itemWithTag(5), nullptr);
    EXPECT_EQ(grid->rightMenuOf(grid->tableView())->itemWithTag(6), nullptr);
    // No reply is awaited here: the menus have to change with the domain itself.
    host.getHQProcess("", 1, EUGrid::kQuoteList, 100, 0);
    EXPECT_EQ(grid->rightMenuOf(grid->fixTableView())->itemWithTag(5), nullptr);
    EXPECT_NE(grid->rightMenuOf(grid->fixTableView())->itemWithTag(6), nullptr);
}

TEST_F(GridPage, SelfSelectedStocksAreAddedDeletedSavedAndQuotedWith4603) {
    start();
    mouse(grid->tableView(), 2, Qt::LeftButton);
    // A copy, because the rows are replaced when the list is switched below.
    const SinHqInfo row = grid->gridArray()[2];
    const std::string shown = row.gpname + "(" + row.gpcode + ")";
    const std::string entry = std::to_string(row.setcode) + row.gpcode;

    // The first press adds the stock, and the second finds it there and says so without adding it
    // twice.
    key(ui::key::Z);
    key(ui::key::Z);
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{shown + "已成功加入自选股", shown + "已存在自选股中"}));
    EXPECT_EQ(cellColor(2, 2), quote_figures::selfSelected());
    EXPECT_EQ(cellColor(2, 3), quote_figures::white());
    // A second `StockArray` reads the folder afresh, so this checks what was saved and not what
    // the host holds in memory.
    EXPECT_EQ(StockArray(folder.path()).readData(), std::vector<std::string>{entry});

    // The self-selected list is quoted with 4603 from the saved list.
    alerts.clear();
    grid->domainButton(100)->performClick();
    settle();
    const auto quoted = broker.requests(4603);
    ASSERT_EQ(quoted.size(), 1u);
    EXPECT_EQ(std::string(quoted[0].payload.begin() + 4, quoted[0].payload.end()), entry);
    ASSERT_EQ(grid->gridArray().size(), 1u);
    EXPECT_EQ(grid->gridArray()[0].gpcode, row.gpcode);

    // Cancelled, the question leaves the list alone; confirmed, the stock goes and the page empties.
    alerts.answerNext(ui::AlertAlternate);
    key(ui::key::Delete);
    EXPECT_EQ(host.zxg.nCount(), 1);
    key(ui::key::ForwardDelete);
    // The cancelled question is followed by no further message; the confirmed one is followed by
    // the outcome.
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"是否删除自选股" + shown, "是否删除自选股" + shown,
                                                      "自选股" + shown + "已成功删除"}));
    EXPECT_EQ(alerts.shown()[0].buttons, (std::vector<std::string>{"确定", "取消"}));
    EXPECT_EQ(StockArray(folder.path()).readData(), std::vector<std::string>{});
    EXPECT_TRUE(grid->gridArray().empty());
    settle();
    EXPECT_EQ(broker.requests(4603).size(), 1u);  // an empty list sends nothing
}

// An add or a delete that could not be saved says so, not that the stock was listed or missing.
TEST_F(GridPage, AnUnsavedAddOrDeleteSaysWhy) {
    start();
    mouse(grid->tableView(), 2, Qt::LeftButton);
    const SinHqInfo row = grid->gridArray()[2];
    const std::string shown = row.gpname + "(" + row.gpcode + ")";
    // The host now reports this text as the reason for a failed save, and the alert has to pass it
    // on word for word.
    host.saveFailure = "自选股未能保存(磁盘空间不足)";
    key(ui::key::Z);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{shown + "未能加入自选股：自选股未能保存(磁盘空间不足)"});

    // Cleared so that the stock used for the deletion can be saved, and set again before the key
    // is pressed.
    host.saveFailure.clear();
    host.addStock("600000", 1);
    grid->domainButton(100)->performClick();
    settle();
    ASSERT_EQ(grid->gridArray().size(), 1u);
    const SinHqInfo listed = grid->gridArray()[0];
    const std::string listedShown = listed.gpname + "(" + listed.gpcode + ")";
    alerts.clear();
    host.saveFailure = "自选股未能保存(磁盘空间不足)";
    key(ui::key::Delete);
    EXPECT_EQ(alertTexts(),
              (std::vector<std::string>{"是否删除自选股" + listedShown,
                                        "自选股" + listedShown + "未能删除：自选股未能保存(磁盘空间不足)"}));
    // The list was not changed on disk, so its row has to stay in view.
    EXPECT_EQ(grid->gridArray().size(), 1u);
}

TEST_F(GridPage, ARefusedDeletionSaysTheStockIsNotInTheList) {
    host.addStock("600000", 1);
    host.addStock("000001", 0);
    grid->domainButton(100)->performClick();
    settle();
    ASSERT_EQ(grid->gridArray().size(), 2u);
    const SinHqInfo row = grid->gridArray()[0];
    // Another window took the stock off the list meanwhile.
    StockArray other(folder.path());
    // The second list must be read before the deletion, or saving it would not keep the other
    // stock.
    other.readData();
    other.deleteObject(std::to_string(row.setcode) + row.gpcode);
    other.saveData();
    // The host takes up the shorter list, but the grid is not told, so it still shows two rows and
    // offers the missing one for deletion.
    host.zxg.readData();

    key(ui::key::Delete);
    const std::string shown = row.gpname + "(" + row.gpcode + ")";
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"是否删除自选股" + shown, shown + "不在自选股中"}));
    EXPECT_EQ(grid->gridArray().size(), 2u);  // the rows stay
}

TEST_F(GridPage, ARowTheServerDidNotKnowIsDeletedByItsEntry) {
    // Makes sure the market really lacks this code, as the whole test depends on it.
    ASSERT_EQ(broker.market.find(1, "699999"), nullptr);
    host.addStock("600000", 1);
    host.addStock("699999", 1);  // not a code of the market
    grid->domainButton(100)->performClick();
    settle();
    // The server's answer with the unknown code left empty, as a real server gives it.
    QuoteAnswer<QuoteRows> answer;
    // The answer is built from the rows on show and brought to two, whatever the broker sent for
    // the unknown code. Clearing the second code leaves the row's position as the one link to its
    // entry in the list.
    answer.records.rows = grid->gridArray();
    answer.records.rows.resize(2);
    answer.records.rows[1].gpcode.clear();
    // The answer is handed straight to the grid, past the network.
    grid->OnReceiveQuotes(4603, answer);
    EXPECT_EQ(cellText(1, 1), "699999");
    EXPECT_EQ(cellText(4, 1), "\uFF0D");

    key(ui::key::DownArrow);
    key(ui::key::Delete);
    // With no name to show, the messages give the bare code, without the brackets used for a known
    // stock.
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"是否删除自选股699999", "自选股699999已成功删除"}));
    EXPECT_EQ(StockArray(folder.path()).readData(), std::vector<std::string>{"1600000"});
}

TEST_F(GridPage, ASlowReplyForTheDomainJustLeftIsDropped) {
    broker.hold({6, 12});
    // Not `start`, which waits for the answer: the broker is holding it back.
    host.getHQProcess("", 1, EUGrid::kQuoteList, -1, -1);
    // The request has to reach the broker before the domain changes, so that there is a reply to
    // come late.
    ASSERT_TRUE(runMainLoopUntil([&] { return broker.pageRequests().size() == 1; }, 60));
    grid->domainButton(12)->performClick();  // while domain 6's reply is still on its way
    ASSERT_EQ(grid->waitingQuoteRequests(), 2u);

    broker.release(6);
    // The late reply is counted as received, yet neither its rows nor its total may get into the
    // page of domain 12.
    ASSERT_TRUE(runMainLoopUntil([&] { return grid->waitingQuoteRequests() == 1; }, 60));
    EXPECT_TRUE(grid->gridArray().empty());
    EXPECT_EQ(grid->totalNum(), 0);
    EXPECT_EQ(litButtons(), std::vector<int>{12});

    broker.release(12);
    settle();
    ASSERT_EQ(broker.pageRequests().back().domain, 12);
    ASSERT_FALSE(grid->gridArray().empty());
    for (const SinHqInfo& r : grid->gridArray()) {
        // Codes of the 中小 board begin with 002, so a row of another board would show up here.
        EXPECT_TRUE(r.gpcode.starts_with("002")) << r.gpcode;
    }
}

TEST_F(GridPage, RowsPerPageFollowTheHeightAndNeverDropBelowOne) {
    start();
    struct Case {
        double height;
        std::int32_t rows;
        bool requested;
    };
    // A new height asks for a page only when the number of whole rows changes: 400 and 410 both
    // hold 13, so the second sends nothing, while 388 holds 12. Heights of 30 and 20 both end at
    // the minimum of one row.
    const Case cases[] = {{400, 13, true}, {410, 13, false}, {388, 12, true}, {30, 1, true}, {20, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const std::size_t before = broker.pageRequests().size();
        grid->setFrame({0, 0, 1000, c.height});
        settle();
        EXPECT_EQ(grid->gridInfo().wantnum, c.rows);
        EXPECT_EQ(broker.pageRequests().size(), before + (c.requested ? 1 : 0));
        EXPECT_EQ(grid->selectIndex(), grid->gridArray().empty() ? -1 : 0);
    }
    // Paging a one-row page of a short window.
    key(ui::key::PageUp);
    settle();
    // With one row to a page, Page Up from row 0 wraps to the very last stock, whose row is the
    // total less one.
    EXPECT_EQ(broker.pageRequests().back().first, grid->totalNum() - 1);
    makeGrid(10);
    EXPECT_EQ(grid->gridInfo().wantnum, 1);
}

TEST_F(GridPage, DrawsTheFrameAndTheSelectionBarUnderTheTables) {
    start();
    mouse(grid->tableView(), 4, Qt::LeftButton);
    // Looks for the blue fill colour directly followed by a rectangle and returns that rectangle.
    // Writing `i + 1 < calls.size()` also covers an empty recording, where `size() - 1` would wrap
    // around.
    auto barOf = [](const std::vector<std::string>& calls) -> std::optional<std::string> {
        for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
            if (calls[i].starts_with("fillColor calibrated 0 0 1") && calls[i + 1].starts_with("fillRect")) {
                return calls[i + 1];
            }
        }
        return std::nullopt;
    };
    const auto calls = ui::recordDrawing(*grid);
    // Row 4 is the fifth, so the lower edge of its bar lies five heights of 27 below the header,
    // with y counted up from the bottom. The bar is inset by 2 on each side, which leaves 996 of
    // the 1000.
    const double top = kTwentyRows - EUGrid::kHeaderHeight - 27 * 5;
    EXPECT_EQ(barOf(calls), "fillRect 2 " + format("%g", top) + " 996 27");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "strokeRect 0 0 1000 " + format("%g", kTwentyRows)),
              calls.end());

    // A page without rows shows no bar.
    broker.capDomains(0);
    grid->refreshTheData();
    settle();
    EXPECT_EQ(grid->selectIndex(), -1);
    EXPECT_FALSE(barOf(ui::recordDrawing(*grid)));

    // Nor does an empty self-selected list.
    grid->domainButton(100)->performClick();
    settle();
    ASSERT_TRUE(grid->gridArray().empty());
    EXPECT_FALSE(barOf(ui::recordDrawing(*grid)));
}

TEST_F(GridPage, NamesAreShownAsPlainText) {
    start();
    QuoteAnswer<QuoteRows> answer;
    answer.records.rows = {grid->gridArray()[0]};
    answer.records.rows[0].gpname = "<b>粗</b>";
    grid->OnReceiveQuotes(4604, answer);
    EXPECT_EQ(cellText(2, 0), "<b>粗</b>");
    const QModelIndex name = grid->fixTableView().model()->index(0, 2);
    // The model holds the name unaltered as well, so the text is neither escaped nor stripped on
    // its way to the cell.
    EXPECT_EQ(name.data(Qt::DisplayRole).toString().toStdString(), "<b>粗</b>");
    key(ui::key::Z);
    ASSERT_EQ(alertTexts().size(), 1u);
    // `rfind` from position 0 returning 0 is a test for the beginning of the text.
    EXPECT_EQ(alertTexts()[0].rfind("<b>粗</b>(", 0), 0u);
}

// A column move the tables report shifts the entry of the client's saved column list three past the
// table's column, keeping the first source and the last target of the move, and saves the list.
TEST_F(GridPage, AReportedColumnMoveRearrangesAndSavesTheClientColumnList) {
    constexpr int kEntries = 10;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> calls;  // (column, toColumn) as the table reports them
        std::vector<int> expected;               // cell ids after the move; empty: unchanged, not saved
    };
    // Column 0 moved to 2 takes entry 3 to place 5. For three reports, 0 to 1, 1 to 2 and 2 to 4,
    // the first source and the last target count, so entry 3 goes to place 7. Target 6 is place 9,
    // the last of the ten; target 7 would be place 10, so the list is left alone.
    const std::vector<Case> cases = {
        {"forward", {{0, 2}}, {0, 1, 2, 4, 5, 3, 6, 7, 8, 9}},
        {"backward", {{4, 1}}, {0, 1, 2, 3, 7, 4, 5, 6, 8, 9}},
        {"source kept, last target used", {{0, 1}, {1, 2}, {2, 4}}, {0, 1, 2, 4, 5, 6, 7, 3, 8, 9}},
        {"to the last entry", {{0, 6}}, {0, 1, 2, 4, 5, 6, 7, 8, 9, 3}},
        {"target past the list", {{0, 7}}, {}},
        {"same place", {{2, 2}}, {}},
    };
    ClientInfo& client = *hub->clientinfos();
    auto cache = std::make_shared<localCache>();
    const std::string file = (folder.path() / "gridcell.arch").string();
    cache->setGridcellparamcachefile(file);
    client.setCaches(cache);
    const auto ids = [&] {
        std::vector<int> out;
        for (const GridCellInfo& cell : *client.gridCellCache().gridCellInfoArray()) {
            out.push_back(cell.cellID());
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GridCellInfo> columns(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            columns[i].setCellID(i);
        }
        // Every case starts from the same list, and the file is removed so that finding one
        // afterwards proves a save by this case.
        client.gridCellCache().setGridCellInfoArray(columns);
        std::filesystem::remove(file);
        for (const auto& [column, to] : c.calls) {
            // The table is told yes even for a target past the list; whether the list changes is
            // decided in `columnDidMove`.
            EXPECT_TRUE(grid->shouldReorderColumn(column, to));
        }
        // Applies the collected move and has to forget it afterwards, or the next case would start
        // from the old source.
        grid->columnDidMove();
        if (c.expected.empty()) {
            EXPECT_EQ(ids(), std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
            EXPECT_FALSE(std::filesystem::exists(file));
            continue;
        }
        EXPECT_EQ(ids(), c.expected);
        // The file is read into a fresh object and compared whole, so the saved list must match
        // the one in memory.
        gridCellInfoForCache saved;
        ASSERT_TRUE(cache->loadGridcCellInfo(saved));
        EXPECT_EQ(saved, client.gridCellCache());
    }
}

}  // namespace
