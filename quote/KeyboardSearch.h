#pragma once
// The keyboard wizard's search: keyboard commands first, then stocks by code digits or by the
// pinyin initials of their names.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quote/HqStartup.h"
#include "quote/QuoteRecords.h"

// One keyboard command; every cell is a text, the numeric ones read by their leading integer.
struct KeyboardCommand {
    std::string sign;
    std::string showcode;
    std::string gpcode;
    std::string setcode;
    std::string gpname;
    std::string typeid_;
    std::string paraone;
    std::string paratwo;
};

// The hub's command table, in the order the wizard offers matches.
const std::vector<KeyboardCommand>& commandArray();

inline constexpr std::size_t kMaxSearchResults = 100;

// Appends at most 100 matches to `results`.
void getSearchResult(std::string_view typed, std::vector<ProcessInfo>& results, const HqHostBase& base,
                     const std::vector<KeyboardCommand>& commands = commandArray());

// 1 when the typed letters match a stock's initials, otherwise -1.
int CustomCompareString(std::string_view typed, std::string_view initials);
