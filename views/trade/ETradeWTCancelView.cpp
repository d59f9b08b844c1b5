/*
 * Fetches an order list into a table and cancels chosen orders over the same trade link. A list
 * starts in refreshpage1, goes out through sendList and comes back in onList, which asks for
 * further slices while the paging state wants them. A cancel runs from myWtCancel through
 * DoWtCancel, alternates between sendNextCancel and onCancel, and ends in finishCancel, which
 * words the result and may ask for the list again. Both share m_bbusy_, and m_ncdflag_ also holds
 * refreshes back during a cancel. A cancel reads its orders through the cell indexes that
 * initGridFrame took from a reply, so a list must have come first.
 */
#include "views/trade/ETradeWTCancelView.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/Alert.h"
#include "quote/EGetData.h"
#include "views/base/OperProcessDelegate.h"
#include "views/trade/TradeGridCells.h"
#include "views/trade/detail/PageHub.h"

namespace {

constexpr ui::Rect kHidden{};

// The text is cut at 159 bytes, so use it for short fixed formats and append a server's reason
// outside, as multiResultText does. A format with one number ignores b.
std::string formatCount(const char* format, std::int32_t a, std::int32_t b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

// link_ is declared last and is not yet constructed when list_ takes it, so the list may keep a
// reference here but not read it; the link is opened in the body.
ETradeWTCancelView::ETradeWTCancelView(const ui::Rect& frame, EGetData& hub, AppClock& clock,
                                       std::int32_t WTtag)
    : TradePage(frame, hub),
      hub_(hub),
      WTtag_(WTtag),
      viewRect_(frame),
      list_(
          hub, link_, [this] { return GetQueryindexFromTag(); },
          [this](const TradeAnswer& answer) { onList(answer); }),
      actionTimer_(clock),
      alertTimer_(clock) {
    tradegrid::installMeasuredWidths();
    tradepage::openLink(link_, hub);
    const tradegrid::GridTable grid = tradegrid::addGridTable(
        *this, frame, ui::Color::lightGray(), list_, list_, [this] { singleClick(); },
        [this] { doubleClick(); });
    scrollView_ = grid.scrollView;
    table_ = grid.table;
    barView_ = new ETradeFuncBarView(kHidden, hub, clock, *this);
    addSubview(barView_);
}

ETradeWTCancelView::~ETradeWTCancelView() {
    // The members, list_ among them, end before the base class part of the page does. Cutting both
    // pointers first keeps the table from calling into a destroyed list.
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
}

std::int32_t ETradeWTCancelView::GetQueryindexFromTag() const {
    // The today flag wins: with both fields set the code is 12. The code is worked out afresh for
    // the request, for reading the reply and for the headers, so the two fields must stay put
    // while a list is running.
    return m_bdrwtcx_ ? 12 : m_ncdType_ != 0 ? 119 : 7;
}

std::int16_t ETradeWTCancelView::brokerId() const {
    const auto& state = hub_.clientinfos();
    // Without client information the broker id is 0, which matches neither 16 nor 51, so the
    // result texts take their general wording.
    return state ? state->m_nQsbs() : 0;
}

std::string ETradeWTCancelView::cell(std::size_t row, std::size_t index) const {
    return list_.cell(row, index);
}

void ETradeWTCancelView::setFrame(const ui::Rect& frame) {
    TradePage::setFrame(frame);
    // dealBarView lays out from this copy, so it has to be updated first.
    viewRect_ = frame;
    dealBarView();
    resetToolbar();
}

void ETradeWTCancelView::onviewWillAppear() {
    list_.paging.restart();
    table_->removeAllColumns();
}

void ETradeWTCancelView::onviewDidAppear(std::int32_t) {
    dealBarView();
    // A list asked for while orders are being cancelled comes once the cancel has ended.
    if (m_ncdflag_ != 0) {
        return;
    }
    list_.noteWhoAsks();
    startanimate();
    list_.paging.positionstr.clear();
    actionTimer_.schedule(0, [this] { refreshpage1(); });
}

void ETradeWTCancelView::refreshpage() {
    if (m_bbusy_ || m_ncdflag_ != 0) {
        return;
    }
    // Noted now and not in refreshpage1: relistAfterCancel lowers askedNow just for the length of
    // this call, while the query itself starts later from the timer.
    list_.noteWhoAsks();
    // Raised before the timer fires, so that a second click in between is refused.
    startanimate();
    actionTimer_.schedule(0, [this] { refreshpage1(); });
}

void ETradeWTCancelView::nextpage() {
    // The busy flag is enough to keep paging out of a cancel, because myWtCancel raises it
    // together with m_ncdflag_.
    if (m_bbusy_) {
        return;
    }
    list_.noteWhoAsks();
    startanimate();
    actionTimer_.schedule(0, [this] { pageStep(kNextPage); });
}

void ETradeWTCancelView::previouspage() {
    if (m_bbusy_) {
        return;
    }
    list_.noteWhoAsks();
    startanimate();
    actionTimer_.schedule(0, [this] { pageStep(kPreviousPage); });
}

void ETradeWTCancelView::cleanscreen() {
    // Leaves the list of today's orders as well, so the next query is 119 or 7.
    m_bdrwtcx_ = false;
    cleardsdata();
}

void ETradeWTCancelView::cleardsdata() {
    if (list_.clear()) {
        table_->reloadData();
    }
}

void ETradeWTCancelView::refreshpage1() {
    list_.begin();
    const std::int32_t code = GetQueryindexFromTag();
    // In the list of query 12 one row can be selected at a time, so a cancel from there covers a
    // single order.
    table_->setAllowsMultipleSelection(code == 7 || code == 119);
    cleardsdata();
    list_.paging.npagemode = kRefresh;
    list_.paging.positionstr.clear();
    // Until its answer comes the list shows its own headers and says that it is asking, never the
    // headers or the count of the list shown before.
    knownHeaders_.show(*table_, GetQueryindexFromTag());
    list_.paging.querying = true;
    resetToolbar();
    // The real total is not known before the first reply, so the row limit stands in for it;
    // pageStep can pass the total already learned.
    sendList(kRefresh, kMaxRows);
}

void ETradeWTCancelView::pageStep(std::int32_t mode) {
    // A refused step sends nothing, so no answer would lower the busy flag; it is lowered here,
    // and npagemode keeps its old value.
    if (!list_.paging.step(mode)) {
        stopanimate();
        return;
    }
    list_.paging.npagemode = mode;
    sendList(mode, list_.paging.ntotalline);
}

void ETradeWTCancelView::sendList(std::int32_t mode, std::int32_t total) {
    if (!list_.send(mode, total)) {
        // The busy state normally ends in onList. When the send fails it must end here, or the
        // page would go on refusing clicks.
        stopanimate();
    }
}

void ETradeWTCancelView::onList(const TradeAnswer& answer) {
    const std::int32_t code = GetQueryindexFromTag();
    ParseRecv reply = answer.reply;
    if (!answer.answered()) {
        if (reply.btipflag && list_.asked) {
            // No new list is asked for after this message; otherwise a failing list could repeat
            // itself each time the alert is closed.
            tellLater(errorInfoText(reply.psErrorNum, reply.psErrorData), false);
        }
        list_.paging.finish(false);
        initGridFrame(nullptr);
        resetToolbar();
        table_->reloadData();
        stopanimate();
        return;
    }
    std::int32_t total = 0;
    bool success = false;
    if (list_.paging.npagemode != kRefresh) {
        // In page mode one reply is the whole content. The old rows go only now that the new ones
        // are here, so the previous page stays visible during the wait. A refresh cleared its rows
        // at the start and gathers them over several slices.
        cleardsdata();
        list_.paging.positionstr = hub_.getCXInfo(reply, list_.rows, code, &total, &success);
        initGridFrame(&reply);
        resetToolbar();
        table_->reloadData();
        stopanimate();
        return;
    }
    list_.paging.positionstr = hub_.getCXInfo(reply, list_.rows, code, &total, &success);
    // While more slices are due, the columns and the table are left alone and the page stays busy.
    // A failed slice is not counted: it ends the chain below, and the rows gathered so far are not
    // cleared.
    if (success && list_.paging.takeSlice(reply.nrownum, total)) {
        sendList(kRefresh, kMaxRows);
        return;
    }
    list_.paging.finish(success);
    initGridFrame(&reply);
    resetToolbar();
    table_->reloadData();
    stopanimate();
}

void ETradeWTCancelView::initGridFrame(const ParseRecv* reply) {
    table_->removeAllColumns();
    m_zqdmindex_ = reply != nullptr ? reply->getRuvIdIndex(140) : -1;
    if (reply == nullptr || reply->sFieldColstr.empty()) {
        // With these at -1 targetOf finds neither code nor number, so no row can be cancelled
        // until a reply with columns has come.
        m_gpcodeindex_ = m_wtbhindex_ = m_nzhlbindex_ = m_ngddmindex_ = m_nnameindex_ = m_nywmcindex_ = -1;
        m_scflagindex_ = m_bsflagindex_ = -1;
        knownHeaders_.show(*table_, GetQueryindexFromTag());
        return;
    }
    std::vector<tradegrid::KnownHeaders::Header> headers;
    for (const RecvField& field : reply->sFieldColstr) {
        if (field.m_bvisible) {
            headers.push_back({field.m_sFieldName, static_cast<double>(field.maxwidth)});
        }
    }
    // Counted before the headers are moved away in the next statement.
    const auto visible = static_cast<std::int32_t>(headers.size());
    knownHeaders_.show(*table_, GetQueryindexFromTag(), std::move(headers));
    m_gpcodeindex_ = reply->getRuvIdIndex(140);
    m_wtbhindex_ = reply->getRuvIdIndex(146);
    // Market, side and account type are hidden columns: the row reader appends their cells after
    // the visible ones.
    m_scflagindex_ = visible;
    // With 10 visible columns, cells 0 to 9 are shown, the market is cell 10, the side 11 and the
    // account type 12. A change in the reader's order of hidden cells must be matched here.
    m_bsflagindex_ = visible + 1;
    m_nzhlbindex_ = visible + 2;
    m_ngddmindex_ = reply->getRuvIdIndex(123);
    m_nnameindex_ = reply->getRuvIdIndex(141);
    m_nywmcindex_ = reply->getRuvIdIndex(5503);
}

void ETradeWTCancelView::dealBarView() {
    tradegrid::placeToolbar(*barView_, *scrollView_, viewRect_, toolbarShowFlag_);
    barView_->setShowType(GetQueryindexFromTag());
}

void ETradeWTCancelView::resetToolbar() {
    tradegrid::showPaging(*barView_, list_.paging);
}

void ETradeWTCancelView::getButtonClick(std::int32_t tag) {
    if (tag == 6) {
        myWtCancel();
    } else if (tag == 5) {
        // This goes the way of a page that appears: the layout is done again, and a running cancel
        // holds it back. Tag 5 of buttonClick goes through refreshpage instead, which also refuses
        // while a list is running.
        onviewDidAppear(0);
    }
}

void ETradeWTCancelView::buttonClick(std::int32_t tag) {
    if (m_bbusy_) {
        return;
    }
    if (tag == 2) {
        nextpage();
    } else if (tag == 3) {
        previouspage();
    } else if (tag == 5) {
        refreshpage();
    }
}

void ETradeWTCancelView::singleClick() {
    const int row = table_->selectedRow();
    // The row and the code column are both checked against the rows held now, since the selection
    // belongs to the table and the columns change with each reply.
    if (row < 0 || static_cast<std::size_t>(row) >= list_.rows.size() || m_zqdmindex_ < 0 ||
        static_cast<std::size_t>(m_zqdmindex_) >= list_.rows[static_cast<std::size_t>(row)].size()) {
        return;
    }
    if (operProcessDelegate() != nullptr) {
        operProcessDelegate()->getHQProcess(
            cell(static_cast<std::size_t>(row), static_cast<std::size_t>(m_zqdmindex_)), -1, 6001, -1, 1);
    }
}

void ETradeWTCancelView::doubleClick() {
    myWtCancel();
}

std::optional<ETradeWTCancelView::CancelTarget> ETradeWTCancelView::targetOf(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= list_.rows.size()) {
        return std::nullopt;
    }
    // A column the reply did not have gives an empty text; without this test -1 would turn into a
    // huge unsigned index.
    const auto at = [&](std::int32_t index) {
        return index < 0 ? std::string()
                         : cell(static_cast<std::size_t>(row), static_cast<std::size_t>(index));
    };
    CancelTarget target;
    target.order.code = at(m_gpcodeindex_);
    target.order.number = at(m_wtbhindex_);
    target.order.market = at(m_scflagindex_);
    target.order.accountType = at(m_nzhlbindex_);
    target.order.shareholder = at(m_ngddmindex_);
    target.order.side = at(m_bsflagindex_);
    target.name = at(m_nnameindex_);
    target.direction = at(m_nywmcindex_);
    // Without its number or code the server could only guess which order is meant.
    if (target.order.number.empty() || target.order.code.empty()) {
        return std::nullopt;
    }
    return target;
}

void ETradeWTCancelView::myWtCancel() {
    if (m_bbusy_ || m_ncdflag_ != 0) {
        return;
    }
    std::vector<int> selected = table_->selectedRows();
    // The orders go out from the top row down, whatever order they were clicked in.
    std::sort(selected.begin(), selected.end());
    selected.erase(std::remove_if(selected.begin(), selected.end(),
                                  [&](int row) {
                                      return row < 0 || static_cast<std::size_t>(row) >= list_.rows.size();
                                  }),
                   selected.end());
    if (selected.empty()) {
        tradepage::alert(
            hub_,
            {"撤单确认",
             "请选择您要撤销的交易单,用Ctrl或者Shift键可以选中多条一起撤销！\r您可以在此页面双击记录进行"
             "撤单，也可以在当日委托查询界面双击记录进行撤单!",
             {},
             {"确定"}});
        return;
    }
    std::vector<CancelTarget> targets;
    for (int row : selected) {
        if (auto target = targetOf(row)) {
            targets.push_back(std::move(*target));
        }
    }
    if (targets.empty()) {
        tradepage::notice(hub_, "所选委托缺少合同编号或证券代码,不能撤单!");
        return;
    }
    std::string text;
    std::int32_t flag = 2;
    // The usable orders decide, not the selected rows. With three rows selected and two of them
    // lacking a number, one target is left: the single-order text and flag 2 are used, and the
    // note below reports 2 left out.
    if (targets.size() < 2) {
        const CancelTarget& t = targets.front();
        text = "请确认以下信息:\r\r操作类别:   股票撤单\r买卖方向:   " + t.direction +
               "\r证券代码:   " + t.order.code + "\r证券名称:   " + t.name +
               "\r合同编号:   " + t.order.number + "\r";
    } else {
        flag = 5;
        text = formatCount("共有%i笔委托需要撤单,请确认", static_cast<std::int32_t>(targets.size()));
    }
    if (targets.size() < selected.size()) {
        text += formatCount("\r(另有%i笔缺少合同编号或证券代码,不撤)",
                            static_cast<std::int32_t>(selected.size() - targets.size()));
    }
    // The answer stamps the trade activity.
    if (tradepage::confirm(hub_, {"撤单确认", text, {}, {"确定", "取消"}}, "撤单") != ui::AlertDefault) {
        return;
    }
    // Set only after the confirmation. It selects the request kind in sendNextCancel and holds
    // refreshes back until finishCancel clears it.
    m_ncdflag_ = flag;
    targets_ = std::move(targets);
    nextTarget_ = 0;
    startanimate();
    actionTimer_.schedule(0, [this] { DoWtCancel(); });
}

void ETradeWTCancelView::DoWtCancel() {
    m_ntotal_ = 0;
    m_nsuc_ = 0;
    m_nfail_ = 0;
    m_nunknown_ = 0;
    m_errinfo_.clear();
    notSent_.clear();
    sentAtSessionEnd_ = false;
    // With nothing to send no answer would come, so both flags are lowered here to make the page
    // usable again.
    if (targets_.empty() || !link_) {
        m_ncdflag_ = 0;
        stopanimate();
        return;
    }
    sendNextCancel();
}

void ETradeWTCancelView::sendNextCancel() {
    // The index moves on before the send, so in onCancel it already names the next order. The
    // caller must have made sure that one is left.
    const CancelTarget& target = targets_[nextTarget_++];
    ++m_ntotal_;
    const std::int16_t reqIndex = m_ncdflag_ == 5 ? kMultiCancel : kSingleCancel;
    link_->sendOrderCancel(reqIndex, target.order, [this](const TradeAnswer& answer) { onCancel(answer); });
}

void ETradeWTCancelView::onCancel(const TradeAnswer& answer) {
    tradepage::keepSession(hub_, answer);
    const ParseRecv& reply = answer.reply;
    // A cancel that went out and got no readable answer may or may not have been carried out.
    if (answer.outcomeUnknown()) {
        // Each answer raises exactly one of the three counters, so together they equal m_ntotal_
        // once it is handled. The unknown case is tested first, so that it is not counted as a
        // refusal.
        ++m_nunknown_;
        sentAtSessionEnd_ = sentAtSessionEnd_ || answer.failure == TradeReplyFailure::SessionEnded;
    } else if (const auto refused = tradepage::notSentText(hub_, answer, "撤单")) {
        ++m_nfail_;
        notSent_ = *refused;
    } else if (answer.answered() && reply.bsucflag) {
        ++m_nsuc_;
    } else {
        ++m_nfail_;
        if (reply.btipflag) {
            // A later reason replaces an earlier one, so a chain with several refusals tells the
            // last.
            m_errinfo_ = reply.psErrorData;
        }
    }
    // One cancel is under way at a time, and a refused or unanswered one does not stop those after
    // it.
    if (m_ncdflag_ == 5 && nextTarget_ < targets_.size()) {
        sendNextCancel();
        return;
    }
    finishCancel();
}

void ETradeWTCancelView::finishCancel() {
    const std::int16_t broker = brokerId();
    // Read before the flag is cleared on the next line. The flag must be down before any
    // relisting, because refreshpage returns at once while it is set.
    const bool single = m_ncdflag_ == 2;
    m_ncdflag_ = 0;
    targets_.clear();
    nextTarget_ = 0;
    std::optional<std::string> text;
    bool relist = m_nsuc_ > 0;
    if (sentAtSessionEnd_ || (!notSent_.empty() && m_nfail_ == m_ntotal_)) {
        // None went out, or the session ended under one that did: this page goes with it, and the
        // next login's list of the day's orders tells what became of them.
        tradepage::sayNotSent(
            hub_, sentAtSessionEnd_ ? tradepage::sentAtSessionEndText("撤单", "当日委托") : notSent_);
        m_errinfo_.clear();
        notSent_.clear();
        sentAtSessionEnd_ = false;
        stopanimate();
        return;
    }
    // When only some were not sent, a reason given by the server takes precedence; the local one
    // fills in if there is none.
    if (!notSent_.empty() && m_errinfo_.empty()) {
        m_errinfo_ = notSent_;
    }
    notSent_.clear();
    if (m_nunknown_ > 0) {
        // Whether the server carried it out is not known: the list says.
        text = std::string(kUnknownResult);
        relist = true;
    } else if (single) {
        // A refusal without a reason stays silent: one failure and an empty m_errinfo_ make the
        // third argument false, no text comes back, and with no success the list is not asked
        // again either.
        text = singleResultText(broker, m_nsuc_ > 0, m_nfail_ == 0 || !m_errinfo_.empty(), m_errinfo_);
    } else {
        // No result is unknown in this branch, so the total less the failures is the number
        // accepted.
        text = multiResultText(broker, m_ntotal_, m_nfail_, m_errinfo_);
    }
    m_errinfo_.clear();
    stopanimate();
    if (text && !hub_.tradeLoginFlag()) {
        // The session ended under the last of several: the page goes with it.
        tradepage::sayNotSent(hub_, *text);
    } else if (text) {
        tellLater(*text, relist);
    } else if (relist) {
        relistAfterCancel();
    }
}

void ETradeWTCancelView::relistAfterCancel() {
    const bool asked = list_.askedNow;
    list_.askedNow = false;
    refreshpage();
    list_.askedNow = asked;
}

void ETradeWTCancelView::tellLater(const std::string& text, bool relist) {
    // The text is captured by value, since the timer runs after the caller's string is gone. The
    // list is asked again only once the message has been answered.
    alertTimer_.schedule(0, [this, text, relist] {
        tradepage::tellOutcome(hub_, *this, text, [this, relist](int answer) {
            // Answered after its session ended: nothing to list again.
            if (answer != ui::AlertClosed && relist) {
                relistAfterCancel();
            }
        });
    });
}

std::optional<std::string> ETradeWTCancelView::singleResultText(std::int16_t broker, bool accepted,
                                                                bool shown, const std::string& reason) {
    if (accepted) {
        return broker == 16   ? std::string("您的申请已提交!")
               : broker == 51 ? std::string("撤单已提交!") + kTip
                              : std::string("撤单已提交!");
    }
    if (!shown) {
        return std::nullopt;
    }
    if (broker == 16) {
        return "您的申请处理失败,原因是:\r" + reason;
    }
    return "撤单失败!\r\r证券系统返回的原因:\r" + reason + (broker == 51 ? kTip : "");
}

std::string ETradeWTCancelView::multiResultText(std::int16_t broker, std::int32_t total, std::int32_t refused,
                                                const std::string& reason) {
    const std::string tip = broker == 51 ? kTip : "";
    // Tested before the comparison with the total, so a total of 0 would read as submitted and not
    // as failed.
    if (refused == 0) {
        return broker == 16 ? std::string("您的申请已提交!") : "撤单已提交!" + tip;
    }
    if (refused >= total) {
        if (broker == 16) {
            return "您的申请处理失败,原因是:\r" + reason;
        }
        return "撤单失败!\r\r证券系统返回的原因:\r" + reason + tip;
    }
    if (broker == 16) {
        return "您的申请已提交,部分申请处理失败,原因是:\r" + reason;
    }
    // For 5 orders with 2 refused this reports 3 submitted and 2 failed, followed by the reason
    // and, for broker 51, the tip.
    return formatCount("撤单已提交%i笔,失败%i笔!\r\r证券系统返回的原因:\r", total - refused, refused) +
           reason + tip;
}
