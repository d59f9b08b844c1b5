// The real trade connection against the simulated broker's trade listener on loopback.

#include "tools/simbroker/TradeListener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <set>

#include <nlohmann/json.hpp>

#include "net/PlatformNetTransport.h"
#include "tests/support/RunMainLoop.h"
#include "tests/tools/simbroker/LoopbackSupport.h"
#include "tests/trade/FakeTransport.h"
#include "tools/simbroker/RequestLog.h"
#include "trade/ETradeComm.h"
#include "trade/TradeBodyCodec.h"
#include "trade/TradeReplyAssembler.h"

// Runs an ETradeComm against a TradeListener in the same process and checks what the client
// reports when replies are good, damaged, late or missing. The BrokerLink fixture starts the
// listener, hands its port to the client through the hub and connects. Tests then inject a fault,
// send requests and run the main loop until the recording views, the reconnector or the listener's
// request list show the result. Some tests bypass the client with a plain socket to look at reply
// bytes, and the last ones check the log line, the fault parser and the broker program itself.
// Both ends must use one pass phrase, and time moves by hand through the transport's clock.
extern char** environ;

namespace {

using simbroker::ReplyEncoding;
using simbroker::TradeFault;

// Given both to the process key and to the listener's options, so the two ends can read each
// other's encrypted bodies.
constexpr const char* kPhrase = "loopback phrase";

// Leaves tradeRequest's session argument at its default; the test of unknown sessions calls
// tradeRequest directly to set it.
std::vector<std::uint8_t> request(std::int32_t window, std::int16_t req, const std::string& text) {
    return tradeRequest(window, req, text);
}

// Holds one client, one listener and two views for a test. A derived fixture that wants faults
// from the start fills `faults` in its constructor, because gtest constructs the fixture before it
// calls SetUp, where the list is copied into the options.
class BrokerLink : public ::testing::Test {
protected:
    void SetUp() override {
        des3_set_key_from_phrase(kPhrase);
        simbroker::TradeListener::Options options;
        options.passPhrase = kPhrase;
        options.faults = faults;
        std::string error;
        ASSERT_TRUE(listener.start(options, error)) << error;
        // The port is read after start has succeeded, since the options above name none.
        hub.site = {"127.0.0.1", listener.port()};
        // The delegates are in place before connect, which needs the hub's site to know where to
        // go.
        comm.mygetDataDelegate = &hub;
        comm.myDelegate = &hub;
        comm.myreconDelegate = &recon;
        // The number returned for a view goes into its requests, and the reply comes back to the
        // view by that number.
        winA = comm.areceiver.SetWinobjs(&viewA);
        winB = comm.areceiver.SetWinobjs(&viewB);
        // A return of 1 means that the attempt has begun. The connection is usable once the main
        // loop has run and m_bconokflag is set, so the two checks are not interchangeable.
        ASSERT_EQ(comm.connect(false, false), 1);
        ASSERT_TRUE(runMainLoopUntil([&] { return comm.m_bconokflag; }, 10));
        // No login is exchanged in this fixture, so the logged-in state is set by hand.
        comm.tradeLoginFlag = true;
    }

    // The window and request index go both into the body and beside it as arguments, and the two
    // must agree. The window is narrowed to 16 bits for the argument. The default text names
    // function 5, which none of the fault lists in these tests mention.
    void send(std::int32_t window, std::int16_t req, const std::string& text = "FUNCTYPE=0&FuncID=5&") {
        comm.AsyncSendData(request(window, req, text), static_cast<std::int16_t>(window), req);
    }

    // `count` is the total since the view was last cleared, not the number still to come: after
    // one answer, waiting for the next takes 2. A surplus answer also satisfies it, so a test that
    // forbids extras must check the size itself. False means that the time limit passed.
    bool waitFor(const RecordingView& view, std::size_t count) {
        return runMainLoopUntil([&] { return view.got.size() >= count; }, 10);
    }

    // The listener's faults, set before SetUp.
    simbroker::TradeFaultList faults;
    simbroker::TradeListener listener;
    // Its clock moves when a test adds to it, so a timeout can be reached without waiting for real
    // time.
    ClockedTransport transport;
    FakeHub hub;
    // Counts the attempts asked for without connecting again. A test that goes on after losing the
    // link must clear breloginflag and call connect itself.
    FakeReconnector recon;
    // Built from `transport`, so it must stay declared below it: members are constructed in the
    // order of their declaration.
    ETradeComm comm{transport, false};
    // Two views let a test tell whether an answer reached the window that asked or another one.
    RecordingView viewA;
    RecordingView viewB;
    std::int32_t winA = 0;
    std::int32_t winB = 0;
};

// One request on a plain socket and the reply it gets, framed by the client's own assembler; an empty
// payload when none comes.
TradeReplyFrame exchangeOnPlainSocket(std::uint16_t port, const std::vector<std::uint8_t>& body) {
    TradeReplyFrame got;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bounds each recv to 10 seconds, so a listener that sends nothing ends the loop below instead
    // of hanging the test.
    const timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        // Content-Length counts the body alone, without this head.
        const std::string head =
            "POST /trade.dll HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        std::vector<std::uint8_t> out(head.begin(), head.end());
        out.insert(out.end(), body.begin(), body.end());
        ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        TradeReplyAssembler assembler;
        std::vector<TradeReplyFrame> frames;
        std::uint8_t buffer[4096];
        // Reads until the first whole reply. A reply may come in several pieces, which the
        // assembler keeps between calls. The loop also ends when the peer closes, when recv times
        // out or fails, or when the assembler rejects the bytes.
        while (frames.empty()) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // The test of n comes first, so a negative result is not turned into a huge size for
            // the span.
            if (n <= 0 || !assembler.append(std::span(buffer, static_cast<std::size_t>(n)), frames)) {
                break;
            }
        }
        if (!frames.empty()) {
            got = frames.front();
        }
    }
    ::close(fd);
    return got;
}

// Python's zlib over each stream, in one run: "inflates" when it gives exactly its raw length,
// "refused" when zlib raises its error. Empty without python3.
std::vector<std::string> pythonInflate(const std::vector<std::pair<std::int32_t, std::string>>& rawAndHex) {
    // wbits 47: a zlib or a gzip wrapper, as the client accepts both.
    std::string command =
        "python3 -c 'import sys, zlib\n"
        "for arg in sys.argv[1:]:\n"
        "    raw, data = arg.split(\":\")\n"
        "    try: print(\"inflates\" if len(zlib.decompress(bytes.fromhex(data), 47)) == int(raw) else "
        "\"size\")\n"
        "    except zlib.error: print(\"refused\")' 2>/dev/null";
    // Each stream becomes one argument such as 120:789c, raw length then hex. These characters
    // mean nothing special to the shell, so no quoting is needed, and the order of the arguments
    // is the order of the verdicts.
    for (const auto& [raw, hex] : rawAndHex) {
        command += " " + std::to_string(raw) + ":" + hex;
    }
    std::vector<std::string> verdicts;
    FILE* python = ::popen(command.c_str(), "r");
    // A null pointer means that the shell could not be started. A missing python3 instead shows up
    // as no output, its message being sent to /dev/null, so both cases return an empty list.
    if (python == nullptr) {
        return verdicts;
    }
    // The longest verdict, "inflates", is 8 characters plus a newline, so one fgets call takes a
    // whole line.
    char line[64];
    while (std::fgets(line, sizeof line, python) != nullptr) {
        // Cuts the line before its newline, or keeps it whole if it has none.
        verdicts.emplace_back(line, std::strcspn(line, "\n"));
    }
    ::pclose(python);
    return verdicts;
}

// Two lowercase digits a byte, high half first: 0x1f gives 1 from the shift and 15 from the mask,
// so "1f". Leading zeros stay, which bytes.fromhex needs.
std::string hexOf(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

// Takes the reply apart step by step (flags, request index, decryption, cut to length) so that the
// damage is shown to lie in the compressed stream alone. The undamaged first case proves that the
// same steps accept a good stream.
TEST_F(BrokerLink, CorruptCompressionIsAWellFramedReplyThatZlibRefuses) {
    struct Case {
        const char* name;
        ReplyEncoding encoding;
        TradeFault fault;
        bool encrypted;
    };
    // The last two encodings do not compress by themselves, yet their replies are expected to say
    // compressed, as the fault needs a stream to damage.
    const Case cases[] = {
        {"clean zlib, for contrast", ReplyEncoding::Zlib, TradeFault::None, false},
        {"zlib", ReplyEncoding::Zlib, TradeFault::BadZlib, false},
        {"gzip", ReplyEncoding::Gzip, TradeFault::BadZlib, false},
        {"encrypted zlib", ReplyEncoding::DesZlib, TradeFault::BadZlib, true},
        {"plain goes out compressed", ReplyEncoding::Plain, TradeFault::BadZlib, false},
        {"encrypted goes out compressed", ReplyEncoding::Des, TradeFault::BadZlib, true},
    };
    std::vector<std::pair<std::int32_t, std::string>> forPython;
    std::vector<std::string> expected;
    // Raised before each use, so the six cases ask with 11 to 16 and a reply to another case would
    // be noticed.
    std::int16_t reqIndex = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool damaged = c.fault == TradeFault::BadZlib;
        listener.setEncoding(c.encoding);
        listener.injectFault(c.fault);
        const auto frame = exchangeOnPlainSocket(listener.port(), request(winA, ++reqIndex, "FUNCTYPE=0&"));
        // The first 20 bytes are the payload's head, so a longer payload has a body to examine.
        ASSERT_GT(frame.payload.size(), 20u);
        EXPECT_EQ(frame.payload[2], 1) << "says compressed";
        EXPECT_EQ(frame.payload[3], c.encrypted ? 1 : 0);
        // The index is stored low byte first: request 11 arrives as 11 and 0, and 11 | 0 << 8 is
        // 11. The shift binds tighter than the OR.
        EXPECT_EQ(frame.payload[5] | frame.payload[6] << 8, reqIndex) << "answers its request";
        ASSERT_GT(frame.rawLength, 0);
        std::vector<std::uint8_t> stream(frame.payload.begin() + 20, frame.payload.end());
        if (c.encrypted) {
            // An encrypted body is expected to fill whole 24-byte units; it is then decrypted in
            // place with the key set in SetUp.
            ASSERT_EQ(stream.size() % 24, 0u);
            des3_decrypt_buffer(stream.data(), stream.size());
        }
        ASSERT_GT(frame.compressLength, 0);
        ASSERT_LE(static_cast<std::size_t>(frame.compressLength), stream.size());
        // Drops the padding that encryption added. A compressed length of 50 would travel as 72
        // bytes, of which the last 22 are not part of the stream.
        stream.resize(static_cast<std::size_t>(frame.compressLength));

        // zlib's own inflate gets past the header and stops at the first block with a data error.
        z_stream inflater{};
        // Adding 32 to the window bits makes zlib detect a zlib or gzip header by itself, so one
        // call serves both encodings. The zeroed z_stream matters: null allocator fields select
        // zlib's own.
        ASSERT_EQ(inflateInit2(&inflater, 15 + 32), Z_OK);
        // The 64 spare bytes let a stream that inflates to more than its stated length show up in
        // total_out.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(frame.rawLength) + 64);
        inflater.next_in = stream.data();
        inflater.avail_in = static_cast<uInt>(stream.size());
        inflater.next_out = out.data();
        inflater.avail_out = static_cast<uInt>(out.size());
        // The whole input and enough room are given at once, so a good stream finishes in this
        // single call with Z_STREAM_END.
        const int rc = inflate(&inflater, Z_FINISH);
        EXPECT_EQ(rc, damaged ? Z_DATA_ERROR : Z_STREAM_END);
        // Zero bytes out shows that the error came before any data was produced, so no partial
        // text could be taken for a reply.
        EXPECT_EQ(inflater.total_out, damaged ? 0u : static_cast<uLong>(frame.rawLength));
        inflateEnd(&inflater);

        forPython.emplace_back(frame.rawLength, hexOf(stream));
        expected.push_back(damaged ? "refused" : "inflates");
    }
    const auto verdicts = pythonInflate(forPython);
    // The checks inside the loop have already run by now, so skipping drops just the second
    // opinion.
    if (verdicts.empty()) {
        GTEST_SKIP() << "python3 not available for the independent check";
    }
    EXPECT_EQ(verdicts, expected);
}

// The real client: one unreadable-reply failure for the request, then the connection goes on.
class CorruptCompression : public BrokerLink, public ::testing::WithParamInterface<ReplyEncoding> {};

// Sends a second request after the damaged reply. Its success, with one accepted connection and no
// reconnect attempt, shows that the link was kept and not quietly replaced.
TEST_P(CorruptCompression, FailsOnlyItsRequestAndTheConnectionGoesOn) {
    listener.setEncoding(GetParam());
    listener.injectFault(TradeFault::BadZlib);
    send(winA, 5);
    ASSERT_TRUE(waitFor(viewA, 1));
    send(winA, 6);
    ASSERT_TRUE(waitFor(viewA, 2));
    // waitFor returns as soon as two answers are there; this extra run gives a wrongly repeated
    // one time to arrive before the count is checked.
    runMainLoopFor(0.1);
    ASSERT_EQ(viewA.got.size(), 2u) << "one answer each";
    EXPECT_EQ(viewA.got[0].reqIndex, 5);
    EXPECT_FALSE(viewA.got[0].success);
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "S-104");
    EXPECT_EQ(viewA.got[0].text, "应答包处理失败");
    EXPECT_EQ(viewA.got[1].reqIndex, 6);
    EXPECT_TRUE(viewA.got[1].success);
    EXPECT_TRUE(comm.m_bconokflag);
    EXPECT_EQ(recon.attempts, 0);
    EXPECT_EQ(listener.connectionsAccepted(), 1u);
    EXPECT_FALSE(comm.isRequestInFlight());
}

// Covers damaged replies with and without encryption, including two encodings that are compressed
// solely because of the fault.
INSTANTIATE_TEST_SUITE_P(Trade, CorruptCompression,
                         ::testing::Values(ReplyEncoding::Plain, ReplyEncoding::Des, ReplyEncoding::DesGzip));

// Runs the same round trip under each reply encoding listed below.
class Encodings : public BrokerLink, public ::testing::WithParamInterface<ReplyEncoding> {};

TEST_P(Encodings, RequestFieldsAndReplyTableRoundTrip) {
    listener.setEncoding(GetParam());
    // Echoes each request field as one table row, so the number of rows the client reports must
    // equal the number of fields sent.
    listener.setResponder([](const simbroker::TradeRequestRecord& r) {
        std::string text = "0|2|\r\nF120|账号|0|F149|说明|0|F0|x|0|\r\n";
        for (const auto& [key, value] : r.fields)
            text += key + "|" + value + "|\r\n";
        return text;
    });
    // F125 appears twice on purpose: the listener keeps fields as an ordered list of pairs, and
    // both values must survive in order, as must the Chinese text.
    send(winA, 5, "FUNCTYPE=0&BranchID=8&F125=0&F125=1&F149=中文说明&");
    ASSERT_TRUE(waitFor(viewA, 1));
    const auto requests = listener.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/trade.dll");
    EXPECT_EQ(requests[0].window, winA);
    EXPECT_EQ(requests[0].reqIndex, 5);
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"FUNCTYPE", "0"}, {"BranchID", "8"}, {"F125", "0"}, {"F125", "1"}, {"F149", "中文说明"}};
    EXPECT_EQ(requests[0].fields, fields);
    ASSERT_TRUE(viewA.got[0].success);
    EXPECT_EQ(viewA.got[0].rows, 5);
}

INSTANTIATE_TEST_SUITE_P(Trade, Encodings,
                         ::testing::Values(ReplyEncoding::Plain, ReplyEncoding::Des, ReplyEncoding::Zlib,
                                           ReplyEncoding::Gzip, ReplyEncoding::DesZlib,
                                           ReplyEncoding::DesGzip));

// Window 0 and request 0 belong to no view: the session id in the answer goes to the hub, and the
// view must stay empty.
TEST_F(BrokerLink, HeartbeatSessionIdReachesTheHub) {
    send(0, 0);
    ASSERT_TRUE(runMainLoopUntil([&] { return !hub.sessionIds.empty(); }, 10));
    // The first session the listener issues is its base value plus 1. The next test relies on the
    // same numbering.
    EXPECT_EQ(hub.sessionIds[0], 0x5100000000ULL + 1);
    EXPECT_TRUE(viewA.got.empty());
}

// A session the broker never issued is refused with 423, as a real server does; none yet (0) and the
// one it told this client are served.
TEST_F(BrokerLink, AnUnknownSessionIsRefusedWith423) {
    // With plain replies the text can be read straight after the 20-byte head, without decrypting
    // or inflating.
    listener.setEncoding(ReplyEncoding::Plain);
    // Each row is sent on a new socket, so an issued session is accepted whichever connection
    // presents it. The third row is just one above the issued number, a near miss that must still
    // be refused.
    const struct {
        std::uint64_t session;
        bool refused;
    } cases[] = {{0, false}, {0x5100000000ULL + 1, false}, {0x5100000000ULL + 2, true}, {0x1234, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        const auto frame =
            exchangeOnPlainSocket(listener.port(), tradeRequest(winA, 5, "FUNCTYPE=0&FuncID=0&", c.session));
        ASSERT_GT(frame.payload.size(), 20u);
        const std::string text(frame.payload.begin() + 20, frame.payload.end());
        EXPECT_EQ(text.starts_with("F|423|"), c.refused) << text;
    }
}

TEST_F(BrokerLink, SplitReplyIsDeliveredOnce) {
    listener.injectFault(TradeFault::Split);
    send(winA, 5);
    send(winA, 6);
    ASSERT_TRUE(waitFor(viewA, 2));
    EXPECT_TRUE(viewA.got[0].success);
    // If the reply that came in pieces were delivered twice, this second entry would carry index 5
    // instead of 6.
    EXPECT_EQ(viewA.got[1].reqIndex, 6);
}

TEST_F(BrokerLink, SessionInvalidStartsAReconnect) {
    listener.injectFault(TradeFault::SessionInvalid);
    send(winA, 5);
    ASSERT_TRUE(waitFor(viewA, 1));
    // The request is answered with the refusal itself, and the reconnect is awaited separately,
    // since it may follow later in the main loop.
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "F423");
    EXPECT_TRUE(runMainLoopUntil([&] { return recon.attempts == 1; }, 10));
}

TEST_F(BrokerLink, GarbageFailsTheRequestAndResetsTheLink) {
    listener.injectFault(TradeFault::Garbage);
    send(winA, 5);
    ASSERT_TRUE(waitFor(viewA, 1));
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "S-104");
    EXPECT_TRUE(runMainLoopUntil([&] { return recon.attempts == 1; }, 10));
    EXPECT_FALSE(comm.m_bconokflag);
}

// Answers that cannot be read reach the request in flight once, as unreadable. One whose framing is
// lost (no reply at all, a length past every limit) leaves the stream out of step, so the link is
// closed and brought back; a well-framed reply with a body of random bytes keeps the link.
TEST_F(BrokerLink, AnswersThatCannotBeReadFailTheirRequestOnce) {
    const struct {
        const char* name;
        TradeFault fault;
        bool linkKept;
    } rows[] = {
        {"bytes that are no reply", TradeFault::Garbage, false},
        {"a Content-Length of 99999999999999", TradeFault::HugeLength, false},
        {"a framed reply of random bytes", TradeFault::RandomBody, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A row that lost the link leaves the client disconnected, so the next one connects again
        // before injecting its fault. The first row uses the connection from SetUp.
        if (!comm.m_bconokflag) {
            comm.breloginflag = false;  // the reconnection the last row started is not run here
            ASSERT_EQ(comm.connect(false, false), 1);
            ASSERT_TRUE(runMainLoopUntil([&] { return comm.m_bconokflag; }, 10));
        }
        viewA.got.clear();
        viewB.got.clear();
        // The reconnector's count runs on through the rows, so each row compares with the value at
        // its start.
        const int attempts = recon.attempts;
        listener.injectFault(row.fault);
        send(winA, 5);
        ASSERT_TRUE(waitFor(viewA, 1));
        EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "S-104");
        if (row.linkKept) {
            // The next request is answered on the same link.
            send(winB, 6);
            ASSERT_TRUE(waitFor(viewB, 1));
            EXPECT_TRUE(viewB.got[0].success);
            EXPECT_EQ(recon.attempts, attempts);
        } else {
            EXPECT_TRUE(runMainLoopUntil([&] { return recon.attempts == attempts + 1; }, 10));
            EXPECT_FALSE(comm.m_bconokflag);
        }
        // Checked last, after the main loop has run further, so a second failure caused by the
        // closing link would be counted here.
        EXPECT_EQ(viewA.got.size(), 1u);
    }
}

// A closed link and a timeout both give T-100; the tip flag tells them apart, false here and true
// when the request timed out.
TEST_F(BrokerLink, ClosedConnectionFailsTheRequestInFlight) {
    listener.injectFault(TradeFault::Close);
    send(winA, 5);
    ASSERT_TRUE(waitFor(viewA, 1));
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "T-100");
    EXPECT_FALSE(viewA.got[0].tip);
    EXPECT_EQ(recon.attempts, 1);
}

TEST_F(BrokerLink, UnansweredRequestTimesOut) {
    comm.njobtimeout = 25;
    listener.injectFault(TradeFault::NoReply);
    send(winA, 5);
    // The clock may move only once the listener has the request; otherwise the timeout might be
    // tested on a request that had not gone out.
    ASSERT_TRUE(runMainLoopUntil([&] { return listener.requests().size() == 1; }, 10));
    // One more than the limit of 25, so the tick called by hand below finds the request overdue.
    transport.clock += 26;
    comm.watchdogTick();
    ASSERT_TRUE(waitFor(viewA, 1));
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "T-100");
    EXPECT_TRUE(viewA.got[0].tip);
}

class FaultsByFunction : public BrokerLink {
protected:
    // Filled in the constructor because SetUp hands the list to the listener when it starts.
    FaultsByFunction() {
        faults.closeOn = {"900"};
        faults.noReplyOn = {"106"};
    }
};

// Every request of a function named meets its fault, whatever comes between; other functions are
// answered.
TEST_F(FaultsByFunction, EveryRequestOfTheFunctionMeetsItsFault) {
    comm.njobtimeout = 25;
    // The second round shows that a fault tied to a function is not used up by its first request,
    // unlike an injected one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        viewA.got.clear();
        send(winA, 5);
        ASSERT_TRUE(waitFor(viewA, 1));
        EXPECT_TRUE(viewA.got[0].success);
        send(winA, 13, "FUNCTYPE=0&FuncID=106&");
        // The listener's list is not cleared between rounds and each round sends four requests,
        // this being the second: the count is 2 in round 0 and 6 in round 1.
        ASSERT_TRUE(runMainLoopUntil([&] { return listener.requests().size() == 4u * round + 2; }, 10));
        EXPECT_TRUE(comm.isRequestInFlight());
        transport.clock += 26;
        comm.watchdogTick();
        ASSERT_TRUE(waitFor(viewA, 2));
        EXPECT_EQ(viewA.got[1].sign + viewA.got[1].number, "T-100");
        EXPECT_TRUE(viewA.got[1].tip);
        send(winA, 14, "FUNCTYPE=0&FuncID=900&");
        ASSERT_TRUE(waitFor(viewA, 3));
        EXPECT_EQ(viewA.got[2].sign + viewA.got[2].number, "T-100");
        EXPECT_FALSE(viewA.got[2].tip);
        // Each round adds one attempt, from the closed connection; the timeout before it adds
        // none.
        EXPECT_EQ(recon.attempts, round + 1);
        // Connected again, as a relogin would.
        comm.breloginflag = false;
        ASSERT_EQ(comm.connect(false, false), 1);
        ASSERT_TRUE(runMainLoopUntil([&] { return comm.m_bconokflag; }, 10));
        send(winA, 6);
        ASSERT_TRUE(waitFor(viewA, 4));
        EXPECT_TRUE(viewA.got[3].success);
    }
}

class FirstRequestOfAFunction : public BrokerLink {
protected:
    // Unlike closeOn, an entry here is spent by the first request that matches it.
    FirstRequestOfAFunction() { faults.closeOnce = {"134"}; }
};

// The first request of the function named closes the connection; the next one is answered.
TEST_F(FirstRequestOfAFunction, ClosesTheConnectionOnceThenIsAnswered) {
    send(winA, 14, "FUNCTYPE=0&FuncID=134&");
    ASSERT_TRUE(waitFor(viewA, 1));
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "T-100");
    // Connected again, as a relogin would.
    comm.breloginflag = false;
    ASSERT_EQ(comm.connect(false, false), 1);
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.m_bconokflag; }, 10));
    // The same function under a new index, so success here can come only from the fault being
    // spent.
    send(winA, 15, "FUNCTYPE=0&FuncID=134&");
    ASSERT_TRUE(waitFor(viewA, 2));
    EXPECT_TRUE(viewA.got[1].success);
}

TEST_F(BrokerLink, LateReplyArrivingWithTheNextIsNotTakenForIt) {
    // The answer to A is held back and comes in one write with the answer to B, after A timed out.
    listener.injectFault(TradeFault::Pair);
    listener.setResponder([](const simbroker::TradeRequestRecord& r) {
        return "0|1|\r\nF140|代码|0|F0|x|0|\r\nreq" + std::to_string(r.reqIndex) + "|\r\n";
    });
    send(winA, 5);
    ASSERT_TRUE(runMainLoopUntil([&] { return listener.requests().size() == 1; }, 10));
    // The time limit is left at the client's own setting here, so this step relies on that being
    // below 26.
    transport.clock += 26;
    comm.watchdogTick();
    ASSERT_TRUE(waitFor(viewA, 1));
    EXPECT_EQ(viewA.got[0].number, "-100");
    send(winB, 6);
    ASSERT_TRUE(waitFor(viewB, 1));
    // The first window hears twice: the timeout, then its late answer reported as -104. The second
    // window's request must not be completed by that late answer.
    ASSERT_TRUE(waitFor(viewA, 2));
    EXPECT_EQ(viewA.got[1].number, "-104");
    EXPECT_FALSE(viewA.got[1].tip);
    EXPECT_TRUE(viewB.got[0].success);
    EXPECT_FALSE(comm.isRequestInFlight());
}

TEST(BrokerOverIpv6, RoundTripOnTheIpv6Loopback) {
    des3_set_key_from_phrase(kPhrase);
    simbroker::TradeListener listener;
    simbroker::TradeListener::Options options;
    options.host = "::1";
    options.passPhrase = kPhrase;
    std::string error;
    // A machine without an IPv6 loopback cannot bind ::1, so failure to start skips the test.
    if (!listener.start(options, error)) {
        GTEST_SKIP() << "no IPv6 loopback here: " << error;
    }
    ClockedTransport transport;
    FakeHub hub;
    hub.site = {"::1", listener.port()};
    ETradeComm comm(transport, false);
    comm.mygetDataDelegate = &hub;
    RecordingView view;
    const auto win = comm.areceiver.SetWinobjs(&view);
    ASSERT_EQ(comm.connect(false, false), 1);
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.m_bconokflag; }, 10));
    comm.AsyncSendData(request(win, 99, "skey=abc&"), static_cast<std::int16_t>(win), 99);
    ASSERT_TRUE(runMainLoopUntil([&] { return !view.got.empty(); }, 10));
    EXPECT_EQ(view.got[0].sign, "F");  // "abc" is no client key: the exchange refuses it
    ASSERT_EQ(listener.requests().size(), 1u);
    // The key exchange goes to its own path, not to /trade.dll like the requests in the encoding
    // test.
    EXPECT_EQ(listener.requests()[0].path, "/Session.dll?CMD=sslshake");
}

TEST(RequestLogTest, OneJsonLinePerRequest) {
    simbroker::TradeRequestRecord r;
    r.path = "/trade.dll";
    r.window = 3;
    r.reqIndex = 1004;
    r.fields = {{"F125", "0"}, {"F125", "1"}, {"F149", "中文"}, {"F134", "secret1"}, {"F1104", "secret2"}};
    const std::string text = simbroker::RequestLog::tradeLine(r);
    const auto line = nlohmann::json::parse(text);
    EXPECT_EQ(line["side"], "trade");
    EXPECT_EQ(line["request"], 1004);
    // All five fields are still listed, so the two password values are hidden without removing
    // their entries. Fields are written as pairs, which keeps the repeated F125 that a JSON object
    // could not hold reliably.
    EXPECT_EQ(line["fields"].size(), 5u);
    EXPECT_EQ(line["fields"][2][1], "中文");
    // Both dummy passwords begin with this word, so one search covers them.
    EXPECT_EQ(text.find("secret"), std::string::npos) << "passwords never reach the log";
}

TEST(FaultList, Parse) {
    simbroker::TradeFaultList parsed;
    std::string error;
    ASSERT_TRUE(
        simbroker::TradeFaultList::parse("split=0.5,delay=200ms,garbage=0.01,badzlib=0.02", parsed, error))
        << error;
    EXPECT_DOUBLE_EQ(parsed.split, 0.5);
    EXPECT_EQ(parsed.delayMs, 200);
    EXPECT_DOUBLE_EQ(parsed.garbage, 0.01);
    EXPECT_DOUBLE_EQ(parsed.badZlib, 0.02);
    ASSERT_TRUE(simbroker::TradeFaultList::parse("hugelength=0.1,randombody=0.2,junktriple=0.3,hugeoffer=1",
                                                 parsed, error))
        << error;
    EXPECT_DOUBLE_EQ(parsed.hugeLength, 0.1);
    EXPECT_DOUBLE_EQ(parsed.randomBody, 0.2);
    EXPECT_DOUBLE_EQ(parsed.junkTriple, 0.3);
    EXPECT_DOUBLE_EQ(parsed.hugeOffer, 1);
    // A repeated closeon adds to its set instead of replacing it, and close, closeon and closeonce
    // must be told apart although they share a beginning.
    ASSERT_TRUE(simbroker::TradeFaultList::parse(
        "closeon=900,noreplyon=106,closeon=134,close=0.2,closeonce=110", parsed, error))
        << error;
    EXPECT_EQ(parsed.closeOn, (std::set<std::string>{"134", "900"}));
    EXPECT_EQ(parsed.closeOnce, (std::set<std::string>{"110"}));
    EXPECT_EQ(parsed.noReplyOn, (std::set<std::string>{"106"}));
    EXPECT_DOUBLE_EQ(parsed.close, 0.2);
    // Covers an unknown name, a probability above 1, a delay not in ms, a value that is no number,
    // empty lists, a name without "=" and a function number with a letter in it.
    for (const char* bad : {"drop=0.1", "split=2", "delay=2s", "close=x", "closeon=", "closeon",
                            "noreplyon=9x", "closeonce="}) {
        EXPECT_FALSE(simbroker::TradeFaultList::parse(bad, parsed, error)) << bad;
    }
}

TEST(SimBrokerProgram, PrintsItsTradeListenerAndStopsOnSigterm) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Port 0 lets the system choose free ports, so the test cannot clash with another program; the
    // chosen trade port is read from the printed line.
    const char* argv[] = {
        SIMBROKER_PROGRAM, "--trade-port", "0", "--quote-port", "0", "--seed", "7", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, SIMBROKER_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the write end, or the read below would wait forever if
    // the program ended without printing a line.
    close(out[1]);
    std::string line;
    char c = 0;
    // Reading one byte at a time stops exactly at the first newline, or at end of file.
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    EXPECT_EQ(line.rfind("trade 127.0.0.1 ", 0), 0u) << line;
    EXPECT_GT(std::stoi(line.substr(16)), 0);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // Left to its default action, SIGTERM would kill the process and this would be false; a normal
    // exit with status 0 shows that the program handled the signal.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
