#pragma once
// The text and text colour of each cell of the quote list, from the row's quote snapshot and the
// column's number. Computed afresh for every redraw: nothing here keeps state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Geometry.h"
#include "quote/QuoteRecords.h"

// The list's columns are numbered 0 to 23 (0 to 2 the fixed part, 3 to 23 the main part); a
// column's number is its identifier.
inline constexpr int kQuoteListColumnCount = 24;

// What a cell needs besides the snapshot: the row's place and what the self-selected list says of it.
struct QuoteListRowContext {
    std::int32_t startxh = 0;  // the page's first row within the whole domain
    std::int32_t row = 0;      // the row within the page
    bool inSelfSelected = false;
    // The self-selected list's entry text for the row (market digit first), shown for a row whose
    // code the server did not know.
    std::string_view selfSelectedEntry;
};

struct QuoteListCell {
    std::string text;
    // None: the cell keeps the colour it has.
    std::optional<ui::Color> textColor;
};

// Every cell is drawn centred in the system font of this size on a clear background.
inline constexpr double kQuoteListCellFontSize = 15;

// False for a code the server left empty ("", "(null)") or one that reads as a number below 1.
bool isStockNumber(std::string_view gpcode);
// Capital and market value, held in 万: in 亿 from 10000 up, in 万 below, "-" for 0.001 or less.
std::string capitalText(float value);

QuoteListCell quoteListCell(const SinHqInfo& info, int column, const QuoteListRowContext& context);
