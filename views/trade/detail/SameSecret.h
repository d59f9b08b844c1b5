#pragma once
// Compares a typed secret with the one held in a time that depends only on the typed length, so that
// the time of an attempt tells nothing about how much of it was right.

#include <string>

namespace views_trade_detail {

inline bool sameSecret(const std::string& typed, const std::string& expected) {
    unsigned char diff = typed.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const unsigned char e =
            expected.empty() ? 0 : static_cast<unsigned char>(expected[i % expected.size()]);
        diff |= static_cast<unsigned char>(static_cast<unsigned char>(typed[i]) ^ e);
    }
    // An empty entry matches only an empty password, which no login has.
    return diff == 0 && !expected.empty();
}

}  // namespace views_trade_detail
