// The application shell: the launch (one login window, nothing connected), the start-up values it
// takes from the quote parameters, the network status, the login window's close and modal session,
// and the main window (its content size rule, full screen, close, mouse moves).

#include <gtest/gtest.h>

#include <QScreen>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <QApplication>
#include <QMouseEvent>

#include "app/AppTitle.h"
#include "app/EULogin.h"
#include "app/LoginWindowController.h"
#include "app/MyWindowController.h"
#include "config/ClientSetup.h"
#include "config/localCache.h"
#include "platform/UserFolders.h"
#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "tests/app/AppDriver.h"
#include "tests/support/RunMainLoop.h"
#include "views/base/EUBase.h"

namespace {

// A main view that keeps the sizes it is told.
class SizeRecordingView : public EUBase {
public:
    SizeRecordingView() : EUBase({0, 0, 1024, 680}) {}
    void OnScreenSizeChange(float width, float height) override { sizes.push_back({width, height}); }
    std::vector<std::pair<float, float>> sizes;
};

class AppShellTest : public ::testing::Test {
protected:
    AppDriver driver;
};

TEST_F(AppShellTest, LaunchShowsOneCentredLoginWindowAndConnectsNothing) {
    driver.launch();
    const auto windows = AppDriver::visibleWindows();
    ASSERT_EQ(windows.size(), 1u);
    ui::Window* login = windows.front();
    EXPECT_EQ(login, driver.app().loginWin());
    EXPECT_EQ(login->title(), kAppTitle);
    const ui::Rect content = login->contentRect();
    EXPECT_EQ(content.width, 500);
    EXPECT_EQ(content.height, 320);
    const ui::Rect screen = ui::Application::mainScreenFrame();
    EXPECT_EQ(content.x, screen.width / 2 - 250);
    EXPECT_EQ(content.y, screen.height / 2 - 160);
    EXPECT_EQ(login->style(), ui::Titled | ui::Closable);
    // The login panel fills it, shown and with its choices restored: its buttons are there to use.
    EULogin* panel = driver.app().loginWindowsController()->mainView();
    EXPECT_EQ(login->contentView(), panel);
    EXPECT_TRUE(panel->bshowFlag);
    EXPECT_FALSE(panel->loginType);
    EXPECT_NE(AppDriver::control(*login, "登 录"), nullptr);

    // Every timer of the app that falls due in the next hours has run, and every call it posted.
    driver.clock().advance(4 * 3600);
    AppDriver::settle();
    EXPECT_EQ(driver.brokerConnections(), 0u);
    EXPECT_EQ(driver.brokerRequests(), 0u);
    EXPECT_EQ(driver.quits(), 0);
    EXPECT_EQ(driver.app().window(), nullptr);
}

// A bundle whose broker configuration is not well-formed XML: an alert naming the file and the line
// of the first error, then the end, with no window shown and nothing connected.
TEST(AppShellBrokenBundle, AlertsWithTheFileAndLineThenEnds) {
    const std::string demo =
        AppDriver::readFile(std::filesystem::path(HVMB_SOURCE_DIR) / "resources/vIdari.xml");
    // The first `lines` lines of the demo configuration.
    const auto firstLines = [&demo](int lines) {
        std::size_t end = 0;
        for (int i = 0; i < lines; ++i) {
            end = demo.find('\n', end) + 1;
        }
        return demo.substr(0, end);
    };
    const struct {
        const char* name;
        std::string text;
        int line;
    } cases[] = {
        // Cut short after line 40: the parser runs out of data on the line after it.
        {"truncated", firstLines(40), 41},
        {"garbage bytes", firstLines(29) + "\xff\xfe\x01\n" + demo.substr(firstLines(29).size()), 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppDriver driver;
        const std::filesystem::path file = bundleResourcesFolder() / "vIdari.xml";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        if (std::system("xmllint --version >/dev/null 2>&1") == 0) {
            const std::string command = "xmllint --noout '" + file.string() +
                                        "' 2>&1 | head -n 1 | grep -q ':" + std::to_string(c.line) +
                                        ": parser error'";
            EXPECT_EQ(std::system(command.c_str()), 0) << "xmllint places the first error elsewhere";
        }

        EXPECT_FALSE(driver.launch());
        ASSERT_EQ(driver.alerts().shown().size(), 1u);
        const std::string& message = driver.alerts().shown().front().message;
        EXPECT_NE(message.find("vIdari.xml"), std::string::npos) << message;
        EXPECT_NE(message.find("第 " + std::to_string(c.line) + " 行"), std::string::npos) << message;
        EXPECT_TRUE(AppDriver::visibleWindows().empty());
        EXPECT_EQ(driver.app().loginWin(), nullptr);
        EXPECT_EQ(driver.brokerConnections(), 0u);
    }
}

TEST_F(AppShellTest, ClosingTheLoginWindowQuitsOnlyDuringTheLaunch) {
    driver.launch();
    driver.app().loginWin()->closeWindow();
    AppDriver::settle();
    EXPECT_EQ(driver.quits(), 1);

    // Once the main window is up, the login window comes and goes without ending anything.
    driver.app().afterInit();
    driver.app().showLogin();
    EXPECT_TRUE(driver.app().inLoginModalSession());
    EXPECT_TRUE(driver.app().loginWin()->inModalSession());
    EXPECT_TRUE(driver.app().loginWindowsController()->mainView()->loginType);
    driver.app().loginWin()->closeWindow();
    AppDriver::settle();
    EXPECT_FALSE(driver.app().inLoginModalSession());
    EXPECT_FALSE(driver.app().loginWin()->inModalSession());
    EXPECT_EQ(driver.quits(), 1);
}

TEST(AppShellLaunchValues, RefreshIntervalAndLockSpanHaveFloors) {
    struct Case {
        std::int32_t refresh, lock, sortRefresh;
        float refreshTime, lockspan;
    };
    const Case cases[] = {
        {0, 0, 0, 5, 1},       // a damaged archive
        {-3, -30, 7, 5, 1},    // negative
        {4, 1, 10, 5, 1},      // just under and at the floors
        {5, 2, 10, 5, 2},      // the floors themselves
        {10, 30, 20, 10, 30},  // the defaults stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "refresh " << c.refresh << ", lock " << c.lock);
        AppDriver driver;
        HqParamInfo params;
        params.setNhqrefreshspan(c.refresh);
        params.setNjylockspan(c.lock);
        params.setNsortrefreshspan(c.sortRefresh);
        AppDriver::Options options;
        options.savedHqParams = params;
        driver.launch(options);
        EXPECT_EQ(driver.hub().refreshInterval(), c.refreshTime);
        EXPECT_EQ(driver.hub().lockMinutes(), c.lockspan);
        EXPECT_EQ(driver.hub().sortRefreshInterval(), static_cast<float>(c.sortRefresh));
    }
}

TEST(AppShellLaunchValues, FastestSiteSearchFollowsTheQuoteParameters) {
    for (bool autoCheck : {false, true}) {
        AppDriver driver;
        HqParamInfo params;
        params.setBautocheckfast(autoCheck);
        AppDriver::Options options;
        options.savedHqParams = params;
        driver.launch(options);
        EXPECT_EQ(driver.hub().clientinfos()->localhqsites().bfindbest(), autoCheck);
        EXPECT_EQ(driver.hub().clientinfos()->localjysites().bfindbest(), autoCheck);
    }
}

// Damaged settings keep what reads, are set aside under a new name, and the user is told once, as
// for the self-selected list.
TEST(AppShellLaunchValues, DamagedSettingsAreKeptAsFarAsTheyReadAndTheUserToldOnce) {
    AppDriver driver;
    std::shared_ptr<ClientInfo> former;
    std::string logFile;
    ClientSetup().InitHqInfo(former, logFile);
    const std::filesystem::path params = *former->caches()->localhqparamcachefile();
    const std::filesystem::path columns = *former->caches()->gridcellparamcachefile();
    former.reset();
    const std::string head = R"({"format":"hvmb-keyed-archive","version":1,"rootKey":)";
    const std::string damagedParams =
        head +
        R"("ClientHqParamInfo","root":{"class":"HqParamInfo","members":{"HqParamInfonhqrefreshspan":20,)"
        R"("HqParamInfonjylockspan":7,"HqParamInfonsortrefreshspan":15,"HqParamInfobautocheckfast":false,)"
        R"("HqParamInfobautorefreshhq":true,"HqParamInfonfontsize":"big"}}})";
    const std::string column = R"({"class":"GridCellInfo","members":{"GridCellInfoCellID":1}})";
    const std::string damagedColumns = head +
                                       R"("ClientGridCellInfo","root":{"class":"gridCellInfoForCache",)"
                                       R"("members":{"gridCellInfoForCacheArray":[)" +
                                       column + ",7," + column + "]}}}";
    std::ofstream(params, std::ios::trunc) << damagedParams;
    std::ofstream(columns, std::ios::trunc) << damagedColumns;

    driver.launch();
    EXPECT_EQ(driver.hub().refreshInterval(), 20);
    EXPECT_EQ(driver.hub().lockMinutes(), 7);
    EXPECT_EQ(driver.hub().sortRefreshInterval(), 15);
    EXPECT_EQ(driver.hub().clientinfos()->gridCellCache().gridCellInfoArray()->size(), 2u);
    const auto asideOf = [](const std::filesystem::path& file) {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            if (entry.path().filename().string().rfind(file.filename().string() + ".unreadable-", 0) == 0) {
                found.push_back(entry.path());
            }
        }
        return found;
    };
    const std::vector<std::filesystem::path> paramsAside = asideOf(params);
    const std::vector<std::filesystem::path> columnsAside = asideOf(columns);
    ASSERT_EQ(paramsAside.size(), 1u);
    ASSERT_EQ(columnsAside.size(), 1u);
    EXPECT_EQ(AppDriver::readFile(paramsAside[0]), damagedParams);
    EXPECT_EQ(AppDriver::readFile(columnsAside[0]), damagedColumns);
    std::vector<std::string> messages;
    for (const auto& alert : driver.alerts().shown()) {
        messages.push_back(alert.message);
    }
    EXPECT_EQ(
        messages,
        (std::vector<std::string>{
            "行情设置文件" + params.string() + "已损坏，其中读不出的1项已恢复为默认值，其余5项已保留；" +
                "原文件已另存为" + paramsAside[0].string() + "。",
            "行情列表栏目文件" + columns.string() + "已损坏，其中可读出的2个栏目已保留，读不出的1个已去掉；" +
                "原文件已另存为" + columnsAside[0].string() + "。",
        }));

    // Written again with what was kept: the next launch reads them whole and says nothing.
    driver.end();
    driver.launch();
    EXPECT_EQ(driver.alerts().shown().size(), 2u);
    EXPECT_EQ(driver.hub().refreshInterval(), 20);
    EXPECT_EQ(asideOf(params).size(), 1u);
    EXPECT_EQ(asideOf(columns).size(), 1u);
}

// A parameter file cut short keeps the members before the cut; the user is told what was kept.
TEST(AppShellLaunchValues, AParameterFileCutShortKeepsTheMembersBeforeTheCut) {
    AppDriver driver;
    std::shared_ptr<ClientInfo> former;
    std::string logFile;
    ClientSetup().InitHqInfo(former, logFile);
    const std::filesystem::path params = *former->caches()->localhqparamcachefile();
    HqParamInfo saved;
    saved.setNhqrefreshspan(25);
    saved.setNsortrefreshspan(15);
    ASSERT_FALSE(former->caches()->SaveHqParamInfo(&saved));
    former.reset();
    const std::string written = AppDriver::readFile(params);
    const std::string mark = "\"HqParamInfonhqrefreshspan\": 25,";
    ASSERT_NE(written.find(mark), std::string::npos);
    const std::string cut = written.substr(0, written.find(mark) + mark.size());
    std::ofstream(params, std::ios::trunc) << cut;

    driver.launch();
    EXPECT_EQ(driver.hub().refreshInterval(), 25);
    EXPECT_EQ(driver.hub().sortRefreshInterval(), 10) << "after the cut: the default";
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(params.parent_path())) {
        if (entry.path().filename().string().rfind(params.filename().string() + ".unreadable-", 0) == 0) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(AppDriver::readFile(aside[0]), cut);
    ASSERT_EQ(driver.alerts().shown().size(), 1u);
    EXPECT_EQ(driver.alerts().shown()[0].message,
              "行情设置文件" + params.string() + "已损坏，其中读不出的2项已恢复为默认值，其余4项已保留；" +
                  "原文件已另存为" + aside[0].string() + "。");
}

// Remembered logins cut short (40 bytes off each file) keep what reads: the login window offers the
// last account again, both files are set aside, and the user is told once of each.
TEST(AppShellLaunchValues, DamagedRememberedLoginsAreKeptAndTheUserToldOnce) {
    AppDriver driver;
    std::shared_ptr<ClientInfo> former;
    std::string logFile;
    ClientSetup().InitHqInfo(former, logFile);
    localCache& cache = *former->caches();
    const std::filesystem::path last = *cache.logincachefile();
    const std::filesystem::path list = *cache.multilogincachefile();
    LoginInfo login;
    login.setM_rawzjzh(std::string("000100880012"));
    login.setM_strzhlx(std::string("资金帐号"));
    ASSERT_FALSE(cache.SaveLoginInfo(&login));
    MultizhLogininfo remembered;
    remembered.setZhinfos(std::vector<LoginInfo>{login});
    ASSERT_FALSE(cache.SaveMultiloginInfo(&remembered));
    former.reset();
    std::map<std::filesystem::path, std::string> damaged;
    for (const std::filesystem::path& file : {last, list}) {
        const std::string whole = AppDriver::readFile(file);
        damaged[file] = whole.substr(0, whole.size() - 40);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged[file];
    }

    driver.launch();
    EXPECT_EQ(driver.app().loginWindowsController()->mainView()->account_Combobox->stringValue(),
              "000100880012");
    std::map<std::filesystem::path, std::filesystem::path> aside;
    for (const std::filesystem::path& file : {last, list}) {
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            if (entry.path().filename().string().rfind(file.filename().string() + ".unreadable-", 0) == 0) {
                aside[file] = entry.path();
            }
        }
        ASSERT_TRUE(aside.count(file)) << file;
        EXPECT_EQ(AppDriver::readFile(aside[file]), damaged[file]);
    }
    std::vector<std::string> messages;
    for (const auto& alert : driver.alerts().shown()) {
        messages.push_back(alert.message);
    }
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "上次登录信息文件" + last.string() + "已损坏，其中的6项均已保留；原文件已另存为" +
                      aside[last].string() + "。",
                  "登录帐号列表文件" + list.string() + "已损坏，其中可读出的1个帐号已保留；原文件已另存为" +
                      aside[list].string() + "。",
              }));
    driver.end();
    driver.launch();
    EXPECT_EQ(driver.alerts().shown().size(), 2u) << "told once";
}

// The network status follows whether the host can be reached, not whether it could be asked.
TEST(AppShellNetworkStatus, FollowsTheHostsReachability) {
    struct Case {
        std::vector<bool> reachable;  // what the probe finds, one change after another
        std::int32_t status;
    };
    const Case cases[] = {
        {{true}, 1},
        {{false}, 0},
        {{true, false}, 0},
        {{false, true}, 1},
    };
    for (const Case& c : cases) {
        AppDriver driver;
        AppDriver::Options options;
        options.hostReachable = c.reachable.front();
        driver.launch(options);
        for (bool reachable : c.reachable) {
            driver.setHostReachable(reachable);
            const int expected = reachable ? 1 : 0;
            // The hub starts at 1 and the delegate at 0: only a report brings both to the same value.
            ASSERT_TRUE(runMainLoopUntil(
                [&] { return driver.app().nowStatus() == expected && driver.hub().netStat() == expected; },
                120));
        }
        EXPECT_EQ(driver.app().nowStatus(), c.status);
        EXPECT_EQ(driver.hub().IsNetWorkOk(), c.status == 1);
    }
}

TEST_F(AppShellTest, AfterInitOpensTheMainWindowOnceAndClosesTheLoginWindow) {
    driver.launch();
    driver.app().afterInit();
    AppDriver::settle();
    ui::Window* main = driver.app().window();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(AppDriver::visibleWindows(), std::vector<ui::Window*>{main});
    // The quote list opens first and names its market domain after the fixed title.
    EXPECT_EQ(main->title(), std::string(kAppTitle) + " 沪深A股");
    EXPECT_EQ(main->style(), ui::Titled | ui::Closable | ui::Miniaturizable | ui::Resizable);
    EXPECT_EQ(driver.app().loginType(), 1);
    EXPECT_EQ(driver.quits(), 0);

    MyWindowController* controller = driver.app().myWindowsController();
    driver.app().afterInit();
    EXPECT_EQ(driver.app().window(), main);
    EXPECT_EQ(driver.app().myWindowsController(), controller);
    EXPECT_EQ(controller->mainView(), main->contentView());
}

TEST_F(AppShellTest, TitleNameOnlyOnceTheMainWindowExists) {
    driver.launch();
    driver.app().dealTitleName("行情");
    EXPECT_EQ(driver.app().loginWin()->title(), kAppTitle);
    driver.app().afterInit();
    driver.app().dealTitleName("行情");
    EXPECT_EQ(driver.app().window()->title(), std::string(kAppTitle) + " 行情");
}

TEST_F(AppShellTest, MainViewGetsTheWindowsContent) {
    driver.launch();
    driver.app().afterInit();
    MyWindowController& controller = *driver.app().myWindowsController();
    auto* view = new SizeRecordingView;
    controller.setMainView(view);
    ui::Window& window = *driver.app().window();
    // It opens filling the screen's visible area with its frame, title bar and borders included.
    AppDriver::settle();
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    window.setWindowState(Qt::WindowNoState);
    window.setContentSize({1280, 800});
    AppDriver::settle();
    ASSERT_FALSE(view->sizes.empty());
    // Back in the window: its content's own size, below the menu bar.
    EXPECT_EQ(view->sizes.back(),
              std::make_pair(float(window.contentRect().width), float(window.contentRect().height)));
    EXPECT_EQ(window.frame().width, 1280);
    // The content, the view's own, is the size asked for; the menu bar lies above it.
    EXPECT_EQ(view->sizes.back(), std::make_pair(1280.0f, 800.0f));
}

TEST_F(AppShellTest, F7SwitchesFullScreenOnAndOff) {
    driver.launch();
    driver.app().afterInit();
    MyWindowController& controller = *driver.app().myWindowsController();
    ui::Window& window = *driver.app().window();
    window.setContentSize({1024, 700});
    AppDriver::settle();

    // The main view's frame keeps F7 (and Esc while full screen) until the main view takes over.
    AppDriver::pressKey(controller.mainView(), ui::key::F7);
    EXPECT_TRUE(controller.getFullScreenFlag());
    AppDriver::pressKey(controller.mainView(), ui::key::Escape);
    EXPECT_FALSE(controller.getFullScreenFlag());
    AppDriver::pressKey(controller.mainView(), ui::key::Escape);
    EXPECT_FALSE(controller.getFullScreenFlag());

    auto* view = new SizeRecordingView;
    controller.setMainView(view);
    controller.dealFullScreen();
    const ui::Rect screen = ui::Application::mainScreenFrame();
    ASSERT_FALSE(view->sizes.empty());
    EXPECT_EQ(view->sizes.back(), std::make_pair(float(screen.width), float(screen.height)));
    view->sizes.clear();
    controller.dealFullScreen();
    ASSERT_FALSE(view->sizes.empty());
    // Back in the window: its content's own size, below the menu bar.
    EXPECT_EQ(view->sizes.back(),
              std::make_pair(float(window.contentRect().width), float(window.contentRect().height)));
    EXPECT_FALSE(controller.getFullScreenFlag());
}

// F7 twice on the main window as it opens, maximised, and after the user made it smaller: it comes
// back in its state and frame from before.
TEST_F(AppShellTest, F7TwiceGivesTheMainWindowBackAsItWas) {
    driver.launch();
    driver.app().afterInit();
    MyWindowController& controller = *driver.app().myWindowsController();
    ui::Window& window = *driver.app().window();
    AppDriver::settle();
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        if (!maximised) {
            window.setWindowState(Qt::WindowNoState);
            window.setContentSize({700, 500});
            window.setFrameOrigin({30, 40});
            AppDriver::settle();
        }
        const QRect before = window.frameGeometry();
        AppDriver::pressKey(controller.mainView(), ui::key::F7);
        AppDriver::settle();
        EXPECT_TRUE(window.isFullScreen());
        AppDriver::pressKey(controller.mainView(), ui::key::F7);
        AppDriver::settle();
        EXPECT_FALSE(window.isFullScreen());
        EXPECT_EQ(window.isMaximized(), maximised);
        EXPECT_EQ(window.frameGeometry(), before);
    }
}

TEST(AppShellMainWindow, ClosingLogsOutWhenLoggedInThenQuits) {
    for (bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "not logged in");
        AppDriver driver;
        driver.launch();
        driver.app().afterInit();
        driver.hub().setTradeLoginFlag(loggedIn);
        driver.app().window()->closeWindow();
        AppDriver::settle();
        EXPECT_EQ(driver.quits(), 1);
        EXPECT_FALSE(driver.hub().tradeLoginFlag());
        EXPECT_EQ(driver.hub().exitMarked(), loggedIn);
    }
}

TEST_F(AppShellTest, MouseMovesStampTheLastTradeActivityWhileLoggedIn) {
    driver.launch();
    driver.app().afterInit();
    QWidget* content = driver.app().window()->contentView();
    const auto moveMouse = [&] {
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), content->mapToGlobal(QPointF(100, 100)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(content, &move);
    };
    const auto seconds = [&] {
        return static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(driver.clock().now()));
    };

    const std::int64_t before = driver.hub().lastTradeActivity();
    driver.clock().advance(100);
    moveMouse();
    EXPECT_EQ(driver.hub().lastTradeActivity(), before);

    driver.hub().setTradeLoginFlag(true);
    driver.clock().advance(100);
    moveMouse();
    EXPECT_EQ(driver.hub().lastTradeActivity(), seconds());
}

}  // namespace

namespace {

// The driver works the login window as a user does: fields by tag, typing, Return, a button by its
// title, the panel's alert through the scripted presenter; cancelling during the launch ends the app.
TEST_F(AppShellTest, DriverWorksTheLoginWindowLikeAUser) {
    driver.launch();
    ui::Window& login = *AppDriver::window(kAppTitle);
    QWidget* account = AppDriver::control(login, EULogin::kAccountTag);
    QWidget* password = AppDriver::control(login, EULogin::kPasswordTag);
    ASSERT_NE(account, nullptr);
    ASSERT_NE(password, nullptr);

    AppDriver::type(account, "880012");
    EXPECT_EQ(AppDriver::text(account), "880012");
    AppDriver::pressKey(account, ui::key::Return);
    EXPECT_TRUE(password->hasFocus() || (password->focusProxy() && password->focusProxy()->hasFocus()));
    AppDriver::type(password, "123456");
    EXPECT_EQ(AppDriver::text(password), "123456");

    driver.app().loginWindowsController()->mainView()->showLoginAlert("<b>帐号</b>不存在",
                                                                      EULogin::kAccountTag);
    AppDriver::settle();
    ASSERT_EQ(driver.alerts().shown().size(), 1u);
    EXPECT_EQ(driver.alerts().shown().front().message, "<b>帐号</b>不存在");

    AppDriver::click(AppDriver::control(login, "取 消"));
    EXPECT_EQ(driver.quits(), 1);
    EXPECT_TRUE(AppDriver::visibleWindows().empty());
    EXPECT_EQ(driver.brokerRequests(), 0u);
}

}  // namespace
