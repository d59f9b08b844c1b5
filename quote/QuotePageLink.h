#pragma once
// What a page holds to ask the quote connection: its registration with the reply receiver and the
// requests it is waiting on. Every request is answered exactly once, with the records of the reply
// or with a failure; once the link is gone nothing is answered. Through the typed calls a page never
// sees the bytes.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/AsyncRecver.h"
#include "net/ReplyRegistration.h"
#include "quote/HqF10News.h"
#include "quote/HqFurther.h"
#include "quote/HqResultData.h"
#include "quote/HqStockPage.h"
#include "quote/QuoteRecords.h"

class EComm;
class EGetData;

// The answer to one request: the records of the reply, or why there are none (then records stay
// empty). A reply of another command than the one asked, or one its parser refuses, is Unreadable.
template <class Records>
struct QuoteAnswer {
    QuoteFailure failure = QuoteFailure::None;
    Records records{};
    bool ok() const { return failure == QuoteFailure::None; }
};

// Rows of a quote list.
struct QuoteRows {
    std::vector<SinHqInfo> rows;
    std::int16_t totalNum = 0;  // the rows of the whole market domain (sorted pages only)
    bool operator==(const QuoteRows&) const = default;
};

// A past day's minutes.
struct PastMinutes {
    std::int32_t head = 0;  // the 32-bit value that leads the reply
    std::vector<Minute_Unit> points;
    bool operator==(const PastMinutes&) const = default;
};

// The information-title query: type 3 with the stock's code and empty texts is the stock page's.
struct InfoTitleQuery {
    std::int32_t type = 3;
    std::int32_t startx = 0;
    std::int32_t wantnum = 1;
    std::string gpcode;
    std::int32_t setcode = 0;
    std::string hyStr;  // industry
    std::string flStr;  // category
};

// Whether the newest request of one kind that a page sent was replaced in the connection's queue by
// a newer request, or given up for one: what the page asks again when the link tells it of room.
class ReplacedRequest {
public:
    // At each request: its serial.
    std::uint64_t sent() {
        replaced_ = false;
        return ++serial_;
    }
    // At each answer.
    void answered(std::uint64_t serial, QuoteFailure failure) {
        if (serial == serial_ && failure == QuoteFailure::Replaced) {
            replaced_ = true;
        }
    }
    // A request of another kind that brings the same (a load for a refresh) went out since: nothing
    // is owed, and an answer still to come changes nothing.
    void covered() {
        replaced_ = false;
        ++serial_;
    }
    bool replaced() const { return replaced_; }

private:
    std::uint64_t serial_ = 0;
    bool replaced_ = false;
};

class QuotePageLink : private AsyncRecvTarget {
public:
    template <class Records>
    using Reply = std::function<void(QuoteAnswer<Records> answer)>;

    // Over the hub's quote connection (it must have one); the hub must outlive the link.
    explicit QuotePageLink(EGetData& hub);
    // The connection must outlive the link.
    explicit QuotePageLink(EComm& comm);
    ~QuotePageLink() override;
    QuotePageLink(const QuotePageLink&) = delete;
    QuotePageLink& operator=(const QuotePageLink&) = delete;

    // False while the connection is down (or still being made): a request sent now waits for a
    // reconnection or its time-out.
    bool connected() const;
    // The server or the network ended the line, or refused it, and it has not been made since; the
    // line the connection ends itself at a time-out is made again by the next request.
    bool lineLost() const;

    // Each call sends one request; its reply runs once, possibly before the call returns (a request
    // that cannot go out fails at once). The reply may ask again or destroy the link.

    // Quotes of a code list (4603): 7-character entries, market digit and six-digit code.
    void requestQuotes(std::string_view codeList, Reply<QuoteRows> reply,
                       QuoteRequestRank rank = QuoteRequestRank::Page);
    // The status bar's eight indices (4603), in the order of kIndexCodeList.
    void requestIndexQuotes(Reply<QuoteRows> reply);
    // A sorted page of a market domain (4604) from the list's request state.
    void requestQuotePage(const GridInfo& grid, Reply<QuoteRows> reply);
    // Quotes of a code list with a field mask (4618).
    void requestMaskedQuotes(std::string_view codeList, std::uint32_t flags, Reply<QuoteRows> reply);
    // The combined stock page (4617): a load, a K-line change or older bars; a refresh sends the
    // shorter form without the price adjustment.
    void requestStockPage(std::string_view gpcode, const CombDataRequest& request,
                          Reply<CombDataResult> reply);
    void requestStockRefresh(std::string_view gpcode, const CombDataRequest& request,
                             Reply<CombDataResult> reply);
    // A past day's minutes (4613); `current` is the stock's snapshot (previous close, index or not).
    void requestPastMinutes(std::string_view gpcode, std::int32_t setcode, std::int32_t date,
                            const SinHqInfo& current, Reply<PastMinutes> reply);
    // Ticks on their own (4608).
    void requestTicks(std::string_view gpcode, std::int32_t setcode, std::int32_t startx,
                      std::int32_t wantnum, Reply<std::vector<TickInfo>> reply);
    // Company information: the section list (4211) and one section's text (4212).
    void requestF10Sections(std::string_view gpcode, std::int32_t setcode,
                            Reply<std::vector<F10Title_Unit>> reply);
    void requestF10Text(std::string_view gpcode, std::int32_t setcode, const F10Title_Unit& section,
                        Reply<std::string> reply);
    // Information titles (4630) and one information text (4631). Titles that go beside the page's
    // own figures are asked as a side request.
    void requestInfoTitles(const InfoTitleQuery& query, Reply<InfoTitleResult> reply,
                           QuoteRequestRank rank = QuoteRequestRank::Page);
    void requestInfoText(std::int32_t type, std::int32_t startx, std::int32_t wantnum,
                         std::string_view fileName, Reply<InfoTextResult> reply);
    // Stocks by the pinyin initials typed (4616), as keyboard-wizard matches.
    void requestPinyinSearch(std::string_view typed, Reply<PyxgResult> reply);

    // Told when the connection's waiting place is free again after a newer request (of any page)
    // replaced one of this link's there: the page asks again for what it still wants and still
    // shows, with at most one request, since a second would replace the first.
    void setLineFreeHandler(std::function<void()> handler) { lineFree_ = std::move(handler); }

    // Whether the page is on show: a page off the screen asks only as a side request. Without it the
    // page counts as on show.
    void setOnShow(std::function<bool()> onShow) { onShow_ = std::move(onShow); }

    std::size_t waiting() const { return waiting_.size(); }
    std::int16_t windowIndex() const { return registration_.wireIndex(); }
    // The request index the newest request went out under, as its header carries it.
    std::int16_t lastRequestIndex() const { return lastIndex_; }

    // The status bar's index list: Shanghai 999999, 999998, 999997, Shenzhen 399001, 399002,
    // 399003, 399005, 399006.
    static constexpr std::string_view kIndexCodeList =
        "19999991999998199999703990010399002039900303990050399006";

private:
    // The path under the calls: sends one payload; answer runs once with the reply (header and
    // plain body) or its failure.
    using Answer = std::function<void(const HqResultData& result)>;
    // `subject` names what the request is for, as the page on show has it (a stock, a page of a
    // list): a page's request in flight for another than the one now asked for is of a page left.
    void send(std::span<const std::uint8_t> payload, QuoteRequestRank rank, std::string subject,
              Answer answer);
    template <class Records, class Parse>
    void ask(std::vector<std::uint8_t> payload, std::string subject, Parse parse, Reply<Records> reply,
             QuoteRequestRank rank = QuoteRequestRank::Page);
    bool OnReceiveData(int funcId, int reqIndex, const HqResultData& result) override;
    void OnLineFree() override;
    void answer(std::int16_t reqIndex, const HqResultData& result);
    std::int16_t nextRequestIndex();

    EComm& comm_;
    ReplyRegistration<AsyncRecvTarget> registration_;
    std::map<std::int16_t, Answer> waiting_;
    std::function<void()> lineFree_;
    std::function<bool()> onShow_;
    std::int16_t lastIndex_ = 0;
};
