#include "tools/simbroker/SimMarket.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

#include "runtime/TextCodec.h"

namespace simbroker {

namespace {

std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() { return splitmix(state_); }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    std::uint64_t s = a * 0x100000001B3ull ^ b;
    return splitmix(s);
}

struct Syllable {
    const char* hanzi;
    char initial;
};
constexpr std::array<Syllable, 48> kSyllables = {{
    {"华", 'H'}, {"信", 'X'}, {"科", 'K'}, {"技", 'J'}, {"东", 'D'}, {"方", 'F'}, {"中", 'Z'}, {"国", 'G'},
    {"电", 'D'}, {"力", 'L'}, {"银", 'Y'}, {"行", 'H'}, {"海", 'H'}, {"南", 'N'}, {"新", 'X'}, {"能", 'N'},
    {"源", 'Y'}, {"航", 'H'}, {"天", 'T'}, {"发", 'F'}, {"展", 'Z'}, {"长", 'C'}, {"城", 'C'}, {"金", 'J'},
    {"融", 'R'}, {"安", 'A'}, {"泰", 'T'}, {"和", 'H'}, {"山", 'S'}, {"水", 'S'}, {"北", 'B'}, {"建", 'J'},
    {"设", 'S'}, {"通", 'T'}, {"化", 'H'}, {"工", 'G'}, {"药", 'Y'}, {"业", 'Y'}, {"浦", 'P'}, {"兴", 'X'},
    {"实", 'S'}, {"达", 'D'}, {"宝", 'B'}, {"钢", 'G'}, {"汽", 'Q'}, {"车", 'C'}, {"平", 'P'}, {"林", 'L'},
}};

struct FixedCode {
    int setcode;
    const char* code;
    const char* name;
    const char* spell;
    float level;
    // An index of a part of a wider index's market trades that share of the wider one's turnover
    // (setcode and code of the wider one).
    const char* partOf = nullptr;
    double share = 0;
};
// Every index the menus and the status bar open, and two well-known stocks. An A-share and a B-share
// index together turn over less than their composite, the B shares a small part of it.
constexpr std::array<FixedCode, 13> kFixedCodes = {{
    {1, "999999", "上证指数", "SZZS", 3000},
    {1, "999998", "A股指数", "AGZS", 3150, "1999999", 0.97},
    {1, "999997", "B股指数", "BGZS", 250, "1999999", 0.008},
    {1, "000010", "上证180", "SZ", 8000, "1999999", 0.5},
    {0, "399001", "深证成指", "SZCZ", 10000},
    {0, "399002", "成份A指", "CFAZ", 11000, "0399001", 0.96},
    {0, "399003", "成份B指", "CFBZ", 6000, "0399001", 0.012},
    {0, "399004", "深证100", "SZ", 6000, "0399001", 0.55},
    // The boards' indices trade their boards' share of the market's turnover (share 0: computed).
    {0, "399005", "中小板指", "ZXBZ", 7000, "0399001"},
    {0, "399006", "创业板指", "CYBZ", 2000, "0399001"},
    // Its shares are among both markets' largest: it trades on the Shanghai pattern.
    {0, "399300", "沪深300", "HS", 3800, "1999999"},
    {1, "600000", "浦发银行", "PFYH", 10.5f},
    {0, "000001", "平安银行", "PAYH", 12.3f},
}};

// The shares an index draws from, by code prefix ("" ends a list); a market's composite takes all
// its A and B shares. 沪深300 takes the 300 of both markets' A shares with the most capital.
struct IndexShares {
    const char* code;
    std::array<const char*, 4> prefixes;
    std::size_t largest = 0;  // only that many, by total capital; 0 for all
};
constexpr std::array<IndexShares, 5> kIndexShares = {{
    {"999999", {"60", "900"}},
    {"399001", {"000", "002", "300", "200"}},
    {"399005", {"002"}},
    {"399006", {"300"}},
    {"399300", {"60", "000", "002", "300"}, 300},
}};
// A composite turns over this part of what its shares usually trade, so that on a busy day for the
// index and a quiet one for the shares it still stays below the market's total.
constexpr double kCompositeShare = 0.55;

struct CodeRange {
    int setcode;
    int first;
    int count;
};
constexpr std::array<CodeRange, 12> kRanges = {{
    {0, 2, 699},       // main board A shares after 000001
    {0, 2001, 500},    // small and medium enterprises
    {0, 300001, 400},  // ChiNext
    {0, 200001, 50},   // B shares
    {0, 159901, 30},   // funds
    {0, 100101, 20},   // bonds
    {1, 600001, 999},  // A shares after 600000
    {1, 601000, 300},
    {1, 900901, 50},  // B shares
    {1, 510010, 30},  // funds
    {1, 10101, 20},   // bonds
    {1, 580001, 20},  // warrants
}};

std::string sixDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", n);
    return buf;
}

std::int32_t civilToNumber(std::chrono::year_month_day ymd) {
    return static_cast<int>(ymd.year()) * 10000 + static_cast<int>(static_cast<unsigned>(ymd.month())) * 100 +
           static_cast<int>(static_cast<unsigned>(ymd.day()));
}

std::chrono::sys_days numberToDays(std::int32_t date) {
    using namespace std::chrono;
    return sys_days{year{date / 10000} / month{static_cast<unsigned>(date % 10000 / 100)} /
                    day{static_cast<unsigned>(date % 100)}};
}

float roundPrice(double p) {
    return static_cast<float>(std::round(p * 100) / 100);
}

constexpr int kHistoryDays = 600;
constexpr int kMinuteBarDays = 5;
// The most shares of one stock that change hands on a usual day.
constexpr double kDayShareCap = 5e7;

}  // namespace

SimClock clockAt(std::time_t moment) {
    std::tm tm{};
    localtime_r(&moment, &tm);
    return {(tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday,
            tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec};
}

SimClock wallClock() {
    return clockAt(std::time(nullptr));
}

SimMarket::Clock clockStartingAt(int secondsOfDay, std::function<std::time_t()> realNow) {
    const std::time_t start = realNow();
    std::tm tm{};
    localtime_r(&start, &tm);
    tm.tm_hour = secondsOfDay / 3600;
    tm.tm_min = secondsOfDay / 60 % 60;
    tm.tm_sec = secondsOfDay % 60;
    tm.tm_isdst = -1;
    const std::time_t shift = std::mktime(&tm) - start;
    return [shift, realNow = std::move(realNow)] { return clockAt(realNow() + shift); };
}

std::optional<int> parseTimeOfDay(std::string_view text) {
    // Hours take one or two digits, minutes and seconds two.
    int fields[3] = {0, 0, 0};
    std::size_t count = 0;
    while (count < 3) {
        const std::size_t colon = std::min(text.find(':'), text.size());
        const std::string_view part = text.substr(0, colon);
        if (part.empty() || part.size() > 2 || (count > 0 && part.size() != 2))
            return std::nullopt;
        for (char c : part) {
            if (c < '0' || c > '9')
                return std::nullopt;
            fields[count] = fields[count] * 10 + (c - '0');
        }
        ++count;
        if (colon == text.size())
            break;
        text.remove_prefix(colon + 1);
        if (count == 3)
            return std::nullopt;
    }
    if (count < 2 || fields[0] > 23 || fields[1] > 59 || fields[2] > 59)
        return std::nullopt;
    return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

std::int32_t previousTradingDay(std::int32_t date) {
    using namespace std::chrono;
    sys_days d = numberToDays(date);
    do {
        d -= days{1};
    } while (weekday{d} == Saturday || weekday{d} == Sunday);
    return civilToNumber(year_month_day{d});
}

SimMarket::SimMarket(std::uint64_t seed, Clock clock) : seed_(seed), clock_(std::move(clock)) {
    auto add = [&](int setcode, std::string code, std::string name, std::string spell, float level) {
        SimStock s;
        s.setcode = static_cast<std::int16_t>(setcode);
        s.code = std::move(code);
        s.seed = mix(seed_, static_cast<std::uint64_t>(setcode) << 32 | std::stoul(s.code));
        s.tradeSeed = s.seed;
        Rng rng(s.seed);
        s.name = std::move(name);
        s.spell = std::move(spell);
        s.index = level > 100 && (s.code.starts_with("39") || setcode == 1);
        s.prevClose =
            level > 0 ? roundPrice(level * rng.between(0.95, 1.05)) : roundPrice(rng.between(3, 60));
        // From 0.1亿 to 500亿 shares, evenly over the orders of magnitude.
        const double total = std::exp(rng.between(std::log(1e3), std::log(5e6)));
        const double active = total * rng.between(0.3, 1.0);
        s.area = static_cast<std::int16_t>(rng.below(31));
        s.industry = static_cast<std::int16_t>(1 + rng.below(52));
        const double pe = rng.between(5, 80);
        const double turnover = std::exp(rng.between(std::log(0.003), std::log(0.03)));
        // An index's turnover follows its shares (setIndexTurnovers).
        if (!s.index) {
            s.totalCapital = static_cast<float>(std::round(total));
            s.activeCapital = static_cast<float>(std::round(active));
            s.earnings = static_cast<float>(s.prevClose / pe);
            // A big company's shares turn over more slowly: at most 50 million a day.
            s.dayTrade = std::min(turnover, kDayShareCap / (s.activeCapital * 10000.0));
        }
        if (!s.index && rng.below(4) == 0) {
            s.splitFactor = 0.5f;
            s.splitDate = -(50 + rng.below(400));  // trading days back, resolved against the clock
        }
        (setcode == 0 ? sz_ : sh_).push_back(std::move(s));
    };
    for (const FixedCode& f : kFixedCodes) {
        add(f.setcode, f.code, f.name, f.spell, f.level);
    }
    for (const CodeRange& r : kRanges) {
        for (int i = 0; i < r.count; ++i) {
            int number = r.first + i;
            Rng rng(
                mix(seed_, static_cast<std::uint64_t>(r.setcode) << 32 | static_cast<std::uint64_t>(number)));
            int length = rng.below(7) == 0 ? 3 : 4;
            std::string name, spell;
            for (int c = 0; c < length; ++c) {
                const Syllable& syl = kSyllables[static_cast<std::size_t>(rng.below(kSyllables.size()))];
                name += syl.hanzi;
                spell += syl.initial;
            }
            bool bShare = (r.first >= 200001 && r.first < 200100) || (r.first >= 900901 && r.first < 901000);
            if (bShare && length == 4) {
                name.resize(name.size() - 3);
                spell.pop_back();
            }
            if (bShare) {
                name += "B";
                spell += "B";
            }
            add(r.setcode, sixDigits(number), name, spell, 0);
        }
    }
    setIndexTurnovers();
    // Sort each market by code, as a server lists it.
    for (auto* table : {&sz_, &sh_}) {
        std::stable_sort(table->begin(), table->end(),
                         [](const SimStock& a, const SimStock& b) { return a.code < b.code; });
    }
}

void SimMarket::setIndexTurnovers() {
    const auto fixed = [this](int setcode, std::string_view code) {
        auto& table = setcode == 0 ? sz_ : sh_;
        return &*std::find_if(table.begin(), table.end(), [&](const SimStock& s) { return s.code == code; });
    };
    // What the shares an index draws from usually trade in a day, in yuan.
    std::map<std::string_view, double> usual;
    for (const IndexShares& index : kIndexShares) {
        std::vector<const SimStock*> shares;
        for (const auto* table : {&sz_, &sh_}) {
            for (const SimStock& s : *table) {
                // Shanghai's shares start with 6 or 9, Shenzhen's with 0, 2 or 3.
                const bool member =
                    !s.index && std::any_of(index.prefixes.begin(), index.prefixes.end(), [&](const char* p) {
                        return p != nullptr && s.code.starts_with(p) &&
                               (s.setcode == 1) == (p[0] == '6' || p[0] == '9');
                    });
                if (member) {
                    shares.push_back(&s);
                }
            }
        }
        if (index.largest > 0 && shares.size() > index.largest) {
            std::partial_sort(
                shares.begin(), shares.begin() + static_cast<std::ptrdiff_t>(index.largest), shares.end(),
                [](const SimStock* a, const SimStock* b) { return a->totalCapital > b->totalCapital; });
            shares.resize(index.largest);
        }
        double sum = 0;
        for (const SimStock* s : shares) {
            sum += s->dayTrade * s->activeCapital * 10000.0 * s->prevClose;
        }
        usual[index.code] = sum;
    }
    for (const FixedCode& f : kFixedCodes) {
        SimStock* s = fixed(f.setcode, f.code);
        if (!s->index) {
            continue;
        }
        if (f.partOf == nullptr) {
            s->dayTrade = usual[f.code] * kCompositeShare;
            continue;
        }
        const SimStock* whole = fixed(f.partOf[0] - '0', f.partOf + 1);
        s->tradeSeed = whole->tradeSeed;
        s->dayTrade = f.share > 0 ? whole->dayTrade * f.share : usual[f.code] * kCompositeShare;
    }
}

const SimStock* SimMarket::find(int setcode, std::string_view code) const {
    if (setcode != 0 && setcode != 1) {
        return nullptr;
    }
    const auto& table = market(setcode);
    auto it = std::lower_bound(table.begin(), table.end(), code,
                               [](const SimStock& s, std::string_view c) { return s.code < c; });
    return it != table.end() && it->code == code ? &*it : nullptr;
}

int SimMarket::tradingMinutes(std::int32_t hhmmss) {
    int t = hhmmss / 10000 * 60 + hhmmss % 10000 / 100;
    if (t < 570) {
        return 0;
    }
    if (t < 690) {
        return t - 570 + 1;
    }
    if (t < 780) {
        return 120;
    }
    if (t < 900) {
        return t - 780 + 121;
    }
    return 240;
}

std::int16_t SimMarket::minuteOfDay(int m) {
    return static_cast<std::int16_t>(m <= 120 ? 569 + m : 780 + (m - 121));
}

std::int32_t SimMarket::barEnd(int index, int length) {
    const int end = 570 + length * (index + 1);
    return end >= 810 ? 900 : end >= 690 ? end + 90 : end;
}

SimMarket::Tape SimMarket::dayTape(const SimStock& s, std::int32_t date, double prevClose,
                                   std::optional<double> close) const {
    Tape t;
    t.date = date;
    Rng rng(mix(s.seed, static_cast<std::uint64_t>(date)));
    std::vector<double> path(240);
    double p = prevClose * rng.between(0.99, 1.01);
    for (double& v : path) {
        v = p;
        p += prevClose * rng.between(-0.003, 0.003);
    }
    if (close) {
        // Bent linearly from the open so that the day ends at its close.
        const double miss = *close - path.back();
        for (std::size_t i = 0; i < path.size(); ++i) {
            path[i] += miss * static_cast<double>(i) / static_cast<double>(path.size() - 1);
        }
    }
    const double limit = prevClose * 0.1;
    t.price.resize(240);
    for (std::size_t i = 0; i < path.size(); ++i) {
        t.price[i] = roundPrice(std::clamp(path[i], prevClose - limit, prevClose + limit));
    }
    if (close) {
        t.price.back() = roundPrice(*close);
    }
    // Busy at the open and the close, quiet round midday.
    Rng busy(mix(s.tradeSeed, static_cast<std::uint64_t>(date) + 2));
    std::vector<double> weight(240);
    double sum = 0;
    for (std::size_t i = 0; i < weight.size(); ++i) {
        const double x = (static_cast<double>(i) - 119.5) / 119.5;
        weight[i] = (0.6 + 0.9 * x * x) * busy.between(0.5, 1.5);
        sum += weight[i];
    }
    const double dayFactor = busy.between(0.6, 1.5);
    t.volume.resize(240);
    t.amount.resize(240);
    for (std::size_t i = 0; i < weight.size(); ++i) {
        if (s.index) {
            // The index's turnover of the minute, in hundreds of yuan.
            const double hundreds = s.dayTrade * dayFactor * weight[i] / sum / 100;
            t.volume[i] = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::llround(hundreds)));
            t.amount[i] = static_cast<double>(t.volume[i]) * 100;
        } else {
            const double lots = s.dayTrade * s.activeCapital * 100 * dayFactor * weight[i] / sum;
            t.volume[i] = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::llround(lots)));
            t.amount[i] = static_cast<double>(t.price[i]) * t.volume[i] * 100;
        }
    }
    return t;
}

std::vector<SimMarket::Tape> SimMarket::tapes(const SimStock& s, int days) const {
    SimClock clock = now();
    const int m = tradingMinutes(clock.time);
    // Dates oldest first, ending yesterday; closes walk backwards from the previous close.
    const int past = m > 0 ? days - 1 : days;
    std::vector<std::int32_t> dates(static_cast<std::size_t>(std::max(past, 0)));
    std::vector<double> closes(dates.size() + 1);
    std::int32_t date = clock.date;
    double close = s.prevClose;
    for (std::size_t i = dates.size(); i-- > 0;) {
        date = previousTradingDay(date);
        dates[i] = date;
        closes[i + 1] = close;
        Rng rng(mix(s.seed, static_cast<std::uint64_t>(date) * 3));
        close = std::max(close / rng.between(0.97, 1.03), 1.0);
    }
    closes[0] = close;  // the close before the oldest day
    std::vector<Tape> out;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        out.push_back(dayTape(s, dates[i], closes[i], closes[i + 1]));
    }
    if (m > 0) {
        Tape today = dayTape(s, clock.date, s.prevClose, std::nullopt);
        const auto upTo = static_cast<std::size_t>(m);
        today.price.resize(upTo);
        today.volume.resize(upTo);
        today.amount.resize(upTo);
        out.push_back(std::move(today));
    }
    return out;
}

namespace {

// A and B shares, which the breadth of an index counts.
bool isShare(const SimStock& s) {
    const std::string& c = s.code;
    return s.setcode == 1
               ? c.starts_with("60") || c.starts_with("900")
               : c.starts_with("000") || c.starts_with("002") || c.starts_with("300") || c.starts_with("200");
}

// Lots of an index's turnover in hundreds of yuan, at a hundred yuan a share: a month of the busiest
// composite then stays well inside a bar's 32-bit volume (at ten yuan it would pass 2^31 within a
// week, and a bar would have to be cut short).
std::int32_t indexLots(std::int32_t hundreds) {
    return hundreds / 100;
}

// The bar of minutes [from, to) of a day.
SimBar barOf(const std::vector<float>& price, const std::vector<std::int32_t>& volume,
             const std::vector<double>& amount, std::size_t from, std::size_t to, bool index, bool dayBar) {
    SimBar b;
    b.open = price[from];
    b.close = price[to - 1];
    b.high = *std::max_element(price.begin() + static_cast<std::ptrdiff_t>(from),
                               price.begin() + static_cast<std::ptrdiff_t>(to));
    b.low = *std::min_element(price.begin() + static_cast<std::ptrdiff_t>(from),
                              price.begin() + static_cast<std::ptrdiff_t>(to));
    double value = 0;
    std::int64_t count = 0;
    for (std::size_t i = from; i < to; ++i) {
        value += amount[i];
        // A stock's bars count shares; an index's day bars lots, its minute bars turnover in hundreds.
        count += !index   ? static_cast<std::int64_t>(volume[i]) * 100
                 : dayBar ? indexLots(volume[i])
                          : volume[i];
    }
    b.amount = static_cast<float>(value);
    b.volume = static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
    return b;
}

}  // namespace

std::pair<std::int32_t, std::int32_t> SimMarket::breadth(const SimStock& index) const {
    const SimClock clock = now();
    const int m = tradingMinutes(clock.time);
    if (m == 0) {
        return {0, 0};
    }
    std::array<std::int32_t, 4> counts{};  // rising and falling, Shenzhen then Shanghai
    {
        std::lock_guard lock(breadthMutex_);
        const auto key = std::make_pair(clock.date, m);
        auto it = breadthCache_.find(key);
        if (it == breadthCache_.end()) {
            breadthCache_.clear();
            for (int market : {0, 1}) {
                for (const SimStock& s : this->market(market)) {
                    if (!isShare(s)) {
                        continue;
                    }
                    const float last = dayTape(s, clock.date, s.prevClose, std::nullopt)
                                           .price[static_cast<std::size_t>(m - 1)];
                    counts[static_cast<std::size_t>(market * 2)] += last > s.prevClose;
                    counts[static_cast<std::size_t>(market * 2 + 1)] += last < s.prevClose;
                }
            }
            it = breadthCache_.emplace(key, counts).first;
        }
        counts = it->second;
    }
    // 399300 spans both markets.
    if (index.code == "399300") {
        return {counts[0] + counts[2], counts[1] + counts[3]};
    }
    const auto at = static_cast<std::size_t>(index.setcode * 2);
    return {counts[at], counts[at + 1]};
}

SimQuote SimMarket::quote(const SimStock& s) const {
    SimClock clock = now();
    SimQuote q;
    int m = tradingMinutes(clock.time);
    Rng rng(mix(s.seed, static_cast<std::uint64_t>(clock.date) + 1));
    if (m == 0) {
        // Before the open only the auction price shows, as equal best bid and ask.
        if (!s.index) {
            q.buyPrice[0] = q.sellPrice[0] = dayTape(s, clock.date, s.prevClose, std::nullopt).price[0];
            q.buyVolume[0] = q.sellVolume[0] = 100 + rng.below(900);
        }
        return q;
    }
    const Tape today = std::move(tapes(s, 1).back());
    const SimBar day = barOf(today.price, today.volume, today.amount, 0, today.price.size(), s.index, true);
    q.open = day.open;
    q.now = day.close;
    q.high = day.high;
    q.low = day.low;
    q.amount = day.amount;
    std::int64_t lots = 0;
    for (std::int32_t v : today.volume) {
        lots += s.index ? indexLots(v) : v;
    }
    q.volume = static_cast<std::int32_t>(lots);
    q.lastVolume = today.volume.back();
    q.average = averages(s, today).back();
    // What traded at the bid (the seller's trades) and at the ask (the buyer's), as the ticks say;
    // an index's ticks count turnover in hundreds, so its lots are shared out in their proportion.
    std::int64_t sold = 0, traded = 0;
    for (const SimTick& t : tradesOf(s, today)) {
        traded += t.volume;
        sold += t.side == 1 ? t.volume : 0;
    }
    q.inside = traded > 0 ? static_cast<std::int32_t>(lots * sold / traded) : 0;
    q.outside = q.volume - q.inside;
    q.volumeRatio = static_cast<float>(rng.between(0.5, 3));
    if (s.index) {
        const auto [rising, falling] = breadth(s);
        q.buyVolume[0] = rising;
        q.sellVolume[0] = falling;
    } else {
        for (int i = 0; i < 5; ++i) {
            q.buyPrice[i] = roundPrice(q.now - 0.01 * i);
            q.sellPrice[i] = roundPrice(q.now + 0.01 * (i + 1));
            q.buyVolume[i] = 10 + rng.below(2000);
            q.sellVolume[i] = 10 + rng.below(2000);
        }
    }
    return q;
}

std::vector<SimMinute> SimMarket::minutes(const SimStock& s) const {
    if (tradingMinutes(now().time) == 0) {
        return {};
    }
    const Tape today = std::move(tapes(s, 1).back());
    const std::vector<float> average = averages(s, today);
    std::vector<SimMinute> out;
    for (std::size_t i = 0; i < today.price.size(); ++i) {
        SimMinute p;
        p.minute = minuteOfDay(static_cast<int>(i) + 1);
        p.price = today.price[i];
        p.volume = today.volume[i];
        p.average = average[i];
        out.push_back(p);
    }
    return out;
}

std::vector<float> SimMarket::averages(const SimStock& s, const Tape& today) {
    // A stock's average is the amount so far over its shares; an index's its turnover-weighted level.
    std::vector<float> out;
    double value = 0, weight = 0;
    for (std::size_t i = 0; i < today.price.size(); ++i) {
        value += s.index ? static_cast<double>(today.price[i]) * today.volume[i] : today.amount[i];
        weight += s.index ? today.volume[i] : static_cast<double>(today.volume[i]) * 100;
        out.push_back(static_cast<float>(value / weight));
    }
    return out;
}

std::vector<SimBar> SimMarket::dailyHistory(const SimStock& s) const {
    const SimClock clock = now();
    const bool open = tradingMinutes(clock.time) > 0;
    // The past days change only with the date: kept, as paging through them asks again and again.
    const auto key = std::make_tuple(s.seed, clock.date, open);
    std::vector<SimBar> bars;
    {
        std::lock_guard lock(historyMutex_);
        if (auto it = historyCache_.find(key); it != historyCache_.end()) {
            bars = it->second;
        }
    }
    if (bars.empty()) {
        std::vector<Tape> past = tapes(s, kHistoryDays);
        if (open) {
            past.pop_back();
        }
        for (const Tape& t : past) {
            SimBar b = barOf(t.price, t.volume, t.amount, 0, t.price.size(), s.index, true);
            b.date = t.date;
            bars.push_back(b);
        }
        std::lock_guard lock(historyMutex_);
        if (historyCache_.size() >= 64) {
            historyCache_.clear();
        }
        historyCache_.emplace(key, bars);
    }
    if (open) {
        const Tape today = std::move(tapes(s, 1).back());
        SimBar b = barOf(today.price, today.volume, today.amount, 0, today.price.size(), s.index, true);
        b.date = today.date;
        bars.push_back(b);
    }
    return bars;
}

std::vector<SimBar> SimMarket::bars(const SimStock& s, int period, int multiplier, int adjust) const {
    SimClock clock = now();
    std::vector<SimBar> base;
    if (period >= 4) {
        base = dailyHistory(s);
    } else {
        static constexpr int kLength[] = {5, 15, 30, 60};
        const int length = kLength[std::clamp(period, 0, 3)];
        for (const Tape& t : tapes(s, kMinuteBarDays)) {
            const int upTo = static_cast<int>(t.price.size());
            for (int index = 0; index * length < upTo; ++index) {
                const int start = index * length;
                SimBar b = barOf(t.price, t.volume, t.amount, static_cast<std::size_t>(start),
                                 static_cast<std::size_t>(std::min(start + length, upTo)), s.index, false);
                b.date = t.date;
                b.time = barEnd(index, length);
                base.push_back(b);
            }
        }
    }
    // The split: raw prices before it are 1 / factor higher; the history above is continuous at
    // today's level. The prices, and the amounts with them (an amount over its volume stays a price of
    // the bar), follow the adjustment; the volumes, whole lots, are the same in every mode.
    if (s.splitFactor != 1) {
        std::int32_t splitDate = clock.date;
        for (int i = 0; i < -s.splitDate; ++i) {
            splitDate = previousTradingDay(splitDate);
        }
        for (SimBar& b : base) {
            bool before = b.date < splitDate;
            float scale = adjust == 1   ? 1.0f
                          : adjust == 2 ? 1 / s.splitFactor
                                        : (before ? 1 / s.splitFactor : 1.0f);
            b.open = roundPrice(b.open * scale);
            b.high = roundPrice(b.high * scale);
            b.low = roundPrice(b.low * scale);
            b.close = roundPrice(b.close * scale);
            b.amount *= scale;
        }
    }
    // Weeks and months, then the multiplier, both by merging neighbours.
    auto merge = [](std::vector<SimBar>& bars, auto sameGroup) {
        std::vector<SimBar> out;
        for (const SimBar& b : bars) {
            if (!out.empty() && sameGroup(out.back(), b)) {
                SimBar& o = out.back();
                o.high = std::max(o.high, b.high);
                o.low = std::min(o.low, b.low);
                o.close = b.close;
                o.volume = static_cast<std::int32_t>(
                    std::min<std::int64_t>(static_cast<std::int64_t>(o.volume) + b.volume, INT32_MAX));
                o.amount += b.amount;
                o.date = b.date;
                o.time = b.time;
            } else {
                out.push_back(b);
            }
        }
        bars = std::move(out);
    };
    if (period == 5) {
        merge(base, [](const SimBar& a, const SimBar& b) {
            using namespace std::chrono;
            auto monday = [](std::int32_t d) {
                sys_days day = numberToDays(d);
                return day - (weekday{day} - Monday);
            };
            return monday(a.date) == monday(b.date);
        });
    } else if (period == 6) {
        merge(base, [](const SimBar& a, const SimBar& b) { return a.date / 100 == b.date / 100; });
    }
    if (multiplier > 1) {
        std::size_t n = 0;
        merge(base,
              [&](const SimBar&, const SimBar&) { return ++n % static_cast<std::size_t>(multiplier) != 0; });
    }
    return base;
}

std::vector<SimTick> SimMarket::ticks(const SimStock& s) const {
    if (tradingMinutes(now().time) == 0) {
        return {};
    }
    return tradesOf(s, tapes(s, 1).back());
}

std::vector<SimTick> SimMarket::tradesOf(const SimStock& s, const Tape& today) {
    Rng rng(mix(s.seed, static_cast<std::uint64_t>(today.date) + 7));
    std::vector<SimTick> out;
    // Two trades a minute that make up its volume exactly (one when the minute traded a single unit).
    for (std::size_t i = 0; i < today.price.size(); ++i) {
        const std::int32_t volume = today.volume[i];
        const std::int32_t first = std::max(1, static_cast<std::int32_t>(volume * rng.between(0.2, 0.8)));
        for (std::int32_t part : {first, volume - first}) {
            const auto side = static_cast<std::int16_t>(rng.below(2));
            if (part <= 0) {
                continue;
            }
            SimTick t;
            t.minute = minuteOfDay(static_cast<int>(i) + 1);
            t.price = today.price[i];
            t.volume = part;
            t.side = side;
            out.push_back(t);
        }
    }
    return out;
}

namespace {

constexpr std::array<const char*, 6> kF10Titles = {"最新提示", "公司概况", "财务分析",
                                                   "股东研究", "股本结构", "分红扩股"};

std::vector<std::string> f10Texts(const SimStock& s) {
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < kF10Titles.size(); ++k) {
        const char* title = kF10Titles[k];
        std::string text =
            std::string("【") + title + "】\r\n" + s.name + "(" + s.code + ")" + title + "。\r\n";
        Rng rng(mix(s.seed, 100 + k));
        int lines = 3 + rng.below(20);
        for (int i = 0; i < lines; ++i) {
            text += "  第" + std::to_string(i + 1) + "项:" + std::to_string(rng.below(100000)) + "\r\n";
        }
        texts.push_back(utf8ToGb18030(text));
    }
    return texts;
}

std::string f10Path(const SimStock& s) {
    return "f10/" + std::to_string(s.setcode) + s.code + ".txt";
}

}  // namespace

std::vector<SimF10Section> SimMarket::f10Sections(const SimStock& s) const {
    std::vector<SimF10Section> out;
    std::int32_t offset = 0;
    std::vector<std::string> texts = f10Texts(s);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SimF10Section sec;
        sec.title = kF10Titles[i];
        sec.path = f10Path(s);
        sec.offset = offset;
        sec.length = static_cast<std::int32_t>(texts[i].size());
        offset += sec.length;
        out.push_back(sec);
    }
    return out;
}

std::string SimMarket::f10File(std::string_view path) const {
    // "f10/" market digit, six-digit code, ".txt"
    if (path.size() != 15 || !path.starts_with("f10/") || !path.ends_with(".txt")) {
        return {};
    }
    const SimStock* s = find(path[4] - '0', path.substr(5, 6));
    if (!s) {
        return {};
    }
    std::string file;
    for (const std::string& t : f10Texts(*s)) {
        file += t;
    }
    return file;
}

std::vector<SimNews> SimMarket::news(const SimStock& s) const {
    static constexpr std::array<const char*, 5> kKinds = {"公告", "年度报告摘要", "股东大会决议",
                                                          "分红派息实施", "澄清公告"};
    SimClock clock = now();
    Rng rng(mix(s.seed, 11));
    std::vector<SimNews> out;
    std::int32_t date = clock.date;
    int count = 1 + rng.below(static_cast<int>(kKinds.size()));
    for (int i = 0; i < count; ++i) {
        SimNews n;
        n.id = static_cast<std::int32_t>(std::stoul(s.code) * 10 + static_cast<unsigned>(i));
        n.date = date;
        n.time = 83000 + i * 100;
        n.title = s.name + ":" + kKinds[static_cast<std::size_t>(i)];
        n.source = "模拟资讯";
        n.url = "info/" + s.code + "/" + std::to_string(i) + ".txt";
        out.push_back(n);
        date = previousTradingDay(date);
    }
    return out;
}

}  // namespace simbroker
