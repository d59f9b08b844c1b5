#pragma once
// A small host for the quote pages: the simulated market behind a quote listener on loopback, the hub
// with its quote connection pointed there, the application clock on a hand-driven time and a main
// view that records what the pages ask of it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/PlatformNetTransport.h"
#include "platform/ui/Alert.h"
#include "quote/EGetData.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/RunMainLoop.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/views/base/FakeAppClock.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/QuoteListener.h"
#include "tools/simbroker/SimMarket.h"
#include "views/base/OperProcessDelegate.h"
#include "views/base/OperZXGDelegate.h"
#include "views/quote/EUZst.h"

namespace page_test {

// The market's day and time: a trading morning, an hour after the open.
constexpr std::int32_t kMarketDate = 20261214;
constexpr std::int32_t kMarketTime = 103000;

// The hub over a quote connection to one listener.
class LoopbackHub : public EGetData {
public:
    LoopbackHub(NetTransport& transport, std::uint16_t port)
        : EGetData(std::make_unique<EComm>(transport, false), nullptr), port_(port) {}
    bool GetHqLoginSite(bool, TradeSiteAddress& site) override {
        site.ip = "127.0.0.1";
        site.nport = port_;
        return true;
    }

private:
    std::uint16_t port_;
};

struct ProcessCall {
    std::string gpcode;
    std::int32_t setcode = 0, typeID = 0, pareOne = 0, paraTwo = 0;
    std::string pareThree;
    bool operator==(const ProcessCall&) const = default;
};

// The main view as the pages see it: it records every call and answers the neighbouring stocks from
// a list the test gives.
class RecordingMainView : public OperProcessDelegate, public OperZXGDelegate {
public:
    std::int32_t getHQCurrFunc() override { return 6001; }
    std::int32_t getTradeCurrFunc() override { return -1; }
    void getHQProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                      std::int32_t pareOne, std::int32_t paraTwo) override {
        hqCalls.push_back({gpcode, gpSetcode, typeID, pareOne, paraTwo, {}});
    }
    // The main view hands the keys of the page on show back to it; a test that needs that sets this.
    void getKeyBoardEvent(const ui::KeyEvent& event) override {
        if (passKeyOn) {
            passKeyOn(event);
        }
    }
    void getTradeProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                         std::int32_t pareOne, std::int32_t paraTwo, const std::string& pareThree) override {
        tradeCalls.push_back({gpcode, gpSetcode, typeID, pareOne, paraTwo, pareThree});
    }
    void getTheTitleName(const std::string& title) override { titles.push_back(title); }
    void getTheGridType() override {}
    std::optional<StockInfo> getNextStockInfo(const std::string&, std::int32_t) override { return next; }
    std::optional<StockInfo> getPreStockInfo(const std::string&, std::int32_t) override { return previous; }
    void closeKeyBoard() override {}
    void startReconnect() override {}
    // What the status bar would say of the connection.
    bool quoteLineDown() override { return lineDown; }
    bool lineDown = false;

    bool addStock(const std::string& gpcode, std::int32_t setcode) override {
        const std::string entry = std::to_string(setcode) + gpcode;
        for (const std::string& e : zxg) {
            if (e == entry) {
                return false;
            }
        }
        zxg.push_back(entry);
        return true;
    }
    bool stockIsIn(const std::string& gpcode, std::int32_t setcode) override {
        for (const std::string& e : zxg) {
            if (e == std::to_string(setcode) + gpcode) {
                return true;
            }
        }
        return false;
    }
    bool deleteStock(const std::string&, std::int32_t) override { return false; }
    std::string getCurrStock() override { return {}; }
    std::string getCurrStock2(std::int32_t, std::int32_t) override { return {}; }
    std::int32_t GetZxgNum() override { return 0; }
    std::int32_t GetZxgNum2() override { return 0; }
    void refreshZxgData() override {}
    std::string getStockCode(std::int32_t, std::int32_t, std::int32_t) override { return {}; }

    std::function<void(const ui::KeyEvent&)> passKeyOn;
    std::vector<ProcessCall> hqCalls, tradeCalls;
    std::vector<std::string> titles;
    std::vector<std::string> zxg;
    std::optional<StockInfo> next, previous;
};

inline StockInfo stockInfo(const simbroker::SimStock& s) {
    StockInfo info;
    info.setSetcode(s.setcode);
    info.setGpcode(s.code);
    info.setGpname(s.name);
    return info;
}

// The broker, hub, clock, main view and alerts that a page needs.
class PageHost : public testing::Test {
protected:
    void SetUp() override {
        listener.setResponder(simbroker::marketResponder(market));
        std::string error;
        ASSERT_TRUE(listener.start({}, error)) << error;
        hub = std::make_unique<LoopbackHub>(transport, listener.port());
        ui::installAlertPresenter(&alerts);
    }
    void TearDown() override {
        ui::installAlertPresenter(nullptr);
        listener.stop();
    }

    // Requests of a command the broker has received, in order.
    std::vector<simbroker::QuoteRequestRecord> requestsOf(std::uint16_t command) const {
        std::vector<simbroker::QuoteRequestRecord> out;
        for (auto& r : listener.requests()) {
            if (r.command == command) {
                out.push_back(r);
            }
        }
        return out;
    }
    static std::int32_t combFlags(const simbroker::QuoteRequestRecord& r) {
        const auto& p = r.payload;
        return p.size() < 22 ? -1 : static_cast<std::int32_t>(p[18] | p[19] << 8 | p[20] << 16 | p[21] << 24);
    }
    static std::string combCode(const simbroker::QuoteRequestRecord& r) {
        return r.payload.size() < 10 ? std::string()
                                     : std::string(r.payload.begin() + 4, r.payload.begin() + 10);
    }
    bool waitFor(const std::function<bool()>& done) { return runMainLoopUntil(done, 60); }
    bool waitForRequests(std::uint16_t command, std::size_t count) {
        return waitFor([&] { return requestsOf(command).size() >= count; });
    }

    // The stocks of a market that are not indices, in table order.
    std::vector<simbroker::SimStock> stocks(int setcode) const {
        std::vector<simbroker::SimStock> out;
        for (const auto& s : market.market(setcode)) {
            if (!s.index) {
                out.push_back(s);
            }
        }
        return out;
    }

    TemporaryDataHome home;
    simbroker::SimMarket market{3, [] { return simbroker::SimClock{kMarketDate, kMarketTime}; }};
    simbroker::QuoteListener listener;
    PlatformNetTransport transport;
    std::unique_ptr<LoopbackHub> hub;
    FakeAppClock clock{std::chrono::system_clock::time_point{}};
    RecordingMainView mainView;
    ui::ScriptedAlertPresenter alerts;
};

inline ui::KeyEvent key(int code, unsigned modifiers = 0) {
    ui::KeyEvent e;
    e.keyCode = code;
    e.modifierFlags = modifiers;
    return e;
}

// The single-stock page over the host, with the main view as its delegates. The frame leaves the
// tick list 263 high (660 less the quote panel's 397).
class StockPageHost : public PageHost {
protected:
    static constexpr ui::Rect kPageFrame{0, 0, 1000, 660};

    void SetUp() override {
        PageHost::SetUp();
        page = std::make_unique<EUZst>(kPageFrame, *hub, clock);
        page->setDelegates(&mainView, &mainView);
        page->setFrame(kPageFrame);
    }
    void TearDown() override {
        page.reset();
        PageHost::TearDown();
    }

    std::unique_ptr<EUZst> page;
};

}  // namespace page_test
