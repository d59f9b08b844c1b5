/*
 * Supplies the paging arithmetic, table set-up and cell lookups behind scrolled trade tables.
 * Paging expects restart, then takeSlice for each reply until it returns false, then finish;
 * showPaging copies the resulting state to the tool bar. Columns get their position as identifier,
 * which columnIndex turns back into the cell number that cellText looks up. displayRow puts a
 * colour after the texts, where rowColor reads it. Column titles come from the last answer kept
 * for a query code, or from a built-in list until one arrives.
 */
#include "views/trade/TradeGridCells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <variant>

#include "platform/ui/Canvas.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "views/base/myTableView2.h"
#include "views/trade/ETradeFuncBarView.h"

namespace tradegrid {

namespace {

constexpr double kGridFontSize = 20;

// Rounds up so that the whole-number width is not narrower than the measured text: 41.2 becomes
// 42.
std::int32_t gridTextWidth(std::string_view utf8) {
    return static_cast<std::int32_t>(std::ceil(ui::measureText(std::string(utf8), kGridFontSize).width));
}

double clientTextWidth(std::string_view utf8, float fontSize) {
    return ui::measureText(std::string(utf8), fontSize).width;
}

}  // namespace

void installMeasuredWidths() {
    setTradeTextWidth(&gridTextWidth);
    ClientInfo::setTextWidth(&clientTextWidth);
}

// The received count must already include the slice just taken. With a total of 650, two slices of
// 300 lead on and the last 50 stop the chain; with a total of 600 the second full slice stops it.
// When the total is 0 or less, only a short slice or the cap ends it.
bool asksForMore(std::int32_t sliceRows, std::int32_t received, std::int32_t total, std::int32_t cap) {
    return sliceRows >= kPageRows && (total <= 0 || received < total) && received < cap;
}

// Leaves npagemode, querying and rowCap as they are.
void Paging::restart() {
    pageIndex = 0;
    nmaxpage = 0;
    ntotalline = 0;
    positionstr.clear();
    failed = false;
}

bool Paging::asksForMore(std::int32_t sliceRows, std::int32_t total) const {
    return tradegrid::asksForMore(sliceRows, ntotalline, total, rowCap);
}

bool Paging::takeSlice(std::int32_t sliceRows, std::int32_t total) {
    // Counted before the test below, which reads ntotalline. The last slice leaves pageIndex on
    // itself.
    ntotalline += sliceRows;
    if (!asksForMore(sliceRows, total)) {
        return false;
    }
    ++pageIndex;
    return true;
}

bool Paging::step(std::int32_t mode) {
    if (mode == kNextPage) {
        // Pages run from 0 to nmaxpage - 1: from index 1 of 3 the step reaches 2, and another
        // stays there and returns false. The max keeps an empty list at index 0 instead of -1.
        if (pageIndex < 0 || pageIndex >= nmaxpage - 1) {
            pageIndex = std::max(nmaxpage - 1, 0);
            return false;
        }
        ++pageIndex;
        return true;
    }
    // Every mode other than kNextPage lands here and counts as a step back.
    if (pageIndex < 1 || nmaxpage < 2) {
        pageIndex = 0;
        return false;
    }
    --pageIndex;
    return true;
}

void Paging::finish(bool success) {
    // Rows received before a failure still make a page: 300 rows and then a lost reply give
    // nmaxpage 1 with failed set. A success without rows also gives 1.
    nmaxpage = success || ntotalline > 0 ? 1 : 0;
    failed = !success;
}

void KnownHeaders::show(ui::TableView& table, std::int32_t code, std::vector<Header> headers) {
    if (!headers.empty()) {
        byCode_[code] = std::move(headers);
    }
    show(table, code);
}

void KnownHeaders::show(ui::TableView& table, std::int32_t code) const {
    // Old columns go first, since the new ones reuse the identifiers from 0 upward.
    table.removeAllColumns();
    const auto known = byCode_.find(code);
    if (known == byCode_.end()) {
        // These titles carry no widths, so each is measured here; a code without a list leaves the
        // table with no columns.
        const std::vector<std::string> usual = usualHeaders(code);
        for (std::size_t n = 0; n < usual.size(); ++n) {
            table.addColumn(std::to_string(n), usual[n], gridTextWidth(usual[n]));
        }
        return;
    }
    for (std::size_t n = 0; n < known->second.size(); ++n) {
        table.addColumn(std::to_string(n), known->second[n].title, known->second[n].width);
    }
}

std::vector<std::string> usualHeaders(std::int32_t code) {
    // The visible columns only: market, account type and side come hidden.
    static const std::map<std::int32_t, std::vector<std::string>> kUsual = [] {
        const std::vector<std::string> orders = {"委托时间", "合同编号", "股东代码", "证券代码", "证券名称",
                                                 "操作",     "委托价格", "委托数量", "成交数量", "状态说明"};
        std::map<std::int32_t, std::vector<std::string>> usual;
        usual[6] = {"资金账号", "股东代码", "证券代码", "证券名称", "席位代码", "股份余额",
                    "可卖数量", "成本价",   "浮动盈亏", "最新市值", "类别"};
        usual[7] = orders;
        usual[12] = orders;
        usual[119] = orders;
        usual[11] = {"合同序号", "证券代码", "委托价格", "委托数量",
                     "成交数量", "成交价格", "股东代码", "状态"};
        usual[57] = {"委托日期", "委托时间", "合同编号", "证券代码", "证券名称",
                     "操作",     "委托价格", "委托数量", "成交数量", "状态说明"};
        usual[58] = {"成交日期", "合同编号", "证券代码", "证券名称",
                     "操作",     "成交价格", "成交数量", "成交金额"};
        return usual;
    }();
    const auto found = kUsual.find(code);
    return found != kUsual.end() ? found->second : std::vector<std::string>{};
}

GridTable addGridTable(ui::View& page, const ui::Rect& frame, const ui::Color& gridColor,
                       ui::TableDataSource& source, ui::TableDelegate& delegate, std::function<void()> click,
                       std::function<void()> doubleClick) {
    auto* scrollView = new ui::ScrollView({0, 0, frame.width, frame.height});
    scrollView->setHasVerticalScroller(true);
    scrollView->setHasHorizontalScroller(true);
    scrollView->setDrawsBackground(false);
    auto* table = new myTableView2({0, 0, frame.width, frame.height});
    table->setHeaderHeight(kHeaderHeight);
    table->setRowHeight(kRowHeight);
    table->setBackgroundColor(ui::Color::clear());
    table->setGridColor(gridColor);
    table->setAllowsMultipleSelection(false);
    // Short texts redrawn often: drawn straight, not through the style's item layout.
    table->setDrawsCellsDirectly(true);
    // Both callbacks are called without a check, so neither may be empty.
    table->setAction([click = std::move(click)](ui::TableView&) { click(); });
    table->setDoubleAction([doubleClick = std::move(doubleClick)](ui::TableView&) { doubleClick(); });
    table->setDataSource(&source);
    table->setDelegate(&delegate);
    scrollView->setDocumentView(table);
    page.addSubview(scrollView);
    return {scrollView, table};
}

void placeTable(ui::ScrollView& scrollView, const ui::Rect& frame) {
    ui::setWidgetFrame(scrollView, frame);
    if (QWidget* table = scrollView.documentView()) {
        ui::setWidgetFrame(*table, {0, 0, frame.width, frame.height});
    }
}

void placeToolbar(ETradeFuncBarView& bar, ui::ScrollView& scrollView, const ui::Rect& page, bool shown) {
    const double w = page.width;
    const double h = page.height;
    if (shown) {
        bar.setFrame({0, h - ETradeFuncBarView::kBarHeight, w, ETradeFuncBarView::kBarHeight});
        bar.show();
        // On a page lower than the bar the subtraction goes negative; the table then gets height
        // 0.
        placeTable(scrollView, {0, 0, w, std::max(0.0, h - ETradeFuncBarView::kBarHeight)});
    } else {
        bar.setFrame({});
        bar.hide();
        placeTable(scrollView, {0, 0, w, h});
    }
}

void showPaging(ETradeFuncBarView& bar, const Paging& paging) {
    bar.setNmaxpage(paging.nmaxpage);
    bar.setNtotalline(paging.ntotalline);
    bar.setPageIndex(paging.pageIndex);
    bar.setQuerying(paging.querying);
    // A failure left from an earlier query stays hidden while a new one runs.
    bar.setFailed(!paging.querying && paging.failed);
    bar.resetbarView();
}

std::string cellText(const std::vector<DisplayRow>& rows, std::size_t row, std::size_t index) {
    if (row >= rows.size() || index >= rows[row].size()) {
        return {};
    }
    const auto* text = std::get_if<std::string>(&rows[row][index]);
    return text != nullptr ? *text : std::string();
}

std::size_t columnIndex(const std::string& identifier) {
    std::size_t index = 0;
    const auto [end, error] =
        std::from_chars(identifier.data(), identifier.data() + identifier.size(), index);
    // The whole identifier must be a number: "3" gives 3, while "3a", an empty text or an
    // overflowing number gives the maximum, which cellText treats as a missing cell.
    if (error != std::errc() || end != identifier.data() + identifier.size()) {
        return std::numeric_limits<std::size_t>::max();
    }
    return index;
}

ui::Color rowColor(const DisplayRow& row) {
    const CellColor* color = row.empty() ? nullptr : std::get_if<CellColor>(&row.back());
    if (color == nullptr) {
        return ui::Color::black();
    }
    switch (*color) {
        case CellColor::Red:
            return ui::Color::red();
        case CellColor::Blue:
            return ui::Color::blue();
        case CellColor::Black:
        case CellColor::White:
            return ui::Color::black();
    }
    return ui::Color::black();
}

DisplayRow displayRow(const GridRow& row) {
    DisplayRow out(row.texts.begin(), row.texts.end());
    const RowColor c = row.color;
    // Red and blue are kept and every other colour becomes Black. It must be appended last,
    // because rowColor looks only at the back element.
    out.emplace_back(c == RowColor::red()    ? CellColor::Red
                     : c == RowColor::blue() ? CellColor::Blue
                                             : CellColor::Black);
    return out;
}

}  // namespace tradegrid
