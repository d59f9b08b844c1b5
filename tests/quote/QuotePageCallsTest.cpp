// The page calls of the quote link: each call's fields go out as the independently packed payload,
// and the recorded reply (zlib-compressed by make_fixtures.py) comes back as the records its parser
// gives, once.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "QuoteFixtures.h"
#include "quote/HqSnapshot.h"
#include "quote/QuotePageLink.h"
#include "tests/quote/QuoteFakes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A recorded reply as it crossed the wire, readdressed to the given window and request.
Bytes wireReply(const std::string& name, std::int16_t window, std::int16_t request) {
    // A file that cannot be opened reads as empty, so the size check below also catches a missing
    // fixture before the header bytes are written to.
    std::ifstream in(std::string(HVMB_TEST_DATA_DIR) + "/" + name + ".bin", std::ios::binary);
    Bytes wire((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (wire.size() < 16) {
        // ADD_FAILURE is used because a fatal ASSERT cannot stand in a function that returns a
        // value.
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    // Bytes 5 to 8 of the reply header hold window and request, low byte first. A reply is routed
    // by them, so the recorded numbers have to give way to those of the link under test. The body
    // stays as recorded, which keeps its compressed stream intact.
    wire[5] = static_cast<std::uint8_t>(window);
    wire[6] = static_cast<std::uint8_t>(window >> 8);
    wire[7] = static_cast<std::uint8_t>(request);
    wire[8] = static_cast<std::uint8_t>(request >> 8);
    return wire;
}

// A link on a hand-driven connection that is already connected.
struct LinkWorld {
    // The hub and the connection point at each other, so they are tied together in the body, once
    // both exist.
    LinkWorld() : comm(transport, false), link(comm) {
        comm.mygetDataDelegate = &hub;
        hub.comm = &comm;
    }
    // The tests make their first call before this, so connecting is what sends the request out.
    void connect() { transport.socket().onSocketConnect("10.1.2.3", 7709); }
    void read(const Bytes& bytes) { transport.socket().onSocketRead(bytes); }
    // Answers the latest call of this link, whose numbers it reads from the link. A call must have
    // been made first.
    void answerWith(const std::string& fixture) {
        read(wireReply(fixture, link.windowIndex(), link.lastRequestIndex()));
    }

    // The order of these members matters. The connection is built on the transport and the link on
    // the connection, and destruction runs the other way, so the link is gone before the
    // connection it uses.
    FakeQuoteTransport transport;
    FakeQuoteHub hub;
    EComm comm;
    QuotePageLink link;
};

// One call: what it sends, which recorded reply answers it, and the check of what reached the page.
struct CallCase {
    // The payload and the reply are named apart because they need not be recorded under one name:
    // the masked quotes send mask_4618 and are answered with mask_4618_a. The std::function hides
    // the record type, so calls with different results fit in one table.
    std::string name;
    std::string payload;  // in requests.txt
    std::string reply;    // a fixture
    std::function<void(LinkWorld&, const std::string& reply)> run;
};

// Makes the call; the page must get exactly one good answer with the records parse gives over the
// recorded packet.
template <class Records, class Call, class Parse>
std::function<void(LinkWorld&, const std::string&)> expect(Call call, Parse parse) {
    // The callback handed to the call refers to the local variables here, so the answer has to
    // arrive before this function returns. It does, because the fake socket delivers the bytes
    // within answerWith.
    return [call, parse](LinkWorld& world, const std::string& reply) {
        int answers = 0;
        QuoteAnswer<Records> got;
        call(world.link, [&](QuoteAnswer<Records> answer) {
            ++answers;
            got = std::move(answer);
        });
        world.connect();
        world.answerWith(reply);
        // A failed ASSERT leaves just this function. The test that ran it carries on with its
        // check of the bytes written.
        ASSERT_EQ(answers, 1);
        EXPECT_EQ(got.failure, QuoteFailure::None);
        // The expected records come from running the same parser directly over the inflated
        // packet. What is tested is the way from the wire to the page, not whether the parser
        // reads the fields correctly.
        const Records expected = parse(quote_test::loadPacket(reply));
        EXPECT_TRUE(got.records == expected);
        // A call that was answered must no longer be counted as waiting.
        EXPECT_EQ(world.link.waiting(), 0u);
    };
}

using quote_test::combRequest;
using Link = QuotePageLink;
template <class R>
using Reply = QuotePageLink::Reply<R>;

// The past-minutes call and its parser both take a snapshot. Both get this one, as the records
// could not be compared if they had been worked out from different snapshots. It is built on first
// use and lives until the program ends, so the reference stays valid.
const SinHqInfo& someSnapshot() {
    static const SinHqInfo snapshot = [] {
        SinHqInfo s;
        s.gpcode = "600000";
        s.setcode = 1;
        s.closeP = 10.5f;
        return s;
    }();
    return snapshot;
}

// In each case the first function makes the call and the second works out the expected records
// from the packet. The fields given must match the payload named in requests.txt, since the test
// compares bytes. A code list is a run of 7-character entries, a market digit and a six-digit
// code: "19999990399001" is 1 999999 and 0 399001.
std::vector<CallCase> callCases() {
    return {
        {"quotes of a code list", "list_4603", "list_4603",
         expect<QuoteRows>([](Link& l, Reply<QuoteRows> r) { l.requestQuotes("19999990399001", r); },
                           [](const Bytes& p) {
                               // This parser gives rows and no total, so totalNum keeps its
                               // default, and the link has to leave it alone as well for the
                               // records to be equal.
                               QuoteRows rows;
                               getCombHQAns(rows.rows, p);
                               return rows;
                           })},
        {"sorted page of a domain", "list_4604", "list_4604",
         expect<QuoteRows>(
             [](Link& l, Reply<QuoteRows> r) {
                 // The values all differ, so two fields packed in each other's place would change
                 // the bytes.
                 GridInfo grid;
                 grid.grid_domain = 6;
                 grid.coltype = 14;
                 grid.startxh = 40;
                 grid.wantnum = 25;
                 grid.sorttype = 1;
                 l.requestQuotePage(grid, r);
             },
             [](const Bytes& p) {
                 QuoteRows rows;
                 // A sorted page also reports a total, which is part of the comparison, unlike in
                 // the code list above.
                 getMultiCurrStockDataAsn(rows.rows, &rows.totalNum, p);
                 return rows;
             })},
        {"masked quotes", "mask_4618", "mask_4618_a",
         expect<QuoteRows>([](Link& l, Reply<QuoteRows> r) { l.requestMaskedQuotes("1600000", 0x4010, r); },
                           [](const Bytes& p) {
                               QuoteRows rows;
                               getCombHQMaskAns(rows.rows, p);
                               return rows;
                           })},
        {"stock page load", "comb_4617_ex", "comb_13",
         expect<CombDataResult>(
             [](Link& l, Reply<CombDataResult> r) {
                 // Setting wParam calls for a payload of its own, comb_4617_ex, where the refresh
                 // below leaves it at the default and expects comb_4617. The reply is the one
                 // recorded for the flags asked: comb_13 for 13 here, comb_9 for 9 there.
                 CombDataRequest request = combRequest(1, 13, 4, 0);
                 request.wParam = 1;
                 l.requestStockPage("600000", request, r);
             },
             [](const Bytes& p) { return getCombDataAns(1, p); })},
        {"stock page refresh", "comb_4617", "comb_9",
         expect<CombDataResult>(
             [](Link& l, Reply<CombDataResult> r) {
                 // This asks for market 0 and a start of 280, where the load above has market 1
                 // and a start of 0, so a fixed value in either field would show up.
                 l.requestStockRefresh("000001", combRequest(0, 9, 0, 280), r);
             },
             [](const Bytes& p) { return getCombDataAns(1, p); })},
        {"past minutes", "hisminute_4613", "hisminute_4613",
         expect<PastMinutes>(
             [](Link& l, Reply<PastMinutes> r) {
                 l.requestPastMinutes("600000", 1, 20261211, someSnapshot(), r);
             },
             [](const Bytes& p) {
                 PastMinutes minutes;
                 // The parser fills head and points separately. The comparison covers both, as
                 // PastMinutes holds them together.
                 getHisMinuteDataAsn(p, &minutes.head, minutes.points, someSnapshot());
                 return minutes;
             })},
        {"ticks", "ticks_4608", "ticks_4608",
         expect<std::vector<TickInfo>>(
             [](Link& l, Reply<std::vector<TickInfo>> r) { l.requestTicks("600000", 1, 0, 50, r); },
             [](const Bytes& p) {
                 std::vector<TickInfo> ticks;
                 getTIckDaraAns(p, ticks);
                 return ticks;
             })},
        {"F10 sections", "f10cfg_4211", "f10cfg_4211",
         expect<std::vector<F10Title_Unit>>(
             [](Link& l, Reply<std::vector<F10Title_Unit>> r) { l.requestF10Sections("600000", 1, r); },
             [](const Bytes& p) {
                 std::vector<F10Title_Unit> sections;
                 getF10CFGAsn_ALL(p, sections);
                 return sections;
             })},
        {"F10 text", "f10txt_4212", "f10txt_4212",
         expect<std::string>(
             [](Link& l, Reply<std::string> r) {
                 // The section stands for one taken from an earlier section list: its path, offset
                 // and length tell which text to fetch. Offset and length differ, so swapping them
                 // would not go unnoticed.
                 F10Title_Unit section;
                 section.sTitle = "ignored";
                 section.sFilePath = "f10/1600000.txt/padding";
                 section.nOffset = 1234;
                 section.nLength = 5678;
                 l.requestF10Text("600000", 1, section, r);
             },
             [](const Bytes& p) { return getF10TxtAsnEx(p); })},
        {"information titles of a stock", "infotitle_4630", "infotitle_4630",
         expect<InfoTitleResult>(
             [](Link& l, Reply<InfoTitleResult> r) {
                 // Only the stock is set; the remaining fields go out with the defaults of
                 // InfoTitleQuery, and the packed payload holds the link to those defaults.
                 InfoTitleQuery query;
                 query.gpcode = "600000";
                 query.setcode = 1;
                 l.requestInfoTitles(query, r);
             },
             [](const Bytes& p) { return getInfoTitleDataAns(1, p); })},
        {"information titles of an industry", "infotitle_4630_long", "infotitle_empty",
         expect<InfoTitleResult>(
             [](Link& l, Reply<InfoTitleResult> r) {
                 // The industry form leaves the code empty and the market 0 and gives two names
                 // instead. Its reply is the empty fixture, which must still count as a good
                 // answer and not as a failure.
                 l.requestInfoTitles({3, 5, 20, "", 0, "银行", "电子元器件"}, r);
             },
             [](const Bytes& p) { return getInfoTitleDataAns(1, p); })},
        {"information text", "infotext_4631", "infotext_4631",
         expect<InfoTextResult>(
             [](Link& l, Reply<InfoTextResult> r) { l.requestInfoText(3, 0, 1, "info/600000/0.txt", r); },
             [](const Bytes& p) { return getInfoTextDataAns(1, p); })},
        {"pinyin search", "pyxg_4616", "pyxg_4616",
         expect<PyxgResult>([](Link& l, Reply<PyxgResult> r) { l.requestPinyinSearch("PFY", r); },
                            [](const Bytes& p) {
                                // The result is filled through a reference, so a fresh one is made
                                // for every parse.
                                PyxgResult result;
                                getPYXGAns(1, p, result);
                                return result;
                            })},
    };
}

// Runs every case twice over: run checks the records that come back, and the rest of the loop
// checks the bytes that went out.
TEST(QuotePageCalls, FieldsGoOutAsThePackedPayloadAndTheReplyComesBackAsRecords) {
    const auto& payloads = quote_test::expectedRequests();
    for (const CallCase& c : callCases()) {
        SCOPED_TRACE(c.name);
        // A new world for each case starts the request numbers again, which is why the expected
        // header below can use request 1 throughout.
        LinkWorld world;
        c.run(world, c.reply);
        // Stops before front() is called on an empty list of writes, as happens when the call sent
        // nothing.
        ASSERT_FALSE(world.transport.base.log.writes.empty());
        const auto payload = payloads.find(c.payload);
        // A payload name that requests.txt lacks ends the test here, before the end iterator is
        // dereferenced.
        ASSERT_NE(payload, payloads.end());
        // The first write is the request: the packed payload behind the page's header.
        EXPECT_EQ(quote_test::hex(world.transport.base.log.writes.front()),
                  quote_test::hex(*buildQuoteRequest(payload->second, world.link.windowIndex(), 1)));
    }
}

TEST(QuotePageCalls, IndexQuotesAskForTheStatusBarsEightIndices) {
    LinkWorld world;
    QuoteAnswer<QuoteRows> got;
    world.link.requestIndexQuotes([&](QuoteAnswer<QuoteRows> answer) { got = std::move(answer); });
    world.connect();
    ASSERT_EQ(world.transport.base.log.writes.size(), 1u);
    // 4603 with the count 8 and the eight 7-character entries.
    const Bytes payload = getCombHQReq(QuotePageLink::kIndexCodeList, 8);
    EXPECT_EQ(world.transport.base.log.writes[0], *buildQuoteRequest(payload, world.link.windowIndex(), 1));
    // Each entry is 7 characters, so the eighth starts at 7 * 7 = 49. Checking the first and the
    // last entry with the total length catches a list that was shortened or shifted.
    EXPECT_EQ(QuotePageLink::kIndexCodeList.size(), 8u * 7u);
    EXPECT_EQ(QuotePageLink::kIndexCodeList.substr(0, 7), "1999999");
    EXPECT_EQ(QuotePageLink::kIndexCodeList.substr(49), "0399006");
    // The reply recorded for a code list serves here too, because both calls use command 4603.
    world.answerWith("list_4603");
    EXPECT_TRUE(got.ok());
    EXPECT_FALSE(got.records.rows.empty());
}

TEST(QuotePageCalls, RepliesThatDoNotFitTheCallAreUnreadableWithNoRecords) {
    struct Case {
        std::string name;
        std::string reply;
    };
    // A stock page whose sections do not fill the body, and a reply of another command.
    const Case cases[] = {{"sections cut short", "comb_cut"}, {"another command", "list_4603"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkWorld world;
        // Answers are counted because a second call of the callback would otherwise just overwrite
        // got and go unseen.
        int answers = 0;
        QuoteAnswer<CombDataResult> got;
        world.link.requestStockPage("600000", combRequest(1, 13, 4, 0), [&](QuoteAnswer<CombDataResult> a) {
            ++answers;
            got = std::move(a);
        });
        world.connect();
        world.answerWith(c.reply);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(got.failure, QuoteFailure::Unreadable);
        // Sections read before the cut must not leak out: the page sees a default result, not a
        // half-filled one.
        EXPECT_TRUE(got.records == CombDataResult{});
    }
}

// The load of the page on show keeps the connection's waiting place from what is asked beside it (the
// status bar's indices, the titles that mark the chart, the page's refresh) and from whatever a page
// off the screen asks: each of those is answered Replaced at once. Another load of a page on show
// takes the place.
TEST(QuotePageCalls, ThePageOnShowKeepsTheWaitingPlaceFromWhatIsAskedBesideIt) {
    using Done = std::function<void(QuoteFailure)>;
    // The call is made on a second link. Done receives just the failure, so calls with different
    // record types share one signature. With givesWay true the new request is answered Replaced
    // and the waiting load stays; with false it is the other way round.
    struct Case {
        const char* name;
        bool offScreen;
        std::function<void(QuotePageLink&, Done)> call;
        bool givesWay;
    };
    const Case cases[] = {
        {"the status bar's indices", false,
         [](QuotePageLink& l, Done done) {
             l.requestIndexQuotes([done](QuoteAnswer<QuoteRows> a) { done(a.failure); });
         },
         true},
        {"the titles that mark the chart", false,
         [](QuotePageLink& l, Done done) {
             // Titles can also be what a page is there to show, so their rank is an argument. Side
             // is what makes this one give way.
             l.requestInfoTitles(
                 InfoTitleQuery{3, 0, 1, "600000", 1, "", ""},
                 [done](QuoteAnswer<InfoTitleResult> a) { done(a.failure); }, QuoteRequestRank::Side);
         },
         true},
        {"a refresh", false,
         [](QuotePageLink& l, Done done) {
             l.requestStockRefresh("600000", combRequest(1, 13, 4, 0),
                                   [done](QuoteAnswer<CombDataResult> a) { done(a.failure); });
         },
         true},
        {"a load of a page off the screen", true,
         [](QuotePageLink& l, Done done) {
             // The same call as the load that is waiting, so the only thing that makes it give way
             // is that its page is off the screen.
             l.requestStockPage("600001", combRequest(1, 13, 4, 0),
                                [done](QuoteAnswer<CombDataResult> a) { done(a.failure); });
         },
         true},
        {"a list of a page on show", false,
         [](QuotePageLink& l, Done done) {
             l.requestQuotePage(GridInfo{}, [done](QuoteAnswer<QuoteRows> a) { done(a.failure); });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkWorld world;
        // Both links use one connection and so compete for its one waiting place. The first link
        // never calls setOnShow and counts as on show.
        QuotePageLink other(world.comm);
        other.setOnShow([&c] { return !c.offScreen; });
        std::vector<QuoteFailure> load, beside;
        // Something is in flight; the page on show's load waits behind it.
        world.link.requestIndexQuotes([](QuoteAnswer<QuoteRows>) {});
        world.connect();
        world.link.requestStockPage("600000", combRequest(1, 13, 4, 0),
                                    [&](QuoteAnswer<CombDataResult> a) { load.push_back(a.failure); });
        c.call(other, [&](QuoteFailure failure) { beside.push_back(failure); });
        // No reply is read in this test, so whatever is in the two lists was answered during the
        // calls. One list holds a single Replaced and the other stays empty, as the survivor is
        // still waiting.
        const std::vector<QuoteFailure> replaced{QuoteFailure::Replaced};
        EXPECT_EQ(load, c.givesWay ? std::vector<QuoteFailure>{} : replaced);
        EXPECT_EQ(beside, c.givesWay ? replaced : std::vector<QuoteFailure>{});
        // The last entry of the queue is the waiting request, which must belong to the survivor.
        EXPECT_EQ(world.comm.queuedRequestIndexes().back(),
                  c.givesWay ? world.link.lastRequestIndex() : other.lastRequestIndex());
    }
}

// A page's load in flight, with no answer come, gives way after its moment to the customer's request
// for another stock or page, the page it was for being left; not to what the page still on show asks
// next of the same stock.
TEST(QuotePageCalls, ALoadOfAPageLeftGivesWayToTheNewPagesRequest) {
    using Done = std::function<void(QuoteFailure)>;
    // The load in flight belongs to market 1, code 600000. givesWay says whether the call, made on
    // a second link, ends that load.
    struct Case {
        const char* name;
        std::function<void(QuotePageLink&, Done)> call;
        bool givesWay;
    };
    const Case cases[] = {
        {"the next stock's load",
         [](QuotePageLink& l, Done done) {
             l.requestStockPage("600004", combRequest(1, 13, 4, 0),
                                [done](QuoteAnswer<CombDataResult> a) { done(a.failure); });
         },
         true},
        {"the same code in the other market",
         [](QuotePageLink& l, Done done) {
             // A stock is known by code and market together: 600000 in market 0 is another stock
             // than 600000 in market 1.
             l.requestStockPage("600000", combRequest(0, 13, 4, 0),
                                [done](QuoteAnswer<CombDataResult> a) { done(a.failure); });
         },
         true},
        {"a page of a list",
         [](QuotePageLink& l, Done done) {
             l.requestQuotePage(GridInfo{}, [done](QuoteAnswer<QuoteRows> a) { done(a.failure); });
         },
         true},
        {"the stock's older bars",
         [](QuotePageLink& l, Done done) {
             // A start of 280 asks for the bars behind the 280 of the first load. It is still the
             // same stock, so the load in flight keeps its turn.
             CombDataRequest older = combRequest(1, 4, 4, 0);
             older.startxh = 280;
             l.requestStockPage("600000", older, [done](QuoteAnswer<CombDataResult> a) { done(a.failure); });
         },
         false},
        {"the stock's ticks",
         [](QuotePageLink& l, Done done) {
             // Ticks for the same code and market belong to the page still on show, though they
             // travel as another kind of request.
             l.requestTicks("600000", 1, 0, 50,
                            [done](QuoteAnswer<std::vector<TickInfo>> a) { done(a.failure); });
         },
         false},
        {"the stock's company sections",
         [](QuotePageLink& l, Done done) {
             l.requestF10Sections("600000", 1,
                                  [done](QuoteAnswer<std::vector<F10Title_Unit>> a) { done(a.failure); });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkWorld world;
        QuotePageLink next(world.comm);
        std::vector<QuoteFailure> load, asked;
        // Asked before the connection is made, so this load is the one in flight after connect(),
        // and the call on the other link waits behind it.
        world.link.requestStockPage("600000", combRequest(1, 13, 4, 0),
                                    [&](QuoteAnswer<CombDataResult> a) { load.push_back(a.failure); });
        world.connect();
        c.call(next, [&](QuoteFailure failure) { asked.push_back(failure); });
        // The clock moves by exactly the yield time, so the load must give way when that time is
        // reached, not just after it. The cases that keep the load also show that this is shorter
        // than the ordinary time-out, which would have answered it.
        world.transport.base.clock += EComm::kSideYieldSeconds;
        // The watchdog acts only when it is ticked, and what it sets off is carried out by
        // runPending, so the three steps have to stay in this order.
        world.comm.watchdogTick();
        world.transport.base.runPending();
        const std::vector<QuoteFailure> gaveWay{QuoteFailure::Replaced};
        EXPECT_EQ(load, c.givesWay ? gaveWay : std::vector<QuoteFailure>{});
        // The new request has not been answered in either outcome. It is still queued, and an
        // answer here would mean it was dropped along with the old load.
        EXPECT_TRUE(asked.empty());
        // Given up: the load of the page left is out of the queue, the new one waits for a new line.
        const std::vector<std::int16_t> queued{world.link.lastRequestIndex(), next.lastRequestIndex()};
        // The queue lists the load first and the new request second. Skipping the first entry
        // gives the expected queue when the load was given up.
        EXPECT_EQ(world.comm.queuedRequestIndexes(),
                  c.givesWay ? std::vector<std::int16_t>(queued.begin() + 1, queued.end()) : queued);
    }
}

TEST(QuotePageCalls, ARequestTooLongToFrameIsRefusedBeforeTheCallReturns) {
    LinkWorld world;
    std::vector<QuoteFailure> got;
    // 10000 entries of 7 characters are 70000 bytes, more than the 65535 a request header can
    // state. Nothing is connected or run before the check, so the answer must have come inside the
    // call.
    world.link.requestQuotes(std::string(7 * 10000, '1'),
                             [&](QuoteAnswer<QuoteRows> answer) { got.push_back(answer.failure); });
    EXPECT_EQ(got, std::vector<QuoteFailure>{QuoteFailure::Refused});
    EXPECT_TRUE(world.transport.base.log.writes.empty());
    // A refused call must not stay registered, or the page would wait for a reply that cannot
    // come.
    EXPECT_EQ(world.link.waiting(), 0u);
}

}  // namespace
