// The demo broker's web pages: answers by method and path, every link of the site leading to a page,
// the listener read by Python's HTTP client, and the program's --web-port and --help.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "tests/tools/simbroker/BrokerProcess.h"
#include "tools/simbroker/WebPages.h"

namespace {

using simbroker::webAnswer;

// The code is read at a fixed offset: "HTTP/1.1 " takes 9 characters, so in "HTTP/1.1 200 OK" the
// digits sit at 9 to 11. An answer of 12 characters or fewer gives 0, which no case expects;
// non-digits at that place make std::stoi throw.
int statusOf(const std::string& answer) {
    return answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0;
}

// An answer without the blank line gives the same empty string as an answer with no body.
std::string bodyOf(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// The leading line break in the search ties the name to the start of a line, so a longer name
// ending the same way does not match. The name is matched case-sensitively, and a hit beyond the
// blank line is body text and counts as absent.
std::string header(const std::string& answer, const std::string& name) {
    const std::size_t at = answer.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > answer.find("\r\n\r\n")) {
        return {};
    }
    // The 4 covers the line break before the name and the colon and space after it: for
    // "Connection" the value starts at + 14.
    const std::size_t from = at + name.size() + 4;
    return answer.substr(from, answer.find("\r\n", from) - from);
}

TEST(DemoWebPages, AnswersByMethodAndPath) {
    const struct {
        const char* head;
        int status;
        const char* bodyHolds;  // empty: no body
    } cases[] = {
        {"GET /zx/index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200, "<h1>演示资讯中心</h1>"},
        {"GET / HTTP/1.0\r\n\r\n", 200, "<h1>演示资讯中心</h1>"},
        {"GET /zx/notice.html?from=menu HTTP/1.1\r\n\r\n", 200, "<h1>公司公告</h1>"},
        {"GET /authpass/apply HTTP/1.1\r\n\r\n", 200, "<h1>申请认证口令</h1>"},
        {"GET /service/guide.html#keys HTTP/1.1\r\n\r\n", 200, "<h1>软件操作向导</h1>"},
        {"GET /otc/index.html HTTP/1.1\r\n\r\n", 200, "<h1>OTC理财</h1>"},
        {"GET /help/guide.html HTTP/1.1\r\n\r\n", 200, "<h1>操作指南</h1>"},
        {"HEAD /zx/research.html HTTP/1.1\r\n\r\n", 200, ""},
        {"GET /zx/missing.html HTTP/1.1\r\n\r\n", 404, "页面不存在"},
        {"GET /../etc/passwd HTTP/1.1\r\n\r\n", 404, "页面不存在"},
        {"HEAD /missing HTTP/1.1\r\n\r\n", 404, ""},
        {"POST /zx/index.html HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405, "只支持 GET 和 HEAD"},
        {"GET /zx/index.html\r\n\r\n", 400, "请求无法识别"},
        {"hello\r\n\r\n", 400, "请求无法识别"},
        {"", 400, "请求无法识别"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        const std::string answer = webAnswer(c.head);
        EXPECT_EQ(statusOf(answer), c.status);
        EXPECT_EQ(header(answer, "Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(header(answer, "Connection"), "close");
        const std::string body = bodyOf(answer);
        // An empty bodyHolds marks the HEAD rows, and the replacement below relies on it by
        // cutting exactly four letters: "HEAD /missing" becomes "GET /missing".
        if (*c.bodyHolds == '\0') {
            EXPECT_EQ(body, "");
            // HEAD announces the length GET would send.
            std::string get = c.head;
            get.replace(0, 4, "GET");
            EXPECT_EQ(header(answer, "Content-Length"), std::to_string(bodyOf(webAnswer(get)).size()));
        } else {
            EXPECT_NE(body.find(c.bodyHolds), std::string::npos);
            // Both sides count bytes, not characters; a Chinese character takes three bytes in
            // UTF-8.
            EXPECT_EQ(header(answer, "Content-Length"), std::to_string(body.size()));
        }
    }
}

// From the information centre every page of the site is reached by its links, and no link is dead.
TEST(DemoWebPages, EveryLinkLeadsToAPageAndEveryPageIsReached) {
    // The configuration's links, then the two addresses the client's menus carry.
    const std::set<std::string> linkedFromConfiguration = {
        "/zx/index.html",        "/zx/notice.html",   "/zx/research.html",      "/zx/education.html",
        "/authpass/apply",       "/authpass/modify",  "/service/licai.html",    "/service/expert.html",
        "/service/adviser.html", "/service/sms.html", "/service/personal.html", "/service/guide.html",
        "/otc/index.html",       "/help/guide.html"};
    std::set<std::string> seen;
    std::vector<std::string> queue = {"/zx/index.html"};
    // The captured text is requested and recorded exactly as written, so a link with a query or
    // fragment would count as a separate entry in the final comparison.
    const std::regex link("href=\"([^\"]+)\"");
    while (!queue.empty()) {
        const std::string path = queue.back();
        queue.pop_back();
        // Pages may link back to each other; skipping paths already seen is what ends the walk.
        if (!seen.insert(path).second) {
            continue;
        }
        const std::string answer = webAnswer("GET " + path + " HTTP/1.1\r\n\r\n");
        ASSERT_EQ(statusOf(answer), 200) << path;
        const std::string body = bodyOf(answer);
        // The iterator keeps references into body and link, so both must be named objects that
        // outlive the loop.
        for (std::sregex_iterator it(body.begin(), body.end(), link), end; it != end; ++it) {
            queue.push_back((*it)[1]);
        }
    }
    // Equality checks both directions: a listed page that no link reaches fails, and so does a
    // linked page missing from the list.
    EXPECT_EQ(seen, linkedFromConfiguration);
}

// Python's HTTP client as the independent reader: status, charset and the Chinese title.
TEST(DemoWebPages, PythonReadsThePagesFromTheListener) {
    simbroker::WebListener listener;
    std::string error;
    // Port 0 lets the system pick a free port, so the address can be built only after the start.
    ASSERT_TRUE(listener.start("127.0.0.1", 0, error)) << error;
    const std::string base = "http://127.0.0.1:" + std::to_string(listener.port());
    // The shell gets the script in single quotes, so the Python text itself may use only double
    // quotes.
    const std::string command =
        "python3 -c 'import sys, urllib.request, urllib.error\n"
        "for url in sys.argv[1:]:\n"
        "    try:\n"
        "        r = urllib.request.urlopen(url, timeout=60)\n"
        "        body = r.read().decode(r.headers.get_content_charset())\n"
        "        print(r.status, body[body.index(\"<title>\") + 7:body.index(\"</title>\")])\n"
        "    except urllib.error.HTTPError as e: print(e.code)' " +
        base + "/zx/index.html " + base + "/service/expert.html " + base + "/nothing 2>/dev/null";
    FILE* python = ::popen(command.c_str(), "r");
    ASSERT_NE(python, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, python) != nullptr) {
        output += buffer;
    }
    // pclose stands first so that the child is always waited for. A failure after some output is
    // not skipped but goes on to the comparison.
    if (::pclose(python) != 0 && output.empty()) {
        GTEST_SKIP() << "python3 not available for the independent check";
    }
    // urlopen raises HTTPError for the missing page, hence a bare 404 without a title.
    EXPECT_EQ(output, "200 演示资讯中心\n200 专家在线\n404\n");
    listener.stop();
}

TEST(DemoWebPages, TheProgramServesTheSiteOnlyWhenAskedAndPrintsItsUsage) {
    {
        // Each line() call takes the next line of output, so the order of the checks is the order
        // of the announcements.
        BrokerProcess broker({"--web-port", "0"});
        EXPECT_EQ(broker.line().rfind("trade 127.0.0.1 ", 0), 0u);
        EXPECT_EQ(broker.line().rfind("web 127.0.0.1 ", 0), 0u);
        EXPECT_EQ(broker.line().rfind("quote 127.0.0.1 ", 0), 0u);
    }
    {
        BrokerProcess broker({});
        // With quote directly after trade, no web line was printed between them.
        EXPECT_EQ(broker.line().rfind("trade ", 0), 0u);
        EXPECT_EQ(broker.line().rfind("quote ", 0), 0u);
    }
    BrokerProcess help({"--help"});
    EXPECT_EQ(help.line().rfind("usage: hvmb-simbroker ", 0), 0u);
    EXPECT_EQ(help.exitStatus(), 0);
}

}  // namespace
