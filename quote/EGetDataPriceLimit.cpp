/*
 * Sorts security codes into numeric types by their leading digits and derives a day's upper or
 * lower price limit from a close. GetTPPrice tests the name first and asks GetStockType only when
 * the name settles nothing; GetStockType picks the digit rules by market. A result of 0 means no
 * limit.
 */
#include <cstdlib>
#include <string>

#include "quote/EGetData.h"

namespace {

// Past the end this gives '\0', so an empty code falls through to the default type, 9 or 18.
char at(std::string_view text, std::size_t i) {
    return i < text.size() ? text[i] : '\0';
}

long numberOf(std::string_view code) {
    return std::strtol(std::string(code).c_str(), nullptr, 10);
}

int shenzhenType(std::string_view code) {
    const char second = at(code, 1);
    switch (at(code, 0)) {
        case '0':
            return second == '0' ? 0 : (second == '3' || second == '8') ? 1 : 9;
        case '1': {
            static constexpr int kBySecond[] = {2, 3, 4, 5, 9, 9, 19, 6, 6, 9};
            // A one-character code gives '\0' here, which without the range test would index
            // before the table.
            return second >= '0' && second <= '9' ? kBySecond[second - '0'] : 9;
        }
        case '2':
            return 7;
        case '3':
            return second == '9' ? 9 : 8;
        case '4':
            return 20;
        default:
            return 9;
    }
}

int shanghaiType(std::string_view code) {
    const char second = at(code, 1);
    switch (at(code, 0)) {
        case '0':
            // Leading zeros drop out: 000031 reads as 31 and gives 12, 000030 gives 18.
            return numberOf(code) > 30 ? 12 : 18;
        case '1':
            return second == '2' ? 13 : 14;
        case '2':
            return 15;
        case '5':
            return second == '8' ? 11 : 16;
        case '6':
            return 10;
        case '7':
            for (const std::string_view prefix : {"704", "733", "744", "75", "77"}) {
                if (code.substr(0, prefix.size()) == prefix) {
                    return 12;
                }
            }
            return 18;
        case '9':
            return numberOf(code) > 998999 ? 18 : 17;
        default:
            return 18;
    }
}

}  // namespace

int EGetData::GetStockType(int market, std::string_view code) {
    return market == 0 ? shenzhenType(code) : market == 1 ? shanghaiType(code) : 0;
}

std::int64_t EGetData::GetTPPrice(std::string_view name, std::string_view code, int market,
                                  std::int64_t close, bool up) {
    if (at(name, 0) == 'N' || close <= 0) {
        return 0;  // a new listing has no limit on its first day
    }
    std::int64_t percent = 10;
    // The name outranks the type, so a marked name gets 5 percent even where its type would return
    // 0.
    if (at(name, 0) == 'S' || name.find("ST") != std::string_view::npos) {
        percent = 5;
    } else {
        switch (GetStockType(market, code)) {
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
            case 11:
            case 12:
            case 13:
            case 14:
            case 15:
                return 0;
            case 20:
                percent = 5;
                break;
            default:
                break;
        }
    }
    // Whole ticks from hundredths of a tick, adding 0.501 and cutting the fraction: on hundredths
    // that is half a tick and up rounded up. The close is whole ticks already, so the up limit's sum
    // needs no second rounding.
    const auto ticks = [](std::int64_t hundredths) { return (hundredths + 50) / 100; };
    // A close of 1005 at 10 percent gives 1005 + 101 = 1106 up and 90450 hundredths, so 905, down:
    // the distances are 101 and 100.
    return up ? close + ticks(close * percent) : ticks(close * (100 - percent));
}
