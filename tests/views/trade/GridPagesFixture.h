#pragma once
// The panel's own query grid and cancel page, logged in to the simulated broker: routes trade
// functions as the main view does (the tree's trade kind first), settles the pages' chains on the
// fake clock, reads back what the broker was asked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/MainLoopDrain.h"
#include "tests/tools/simbroker/RequestFields.h"
#include "tests/views/trade/TradePanelHost.h"
#include "views/trade/ETradeUserInfoView.h"
#include "views/trade/ETradeWTCancelView.h"
#include "views/trade/StandardTradePages.h"
#include "views/trade/TradeDates.h"

class GridPagesFixture : public ::testing::Test {
protected:
    // The demo account to log in with.
    virtual std::string account() const { return "880012"; }
    virtual std::string password() const { return "123456"; }

    void SetUp() override {
        ASSERT_TRUE(host.login(account(), password()));
        host.hub->alertHandler = [](const std::string& text) {
            return ui::runAlert(ui::Alert::notice(text));
        };
        TradePages pages = standardTradePages(*host.hub, *host.clock);
        grid = static_cast<ETradeUserInfoView*>(pages.userInfo.get());
        cancel = static_cast<ETradeWTCancelView*>(pages.wtCancel.get());
        host.showPanel(std::move(pages));
    }

    // A function of the tree: its trade kind, then the main view's routing. A bank function asked
    // for before the bank links are known is shown once they have come.
    void route(std::int32_t typeID, std::int32_t pareOne, std::int32_t tradeKind = 0) {
        host.hub->setTradeType(tradeKind);
        host.getTradeProcess("", -1, typeID, pareOne, -1, "");
        ETradeBodyView& body = host.panel()->bodyView();
        if (body.bankLinksInFlight()) {
            ASSERT_TRUE(TradePanelHost::runUntil([&] { return body.waitingTradeRequests() == 0; }));
            host.clock->advance(0);
        }
    }
    // The user picks an entry of a chooser.
    static void choose(ui::ComboBox& box, int index) {
        box.setCurrentIndex(index);
        emit box.activated(index);
    }
    static std::vector<std::string> items(ui::ComboBox& box) {
        std::vector<std::string> out;
        for (int i = 0; i < box.count(); ++i) {
            out.push_back(box.itemText(i).toStdString());
        }
        return out;
    }
    // Runs the page's zero-delay timers and its requests until it is idle, then the alerts it left.
    bool settle(TradePage& page) {
        host.clock->advance(0);
        const bool idle =
            TradePanelHost::runUntil([&] { return page.IsCanQueryOther() && waiting(page) == 0; });
        host.clock->advance(0);
        // A reply's alert waits for the run loop.
        return runMainLoopUntilPostedCallsRan() && idle;
    }
    std::size_t waiting(TradePage& page) {
        if (&page == grid) {
            return grid->waitingTradeRequests();
        }
        return cancel->waitingTradeRequests();
    }
    std::vector<simbroker::TradeRequestRecord> requestsOf(std::int16_t reqIndex, std::size_t from = 0) const {
        std::vector<simbroker::TradeRequestRecord> out;
        const auto all = host.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i].reqIndex == reqIndex) {
                out.push_back(all[i]);
            }
        }
        return out;
    }
    static std::string field(const simbroker::TradeRequestRecord& r, const std::string& key) {
        return simbroker::lastField(r, key);
    }
    std::vector<std::string> alertTexts() const {
        std::vector<std::string> out;
        for (const auto& a : host.alerts.shown()) {
            out.push_back(a.message);
        }
        return out;
    }
    // The application clock's day: the last of the history pages' range for a start, and the day
    // the records the tests add are dated (the broker's own market runs on another day).
    std::int32_t today() const { return tradedates::yyyymmdd(host.clock->now()); }
    // Orders that stay open (bought below the market), numbered by the broker, placed today.
    std::vector<simbroker::SimOrder> openOrders(const std::string& zjzh, const std::string& gddm, int count,
                                                int firstCode = 1) const {
        std::vector<simbroker::SimOrder> orders;
        for (int i = 0; i < count; ++i) {
            simbroker::SimOrder o;
            o.zjzh = zjzh;
            o.gddm = gddm;
            o.code = std::to_string(300000 + firstCode + i);
            o.bsFlag = i % 2;
            o.price = 1.00;
            o.quantity = 100;
            o.date = today();
            o.time = 100000;
            orders.push_back(o);
        }
        return orders;
    }

    TradePanelHost host;
    ETradeUserInfoView* grid = nullptr;
    ETradeWTCancelView* cancel = nullptr;
};
