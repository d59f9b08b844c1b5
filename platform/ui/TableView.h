#pragma once
// Table views: columns by identifier, rows from a data source, per-cell font, colour and alignment
// from a delegate, custom header drawing with a settable height, header clicks, click and
// double-click actions, a context menu, an overridable wheel and scrolling a row into view.

#include <QTableView>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/detail/ItemViewBase.h"

namespace ui {

class TableView;

// What a cell shows; the delegate may change any of it before the cell is drawn.
struct CellAttributes {
    std::string text;
    double fontSize = 13;
    Color textColor = Color::black();
    Alignment alignment = Alignment::Left;
};

class TableDataSource {
public:
    virtual ~TableDataSource() = default;
    virtual int numberOfRows(TableView& table) = 0;
    virtual std::string objectValue(TableView& table, const std::string& column, int row) = 0;
};

class TableDelegate {
public:
    virtual ~TableDelegate() = default;
    virtual void willDisplayCell(TableView&, CellAttributes&, const std::string& /*column*/, int /*row*/) {}
    // Asked for the user's clicks only; a refused row is not selected, though the click still acts.
    virtual bool shouldSelectRow(TableView&, int /*row*/) { return true; }
    virtual void selectionDidChange(TableView&) {}
    // A click (press and release) on a column's header; the selection does not change.
    virtual void didClickTableColumn(TableView&, const std::string& /*column*/) {}
};

// Draws a column's header in the header's own y-up coordinates.
class TableHeaderCell {
public:
    virtual ~TableHeaderCell() = default;
    virtual void draw(Canvas& canvas, const Rect& frame, const std::string& title) = 0;
};

class TableView : public detail::ItemViewBase<TableView, QTableView> {
public:
    explicit TableView(const Rect& frame);
    ~TableView() override;

    void addColumn(const std::string& identifier, const std::string& title, double width);
    // Takes every column away at once (a grid whose columns come with each reply).
    void removeAllColumns();
    int numberOfColumns() const { return int(columns_.size()); }
    // -1 when there is no such column.
    int columnWithIdentifier(const std::string& identifier) const;
    const std::string& columnIdentifier(int column) const {
        return columns_.at(std::size_t(column)).identifier;
    }
    void setColumnTitle(const std::string& identifier, const std::string& title);
    void setHeaderCell(const std::string& identifier, std::shared_ptr<TableHeaderCell> cell);

    // The header's height; until it is set the header is as high as its titles need.
    void setHeaderHeight(double height);
    double headerHeight() const;

    void setRowHeight(double height);
    double rowHeight() const;
    // Extra room between cells (width between columns, height between rows).
    void setIntercellSpacing(Size spacing);
    Size intercellSpacing() const { return spacing_; }

    // Not owned.
    void setDataSource(TableDataSource* source) { source_ = source; }
    void setDelegate(TableDelegate* delegate) { delegate_ = delegate; }
    TableDelegate* delegate() const { return delegate_; }

    // Asks the data source again; selected rows that still exist stay selected.
    void reloadData();
    int numberOfRows() const;

    int selectedRow() const;
    std::vector<int> selectedRows() const;
    void selectRow(int row, bool extendSelection = false);
    void deselectAll();
    // Scrolls up or down just enough to show the whole row; the horizontal position stays.
    void scrollRowToVisible(int row);

    // The cell as the delegate would have it drawn.
    CellAttributes cellAttributes(int column, int row);

    // Draws each cell's text straight in its font, colour and alignment, asking the data source
    // and the delegate once per cell, instead of through the style's general item layout: for
    // tables of short texts that redraw many cells often. Off unless set.
    void setDrawsCellsDirectly(bool direct);
    bool drawsCellsDirectly() const { return cellPainter_ != nullptr; }
    // The bytes of the text pictures the direct drawing keeps for every table, and their bound.
    static std::size_t keptTextPictureBytes();
    static std::size_t keptTextPictureBound();

protected:
    QHeaderView* header() const override { return horizontalHeader(); }
    int rowAtPosition(QPoint position) const override { return rowAt(position.y()); }
    bool userMaySelectRow(int row) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Column {
        std::string identifier;
        std::string title;
        double width;
        std::shared_ptr<TableHeaderCell> headerCell;
    };
    class Model;
    class Header;
    class CellPainter;
    friend class Model;
    friend class Header;
    friend class CellPainter;

    std::vector<Column> columns_;
    Model* model_;
    Header* header_;
    CellPainter* cellPainter_ = nullptr;
    // While cells are drawn directly the table draws its own grid lines (Qt's grid is off).
    bool drawsOwnGrid_ = false;
    struct DirtyCells {
        QRect area;
        int firstColumn, lastColumn, topRow, bottomRow;
    };
    std::vector<DirtyCells> dirtyCells(const QRegion& region) const;
    void drawCells(QPainter& painter, const QRegion& region) const;
    void drawGrid(QPainter& painter, const QRegion& region) const;
    TableDataSource* source_ = nullptr;
    TableDelegate* delegate_ = nullptr;
    Size spacing_;
    double rowHeight_ = 17;
};

}  // namespace ui
