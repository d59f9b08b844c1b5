/*
 * Sets up a simulated broker, a temporary bundle and hooks for alerts, input time and termination,
 * then runs the application against them. The constructor must have the listeners' ports before it
 * can write the bundle, and launch() creates the delegate only after that. Input helpers finish by
 * running the posted calls, while anything that depends on a broker reply is awaited through the
 * wait functions. The destructor removes the application first and what it relied on afterwards.
 */
#include "tests/app/AppDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/ScreenControls.h"
#include "config/ClientSetup.h"
#include "config/localCache.h"
#include "platform/UserFolders.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/InputTime.h"
#include "quote/EComm.h"
#include "tests/platform/MainLoopDrain.h"
#include "tests/support/RunMainLoop.h"
#include "tools/simbroker/QuoteAnswers.h"

namespace {

// The Qt key (and whether it is on the keypad) of a virtual key code.
std::pair<int, bool> qtKeyOf(int keyCode) {
    // Inverts ui::macKeyCode by trying candidates. The main keyboard comes before the keypad, so a
    // code that both produce resolves to the plain key, and the special keys are tried before the
    // printable ones.
    for (bool keypad : {false, true}) {
        for (int qtKey = Qt::Key_Escape; qtKey <= Qt::Key_F35; ++qtKey) {
            if (ui::macKeyCode(qtKey, keypad) == keyCode)
                return {qtKey, keypad};
        }
        for (int qtKey = Qt::Key_Space; qtKey <= Qt::Key_AsciiTilde; ++qtKey) {
            if (ui::macKeyCode(qtKey, keypad) == keyCode)
                return {qtKey, keypad};
        }
    }
    return {Qt::Key_unknown, false};
}

}  // namespace

std::string AppDriver::readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

AppDriver::AppDriver() : AppDriver([] { return std::time(nullptr); }) {}

// The market opens at 10 * 3600 = 36000 seconds into its day, which is 10:00. The back office
// takes a pointer to market_, so market_ must stay declared before it.
AppDriver::AppDriver(std::function<std::time_t()> marketNow)
    : market_(1, simbroker::clockStartingAt(10 * 3600, std::move(marketNow))),
      backOffice_(1, &market_),
      clock_(std::make_shared<FakeAppClock>(localTime(2026, 3, 2, 10, 0))) {
    // Responders are attached before the listeners start, so the first request already finds one.
    quote_.setResponder(simbroker::marketResponder(market_));
    backOffice_.attach(trade_);
    std::string error;
    if (!quote_.start(quoteOptions_, error)) {
        ADD_FAILURE() << "quote listener: " << error;
    }
    // The port obtained at the start is kept in the options, so that a restart listens where the
    // bundle's sites point.
    quoteOptions_.port = quote_.port();
    prepareBundle();
    ui::installAlertPresenter(&alerts_);
    // The moments of input read on the app's clock, as the form's own moves are.
    ui::installInputClock([clock = clock_] {
        return std::chrono::duration<double>(clock->steadyNow().time_since_epoch()).count();
    });
    ui::Application::setTerminateHandler([this] { ++quits_; });
}

AppDriver::~AppDriver() {
    // The application goes while its listeners and hooks still stand; settle() then runs the calls
    // it left posted.
    app_.reset();
    settle();
    // The terminate handler and the alert presenter refer to members of this driver, so they must
    // be unhooked before those members are destroyed.
    ui::Application::setTerminateHandler(nullptr);
    ui::installAlertPresenter(nullptr);
    ui::installInputClock({});
    setBundleResourcesFolderForTesting({});
    trade_.stop();
    quote_.stop();
}

// The demo bundle with its first quote and trade sites moved to the listeners' ports; the trade
// listener keys its bodies with the bundle's pass phrase.
void AppDriver::prepareBundle() {
    const std::filesystem::path source = std::filesystem::path(HVMB_SOURCE_DIR) / "resources";
    std::filesystem::copy(source, bundle_.path(), std::filesystem::copy_options::recursive);
    std::string config = readFile(source / "vIdari.xml");
    std::smatch phrase;
    // The backslash before the last quote keeps the raw string open: a closing bracket directly
    // followed by a quote would end the literal there.
    std::regex_search(config, phrase, std::regex(R"(PassPhrase="([^"]*)\")"));
    // The match refers into config's own characters, so the phrase is copied out before config is
    // reassigned below.
    tradeOptions_.passPhrase = phrase.size() > 1 ? phrase[1].str() : std::string();
    std::string error;
    if (!trade_.start(tradeOptions_, error)) {
        ADD_FAILURE() << "trade listener: " << error;
    }
    tradeOptions_.port = trade_.port();
    // Each matching port attribute is replaced: with the listener on 50123, Port="17001" becomes
    // Port="50123".
    config = std::regex_replace(config, std::regex(R"(Port="17001")"),
                                "Port=\"" + std::to_string(quote_.port()) + "\"");
    config = std::regex_replace(config, std::regex(R"(Port="17101")"),
                                "Port=\"" + std::to_string(trade_.port()) + "\"");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the folder is announced.
    std::ofstream(bundle_.path() / "vIdari.xml", std::ios::binary | std::ios::trunc) << config;
    setBundleResourcesFolderForTesting(bundle_.path());
}

bool AppDriver::restartTradeBroker() {
    trade_.stop();
    std::string error;
    if (!trade_.start(tradeOptions_, error)) {
        ADD_FAILURE() << "trade listener again: " << error;
        return false;
    }
    return true;
}

bool AppDriver::restartQuoteBroker() {
    quote_.stop();
    std::string error;
    if (!quote_.start(quoteOptions_, error)) {
        ADD_FAILURE() << "quote listener again: " << error;
        return false;
    }
    return true;
}

void AppDriver::end() {
    app_.reset();
    settle();
}

bool AppDriver::launch(const Options& options) {
    // The saving happens before the delegate is built, and this handle on the former run's data is
    // dropped when the block ends.
    if (options.savedHqParams) {
        // Where a former run of the same broker keeps them.
        std::shared_ptr<ClientInfo> former;
        std::string logFile;
        ClientSetup().InitHqInfo(former, logFile);
        former->caches()->SaveHqParamInfo(&*options.savedHqParams);
    }
    *reachable_ = options.hostReachable;
    ruvMacAppDelegate::Settings settings;
    settings.clock = clock_;
    settings.startWatchdogs = options.watchdogs;
    settings.netStatusInterval = 0.05;
    // The probe ignores the host it is given and reads the shared atomic flag, so
    // setHostReachable() also changes the answer for a running application.
    settings.netStatusProbe = [reachable = reachable_](const std::string&) { return reachable->load(); };
    if (options.mainViewPages) {
        settings.mainViewPages = *options.mainViewPages;
    }
    if (options.siteSearch) {
        settings.hub.siteSearch = *options.siteSearch;
    }
    if (options.transport) {
        settings.transport = options.transport;
    }
    // The alerts a former run left open went with it, as they go with a program that ends.
    alerts_.forgetOpen();
    // On a second launch without end(), the new delegate is constructed while the former one still
    // exists; the assignment then destroys the former.
    app_ = std::make_unique<ruvMacAppDelegate>(std::move(settings));
    const bool started = app_->applicationDidFinishLaunching();
    settle();
    return started;
}

std::vector<std::string> AppDriver::alertTexts() const {
    std::vector<std::string> texts;
    for (const auto& alert : alerts_.shown()) {
        texts.push_back(alert.message);
    }
    return texts;
}

void AppDriver::setHostReachable(bool reachable) {
    *reachable_ = reachable;
}

std::vector<ui::Window*> AppDriver::visibleWindows() {
    return screen::visibleWindows();
}

ui::Window* AppDriver::window(const std::string& title) {
    return screen::window(title);
}

QWidget* AppDriver::control(QWidget& root, int tag) {
    return screen::control(root, tag);
}

QWidget* AppDriver::control(QWidget& root, const std::string& title) {
    return screen::control(root, title);
}

std::string AppDriver::text(QWidget* control) {
    return screen::text(control);
}

void AppDriver::type(QWidget* control, const std::string& text) {
    // A control may hand its focus to an inner widget, and the keys must go to the widget that
    // really takes them.
    QWidget* target = control->focusProxy() ? control->focusProxy() : control;
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(target, QString::fromStdString(text));
    settle();
}

void AppDriver::pressKey(QWidget* control, int keyCode) {
    QWidget* target = control->focusProxy() ? control->focusProxy() : control;
    const auto [qtKey, keypad] = qtKeyOf(keyCode);
    QTest::keyClick(target, Qt::Key(qtKey), keypad ? Qt::KeypadModifier : Qt::NoModifier);
    settle();
}

void AppDriver::click(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    settle();
}

void AppDriver::settle() {
    runMainLoopUntilPostedCallsRan();
}

std::size_t AppDriver::brokerRequests() const {
    return quote_.requests().size() + trade_.requests().size();
}

std::size_t AppDriver::brokerConnections() const {
    return quote_.connectionsAccepted() + trade_.connectionsAccepted();
}

bool AppDriver::waitUntil(const std::function<bool()>& done, double timeoutSeconds) {
    return runMainLoopUntil(done, timeoutSeconds);
}

bool AppDriver::quoteLineQuiet() {
    // Needs a launched application, since hub() goes through the delegate. An idle connection is
    // not enough: a queued request would still go out.
    const EComm& comm = *hub().g_pEComm();
    return !comm.isRequestInFlight() && comm.queuedRequests() == 0;
}

bool AppDriver::settleQuoteLine() {
    // Running the posted calls can send another request, so the line is checked again after
    // settle() and the loop repeats until it stays quiet. The time-out applies to each wait, not
    // to the whole loop.
    do {
        if (!waitUntil([this] { return quoteLineQuiet(); })) {
            return false;
        }
        settle();
    } while (!quoteLineQuiet());
    return true;
}

bool AppDriver::waitForBrokerRequests(std::size_t count, double timeoutSeconds) {
    // The count is a total over both listeners, not an increase: to await 3 more after 10, pass
    // 13.
    return runMainLoopUntil([&] { return brokerRequests() >= count; }, timeoutSeconds);
}
