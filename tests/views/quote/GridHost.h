#pragma once
// What the quote list's tests stand on: the simulated market behind a quote listener on loopback
// (with a cap on a domain's size and replies held back until a test releases them), a hub connected
// to it, and a small host in the main view's place that records what the list asks of it and keeps
// the self-selected list in a file of its own.

#include <QApplication>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/StockArray.h"
#include "net/PlatformNetTransport.h"
#include "platform/RunLoop.h"
#include "platform/ui/Canvas.h"
#include "quote/EComm.h"
#include "quote/EGetData.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/platform/TempFolder.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/QuoteListener.h"
#include "views/base/OperProcessDelegate.h"
#include "views/base/OperZXGDelegate.h"
#include "views/quote/EUGrid.h"

namespace grid_test {

// The widget tests need one QApplication (a test main that made one already is used as it is) and
// the bundle's pictures.
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "views_quote_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        new QApplication(argc, argv);
    }
    static const bool pictures = [] {
        ui::Image::addSearchPath(HVMB_SOURCE_DIR "/resources");
        return true;
    }();
    (void)pictures;
}

// A 4604 request's fields, read from its payload.
struct PageRequest {
    std::int32_t domain = 0, column = 0, first = 0, wanted = 0, order = 0;
    bool operator==(const PageRequest&) const = default;
};

inline std::int32_t i16At(const std::vector<std::uint8_t>& p, std::size_t at) {
    return static_cast<std::int16_t>(p[at] | p[at + 1] << 8);
}

inline PageRequest pageRequestOf(const simbroker::QuoteRequestRecord& r) {
    const auto& p = r.payload;
    return {i16At(p, 2), i16At(p, 4), static_cast<std::uint16_t>(i16At(p, 6)),
            static_cast<std::uint16_t>(i16At(p, 8)), i16At(p, 10)};
}

// The simulated broker of the tests.
class Broker {
public:
    Broker() {
        listener.setResponder([this](const simbroker::QuoteRequestRecord& r) { return respond(r); });
        std::string error;
        started = listener.start({}, error);
    }
    ~Broker() {
        release();
        listener.stop();
    }

    // From now on a server domain holds at most `size` stocks (-1: all of its own).
    void capDomains(int size) { cap_ = size; }
    // The replies to 4604 requests of these domains wait until release().
    void hold(std::set<std::int32_t> domains) {
        std::lock_guard lock(mutex_);
        held_ = std::move(domains);
    }
    void release(std::int32_t domain) {
        std::lock_guard lock(mutex_);
        held_.erase(domain);
        changed_.notify_all();
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_.clear();
        changed_.notify_all();
    }

    std::vector<simbroker::QuoteRequestRecord> requests(std::uint16_t command) const {
        std::vector<simbroker::QuoteRequestRecord> out;
        for (const auto& r : listener.requests()) {
            if (r.command == command) {
                out.push_back(r);
            }
        }
        return out;
    }
    std::vector<PageRequest> pageRequests() const {
        std::vector<PageRequest> out;
        for (const auto& r : requests(4604)) {
            out.push_back(pageRequestOf(r));
        }
        return out;
    }

    simbroker::SimMarket market{3, [] { return simbroker::SimClock{20261214, 103000}; }};
    simbroker::QuoteListener listener;
    bool started = false;

private:
    simbroker::QuoteReply respond(const simbroker::QuoteRequestRecord& request) {
        if (request.command != 4604 || request.payload.size() < 12) {
            return answer_(request);
        }
        const PageRequest page = pageRequestOf(request);
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !held_.contains(page.domain); });
        }
        if (cap_ < 0) {
            return answer_(request);
        }
        // The first `cap_` stocks of the domain in the order asked.
        simbroker::QuoteRequestRecord capped = request;
        const int wanted = std::max(0, std::min(page.wanted, cap_ - page.first));
        capped.payload[8] = static_cast<std::uint8_t>(wanted);
        capped.payload[9] = static_cast<std::uint8_t>(wanted >> 8);
        simbroker::QuoteReply reply = answer_(capped);
        reply.body[2] = static_cast<std::uint8_t>(cap_);
        reply.body[3] = static_cast<std::uint8_t>(cap_ >> 8);
        return reply;
    }

    simbroker::QuoteListener::Responder answer_ = simbroker::marketResponder(market);
    std::atomic<int> cap_{-1};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::int32_t> held_;
};

// The main view's part: the list's calls, recorded; function 6004 switches the list as the main
// view does; the self-selected list in a folder of the test's own.
class GridHost : public OperProcessDelegate, public OperZXGDelegate {
public:
    explicit GridHost(const std::filesystem::path& folder) : zxg(folder) { zxg.readData(); }

    struct Open {
        std::string gpcode;
        std::int32_t setcode, typeID, pareOne, paraTwo;
        bool operator==(const Open&) const = default;
    };

    std::int32_t getHQCurrFunc() override { return EUGrid::kQuoteList; }
    std::int32_t getTradeCurrFunc() override { return -1; }
    void getHQProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                      std::int32_t pareOne, std::int32_t paraTwo) override {
        opened.push_back({gpcode, gpSetcode, typeID, pareOne, paraTwo});
        if (typeID == EUGrid::kQuoteList && grid != nullptr) {
            grid->getTheData(pareOne, paraTwo);
        }
    }
    void getKeyBoardEvent(const ui::KeyEvent&) override {}
    void getTradeProcess(const std::string&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         const std::string&) override {}
    void getTheTitleName(const std::string& title) override { titles.push_back(title); }
    void getTheGridType() override { ++gridTypeCalls; }
    std::optional<StockInfo> getNextStockInfo(const std::string&, std::int32_t) override { return {}; }
    std::optional<StockInfo> getPreStockInfo(const std::string&, std::int32_t) override { return {}; }
    void closeKeyBoard() override {}
    void startReconnect() override {}
    // What the status bar would say of the connection.
    bool quoteLineDown() override { return lineDown; }
    bool lineDown = false;

    bool addStock(const std::string& gpcode, std::int32_t setcode) override {
        return saveFailure.empty() && zxg.addStockCode(gpcode, setcode) && zxg.saveData();
    }
    std::string zxgSaveFailure() const override { return saveFailure; }
    bool stockIsIn(const std::string& gpcode, std::int32_t setcode) override {
        return zxg.stockInArray(setcode, gpcode);
    }
    bool deleteStock(const std::string& gpcode, std::int32_t setcode) override {
        return saveFailure.empty() && zxg.deleteObject(std::to_string(setcode) + gpcode) && zxg.saveData();
    }
    std::string getCurrStock() override {
        zxg.readData();
        return zxg.getStockCodeString().codes;
    }
    std::string getCurrStock2(std::int32_t first, std::int32_t num) override {
        return zxg.getStockCodeString2(first, num).codes;
    }
    std::int32_t GetZxgNum() override { return zxg.nCount(); }
    std::int32_t GetZxgNum2() override {
        zxg.readData();
        return zxg.nCount();
    }
    void refreshZxgData() override {
        ++zxgRefreshes;
        if (grid != nullptr) {
            grid->refreshTheData();
        }
    }
    std::string getStockCode(std::int32_t first, std::int32_t num, std::int32_t index) override {
        return zxg.getStockCode(first, num, index);
    }

    EUGrid* grid = nullptr;
    StockArray zxg;
    // Set, every add and delete fails as an unsaved list does.
    std::string saveFailure;
    std::vector<Open> opened;
    std::vector<std::string> titles;
    int gridTypeCalls = 0;
    int zxgRefreshes = 0;
};

// A hub whose quote connection goes to the broker.
inline std::unique_ptr<EGetData> hubFor(PlatformNetTransport& transport, std::uint16_t port) {
    auto comm = std::make_unique<EComm>(transport, true, 0.05);
    comm->njobtimeout = 30;
    auto hub = std::make_unique<EGetData>(std::move(comm), nullptr);
    hub->InitHqInfo();
    hub->InitClientInfo();
    hub->clientinfos()->localhqsites() = loopbackSite(port);
    return hub;
}

}  // namespace grid_test
