/*
 * Exercises menus from three sides: the Menu and MenuItem objects, the QMenu and QAction behind
 * them, and the widgets that show them. Changes made through a Menu are read back through Qt's
 * objects, so the two must stay in step. Later tests share one menu between a menu bar and a
 * pop-up button, let a window mirror the application's main menu, and open context menus by right
 * click. The last one replaces a menu from inside its own item's action, where the moment of
 * destruction matters.
 */
#include "platform/ui/Menu.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <gtest/gtest.h>

#include <set>

#include "Mouse.h"

#include "platform/ui/Application.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

using namespace ui;

// Flattens a menu into its titles in order, with "-" for a separator, so that a whole layout can
// be compared at once.
std::vector<std::string> titles(Menu& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.numberOfItems(); ++i) {
        out.push_back(menu.itemAt(i).isSeparator() ? "-" : menu.itemAt(i).title());
    }
    return out;
}

TEST(Menu, ItemsCarryTagsActionsAndMarks) {
    std::vector<int> clicked;
    auto click = [&](MenuItem& item) { clicked.push_back(item.tag()); };
    auto index = Menu::create("大盘走势");
    index->addItem("上证180走势", 7030, click);
    index->addItem("上证综指走势\tF3", 7031, click);
    index->addSeparator();
    index->addItem("深证100走势", 7034, click);
    // Inserting at 1 pushes the later entries down, so the item tagged 7031 moves from index 1 to
    // 2, the index marked below.
    index->insertItem(1, "插入", 7099, click);
    EXPECT_EQ(titles(*index),
              (std::vector<std::string>{"上证180走势", "插入", "上证综指走势\tF3", "-", "深证100走势"}));

    ASSERT_NE(index->itemWithTag(7034), nullptr);
    index->itemWithTag(7034)->trigger();
    index->itemAt(0).trigger();
    EXPECT_EQ(clicked, (std::vector<int>{7034, 7030}));
    // An unknown tag gives a null pointer, so callers must check before they use the result.
    EXPECT_EQ(index->itemWithTag(7000), nullptr);

    // Choosing an item does not mark it; marks are set on purpose, one at a time for a pop-up.
    EXPECT_FALSE(index->itemAt(0).state());
    index->markOnly(2);
    EXPECT_TRUE(index->itemAt(2).state());
    EXPECT_TRUE(index->itemAt(2).qaction()->isChecked());
    // Qt by itself toggles a checkable action when it is triggered, which would clear this mark.
    // The item has to stay checked.
    index->itemAt(2).trigger();
    EXPECT_TRUE(index->itemAt(2).qaction()->isChecked());
    // An index of -1 marks nothing and so clears the mark that was set.
    index->markOnly(-1);
    EXPECT_FALSE(index->itemAt(2).state());

    index->removeItemAt(1);
    // The separator counts as an action too: five entries less the inserted one leave four.
    EXPECT_EQ(index->qmenu()->actions().size(), 4);
}

// The colours drawn in the left margin of an item's row, where a check box would go.
std::set<QRgb> marginColours(QMenu& menu, const QImage& image, int row) {
    const QRect area = menu.actionGeometry(menu.actions().at(row));
    std::set<QRgb> colours;
    // The outermost pixels of the row are left out, so that its edges add no colours of their own.
    // What remains is a strip 20 pixels wide.
    for (int y = area.top() + 2; y < area.bottom() - 1; ++y) {
        for (int x = area.left() + 2; x < area.left() + 22; ++x) {
            colours.insert(image.pixel(x, y));
        }
    }
    return colours;
}

// Only a marked item shows a box with its mark; items without a state, beside it or alone, show none.
TEST(Menu, OnlyAMarkedItemShowsACheckBox) {
    struct Case {
        bool markFirst;
        std::vector<bool> boxed;
    };
    // Without a mark neither row has a box. With the first row marked, its neighbour must still
    // show none.
    const Case cases[] = {{false, {false, false}}, {true, {true, false}}};
    for (const Case& c : cases) {
        auto menu = Menu::create("系统");
        menu->addItem("交易登录", 7000, nullptr);
        menu->addItem("退出系统", 7001, nullptr);
        if (c.markFirst) {
            menu->itemAt(0).setState(true);
        }
        QMenu& q = *menu->qmenu();
        // The menu is never popped up, so it gets its natural size here before it is drawn into an
        // image.
        q.adjustSize();
        const QImage image = q.grab().toImage();
        for (int row = 0; row < 2; ++row) {
            // A blank margin has a single colour; a box with its mark brings in more, so a count
            // above 1 means that something is drawn there.
            EXPECT_EQ(marginColours(q, image, row).size() > 1, c.boxed[std::size_t(row)])
                << "mark " << c.markFirst << " row " << row;
            EXPECT_EQ(menu->itemAt(row).qaction()->isCheckable(), c.boxed[std::size_t(row)]);
        }
        // A mark taken away leaves no box.
        menu->itemAt(0).setState(false);
        // The picture has to be taken again, since the earlier image still shows the mark.
        const QImage cleared = q.grab().toImage();
        EXPECT_EQ(marginColours(q, cleared, 0).size(), 1u);
    }
}

TEST(Menu, SubmenusAreInsertedAndReplacedAtPositions) {
    Menu bar;
    bar.addSubmenu(Menu::create("应用"));
    bar.addSubmenu(Menu::create("功能"));
    auto trade = Menu::create("交易");
    trade->addItem("交易登录\tF2", 7100);
    bar.insertSubmenu(1, trade);
    EXPECT_EQ(titles(bar), (std::vector<std::string>{"应用", "交易", "功能"}));

    // Replace the trade menu after a login.
    auto loggedIn = Menu::create("交易");
    // The element type is deduced from the first entry, which is why that one alone spells out
    // std::pair.
    for (auto [title, tag] :
         {std::pair{"显示/隐藏\tF2", 7104}, {"交易锁定", 7103}, {"切换用户", 7102}, {"退出交易", 7101}}) {
        loggedIn->addItem(title, tag);
    }
    // The item at index 1 stays in the bar and just gets another submenu; its QAction must then
    // point to the new QMenu as well.
    bar.itemAt(1).setSubmenu(loggedIn);
    ASSERT_EQ(bar.itemAt(1).submenu(), loggedIn);
    EXPECT_EQ(bar.itemAt(1).qaction()->menu(), loggedIn->qmenu());
    EXPECT_EQ(bar.itemAt(1).submenu()->numberOfItems(), 4);
}

TEST(Menu, HiddenPopUpSharesTheMenuBarsMenuAndMarksIt) {
    auto domains = Menu::create("沪深分类");
    for (int i = 0; i < 3; ++i)
        domains->addItem("item" + std::to_string(i), 7011 + i);
    Menu bar;
    bar.addSubmenu(domains);
    // The button has an empty frame and works on the very menu the bar holds. Selecting index 2 in
    // it therefore marks the item that the bar shows.
    PopUpButton hidden({0, 0, 0, 0}, domains);
    hidden.selectItemAtIndex(2);
    EXPECT_TRUE(bar.itemAt(0).submenu()->itemAt(2).state());
    hidden.selectItemAtIndex(-1);
    EXPECT_FALSE(domains->itemAt(2).state());
    EXPECT_EQ(hidden.indexOfSelectedItem(), -1);
}

TEST(Menu, WindowsFollowTheMainMenu) {
    Menu& main = Application::mainMenu();
    // The main menu is shared by the whole application, so the test empties it first, whatever was
    // there, and again at the end.
    main.removeAllItems();
    main.addSubmenu(Menu::create("应用"));
    Window window({0, 0, 200, 100}, Titled | Closable);
    window.setShowsMainMenu(true);
    main.insertSubmenu(1, Menu::create("功能"));
    // Pending events are run before the window's bar is examined, here and after the removal, so
    // the bar need not follow within the call itself.
    QCoreApplication::processEvents();
    ASSERT_EQ(window.menuBar()->actions().size(), 2);
    EXPECT_EQ(window.menuBar()->actions()[1]->text().toStdString(), "功能");
    main.removeItemAt(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.menuBar()->actions().size(), 1);
    main.removeAllItems();
}

}  // namespace

namespace {

using namespace ui;

TEST(Menu, ContextMenusOpenWhereTheRightClickHappened) {
    auto menu = Menu::create();
    menu->addItem("加入自选股", 1);
    View view({0, 0, 200, 100});
    view.setMenu(menu);
    view.show();
    QApplication::processEvents();
    // The press alone must open the menu; no release is sent.
    testmouse::send(&view, QEvent::MouseButtonPress, {50, 30}, Qt::RightButton);
    ASSERT_TRUE(menu->qmenu()->isVisible());
    EXPECT_EQ(menu->qmenu()->pos(), view.mapToGlobal(QPoint(50, 30)));
    // Hidden again because the table below uses the same menu: if it stayed open, the later
    // visibility check would prove nothing.
    menu->qmenu()->hide();

    TableView table({0, 0, 200, 100});
    table.addColumn("name", "名称", 100);
    struct OneRow : TableDataSource {
        int numberOfRows(TableView&) override { return 1; }
        std::string objectValue(TableView&, const std::string&, int) override { return "万科A"; }
    } rows;
    table.setDataSource(&rows);
    table.setRowHeight(20);
    table.setMenu(menu);
    table.reloadData();
    table.show();
    QApplication::processEvents();
    // With rows 20 high, y 10 in the viewport falls in row 0, the row that clickedRow must report.
    testmouse::send(table.viewport(), QEvent::MouseButtonPress, {10, 10}, Qt::RightButton);
    EXPECT_EQ(table.clickedRow(), 0);
    EXPECT_EQ(table.selectedRow(), -1);  // a right click does not select
    EXPECT_TRUE(menu->qmenu()->isVisible());
    menu->qmenu()->hide();
}

}  // namespace

namespace {

using namespace ui;

// An item whose action replaces the menu it sits in (the trade menu rebuilt at a logout): Qt is still
// in that menu's key handling when the action returns, so the menu and the item's action stay until
// then, and go on the next turn of the run loop; outside a choice they go at once.
TEST(Menu, AMenuReplacedByItsOwnItemGoesOnceTheChoiceIsDelivered) {
    Menu bar;
    MenuItem& holder = bar.addSubmenu(Menu::create("交易"));
    bool delivering = false;
    std::vector<std::string> destroyedDuringDelivery;
    auto rebuild = [&](MenuItem&) {
        auto next = Menu::create("交易");
        next->addItem("交易登录\tF2", 7100);
        holder.setSubmenu(next);
    };
    holder.submenu()->addItem("退出交易", 7101, rebuild);
    // QPointer becomes null when its object is destroyed, so the test can ask about both objects
    // without touching freed memory.
    QPointer<QMenu> former = holder.submenu()->qmenu();
    QPointer<QAction> chosen = holder.submenu()->itemAt(0).qaction();
    for (QObject* watched : std::initializer_list<QObject*>{former.data(), chosen.data()}) {
        // The class name is fetched now because destroyed is emitted from QObject's destructor,
        // when the object no longer reports its derived class.
        QObject::connect(watched, &QObject::destroyed, [&, name = watched->metaObject()->className()] {
            if (delivering)
                destroyedDuringDelivery.push_back(name);
        });
    }
    // Return triggers the active action, so the item must be made active before the key is sent.
    former->setActiveAction(chosen);
    delivering = true;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent returns after the key is handled, so the whole delivery, including the rebuild,
    // falls while the flag is set.
    QApplication::sendEvent(former, &press);
    delivering = false;
    EXPECT_EQ(destroyedDuringDelivery, std::vector<std::string>{});
    // The replacement is in place at once; what waits is the destruction of the old menu and
    // action.
    EXPECT_EQ(holder.submenu()->itemAt(0).tag(), 7100);
    EXPECT_EQ(holder.qaction()->menu(), holder.submenu()->qmenu());
    // Runs the work posted during the choice, after which both pointers must be null.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(former.isNull());
    EXPECT_TRUE(chosen.isNull());

    QPointer<QAction> login = holder.submenu()->itemAt(0).qaction();
    // No choice is being delivered now, so the action must be gone straight after the removal,
    // with no events run in between.
    holder.submenu()->removeItemAt(0);
    EXPECT_TRUE(login.isNull());
}

}  // namespace
