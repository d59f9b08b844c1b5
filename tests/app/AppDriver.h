#pragma once
// Drives the real application offscreen: the delegate with its hub and connections, against the
// simulated broker's quote and trade listeners on free ports, with the user's data in a temporary
// folder, a bundle whose sites point at those ports, the app clock on a hand-driven time, alerts
// answered from a script, and the application's end counted instead of leaving the event loop.
//
// Tests find windows by title, controls by tag or title, type, press keys by their virtual key
// codes, click, read texts and alerts, and wait on the broker's record of requests.

#include <QWidget>

#include <atomic>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ruvMacAppDelegate.h"
#include "config/ParamRecords.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Window.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/views/base/FakeAppClock.h"
#include "tools/simbroker/BackOffice.h"
#include "tools/simbroker/QuoteListener.h"
#include "tools/simbroker/SimMarket.h"
#include "tools/simbroker/TradeListener.h"

class AppDriver {
public:
    struct Options {
        // What the network-status probe finds.
        bool hostReachable = true;
        // Quote parameters saved in the local cache before the launch, as a former run leaves them.
        std::optional<HqParamInfo> savedHqParams;
        // The main view's pages; the application's when absent.
        std::optional<MainViewPages> mainViewPages;
        // How the fastest-site searches probe and how long they collect; the hub's own when absent.
        std::optional<SiteSearchSettings> siteSearch;
        // The connections' transport (it must outlive the driver); the platform's when absent.
        NetTransport* transport = nullptr;
        // The connections' watchdogs, which time out a request in flight on the transport's clock.
        bool watchdogs = false;
    };

    // Starts the broker and prepares the data folder and the bundle; the application starts with
    // launch(). The broker's market is today's at 10:00, or that of the day `marketNow` tells.
    AppDriver();
    explicit AppDriver(std::function<std::time_t()> marketNow);
    ~AppDriver();
    AppDriver(const AppDriver&) = delete;
    AppDriver& operator=(const AppDriver&) = delete;

    // The launch sequence of the program, then every call it posted; false when the program would
    // end at once.
    bool launch(const Options& options);
    bool launch() { return launch(Options()); }
    // Ends the application as the program's end does: the delegate and all it owns go.
    void end();

    ruvMacAppDelegate& app() { return *app_; }
    EGetData& hub() { return *app_->mainGetdata(); }
    FakeAppClock& clock() { return *clock_; }
    ui::ScriptedAlertPresenter& alerts() { return alerts_; }
    // The messages of the alerts shown so far, in order.
    std::vector<std::string> alertTexts() const;
    // How often the application asked to end.
    int quits() const { return quits_; }
    // The network-status probe's answer from now on.
    void setHostReachable(bool reachable);
    const std::filesystem::path& dataHome() const { return dataHome_.path(); }

    // The kit windows on screen, and the one with this title.
    static std::vector<ui::Window*> visibleWindows();
    static ui::Window* window(const std::string& title);

    // A control under `root` by its tag (buttons, check boxes, text fields, combo and pop-up buttons)
    // or by its title or text (buttons, check boxes, labels).
    static QWidget* control(QWidget& root, int tag);
    static QWidget* control(QWidget& root, const std::string& title);
    // The text a control shows: a field's value, a button's or label's title.
    static std::string text(QWidget* control);

    // Input as the user gives it: focus and typed text, a key by its virtual key code (36 Return,
    // 76 keypad Enter, 53 Esc, ...), a click in the control's middle.
    static void type(QWidget* control, const std::string& text);
    static void pressKey(QWidget* control, int keyCode);
    static void click(QWidget* control);
    // Runs every call posted so far.
    static void settle();
    // Whether the quote connection has nothing in flight and nothing queued.
    bool quoteLineQuiet();
    // Runs the main loop until the quote connection is quiet and nothing posted would send more;
    // false when it never was.
    bool settleQuoteLine();
    // Runs the main loop until `done` holds; false at the time-out, which only a hang reaches.
    static bool waitUntil(const std::function<bool()>& done, double timeoutSeconds = 120);
    // A file's bytes; empty when it cannot be read.
    static std::string readFile(const std::filesystem::path& path);

    // The broker: its listeners, and the requests and connections it has seen on both sides.
    simbroker::QuoteListener& quoteBroker() { return quote_; }
    simbroker::TradeListener& tradeBroker() { return trade_; }
    // The back office behind the trade listener (a test's own responder may pass requests on to it).
    simbroker::BackOffice& backOffice() { return backOffice_; }
    // The trade listener started again on its port after a stop (as a broker comes back); false
    // when the port could not be had again.
    bool restartTradeBroker();
    // The same for the quote listener, with its responder and record of requests.
    bool restartQuoteBroker();
    std::size_t brokerRequests() const;
    std::size_t brokerConnections() const;
    // Runs the main loop until the broker has seen `count` requests in all; false at the time-out,
    // which only a hang reaches.
    bool waitForBrokerRequests(std::size_t count, double timeoutSeconds = 120);

private:
    void prepareBundle();

    TemporaryDataHome dataHome_;
    TempFolder bundle_;
    simbroker::SimMarket market_;
    simbroker::BackOffice backOffice_;
    simbroker::QuoteListener quote_;
    simbroker::TradeListener trade_;
    simbroker::TradeListener::Options tradeOptions_;
    simbroker::QuoteListener::Options quoteOptions_;
    ui::ScriptedAlertPresenter alerts_;
    std::shared_ptr<FakeAppClock> clock_;
    std::shared_ptr<std::atomic<bool>> reachable_ = std::make_shared<std::atomic<bool>>(true);
    int quits_ = 0;
    std::unique_ptr<ruvMacAppDelegate> app_;
};
