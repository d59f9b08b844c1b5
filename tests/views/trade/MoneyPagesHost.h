#pragma once
// The trade panel with the real money and password pages, logged in to the simulated broker's demo
// account, and a recording page in place of the query grid that stands beside the money page.

#include <memory>
#include <string>
#include <vector>

#include "tests/views/trade/RecordingPage.h"
#include "tests/views/trade/TradePanelHost.h"
#include "views/trade/ETradeBankView.h"
#include "views/trade/ETradePasswordView.h"
#include "views/trade/StandardTradePages.h"

class MoneyPagesHost : public TradePanelHost {
public:
    // Logs in and shows the panel; false when the login did not go through.
    bool start() {
        if (!login()) {
            return false;
        }
        window->show();
        TradePages pages = standardTradePages(*hub, *clock);
        auto grid = std::make_unique<RecordingPage>("grid", log);
        this->grid = grid.get();
        pages.userInfo = std::move(grid);
        bank = dynamic_cast<ETradeBankView*>(pages.bankView.get());
        password = dynamic_cast<ETradePasswordView*>(pages.passwordView.get());
        showPanel(std::move(pages));
        return bank != nullptr && password != nullptr;
    }

    // Asks for a trade function as the tree does; a first bank function waits for the bank links.
    bool route(std::int32_t typeID, std::int32_t pareOne) {
        getTradeProcess("", -1, typeID, pareOne, -1, "");
        ETradeBodyView& body = panel()->bodyView();
        if (!body.bankLinksInFlight()) {
            return true;
        }
        const bool answered = runUntil([&] { return body.waitingTradeRequests() == 0; });
        clock->advance(0);
        return answered && !body.bankLinksInFlight();
    }

    // Runs the zero-delay steps (checks, confirmations, requests) that are due.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            clock->advance(0);
        }
    }

    // Runs the main loop and the zero-delay steps until `count` alerts have been shown.
    bool waitForAlerts(std::size_t count) {
        return runUntil([&] {
            clock->advance(0);
            return alerts.shown().size() >= count;
        });
    }

    std::vector<std::string> alertTexts() const {
        std::vector<std::string> texts;
        for (const ui::Alert& a : alerts.shown()) {
            texts.push_back(a.message);
        }
        return texts;
    }
    std::string lastAlert() const { return alerts.shown().empty() ? "" : alerts.shown().back().message; }

    // The requests of one index the broker has seen, in order.
    std::vector<simbroker::TradeRequestRecord> requestsOf(std::int16_t reqIndex) const {
        std::vector<simbroker::TradeRequestRecord> out;
        for (const auto& r : requests()) {
            if (r.reqIndex == reqIndex) {
                out.push_back(r);
            }
        }
        return out;
    }
    static std::string field(const simbroker::TradeRequestRecord& r, const std::string& key) {
        for (const auto& [k, v] : r.fields) {
            if (k == key) {
                return v;
            }
        }
        return "(none)";
    }

    std::shared_ptr<RecordingPage::Log> log = std::make_shared<RecordingPage::Log>();
    RecordingPage* grid = nullptr;
    ETradeBankView* bank = nullptr;
    ETradePasswordView* password = nullptr;
};
