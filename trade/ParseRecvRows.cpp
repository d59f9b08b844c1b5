/*
 * Storage behind a page of reply rows: one text buffer, one array of offset and length pairs into
 * it, and the end index of each row. The parser takes text room, sets the text size, adds or
 * counts in cells and closes rows; readers then get views into the text. Used counts and allocated
 * room are tracked separately, so a cleared object can be refilled without allocating.
 */
#include "trade/ParseRecvRows.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Allocates only what the source uses, so the copy starts with no spare room.
ParseRecvRows::ParseRecvRows(const ParseRecvRows& other)
    : text_(std::make_unique_for_overwrite<char[]>(other.textSize_)),
      textSize_(other.textSize_),
      textRoom_(other.textSize_),
      cells_(std::make_unique_for_overwrite<Cell[]>(other.cellCount_)),
      cellCount_(other.cellCount_),
      cellRoom_(other.cellCount_),
      rowEnds_(other.rowEnds_) {
    // An empty source may hold a null buffer, which memcpy must not be given even for zero bytes.
    if (textSize_ > 0) {
        std::memcpy(text_.get(), other.text_.get(), textSize_);
    }
    if (cellCount_ > 0) {
        std::memcpy(cells_.get(), other.cells_.get(), cellCount_ * sizeof(Cell));
    }
}

// Zeroing the source's counts and rooms with its pointers leaves it a valid empty table that can
// be filled again.
ParseRecvRows::ParseRecvRows(ParseRecvRows&& other) noexcept
    : text_(std::move(other.text_)),
      textSize_(std::exchange(other.textSize_, 0)),
      textRoom_(std::exchange(other.textRoom_, 0)),
      cells_(std::move(other.cells_)),
      cellCount_(std::exchange(other.cellCount_, 0)),
      cellRoom_(std::exchange(other.cellRoom_, 0)),
      rowEnds_(std::move(other.rowEnds_)) {
    other.rowEnds_.clear();
}

// The by-value parameter is already the copy or the moved-from source; swapping hands it the old
// buffers, which are freed when it is destroyed.
ParseRecvRows& ParseRecvRows::operator=(ParseRecvRows other) noexcept {
    std::swap(text_, other.text_);
    std::swap(textSize_, other.textSize_);
    std::swap(textRoom_, other.textRoom_);
    std::swap(cells_, other.cells_);
    std::swap(cellCount_, other.cellCount_);
    std::swap(cellRoom_, other.cellRoom_);
    std::swap(rowEnds_, other.rowEnds_);
    return *this;
}

// Cells recorded earlier are not dropped here, and their offsets have no text behind them until
// setTextSize, so call clear first when refilling.
char* ParseRecvRows::textRoom(std::size_t size) {
    textSize_ = 0;
    if (size > textRoom_) {
        text_ = std::make_unique_for_overwrite<char[]>(size);
        textRoom_ = size;
    }
    return text_.get();
}

std::span<ParseRecvRows::Cell> ParseRecvRows::cellRoom(std::size_t count) {
    if (count > cellRoom_) {
        // At least doubled, so that cells added one by one cost amortised constant time.
        const std::size_t room = std::max(count, cellRoom_ * 2);
        auto cells = std::make_unique_for_overwrite<Cell[]>(room);
        if (cellCount_ > 0) {
            std::memcpy(cells.get(), cells_.get(), cellCount_ * sizeof(Cell));
        }
        // Frees the old array, so a span from an earlier call is dangling after growth.
        cells_ = std::move(cells);
        cellRoom_ = room;
    }
    // Covers the whole room; entries from cellCount_ on are uninitialised until written.
    return {cells_.get(), cellRoom_};
}

bool ParseRecvRows::Row::operator==(const std::vector<std::string>& texts) const {
    if (texts.size() != count_) {
        return false;
    }
    for (std::size_t i = 0; i < count_; ++i) {
        if ((*this)[i] != texts[i]) {
            return false;
        }
    }
    return true;
}

void ParseRecvRows::clear() {
    textSize_ = 0;
    cellCount_ = 0;
    rowEnds_.clear();
}
