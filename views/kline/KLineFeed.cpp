#include "views/kline/KLineFeed.h"

#include <chrono>
#include <span>
#include <utility>

#include "quote/EGetData.h"
#include "quote/HqStartup.h"
#include "quote/TradingClock.h"
#include "views/kline/DataFxtComponent.h"

namespace {

// A price not above this is missing (a stock without a previous close is not charted).
constexpr double kNoPrice = 0.01;

// The connection keeps one request in flight and one waiting, each given its time-out: a paging
// request may wait behind another before its own time runs.
constexpr double kPagingTimeoutFactor = 2;

std::span<const Analyse_Unit> barsOf(const CombDataResult& reply) {
    return reply.FXT ? std::span<const Analyse_Unit>(*reply.FXT) : std::span<const Analyse_Unit>();
}

}  // namespace

KLineFeed::KLineFeed(DataFxtComponent& chart, EGetData& hub, QuotePageLink* link, AppClock* clock)
    : chart_(chart), hub_(hub), link_(link), clock_(clock), kept_(chart, clock, [this] {
          chart_.setCurrent(!kept_.notCurrent());
          if (keptObserver_) {
              keptObserver_();
          }
      }) {
    // A load, change or refresh that a newer request replaced in the connection's queue is asked
    // again once there is room, while the chart is on show.
    if (link_ != nullptr) {
        link_->setLineFreeHandler([this] {
            if (chart_.isVisible() && (reloadPending_ || refreshRequest_.replaced())) {
                refresh();
            }
        });
    }
}

KLineFeed::~KLineFeed() {
    *alive_ = false;
    if (link_ != nullptr) {
        link_->setLineFreeHandler(nullptr);
    }
    stopPagingTimer();
}

double KLineFeed::pagingTimeoutSeconds() const {
    const EComm* comm = hub_.g_pEComm();
    return kPagingTimeoutFactor * (comm != nullptr ? comm->njobtimeout.load() : 8);
}

void KLineFeed::send(FxtRequestIndex index, std::function<void(QuoteAnswer<CombDataResult>)> reply) {
    CombDataRequest request = fxtRequest(chart_.model(), index, setcode_, tickCount_);
    if (index == kFxtOpen) {
        // A load asks for the newest bars, as from an empty chart, whatever it keeps meanwhile.
        request.startxh = 0;
        if (finance_) {
            request.flags |= kCombFinance;
        }
    }
    // Without a stock (the host handed bars in by hand) or a connection nothing can go out.
    if (link_ == nullptr || gpcode_.empty()) {
        QuoteAnswer<CombDataResult> refused;
        refused.failure = QuoteFailure::Refused;
        reply(std::move(refused));
        return;
    }
    auto guarded = [alive = alive_, reply = std::move(reply)](QuoteAnswer<CombDataResult> answer) {
        if (*alive) {
            reply(std::move(answer));
        }
    };
    if (index == kFxtRefresh) {
        link_->requestStockRefresh(gpcode_, request, std::move(guarded));
    } else {
        link_->requestStockPage(gpcode_, request, std::move(guarded));
    }
}

// --- Requests ------------------------------------------------------------------------------------

void KLineFeed::loadStock(const std::string& gpcode, std::int32_t setcode, bool current) {
    KLineModel& model = chart_.model();
    const bool shown = model.currInfo().gpcode == gpcode && model.currInfo().setcode == setcode;
    const std::string name = shown && !model.currInfo().gpname.empty()
                                 ? model.currInfo().gpname
                                 : stockTitleName(hub_.quoteHost(), gpcode, setcode);
    chart_.setTitleName(name);
    gpcode_ = gpcode;
    setcode_ = setcode;
    chart_.setGpcode(gpcode);
    chart_.setSetcode(setcode);
    reloadPending_ = false;
    refreshRequest_.covered();
    openPending_ = true;
    stopPagingTimer();
    chart_.hideCross();
    if (shown && model.showsBars()) {
        // A reload (a lost answer, another server, a new day) keeps what is being read, greyed; the
        // answer replaces it. Older bars asked for meanwhile would join bars about to go.
        keptBars_ = true;
        if (model.moreFxtFlag()) {
            ++pagingSerial_;
            model.pagingTimedOut();
        }
    } else {
        keptBars_ = false;
        model.resetForReload();
        chart_.redraw();
    }
    if (current && keptBars_) {
        kept_.refreshing();
    } else {
        kept_.waiting();
    }
    const std::uint64_t serial = ++loadSerial_;
    send(kFxtOpen, [this, serial](QuoteAnswer<CombDataResult> answer) {
        if (serial == loadSerial_) {
            takeLoad(kFxtOpen, answer);
        }
    });
}

void KLineFeed::changeFXTPara() {
    chart_.hideCross();
    stopPagingTimer();
    chart_.model().setMoreFxtFlag(false);
    // Before the stock's load was taken the chart has no snapshot of it to keep: the change asks for
    // the load again, in the new period or adjustment.
    const FxtRequestIndex index = openPending_ ? kFxtOpen : kFxtReload;
    kept_.waiting();
    const std::uint64_t serial = ++loadSerial_;
    send(index, [this, serial, index](QuoteAnswer<CombDataResult> answer) {
        if (serial == loadSerial_) {
            takeLoad(index, answer);
        }
    });
}

void KLineFeed::getMoreFXTData() {
    if (keptBars_) {
        // The load on its way replaces the bars held: older ones would join bars about to go.
        chart_.model().pagingTimedOut();
        return;
    }
    stopPagingTimer();
    const std::uint64_t serial = ++pagingSerial_;
    send(kFxtOlder, [this, serial](QuoteAnswer<CombDataResult> answer) {
        if (serial == pagingSerial_) {
            takeOlderBars(answer);
        }
    });
    // The link answers a request that cannot go out at once; only one still on its way needs the timer.
    if (clock_ != nullptr && serial == pagingSerial_ && chart_.model().moreFxtFlag()) {
        pagingTimer_ = clock_->performAfterDelay(pagingTimeoutSeconds(), [this, serial] {
            pagingTimer_ = 0;
            if (serial == pagingSerial_ && chart_.model().moreFxtFlag()) {
                // Its answer, should it still come, finds the paging state ended and is dropped.
                ++pagingSerial_;
                endPaging();
            }
        });
    }
}

void KLineFeed::dropOutstanding() {
    ++loadSerial_;
    appliedRefresh_ = refreshSerial_;
    if (chart_.model().moreFxtFlag()) {
        ++pagingSerial_;
        stopPagingTimer();
        chart_.model().pagingTimedOut();
    }
}

void KLineFeed::refresh() {
    if (gpcode_.empty()) {
        return;
    }
    if (reloadPending_) {
        loadStock(gpcode_, setcode_);
        return;
    }
    const std::uint64_t serial = ++refreshSerial_;
    const std::uint64_t asked = refreshRequest_.sent();
    kept_.refreshing();
    const std::string gpcode = gpcode_;
    const std::int32_t setcode = setcode_;
    send(kFxtRefresh, [this, serial, asked, gpcode, setcode](QuoteAnswer<CombDataResult> answer) {
        refreshRequest_.answered(asked, answer.failure);
        // A refresh for the stock shown before, or one that a newer refresh's reply overtook.
        if (gpcode != gpcode_ || setcode != setcode_ || serial <= appliedRefresh_) {
            return;
        }
        appliedRefresh_ = serial;
        takeRefresh(answer);
    });
}

// --- Replies -------------------------------------------------------------------------------------

bool KLineFeed::isChartStock(const CombDataResult& reply) const {
    return reply.GGHQ && static_cast<double>(reply.GGHQ->closeP) > kNoPrice && reply.GGHQ->gpcode == gpcode_;
}

void KLineFeed::takeLoad(FxtRequestIndex index, const QuoteAnswer<CombDataResult>& answer) {
    if (!answer.ok()) {
        reloadPending_ = true;
        kept_.failed(answer.failure);
        if (failureObserver_) {
            failureObserver_(index, answer.failure);
        }
        return;
    }
    const CombDataResult& reply = answer.records;
    KLineModel& model = chart_.model();
    if (index == kFxtOpen && std::exchange(keptBars_, false)) {
        // The answer replaces the bars kept through the reload, or says there are none now.
        model.resetForReload();
        chart_.redraw();
    }
    kept_.answered();
    if (observer_) {
        observer_(index, reply);
    }
    if (index == kFxtOpen && !isChartStock(reply)) {
        return;
    }
    if ((reply.FLAG & kCombBars) == 0) {
        return;
    }
    model.setTheOffset(reply.FXTOFFSET.value_or(0));
    if (index == kFxtOpen) {
        openPending_ = false;
    }
    // A period or adjustment change keeps the snapshot of the last load.
    const SinHqInfo info = index == kFxtOpen ? *reply.GGHQ : model.currInfo();
    chart_.showAnalyse(barsOf(reply), info);
}

void KLineFeed::takeOlderBars(const QuoteAnswer<CombDataResult>& answer) {
    stopPagingTimer();
    KLineModel& model = chart_.model();
    if (!model.moreFxtFlag()) {
        return;
    }
    if (!answer.ok()) {
        endPaging();
        return;
    }
    const CombDataResult& reply = answer.records;
    switch (model.takeMoreBars(barsOf(reply), reply.FXTOFFSET)) {
        case MoreBarsResult::Stale:
            return;
        case MoreBarsResult::AllLoaded:
            // A zoom that asked for these bars widened the window: it shows now with what is held.
            endPaging();
            return;
        case MoreBarsResult::Prepended:
        case MoreBarsResult::Dropped:
            chart_.redraw();
            return;
    }
}

void KLineFeed::takeRefresh(const QuoteAnswer<CombDataResult>& answer) {
    if (!answer.ok()) {
        // Bars kept through a reload wait for the reload's answer, not this one's.
        if (!keptBars_) {
            kept_.failed(answer.failure);
        }
        return;
    }
    if (!answer.records.GGHQ) {
        return;
    }
    const CombDataResult& reply = answer.records;
    if (observer_) {
        observer_(kFxtRefresh, reply);
    }
    if (!isChartStock(reply)) {
        return;
    }
    const KLineModel& model = chart_.model();
    if (model.waitingForBars() || keptBars_) {
        return;  // a load or change is on its way and brings the snapshot with it
    }
    if (model.currInfo().gpcode != reply.GGHQ->gpcode) {
        reloadPending_ = true;
        return;
    }
    kept_.answered();
    // The server's date and time from the local clock and the server's offset, with every carry
    // (minute, hour, day, month, year), so that the newest bar follows the server's day.
    const auto now = clock_ != nullptr ? clock_->now() : std::chrono::system_clock::now();
    const auto server = serverDateTime(hub_.quoteHost(), localTimeOf(now));
    const std::int32_t hhmmss = clockNumber(server);
    chart_.refreshAnalyse(*reply.GGHQ, dateNumber(server), hhmmss / 10000, hhmmss / 100 % 100);
}

void KLineFeed::endPaging() {
    KLineModel& model = chart_.model();
    model.pagingTimedOut();
    if (model.waitingForBars()) {
        return;
    }
    model.calDataEx();
    model.calIt();
    model.calZB();
    chart_.redraw();
}

void KLineFeed::stopPagingTimer() {
    if (pagingTimer_ != 0 && clock_ != nullptr) {
        clock_->invalidate(pagingTimer_);
    }
    pagingTimer_ = 0;
}
