// The quote list offscreen: a 4604 reply of a full page to a redrawn list (parse, rows, cells and
// drawing of both tables) and a redraw alone, each for a page of 40 rows, to set beside a 16 ms frame.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <memory>

#include "platform/UserFolders.h"
#include "platform/ui/Canvas.h"
#include "quote/EGetData.h"
#include "quote/HqSnapshot.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "views/quote/EUGrid.h"

namespace {

const simbroker::SimMarket& market() {
    static const simbroker::SimMarket m(1, [] { return simbroker::SimClock{20261214, 143000}; });
    return m;
}

// A reply of the sorted page as the hub reads it: the reply header and the plain body.
std::vector<std::uint8_t> pagePacket(int rows, int first = 0) {
    std::vector<std::uint8_t> packet(16, 0);
    const auto body =
        simbroker::QuoteAnswers(market()).answer(getMultiCurrStockDataReqEx(6, 14, first, rows, 1)).value();
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

// A list of `rows` rows a page wide enough for every column, shown offscreen, without a connection.
struct ShownList {
    explicit ShownList(int rows)
        : hub(nullptr, nullptr),
          grid(ui::Rect{0, 0, 1800, 26.0 + rows * EUGrid::kRowPitch}, hub),
          image(grid.size(), QImage::Format_ARGB32_Premultiplied) {
        grid.show();
    }
    void redraw() {
        grid.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    EGetData hub;
    EUGrid grid;
    QImage image;
};

void BM_QuoteListReplyToPixels(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const auto packet = pagePacket(rows);
    ShownList list(rows);
    for (auto _ : state) {
        QuoteAnswer<QuoteRows> answer;
        getMultiCurrStockDataAsn(answer.records.rows, &answer.records.totalNum, packet);
        list.grid.OnReceiveQuotes(4604, answer);
        list.redraw();
    }
    if (list.grid.tableView().numberOfRows() != rows) {
        state.SkipWithError("the page is not full");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_QuoteListReplyToPixels)->Arg(40)->Unit(benchmark::kMicrosecond);

// The same with replies of 30 different pages in turn, so that the texts are new to the tables.
void BM_QuoteListReplyToPixelsNewTexts(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    std::vector<std::vector<std::uint8_t>> packets;
    for (int page = 0; page < 30; ++page) {
        packets.push_back(pagePacket(rows, page * rows));
    }
    ShownList list(rows);
    std::size_t next = 0;
    for (auto _ : state) {
        QuoteAnswer<QuoteRows> answer;
        getMultiCurrStockDataAsn(answer.records.rows, &answer.records.totalNum, packets[next]);
        next = (next + 1) % packets.size();
        list.grid.OnReceiveQuotes(4604, answer);
        list.redraw();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_QuoteListReplyToPixelsNewTexts)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_QuoteListRedraw(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const auto packet = pagePacket(rows);
    ShownList list(rows);
    QuoteAnswer<QuoteRows> answer;
    getMultiCurrStockDataAsn(answer.records.rows, &answer.records.totalNum, packet);
    list.grid.OnReceiveQuotes(4604, answer);
    for (auto _ : state) {
        list.redraw();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_QuoteListRedraw)->Arg(40)->Unit(benchmark::kMicrosecond);

// The same list without rows: the background, frame, headers and empty tables.
void BM_QuoteListRedrawEmpty(benchmark::State& state) {
    ShownList list(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        list.redraw();
    }
}
BENCHMARK(BM_QuoteListRedrawEmpty)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ui::Image::addSearchPath(bundleResourcesFolder().string());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
