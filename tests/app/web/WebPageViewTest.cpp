// The web page view: its tool strip and layout, the addresses it refuses, and, where Qt WebEngine
// runs, pages served over HTTP on loopback with the load tips on the app's fake clock, a failed load,
// reload, and "关闭" asking the main view for the page before.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/EUWebView.h"
#include "quote/EGetData.h"
#include "tests/app/PageRequestRecorder.h"
#include "tests/platform/MainLoopDrain.h"
#include "tests/support/RunMainLoop.h"
#include "tests/views/base/FakeAppClock.h"

namespace {

// Answers every GET with the same small page and closes; keeps the request lines.
class PageServer {
public:
    explicit PageServer(std::string title) : title_(std::move(title)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll().toStdString();
                    if (request_.find("\r\n\r\n") == std::string::npos) {
                        return;
                    }
                    paths.push_back(request_.substr(0, request_.find("\r\n")));
                    request_.clear();
                    const std::string body = "<html><head><meta charset=\"utf-8\"><title>" + title_ +
                                             "</title></head><body><p>" + title_ + "</p></body></html>";
                    const std::string reply =
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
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
    // The request line of every page asked for.
    std::vector<std::string> paths;
    int served(const std::string& path) const {
        return static_cast<int>(std::count(paths.begin(), paths.end(), "GET " + path + " HTTP/1.1"));
    }

private:
    QTcpServer server_;
    std::string title_;
    std::string request_;
};

// The view with every tip it showed from the load reports.
class TipRecordingView : public EUWebView {
public:
    using EUWebView::EUWebView;
    std::vector<std::string> tipsShown;
    int loads = 0;
    void didStartLoad(ui::WebView& view) override {
        EUWebView::didStartLoad(view);
        tipsShown.push_back(tips());
    }
    void didFinishLoad(ui::WebView& view, bool ok) override {
        EUWebView::didFinishLoad(view, ok);
        tipsShown.push_back(tips());
        ++loads;
    }
};

class WebPageViewTest : public ::testing::Test {
protected:
    WebPageViewTest() {
        view.setOperProcessDelegate(&mainView);
        view.show();
    }

    // Runs the loop until the view has finished `count` loads in all; a guard, not a measurement:
    // false when WebEngine never answers (it cannot run on this machine).
    bool waitForLoads(int count) {
        return runMainLoopUntil([&] { return view.loads >= count; }, 60);
    }

    EGetData hub{nullptr, nullptr};
    FakeAppClock clock{std::chrono::system_clock::time_point{}};
    PageRequestRecorder mainView;
    TipRecordingView view{ui::Rect{0, 0, 600, 400}, hub, clock};
};

constexpr const char* kNoWebEngine =
    "Qt WebEngine did not finish a load here (see the kit's web view tests): only the layout, the "
    "refused addresses and the buttons that need no page were tested";

TEST_F(WebPageViewTest, ToolStripOnTopAndButtonsAtItsLeftAtAnySize) {
    for (const ui::Rect frame : {ui::Rect{0, 0, 600, 400}, ui::Rect{0, 20, 1024, 648}}) {
        view.setFrame(frame);
        EXPECT_EQ(view.viewRect, frame);
        EXPECT_EQ(ui::widgetFrame(*view.webView1), (ui::Rect{0, 0, frame.width, frame.height - 20}));
        EXPECT_EQ(view.toolView->frame(), (ui::Rect{0, frame.height - 20, frame.width, 20}));
        double x = 0;
        for (ui::Button* button :
             {view.backButton, view.forwardButton, view.refreshButton, view.cancelButton}) {
            EXPECT_EQ(ui::widgetFrame(*button), (ui::Rect{x, 0, 40, 20})) << button->title();
            x += 44;
        }
        EXPECT_EQ(ui::widgetFrame(*view.tipField), (ui::Rect{176, 0, 200, 20}));
    }
    EXPECT_EQ(view.backButton->title(), "后退");
    EXPECT_EQ(view.forwardButton->title(), "前进");
    EXPECT_EQ(view.refreshButton->title(), "刷新");
    EXPECT_EQ(view.cancelButton->title(), "关闭");
}

TEST_F(WebPageViewTest, OpensOnlyWebAddresses) {
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/x",
                                "data:text/html,x", "not an address", "http://", ""}) {
        SCOPED_TRACE(address);
        view.clearTips();
        view.showWeb(address);
        EXPECT_EQ(view.tips(), EUWebView::kRefusedTip);
    }
    runMainLoopUntilPostedCallsRan();
    EXPECT_TRUE(view.tipsShown.empty());
    EXPECT_TRUE(view.webView1->url().isEmpty());
}

TEST_F(WebPageViewTest, CloseAsksTheMainViewForThePageBefore) {
    view.cancelButton->performClick();
    EXPECT_EQ(mainView.heard, std::vector<std::string>{"getHQProcess  -1 6008 -1 -1"});
}

TEST_F(WebPageViewTest, LoadTipsOnTheAppClock) {
    PageServer server("免责声明");
    view.showWeb(server.address("/notice.html"));
    if (!waitForLoads(1)) {
        GTEST_SKIP() << kNoWebEngine;
    }
    EXPECT_EQ(server.served("/notice.html"), 1);
    EXPECT_EQ(view.webView1->title().toStdString(), "免责声明");
    EXPECT_EQ(view.tipsShown, (std::vector<std::string>{"正在加载页面数据......", "页面加载完成"}));
    // Cleared half a second later on the app's clock.
    clock.advance(0.4);
    EXPECT_EQ(view.tips(), "页面加载完成");
    clock.advance(0.1);
    EXPECT_EQ(view.tips(), "");

    // Back with no history does nothing.
    EXPECT_FALSE(view.webView1->canGoBack());
    view.backButton->performClick();
    runMainLoopUntilPostedCallsRan();
    EXPECT_EQ(view.loads, 1);

    // Reload: the tip line is emptied 0.5 s after the click, whether or not the page has loaded by
    // then, and the finished load shows its own tip.
    view.tipsShown.clear();
    view.refreshButton->performClick();
    clock.advance(0.5);
    EXPECT_EQ(view.tips(), "");
    ASSERT_TRUE(waitForLoads(2));
    EXPECT_EQ(view.tipsShown.back(), "页面加载完成");
    EXPECT_EQ(view.tips(), "页面加载完成");
    clock.advance(0.5);
    EXPECT_EQ(view.tips(), "");
    EXPECT_EQ(server.served("/notice.html"), 2);
}

TEST_F(WebPageViewTest, AFailedLoadSaysSoUntilTheNextLoad) {
    PageServer server("风险提示");
    // A port that nothing listens on any more.
    std::string closed;
    {
        PageServer gone("x");
        closed = gone.address("/missing.html");
    }
    view.showWeb(closed);
    if (!waitForLoads(1)) {
        GTEST_SKIP() << kNoWebEngine;
    }
    EXPECT_EQ(view.tips(), "页面加载失败");
    // A reload's clearing does not wipe the failure.
    view.refreshButton->performClick();
    ASSERT_TRUE(waitForLoads(2));
    clock.advance(5);
    EXPECT_EQ(view.tips(), "页面加载失败");

    view.showWeb(server.address("/risk.html"));
    ASSERT_TRUE(waitForLoads(3));
    EXPECT_EQ(view.tips(), "页面加载完成");
}

// Where no web engine may run, the view makes none and says why when asked for a page.
TEST(WebPageViewWithoutEngine, SaysWhyItShowsNoPage) {
    EXPECT_FALSE(ui::webEngineUsable(0, nullptr));
    EXPECT_FALSE(ui::webEngineUsable(0, "0"));
    EXPECT_TRUE(ui::webEngineUsable(0, "1"));
    EXPECT_TRUE(ui::webEngineUsable(1000, nullptr));

    EGetData hub{nullptr, nullptr};
    FakeAppClock clock{std::chrono::system_clock::time_point{}};
    PageRequestRecorder mainView;
    EUWebView view(ui::Rect{0, 0, 600, 400}, hub, clock, false);
    view.setOperProcessDelegate(&mainView);
    EXPECT_EQ(view.webView1, nullptr);
    view.showWeb("http://127.0.0.1:9/page.html");
    EXPECT_EQ(view.tips(), EUWebView::kNoEngineTip);
    view.setFrame({0, 0, 800, 500});
    view.refreshButton->performClick();
    view.cancelButton->performClick();
    EXPECT_EQ(mainView.heard, std::vector<std::string>{"getHQProcess  -1 6008 -1 -1"});
}

}  // namespace
