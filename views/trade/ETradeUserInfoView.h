#pragma once
// The query grid of the trade panel: runs one trade query at a time and shows its answer as a table
// (funds and positions, fills, histories, fund flow, shareholder accounts, subscriptions, the margin
// account's credit queries, the transfer history). A server answers at most 300 rows at a time: the
// page asks again until it has the reply's total, and never beyond 900,000 rows. The same page
// stands beside the order form (positions, or a margin list) and beside the money-transfer page.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"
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

class ETradeUserInfoView : public TradePage, public barViewDelegate {
public:
    static constexpr std::int32_t kPageRows = tradegrid::kPageRows;
    static constexpr std::int32_t kMaxRows = tradegrid::kMaxRows;
    static constexpr std::int32_t kPreviousPage = tradegrid::kPreviousPage;
    static constexpr std::int32_t kNextPage = tradegrid::kNextPage;
    static constexpr std::int32_t kRefresh = tradegrid::kRefresh;
    static constexpr std::int16_t kFundsRequest = 10;
    static constexpr float kGridFontSize = 20;

    // Registers with the trade reply receiver; the hub and the clock must outlive the page.
    ETradeUserInfoView(const ui::Rect& frame, EGetData& hub, AppClock& clock, std::int32_t WTtag);
    ~ETradeUserInfoView() override;

    // The trade-page protocol.
    void onviewWillAppear() override;
    void onviewDidAppear(std::int32_t) override;
    void setToolbarShowFlag(bool show) override { toolbarShowFlag_ = show; }
    bool toolbarShowFlag() const { return toolbarShowFlag_; }
    void cleardsdata() override;
    void refreshpage() override;
    void refreshpage2() override;
    bool IsCanQueryOther() override { return !m_bbusy_; }
    void setAskedByUser(bool asked) override { list_.askedNow = asked; }
    void setFrame(const ui::Rect& frame) override;
    void draw(ui::Canvas&, const ui::Rect&) override {}
    // A reply handed to the page directly, as if it answered the running query under reqIndex (the
    // page's own requests come back through its trade link).
    using TradePage::OnReceiveData;
    bool OnReceiveData(int reqIndex, const ParseRecv& reply) override;

    // The query from the start without the busy test (the page's own shows).
    void refreshpage1();
    // The tool bar's query button of a history query: the date checks, then refreshpage2.
    void refreshpageWithDate();
    // A history query, whose date range is checked and sent.
    bool IsLscx() const;

    // barViewDelegate.
    void getButtonClick(std::int32_t tag) override;
    void buttonClick(std::int32_t tag) override;
    bool IsLscxFlag() override { return IsLscx(); }

    // Clicks on the table's rows.
    void singleClick();
    void doubleClick();
    // A context-menu item of the positions table: 0 buy, 1 sell, 2 margin buy, 3 short sell.
    void contextChoice(std::int32_t which, int row);

    // What the page holds, for the panel and its tests.
    ETradeFuncBarView& barView() { return *barView_; }
    myTableView2& tableView() { return *table_; }
    const std::shared_ptr<ui::Menu>& rightMenu() const { return rightMenu_; }
    std::int32_t pageIndex() const { return list_.paging.pageIndex; }
    std::int32_t nmaxpage() const { return list_.paging.nmaxpage; }
    std::int32_t ntotalline() const { return list_.paging.ntotalline; }
    std::int32_t npagemode() const { return list_.paging.npagemode; }
    std::int32_t zqdmIndex() const { return m_zqdmindex_; }
    const std::string& positionText() const { return list_.paging.positionstr; }
    std::size_t rowCount() const { return list_.rows.size(); }
    // A cell's text; empty outside the rows.
    std::string cell(std::size_t row, std::size_t index) const;
    std::size_t waitingTradeRequests() const { return link_ ? link_->waiting() : 0; }
    // The most rows a chain fetches (900,000). Tests lower it so that a few slices reach it; the
    // chain stops there by the same rule.
    void capRowsAt(std::int32_t rows) { list_.paging.rowCap = rows; }

private:
    struct CreditQuery;
    static const CreditQuery* creditQuery(std::int32_t tradeType);
    std::int32_t tradeType() const;
    bool isCachedList() const;
    void startanimate() { m_bbusy_ = true; }
    void stopanimate() {
        m_bbusy_ = false;
        list_.paging.querying = false;
    }
    // Sends the first slice of the query (general or credit).
    void runQuery(bool credit);
    void sendSlice(std::int32_t mode, std::int32_t total);
    void sendCachedListRequest();
    void XYCXTitle(const CreditQuery& credit);
    void showCreditTitles(const CreditQuery& credit);
    void showGddm();
    void dealBarView();
    void resetToolbar();
    void initGridFrame(const ParseRecv* reply);
    void removeAllColumns();
    void addColumn(const std::string& identifier, const std::string& title, double width);

    // An answer of the running query's slices.
    void onSlice(const TradeAnswer& answer);
    void onChainReply(const TradeAnswer& answer);
    void onPageReply(const TradeAnswer& answer);
    void onCreditReply(const TradeAnswer& answer);
    // told: the failure (sign|number) the positions of the same refresh have told already.
    void onFunds(const TradeAnswer& answer, const std::string& told);
    void onCachedList(std::int16_t code, const TradeAnswer& answer);
    // A local failure that no row reader showed, told once the reply's delivery is over; only for
    // a query the customer asked for.
    void tellLater(const std::string& text);
    // The code cell of a click on the row; none when the row or the cell is missing.
    std::optional<std::string> clickedCode(int row, std::int32_t codeIndex) const;

    EGetData& hub_;
    AppClock& clock_;
    std::int32_t WTtag_;
    bool m_bbusy_ = false;
    std::int32_t m_zqdmindex_ = -1;
    // The cell of the sellable quantity (field 201), which a sell from a positions row takes along.
    std::int32_t m_kmslindex_ = -1;
    // Trade kind 3's context menu takes the code from cell 1 until the columns are rebuilt.
    std::optional<std::int32_t> codeIndexOverride_;
    bool toolbarShowFlag_ = false;
    bool creditAtCreation_ = false;
    // The trade kind in force when the running query was sent.
    std::int32_t queryKind_ = 0;
    ui::Rect viewRect_;
    // The running query's slices and the rows received.
    tradegrid::PagedList list_;
    // Widest width seen per column in the running chain.
    std::vector<double> chainWidths_;
    tradegrid::KnownHeaders knownHeaders_;

    ETradeFuncBarView* barView_;
    ui::ScrollView* scrollView_;
    myTableView2* table_;
    std::shared_ptr<ui::Menu> rightMenu_;
    views_trade_detail::TimerSlot refreshTimer_;
    // Last: ends first, so that no answer reaches a page that is going.
    std::optional<TradePageLink> link_;
};
