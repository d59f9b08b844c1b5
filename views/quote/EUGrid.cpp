/*
 * Shows one page of a quote list in two tables side by side, with a bar of domain buttons beneath.
 * gridInfo_ holds what to ask for; switching, sorting and paging change it, then the rows are
 * emptied and a new generation starts. requestRows sends the request, and OnReceiveQuotes gets the
 * answer if the generation is still the same. gridArray_ then feeds both tables through cellAt,
 * while kept_ tells whether the rows count as current. selectIndex_ points into gridArray_ and is
 * painted by draw behind the tables. The self-selected list takes its stocks and their number from
 * OperZXGDelegate instead.
 */
#include "views/quote/EUGrid.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "config/ClientInfo.h"
#include "config/StockArray.h"
#include "config/localCache.h"
#include "platform/ui/Alert.h"
#include "quote/EGetData.h"
#include "views/base/OperProcessDelegate.h"
#include "views/base/OperZXGDelegate.h"
#include "views/quote/SortMarkHeaderCell.h"

namespace {

// A column's place in kColumns is its number throughout: the table identifier is that number as
// text, and headerCells_ is indexed by it.
struct Column {
    const char* key;
    const char* title;
    double width;
    // Optional because 0 is a real sort code (代码, column 1), so zero could not stand for a column
    // without a sort.
    std::optional<std::int32_t> sortCode;
};

// Columns 0 to 2 are the fixed part, 3 to 23 the main part. "总股本" and "流通股本" share the server's
// capital sort.
const Column kColumns[kQuoteListColumnCount] = {
    {"index", "序号", 50, std::nullopt}, {"code", "代码", 72, 0},        {"name", "名称", 77, 1},
    {"zhangfu", "涨幅", 72, 14},         {"nowprice", "现价", 72, 6},    {"zhangdie", "涨跌", 72, 12},
    {"buyPrice", "买入价", 72, 7},       {"sellPrice", "卖出价", 72, 8}, {"closeprice", "昨收", 72, 2},
    {"totlevol", "总量", 92, 9},         {"nowvol", "量比", 72, 35},     {"huanshou", "换手", 72, 36},
    {"openprice", "今开", 72, 3},        {"highprice", "最高", 72, 4},   {"lowprice", "最低", 72, 5},
    {"amount", "总金额", 82, 10},        {"zhenfu", "振幅", 72, 15},     {"zgb", "总股本", 92, 37},
    {"ltgb", "流通股本", 92, 37},        {"zsz", "总市值", 92, 39},      {"syl", "市盈(动)", 92, 17},
    {"neipan", "内盘", 72, 18},          {"waipan", "外盘", 72, 19},     {"reverse", "", 50, std::nullopt},
};
// Main-part positions are this much lower than overall column numbers; shouldReorderColumn adds
// the same 3 back as a plain number, so the two must change together.
constexpr int kFixedColumns = 3;

// The domains in the pop-up's order: an item's index is its place here, its tag the domain code.
struct Domain {
    std::int32_t code;
    const char* title;
};
// The self-selected list stands at place 15 whatever its code is, so a code is turned into a place
// by popUpItemOf and not used as an index.
constexpr Domain kDomains[] = {
    {0, "上证A股"},   {1, "上证B股"},   {2, "深证A股"},   {3, "深证B股"},
    {4, "上证债券"},  {5, "深证债券"},  {6, "沪深A股"},   {7, "沪深B股"},
    {8, "沪深债券"},  {9, "沪深基金"},  {10, "所有股票"}, {11, "所有指数"},
    {12, "中小企业"}, {13, "沪深权证"}, {14, "创业板"},   {EUGrid::kZxgDomain, "自选股"},
};

// The column a sort code chosen without a click (menu, wizard) stands for. 流通股本 shares its code with
// 总股本, and the ranking menu names 流通股本: the search runs from the last column.
int columnOfSortCode(std::int32_t code) {
    // Code 37 meets 流通股本 at column 18 before 总股本 at 17; code 14 gives column 3.
    for (int c = kQuoteListColumnCount - 1; c >= 0; --c) {
        // An empty sortCode equals no number, so 序号 and the blank last column are never found
        // here.
        if (kColumns[c].sortCode == code) {
            return c;
        }
    }
    // No column has this code: showSortMark passes the -1 on and no header is marked.
    return -1;
}

// Gives -1 for a code the pop-up does not list; getTheData and domainTitle test for that before
// they index kDomains.
int popUpItemOf(std::int32_t domain) {
    for (std::size_t i = 0; i < std::size(kDomains); ++i) {
        if (kDomains[i].code == domain) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Reads a table identifier back into a column number. An empty text, a character that is no digit
// or a number past the last column gives -1, which the callers take as no column.
int columnNumber(const std::string& identifier) {
    int n = -1;
    for (char c : identifier) {
        if (c < '0' || c > '9') {
            return -1;
        }
        // The -1 that marks "no digit yet" is replaced by 0 at the first digit: "17" goes from -1
        // to 1 to 17.
        n = (n < 0 ? 0 : n * 10) + (c - '0');
    }
    return n < kQuoteListColumnCount ? n : -1;
}

// A refused deletion names the stock as not listed.
constexpr const char* kNotListed = "不在自选股中";

}  // namespace

// Opens on domain 6 (沪深A股) sorted by code 14, which marks 涨幅, but sends no request itself. The
// tables and the bar must be built before layoutParts places them and dealRightMenu hangs menus on
// them.
EUGrid::EUGrid(const ui::Rect& frame, EGetData& hub, AppClock* clock)
    : EUBase(frame, hub), viewRect_(frame), kept_(*this, clock, [this] { showKept(); }) {
    gridInfo_.extype = 0;
    gridInfo_.grid_domain = 6;
    gridInfo_.coltype = 14;
    gridInfo_.sorttype = 1;
    gridInfo_.startxh = 0;
    // At least one row, however short the window: paging divides by it.
    gridInfo_.wantnum = std::max<std::int32_t>(1, static_cast<std::int32_t>((frame.height - 26) / kRowPitch));
    sortColumn_ = columnOfSortCode(gridInfo_.coltype);
    buildTables();
    buildButtonBar();
    layoutParts();
    dealRightMenu();
    showSortMark();
    // Rows that a newer request replaced in the connection's queue are asked again once there is
    // room, while the list is on show.
    if (QuotePageLink* link = quoteLink()) {
        link->setLineFreeHandler([this] {
            if (rowsRequest_.replaced() && isVisible()) {
                refreshTheData();
            }
        });
    }
}

EUGrid::~EUGrid() {
    // The tables ask their data source to the end: they go before the list they ask does.
    delete scrollView_;
    delete fixScrollView_;
}

// Both tables are built by one lambda and share this object as data source and delegate. Their
// columns carry overall numbers, so the main part's first column is "3" and a cell callback needs
// no offset.
void EUGrid::buildTables() {
    auto makePart = [this](ui::ScrollView*& scroll, EuTableView*& table, int firstColumn, int endColumn) {
        scroll = new ui::ScrollView({});
        scroll->setHasVerticalScroller(false);
        scroll->setHasHorizontalScroller(false);
        scroll->setDrawsBackground(false);
        table = new EuTableView({});
        // The height first: the header then never measures its titles as the columns come.
        table->setHeaderHeight(kHeaderHeight);
        for (int c = firstColumn; c < endColumn; ++c) {
            const std::string id = std::to_string(c);
            table->addColumn(id, kColumns[c].title, kColumns[c].width);
            // The header cell is shared between the table and headerCells_, so dealTheColSort can
            // change a mark without asking the table for it.
            headerCells_[static_cast<std::size_t>(c)] = std::make_shared<SortMarkHeaderCell>();
            table->setHeaderCell(id, headerCells_[static_cast<std::size_t>(c)]);
        }
        // Clear, so that the selected row's bar, which draw paints on the page itself, shows
        // through.
        table->setBackgroundColor(ui::Color::clear());
        table->setGridColor(ui::Color::lightGray());
        table->setRowHeight(kRowHeight);
        // The vertical spacing fills the row up to kRowPitch, the height by which the page size
        // and the selected row's bar are reckoned. Changing one without the others moves the bar
        // off its row.
        table->setIntercellSpacing({3, kRowPitch - kRowHeight});
        // The list takes the keys; the tables neither select nor scroll by themselves. The main
        // part's columns move a whole column at a time (←/→).
        table->setFocusPolicy(Qt::NoFocus);
        table->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
        table->setDataSource(this);
        table->setDelegate(this);
        table->setM_delegate(this);
        // The table pointer is copied into the action, so the click handler knows which of the two
        // tables was hit.
        table->setAction([this, table](ui::TableView&) { singleClick(*table); });
        table->setDoubleAction([this, table](ui::TableView&) { doubleClick(*table); });
        scroll->setDocumentView(table);
        addSubview(scroll);
    };
    makePart(fixScrollView_, fixTableView_, 0, kFixedColumns);
    makePart(scrollView_, tableView_, kFixedColumns, kQuoteListColumnCount);
}

// The pop-up items and the buttons carry their domain code as tag and both end in domainMenu, so a
// new domain needs no handler of its own.
void EUGrid::buildButtonBar() {
    sortButton_ = new ui::PopUpButton({0, 0, 90, kButtonBarHeight});
    for (const Domain& d : kDomains) {
        sortButton_->addItem(d.title, d.code, [this](ui::MenuItem& item) { domainMenu(item.tag()); });
    }
    sortButton_->selectItemAtIndex(popUpItemOf(gridInfo_.grid_domain));
    addSubview(sortButton_);

    noConnection_ = new ui::Label({}, KeptFigures::kWaitingText);
    noConnection_->setFontSize(14);
    noConnection_->setTextColor(ui::Color::yellow());
    noConnection_->setAlignment(ui::Alignment::Center);
    noConnection_->setHidden(true);
    addSubview(noConnection_);

    // The first field is a reference to the member pointer: assigning b.button in the loop below
    // sets AGButton_ and its fellows.
    const struct {
        ui::Button*& button;
        std::int32_t domain;
        const char* title;
        double x;
    } buttons[] = {{AGButton_, 6, "A股", 90},
                   {ZXButton_, 12, "中小", 140},
                   {CYButton_, 14, "创业", 190},
                   {BGButton_, 7, "B股", 240},
                   {ZXGButton_, kZxgDomain, "自选", 290}};
    for (const auto& b : buttons) {
        b.button = new ui::Button({b.x, 0, 50, kButtonBarHeight}, b.title, ui::Button::Type::PushOnPushOff);
        b.button->setTag(b.domain);
        b.button->setFocusPolicy(Qt::NoFocus);
        b.button->setAction([this](ui::Button& sender) { domainMenu(sender.tag()); });
        addSubview(b.button);
    }
}

// Frames count y from the bottom: the button bar lies at 0 and the tables stand above it. The main
// part starts at 209 and is w - 211 wide, so at w = 800 it ends at 798. The max calls keep a tiny
// window from giving negative sizes.
void EUGrid::layoutParts() {
    const double w = viewRect_.width, h = viewRect_.height;
    const double partHeight = std::max(0.0, h - kButtonBarHeight);
    ui::setWidgetFrame(*fixScrollView_, {2, kButtonBarHeight, 209, partHeight});
    ui::setWidgetFrame(*scrollView_, {209, kButtonBarHeight, std::max(0.0, w - 211), partHeight});
    placeNoConnection();
}

// The place depends on whether there are rows, so reloadTables calls this too, not just
// layoutParts. With no rows and h = 600 the label stands at y 288, 24 high.
void EUGrid::placeNoConnection() {
    const double w = viewRect_.width, h = viewRect_.height;
    // The last button ends at 290 + 50 = 340; the words start 10 further on.
    constexpr double kButtonsEnd = 350;
    // Beside the buttons under rows that stay; across the middle of a page that has none.
    const ui::Rect frame =
        gridArray_.empty() ? ui::Rect{0, std::max(0.0, h / 2 - 12), w, 24}
                           : ui::Rect{kButtonsEnd, 0, std::max(0.0, w - kButtonsEnd - 2), kButtonBarHeight};
    ui::setWidgetFrame(*noConnection_, frame);
    // Raised above the tables, which would otherwise cover it in the middle of an empty page.
    noConnection_->raise();
}

void EUGrid::quoteLineChanged() {
    kept_.lineChanged();
}

// The callback handed to kept_ in the constructor. The tables are reloaded as well as the label,
// because willDisplayCell greys the figures by the same state.
void EUGrid::showKept() {
    noConnection_->setStringValue(kept_.words());
    noConnection_->setHidden(!kept_.notCurrent());
    reloadTables();
}

// viewRect_ is set before layoutParts, which reads it. Rows are asked for again if the number that
// fits has changed; otherwise those held stay.
void EUGrid::setFrame(const ui::Rect& frame) {
    EUBase::setFrame(frame);
    viewRect_ = frame;
    layoutParts();
    const auto rows = std::max<std::int32_t>(1, static_cast<std::int32_t>((frame.height - 38) / kRowPitch));
    if (rows != gridInfo_.wantnum) {
        gridInfo_.wantnum = rows;
        // Keeps domain, sort and startxh; just the page size differs.
        getTheData(-1, -1);
    }
    selectIndex_ = 0;
    setNeedsDisplay();
}

// Switching.

void EUGrid::getTheData(std::int32_t domain, std::int32_t coltype) {
    // A negative argument leaves its part as it is, so (-1, -1) asks again with gridInfo_ as the
    // caller has set it, which is how paging and header clicks use it. The rows go first, so none
    // of the old ones stands under the new list's title or order.
    gridArray_.clear();
    reloadTables();
    if (domain >= 0) {
        gridInfo_.grid_domain = domain;
        gridInfo_.startxh = 0;
        totalNum_ = 0;
        selectIndex_ = 0;
        // Another list opens at its first figures, wherever the one before was moved to.
        tableView_->horizontalScrollBar()->setValue(0);
    }
    // Sort code 0 gives sorttype 0, for which showSortMark shows no mark; a positive code starts
    // with order 1. The page goes back to the start, since a row number means nothing under
    // another order.
    if (coltype >= 0) {
        gridInfo_.coltype = coltype;
        gridInfo_.sorttype = coltype > 0 ? 1 : 0;
        gridInfo_.startxh = 0;
        totalNum_ = 0;
        selectIndex_ = 0;
        sortColumn_ = columnOfSortCode(coltype);
    }
    showSortMark();
    // Must come before requestRows, which copies generation_ into the answer's handler: answers to
    // earlier requests no longer match and are dropped.
    startGeneration();
    if (OperProcessDelegate* main = operProcessDelegate()) {
        main->getTheGridType();
    }
    if (const int item = popUpItemOf(gridInfo_.grid_domain); item >= 0) {
        if (OperProcessDelegate* main = operProcessDelegate()) {
            main->getTheTitleName(kDomains[item].title);
        }
        sortButton_->selectItemAtIndex(item);
    }
    // The tab of the list asked for, however it was asked and whether or not an answer comes (an
    // empty 自选股 has none to wait for).
    clearAllButton();
    if (ui::Button* lit = domainButton(gridInfo_.grid_domain)) {
        lit->setState(1);
    }
    dealRightMenu();
    // The page says that it waits from the key on, however long its request waits to go out.
    kept_.waiting();
    requestRows();
}

// Asks again while the rows held stay on show. With no rows to keep it becomes a full getTheData.
void EUGrid::reloadTheData() {
    if (gridArray_.empty()) {
        getTheData(-1, -1);
        return;
    }
    // An answer still on its way for the page as it was asked before changes nothing now.
    startGeneration();
    kept_.waiting();
    requestRows();
}

// Tells the main view the list's type and title again before reloading. On an empty page
// getTheData does that itself, hence the early return.
void EUGrid::showAgain() {
    if (gridArray_.empty()) {
        getTheData(-1, -1);
        return;
    }
    if (OperProcessDelegate* main = operProcessDelegate()) {
        main->getTheGridType();
        if (const int item = popUpItemOf(gridInfo_.grid_domain); item >= 0) {
            main->getTheTitleName(kDomains[item].title);
        }
    }
    reloadTheData();
}

// Starts no new generation, unlike reloadTheData: the question is unchanged, so an answer already
// on its way is still welcome.
void EUGrid::refreshTheData() {
    kept_.refreshing();
    requestRows();
}

// Sends the request for gridInfo_ as it stands. The self-selected list is asked by its stock codes
// and answered as 4603, other domains by page as 4604.
void EUGrid::requestRows() {
    QuotePageLink* link = quoteLink();
    if (link == nullptr) {
        return;
    }
    // Copied for the handlers, as both counters may have moved on by the time the answer comes.
    const std::uint64_t generation = generation_;
    const std::uint64_t serial = rowsRequest_.sent();
    if (gridInfo_.grid_domain == kZxgDomain) {
        OperZXGDelegate* zxg = operZXGDelegate();
        // No delegate counts as an empty list.
        if (zxg == nullptr || zxg->GetZxgNum2() == 0) {
            // Nothing to ask for: an empty list is all there is, connection or not.
            kept_.answered();
            return;
        }
        const std::string codes = zxg->getCurrStock2(gridInfo_.startxh, gridInfo_.wantnum);
        link->requestQuotes(codes, [this, generation, serial](QuoteAnswer<QuoteRows> answer) {
            // rowsRequest_ hears of the answer even when the generation is old, because it tracks
            // the request itself and not what the page shows.
            rowsRequest_.answered(serial, answer.failure);
            if (generation == generation_) {
                OnReceiveQuotes(4603, answer);
            }
        });
        return;
    }
    link->requestQuotePage(gridInfo_, [this, generation, serial](QuoteAnswer<QuoteRows> answer) {
        rowsRequest_.answered(serial, answer.failure);
        if (generation == generation_) {
            OnReceiveQuotes(4604, answer);
        }
    });
}

// Takes an answer whose generation requestRows has already checked. A failure leaves gridArray_
// and the selection untouched and is passed to kept_.
void EUGrid::OnReceiveQuotes(std::int32_t command, const QuoteAnswer<QuoteRows>& answer) {
    if (!answer.ok()) {
        kept_.failed(answer.failure);
        return;
    }
    if (command != 4604 && command != 4603 && command != 4618) {
        return;
    }
    gridArray_ = answer.records.rows;
    // The total is taken from a page answer alone; paging in the self-selected list counts with
    // GetZxgNum instead.
    if (command == 4604) {
        totalNum_ = answer.records.totalNum;
    }
    if (gridArray_.empty()) {
        // -1 selects nothing: selectedRow then gives null and draw paints no bar.
        selectIndex_ = -1;
    } else {
        // A selection that still fits is kept across a refresh; row 12 of an answer with 10 rows
        // falls back to row 0.
        if (selectIndex_ < 0 || selectIndex_ >= static_cast<std::int32_t>(gridArray_.size())) {
            selectIndex_ = 0;
        }
        const RowStock row = stockAtRow(selectIndex_);
        setGpcode(row.gpcode);
        setSetcode(row.setcode);
    }
    // The rows and the look of the answer at once.
    kept_.answered();
    // A page answer leaves the keyboard focus where it is; an answer by codes takes it to the
    // list.
    if (command != 4604) {
        setFocus(Qt::OtherFocusReason);
    }
}

// lastCell_ must be emptied before the reload: willDisplayCell reuses it by table, column and row
// alone and would otherwise paint a new row with the old one's colour.
void EUGrid::reloadTables() {
    lastCell_ = {};
    placeNoConnection();
    tableView_->reloadData();
    fixTableView_->reloadData();
    setNeedsDisplay();
}

// Rows.

EUGrid::RowStock EUGrid::stockAtRow(std::int32_t row) const {
    // The row must lie within gridArray_; this is not checked here, so callers test it first.
    const SinHqInfo& info = gridArray_[static_cast<std::size_t>(row)];
    // Outside the self-selected list the row is taken as it came, even without a stock number,
    // since there is no entry to fill it from.
    if (isStockNumber(info.gpcode) || gridInfo_.grid_domain != kZxgDomain) {
        return {info.gpcode, info.setcode};
    }
    // The server sent the row blank: the list's entry shown there tells which stock it is.
    RowStock stock;
    split_stock_entry(entryAtRow(row), stock.setcode, stock.gpcode);
    return stock;
}

// Code and market are both compared, because the same digits can name different securities in
// Shanghai and Shenzhen.
std::optional<std::size_t> EUGrid::rowOfStock(const std::string& gpcode, std::int32_t gpSetcode) const {
    for (std::size_t i = 0; i < gridArray_.size(); ++i) {
        const RowStock row = stockAtRow(static_cast<std::int32_t>(i));
        if (row.gpcode == gpcode && row.setcode == gpSetcode) {
            return i;
        }
    }
    return std::nullopt;
}

// Gives a copy whose code and market are filled in where the server sent them blank; gridArray_
// itself stays as received.
SinHqInfo EUGrid::rowWithItsStock(std::size_t row) const {
    SinHqInfo info = gridArray_[row];
    RowStock stock = stockAtRow(static_cast<std::int32_t>(row));
    info.gpcode = std::move(stock.gpcode);
    info.setcode = stock.setcode;
    return info;
}

bool EUGrid::isInGridArray(const std::string& gpcode, std::int32_t gpSetcode) const {
    return rowOfStock(gpcode, gpSetcode).has_value();
}

std::optional<SinHqInfo> EUGrid::nextInGridArray(const std::string& gpcode, std::int32_t gpSetcode) const {
    if (const std::optional<std::size_t> i = rowOfStock(gpcode, gpSetcode)) {
        // Wraps within the page held and does not fetch the next one: with 10 rows, row 9 leads to
        // 10 % 10 = 0. A stock was found, so the size is not zero.
        return rowWithItsStock((*i + 1) % gridArray_.size());
    }
    return std::nullopt;
}

std::optional<SinHqInfo> EUGrid::preInGridArray(const std::string& gpcode, std::int32_t gpSetcode) const {
    if (const std::optional<std::size_t> i = rowOfStock(gpcode, gpSetcode)) {
        // The size is added before 1 is taken off because the index is unsigned: row 0 of 10 gives
        // (0 + 10 - 1) % 10 = 9.
        return rowWithItsStock((*i + gridArray_.size() - 1) % gridArray_.size());
    }
    return std::nullopt;
}

// selectIndex_ may be -1 or point past rows that have been cleared, so users of the selected row
// go through this check. The pointer holds just until gridArray_ changes.
const SinHqInfo* EUGrid::selectedRow() const {
    if (selectIndex_ < 0 || selectIndex_ >= static_cast<std::int32_t>(gridArray_.size())) {
        return nullptr;
    }
    return &gridArray_[static_cast<std::size_t>(selectIndex_)];
}

// An index without a row is stored all the same, but the page's current stock then stays as it
// was.
void EUGrid::selectRow(std::int32_t row) {
    selectIndex_ = row;
    if (selectedRow() != nullptr) {
        const RowStock stock = stockAtRow(row);
        setGpcode(stock.gpcode);
        setSetcode(stock.setcode);
    }
    setNeedsDisplay();
}

// The two trailing -1 stand where domainMenu passes a domain and a sort: opening a stock names
// neither.
void EUGrid::openRow(std::int32_t row, std::int32_t typeID) {
    if (row < 0 || row >= static_cast<std::int32_t>(gridArray_.size()) || operProcessDelegate() == nullptr) {
        return;
    }
    const RowStock stock = stockAtRow(row);
    operProcessDelegate()->getHQProcess(stock.gpcode, stock.setcode, typeID, -1, -1);
}

void EUGrid::openSelected(std::int32_t typeID) {
    openRow(selectIndex_, typeID);
}

// Cells.

int EUGrid::numberOfRows(ui::TableView&) {
    // An answer with more rows than the page wants is cut, so the table never shows rows beyond
    // the page size.
    return std::min(static_cast<std::int32_t>(gridArray_.size()), gridInfo_.wantnum);
}

// The row counts within the page; startxh and wantnum tell the delegate which page that is. Empty
// without a delegate.
std::string EUGrid::entryAtRow(int row) const {
    OperZXGDelegate* zxg = operZXGDelegate();
    return zxg != nullptr ? zxg->getStockCode(gridInfo_.startxh, gridInfo_.wantnum, row) : std::string();
}

// Gathers what the row alone does not tell and leaves text and colour to quoteListCell. The
// delegate is asked just for the code column of a blank row and the name column of a filled one,
// which spares a lookup for the other cells.
QuoteListCell EUGrid::cellAt(int column, int row) {
    const SinHqInfo& info = gridArray_[static_cast<std::size_t>(row)];
    QuoteListRowContext context;
    context.startxh = gridInfo_.startxh;
    context.row = row;
    std::string entry;
    if (!isStockNumber(info.gpcode)) {
        if (column == 1) {
            entry = entryAtRow(row);
            context.selfSelectedEntry = entry;
        }
    } else if (column == 2 && operZXGDelegate() != nullptr) {
        context.inSelfSelected = operZXGDelegate()->stockIsIn(info.gpcode, info.setcode);
    }
    return quoteListCell(info, column, context);
}

std::string EUGrid::objectValue(ui::TableView& table, const std::string& column, int row) {
    const int n = columnNumber(column);
    if (row < 0 || row >= static_cast<int>(gridArray_.size()) || n < 0) {
        return {};
    }
    // Kept so that willDisplayCell, when it comes for the same cell, can take the colour without
    // working the cell out twice.
    lastCell_ = {&table, n, row, cellAt(n, row)};
    return lastCell_.cell.text;
}

void EUGrid::willDisplayCell(ui::TableView& table, ui::CellAttributes& cell, const std::string& column,
                             int row) {
    cell.fontSize = kQuoteListCellFontSize;
    cell.alignment = ui::Alignment::Center;
    const int n = columnNumber(column);
    if (row < 0 || row >= static_cast<int>(gridArray_.size()) || n < 0) {
        return;
    }
    // The cell being painted need not be the last one asked for its text; then it is worked out
    // anew.
    if (lastCell_.table != &table || lastCell_.column != n || lastCell_.row != row) {
        lastCell_ = {&table, n, row, cellAt(n, row)};
    }
    if (lastCell_.cell.textColor) {
        cell.textColor = *lastCell_.cell.textColor;
    }
    // Comes after the cell's own colour so that grey wins: rows that are not current lose their
    // rise and fall colours.
    if (!rowsCurrent()) {
        cell.textColor = ui::Color::gray();
    }
}

// Sorting.

std::optional<std::int32_t> EUGrid::sortCodeOfColumn(int column) {
    // Empty both for a number outside the list and for columns 0 and 23, which have no sort.
    if (column < 0 || column >= kQuoteListColumnCount) {
        return std::nullopt;
    }
    return kColumns[column].sortCode;
}

std::string EUGrid::domainTitle(std::int32_t domain) {
    const int item = popUpItemOf(domain);
    return item < 0 ? std::string() : kDomains[item].title;
}

// A click in the self-selected list takes the focus and nothing more, as that list keeps its own
// order.
void EUGrid::didClickTableColumn(ui::TableView&, const std::string& column) {
    setFocus(Qt::MouseFocusReason);
    if (gridInfo_.grid_domain == kZxgDomain) {
        return;
    }
    const int n = columnNumber(column);
    if (n < 0) {
        return;
    }
    if (const std::optional<std::int32_t> code = sortCodeOfColumn(n)) {
        // A new code resets the order to 0, which the flip below turns into 1; the same code goes
        // on from 1 to 2 and back. Sorted by 14, a click on 现价 gives code 6 with order 1, a second
        // click order 2. The same code also keeps startxh.
        if (*code != gridInfo_.coltype) {
            gridInfo_.sorttype = 0;
            gridInfo_.startxh = 0;
        }
        gridInfo_.coltype = *code;
        // The clicked column is remembered beside its code, since 37 alone would not tell 总股本 from
        // 流通股本.
        sortColumn_ = n;
    }
    // 序号 and the blank column flip the order of the sort column, which keeps the mark.
    gridInfo_.sorttype = gridInfo_.sorttype == 1 ? 2 : 1;
    getTheData(-1, -1);
}

void EUGrid::showSortMark() {
    // The self-selected list keeps its own order whatever sort is chosen.
    const bool sorted =
        gridInfo_.grid_domain != kZxgDomain && (gridInfo_.sorttype == 1 || gridInfo_.sorttype == 2);
    dealTheColSort(sorted ? sortColumn_ : -1);
}

// The old mark is cleared before the new one is set, so marking the same column again works too.
// lastColumn_ is the marked column, or -1 for none.
void EUGrid::dealTheColSort(int column) {
    if (lastColumn_ >= 0) {
        headerCells_[static_cast<std::size_t>(lastColumn_)]->setSortOrder(0);
    }
    if (column < 0 || column >= kQuoteListColumnCount) {
        lastColumn_ = -1;
    } else {
        headerCells_[static_cast<std::size_t>(column)]->setSortOrder(gridInfo_.sorttype);
        lastColumn_ = column;
    }
    // Both headers are repainted because the mark may move from one table to the other.
    tableView_->horizontalHeader()->viewport()->update();
    fixTableView_->horizontalHeader()->viewport()->update();
}

std::int32_t EUGrid::markedOrder() const {
    return lastColumn_ < 0 ? 0 : headerCells_[static_cast<std::size_t>(lastColumn_)]->sortOrder();
}

// Paging.

void EUGrid::showNextPage() {
    // The self-selected list is paged by the delegate's count, other lists by the server's total.
    // Past the last page both go back to the first.
    const std::int32_t want = gridInfo_.wantnum;
    if (gridInfo_.grid_domain == kZxgDomain) {
        OperZXGDelegate* zxg = operZXGDelegate();
        if (zxg == nullptr) {
            return;
        }
        const std::int32_t count = zxg->GetZxgNum();
        gridInfo_.startxh += want;
        if (gridInfo_.startxh >= count) {
            gridInfo_.startxh = 0;
        }
        // Keeps the selection on a row that exists: 25 stocks, start 20 and selection 7 would
        // point at 27, so it becomes 0.
        if (selectIndex_ + gridInfo_.startxh >= count) {
            selectIndex_ = 0;
        }
        showOtherZxgPage(*zxg);
        return;
    }
    // With 45 rows in pages of 20 the starts run 0, 20, 40 and then 0, as 60 is past the total.
    gridInfo_.startxh = gridInfo_.startxh + want < totalNum_ ? gridInfo_.startxh + want : 0;
    getTheData(-1, -1);
}

void EUGrid::showPrePage() {
    const std::int32_t want = gridInfo_.wantnum;
    // A reference: the assignments below change gridInfo_ itself.
    std::int32_t& start = gridInfo_.startxh;
    if (start - want >= 0) {
        start -= want;
    } else if (start != 0) {
        // Less than a page lies before this one, as after a change of page size: start 15 with
        // pages of 20 goes to 0, not below.
        start = 0;
    } else if (gridInfo_.grid_domain == kZxgDomain || totalNum_ <= want) {
        return;
    } else {
        // Back from the first page to the last one, which is never empty.
        start = totalNum_ - totalNum_ % want;
        // 45 rows by 20 give 40, a page of 5. 40 rows also give 40, which is past the last row, so
        // one page is taken off and 20 is left.
        if (start == totalNum_) {
            start -= want;
        }
    }
    if (gridInfo_.grid_domain == kZxgDomain) {
        if (OperZXGDelegate* zxg = operZXGDelegate()) {
            showOtherZxgPage(*zxg);
        }
        return;
    }
    getTheData(-1, -1);
}

// Expects startxh already moved. It hands over to refreshZxgData instead of calling requestRows;
// the new generation comes first, so a late answer for the old page cannot fill the new one.
void EUGrid::showOtherZxgPage(OperZXGDelegate& zxg) {
    // The rows held are another page's: none stands under the new page's numbers meanwhile.
    gridArray_.clear();
    startGeneration();
    kept_.waiting();
    zxg.refreshZxgData();
}

// 0 turns forward and 1 back; other values do nothing.
void EUGrid::OnMouseWheel(std::uint8_t flag) {
    if (flag == 0) {
        showNextPage();
    } else if (flag == 1) {
        showPrePage();
    }
}

// Keys and clicks.

void EUGrid::dealKeyBoardEvent(const ui::KeyEvent& event) {
    const auto rows = static_cast<std::int32_t>(gridArray_.size());
    switch (event.keyCode) {
        case ui::key::Return:
        case ui::key::KeypadEnter:
        case ui::key::F5:
            openSelected(kStockPage);
            break;
        case ui::key::PageUp:
        case ui::key::LeftBracket:
            showPrePage();
            break;
        case ui::key::PageDown:
        case ui::key::RightBracket:
            showNextPage();
            break;
        case ui::key::DownArrow:
            if (rows == 0) {
                break;
            }
            // With Command the arrows turn the page; without it they move the selection within the
            // rows held.
            if (event.has(ui::CommandKey)) {
                showNextPage();
            } else {
                // Wraps at the end: from row 9 of 10 to row 0. With nothing selected it also
                // starts at 0.
                selectRow(selectIndex_ + 1 >= rows || selectIndex_ < 0 ? 0 : selectIndex_ + 1);
            }
            break;
        case ui::key::UpArrow:
            if (rows == 0) {
                break;
            }
            if (event.has(ui::CommandKey)) {
                showPrePage();
            } else {
                // Wraps the other way: from row 0 of 10, or from no selection, to row 9.
                selectRow(selectIndex_ <= 0 || selectIndex_ >= rows ? rows - 1 : selectIndex_ - 1);
            }
            break;
        case ui::key::LeftArrow:
            shiftColumns(-1);
            break;
        case ui::key::RightArrow:
            shiftColumns(1);
            break;
        case ui::key::Delete:
        case ui::key::ForwardDelete:
            if (gridInfo_.grid_domain == kZxgDomain) {
                delZixuan();
            }
            break;
        case ui::key::Z:
            addZixuan();
            break;
        default:
            break;
    }
}

void EUGrid::shiftColumns(int by) {
    // The table's scroller counts columns and stops where the last column shows whole.
    QScrollBar* across = tableView_->horizontalScrollBar();
    // Relies on the ScrollPerItem mode set in buildTables, where one step is one column.
    // QScrollBar holds the value within its range, so neither end needs a test.
    across->setValue(across->value() + by);
}

void EUGrid::singleClick(EuTableView& table) {
    const int row = table.clickedRow();
    // A negative row means the click hit none; selection and focus stay.
    if (row < 0) {
        return;
    }
    selectRow(row);
    setFocus(Qt::MouseFocusReason);
}

void EUGrid::doubleClick(EuTableView& table) {
    // openRow tests the range itself, so a double click outside the rows does nothing.
    openRow(table.clickedRow(), kStockPage);
}

// Right-click menu.

std::shared_ptr<ui::Menu> EUGrid::buildRightMenu(EuTableView& table, bool selfSelected) {
    auto menu = ui::Menu::create();
    // The action holds its own table, because the two tables each know just their own clicked row.
    // The tags are the cases of rightMenu.
    auto act = [this, &table](ui::MenuItem& item) { rightMenu(table, item.tag()); };
    menu->addItem("打开\t\tF5", 1, act);
    menu->addItem("基本资料", 2, act);
    menu->addSeparator();
    menu->addItem("上一页\t\t[", 3, act);
    menu->addItem("下一页\t\t]", 4, act);
    menu->addSeparator();
    if (selfSelected) {
        menu->addItem("删除自选\tDel", 6, act);
    } else {
        menu->addItem("加入自选\tCtrl+Z", 5, act);
    }
    return menu;
}

void EUGrid::dealRightMenu() {
    // Both forms are kept: an item's action may switch the list, which must not end the menu that
    // is running it.
    if (!rightMenus_[0]) {
        // Form 0 offers adding a stock, form 1 deleting it. Each table has its own pair, since the
        // actions are bound to a table.
        for (int selfSelected = 0; selfSelected < 2; ++selfSelected) {
            rightMenus_[static_cast<std::size_t>(selfSelected)] = buildRightMenu(*tableView_, selfSelected);
            fixRightMenus_[static_cast<std::size_t>(selfSelected)] =
                buildRightMenu(*fixTableView_, selfSelected);
        }
    }
    const std::size_t form = gridInfo_.grid_domain == kZxgDomain ? 1 : 0;
    rightMenu_ = rightMenus_[form];
    fixRightMenu_ = fixRightMenus_[form];
    tableView_->setMenu(rightMenu_);
    fixTableView_->setMenu(fixRightMenu_);
}

const std::shared_ptr<ui::Menu>& EUGrid::rightMenuOf(const EuTableView& table) const {
    return &table == fixTableView_ ? fixRightMenu_ : rightMenu_;
}

void EUGrid::rightMenu(EuTableView& table, int tag) {
    const int row = table.clickedRow();
    if (row < 0) {
        return;
    }
    // The clicked row is selected first, as the commands below work on the selection and not on
    // the click.
    selectRow(row);
    switch (tag) {
        case 1:
            openSelected(kStockPage);
            break;
        case 2:
            openSelected(kF10Page);
            break;
        case 3:
            showPrePage();
            break;
        case 4:
            showNextPage();
            break;
        case 5:
            addZixuan();
            break;
        case 6:
            delZixuan();
            break;
        default:
            break;
    }
}

// Domains.

ui::Button* EUGrid::domainButton(std::int32_t domain) {
    // Domains without a button give null, and then no button is lit.
    switch (domain) {
        case 6:
            return AGButton_;
        case 7:
            return BGButton_;
        case 12:
            return ZXButton_;
        case 14:
            return CYButton_;
        case kZxgDomain:
            return ZXGButton_;
        default:
            return nullptr;
    }
}

// The buttons are of the push-on, push-off kind and change state by themselves, so all are put out
// before one is lit and at most one stays on.
void EUGrid::clearAllButton() {
    for (ui::Button* b : {AGButton_, BGButton_, ZXButton_, CYButton_, ZXGButton_}) {
        b->setState(0);
    }
}

// Leaves gridInfo_ alone: the switch is asked of the main view through getHQProcess. The
// self-selected list goes with sort 0, the others with -1.
void EUGrid::domainMenu(std::int32_t domain) {
    clearAllButton();
    if (ui::Button* sender = domainButton(domain)) {
        sender->setState(1);
    }
    if (OperProcessDelegate* main = operProcessDelegate()) {
        main->getHQProcess("", 1, kQuoteList, domain, domain == kZxgDomain ? 0 : -1);
    }
}

// The self-selected list.

void EUGrid::addZixuan() {
    const SinHqInfo* info = selectedRow();
    OperZXGDelegate* zxg = operZXGDelegate();
    if (info == nullptr || zxg == nullptr) {
        return;
    }
    // A copy: the row may go while the alert is up.
    const SinHqInfo row = *info;
    if (addToZixuan(*zxg, row.gpcode, row.setcode, zxgStockName(row.gpname, row.gpcode))) {
        // The name column's cells depend on whether the stock is in the self-selected list, so
        // they are worked out again.
        reloadTables();
    }
}

void EUGrid::delZixuan() {
    const SinHqInfo* info = selectedRow();
    if (info == nullptr) {
        return;
    }
    std::string message;
    if (isStockNumber(info->gpcode)) {
        message = "是否删除自选股" + zxgStockName(info->gpname, info->gpcode);
    } else {
        const std::string entry = entryAtRow(selectIndex_);
        // The entry's first character is left out of the question. The test for an empty entry is
        // needed because substr(1) on an empty string throws.
        message = "是否删除自选股" + (entry.empty() ? std::string() : entry.substr(1));
    }
    handleResult(ui::runAlert(ui::Alert::confirmation(message)));
}

// An answer other than the default button changes nothing. Rows with a stock number and blank rows
// take separate paths, because a blank row's stock has to come from the list's entry.
void EUGrid::handleResult(int answer) {
    const SinHqInfo* info = selectedRow();
    OperZXGDelegate* zxg = operZXGDelegate();
    if (answer != ui::AlertDefault || info == nullptr || zxg == nullptr) {
        return;
    }
    bool deleted = false;
    std::string message;
    std::string shownStock;
    if (isStockNumber(info->gpcode)) {
        const std::string shown = zxgStockName(info->gpname, info->gpcode);
        deleted = zxg->deleteStock(info->gpcode, info->setcode);
        message = deleted ? "自选股" + shown + "已成功删除" : shown + kNotListed;
        shownStock = shown;
    } else {
        const auto [code, market] = stockAtRow(selectIndex_);
        deleted = zxg->deleteStock(code, market);
        message = deleted ? "自选股" + code + "已成功删除" : code + kNotListed;
        shownStock = code;
    }
    // deleteStock also gives false when the list could not be saved; the reason then replaces the
    // "not listed" message.
    if (const std::string failure = zxg->zxgSaveFailure(); !deleted && !failure.empty()) {
        message = "自选股" + shownStock + "未能删除：" + failure;
    }
    if (deleted) {
        // Gone from the page before the notice is read; the rest of the page is asked for after it.
        gridArray_.erase(gridArray_.begin() + selectIndex_);
        // The selection moves to the row that closed the gap, or one up when the last row went:
        // deleting row 9 of 10 leaves 8. With no rows left it is -1.
        if (selectIndex_ >= static_cast<std::int32_t>(gridArray_.size())) {
            selectIndex_ = gridArray_.empty() ? -1 : static_cast<std::int32_t>(gridArray_.size()) - 1;
        }
        // An answer asked for before the deletion could still bring the stock back, so it is made
        // out of date.
        startGeneration();
        reloadTables();
    }
    ui::runAlert(ui::Alert::notice(message));
    if (deleted) {
        getTheData(-1, -1);
    }
}

// The first call of a move records where the column started; later ones change just the target
// until columnDidMove clears moveFlag_. Adding 3 turns the main part's position into the overall
// one: from 2 to 5 is kept as 5 to 8.
bool EUGrid::shouldReorderColumn(int column, int toColumn) {
    if (!moveFlag_) {
        oriColumnIndex_ = column + 3;
        moveFlag_ = true;
    }
    desColumnIndex_ = toColumn + 3;
    return true;
}

void EUGrid::columnDidMove() {
    moveFlag_ = false;
    EGetData* hub = eGetData();
    ClientInfo* client = hub != nullptr ? hub->clientinfos().get() : nullptr;
    if (client == nullptr || !client->gridCellCache().gridCellInfoArray()) {
        return;
    }
    std::vector<GridCellInfo>& columns = *client->gridCellCache().gridCellInfoArray();
    const auto valid = [&](std::int32_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < columns.size();
    };
    // Both places are checked against the stored columns, whose number need not match the table's.
    // A column dropped where it began is not saved.
    if (!valid(oriColumnIndex_) || !valid(desColumnIndex_) || oriColumnIndex_ == desColumnIndex_) {
        return;
    }
    GridCellInfo moved = std::move(columns[oriColumnIndex_]);
    // Taken out first, then put in at the target, which is thus its final place: a b c d with 0
    // moved to 2 becomes b c a d. The target was below the old size, so it is still a valid place
    // to insert.
    columns.erase(columns.begin() + oriColumnIndex_);
    columns.insert(columns.begin() + desColumnIndex_, std::move(moved));
    if (client->caches()) {
        client->caches()->SaveGridCellInfo(&client->gridCellCache());
    }
}

// Drawing.

void EUGrid::draw(ui::Canvas& canvas, const ui::Rect& dirty) {
    EUBase::draw(canvas, dirty);
    const double w = viewRect_.width, h = viewRect_.height;
    canvas.saveState();
    canvas.setAntialias(false);
    canvas.setStrokeColor(ui::Color::red());
    canvas.setLineWidth(1.1);
    canvas.strokeRect({viewRect_.x, 0, w, h});
    if (selectedRow() != nullptr) {
        // Under the transparent tables: the selected row's bar, only on a row that is there.
        canvas.setFillColor(ui::Color::blue());
        // y counts from the bottom, so the bar's lower edge is the height less the header and
        // selectIndex_ + 1 rows: row 0 lies right under the header.
        canvas.fillRect({2, h - kHeaderHeight - static_cast<double>(kRowPitch) * (selectIndex_ + 1),
                         std::max(0.0, w - 4), kRowPitch});
    }
    canvas.restoreState();
}
