// The start-up exchange: host base data, code-table pages, version, and the sequence that joins them.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>

#include "QuoteFixtures.h"
#include "quote/HqStartup.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/SimMarket.h"

namespace {

using namespace std::chrono;
using quote_test::loadPacket;
using quote_test::packetOf;

// Builds a time with no zone attached, so the expected server dates do not depend on the zone of
// the machine running the tests.
local_seconds at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// The server stands at 2026-12-31 09:30:05 while the local clock reads 2027-01-01 09:29:59: a
// calendar day behind, yet 6 seconds ahead within the day. The per-component differences cannot be
// applied to another local time, since March plus a month difference of 11 is no month; that is
// why serverDateTime is checked against the single offset.
TEST(HostBase, YearEndClockDifferenceGivesARealServerDate) {
    HqHostBase base;
    // Leftovers of an earlier exchange: three entries and a received count of 9. The reply has to
    // clear both, or later pages would be appended behind stale codes.
    base.szStockArray.resize(3);
    base.szStockRec = 9;
    getHostBaseDataAnsEx(base, loadPacket("host_4200"), at(2027, 1, 1, 9, 29, 59));
    EXPECT_EQ(base.sysYMD, 20261231);
    EXPECT_EQ(base.sysHMS, 93005);
    // The sign runs backwards from the offset: 1 means the server's date is behind the local one,
    // and -1, as in the older reply's test, means it is ahead.
    EXPECT_EQ(base.b_yesterday, 1);
    // The plain per-component differences stay as they were...
    EXPECT_EQ(base.yearDiff, -1);
    EXPECT_EQ(base.monthDiff, 11);
    EXPECT_EQ(base.dayDiff, 30);
    EXPECT_EQ(base.hourDiff, 0);
    EXPECT_EQ(base.minuteDiff, 1);
    EXPECT_EQ(base.secondDiff, -54);
    // ...while the one offset yields real dates and times.
    EXPECT_EQ(base.clockOffset, seconds{-86400 + 6});
    // The offset is applied to whole times, so carries work out: 23:59:58 on 1 March plus 6
    // seconds is 00:00:04 on the 2nd, less a day is the 1st again, and midnight on 1 March 2028
    // lands on the leap day. Clock numbers are decimal hour, minute and second pairs without
    // leading zeros, so 09:30:05 is 93005 and 00:00:06 is 6.
    struct {
        local_seconds local;
        std::int32_t date, clock;
    } cases[] = {
        {at(2027, 1, 1, 9, 29, 59), 20261231, 93005},
        {at(2027, 1, 1, 0, 0, 0), 20261231, 6},
        {at(2027, 3, 1, 23, 59, 58), 20270301, 4},
        {at(2028, 3, 1, 0, 0, 0), 20280229, 6},
    };
    for (const auto& c : cases) {
        auto server = serverDateTime(base, c.local);
        EXPECT_EQ(dateNumber(server), c.date);
        EXPECT_EQ(clockNumber(server), c.clock);
    }
    EXPECT_EQ(base.szStockNum, 1706);
    EXPECT_EQ(base.shStockNum, 1424);
    EXPECT_EQ(base.szStockRec, 0);
    EXPECT_TRUE(base.szStockArray.empty());
}

// The server date lies near the front of the body and the two stock counts at its very end, so a
// cut reply can still set the clock while the counts read as 0.
TEST(HostBase, ShortReplyLeavesZerosAndNoOffset) {
    HqHostBase base;
    getHostBaseDataAnsEx(base, loadPacket("host_4200_short"), at(2026, 12, 31, 9, 30, 0));
    EXPECT_EQ(base.sysYMD, 20261231);
    EXPECT_EQ(base.b_yesterday, 0);
    EXPECT_EQ(base.szStockNum, 0);
    EXPECT_EQ(base.shStockNum, 0);
    // The base is the one filled above, so this also shows that an empty reply overwrites the
    // earlier date. Without a server date the offset stays 0 instead of being measured from a date
    // that does not exist.
    getHostBaseDataAnsEx(base, packetOf(std::vector<std::uint8_t>{}), at(2026, 12, 31, 9, 30, 0));
    EXPECT_EQ(base.sysYMD, 0);
    EXPECT_EQ(base.clockOffset, seconds{0});
}

// The server is at 2027-01-01 15:00:00 and the local clock at 2026-12-31 23:59:00, so the true
// offset is 15 hours and 1 minute forward although the plain hour difference is -8.
TEST(HostBase, OlderReplyFillsTheClockOnly) {
    HqHostBase base;
    base.szStockNum = 5;
    getHostBaseDataAns(base, loadPacket("host_4600"), at(2026, 12, 31, 23, 59, 0));
    EXPECT_EQ(base.sysYMD, 20270101);
    EXPECT_EQ(base.b_yesterday, -1);
    EXPECT_EQ(base.hourDiff, 15 - 23);
    // The years do differ by one here, but this reader leaves yearDiff at 0, unlike
    // getHostBaseDataAnsEx.
    EXPECT_EQ(base.yearDiff, 0);
    // The count set before the call must survive, because this reply is not a source of stock
    // counts.
    EXPECT_EQ(base.szStockNum, 5);
    EXPECT_EQ(clockNumber(serverDateTime(base, at(2026, 12, 31, 23, 59, 0))), 150000);
}

// A record is filed by the market number it carries, not by its place in the page: 499 of the 500
// go to Shenzhen and the one with code 000008 to Shanghai. The return value counts the records of
// both.
TEST(CodeTable, PageOf500RecordsGoesToTheRecordsOwnMarkets) {
    HqHostBase base;
    auto packet = loadPacket("codes_500");
    // 16 bytes stand before the body, which is a 2-byte count followed by 30-byte records: 15018
    // bytes in all. The fixture's size is asserted first, since the checks below mean nothing on
    // another layout.
    ASSERT_EQ(packet.size(), 16u + 2 + 500 * 30);
    EXPECT_EQ(getAllStockChainAsn(base, packet), 500);
    ASSERT_EQ(base.szStockArray.size(), 499u);
    ASSERT_EQ(base.shStockArray.size(), 1u);
    EXPECT_EQ(*base.shStockArray[0].gpcode(), "000008");
    EXPECT_EQ(base.shStockArray[0].setcode(), 1);
    const StockInfo& first = base.szStockArray[0];
    EXPECT_EQ(*first.gpcode(), "000001");
    EXPECT_EQ(*first.gpname(), "平安银行");
    EXPECT_EQ(*first.gpspell(), "PAYH");
    // Shorter names and initials lose the zero bytes of their fields.
    EXPECT_EQ(*base.szStockArray[1].gpname(), "万科A");
    EXPECT_EQ(*base.szStockArray[1].gpspell(), "WKA");
    EXPECT_EQ(*base.szStockArray.back().gpcode(), "000500");
}

// The announced count is not trusted over the packet's length, so the return value is the number
// of records really stored. The start-up sequence is stricter and refuses such a page altogether.
TEST(CodeTable, CountBeyondThePacketStopsAtTheLastWholeRecord) {
    HqHostBase base;
    EXPECT_EQ(getAllStockChainAsn(base, loadPacket("codes_short")), 2);
    EXPECT_EQ(base.szStockArray.size(), 2u);
    // Pages append to the table, so an empty one adds nothing and leaves the two entries of the
    // previous page in place.
    EXPECT_EQ(getAllStockChainAsn(base, loadPacket("codes_empty")), 0);
    EXPECT_EQ(base.szStockArray.size(), 2u);
}

TEST(SoftVersion, ReadsTheThreeFields) {
    SoftVersion v = getSoftVerAns(1, loadPacket("softver_4622"));
    EXPECT_EQ(v.RESULTSTAT, 1);
    EXPECT_EQ(v.MAJORVER, 2);
    EXPECT_EQ(v.MINORVER, 56);
    EXPECT_EQ(v.QUITFLAG, 1);
    // The two bytes are the major version, low byte first; the fields behind them are absent and
    // read as 0. The parser tolerates this, while the sequence fails the version check on the same
    // body with "2 bytes, 5 expected".
    SoftVersion empty = getSoftVerAns(1, packetOf(std::vector<std::uint8_t>{2, 0}));
    EXPECT_EQ(empty.MAJORVER, 2);
    EXPECT_EQ(empty.MINORVER, 0);
}

// Runs a start-up against a server function, counting round trips.
struct StartupRun {
    // The request payloads in the order sent, so the size is the number of round trips and the
    // index tells the step.
    std::vector<std::vector<std::uint8_t>> requests;
    HqStartupSequence::State state;
};

// Plays the transport's part: start gives the first payload, and onReply takes the answer to it
// and gives the next. An empty payload means that the sequence has ended, as Done or Failed, so
// the state is read after the loop. The server function returns a status and a bare body, which
// packetOf turns into the packet form the sequence expects.
template <typename Server>
StartupRun runStartup(HqStartupSequence& sequence, Server server, bool useCache = true) {
    StartupRun run;
    auto payload = sequence.start(useCache);
    // The limit of 100 turns a sequence that never ends into a failed expectation on the state or
    // the request count instead of a hanging test.
    while (!payload.empty() && run.requests.size() < 100) {
        run.requests.push_back(payload);
        auto [status, body] = server(payload);
        payload = sequence.onReply(status, packetOf(body));
    }
    run.state = sequence.state();
    return run;
}

// The command is the first two bytes of a payload, low byte first: 4200 is 0x1068 and travels as
// 0x68, 0x10. The payload must hold at least two bytes.
std::uint16_t commandOf(const std::vector<std::uint8_t>& payload) {
    return static_cast<std::uint16_t>(payload[0] | payload[1] << 8);
}

class StartupAgainstSimMarket : public ::testing::Test {
protected:
    // The clock is fixed at 10:00:00 on 2026-12-14, which makes the server date predictable. The
    // market must be declared before the answers, because members are built in declaration order
    // and the answers are constructed from it.
    simbroker::SimMarket market{7, [] { return simbroker::SimClock{20261214, 100000}; }};
    simbroker::QuoteAnswers answers{market};
    std::pair<int, std::vector<std::uint8_t>> serve(const std::vector<std::uint8_t>& payload) {
        return {1, answers.answer(payload).value()};
    }
};

TEST_F(StartupAgainstSimMarket, DownloadsBothTablesInPagesOf500ThenChecksTheVersion) {
    HqHostBase base;
    int saved = 0;
    HqStartupSequence::Hooks hooks;
    // The hook is asked but has nothing to offer, so the whole download has to run although
    // runStartup allows the cache.
    hooks.loadCached = [] { return std::optional<HqStartupSequence::CachedTables>(); };
    hooks.saveTables = [&](const HqHostBase&) { ++saved; };
    HqStartupSequence sequence(base, hooks);
    auto run = runStartup(sequence, [&](auto& p) { return serve(p); });
    ASSERT_EQ(run.state, HqStartupSequence::State::Done);

    std::size_t sz = market.market(0).size(), sh = market.market(1).size();
    // Division rounded up: 500 codes make one page, 501 make two, and an empty market makes none.
    std::size_t pages = (sz + 499) / 500 + (sh + 499) / 500;
    // The two requests besides the pages are the host base data at the front and the version check
    // at the back.
    ASSERT_EQ(run.requests.size(), 2 + pages);
    EXPECT_EQ(commandOf(run.requests.front()), 4200);
    EXPECT_EQ(commandOf(run.requests.back()), 4622);
    for (std::size_t i = 1; i + 1 < run.requests.size(); ++i) {
        const auto& r = run.requests[i];
        EXPECT_EQ(commandOf(r), 4210);
        // Request 0 is the host base data, so requests 1 up to the number of Shenzhen pages are
        // Shenzhen's and those after them Shanghai's.
        bool shanghai = i > (sz + 499) / 500;
        // Page numbers start again at 0 for the second market. With three Shenzhen pages, request
        // 4 is Shanghai's page 4 - 1 - 3 = 0.
        std::size_t page = shanghai ? i - 1 - (sz + 499) / 500 : i - 1;
        // A page request carries, behind the command, three 16-bit numbers with the low byte
        // first: the market, the first record wanted and the page size.
        EXPECT_EQ(r[2] | r[3] << 8, shanghai ? 1 : 0);
        EXPECT_EQ(static_cast<std::size_t>(r[4] | r[5] << 8), page * 500);
        EXPECT_EQ(r[6] | r[7] << 8, 500);
    }
    // The tables are saved once for the whole download, not once for each page.
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(sequence.progress(), 100);
    EXPECT_EQ(sequence.version().MAJORVER, 2);
    EXPECT_EQ(sequence.version().MINORVER, 56);
    ASSERT_EQ(base.szStockArray.size(), sz);
    ASSERT_EQ(base.shStockArray.size(), sh);
    // Comparing entry by entry shows that the pages were joined in order, with no record lost or
    // doubled at a page boundary.
    for (std::size_t i = 0; i < sh; ++i) {
        EXPECT_EQ(*base.shStockArray[i].gpcode(), market.market(1)[i].code);
        EXPECT_EQ(*base.shStockArray[i].gpname(), market.market(1)[i].name);
        EXPECT_EQ(*base.shStockArray[i].gpspell(), market.market(1)[i].spell);
    }
    EXPECT_EQ(base.sysYMD, 20261214);
}

TEST_F(StartupAgainstSimMarket, TodaysCacheHoldingTheAnnouncedCountsSkipsTheDownload) {
    // The entries hold codes but no names, which is enough here: the case that drops an entry
    // shows that the number of entries decides whether the cache is used.
    HqStartupSequence::CachedTables cache;
    for (const auto& s : market.market(0)) {
        StockInfo info;
        info.setGpcode(s.code);
        cache.sz.push_back(info);
    }
    for (const auto& s : market.market(1)) {
        StockInfo info;
        info.setSetcode(1);
        info.setGpcode(s.code);
        cache.sh.push_back(info);
    }
    // The cache is used only in the first case. In the second it is one Shanghai code short of the
    // announced count, so both tables are downloaded afresh; in the third the caller forbids it
    // and loadCached is not even called.
    struct {
        bool dropOne;
        bool useCache;
        bool expectSkip;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        HqHostBase base;
        int loads = 0, saves = 0;
        HqStartupSequence::Hooks hooks;
        hooks.loadCached = [&] {
            ++loads;
            // Dropping an entry from a copy keeps the shared cache whole for the cases that
            // follow.
            auto copy = cache;
            if (c.dropOne) {
                copy.sh.pop_back();
            }
            return std::optional(copy);
        };
        hooks.saveTables = [&](const HqHostBase&) { ++saves; };
        HqStartupSequence sequence(base, hooks);
        auto run = runStartup(
            sequence, [&](auto& p) { return serve(p); }, c.useCache);
        EXPECT_EQ(run.state, HqStartupSequence::State::Done);
        EXPECT_EQ(sequence.usedCache(), c.expectSkip);
        // Two requests mean that no page was asked for: the host base data is still needed, since
        // it announces the counts the cache is held against, and the version check still follows.
        EXPECT_EQ(run.requests.size() == 2, c.expectSkip);
        EXPECT_EQ(saves, c.expectSkip ? 0 : 1);
        EXPECT_EQ(loads, c.useCache ? 1 : 0);
        // After a rejected cache the size equals the market's, so no cached entries remain in
        // front of the downloaded ones.
        EXPECT_EQ(base.shStockArray.size(), market.market(1).size());
    }
}

// A market announced without codes gets no page at all: the other market's pages are counted for
// that market alone, the share received still ends at 100, and with neither market the version
// check follows the host base data.
TEST_F(StartupAgainstSimMarket, AMarketAnnouncedWithoutCodesIsSkipped) {
    struct Case {
        bool shenzhen, shanghai;  // announced with its codes, else with 0
    };
    const Case cases[] = {{false, true}, {true, false}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Shenzhen " << c.shenzhen << " Shanghai " << c.shanghai);
        HqHostBase base;
        // No hooks are set although runStartup allows the cache, so the sequence must also work
        // with nothing to load from and nothing to save to.
        HqStartupSequence sequence(base, {});
        auto run = runStartup(sequence, [&](const std::vector<std::uint8_t>& p) {
            auto reply = serve(p);
            if (commandOf(p) == 4200) {
                // The two counts of the host base data.
                if (!c.shenzhen) {
                    // Bytes 63 and 64 of the body are the Shenzhen count, 65 and 66 the Shanghai
                    // count. Both bytes have to be cleared, or a count above 255 would leave a
                    // remainder.
                    reply.second[63] = reply.second[64] = 0;
                }
                if (!c.shanghai) {
                    reply.second[65] = reply.second[66] = 0;
                }
            }
            return reply;
        });
        ASSERT_EQ(run.state, HqStartupSequence::State::Done);
        // The market of each page request in the order sent, so that stray pages and a wrong order
        // of markets both show up in one comparison.
        std::vector<int> markets;
        for (std::size_t i = 1; i + 1 < run.requests.size(); ++i) {
            ASSERT_EQ(commandOf(run.requests[i]), 4210);
            markets.push_back(run.requests[i][2] | run.requests[i][3] << 8);
        }
        const std::size_t szPages = c.shenzhen ? (market.market(0).size() + 499) / 500 : 0;
        const std::size_t shPages = c.shanghai ? (market.market(1).size() + 499) / 500 : 0;
        // The parentheses matter: this makes szPages zeros, where braces would make a list of two
        // numbers. With two Shenzhen and three Shanghai pages the result is 0, 0, 1, 1, 1.
        std::vector<int> expected(szPages, 0);
        expected.insert(expected.end(), shPages, 1);
        EXPECT_EQ(markets, expected);
        EXPECT_EQ(commandOf(run.requests.back()), 4622);
        EXPECT_EQ(base.szStockRec, c.shenzhen ? static_cast<std::int32_t>(market.market(0).size()) : 0);
        EXPECT_EQ(base.shStockRec, c.shanghai ? static_cast<std::int32_t>(market.market(1).size()) : 0);
        // With neither market announced there is nothing to receive, and the share must still come
        // out as 100.
        EXPECT_EQ(sequence.progress(), 100);
    }
}

TEST(StartupSequence, EmptyPagesEndTheStartUpInsteadOfRepeatingForever) {
    HqHostBase base;
    HqStartupSequence sequence(base, {});
    // 67 bytes is the full length of the host base data; a shorter body would be refused before
    // any page was requested.
    std::vector<std::uint8_t> host(67, 0);
    // The date is a 4-byte number with the low byte first, 0x0135295E. It has to be a real date,
    // since the sequence refuses a reply whose server date makes no sense.
    host[5] = 0x5E, host[6] = 0x29, host[7] = 0x35, host[8] = 0x01;  // 20261214
    host[63] = 10;  // ten Shenzhen codes announced, none ever sent
    auto run = runStartup(sequence, [&](const std::vector<std::uint8_t>& p) {
        // A body of two zero bytes is a well-formed page with a count of 0, so it is the limit on
        // empty pages that ends the start-up and not the check for unreadable replies.
        return std::pair{1, commandOf(p) == 4200 ? host : std::vector<std::uint8_t>{0, 0}};
    });
    EXPECT_EQ(run.state, HqStartupSequence::State::Failed);
    // One request for the host base data and then the pages up to the limit; the version check is
    // never reached.
    EXPECT_EQ(run.requests.size(), 1u + HqStartupSequence::kMaxEmptyPages);
    EXPECT_EQ(sequence.message(), HqStartupSequence::kEmptyPagesText);
}

TEST(StartupSequence, FailedHostBaseReplyExplainsTheMorningPreparation) {
    // The four times sit on the edges of the window in which the server is said to be
    // initialising: 8:31:00 and 8:59:59 are inside it, 8:30:59 and 9:00:00 outside.
    struct {
        local_seconds now;
        const char* message;
    } cases[] = {
        {at(2026, 12, 14, 8, 31, 0), "行情主站正在进行初始化,请稍后再连接!"},
        {at(2026, 12, 14, 8, 59, 59), "行情主站正在进行初始化,请稍后再连接!"},
        {at(2026, 12, 14, 8, 30, 59), "行情主站未应答,请稍后再连接!"},
        {at(2026, 12, 14, 9, 0, 0), "行情主站未应答,请稍后再连接!"},
    };
    for (const auto& c : cases) {
        HqHostBase base;
        HqStartupSequence::Hooks hooks;
        // The message depends on the time of day, so the hook replaces the real clock.
        hooks.now = [&] { return c.now; };
        HqStartupSequence sequence(base, hooks);
        sequence.start();
        // Status 0 is a failed request, and the empty payload returned means that nothing more is
        // to be sent. No kind of failure is passed, so this is not treated as a lost answer that
        // would be asked for again.
        EXPECT_TRUE(sequence.onReply(0, packetOf(std::vector<std::uint8_t>{})).empty());
        EXPECT_EQ(sequence.state(), HqStartupSequence::State::Failed);
        EXPECT_EQ(sequence.message(), c.message);
    }
}

// Replies no sane quote server sends, at each step, end the start-up as a failed reply does, say for
// the log which step failed and why, and tell the user that the server's answer could not be read
// (what went wrong where it is known, 未知错误 only otherwise). The other steps are the simulated market's
// answers.
TEST_F(StartupAgainstSimMarket, RepliesOutsideWhatAServerSendsEndTheStartUp) {
    // With every byte 0xFF a signed field reads as -1 whatever its width, hence the -1 in the
    // expected date, page count and version.
    const auto filled = [](std::size_t size, std::uint8_t byte) {
        return std::vector<std::uint8_t>(size, byte);
    };
    // The seed is fixed and the generator's output is defined by the standard, so the noise is the
    // same on every run and platform.
    std::mt19937 random(45);
    std::vector<std::uint8_t> noise(67);
    for (auto& b : noise) {
        b = static_cast<std::uint8_t>(random());
    }
    struct Case {
        std::uint16_t command;  // the reply replaced
        int status;
        QuoteFailure failure;
        // Takes the simulated market's body by value, so a case can cut or alter a reply that is
        // otherwise correct, or ignore it.
        std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)> body;  // from the real body
        // Only the beginning of the expected detail. The noise case stops at "server date" and
        // leaves out the numbers that follow.
        std::string detail;
        std::string tip = "行情主站的应答无法识别,请稍后再连接!";  // what the login panel says
    };
    const std::string unreadable = ": a reply that cannot be read";
    const Case cases[] = {
        {4200, 1, QuoteFailure::None, [&](auto) { return filled(67, 0xFF); },
         "host base data (4200)" + unreadable + ": server date -1 time -1"},
        {4200, 1, QuoteFailure::None,
         [](auto real) { return std::vector<std::uint8_t>(real.begin(), real.begin() + 40); },
         "host base data (4200)" + unreadable + ": 40 bytes, 67 expected"},
        {4200, 1, QuoteFailure::None, [&](auto) { return noise; },
         "host base data (4200)" + unreadable + ": server date"},
        {4200, 0, QuoteFailure::Unreadable, [](auto) { return std::vector<std::uint8_t>{}; },
         "host base data (4200)" + unreadable},
        {4200, 0, QuoteFailure::TimedOut, [](auto) { return std::vector<std::uint8_t>{}; },
         "host base data (4200): no answer", "行情主站未应答,请稍后再连接!"},
        {4210, 1, QuoteFailure::None, [&](auto) { return filled(2 + 500 * 30, 0xFF); },
         "Shenzhen code table page (4210)" + unreadable + ": page count -1"},
        {4210, 1, QuoteFailure::None,
         [](auto real) { return std::vector<std::uint8_t>(real.begin(), real.begin() + 2 + 30 * 100); },
         "Shenzhen code table page (4210)" + unreadable + ": 500 records announced in 3002 bytes"},
        {4210, 1, QuoteFailure::None,
         [](auto real) {
             // Records are counted from 0 behind the 2-byte count, so record 7 starts at byte 212
             // and the byte changed is 216.
             real[2 + 30 * 7 + 4] = 0xFF;  // a byte of the eighth code
             return real;
         },
         "Shenzhen code table page (4210)" + unreadable + ": record 7 is no code of a market"},
        {4210, 0, QuoteFailure::Refused, [](auto) { return std::vector<std::uint8_t>{}; },
         "Shenzhen code table page (4210): the request was refused", "未知错误"},
        {4622, 1, QuoteFailure::None, [&](auto) { return filled(5, 0xFF); },
         "version check (4622)" + unreadable + ": version -1.-1 quit flag -1"},
        {4622, 1, QuoteFailure::None,
         [](auto) {
             return std::vector<std::uint8_t>{2, 0};
         },
         "version check (4622)" + unreadable + ": 2 bytes, 5 expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        HqHostBase base;
        HqStartupSequence::Hooks hooks;
        // Ten o'clock lies outside the initialisation window, so a missing answer gets the plain
        // message.
        hooks.now = [] { return at(2026, 12, 14, 10, 0, 0); };
        HqStartupSequence sequence(base, hooks);
        // Without the cache the code pages are requested for certain, so the cases that replace a
        // page reply take effect.
        auto payload = sequence.start(false);
        int round = 0;
        while (!payload.empty() && ++round < 100) {
            auto [status, body] = serve(payload);
            QuoteFailure failure = QuoteFailure::None;
            // This replaces every reply to the command, the repeat included. The timed-out case
            // therefore loses its answer twice, which is what makes it fail; for the page cases
            // the first reply hit is Shenzhen's.
            if (commandOf(payload) == c.command) {
                status = c.status;
                failure = c.failure;
                body = c.body(body);
            }
            payload = sequence.onReply(status, packetOf(body), failure);
        }
        EXPECT_EQ(sequence.state(), HqStartupSequence::State::Failed);
        EXPECT_EQ(sequence.message(), c.tip);
        // A search backwards from position 0 can match only at the start, so this tests for a
        // prefix without scanning the text.
        EXPECT_EQ(sequence.failureDetail().rfind(c.detail, 0), 0u) << sequence.failureDetail();
    }
}

// An answer lost on the way (silence, or the connection closed before it came) is asked for once
// more, the same request again; a second loss in a row ends the start-up, and so does at once a
// connection that could not be made or an answer that could not be read. The tip says what the
// server did: a closed connection is no failure of the customer's network.
TEST_F(StartupAgainstSimMarket, ALostAnswerIsAskedForOnceMore) {
    using F = QuoteFailure;
    // Runs a start-up, the requests of the numbers given (from 0) lost as said; the sequence and the
    // number of requests it made.
    const auto startup = [&](const std::map<std::size_t, F>& lost) {
        HqHostBase base;
        HqStartupSequence::Hooks hooks;
        hooks.now = [] { return at(2026, 12, 14, 10, 0, 0); };
        auto sequence = std::make_unique<HqStartupSequence>(base, hooks);
        std::vector<std::vector<std::uint8_t>> requests;
        auto payload = sequence->start(false);
        while (!payload.empty() && requests.size() < 100) {
            requests.push_back(payload);
            // The number is that of the request just stored, counted from 0. A repeated request
            // gets a number of its own, so losing 0 and 1 loses the same request twice.
            if (const auto loss = lost.find(requests.size() - 1); loss != lost.end()) {
                payload = sequence->onReply(0, {}, loss->second);
                if (!payload.empty()) {
                    EXPECT_EQ(payload, requests.back()) << "not the same request again";
                    EXPECT_TRUE(sequence->askingAgain());
                }
            } else {
                auto [status, body] = serve(payload);
                payload = sequence->onReply(status, packetOf(body));
            }
        }
        return std::pair{std::move(sequence), requests.size()};
    };
    // A run without losses gives the base number of requests against which the repeats are
    // counted.
    const std::size_t clean = startup({}).second;
    // At least four requests guarantee two code pages, so that number 2 in the cases below is a
    // page and not the version check.
    ASSERT_GT(clean, 3u);
    const std::size_t version = clean - 1;
    struct Case {
        const char* name;
        std::map<std::size_t, F> lost;
        const char* tip;            // empty: the start-up finishes
        std::size_t extraRequests;  // beyond those of a start-up without a loss
    };
    // A loss counts against the limit only when it directly follows another: with 0 and 2 lost,
    // request 1 repeats the host base data and is answered, so the lost page 2 gets its own
    // repeat. When two different losses end the start-up, the tip follows the last one.
    const Case cases[] = {
        {"the host base data lost once", {{0, F::TimedOut}}, "", 1},
        {"a code page's connection closed once", {{2, F::Closed}}, "", 1},
        {"the version check lost once", {{version, F::TimedOut}}, "", 1},
        {"a loss, an answer, a loss", {{0, F::TimedOut}, {2, F::Closed}}, "", 2},
        {"the host base data lost twice",
         {{0, F::TimedOut}, {1, F::TimedOut}},
         "行情主站未应答,请稍后再连接!",
         0},
        {"closed twice", {{1, F::Closed}, {2, F::Closed}}, "行情主站断开了连接,请稍后再连接!", 0},
        {"closed, then silent", {{0, F::Closed}, {1, F::TimedOut}}, "行情主站未应答,请稍后再连接!", 0},
        {"no connection", {{0, F::NotConnected}}, "连接行情主站失败,请检查网络环境!", 0},
        {"an answer out of step", {{0, F::OutOfStep}}, "行情主站的应答无法识别,请稍后再连接!", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [sequence, requests] = startup(c.lost);
        if (*c.tip == '\0') {
            EXPECT_EQ(sequence->state(), HqStartupSequence::State::Done) << sequence->failureDetail();
            // One request more for each loss made good, which also shows that the steps already
            // answered are not run again.
            EXPECT_EQ(requests, clean + c.extraRequests);
        } else {
            EXPECT_EQ(sequence->state(), HqStartupSequence::State::Failed);
            EXPECT_EQ(sequence->message(), c.tip);
        }
    }
}

}  // namespace
