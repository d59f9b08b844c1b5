#pragma once
// The paged list of a trade grid (the query grid, the cancel page): where it stands, the rows it
// holds (the grid's table shows them), and its slices on the trade connection. Each new query starts a
// generation: an answer of an earlier query, or of another page mode than the running one, is dropped; a
// slice asked for while an earlier request under the same index is unanswered follows that answer instead of
// overtaking it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "trade/ParseRecv.h"
#include "trade/TradePageLink.h"
#include "views/trade/TradeGridCells.h"

class EGetData;

namespace tradegrid {

class PagedList : public ui::TableDataSource, public ui::TableDelegate {
public:
    using Answer = std::function<void(const TradeAnswer&)>;

    // `code`: the query the page stands for at the moment, which an answer must still be of;
    // `current`: the running query's answers. The link is the page's, which ends before the list, so
    // that no answer outlives it.
    PagedList(EGetData& hub, std::optional<TradePageLink>& link, std::function<std::int32_t()> code,
              Answer current);
    PagedList(const PagedList&) = delete;
    PagedList& operator=(const PagedList&) = delete;

    // The slice on show, page count, rows received, position text and mode of the list.
    Paging paging;
    std::vector<DisplayRow> rows;
    // Whether a query started now is the customer's, and whether the running one is: the client's
    // own query fails on the page alone.
    bool askedNow = true;
    bool asked = true;
    // A query is asked for: whose it is stands from now on.
    void noteWhoAsks() { asked = askedNow; }

    // A new query from the first page: the answers of those before are dropped from now on, and so
    // is a slice that waited for one.
    void begin();
    // The running query, for the page's own requests that go with it.
    std::uint64_t generation() const { return generation_; }
    // Sends the slice at the page index in `mode`, with the total asked for; false without a
    // connection.
    bool send(std::int32_t mode, std::int32_t total);
    // A reply handed to the page directly, taken as the running query's answer under reqIndex.
    void receive(std::int16_t reqIndex, const TradeAnswer& answer);
    // No rows and no count; whether there were rows (for the table to show that).
    bool clear();
    // A cell's text; empty outside the rows, and for the row's colour.
    std::string cell(std::size_t row, std::size_t index) const { return cellText(rows, row, index); }

    // The table: a column's identifier is the number of its cell, and a row's text has its colour.
    int numberOfRows(ui::TableView&) override { return static_cast<int>(rows.size()); }
    std::string objectValue(ui::TableView&, const std::string& column, int row) override;
    void willDisplayCell(ui::TableView&, ui::CellAttributes& cell, const std::string& column,
                         int row) override;

private:
    void onAnswer(std::int16_t reqIndex, std::uint64_t generation, const TradeAnswer& answer);

    // A slice that waits for the answer of an earlier request under the same index.
    struct Deferred {
        std::int16_t reqIndex;
        std::int32_t mode;
        std::int32_t total;
    };

    EGetData& hub_;
    std::optional<TradePageLink>& link_;
    std::function<std::int32_t()> code_;
    Answer current_;
    std::uint64_t generation_ = 0;
    std::optional<Deferred> deferred_;
};

}  // namespace tradegrid
