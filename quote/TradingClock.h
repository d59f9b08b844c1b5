#pragma once
// The trading-session table with its minute conversions, the server clock, moving through a
// market's codes and cutting fixed-width texts.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/StockInfo.h"
#include "quote/HqStartup.h"

// Up to four sessions as minutes since midnight (open, close pairs); absent sessions repeat the
// last close. The default holds 09:30-11:30 and 13:00-15:00.
class TradingClock {
public:
    TradingClock();
    explicit TradingClock(std::vector<std::string> timeArray) : timeArray_(std::move(timeArray)) {}

    const std::vector<std::string>& timeArray() const { return timeArray_; }

    // The number of the trading minute of a clock time, 1 to 240 with the default table.
    std::int32_t getRuvMinute(std::int32_t hour, std::int32_t minute) const;
    // Minutes since midnight at which bar `index` of `fzNum`-minute bars ends.
    std::int32_t getMinuteFromFZ(std::int32_t index, std::int32_t fzNum) const;

private:
    std::vector<std::string> timeArray_;
};

// The server's time of day in minutes since midnight, for a local time.
std::int32_t serverClockMinutes(const HqHostBase& base, std::chrono::local_seconds local);

// Code navigation within the announced part of a market's table; market 0 Shenzhen, 1 Shanghai.
std::optional<StockInfo> searchNextStockInfo(const HqHostBase& base, std::string_view gpcode,
                                             std::int32_t setcode);
std::optional<StockInfo> searchPreStockInfo(const HqHostBase& base, std::string_view gpcode,
                                            std::int32_t setcode);
std::string searchStockName(const HqHostBase& base, std::string_view gpcode, std::int32_t setcode);
// What a page's title calls a stock: its name in the code tables, or its code where they have none.
std::string stockTitleName(const HqHostBase& base, std::string_view gpcode, std::int32_t setcode);

// The text before its first NUL.
std::string trim(std::string_view text);
