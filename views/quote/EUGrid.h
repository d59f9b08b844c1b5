#pragma once
// The quote list: one row per stock of a market domain, a page at a time, sorted by the server on a
// chosen column, or the user's self-selected stocks. Two tables share the rows: the fixed part
// (number, code, name) and the main part (the figures). The tables never select or scroll rows: the
// list keeps the selected row, draws it as a bar under its transparent tables, and pages instead; only
// the main part's columns move sideways, at the list's keys.
//
// Every switch (domain, column, order, page, rows a page) starts a new request generation: a reply
// to a request of an earlier one is dropped, so that a slow answer for the domain just left never
// replaces the page asked for after it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/ScrollView.h"
#include "quote/QuotePageLink.h"
#include "quote/QuoteRecords.h"
#include "views/base/EUBase.h"
#include "views/base/KeptFigures.h"
#include "views/quote/EuTableView.h"
#include "views/quote/MouseDelegate.h"
#include "views/quote/QuoteListCells.h"

class SortMarkHeaderCell;

class EUGrid : public EUBase, private ui::TableDataSource, private ui::TableDelegate, private MouseDelegate {
public:
    // The self-selected list's domain, quoted with 4603; the server's domains are 0 to 14 (4604).
    static constexpr std::int32_t kZxgDomain = 100;
    static constexpr std::int32_t kHeaderHeight = 18;
    static constexpr std::int32_t kRowHeight = 25;
    static constexpr std::int32_t kRowPitch = 27;  // row height and the tables' row spacing
    static constexpr std::int32_t kButtonBarHeight = 20;
    // Function numbers of the main view the list asks for.
    static constexpr std::int32_t kStockPage = 6001;
    static constexpr std::int32_t kQuoteList = 6004;
    static constexpr std::int32_t kF10Page = 6006;

    // Domain 6 sorted by change rate, first order, first row. Nothing is requested until the main
    // view switches the list (getTheData). With the clock, rows whose refresh is overdue turn grey;
    // the clock must outlive the list.
    EUGrid(const ui::Rect& frame, EGetData& hub, AppClock* clock = nullptr);
    ~EUGrid() override;

    // The main view's calls.
    void setFrame(const ui::Rect& frame) override;
    // Empties the page and requests it again; -1 keeps the domain or the column.
    void getTheData(std::int32_t domain, std::int32_t coltype);
    // Requests the shown page again; the rows stay, as they are until the answer is overdue, and the
    // reply replaces them.
    void refreshTheData();
    // Asks for the shown page anew after its answer was lost: the rows held stay, in grey, with
    // the waiting words beside the buttons, until the answer replaces them. A page without rows
    // starts as getTheData(-1, -1) does.
    void reloadTheData();
    // The list on show again after another page: its rows stay, as reloadTheData keeps them.
    void showAgain();
    const GridInfo& gridInfo() const { return gridInfo_; }
    bool isInGridArray(const std::string& gpcode, std::int32_t gpSetcode) const;
    // The row after (before) the first row of that stock, wrapping; none when no row is that stock.
    std::optional<SinHqInfo> nextInGridArray(const std::string& gpcode, std::int32_t gpSetcode) const;
    std::optional<SinHqInfo> preInGridArray(const std::string& gpcode, std::int32_t gpSetcode) const;
    // Besides the selection, paging and self-selected keys: ←/→ move the figures' columns one at a
    // time, so that the columns past the right edge can be read.
    void dealKeyBoardEvent(const ui::KeyEvent& event) override;

    // A page's answer, 4604 or 4603 (4618 is taken as 4603); a failed one changes no rows, and one
    // that found no connection or no answer greys them under the words.
    void OnReceiveQuotes(std::int32_t command, const QuoteAnswer<QuoteRows>& answer);
    // The status bar's word on the quote connection changed: without a connection the rows held stay,
    // marked as not current (grey, and the words in the button bar) until an answer replaces them; a
    // page without rows says it in its middle. The words follow the bar.
    void quoteLineChanged();
    bool rowsCurrent() const { return gridArray_.empty() || !kept_.notCurrent(); }
    // Says why the rows are grey or missing: no connection, or an answer awaited.
    const ui::Label& noConnectionLabel() const { return *noConnection_; }

    // Interaction.
    // Moves the mark to a column (-1: none) with the current order.
    void dealTheColSort(int column);
    void showNextPage();
    void showPrePage();
    void OnMouseWheel(std::uint8_t flag) override;
    void singleClick(EuTableView& table);
    void doubleClick(EuTableView& table);
    void dealRightMenu();
    // A right-click menu item of `table`, acting on the row right-clicked there.
    void rightMenu(EuTableView& table, int tag);
    // A domain button or pop-up item.
    void domainMenu(std::int32_t domain);
    void clearAllButton();
    void addZixuan();
    void delZixuan();
    // The answer to the delete question.
    void handleResult(int answer);
    // Column moves. The tables never let the user move a column, but a move a table reports still
    // rearranges the client's saved column list: the first call of a move keeps its source, every
    // call its target (both as positions of the list, three past the table's column), and the end
    // of the move shifts that entry and saves the list.
    bool shouldReorderColumn(int column, int toColumn);
    void columnDidMove();

    // The page's parts, for the main view's layout and for tests.
    const std::vector<SinHqInfo>& gridArray() const { return gridArray_; }
    std::int32_t selectIndex() const { return selectIndex_; }
    std::int32_t totalNum() const { return totalNum_; }
    const ui::Rect& viewRect() const { return viewRect_; }
    EuTableView& tableView() { return *tableView_; }
    EuTableView& fixTableView() { return *fixTableView_; }
    ui::PopUpButton& sortButton() { return *sortButton_; }
    // The button of a domain that has one (6, 7, 12, 14, 100), else none.
    ui::Button* domainButton(std::int32_t domain);
    const std::shared_ptr<ui::Menu>& rightMenuOf(const EuTableView& table) const;
    // The column that carries the sort mark and its order; -1 and 0 when none does.
    int markedColumn() const { return lastColumn_; }
    std::int32_t markedOrder() const;
    // The title of a domain of the pop-up; empty for another code.
    static std::string domainTitle(std::int32_t domain);
    // The server's sort code of a column; none for the number and the blank last column.
    static std::optional<std::int32_t> sortCodeOfColumn(int column);

    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;
    void mouseDown(const ui::MouseEvent&) override {}
    void scrollWheel(const ui::MouseEvent&) override {}

private:
    // Table data source and delegate of both parts.
    int numberOfRows(ui::TableView& table) override;
    std::string objectValue(ui::TableView& table, const std::string& column, int row) override;
    void willDisplayCell(ui::TableView& table, ui::CellAttributes& cell, const std::string& column,
                         int row) override;
    bool shouldSelectRow(ui::TableView&, int) override { return false; }
    void didClickTableColumn(ui::TableView& table, const std::string& column) override;

    std::shared_ptr<ui::Menu> buildRightMenu(EuTableView& table, bool selfSelected);
    void layoutParts();
    void buildTables();
    void buildButtonBar();
    void reloadTables();
    // The words where the page's rows leave room for them.
    void placeNoConnection();
    // The rows' colour and the words, as the kept figures have them.
    void showKept();
    // The request for the rows of the page.
    void requestRows();
    // The selected row as held, or none.
    const SinHqInfo* selectedRow() const;
    void selectRow(std::int32_t row);
    // Opens a page of the main view for the stock of a row, or of the selected row.
    void openRow(std::int32_t row, std::int32_t typeID);
    void openSelected(std::int32_t typeID);
    // Moves the main part's first shown column by `by` columns, within the columns there are.
    void shiftColumns(int by);
    QuoteListCell cellAt(int column, int row);
    // The self-selected list's entry shown at a row of the page.
    std::string entryAtRow(int row) const;
    // The stock a row (held) stands for: its own, or for a self-selected code the server sent blank,
    // the list's entry shown there.
    struct RowStock {
        std::string gpcode;
        std::int32_t setcode = 0;
    };
    RowStock stockAtRow(std::int32_t row) const;
    std::optional<std::size_t> rowOfStock(const std::string& gpcode, std::int32_t gpSetcode) const;
    // A copy of the row naming the stock it stands for.
    SinHqInfo rowWithItsStock(std::size_t row) const;
    void startGeneration() { ++generation_; }
    // Paging in the self-selected list: the main view asks for the page (and restarts its refresh).
    void showOtherZxgPage(OperZXGDelegate& zxg);
    // The mark on the column the rows are sorted by, however the sort was chosen; none while the
    // rows are not sorted.
    void showSortMark();

    GridInfo gridInfo_;
    std::vector<SinHqInfo> gridArray_;
    // Subviews are owned by the view tree.
    ui::ScrollView* scrollView_ = nullptr;
    EuTableView* tableView_ = nullptr;
    int lastColumn_ = -1;
    // The column the sort was chosen on: a click names it, a sort code chosen otherwise stands for one.
    int sortColumn_ = -1;
    std::int32_t selectIndex_ = 0;
    std::int32_t totalNum_ = 0;
    ui::ScrollView* fixScrollView_ = nullptr;
    EuTableView* fixTableView_ = nullptr;
    ui::Rect viewRect_;
    ui::Button* AGButton_ = nullptr;
    ui::Button* BGButton_ = nullptr;
    ui::Button* ZXButton_ = nullptr;
    ui::Button* CYButton_ = nullptr;
    ui::Button* ZXGButton_ = nullptr;
    ui::PopUpButton* sortButton_ = nullptr;
    ui::Label* noConnection_ = nullptr;
    std::array<std::shared_ptr<SortMarkHeaderCell>, kQuoteListColumnCount> headerCells_;
    // One menu for each part, so that an item acts on the row right-clicked in the part it was
    // opened from.
    std::shared_ptr<ui::Menu> rightMenu_;
    std::shared_ptr<ui::Menu> fixRightMenu_;
    // The menus of both parts for a server domain [0] and the self-selected list [1].
    std::array<std::shared_ptr<ui::Menu>, 2> rightMenus_;
    std::array<std::shared_ptr<ui::Menu>, 2> fixRightMenus_;
    std::uint64_t generation_ = 0;
    ReplacedRequest rowsRequest_;
    std::int32_t oriColumnIndex_ = -1;
    std::int32_t desColumnIndex_ = -1;
    bool moveFlag_ = false;
    KeptFigures kept_;
    // The last cell computed: the table asks for a cell's text and then its look.
    struct CachedCell {
        const ui::TableView* table = nullptr;
        int column = -1;
        int row = -1;
        QuoteListCell cell;
    } lastCell_;
};
