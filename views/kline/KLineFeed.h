#pragma once
// The chart's traffic with the quote server: the four stock-page requests (command 4617) through the
// page's typed link, the replies handed to the chart, the server's clock for the live update, and the
// end of a paging request that gets no answer. It is the chart's DataFXTDelegate unless the host sets
// another.
//
// Only the newest request of each kind counts: a load or period reply that a newer load or change
// overtook, a paging reply after a change, a reload or a time-out, and a refresh reply for the stock
// shown before are dropped.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "quote/HqStockPage.h"
#include "quote/QuotePageLink.h"
#include "views/base/AppClock.h"
#include "views/base/KeptFigures.h"
#include "views/kline/DataFXTDelegate.h"
#include "views/kline/KLineRequests.h"

class DataFxtComponent;
class EGetData;

class KLineFeed : public DataFXTDelegate {
public:
    // What a reply of the chart's stock brought (its snapshot and ticks are the page's too): a load,
    // a period or adjustment change, a refresh.
    using ReplyObserver = std::function<void(FxtRequestIndex index, const CombDataResult& reply)>;
    // Why a load of the chart's stock (request 1) or a period or adjustment change (2) brought nothing.
    using LoadFailureObserver = std::function<void(FxtRequestIndex index, QuoteFailure failure)>;

    // The chart, its hub and its page link must outlive the feed; without a clock a paging request
    // ends only with the link's answer.
    KLineFeed(DataFxtComponent& chart, EGetData& hub, QuotePageLink* link, AppClock* clock);
    ~KLineFeed() override;
    KLineFeed(const KLineFeed&) = delete;
    KLineFeed& operator=(const KLineFeed&) = delete;

    // Opens or reloads a stock (request 1): the chart is emptied, titled with the stock asked for (its
    // name from the code tables, or its code), and asks for its newest bars. Bars the chart holds of
    // that stock stay instead, in grey, until the answer replaces them.
    // `current`: the bars on show are this stock's and current (the stock asked for again in sight);
    // they stay bright, as under a refresh, until the answer is overdue.
    void loadStock(const std::string& gpcode, std::int32_t setcode, bool current = false);
    // The refresh timer's request (4): snapshot and ticks, and the newest bar follows them. A load that
    // failed is sent again instead.
    void refresh();

    // DataFXTDelegate: a period or adjustment change (request 2) and older bars (request 3).
    void changeFXTPara() override;
    void getMoreFXTData() override;

    // The host shows another chart: whatever is still on its way is dropped when it comes, and a
    // paging request ends at once.
    void dropOutstanding();

    void setTickCount(std::int32_t count) { tickCount_ = count; }
    // Whether a load also asks for the finance figures.
    void setFinanceFlag(bool finance) { finance_ = finance; }
    void setReplyObserver(ReplyObserver observer) { observer_ = std::move(observer); }
    void setLoadFailureObserver(LoadFailureObserver observer) { failureObserver_ = std::move(observer); }
    // A load or period reply failed: the next refresh loads the stock again.
    bool reloadPending() const { return reloadPending_; }
    // Bars of the stock from before are shown while its reload is awaited.
    bool keepsBars() const { return keptBars_; }
    // Whether the bars shown are current, and what the page says while they are not; the observer
    // hears every change.
    const KeptFigures& kept() const { return kept_; }
    void setKeptObserver(std::function<void()> observer) { keptObserver_ = std::move(observer); }
    // The status bar's word on the quote connection changed.
    void quoteLineChanged() { kept_.lineChanged(); }
    // How long a paging request may stay unanswered before the chart leaves the paging state.
    double pagingTimeoutSeconds() const;

private:
    void send(FxtRequestIndex index, std::function<void(QuoteAnswer<CombDataResult>)> reply);
    void takeLoad(FxtRequestIndex index, const QuoteAnswer<CombDataResult>& answer);
    void takeOlderBars(const QuoteAnswer<CombDataResult>& answer);
    void takeRefresh(const QuoteAnswer<CombDataResult>& answer);
    // Ends the paging state (no answer, a failed answer) and redraws the window the keys left.
    void endPaging();
    void stopPagingTimer();
    // A snapshot the chart may take: the stock asked for, with a previous close.
    bool isChartStock(const CombDataResult& reply) const;

    DataFxtComponent& chart_;
    EGetData& hub_;
    QuotePageLink* link_;
    AppClock* clock_;
    std::string gpcode_;
    std::int32_t setcode_ = 0;
    std::int32_t tickCount_ = 0;
    bool finance_ = false;
    ReplyObserver observer_;
    LoadFailureObserver failureObserver_;
    bool reloadPending_ = false;
    // The newest refresh, when a newer request replaced it.
    ReplacedRequest refreshRequest_;
    // Greys the bars while they are not current.
    KeptFigures kept_;
    std::function<void()> keptObserver_;
    // A load is on its way whose snapshot the chart has not taken yet.
    bool openPending_ = false;
    // The bars shown are the stock's from before a reload that has not been answered yet.
    bool keptBars_ = false;
    // Serial numbers of the newest load or period change, paging request and refresh, and of the
    // newest refresh whose reply was taken.
    std::uint64_t loadSerial_ = 0, pagingSerial_ = 0, refreshSerial_ = 0, appliedRefresh_ = 0;
    AppClock::TimerId pagingTimer_ = 0;
    // Answers that come after the feed has gone find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
