/*
 * Tests httpGet against a loopback server that answers one connection with fixed text. The fetch
 * runs on a worker while the test's thread runs the main loop, and the server has a thread of its
 * own. A test starts the server, fetches, joins the server thread and only then reads the request
 * it recorded.
 */
#include "platform/HttpGet.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/platform/LoopbackServer.h"
#include "tests/support/RunMainLoop.h"

namespace {

// Serves one connection: reads the request head, then sends the reply text (if any).
std::thread serveOnce(LoopbackServer& server, std::string reply, std::string* request = nullptr,
                      bool holdOpen = false) {
    // The reply is captured by copy because the thread outlives this call. The request pointer is
    // copied as a pointer, so its string must live until the join.
    return server.serveOne([=](int fd) {
        std::string head;
        char buf[1024];
        // The request head may come in several pieces; it ends with an empty line.
        while (head.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                break;
            }
            head.append(buf, static_cast<std::size_t>(n));
        }
        LoopbackServer::sendText(fd, reply);
        // Keeps the connection open without an answer until the client leaves, so that the fetch
        // ends by its own time-out and not by the peer's close.
        if (holdOpen) {
            LoopbackServer::readToEnd(fd, 3000);
        }
        if (request != nullptr) {
            *request = head;
        }
    });
}

// The fetch runs on a worker thread, as the client uses it; the main loop keeps running meanwhile.
HttpResponse fetchFromWorker(const std::string& url, double timeout, std::size_t limit = 4 * 1024 * 1024) {
    auto result = std::async(std::launch::async, [=] { return httpGet(url, timeout, limit); });
    // A wait of zero seconds just asks whether the worker is done. The 30 seconds exceed the
    // longest time-out used here, 10.
    runMainLoopUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                     30);
    return result.get();
}

TEST(HttpGet, FetchesABodyAndItsStatus) {
    struct Case {
        std::string reply;
        int status;
        std::string body;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\n203.0.113.7", 200, "203.0.113.7"},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\nnone", 404, "none"},
    };
    for (const auto& c : cases) {
        LoopbackServer server(AF_INET);
        ASSERT_TRUE(server.ok());
        std::string request;
        std::thread peer = serveOnce(server, c.reply, &request);
        auto r = fetchFromWorker("http://127.0.0.1:" + std::to_string(server.port()) + "/ip?x=1", 10);
        peer.join();
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(std::string(r.body.begin(), r.body.end()), c.body);
        // The path and the query reach the server unchanged, at the very start of the request.
        EXPECT_EQ(request.rfind("GET /ip?x=1 HTTP/1.1\r\n", 0), 0u) << request;
    }
}

TEST(HttpGet, TimesOutWhenTheServerIsSilent) {
    LoopbackServer server(AF_INET);
    ASSERT_TRUE(server.ok());
    std::thread peer = serveOnce(server, "", nullptr, true);
    auto r = fetchFromWorker("http://127.0.0.1:" + std::to_string(server.port()) + "/", 0.2);
    peer.join();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status, 0);
}

TEST(HttpGet, RefusesOtherSchemesAndOversizedBodies) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "not a url", "http://", ""}) {
        // Called directly, without a server.
        auto r = httpGet(url, 1);
        EXPECT_FALSE(r.ok) << url;
        EXPECT_FALSE(r.error.empty());
    }
    LoopbackServer server(AF_INET);
    ASSERT_TRUE(server.ok());
    // A body of 5000 bytes against a limit of 1000: the fetch fails as a whole and hands out no
    // first part.
    std::string big =
        "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + std::string(5000, 'x');
    std::thread peer = serveOnce(server, big);
    auto r = fetchFromWorker("http://127.0.0.1:" + std::to_string(server.port()) + "/", 10, 1000);
    peer.join();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.body.empty());
}

}  // namespace
