#include "platform/ui/TableView.h"

#include <QAbstractTableModel>
#include <QPainter>
#include <QScrollBar>

#include <cmath>
#include <set>

namespace ui {

class TableView::Model : public QAbstractTableModel {
public:
    explicit Model(TableView& table) : QAbstractTableModel(&table), table_(table) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || !table_.source_ ? 0 : std::max(0, table_.source_->numberOfRows(table_));
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : table_.numberOfColumns();
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role != Qt::DisplayRole && role != Qt::FontRole && role != Qt::ForegroundRole &&
            role != Qt::TextAlignmentRole) {
            return {};
        }
        CellAttributes cell = table_.cellAttributes(index.column(), index.row());
        switch (role) {
            case Qt::DisplayRole:
                return detail::toQString(cell.text);
            case Qt::FontRole:
                return detail::systemFont(cell.fontSize);
            case Qt::ForegroundRole:
                return detail::toQColor(cell.textColor);
            default:
                return int(detail::toQtAlignment(cell.alignment) | Qt::AlignVCenter);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= table_.numberOfColumns())
            return {};
        return detail::toQString(table_.columns_[std::size_t(section)].title);
    }

    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    TableView& table_;
};

// Draws columns that have a header cell through it, the others as Qt does; a set height replaces
// the one the titles would need.
class TableView::Header : public QHeaderView {
public:
    explicit Header(TableView& table) : QHeaderView(Qt::Horizontal, &table), table_(table) {}

    int fixedHeight = 0;

    QSize sizeHint() const override {
        QSize hint = QHeaderView::sizeHint();
        if (fixedHeight > 0)
            hint.setHeight(fixedHeight);
        return hint;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override {
        const auto& columns = table_.columns_;
        if (section < 0 || section >= int(columns.size()) || !columns[std::size_t(section)].headerCell) {
            QHeaderView::paintSection(painter, rect, section);
            return;
        }
        painter->save();
        Canvas canvas(painter, height());
        columns[std::size_t(section)].headerCell->draw(
            canvas, {double(rect.x()), 0, double(rect.width()), double(rect.height())},
            columns[std::size_t(section)].title);
        painter->restore();
    }

private:
    TableView& table_;
};

TableView::TableView(const Rect& frame)
    : ItemViewBase(frame), model_(new Model(*this)), header_(new Header(*this)) {
    setHorizontalHeader(header_);
    setModel(model_);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (delegate_ && section >= 0 && section < numberOfColumns())
            delegate_->didClickTableColumn(*this, columns_[std::size_t(section)].identifier);
    });
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setRowHeight(rowHeight_);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (delegate_)
            delegate_->selectionDidChange(*this);
    });
}

TableView::~TableView() = default;

void TableView::addColumn(const std::string& identifier, const std::string& title, double width) {
    model_->reset([&] { columns_.push_back({identifier, title, width, nullptr}); });
    for (std::size_t i = 0; i < columns_.size(); ++i)
        setColumnWidth(int(i), int(std::lround(columns_[i].width)));
}

int TableView::columnWithIdentifier(const std::string& identifier) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].identifier == identifier)
            return int(i);
    }
    return -1;
}

void TableView::setColumnTitle(const std::string& identifier, const std::string& title) {
    int column = columnWithIdentifier(identifier);
    if (column < 0)
        return;
    columns_[std::size_t(column)].title = title;
    horizontalHeader()->viewport()->update();
}

void TableView::setHeaderCell(const std::string& identifier, std::shared_ptr<TableHeaderCell> cell) {
    int column = columnWithIdentifier(identifier);
    if (column < 0)
        return;
    columns_[std::size_t(column)].headerCell = std::move(cell);
    horizontalHeader()->viewport()->update();
}

void TableView::setHeaderHeight(double height) {
    header_->fixedHeight = std::max(1, int(std::lround(height)));
    header_->setMinimumHeight(header_->fixedHeight);
    header_->setMaximumHeight(header_->fixedHeight);
    updateGeometries();
}

double TableView::headerHeight() const {
    return header_->sizeHint().height();
}

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    int h = int(std::lround(height + spacing_.height));
    verticalHeader()->setDefaultSectionSize(h);
    setRowHeightHint(h);
}

double TableView::rowHeight() const {
    return rowHeight_;
}

void TableView::setIntercellSpacing(Size spacing) {
    spacing_ = spacing;
    setRowHeight(rowHeight_);
}

void TableView::reloadData() {
    std::vector<int> selected = selectedRows();
    model_->reset([] {});
    int rows = numberOfRows();
    QSignalBlocker quiet(selectionModel());
    for (int row : selected) {
        if (row < rows)
            selectRow(row, true);
    }
}

int TableView::numberOfRows() const {
    return model_->rowCount({});
}

int TableView::selectedRow() const {
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    int first = rows.front().row();
    for (const QModelIndex& i : rows)
        first = std::min(first, i.row());
    return first;
}

std::vector<int> TableView::selectedRows() const {
    std::set<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.insert(i.row());
    return {rows.begin(), rows.end()};
}

void TableView::selectRow(int row, bool extendSelection) {
    if (row < 0 || row >= numberOfRows() || numberOfColumns() == 0)
        return;
    auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (!extendSelection)
        flags |= QItemSelectionModel::Clear;
    selectionModel()->select(model_->index(row, 0), flags);
}

void TableView::deselectAll() {
    selectionModel()->clearSelection();
}

void TableView::scrollRowToVisible(int row) {
    if (row < 0 || row >= numberOfRows() || numberOfColumns() == 0)
        return;
    QScrollBar* across = horizontalScrollBar();
    const int left = across->value();
    scrollTo(model_->index(row, 0), QAbstractItemView::EnsureVisible);
    across->setValue(left);
}

CellAttributes TableView::cellAttributes(int column, int row) {
    CellAttributes cell;
    if (column < 0 || column >= numberOfColumns())
        return cell;
    const std::string& id = columns_[std::size_t(column)].identifier;
    if (source_)
        cell.text = source_->objectValue(*this, id, row);
    if (delegate_)
        delegate_->willDisplayCell(*this, cell, id, row);
    return cell;
}

bool TableView::userMaySelectRow(int row) {
    return !delegate_ || delegate_->shouldSelectRow(*this, row);
}

}  // namespace ui
