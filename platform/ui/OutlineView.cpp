/*
 * Shows a data source's tree in a Qt tree view. The inner model turns Qt's questions about rows
 * and parents into calls on the source, and remembers where it handed each item out, since the
 * source cannot name an item's parent. The view's own methods convert between items, shown rows
 * and model indexes by walking that model. Cell contents are not kept: each request goes to the
 * source and then to the delegate.
 */
#include "platform/ui/OutlineView.h"

#include <QAbstractItemModel>
#include <QPixmap>

namespace ui {

class OutlineView::Model : public QAbstractItemModel {
public:
    // The view becomes the model's QObject parent and deletes it, so `model_` is a plain pointer.
    explicit Model(OutlineView& outline) : QAbstractItemModel(&outline), outline_(outline) {}

    OutlineItem itemOf(const QModelIndex& index) const {
        return index.isValid() ? index.internalPointer() : nullptr;
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        // The range check comes first: rowCount() is 0 without a source, so `source_` is not used
        // below when null.
        if (column != 0 || row < 0 || row >= rowCount(parent))
            return {};
        OutlineItem parentItem = itemOf(parent);
        OutlineItem item = outline_.source_->child(outline_, row, parentItem);
        // Qt asks for parents by child; remember them as the children are handed out.
        places_[item] = {parentItem, row};
        // The index carries the item's pointer, and places are keyed by it alone, so an item may
        // appear only once in the tree.
        return createIndex(row, 0, const_cast<void*>(item));
    }

    QModelIndex parent(const QModelIndex& child) const override {
        auto it = places_.find(itemOf(child));
        // An item at the top level has a null parent, and Qt expects the invalid index for it.
        if (it == places_.end() || !it->second.parent)
            return {};
        OutlineItem parentItem = it->second.parent;
        // The index of a parent needs the parent's own row. With B at row 2 under A, and A at row
        // 1 of the root, B's place gives A and A's place gives row 1.
        auto up = places_.find(parentItem);
        if (up == places_.end())
            return {};
        return createIndex(up->second.row, 0, const_cast<void*>(parentItem));
    }

    int rowCount(const QModelIndex& parent) const override {
        if (!outline_.source_ || parent.column() > 0)
            return 0;
        OutlineItem item = itemOf(parent);
        if (item && !outline_.source_->isItemExpandable(outline_, item))
            return 0;
        return std::max(0, outline_.source_->numberOfChildren(outline_, item));
    }

    bool hasChildren(const QModelIndex& parent) const override {
        if (!outline_.source_)
            return false;
        OutlineItem item = itemOf(parent);
        // Answered without counting, so an expandable item with no children still counts as having
        // some.
        return !item || outline_.source_->isItemExpandable(outline_, item);
    }

    int columnCount(const QModelIndex&) const override { return 1; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        // Other roles leave early, because each answer below costs a call to both source and
        // delegate.
        if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::FontRole &&
            role != Qt::ForegroundRole) {
            return {};
        }
        OutlineCell cell = outline_.cellForItem(itemOf(index));
        switch (role) {
            case Qt::DisplayRole:
                return detail::toQString(cell.title);
            case Qt::DecorationRole:
                return cell.image.isNull() ? QVariant() : QVariant(QPixmap::fromImage(cell.image.qimage()));
            case Qt::FontRole:
                return detail::systemFont(cell.fontSize);
            default:
                return detail::toQColor(cell.textColor);
        }
    }

    void reset() {
        beginResetModel();
        // Cleared inside the reset, so that no place of the old tree is left when views ask again.
        places_.clear();
        endResetModel();
    }

private:
    struct Place {
        OutlineItem parent;
        int row;
    };
    OutlineView& outline_;
    mutable std::unordered_map<OutlineItem, Place> places_;
};

OutlineView::OutlineView(const Rect& frame) : ItemViewBase(frame), model_(new Model(*this)) {
    setModel(model_);
    setUniformRowHeights(true);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    // setModel() installs a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (delegate_)
            delegate_->selectionDidChange(*this);
    });
}

OutlineView::~OutlineView() = default;

void OutlineView::reloadData() {
    // Expanded items stay expanded across a reload.
    std::vector<OutlineItem> expanded;
    for (QModelIndex i = model_->index(0, 0, {}); i.isValid(); i = indexBelow(i)) {
        if (isExpanded(i))
            expanded.push_back(model_->itemOf(i));
    }
    // The reset drops Qt's expansion state, so the items were collected before it. Parents were
    // collected ahead of their children; items no longer in the tree are not found and are
    // skipped.
    model_->reset();
    for (OutlineItem item : expanded)
        expandItem(item);
}

QModelIndex OutlineView::indexOfItem(OutlineItem item) const {
    if (!item || !source_)
        return {};
    // Search the whole tree, expanded or not, breadth first from the root.
    std::vector<QModelIndex> level{QModelIndex()};
    // Each pass replaces one level by its children. A search for a missing item asks the source
    // for the whole tree, which must therefore be finite.
    while (!level.empty()) {
        std::vector<QModelIndex> next;
        for (const QModelIndex& parent : level) {
            for (int r = 0; r < model_->rowCount(parent); ++r) {
                QModelIndex child = model_->index(r, 0, parent);
                if (model_->itemOf(child) == item)
                    return child;
                next.push_back(child);
            }
        }
        level = std::move(next);
    }
    return {};
}

void OutlineView::expandItem(OutlineItem item) {
    QModelIndex index = indexOfItem(item);
    if (index.isValid())
        expand(index);
}

void OutlineView::collapseItem(OutlineItem item) {
    QModelIndex index = indexOfItem(item);
    if (index.isValid())
        collapse(index);
}

bool OutlineView::isItemExpanded(OutlineItem item) const {
    QModelIndex index = indexOfItem(item);
    return index.isValid() && isExpanded(index);
}

int OutlineView::numberOfRows() const {
    int rows = 0;
    for (QModelIndex i = model_->index(0, 0, {}); i.isValid(); i = indexBelow(i))
        ++rows;
    return rows;
}

OutlineItem OutlineView::itemAtRow(int row) const {
    int r = 0;
    for (QModelIndex i = model_->index(0, 0, {}); i.isValid(); i = indexBelow(i), ++r) {
        if (r == row)
            return model_->itemOf(i);
    }
    // Also for a negative row. The root has the same value, so callers can't tell the two apart.
    return nullptr;
}

int OutlineView::rowForItem(OutlineItem item) const {
    int r = 0;
    for (QModelIndex i = model_->index(0, 0, {}); i.isValid(); i = indexBelow(i), ++r) {
        if (model_->itemOf(i) == item)
            return r;
    }
    // An item under a collapsed parent is not shown and has no row either.
    return -1;
}

int OutlineView::selectedRow() const {
    QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rowForItem(model_->itemOf(rows.front()));
}

void OutlineView::selectRow(int row, bool extendSelection) {
    OutlineItem item = itemAtRow(row);
    if (!item)
        return;
    auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // Clearing and selecting go in one call, so the delegate doesn't hear of an empty selection in
    // between.
    if (!extendSelection)
        flags |= QItemSelectionModel::Clear;
    selectionModel()->select(indexOfItem(item), flags);
}

OutlineCell OutlineView::cellForItem(OutlineItem item) {
    OutlineCell cell;
    if (source_)
        cell.title = source_->objectValue(*this, item);
    // The delegate comes last, so it sees the source's title and can replace it.
    if (delegate_)
        delegate_->willDisplayCell(*this, cell, item);
    return cell;
}

int OutlineView::rowAtPosition(QPoint position) const {
    QModelIndex index = indexAt(position);
    return index.isValid() ? rowForItem(model_->itemOf(index)) : -1;
}

bool OutlineView::userMaySelectRow(int row) {
    return !delegate_ || delegate_->shouldSelectItem(*this, itemAtRow(row));
}

}  // namespace ui
