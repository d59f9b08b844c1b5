/*
 * Fetches a list from the trade connection a page at a time. begin() opens a new generation,
 * send() asks for the slice at the current page index, and onAnswer() passes the reply to the
 * owner's callback or drops it. A request is known by its reqIndex, the query code plus the page
 * mode, and send() does not store that mode: paging.npagemode must equal the mode sent, or the
 * answer is dropped. The rows are shown and cleared here but not filled.
 */
#include "views/trade/PagedList.h"

#include <utility>

#include "quote/EGetData.h"
#include "views/trade/detail/PageHub.h"

namespace tradegrid {

PagedList::PagedList(EGetData& hub, std::optional<TradePageLink>& link, std::function<std::int32_t()> code,
                     Answer current)
    : hub_(hub), link_(link), code_(std::move(code)), current_(std::move(current)) {}

// Requests already sent are not cancelled; raising the generation is what makes their answers
// stale. The rows stay until clear().
void PagedList::begin() {
    ++generation_;
    deferred_.reset();
    paging.pageIndex = 0;
    paging.failed = false;
}

bool PagedList::send(std::int32_t mode, std::int32_t total) {
    if (!link_) {
        return false;
    }
    const std::int32_t code = code_();
    const std::int16_t reqIndex = static_cast<std::int16_t>(code + mode);
    if (link_->isWaiting(reqIndex)) {
        // The same slice asked for a moment ago is still unanswered: this one follows its answer.
        deferred_ = Deferred{reqIndex, mode, total};
        // True although nothing has been sent yet. A later call replaces the waiting slice, so
        // only the latest one follows.
        return true;
    }
    deferred_.reset();
    TradePageLink::QuerySlice slice;
    slice.code = static_cast<std::int16_t>(code);
    slice.start = paging.pageIndex * kPageRows + hub_.GetStartIndex();
    slice.lines = kPageRows;
    slice.total = total;
    slice.position = paging.positionstr;
    // Copied into the callback, so the answer is judged by the generation it was asked in even
    // after begin() has moved the member on.
    const std::uint64_t generation = generation_;
    link_->sendQuerySlice(reqIndex, slice, [this, reqIndex, generation](const TradeAnswer& answer) {
        onAnswer(reqIndex, generation, answer);
    });
    return true;
}

void PagedList::receive(std::int16_t reqIndex, const TradeAnswer& answer) {
    onAnswer(reqIndex, generation_, answer);
}

void PagedList::onAnswer(std::int16_t reqIndex, std::uint64_t generation, const TradeAnswer& answer) {
    // Dropped or not, its session id counts.
    tradepage::keepSession(hub_, answer);
    if (generation != generation_ || reqIndex != code_() + paging.npagemode) {
        // The stale answer has arrived, so the waiting slice gets its turn, built from the paging
        // state of this moment.
        if (deferred_ && deferred_->reqIndex == reqIndex) {
            const Deferred next = *deferred_;
            send(next.mode, next.total);
        }
        return;
    }
    // Reached by a current answer only; a dropped one leaves the flag to the query still running.
    paging.querying = false;
    current_(answer);
}

std::string PagedList::objectValue(ui::TableView&, const std::string& column, int row) {
    return row < 0 ? std::string() : cell(static_cast<std::size_t>(row), columnIndex(column));
}

void PagedList::willDisplayCell(ui::TableView&, ui::CellAttributes& cell, const std::string&, int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < rows.size()) {
        cell.textColor = rowColor(rows[static_cast<std::size_t>(row)]);
    }
}

bool PagedList::clear() {
    const bool had = !rows.empty();
    rows.clear();
    paging.ntotalline = 0;
    return had;
}

}  // namespace tradegrid
