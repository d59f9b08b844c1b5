// The single-stock page offscreen over a hand-driven quote connection: a whole day's load reply
// (240 minutes, the quote panel, the ticks) handed to the page and the page redrawn, and a
// cross-hair move, which redraws the overlay over the chart's kept picture.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <memory>

#include "quote/EGetData.h"
#include "quote/HqStockPage.h"
#include "tests/quote/QuoteFakes.h"
#include "tests/views/base/FakeAppClock.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "views/quote/EUZst.h"

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_stock_page";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

class HandHub : public EGetData {
public:
    explicit HandHub(NetTransport& transport)
        : EGetData(std::make_unique<EComm>(transport, false), nullptr) {}
    bool GetHqLoginSite(bool, TradeSiteAddress& site) override {
        site = {"10.1.2.3", 7709};
        return true;
    }
};

// The page over a connection whose replies the benchmark reads in by hand, on a market at the close.
struct PageWorld {
    PageWorld() {
        application();
        page = std::make_unique<EUZst>(ui::Rect{0, 0, 1000, 660}, hub, clock);
        page->setFrame({0, 0, 1000, 660});
        picture.fill(Qt::black);
        stock = market.market(0).at(5);
        CombDataRequest request;
        request.setcode = 0;
        request.flags = kCombSnapshot | kCombMinutes | kCombTicks;
        request.tickWantnum = page->tick().showNum();
        loadBody = *answers.answer(getCombDataReqEx(stock.code, request));
        titleBody = *answers.answer(getInfoTitleDataReq(3, 0, 1, stock.code, 0, "", ""));
    }
    // The link's request now in flight, answered.
    void answer(std::uint16_t command, const std::vector<std::uint8_t>& body) {
        QuotePageLink& link = *page->quoteLink();
        transport.socket().onSocketRead(quoteReply(static_cast<std::uint16_t>(link.windowIndex()),
                                                   static_cast<std::uint16_t>(link.lastRequestIndex()),
                                                   command, body));
        QCoreApplication::processEvents();
    }
    void load() {
        page->getHqData(stock.code, 0, false);
        if (!connected) {
            transport.socket().onSocketConnect("10.1.2.3", 7709);
            connected = true;
        }
        answer(4617, loadBody);
        answer(4630, titleBody);
    }

    simbroker::SimMarket market{1, [] { return simbroker::SimClock{20261214, 150000}; }};
    simbroker::QuoteAnswers answers{market};
    FakeQuoteTransport transport;
    HandHub hub{transport};
    FakeAppClock clock{std::chrono::system_clock::time_point{}};
    std::unique_ptr<EUZst> page;
    QImage picture{1000, 660, QImage::Format_ARGB32_Premultiplied};
    simbroker::SimStock stock;
    std::vector<std::uint8_t> loadBody, titleBody;
    bool connected = false;
};

void BM_StockPageLoadReply(benchmark::State& state) {
    PageWorld world;
    world.load();
    if (world.page->zst().m_MinuteData().size() != 240) {
        state.SkipWithError("the load reply did not reach the page");
        return;
    }
    for (auto _ : state) {
        world.load();
        world.page->render(&world.picture);
    }
    state.counters["minutes"] = static_cast<double>(world.page->zst().m_MinuteData().size());
}
BENCHMARK(BM_StockPageLoadReply)->Unit(benchmark::kMicrosecond);

// The least a load reply costs: reading the reply into records.
void BM_Parse4617Day(benchmark::State& state) {
    PageWorld world;
    const std::vector<std::uint8_t> packet = quoteReply(1, 1, 4617, world.loadBody);
    for (auto _ : state) {
        benchmark::DoNotOptimize(getCombDataAns(1, packet));
    }
}
BENCHMARK(BM_Parse4617Day)->Unit(benchmark::kMicrosecond);

// What a move repaints: the chart's area (the page's black, the chart's picture, the overlay).
void chartArea(PageWorld& world) {
    const QRect chart = world.page->zst().geometry();
    world.page->render(&world.picture, chart.topLeft(), QRegion(chart));
}

void BM_CrossHairMove(benchmark::State& state) {
    PageWorld world;
    world.load();
    DataZstComponent& zst = world.page->zst();
    zst.dealKeyBoardEvent(ui::KeyEvent{ui::key::RightArrow, {}, 0, false});
    chartArea(world);
    const std::uint64_t drawsBefore = zst.chartDraws();
    int step = 0;
    for (auto _ : state) {
        ui::MouseEvent move;
        move.locationInWindow = ui::locationInWindow(zst, QPointF(60 + (step++ % 600), 200));
        world.page->mouseMoved(move);
        chartArea(world);
    }
    state.counters["chart_draws"] = static_cast<double>(zst.chartDraws() - drawsBefore);
}
BENCHMARK(BM_CrossHairMove)->Unit(benchmark::kMicrosecond);

void BM_MinuteChartRedraw(benchmark::State& state) {
    PageWorld world;
    world.load();
    for (auto _ : state) {
        world.page->zst().redraw();
        chartArea(world);
    }
}
BENCHMARK(BM_MinuteChartRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
