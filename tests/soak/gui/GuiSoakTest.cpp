// The whole application offscreen for a long day on a bad network: the real delegate with its hub and
// connections against the simulated broker (through the app driver), logged in with the demo account,
// then random user actions from a seed: the keyboard wizard, F-keys, Esc, paging and arrow keys, the
// quote list's header sorts, rows and domains, the K-line's period and indicator, orders from the order
// form (filled in, or typed key by key at the keyboard) and the quick-order window, cancels, bank
// transfers, password changes and queries in the trade panel, the panel's lock (by its button, and by
// itself after a one-minute span), and time passing on the app clock; meanwhile the broker injects
// faults into the requests on both sides. While a confirmation or the notice of a request's outcome
// waits for the customer, the lock span may pass, the trade or quote server die and come back (now and
// then refusing the relogin), or timers run before the answer; the trade server may also die right as a
// confirmed request reaches it. Checks: no crash (the sanitizers), no hang (the event loop answers a
// probe posted before every action), every alert has a button to answer it, every order the back
// office accepted shows in the day's orders queried through the page once the faults stop, and the
// memory (the heap with LeakSanitizer's look, the RSS); and the customer's own: every 确定 on a
// confirmation ends in the request at the broker or in a notice that it was not sent, a confirmation
// the program closes while the session goes on is told as not sent, the notice of a request's outcome
// is closed by the customer's answer, never by the program, and an order typed at the keyboard goes
// out as typed or not at all. The summary says how often each meeting was reached.
//
// The short version runs a fixed number of actions with seed 1. HVMB_SOAK_SECONDS=N runs actions for
// N seconds instead and holds the heap in use at the end to 5 % over its value after ten minutes (half
// the run if shorter), each the median of a span of samples, and the RSS to 10 % over its value after
// the warm-up; HVMB_SOAK_SEED=N picks the seed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/EULogin.h"
#include "app/EUMainView.h"
#include "app/LoginWindowController.h"
#include "app/MyWindowController.h"
#include "platform/RunLoop.h"
#include "platform/ui/InputTime.h"
#include "platform/ui/TableView.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/app/DemoLogin.h"
#include "tests/soak/SoakSupport.h"
#include "tests/support/RunMainLoop.h"
#include "tests/support/WindowSystemInput.h"
#include "tests/tools/simbroker/LoopbackSupport.h"
#include "views/kline/KLinePeriod.h"
#include "views/quote/EUGrid.h"
#include "views/quote/EUZst.h"
#include "views/quote/EuTableView.h"
#include "views/trade/ETradeBankView.h"
#include "views/trade/ETradeBodyView.h"
#include "views/trade/ETradeFuncBarView.h"
#include "views/trade/ETradeMainView.h"
#include "views/trade/ETradePasswordView.h"
#include "views/trade/ETradeWTCancelView.h"
#include "views/trade/ETradeWTView.h"
#include "views/trade/FastTradeWTWindowController.h"
#include "views/trade/LockScreen.h"

namespace {

using Clock = std::chrono::steady_clock;
using simbroker::QuoteFault;
using simbroker::TradeFault;

constexpr const char* kAccount = "880012";
constexpr const char* kPassword = "123456";
// Codes the wizard and the order form take: Shanghai and Shenzhen stocks and the two indexes.
constexpr std::array<const char*, 6> kCodes = {"600000", "600036", "000001", "000002", "999999", "399001"};
constexpr int kShortActions = 160;
// The short run's warm-up, and the long run's: long enough for the caches and the sanitizer's
// quarantine of freed memory to fill before the RSS is taken. The bounded caches that fill last are
// the tables' text pictures (8 MB for all tables) and Qt's pixmap cache of the style's pictures
// (1 MB): in the release build the RSS climbs by about 15 % over the first 2500 actions and then
// stays within a few percent.
constexpr int kWarmUpActions = 40;
constexpr int kLongWarmUpActions = 3000;
// Only a hang takes this long, however loaded the machine (twenty times as long under valgrind); the
// probe's bound in the short run.
const double kHangSeconds = underValgrind() ? 1200 : 60;
// Past the trade heartbeat's interval, at which an idle client finds a dead server.
constexpr double kHeartbeatSeconds = 31;
constexpr double kShortRunLatencyBound = 30;
// What the long run holds the event loop and the memory to. The event loop's goal is held on the main
// thread's CPU time in a probe's wait, the program's own work there: the wall-clock latency beside it
// also counts the waits for a CPU that a loaded machine imposes, and is reported.
constexpr double kLatencyGoal = 0.25;
// A long run names each action whose probe waited longer than this.
constexpr double kSlowAction = 0.1;
// A long run's memory goals: the heap in use at the end against its value after ten minutes (or half
// of a shorter run), when the caches have long filled; the RSS against its value after the warm-up,
// which leaves room for the allocator's free pages.
constexpr double kHeapReferenceSeconds = 600;
constexpr double kHeapGrowthLimit = 0.05;
// The heap in use at one moment also holds what the client holds then: the stock page's chart pictures
// follow the page's size, 1-2 MB more while the session is down (no trade panel below) or the page is
// wider, and a reply may be being read. Over a long run single samples ranged from 31 to 35 MB with
// nothing grown, and one of them at the end failed the goal. Each figure is the median of
// kHeapSpanSamples samples, one every kHeapSampleActions actions: what grows raises every sample.
constexpr int kHeapSampleActions = 50;
constexpr int kHeapSpanSamples = 40;
constexpr double kRssGrowthLimit = 0.10;
// The share of requests that meet a fault while faults are on.
constexpr double kFaultChance = 0.08;
// The quote list's columns and the indicator engine's indicators.
constexpr int kColumns = 16;
constexpr int kIndicators = 21;
constexpr double kWidth = 1280;
constexpr double kHeight = 800;

enum Fault {
    kTradeNoReply,
    kTradeClose,
    kTradeSplit,
    kTradePair,
    kTradeSessionInvalid,
    kTradeGarbage,
    kTradeBadZlib,
    kQuoteSilence,
    kQuoteClose,
    kQuoteSplit,
    kQuoteTrailing,
    kQuoteBadZlib,
    kFaultKinds
};
constexpr int kTradeFaults = kQuoteSilence;
constexpr std::array<const char*, kFaultKinds> kFaultNames = {
    "trade no reply",           "trade dropped connection",
    "trade split reply",        "trade merged replies",
    "trade session invalid",    "trade garbage",
    "trade corrupt zlib",       "quote silence",
    "quote dropped connection", "quote split reply",
    "quote trailing bytes",     "quote corrupt zlib"};

// The trade requests that act for the customer (the rest ask): orders of the form and of the
// quick-order window, cancels, transfers of the bank and between fund accounts, a collection, a
// password change.
const std::set<int> kActingRequests = {9, 111, 114, 8, 95, 14, 117, 118, 13};

// The confirmations before a request that acts, by title, and the word the notice of a request not
// sent uses for it.
constexpr std::array<std::pair<const char*, const char*>, 4> kConfirmations = {
    {{"交易确认", "委托"}, {"撤单确认", "撤单"}, {"转帐提示", "转帐"}, {"资金归集提示", "资金归集"}}};

// A text on one line and cut after about `bytes` bytes (at a character's start), for a message.
std::string oneLine(const std::string& text, std::size_t bytes) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (line.size() >= bytes && (c & 0xC0) != 0x80)
            return line + "…";
        line += c == '\r' || c == '\n' ? ' ' : text[i];
    }
    return line;
}

std::string field(const simbroker::TradeRequestRecord& r, const std::string& key) {
    std::string value;
    for (const auto& [k, v] : r.fields) {
        if (k == key)
            value = v;  // the last one: common fields come first
    }
    return value;
}

// The CPU time the calling thread has used.
double mainThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The calling thread's context switches so far: those it asked for by waiting (a lock, a read) and
// those the scheduler imposed to run another thread or process.
std::pair<long, long> mainThreadSwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

// Bytes in use on the heap and free in it (-1 with the sanitizer, whose allocator malloc does not see).
std::pair<long long, long long> heapFigures() {
#ifdef SOAK_HAS_ASAN
    return {heapInUse(), -1};
#else
    const struct mallinfo2 heap = mallinfo2();
    return {static_cast<long long>(heap.uordblks + heap.hblkhd), static_cast<long long>(heap.fordblks)};
#endif
}

// The middle value; -1 for none.
long long median(std::vector<long long> values) {
    if (values.empty())
        return -1;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Resident set size in bytes.
long long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The broker's side: draws a fault for every request it receives, on the listeners' threads just
// before they answer, and counts what arrives. An order or cancel whose answer is lost was still
// carried out, as at a real broker: the listener does not ask the back office then, so this does.
class FaultyBroker {
public:
    FaultyBroker(AppDriver& driver, std::uint64_t seed) : driver_(driver), rng_(seed) {
        driver.tradeBroker().setRequestObserver(
            [this](const simbroker::TradeRequestRecord& r) { onTrade(r); });
        driver.quoteBroker().setRequestObserver([this](const simbroker::QuoteRequestRecord&) { onQuote(); });
    }
    ~FaultyBroker() {
        driver_.tradeBroker().setRequestObserver(nullptr);
        driver_.quoteBroker().setRequestObserver(nullptr);
    }
    FaultyBroker(const FaultyBroker&) = delete;
    FaultyBroker& operator=(const FaultyBroker&) = delete;

    void setFaults(bool on) {
        std::lock_guard lock(mutex_);
        faultsOn_ = on;
    }
    // The next request that acts (an order, a cancel, a transfer, a password change) goes unanswered
    // and is carried out all the same, as when the broker dies right after taking it.
    void holdNextActing() {
        std::lock_guard lock(mutex_);
        holdNextActing_ = true;
    }
    void cancelHold() {
        std::lock_guard lock(mutex_);
        holdNextActing_ = false;
    }
    // Called on the listener's thread when the held request arrives.
    void onHeldArrival(std::function<void()> arrived) {
        std::lock_guard lock(mutex_);
        heldArrived_ = std::move(arrived);
    }
    // The requests that acted, received so far.
    long long actingArrivals() {
        std::lock_guard lock(mutex_);
        return actingArrivals_;
    }
    long long arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    // The orders received from now on, by code, price and quantity as sent, until they are taken.
    struct Order {
        std::string code, price, quantity;
    };
    void watchOrders() {
        std::lock_guard lock(mutex_);
        watchingOrders_ = true;
        orders_.clear();
    }
    std::vector<Order> takeOrders() {
        std::lock_guard lock(mutex_);
        watchingOrders_ = false;
        return std::exchange(orders_, {});
    }
    std::array<int, kFaultKinds> injected() {
        std::lock_guard lock(mutex_);
        return injected_;
    }
    int total() {
        std::lock_guard lock(mutex_);
        int sum = 0;
        for (int n : injected_)
            sum += n;
        return sum;
    }

private:
    int draw(int first, int last) {
        if (!faultsOn_ || std::uniform_real_distribution<>(0, 1)(rng_) >= kFaultChance)
            return -1;
        const int fault = std::uniform_int_distribution<>(first, last)(rng_);
        ++injected_[static_cast<std::size_t>(fault)];
        return fault;
    }
    void onTrade(const simbroker::TradeRequestRecord& r) {
        std::lock_guard lock(mutex_);
        ++arrivals_;
        // The key exchange and the login are the login window's business, soaked on their own.
        if (r.reqIndex == 98 || r.reqIndex == 99 || r.reqIndex == 1)
            return;
        const std::string function = field(r, "FuncID");
        if (watchingOrders_ && (function == "202" || function == "200"))
            orders_.push_back({field(r, "F140"), field(r, "F145"), field(r, "F144")});
        if (kActingRequests.contains(r.reqIndex)) {
            ++actingArrivals_;
            if (std::exchange(holdNextActing_, false)) {
                driver_.tradeBroker().injectFault(TradeFault::NoReply);
                if (function == "202" || function == "200")
                    driver_.backOffice().answer(r);
                if (auto arrived = std::exchange(heldArrived_, nullptr))
                    arrived();
                return;
            }
        }
        const int fault = draw(0, kTradeFaults - 1);
        static constexpr std::array<TradeFault, kTradeFaults> kinds = {
            TradeFault::NoReply,        TradeFault::Close,   TradeFault::Split,  TradeFault::Pair,
            TradeFault::SessionInvalid, TradeFault::Garbage, TradeFault::BadZlib};
        if (fault < 0)
            return;
        driver_.tradeBroker().injectFault(kinds[static_cast<std::size_t>(fault)]);
        const bool lost = fault == kTradeNoReply || fault == kTradeClose || fault == kTradeGarbage;
        if (lost && (function == "202" || function == "200"))
            driver_.backOffice().answer(r);
    }
    void onQuote() {
        std::lock_guard lock(mutex_);
        ++arrivals_;
        const int fault = draw(kQuoteSilence, kFaultKinds - 1);
        static constexpr std::array<QuoteFault, kFaultKinds - kQuoteSilence> kinds = {
            QuoteFault::Silence, QuoteFault::Close, QuoteFault::Split, QuoteFault::Trailing,
            QuoteFault::BadZlib};
        if (fault >= 0)
            driver_.quoteBroker().injectFault(kinds[static_cast<std::size_t>(fault - kQuoteSilence)]);
    }

    AppDriver& driver_;
    std::mutex mutex_;
    std::mt19937_64 rng_;
    bool faultsOn_ = false;
    bool holdNextActing_ = false;
    std::function<void()> heldArrived_;
    long long arrivals_ = 0;
    long long actingArrivals_ = 0;
    bool watchingOrders_ = false;
    std::vector<Order> orders_;
    std::array<int, kFaultKinds> injected_{};
};

// The customer in front of the alerts: every alert goes through the driver's script (which answers
// the default button and knows which the program closed), and the soak hears of it before it is
// answered (`shown`, which may let things happen meanwhile) and of its answer (`answered`). Where
// the script would answer the default button, the customer answers the other one to what he
// `declines`, having read it.
class CustomerAtTheAlerts : public ui::AlertPresenter {
public:
    CustomerAtTheAlerts(ui::ScriptedAlertPresenter& script, std::function<void(const ui::Alert&)> shown,
                        std::function<void(const ui::Alert&, int)> answered,
                        std::function<bool(const ui::Alert&)> declines)
        : script_(script),
          shown_(std::move(shown)),
          answered_(std::move(answered)),
          declines_(std::move(declines)) {
        script_.whileWaiting([this](const ui::Alert& alert) { shown_(alert); });
        ui::installAlertPresenter(this);
    }
    ~CustomerAtTheAlerts() override {
        ui::installAlertPresenter(&script_);
        script_.whileWaiting({});
    }
    CustomerAtTheAlerts(const CustomerAtTheAlerts&) = delete;
    CustomerAtTheAlerts& operator=(const CustomerAtTheAlerts&) = delete;

    int present(const ui::Alert& alert) override {
        ++depth_;
        int answer = script_.present(alert);
        --depth_;
        if (answer == ui::AlertDefault && declines_(alert))
            answer = ui::AlertAlternate;
        answered_(alert, answer);
        return answer;
    }
    // Shown without waiting, as a message box is: it counts as open until it is answered (what waits
    // for open alerts waits for it), and the customer answers it as one that waits.
    void open(const ui::Alert& alert, std::function<void(int)> answered) override {
        ++opened_;
        outcomesOpened_ += alert.outcome ? 1 : 0;
        const int answer = present(alert);
        outcomesOpened_ -= alert.outcome ? 1 : 0;
        --opened_;
        if (answered)
            answered(answer);
    }
    void close(int group) override { script_.close(group); }
    bool anyOpen() const override { return opened_ > 0 || script_.anyOpen(); }
    bool outcomeOpen() const override { return outcomesOpened_ > 0 || script_.outcomeOpen(); }
    // How many alerts wait for their answer, the one being shown among them.
    int depth() const { return depth_; }

private:
    ui::ScriptedAlertPresenter& script_;
    std::function<void(const ui::Alert&)> shown_;
    std::function<void(const ui::Alert&, int)> answered_;
    std::function<bool(const ui::Alert&)> declines_;
    int depth_ = 0;
    int opened_ = 0;
    int outcomesOpened_ = 0;
};

// Where two events met: a confirmation or the notice of a request's outcome open while the lock span
// passed or a server died, or a server dying right after a confirmed request went out.
enum Meeting {
    kLockOnConfirmation,
    kLockOnOutcome,
    kTradeKillOnConfirmation,
    kTradeKillOnOutcome,
    kTradeKillAfterConfirmed,
    kQuoteKillOnConfirmation,
    kQuoteKillOnOutcome,
    kLateAnswer,
    kMeetingKinds
};
constexpr std::array<const char*, kMeetingKinds> kMeetingNames = {
    "lock fell with a confirmation open",
    "lock fell with an outcome notice open",
    "trade server killed with a confirmation open",
    "trade server killed with an outcome notice open",
    "trade server killed right after a confirmed request",
    "quote server killed with a confirmation open",
    "quote server killed with an outcome notice open",
    "answered after a delay"};

// An order as the customer typed it.
struct TypedOrder {
    std::string code;
    std::string price;
    std::string quantity;
    bool confirmationShown = false;
    // Another alert came up while he typed: a key made under it was its, not the form's.
    bool interrupted = false;
};

struct Figures {
    int actions = 0;
    std::map<std::string, int> byKind;
    int alerts = 0;
    int relogins = 0;
    int unlocks = 0;
    int ordersSent = 0;
    // Orders typed at the keyboard, those of them that reached the broker (each as typed), and the
    // confirmations the customer declined for showing something else.
    int typedOrders = 0;
    int typedOrdersSent = 0;
    int typedConfirmationsDeclined = 0;
    int cancelsSent = 0;
    int timePassed = 0;
    double worstLatency = 0;
    std::string worstAction;
    // The most CPU time the main thread spent while a probe waited: the latency less the time the
    // thread waited for a CPU or for a lock, which a loaded machine lengthens.
    double worstCpu = 0;
    // The worst latency after each kind of action, and how many actions passed 100 ms.
    std::map<std::string, double> worstByKind;
    int slowActions = 0;
    std::vector<std::string> problems;
    // The customer's check: how often each meeting was reached, how the confirmations answered 确定
    // ended (the request on the wire, or told not sent), those the program closed with the session
    // going on (told not sent) and with its end, and the outcome notices.
    std::array<int, kMeetingKinds> meetings{};
    int confirmedOnWire = 0;
    int confirmedToldNotSent = 0;
    int confirmationsClosed = 0;
    int confirmationsClosedTold = 0;
    int confirmationsEndedWithSession = 0;
    int outcomeNotices = 0;
    int outcomeNoticesClosed = 0;
    // The samples of the heap in use that a long run's end is held to, and when their span began; the
    // samples since, the last kHeapSpanSamples of them.
    std::vector<long long> heapReference;
    int heapReferenceActions = 0;
    double heapReferenceSeconds = 0;
    std::deque<long long> heapSamples;
};

class GuiSoak : public ::testing::Test {
protected:
    void SetUp() override {
        AppDriver::Options options;
        options.transport = &transport;
        driver.launch(options);
        ASSERT_TRUE(openQuotesAlone(driver, kHangSeconds));
        driver.app().window()->setContentSize({kWidth, kHeight});
        AppDriver::settle();
        // A lock span short enough that the lock falls while the customer looks at a question.
        driver.hub().setNjylockspan(1);
    }

    EUMainView& view() { return *driver.app().myWindowsController()->euMainView(); }
    EUGrid& grid() { return dynamic_cast<EUGrid&>(view().euGrid()->view()); }
    EUZst& zst() { return dynamic_cast<EUZst&>(view().euZst()->view()); }
    ETradeMainView* panel() {
        return view().tradeView() ? dynamic_cast<ETradeMainView*>(&view().tradeView()->view()) : nullptr;
    }
    ETradeWTView* orderForm() {
        return panel() ? dynamic_cast<ETradeWTView*>(panel()->bodyView().wtView()) : nullptr;
    }
    ETradeWTCancelView* cancelPage() {
        return panel() ? dynamic_cast<ETradeWTCancelView*>(panel()->bodyView().wtCancel()) : nullptr;
    }
    bool shown(QWidget& page) {
        const std::vector<QWidget*> pages = view().subviews();
        return std::find(pages.begin(), pages.end(), &page) != pages.end();
    }

    // As time passes for the client: the watchdogs fail what waits too long (they are ticked by hand),
    // and the app clock's timers (the reconnection's waits, refreshes, the heartbeat) fall due.
    void letTimePass() {
        transport.clock += 61;
        driver.hub().g_TradeComm()->watchdogTick();
        driver.hub().g_pEComm()->watchdogTick();
        driver.clock().advance(2);
        ++figures.timePassed;
    }

    // Runs the loop until nothing more can happen before time passes, lets time pass while requests
    // are still open, and stops once the client is quiet. False on a hang.
    bool settle() {
        const auto deadline = hangDeadline();
        for (int turn = 0; turn < 20; ++turn) {
            if (untilIdle(deadline) == Wait::Hang)
                return false;
            if (!busy())
                return true;
            letTimePass();
        }
        return !busy();
    }
    static Clock::time_point hangDeadline() {
        return Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kHangSeconds));
    }
    // Runs the loop until nothing more can happen before time passes: what the broker answers by then
    // has arrived.
    Wait untilIdle(Clock::time_point deadline) {
        return runUntilDoneOrIdle(
            [&] {
                driver.clock().advance(0);
                return false;
            },
            [&] {
                const std::uint64_t quote = driver.quoteBroker().mark();
                const std::uint64_t trade = driver.tradeBroker().mark();
                return std::function<bool()>([this, quote, trade] {
                    return driver.quoteBroker().caughtUp(quote) && driver.tradeBroker().caughtUp(trade);
                });
            },
            [&] {
                return std::make_tuple(transport.events(), broker.arrivals(), driver.alerts().shown().size());
            },
            [&] { return transport.connecting(); }, deadline);
    }

    // Something the client still waits for: a request in flight or queued, a relogin, a page's chain.
    bool busy() {
        EGetData& hub = driver.hub();
        ETradeComm& trade = *hub.g_TradeComm();
        // A locked panel whose link went down brings the session back once the customer unlocks it:
        // what it queued meanwhile waits for the customer, not for the client.
        const bool waitsForTheUnlock = hub.IsJyLocking() && trade.bneedreloginflag && !trade.breloginflag;
        if (trade.isRequestInFlight() || trade.breloginflag ||
            (trade.queuedRequests() > 0 && !waitsForTheUnlock) || hub.g_pEComm()->queuedRequests() > 0)
            return true;
        ETradeMainView* p = panel();
        if (p == nullptr)
            return false;
        if (p->reconObject().IsReconning() || p->bodyView().waitingTradeRequests() > 0)
            return true;
        if (ETradeWTView* form = orderForm(); form && form->busy())
            return true;
        if (ETradeWTCancelView* cancel = cancelPage(); cancel && cancel->waitingTradeRequests() > 0)
            return true;
        return false;
    }

    // What a hang leaves behind, for its message.
    std::string state() {
        EGetData& hub = driver.hub();
        std::string text = "trade in flight " + std::to_string(hub.g_TradeComm()->isRequestInFlight()) +
                           ", relogin " + std::to_string(hub.g_TradeComm()->breloginflag.load()) +
                           ", trade queued " + std::to_string(hub.g_TradeComm()->queuedRequests()) +
                           ", quote queued " + std::to_string(hub.g_pEComm()->queuedRequests()) +
                           ", logged in " + std::to_string(hub.tradeLoginFlag()) + ", trade link up " +
                           std::to_string(hub.g_TradeComm()->m_bconokflag) + ", relogin owed " +
                           std::to_string(hub.g_TradeComm()->bneedreloginflag) + ", quote link up " +
                           std::to_string(hub.g_pEComm()->bconnflag.load()) + ", quote in flight " +
                           std::to_string(hub.g_pEComm()->isRequestInFlight()) + ", locked " +
                           std::to_string(hub.IsJyLocking()) + ", alerts open " +
                           std::to_string(driver.alerts().openAlerts().size());
        if (ETradeMainView* p = panel()) {
            text += ", reconnecting " + std::to_string(p->reconObject().IsReconning()) + ", panel waits " +
                    std::to_string(p->bodyView().waitingTradeRequests());
            if (ETradeWTView* form = orderForm())
                text += ", order form busy " + std::to_string(form->busy());
            if (ETradeWTCancelView* cancel = cancelPage())
                text += ", cancel page waits " + std::to_string(cancel->waitingTradeRequests());
        }
        return text;
    }

    // The login through the login window, with the faults held back (the login is soaked elsewhere).
    bool logIn() {
        broker.setFaults(false);
        bool done = false;
        for (int attempt = 0; attempt < 5 && !done; ++attempt) {
            if (!settle())
                return false;
            driver.app().showLogin();
            AppDriver::settle();
            EULogin& login = *driver.app().loginWindowsController()->mainView();
            login.account_Combobox->setStringValue({});
            login.password_Text->setStringValue({});
            login.yz_Text->setStringValue({});
            AppDriver::type(login.account_Combobox, kAccount);
            AppDriver::type(login.password_Text, kPassword);
            AppDriver::type(login.yz_Text, shownCheckCode(login));
            AppDriver::click(AppDriver::control(*driver.app().loginWin(), "登 录"));
            // The attempt prepares the terminal's information off the main thread, which the broker's
            // traffic does not show: its end is the panel's.
            const auto loggedIn = [&] {
                return driver.hub().tradeLoginFlag() && !driver.app().loginWin()->isVisible() &&
                       panel() != nullptr;
            };
            runMainLoopUntil(
                [&] {
                    driver.clock().advance(0);
                    return loggedIn() || !login.m_bbusy;
                },
                kHangSeconds);
            if (!settle())
                return false;
            done = loggedIn();
        }
        // Wide enough that the panel's strip has room for its lock button.
        driver.app().window()->setContentSize({kWidth, kHeight});
        AppDriver::settle();
        return done;
    }

    void key(int code) { AppDriver::pressKey(&view(), code); }

    // Table clicks as the mouse gives them: press and release, a double click after.
    static void mouse(EuTableView& table, int row, bool twice) {
        const QPointF at = table.visualRect(table.model()->index(row, 0)).center();
        const QPointF global = table.viewport()->mapToGlobal(at);
        const Qt::MouseButton button = Qt::LeftButton;
        QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(table.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table.viewport(), &release);
        if (twice) {
            QMouseEvent again(QEvent::MouseButtonDblClick, at, global, button, button, Qt::NoModifier);
            QCoreApplication::sendEvent(table.viewport(), &again);
            QCoreApplication::sendEvent(table.viewport(), &release);
        }
    }
    static void wheel(EuTableView& table, int notches) {
        const QPointF at(10, 40);
        QWheelEvent e(at, table.viewport()->mapToGlobal(at), {}, {0, notches * 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(table.viewport(), &e);
    }

    template <typename T>
    T pick(const std::vector<T>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
    }
    int between(int low, int high) { return std::uniform_int_distribution<>(low, high)(rng); }

    // The user's actions; each answers its name.
    std::string wizard() {
        const std::string code = pick(std::vector<std::string>(kCodes.begin(), kCodes.end()));
        const int typed = between(1, 6);
        AppDriver::type(&view(), code.substr(0, static_cast<std::size_t>(typed)));
        if (typed < 6 && between(0, 1) == 0) {
            key(ui::key::Escape);
            return "wizard abandoned";
        }
        AppDriver::type(&view(), code.substr(static_cast<std::size_t>(typed)));
        key(between(0, 3) == 0 ? ui::key::KeypadEnter : ui::key::Return);
        return "wizard";
    }
    std::string functionKey() {
        key(pick(std::vector<int>{ui::key::F3, ui::key::F4, ui::key::F5, ui::key::F6, ui::key::F7,
                                  ui::key::F8, ui::key::F9, ui::key::F10, ui::key::F5}));
        return "F-key";
    }
    std::string moveKey() {
        key(pick(std::vector<int>{ui::key::PageUp, ui::key::PageDown, ui::key::UpArrow, ui::key::DownArrow,
                                  ui::key::LeftArrow, ui::key::RightArrow, ui::key::Escape, ui::key::Home,
                                  ui::key::End}));
        return "paging and arrows";
    }
    std::string quoteList() {
        if (!shown(grid()))
            key(ui::key::F6);
        EuTableView& table = between(0, 2) == 0 ? grid().fixTableView() : grid().tableView();
        switch (between(0, 4)) {
            case 0:
            case 1: {
                const int column = between(0, kColumns - 1);
                EuTableView& part = column < 3 ? grid().fixTableView() : grid().tableView();
                const int section = part.columnWithIdentifier(std::to_string(column));
                if (section >= 0)
                    emit part.horizontalHeader()->sectionClicked(section);
                return "quote list sort";
            }
            case 2:
                if (table.model()->rowCount() > 0) {
                    mouse(table, between(0, table.model()->rowCount() - 1), between(0, 3) == 0);
                }
                return "quote list row";
            case 3:
                wheel(table, between(0, 1) == 0 ? -1 : 1);
                return "quote list wheel";
            default:
                grid().domainMenu(pick(std::vector<int>{0, 1, 2, 6, 7, 12, 14, EUGrid::kZxgDomain}));
                return "quote list domain";
        }
    }
    std::string kline() {
        if (!shown(zst())) {
            AppDriver::type(&view(), pick(std::vector<std::string>(kCodes.begin(), kCodes.end())));
            key(ui::key::Return);
        }
        if (zst().showFlag() != 2)
            key(ui::key::F5);
        if (between(0, 1) == 0)
            zst().fxt().periodClickAction(between(0, kPeriodCount - 1));
        else
            zst().fxt().zbClickAction(between(0, kIndicators - 1));
        if (between(0, 2) == 0)
            key(pick(std::vector<int>{ui::key::LeftArrow, ui::key::RightArrow, ui::key::UpArrow,
                                      ui::key::DownArrow}));
        return "K-line period and indicator";
    }
    std::string order() {
        const int kind = between(0, 1);
        view().getTradeProcess("", -1, 6101, kind, -1, "");
        ETradeWTView* form = orderForm();
        if (form == nullptr)
            return "order form missing";
        form->cleanscreen();
        AppDriver::type(&form->gpcodeText(),
                        pick(std::vector<std::string>{"600000", "600036", "000001", "000002"}));
        if (!settle())
            return "order";
        // The session may have ended meanwhile, and the panel with its pages with it.
        form = orderForm();
        if (form == nullptr)
            return "order form missing";
        if (form->maxbuysellLabel().stringValue().empty() || form->gppriceText().stringValue().empty())
            return "order looked up in vain";
        // Below the market now and then, so that open orders wait for a cancel.
        if (between(0, 1) == 0 && form->limitDown() > 0) {
            char price[32];
            std::snprintf(price, sizeof price, "%.2f", form->limitDown());
            form->gppriceText().setStringValue(price);
        }
        form->gpnumText().setStringValue(std::to_string(100 * between(1, 3)));
        AppDriver::click(&form->doneButton());
        ++figures.ordersSent;
        return kind == 0 ? "buy" : "sell";
    }
    // The customer types a buy at the keyboard, 100 ms a key, through the window system's path with
    // the keys' moments: the code, a pause (none, or long enough for the form's answers to put the
    // market's price into the price field and the focus there), then Return, his price, Return, the
    // quantity, Return. He reads the confirmation and declines one that shows anything but what he
    // typed; whatever the faults and the pause, no order goes out but the one typed (typedOrderSent).
    std::string typedOrder() {
        view().getTradeProcess("", -1, 6101, 0, -1, "");
        ETradeWTView* form = orderForm();
        if (form == nullptr)
            return "order form missing";
        form->cleanscreen();
        // A moment to reach for the field: what the last answer set off in its first moment has run.
        driver.clock().advance(1);
        AppDriver::settle();
        form = orderForm();
        if (form == nullptr)
            return "order form missing";
        QPointer<QWidget> window = form->window();
        test_input::click(form->gpcodeText(), ui::inputNow());
        AppDriver::settle();
        form = orderForm();
        if (form == nullptr || window == nullptr || window->focusWidget() != &form->gpcodeText())
            return "typed order without the code's focus";
        const auto [code, price] = pick(std::vector<std::pair<std::string, std::string>>{
            {"600000", "10.00"}, {"600000", "10.20"}, {"000001", "12.00"}, {"000001", "12.30"}});
        typing = TypedOrder{code, price, std::to_string(100 * between(1, 3))};
        broker.watchOrders();
        ++figures.typedOrders;
        const double pause = pick(std::vector<double>{0, 0, 0.5, 1, 2});
        const std::string name = pause > 0 ? "typed order after a pause" : "typed order";
        if (!typeKeys(window, code))
            return name;
        if (pause > 0) {
            if (!settle())
                return name;
            driver.clock().advance(pause);
            AppDriver::settle();
        }
        if (!typeKeys(window, "\r" + price + "\r" + typing->quantity + "\r"))
            return name;
        // Told to wait for the form's answers, he presses Return again once they are in.
        if (!typing->confirmationShown && settle() && window != nullptr && (form = orderForm()) != nullptr &&
            window->focusWidget() == &form->gpnumText())
            typeKeys(window, "\r");
        return name;
    }
    // False on a hang.
    bool typeKeys(const QPointer<QWidget>& window, const std::string& text) {
        for (const char c : text) {
            if (window == nullptr)
                return true;
            const Qt::Key code = c == '\r'  ? Qt::Key_Return
                                 : c == '.' ? Qt::Key_Period
                                            : Qt::Key(Qt::Key_0 + (c - '0'));
            test_input::keyClick(*window, code, QString(QChar(c)), ui::inputNow());
            // Within the 100 ms to the next key the broker's answers come in, or some of them.
            if (between(0, 2) == 0 && untilIdle(hangDeadline()) == Wait::Hang)
                return false;
            AppDriver::settle();
            driver.clock().advance(0.1);
            AppDriver::settle();
        }
        return true;
    }
    // The customer's reading of a confirmation while he types an order: 确定 only on what he typed.
    bool declinesConfirmation(const ui::Alert& alert) {
        if (!typing || wordOf(alert) != "委托")
            return false;
        typing->confirmationShown = true;
        const std::string& text = alert.message;
        const std::size_t quantity = text.find("委托数量:   " + typing->quantity);
        const std::size_t after = quantity + std::string("委托数量:   ").size() + typing->quantity.size();
        const bool asTyped = text.find("股票代码:   " + typing->code + " ") != std::string::npos &&
                             text.find("委托价格:   " + typing->price + "\r") != std::string::npos &&
                             quantity != std::string::npos && after < text.size() &&
                             (text[after] < '0' || text[after] > '9');
        if (!asTyped) {
            ++figures.typedConfirmationsDeclined;
            // Keys typed into the form alone must make the order typed, whatever the line's speed.
            if (!typing->interrupted)
                figures.problems.push_back("typed " + typing->code + " " + typing->price + " x " +
                                           typing->quantity + ", confirmation: " + oneLine(text, 200) +
                                           " in action " + std::to_string(figures.actions + 1) + " (seed " +
                                           std::to_string(soakSeed()) +
                                           "); the actions before it: " + recentActions());
        }
        return !asTyped;
    }
    // Once the typed order's action has settled: what reached the broker meanwhile is the order typed,
    // once at most.
    void typedOrderSent() {
        if (!typing)
            return;
        const std::vector<FaultyBroker::Order> orders = broker.takeOrders();
        for (const FaultyBroker::Order& o : orders) {
            if (o.code != typing->code || o.price != typing->price || o.quantity != typing->quantity)
                figures.problems.push_back("typed " + typing->code + " " + typing->price + " x " +
                                           typing->quantity + ", sent " + o.code + " " + o.price + " x " +
                                           o.quantity + " in action " + std::to_string(figures.actions) +
                                           " (seed " + std::to_string(soakSeed()) +
                                           "); the actions before it: " + recentActions());
        }
        if (orders.size() > 1)
            figures.problems.push_back("a typed order sent " + std::to_string(orders.size()) +
                                       " times in action " + std::to_string(figures.actions) + " (seed " +
                                       std::to_string(soakSeed()) + ")");
        figures.typedOrdersSent += static_cast<int>(orders.size());
        typing.reset();
    }
    std::string cancel() {
        view().getTradeProcess("", -1, 6104, 7, -1, "");
        if (!settle())
            return "cancel";
        ETradeWTCancelView* page = cancelPage();
        if (page == nullptr || page->rowCount() == 0)
            return "cancel list";
        page->tableView().selectRow(between(0, static_cast<int>(page->rowCount()) - 1));
        AppDriver::click(&page->barView().chedanButton());
        ++figures.cancelsSent;
        return "cancel";
    }
    std::string query() {
        const auto [typeID, pareOne] =
            pick(std::vector<std::pair<int, int>>{{6102, 6}, {6102, 11}, {6102, 60}, {6104, 12}, {6102, 57}});
        view().getTradeProcess("", -1, typeID, pareOne, -1, "");
        return "query";
    }
    std::string lock() {
        if (panel() == nullptr)
            return "lock";
        AppDriver::click(AppDriver::control(*panel(), "锁定"));
        return "lock";
    }
    std::string timePasses() {
        driver.clock().advance(between(1, 30));
        return "time passes";
    }

    std::string quickOrder() {
        const int kind = between(0, 1);
        const std::string code = pick(std::vector<std::string>{"600000", "600036", "000001", "000002"});
        view().getTradeProcess(code, code[0] == '6' ? 1 : 0, 6100, kind, -1, "");
        const auto quickForm = [this]() -> ETradeWTView* {
            FastTradeWTWindowController* quick = driver.app().fastWTWindowsController();
            return quick ? dynamic_cast<ETradeWTView*>(quick->fastWTView()) : nullptr;
        };
        if (quickForm() == nullptr)
            return "quick order missing";
        if (!settle())
            return "quick order";
        // Looked up again: the session may have ended meanwhile.
        ETradeWTView* form = quickForm();
        if (form == nullptr)
            return "quick order missing";
        std::string name = "quick order looked up in vain";
        if (!form->maxbuysellLabel().stringValue().empty() && !form->gppriceText().stringValue().empty()) {
            form->gpnumText().setStringValue(std::to_string(100 * between(1, 3)));
            AppDriver::click(&form->doneButton());
            ++figures.ordersSent;
            name = "quick order";
        }
        return name;
    }
    // The quick-order window holds the application in its modal session: closed once done with, as
    // its user would.
    bool closeQuickOrder() {
        FastTradeWTWindowController* quick = driver.app().fastWTWindowsController();
        if (quick == nullptr || !quick->window().isVisible())
            return true;
        quick->closeFastWT();
        return settle();
    }
    std::string transfer() {
        view().getTradeProcess("", -1, 6103, 14, -1, "");
        if (!settle())
            return "transfer";
        auto* bank = panel() ? dynamic_cast<ETradeBankView*>(panel()->bodyView().bankView()) : nullptr;
        if (bank == nullptr)
            return "transfer page missing";
        bank->zjmmText().setStringValue({});
        bank->yhmmText().setStringValue({});
        bank->zzjeText().setStringValue({});
        AppDriver::type(&bank->zjmmText(), kPassword);
        AppDriver::type(&bank->yhmmText(), "1111");
        AppDriver::type(&bank->zzjeText(), std::to_string(between(1, 9) * 100));
        AppDriver::click(&bank->doneButton());
        return "transfer";
    }
    // To the same password: the soak's unlocks and logins go on with it whatever the outcome.
    std::string passwordChange() {
        view().getTradeProcess("", -1, 6107, -1, -1, "");
        if (!settle())
            return "password change";
        auto* page =
            panel() ? dynamic_cast<ETradePasswordView*>(panel()->bodyView().passwordView()) : nullptr;
        if (page == nullptr)
            return "password page missing";
        page->oldPasswordText().setStringValue(kPassword);
        page->newPasswordText().setStringValue(kPassword);
        page->newPasswordConfirmText().setStringValue(kPassword);
        AppDriver::click(&page->doneButton());
        return "password change";
    }

    // Locked panels are unlocked and lost logins renewed, as the user would before going on.
    bool restoreTrading() {
        if (ETradeMainView* p = panel(); p && p->lockShown()) {
            AppDriver::type(&p->m_lockscreen().passwordText(), kPassword);
            AppDriver::click(&p->m_lockscreen().doneButton());
            ++figures.unlocks;
            if (!settle())
                return false;
        }
        // What the customer confirmed before the lock is told by now.
        judgeConfirmed(false);
        if (driver.hub().tradeLoginFlag() && panel() != nullptr)
            return true;
        ++figures.relogins;
        const bool ok = logIn();
        broker.setFaults(true);
        judgeConfirmed(false);
        return ok;
    }

    // ---- The customer's check: every 确定 on a confirmation ends in the request on the wire or in a
    // notice that it was not sent; a confirmation the program closed while the session goes on is
    // told as not sent; the notice of a request's outcome is closed by the customer's answer alone.
    // Meanwhile, while a confirmation or an outcome notice waits, the lock span passes, a server
    // dies and comes back, or timers run before the answer.

    enum AlertKind { kOtherAlert, kConfirmationAlert, kNotSentNotice, kOutcomeNotice };
    struct OpenAlert {
        AlertKind kind;
        // The trade session's pages' group when it was shown: another one at its answer means that
        // the session ended meanwhile.
        int session;
        // The requests that acted and the notices of requests not sent, so far.
        long long arrivals;
        std::map<std::string, int> told;
        std::string meanwhile;
    };
    struct Confirmed {
        std::string word;  // 委托, 撤单, ...
        long long arrivals;
        int toldBefore;
        // Closed by the program: only the notice will do.
        bool closed;
        int action;
        std::string story;
    };

    static std::string wordOf(const ui::Alert& alert) {
        if (alert.buttons.size() < 2)
            return {};
        for (const auto& [title, word] : kConfirmations) {
            if (alert.title == title)
                return word;
        }
        return {};
    }
    AlertKind classify(const ui::Alert& alert) {
        if (!wordOf(alert).empty())
            return kConfirmationAlert;
        bool notSent = false;
        for (const char* word : {"委托", "撤单", "转帐", "资金归集", "修改密码", "还款"}) {
            const std::string w = word;
            if (alert.message.find(w + "未发送") != std::string::npos ||
                alert.message.find(w + "未被受理") != std::string::npos) {
                ++toldNotSent[w];
                notSent = true;
            }
        }
        if (notSent)
            return kNotSentNotice;
        // The first notice after a request that acted reached the broker tells its outcome, and so does
        // every alert the program marks so; the session's word that it is back tells of no request.
        const long long arrivals = broker.actingArrivals();
        const bool sessionBack = alert.message == "交易断线重连成功,请继续操作！";
        if (alert.outcome || (alert.buttons.size() == 1 && arrivals > outcomeMark && !sessionBack)) {
            outcomeMark = arrivals;
            return kOutcomeNotice;
        }
        return kOtherAlert;
    }

    void customerSees(const ui::Alert& alert) {
        const AlertKind kind = classify(alert);
        if (typing && !typing->confirmationShown && wordOf(alert) != "委托")
            typing->interrupted = true;
        recentAlerts.push_back(std::to_string(figures.actions + 1) + " " + alert.title + ": " +
                               oneLine(alert.message, 40));
        while (recentAlerts.size() > 8)
            recentAlerts.pop_front();
        openAlerts.push_back(
            {kind, driver.hub().tradePageAlerts(), broker.actingArrivals(), toldNotSent, {}});
        if (meetingsOn && customer->depth() == 1 && (kind == kConfirmationAlert || kind == kOutcomeNotice)) {
            const bool confirmation = kind == kConfirmationAlert;
            const bool lockedBefore = driver.hub().IsJyLocking();
            std::string what = meanwhile(confirmation);
            // The lock span may also end while a server is down or timers run.
            if (!lockedBefore && driver.hub().IsJyLocking() && what != "the lock fell") {
                ++figures.meetings[confirmation ? kLockOnConfirmation : kLockOnOutcome];
                what += ", and the lock fell";
            }
            openAlerts.back().meanwhile = what;
        }
    }

    void customerAnswered(const ui::Alert& alert, int answer) {
        OpenAlert open = openAlerts.back();
        openAlerts.pop_back();
        const std::string story = "\"" + alert.title + ": " + oneLine(alert.message, 90) + "\" in action " +
                                  std::to_string(figures.actions + 1) + " (seed " +
                                  std::to_string(soakSeed()) + ")" +
                                  (open.meanwhile.empty() ? "" : ", meanwhile " + open.meanwhile) +
                                  "; the actions before it: " + recentActions();
        if (open.kind == kConfirmationAlert) {
            const std::string word = wordOf(alert);
            if (answer == ui::AlertDefault) {
                confirmed.push_back(
                    {word, open.arrivals, open.told[word], false, figures.actions + 1, "confirmed " + story});
                if (customer->depth() == 0 && between(0, 5) == 0)
                    tradeServerDiesAfterTheRequest();
            } else if (answer == ui::AlertClosed) {
                ++figures.confirmationsClosed;
                if (driver.hub().tradePageAlerts() == open.session)
                    confirmed.push_back({word, open.arrivals, open.told[word], true, figures.actions + 1,
                                         "closed by the program " + story});
                else
                    ++figures.confirmationsEndedWithSession;
            }
        } else if (open.kind == kOutcomeNotice) {
            ++figures.outcomeNotices;
            if (answer == ui::AlertClosed) {
                ++figures.outcomeNoticesClosed;
                figures.problems.push_back("an outcome notice closed by the program, not by the customer: " +
                                           story);
            }
        }
    }

    // What happens while the customer has not answered yet; answers what it was, if anything.
    std::string meanwhile(bool confirmation) {
        switch (between(0, 9)) {
            case 0:
            case 1: {
                if (driver.hub().IsJyLocking() || !driver.hub().tradeLoginFlag())
                    return {};
                driver.clock().advance(61);
                AppDriver::settle();
                if (!driver.hub().IsJyLocking())
                    return "the lock span passed, no lock";
                ++figures.meetings[confirmation ? kLockOnConfirmation : kLockOnOutcome];
                return "the lock fell";
            }
            case 2:
            case 3: {
                const std::string how = tradeServerDies(true);
                ++figures.meetings[confirmation ? kTradeKillOnConfirmation : kTradeKillOnOutcome];
                return how;
            }
            case 4:
                quoteServerDies();
                ++figures.meetings[confirmation ? kQuoteKillOnConfirmation : kQuoteKillOnOutcome];
                return "the quote server died and came back";
            case 5:
            case 6: {
                const int turns = between(1, 3);
                for (int turn = 0; turn < turns; ++turn) {
                    letTimePass();
                    if (!settle())
                        break;
                }
                ++figures.meetings[kLateAnswer];
                return "timers ran for " + std::to_string(turns) + " turns";
            }
            default:
                return {};
        }
    }

    // The trade listener stops (every connection goes), the client finds out, and the listener comes
    // back, knowing no session of before; mostly it also refuses the relogin, as a broker that has
    // dropped its sessions does. With `wait`, the client's loop runs before the answer.
    std::string tradeServerDies(bool wait) {
        driver.tradeBroker().stop();
        const bool refuse = between(0, 2) > 0;
        // An idle client finds out at its next heartbeat: while the server is down (and tries again once
        // it is back), or once it is back.
        const bool foundWhileDown = wait && between(0, 1) == 0;
        if (wait)
            whileAServerIsDown(foundWhileDown ? kHeartbeatSeconds : 0);
        if (!driver.restartTradeBroker())
            return "the trade server died and did not come back";
        if (refuse) {
            driver.tradeBroker().setResponder([this](const simbroker::TradeRequestRecord& r) {
                return r.reqIndex == 1 ? std::string("F|1003|重登录凭证无效|")
                                       : driver.backOffice().answer(r);
            });
            reloginRefused = true;
        }
        if (wait) {
            for (int beat = 0; beat < 2; ++beat) {
                driver.clock().advance(kHeartbeatSeconds);
                settle();
            }
        }
        return refuse ? "the trade server died and came back refusing the relogin"
                      : "the trade server died and came back";
    }
    void quoteServerDies() {
        driver.quoteBroker().stop();
        whileAServerIsDown(0);
        driver.restartQuoteBroker();
        settle();
    }
    // The client finds the server gone: its connections close and its tries to connect again fail, and
    // time passes once, and `seconds` more on the app clock. settle() waits for both listeners to
    // catch up, which a stopped one never does.
    void whileAServerIsDown(double seconds) {
        const auto quiet = [&] {
            driver.clock().advance(0);
            return !transport.connecting();
        };
        for (int turn = 0; turn < 2; ++turn) {
            for (int i = 0; i < 3; ++i) {
                runMainLoopUntil(quiet, kHangSeconds);
                AppDriver::settle();
            }
            if (turn == 0) {
                letTimePass();
                driver.clock().advance(seconds);
            }
        }
    }
    // The broker's own answers again (after a refused relogin).
    void brokerAnswersAgain() {
        if (std::exchange(reloginRefused, false))
            driver.backOffice().attach(driver.tradeBroker());
    }

    // The trade server dies as the request the customer just confirmed reaches it, before it answers.
    void tradeServerDiesAfterTheRequest() {
        broker.holdNextActing();
        const std::uint64_t stops = ++plannedStops;
        broker.onHeldArrival([this, stops] {
            postToMain([this, stops] {
                if (stops != plannedStops)
                    return;
                ++figures.meetings[kTradeKillAfterConfirmed];
                lastActions.push_back(tradeServerDies(false) + " right after the request");
            });
        });
    }

    // Every confirmed request has ended on the wire or in a notice saying it was not sent, unless it
    // may still (the panel locked, the client waiting); `final` admits no more waiting.
    void judgeConfirmed(bool final) {
        const long long arrivals = broker.actingArrivals();
        std::erase_if(confirmed, [&](const Confirmed& c) {
            if (!c.closed && arrivals > c.arrivals) {
                ++figures.confirmedOnWire;
                return true;
            }
            if (toldNotSent[c.word] > c.toldBefore) {
                ++(c.closed ? figures.confirmationsClosedTold : figures.confirmedToldNotSent);
                return true;
            }
            if (!final && (driver.hub().IsJyLocking() || busy() || pagesBusy()))
                return false;
            figures.problems.push_back(c.story + ": neither sent nor told that it was not sent (" + state() +
                                       ", locked " + std::to_string(driver.hub().IsJyLocking()) +
                                       ", pages busy " + std::to_string(pagesBusy()) +
                                       "; the last alerts by action: " + recentAlertTexts() + ")");
            return true;
        });
    }
    // A page of the panel or the quick-order window still waiting for what it sent.
    bool pagesBusy() {
        if (ETradeMainView* p = panel()) {
            if (auto* bank = dynamic_cast<ETradeBankView*>(p->bodyView().bankView()); bank && bank->busy())
                return true;
            if (auto* page = dynamic_cast<ETradePasswordView*>(p->bodyView().passwordView());
                page && page->busy())
                return true;
        }
        FastTradeWTWindowController* quick = driver.app().fastWTWindowsController();
        auto* form = quick ? dynamic_cast<ETradeWTView*>(quick->fastWTView()) : nullptr;
        return form != nullptr && form->busy();
    }
    std::string recentAlertTexts() const {
        std::string text;
        for (const std::string& alert : recentAlerts)
            text += (text.empty() ? "" : " | ") + alert;
        return text;
    }
    std::string recentActions() const {
        std::string text;
        for (const std::string& name : lastActions)
            text += (text.empty() ? "" : ", ") + name;
        return text;
    }

    // Every alert shown since the last look has a button to answer it, and says something.
    void lookAtAlerts() {
        const auto& shownAlerts = driver.alerts().shown();
        for (const ui::Alert& alert : shownAlerts) {
            if (alert.buttons.empty() || alert.message.empty())
                figures.problems.push_back("an alert without a button or text: \"" + alert.message + "\"");
        }
        figures.alerts += static_cast<int>(shownAlerts.size());
        driver.alerts().clear();
    }

    // The memory's course in a long run: the RSS, the heap in use and free in it, the text pictures the
    // tables share (bounded), so that a growth shows whether the heap grows or only the RSS.
    void printMemory() {
        const auto [inUse, freeInHeap] = heapFigures();
        std::printf(
            "soak: gui: after %d actions RSS %lld KiB, heap in use %lld KiB, free in the heap %lld KiB, text "
            "pictures %zu KiB\n",
            figures.actions, residentBytes() / 1024, inUse / 1024, freeInHeap / 1024,
            ui::TableView::keptTextPictureBytes() / 1024);
        std::fflush(stdout);
    }

    // One action after a probe posted to the event loop, then the loop until the client is quiet.
    bool act() {
        if (!restoreTrading() || !closeQuickOrder()) {
            ADD_FAILURE() << "the login did not come back after action " << figures.actions << ": "
                          << state();
            return false;
        }
        const auto posted = Clock::now();
        const double postedCpu = mainThreadCpuSeconds();
        const auto postedSwitches = mainThreadSwitches();
        auto latency = std::make_shared<double>(-1);
        auto cpu = std::make_shared<double>(-1);
        auto switches = std::make_shared<std::pair<long, long>>();
        postToMain([posted, postedCpu, postedSwitches, latency, cpu, switches] {
            *latency = std::chrono::duration<double>(Clock::now() - posted).count();
            *cpu = mainThreadCpuSeconds() - postedCpu;
            const auto now = mainThreadSwitches();
            *switches = {now.first - postedSwitches.first, now.second - postedSwitches.second};
        });
        std::string name;
        const int roll = between(0, 99);
        if (roll < 12)
            name = wizard();
        else if (roll < 20)
            name = functionKey();
        else if (roll < 28)
            name = moveKey();
        else if (roll < 42)
            name = quoteList();
        else if (roll < 52)
            name = kline();
        else if (roll < 60)
            name = order();
        else if (roll < 64)
            name = typedOrder();
        else if (roll < 70)
            name = quickOrder();
        else if (roll < 78)
            name = cancel();
        else if (roll < 83)
            name = transfer();
        else if (roll < 86)
            name = passwordChange();
        else if (roll < 94)
            name = query();
        else if (roll < 96)
            name = lock();
        else
            name = timePasses();
        lastActions.push_back(name);
        while (lastActions.size() > 6)
            lastActions.pop_front();
        const bool quiet = settle();
        broker.cancelHold();
        brokerAnswersAgain();
        judgeConfirmed(false);
        ++figures.actions;
        typedOrderSent();
        ++figures.byKind[name];
        lookAtAlerts();
        if (*latency < 0 || !quiet) {
            ADD_FAILURE() << "hang after action " << figures.actions << " (" << name << "): " << state()
                          << "; the last actions: " << recentActions()
                          << "; the last alerts: " << recentAlertTexts();
            return false;
        }
        double& worstOfKind = figures.worstByKind[name];
        worstOfKind = std::max(worstOfKind, *latency);
        if (*latency > kSlowAction) {
            ++figures.slowActions;
            if (soakSeconds() > 0)
                std::printf(
                    "soak: gui: action %d (%s) kept the event loop %.1f ms, %.1f ms of it on its CPU; the "
                    "thread waited %ld times and was put aside %ld times\n",
                    figures.actions, name.c_str(), *latency * 1000, *cpu * 1000, switches->first,
                    switches->second);
        }
        figures.worstCpu = std::max(figures.worstCpu, *cpu);
        if (*latency > figures.worstLatency) {
            figures.worstLatency = *latency;
            figures.worstAction = name;
        }
        if (soakSeconds() > 0 && figures.actions % 500 == 0)
            printMemory();
        const double running = std::chrono::duration<double>(Clock::now() - begun).count();
        if (soakSeconds() > 0 && figures.actions % kHeapSampleActions == 0)
            sampleHeap(running);
        // The broker's record of requests would only grow; the soak counts arrivals itself.
        driver.tradeBroker().clearRequests();
        driver.quoteBroker().clearRequests();
        return !HasFatalFailure();
    }

    // A long run's heap sample, from the reference's span on.
    void sampleHeap(double running) {
        if (figures.heapReference.empty() &&
            (figures.actions <= kLongWarmUpActions ||
             running < std::min(kHeapReferenceSeconds, double(soakSeconds()) / 2)))
            return;
        const long long inUse = heapFigures().first;
        if (figures.heapReference.empty()) {
            figures.heapReferenceActions = figures.actions;
            figures.heapReferenceSeconds = running;
        }
        if (figures.heapReference.size() < kHeapSpanSamples)
            figures.heapReference.push_back(inUse);
        figures.heapSamples.push_back(inUse);
        while (figures.heapSamples.size() > kHeapSpanSamples)
            figures.heapSamples.pop_front();
    }

    // After the faults: the day's orders queried through the page list every order the back office
    // accepted. Answers the count of orders accepted and of orders listed.
    std::pair<std::size_t, std::size_t> dayOrdersAfterRecovery() {
        broker.setFaults(false);
        meetingsOn = false;
        std::set<std::string> accepted;
        for (const auto& o : driver.backOffice().account(kAccount).orders)
            accepted.insert(o.number);
        std::set<std::string> listed;
        for (int attempt = 0; attempt < 10 && listed != accepted; ++attempt) {
            letTimePass();
            if (!settle() || !restoreTrading())
                break;
            view().getTradeProcess("", -1, 6104, 12, -1, "");
            if (!settle())
                break;
            ETradeWTCancelView* page = cancelPage();
            if (page == nullptr)
                continue;
            listed.clear();
            for (std::size_t row = 0; row < page->rowCount(); ++row)
                listed.insert(page->cell(row, static_cast<std::size_t>(page->orderNumberIndex())));
        }
        EXPECT_EQ(listed, accepted) << "the day's orders after recovery";
        lookAtAlerts();
        judgeConfirmed(true);
        return {accepted.size(), listed.size()};
    }

    CountingTransport<ClockedTransport> transport;
    AppDriver driver;
    const Clock::time_point begun = Clock::now();
    FaultyBroker broker{driver, soakSeed()};
    std::mt19937_64 rng{soakSeed() ^ 0x6e1};
    Figures figures;
    // The customer's check (see customerSees).
    std::unique_ptr<CustomerAtTheAlerts> customer = std::make_unique<CustomerAtTheAlerts>(
        driver.alerts(), [this](const ui::Alert& a) { customerSees(a); },
        [this](const ui::Alert& a, int answer) { customerAnswered(a, answer); },
        [this](const ui::Alert& a) { return declinesConfirmation(a); });
    std::vector<OpenAlert> openAlerts;
    std::vector<Confirmed> confirmed;
    std::map<std::string, int> toldNotSent;
    long long outcomeMark = 0;
    bool reloginRefused = false;
    bool meetingsOn = true;
    std::uint64_t plannedStops = 0;
    std::deque<std::string> lastActions;
    std::deque<std::string> recentAlerts;
    // The order being typed at the keyboard, until its action has settled.
    std::optional<TypedOrder> typing;
};

TEST_F(GuiSoak, UserActionsUnderFaultsLeaveNoHangNoMuteAlertAndNoLostOrder) {
    const std::uint64_t seed = soakSeed();
    const std::uint64_t seconds = soakSeconds();
    const auto start = Clock::now();
    ASSERT_TRUE(logIn());
    broker.setFaults(true);

    const long long rssStartUp = residentBytes();
    long long rssStart = -1;
    std::size_t accepted = 0;
    std::size_t listed = 0;
    // Before the recovery, which lists the whole day's orders on the page at once.
    long long heapBeforeRecovery = -1;
    long long rssBeforeRecovery = -1;
    const SoakHeap heap = runSoak(
        seconds, kShortActions, seconds > 0 ? kLongWarmUpActions : kWarmUpActions, [&] { return act(); },
        [&] { rssStart = residentBytes(); }, [&] { return broker.arrivals(); },
        [&] {
            heapBeforeRecovery = heapFigures().first;
            rssBeforeRecovery = residentBytes();
            std::tie(accepted, listed) = dayOrdersAfterRecovery();
        });
    const long long rssEnd = residentBytes();
    const long long heapEnd = heapFigures().first;
    const long long heapReference = median(figures.heapReference);
    const long long heapEndMedian = median({figures.heapSamples.begin(), figures.heapSamples.end()});
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("soak: gui: seed %llu, %d actions in %.1f s:", static_cast<unsigned long long>(seed),
                figures.actions, elapsed);
    for (const auto& [kind, count] : figures.byKind)
        std::printf(" %s %d;", kind.c_str(), count);
    std::printf("\nsoak: gui: faults injected %d:", broker.total());
    const auto injected = broker.injected();
    for (int f = 0; f < kFaultKinds; ++f)
        std::printf(" %s %d%s", kFaultNames[static_cast<std::size_t>(f)],
                    injected[static_cast<std::size_t>(f)], f + 1 < kFaultKinds ? "," : "\n");
    std::printf(
        "soak: gui: orders sent %d, cancels sent %d, orders accepted by the back office %zu, shown in the "
        "day's orders %zu; alerts answered %d; relogins %d, unlocks %d, times the clock moved on %d\n",
        figures.ordersSent, figures.cancelsSent, accepted, listed, figures.alerts, figures.relogins,
        figures.unlocks, figures.timePassed);
    std::printf(
        "soak: gui: orders typed at the keyboard %d: at the broker as typed %d; confirmations declined for "
        "showing other than what was typed %d\n",
        figures.typedOrders, figures.typedOrdersSent, figures.typedConfirmationsDeclined);
    std::printf("soak: gui: meetings:");
    for (int m = 0; m < kMeetingKinds; ++m)
        std::printf(" %s %d%s", kMeetingNames[static_cast<std::size_t>(m)],
                    figures.meetings[static_cast<std::size_t>(m)], m + 1 < kMeetingKinds ? "," : "\n");
    std::printf(
        "soak: gui: confirmations answered 确定: on the wire %d, told not sent %d; closed by the program %d "
        "(told not sent %d, with the session's end %d); outcome notices %d, closed by the program %d\n",
        figures.confirmedOnWire, figures.confirmedToldNotSent, figures.confirmationsClosed,
        figures.confirmationsClosedTold, figures.confirmationsEndedWithSession, figures.outcomeNotices,
        figures.outcomeNoticesClosed);
    std::printf(
        "soak: gui: worst event-loop latency %.1f ms (after %s), most CPU time in a probe's wait %.1f ms "
        "(goal %.0f ms); %d actions over %.0f ms; the worst after each kind:",
        figures.worstLatency * 1000, figures.worstAction.c_str(), figures.worstCpu * 1000,
        kLatencyGoal * 1000, figures.slowActions, kSlowAction * 1000);
    for (const auto& [kind, worst] : figures.worstByKind)
        std::printf(" %s %.1f;", kind.c_str(), worst * 1000);
    std::printf("\n");
    std::printf(
        "soak: gui: RSS after start-up %lld KiB, after the warm-up (%d actions) %lld KiB, at the end %lld "
        "KiB (%+.1f %% since the warm-up)",
        rssStartUp / 1024, seconds > 0 ? kLongWarmUpActions : kWarmUpActions, rssStart / 1024, rssEnd / 1024,
        rssStart > 0 ? 100.0 * double(rssEnd - rssStart) / double(rssStart) : 0.0);
    if (heap.start >= 0)
        std::printf("; heap in use %lld -> %lld bytes", heap.start, heap.end);
    std::printf("\n");
    if (heapReference > 0)
        std::printf(
            "soak: gui: heap in use, the median of %d samples %d actions apart: from %.0f s (%d actions) "
            "%lld "
            "KiB, at the end %lld KiB (%+.1f %%); after the last action %lld KiB\n",
            kHeapSpanSamples, kHeapSampleActions, figures.heapReferenceSeconds, figures.heapReferenceActions,
            heapReference / 1024, heapEndMedian / 1024,
            100.0 * double(heapEndMedian - heapReference) / double(heapReference), heapBeforeRecovery / 1024);
    if (heapBeforeRecovery >= 0)
        std::printf(
            "soak: gui: over the recovery (the day's %zu orders listed on the page): heap in use %lld -> "
            "%lld KiB, RSS %lld -> %lld KiB\n",
            accepted, heapBeforeRecovery / 1024, heapEnd / 1024, rssBeforeRecovery / 1024, rssEnd / 1024);
    std::fflush(stdout);

    for (const auto& problem : figures.problems)
        ADD_FAILURE() << problem;
    // Under valgrind the latencies are printed, not held: they measure its instrumentation.
    if (!underValgrind()) {
        EXPECT_LT(figures.worstLatency, kShortRunLatencyBound);
    }
    if (seconds > 0) {
        if (!underValgrind()) {
            EXPECT_LT(figures.worstCpu, kLatencyGoal) << "most CPU time in a probe's wait";
        }
        // valgrind's own memory grows in the process beside the program's.
        if (rssStart > 0 && !underValgrind()) {
            EXPECT_LT(double(rssEnd - rssStart), kRssGrowthLimit * double(rssStart)) << "RSS growth";
        }
        if (heapReference > 0) {
            EXPECT_LT(double(heapEndMedian - heapReference), kHeapGrowthLimit * double(heapReference))
                << "heap growth";
        }
    }
    EXPECT_GT(accepted, 0u) << "no order got through to prove anything";
}

}  // namespace
