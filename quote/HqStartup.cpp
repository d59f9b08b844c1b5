/*
 * Builds the start-up requests for the quote server, reads the replies and drives them in order:
 * host base data, code-table pages, version check. HqStartupSequence does no sending itself: start
 * and onReply hand back the payload to send, and an empty one means the sequence is over.
 * takeReply checks each body before a lenient parser writes into the shared HqHostBase, so a
 * refused reply leaves the base as it was. The 4200 reply has to come first: it resets the tables,
 * sets the announced counts that decide which page is asked for next, and sets clockOffset, from
 * which the server's time is derived.
 */
#include "quote/HqStartup.h"

#include <algorithm>
#include <ctime>

#include "quote/detail/ReplyBody.h"
#include "runtime/ByteStream.h"
#include "runtime/TextCodec.h"

using namespace std::chrono;
using quote_detail::ReplyBody;

namespace {

// Market at 0, code at 2, name at 10 and spelling at 26, whose four bytes end the record at 30. A
// 2-byte count comes before the records, so record i starts at 2 + i * 30.
constexpr std::size_t kCodeRecordSize = 30;

// A yyyymmdd and hhmmss pair as a wall-clock time, when both are real.
std::optional<local_seconds> wallClock(std::int32_t date, std::int32_t clock) {
    // 20240315 gives year 2024, month 315 / 100 = 3 and day 15.
    year_month_day ymd{year{date / 10000}, month{static_cast<unsigned>(date % 10000 / 100)},
                       day{static_cast<unsigned>(date % 100)}};
    // The number has no leading zero: 93005 gives 9, 30 and 5.
    int h = clock / 10000, m = clock % 10000 / 100, s = clock % 100;
    // ok() knows the month lengths, so 20230229 is refused. The signs need their own test: a clock
    // of -1 splits into 0, 0 and -1 and would pass the upper limits. A clock of 0 is midnight and
    // is accepted.
    if (date <= 0 || clock < 0 || !ymd.ok() || h > 23 || m > 59 || s > 59) {
        return std::nullopt;
    }
    return local_days{ymd} + hours{h} + minutes{m} + seconds{s};
}

// Server date, time and trading-day flag, with the differences to the local clock. The older reply
// carries the flag elsewhere and no date differences.
void readServerClock(HqHostBase& base, const ReplyBody& body, std::size_t flagOffset, local_seconds local,
                     bool withDate) {
    base.sysYMD = body.get<std::int32_t>(5);
    base.sysHMS = body.get<std::int32_t>(9);
    base.b_yesterday = body.get<std::int8_t>(flagOffset);
    const std::int32_t date = base.sysYMD, clock = base.sysHMS;
    auto localDay = floor<days>(local);
    year_month_day ymd{localDay};
    hh_mm_ss hms{local - localDay};
    // For the older reply the three date differences keep their former values, while clockOffset
    // below is still taken from the full date.
    if (withDate) {
        base.yearDiff = date / 10000 - static_cast<int>(ymd.year());
        base.monthDiff = date % 10000 / 100 - static_cast<int>(static_cast<unsigned>(ymd.month()));
        base.dayDiff = date % 100 - static_cast<int>(static_cast<unsigned>(ymd.day()));
    }
    // Server 100005 against 09:59:58 local gives 1, -59 and -53 here, while clockOffset becomes 7
    // seconds.
    base.hourDiff = clock / 10000 - static_cast<int>(hms.hours().count());
    base.minuteDiff = clock % 10000 / 100 - static_cast<int>(hms.minutes().count());
    base.secondDiff = clock % 100 - static_cast<int>(hms.seconds().count());
    // A date or time that is not real gives an offset of zero, and serverDateTime then answers the
    // local time. The start-up sequence refuses such a reply earlier, so this matters to direct
    // callers of the parsers.
    auto server = wallClock(date, clock);
    base.clockOffset = server ? *server - local : seconds{0};
}

// Both host base commands share this payload and differ only in the leading command number.
std::vector<std::uint8_t> hostBaseRequest(std::uint16_t command) {
    ByteWriter w;
    w.putU16(command);
    w.putU8(8);
    // The client setting the server expects, in an 11-byte text field.
    w.putFixedText("580917", 11);
    w.putU32(4000);
    w.putU32(4000);
    return std::move(w.bytes());
}

// An ASCII field of a code record up to its first NUL. The record is whole, so all N bytes are
// there: they are copied as one fixed-size piece and cut to length, without a library call for a
// few bytes.
template <std::size_t N>
void setAsciiField(OptionalText& text, std::string_view field) {
    static_assert(N < 16, "within the string's own storage");
    // A view shorter than N must not be copied as N bytes. Without a NUL, find answers npos and
    // substr takes the whole view.
    if (field.size() < N) {
        text.emplace(field.substr(0, field.find('\0')));
        return;
    }
    std::size_t length = 0;
    while (length < N && field[length] != '\0') {
        ++length;
    }
    // All N characters are copied first and then cut: "600" followed by three NULs ends up as
    // "600".
    text.emplace(field.data(), N).resize(length);
}

// Why a start-up reply is not one a quote server sends; empty when it is one. The parsers read any
// bytes leniently; these checks keep nonsense out of the hub before the main window opens.
std::string hostBaseProblem(const ReplyBody& body) {
    // 67 is the end of the last field the parser reads, the 2-byte Shanghai count at offset 65.
    if (!body.holds(0, 67)) {
        return "a reply that cannot be read: " + std::to_string(body.size()) + " bytes, 67 expected";
    }
    const auto date = body.get<std::int32_t>(5);
    const auto clock = body.get<std::int32_t>(9);
    // The year limits catch numbers that are real dates but not in yyyymmdd form: 240315 would
    // otherwise pass as 15 March of the year 24.
    if (!wallClock(date, clock) || date / 10000 < 1990 || date / 10000 > 2999) {
        return "a reply that cannot be read: server date " + std::to_string(date) + " time " +
               std::to_string(clock);
    }
    if (const auto flag = body.get<std::int8_t>(45); flag < 0) {
        return "a reply that cannot be read: trading-day flag " + std::to_string(flag);
    }
    return {};
}

// A NUL is accepted at any position, not just at the end, and an empty view passes. Bytes from
// 0x80 up fail whether char is signed or not: they are either below 0x20 or above 0x7E.
bool asciiOrFill(std::string_view field) {
    return std::all_of(field.begin(), field.end(),
                       [](char c) { return c == '\0' || (c >= 0x20 && c < 0x7F); });
}

std::string codePageProblem(const ReplyBody& body) {
    // The fallback of -1 makes a body too short for its count a refused page rather than an empty
    // one. A count of 0 passes here; takeReply keeps its own tally of empty pages.
    const auto n = body.get<std::int16_t>(0, -1);
    if (n < 0 || n > HqStartupSequence::kPageSize) {
        return "a reply that cannot be read: page count " + std::to_string(n);
    }
    // The parser would stop quietly at the last whole record; the sequence refuses the short page
    // instead. With at most 500 records the product stays within 15000 bytes.
    if (!body.holds(2, static_cast<std::size_t>(n) * kCodeRecordSize)) {
        return "a reply that cannot be read: " + std::to_string(n) + " records announced in " +
               std::to_string(body.size()) + " bytes";
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        const std::size_t at = 2 + i * kCodeRecordSize;
        const auto setcode = body.get<std::int16_t>(at);
        // Code and spelling must be ASCII. The name is left out of the check because it is GB
        // text, whose bytes may lie outside ASCII.
        if (setcode < 0 || setcode > 1 || !asciiOrFill(body.bytes(at + 2, 6)) ||
            !asciiOrFill(body.bytes(at + 26, 4))) {
            return "a reply that cannot be read: record " + std::to_string(i) + " is no code of a market";
        }
    }
    return {};
}

// Five bytes hold all that getSoftVerAns reads: two 16-bit version numbers and the one-byte quit
// flag.
std::string versionProblem(const ReplyBody& body) {
    if (!body.holds(0, 5)) {
        return "a reply that cannot be read: " + std::to_string(body.size()) + " bytes, 5 expected";
    }
    const auto major = body.get<std::int16_t>(0);
    const auto minor = body.get<std::int16_t>(2);
    const auto quit = body.get<std::int8_t>(4);
    if (major < 0 || minor < 0 || quit < 0) {
        return "a reply that cannot be read: version " + std::to_string(major) + "." + std::to_string(minor) +
               " quit flag " + std::to_string(quit);
    }
    return {};
}

// These words go into failureDetail for the log; the tip for the customer is chosen separately in
// fail.
std::string failureWords(QuoteFailure failure) {
    switch (failure) {
        case QuoteFailure::NotConnected:
            return "no connection could carry the request";
        case QuoteFailure::Refused:
            return "the request was refused";
        case QuoteFailure::Unreadable:
            return "a reply that cannot be read";
        case QuoteFailure::Replaced:
            return "the request was replaced by another";
        case QuoteFailure::OutOfStep:
            return "no answer that could be read";
        case QuoteFailure::Closed:
            return "the server closed the connection";
        // Both fall through to the general wording below. Having no default label lets a compiler
        // warn when a new QuoteFailure value is not handled.
        case QuoteFailure::TimedOut:
        case QuoteFailure::None:
            break;
    }
    return "no answer";
}

}  // namespace

// localtime_r writes into the caller's own tm, so threads do not share a buffer. A tm counts years
// from 1900 and months from 0: 124, 2 and 15 become 2024-03-15.
local_seconds localNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return local_days{year{tm.tm_year + 1900} / (tm.tm_mon + 1) / tm.tm_mday} + hours{tm.tm_hour} +
           minutes{tm.tm_min} + seconds{tm.tm_sec};
}

local_seconds serverDateTime(const HqHostBase& base, local_seconds local) {
    return local + base.clockOffset;
}

// floor rounds towards the past, so a time before 1970 also falls on its own day instead of the
// next one.
std::int32_t dateNumber(local_seconds t) {
    year_month_day ymd{floor<days>(t)};
    return static_cast<int>(ymd.year()) * 10000 + static_cast<int>(static_cast<unsigned>(ymd.month())) * 100 +
           static_cast<int>(static_cast<unsigned>(ymd.day()));
}

// Puts the parts together the way wallClock takes them apart: 09:05:07 becomes 90507.
std::int32_t clockNumber(local_seconds t) {
    hh_mm_ss hms{t - floor<days>(t)};
    return static_cast<std::int32_t>(hms.hours().count() * 10000 + hms.minutes().count() * 100 +
                                     hms.seconds().count());
}

std::vector<std::uint8_t> getHostBaseDataReqEx() {
    return hostBaseRequest(4200);
}
std::vector<std::uint8_t> getHostBaseDataReq() {
    return hostBaseRequest(4600);
}

// The offset is the number of records already received. nextPageOrVersion asks only while that is
// below the announced count, itself read from 16 bits, so the value fits the cast.
std::vector<std::uint8_t> getAllStockChainReq(std::int32_t setcode, std::int32_t offset,
                                              std::int32_t wantnum) {
    ByteWriter w;
    w.putU16(4210);
    w.putU16(static_cast<std::uint16_t>(setcode));
    w.putU16(static_cast<std::uint16_t>(offset));
    w.putU16(static_cast<std::uint16_t>(wantnum));
    return std::move(w.bytes());
}

std::vector<std::uint8_t> getSoftVerReq() {
    ByteWriter w;
    w.putU16(4622);
    for (int i = 0; i < 3; ++i) {
        w.putU16(4);
    }
    return std::move(w.bytes());
}

void getHostBaseDataAnsEx(HqHostBase& base, std::span<const std::uint8_t> packet, local_seconds local) {
    ReplyBody body(packet);
    readServerClock(base, body, 45, local, true);
    // Read unsigned: a market of more than 32767 codes is not a negative count.
    base.szStockNum = body.get<std::uint16_t>(63);
    base.shStockNum = body.get<std::uint16_t>(65);
    // Pages are appended and counted from here on, so this parser has to run before the first
    // page, and running it again starts the download over.
    base.szStockRec = 0;
    base.shStockRec = 0;
    base.szStockArray.clear();
    base.shStockArray.clear();
    // The pages fill the tables up to the announced counts; reserving them spares relocating the
    // records as the tables grow. A 16-bit count bounds what a reply can make us reserve.
    base.szStockArray.reserve(static_cast<std::size_t>(base.szStockNum));
    base.shStockArray.reserve(static_cast<std::size_t>(base.shStockNum));
}

// Takes over only the clock, the flag and the differences; the tables and their counts stay as
// they are.
void getHostBaseDataAns(HqHostBase& base, std::span<const std::uint8_t> packet, local_seconds local) {
    readServerClock(base, ReplyBody(packet), 13, local, false);
}

std::int32_t getAllStockChainAsn(HqHostBase& base, std::span<const std::uint8_t> packet) {
    ReplyBody body(packet);
    // A count of 500 in a body of 312 bytes gives 10 records, as (312 - 2) / 30 leaves no room for
    // an eleventh.
    std::size_t n = body.wholeRecords(2, body.get<std::int16_t>(0), kCodeRecordSize);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = 2 + i * kCodeRecordSize;
        const auto setcode = body.get<std::int16_t>(at);
        // The reference points into the vector and holds only until the next emplace_back on the
        // same table, so it must not outlive this turn of the loop.
        StockInfo& info = (setcode > 0 ? base.shStockArray : base.szStockArray).emplace_back();
        info.setSetcode(setcode);
        setAsciiField<6>(info.gpcode(), body.bytes(at + 2, 6));
        // Decoded on the stack straight into the record: a name of eight bytes fits the string's own
        // storage, no allocation.
        decodeGbFieldInto(body.bytes(at + 10, 8), info.gpname().emplace());
        setAsciiField<4>(info.gpspell(), body.bytes(at + 26, 4));
    }
    return static_cast<std::int32_t>(n);
}

// Only copies the values. The sequence ends as Done whatever the quit flag says, so acting on it
// is up to whoever reads version().
SoftVersion getSoftVerAns(std::int32_t status, std::span<const std::uint8_t> packet) {
    ReplyBody body(packet);
    SoftVersion v;
    v.RESULTSTAT = status;
    v.MAJORVER = body.get<std::int16_t>(0);
    v.MINORVER = body.get<std::int16_t>(2);
    v.QUITFLAG = body.get<std::int8_t>(4);
    return v;
}

// The base is kept by reference and must outlive the sequence.
HqStartupSequence::HqStartupSequence(HqHostBase& base, Hooks hooks) : base_(base), hooks_(std::move(hooks)) {
    // Hooks already defaults to localNow, but a caller can pass an empty function, and calling
    // that would throw.
    if (!hooks_.now) {
        hooks_.now = localNow;
    }
}

// Also serves to run the sequence again. The base is not touched until the 4200 reply arrives, so
// until then the former tables and counts remain visible.
std::vector<std::uint8_t> HqStartupSequence::start(bool useCache) {
    useCache_ = useCache;
    usedCache_ = false;
    emptyPages_ = 0;
    message_.clear();
    lastStep_ = Step::None;
    state_ = State::HostBase;
    askingAgain_ = false;
    // Kept so that onReply can send the same bytes again after a lost answer.
    asked_ = getHostBaseDataReqEx();
    return asked_;
}

// Rounds down: 2999 of 3000 is 99. With nothing announced, as in a fresh base before the first
// reply, it answers 100 and so avoids dividing by zero.
int HqStartupSequence::progress() const {
    std::int64_t announced = std::int64_t{base_.szStockNum} + base_.shStockNum;
    if (announced <= 0) {
        return 100;
    }
    return static_cast<int>((std::int64_t{base_.szStockRec} + base_.shStockRec) * 100 / announced);
}

std::uint16_t HqStartupSequence::expectedCommand() const {
    switch (state_) {
        case State::HostBase:
            return 4200;
        case State::Tables:
            return 4210;
        case State::Version:
            return 4622;
        default:
            return 0;
    }
}

std::string HqStartupSequence::stepName() const {
    switch (state_) {
        case State::HostBase:
            return "host base data (4200)";
        case State::Tables:
            // The same test picks the page in nextPageOrVersion and the counter in takeReply; the
            // three must agree, or the log names the wrong market.
            return base_.szStockRec < base_.szStockNum ? "Shenzhen code table page (4210)"
                                                       : "Shanghai code table page (4210)";
        case State::Version:
            return "version check (4622)";
        default:
            return "start-up";
    }
}

std::vector<std::uint8_t> HqStartupSequence::fail(const std::string& why, QuoteFailure failure) {
    // Between 08:31 and 08:59 server time the quote server is still preparing the day.
    auto server = serverDateTime(base_, hooks_.now());
    // Dropping the seconds and converting to minutes of the day: 84512 becomes 845, then 8 * 60 +
    // 45 = 525, inside the window of 511 to 539. In a fresh base without a 4200 reply the offset
    // is zero and the local clock decides.
    std::int32_t minute = clockNumber(server) / 100;
    minute = minute / 100 * 60 + minute % 100;
    if (minute >= 8 * 60 + 31 && minute <= 8 * 60 + 59) {
        return failWith("行情主站正在进行初始化,请稍后再连接!", why);
    }
    // Otherwise the tip says what went wrong where that is known, so that a silent or garbling server
    // is not taken for an unknown error.
    switch (failure) {
        case QuoteFailure::TimedOut:
        case QuoteFailure::None:
            return failWith("行情主站未应答,请稍后再连接!", why);
        case QuoteFailure::NotConnected:
            return failWith("连接行情主站失败,请检查网络环境!", why);
        case QuoteFailure::Closed:
            // The connection was made: the customer's network is not what failed.
            return failWith("行情主站断开了连接,请稍后再连接!", why);
        case QuoteFailure::Unreadable:
        case QuoteFailure::OutOfStep:
            return failWith("行情主站的应答无法识别,请稍后再连接!", why);
        // Refused and Replaced end up here.
        default:
            return failWith("未知错误", why);
    }
}

std::vector<std::uint8_t> HqStartupSequence::failWith(std::string message, const std::string& why) {
    // stepName reads state_, so the detail has to be put together before the state becomes Failed;
    // afterwards it would only say "start-up".
    failureDetail_ = stepName() + ": " + why;
    state_ = State::Failed;
    message_ = std::move(message);
    return {};
}

// Shenzhen is completed before Shanghai begins. With 1200 Shenzhen codes announced and full pages,
// the offsets asked for are 0, 500 and 1000.
std::vector<std::uint8_t> HqStartupSequence::nextPageOrVersion() {
    if (base_.szStockRec < base_.szStockNum) {
        return getAllStockChainReq(0, base_.szStockRec, kPageSize);
    }
    if (base_.shStockRec < base_.shStockNum) {
        return getAllStockChainReq(1, base_.shStockRec, kPageSize);
    }
    // Saving comes before the version check, so a failure there does not lose the downloaded
    // tables. Tables taken from the cache do not pass through here and are not written back.
    if (state_ == State::Tables && hooks_.saveTables) {
        hooks_.saveTables(base_);
    }
    state_ = State::Version;
    return getSoftVerReq();
}

std::vector<std::uint8_t> HqStartupSequence::onReply(std::int32_t status,
                                                     std::span<const std::uint8_t> packet,
                                                     QuoteFailure failure) {
    // A reply that arrives before start or after the end is ignored and changes nothing.
    if (state_ == State::Idle || state_ == State::Done || state_ == State::Failed) {
        return {};
    }
    // One lost answer on a lossy line is no reason to send the customer back to the login.
    const bool lost = status < 1 && (failure == QuoteFailure::TimedOut || failure == QuoteFailure::Closed);
    // takeReply is not run for the first loss, so base and state stay as they were and the repeat
    // fits them. Other failures, such as Refused, get no second try.
    if (lost && !askingAgain_) {
        askingAgain_ = true;
        return asked_;
    }
    // Cleared for each answer that is taken, so every request has one repeat of its own. A second
    // loss in a row gets here with the flag set and fails in takeReply.
    askingAgain_ = false;
    asked_ = takeReply(status, packet, failure);
    return asked_;
}

std::vector<std::uint8_t> HqStartupSequence::takeReply(std::int32_t status,
                                                       std::span<const std::uint8_t> packet,
                                                       QuoteFailure failure) {
    if (status < 1) {
        return fail(failureWords(failure), failure);
    }
    const ReplyBody body(packet);
    switch (state_) {
        case State::HostBase: {
            if (std::string problem = hostBaseProblem(body); !problem.empty()) {
                return fail(problem, QuoteFailure::Unreadable);
            }
            getHostBaseDataAnsEx(base_, packet, hooks_.now());
            lastStep_ = Step::HostBase;
            // The cache is asked for only now because the counts just announced decide whether it
            // can be used.
            if (useCache_ && hooks_.loadCached) {
                if (auto cached = hooks_.loadCached()) {
                    base_.szStockArray = std::move(cached->sz);
                    base_.shStockArray = std::move(cached->sh);
                    // Both markets must match; one record too many or too few in either drops both
                    // lists and downloads them anew.
                    if (static_cast<std::int64_t>(base_.szStockArray.size()) == base_.szStockNum &&
                        static_cast<std::int64_t>(base_.shStockArray.size()) == base_.shStockNum) {
                        // Setting the received counts makes progress() answer 100 although no page
                        // was asked for.
                        base_.szStockRec = base_.szStockNum;
                        base_.shStockRec = base_.shStockNum;
                        usedCache_ = true;
                        state_ = State::Version;
                        return getSoftVerReq();
                    }
                    // The pages append to the tables, so cached records left here would stand in
                    // front of the downloaded ones.
                    base_.szStockArray.clear();
                    base_.shStockArray.clear();
                }
            }
            // Must be set before the call, which saves the tables only in this state. With both
            // counts at 0 the call goes straight on to the version check.
            state_ = State::Tables;
            return nextPageOrVersion();
        }
        case State::Tables: {
            if (std::string problem = codePageProblem(body); !problem.empty()) {
                return fail(problem, QuoteFailure::Unreadable);
            }
            // Decided before the count grows: after the last Shenzhen page the same test would
            // already point to Shanghai.
            const bool shenzhen = base_.szStockRec < base_.szStockNum;
            std::int32_t& received = shenzhen ? base_.szStockRec : base_.shStockRec;
            std::int32_t n = getAllStockChainAsn(base_, packet);
            received += n;
            lastStep_ = shenzhen ? Step::ShenzhenPage : Step::ShanghaiPage;
            // A page without records would be asked for again unchanged; give up after a few.
            emptyPages_ = n > 0 ? 0 : emptyPages_ + 1;
            if (emptyPages_ >= kMaxEmptyPages) {
                // Calls failWith directly so that this tip is shown even in the early-morning
                // window that fail gives its own text.
                return failWith(kEmptyPagesText, "empty code table pages");
            }
            return nextPageOrVersion();
        }
        case State::Version:
            if (std::string problem = versionProblem(body); !problem.empty()) {
                return fail(problem, QuoteFailure::Unreadable);
            }
            version_ = getSoftVerAns(status, packet);
            lastStep_ = Step::Version;
            // Done and Failed both return an empty payload; the caller tells them apart by
            // state().
            state_ = State::Done;
            return {};
        default:
            return {};
    }
}
