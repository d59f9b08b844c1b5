/*
 * Answers the quote commands of the simulated server by turning a request payload into a
 * little-endian reply body built from the simulated market. The responder at the end hands each
 * payload to `answer`, which reads the command from its first two bytes, checks that the payload
 * reaches the last field it needs, looks the stocks up and writes the fields in wire order. Paging
 * helpers clamp what was asked to what exists, and shared record writers keep the combined stock
 * page and the single requests alike. A short payload or an unknown command yields no body, and
 * the responder then falls back to the listener's default reply. The cache of converted texts is
 * shared by all callers and guarded by a mutex.
 */
#include "tools/simbroker/QuoteAnswers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/TextCodec.h"

namespace simbroker {

namespace {

// Little-endian body writer of the simulated server.
class BodyWriter {
public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    // Keeps the low 16 bits only, so -1 goes out as FF FF and a count of 40000 goes out as its
    // unsigned pattern, which a reader must take as unsigned.
    void i16(std::int32_t v) { le(static_cast<std::uint32_t>(v), 2); }
    void i32(std::int32_t v) { le(static_cast<std::uint32_t>(v), 4); }
    void f32(float v) {
        std::uint32_t bits;
        // Copies the float's bit pattern, since a cast would convert the value and pointer punning
        // would break the aliasing rules.
        std::memcpy(&bits, &v, 4);
        le(bits, 4);
    }
    void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
    // Exactly `width` bytes: the text, cut or zero-filled.
    void fixed(std::string_view bytes, std::size_t width) {
        // Counts bytes, not characters: a field of 8 holds four two-byte Chinese characters. A
        // text that fills the width leaves no room for a closing zero.
        std::size_t n = std::min(bytes.size(), width);
        out_.insert(out_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        zeros(width - n);
    }
    void raw(std::string_view bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    std::size_t size() const { return out_.size(); }
    // Moves the buffer out, so it has to be the last call on the writer.
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    void le(std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            // Low byte first: 0x1234 in two bytes goes out as 34 12.
            out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    std::vector<std::uint8_t> out_;
};

// Reads a request's fields at payload offsets; a field beyond the end fails the request.
class RequestFields {
public:
    explicit RequestFields(std::span<const std::uint8_t> p) : p_(p) {}
    // `end` is one past the last byte needed, so has(10) covers offsets 0 to 9. The readers below
    // do no checking of their own, so a caller must ask this first for the furthest field it
    // reads.
    bool has(std::size_t end) const { return end <= p_.size(); }
    std::int32_t i16(std::size_t at) const {
        // The cast through 16 unsigned bits brings the sign back: FF FF reads as -1 here and as
        // 65535 in `u16`. Tick requests depend on it, as a negative first tick asks for the newest
        // ones.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p_[at] | p_[at + 1] << 8));
    }
    std::int32_t u16(std::size_t at) const { return p_[at] | p_[at + 1] << 8; }
    std::int32_t i32(std::size_t at) const {
        // Each byte is widened to unsigned before the shift, because a byte of 0x80 or more
        // shifted by 24 would not fit a signed int.
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(p_[at]) | static_cast<std::uint32_t>(p_[at + 1]) << 8 |
            static_cast<std::uint32_t>(p_[at + 2]) << 16 | static_cast<std::uint32_t>(p_[at + 3]) << 24);
    }
    // A text field up to its first zero byte.
    std::string text(std::size_t at, std::size_t width) const {
        // The width is cut to what the payload still holds, so `at` must not lie past its end.
        std::string s(reinterpret_cast<const char*>(p_.data() + at), std::min(width, p_.size() - at));
        // Without a zero byte `find` gives npos, and the whole field is the text.
        return s.substr(0, s.find('\0'));
    }
    std::size_t size() const { return p_.size(); }

private:
    std::span<const std::uint8_t> p_;
};

// The same names and titles go out in every list: converted once for all the sites, so that what a
// simulated broker holds does not depend on which of its sites have answered yet.
std::string gb(std::string_view utf8) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::string> converted;
    // Held through the lookup, the conversion and the copy of the result, as another thread could
    // otherwise clear the map in between.
    std::lock_guard lock(mutex);
    std::string key(utf8);
    if (const auto found = converted.find(key); found != converted.end()) {
        return found->second;
    }
    // Bounds the memory: a miss that finds more than 100000 entries drops them all and starts
    // again. Results are returned by value, so a text handed out earlier survives the clearing.
    if (converted.size() > 100000) {
        converted.clear();
    }
    return converted.emplace(std::move(key), utf8ToGb18030(utf8)).first->second;
}

// The figures of a quote that the lists sort by.
struct QuoteRow {
    // Points at the stock rather than copying it, so the stock must outlive the row.
    const SimStock* stock;
    SimQuote q;
    // A stock without a trade has `now` at 0; it counts as unchanged instead of as fallen by its
    // whole previous close.
    double change() const { return q.now > 0 ? q.now - stock->prevClose : 0; }
    // With a previous close of 10.00 and a price of 10.50 the change is 0.50 and the rate 5 per
    // cent.
    double rate() const { return q.now > 0 ? change() * 100 / stock->prevClose : 0; }
    double amplitude() const { return q.now > 0 ? (q.high - q.low) * 100.0 / stock->prevClose : 0; }
    // Per cent: lots of 100 shares against the tradable capital in 万 shares.
    double turnover() const {
        // 50000 lots are 5,000,000 shares; against a capital of 10000 万, which is 100,000,000
        // shares, that makes 5 per cent. A capital of zero gives 0 instead of a division by zero.
        return stock->activeCapital > 0 ? q.volume * 100.0 * 100 / (stock->activeCapital * 10000.0) : 0;
    }
};

// The bytes `writeSnapshot` puts out with five price levels a side: 56 up to the outside volume,
// 80 for the levels, 21 after them. Blank records and the page limit of the quote list are
// computed from it, so a change to the record's layout must change it too.
constexpr std::size_t kSnapshotSize = 157;

float lastPrice(const SimStock& s, const SimQuote& q) {
    // Before the first trade the previous close stands in, so that market value and price-earnings
    // do not drop to zero.
    return q.now > 0 ? q.now : s.prevClose;
}

// 万 yuan, as the capital is in 万 shares.
float marketValue(const SimStock& s, const SimQuote& q) {
    return s.totalCapital * lastPrice(s, q);
}

// Zero stands for no ratio, when the earnings are zero or negative.
float priceEarnings(const SimStock& s, const SimQuote& q) {
    return s.earnings > 0 ? lastPrice(s, q) / s.earnings : 0;
}

// `stockPage` picks between two layouts of the same length. The stock page has the last volume
// where the list has the volume ratio, and inside and outside volumes as floats where the list has
// integers. Each alternative takes 4 bytes, so the fields after them stay at the same offsets.
void writeSnapshot(BodyWriter& w, const SimStock& s, const SimQuote& q, bool stockPage) {
    w.i16(s.setcode);
    w.fixed(s.code, 6);
    w.fixed(gb(s.name), 8);
    w.f32(s.prevClose);
    w.f32(q.open);
    w.f32(q.high);
    w.f32(q.low);
    w.f32(q.now);
    w.i32(q.volume);
    if (stockPage) {
        w.i32(q.lastVolume);
    } else {
        w.f32(q.volumeRatio);
    }
    w.f32(q.amount);
    if (stockPage) {
        w.f32(static_cast<float>(q.inside));
        w.f32(static_cast<float>(q.outside));
    } else {
        w.i32(q.inside);
        w.i32(q.outside);
    }
    for (float p : q.buyPrice) {
        w.f32(p);
    }
    for (std::int32_t v : q.buyVolume) {
        w.i32(v);
    }
    for (float p : q.sellPrice) {
        w.f32(p);
    }
    for (std::int32_t v : q.sellVolume) {
        w.i32(v);
    }
    w.u8(0);
    // An index has no share capital; its stock page's minute chart takes its average line from the
    // total capital's place.
    w.f32(!s.index ? s.totalCapital : stockPage ? q.average : 0);
    w.f32(s.activeCapital);
    w.i16(s.area);
    w.i16(s.industry);
    w.f32(marketValue(s, q));
    w.f32(priceEarnings(s, q));
}

// Which codes a market domain of the quote list holds.
bool inDomain(int domain, const SimStock& s) {
    const std::string& c = s.code;
    // The code prefix alone is not enough: a 000 code counts as an A share only under setcode 0,
    // so the same digits under setcode 1 stay out of the share domains.
    bool sh = s.setcode == 1, sz = s.setcode == 0;
    bool shA = sh && c.starts_with("60");
    bool shB = sh && c.starts_with("900");
    bool szA = sz && (c.starts_with("000") || c.starts_with("002") || c.starts_with("300"));
    bool szB = sz && c.starts_with("200");
    bool shBond = sh && c.starts_with("010");
    bool szBond = sz && c.starts_with("100");
    bool fund = (sh && c.starts_with("510")) || (sz && c.starts_with("159"));
    switch (domain) {
        case 0:
            return shA;
        case 1:
            return shB;
        case 2:
            return szA;
        case 3:
            return szB;
        case 4:
            return shBond;
        case 5:
            return szBond;
        case 6:
            // The domains overlap: a 300 code under setcode 0 is in 2, 6, 10 and 14. Domains 6, 7,
            // 8 and 10 are unions of the single ones.
            return shA || szA;
        case 7:
            return shB || szB;
        case 8:
            return shBond || szBond;
        case 9:
            return fund;
        case 10:
            return shA || szA || shB || szB;
        case 11:
            return s.index;
        case 12:
            return sz && c.starts_with("002");
        case 13:
            return sh && c.starts_with("580");
        case 14:
            return sz && c.starts_with("300");
        default:
            // An unknown domain holds nothing, so its list comes back with zero rows.
            return false;
    }
}

// The quote list's sort codes.
std::function<double(const QuoteRow&)> sortKey(int column) {
    switch (column) {
        case 2:
            return [](const QuoteRow& r) { return r.stock->prevClose; };
        case 3:
            return [](const QuoteRow& r) { return r.q.open; };
        case 4:
            return [](const QuoteRow& r) { return r.q.high; };
        case 5:
            return [](const QuoteRow& r) { return r.q.low; };
        case 6:
            return [](const QuoteRow& r) { return r.q.now; };
        case 7:
            return [](const QuoteRow& r) { return r.q.buyPrice[0]; };
        case 8:
            return [](const QuoteRow& r) { return r.q.sellPrice[0]; };
        case 9:
            return [](const QuoteRow& r) { return r.q.volume; };
        case 10:
            return [](const QuoteRow& r) { return r.q.amount; };
        case 12:
            return [](const QuoteRow& r) { return r.change(); };
        case 14:
            return [](const QuoteRow& r) { return r.rate(); };
        case 15:
            return [](const QuoteRow& r) { return r.amplitude(); };
        case 17:
            return [](const QuoteRow& r) { return priceEarnings(*r.stock, r.q); };
        case 18:
            return [](const QuoteRow& r) { return r.q.inside; };
        case 19:
            return [](const QuoteRow& r) { return r.q.outside; };
        case 35:
            return [](const QuoteRow& r) { return r.q.volumeRatio; };
        case 36:
            return [](const QuoteRow& r) { return r.turnover(); };
        case 37:
            return [](const QuoteRow& r) { return r.stock->activeCapital; };
        case 39:
            return [](const QuoteRow& r) { return marketValue(*r.stock, r.q); };
        default:
            // No numeric key. Columns 0 and 1, code and name, land here as well and are compared
            // as text by the quote list itself, so a null key must be checked before it is called.
            return nullptr;
    }
}

// Minute series, bars and ticks, laid out alike in the combined stock page and the older single
// requests.
void writeMinutes(BodyWriter& w, const std::vector<SimMinute>& points) {
    // The count goes first, then 14 bytes a point. A series without points is just the zero count.
    w.i16(static_cast<std::int32_t>(points.size()));
    for (const SimMinute& p : points) {
        w.i16(p.minute);
        w.f32(p.price);
        w.f32(p.average);
        w.i32(p.volume);
    }
}

// Paging back through history: skip the newest `skip` bars, up to `wanted` before them.
std::pair<std::size_t, std::size_t> barPage(std::size_t size, int skip, int wanted) {
    // Clamping before each subtraction keeps the unsigned values from wrapping. Of 500 bars, skip
    // 100 and wanted 50 give 350 to 400; a skip of 600 gives the empty page 0 to 0. Both arguments
    // must not be negative, which the callers ensure by reading them as `u16`.
    std::size_t end = size - std::min(size, static_cast<std::size_t>(skip));
    std::size_t begin = end - std::min(end, static_cast<std::size_t>(wanted));
    return {begin, end};
}

// Writes 32 bytes a bar from `begin` up to but not including `end`. The count is left to the
// caller, since the two bar replies put different fields between it and the bars.
void writeBars(BodyWriter& w, const std::vector<SimBar>& all, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const SimBar& b = all[i];
        w.i32(b.date);
        w.i32(b.time);
        w.f32(b.open);
        w.f32(b.high);
        w.f32(b.low);
        w.f32(b.close);
        w.f32(b.amount);
        w.i32(b.volume);
    }
}

// The newest `wanted` ticks for a negative first tick, else from `first` on.
std::pair<std::size_t, std::size_t> tickPage(std::size_t size, int first, int wanted) {
    std::size_t n = std::min(size, static_cast<std::size_t>(wanted));
    // Of 1000 ticks with 200 wanted, a first of -1 gives 800 to 1000, a first of 950 gives 950 to
    // 1000, and a first of 2000 gives an empty page at the end.
    std::size_t begin = first < 0 ? size - n : std::min(size, static_cast<std::size_t>(first));
    return {begin, begin + std::min(n, size - begin)};
}

void writeTicks(BodyWriter& w, const std::vector<SimTick>& all, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        w.i16(all[i].minute);
        w.f32(all[i].price);
        w.i32(all[i].volume);
        w.i16(all[i].side);
    }
}

}  // namespace

// Lists the same commands as the switch in `answer`; a command added to one has to be added to the
// other.
bool QuoteAnswers::serves(std::uint16_t command) {
    switch (command) {
        case 4200:
        case 4210:
        case 4211:
        case 4212:
        case 4601:
        case 4602:
        case 4603:
        case 4604:
        case 4605:
        case 4606:
        case 4607:
        case 4608:
        case 4617:
        case 4622:
        case 4630:
            return true;
        default:
            return false;
    }
}

// An empty optional means that the request could not be answered, being too short or of an unknown
// command. An empty body is a real answer, as for 4601.
std::optional<std::vector<std::uint8_t>> QuoteAnswers::answer(std::span<const std::uint8_t> payload) const {
    RequestFields req(payload);
    if (!req.has(2)) {
        return std::nullopt;
    }
    BodyWriter w;
    SimClock clock = market_.now();
    switch (req.u16(0)) {
        case 4200: {
            w.zeros(5);
            w.i32(clock.date);
            w.i32(clock.time);
            // Pads up to a fixed offset: 13 bytes are written so far, so 32 zeros follow and the
            // next byte lands at 45. Fields added before this point must not pass that offset, or
            // the unsigned difference wraps.
            w.zeros(45 - w.size());
            w.u8(0);  // a trading day
            w.zeros(63 - w.size());
            w.i16(static_cast<std::int32_t>(market_.market(0).size()));
            w.i16(static_cast<std::int32_t>(market_.market(1).size()));
            break;
        }
        case 4210: {
            if (!req.has(8)) {
                return std::nullopt;
            }
            const auto& table = market_.market(req.i16(2) == 1 ? 1 : 0);
            // The start is clamped first so that the subtraction below cannot wrap. In a table of
            // 1500, a start of 1400 with 200 asked gives 100 records, and a start past the end
            // gives none.
            std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(req.u16(4)), table.size());
            std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(req.u16(6)), table.size() - first);
            w.i16(static_cast<std::int32_t>(n));
            for (std::size_t i = first; i < first + n; ++i) {
                const SimStock& s = table[i];
                w.i16(s.setcode);
                w.fixed(s.code, 6);
                w.zeros(2);
                w.fixed(gb(s.name), 8);
                w.zeros(8);
                w.fixed(s.spell, 4);
            }
            break;
        }
        case 4211: {
            if (!req.has(10)) {
                return std::nullopt;
            }
            const SimStock* s = market_.find(req.i16(2), req.text(4, 6));
            // An unknown stock gets a list of zero sections, not a failed request.
            auto sections = s ? market_.f10Sections(*s) : std::vector<SimF10Section>();
            w.i16(static_cast<std::int32_t>(sections.size()));
            for (const SimF10Section& sec : sections) {
                w.fixed(gb(sec.title), 64);
                w.fixed(gb(sec.path), 80);
                w.i32(sec.offset);
                w.i32(sec.length);
            }
            break;
        }
        case 4212: {
            if (!req.has(100)) {
                return std::nullopt;
            }
            // The path field is 80 bytes wide, as in the section list of 4211, so a path from
            // there comes back at the same width; offset and length follow it at 92 and 96.
            std::string file = market_.f10File(req.text(12, 80));
            std::size_t offset = static_cast<std::size_t>(std::max(0, req.i32(92)));
            std::size_t length = static_cast<std::size_t>(std::max(0, req.i32(96)));
            // The test matters because `substr` throws for a start past the end. Such a request
            // gets an empty text instead.
            std::string text = offset < file.size() ? file.substr(offset, length) : std::string();
            text.resize(std::min<std::size_t>(text.size(), 30000));
            w.zeros(10);
            w.i16(static_cast<std::int32_t>(text.size()));
            w.raw(text);
            break;
        }
        case 4601:
            break;  // the test request: an empty answer
        case 4602: {
            if (!req.has(9)) {
                return std::nullopt;
            }
            const auto& table = market_.market(req.i16(2) == 1 ? 1 : 0);
            std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(req.u16(4)), table.size());
            std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(req.u16(6)), table.size() - first);
            w.i16(static_cast<std::int32_t>(n));
            for (std::size_t i = first; i < first + n; ++i) {
                w.i16(table[i].setcode);
            }
            break;
        }
        case 4605: {
            if (!req.has(10)) {
                return std::nullopt;
            }
            const SimStock* s = market_.find(req.i16(2), req.text(4, 6));
            // These eight bytes are sent for an unknown stock too; its answer ends there, without
            // a snapshot.
            w.zeros(8);
            if (s) {
                writeSnapshot(w, *s, market_.quote(*s), true);
            }
            break;
        }
        case 4606: {
            if (!req.has(10)) {
                return std::nullopt;
            }
            const SimStock* s = market_.find(req.i16(2), req.text(4, 6));
            writeMinutes(w, s ? market_.minutes(*s) : std::vector<SimMinute>());
            break;
        }
        case 4607: {
            if (!req.has(18)) {
                return std::nullopt;
            }
            const SimStock* s = market_.find(req.i16(2), req.text(4, 6));
            auto all = s ? market_.bars(*s, req.i16(10), req.i16(12), 0) : std::vector<SimBar>();
            auto [begin, end] = barPage(all.size(), req.u16(14), req.u16(16));
            w.i16(static_cast<std::int32_t>(end - begin));
            writeBars(w, all, begin, end);
            break;
        }
        case 4608: {
            // The length alone tells the two forms of this command apart, so this test has to come
            // before the check for the longer tick request.
            if (req.size() == 8) {
                // The version query: the three values asked about, then a zero.
                w.i16(req.i16(2));
                w.i16(req.i16(4));
                w.i16(req.i16(6));
                w.i16(0);
                break;
            }
            if (!req.has(14)) {
                return std::nullopt;
            }
            const SimStock* s = market_.find(req.i16(2), req.text(4, 6));
            auto all = s ? market_.ticks(*s) : std::vector<SimTick>();
            auto [begin, end] = tickPage(all.size(), req.i16(10), req.u16(12));
            // The count, the first tick's place in the day and the day's number of ticks.
            w.i16(static_cast<std::int32_t>(end - begin));
            w.i16(static_cast<std::int32_t>(begin));
            w.i32(static_cast<std::int32_t>(all.size()));
            writeTicks(w, all, begin, end);
            break;
        }
        case 4603: {
            if (!req.has(4)) {
                return std::nullopt;
            }
            std::size_t wanted = static_cast<std::size_t>(req.u16(2));
            // The length check above keeps `payload.size() - 4` from wrapping. The rest is entries
            // of 7 bytes, one digit for the market and six for the code.
            std::string list(reinterpret_cast<const char*>(payload.data() + 4), payload.size() - 4);
            // One record per code in the order asked; a code the market does not know keeps its place
            // with a record whose code is blank.
            std::vector<std::pair<int, const SimStock*>> found;
            // Stops at the last whole entry, so a count larger than the list really holds is cut:
            // 20 bytes of list give two entries whatever was asked.
            for (std::size_t i = 0; i < wanted && (i + 1) * 7 <= list.size(); ++i) {
                const int setcode = list[i * 7] - '0';
                found.emplace_back(setcode,
                                   market_.find(setcode, std::string_view(list).substr(i * 7 + 1, 6)));
            }
            w.i16(static_cast<std::int32_t>(found.size()));
            for (const auto& [setcode, s] : found) {
                if (s) {
                    writeSnapshot(w, *s, market_.quote(*s), false);
                } else {
                    w.i16(setcode);
                    // Fills the blank record to the full snapshot length, so that the records
                    // after it stay aligned.
                    w.zeros(kSnapshotSize - 2);
                }
            }
            break;
        }
        case 4604: {
            if (!req.has(12)) {
                return std::nullopt;
            }
            int domain = req.i16(2), column = req.i16(4), first = req.u16(6), wanted = req.u16(8),
                order = req.i16(10);
            std::vector<QuoteRow> rows;
            // Market 1 goes first, which sets the order of an unsorted list and of rows whose sort
            // values are equal.
            for (int market : {1, 0}) {
                for (const SimStock& s : market_.market(market)) {
                    if (inDomain(domain, s)) {
                        rows.push_back({&s, market_.quote(s)});
                    }
                }
            }
            auto key = sortKey(column);
            // Order 0 or a column without a key leaves the rows in market order.
            if (order != 0 && (key || column == 0 || column == 1)) {
                auto less = [&](const QuoteRow& a, const QuoteRow& b) {
                    if (column == 0) {
                        return a.stock->code < b.stock->code;
                    }
                    if (column == 1) {
                        // Names compare by their GB18030 bytes, not their UTF-8 ones, which gives
                        // a different order for Chinese text.
                        return gb(a.stock->name) < gb(b.stock->name);
                    }
                    return key(a) < key(b);
                };
                if (order == 1) {
                    // Descending swaps the arguments instead of reversing a sorted list, so equal
                    // rows keep their market order in both directions. Any order other than 0 and
                    // 1 sorts ascending.
                    std::stable_sort(rows.begin(), rows.end(),
                                     [&](const QuoteRow& a, const QuoteRow& b) { return less(b, a); });
                } else {
                    std::stable_sort(rows.begin(), rows.end(), less);
                }
            }
            std::size_t from = std::min(rows.size(), static_cast<std::size_t>(first));
            // A reply's lengths are 16 bits: a bigger page comes back with the rows that fit.
            constexpr std::size_t kRowsThatFit = (0xFFFF - 4) / kSnapshotSize;
            // 417 rows take 417 * 157 + 4 = 65473 bytes; one more would make 65630, above the
            // 65535 that 16 bits can count.
            std::size_t n = std::min({rows.size() - from, static_cast<std::size_t>(wanted), kRowsThatFit});
            w.i16(static_cast<std::int32_t>(n));
            // The size of the whole domain, not of the page, so a client can tell how much is left
            // to ask for.
            w.i16(static_cast<std::int32_t>(rows.size()));
            for (std::size_t i = from; i < from + n; ++i) {
                writeSnapshot(w, *rows[i].stock, rows[i].q, false);
            }
            break;
        }
        case 4617: {
            if (!req.has(26)) {
                return std::nullopt;
            }
            const SimStock* s = market_.find(req.i16(2), req.text(4, 6));
            int period = req.i16(10), multiplier = req.i16(12), skip = req.u16(14), wanted = req.u16(16);
            // Keeps the six sections written below; bit 0x10 and those above 0x40 are dropped. The
            // remaining flags are sent back first, and the sections follow in rising bit order.
            std::uint32_t flags = static_cast<std::uint32_t>(req.i32(18)) & 0x6F;
            int tickFirst = req.i16(22), tickWanted = req.u16(24);
            // The adjustment is an optional tail: a request that ends before byte 30 gets
            // unadjusted bars, as 4607 does.
            int adjust = req.has(30) ? req.i32(26) : 0;
            if (!s) {
                // Clearing the flags makes the answer just four zero bytes and also keeps the
                // sections below from using the null stock.
                flags = 0;
            }
            w.i32(static_cast<std::int32_t>(flags));
            if (flags & 0x01) {
                w.zeros(8);
                writeSnapshot(w, *s, market_.quote(*s), true);
            }
            if (flags & 0x02) {
                writeMinutes(w, market_.minutes(*s));
            }
            if (flags & 0x04) {
                // Paging back through history: skip the newest `skip` bars, send up to `wanted` before them.
                auto all = market_.bars(*s, period, multiplier, adjust);
                const auto [begin, end] = barPage(all.size(), skip, wanted);
                w.i16(static_cast<std::int32_t>(end - begin));
                // The page's place in the history: the index of its first bar counted from the oldest,
                // which the client matches against the oldest bar it holds.
                w.i16(end > begin ? static_cast<std::int32_t>(begin) : 0);
                writeBars(w, all, begin, end);
            }
            if (flags & 0x08) {
                auto all = market_.ticks(*s);
                const auto [begin, end] = tickPage(all.size(), tickFirst, tickWanted);
                w.i16(static_cast<std::int32_t>(end - begin));
                // Six bytes stand here where the older tick request sends the page's place and the
                // day's total, so the ticks start at the same distance from the count in both.
                w.zeros(6);
                writeTicks(w, all, begin, end);
            }
            if (flags & 0x20) {
                // Balance-sheet and profit figures go out in thousands.
                float scale = s->activeCapital / 1000;
                w.f32(s->activeCapital);
                for (int i = 0; i < 5; ++i) {
                    // The figures are derived from the previous close: at 10.00 these five run
                    // 9.70, 9.85, 10.00, 10.15, 10.30, and the three further down 10.50, 10.00,
                    // 9.50.
                    w.f32(s->prevClose * (0.97f + 0.015f * static_cast<float>(i)));
                }
                w.i16(1);
                for (int i = 0; i < 3; ++i) {
                    w.f32(s->prevClose * (1.05f - 0.05f * static_cast<float>(i)));
                }
                w.i16(s->area);
                w.i16(s->industry);
                w.i32(previousTradingDay(clock.date));
                w.i32(19990101);
                w.f32(s->totalCapital);
                for (int i = 0; i < 6; ++i) {
                    w.f32(static_cast<float>(i) * 0.1f);
                }
                for (int i = 0; i < 21; ++i) {
                    // With an active capital of 50000 the scale is 50, and the 21 figures rise
                    // from 0.05 to 1.05.
                    w.f32(scale * static_cast<float>(i + 1) / 1000);
                }
                w.f32(s->prevClose / 3);
                w.f32(0);
            }
            if (flags & 0x40) {
                bool split = s->splitFactor != 1;
                w.i16(split ? 1 : 0);
                if (split) {
                    std::int32_t date = clock.date;
                    // The split date is a count of trading days relative to today, negative for
                    // the past: -3 steps back three trading days from the clock's date. At zero
                    // the loop does not run and today is used.
                    for (int i = 0; i < -s->splitDate; ++i) {
                        date = previousTradingDay(date);
                    }
                    w.i32(date);
                    w.u8(1);
                    w.f32(0);
                    w.f32(0);
                    w.f32(10);  // ten bonus shares for ten
                    w.f32(0);
                }
            }
            break;
        }
        case 4622:
            w.i16(2);
            w.i16(56);
            w.u8(0);
            break;
        case 4630: {
            if (!req.has(22)) {
                return std::nullopt;
            }
            // The start is a 4-byte field at the odd offset 3, so the fields after it sit at odd
            // offsets too: the count at 7, the market at 9, the code from 11 to 21.
            int first = req.i32(3), wanted = req.u16(7);
            std::vector<SimNews> all;
            if (const SimStock* s = market_.find(req.i16(9), req.text(11, 11))) {
                all = market_.news(*s);
            } else {
                // Without a known stock the request gets general news, gathered from the first 20
                // stocks of market 1 in table order.
                for (std::size_t i = 0; i < 20; ++i) {
                    auto more = market_.news(market_.market(1)[i]);
                    all.insert(all.end(), more.begin(), more.end());
                }
            }
            std::size_t from = std::min(all.size(), static_cast<std::size_t>(std::max(0, first)));
            std::size_t n = std::min(all.size() - from, static_cast<std::size_t>(wanted));
            // The total goes out ahead of the page's own count, so the client can page. Each item
            // after them takes 372 bytes.
            w.i32(static_cast<std::int32_t>(all.size()));
            w.zeros(4);
            w.i16(static_cast<std::int32_t>(n));
            for (std::size_t i = from; i < from + n; ++i) {
                const SimNews& item = all[i];
                w.i32(item.id);
                w.i32(item.date);
                w.i32(item.time);
                w.fixed(gb(item.title), 121);
                w.i32(3);
                w.u8(0);
                w.u8(0);
                w.fixed(gb(item.source), 31);
                w.u8(0);
                w.fixed(gb(item.url), 201);
            }
            break;
        }
        default:
            return std::nullopt;
    }
    return w.take();
}

QuoteListener::Responder marketResponder(const SimMarket& market) {
    // The lambda owns its `QuoteAnswers`, so the responder can outlive this call.
    return [answers = QuoteAnswers(market)](const QuoteRequestRecord& request) {
        auto body = answers.answer(request.payload);
        if (!body) {
            return QuoteListener::defaultReply(request);
        }
        // Replies of up to 256 bytes are marked to go uncompressed. The size is read before the
        // body is moved into the reply.
        bool compress = body->size() > 256;
        return QuoteReply{request.command, std::move(*body), compress};
    };
}

}  // namespace simbroker
