#pragma once
// The column descriptors of a trade reply table, as the trade side keeps them: the row builders of
// the client state widen a column whose measured cell text is wider than its display width.

#include <cstddef>
#include <cstdint>

class ReplyTableColumns {
public:
    virtual ~ReplyTableColumns() = default;

    virtual std::size_t columnCount() const = 0;
    // The display width of a column, in whole points (0 in a new descriptor).
    virtual std::int32_t maxwidth(std::size_t column) const = 0;
    virtual void setMaxwidth(std::size_t column, std::int32_t width) = 0;
};
