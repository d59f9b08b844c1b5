// Opens a real window with a drawn view and a table, waits until the X server shows it, captures
// the window into the PNG named on the command line and checks a few pixels of the capture.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cstdio>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

using namespace ui;

// The view's y axis runs upward: the red band covers y 0 to 20, and main() expects red near the
// bottom of the capture and black higher up. A flipped axis would swap the two and fail the check.
class Chart : public View {
public:
    using View::View;
    void draw(Canvas& canvas, const Rect&) override {
        canvas.setFillColor(Color::black());
        canvas.fillRect(bounds());
        canvas.setFillColor(Color::red());
        canvas.fillRect({0, 0, bounds().width, 20});
        canvas.setStrokeColor(Color::calibrated(190 / 255.0, 0, 0));
        canvas.setLineDash(0, {2, 2});
        canvas.strokeLine({0, bounds().height / 2}, {bounds().width, bounds().height / 2});
        canvas.drawText("上证指数 3050.12", {10, bounds().height - 30, 300, 24}, {18, Color::white()});
    }
};

struct Rows : TableDataSource {
    int numberOfRows(TableView&) override { return 5; }
    std::string objectValue(TableView&, const std::string& column, int row) override {
        return column == "code" ? "60000" + std::to_string(row) : "证券" + std::to_string(row);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_smoke OUTPUT.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    Window window({100, 100, 600, 400}, Titled | Closable | Resizable);
    window.setTitle("鹭桥证券网上交易");
    auto* chart = new Chart({0, 0, 600, 400});
    window.setContentView(chart);
    // The table gets only a pointer to this local, so it has to stay alive while the event loop
    // below asks it for cells.
    Rows rows;
    auto* scroll = new ScrollView({350, 150, 240, 200});
    auto* table = new TableView({0, 0, 240, 200});
    table->addColumn("code", "代码", 100);
    table->addColumn("name", "名称", 120);
    table->setDataSource(&rows);
    table->reloadData();
    scroll->setDocumentView(table);
    chart->addSubview(scroll);
    window.makeKeyAndOrderFront();

    // Wait for the X server to map and paint the window (a guard, not a measurement).
    QElapsedTimer guard;
    guard.start();
    // The native window handle can still be null here, so it is tested before isExposed(). The
    // 20-second limit ends the wait when no window ever appears, and the check after the loops
    // reports that case.
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && guard.elapsed() < 20000) {
        app.processEvents(QEventLoop::AllEvents, 50);
    }
    // Exposure alone does not mean that the content has been painted, so a few more rounds let
    // pending paint events run before the capture.
    for (int i = 0; i < 20; ++i)
        app.processEvents(QEventLoop::AllEvents, 10);
    if (!window.windowHandle() || !window.windowHandle()->isExposed()) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }

    QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    if (shot.isNull() || !shot.save(argv[1])) {
        std::fprintf(stderr, "could not capture the window into %s\n", argv[1]);
        return 1;
    }
    // The capture may be in device pixels. A width of 1200 gives a scale of 2, so the point (300,
    // 395) is read at pixel (600, 790).
    double scale = shot.width() / 600.0;
    QColor bottom = shot.pixelColor(int(300 * scale), int(395 * scale));
    QColor top = shot.pixelColor(int(300 * scale), int(100 * scale));
    // Image rows count from the top: the scroll view spans y 150 to 350 from the bottom, which is
    // rows 50 to 250. Column 360, row 100 therefore lies 10 points inside its left edge, and any
    // colour but the chart's black passes.
    QColor cell = shot.pixelColor(int(360 * scale), int(400 * scale - 300 * scale));
    std::printf("captured %dx%d into %s; bottom %s, top %s, table %s\n", shot.width(), shot.height(), argv[1],
                qPrintable(bottom.name()), qPrintable(top.name()), qPrintable(cell.name()));
    bool ok = bottom == QColor(Qt::red) && top == QColor(Qt::black) && cell != QColor(Qt::black);
    std::fflush(stdout);
    if (!ok)
        std::fprintf(stderr, "the capture does not show the drawn view and the table\n");
    return ok ? 0 : 1;
}
