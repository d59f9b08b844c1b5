#pragma once
// The order form: a shareholder account, a six-digit code, a price type, a price and a quantity, then
// the order button. Typing a code looks the stock up (market, name, funds, quote, limit prices, the
// most that can be bought or sold); the button checks the entry, asks for confirmation under
// "交易确认" and sends the order; the result is told in words. The same form serves the margin
// account's kinds and, in its compact layout, the quick-order window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/GdInfo.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "runtime/PriceTicks.h"
#include "trade/TradePageLink.h"
#include "views/base/AlertRefocus.h"
#include "views/base/AppClock.h"
#include "views/base/CustonComboBox.h"
#include "views/base/CustonTextField.h"
#include "views/base/getFocusDelegate.h"
#include "views/base/myTableView2.h"
#include "views/trade/OrderFigures.h"
#include "views/trade/OrderFormRules.h"
#include "views/trade/TradePage.h"
#include "views/trade/detail/TimerSlot.h"

class showBodyDelegate;

class ETradeWTView : public TradePage,
                     public getFocusDelegate,
                     public ui::ComboBoxDataSource,
                     public ui::TableDataSource,
                     public ui::TableDelegate,
                     private OrderFigures::Form {
public:
    // showType 1: the trade panel; 0: the quick-order window's compact layout.
    static constexpr int kPanel = 1;
    static constexpr int kQuickOrder = 0;
    // Field tags, as the focus reports and the refocusing name them.
    static constexpr int kAccountTag = 1;
    static constexpr int kPriceTypeTag = 2;
    static constexpr int kPriceTag = 3;
    static constexpr int kCodeTag = 4;
    static constexpr int kQuantityTag = 5;
    static constexpr int kRepaymentTag = 6;
    // Caption tags of the price, maximum and quantity rows.
    static constexpr int kPriceCaption = 567;
    static constexpr int kFundsCaption = 568;
    static constexpr int kMaximumCaption = 569;
    static constexpr int kQuantityCaption = 570;
    // The hub and the clock must outlive the form.
    ETradeWTView(const ui::Rect& frame, EGetData& hub, AppClock& clock, int showType);
    ~ETradeWTView() override;

    void setFrame(const ui::Rect& frame) override;
    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;

    // Trade-page protocol.
    void setTag(std::int32_t tag) override;
    void onviewWillAppear() override;
    void cleanscreen() override;
    bool IsCanQueryOther() override { return !m_bbusy_; }
    void setBDelegates(BodyDelegate* delegate) override { bDelegates_ = delegate; }
    void setShowDelegate(showBodyDelegate* delegate) override { showDelegate_ = delegate; }
    void setM_brefreshflag(bool flag) override { figures_->setRefresh(flag); }
    void setGpcodeText(const std::string& code) override;
    void setGppriceText(const std::string& price) override;
    void setMaxbuysellText(const std::string& text) override;
    void refreshHqData() override;
    void getXJHKData() override;

    // The order button (and Return in the quantity field).
    void doneButtonClick();
    // The answer of one of the form's alerts: 1 (the default button) acts.
    void handleResult(int result, int tag);
    // Puts the focus back after an alert: 2 price, 3 quantity, 1 and 4 code (and, in the
    // quick-order window, closes it and opens the day's orders).
    void dealErrorFocus(int tag);

    // getFocusDelegate
    void getFocus(int tag) override;
    void getEnter(int tag) override;
    void getEsc(int tag) override;
    void getKeyUp(const ui::KeyEvent&) override {}

    // ComboBoxDataSource: shareholder accounts, price types, transfer directions, currency.
    int numberOfItems(ui::ComboBox& box) override;
    std::string itemAt(ui::ComboBox& box, int index) override;

    // The quote table.
    int numberOfRows(ui::TableView& table) override;
    std::string objectValue(ui::TableView& table, const std::string& column, int row) override;
    void willDisplayCell(ui::TableView& table, ui::CellAttributes& cell, const std::string& column,
                         int row) override;
    // A click on a row: its price goes into the price field, which takes the focus.
    void singleClick(int row);

    // Controls, for the window that hosts the form and for tests.
    int showType() const { return showType_; }
    CustonComboBox& gddmCombobox() const { return *gddmCombobox_; }
    CustonTextField& gpcodeText() const { return *gpcodeText_; }
    ui::Label& gpnameLabel() const { return *gpnameLabel_; }
    CustonComboBox& bjfsCombobox() const { return *bjfsCombobox_; }
    CustonTextField& gppriceText() const { return *gppriceText_; }
    ui::Stepper& priceStepper() const { return *priceStepper_; }
    ui::Label& xjwtLabel() const { return *xjwtLabel_; }
    ui::TextField& moneynumText() const { return *moneynumText_; }
    ui::TextField& maxbuysellLabel() const { return *maxbuysellLabel_; }
    ui::Button& allnumButton() const { return *allnumButton_; }
    ui::Label& gpnumdwLabel() const { return *gpnumdwLabel_; }
    ui::Label& gpnumdwLabel2() const { return *gpnumdwLabel2_; }
    CustonTextField& gpnumText() const { return *gpnumText_; }
    ui::Stepper& numStepper() const { return *numStepper_; }
    ui::Button& doneButton() const { return *doneButton_; }
    ui::Label& caption(int tag) const;
    myTableView2& quoteTable() const { return *quoteTable_; }
    ui::ScrollView& quoteScroll() const { return *quoteScroll_; }
    ui::View& transferPanel() const { return *dbphzView_; }
    ui::View& returnPanel() const { return *xqhqView_; }
    ui::View& repaymentPanel() const { return *xjhkView_; }
    CustonTextField& xjhkpriceText() const { return *xjhkpriceText_; }
    ui::Stepper& xjhkpriceStepper() const { return *xjhkpriceStepper_; }
    ui::TextField& kyjeLabel() const { return *kyjeLabel_; }
    ui::TextField& xhkeLabel() const { return *xhkeLabel_; }

    // State the tests read.
    int market() const { return figures_->market(); }
    int unit() const { return figures_->unit(); }
    int decimals() const { return figures_->decimals(); }
    double limitUp() const { return figures_->limitUp(); }
    double limitDown() const { return figures_->limitDown(); }
    bool busy() const { return m_bbusy_; }
    std::size_t waitingTradeRequests() const { return link_ ? link_->waiting() : 0; }
    const GdmxInfo* account() const { return figures_->account() ? &*figures_->account() : nullptr; }
    int layoutKind() const { return layoutKind_; }

private:
    struct QuoteRow {
        std::string name;
        std::string price;
        std::string vol;
    };

    void buildControls();
    ui::Label* makeCaption(ui::View* parent, const std::string& text, int tag);
    ui::Rect row(int k, double x, double width, double height = 22) const;
    ui::Rect band(int k, double x, double width) const;
    // Lays out the form for its kind: the stock rows, or one of the three panels.
    void dealBorS();
    void dealBarView();
    void dealTitleS();
    void applyCaptions(const orderform::Captions& captions);
    void placePriceRow(bool marketPrice);
    // The maximum with "全部" and its unit, and the quantity with its stepper and unit.
    void placeQuantityRows(int maxRow, int quantityRow);
    void choosePriceType(int index);
    void chooseAccount(int index);
    // Fills the box with the accounts it offers: those of the code's market once its lookup has
    // told it. A pick names an entry of the list as the box showed it, whatever lookup runs since.
    void reloadAccounts();
    // The account the form starts with: the one the customer chose, else the first of the current
    // fund account, else the first of the list.
    int startingAccount(const std::vector<GdmxInfo>& list);
    void focus(QWidget* widget);
    // The focus an answer moves: from `from` to `to`, only while it is where the form itself last
    // put it for the code and the customer has neither gone to another field nor typed there since.
    void focusOnAnswer(CustonTextField* from, CustonTextField* to);
    // The customer went to another field, or typed into the one the form gave him: no answer moves
    // the focus any more.
    void customerTookFocus();

    // Requests.
    void QueryGpInfo();
    void OnGpMaxBuySell() { figures_->askMaximum(); }
    void doBuySell();
    // Sends the order as 交易确认 showed it.
    void doBuySell2();
    void xjhkdoBuySell();
    void askAlert(const std::string& message, int tag);

    // Replies.
    void onRepaymentData(const TradeAnswer& answer);
    void onOrderResult(std::int16_t index, const TradeAnswer& answer);
    void dealPKArray(const ParseRecv& reply);

    // OrderFigures::Form: what the figures of the code read and show.
    OrderFigures::Entry entry() const override;
    // Empties what the form shows of a code (name, quote levels, maximum): no figure of one code may
    // stand beside another.
    void figuresForgotten() override;
    void showName(const std::string& text, bool failure = false) override;
    void showFunds(const std::string& funds) override;
    void showMaximum(const std::string& text) override;
    void showAccount(const GdmxInfo& account) override;
    void codeLookedUp(int oldMarket) override;
    void pledgeCode() override;
    void quoteIn(const ParseRecv& reply, bool first) override;
    void maximumAsked(bool forAnswer) override;
    void awaitedChanged() override;
    // The price and the maximum say so while they are on their way.
    void showAwaited();
    // The order asked for (Return in the quantity, the button) while the lookup or a sell's holdings
    // were on their way: checked and confirmed as soon as they are in, unless the customer changes
    // the entry first. Its keys mean the same on a quick line and on a slow one.
    void oweOrder();
    void entryChanged();

    // Editing.
    void codeEdited();
    void priceEdited();
    void priceChange();
    void numChange();
    void xjhkpriceChange();
    void allNumClick();
    // Marks what the quantity field holds as no quantity (in red), or takes the mark off.
    void refuseQuantity(bool refused);
    void xjhkAllMoneyButton();
    void HZFXChange(int index);

    int tradeType() const;
    bool creditAccount() const { return figures_->creditAccount(); }
    int brokerId() const;
    orderform::CodeKind codeKind() const { return figures_->codeKind(); }

    EGetData& hub_;
    const int showType_;
    const double leftBlankWidth_;
    ui::Rect viewRect_;
    int layoutKind_ = -1;  // 8, 22, 23 or 0 for the stock rows

    bool m_bsjwtflag_ = false;
    int m_nsjfsindex_ = 0;
    // The previous close of the quote table, in whole ticks of the code's decimals.
    std::int64_t currClose_ = 0;
    // Where the form last put the focus for the code in the field: the code field once the code is
    // in, the price field after the first price. None once the customer has taken the focus.
    CustonTextField* answerFocus_ = nullptr;
    // The customer has typed into the price (or emptied it) since the code was last looked up: no
    // answer writes into it.
    bool priceTyped_ = false;
    bool orderOwed_ = false;
    bool m_bbusy_ = false;
    // The quantity field refused a key since it was last empty.
    bool quantityRefused_ = false;
    // An order (or a cash repayment) as the question shows it: built before 交易确认 is asked and sent
    // as it stands once confirmed, whatever the form shows by then.
    struct ConfirmedOrder {
        std::int16_t index = 0;
        std::string code, price;
        std::int32_t quantity = 0, flag = 0, orderType = 0;
        bool bond = false;
        // The shareholder account it goes out under; none for a repayment.
        std::optional<GdmxInfo> account;
    };
    std::optional<ConfirmedOrder> orderOnScreen();
    std::optional<ConfirmedOrder> confirmed_;
    std::vector<QuoteRow> pkShowArray_;
    // What the shareholder box lists: copies, as a logout replaces the client state that holds them.
    std::vector<GdmxInfo> offered_;

    showBodyDelegate* showDelegate_ = nullptr;
    BodyDelegate* bDelegates_ = nullptr;

    ui::Label* captions_[7] = {};
    CustonComboBox* gddmCombobox_ = nullptr;
    CustonTextField* gpcodeText_ = nullptr;
    ui::Label* gpnameLabel_ = nullptr;
    CustonComboBox* bjfsCombobox_ = nullptr;
    CustonTextField* gppriceText_ = nullptr;
    ui::Stepper* priceStepper_ = nullptr;
    ui::Label* priceUnit_ = nullptr;
    ui::Label* xjwtLabel_ = nullptr;
    ui::TextField* moneynumText_ = nullptr;
    ui::TextField* maxbuysellLabel_ = nullptr;
    ui::Button* allnumButton_ = nullptr;
    ui::Label* gpnumdwLabel_ = nullptr;
    CustonTextField* gpnumText_ = nullptr;
    ui::Stepper* numStepper_ = nullptr;
    ui::Label* gpnumdwLabel2_ = nullptr;
    ui::Button* doneButton_ = nullptr;
    ui::ScrollView* quoteScroll_ = nullptr;
    myTableView2* quoteTable_ = nullptr;

    ui::View* dbphzView_ = nullptr;
    CustonComboBox* HZFXCombobox_ = nullptr;
    CustonComboBox* PTgddmCombobox_ = nullptr;
    ui::View* xqhqView_ = nullptr;
    ui::View* xjhkView_ = nullptr;
    CustonComboBox* BZCombobox_ = nullptr;
    ui::TextField* kyjeLabel_ = nullptr;
    ui::TextField* xhkeLabel_ = nullptr;
    CustonTextField* xjhkpriceText_ = nullptr;
    ui::Stepper* xjhkpriceStepper_ = nullptr;

    views_trade_detail::TimerSlot refocus_;
    views_trade_detail::TimerSlot submit_;
    views_trade_detail::TimerSlot owed_;
    // Made once the link is open; ends after it, so that no answer reaches figures that are going.
    std::unique_ptr<OrderFigures> figures_;
    // Last: ends first, so that no answer reaches a form that is going.
    std::optional<TradePageLink> link_;
};
