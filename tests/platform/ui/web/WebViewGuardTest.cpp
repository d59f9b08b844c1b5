// The view's scheme guard in a running engine: a page served over loopback HTTP offers links, a
// redirect, new windows and a script-opened window to schemes other than http and https; a user's
// click on each is refused in the view, the page stays, and nothing reaches the desktop's handlers.

#include "platform/ui/web/WebView.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ui;

// Serves fixed replies by path over loopback, one request per connection.
class ReplyServer {
public:
    explicit ReplyServer(std::map<std::string, std::string> replies) : replies_(std::move(replies)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto request = std::make_shared<std::string>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll().toStdString();
                    if (request->find("\r\n\r\n") == std::string::npos)
                        return;
                    const std::string line = request->substr(0, request->find("\r\n"));
                    const std::string path = line.substr(4, line.find(' ', 4) - 4);
                    const auto found = replies_.find(path);
                    const std::string reply = found != replies_.end() ? found->second
                                                                      : "HTTP/1.1 404 Not Found\r\n"
                                                                        "Content-Length: 0\r\n"
                                                                        "Connection: close\r\n\r\n";
                    socket->write(reply.data(), static_cast<qint64>(reply.size()));
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    std::string address(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }

private:
    QTcpServer server_;
    std::map<std::string, std::string> replies_;
};

std::string page(const std::string& body) {
    const std::string html =
        "<html><head><meta charset=\"utf-8\"><style>body{margin:0}a{display:block;"
        "height:40px;width:400px}</style></head><body>" +
        body + "</body></html>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(html.size()) + "\r\nConnection: close\r\n\r\n" + html;
}

// Each link is a 40-point band, the n-th from the top.
const char* const kLinks[] = {
    R"(<a href="anyscheme://run/now">custom scheme</a>)",
    R"(<a href="mailto:someone@example.com">mail</a>)",
    R"(<a href="ftp://127.0.0.1/file">ftp</a>)",
    R"(<a href="/redirect">redirect to a custom scheme</a>)",
    R"(<a href="anyscheme://new/window" target="_blank">new window, custom scheme</a>)",
    R"(<a href="#" onclick="window.open('anyscheme://opened/by/script'); return false">script</a>)",
    R"(<a href="/second" target="_blank">new window, web page</a>)",
};

// Records refusals and loads, and every address handed to the desktop for the schemes the page uses.
class Watch : public QObject, public WebViewDelegate {
    Q_OBJECT
public:
    Watch() {
        for (const char* scheme : {"anyscheme", "mailto", "ftp"})
            QDesktopServices::setUrlHandler(scheme, this, "handOver");
    }
    ~Watch() override {
        for (const char* scheme : {"anyscheme", "mailto", "ftp"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    void didFinishLoad(WebView&, bool ok) override { finished += ok ? 1 : 0; }
    void didRefuse(WebView&, const std::string& address) override { refused.push_back(address); }

    int finished = 0;
    std::vector<std::string> refused;
    std::vector<std::string> handedOver;

public slots:
    void handOver(const QUrl& url) { handedOver.push_back(url.toString().toStdString()); }
};

// Runs the loop until `done`, for at most `seconds`; a guard against a hang, not a measurement.
bool runUntil(const std::function<bool()>& done, int seconds = 60) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(10);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(seconds * 1000);
    if (!done())
        loop.exec();
    return done();
}

// Real clicks, so the engine treats the navigation as the user's own, until `answered`: the engine
// drops a click that comes before the page it just loaded takes input, and a second click on the
// same link asks for the same thing.
bool clickLinkUntil(WebView& view, int index, const std::function<bool()>& answered) {
    for (int attempt = 0; attempt < 30; ++attempt) {
        QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(100, 40 * index + 20));
        if (runUntil(answered, 2))
            return true;
    }
    return false;
}

TEST(WebViewGuard, EveryNavigationToAnotherSchemeIsRefusedInTheView) {
    std::string links;
    for (const char* link : kLinks)
        links += link;
    ReplyServer server({{"/start", page(links)},
                        {"/second", page("<p>second</p>")},
                        {"/redirect",
                         "HTTP/1.1 302 Found\r\nLocation: anyscheme://redirected/here\r\n"
                         "Content-Length: 0\r\nConnection: close\r\n\r\n"}});
    const std::string start = server.address("/start");

    struct Case {
        int link;
        std::string refused;
    };
    const Case cases[] = {
        {0, "anyscheme://run/now"},    {1, "mailto:someone@example.com"},
        {2, "ftp://127.0.0.1/file"},   {3, "anyscheme://redirected/here"},
        {4, "anyscheme://new/window"}, {5, "anyscheme://opened/by/script"},
    };

    Watch watch;
    WebView view({0, 0, 500, 400});
    view.setDelegate(&watch);
    view.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        const int loads = watch.finished;
        ASSERT_TRUE(view.loadRequest(start));
        if (!runUntil([&] { return watch.finished > loads; })) {
            GTEST_SKIP() << "Qt WebEngine did not finish a load here";
        }
        watch.refused.clear();
        ASSERT_TRUE(clickLinkUntil(view, c.link, [&] {
            return !watch.refused.empty() || !watch.handedOver.empty();
        })) << "the click led nowhere";
        EXPECT_EQ(watch.handedOver, std::vector<std::string>{}) << "handed to the desktop";
        EXPECT_EQ(std::set<std::string>(watch.refused.begin(), watch.refused.end()),
                  std::set<std::string>{c.refused});
        EXPECT_EQ(view.currentAddress(), start);
    }

    // A new window to a web page loads it in this view: the guard passes what it should.
    const int loads = watch.finished;
    ASSERT_TRUE(clickLinkUntil(view, 6, [&] { return watch.finished > loads; }));
    EXPECT_EQ(view.currentAddress(), server.address("/second"));
    EXPECT_EQ(watch.handedOver, std::vector<std::string>{});
}

}  // namespace

#include "WebViewGuardTest.moc"
