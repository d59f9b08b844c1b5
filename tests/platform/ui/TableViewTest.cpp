#include "platform/ui/TableView.h"
#include "platform/ui/detail/TextPictures.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <malloc.h>

#include "Mouse.h"

#if defined(__SANITIZE_ADDRESS__)
// Part of every AddressSanitizer runtime; g++ ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace ui;

// Three quotes; row 1 may not be selected; rising prices are red and right-aligned.
struct Quotes : TableDataSource, TableDelegate {
    std::vector<std::pair<std::string, double>> rows{{"平安银行", 1.5}, {"万科A", -0.3}, {"浦发银行", 0.8}};
    std::vector<std::string> events;

    int numberOfRows(TableView&) override { return int(rows.size()); }
    std::string objectValue(TableView&, const std::string& column, int row) override {
        const auto& [name, change] = rows.at(std::size_t(row));
        return column == "name" ? name : std::to_string(change).substr(0, 4);
    }
    void willDisplayCell(TableView&, CellAttributes& cell, const std::string& column, int row) override {
        cell.fontSize = 16;
        if (column == "change") {
            cell.alignment = Alignment::Right;
            cell.textColor =
                rows[std::size_t(row)].second > 0 ? Color::red() : Color::calibrated(0, 192 / 255.0, 0);
        }
    }
    bool shouldSelectRow(TableView&, int row) override { return row != 1; }
    void didClickTableColumn(TableView&, const std::string& column) override {
        events.push_back("header " + column);
    }
};

class TableViewTest : public testing::Test {
protected:
    void SetUp() override {
        table.addColumn("name", "名称", 100);
        table.addColumn("change", "涨幅", 60);
        table.setRowHeight(20);
        table.setDataSource(&quotes);
        table.setDelegate(&quotes);
        table.setAction(
            [this](TableView& t) { quotes.events.push_back("click " + std::to_string(t.clickedRow())); });
        table.setDoubleAction(
            [this](TableView& t) { quotes.events.push_back("double " + std::to_string(t.clickedRow())); });
        table.reloadData();
        table.show();
        QApplication::processEvents();
    }
    QPoint rowPoint(int row) const { return {10, row * 20 + 10}; }

    Quotes quotes;
    TableView table{{0, 0, 200, 150}};
};

TEST_F(TableViewTest, CellsComeFromTheDataSourceAndTheDelegate) {
    EXPECT_EQ(table.numberOfRows(), 3);
    EXPECT_EQ(table.columnWithIdentifier("change"), 1);
    EXPECT_EQ(table.columnWithIdentifier("none"), -1);
    QAbstractItemModel* model = table.model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toStdString(), "名称");
    QModelIndex up = model->index(0, 1), down = model->index(1, 1);
    EXPECT_EQ(model->data(model->index(1, 0)).toString().toStdString(), "万科A");
    EXPECT_EQ(model->data(up, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model->data(down, Qt::ForegroundRole).value<QColor>(), QColor(0, 192, 0));
    EXPECT_TRUE(model->data(up, Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_EQ(model->data(up, Qt::FontRole).value<QFont>().pixelSize(), 16);
    EXPECT_EQ(table.rowViewportPosition(2), 40);
}

TEST_F(TableViewTest, ClicksAndDoubleClicksReportTheClickedRow) {
    testmouse::click(table.viewport(), rowPoint(2));
    EXPECT_EQ(table.selectedRow(), 2);
    testmouse::doubleClick(table.viewport(), rowPoint(0));
    testmouse::click(table.viewport(), {10, 140});  // below the rows
    EXPECT_EQ(quotes.events, (std::vector<std::string>{"click 2", "click 0", "double 0", "click -1"}));
}

TEST_F(TableViewTest, RefusedRowsAreNotSelectedButTheClickStillActs) {
    table.selectRow(0);
    testmouse::click(table.viewport(), rowPoint(1));
    EXPECT_EQ(table.selectedRow(), 0);
    EXPECT_EQ(table.clickedRow(), 1);
    EXPECT_EQ(quotes.events, (std::vector<std::string>{"click 1"}));
}

TEST_F(TableViewTest, ReloadKeepsSelectedRowsThatStillExist) {
    table.setAllowsMultipleSelection(true);
    table.selectRow(0);
    table.selectRow(2, true);
    EXPECT_EQ(table.selectedRows(), (std::vector<int>{0, 2}));
    quotes.rows.pop_back();
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 2);
    EXPECT_EQ(table.selectedRows(), (std::vector<int>{0}));
}

TEST_F(TableViewTest, HeaderClicksReachTheDelegateAndLeaveTheSelection) {
    table.selectRow(2);
    QWidget* header = table.horizontalHeader()->viewport();
    const int middle = table.horizontalHeader()->height() / 2;
    testmouse::click(header, {130, middle});
    testmouse::click(header, {130, middle});
    testmouse::click(header, {10, middle});
    testmouse::click(header, {190, middle});  // past the last column
    EXPECT_EQ(quotes.events, (std::vector<std::string>{"header change", "header change", "header name"}));
    EXPECT_EQ(table.selectedRows(), (std::vector<int>{2}));
}

TEST_F(TableViewTest, HeaderHeightMovesTheRowsDown) {
    for (double height : {18.0, 40.0}) {
        table.setHeaderHeight(height);
        QApplication::processEvents();
        EXPECT_EQ(table.headerHeight(), height);
        EXPECT_EQ(table.horizontalHeader()->height(), int(height));
        // The first row starts right under the header.
        EXPECT_EQ(table.viewport()->mapTo(&table, QPoint(0, 0)).y(), table.frameWidth() + int(height));
        EXPECT_EQ(table.rowAt(5), 0);
    }
}

TEST_F(TableViewTest, SelectedRowsTakeTheSelectionColour) {
    const Color blue = Color::calibrated(0, 0, 1);
    table.setSelectionHighlightColor(blue);
    table.selectRow(1);
    QApplication::processEvents();
    QImage image = table.viewport()->grab().toImage();
    // Left of the right-aligned change, inside the row.
    EXPECT_EQ(QColor(image.pixel(104, 30)), QColor(Qt::blue));
    EXPECT_NE(QColor(image.pixel(104, 10)), QColor(Qt::blue));
}

// Where the red text of row 0 shows: its first and last column of pixels.
std::pair<int, int> redTextSpan(TableView& table) {
    const QImage image = table.viewport()->grab().toImage();
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < 20; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(TableViewTest, DirectCellDrawingPlacesAndColoursTextAsTheStandardOne) {
    const auto standard = redTextSpan(table);
    table.setDrawsCellsDirectly(true);
    QApplication::processEvents();
    const auto direct = redTextSpan(table);
    ASSERT_GE(standard.first, 100);  // right-aligned in the second column
    EXPECT_NEAR(direct.first, standard.first, 2);
    EXPECT_NEAR(direct.second, standard.second, 2);

    // A text too long for its column is cut at its tail, inside the column.
    quotes.rows[0].first = std::string(40, 'W');
    table.reloadData();
    const QImage image = table.viewport()->grab().toImage();
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(image.pixelColor(99, y), image.pixelColor(99, 45)) << y;
    }

    // Selected rows still take the selection colour.
    table.setSelectionHighlightColor(Color::calibrated(0, 0, 1));
    table.selectRow(2);
    QApplication::processEvents();
    EXPECT_EQ(QColor(table.viewport()->grab().toImage().pixel(104, 50)), QColor(Qt::blue));
}

// Fifty rows in two wide columns: the view scrolls both ways.
struct ManyRows : TableDataSource {
    int numberOfRows(TableView&) override { return 50; }
    std::string objectValue(TableView&, const std::string& column, int row) override {
        return column + std::to_string(row);
    }
};

TEST(TableView, ScrollRowToVisibleMovesOnlyUpOrDown) {
    ManyRows rows;
    TableView table({0, 0, 200, 150});
    table.addColumn("a", "A", 150);
    table.addColumn("b", "B", 150);
    table.setRowHeight(20);
    table.setDataSource(&rows);
    table.reloadData();
    table.show();
    QApplication::processEvents();
    const auto fullyShown = [&](int row) {
        const int top = table.rowViewportPosition(row);
        return top >= 0 && top + 20 <= table.viewport()->height();
    };
    table.horizontalScrollBar()->setValue(table.horizontalScrollBar()->maximum());
    const int across = table.horizontalScrollBar()->value();
    ASSERT_GT(across, 0);
    ASSERT_FALSE(fullyShown(40));

    table.scrollRowToVisible(40);
    EXPECT_TRUE(fullyShown(40));
    EXPECT_EQ(table.horizontalScrollBar()->value(), across);

    const int down = table.verticalScrollBar()->value();
    table.scrollRowToVisible(39);  // shown already
    table.scrollRowToVisible(-1);
    table.scrollRowToVisible(50);
    EXPECT_EQ(table.verticalScrollBar()->value(), down);

    table.scrollRowToVisible(0);
    EXPECT_TRUE(fullyShown(0));
    EXPECT_EQ(table.horizontalScrollBar()->value(), across);
}

// A table that pages instead of scrolling, as the quote list does.
class PagingTable : public TableView {
public:
    using TableView::TableView;
    std::vector<double> steps;
    void scrollWheel(const MouseEvent& event) override { steps.push_back(event.deltaY); }
};

TEST(TableView, WheelCanBeTakenOver) {
    PagingTable table({0, 0, 100, 100});
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(table.viewport(), &wheel);
    EXPECT_EQ(table.steps, (std::vector<double>{-3.0}));
}

struct RecordingHeader : TableHeaderCell {
    std::vector<std::string> drawn;
    void draw(Canvas& canvas, const Rect& frame, const std::string& title) override {
        drawn.push_back(title);
        canvas.drawText(title, frame, {12, Color::white(0.7), Alignment::Center});
    }
};

TEST(TableView, CustomHeaderCellsDrawTheirColumns) {
    TableView table({0, 0, 200, 100});
    table.addColumn("code", "代码", 80);
    table.addColumn("name", "名称", 80);
    auto header = std::make_shared<RecordingHeader>();
    table.setHeaderCell("name", header);
    table.grab();
    EXPECT_EQ(header->drawn, (std::vector<std::string>{"名称"}));
    table.setHeaderVisible(false);
    EXPECT_FALSE(table.horizontalHeader()->isVisible());
}

}  // namespace

namespace {

using namespace ui;

// Quote tables are transparent over a black page, with coloured grid lines.
class BlackPage : public View {
public:
    using View::View;
    void draw(Canvas& canvas, const Rect&) override {
        canvas.setFillColor(Color::black());
        canvas.fillRect(bounds());
    }
};

TEST(TableView, ClearBackgroundShowsThePageAndTheGridTakesItsColour) {
    struct Empty : TableDataSource {
        int numberOfRows(TableView&) override { return 2; }
        std::string objectValue(TableView&, const std::string&, int) override { return {}; }
    } rows;
    BlackPage page({0, 0, 200, 100});
    auto* table = new TableView({0, 0, 200, 100});
    table->addColumn("a", "", 50);
    table->addColumn("b", "", 50);
    table->setHeaderVisible(false);
    table->setRowHeight(20);
    table->setDataSource(&rows);
    table->setBackgroundColor(Color::clear());
    table->setGridColor(Color::calibrated(0, 0, 1));
    table->setFrameShape(QFrame::NoFrame);
    table->reloadData();
    page.addSubview(table);
    QImage image = page.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(150, 80)), QColor(Qt::black));  // below the rows, past the columns
    EXPECT_EQ(QColor(image.pixel(49, 10)), QColor(Qt::blue));    // the grid line after column a
}

}  // namespace

namespace {

using namespace ui;

QImage renderedOnGray(TableView& table, const QRegion& region, int ratio = 1) {
    QImage image(table.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(90, 90, 90));
    table.render(&image, QPoint(), region);
    return image;
}

// Rows of no text, so that only the grid shows: the lines drawn with the direct cell drawing are
// Qt's own, with or without the header, in an opaque or a half-clear colour, for the whole table or
// for parts of it, at one and two pixels a point.
TEST(TableView, DirectCellDrawingDrawsTheGridAsQtDoes) {
    struct Empty : TableDataSource {
        int numberOfRows(TableView&) override { return 6; }
        std::string objectValue(TableView&, const std::string&, int) override { return {}; }
    } rows;
    const struct {
        bool header;
        Color grid;
        QRegion region;
    } cases[] = {
        {true, Color::lightGray(), QRegion(0, 0, 260, 180)},
        {false, Color::calibrated(0, 0, 1), QRegion(0, 0, 260, 180)},
        {true, Color::calibrated(1, 0, 0, 0.5), QRegion(0, 0, 260, 180)},
        {true, Color::lightGray(), QRegion(10, 30, 70, 50) + QRegion(100, 20, 90, 120)},
        {false, Color::calibrated(1, 0, 0, 0.5), QRegion(0, 0, 90, 60) + QRegion(50, 40, 150, 100)},
    };
    for (const auto& c : cases) {
        TableView table({0, 0, 260, 180});
        table.addColumn("a", "A", 50);
        table.addColumn("b", "B", 70);
        table.addColumn("c", "C", 60);
        table.setHeaderVisible(c.header);
        table.setFocusPolicy(Qt::NoFocus);
        table.setRowHeight(20);
        table.setIntercellSpacing({3, 2});
        table.setDataSource(&rows);
        table.setBackgroundColor(Color::clear());
        table.setGridColor(c.grid);
        table.reloadData();
        table.setSelectionHighlightColor(Color::calibrated(0, 0.5, 0));
        table.selectRow(2);
        table.show();
        QApplication::processEvents();
        const QImage standard = renderedOnGray(table, c.region);
        const QImage standardTwice = renderedOnGray(table, c.region, 2);
        table.setDrawsCellsDirectly(true);
        QApplication::processEvents();
        EXPECT_TRUE(renderedOnGray(table, c.region) == standard) << c.header << " " << c.grid.a;
        EXPECT_TRUE(renderedOnGray(table, c.region, 2) == standardTwice) << c.header << " " << c.grid.a;
        table.setDrawsCellsDirectly(false);
        QApplication::processEvents();
        EXPECT_TRUE(renderedOnGray(table, c.region) == standard) << c.header << " " << c.grid.a;
    }
}

TEST_F(TableViewTest, KeptTextPicturesDrawTheSamePixelsAsTheTextDrawnStraight) {
    quotes.rows.push_back({std::string(30, 'W'), 12.5});
    table.setDrawsCellsDirectly(true);
    table.setSelectionHighlightColor(Color::calibrated(0, 0, 1));
    table.selectRow(2);
    table.reloadData();
    QApplication::processEvents();
    const QRegion all(table.rect());
    // The first drawing draws every text straight, the second keeps pictures of them, the third
    // draws the pictures. Dark text on a light page: light text on a dark one still differs from
    // the straight drawing in the shades of its edge pixels.
    const QImage straight = renderedOnGray(table, all);
    renderedOnGray(table, all);
    EXPECT_TRUE(renderedOnGray(table, all) == straight);
}

// Tables whose texts keep changing, as a quote list's prices do all day, keep no more than the
// one bound of text pictures they share, and still keep some.
TEST_F(TableViewTest, KeptTextPicturesStayWithinTheirBoundWhileTheTextsChange) {
    Quotes otherQuotes;
    TableView other({0, 0, 1700, 150});
    other.setDataSource(&otherQuotes);
    for (TableView* t : {&table, &other}) {
        t->resize(1700, 150);
        t->removeAllColumns();
        t->addColumn("name", "名称", 1600);
        t->addColumn("change", "涨幅", 60);
        t->setDrawsCellsDirectly(true);
    }
    std::size_t most = 0;
    for (int round = 0; round < 40; ++round) {
        for (auto* rows : {&quotes.rows, &otherQuotes.rows}) {
            for (auto& [name, change] : *rows)
                name = std::to_string(round) + " " + std::string(120, 'W') + " " + std::to_string(change);
        }
        otherQuotes.rows[0].first += " other";
        for (TableView* t : {&table, &other}) {
            t->reloadData();
            // The first drawing of a text keeps no picture, the second does.
            renderedOnGray(*t, QRegion(t->rect()));
            renderedOnGray(*t, QRegion(t->rect()));
        }
        most = std::max(most, table.keptTextPictureBytes());
        ASSERT_LE(table.keptTextPictureBytes(), TableView::keptTextPictureBound()) << "round " << round;
    }
    EXPECT_GT(table.keptTextPictureBytes(), 0u);
    // The pictures of 40 rounds would have passed the bound.
    EXPECT_GT(most, TableView::keptTextPictureBound() / 4);
}

// Bytes in use on the heap, as the sanitizer's allocator or the C library's counts them.
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

// Leaves room under the bound of the text pictures all tables share, whatever earlier tests kept.
void makeRoomForTextPictures() {
    ui::detail::TextPictures::shared().forget();
}

// What the tables keep for their text pictures costs the heap their pixels and a small entry each:
// nothing that drew them (a painting engine) stays behind with every picture.
TEST_F(TableViewTest, KeptTextPicturesCostTheHeapLittleMoreThanTheirPixels) {
    makeRoomForTextPictures();
    constexpr int kRows = 100;
    // Drawn only when asked for.
    table.hide();
    table.resize(300, 20 * (kRows + 2));
    table.setDrawsCellsDirectly(true);
    quotes.rows.clear();
    for (int row = 0; row < kRows; ++row)
        quotes.rows.push_back({"股票" + std::to_string(600000 + row), row / 10.0});
    table.reloadData();
    const QRegion all(table.rect());
    // The first drawing draws every text straight (and fills the font's glyph caches), the second
    // keeps a picture of each.
    renderedOnGray(table, all);
    const std::size_t heapBefore = heapInUse();
    const std::size_t keptBefore = TableView::keptTextPictureBytes();
    renderedOnGray(table, all);
    const std::size_t grown = heapInUse() - heapBefore;
    ASSERT_GT(TableView::keptTextPictureBytes(), keptBefore);
    const std::size_t pixels = TableView::keptTextPictureBytes() - keptBefore;
    // Each picture's entry: its key's text, the picture's header, the hash's slot.
    constexpr std::size_t kEntry = 512;
    EXPECT_LE(grown, pixels + 2 * kRows * kEntry) << "pixels " << pixels;
}

}  // namespace
