#include "trade/ParseRecvRows.h"

#include <cstring>
#include <utility>

ParseRecvRows::ParseRecvRows(const ParseRecvRows& other)
    : text_(std::make_unique_for_overwrite<char[]>(other.textSize_)),
      textSize_(other.textSize_),
      textRoom_(other.textSize_),
      cells_(other.cells_),
      rowEnds_(other.rowEnds_) {
    if (textSize_ > 0) {
        std::memcpy(text_.get(), other.text_.get(), textSize_);
    }
}

ParseRecvRows::ParseRecvRows(ParseRecvRows&& other) noexcept
    : text_(std::move(other.text_)),
      textSize_(std::exchange(other.textSize_, 0)),
      textRoom_(std::exchange(other.textRoom_, 0)),
      cells_(std::move(other.cells_)),
      rowEnds_(std::move(other.rowEnds_)) {
    other.cells_.clear();
    other.rowEnds_.clear();
}

ParseRecvRows& ParseRecvRows::operator=(ParseRecvRows other) noexcept {
    std::swap(text_, other.text_);
    std::swap(textSize_, other.textSize_);
    std::swap(textRoom_, other.textRoom_);
    std::swap(cells_, other.cells_);
    std::swap(rowEnds_, other.rowEnds_);
    return *this;
}

char* ParseRecvRows::textRoom(std::size_t size) {
    textSize_ = 0;
    if (size > textRoom_) {
        text_ = std::make_unique_for_overwrite<char[]>(size);
        textRoom_ = size;
    }
    return text_.get();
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
    cells_.clear();
    rowEnds_.clear();
}
