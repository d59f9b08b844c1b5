#pragma once
// A small stand-in for the main view that hosts the trade panel: it logs in to the simulated broker
// through the trade session (a demo account), builds the panel as the main view does after a trade
// login, routes every trade function the panel asks for to the tree, the title and the body in the
// main view's order (asking the panel's lock hook first), and answers the panel's buttons. Alerts are
// answered from a script; the application clock is a fake one that the test moves.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Alert.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "quote/EGetData.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/tools/simbroker/LoopbackSupport.h"
#include "tests/views/base/FakeAppClock.h"
#include "tools/simbroker/BackOffice.h"
#include "tools/simbroker/TradeListener.h"
#include "trade/TradeSession.h"
#include "views/base/OperProcessDelegate.h"
#include "views/base/TradeDelegate.h"
#include "views/trade/ETradeMainView.h"

struct TradeCall {
    std::string gpcode;
    std::int32_t typeID;
    std::int32_t pareOne;
    std::int32_t paraTwo;
    bool operator==(const TradeCall&) const = default;
};

struct QuoteCall {
    std::string gpcode;
    std::int32_t typeID;
    bool operator==(const QuoteCall&) const = default;
};

class TradePanelHost : public OperProcessDelegate, public TradeDelegate {
public:
    static constexpr double kMainWidth = 1024;
    static constexpr double kMainHeight = 700;
    static constexpr double kStatusBar = 20;
    static constexpr double kDocked = 285;

    TradePanelHost();
    ~TradePanelHost() override;

    // The trade login of an account of the demo back office; false when it did not go through.
    bool login(const std::string& account = "880012", const std::string& password = "123456");
    // The panel as the main view makes it after the login, shown docked.
    ETradeMainView& showPanel(TradePages pages = {});
    ETradeMainView* panel() const { return panel_.get(); }
    void dropPanel() { panel_.reset(); }

    // Runs the main loop until `done`; false only at the generous deadline that no healthy run meets.
    static bool runUntil(const std::function<bool()>& done);
    // Runs the main loop until the broker has seen `count` requests in all.
    bool waitForRequests(std::size_t count);
    std::vector<simbroker::TradeRequestRecord> requests() const { return listener.requests(); }

    // OperProcessDelegate: the main view's side.
    std::int32_t getHQCurrFunc() override { return -1; }
    std::int32_t getTradeCurrFunc() override { return panel_ ? panel_->bodyView().currFunc() : 0; }
    void getHQProcess(const std::string& gpcode, std::int32_t, std::int32_t typeID, std::int32_t,
                      std::int32_t) override {
        quoteCalls.push_back({gpcode, typeID});
    }
    void getKeyBoardEvent(const ui::KeyEvent&) override {}
    void getTradeProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                         std::int32_t pareOne, std::int32_t paraTwo, const std::string& pareThree) override;
    void getTheTitleName(const std::string&) override {}
    void getTheGridType() override {}
    std::optional<StockInfo> getNextStockInfo(const std::string&, std::int32_t) override {
        return std::nullopt;
    }
    std::optional<StockInfo> getPreStockInfo(const std::string&, std::int32_t) override {
        return std::nullopt;
    }
    void closeKeyBoard() override {}
    void startReconnect() override {}
    bool quoteLineDown() override { return false; }

    // TradeDelegate: the main view's side.
    void minButtonClick() override;
    void closeButtonClick() override;
    void lockButtonClick() override;
    void unlockButtonClick() override;
    void changeSizeButtonClick(std::int32_t size) override;

    TemporaryDataHome home;
    simbroker::BackOffice backOffice{1};
    simbroker::TradeListener listener;
    ClockedTransport transport;
    std::shared_ptr<FakeAppClock> clock;
    std::unique_ptr<EGetData> hub;
    std::unique_ptr<TradeSession> session;
    ui::ScriptedAlertPresenter alerts;
    std::unique_ptr<ui::Window> window;
    ui::View* mainView = nullptr;

    // What the panel asked the main view for, in order.
    std::vector<TradeCall> tradeCalls;
    std::vector<QuoteCall> quoteCalls;
    // Trade functions the lock hook refused.
    int refusedRoutes = 0;
    int hides = 0;
    int logouts = 0;
    // Called by the quick-order window's route (6100).
    std::vector<TradeCall> quickOrders;

private:
    std::unique_ptr<ETradeMainView> panel_;
};
