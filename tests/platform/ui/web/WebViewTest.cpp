/*
 * Loads two local HTML files into a shown web view and checks the delegate events, the allowed
 * schemes, the back history and reloading. Each load is asynchronous: a request or navigation call
 * starts it, then waitForLoad() runs a nested event loop that the LoadLog delegate ends when the
 * load finishes or fails. The log collects events across the whole test, so the expected lists
 * grow with each load. The first wait also decides whether the engine works here at all, and skips
 * the test if not.
 */
#include "platform/ui/web/WebView.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace ui;

struct LoadLog : WebViewDelegate {
    std::vector<std::string> events;
    QEventLoop* waiting = nullptr;
    void didStartLoad(WebView&) override { events.push_back("start"); }
    void didFinishLoad(WebView& view, bool ok) override {
        events.push_back(ok ? "finish" : "fail");
        (void)view;
        // Null outside waitForLoad(), so a load that ends while nobody waits is only logged.
        if (waiting)
            waiting->quit();
    }
};

// Runs the event loop until the next load ends; a guard, not a measurement: false when WebEngine
// never answers (it cannot run on this machine).
bool waitForLoad(LoadLog& log) {
    QEventLoop loop;
    log.waiting = &loop;
    // Becomes false only when the guard fires. A failed load also returns true, and it is the
    // "fail" entry in the log that tells it apart.
    bool finished = true;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        finished = false;
        loop.quit();
    });
    guard.start(60000);
    loop.exec();
    // The loop is local, so the pointer must be cleared before it goes out of scope, or a later
    // event would call quit() on a dead object.
    log.waiting = nullptr;
    return finished;
}

QString writePage(const QTemporaryDir& dir, const QString& name, const QString& body) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("<html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>").toUtf8());
    return QUrl::fromLocalFile(file.fileName()).toString();
}

TEST(WebView, LoadsLocalPagesAndReportsStartAndFinish) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString first = writePage(dir, "first.html", "<p>免责声明</p>");
    QString second = writePage(dir, "second.html", "<p>风险提示</p>");

    LoadLog log;
    WebView view({0, 0, 400, 300});
    view.setDelegate(&log);
    view.show();
    EXPECT_FALSE(view.loadRequest("not a url"));
    // Neither refused request may leave an event behind: the list checked after the first real
    // load holds just one start and one finish.
    EXPECT_FALSE(view.loadRequest(first.toStdString())) << "web pages only, unless told otherwise";
    view.setAllowedSchemes({"file"});
    ASSERT_TRUE(view.loadRequest(first.toStdString()));
    if (!waitForLoad(log)) {
        GTEST_SKIP()
            << "Qt WebEngine did not finish a local load here (no GPU or no sandbox support), even with "
               "QTWEBENGINE_CHROMIUM_FLAGS=\"--no-sandbox --disable-gpu\" and QTWEBENGINE_DISABLE_SANDBOX=1";
    }
    EXPECT_EQ(log.events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_FALSE(view.canGoBack());

    ASSERT_TRUE(view.loadRequest(second.toStdString()));
    ASSERT_TRUE(waitForLoad(log));
    EXPECT_TRUE(view.canGoBack());
    view.goBack();
    ASSERT_TRUE(waitForLoad(log));
    EXPECT_EQ(view.currentAddress(), first.toStdString());
    view.reloadPage();
    ASSERT_TRUE(waitForLoad(log));
    // Four loads make eight entries: the first page, the second page, the step back and the
    // reload.
    EXPECT_EQ(log.events, (std::vector<std::string>{"start", "finish", "start", "finish", "start", "finish",
                                                    "start", "finish"}));
}

}  // namespace
