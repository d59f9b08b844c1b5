#pragma once
// The simulated market: a deterministic function of a seed and the simulated clock. A few thousand
// Shenzhen and Shanghai codes with names and pinyin initials, the status bar's indices, quotes with
// five levels, minute series, K-line history with price adjustment, ticks, company-information
// sections and news titles.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simbroker {

struct SimClock {
    std::int32_t date = 0;  // yyyymmdd
    std::int32_t time = 0;  // hhmmss
};

struct SimStock {
    std::int16_t setcode = 0;
    std::string code;
    std::string name;   // UTF-8
    std::string spell;  // pinyin initials
    bool index = false;
    float prevClose = 0;
    float totalCapital = 0;   // shares
    float activeCapital = 0;  // tradable shares
    std::int16_t area = 0;
    std::int16_t industry = 0;
    float pe = 0;
    std::uint64_t seed = 0;
    // One share split in the history: prices before splitDate are 1/splitFactor times higher.
    std::int32_t splitDate = 0;
    float splitFactor = 1;
};

struct SimQuote {
    float open = 0, high = 0, low = 0, now = 0;
    std::int32_t volume = 0;  // shares, hundreds
    std::int32_t lastVolume = 0;
    float amount = 0;
    std::int32_t inside = 0, outside = 0;
    float volumeRatio = 0;
    float buyPrice[5] = {}, sellPrice[5] = {};
    std::int32_t buyVolume[5] = {}, sellVolume[5] = {};
};

struct SimMinute {
    std::int16_t minute = 0;  // minutes since midnight
    float price = 0, average = 0;
    std::int32_t volume = 0;
};

struct SimBar {
    std::int32_t date = 0;
    std::int32_t time = 0;  // minute bars: the minute of the day at which the bar ends; 0 otherwise
    float open = 0, high = 0, low = 0, close = 0, amount = 0;
    std::int32_t volume = 0;
};

struct SimTick {
    std::int16_t minute = 0;
    float price = 0;
    std::int32_t volume = 0;
    std::int16_t side = 0;  // 0 buy, 1 sell
};

struct SimF10Section {
    std::string title;  // UTF-8
    std::string path;
    std::int32_t offset = 0, length = 0;
};

struct SimNews {
    std::int32_t id = 0, date = 0, time = 0;
    std::string title, source, url;  // UTF-8
};

class SimMarket {
public:
    using Clock = std::function<SimClock()>;
    SimMarket(std::uint64_t seed, Clock clock);

    const std::vector<SimStock>& market(int setcode) const { return setcode == 0 ? sz_ : sh_; }
    const SimStock* find(int setcode, std::string_view code) const;
    SimClock now() const { return clock_(); }
    // Trading minutes passed today, 0 before the open to 240 after the close.
    static int tradingMinutes(std::int32_t hhmmss);
    static std::int16_t minuteOfDay(int tradingMinute);  // 1-based trading minute -> minutes since midnight

    SimQuote quote(const SimStock& s) const;
    std::vector<SimMinute> minutes(const SimStock& s) const;
    // Every bar of a period (0 5 min, 1 15, 2 30, 3 60, 4 day, 5 week, 6 month), oldest first.
    // adjust: 0 raw, 1 forward (earlier prices scaled to today's), 2 backward (later prices to the oldest).
    std::vector<SimBar> bars(const SimStock& s, int period, int multiplier, int adjust) const;
    std::vector<SimTick> ticks(const SimStock& s) const;
    std::vector<SimF10Section> f10Sections(const SimStock& s) const;
    // The whole company-information file behind the sections' path, GB18030.
    std::string f10File(std::string_view path) const;
    std::vector<SimNews> news(const SimStock& s) const;

private:
    // Today's minute prices (240 of them), the last one the close if the day were over.
    std::vector<float> dayPath(const SimStock& s, std::int32_t date) const;
    std::vector<SimBar> dailyHistory(const SimStock& s) const;

    std::uint64_t seed_;
    Clock clock_;
    std::vector<SimStock> sz_, sh_;
};

// The local date and time of day, for a market that follows the real clock.
SimClock wallClock();
// The local date and time of day of a moment.
SimClock clockAt(std::time_t moment);
// A clock that reads the given time of day (seconds since midnight) on today's date at its creation
// and runs on from there with the real clock (`realNow`, seconds since the epoch).
SimMarket::Clock clockStartingAt(
    int secondsOfDay, std::function<std::time_t()> realNow = [] { return std::time(nullptr); });
// "HH:MM" or "HH:MM:SS" (hours 0 to 23, one or two digits) as seconds since midnight.
std::optional<int> parseTimeOfDay(std::string_view text);

// Date arithmetic of the generator: trading days are Monday to Friday.
std::int32_t previousTradingDay(std::int32_t date);

}  // namespace simbroker
