#pragma once
// What the trade grids (the query grid and the cancel page) share: the paging of their queries, their
// scrolled table, and their rows: a row is the cell texts followed (as a rule) by the row's colour; a
// column's identifier is the number of its cell.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <functional>

#include "config/ClientInfo.h"
#include "config/ReplyTableColumns.h"
#include "platform/ui/Geometry.h"
#include "trade/ParseRecv.h"

class ETradeFuncBarView;
class myTableView2;
namespace ui {
class ScrollView;
class TableDataSource;
class TableView;
class TableDelegate;
class View;
}  // namespace ui

namespace tradegrid {

// The paged queries: slices of 300 rows, never more than 900,000 rows in all, and the page modes
// that the request index adds to the query code.
inline constexpr std::int32_t kPageRows = 300;
inline constexpr std::int32_t kMaxRows = 900000;
inline constexpr std::int32_t kPreviousPage = 1001;
inline constexpr std::int32_t kNextPage = 1002;
inline constexpr std::int32_t kRefresh = 1004;
inline constexpr double kRowHeight = 20;
inline constexpr double kHeaderHeight = 16;

// Whether a chain asks for the next slice: the slice was full, and the rows received are below the
// reply's total (when it gives one) and below the cap.
bool asksForMore(std::int32_t sliceRows, std::int32_t received, std::int32_t total,
                 std::int32_t cap = kMaxRows);

// Where a grid's list stands: the slice being fetched or shown, the page count (0 for an empty
// list, 1 once a list is complete), the rows received, the position text that the next slice sends
// back, and the mode of the running request.
struct Paging {
    std::int32_t pageIndex = 0;
    std::int32_t nmaxpage = 0;
    std::int32_t ntotalline = 0;
    std::string positionstr;
    std::int32_t npagemode = kRefresh;
    // The running query has had no answer yet: the bar says so instead of counting rows.
    bool querying = false;
    // The running query's answer failed (lost, unreadable or refused): its list is not known, and the
    // bar says so instead of counting rows.
    bool failed = false;
    // The most rows a chain fetches. Tests lower it to reach it in a few slices; the chain decides
    // by the same rule at any cap.
    std::int32_t rowCap = kMaxRows;

    // Nothing received yet: page, page count, rows and position text back to their start.
    void restart();
    // After a reply of `sliceRows` rows, the rows counted: whether the next slice is asked for.
    bool asksForMore(std::int32_t sliceRows, std::int32_t total) const;
    // A slice of a chain received, of `total` rows in all (0 when the reply gives none): its rows
    // are counted, and when the next slice is to be asked for, the page index moves on to it.
    bool takeSlice(std::int32_t sliceRows, std::int32_t total);
    // A page button (kNextPage or kPreviousPage): whether there is such a page. The page index moves
    // to it, or, where there is none, back within the pages there are.
    bool step(std::int32_t mode);
    // A chain that asks no more: one page, or none when it failed before any row came; a failure is
    // remembered for the bar.
    void finish(bool success);
};

// The column headers each query of a grid last came with in this session, by query code: a grid
// shows a query's own headers while the query is asked again and when its answer fails, never those
// of the query shown before. A query not answered yet in the session shows its usual headers, where
// the grid knows them.
class KnownHeaders {
public:
    struct Header {
        std::string title;
        double width;
    };
    // The headers of an answer become the table's columns and the query's known ones; an answer
    // without any (a failure) leaves the query's known ones on show.
    void show(ui::TableView& table, std::int32_t code, std::vector<Header> headers);
    // The query's known headers become the table's columns.
    void show(ui::TableView& table, std::int32_t code) const;

private:
    std::map<std::int32_t, std::vector<Header>> byCode_;
};

// The headers the broker's answers to the panel's general queries usually carry, by query code
// (empty for a query without such a list).
std::vector<std::string> usualHeaders(std::int32_t code);

// The scrolled table of a trade grid, made inside the page over its whole frame.
struct GridTable {
    ui::ScrollView* scrollView;
    myTableView2* table;
};
GridTable addGridTable(ui::View& page, const ui::Rect& frame, const ui::Color& gridColor,
                       ui::TableDataSource& source, ui::TableDelegate& delegate, std::function<void()> click,
                       std::function<void()> doubleClick);

// Places the scrolled table: the table goes with its scroll view. The kit re-applies a child's last
// frame whenever its parent's size changes, which would shrink the table back to the size it was made
// with (after the scroll view's own resize had fitted it), so its frame is kept with the scroll view's.
void placeTable(ui::ScrollView& scrollView, const ui::Rect& frame);
// Lays the tool bar along the bottom of the page's rectangle with the scrolled table above it, or
// hides the bar and gives the table the whole rectangle.
void placeToolbar(ETradeFuncBarView& bar, ui::ScrollView& scrollView, const ui::Rect& page, bool shown);
// The paging figures the tool bar shows, and the bar redrawn with them.
void showPaging(ETradeFuncBarView& bar, const Paging& paging);

// The text of cell `index` of row `row`; empty for a missing row or cell, or the colour.
std::string cellText(const std::vector<DisplayRow>& rows, std::size_t row, std::size_t index);
// The cell number a column identifier names; an impossible index for a non-number.
std::size_t columnIndex(const std::string& identifier);
// The text colour of a row: its last element, black where that is white or missing (the grid's
// background is light).
ui::Color rowColor(const DisplayRow& row);
// A cached-list row as a display row.
DisplayRow displayRow(const GridRow& row);

// Makes the view kit's text measure the one by which replies and the client state's cached lists
// size their columns (the system font, 20 points for the grids). Main thread; idempotent.
void installMeasuredWidths();

// Column widths of a grid that is not a reply (the cached lists).
class FixedColumns : public ReplyTableColumns {
public:
    explicit FixedColumns(std::size_t count) : widths_(count, 0) {}
    std::size_t columnCount() const override { return widths_.size(); }
    std::int32_t maxwidth(std::size_t column) const override {
        return column < widths_.size() ? widths_[column] : 0;
    }
    void setMaxwidth(std::size_t column, std::int32_t width) override {
        if (column < widths_.size()) {
            widths_[column] = width;
        }
    }

private:
    std::vector<std::int32_t> widths_;
};

}  // namespace tradegrid
