// The quote connection carries one request at a time and keeps one waiting. The page the customer is
// looking at never waits behind what is asked beside it: a K-line's PageDown waits for the request
// already in flight, and for one beside the page or for the page just left only a moment (it is
// then given up, and the line made afresh), and the status bar's index quotes and the page's own
// refresh, asked while it waits, do not take its place: they are asked again once the line is free. Shown by
// the order of the simulated broker's requests, every answer held at a gate and let go one at a time; the
// refresh loop runs on the app's clock, and the connection's watchdog on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/EUMainView.h"
#include "app/MainViewTimers.h"
#include "app/MyWindowController.h"
#include "quote/EComm.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/app/MainViewChecks.h"
#include "tests/app/NetFixtures.h"
#include "tests/app/ReplyGate.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "views/kline/DataFxtComponent.h"
#include "views/quote/EUGrid.h"
#include "views/quote/EUZst.h"

namespace {

using simbroker::QuoteRequestRecord;

constexpr int kStockPageCommand = 4617;
constexpr int kIndexQuotesCommand = 4603;
constexpr const char* kFunctionKey = "\xef\x9c\x80";

struct Case {
    const char* name;
    enum InFlight {
        IndexQuotes,       // the status bar's, of a refresh run
        LoadOfAStockLeft,  // a PageDown's before this one
    } inFlight;
    // The request in flight when PageDown is pressed is lost: the load waits for it only its
    // moment, far less than the time-out.
    bool lost;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

class PageBeforeSideRequestsTest : public ::testing::TestWithParam<Case> {
protected:
    PageBeforeSideRequestsTest() {
        driver.quoteBroker().setResponder([answer = simbroker::marketResponder(market), gate = gate,
                                           hold = hold](const QuoteRequestRecord& r) {
            if (hold->load()) {
                gate->pass();
            }
            return answer(r);
        });
    }
    ~PageBeforeSideRequestsTest() override {
        driver.quoteBroker().setRequestObserver(nullptr);
        gate->open();
    }

    void SetUp() override {
        AppDriver::Options options;
        options.transport = &transport;
        ASSERT_TRUE(driver.launch(options));
        ASSERT_TRUE(openQuotesAlone(driver));
        view().OnScreenSizeChange(1024.f, 680.f);
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    DataFxtComponent& chart() { return zst().fxt(); }
    EUGrid& grid() { return dynamic_cast<EUGrid&>(view().euGrid()->view()); }
    EComm& comm() { return *driver.hub().g_pEComm(); }
    std::vector<QuoteRequestRecord> sent() { return driver.quoteBroker().requests(); }

    bool klineShows(const std::string& code) {
        return chart().model().showsBars() && chart().model().currInfo().gpcode == code;
    }
    // One run of the refresh loop: the status bar's index quotes, then the page's refresh.
    void refreshRun() {
        driver.clock().advance(std::max(static_cast<double>(driver.hub().refreshInterval()),
                                        MainViewTimers::kMinRefreshSeconds));
        AppDriver::settle();
    }
    // Lets held answers go one at a time until the K-line shows the code; how many went. An answer
    // is let go only once a request that came after the last one let go waits at the gate.
    std::optional<int> answersUntilShown(const std::string& code) {
        std::size_t releasedAt = 0;
        for (int released = 0; released < 6; ++released) {
            const auto held = [&] { return gate->waiting() == 1 && sent().size() > releasedAt; };
            if (!AppDriver::waitUntil([&] { return klineShows(code) || held(); })) {
                return std::nullopt;
            }
            AppDriver::settle();
            if (klineShows(code)) {
                return released;
            }
            releasedAt = sent().size();
            gate->release();
        }
        return std::nullopt;
    }
    // Lets held answers go one at a time until the answer to a request of the window has gone; how
    // many went.
    std::optional<int> answersUntilAnswered(std::int32_t window) {
        std::size_t releasedAt = 0;
        for (int released = 1; released <= 6; ++released) {
            if (!AppDriver::waitUntil([&] { return gate->waiting() == 1 && sent().size() > releasedAt; })) {
                return std::nullopt;
            }
            releasedAt = sent().size();
            const bool last = sent().back().mainID == window;
            gate->release();
            if (last) {
                return released;
            }
        }
        return std::nullopt;
    }
    // The moment a request beside the page keeps the line while the page's waits passes on the
    // connection's clock, and its watchdog looks.
    void sideMomentPasses() {
        transport.shift += EComm::kSideYieldSeconds;
        comm().watchdogTick();
        AppDriver::settle();
    }

    // Before the driver, which uses it to the end. Its clock stands still: no time-out comes by
    // itself while an answer is held.
    StillTransport transport;
    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    std::shared_ptr<std::atomic<bool>> hold = std::make_shared<std::atomic<bool>>(false);
    simbroker::SimMarket market{1, simbroker::clockStartingAt(10 * 3600)};
    AppDriver driver;
};

TEST_P(PageBeforeSideRequestsTest, APageDownWaitsOnlyForTheRequestInFlight) {
    const Case& c = GetParam();
    view().getHQProcess("600000", 1, EUMainView::kStockPage, 2, -1);
    ASSERT_TRUE(AppDriver::waitUntil([&] { return klineShows("600000"); }));
    ASSERT_TRUE(driver.settleQuoteLine());
    hold->store(true);
    const auto lost = std::make_shared<std::atomic<bool>>(false);
    const int inFlightCommand = c.inFlight == Case::IndexQuotes ? kIndexQuotesCommand : kStockPageCommand;
    if (c.lost) {
        driver.quoteBroker().setRequestObserver(
            [lost, inFlightCommand, &broker = driver.quoteBroker()](const QuoteRequestRecord& r) {
                if (r.command == inFlightCommand && !lost->exchange(true)) {
                    broker.injectFault(simbroker::QuoteFault::Silence);
                }
            });
    }
    const std::size_t seen = sent().size();

    if (c.inFlight == Case::IndexQuotes) {
        // A refresh run: the index quotes go out (and are held or lost), the page's refresh waits.
        refreshRun();
    } else {
        // A PageDown: its load goes out (and is held or lost).
        pressKey(view(), ui::key::PageDown, kFunctionKey);
    }
    const std::string left = zst().gpcode();
    ASSERT_TRUE(AppDriver::waitUntil(
        [&] { return sent().size() == seen + 1 && (c.lost ? lost->load() : gate->waiting() == 1); }));
    ASSERT_EQ(sent()[seen].command, inFlightCommand);
    // PageDown: the next stock's load takes the waiting place.
    pressKey(view(), ui::key::PageDown, kFunctionKey);
    const std::string code = zst().gpcode();
    ASSERT_NE(code, "600000");
    ASSERT_NE(code, left);
    // Another run while the load waits: neither its index quotes nor the refresh take its place.
    refreshRun();
    EXPECT_EQ(comm().queuedRequests(), 2u);
    EXPECT_EQ(sent().size(), seen + 1);

    if (c.lost) {
        ASSERT_LT(EComm::kSideYieldSeconds, comm().njobtimeout.load());
        sideMomentPasses();
    }
    const std::optional<int> answers = answersUntilShown(code);
    ASSERT_TRUE(answers) << "the K-line never showed " << code;
    // Held: the answer in flight, then the load's. Lost: the load's, after the moment.
    EXPECT_EQ(*answers, c.lost ? 1 : 2);
    const std::vector<QuoteRequestRecord> after = sent();
    ASSERT_GT(after.size(), seen + 1);
    EXPECT_EQ(after[seen + 1].mainID, chart().windindex()) << "command " << after[seen + 1].command;
    EXPECT_EQ(after[seen + 1].command, kStockPageCommand);

    // What gave way is asked again once the line is free: the index quotes come after the load.
    hold->store(false);
    gate->open();
    ASSERT_TRUE(driver.settleQuoteLine());
    const std::vector<QuoteRequestRecord> settled = sent();
    EXPECT_TRUE(std::any_of(settled.begin() + static_cast<std::ptrdiff_t>(seen + 2), settled.end(),
                            [](const QuoteRequestRecord& r) { return r.command == kIndexQuotesCommand; }))
        << "the status bar did not ask again";
    if (c.inFlight == Case::LoadOfAStockLeft) {
        // The stock left is not asked for again.
        EXPECT_FALSE(std::any_of(settled.begin() + static_cast<std::ptrdiff_t>(seen + 1), settled.end(),
                                 [&](const QuoteRequestRecord& r) {
                                     return std::search(r.payload.begin(), r.payload.end(), left.begin(),
                                                        left.end()) != r.payload.end();
                                 }))
            << "asked again for " << left;
    }
    EXPECT_TRUE(klineShows(code));
}

// The K-line left for the quote list while its load is on its way: when the load's answer comes, the
// page off the screen asks for its information titles, which do not take the list's place.
TEST_F(PageBeforeSideRequestsTest, APageLeftAsksNothingAheadOfThePageOnShow) {
    view().getHQProcess("600000", 1, EUMainView::kStockPage, 2, -1);
    ASSERT_TRUE(AppDriver::waitUntil([&] { return klineShows("600000"); }));
    ASSERT_TRUE(driver.settleQuoteLine());
    hold->store(true);
    const std::size_t seen = sent().size();
    pressKey(view(), ui::key::PageDown, kFunctionKey);
    ASSERT_TRUE(AppDriver::waitUntil([&] { return sent().size() == seen + 1 && gate->waiting() == 1; }));
    view().getHQProcess("", 1, EUMainView::kQuoteList, 6, 14);
    ASSERT_EQ(view().getHQCurrFunc(), EUMainView::kQuoteList);

    // The K-line's answer, then the list's.
    EXPECT_EQ(answersUntilAnswered(grid().windindex()), 2);
    const std::vector<QuoteRequestRecord> after = sent();
    ASSERT_GT(after.size(), seen + 1);
    EXPECT_EQ(after[seen + 1].mainID, grid().windindex()) << "command " << after[seen + 1].command;
}

INSTANTIATE_TEST_SUITE_P(InFlight, PageBeforeSideRequestsTest,
                         ::testing::Values(Case{"IndexQuotesHeld", Case::IndexQuotes, false},
                                           Case{"IndexQuotesLost", Case::IndexQuotes, true},
                                           Case{"LoadOfAStockLeftHeld", Case::LoadOfAStockLeft, false},
                                           Case{"LoadOfAStockLeftLost", Case::LoadOfAStockLeft, true}),
                         caseName);

}  // namespace
