#pragma once
// The simulated market: a deterministic function of a seed and the simulated clock. A few thousand
// Shenzhen and Shanghai codes with names and pinyin initials, the indices of the menus and the status bar,
// quotes with five levels, minute series, K-line history with price adjustment, ticks, company-information
// sections and news titles.

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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
    float totalCapital = 0;   // 万 shares; 0 for an index
    float activeCapital = 0;  // tradable, 万 shares; 0 for an index
    std::int16_t area = 0;
    std::int16_t industry = 0;
    float earnings = 0;  // per share and year, so that the price-earnings ratio follows the price
    // A usual day's trading: for a stock the share of the tradable capital that changes hands, for
    // an index the turnover in yuan.
    double dayTrade = 0;
    std::uint64_t seed = 0;
    // Draws the day's trading pattern: the stock's own seed, or for an index of a part of a wider
    // index's market the wider one's, so that its turnover is a fixed share of that index's in every
    // minute of every day.
    std::uint64_t tradeSeed = 0;
    // One share split in the history: prices before splitDate are 1/splitFactor times higher.
    std::int32_t splitDate = 0;
    float splitFactor = 1;
};

struct SimQuote {
    float open = 0, high = 0, low = 0, now = 0;
    std::int32_t volume = 0;  // lots of 100 shares (an index's at a hundred yuan a share)
    std::int32_t lastVolume = 0;
    float amount = 0;  // yuan
    std::int32_t inside = 0, outside = 0;
    float volumeRatio = 0;
    float average = 0;  // the day's average price (an index's average level)
    // An index's first bid and ask volumes are the numbers of rising and falling stocks.
    float buyPrice[5] = {}, sellPrice[5] = {};
    std::int32_t buyVolume[5] = {}, sellVolume[5] = {};
};

struct SimMinute {
    std::int16_t minute = 0;  // minutes since midnight at which the minute starts (570 is 09:30)
    float price = 0, average = 0;
    std::int32_t volume = 0;  // lots; an index's turnover in hundreds of yuan
};

struct SimBar {
    std::int32_t date = 0;
    std::int32_t time = 0;  // minute bars: the minute of the day at which the bar ends; 0 otherwise
    float open = 0, high = 0, low = 0, close = 0, amount = 0;
    // Shares; an index's day, week and month bars count lots, its minute bars turnover in hundreds.
    std::int32_t volume = 0;
};

struct SimTick {
    std::int16_t minute = 0;  // as SimMinute
    float price = 0;
    std::int32_t volume = 0;  // as SimMinute
    std::int16_t side = 0;    // 0 buy (at the ask, 外盘), 1 sell (at the bid, 内盘)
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
    // Trading minutes begun today, 0 before the open to 240 after the close.
    static int tradingMinutes(std::int32_t hhmmss);
    // The minute of the day at which a 1-based trading minute starts: 1 is 570, 121 is 780.
    static std::int16_t minuteOfDay(int tradingMinute);
    // The minute of the day at which bar `index` (from 0) of `length` minutes ends, the break skipped:
    // a bar ending at the morning's close carries the afternoon's opening minute (5 minutes: 575,
    // ..., 780, 785, ..., 900).
    static std::int32_t barEnd(int index, int length);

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

    // The shares of the index's market (both markets for one that spans them) that trade above and
    // below their previous close now.
    std::pair<std::int32_t, std::int32_t> breadth(const SimStock& index) const;

private:
    // One trading day of a stock, minute by minute: prices, volumes (lots; an index's turnover in
    // hundreds) and amounts (yuan). Past days are whole; today's runs up to the minute in progress.
    struct Tape {
        std::int32_t date = 0;
        std::vector<float> price;
        std::vector<std::int32_t> volume;
        std::vector<double> amount;
    };
    // The day's 240 minutes, from near `prevClose`, ending at `close` when given.
    Tape dayTape(const SimStock& s, std::int32_t date, double prevClose, std::optional<double> close) const;
    // The newest `days` trading days, oldest first, today last when it has begun.
    std::vector<Tape> tapes(const SimStock& s, int days) const;
    // The day's average price after each minute of a tape.
    static std::vector<float> averages(const SimStock& s, const Tape& today);
    // The trades of a tape, each on the buyer's (0) or the seller's (1) side.
    static std::vector<SimTick> tradesOf(const SimStock& s, const Tape& today);
    std::vector<SimBar> dailyHistory(const SimStock& s) const;
    // Each index's usual turnover, from the shares it draws from.
    void setIndexTurnovers();

    std::uint64_t seed_;
    Clock clock_;
    std::vector<SimStock> sz_, sh_;
    mutable std::mutex historyMutex_;
    mutable std::map<std::tuple<std::uint64_t, std::int32_t, bool>, std::vector<SimBar>> historyCache_;
    mutable std::mutex breadthMutex_;
    mutable std::map<std::pair<std::int32_t, int>, std::array<std::int32_t, 4>> breadthCache_;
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
