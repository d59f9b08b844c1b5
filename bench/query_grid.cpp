// The query grid offscreen: a positions reply of a full 300-row slice handed to the grid (rows,
// columns from the reply, the tool bar's count) and the grid redrawn, beside a redraw alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "quote/EGetData.h"
#include "runtime/Diagnostics.h"
#include "tests/trade/ReplyBuilder.h"
#include "tools/simbroker/BackOffice.h"
#include "views/base/AppClock.h"
#include "views/trade/ETradeUserInfoView.h"

namespace {

// A clock whose timers never fire: the grid's zero-delay calls are not part of the work measured.
class StillClock : public AppClock {
public:
    TimePoint now() const override { return TimePoint(std::chrono::hours(24 * 20000)); }
    SteadyPoint steadyNow() const override { return SteadyPoint(); }
    TimerId performAfterDelay(double, std::function<void()>) override { return ++next_; }
    TimerId scheduleRepeating(double, std::function<void()>) override { return ++next_; }
    void invalidate(TimerId) override {}

private:
    TimerId next_ = 0;
};

// The back office's answer to the first positions slice of the demo account, parsed.
ParseRecv positionsSlice() {
    simbroker::BackOffice office(1);
    simbroker::TradeRequestRecord request;
    request.fields = {{"FuncID", "502"},  {"F120", "880012"}, {"F134", "123456"},
                      {"F121", "880012"}, {"F1287", "1"},     {"F1288", "300"}};
    return parsePlain(office.answer(request));
}

struct ShownGrid {
    ShownGrid()
        : hub(nullptr, nullptr),
          grid(ui::Rect{0, 0, 1000, 285}, hub, clock, 2),
          image(grid.size(), QImage::Format_ARGB32_Premultiplied) {
        grid.setTag(6);
        grid.setToolbarShowFlag(false);
        grid.setFrame({0, 0, 1000, 285});
        grid.show();
    }
    void redraw() {
        grid.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    StillClock clock;
    EGetData hub;
    ETradeUserInfoView grid;
    QImage image;
};

void BM_QueryGridReplyToPixels(benchmark::State& state) {
    const ParseRecv reply = positionsSlice();
    ShownGrid shown;
    for (auto _ : state) {
        shown.grid.cleardsdata();
        shown.grid.OnReceiveData(6 + ETradeUserInfoView::kRefresh, reply);
        shown.redraw();
    }
    if (shown.grid.rowCount() != 300) {
        state.SkipWithError("the slice is not whole");
    }
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_QueryGridReplyToPixels)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_QueryGridRedraw(benchmark::State& state) {
    const ParseRecv reply = positionsSlice();
    ShownGrid shown;
    shown.grid.OnReceiveData(6 + ETradeUserInfoView::kRefresh, reply);
    for (auto _ : state) {
        shown.redraw();
    }
}
BENCHMARK(BM_QueryGridRedraw)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // The debug channel stays on, writing to /dev/null rather than a terminal: the figure includes
    // what the row reader writes per page.
    static const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    set_debug_sink([](const char* text) {
        if (devNull >= 0) {
            benchmark::DoNotOptimize(write(devNull, text, std::strlen(text)));
        }
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
