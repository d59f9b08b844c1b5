// The user's saved lists: reading a self-selected list (ZXG.rtf) of 10,000 and 100,000 entries; what
// one refresh and redraw of the self-selected quote list asks of the main view over a list of 100,000
// (its count, the window of 40 entries it requests, and whether each of its 40 rows is listed); and
// the remembered logins, 5,000 of them, loaded from their archive and as the launch up to the login
// window, whose account box lists them.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/EULogin.h"
#include "app/EUMainView.h"
#include "app/LoginWindowController.h"
#include "app/ruvMacAppDelegate.h"
#include "config/ClientSetup.h"
#include "config/StockArray.h"
#include "config/localCache.h"
#include "platform/KeyedArchive.h"
#include "platform/ui/Window.h"
#include "platform/ui/web/WebView.h"
#include "quote/EGetData.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/RunMainLoop.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The application object and the user's data in a temporary folder. main() owns it, so that it
// ends before the program's static objects do.
class World {
public:
    World() {
        static int argc = 1;
        static char name[] = "bench_saved_lists";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
        ui::prepareWebEngine();
        application_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    const std::filesystem::path& data() const { return data_.path(); }

private:
    TempFolder data_;
    std::unique_ptr<QApplication> application_;
};

World* current = nullptr;

World& world() {
    return *current;
}

// A list of `count` different entries of markets 0 and 1, in the form the quote list keeps.
void writeStockList(const std::filesystem::path& folder, int count) {
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries.push_back(std::to_string(i % 2) + std::to_string(100000 + i / 2));
    }
    ArchiveEncoder root{"StockCodeList"};
    root.encodeStrings("stockCodeArray", entries);
    writeKeyedArchive(folder / "ZXG.rtf", root);
}

void BM_SelfSelectedListRead(benchmark::State& state) {
    TempFolder folder;
    writeStockList(folder.path(), static_cast<int>(state.range(0)));
    StockArray list(folder.path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.readData());
    }
    if (list.nCount() != state.range(0)) {
        state.SkipWithError("the list did not read whole");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelfSelectedListRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The main view over the list in the user's folder, without pages and without a connection.
void BM_SelfSelectedListRefresh(benchmark::State& state) {
    const std::filesystem::path base = world().data() / "hvmb_macosx";
    std::filesystem::create_directories(base);
    writeStockList(base, static_cast<int>(state.range(0)));
    EGetData hub(nullptr, nullptr);
    MainViewSettings settings;
    settings.pages = MainViewPages();
    EUMainView view(ui::Rect{0, 0, 1024, 680}, hub, settings);
    constexpr std::int32_t kRows = 40;
    const std::int32_t first = static_cast<std::int32_t>(state.range(0)) / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.GetZxgNum2());
        benchmark::DoNotOptimize(view.getCurrStock2(first, kRows));
        for (std::int32_t row = 0; row < kRows; ++row) {
            benchmark::DoNotOptimize(view.stockIsIn(std::to_string(100000 + first / 2 + row / 2), row % 2));
        }
    }
    if (view.GetZxgNum() != state.range(0)) {
        state.SkipWithError("the list did not read whole");
    }
    std::filesystem::remove_all(base);
}
BENCHMARK(BM_SelfSelectedListRefresh)->Arg(100000)->Unit(benchmark::kMicrosecond);

// `count` remembered logins in the cache of the bundle's broker, where a former run leaves them.
void saveRememberedLogins(int count) {
    std::shared_ptr<ClientInfo> former;
    std::string logFile;
    ClientSetup().InitHqInfo(former, logFile);
    std::vector<LoginInfo> logins;
    for (int i = 0; i < count; ++i) {
        LoginInfo login;
        login.setM_rawzjzh(std::to_string(88000000 + i));
        login.setM_rawbranchid(std::string("1演示总部营业部"));
        login.setM_strzhlx(std::string("资金帐号"));
        logins.push_back(login);
    }
    MultizhLogininfo remembered;
    remembered.setZhinfos(std::move(logins));
    former->caches()->SaveMultiloginInfo(&remembered);
}

void BM_RememberedLoginsLoad(benchmark::State& state) {
    saveRememberedLogins(static_cast<int>(state.range(0)));
    std::shared_ptr<ClientInfo> client;
    std::string logFile;
    ClientSetup().InitHqInfo(client, logFile);
    for (auto _ : state) {
        MultizhLogininfo logins;
        client->caches()->loadMultiloginInfo(logins);
        if (!logins.zhinfos() || logins.zhinfos()->size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("the logins did not load");
            break;
        }
    }
    std::filesystem::remove_all(world().data() / "hvmb_macosx");
}
BENCHMARK(BM_RememberedLoginsLoad)->Arg(5000)->Unit(benchmark::kMillisecond);

// From the delegate's creation to the login window on screen, its account box listing every login.
void BM_LaunchToLoginWindowWithLogins(benchmark::State& state) {
    saveRememberedLogins(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ruvMacAppDelegate::Settings settings;
        settings.startWatchdogs = false;
        settings.netStatusInterval = 0.05;
        settings.netStatusProbe = [](const std::string&) { return true; };
        const auto start = SteadyClock::now();
        auto app = std::make_unique<ruvMacAppDelegate>(std::move(settings));
        app->applicationDidFinishLaunching();
        const bool shown = runMainLoopUntil(
            [&] { return app->loginWin() != nullptr && app->loginWin()->isVisible(); }, 60.0);
        state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - start).count());
        const EULogin* panel = shown ? app->loginWindowsController()->mainView() : nullptr;
        if (panel == nullptr || panel->account_Combobox->numberOfItems() != state.range(0)) {
            state.SkipWithError("no login window listing every login");
            break;
        }
        app.reset();
        runMainLoopUntil([] { return false; }, 0.02);
    }
    std::filesystem::remove_all(world().data() / "hvmb_macosx");
}
BENCHMARK(BM_LaunchToLoginWindowWithLogins)
    ->Arg(0)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    World world;
    current = &world;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current = nullptr;
    return 0;
}
