/*
 * Plays the main view for the trade panel against a simulated broker. The constructor starts the
 * listener and builds the hub, the session and the window; login then fills the hub's trade input
 * and signs on, and showPanel makes the panel with this host as both of its delegates. The panel's
 * requests come back through getTradeProcess, which records them, checks login, panel and lock,
 * and passes them to tree, title and body. The login has to come first, because routing is refused
 * while the hub's login flag is off.
 */
#include "tests/views/trade/TradePanelHost.h"

#include <gtest/gtest.h>

#include "config/QsConfig.h"
#include "tests/support/RunMainLoop.h"
#include "tests/trade/SessionFakes.h"

// The clock starts at a fixed point, 20000 days after the epoch, so no test depends on the day it
// runs.
TradePanelHost::TradePanelHost()
    : clock(std::make_shared<FakeAppClock>(
          std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000)))) {
    simbroker::TradeListener::Options options;
    options.passPhrase = readTradeKeyPhrase().value_or("");
    std::string error;
    if (!listener.start(options, error)) {
        ADD_FAILURE() << error;
    }
    // The back office is attached before a test can send its first request.
    backOffice.attach(listener);

    EGetData::Settings settings;
    settings.tradeTimers = clock;
    settings.terminalSources = std::make_shared<SilentSources>();
    hub = std::make_unique<EGetData>(nullptr, std::make_unique<ETradeComm>(transport, false), settings);
    hub->InitHqInfo();
    hub->InitClientInfo();
    session = std::make_unique<TradeSession>(*hub, *clock);
    ui::installAlertPresenter(&alerts);

    window = std::make_unique<ui::Window>(ui::Rect{0, 0, kMainWidth, kMainHeight}, ui::Titled);
    mainView = window->contentView();
}

// The panel goes first because it was built on the hub and the clock and sits in the window; the
// session goes before the hub it was built on. The presenter is uninstalled before the alerts
// member it points to ends.
TradePanelHost::~TradePanelHost() {
    panel_.reset();
    window.reset();
    session.reset();
    hub.reset();
    ui::installAlertPresenter(nullptr);
}

bool TradePanelHost::runUntil(const std::function<bool()>& done) {
    return runMainLoopUntil(done, 120);
}

bool TradePanelHost::waitForRequests(std::size_t count) {
    return runUntil([&] { return listener.requests().size() >= count; });
}

bool TradePanelHost::login(const std::string& account, const std::string& password) {
    hub->clientinfos()->localjysites() = loopbackSite(listener.port());
    hub->tradeInput().accout = account;
    hub->tradeInput().branchId = "1";
    hub->tradeInput().wtfs = "32";
    hub->tradeInput().EncryptJymm(password);
    bool ready = false;
    // The login waits until the machine information is ready.
    hub->PrepareMachinInfo([&] { ready = true; });
    if (!runUntil([&] { return ready; })) {
        return false;
    }
    std::optional<TradeLoginOutcome> outcome;
    session->login([&](const TradeLoginOutcome& o) { outcome = o; });
    if (!runUntil([&] { return outcome.has_value(); })) {
        return false;
    }
    return outcome->ok() && hub->tradeLoginFlag();
}

ETradeMainView& TradePanelHost::showPanel(TradePages pages) {
    // The host owns the panel; the main view gets a plain pointer to it.
    panel_ = std::make_unique<ETradeMainView>(ui::Rect{0, kStatusBar, kMainWidth, kDocked}, *hub, *clock,
                                              std::move(pages));
    panel_->registerForTradeReplies();
    panel_->setTradeDelegate(this);
    panel_->setOperProcessDelegates(this);
    panel_->setFrame({0, kStatusBar, kMainWidth, kDocked});
    mainView->addSubview(panel_.get());
    return *panel_;
}

void TradePanelHost::getTradeProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                                     std::int32_t pareOne, std::int32_t paraTwo,
                                     const std::string& pareThree) {
    // Recorded before any check, so refused requests count as asked too.
    tradeCalls.push_back({gpcode, typeID, pareOne, paraTwo});
    if (!hub->tradeLoginFlag()) {
        ui::runAlert(ui::Alert::notice("交易系统尚未登录!不能使用此功能"));
        return;
    }
    if (!panel_) {
        return;
    }
    if (!panel_->tradeRouteAllowed()) {
        ++refusedRoutes;
        return;
    }
    if (typeID == 6100) {
        quickOrders.push_back({gpcode, typeID, pareOne, paraTwo});
        return;
    }
    if (typeID < 6101 || typeID > 6107 || typeID == 6106) {
        return;
    }
    // For an order request with -1 the tree and the title need a real function: the tag of the
    // form on show, or 1 when there is no form or its tag is -1. The body still gets the -1
    // itself.
    std::int32_t shown = pareOne;
    if (typeID == 6101 && pareOne == -1) {
        const TradePage* form = panel_->bodyView().wtView();
        shown = form == nullptr || form->tag() == -1 ? 1 : form->tag();
    }
    panel_->funcList().dealSelect(typeID, shown);
    panel_->dealTitleAndButton(typeID, shown);
    panel_->bodyView().dealTradeProcess(gpcode, gpSetcode, typeID, pareOne, paraTwo, pareThree);
}

void TradePanelHost::minButtonClick() {
    ++hides;
    // The panel leaves the view but stays alive, so panel() still returns it.
    if (panel_) {
        panel_->removeFromSuperview();
    }
}

void TradePanelHost::closeButtonClick() {
    if (!panel_) {
        return;
    }
    // Data and lock are cleared while the panel still exists; it is dropped last, after the
    // logout.
    panel_->bodyView().cleandata();
    if (hub->clientinfos()->m_blocking()) {
        hub->clientinfos()->setM_blocking(false);
        panel_->unlockscreen();
    }
    hub->logoutTrade();
    ++logouts;
    panel_.reset();
}

void TradePanelHost::lockButtonClick() {
    if (hub->tradeLoginFlag() && panel_) {
        hub->clientinfos()->setM_blocking(true);
        panel_->showlockscreen();
    }
}

void TradePanelHost::unlockButtonClick() {
    if (panel_) {
        panel_->unlockscreen();
    }
}

void TradePanelHost::changeSizeButtonClick(std::int32_t size) {
    if (!panel_) {
        return;
    }
    // Size 0 means enlarged, 700 - 20 = 680 high; other values dock the panel again at 285.
    panel_->setFrame(size == 0 ? ui::Rect{0, kStatusBar, kMainWidth, kMainHeight - kStatusBar}
                               : ui::Rect{0, kStatusBar, kMainWidth, kDocked});
}
