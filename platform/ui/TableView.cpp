#include "platform/ui/TableView.h"

#include "platform/ui/detail/TextPictures.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>
#include <map>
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
    // A column added at the end: the header adds one section and keeps the others' widths, where a
    // reset would measure every section again.
    void appendColumn(const std::function<void()>& change) {
        const int at = columnCount(QModelIndex());
        beginInsertColumns(QModelIndex(), at, at);
        change();
        endInsertColumns();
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
        // Only the height of a horizontal header's hint counts; with a set height the titles are
        // not measured (every added column would measure all of them again).
        if (fixedHeight > 0)
            return QSize(length(), fixedHeight);
        return QHeaderView::sizeHint();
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

namespace detail {

TextPictures& TextPictures::shared() {
    static TextPictures pictures;
    return pictures;
}

}  // namespace detail

// Paints a cell's text as the cell's attributes say, elided at its tail when it does not fit; the
// selection as the style's highlight. Shaping a text and blending its glyphs one by one cost far
// more than copying finished pixels, and a table of figures shows mostly the same texts in the same
// colours from one redraw to the next: a text seen a second time is drawn into a picture of its
// own, kept up to a bound (TextPictures), and later redraws copy the picture.
class TableView::CellPainter : public detail::RowHeightDelegate {
public:
    explicit CellPainter(TableView& table) : RowHeightDelegate(&table), table_(table) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The cell as Qt's grid would leave it: without the grid lines on its right and bottom.
        const QRect rect = table_.drawsOwnGrid_ ? option.rect.adjusted(0, 0, -1, -1) : option.rect;
        paintCell(painter, rect, option.state & QStyle::State_Selected, option.palette, index.row(),
                  index.column());
    }

    void paintCell(QPainter* painter, const QRect& rect, bool selected, const QPalette& palette, int row,
                   int column) const {
        const CellAttributes cell = table_.cellAttributes(column, row);
        if (selected)
            painter->fillRect(rect, palette.brush(QPalette::Highlight));
        if (cell.text.empty())
            return;
        // The style's text margin on either side.
        const QRect room = rect.adjusted(3, 0, -3, 0);
        const QColor own = detail::toQColor(cell.textColor);
        const QColor color = !selected ? own
                             : table_.selectionKeepsTextColors()
                                 ? readableTextColor(own, palette.color(QPalette::Highlight))
                                 : palette.color(QPalette::HighlightedText);
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QString text = detail::toQString(cell.text);
        const Qt::Alignment align = detail::toQtAlignment(cell.alignment);
        const QImage* picture = pictureOf({text, cell.fontSize, color.rgba(), room.width(), ratio});
        if (picture == nullptr) {
            // Seen for the first time: drawn straight, since most such texts are not seen again.
            const QFont& font = fontOfSize(cell.fontSize);
            painter->save();
            painter->setFont(font);
            painter->setPen(color);
            painter->drawText(room, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                              QFontMetrics(font).elidedText(text, Qt::ElideRight, room.width()));
            painter->restore();
            return;
        }
        const QSizeF size = picture->deviceIndependentSize();
        const double x = align & Qt::AlignHCenter ? room.x() + (room.width() - size.width()) / 2
                         : align & Qt::AlignRight ? room.right() + 1 - size.width()
                                                  : room.x();
        painter->drawImage(QPointF(std::round(x), std::round(room.y() + (room.height() - size.height()) / 2)),
                           *picture);
    }

private:
    using Key = detail::TextPictures::Key;

    const QFont& fontOfSize(double size) const {
        auto it = fonts_.find(size);
        if (it == fonts_.end())
            it = fonts_.emplace(size, detail::systemFont(size)).first;
        return it->second;
    }

    // The text in its font and colour on a clear picture as high as the font, cut at its tail to
    // the width; none the first time a text is asked for.
    const QImage* pictureOf(const Key& key) const {
        const QImage* kept = detail::TextPictures::shared().find(key);
        if (kept == nullptr || !kept->isNull())
            return kept;
        const QFont& font = fontOfSize(key.fontSize);
        const QFontMetrics metrics(font);
        const QString shown = metrics.elidedText(key.text, Qt::ElideRight, key.width);
        const QSize size(std::max(1, metrics.horizontalAdvance(shown)), std::max(1, metrics.height()));
        QImage drawn(size * key.ratio, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(key.ratio);
        drawn.fill(Qt::transparent);
        QPainter p(&drawn);
        p.setFont(font);
        p.setPen(QColor::fromRgba(key.color));
        // Plain text: a name from outside is never markup.
        p.drawText(QRectF(QPointF(0, 0), QSizeF(size)), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   shown);
        p.end();
        // A picture once painted keeps its painting engine, a few kilobytes, as long as it lives: the
        // kept picture is a copy of the pixels alone.
        return detail::TextPictures::shared().keep(key, drawn.copy());
    }

    TableView& table_;
    mutable std::map<double, QFont> fonts_;
};

std::size_t TableView::keptTextPictureBytes() {
    return detail::TextPictures::shared().bytes();
}

std::size_t TableView::keptTextPictureBound() {
    return detail::TextPictures::kByteBound;
}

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
    model_->appendColumn([&] { columns_.push_back({identifier, title, width, nullptr}); });
    setColumnWidth(int(columns_.size()) - 1, int(std::lround(width)));
}

void TableView::removeAllColumns() {
    if (columns_.empty())
        return;
    model_->reset([&] { columns_.clear(); });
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
            selectRow(row);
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

void TableView::setDrawsCellsDirectly(bool direct) {
    if (direct == drawsCellsDirectly())
        return;
    if (direct) {
        drawsOwnGrid_ = showGrid() && gridStyle() == Qt::SolidLine && !isRightToLeft();
        if (drawsOwnGrid_)
            setShowGrid(false);
        cellPainter_ = new CellPainter(*this);
        cellPainter_->rowHeight = int(std::lround(rowHeight_ + spacing_.height));
        setItemDelegate(cellPainter_);
    } else {
        setItemDelegate(rowHeightDelegate());
        delete cellPainter_;
        cellPainter_ = nullptr;
        if (drawsOwnGrid_)
            setShowGrid(true);
        drawsOwnGrid_ = false;
    }
    viewport()->update();
}

void TableView::paintEvent(QPaintEvent* event) {
    if (!drawsOwnGrid_) {
        QTableView::paintEvent(event);
        return;
    }
    // Qt's table draws nothing, not even the grid, without rows and columns.
    if (horizontalHeader()->count() == 0 || verticalHeader()->count() == 0)
        return;
    if (alternatingRowColors()) {
        QTableView::paintEvent(event);
    } else {
        QPainter painter(viewport());
        drawCells(painter, event->region());
    }
    QPainter painter(viewport());
    drawGrid(painter, event->region());
}

// Each dirty rectangle cut to the table's cells, with the visual columns and rows it touches, as
// Qt's table takes them.
std::vector<TableView::DirtyCells> TableView::dirtyCells(const QRegion& region) const {
    const QHeaderView* across = horizontalHeader();
    const QHeaderView* down = verticalHeader();
    const int right = across->length() - across->offset() - 1;
    const int bottom = down->length() - down->offset() - 1;
    std::vector<DirtyCells> out;
    for (QRect dirty : region) {
        dirty.setBottom(std::min(dirty.bottom(), bottom));
        dirty.setRight(std::min(dirty.right(), right));
        if (!dirty.isValid())
            continue;
        const int first = across->visualIndexAt(dirty.left());
        const int last = across->visualIndexAt(dirty.right());
        const int top = down->visualIndexAt(dirty.top());
        const int lowest = down->visualIndexAt(dirty.bottom());
        const DirtyCells cells{dirty, std::max(first, 0), last < 0 ? across->count() - 1 : last, top,
                               lowest < 0 ? down->count() - 1 : lowest};
        if (cells.topRow >= 0 && cells.topRow <= cells.bottomRow)
            out.push_back(cells);
    }
    return out;
}

// The cells Qt's table would draw with its grid, each once, the same pixels, without asking the
// style to draw each cell's row background, which it leaves empty unless the row is selected:
// that, the model indexes and the style options of every cell cost as much as the cells' texts.
void TableView::drawCells(QPainter& painter, const QRegion& region) const {
    const QHeaderView* across = horizontalHeader();
    const QHeaderView* down = verticalHeader();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    if (option.state & QStyle::State_Enabled)
        option.palette.setCurrentColorGroup(QPalette::Normal);
    const int firstRow = std::max(down->visualIndexAt(0), 0);
    int lastRow = down->visualIndexAt(down->viewport()->height());
    lastRow = lastRow < 0 ? down->count() - 1 : lastRow;
    int firstColumn = across->visualIndexAt(0);
    int lastColumn = across->visualIndexAt(across->viewport()->width());
    firstColumn = firstColumn < 0 ? 0 : firstColumn;
    lastColumn = lastColumn < 0 ? across->count() - 1 : lastColumn;
    const int columns = lastColumn - firstColumn + 1;
    std::vector<bool> drawn(std::size_t(std::max(0, (lastRow - firstRow + 1) * columns)));
    QItemSelectionModel* selection = selectionModel();
    for (const DirtyCells& cells : dirtyCells(region)) {
        const auto [dirty, first, last, top, lowest] = cells;
        for (int visualRow = top; visualRow <= lowest; ++visualRow) {
            const int row = down->logicalIndex(visualRow);
            if (down->isSectionHidden(row))
                continue;
            const int y = rowViewportPosition(row);
            const int height = QTableView::rowHeight(row) - 1;
            for (int visualColumn = first; visualColumn <= last; ++visualColumn) {
                const int bit = (visualRow - firstRow) * columns + visualColumn - firstColumn;
                if (bit < 0 || bit >= int(drawn.size()) || drawn[std::size_t(bit)])
                    continue;
                drawn[std::size_t(bit)] = true;
                const int column = across->logicalIndex(visualColumn);
                if (across->isSectionHidden(column))
                    continue;
                option.rect = QRect(columnViewportPosition(column), y, columnWidth(column) - 1, height);
                const bool selected = selection->isSelected(model_->index(row, column));
                if (selected) {
                    QStyleOptionViewItem selectedOption = option;
                    selectedOption.state |= QStyle::State_Selected;
                    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &selectedOption, &painter, this);
                }
                cellPainter_->paintCell(&painter, option.rect, selected, option.palette, row, column);
            }
        }
    }
}

// The lines Qt's grid draws, dirty rectangle by dirty rectangle, the same pixels: Qt strokes each
// line pixel by pixel, which costs more than all the cells of a page of figures; an opaque line is
// filled as a rectangle one pixel wide instead.
void TableView::drawGrid(QPainter& painter, const QRegion& region) const {
    const QHeaderView* across = horizontalHeader();
    const QHeaderView* down = verticalHeader();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool opaque = color.alpha() == 255;
    painter.setPen(QPen(color, 1, Qt::SolidLine));
    // From (x1, y1) to (x2, y2), both ends included; one of them is the same for both ends.
    const auto line = [&](int x1, int y1, int x2, int y2) {
        if (opaque)
            painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), color);
        else
            painter.drawLine(QLineF(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5));
    };
    for (const DirtyCells& cells : dirtyCells(region)) {
        const auto [dirty, first, last, top, lowest] = cells;
        for (int visual = top; visual <= lowest; ++visual) {
            const int row = down->logicalIndex(visual);
            if (down->isSectionHidden(row))
                continue;
            const int y = rowViewportPosition(row) + QTableView::rowHeight(row) - 1;
            line(dirty.left(), y, dirty.right(), y);
        }
        for (int visual = first; visual <= last; ++visual) {
            const int column = across->logicalIndex(visual);
            if (across->isSectionHidden(column))
                continue;
            const int x = columnViewportPosition(column) + columnWidth(column) - 1;
            line(x, dirty.top(), x, dirty.bottom());
        }
    }
}

bool TableView::userMaySelectRow(int row) {
    return !delegate_ || delegate_->shouldSelectRow(*this, row);
}

}  // namespace ui
