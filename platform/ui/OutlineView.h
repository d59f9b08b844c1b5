#pragma once
// Outline views: a tree of items from a data source. Items are the data source's own pointers
// (nullptr stands for the root) and must stay valid until the next reloadData().

#include <QTreeView>

#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/ui/Canvas.h"
#include "platform/ui/detail/ItemViewBase.h"

namespace ui {

class OutlineView;
using OutlineItem = const void*;

class OutlineDataSource {
public:
    virtual ~OutlineDataSource() = default;
    virtual int numberOfChildren(OutlineView& outline, OutlineItem item) = 0;
    virtual OutlineItem child(OutlineView& outline, int index, OutlineItem item) = 0;
    virtual bool isItemExpandable(OutlineView& outline, OutlineItem item) = 0;
    virtual std::string objectValue(OutlineView& outline, OutlineItem item) = 0;
};

// What a row shows; the delegate may change it before the row is drawn.
struct OutlineCell {
    std::string title;
    Image image;
    double fontSize = 13;
    Color textColor = Color::black();
};

class OutlineDelegate {
public:
    virtual ~OutlineDelegate() = default;
    virtual void willDisplayCell(OutlineView&, OutlineCell&, OutlineItem) {}
    // Asked for the user's clicks only: selectRow() does not ask.
    virtual bool shouldSelectItem(OutlineView&, OutlineItem) { return true; }
    virtual void selectionDidChange(OutlineView&) {}
};

class OutlineView : public detail::ItemViewBase<OutlineView, QTreeView> {
public:
    explicit OutlineView(const Rect& frame);
    ~OutlineView() override;

    // Not owned.
    void setDataSource(OutlineDataSource* source) { source_ = source; }
    void setDelegate(OutlineDelegate* delegate) { delegate_ = delegate; }

    void reloadData();
    void expandItem(OutlineItem item);
    void collapseItem(OutlineItem item);
    bool isItemExpanded(OutlineItem item) const;

    // Rows count the items shown, from the top.
    int numberOfRows() const;
    OutlineItem itemAtRow(int row) const;
    int rowForItem(OutlineItem item) const;
    int selectedRow() const;
    void selectRow(int row, bool extendSelection = false);

    void setRowHeight(double height) { setRowHeightHint(int(std::lround(height))); }
    void setIndentationPerLevel(double points) { setIndentation(int(std::lround(points))); }

    OutlineCell cellForItem(OutlineItem item);

protected:
    QHeaderView* header() const override { return QTreeView::header(); }
    int rowAtPosition(QPoint position) const override;
    bool userMaySelectRow(int row) override;

private:
    class Model;
    friend class Model;
    QModelIndex indexOfItem(OutlineItem item) const;

    Model* model_;
    OutlineDataSource* source_ = nullptr;
    OutlineDelegate* delegate_ = nullptr;
};

}  // namespace ui
