// F2, the trade panel's own key, pressed at the main window as the window system delivers it (to
// whatever has the focus, or to the window itself): it hides and shows the panel in a session and
// opens the login window outside one, wherever the keyboard was left (the menu bar after its menu
// was closed with Esc, a strip button of the panel that F2 hid, a field, no control at all).

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

#include <functional>
#include <string>

#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/RunLoop.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradeWTView.h"

namespace {

class PanelKey : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.launch());
        ASSERT_TRUE(openQuotesAlone(driver));
        QApplication::setActiveWindow(&window());
    }

    ui::Window& window() { return *driver.app().window(); }
    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    ETradeMainView& panel() { return dynamic_cast<ETradeMainView&>(view().tradeView()->view()); }

    // The key as the window system hands it to the window: Qt gives it to the focus, or to the window.
    void pressF2() {
        QTest::keyClick(window().windowHandle(), Qt::Key_F2);
        AppDriver::settle();
    }
    std::string focusName() {
        const QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus->metaObject()->className() : "none";
    }

    // Opens the main menu's 交易 menu and closes it with Esc, as the user does.
    void openAndEscapeTheTradeMenu() {
        QMenuBar* bar = window().menuBar();
        ASSERT_NE(bar, nullptr);
        QAction* trade = nullptr;
        for (QAction* action : bar->actions()) {
            if (action->text() == "交易") {
                trade = action;
            }
        }
        ASSERT_NE(trade, nullptr);
        bar->setActiveAction(trade);
        AppDriver::settle();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu, Qt::Key_Escape);
        AppDriver::settle();
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    }

    AppDriver driver;
};

TEST_F(PanelKey, F2HidesAndShowsThePanelWhateverHasTheFocus) {
    ASSERT_TRUE(logInFromMainWindow(driver, "880012", "123456"));
    QApplication::setActiveWindow(&window());
    AppDriver::settle();
    const struct {
        const char* where;
        std::function<void()> leaveTheKeyboard;
    } cases[] = {
        {"the menu bar after Esc", [&] { openAndEscapeTheTradeMenu(); }},
        {"a strip button of the panel", [&] { AppDriver::click(panel().chicangButton); }},
        {"no control", [&] { window().makeFirstResponder(nullptr); }},
        {"the order form's code field",
         [&] {
             view().getTradeProcess("", -1, 6101, 0, -1, "");
             AppDriver::settle();
             auto* form = dynamic_cast<ETradeWTView*>(panel().bodyView().wtView());
             ASSERT_NE(form, nullptr);
             form->gpcodeText().setFocus();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        if (!view().tradeShowFlag()) {
            pressF2();
        }
        ASSERT_TRUE(view().tradeShowFlag());
        c.leaveTheKeyboard();
        const std::string before = focusName();
        pressF2();
        EXPECT_FALSE(view().tradeShowFlag()) << "focus was on " << before;
        // The keyboard may have been in the panel that went: the next F2 brings it back all the same.
        const std::string hidden = focusName();
        pressF2();
        EXPECT_TRUE(view().tradeShowFlag()) << "focus was on " << hidden;
    }
}

TEST_F(PanelKey, F2OpensTheLoginWindowAfterTheMenuWasClosedWithEsc) {
    ASSERT_TRUE(driver.app().loginWin() == nullptr || !driver.app().loginWin()->isVisible());
    openAndEscapeTheTradeMenu();
    const std::string before = focusName();
    pressF2();
    EXPECT_TRUE(driver.app().loginWin() != nullptr && driver.app().loginWin()->isVisible())
        << "focus was on " << before;
}

}  // namespace
