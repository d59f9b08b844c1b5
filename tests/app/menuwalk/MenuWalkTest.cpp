// Every item of the main window's menus chosen as a user chooses it: the window's menu bar opens the
// menu, each submenu on the way is opened from its item, and Return on the highlighted item chooses
// it, so that Qt's own menu code delivers the choice. Each state of the program has its walk: quotes
// alone, logged in to trading, locked, and full screen; alerts are answered with their default
// button as they come. Whatever an item does (logging out, locking, rebuilding the trade menu), the
// program goes on, the menu bar shows the rebuilt menus, and no menu or action that delivered the
// choice is destroyed before the delivery has ended (Qt writes into both on its way back; the
// release build's heap checks and valgrind see that, the sanitizer build does not).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/FuncMenus.h"
#include "app/MyWindowController.h"
#include "platform/RunLoop.h"
#include "platform/ui/Menu.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/F10Selections.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/platform/TempFolder.h"
#include "views/quote/EUF10.h"
#include "views/trade/ETradeMainView.h"

namespace {

enum class State { Quotes, LoggedIn, Locked, FullScreen };

const char* nameOf(State state) {
    switch (state) {
        case State::Quotes:
            return "quotes alone";
        case State::LoggedIn:
            return "logged in";
        case State::Locked:
            return "locked";
        case State::FullScreen:
            return "full screen";
    }
    return "";
}

// The titles from the menu bar down to an item.
using Path = std::vector<QString>;

std::string text(const Path& path) {
    std::string out;
    for (const QString& title : path) {
        out += (out.empty() ? "" : " > ") + title.toStdString();
    }
    return out;
}

QAction* actionTitled(const QList<QAction*>& actions, const QString& title) {
    for (QAction* action : actions) {
        if (!action->isSeparator() && action->text() == title)
            return action;
    }
    return nullptr;
}

void collectItems(QMenu& menu, Path path, std::vector<Path>& items) {
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        Path below = path;
        below.push_back(action->text());
        if (action->menu()) {
            collectItems(*action->menu(), below, items);
        } else {
            items.push_back(below);
        }
    }
}

class MenuWalk : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch();
        ASSERT_TRUE(openQuotesAlone(driver));
        // The OTC item starts the desktop's opener as a process of its own: here one that notes the
        // address and ends, first on the path.
        std::ofstream(bin.path() / "xdg-open") << "#!/bin/sh\necho \"$1\" >>" << opened().string() << "\n";
        std::filesystem::permissions(bin.path() / "xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        path_.emplace("PATH", (bin.path().string() + ":" + (path != nullptr ? path : "")).c_str());
    }

    std::filesystem::path opened() const { return bin.path() / "opened"; }
    // Whether a process the program started has not been waited for yet.
    static bool childLeft() {
        siginfo_t info{};
        return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    MyWindowController& controller() { return *driver.app().myWindowsController(); }
    QMenuBar& menuBar() { return *driver.app().window()->menuBar(); }
    bool locked() { return driver.hub().clientinfos() && driver.hub().clientinfos()->m_blocking(); }

    // What an item left open: the login window's session, the settings and status sheets.
    void closeWhatItOpened() {
        if (driver.app().inLoginModalSession()) {
            driver.app().loginWin()->closeWindow();
        }
        driver.app().closeSysConfig();
        driver.app().closeSysStat();
        AppDriver::settle();
    }

    void enter(State state) {
        closeWhatItOpened();
        const bool trading = state != State::Quotes;
        if (!trading && driver.hub().tradeLoginFlag()) {
            view().closeButtonClick();
            AppDriver::settle();
        }
        if (trading && !driver.hub().tradeLoginFlag()) {
            ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
        }
        if (trading && !view().tradeShowFlag()) {
            view().setTradeShowFlag(true);
            view().dealTradeViewShow();
        }
        if (state == State::Locked && !locked()) {
            view().lockButtonClick();
        } else if (state != State::Locked && locked()) {
            auto& lock = dynamic_cast<ETradeMainView&>(view().tradeView()->view()).m_lockscreen();
            AppDriver::type(&lock.passwordText(), "123456");
            AppDriver::click(&lock.doneButton());
        }
        if (controller().getFullScreenFlag() != (state == State::FullScreen)) {
            controller().dealFullScreen();
        }
        AppDriver::settle();
        ASSERT_EQ(driver.hub().tradeLoginFlag(), trading);
        ASSERT_EQ(locked(), state == State::Locked);
    }

    // Opens the menus along the path from the menu bar and chooses the item with Return.
    void choose(const Path& path) {
        QAction* top = actionTitled(menuBar().actions(), path.front());
        ASSERT_NE(top, nullptr);
        menuBar().setActiveAction(top);
        QMenu* menu = top->menu();
        ASSERT_NE(menu, nullptr);
        // Everything the choice travels through, watched for its destruction while Qt delivers it.
        std::vector<QObject*> carriers = {menu, top};
        for (std::size_t i = 1; i + 1 < path.size(); ++i) {
            QAction* opener = actionTitled(menu->actions(), path[i]);
            ASSERT_NE(opener, nullptr);
            menu->setActiveAction(opener);
            menu = opener->menu();
            ASSERT_NE(menu, nullptr);
            carriers.push_back(opener);
            carriers.push_back(menu);
        }
        QAction* item = actionTitled(menu->actions(), path.back());
        ASSERT_NE(item, nullptr);
        carriers.push_back(item);
        menu->setActiveAction(item);

        bool delivering = true;
        std::vector<std::string> destroyedEarly;
        std::vector<QMetaObject::Connection> watches;
        for (QObject* carrier : carriers) {
            const std::string name = carrier->metaObject()->className();
            watches.push_back(QObject::connect(carrier, &QObject::destroyed, [&, name] {
                if (delivering)
                    destroyedEarly.push_back(name);
            }));
        }
        QTest::keyClick(menu, Qt::Key_Return);
        delivering = false;
        for (const auto& watch : watches) {
            QObject::disconnect(watch);
        }
        EXPECT_EQ(destroyedEarly, std::vector<std::string>{}) << "destroyed while its choice was delivered";
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        AppDriver::settle();
    }

    // The menu bar shows the trade menu of the moment, and it fits the login state.
    void expectCurrentTradeMenu() {
        const std::shared_ptr<ui::Menu>& trade = driver.app().funcMenus()->tradeMenu();
        ASSERT_NE(trade, nullptr);
        QAction* shown = actionTitled(menuBar().actions(), "交易");
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->menu(), trade->qmenu());
        EXPECT_EQ(trade->numberOfItems(), driver.hub().tradeLoginFlag() ? 4 : 1);
    }

    TempFolder bin;
    std::optional<ScopedEnv> path_;
    AppDriver driver;
};

TEST_F(MenuWalk, EveryItemInEveryStateThroughTheMenuBar) {
    int chosen = 0;
    int wealthPages = 0;
    for (State state : {State::Quotes, State::LoggedIn, State::Locked, State::FullScreen}) {
        SCOPED_TRACE(nameOf(state));
        enter(state);
        std::vector<Path> items;
        for (QAction* top : menuBar().actions()) {
            if (top->menu())
                collectItems(*top->menu(), {top->text()}, items);
        }
        ASSERT_GT(items.size(), 40u);
        for (const Path& path : items) {
            SCOPED_TRACE(text(path));
            enter(state);
            if (HasFatalFailure())
                return;
            choose(path);
            ASSERT_NE(driver.app().window(), nullptr);
            expectCurrentTradeMenu();
            ++chosen;
            wealthPages += path.back() == "OTC理财" ? 1 : 0;
        }
    }
    // Leaving trading from the trade menu: each way ends logged out, with the menu rebuilt.
    for (const char* way : {"退出交易", "切换用户"}) {
        SCOPED_TRACE(way);
        enter(State::LoggedIn);
        choose({"交易", way});
        EXPECT_FALSE(driver.hub().tradeLoginFlag());
        EXPECT_EQ(view().tradeView(), nullptr);
        expectCurrentTradeMenu();
    }
    EXPECT_GT(chosen, 200);
    // Each 金融商城 > OTC理财 started the opener, and the program waited for every one of them.
    EXPECT_GT(wealthPages, 0);
    ASSERT_TRUE(AppDriver::waitUntil([&] { return !childLeft(); }));
    AppDriver::settle();
    std::string expected;
    for (int i = 0; i < wealthPages; ++i) {
        expected += "http://127.0.0.1:17300/otc/index.html\n";
    }
    EXPECT_EQ(AppDriver::readFile(opened()), expected);
}

// Text selected on the F10 page every way the user selects, then left for another section by its
// title or by Space, or for another stock. The selection's handlers run under Qt's text code, where
// a fault shows only to the release build's heap checks and valgrind.
TEST_F(MenuWalk, SelectionsOnTheF10PageLeftForAnotherSectionOrStock) {
    std::string code = "600000";
    openF10ByKeys(view(), code);
    ASSERT_NE(view().euF10(), nullptr);
    auto& page = dynamic_cast<EUF10&>(view().euF10()->view());
    ASSERT_TRUE(waitForSection(driver, page, code, 0));
    for (Selecting selecting : {Selecting::Word, Selecting::Lines, Selecting::All}) {
        for (Leaving way : {Leaving::TitleClick, Leaving::SpaceKey, Leaving::Stock}) {
            SCOPED_TRACE(std::string(nameOf(selecting)) + ", then " + nameOf(way));
            select(page.textView(), selecting);
            ASSERT_GT(page.textView().selectedRange().length, 0);
            const int section = way == Leaving::TitleClick ? 2
                                : way == Leaving::SpaceKey ? page.selectIndex() + 1
                                                           : 0;
            if (way == Leaving::Stock) {
                code = code == "600000" ? "600004" : "600000";
            }
            leave(view(), page, way, code);
            ASSERT_TRUE(waitForSection(driver, page, code, section));
        }
    }
}

}  // namespace
