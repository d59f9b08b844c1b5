#pragma once
// The information links of a web page: every anchor with an address, as InfoUnit records.

#include <cstdint>
#include <string_view>
#include <vector>

#include "quote/QuoteRecords.h"

// Appends one InfoUnit per <a> element with a non-empty href, in page order, and answers how many.
// The page is GB18030 (a byte that is not becomes U+FFFD); href and title come out in UTF-8 with
// the basic character references resolved. The title is the anchor's title attribute, else its text
// without markup, whitespace runs made one space. The two numbers stay 0. One pass over the page.
std::int32_t getInformationTitleData(std::vector<InfoUnit>& list, std::string_view theData);
