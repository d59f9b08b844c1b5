#pragma once
// The body of the trade panel: shows the page (or the two pages) of the trade function asked for,
// refreshes the page on show, fetches the bank links before the first bank function, repeats the
// order form's quote every 10 seconds while the form is on show, and refuses every function while
// the panel is locked.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Controls.h"
#include "trade/TradePageLink.h"
#include "views/base/AppClock.h"
#include "views/trade/BodyDelegate.h"
#include "views/trade/TradePage.h"
#include "views/trade/detail/TimerSlot.h"

class EGetData;

// The pages the body owns; a page not given is not shown (its function shows nothing).
struct TradePages {
    std::unique_ptr<TradePage> wtView;        // order form
    std::unique_ptr<TradePage> userInfo;      // query grid
    std::unique_ptr<TradePage> wtCancel;      // cancel page
    std::unique_ptr<TradePage> bankView;      // bank page
    std::unique_ptr<TradePage> passwordView;  // password page
};

class ETradeBodyView : public EUBase, public BodyDelegate {
public:
    static constexpr double kQuoteRepeatSeconds = 10.0;
    static constexpr std::int16_t kBankLinksRequest = 3;
    // What the body shows in place of a bank function while the bank links are being fetched.
    static constexpr const char* kBankLinksWaitText = "正在查询银行信息......";

    // The hub and the clock must outlive the body.
    ETradeBodyView(const ui::Rect& frame, EGetData& hub, AppClock& clock, TradePages pages = {});
    ~ETradeBodyView() override;

    void setFrame(const ui::Rect& frame) override;
    // Shows or refreshes a trade function (nothing while the panel is locked).
    void dealTradeProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                          std::int32_t pareOne, std::int32_t paraTwo, const std::string& pareThree);
    // Hides and detaches every page.
    void clearAllView();
    // Clears the pages' contents at trade logout.
    void cleandata();
    // Locking stops the quote repeat; the next routing after the unlock starts it again.
    void pauseForLock();
    // The data of the page on show asked again, as 刷新 does, without taking the focus; the money
    // page keeps what was typed into it. Nothing while the panel is locked.
    void askAgain();
    // Whether the pages' queries started from now on are the customer's or the client's own
    // (TradePage::setAskedByUser); the caller sets it back to true once it has asked.
    void setAskedByUser(bool asked);
    // askAgain as the client's own, once the link is back.
    void askAgainUnasked();
    void OnWtSuccess() override;
    void OnFundsMoved() override;

    std::int32_t currFunc() const { return currFunc_; }
    // The window index of the body's own requests (the bank links).
    std::int32_t bodyTradeIndex() const { return link_ ? link_->windowIndex() : 0; }
    bool quoteRepeatPending() const { return quoteRepeat_.pending(); }
    bool bankLinksInFlight() const { return readYHXXFLag_; }
    // The wait for the bank links, on show in place of the bank function asked for.
    const ui::Label& bankLinksWait() const { return *bankLinksWait_; }
    // Requests of the body sent and not yet answered.
    std::size_t waitingTradeRequests() const { return link_ ? link_->waiting() : 0; }

    TradePage* wtView() const { return pages_.wtView.get(); }
    TradePage* userInfo() const { return pages_.userInfo.get(); }
    TradePage* wtCancel() const { return pages_.wtCancel.get(); }
    TradePage* bankView() const { return pages_.bankView.get(); }
    TradePage* passwordView() const { return pages_.passwordView.get(); }

    void draw(ui::Canvas&, const ui::Rect&) override {}

private:
    bool locked() const;
    void dealTradeShow();
    void showOrderForm(const std::string& gpcode, std::int32_t pareOne, std::int32_t paraTwo,
                       const std::string& pareThree);
    void showBankFunction(std::int32_t pareOne);
    // The body empties at once and says that it waits for the bank links.
    void showBankLinksWait();
    // Places a page and adds it; nothing for a page not given.
    void attach(TradePage* page, const ui::Rect& frame);
    void getRefreshTradeData();
    void getXJHKDataFromServer();
    bool IsNeedQueryYhInfo();
    void onBankLinks(const TradeAnswer& answer);
    void doasyncsuc();
    void doasyncfail();
    void doyzzz();

    EGetData& hub_;
    TradePages pages_;
    ui::Rect viewRect_;
    std::int32_t currFunc_ = 0;
    bool breadyhxxflag2_ = false;
    bool readYHXXFLag_ = false;
    std::int32_t bakFunc_ = 0;
    ui::Label* bankLinksWait_;
    views_trade_detail::TimerSlot quoteRepeat_;
    views_trade_detail::TimerSlot bankLinksDone_;
    // Last: ends first, so that no answer reaches a body that is going.
    std::optional<TradePageLink> link_;
};
