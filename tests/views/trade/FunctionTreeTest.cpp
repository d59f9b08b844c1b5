// The function tree of a stock and of a credit account, logged in to the simulated broker: what the
// rows show, what a click opens, and which node a function opened elsewhere selects, with the
// groups collapsed and expanded.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include "tests/views/trade/TradePanelHost.h"

namespace {

// The first node named `name` at any depth below `parent`.
const Node* find(const Node& parent, const std::string& name) {
    // The search goes depth first: a node is compared before its children, and a group's children
    // before the group's next neighbour. Names must match in full, including leading blanks, and a
    // name that isn't there gives a null pointer.
    for (const auto& child : parent.children) {
        if (child->name == name) {
            return child.get();
        }
        if (const Node* found = find(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The model index of `node` at any depth below `parent` (whose index is `at`).
QModelIndex indexOf(ui::OutlineView& outline, const Node& parent, const QModelIndex& at, const Node& node) {
    // The nodes and the model are walked side by side, which relies on the model listing children
    // in the order of the node's own list.
    for (std::size_t i = 0; i < parent.children.size(); ++i) {
        const QModelIndex index = outline.model()->index(static_cast<int>(i), 0, at);
        // The address decides and not the name, so two nodes with the same name keep their own
        // indexes.
        if (parent.children[i].get() == &node) {
            return index;
        }
        // The child's index is handed down as the parent for the next level, because row numbers
        // start again at 0 under each group.
        if (const QModelIndex below = indexOf(outline, *parent.children[i], index, node); below.isValid()) {
            return below;
        }
    }
    // An invalid index means that the node isn't below this parent, and click turns that into a
    // failed assertion.
    return {};
}

// The user's click on the node's row, which must be shown.
void click(ETradeFuncListView& tree, const Node& node) {
    ui::OutlineView& outline = tree.funcList();
    const QModelIndex index = indexOf(outline, tree.rootNode(), {}, node);
    ASSERT_TRUE(index.isValid()) << node.name;
    // The row is scrolled into view before its rectangle is read: the rectangle is relative to the
    // viewport, and a click at a place outside it would miss the row.
    outline.scrollTo(index);
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, outline.visualRect(index).center());
}

void setGroups(ETradeFuncListView& tree, const Node& parent, bool expanded) {
    // The parent itself is left as it is. When closing, inner groups are closed too, so opening
    // the outer one later doesn't bring their rows back.
    for (const auto& child : parent.children) {
        if (child->isGroup) {
            if (expanded) {
                tree.funcList().expandItem(child.get());
            } else {
                tree.funcList().collapseItem(child.get());
            }
            setGroups(tree, *child, expanded);
        }
    }
}

void setAllGroups(ETradeFuncListView& tree, bool expanded) {
    setGroups(tree, tree.rootNode(), expanded);
}

// The titles of the rows on show, from the top.
std::vector<std::string> shownTitles(ETradeFuncListView& tree) {
    std::vector<std::string> titles;
    for (int row = 0; row < tree.funcList().numberOfRows(); ++row) {
        // The title is taken from the cell, so it contains the indent and the group mark as the
        // user sees them, not the bare name of the node.
        titles.push_back(tree.funcList().cellForItem(tree.funcList().itemAtRow(row)).title);
    }
    return titles;
}

// The lookup goes by node and not by row, so it also works for a row inside a closed group. The
// name has to be in the tree, since the result of find is passed on unchecked.
std::string title(ETradeFuncListView& tree, const std::string& name) {
    return tree.funcList().cellForItem(find(tree.rootNode(), name)).title;
}

TEST(FunctionTree, StockAccountRowsAndClicksFollowTheNameTable) {
    TradePanelHost host;
    ASSERT_TRUE(host.login("880012", "123456"));
    ETradeMainView& panel = host.showPanel();
    ETradeFuncListView& tree = panel.funcList();
    EXPECT_EQ(tree.segment().label(0), "    股  票    ");
    // Levels count from 1 at the top, and a child of a group is at level 2. Position 3 is the
    // first group; the entries before it include plain functions.
    ASSERT_EQ(tree.rootNode().children.size(), 8u);
    EXPECT_EQ(tree.rootNode().children[3]->level, 1);
    EXPECT_TRUE(tree.rootNode().children[3]->isGroup);
    EXPECT_FALSE(tree.rootNode().children[0]->isGroup);
    EXPECT_EQ(tree.rootNode().children[3]->children[0]->level, 2);
    EXPECT_EQ(tree.serviceNode().children.size(), 6u);

    // A top-level function has four blanks, one inside a group seven. A group carries a mark in
    // front instead, ＋ while closed and － while open.
    EXPECT_EQ(title(tree, "买入"), "    买入");
    EXPECT_EQ(title(tree, "资金股份"), "       资金股份");
    EXPECT_EQ(title(tree, "查询"), "＋ 查询");

    // A group opens and closes, and asks for nothing.
    const Node& query = *find(tree.rootNode(), "查询");
    click(tree, query);
    EXPECT_TRUE(tree.funcList().isItemExpanded(&query));
    EXPECT_EQ(title(tree, "查询"), "－ 查询");
    EXPECT_TRUE(host.tradeCalls.empty());
    // This click moves the selection off the group before the group is clicked again. It also
    // opens a function, which is why tradeCalls is cleared before the next check.
    click(tree, *find(tree.rootNode(), "买入"));
    click(tree, query);
    EXPECT_FALSE(tree.funcList().isItemExpanded(&query));
    EXPECT_EQ(title(tree, "查询"), "＋ 查询");
    // A double click (press, release, double click, release, as the window system gives it) is a
    // click and nothing more: the group opens once.
    const Node& bank = *find(tree.rootNode(), "银证业务");
    host.tradeCalls.clear();
    {
        // Row 4 is counted among the top-level nodes, so whether the query group above it is open
        // makes no difference to the index.
        ui::OutlineView& outline = tree.funcList();
        const QPoint at = outline.visualRect(outline.model()->index(4, 0, {})).center();
        QTest::mousePress(outline.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(outline.viewport(), Qt::LeftButton, {}, at);
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at),
                          outline.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(outline.viewport(), &twice);
        QTest::mouseRelease(outline.viewport(), Qt::LeftButton, {}, at);
    }
    // If both halves of the double click toggled the group, it would be closed again by now. The
    // open state therefore proves a single toggle.
    EXPECT_TRUE(tree.funcList().isItemExpanded(&bank));
    EXPECT_TRUE(host.tradeCalls.empty());
    // Some of the functions in the table lie in this group, and click needs their rows on show.
    // The bank group is already open from the double click.
    tree.funcList().expandItem(&query);

    struct Case {
        const char* name;
        std::int32_t tradeType;  // -1: as before
        TradeCall call;
    };
    const Case cases[] = {
        {"卖出", 1, {"", 6101, 1, 1}},       {"撤单", -1, {"", 6104, 7, 1}},
        {"资金股份", 0, {"", 6102, 6, 1}},   {"当日委托", 0, {"", 6104, 12, 1}},
        {"配号查询", 0, {"", 6102, 61, 1}},  {"银证转账", 0, {"", 6103, 14, 1}},
        {"资金转账", 0, {"", 6103, 115, 1}}, {"股东查询", 0, {"", 6102, 2, 1}},
        {"修改密码", -1, {"", 6107, 2, 1}},
    };
    for (const Case& c : cases) {
        host.tradeCalls.clear();
        // 77 is a trade type that no case expects, so a click that failed to set the type would
        // show up. Where the table has -1 the type is not compared.
        host.hub->setTradeType(77);
        click(tree, *find(tree.rootNode(), c.name));
        ASSERT_FALSE(host.tradeCalls.empty()) << c.name;
        // Only the first call is compared, so further calls that a click may cause don't matter
        // here.
        EXPECT_EQ(host.tradeCalls.front(), c.call) << c.name;
        if (c.tradeType >= 0) {
            EXPECT_EQ(host.hub->tradeType(), c.tradeType) << c.name;
        }
        ASSERT_NE(tree.selectedNode(), nullptr);
        EXPECT_EQ(tree.selectedNode()->name, c.name);
    }
    // The row of the function on show does not open it again.
    host.tradeCalls.clear();
    // The last case of the table left this function on show, which makes this the second click on
    // the same row.
    click(tree, *find(tree.rootNode(), "修改密码"));
    EXPECT_TRUE(host.tradeCalls.empty());
}

// Every group of the list is marked and opens by a click, at any depth; a row stands further in for
// each group it lies in, whatever its name's length and whatever blanks the name carries for the
// name table.
TEST(FunctionTree, MarksAndIndentsFollowTheListsGroups) {
    // The list is written to hold the awkward cases: a group inside a group, a name that brings
    // its own four blanks, a plain row after a nested group, and a group with an empty child
    // array.
    const std::optional<TradeFuncInfo> info = TradeFuncInfo::parse(R"(<plist><dict><key>gp</key><array>
        <dict><key>Name</key><string>买入</string></dict>
        <dict><key>Name</key><string>服务</string><key>Children</key><array>
          <dict><key>Name</key><string>我的投资顾问</string></dict>
          <dict><key>Name</key><string>    信用资产查询</string></dict>
          <dict><key>Name</key><string>更多</string><key>Children</key><array>
            <dict><key>Name</key><string>当日委托</string></dict>
          </array></dict>
          <dict><key>Name</key><string>资金股份</string></dict>
        </array></dict>
        <dict><key>Name</key><string>空组</string><key>Children</key><array/></dict>
      </array></dict></plist>)");
    ASSERT_TRUE(info);
    TradePanelHost host;
    // The tree is built from this list without a login or a panel. It still needs the hub, and the
    // host as its delegate, so that clicks are recorded in tradeCalls.
    ETradeFuncListView tree({0, 0, 200, 285}, *host.hub, *info);
    tree.setOperProcessDelegate(&host);
    using Titles = std::vector<std::string>;
    // The empty group stands like a plain function, with four blanks and no mark, since it has
    // nothing to open.
    EXPECT_EQ(shownTitles(tree), (Titles{"    买入", "＋ 服务", "    空组"}));

    click(tree, *find(tree.rootNode(), "服务"));
    // Each level adds three blanks: functions have 4, 7 and 10, group marks stand after 0 and 3.
    // The name with blanks of its own lines up with its neighbours at 7, so those blanks are not
    // counted in.
    EXPECT_EQ(shownTitles(tree), (Titles{"    买入", "－ 服务", "       我的投资顾问", "       信用资产查询",
                                         "   ＋ 更多", "       资金股份", "    空组"}));
    click(tree, *find(tree.rootNode(), "更多"));
    const Titles open = {"    买入",
                         "－ 服务",
                         "       我的投资顾问",
                         "       信用资产查询",
                         "   － 更多",
                         "          当日委托",
                         "       资金股份",
                         "    空组"};
    EXPECT_EQ(shownTitles(tree), open);
    // Two groups have been opened by now and neither asked for a page.
    EXPECT_TRUE(host.tradeCalls.empty());
    click(tree, *find(tree.rootNode(), "当日委托"));
    EXPECT_EQ(host.tradeCalls, (std::vector<TradeCall>{{"", 6104, 12, 1}}));

    // Opened elsewhere, a function inside a group inside a group opens both.
    setAllGroups(tree, false);
    tree.dealSelect(6104, 12);
    EXPECT_EQ(shownTitles(tree), open);
    ASSERT_NE(tree.selectedNode(), nullptr);
    EXPECT_EQ(tree.selectedNode()->name, "当日委托");
}

// The demo list's service group is a group like the others: marked, and its six services indented
// under it.
TEST(FunctionTree, TheDemoServiceGroupIsMarkedAndItsRowsIndented) {
    TradePanelHost host;
    ASSERT_TRUE(host.login("880012", "123456"));
    ETradeFuncListView& tree = host.showPanel().funcList();
    using Titles = std::vector<std::string>;
    EXPECT_EQ(shownTitles(tree), (Titles{"    买入", "    卖出", "    撤单", "＋ 查询", "＋ 银证业务",
                                         "    股东查询", "    修改密码", "＋ 网上服务"}));
    // The group is the last of eight top-level rows. Opening it adds its six services, which makes
    // 14, and the last seven rows are the group and its services.
    click(tree, *find(tree.rootNode(), "网上服务"));
    const Titles titles = shownTitles(tree);
    ASSERT_EQ(titles.size(), 14u);
    EXPECT_EQ(Titles(titles.begin() + 7, titles.end()),
              (Titles{"－ 网上服务", "       晴川理财", "       专家在线", "       我的投资顾问",
                      "       短信汀兰宝", "       鸥信宝", "       软件操作向导"}));
    EXPECT_TRUE(host.quoteCalls.empty());
}

TEST(FunctionTree, CreditAccountTreeAndItsFunctions) {
    TradePanelHost host;
    ASSERT_TRUE(host.login("990001", "654321"));
    ETradeMainView& panel = host.showPanel();
    ASSERT_TRUE(panel.creditAccount());
    EXPECT_EQ(panel.buyButton->title(), "担保品买入");
    EXPECT_EQ(panel.sellButton->title(), "担保品卖出");
    EXPECT_FALSE(panel.RZbuyButton->isHidden());
    EXPECT_FALSE(panel.RZsellButton->isHidden());
    // The call sets title and buttons for the ordinary buy function, and on a credit account both
    // must speak of collateral.
    panel.dealTitleAndButton(6101, 0);
    EXPECT_EQ(panel.titleText().stringValue(), "担保品买入");
    EXPECT_EQ(panel.buyButton->title(), "担保品买入");

    ETradeFuncListView& tree = panel.funcList();
    EXPECT_EQ(tree.segment().label(0), "    信  用    ");
    EXPECT_EQ(tree.rootNode().children.front()->name, "担保品买入");
    // The functions clicked below may lie inside groups, and click needs their rows on show.
    setAllGroups(tree, true);
    // This name has four leading blanks in the list. Its title has the seven blanks of any
    // function at level 2, not eleven.
    EXPECT_EQ(title(tree, "    信用资产查询"), "       信用资产查询");

    host.tradeCalls.clear();
    click(tree, *find(tree.rootNode(), "买券还券"));
    EXPECT_EQ(host.hub->tradeType(), 21);
    ASSERT_FALSE(host.tradeCalls.empty());
    // The last member is 112 for this function, where the other calls tested in this file have 1.
    EXPECT_EQ(host.tradeCalls.front(), (TradeCall{"", 6101, 21, 112}));

    host.tradeCalls.clear();
    click(tree, *find(tree.rootNode(), "    信用资产查询"));
    // The credit asset query sets trade type 9, whereas the queries of the stock account in the
    // table above set 0.
    EXPECT_EQ(host.hub->tradeType(), 9);
    ASSERT_FALSE(host.tradeCalls.empty());
    EXPECT_EQ(host.tradeCalls.front(), (TradeCall{"", 6102, 102, 1}));
}

// At the docked height the credit tree is longer than its column: scrolling brings every row, the
// last ones included, fully inside the tree, with the groups open or closed.
TEST(FunctionTree, EveryRowScrollsIntoTheTreesColumn) {
    const struct {
        const char* account;
        const char* password;
    } accounts[] = {{"880012", "123456"}, {"990001", "654321"}};
    for (const auto& a : accounts) {
        TradePanelHost host;
        ASSERT_TRUE(host.login(a.account, a.password));
        ETradeFuncListView& tree = host.showPanel().funcList();
        // The window is shown so that the tree has its docked size; the rectangles compared below
        // depend on it.
        host.window->show();
        ui::OutlineView& outline = tree.funcList();
        for (bool expanded : {false, true}) {
            setAllGroups(tree, expanded);
            std::vector<QModelIndex> rows;
            for (int i = 0; i < outline.model()->rowCount({}); ++i) {
                const QModelIndex top = outline.model()->index(i, 0, {});
                rows.push_back(top);
                // With the groups closed the condition ends this loop at once, and only top-level
                // rows are collected. It goes one level down, which covers groups directly under
                // the root.
                for (int j = 0; expanded && j < outline.model()->rowCount(top); ++j) {
                    rows.push_back(outline.model()->index(j, 0, top));
                }
            }
            // Taking 20 for a row, at least 13 rows are needed to exceed the column's height of
            // 245, since 12 make 240. A shorter list would fit as a whole and the check would pass
            // without any scrolling.
            if (expanded) {
                ASSERT_GT(rows.size() * 20, 245u) << a.account;
            }
            for (const QModelIndex& row : rows) {
                outline.scrollTo(row);
                // The row's rectangle is relative to the viewport, so it is shifted by the
                // viewport's place in the tree before it is compared with the tree's own
                // rectangle. A row cut off at an edge fails, since contains needs all of it
                // inside.
                const QRect shown =
                    outline.visualRect(row).translated(outline.viewport()->mapTo(&tree, QPoint()));
                EXPECT_TRUE(tree.rect().contains(shown))
                    << a.account << " " << outline.model()->data(row).toString().toStdString() << " at "
                    << shown.top() << ".." << shown.bottom();
            }
        }
    }
}

// A function opened elsewhere selects the first node of its name, in both trees and whatever the
// groups' state; it opens nothing, and a function the tree does not hold selects nothing.
TEST(FunctionTree, DealSelectFindsTheFunctionsNodeInBothTrees) {
    struct Case {
        std::int32_t typeID;
        std::int32_t pareOne;
        const char* name;  // nullptr: nothing selected
    };
    // The same pair can have a different result per account: 6101 with 2 finds nothing here but a
    // function in the credit tree. For 6107 the second number differs between the tables, 5 and 2,
    // and both find the password function.
    const Case stock[] = {
        {6101, 0, "买入"},      {6101, 1, "卖出"},      {6104, 7, "撤单"},      {6102, 6, "资金股份"},
        {6104, 12, "当日委托"}, {6102, 11, "当日成交"}, {6102, 57, "历史委托"}, {6102, 61, "配号查询"},
        {6103, 14, "银证转账"}, {6103, 50, "银行余额"}, {6103, 15, "转账查询"}, {6102, 2, "股东查询"},
        {6107, 5, "修改密码"},  {6101, 2, nullptr},     {6102, 100, nullptr},   {6103, 115, "资金转账"},
        {6104, 119, nullptr},   {6105, -1, nullptr},    {6106, 0, nullptr},     {6108, 0, nullptr},
    };
    // Some names begin with blanks. They must be written as in the list, because find compares
    // whole names.
    const Case credit[] = {
        {6101, 0, "担保品买入"},
        {6101, 1, "担保品卖出"},
        {6101, 2, "融资买入"},
        {6101, 3, "融券卖出"},
        {6101, 8, "担保品划转"},
        {6101, 21, "买券还券"},
        {6104, 7, "撤单"},
        {6104, 119, "担保品划转撤单"},
        {6102, 102, "    信用资产查询"},
        {6102, 120, "    信用上限查询"},
        {6102, 121, "    待缴款查询"},
        {6102, 122, "新股申购"},
        {6102, 100, "    新股申购额度查询"},
        {6103, 115, "资金转账"},
        {6102, 2, "股东列表"},
        {6107, 2, "修改密码"},
        {6102, 999, nullptr},
        {6101, 5, nullptr},
    };
    struct Account {
        const char* login;
        const char* password;
        std::vector<Case> cases;
    };
    // The two tables have different lengths, so they are copied into vectors that one loop can
    // walk.
    const Account accounts[] = {{"880012", "123456", {std::begin(stock), std::end(stock)}},
                                {"990001", "654321", {std::begin(credit), std::end(credit)}}};
    for (const Account& a : accounts) {
        TradePanelHost host;
        ASSERT_TRUE(host.login(a.login, a.password));
        ETradeFuncListView& tree = host.showPanel().funcList();
        for (bool expanded : {false, true}) {
            for (const Case& c : a.cases) {
                const std::string what = std::string(a.login) + (expanded ? " expanded " : " collapsed ") +
                                         std::to_string(c.typeID) + "/" + std::to_string(c.pareOne);
                // The groups are set again for every case, because dealSelect may open the groups
                // around the node it selects.
                setAllGroups(tree, expanded);
                // A row is selected beforehand, so a null selection afterwards shows that
                // dealSelect removed it.
                tree.funcList().selectRow(0);
                host.tradeCalls.clear();
                host.hub->setTradeType(77);
                tree.dealSelect(c.typeID, c.pareOne);
                EXPECT_TRUE(host.tradeCalls.empty()) << what;
                // For 6101 the second number becomes the trade type, so 6101 with 21 gives 21,
                // while 6102 with 6 leaves 77. This also holds where the tree has no such
                // function: 6101 with 5 sets 5 and selects nothing.
                EXPECT_EQ(host.hub->tradeType(), c.typeID == 6101 ? c.pareOne : 77) << what;
                const Node* selected = tree.selectedNode();
                if (c.name == nullptr) {
                    EXPECT_EQ(selected, nullptr) << what;
                    continue;
                }
                ASSERT_NE(selected, nullptr) << what;
                // Addresses are compared, so a later node with the same name would not be
                // accepted.
                EXPECT_EQ(selected, find(tree.rootNode(), c.name)) << what;
            }
        }
    }
}

TEST(FunctionTree, ServicePagesCarryTheEscapedLoginAccount) {
    TradePanelHost host;
    ASSERT_TRUE(host.login());
    ETradeFuncListView& tree = host.showPanel().funcList();
    // The helper hands the service node straight to the tree without a mouse click, so its row
    // needn't be on show. It returns a copy of the calls, because the next use clears them.
    const auto open = [&](std::size_t index) {
        host.quoteCalls.clear();
        tree.shouldSelectItem(tree.funcList(), tree.serviceNode().children.at(index).get());
        return host.quoteCalls;
    };
    EXPECT_EQ(open(1),
              (std::vector<QuoteCall>{{"http://127.0.0.1:17300/service/expert.html?khh=880012", 6007}}));
    // The account is changed after the tree was built, so the next page must read it at the moment
    // of opening. Unescaped, the & would begin a second parameter; the expected text has %26 for
    // it, %3D for the equals sign and %20 for the blank.
    host.hub->tradeInput().accout = "88&x=1 2";
    EXPECT_EQ(
        open(2),
        (std::vector<QuoteCall>{{"http://127.0.0.1:17300/service/adviser.html?khh=88%26x%3D1%202", 6007}}));
    // This page takes no account, so its address stays the same whatever the login holds.
    EXPECT_EQ(open(0), (std::vector<QuoteCall>{{"http://127.0.0.1:17300/service/licai.html", 6007}}));
    EXPECT_TRUE(host.tradeCalls.empty());
}

// The one segment shows the account's tree only; the demo trees hold the broker's services in a
// group of their own, and a click on one opens its page in the web page view.
TEST(FunctionTree, TheDemoTreesOpenEveryServicePage) {
    for (const auto& [account, password] : std::initializer_list<std::pair<const char*, const char*>>{
             {"880012", "123456"}, {"990001", "654321"}}) {
        SCOPED_TRACE(account);
        TradePanelHost host;
        ASSERT_TRUE(host.login(account, password));
        ETradeFuncListView& tree = host.showPanel().funcList();
        // The service rows lie inside a group and must be on show before they can be clicked.
        setAllGroups(tree, true);
        ASSERT_EQ(tree.serviceNode().children.size(), 6u);
        const std::string khh = std::string("?khh=") + account;
        // The order is that of the service node's children, since the loop uses one index for
        // both. Only the second and third page carry the account.
        const std::vector<QuoteCall> expected[] = {
            {{"http://127.0.0.1:17300/service/licai.html", 6007}},
            {{"http://127.0.0.1:17300/service/expert.html" + khh, 6007}},
            {{"http://127.0.0.1:17300/service/adviser.html" + khh, 6007}},
            {{"http://127.0.0.1:17300/service/sms.html", 6007}},
            {{"http://127.0.0.1:17300/service/personal.html", 6007}},
            {{"http://127.0.0.1:17300/service/guide.html", 6007}},
        };
        for (std::size_t i = 0; i < 6; ++i) {
            const std::string& name = tree.serviceNode().children[i]->name;
            // The service node supplies the names, but the click needs the node of that name in
            // the account's own tree, where it lies one level down in a group.
            const Node* node = find(tree.rootNode(), name);
            ASSERT_NE(node, nullptr) << name;
            EXPECT_EQ(node->level, 2) << name;
            host.quoteCalls.clear();
            click(tree, *node);
            EXPECT_EQ(host.quoteCalls, expected[i]) << name;
        }
        // After six clicks no trade function has been asked for: the services go through the quote
        // calls alone.
        EXPECT_TRUE(host.tradeCalls.empty());
    }
}

TEST(FunctionTree, DrawsTheBandBehindTheSegmentHeader) {
    TradePanelHost host;
    ASSERT_TRUE(host.login());
    ETradeFuncListView& tree = host.showPanel().funcList();
    // The band fills the top of the tree: it starts at 255 and is 30 high, which reaches 285, with
    // y counted from the bottom. The grey is 210/255 in each channel.
    EXPECT_EQ(ui::recordDrawing(tree),
              (std::vector<std::string>{"fillColor calibrated 0.823529 0.823529 0.823529 1",
                                        "fillRect 0 255 200 30"}));
    // The segment is 26 high in a band of 30, so it ends at 281 and leaves 4 of the band free
    // above it.
    EXPECT_EQ(ui::widgetFrame(tree.segment()), (ui::Rect{0, 255, 200, 26}));
    // The list starts under the header and ends at the tree's bottom edge.
    EXPECT_EQ(ui::widgetFrame(tree.scrollView()), (ui::Rect{0, 0, 200, 245}));
}

}  // namespace
