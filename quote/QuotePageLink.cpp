/*
 * Builds the payload of each typed request, sends it over the quote connection and gives the page
 * the parsed reply. The request methods differ in payload builder, subject and parser; they meet
 * in ask(), which wraps the parser and the page's reply into one untyped answer, and send() stores
 * that answer under a request index. The reply comes back through OnReceiveData() to answer(),
 * which takes the stored entry out of waiting_ and runs it. Since an answer may run inside the
 * send, ask again or destroy the link, state is settled before a callback runs and no member is
 * touched after it.
 */
#include "quote/QuotePageLink.h"

#include <limits>
#include <string>
#include <utility>

#include "quote/EComm.h"
#include "quote/EGetData.h"
#include "quote/HqSnapshot.h"
#include "quote/QuoteFrame.h"

namespace {

constexpr std::size_t kCodeEntrySize = 7;

// Every payload starts with its command, which the reply repeats.
std::uint16_t commandOf(std::span<const std::uint8_t> payload) {
    // The low byte comes first: bytes FB 11 give 0x11FB, which is 4603. A payload too short to
    // hold a command gives 0.
    return payload.size() < 2 ? 0 : static_cast<std::uint16_t>(payload[0] | payload[1] << 8);
}

// Counts whole entries, so a trailing piece shorter than seven characters adds nothing. The 56
// characters of kIndexCodeList give 8.
std::int32_t entriesIn(std::string_view codeList) {
    return static_cast<std::int16_t>(codeList.size() / kCodeEntrySize);
}

void addField(std::string& out, std::int32_t field) {
    out += ' ';
    out += std::to_string(field);
}

void addField(std::string& out, std::string_view field) {
    out += ' ';
    out += field;
}

// What a request is for, as the page on show has it: a page's request in flight for another subject
// than the one now asked for is of a page left.
template <class... Fields>
std::string subjectOf(std::string_view kind, const Fields&... fields) {
    // Fields follow the kind in argument order, one space before each: "stock", 1 and "600000"
    // give "stock 1 600000". Two requests count as the same subject only if these texts are equal,
    // so a field left out here does not tell requests apart.
    std::string out(kind);
    (addField(out, fields), ...);
    return out;
}

// The loads, refreshes, older bars, ticks and company sections of one stock share theirs.
std::string stockSubject(std::int32_t setcode, std::string_view gpcode) {
    return subjectOf("stock", setcode, gpcode);
}

// Plain and masked quotes of one list share this subject, because the mask is not part of it.
std::string codesSubject(std::string_view codeList) {
    return subjectOf("codes", codeList);
}

}  // namespace

QuotePageLink::QuotePageLink(EGetData& hub) : QuotePageLink(*hub.g_pEComm()) {}

QuotePageLink::QuotePageLink(EComm& comm) : comm_(comm), registration_(comm.areceiver, *this) {}

QuotePageLink::~QuotePageLink() = default;

bool QuotePageLink::connected() const {
    return comm_.connFlag;
}

bool QuotePageLink::lineLost() const {
    return comm_.lineLost;
}

std::int16_t QuotePageLink::nextRequestIndex() {
    // 1..32767, skipping indices still waiting (a reply names its request by this index).
    do {
        // The limit is tested before adding, so the index goes from 32767 to 1 and is never 0 or
        // negative. If lastIndex_ is 32767 and 1 is still waiting, the loop passes 1 and returns
        // 2. It needs at least one index that is not waiting.
        lastIndex_ = lastIndex_ == std::numeric_limits<std::int16_t>::max()
                         ? std::int16_t{1}
                         : static_cast<std::int16_t>(lastIndex_ + 1);
    } while (waiting_.contains(lastIndex_));
    return lastIndex_;
}

void QuotePageLink::send(std::span<const std::uint8_t> payload, QuoteRequestRank rank, std::string subject,
                         Answer answer) {
    const std::int16_t window = registration_.wireIndex();
    // Window 0 means there is no registration a reply could come back to. The answer runs at once,
    // before an index is taken, so lastRequestIndex() keeps its value and waiting_ does not grow.
    if (window == 0) {
        HqResultData refused;
        refused.failure = QuoteFailure::Refused;
        answer(refused);
        return;
    }
    const std::int16_t reqIndex = nextRequestIndex();
    // Waiting before the send: the connection may answer from inside it.
    waiting_.emplace(reqIndex, std::move(answer));
    // An off-screen page loses its rank whatever the caller asked for, a refresh included. The
    // test is made at each send, so a page that comes back on show gets its own ranks again from
    // the next request.
    if (onShow_ && !onShow_()) {
        rank = QuoteRequestRank::Side;
    }
    // Nothing may follow this that uses a member: the answer can run inside the call and destroy
    // the link.
    comm_.AsyncSendData(payload, window, reqIndex, rank, std::move(subject));
}

bool QuotePageLink::OnReceiveData(int funcId, int reqIndex, const HqResultData& result) {
    // A failure made without a reply to read carries the request index in the command-code slot.
    const bool headerless =
        result.failure != QuoteFailure::None && result.failure != QuoteFailure::Unreadable;
    // A Replaced failure with 12 in funcId therefore answers request 12, while an Unreadable one
    // is looked up by reqIndex like a normal reply. The cast matches the key type of waiting_.
    answer(static_cast<std::int16_t>(headerless ? funcId : reqIndex), result);
    return true;
}

void QuotePageLink::OnLineFree() {
    if (lineFree_) {
        // A copy: the page may replace the handler or destroy the link from it.
        const std::function<void()> handler = lineFree_;
        handler();
    }
}

void QuotePageLink::answer(std::int16_t reqIndex, const HqResultData& result) {
    const auto it = waiting_.find(reqIndex);
    if (it == waiting_.end()) {
        return;  // already answered, or not ours
    }
    // The answer is moved out and its entry erased before the call. That keeps the running
    // function alive if the link goes, frees the index for a request made from inside it, and
    // makes a second reply under the same index find nothing.
    Answer call = std::move(it->second);
    waiting_.erase(it);
    // Last: the page may destroy the link from its answer.
    call(result);
}

// parse(packet, records) reads the reply into the records; false when it refuses the reply.
template <class Records, class Parse>
void QuotePageLink::ask(std::vector<std::uint8_t> payload, std::string subject, Parse parse,
                        Reply<Records> reply, QuoteRequestRank rank) {
    // Read from the payload itself, so the command expected in the reply cannot differ from the
    // one sent.
    const std::uint16_t command = commandOf(payload);
    // The lambda owns the parser and the reply and does not capture the link, so it can finish
    // after the page has destroyed the link.
    send(payload, rank, std::move(subject),
         [command, parse = std::move(parse), reply = std::move(reply)](const HqResultData& result) {
             QuoteAnswer<Records> answer;
             // A result that is not 1 but names no failure becomes Unreadable, so the page never
             // gets ok() with records that were not parsed. The command is compared first: a 4617
             // reply to a 4603 request never reaches the parser.
             if (result.resultStat != 1) {
                 answer.failure =
                     result.failure != QuoteFailure::None ? result.failure : QuoteFailure::Unreadable;
             } else if (QuoteReplyHeader::parse(result.resultData).command != command ||
                        !parse(result.resultData, answer.records)) {
                 // A parser may have filled part of the records before refusing; resetting them
                 // keeps the rule that a failure comes with empty records.
                 answer.records = Records{};
                 answer.failure = QuoteFailure::Unreadable;
             }
             reply(std::move(answer));
         });
}

void QuotePageLink::requestQuotes(std::string_view codeList, Reply<QuoteRows> reply, QuoteRequestRank rank) {
    ask(
        getCombHQReq(codeList, entriesIn(codeList)), codesSubject(codeList),
        [](std::span<const std::uint8_t> packet, QuoteRows& out) {
            getCombHQAns(out.rows, packet);
            return true;
        },
        std::move(reply), rank);
}

void QuotePageLink::requestIndexQuotes(Reply<QuoteRows> reply) {
    // The status bar's indices are beside every page.
    requestQuotes(kIndexCodeList, std::move(reply), QuoteRequestRank::Side);
}

// The start row and the sort are part of the subject, so scrolling or sorting again makes a new
// one: domain 0, column 1, start 40, 20 rows and sort 2 give "list 0 1 40 20 2". The parser also
// fills totalNum.
void QuotePageLink::requestQuotePage(const GridInfo& grid, Reply<QuoteRows> reply) {
    ask(
        getMultiCurrStockDataReqEx(grid.grid_domain, grid.coltype, grid.startxh, grid.wantnum, grid.sorttype),
        subjectOf("list", grid.grid_domain, grid.coltype, grid.startxh, grid.wantnum, grid.sorttype),
        [](std::span<const std::uint8_t> packet, QuoteRows& out) {
            getMultiCurrStockDataAsn(out.rows, &out.totalNum, packet);
            return true;
        },
        std::move(reply));
}

void QuotePageLink::requestMaskedQuotes(std::string_view codeList, std::uint32_t flags,
                                        Reply<QuoteRows> reply) {
    ask(
        getCombHQMaskReq(codeList, flags, entriesIn(codeList)), codesSubject(codeList),
        [](std::span<const std::uint8_t> packet, QuoteRows& out) {
            getCombHQMaskAns(out.rows, packet);
            return true;
        },
        std::move(reply));
}

namespace {

// The parsed page carries a status of its own. Any value but 1 makes ask() drop the page and
// report Unreadable, even though the transport result was good.
bool readStockPage(std::span<const std::uint8_t> packet, CombDataResult& out) {
    out = getCombDataAns(1, packet);
    return out.RESULTSTAT == 1;
}

}  // namespace

void QuotePageLink::requestStockPage(std::string_view gpcode, const CombDataRequest& request,
                                     Reply<CombDataResult> reply) {
    ask(getCombDataReqEx(gpcode, request), stockSubject(request.setcode, gpcode), readStockPage,
        std::move(reply));
}

void QuotePageLink::requestStockRefresh(std::string_view gpcode, const CombDataRequest& request,
                                        Reply<CombDataResult> reply) {
    ask(getCombDataReq(gpcode, request), stockSubject(request.setcode, gpcode), readStockPage,
        std::move(reply), QuoteRequestRank::Refresh);
}

void QuotePageLink::requestPastMinutes(std::string_view gpcode, std::int32_t setcode, std::int32_t date,
                                       const SinHqInfo& current, Reply<PastMinutes> reply) {
    ask(
        getHisMinuteDataReq(gpcode, setcode, date), stockSubject(setcode, gpcode),
        [current](std::span<const std::uint8_t> packet, PastMinutes& out) {
            getHisMinuteDataAsn(packet, &out.head, out.points, current);
            return true;
        },
        std::move(reply));
}

void QuotePageLink::requestTicks(std::string_view gpcode, std::int32_t setcode, std::int32_t startx,
                                 std::int32_t wantnum, Reply<std::vector<TickInfo>> reply) {
    ask(
        getTickDataReqEx(gpcode, setcode, startx, wantnum), stockSubject(setcode, gpcode),
        [](std::span<const std::uint8_t> packet, std::vector<TickInfo>& out) {
            getTIckDaraAns(packet, out);
            return true;
        },
        std::move(reply));
}

void QuotePageLink::requestF10Sections(std::string_view gpcode, std::int32_t setcode,
                                       Reply<std::vector<F10Title_Unit>> reply) {
    ask(
        getF10CFGReq_ALL(gpcode, setcode), stockSubject(setcode, gpcode),
        [](std::span<const std::uint8_t> packet, std::vector<F10Title_Unit>& out) {
            getF10CFGAsn_ALL(packet, out);
            return true;
        },
        std::move(reply));
}

void QuotePageLink::requestF10Text(std::string_view gpcode, std::int32_t setcode,
                                   const F10Title_Unit& section, Reply<std::string> reply) {
    // The section number field stays 0: the path, offset and length name the section.
    ask(
        getF10TxtReqEx(gpcode, setcode, 0, section.sFilePath, section.nOffset, section.nLength),
        subjectOf("section", setcode, gpcode, section.sFilePath, section.nOffset, section.nLength),
        [](std::span<const std::uint8_t> packet, std::string& out) {
            out = getF10TxtAsnEx(packet);
            return true;
        },
        std::move(reply));
}

void QuotePageLink::requestInfoTitles(const InfoTitleQuery& query, Reply<InfoTitleResult> reply,
                                      QuoteRequestRank rank) {
    ask(
        getInfoTitleDataReq(query.type, query.startx, query.wantnum, query.gpcode, query.setcode, query.hyStr,
                            query.flStr),
        subjectOf("titles", query.type, query.startx, query.wantnum, query.setcode, query.gpcode, query.hyStr,
                  query.flStr),
        [](std::span<const std::uint8_t> packet, InfoTitleResult& out) {
            out = getInfoTitleDataAns(1, packet);
            return true;
        },
        std::move(reply), rank);
}

void QuotePageLink::requestInfoText(std::int32_t type, std::int32_t startx, std::int32_t wantnum,
                                    std::string_view fileName, Reply<InfoTextResult> reply) {
    ask(
        getInfoTextDataReq(type, startx, wantnum, fileName),
        subjectOf("text", type, startx, wantnum, fileName),
        [](std::span<const std::uint8_t> packet, InfoTextResult& out) {
            out = getInfoTextDataAns(1, packet);
            return true;
        },
        std::move(reply));
}

void QuotePageLink::requestPinyinSearch(std::string_view typed, Reply<PyxgResult> reply) {
    // The typed text is the subject, so going from "p" to "pa" makes the earlier search one for
    // another subject.
    ask(
        getPYXGReq(typed), subjectOf("search", typed),
        [](std::span<const std::uint8_t> packet, PyxgResult& out) {
            getPYXGAns(1, packet, out);
            return true;
        },
        std::move(reply));
}
