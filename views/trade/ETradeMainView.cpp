/*
 * Builds and arranges the trade panel, and turns clicks on its strip into requests to two
 * delegates. A quick button passes through buttonClick(), which looks its tag up in a table and
 * asks getTradeProcess() for the function; dealTitleAndButton() sets title and pressed button from
 * a function's type and number. The lock flag lives in the hub's client info, while lockShown_
 * records whether the overlay is up, and the routing hook compares the two. Delegates start out
 * null and are tested before use, so the panel can be built first and wired afterwards.
 */
#include "views/trade/ETradeMainView.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/ui/Alert.h"
#include "quote/EGetData.h"
#include "views/base/OperProcessDelegate.h"
#include "views/base/TradeDelegate.h"
#include "views/trade/TradeFunctionTable.h"
#include "views/trade/detail/PageHub.h"

namespace {

using namespace tradefunc;

constexpr double kTreeWidth = 200;
constexpr double kStripHeight = 40;
constexpr double kButtonHeight = 20;
// The right edge of the transfer button and a gap: the right-hand items show only beyond it.
constexpr double kStripEnd = 719 + 40 + 10;
// The right-hand buttons (lock, hide, enlarge, close) from the panel's right edge: 锁定 starts this far
// in from it.
constexpr double kRightButtonsWidth = 186;

// What one quick button asks for: buttonClick() finds the entry by tag, hands tradeType to the hub
// if it is not negative, then passes typeID and pareOne to getTradeProcess().
struct StripRequest {
    std::int32_t tag;
    std::int32_t tradeType;  // -1: left as it is
    std::int32_t typeID;
    std::int32_t pareOne;
};

// Tag 6, the refresh button, has no entry because it goes through refreshButtonClick() instead.
// Tag 8, for example, sets trade type 2 and then asks for (kOrderForm, 2), while tag 1 leaves the
// trade type alone and asks for (kOrderForm, 0).
constexpr std::array kStripRequests = {
    StripRequest{1, -1, kOrderForm, 0}, StripRequest{2, -1, kOrderForm, 1}, StripRequest{8, 2, kOrderForm, 2},
    StripRequest{9, 3, kOrderForm, 3},  StripRequest{3, -1, kCancel, 7},    StripRequest{4, -1, kQuery, 11},
    StripRequest{5, 0, kQuery, 6},      StripRequest{7, -1, kBank, 14},
};

// Functions whose title is a fixed text and that press no quick button.
struct FixedTitle {
    std::int32_t typeID;
    std::int32_t pareOne;
    const char* title;
};

// Searched by dealTitleAndButton() after its button cases, and both numbers must match: (kQuery,
// 57) gives 历史委托. A pair found neither here nor there leaves the previous title standing.
constexpr std::array kFixedTitles = {
    FixedTitle{kOrderForm, 8, "担保品划转"},     FixedTitle{kOrderForm, 20, "卖券还款"},
    FixedTitle{kOrderForm, 21, "买券还券"},      FixedTitle{kOrderForm, 22, "现金还款"},
    FixedTitle{kOrderForm, 23, "现券还券"},      FixedTitle{kQuery, 2, "股东查询"},
    FixedTitle{kQuery, 57, "历史委托"},          FixedTitle{kQuery, 58, "历史成交"},
    FixedTitle{kQuery, 59, "成交汇总"},          FixedTitle{kQuery, 60, "资金流水"},
    FixedTitle{kQuery, 61, "配号查询"},          FixedTitle{kQuery, 100, "新股申购额度"},
    FixedTitle{kQuery, 102, "信用资产查询"},     FixedTitle{kQuery, 103, "信用融资合约查询"},
    FixedTitle{kQuery, 104, "信用融券合约查询"}, FixedTitle{kQuery, 105, "信用负债查询"},
    FixedTitle{kQuery, 106, "标的证券查询"},     FixedTitle{kQuery, 107, "担保品证券查询"},
    FixedTitle{kQuery, 108, "中签查询"},         FixedTitle{kQuery, 120, "信用上限查询"},
    FixedTitle{kQuery, 121, "待缴款查询"},       FixedTitle{kQuery, 122, "新股申购"},
    FixedTitle{kBank, 15, "转账查询"},           FixedTitle{kBank, 50, "银行余额"},
    FixedTitle{kBank, 115, "资金转账"},          FixedTitle{kCancel, 12, "当日委托"},
};

// The title and the panel buttons show only where they clear the quick buttons.
void placeRight(QWidget& item, const ui::Rect& r) {
    // The comparison is strict, and an item that fails it gets an empty rectangle. With a panel
    // 1000 wide the lock button starts at 814, beyond 769, and is placed; the title would start at
    // 565 and is dropped.
    ui::setWidgetFrame(item, r.x > kStripEnd ? r : ui::Rect{});
}

}  // namespace

// The account kind is read once, here, and a hub without client info counts as a stock account.
// Buttons and title are created with empty rectangles, so they have no place until the setFrame()
// call at the end.
ETradeMainView::ETradeMainView(const ui::Rect& frame, EGetData& hub, AppClock& clock, TradePages pages,
                               std::optional<TradeFuncInfo> info)
    : EUBase(frame, hub),
      hub_(hub),
      credit_(hub.clientinfos() && hub.clientinfos()->m_bxyjyflag()),
      viewRect_(frame),
      refresh_(clock),
      exit_(clock) {
    // The pages' captions, values and grid rows are black text meant for the window's own light
    // background, not for the black of the quote pages around the panel.
    setAutoFillBackground(true);
    const double w = frame.width;
    const double h = frame.height;
    reconObject_ = std::make_unique<NSReconnObject>(hub, clock);
    funcList_ = info ? std::make_unique<ETradeFuncListView>(ui::Rect{0, 0, kTreeWidth, h}, hub, *info)
                     : std::make_unique<ETradeFuncListView>(ui::Rect{0, 0, kTreeWidth, h}, hub);
    bodyView_ = std::make_unique<ETradeBodyView>(ui::Rect{kTreeWidth, 0, w - kTreeWidth, h - kStripHeight},
                                                 hub, clock, std::move(pages));
    addSubview(funcList_.get());
    addSubview(bodyView_.get());
    // The page's requests refused while the session was away are asked again once it is back.
    reconObject_->reconnected = [this] { bodyView_->askAgainUnasked(); };
    // Created now but not added to the panel: showlockscreen() adds it and unlockscreen() takes it
    // out again.
    m_lockscreen_ = std::make_unique<LockScreen>(ui::Rect{0, 0, w, h}, hub, clock);
    // The panel of the session in use takes it over from one that may not be gone yet.
    hub.lockedNotSentListener = [lock = QPointer<LockScreen>(m_lockscreen_.get())](const std::string& text) {
        // The hub keeps this listener and may call it after the panel is gone; the QPointer turns
        // null when the lock screen is destroyed, and the text is then dropped.
        if (lock) {
            lock->tellNotSent(text);
        }
    };

    titleText_ = new ui::Label(ui::Rect{});
    titleText_->setTextColor(ui::Color::black());
    addSubview(titleText_);

    const auto strip = [this](std::int32_t tag) { return [this, tag] { buttonClick(tag); }; };
    buyButton = makeButton("买入", 1, true, strip(1));
    sellButton = makeButton("卖出", 2, true, strip(2));
    RZbuyButton = makeButton("融资买入", 8, true, strip(8));
    RZsellButton = makeButton("融券卖出", 9, true, strip(9));
    cancelButton = makeButton("撤单", 3, true, strip(3));
    dealButton = makeButton("成交", 4, true, strip(4));
    chicangButton = makeButton("持仓", 5, true, strip(5));
    refreshButton = makeButton("刷新", 6, false, [this] { refreshButtonClick(); });
    transferButton = makeButton("转账", 7, true, strip(7));
    lockButton = makeButton("锁定", 0, false, [this] { lockButtonClick(); });
    minButton = makeButton("隐藏", 0, false, [this] { minButtonClick(); });
    changeSizeButton = makeButton("放大", 0, false, [this] { changeSizeButtonClick(); });
    closeButton = makeButton("退出", 0, false, [this] { closeButtonClick(); });
    for (ui::Button* button : {buyButton, sellButton, cancelButton, dealButton, chicangButton, refreshButton,
                               transferButton, lockButton, minButton, changeSizeButton, closeButton}) {
        addSubview(button);
    }
    // A stock account never shows the credit buttons; their places stay empty.
    if (credit_) {
        addSubview(RZbuyButton);
        addSubview(RZsellButton);
        buyButton->setTitle("担保品买入");
        sellButton->setTitle("担保品卖出");
    } else {
        // Parented though hidden, so that Qt deletes them with the panel and setFrame() and
        // buttonClick() can go on using the pointers for either account kind.
        RZbuyButton->setParent(this);
        RZsellButton->setParent(this);
        RZbuyButton->hide();
        RZsellButton->hide();
    }
    // Has to come last, since it places the tree, the body, the lock screen, the title and the
    // buttons, and so needs them to exist.
    setFrame(frame);
}

// The unique_ptr members are destroyed before the QWidget base. A deleted QWidget leaves its
// parent's child list, so the tree, body and lock screen are not deleted a second time as
// children.
ETradeMainView::~ETradeMainView() = default;

// The button is returned without a parent; the caller has to add it to the panel or parent it, or
// nothing owns it. The wrapper drops the button argument, which the strip's actions do not need.
ui::Button* ETradeMainView::makeButton(const char* title, int tag, bool onOff, std::function<void()> action) {
    auto* button = new ui::Button(ui::Rect{}, title,
                                  onOff ? ui::Button::Type::PushOnPushOff : ui::Button::Type::MomentaryPush);
    button->setTag(tag);
    button->setAction([action = std::move(action)](ui::Button&) { action(); });
    return button;
}

void ETradeMainView::setTradeDelegate(TradeDelegate* delegate) {
    tradeDelegate_ = delegate;
    m_lockscreen_->tradeDelegate = delegate;
}

// A page may be null, as the pages are supplied from outside, so each is tested before it gets the
// delegate.
void ETradeMainView::setOperProcessDelegates(OperProcessDelegate* delegate) {
    setOperProcessDelegate(delegate);
    funcList_->setOperProcessDelegate(delegate);
    bodyView_->setOperProcessDelegate(delegate);
    for (TradePage* page : {bodyView_->wtView(), bodyView_->userInfo(), bodyView_->wtCancel(),
                            bodyView_->bankView(), bodyView_->passwordView()}) {
        if (page != nullptr) {
            page->setOperProcessDelegate(delegate);
        }
    }
}

// Without client info the panel counts as unlocked.
bool ETradeMainView::locked() const {
    return hub_.clientinfos() && hub_.clientinfos()->m_blocking();
}

bool ETradeMainView::tradeRouteAllowed() {
    if (!locked()) {
        return true;
    }
    // The flag can be set before the overlay is up; the first refused request then brings it up.
    // Later ones find lockShown_ set and do not run showlockscreen() again.
    if (!lockShown_) {
        showlockscreen();
    }
    return false;
}

void ETradeMainView::setFrame(const ui::Rect& frame) {
    EUBase::setFrame(frame);
    viewRect_ = frame;
    const double w = frame.width;
    const double h = frame.height;
    funcList_->setFrame({0, 0, kTreeWidth, h});
    // The offsets of 3 and 2 leave a gap beside the tree and under the strip, where draw() puts
    // its lines. A panel of 1200 by 300 gives the body x 203, width 997 and height 258, with lines
    // at x 201 and y 260.
    bodyView_->setFrame({kTreeWidth + 3, 0, w - kTreeWidth - 3, h - kStripHeight - 2});
    m_lockscreen_->setFrame({0, 0, w, h});

    // The vertical axis runs upwards here: the buttons occupy h - 30 to h - 10, the middle of the
    // 40-point strip at the top.
    const double y = h - 30;
    const struct {
        ui::Button* button;
        double x;
        double width;
    } quick[] = {{buyButton, 205, 80},     {sellButton, 289, 80},    {RZbuyButton, 373, 80},
                 {RZsellButton, 457, 80},  {cancelButton, 543, 40},  {dealButton, 587, 40},
                 {chicangButton, 631, 40}, {refreshButton, 675, 40}, {transferButton, 719, 40}};
    for (const auto& q : quick) {
        ui::setWidgetFrame(*q.button, {q.x, y, q.width, kButtonHeight});
    }
    placeTitle();
    placeRight(*closeButton, {w - 54, y, 40, kButtonHeight});
    placeRight(*changeSizeButton, {w - 98, y, 40, kButtonHeight});
    placeRight(*minButton, {w - 142, y, 40, kButtonHeight});
    placeRight(*lockButton, {w - kRightButtonsWidth, y, 40, kButtonHeight});
}

// The lock button is the leftmost of the right-hand four, so it decides: 769 + 186 = 955 would put
// it exactly at the limit, which placeRight() refuses, and 956 is the first whole width that
// passes. The title is not counted; it needs more than 1408.
double ETradeMainView::minimumWidth() {
    // Every right-hand button clear of the quick ones (placeRight drops one that is not).
    return std::floor(kStripEnd + kRightButtonsWidth) + 1;
}

// The title's field is 80 points wide, or as wide as its text where the text needs more: the
// longer function names are wider than 80 points in the system font.
void ETradeMainView::placeTitle() {
    const double width = std::max(80.0, static_cast<double>(titleText_->sizeHint().width()));
    placeRight(*titleText_, {(viewRect_.width - kTreeWidth) / 2 + 165, viewRect_.height - 40, width, 30});
}

void ETradeMainView::showTitle(const std::string& title) {
    // The text is set before placing, because placeTitle() measures it for the width.
    titleText_->setStringValue(title);
    placeTitle();
}

void ETradeMainView::draw(ui::Canvas& canvas, const ui::Rect&) {
    const double w = viewRect_.width;
    const double h = viewRect_.height;
    canvas.setAntialias(false);
    canvas.setStrokeColor(ui::Color::lightGray());
    canvas.strokeLine({kTreeWidth + 1, 0}, {kTreeWidth + 1, h});
    canvas.strokeLine({kTreeWidth + 1, h - kStripHeight}, {w, h - kStripHeight});
    canvas.setAntialias(true);
}

// Returns the push-on buttons to released, black and their standard titles. The refresh button is
// left out, being momentary. The stock titles are written first and then replaced for a credit
// account, so the order of the two parts matters.
void ETradeMainView::resetAllButton() {
    const struct {
        ui::Button* button;
        const char* title;
    } quick[] = {{buyButton, "买入"},  {sellButton, "卖出"},    {cancelButton, "撤单"},
                 {dealButton, "成交"}, {chicangButton, "持仓"}, {transferButton, "转账"}};
    for (const auto& q : quick) {
        q.button->setState(0);
        q.button->setTitle(q.title);
        q.button->setTitleColor(ui::Color::black());
    }
    if (credit_) {
        buyButton->setTitle("担保品买入");
        sellButton->setTitle("担保品卖出");
        RZbuyButton->setTitle("融资买入");
        RZsellButton->setTitle("融券卖出");
        for (ui::Button* button : {RZbuyButton, RZsellButton}) {
            button->setState(0);
            button->setTitleColor(ui::Color::black());
        }
    }
}

void ETradeMainView::press(ui::Button* button, const ui::Color& color) {
    button->setState(1);
    button->setTitleColor(color);
}

void ETradeMainView::buttonClick(std::int32_t tag) {
    resetAllButton();
    const std::int32_t old = currIndex_;
    for (ui::Button* button : {buyButton, sellButton, RZbuyButton, RZsellButton, cancelButton, dealButton,
                               chicangButton, transferButton}) {
        // Done even for a repeated click: the button is a push-on/push-off one, and a second click
        // would otherwise leave it released while its function is still on show.
        if (button->tag() == tag) {
            button->setState(1);
        }
    }
    // The function asked for last is not requested again. currIndex_ starts at -1, which no strip
    // tag equals, so the first click gets through.
    if (old == tag) {
        return;
    }
    currIndex_ = tag;
    for (const StripRequest& r : kStripRequests) {
        if (r.tag != tag) {
            continue;
        }
        if (r.tradeType >= 0) {
            // Set before the request goes out, so that whatever handles the request already finds
            // the new trade type in the hub.
            hub_.setTradeType(r.tradeType);
        }
        if (operProcessDelegate() != nullptr) {
            operProcessDelegate()->getTradeProcess("", -1, r.typeID, r.pareOne, -1, "");
        }
        return;
    }
}

void ETradeMainView::refreshButtonClick() {
    // The request leaves one second after the click, through refreshDelayed().
    refresh_.schedule(kRefreshDelaySeconds, [this] { refreshDelayed(); });
}

void ETradeMainView::refreshDelayed() {
    if (operProcessDelegate() != nullptr) {
        // Routed like any other function, but dealTitleAndButton() ignores kRefresh, so title and
        // pressed button stay with the function on show.
        operProcessDelegate()->getTradeProcess("", -1, kRefresh, -1, -1, "");
    }
}

void ETradeMainView::dealTitleAndButton(std::int32_t typeID, std::int32_t pareOne) {
    if (typeID == kRefresh || locked()) {
        return;
    }
    currIndex_ = typeID;
    // Must precede the cases below: the order-form cases copy the button's title into the panel's
    // title, and the reset has just restored the wording for the account kind. (kOrderForm, 0)
    // thus shows 买入 on a stock account and 担保品买入 on a credit one.
    resetAllButton();
    const auto pressed = [this](ui::Button* button, const ui::Color& color) {
        press(button, color);
        showTitle(button->title());
    };
    const ui::Color red = ui::Color::red();
    const ui::Color green = ui::Color::green();
    const ui::Color blue = ui::Color::blue();
    if (typeID == kOrderForm && pareOne == 0) {
        pressed(buyButton, red);
    } else if (typeID == kOrderForm && pareOne == 1) {
        pressed(sellButton, green);
    } else if (typeID == kOrderForm && pareOne == 2) {
        pressed(RZbuyButton, red);
    } else if (typeID == kOrderForm && pareOne == 3) {
        pressed(RZsellButton, green);
    } else if (typeID == kQuery && pareOne == 6) {
        press(chicangButton, blue);
        showTitle("资金股份");
    } else if (typeID == kQuery && pareOne == 11) {
        press(dealButton, blue);
        showTitle("当日成交");
    } else if (typeID == kBank && pareOne == 14) {
        press(transferButton, blue);
        showTitle("银证转账");
    } else if (typeID == kCancel && (pareOne == 7 || pareOne == 119)) {
        cancelButton->setTitle("撤单");
        press(cancelButton, blue);
        showTitle("撤单");
    } else if (typeID == kPassword) {
        showTitle("修改密码");
    } else {
        for (const FixedTitle& t : kFixedTitles) {
            if (t.typeID == typeID && t.pareOne == pareOne) {
                showTitle(t.title);
                break;
            }
        }
    }
}

void ETradeMainView::changeSizeButtonClick() {
    // The button's title is the only record of the panel's size state here, so these two texts
    // must stay the same wherever they are set. The delegate gets 0 for enlarging and 1 for
    // shrinking back.
    const bool enlarge = changeSizeButton->title() == "放大";
    changeSizeButton->setTitle(enlarge ? "缩小" : "放大");
    if (tradeDelegate_ != nullptr) {
        tradeDelegate_->changeSizeButtonClick(enlarge ? 0 : 1);
    }
}

void ETradeMainView::closeButtonClick() {
    handleResult(tradepage::alert(hub_, ui::Alert::confirmation(kExitQuestion)));
}

void ETradeMainView::handleResult(int result) {
    // Any answer but the default button leaves the session as it is.
    if (result != ui::AlertDefault) {
        return;
    }
    // From the run loop: the logout discards this panel.
    exit_.schedule(0, [this] {
        if (tradeDelegate_ != nullptr) {
            tradeDelegate_->closeButtonClick();
        }
    });
}

void ETradeMainView::minButtonClick() {
    if (tradeDelegate_ != nullptr) {
        tradeDelegate_->minButtonClick();
    }
}

void ETradeMainView::lockButtonClick() {
    if (tradeDelegate_ != nullptr) {
        tradeDelegate_->lockButtonClick();
    }
}

void ETradeMainView::showlockscreen() {
    if (!locked()) {
        return;
    }
    // Tree and body leave the panel before the focus loop, which therefore deals with the strip's
    // own controls and not with them.
    funcList_->removeFromSuperview();
    bodyView_->removeFromSuperview();
    bodyView_->pauseForLock();
    m_lockscreen_->setFrame({0, 0, viewRect_.width, viewRect_.height});
    addSubview(m_lockscreen_.get());
    // The strip behind the overlay is out of the keyboard's reach until the panel unlocks.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Controls that already refuse focus are not recorded, so unlockscreen() restores only
        // what was changed here.
        if (child != m_lockscreen_.get() && child->focusPolicy() != Qt::NoFocus) {
            coveredFocus_.emplace_back(child, child->focusPolicy());
            child->setFocusPolicy(Qt::NoFocus);
        }
    }
    // Set before the calls below, so that a function requested while they run is refused by
    // tradeRouteAllowed() without starting this method over.
    lockShown_ = true;
    m_lockscreen_->onviewWillAppear();
    // The questions of the panel and of the quick-order window close unanswered: Return on a locked
    // panel sends nothing, and each tells that its request was not sent.
    hub_.closeTradeConfirmations();
    if (lockListener_) {
        lockListener_();
    }
}

// Does not clear the hub's lock flag. That has to be done as well, or the next call to
// tradeRouteAllowed() puts the overlay back.
void ETradeMainView::unlockscreen() {
    m_lockscreen_->removeFromSuperview();
    m_lockscreen_->forgetNotSent();
    for (const auto& [child, policy] : coveredFocus_) {
        child->setFocusPolicy(policy);
    }
    coveredFocus_.clear();
    lockShown_ = false;
    // setFrame() goes on sizing tree and body while they are detached, so they come back fitting
    // the panel's current size.
    addSubview(funcList_.get());
    addSubview(bodyView_.get());
}
