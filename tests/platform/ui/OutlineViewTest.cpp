/*
 * Drives an OutlineView over a small two-level tree that serves as both data source and delegate.
 * The fixture wires the tree and the click actions to the view, reloads and shows it, then the
 * tests expand groups, read cells through the Qt model and send mouse clicks. Row numbers count
 * the rows shown, so they shift as groups open and close.
 */
#include "platform/ui/OutlineView.h"

#include <QApplication>

#include <gtest/gtest.h>

#include "Mouse.h"

namespace {

using namespace ui;

struct Node {
    std::string name;
    std::vector<Node> children;
    bool group = false;
};

// Two groups of trade functions; group rows may be selected too, "查询" refuses the user's click.
struct FunctionTree : OutlineDataSource, OutlineDelegate {
    static Node leaf(const char* name) { return {name, {}, false}; }
    Node root{
        "",
        {{"委托", {leaf("买入"), leaf("卖出")}, true}, {"查询", {leaf("资金股份"), leaf("当日委托")}, true}},
        true};
    // Names the delegate was asked about, refused ones included; it stays empty when no question
    // was put.
    std::vector<std::string> opened;

    // A null item stands for the invisible root; others are the addresses of nodes.
    static const Node& node(OutlineItem item, const Node& root) {
        return item ? *static_cast<const Node*>(item) : root;
    }
    int numberOfChildren(OutlineView&, OutlineItem item) override {
        return int(node(item, root).children.size());
    }
    OutlineItem child(OutlineView&, int index, OutlineItem item) override {
        // The address of the vector's element serves as the item, so the children must not be
        // added to or moved while the view holds items.
        return &node(item, root).children.at(std::size_t(index));
    }
    bool isItemExpandable(OutlineView&, OutlineItem item) override { return node(item, root).group; }
    std::string objectValue(OutlineView&, OutlineItem item) override { return node(item, root).name; }
    void willDisplayCell(OutlineView&, OutlineCell& cell, OutlineItem item) override {
        // Groups get a "+" before their title and leaves get the icon, so the tests can tell that
        // the delegate had its say on a cell.
        if (node(item, root).group) {
            cell.title = "+" + cell.title;
        } else {
            cell.image = icon;
        }
    }
    Image icon{[] {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }()};
    bool shouldSelectItem(OutlineView&, OutlineItem item) override {
        opened.push_back(node(item, root).name);
        return node(item, root).name != "查询";
    }
};

class OutlineViewTest : public testing::Test {
protected:
    void SetUp() override {
        outline.setRowHeight(20);
        outline.setIndentationPerLevel(5);
        outline.setDataSource(&tree);
        outline.setDelegate(&tree);
        outline.setAction([this](OutlineView& o) { clicks.push_back(o.clickedRow()); });
        // Double clicks are recorded with 100 added to keep them apart: 102 is a double click on
        // row 2.
        outline.setDoubleAction([this](OutlineView& o) { clicks.push_back(100 + o.clickedRow()); });
        outline.reloadData();
        outline.show();
        QApplication::processEvents();
    }
    // The middle of a row 20 high, in viewport coordinates: row 3 gives y 70.
    QPoint rowPoint(int row) const { return {40, row * 20 + 10}; }

    // Declared before the view, so it is built first and destroyed after the view that points to
    // it.
    FunctionTree tree;
    OutlineView outline{{0, 0, 200, 200}};
    std::vector<int> clicks;
};

TEST_F(OutlineViewTest, ExpandsCollapsesAndCountsShownRows) {
    EXPECT_EQ(outline.numberOfRows(), 2);
    const Node* query = &tree.root.children[1];
    outline.expandItem(query);
    EXPECT_TRUE(outline.isItemExpanded(query));
    // The two groups plus the two children of the second one, which take rows 2 and 3.
    EXPECT_EQ(outline.numberOfRows(), 4);
    EXPECT_EQ(outline.itemAtRow(2), &query->children[0]);
    EXPECT_EQ(outline.rowForItem(&query->children[1]), 3);
    EXPECT_EQ(outline.cellForItem(query).title, "+查询");
    EXPECT_EQ(outline.model()->data(outline.model()->index(0, 0)).toString().toStdString(), "+委托");
    // Reloading must not close groups the user has opened.
    outline.reloadData();
    EXPECT_TRUE(outline.isItemExpanded(query));
    outline.collapseItem(query);
    EXPECT_EQ(outline.numberOfRows(), 2);
    EXPECT_EQ(outline.indentation(), 5);
    EXPECT_EQ(outline.visualRect(outline.model()->index(1, 0)).height(), 20);
}

TEST_F(OutlineViewTest, LeavesShowTheirImage) {
    outline.expandItem(&tree.root.children[0]);
    QAbstractItemModel* model = outline.model();
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::DecorationRole).isValid());
    // A leaf is reached through its group's index as parent: first child of the first group.
    QModelIndex buy = model->index(0, 0, model->index(0, 0));
    EXPECT_EQ(model->data(buy).toString().toStdString(), "买入");
    EXPECT_TRUE(model->data(buy, Qt::DecorationRole).isValid());
}

TEST_F(OutlineViewTest, UserClicksAskTheDelegateProgramSelectionDoesNot) {
    outline.expandItem(&tree.root.children[0]);  // rows: 委托, 买入, 卖出, 查询
    testmouse::click(outline.viewport(), rowPoint(1));
    EXPECT_EQ(outline.selectedRow(), 1);
    testmouse::click(outline.viewport(), rowPoint(3));
    EXPECT_EQ(outline.selectedRow(), 1);  // refused
    testmouse::doubleClick(outline.viewport(), rowPoint(2));
    EXPECT_EQ(outline.selectedRow(), 2);
    // The refused click on row 3 still runs the action. The double click gives its plain click
    // first, 2, and then 102.
    EXPECT_EQ(clicks, (std::vector<int>{1, 3, 2, 102}));

    tree.opened.clear();
    // Row 3 is the one refused to the mouse; selecting it from code succeeds and never asks the
    // delegate.
    outline.selectRow(3);
    EXPECT_EQ(outline.selectedRow(), 3);
    EXPECT_TRUE(tree.opened.empty());
}

}  // namespace
