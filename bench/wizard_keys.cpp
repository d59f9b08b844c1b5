// A key press in the keyboard wizard until its list is drawn again: the main view's key routing,
// the search over the commands and both code tables of the simulated market, the list's reload and
// a synchronous repaint of the wizard, offscreen. A frame at 60 Hz is 16 ms.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/EUKey.h"
#include "app/EUMainView.h"
#include "quote/EGetData.h"
#include "tools/simbroker/SimMarket.h"

namespace {

struct Bench {
    Bench() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The main view reads the self-selected list from the user's data: keep it out of $HOME.
        dataHome = std::filesystem::temp_directory_path() / ("hvmb_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dataHome);
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        app = std::make_unique<QApplication>(argc, argv);
        hub = std::make_unique<EGetData>(nullptr, nullptr);
        const simbroker::SimMarket market(1, [] { return simbroker::SimClock{20261214, 100000}; });
        for (int setcode : {0, 1}) {
            auto& table = setcode == 0 ? hub->quoteHost().szStockArray : hub->quoteHost().shStockArray;
            for (const simbroker::SimStock& s : market.market(setcode)) {
                StockInfo info;
                info.setSetcode(s.setcode);
                info.setGpcode(s.code);
                info.setGpname(s.name);
                info.setGpspell(s.spell);
                table.push_back(info);
            }
        }
        // The search walks the announced part of each table.
        hub->quoteHost().szStockNum = static_cast<std::int32_t>(hub->quoteHost().szStockArray.size());
        hub->quoteHost().shStockNum = static_cast<std::int32_t>(hub->quoteHost().shStockArray.size());
        EUMainView::Settings settings;
        settings.pages = MainViewPages();
        view = std::make_unique<EUMainView>(ui::Rect{0, 0, 1024, 680}, *hub, settings);
        view->show();
    }
    ~Bench() {
        view.reset();
        hub.reset();
        app.reset();
        std::filesystem::remove_all(dataHome);
    }

    int argc = 1;
    char name[6] = "bench";
    char* argv[2] = {name, nullptr};
    std::filesystem::path dataHome;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<EGetData> hub;
    std::unique_ptr<EUMainView> view;
};

Bench& bench() {
    static Bench b;
    return b;
}

ui::KeyEvent keyOf(char c) {
    ui::KeyEvent event;
    event.keyCode = c >= 'A' ? ui::key::A : ui::key::Digit6;
    event.characters = std::string(1, c);
    return event;
}

// Types the text's last character after the rest, then deletes it again: each iteration is one key
// that changes the search, timed to the wizard's repaint.
void typeLastKey(benchmark::State& state, const std::string& text) {
    Bench& b = bench();
    EUMainView& view = *b.view;
    view.dismissKeyboard();
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        view.getKeyBoardEvent(keyOf(text[i]));
    }
    ui::KeyEvent del;
    del.keyCode = ui::key::Delete;
    del.characters = "\x7f";
    std::size_t matches = 0;
    for (auto _ : state) {
        view.getKeyBoardEvent(keyOf(text.back()));
        view.euKey().repaint();
        state.PauseTiming();
        matches = view.euKey().m_keyData().size();
        view.getKeyBoardEvent(del);
        state.ResumeTiming();
    }
    state.counters["matches"] = double(matches);
    state.counters["stocks"] = double(b.hub->quoteHost().szStockNum + b.hub->quoteHost().shStockNum);
    view.dismissKeyboard();
}

// The first digit: the most matches (the search stops at the hundredth).
void BM_WizardKeyFirstDigit(benchmark::State& state) {
    typeLastKey(state, "6");
}
// "60" then "0": a code prefix that walks both tables whole.
void BM_WizardKeyThirdDigit(benchmark::State& state) {
    typeLastKey(state, "600");
}
// Pinyin initials, with the letter exchanges.
void BM_WizardKeyLetters(benchmark::State& state) {
    typeLastKey(state, "ZG");
}

}  // namespace

BENCHMARK(BM_WizardKeyFirstDigit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WizardKeyThirdDigit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WizardKeyLetters)->Unit(benchmark::kMicrosecond);
