#pragma once
// The cells of one line of the tests' CSV fixtures; a trailing comma ends in an empty cell.

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> splitCsv(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) {
        cells.push_back(cell);
    }
    if (!line.empty() && line.back() == ',') {
        cells.emplace_back();
    }
    return cells;
}
