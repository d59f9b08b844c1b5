#pragma once
// The cancel page of the trade panel: lists the orders of the day that can be cancelled (query 7),
// all orders of the day (12) or the margin account's collateral transfers (119), and cancels the
// chosen order, or several one after the other. What is cancelled is fixed when the user confirms:
// the confirmed orders are copied then, so that a click or a new list during the chain changes
// nothing of it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "trade/TradePageLink.h"
#include "views/base/AppClock.h"
#include "views/base/myTableView2.h"
#include "views/trade/ETradeFuncBarView.h"
#include "views/trade/PagedList.h"
#include "views/trade/TradeGridCells.h"
#include "views/trade/TradePage.h"
#include "views/trade/detail/TimerSlot.h"

class EGetData;

class ETradeWTCancelView : public TradePage, public barViewDelegate {
public:
    static constexpr std::int32_t kPageRows = tradegrid::kPageRows;
    static constexpr std::int32_t kMaxRows = tradegrid::kMaxRows;
    static constexpr std::int32_t kPreviousPage = tradegrid::kPreviousPage;
    static constexpr std::int32_t kNextPage = tradegrid::kNextPage;
    static constexpr std::int32_t kRefresh = tradegrid::kRefresh;
    static constexpr std::int16_t kSingleCancel = 8;
    static constexpr std::int16_t kMultiCancel = 95;
    // The tip some brokers add to a cancel's result.
    static constexpr const char* kTip = "\r\r温馨提示：如属于集合竞价时段或委托已成交，\r交易所将不允许撤单";

    // One confirmed order, copied from its row at the confirmation.
    struct CancelTarget {
        TradePageLink::OrderToCancel order;
        std::string name;
        std::string direction;
    };

    // Registers with the trade reply receiver; the hub and the clock must outlive the page.
    ETradeWTCancelView(const ui::Rect& frame, EGetData& hub, AppClock& clock, std::int32_t WTtag);
    ~ETradeWTCancelView() override;

    // The trade-page protocol.
    void onviewWillAppear() override;
    void onviewDidAppear(std::int32_t) override;
    void setToolbarShowFlag(bool show) override { toolbarShowFlag_ = show; }
    void cleanscreen() override;
    void cleardsdata() override;
    void refreshpage() override;
    void setM_bdrwtcx(bool today) override { m_bdrwtcx_ = today; }
    void setM_ncdType(std::int32_t kind) override { m_ncdType_ = kind; }
    bool IsCanQueryOther() override { return !m_bbusy_; }
    void setAskedByUser(bool asked) override { list_.askedNow = asked; }
    void setFrame(const ui::Rect& frame) override;
    void draw(ui::Canvas&, const ui::Rect&) override {}

    void nextpage();
    void previouspage();
    // 12 for today's orders, else 119 for collateral transfers, else 7.
    std::int32_t GetQueryindexFromTag() const;

    // barViewDelegate.
    void getButtonClick(std::int32_t tag) override;
    void buttonClick(std::int32_t tag) override;
    bool IsLscxFlag() override { return false; }

    // Clicks on the table's rows.
    void singleClick();
    void doubleClick();

    // The selection check and the confirmation; a confirmed cancel starts on the next turn of the
    // run loop.
    void myWtCancel();

    // What the page holds, for the panel and its tests.
    ETradeFuncBarView& barView() { return *barView_; }
    myTableView2& tableView() { return *table_; }
    std::size_t rowCount() const { return list_.rows.size(); }
    std::string cell(std::size_t row, std::size_t index) const;
    std::int32_t ntotalline() const { return list_.paging.ntotalline; }
    std::int32_t nmaxpage() const { return list_.paging.nmaxpage; }
    std::int32_t cancelInProgress() const { return m_ncdflag_; }
    std::int32_t orderNumberIndex() const { return m_wtbhindex_; }
    std::int32_t codeIndex() const { return m_gpcodeindex_; }
    std::size_t waitingTradeRequests() const { return link_ ? link_->waiting() : 0; }
    // The final text of a multi-row cancel, by broker id (R the last reason shown).
    static std::string multiResultText(std::int16_t broker, std::int32_t total, std::int32_t refused,
                                       const std::string& reason);
    // The text of a single cancel's answer; none when nothing is to be shown.
    static std::optional<std::string> singleResultText(std::int16_t broker, bool accepted, bool shown,
                                                       const std::string& reason);
    static constexpr const char* kUnknownResult = "撤单请求未得到应答,结果未知,请查看委托列表!";

private:
    void startanimate() { m_bbusy_ = true; }
    void stopanimate() {
        m_bbusy_ = false;
        list_.paging.querying = false;
    }
    void refreshpage1();
    void pageStep(std::int32_t mode);
    void sendList(std::int32_t mode, std::int32_t total);
    // An answer of the running list's slices.
    void onList(const TradeAnswer& answer);
    void initGridFrame(const ParseRecv* reply);
    void dealBarView();
    void resetToolbar();
    std::int16_t brokerId() const;
    // The row's cancel target; none when it lacks the order number or the code.
    std::optional<CancelTarget> targetOf(int row) const;
    void DoWtCancel();
    void sendNextCancel();
    void onCancel(const TradeAnswer& answer);
    void finishCancel();
    void tellLater(const std::string& text, bool relist);
    // The list asked again after a cancel: the client's own query, whose failure shows on the page
    // alone (the cancel's own result has been told).
    void relistAfterCancel();

    EGetData& hub_;
    std::int32_t WTtag_;
    // 0 none, 2 one order, 5 several.
    std::int32_t m_ncdflag_ = 0;
    bool m_bbusy_ = false;
    std::int32_t m_ntotal_ = 0;
    std::int32_t m_nsuc_ = 0;
    std::int32_t m_nfail_ = 0;
    // A cancel whose answer never came: its result is not known.
    std::int32_t m_nunknown_ = 0;
    std::string m_errinfo_;
    // Why the cancels that did not go out were refused, told as not sent; empty when all went.
    std::string notSent_;
    // One of the cancels went out and the session ended before its answer.
    bool sentAtSessionEnd_ = false;
    std::int32_t m_gpcodeindex_ = -1;
    std::int32_t m_wtbhindex_ = -1;
    std::int32_t m_nzhlbindex_ = -1;
    std::int32_t m_ngddmindex_ = -1;
    std::int32_t m_nnameindex_ = -1;
    std::int32_t m_nywmcindex_ = -1;
    std::int32_t m_zqdmindex_ = -1;
    std::int32_t m_scflagindex_ = -1;
    std::int32_t m_bsflagindex_ = -1;
    bool m_bdrwtcx_ = false;
    std::int32_t m_ncdType_ = 0;
    bool toolbarShowFlag_ = false;
    ui::Rect viewRect_;
    // The running list's slices and the rows received.
    tradegrid::PagedList list_;
    tradegrid::KnownHeaders knownHeaders_;
    // The orders confirmed for the running cancel, in row order, and the next one to send.
    std::vector<CancelTarget> targets_;
    std::size_t nextTarget_ = 0;

    ETradeFuncBarView* barView_;
    ui::ScrollView* scrollView_;
    myTableView2* table_;
    views_trade_detail::TimerSlot actionTimer_;
    views_trade_detail::TimerSlot alertTimer_;
    // Last: ends first, so that no answer reaches a page that is going.
    std::optional<TradePageLink> link_;
};
