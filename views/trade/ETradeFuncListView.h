#pragma once
// The function tree: the left column of the trade panel, a one-segment header over an outline of
// the account's trade functions read from the bundle resource "tradeFuncInfo", nested as the
// resource nests them (a group is an item with children, marked ＋/－ and opened by a click). A click
// opens the function its name stands for (or a broker service page); a function opened elsewhere
// is selected here by name without being opened again.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/OutlineView.h"
#include "platform/ui/ScrollView.h"
#include "views/base/EUBase.h"
#include "views/trade/Node.h"
#include "views/trade/TradeFuncInfo.h"

class ETradeFuncListView : public EUBase, public ui::OutlineDataSource, public ui::OutlineDelegate {
public:
    // The tree of the account kind at this moment ("xy" for a credit account, else "gp"); `info`
    // stands in for the bundle's resource.
    ETradeFuncListView(const ui::Rect& frame, EGetData& hub, const TradeFuncInfo& info);
    ETradeFuncListView(const ui::Rect& frame, EGetData& hub)
        : ETradeFuncListView(frame, hub, TradeFuncInfo::fromBundle()) {}
    ~ETradeFuncListView() override;

    void setFrame(const ui::Rect& frame) override;
    // Selects the node of a function opened elsewhere: the first node named for (typeID, pareOne),
    // the groups above it expanded; none when the tree has no such node. Opens nothing.
    void dealSelect(std::int32_t typeID, std::int32_t pareOne);

    ui::OutlineView& funcList() const { return *funcList_; }
    ui::SegmentedControl& segment() const { return *segment_; }
    ui::ScrollView& scrollView() const { return *scrollView_; }
    const Node& rootNode() const { return rootNode_; }
    const Node& serviceNode() const { return serviceNode_; }
    // The node of the selected row, if any.
    const Node* selectedNode() const;

    // Data source and delegate of the outline.
    int numberOfChildren(ui::OutlineView& outline, ui::OutlineItem item) override;
    ui::OutlineItem child(ui::OutlineView& outline, int index, ui::OutlineItem item) override;
    bool isItemExpandable(ui::OutlineView& outline, ui::OutlineItem item) override;
    std::string objectValue(ui::OutlineView& outline, ui::OutlineItem item) override;
    void willDisplayCell(ui::OutlineView& outline, ui::OutlineCell& cell, ui::OutlineItem item) override;
    bool shouldSelectItem(ui::OutlineView& outline, ui::OutlineItem item) override;

    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;

private:
    const Node& shownRoot() const;
    void dealBarView();
    void segmentClick();
    void singleClick();
    void toggle(const Node& group);
    void open(const Node& node);

    ui::SegmentedControl* segment_;
    std::vector<TradeFuncItem> funcInfoArray_;
    std::vector<TradeFuncItem> serviceInfoArray_;
    ui::OutlineView* funcList_;
    Node rootNode_;
    Node serviceNode_;
    bool clickFlag_ = false;
    ui::Rect viewRect_;
    ui::ScrollView* scrollView_;
};
