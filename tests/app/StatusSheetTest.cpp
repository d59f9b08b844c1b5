// The system-status sheet in the running application: its five rows with and without the quote and
// trade connections, and the keys and the button that close it.

#include <gtest/gtest.h>

#include <QScreen>

#include <string>
#include <utility>
#include <vector>

#include "app/AppTitle.h"
#include "app/EUSysStat.h"
#include "app/SysStatWindowController.h"
#include "quote/QuotePageLink.h"
#include "tests/app/AppDriver.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Each test gets a freshly launched application. open() brings the sheet up and hands back its
// view, rows() reads that view's table as text pairs, and sheetShown() tells whether the sheet
// hangs on the login window. The site settings made in SetUp() must precede any connection, since
// the expected rows are built from the front entry of each site list.
class StatusSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch();
        client().localhqsites().setBfindbest(false);
        client().localhqsites().setNlastindex(0);
        client().localjysites().setBfindbest(false);
        client().localjysites().setNlastindex(0);
    }

    // The view belongs to the window controller. The first test keeps using the reference from its
    // first call after reopening the sheet, so it relies on the controller keeping the same view.
    EUSysStat& open() {
        driver.app().sysPara();
        AppDriver::settle();
        return *driver.app().sysStatWindowsController()->mainView();
    }
    // Both halves must hold, and only the login window counts: over the main window this is false
    // even for a visible sheet, so that test checks the attachment itself.
    bool sheetShown() {
        return driver.app().sysStatWin()->isVisible() &&
               driver.app().loginWin()->attachedSheet() == driver.app().sysStatWin();
    }
    // The rows as the table shows them, with the alignment of each value checked on the way.
    Rows rows(EUSysStat& sheet) {
        ui::TableView& table = *sheet.myTableView;
        Rows shown;
        for (int row = 0; row < table.numberOfRows(); ++row) {
            const ui::CellAttributes name = table.cellAttributes(0, row);
            const ui::CellAttributes value = table.cellAttributes(1, row);
            // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a
            // value; the rows are still collected after a mismatch.
            EXPECT_EQ(name.alignment, ui::Alignment::Left);
            EXPECT_EQ(value.alignment, ui::Alignment::Right);
            shown.emplace_back(name.text, value.text);
        }
        return shown;
    }
    ClientInfo& client() { return *driver.hub().clientinfos(); }
    const TradeSite& firstSite(bool quote) {
        // The list must not be empty, as front() has no fallback. The result refers into the list,
        // so read it before the list is replaced.
        return (quote ? client().localhqsites() : client().localjysites()).tradesites()->front();
    }

    AppDriver driver;
};

TEST_F(StatusSheetTest, FiveRowsNotConnectedAndConnected) {
    EUSysStat& sheet = open();
    EXPECT_TRUE(sheetShown());
    const ui::Rect content = driver.app().sysStatWin()->contentRect();
    EXPECT_EQ(content.width, 300);
    EXPECT_EQ(content.height, 150);
    EXPECT_EQ(rows(sheet), (Rows{
                               {"程序名", kAppTitle},
                               {"行情主站", "未连接行情主站"},
                               {"行情地址", ""},
                               {"交易主站", "未连接交易主站"},
                               {"交易地址", ""},
                           }));
    sheet.cancelButtonClick();

    // Both connections up on their first servers.
    QuotePageLink link(driver.hub());
    link.requestIndexQuotes([](QuoteAnswer<QuoteRows>) {});
    ASSERT_TRUE(AppDriver::waitUntil([&] { return link.waiting() == 0; }));
    // A result of 1 is not yet taken as a connection; the flag is awaited separately before the
    // sheet is read.
    ASSERT_EQ(driver.hub().g_TradeComm()->connect(false, true), 1);
    ASSERT_TRUE(AppDriver::waitUntil([&] { return driver.hub().g_TradeComm()->m_bconokflag; }));

    open();
    const TradeSite& hq = firstSite(true);
    const TradeSite& jy = firstSite(false);
    EXPECT_EQ(rows(sheet), (Rows{
                               {"程序名", kAppTitle},
                               {"行情主站", hq.sname().value_or("")},
                               {"行情地址", "127.0.0.1(" + std::to_string(driver.quoteBroker().port()) + ")"},
                               {"交易主站", jy.sname().value_or("")},
                               {"交易地址", "127.0.0.1(" + std::to_string(driver.tradeBroker().port()) + ")"},
                           }));
    EXPECT_EQ(hq.nport(), driver.quoteBroker().port());

    // A server list without servers while the connection counts as up: empty name and address.
    client().localhqsites().setTradesites(std::vector<TradeSite>{});
    // The sheet is not reopened after the list was emptied, so this also shows that the table
    // reads the site list anew for each cell query.
    EXPECT_EQ(rows(sheet)[1].second, "");
    EXPECT_EQ(rows(sheet)[2].second, "");
}

TEST_F(StatusSheetTest, OverTheMainWindowItLiesWhollyOnTheScreenBelowTheTitleBar) {
    driver.app().afterInit();
    AppDriver::settle();
    ui::Window& main = *driver.app().window();
    ASSERT_TRUE(main.isMaximized());
    open();
    ui::Window& sheet = *driver.app().sysStatWin();
    EXPECT_EQ(main.attachedSheet(), &sheet);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.title(), "系统状态");
    const QRect frame = sheet.frameGeometry();
    EXPECT_TRUE(sheet.screen()->availableGeometry().contains(frame)) << frame.x() << "," << frame.y();
    // In Qt, geometry() leaves out the window frame while frameGeometry() includes it. With the
    // main window's content starting at y = 30, a sheet frame at 30 passes and one at 29,
    // overlapping the title bar, fails.
    EXPECT_GE(frame.top(), main.geometry().top());
}

TEST_F(StatusSheetTest, EscReturnEnterAndTheButtonCloseIt) {
    struct Case {
        const char* name;
        int key;  // -1: the button
        bool closes;
    };
    const Case cases[] = {
        {"Esc", ui::key::Escape, true},
        {"Return", ui::key::Return, true},
        {"keypad Enter", ui::key::KeypadEnter, true},
        {"space", ui::key::Space, false},
        {"the button", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EUSysStat& sheet = open();
        ASSERT_TRUE(sheetShown());
        if (c.key < 0) {
            AppDriver::click(AppDriver::control(sheet, "关 闭"));
        } else {
            AppDriver::pressKey(&sheet, c.key);
        }
        EXPECT_EQ(sheetShown(), !c.closes);
        // sheetShown() turns false if either of its halves does, so the detachment from the login
        // window is checked on its own.
        EXPECT_EQ(driver.app().loginWin()->attachedSheet() == nullptr, c.closes);
        // Space leaves the sheet up; closing it here lets the next case start from a closed sheet.
        if (!c.closes) {
            sheet.cancelButtonClick();
        }
    }
}

}  // namespace
