/*
 * Loads fixture files and turns text or hex digits into byte vectors, so that tests can compare
 * binary data by value.
 */
#pragma once
// Fixture files of the trade tests (tests/trade/data, written by make_fixtures.py).

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A file that cannot be opened gives an empty vector without an error, so a test should assert
// that its fixture is not empty.
inline std::vector<std::uint8_t> readFixture(const std::string& name) {
    std::ifstream in(std::string(HVMB_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Reads two digits per byte. The bound i + 1 < size drops a lone last digit and holds for empty
// text; std::stoi throws if a pair does not start with a hex digit.
inline std::vector<std::uint8_t> hexBytes(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}
