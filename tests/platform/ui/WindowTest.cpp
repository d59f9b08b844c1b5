#include "platform/ui/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Mouse.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "tests/support/RunMainLoop.h"

namespace {

using namespace ui;

struct Recorder : WindowDelegate {
    std::vector<std::string> events;
    void windowWillClose(Window& w) override { events.push_back("close " + w.title()); }
    void windowDidResize(Window& w) override {
        events.push_back("resize " + std::to_string(int(w.contentRect().width)) + "x" +
                         std::to_string(int(w.contentRect().height)));
    }
    void windowMouseMoved(Window&, const MouseEvent& e) override {
        events.push_back("moved " + std::to_string(int(e.locationInWindow.x)) + "," +
                         std::to_string(int(e.locationInWindow.y)));
    }
};

TEST(Window, ClosingAndResizingReachTheDelegate) {
    Recorder recorder;
    Window window({0, 0, 500, 320}, Titled | Closable);
    window.setTitle("鹭桥证券网上交易");
    window.setDelegate(&recorder);
    window.makeKeyAndOrderFront();
    QApplication::processEvents();
    EXPECT_EQ(window.contentView()->size(), QSize(500, 320));
    window.closeWindow();
    EXPECT_FALSE(window.isVisible());

    Window main({0, 0, 1024, 700}, Titled | Closable | Miniaturizable | Resizable);
    main.setDelegate(&recorder);
    main.makeKeyAndOrderFront();
    QApplication::processEvents();
    recorder.events.clear();
    main.setContentSize({1280, 800});
    QApplication::processEvents();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"resize 1280x800"}));
}

TEST(Window, PlacesItselfOnTheMainScreenWithYUpwards) {
    Rect screen = Application::mainScreenFrame();
    ASSERT_GT(screen.width, 0);
    Window window({screen.width / 2 - 250, screen.height / 2 - 160, 500, 320}, Titled | Closable);
    Rect frame = window.frame();
    EXPECT_EQ(frame.x, screen.width / 2 - 250);
    EXPECT_EQ(frame.y, screen.height / 2 - 160);
    window.setFrameOrigin({10, 0});
    EXPECT_EQ(window.geometry().bottom() + 1, int(screen.height));  // y = 0 is the screen's bottom
    window.center();
    EXPECT_EQ(window.frame().x, (screen.width - 500) / 2);
}

TEST(Window, SheetsEndThroughTheirHandlerWithTheReturnCode) {
    Window main({0, 0, 800, 600}, Titled | Closable);
    Window sheet({0, 0, 300, 150}, Titled | Closable);
    main.makeKeyAndOrderFront();
    std::vector<int> codes;
    main.beginSheet(sheet, [&](int code) {
        codes.push_back(code);
        sheet.orderOut();
    });
    EXPECT_EQ(main.attachedSheet(), &sheet);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    main.endSheet(sheet, 1);
    main.endSheet(sheet, 2);  // no longer attached: nothing
    EXPECT_EQ(codes, (std::vector<int>{1}));
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(main.attachedSheet(), nullptr);
    EXPECT_EQ(sheet.windowModality(), Qt::NonModal);
}

// A sheet comes down from under its parent's title bar, centred on it, and lies on the screen's
// visible area however the parent lies; the window manager takes it for the parent's dialog.
TEST(Window, SheetsOpenBelowTheTitleBarWithinTheVisibleArea) {
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        Rect parent;  // y upwards; width 0: maximised
    };
    const Case cases[] = {
        {"maximised", {0, 0, 0, 0}},
        {"in the middle", {100, 100, 600, 500}},
        {"half off the right edge", {double(available.width() - 200), 100, 600, 400}},
        {"against the top", {20, double(available.height() - 300), 500, 300}},
        {"smaller than the sheet", {50, 400, 200, 100}},
        {"against the bottom", {300, 0, 400, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window parent(c.parent.width > 0 ? c.parent : Rect{0, 0, 400, 300}, Titled | Closable | Resizable);
        if (c.parent.width == 0) {
            parent.fillVisibleScreen();
        }
        parent.makeKeyAndOrderFront();
        QApplication::processEvents();
        Window sheet({0, 0, 300, 150}, Titled);
        parent.beginSheet(sheet, [&](int) { sheet.orderOut(); });
        QApplication::processEvents();
        const QRect frame = sheet.frameGeometry();
        EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y();
        if (available.contains(parent.frameGeometry()) &&
            parent.geometry().top() + frame.height() <= available.bottom()) {
            EXPECT_EQ(frame.top(), parent.geometry().top());
            EXPECT_EQ(frame.center().x(), parent.geometry().center().x());
        }
        EXPECT_EQ(sheet.windowType(), Qt::Dialog);
        EXPECT_EQ(sheet.windowHandle()->transientParent(), parent.windowHandle());
        parent.endSheet(sheet, 0);
    }
}

TEST(Window, ModalSessionsBlockOtherWindowsUntilEnded) {
    Window main({0, 0, 400, 300}, Titled);
    Window login({0, 0, 500, 320}, Titled | Closable);
    main.makeKeyAndOrderFront();
    login.beginModalSession();
    EXPECT_TRUE(login.inModalSession());
    EXPECT_EQ(QApplication::activeModalWidget(), &login);
    login.endModalSession();
    EXPECT_FALSE(login.inModalSession());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(login.isVisible());
}

// Counts the times a window is hidden: a window manager may lose the map of a window hidden and at
// once shown again.
struct HideCounter : QObject {
    int hides = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        hides += event->type() == QEvent::Hide ? 1 : 0;
        return false;
    }
};

// Alerts in message boxes whose input guard ends as soon as it starts, on the screen.
struct BoxesTakingInputOnceShown {
    MessageBoxPresenter presenter{[](double, std::function<void()> fn) { fn(); }};
    BoxesTakingInputOnceShown() { installAlertPresenter(&presenter); }
    ~BoxesTakingInputOnceShown() { installAlertPresenter(nullptr); }
};

// A notice opened just before a window's modal session (what became of a request when trading ended,
// then the login window of another user) stays on screen and in use, never hidden to come in front
// again; the session's window shows once the notice is answered, and is then the one in use. A session
// ended meanwhile never shows.
TEST(Window, AnOpenNoticeStaysOverAModalSessionBegunAfterIt) {
    const BoxesTakingInputOnceShown boxes;
    for (const bool endedMeanwhile : {false, true}) {
        SCOPED_TRACE(endedMeanwhile ? "the session ended before the answer" : "the session goes on");
        Window main({0, 0, 400, 300}, Titled);
        Window login({0, 0, 500, 320}, Titled | Closable);
        main.makeKeyAndOrderFront();
        QApplication::setActiveWindow(&main);
        std::vector<int> answers;
        openAlert(Alert::notice("交易已退出,委托未发送!"), [&](int answer) { answers.push_back(answer); });
        QApplication::processEvents();
        auto* notice = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(notice, nullptr);
        HideCounter counter;
        notice->installEventFilter(&counter);

        login.beginModalSession();
        QApplication::processEvents();
        EXPECT_TRUE(login.inModalSession());
        EXPECT_EQ(QApplication::activeModalWidget(), notice);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_FALSE(login.isVisible());
        EXPECT_TRUE(answers.empty());
        if (endedMeanwhile) {
            login.endModalSession();
        }

        ASSERT_TRUE(runMainLoopUntil([&] { return notice->buttons().front()->isEnabled(); }, 10));
        notice->buttons().front()->click();
        QApplication::processEvents();
        EXPECT_EQ(counter.hides, 1);  // once, when answered
        EXPECT_EQ(answers, std::vector<int>{AlertDefault});
        EXPECT_EQ(login.isVisible(), !endedMeanwhile);
        EXPECT_EQ(QApplication::activeModalWidget(), endedMeanwhile ? nullptr : &login);
        login.endModalSession();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// An alert opened over a modal session's window is the newest modal window: it is in use at once,
// the window again once it is answered.
TEST(Window, AnAlertOpenedDuringAModalSessionIsInUse) {
    const BoxesTakingInputOnceShown boxes;
    Window login({0, 0, 500, 320}, Titled | Closable);
    login.beginModalSession();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), &login);
    openAlert(Alert::notice("交易已退出,委托未发送!"));
    QApplication::processEvents();
    auto* notice = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(login.isVisible());
    ASSERT_TRUE(runMainLoopUntil([&] { return notice->buttons().front()->isEnabled(); }, 10));
    notice->buttons().front()->click();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), &login);
    login.endModalSession();
}

// A page that keeps arrows and hands every other key on, as pages do.
class Page : public View {
public:
    using View::View;
    std::vector<int> kept;
    void keyDown(const KeyEvent& e) override {
        if (e.keyCode >= key::LeftArrow && e.keyCode <= key::UpArrow) {
            kept.push_back(e.keyCode);
        } else {
            passToNextResponder();
        }
    }
};

class MainView : public View {
public:
    using View::View;
    std::vector<std::string> keys;
    std::vector<MouseEvent> downs;
    void keyDown(const KeyEvent& e) override {
        keys.push_back(std::to_string(e.keyCode) + ":" + e.characters);
    }
    void mouseDown(const MouseEvent& e) override { downs.push_back(e); }
};

TEST(Window, UnkeptEventsGoOnToTheSuperview) {
    Window window({0, 0, 400, 300}, Titled);
    auto* main = new MainView({0, 0, 400, 300});
    window.setContentView(main);
    auto* page = new Page({0, 20, 400, 280});
    main->addSubview(page);
    page->setAcceptsFirstResponder(true);
    window.makeKeyAndOrderFront();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(window.makeFirstResponder(page));
    EXPECT_FALSE(window.makeFirstResponder(main));  // it does not accept the focus

    for (auto [qtKey, text] : {std::pair{int(Qt::Key_Up), QString()}, {int(Qt::Key_6), QString("6")}}) {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(page, &press);
    }
    EXPECT_EQ(page->kept, (std::vector<int>{key::UpArrow}));
    EXPECT_EQ(main->keys, (std::vector<std::string>{"22:6"}));

    // A double click on the page reaches the main view twice, the second time with count 2, at the
    // window location measured from the bottom (the page starts 20 above it).
    testmouse::doubleClick(page, {30, 270});
    ASSERT_EQ(main->downs.size(), 2u);
    EXPECT_EQ(main->downs[1].clickCount, 2);
    EXPECT_EQ(main->downs[1].locationInWindow, (Point{30, 30}));
    EXPECT_EQ(page->convertFromWindow({30, 30}), (Point{30, 10}));
}

TEST(Window, MouseMovesAreDeliveredOnlyWhenAccepted) {
    Recorder recorder;
    Window window({0, 0, 300, 200}, Titled);
    window.setDelegate(&recorder);
    window.makeKeyAndOrderFront();
    QApplication::processEvents();
    View* content = window.contentView();
    recorder.events.clear();
    testmouse::send(content, QEvent::MouseMove, {10, 150}, Qt::NoButton);
    EXPECT_TRUE(recorder.events.empty());
    window.setAcceptsMouseMovedEvents(true);
    recorder.events.clear();
    testmouse::send(content, QEvent::MouseMove, {10, 150}, Qt::NoButton);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"moved 10,50"}));
}

TEST(Window, FullScreenForTheContentViewAndBack) {
    Window window({0, 0, 300, 200}, Titled | Resizable);
    window.makeKeyAndOrderFront();
    View* main = window.contentView();
    main->enterFullScreenMode();
    EXPECT_TRUE(main->isInFullScreenMode());
    EXPECT_TRUE(window.isFullScreen());
    main->exitFullScreenMode();
    EXPECT_FALSE(window.isFullScreen());
    View loose({0, 0, 10, 10});
    loose.enterFullScreenMode();  // no window: nothing
    EXPECT_FALSE(loose.isInFullScreenMode());
}

// Full screen and back, from a window of its own frame and from a maximised one: the window gets
// its state and frame back, its title bar on the screen.
TEST(Window, LeavingFullScreenRestoresTheFormerStateAndFrame) {
    const QRect screen = QApplication::primaryScreen()->geometry();
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        Window window({40, 60, 500, 300}, Titled | Closable | Resizable);
        if (maximised) {
            window.fillVisibleScreen();
        }
        window.makeKeyAndOrderFront();
        QApplication::processEvents();
        const QRect before = window.frameGeometry();
        ASSERT_TRUE(available.contains(before));

        window.setFullScreen(true);
        QApplication::processEvents();
        EXPECT_TRUE(window.isFullScreen());
        EXPECT_EQ(window.geometry(), screen);

        window.setFullScreen(false);
        QApplication::processEvents();
        EXPECT_FALSE(window.isFullScreen());
        EXPECT_EQ(window.isMaximized(), maximised);
        EXPECT_EQ(window.frameGeometry(), before);

        // Out of the maximised state the frame still starts on the screen, title bar included.
        window.showNormal();
        QApplication::processEvents();
        EXPECT_TRUE(available.contains(window.frameGeometry().topLeft()));
    }
}

TEST(Application, QuitAndUrlsGoThroughTheInstalledHandlers) {
    int quits = 0;
    Application::setTerminateHandler([&] { ++quits; });
    Application::terminate();
    Application::setTerminateHandler(nullptr);
    EXPECT_EQ(quits, 1);

    std::vector<std::string> opened;
    Application::setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(Application::openURL("https://broker.example/public/common/html/mzsm.html"));
    EXPECT_FALSE(Application::openURL("not a url"));
    Application::setURLOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://broker.example/public/common/html/mzsm.html"}));
}

}  // namespace
