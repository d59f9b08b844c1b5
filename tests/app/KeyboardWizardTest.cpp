// The keyboard wizard with the code tables of the simulated market, loaded by "独立行情": the
// commands first, then the stocks, at most 100; the selection wraps and stays in sight; Return and
// a double click open the match, as a trade function from 6100 on.

#include <gtest/gtest.h>

#include "app/EUKey.h"
#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "quote/EGetData.h"
#include "quote/KeyboardSearch.h"
#include "tests/app/AppDriver.h"
#include "tests/app/FakePages.h"
#include "tests/platform/ui/Mouse.h"
#include "tests/support/RunMainLoop.h"

namespace {

using Calls = std::vector<std::string>;

// The fixture starts the whole app on fake pages and goes in through the quotes-only login, so
// each test begins with the main window up and an empty log. Keys go to the main view, not to the
// wizard; the tests then read the wizard's matches, selection and table, and compare the page log
// with the calls a match should cause.
class KeyboardWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppDriver::Options options;
        options.mainViewPages = fakePages(log, panel);
        driver.launch(options);
        TradeSiteInfo& sites = driver.hub().clientinfos()->localhqsites();
        sites.setBfindbest(false);
        sites.setNlastindex(0);
        AppDriver::click(AppDriver::control(*driver.app().loginWin(), "独立行情"));
        // The window comes up through the main loop, so it has to be turned; a failed ASSERT here
        // in SetUp also keeps the test body from running with a null window.
        ASSERT_TRUE(runMainLoopUntil([&] { return driver.app().window() != nullptr; }, 120));
        AppDriver::settle();
        // Drops what the pages logged while starting, since the tests compare the whole log with
        // their own calls.
        log.take();
    }
    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUKey& wizard() { return view().euKey(); }
    // Sends one event per character. The key code only tells letters from digits: in "X9" the X
    // goes as key A and the 9 as Digit1, so the text to search for is carried by characters alone.
    void type(const std::string& text) {
        for (char c : text) {
            ui::KeyEvent event;
            event.keyCode = c >= 'A' ? ui::key::A : ui::key::Digit1;
            event.characters = std::string(1, c);
            view().getKeyBoardEvent(event);
        }
    }
    // Each key carries the same characters, Return and the arrows alike, so only the key code
    // tells them apart.
    void press(int keyCode) {
        ui::KeyEvent event;
        event.keyCode = keyCode;
        event.characters = "\xef\x9c\x80";
        view().getKeyBoardEvent(event);
    }
    // The row's middle in the list's viewport; below the last row for a row past the end.
    QPoint rowPoint(int row) {
        ui::TableView& table = wizard().myTableView();
        const int last = table.numberOfRows() - 1;
        // With 5 rows, row 9 is past last = 4, and the point lies 10 pixels under the bottom of
        // row 4.
        if (row > last) {
            return QPoint(10, table.visualRect(table.model()->index(last, 0)).bottom() + 10);
        }
        return table.visualRect(table.model()->index(row, 0)).center();
    }

    // Before the driver, whose pages write into them to the end.
    PageLog log;
    FakePanelState panel;
    AppDriver driver;
};

TEST_F(KeyboardWizardTest, ListsCommandsFirstThenStocksAtMostAHundred) {
    // A condition on the loaded data: the tables must be large enough for the limit to matter.
    ASSERT_GT(driver.hub().quoteHost().szStockArray.size() + driver.hub().quoteHost().shStockArray.size(),
              100u);
    type("6");
    const std::vector<ProcessInfo>& matches = wizard().m_keyData();
    ASSERT_EQ(matches.size(), kMaxSearchResults);
    std::vector<std::string> commands;
    for (const KeyboardCommand& command : commandArray()) {
        // A command is expected when its sign begins with the typed digit, while a stock below may
        // have the 6 anywhere in its code.
        if (command.sign.front() == '6') {
            commands.push_back(command.gpname);
        }
    }
    for (std::size_t i = 0; i < matches.size(); ++i) {
        // The commands must fill the first rows in the order of commandArray(); each row after
        // them must be a stock.
        if (i < commands.size()) {
            EXPECT_EQ(matches[i].gpname, commands[i]);
        } else {
            EXPECT_EQ(matches[i].typeID, 6001) << i;
            EXPECT_NE(matches[i].gpcode.find('6'), std::string::npos) << matches[i].gpcode;
        }
    }
    EXPECT_EQ(wizard().selectIndex(), 0);
    EXPECT_EQ(wizard().myTableView().numberOfRows(), 100);
    EXPECT_EQ(wizard().myTableView().selectedRow(), 0);
    // Code left in red, name right in red.
    const ui::CellAttributes code = wizard().myTableView().cellAttributes(0, 0);
    // The column comes first in cellAttributes: (1, 0) is the name in row 0.
    const ui::CellAttributes name = wizard().myTableView().cellAttributes(1, 0);
    EXPECT_EQ(code.text, matches[0].showcode);
    EXPECT_EQ(name.text, matches[0].gpname);
    EXPECT_EQ(code.textColor, ui::Color::red());
    EXPECT_EQ(code.alignment, ui::Alignment::Left);
    EXPECT_EQ(name.alignment, ui::Alignment::Right);
}

TEST_F(KeyboardWizardTest, ArrowsWrapAndKeepTheSelectionInSight) {
    type("6");
    const int count = int(wizard().m_keyData().size());
    ui::TableView& table = wizard().myTableView();
    // visualRect is in viewport coordinates, so a negative top means scrolled off above, and a
    // bottom beyond the height means cut off below.
    const auto inSight = [&](int row) {
        const QRect shown = table.visualRect(table.model()->index(row, 0));
        return shown.top() >= 0 && shown.bottom() <= table.viewport()->height();
    };
    // The selection starts at row 0, so one step up wraps to the end: with 100 matches, to row 99.
    press(ui::key::UpArrow);
    EXPECT_EQ(wizard().selectIndex(), count - 1);
    EXPECT_EQ(table.selectedRow(), count - 1);
    EXPECT_TRUE(inSight(count - 1));
    press(ui::key::DownArrow);
    EXPECT_EQ(wizard().selectIndex(), 0);
    EXPECT_TRUE(inSight(0));
    for (int i = 0; i < 12; ++i) {
        press(ui::key::DownArrow);
    }
    EXPECT_EQ(wizard().selectIndex(), 12);
    EXPECT_TRUE(inSight(12));
    // Other keys change nothing.
    press(ui::key::LeftArrow);
    EXPECT_EQ(wizard().selectIndex(), 12);
}

// Without matches the selection is -1, and an arrow must leave it there instead of wrapping.
TEST_F(KeyboardWizardTest, NothingFoundShowsAnEmptyListThatReturnCloses) {
    type("X9");
    EXPECT_TRUE(wizard().m_keyData().empty());
    EXPECT_EQ(wizard().selectIndex(), -1);
    press(ui::key::DownArrow);
    EXPECT_EQ(wizard().selectIndex(), -1);
    press(ui::key::Return);
    EXPECT_FALSE(view().keyShowFlag());
}

TEST_F(KeyboardWizardTest, ReturnOpensTheSelectedMatch) {
    type("600");
    // A copy, because opening a match empties the wizard's own list and the row is still needed
    // for the expected call.
    const std::vector<ProcessInfo> matches = wizard().m_keyData();
    ASSERT_GE(matches.size(), 2u);
    // Row 1 must be a stock, as the expected call is built from its code and market.
    ASSERT_EQ(matches[1].typeID, 6001);
    press(ui::key::DownArrow);
    press(ui::key::KeypadEnter);
    EXPECT_EQ(log.take(), Calls{"zst getHqData " + matches[1].gpcode + " " +
                                std::to_string(matches[1].setcode) + " reload"});
    EXPECT_EQ(view().getHQCurrFunc(), 6001);
    EXPECT_FALSE(view().keyShowFlag());
    EXPECT_TRUE(wizard().m_keyData().empty());
}

TEST_F(KeyboardWizardTest, CommandsOpenByTheirFunctionNumber) {
    struct Case {
        const char* typed;
        Calls calls;
        const char* alert;
    };
    const Case cases[] = {
        {"61", {"grid getTheData 0 14"}, nullptr},
        {"300", {"zst setSwitchInfo 1", "zst getHqData 399300 0 reload"}, nullptr},
        // 6100 and above are trade functions: not logged in.
        {"21", {}, EUMainView::kNotLoggedInText},
        {"22", {}, EUMainView::kNotLoggedInText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        driver.alerts().clear();
        // Puts the view back on the same function before each case; the calls this makes are
        // dropped so that only the command's own are compared.
        view().getHQProcess("", 1, 6004, -1, -1);
        log.take();
        type(c.typed);
        press(ui::key::Return);
        EXPECT_EQ(log.take(), c.calls);
        if (c.alert) {
            ASSERT_EQ(driver.alerts().shown().size(), 1u);
            EXPECT_EQ(driver.alerts().shown().front().message, c.alert);
        } else {
            EXPECT_TRUE(driver.alerts().shown().empty());
        }
        EXPECT_FALSE(view().keyShowFlag());
    }
    // "20" shows or hides the trade panel, or asks for the login window.
    type("20");
    // Kept out of the table and run last, because it leaves the login window's modal session open.
    press(ui::key::Return);
    EXPECT_TRUE(driver.app().inLoginModalSession());
}

TEST_F(KeyboardWizardTest, ClicksSelectAndDoubleClicksOpen) {
    type("600");
    // Copied for the same reason as in the test above: the wizard's list changes with further
    // typing.
    const std::vector<ProcessInfo> matches = wizard().m_keyData();
    ASSERT_GE(matches.size(), 3u);
    ui::TableView& table = wizard().myTableView();
    // Clicks go to the viewport, whose coordinates rowPoint returns.
    QWidget* rows = table.viewport();
    testmouse::click(rows, rowPoint(2));
    AppDriver::settle();
    EXPECT_EQ(wizard().selectIndex(), 2);
    EXPECT_TRUE(view().keyShowFlag());
    // Below the last row: the selection stays, nothing opens.
    type("0");
    type("0");
    type("0");
    // The zeros add to the "600" already typed, making "600000". Fewer than 9 matches puts row 9
    // past the end, so rowPoint(9) gives a point under the list.
    const int count = int(wizard().m_keyData().size());
    ASSERT_LT(count, 9) << "a code of six digits matches few stocks";
    press(ui::key::DownArrow);
    // Read back, not assumed to be 1: with a single match the arrow wraps to row 0.
    const int selected = wizard().selectIndex();
    testmouse::click(rows, rowPoint(9));
    testmouse::doubleClick(rows, rowPoint(9));
    AppDriver::settle();
    EXPECT_EQ(wizard().selectIndex(), selected);
    EXPECT_TRUE(view().keyShowFlag());
    EXPECT_EQ(log.take(), Calls{});
    // A double click needs no Return and opens the row under the mouse, whichever row was selected
    // before.
    testmouse::doubleClick(rows, rowPoint(0));
    AppDriver::settle();
    EXPECT_FALSE(view().keyShowFlag());
    EXPECT_EQ(view().getHQCurrFunc(), 6001);
}

}  // namespace
