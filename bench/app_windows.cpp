// The application's windows offscreen against the simulated broker's quote listener on loopback:
// the launch up to the login window on screen, and "独立行情" up to the main window, once with an
// empty data folder (4200, every code-table page, 4622) and once with today's code tables in the
// cache (4200, 4622); and the main window's opening alone, which the last two include. The set-up
// and the tear-down of each run are outside the timing. Under callgrind with --instr-atstart=no only
// the timed parts are counted (the worker threads' work during them included).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define HVMB_MEASURE_START() CALLGRIND_START_INSTRUMENTATION
#define HVMB_MEASURE_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define HVMB_MEASURE_START()
#define HVMB_MEASURE_STOP()
#endif

#include "app/EULogin.h"
#include "app/LoginWindowController.h"
#include "app/ruvMacAppDelegate.h"
#include "platform/UserFolders.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Window.h"
#include "platform/ui/web/WebView.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/RunMainLoop.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/QuoteListener.h"
#include "tools/simbroker/SimMarket.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool startupCommand(std::uint16_t command) {
    return command == 4200 || command == 4210 || command == 4622;
}

// One process-wide world: the application object, the broker's quote listener with the default
// market, a bundle whose first quote site is the listener, and the user's data in a temporary
// folder. main() owns it, so that it ends before the program's static objects do (an application
// object left to the end of the program outlives what Qt needs to tear it down).
class World {
public:
    World();
    ~World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& get() { return *current_; }
    static void setCurrent(World* world) { current_ = world; }

    // Empties the user's data folder: no saved settings, no cached code tables.
    void forgetEverything() {
        for (const auto& entry : std::filesystem::directory_iterator(data_.path())) {
            std::filesystem::remove_all(entry.path());
        }
    }

    // The delegate as the program makes it, with the reachability probe answering at once.
    std::unique_ptr<ruvMacAppDelegate> makeApp() {
        ruvMacAppDelegate::Settings settings;
        settings.startWatchdogs = false;
        settings.netStatusInterval = 0.05;
        settings.netStatusProbe = [](const std::string&) { return true; };
        return std::make_unique<ruvMacAppDelegate>(std::move(settings));
    }

    // Launched and ready for "独立行情" on the listener's site (no search among the bundle's other,
    // closed, sites). `userPause`: the login window stays up that long before the click, as it does
    // for a person (the code tables of the cache are read during that time).
    std::unique_ptr<ruvMacAppDelegate> launchForQuotes(double userPause = 0) {
        auto app = makeApp();
        app->applicationDidFinishLaunching();
        runMainLoopUntil([&] { return app->mainGetdata()->netStat() != 0; }, 30.0);
        if (userPause > 0) {
            runMainLoopFor(userPause);
        }
        TradeSiteInfo& sites = app->mainGetdata()->clientinfos()->localhqsites();
        sites.setBfindbest(false);
        sites.setNlastindex(0);
        return app;
    }

    std::size_t startupRequests() const {
        std::size_t count = 0;
        for (const auto& request : quote_.requests()) {
            count += startupCommand(request.command) ? 1 : 0;
        }
        return count;
    }

    // Ends an application and lets its deferred deletions run.
    static void close(std::unique_ptr<ruvMacAppDelegate>& app) {
        app.reset();
        runMainLoopUntil([] { return false; }, 0.02);
    }

private:
    static inline World* current_ = nullptr;

    TempFolder data_;
    TempFolder bundle_;
    std::unique_ptr<QApplication> application_;
    simbroker::SimMarket market_{1, simbroker::clockStartingAt(10 * 3600)};
    simbroker::QuoteListener quote_;
};

World::World() {
    static int argc = 1;
    static char name[] = "bench_app_windows";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    const std::filesystem::path source = bundleResourcesFolder();
    ui::prepareWebEngine();
    application_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    quote_.setResponder(simbroker::marketResponder(market_));
    std::string error;
    quote_.start({}, error);
    std::filesystem::copy(source, bundle_.path(), std::filesystem::copy_options::recursive);
    std::string config = readFile(source / "vIdari.xml");
    config = std::regex_replace(config, std::regex(R"(Port="17001")"),
                                "Port=\"" + std::to_string(quote_.port()) + "\"");
    std::ofstream(bundle_.path() / "vIdari.xml", std::ios::binary | std::ios::trunc) << config;
    setBundleResourcesFolderForTesting(bundle_.path());
    ui::Image::addSearchPath(bundle_.path().string());
}

// From the delegate's creation to the login window on screen.
void BM_LaunchToLoginWindow(benchmark::State& state) {
    World& world = World::get();
    for (auto _ : state) {
        world.forgetEverything();
        const auto start = SteadyClock::now();
        HVMB_MEASURE_START();
        auto app = world.makeApp();
        app->applicationDidFinishLaunching();
        const bool shown = runMainLoopUntil(
            [&] { return app->loginWin() != nullptr && app->loginWin()->isVisible(); }, 30.0);
        HVMB_MEASURE_STOP();
        state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - start).count());
        if (!shown) {
            state.SkipWithError("no login window");
            break;
        }
        World::close(app);
    }
}
BENCHMARK(BM_LaunchToLoginWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5);

// From "独立行情" to the main window; argument 0 with an empty data folder, 1 with today's cache and
// the click right after the launch, 2 with today's cache and the click 0.2 s after the launch.
void BM_QuotesAloneToMainWindow(benchmark::State& state) {
    World& world = World::get();
    const bool cached = state.range(0) >= 1;
    const double userPause = state.range(0) == 2 ? 0.2 : 0.0;
    world.forgetEverything();
    if (cached) {
        // One start-up leaves today's code tables behind.
        auto app = world.launchForQuotes();
        app->loginWindowsController()->mainView()->initHQPara();
        runMainLoopUntil([&] { return app->window() != nullptr; }, 60.0);
        World::close(app);
    }
    std::size_t roundTrips = 0;
    for (auto _ : state) {
        if (!cached) {
            world.forgetEverything();
        }
        auto app = world.launchForQuotes(userPause);
        const std::size_t before = world.startupRequests();
        const auto start = SteadyClock::now();
        HVMB_MEASURE_START();
        app->loginWindowsController()->mainView()->initHQPara();
        const bool opened = runMainLoopUntil([&] { return app->window() != nullptr; }, 60.0);
        HVMB_MEASURE_STOP();
        state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - start).count());
        if (!opened) {
            state.SkipWithError("no main window");
            break;
        }
        roundTrips = world.startupRequests() - before;
        World::close(app);
    }
    state.counters["round_trips"] = static_cast<double>(roundTrips);
}
BENCHMARK(BM_QuotesAloneToMainWindow)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5);

// The main window's part of the above: the delegate's afterInit (the main window, its view and its
// pages made and shown) on its own, without a start-up before it.
void BM_MainWindowOpening(benchmark::State& state) {
    World& world = World::get();
    world.forgetEverything();
    for (auto _ : state) {
        auto app = world.launchForQuotes();
        const auto start = SteadyClock::now();
        HVMB_MEASURE_START();
        app->afterInit();
        const bool opened = runMainLoopUntil([&] { return app->window() != nullptr; }, 60.0);
        HVMB_MEASURE_STOP();
        state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - start).count());
        if (!opened) {
            state.SkipWithError("no main window");
            break;
        }
        World::close(app);
    }
}
BENCHMARK(BM_MainWindowOpening)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    World world;
    World::setCurrent(&world);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    World::setCurrent(nullptr);
    return 0;
}
