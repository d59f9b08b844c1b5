#include "trade/ParseRecvRows.h"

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
    text_.clear();
    cells_.clear();
    rowEnds_.clear();
}
