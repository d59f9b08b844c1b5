/*
 * Drives the login window through its own controls, so tests start from a state reached by clicks
 * and typing. Quotes come up first, since the trade login is opened from the main window. Each
 * wait runs the main loop under a limit, and a step that times out is reported as false.
 */
#include "tests/app/DemoLogin.h"

#include "app/EULogin.h"
#include "app/EUMainView.h"
#include "app/LoginWindowController.h"
#include "app/MyWindowController.h"
#include "config/ClientInfo.h"
#include "platform/ui/View.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/support/RunMainLoop.h"

bool openQuotesAlone(AppDriver& driver, double hangSeconds) {
    ClientInfo& client = *driver.hub().clientinfos();
    // With the best-site search off and index 0 set before the click, the choice of site does not
    // vary between runs.
    client.localhqsites().setBfindbest(false);
    client.localhqsites().setNlastindex(0);
    client.localjysites().setBfindbest(false);
    client.localjysites().setNlastindex(0);
    AppDriver::click(AppDriver::control(*driver.app().loginWin(), "独立行情"));
    if (!runMainLoopUntil([&] { return driver.app().window() != nullptr; }, hangSeconds)) {
        return false;
    }
    AppDriver::settle();
    return true;
}

bool openQuotesAndLogIn(AppDriver& driver, const std::string& account, const std::string& password) {
    if (!openQuotesAlone(driver)) {
        return false;
    }
    driver.app().myWindowsController()->euMainView()->OnScreenSizeChange(1024.0f, 680.0f);
    return logInFromMainWindow(driver, account, password);
}

std::string shownCheckCode(EULogin& panel) {
    std::string code;
    for (const std::string& line : ui::recordDrawing(*panel.m_yzmview)) {
        // The drawn text starts at index 10, after the opening quote: drawText "7" gives 7, while
        // an empty text makes a line of just 11 characters and is skipped.
        if (line.starts_with("drawText \"") && line.size() > 11) {
            code += line[10];
        }
    }
    return code;
}

bool logInFromMainWindow(AppDriver& driver, const std::string& account, const std::string& password) {
    driver.app().showLogin();
    AppDriver::settle();
    EULogin& panel = *driver.app().loginWindowsController()->mainView();
    panel.account_Combobox->setStringValue({});
    panel.password_Text->setStringValue({});
    panel.yz_Text->setStringValue({});
    AppDriver::type(panel.account_Combobox, account);
    AppDriver::type(panel.password_Text, password);
    AppDriver::type(panel.yz_Text, shownCheckCode(panel));
    AppDriver::click(AppDriver::control(*driver.app().loginWin(), "登 录"));
    // Both conditions must hold in the same pass, as the login flag alone could be seen while the
    // window is still up.
    const bool done = runMainLoopUntil(
        [&] { return driver.hub().tradeLoginFlag() && !driver.app().loginWin()->isVisible(); }, 120);
    AppDriver::settle();
    return done;
}

void addOpenBuy(AppDriver& driver, const std::string& zjzh, const std::string& gddm) {
    simbroker::SimOrder open;
    open.zjzh = zjzh;
    open.gddm = gddm;
    open.code = "000001";
    open.price = 1.0;
    open.quantity = 100;
    // The order is filed under 880012 whatever `zjzh` is passed.
    driver.backOffice().addOrders("880012", {open});
}
