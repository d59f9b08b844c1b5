/*
 * Converts between clock time and position in the trading day, and looks stocks up in the market
 * tables of the host base. The clock half reads timeArray_ as four sessions, each a start and an
 * end in minutes since midnight, and takes the breaks between them out or puts them back. The
 * lookup half limits itself to the entries both announced and held, then matches code and market.
 * Nothing here changes the clock or the host base.
 */
#include "quote/TradingClock.h"

#include <cstdlib>

// The sessions are 09:30 to 11:30 (570 to 690) and 13:00 to 15:00 (780 to 900); the last two are
// empty, starting and ending at 900.
TradingClock::TradingClock() : timeArray_{"570", "690", "780", "900", "900", "900", "900", "900"} {}

namespace {

std::array<std::int32_t, 8> sessionTable(const std::vector<std::string>& texts) {
    std::array<std::int32_t, 8> t{};
    for (std::size_t i = 0; i < t.size() && i < texts.size(); ++i) {
        // Missing texts leave their slots at 0, texts after the eighth are ignored, and a text
        // without a leading number reads as 0.
        t[i] = static_cast<std::int32_t>(std::strtol(texts[i].c_str(), nullptr, 10));
    }
    return t;
}

}  // namespace

std::int32_t TradingClock::getRuvMinute(std::int32_t hour, std::int32_t minute) const {
    auto T = sessionTable(timeArray_);
    std::int32_t t = hour * 60 + minute;
    // The lengths of the three breaks, 90, 0 and 0 with the default table. Each later session
    // subtracts those before it, so numbering runs on across a break: 10:00 gives 31, 12:00 stays
    // at 120, 13:00 gives 121 and 15:00 gives 240.
    std::int32_t b1 = T[2] - T[1], b2 = T[4] - T[3], b3 = T[6] - T[5];
    if (t <= T[0]) {
        return 1;
    }
    if (t < T[1]) {
        return t + 1 - T[0];
    }
    if (t < T[2]) {
        return T[1] - T[0];
    }
    if (t < T[3]) {
        return t + 1 - T[0] - b1;
    }
    if (t < T[4]) {
        return T[3] - T[0] - b1;
    }
    if (t < T[5]) {
        return t + 1 - T[0] - b1 - b2;
    }
    if (t < T[6]) {
        return T[5] - T[0] - b1 - b2;
    }
    if (t < T[7]) {
        return t + 1 - T[0] - b1 - b2 - b3;
    }
    return timeArray_.size() < 8 ? 0 : T[7] - T[0] - b1 - b2 - b3;
}

std::int32_t TradingClock::getMinuteFromFZ(std::int32_t index, std::int32_t fzNum) const {
    if (timeArray_.empty()) {
        return 0;
    }
    auto T = sessionTable(timeArray_);
    // The end of the span numbered index, counted from 0, as if trading had no breaks. The steps
    // below add each break reached, and their order matters because each tests the sum already
    // shifted. With 5-minute spans, index 0 gives 575; index 23 reaches 690 and moves to 780, the
    // afternoon start.
    std::int32_t r = T[0] + fzNum * (index + 1);
    if (r >= T[1]) {
        r += T[2] - T[1];
    }
    if (r >= T[3]) {
        r += T[4] - T[3];
    }
    if (r >= T[5]) {
        r += T[6] - T[5];
    }
    return r >= T[7] ? T[7] : r;
}

std::int32_t serverClockMinutes(const HqHostBase& base, std::chrono::local_seconds local) {
    std::int32_t hms = clockNumber(serverDateTime(base, local));
    // Splits an hhmmss number and drops the seconds: 93015 gives 9 * 60 + 30 = 570.
    return hms / 10000 * 60 + hms % 10000 / 100;
}

namespace {

// A view into the host base, which must outlive it. For a market other than 0 or 1 entries is null
// and count is 0, so loops bounded by count never follow the pointer.
struct MarketTable {
    const std::vector<StockInfo>* entries = nullptr;
    std::size_t count = 0;  // the announced part that is held
};

MarketTable marketTable(const HqHostBase& base, std::int32_t setcode) {
    auto held = [](const std::vector<StockInfo>& table, std::int32_t announced) {
        std::size_t a = announced > 0 ? static_cast<std::size_t>(announced) : 0;
        return MarketTable{&table, a < table.size() ? a : table.size()};
    };
    if (setcode == 0) {
        return held(base.szStockArray, base.szStockNum);
    }
    if (setcode == 1) {
        return held(base.shStockArray, base.shStockNum);
    }
    return {};
}

std::optional<std::size_t> findEntry(const MarketTable& t, std::string_view gpcode, std::int32_t setcode) {
    for (std::size_t i = 0; i < t.count; ++i) {
        const StockInfo& s = (*t.entries)[i];
        if (s.setcode() == setcode && s.gpcode() && *s.gpcode() == gpcode) {
            return i;
        }
    }
    return std::nullopt;
}

// The entry after (or before) the code's own, wrapping within the announced entries held, so that
// it never reaches past the table.
std::optional<StockInfo> neighbour(const HqHostBase& base, std::string_view gpcode, std::int32_t setcode,
                                   bool forward) {
    MarketTable t = marketTable(base, setcode);
    auto at = findEntry(t, gpcode, setcode);
    if (!at) {
        return std::nullopt;
    }
    // A found entry means count is at least 1, so the remainder is defined. Adding count before
    // taking 1 away keeps the unsigned index from going below zero: with 3 entries, the one before
    // 0 is (0 + 3 - 1) % 3 = 2. A lone entry is its own neighbour.
    return (*t.entries)[forward ? (*at + 1) % t.count : (*at + t.count - 1) % t.count];
}

}  // namespace

std::optional<StockInfo> searchNextStockInfo(const HqHostBase& base, std::string_view gpcode,
                                             std::int32_t setcode) {
    return neighbour(base, gpcode, setcode, true);
}

std::optional<StockInfo> searchPreStockInfo(const HqHostBase& base, std::string_view gpcode,
                                            std::int32_t setcode) {
    return neighbour(base, gpcode, setcode, false);
}

std::string searchStockName(const HqHostBase& base, std::string_view gpcode, std::int32_t setcode) {
    // Both tables are searched and the entry's own market decides, not the table it sits in. The
    // first match ends the search even if it has no name, which gives an empty text.
    for (std::int32_t market : {0, 1}) {
        MarketTable t = marketTable(base, market);
        for (std::size_t i = 0; i < t.count; ++i) {
            const StockInfo& s = (*t.entries)[i];
            if (s.setcode() == setcode && s.gpcode() && *s.gpcode() == gpcode) {
                return s.gpname().value_or("");
            }
        }
    }
    return "";
}

std::string stockTitleName(const HqHostBase& base, std::string_view gpcode, std::int32_t setcode) {
    std::string name = searchStockName(base, gpcode, setcode);
    // The code stands in both for a stock not found and for one without a name.
    return name.empty() ? std::string(gpcode) : name;
}

std::string trim(std::string_view text) {
    // Cuts at the first NUL and keeps spaces; without a NUL, find gives npos and the whole text is
    // copied.
    return std::string(text.substr(0, text.find('\0')));
}
