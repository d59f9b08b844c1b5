/*
 * Runs AsyncTcpSocket against real loopback servers and compares the callbacks it makes, in order,
 * with the expected lines of text. The socket lives on the test's thread and reports only while
 * the main loop is run there; the peer, where a test has one, works on a thread of its own. A test
 * therefore queues its calls first, then runs the loop through the Recorder's wait methods, joins
 * the peer and compares. The Recorder must outlive its socket, and what a peer thread has stored
 * is read only after the join.
 */
#include "platform/AsyncTcpSocket.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/platform/LoopbackServer.h"
#include "tests/support/RunMainLoop.h"

namespace {

// Records every callback as one line of text.
class Recorder : public AsyncTcpSocketDelegate {
public:
    // The event is stored before the hook runs, here and for reads, so it is on record even when
    // the hook destroys the socket that is calling.
    void onSocketDidConnectToHost(AsyncTcpSocket&, const std::string& host, std::uint16_t) override {
        events.push_back("connect " + host);
        if (onConnect) {
            onConnect();
        }
    }
    void onSocketDidReadData(AsyncTcpSocket&, const std::vector<std::uint8_t>& data,
                             std::int64_t tag) override {
        events.push_back("read " + std::to_string(tag) + " " + std::string(data.begin(), data.end()));
        if (onRead) {
            onRead();
        }
    }
    void onSocketDidWriteData(AsyncTcpSocket&, std::int64_t tag) override {
        events.push_back("wrote " + std::to_string(tag));
    }
    void onSocketWillDisconnectWithError(AsyncTcpSocket&, SocketError error) override {
        // An error is reported as a line of its own ahead of the disconnect line, so a failed
        // connection ends with two events and an orderly one with just the disconnect.
        events.push_back(std::string("error ") + socketErrorName(error));
    }
    void onSocketDidDisconnect(AsyncTcpSocket&) override {
        events.push_back("disconnect");
        disconnected = true;
    }

    // Callbacks need a running main loop, so this runs it rather than sleeping. It answers false
    // when the seconds pass without a disconnect, which lets a test fail instead of hang.
    bool waitForDisconnect(double seconds = 5) {
        return runMainLoopUntil([this] { return disconnected; }, seconds);
    }
    // Waits for at least n events of whatever kind; a caller has to count connects, reads and
    // writes together.
    bool waitForEvents(std::size_t n, double seconds = 5) {
        return runMainLoopUntil([this, n] { return events.size() >= n; }, seconds);
    }

    std::vector<std::string> events;
    bool disconnected = false;
    std::function<void()> onConnect;
    std::function<void()> onRead;
};

std::vector<std::uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

class AsyncTcpSocketTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a machine without IPv6 still runs
        // the IPv4 half.
        if (GetParam() == AF_INET6 && !loopbackIPv6Available()) {
            GTEST_SKIP() << "no IPv6 on loopback here";
        }
    }
};

// Each TEST_P runs twice, once per address family, and the lambda puts the family into the test's
// name in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Loopback, AsyncTcpSocketTest, testing::Values(AF_INET, AF_INET6),
                         [](const auto& info) { return info.param == AF_INET ? "IPv4" : "IPv6"; });

TEST_P(AsyncTcpSocketTest, TaggedReadsOfExactLengthsAcrossSplitWrites) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ok());
    std::vector<std::uint8_t> received;
    std::thread peer = server.serveOne([&](int fd) {
        // Replies cut at awkward places, with pauses so that they arrive as separate reads.
        for (const char* piece : {"0123", "456789ab", "c", "defgh", "ij"}) {
            LoopbackServer::sendText(fd, piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        // Reads on until the client closes, so this thread ends only after the disconnect asked
        // for below.
        received = LoopbackServer::readToEnd(fd);
    });

    Recorder r;
    AsyncTcpSocket sock(&r);
    // Reads and writes queued before the connect completes wait for it.
    ASSERT_TRUE(sock.connectToHost(server.address(), server.port(), 5));
    // The connect is still under way: it completes from the main loop, which has not run since the
    // call.
    EXPECT_FALSE(sock.isConnected());
    sock.writeData(bytes("hello "), -1, 7);
    sock.writeData(bytes("world"), 1, 8);
    // The four reads take 5, 1, 10 and 4 bytes, the 20 the peer sends in all. Their borders fall
    // elsewhere than the peer's: read 1 needs 0123 and the 4 of the next piece, and read 3 spans
    // three pieces.
    sock.readDataToLength(5, 5, 1);
    sock.readDataToLength(1, -1, 2);
    sock.readDataToLength(10, 5, 3);
    sock.readDataToLength(4, 5, 4);
    EXPECT_TRUE(r.events.empty()) << "no callback from inside a call";
    // Seven events are one connect, two writes and four reads. Asking for the disconnect before
    // they are in could cut off reads, as disconnectAfterWriting does not wait for them.
    ASSERT_TRUE(r.waitForEvents(7));
    sock.disconnectAfterWriting();
    ASSERT_TRUE(r.waitForDisconnect());
    peer.join();

    // Write completions may come before, between or after the reads; reads keep their order.
    std::vector<std::string> reads, others;
    // Sorts the events into two lists that each have a fixed order, since the order between reads
    // and writes depends on timing.
    for (const auto& e : r.events) {
        (e.rfind("read", 0) == 0 ? reads : others).push_back(e);
    }
    EXPECT_EQ(reads,
              (std::vector<std::string>{"read 1 01234", "read 2 5", "read 3 6789abcdef", "read 4 ghij"}));
    EXPECT_EQ(others,
              (std::vector<std::string>{"connect " + server.address(), "wrote 7", "wrote 8", "disconnect"}));
    // Whatever the mix in between, the connect comes before all other events and the disconnect
    // after them.
    EXPECT_EQ(r.events.front(), "connect " + server.address());
    EXPECT_EQ(r.events.back(), "disconnect");
    EXPECT_EQ(std::string(received.begin(), received.end()), "hello world");
    EXPECT_EQ(sock.lastError(), SocketError::None);
}

TEST_P(AsyncTcpSocketTest, DisconnectAfterWritingSendsEverythingFirst) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ok());
    std::vector<std::uint8_t> received;
    std::thread peer = server.serveOne([&](int fd) { received = LoopbackServer::readToEnd(fd); });

    Recorder r;
    AsyncTcpSocket sock(&r);
    ASSERT_TRUE(sock.connectToHost(server.address(), server.port(), 5));
    // More than the socket buffers hold, so the writes are still pending when the disconnect is asked.
    std::vector<std::uint8_t> big(8 * 1024 * 1024);
    for (std::size_t i = 0; i < big.size(); ++i) {
        // The pattern repeats every 256 bytes and holds each byte value once per round, as 7 is
        // odd. A lost, doubled or shifted piece that is not a multiple of 256 bytes shows up in
        // the comparison.
        big[i] = static_cast<std::uint8_t>(i * 7);
    }
    sock.writeData(bytes("head"), -1, 1);
    sock.writeData(big, -1, 2);
    sock.writeData(bytes("tail"), -1, 3);
    // This read has nothing to receive, as the peer sends nothing. The disconnect waits for the
    // writes alone, so the read is dropped without an event.
    sock.readData(-1, 9);
    sock.disconnectAfterWriting();
    sock.writeData(bytes("refused"), -1, 4);  // no new writes after the disconnect was asked
    ASSERT_TRUE(r.waitForDisconnect(20));
    peer.join();

    EXPECT_EQ(r.events, (std::vector<std::string>{"connect " + server.address(), "wrote 1", "wrote 2",
                                                  "wrote 3", "disconnect"}));
    // 4 + 8,388,608 + 4 bytes: the six letters of the refused write would show as a longer total.
    ASSERT_EQ(received.size(), 4 + big.size() + 4);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), received.begin() + 4));
    EXPECT_EQ(std::string(received.end() - 4, received.end()), "tail");
}

TEST_P(AsyncTcpSocketTest, DisconnectAfterReadingWaitsForTheQueuedReads) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ok());
    bool sawEnd = false;
    std::thread peer = server.serveOne([&](int fd) {
        // The pause lets the client queue its read and ask for the disconnect before data comes,
        // so the wait for the read is really put to the test.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        LoopbackServer::sendText(fd, "abcd");
        // Empty means that the client closed without having sent a byte; the thread's result is
        // looked at after the join.
        sawEnd = LoopbackServer::readToEnd(fd).empty();
    });
    Recorder r;
    AsyncTcpSocket sock(&r);
    ASSERT_TRUE(sock.connectToHost(server.address(), server.port(), 5));
    sock.readDataToLength(4, 5, 1);
    sock.disconnectAfterReadingAndWriting();
    sock.readData(-1, 2);  // refused: the disconnect was asked
    ASSERT_TRUE(r.waitForDisconnect());
    peer.join();
    EXPECT_EQ(r.events,
              (std::vector<std::string>{"connect " + server.address(), "read 1 abcd", "disconnect"}));
    EXPECT_TRUE(sawEnd);

    // disconnect() drops what is queued and still reports the end.
    Recorder r2;
    AsyncTcpSocket sock2(&r2);
    std::thread peer2 = server.serveOne([](int fd) { LoopbackServer::readToEnd(fd); });
    ASSERT_TRUE(sock2.connectToHost(server.address(), server.port(), 5));
    sock2.readData(-1, 1);
    sock2.writeData(bytes("never sent"), -1, 2);
    // Called before the main loop has run, so the connect has not been reported yet and now will
    // not be: the disconnect is the one event expected.
    sock2.disconnect();
    EXPECT_TRUE(sock2.isDisconnected());
    ASSERT_TRUE(r2.waitForDisconnect());
    peer2.join();
    EXPECT_EQ(r2.events, std::vector<std::string>{"disconnect"});
}

TEST_P(AsyncTcpSocketTest, ReadTimeOutEndsTheConnection) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ok());
    Recorder r;
    AsyncTcpSocket sock(&r);
    ASSERT_TRUE(sock.connectToHost(server.address(), server.port(), 5));
    // The kernel completes the connect from the listen queue though no one calls accept, so the
    // connect is reported and the 0.05 seconds then run out on the read.
    sock.readDataToLength(4, 0.05, 1);
    // The peer is in the listen queue and never sends.
    ASSERT_TRUE(r.waitForDisconnect());
    EXPECT_EQ(r.events,
              (std::vector<std::string>{"connect " + server.address(), "error read time-out", "disconnect"}));
    EXPECT_EQ(sock.lastError(), SocketError::ReadTimeout);
}

TEST_P(AsyncTcpSocketTest, RefusedConnectReportsADisconnect) {
    // Takes a port that was just in use by a listener and closes the listener, which gives a port
    // where the connect is refused.
    int port = 0;
    {
        LoopbackServer closed(GetParam());
        ASSERT_TRUE(closed.ok());
        port = closed.port();
    }  // nobody listens there any more
    Recorder r;
    AsyncTcpSocket sock(&r);
    ASSERT_TRUE(
        sock.connectToHost(GetParam() == AF_INET ? "127.0.0.1" : "::1", static_cast<std::uint16_t>(port), 5));
    // A read queued before the failed connect produces no event of its own.
    sock.readData(-1, 0);
    ASSERT_TRUE(r.waitForDisconnect());
    EXPECT_EQ(r.events, (std::vector<std::string>{"error connect refused", "disconnect"}));
    EXPECT_EQ(sock.lastError(), SocketError::ConnectRefused);
    EXPECT_EQ(sock.lastErrno(), ECONNREFUSED);
}

TEST_P(AsyncTcpSocketTest, PeerCloseDeliversWhatCameFirst) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ok());
    std::thread peer = server.serveOne([](int fd) { LoopbackServer::sendText(fd, "last words"); });
    Recorder r;
    AsyncTcpSocket sock(&r);
    ASSERT_TRUE(sock.connectToHost(server.address(), server.port(), 5));
    // Of the ten bytes sent, this read takes the first four, and the next takes what has arrived
    // of the other six.
    sock.readDataToLength(4, -1, 1);
    sock.readData(-1, 2);
    sock.readDataToLength(100, -1, 3);  // never satisfied
    ASSERT_TRUE(r.waitForDisconnect());
    peer.join();
    // At least connect, read 1, read 2 and the final disconnect. The text of read 2 is checked by
    // its prefix alone, because TCP may deliver the rest in more than one piece.
    ASSERT_GE(r.events.size(), 4u);
    EXPECT_EQ(r.events[1], "read 1 last");
    EXPECT_EQ(r.events[2].substr(0, 7), "read 2 ");
    EXPECT_EQ(r.events.back(), "disconnect");
    EXPECT_EQ(sock.lastError(), SocketError::ClosedByPeer);
}

// The owner of a quiet connection learns that the peer has gone even with no read queued.
TEST_P(AsyncTcpSocketTest, PeerCloseIsSeenWithoutAQueuedRead) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ok());
    // The handler returns without reading or sending, and the connection is closed from the peer's
    // side.
    std::thread peer = server.serveOne([](int) {});
    Recorder r;
    AsyncTcpSocket sock(&r);
    ASSERT_TRUE(sock.connectToHost(server.address(), server.port(), 5));
    ASSERT_TRUE(r.waitForDisconnect());
    peer.join();
    EXPECT_EQ(r.events, (std::vector<std::string>{"connect " + server.address(), "error closed by peer",
                                                  "disconnect"}));
}

// A listener whose accept queue is full drops further connection attempts: they time out.
TEST_P(AsyncTcpSocketTest, ConnectTimeOutAgainstAListenerThatNeverAccepts) {
    LoopbackServer server(GetParam(), 0);
    ASSERT_TRUE(server.ok());
    std::vector<int> fillers;
    bool full = false;
    for (int i = 0; i < 64 && !full; ++i) {
        // Non-blocking, so that a connect which the full queue leaves hanging returns at once and
        // can be judged by poll.
        int fd = ::socket(GetParam(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ::getsockname(server.listener(), reinterpret_cast<sockaddr*>(&addr), &len);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len);
        fillers.push_back(fd);
        pollfd p{fd, POLLOUT, 0};
        // A filler that becomes writable has connected. The first that is still not writable after
        // 200 ms shows that the queue takes no more, and the loop stops.
        full = ::poll(&p, 1, 200) == 0;
    }
    if (!full) {
        for (int fd : fillers) {
            ::close(fd);
        }
        GTEST_SKIP() << "this kernel accepts every connection attempt";
    }
    Recorder r;
    AsyncTcpSocket sock(&r);
    ASSERT_TRUE(sock.connectToHost(server.address(), server.port(), 0.1));
    ASSERT_TRUE(r.waitForDisconnect());
    EXPECT_EQ(r.events, (std::vector<std::string>{"error connect time-out", "disconnect"}));
    EXPECT_EQ(sock.lastError(), SocketError::ConnectTimeout);
    // The fillers are held open until here: closing them earlier could make room in the queue and
    // let the tested connect through.
    for (int fd : fillers) {
        ::close(fd);
    }
}

TEST_P(AsyncTcpSocketTest, WriteTimeOutWhenThePeerStopsReading) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ok());
    Recorder r;
    AsyncTcpSocket sock(&r);
    ASSERT_TRUE(sock.connectToHost(server.address(), server.port(), 5));
    // Far more than the socket buffers of both ends hold; the peer never reads.
    sock.writeData(std::vector<std::uint8_t>(64 * 1024 * 1024, 0x55), 0.2, 1);
    ASSERT_TRUE(r.waitForDisconnect(20));
    // The write is given up part way, so it yields the error and no "wrote 1" line.
    EXPECT_EQ(r.events, (std::vector<std::string>{"connect " + server.address(), "error write time-out",
                                                  "disconnect"}));
}

TEST(AsyncTcpSocket, RefusesAtOnceWhatItCannotStart) {
    Recorder r;
    // Each is refused by the return value alone: names, too few or too many parts, hexadecimal or
    // zero-padded parts, a part above 255, and malformed or incomplete IPv6. A Recorder shared by
    // all of them would show a callback from any.
    const char* addresses[] = {"",          "localhost",   "10.1.2", "1.2.3.4.5", "0x7f.0.0.1", "010.001.2.3",
                               "999.1.1.1", "64:ff9b::zz", "fe80::1"};  // link-local without an interface
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        AsyncTcpSocket sock(&r);
        EXPECT_FALSE(sock.connectToHost(address, 80, 1));
    }
    // A socket connects once.
    LoopbackServer server(AF_INET);
    AsyncTcpSocket sock(&r);
    ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port(), 5));
    // The second call is turned down while the first attempt is under way, and the socket stays
    // usable for the disconnect that follows.
    EXPECT_FALSE(sock.connectToHost("127.0.0.1", server.port(), 5));
    sock.disconnect();
    ASSERT_TRUE(r.waitForDisconnect());
    // Runs the loop a little longer, so that a late callback from one of the refused sockets would
    // still be recorded.
    runMainLoopFor(0.02);
    EXPECT_EQ(r.events, std::vector<std::string>{"disconnect"})
        << "no callback for a connect refused at once";
}

TEST(AsyncTcpSocket, NoCallbackAfterTheSocketIsDestroyed) {
    LoopbackServer server(AF_INET);
    ASSERT_TRUE(server.ok());
    std::thread peer = server.serveOne([](int fd) { LoopbackServer::sendText(fd, "data"); });
    Recorder r;
    auto sock = std::make_unique<AsyncTcpSocket>(&r);
    ASSERT_TRUE(sock->connectToHost("127.0.0.1", server.port(), 5));
    sock->readData(-1, 1);
    sock->writeData(bytes("x"), -1, 2);
    // Destroyed before the loop has run, with a connect, a read and a write outstanding; the loop
    // is run afterwards to give a leftover callback its chance.
    sock.reset();
    peer.join();
    runMainLoopFor(0.05);
    EXPECT_TRUE(r.events.empty());

    // Destroyed by its owner from inside a callback: nothing further, no crash.
    LoopbackServer server2(AF_INET);
    std::thread peer2 = server2.serveOne([](int fd) { LoopbackServer::sendText(fd, "ab"); });
    Recorder r2;
    auto sock2 = std::make_unique<AsyncTcpSocket>(&r2);
    // The Recorder's read callback runs this after storing its event, so the socket is destroyed
    // while its own code is still on the stack.
    r2.onRead = [&] { sock2.reset(); };
    ASSERT_TRUE(sock2->connectToHost("127.0.0.1", server2.port(), 5));
    sock2->readDataToLength(1, -1, 1);
    sock2->readDataToLength(1, -1, 2);
    ASSERT_TRUE(runMainLoopUntil([&] { return !sock2; }, 5));
    peer2.join();
    runMainLoopFor(0.05);
    // The peer sent two bytes and both reads were queued, yet the second is not reported, and
    // neither is a disconnect.
    EXPECT_EQ(r2.events, (std::vector<std::string>{"connect 127.0.0.1", "read 1 a"}));
}

}  // namespace
