#pragma once
// The data rows of a parsed trade reply: the decoded page text is kept once, and every cell is an
// offset and a length in it, so a page of a few thousand cells costs two allocations rather than
// one string per cell. Copies are deep and independent, like the rows of strings they replace.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ParseRecvRows {
public:
    // One row: its cell texts in column order.
    class Row {
    public:
        std::size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        std::string_view operator[](std::size_t i) const { return rows_->cell(first_ + i); }
        // Cell by cell, as the rows of strings compared.
        bool operator==(const std::vector<std::string>& texts) const;

    private:
        friend class ParseRecvRows;
        Row(const ParseRecvRows* rows, std::size_t first, std::size_t count)
            : rows_(rows), first_(first), count_(count) {}
        const ParseRecvRows* rows_;
        std::size_t first_;
        std::size_t count_;
    };

    ParseRecvRows() = default;
    ParseRecvRows(const ParseRecvRows& other);
    ParseRecvRows(ParseRecvRows&& other) noexcept;
    ParseRecvRows& operator=(ParseRecvRows other) noexcept;

    std::size_t size() const { return rowEnds_.size(); }
    bool empty() const { return rowEnds_.empty(); }
    Row operator[](std::size_t row) const {
        const std::size_t first = row == 0 ? 0 : rowEnds_[row - 1];
        return {this, first, rowEnds_[row] - first};
    }
    void clear();

    // The text the cells point into.
    std::string_view text() const { return {text_.get(), textSize_}; }

    // One cell: where its text is in the page text.
    struct Cell {
        std::uint32_t offset;
        std::uint32_t length;
    };

    // Building, for the parser: room for at least `size` bytes of text, then the length of the text
    // written there, then the cells row by row. The room's bytes are left as they are rather than
    // cleared first (the parser writes every byte it keeps, and a page's room is tens of kilobytes);
    // getting room drops the text held before.
    char* textRoom(std::size_t size);
    void setTextSize(std::size_t size) { textSize_ = size < textRoom_ ? size : textRoom_; }
    // Cells are written straight into room for at least `count` of them in all (the ones added so far
    // kept), then counted in: the parser writes a few thousand of them per page.
    std::span<Cell> cellRoom(std::size_t count);
    void setCellCount(std::size_t count) { cellCount_ = count < cellRoom_ ? count : cellRoom_; }
    void addCell(std::size_t offset, std::size_t length) {
        const auto room = cellRoom(cellCount_ + 1);
        room[cellCount_] = {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
        ++cellCount_;
    }
    // Closes the row of the cells added since the last row.
    void endRow() { rowEnds_.push_back(static_cast<std::uint32_t>(cellCount_)); }
    // Cells added since the last row was closed.
    std::size_t openCells() const { return cellCount_ - (rowEnds_.empty() ? 0 : rowEnds_.back()); }
    void reserveRows(std::size_t rows) { rowEnds_.reserve(rows); }

private:
    std::string_view cell(std::size_t i) const { return text().substr(cells_[i].offset, cells_[i].length); }

    std::unique_ptr<char[]> text_;
    std::size_t textSize_ = 0;
    std::size_t textRoom_ = 0;
    std::unique_ptr<Cell[]> cells_;
    std::size_t cellCount_ = 0;
    std::size_t cellRoom_ = 0;
    std::vector<std::uint32_t> rowEnds_;  // one past each row's last cell
};
