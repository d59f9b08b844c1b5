/*
 * Shows one trade function at a time inside the panel by attaching, sizing and starting the shared
 * trade pages. dealTradeProcess is the way in: it records the function in currFunc_, detaches the
 * earlier pages and sets up the new ones, while a refresh only asks the current page again. Bank
 * functions may first need the bank links, so showBankFunction remembers the request, shows a
 * waiting text, and onBankLinks later leads back through doyzzz to dealTradeProcess. The order
 * form also starts a timer that repeats its quote request until the function changes or the
 * session locks.
 */
#include "views/trade/ETradeBodyView.h"

#include <algorithm>

#include "config/localCache.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Window.h"
#include "quote/EGetData.h"
#include "views/trade/TradeFunctionTable.h"
#include "views/trade/detail/PageHub.h"

namespace {

using namespace tradefunc;

// Compared with hub_.tradeType(), never with the pareOne of a call: there 22 is a separate value
// that picks grid tag 113.
constexpr std::int32_t kCashRepayment = 22;  // the hub's trade type
constexpr std::int32_t kSell = 1;
constexpr double kFormWidth = 400;

// An empty rectangle: a page given it takes no space, whether or not it is still attached.
constexpr ui::Rect kHidden{};

}  // namespace

ETradeBodyView::ETradeBodyView(const ui::Rect& frame, EGetData& hub, AppClock& clock, TradePages pages)
    : EUBase(frame, hub),
      hub_(hub),
      pages_(std::move(pages)),
      viewRect_(frame),
      quoteRepeat_(clock),
      bankLinksDone_(clock) {
    tradepage::openLink(link_, hub);
    bankLinksWait_ = new ui::Label(ui::Rect{}, kBankLinksWaitText);
    bankLinksWait_->setFontSize(14);
    bankLinksWait_->setTextColor(ui::Color::black());
    addSubview(bankLinksWait_);
    bankLinksWait_->hide();
    const double w = frame.width;
    const double h = frame.height;
    if (TradePage* form = wtView()) {
        form->setFrame({0, 0, kFormWidth, h});
        form->setBDelegates(this);
    }
    if (TradePage* grid = userInfo()) {
        grid->setFrame({kFormWidth, 0, w - kFormWidth, h});
        grid->setTag(2);
    }
    if (TradePage* cancel = wtCancel()) {
        cancel->setFrame({kFormWidth, 0, w - kFormWidth, h});
        cancel->setTag(0);
    }
    if (TradePage* bank = bankView()) {
        bank->setBDelegates(this);
    }
    // A panel may be built without some of its pages, so every use of a page here tests for null
    // first.
    for (TradePage* page : {wtView(), userInfo(), wtCancel(), bankView(), passwordView()}) {
        if (page != nullptr) {
            page->setFrame(kHidden);
            addSubview(page);
        }
    }
    setFrame(frame);
}

ETradeBodyView::~ETradeBodyView() = default;

// With no client state yet the panel counts as unlocked.
bool ETradeBodyView::locked() const {
    const auto& state = hub_.clientinfos();
    return state && state->m_blocking();
}

void ETradeBodyView::setFrame(const ui::Rect& frame) {
    EUBase::setFrame(frame);
    viewRect_ = frame;
    dealTradeShow();
}

// Re-places the pages of the current function after a resize. It only sets frames: it attaches
// nothing and sends no request, so it can run at each size change.
void ETradeBodyView::dealTradeShow() {
    const double w = viewRect_.width;
    const double h = viewRect_.height;
    const auto place = [](TradePage* page, const ui::Rect& r) {
        if (page != nullptr) {
            page->setFrame(r);
        }
    };
    switch (currFunc_) {
        case kOrderForm:
            place(wtView(), {0, 0, kFormWidth, h});
            place(userInfo(), {kFormWidth, 0, w - kFormWidth, h});
            break;
        case kQuery:
            place(userInfo(), {0, 0, w, h});
            break;
        case kBank:
            place(bankView(), {0, 0, w, h});
            break;
        case kCancel:
            place(wtCancel(), {0, 0, w, h});
            break;
        case kPassword:
            place(passwordView(), {0, 0, w, h});
            break;
        default:
            break;
    }
    // The waiting text is placed from the bottom edge, so it has to follow a new height. As it is
    // already visible, this call moves it without clearing the pages again.
    if (!bankLinksWait_->isHidden()) {
        showBankLinksWait();
    }
    // The form keeps its place at the left, shown or not; detached it stays unseen.
    place(wtView(), {0, viewRect_.y, kFormWidth, h});
}

void ETradeBodyView::attach(TradePage* page, const ui::Rect& frame) {
    if (page != nullptr) {
        page->setFrame(frame);
        addSubview(page);
    }
}

// Takes every page off the panel and empties the two grids, so rows of the previous function do
// not show up in the next. Detached pages live on and are attached again later with the other
// settings they had, which is why the callers set tag and toolbar anew.
void ETradeBodyView::clearAllView() {
    bankLinksWait_->hide();
    for (TradePage* page : {wtView(), userInfo(), wtCancel(), bankView(), passwordView()}) {
        if (page != nullptr) {
            page->setFrame(kHidden);
            page->removeFromSuperview();
        }
    }
    if (userInfo() != nullptr) {
        userInfo()->cleardsdata();
    }
    if (wtCancel() != nullptr) {
        wtCancel()->cleardsdata();
    }
}

// Empties what the pages show but leaves them attached and currFunc_ unchanged, unlike
// clearAllView.
void ETradeBodyView::cleandata() {
    if (wtView() != nullptr) {
        wtView()->cleanscreen();
    }
    if (userInfo() != nullptr) {
        userInfo()->cleardsdata();
    }
    if (wtCancel() != nullptr) {
        wtCancel()->cleanscreen();
    }
    if (bankView() != nullptr) {
        bankView()->cleardsdata();
    }
}

// Repeats the request of the page on show. Bank and password functions fall to the default and
// send nothing; a refresh of the bank function is handled in dealTradeProcess before it gets here.
void ETradeBodyView::askAgain() {
    if (locked()) {
        return;
    }
    switch (currFunc_) {
        case kCancel:
            if (wtCancel() != nullptr) {
                wtCancel()->onviewDidAppear(0);
            }
            break;
        case kQuery:
            if (userInfo() != nullptr) {
                userInfo()->refreshpage2();
            }
            break;
        case kOrderForm:
            if (userInfo() != nullptr) {
                userInfo()->onviewDidAppear(0);
            }
            break;
        default:
            break;
    }
}

void ETradeBodyView::setAskedByUser(bool asked) {
    for (TradePage* page : {wtView(), userInfo(), wtCancel(), bankView(), passwordView()}) {
        if (page != nullptr) {
            page->setAskedByUser(asked);
        }
    }
}

// The mark is lowered on all pages, since which of them askAgain reaches depends on currFunc_, and
// raised again straight after so that the customer's next action counts as asked for.
void ETradeBodyView::askAgainUnasked() {
    setAskedByUser(false);
    askAgain();
    setAskedByUser(true);
}

void ETradeBodyView::pauseForLock() {
    quoteRepeat_.cancel();
}

void ETradeBodyView::OnWtSuccess() {
    if (userInfo() != nullptr) {
        // The positions after an accepted order: the order's own answer has been told.
        userInfo()->setAskedByUser(false);
        userInfo()->refreshpage();
        userInfo()->setAskedByUser(true);
    }
}

void ETradeBodyView::OnFundsMoved() {
    // Only the fund-account list (query 116) stands beside the money page.
    if (currFunc_ == kBank && userInfo() != nullptr && userInfo()->tag() == 116) {
        userInfo()->refreshpage2();
    }
}

void ETradeBodyView::dealTradeProcess(const std::string& gpcode, std::int32_t, std::int32_t typeID,
                                      std::int32_t pareOne, std::int32_t paraTwo,
                                      const std::string& pareThree) {
    // Stopped before anything else, even when the panel is locked, so a repeat started for the old
    // form cannot fire into the function that follows.
    quoteRepeat_.cancel();
    if (locked()) {
        return;
    }
    // Takes the keyboard focus away from the fields of the page that may be detached below; the
    // new page can then claim it.
    if (ui::Window* window = hostWindow()) {
        window->makeFirstResponder(this);
    }
    // A refresh is not a function of its own: it leaves currFunc_ as it is and returns before the
    // pages are rearranged.
    if (typeID == kRefresh) {
        // Only the page in mode 13, the balance query, is emptied. In the transfer modes a refresh
        // does nothing, so a half-typed transfer stays.
        if (currFunc_ == kBank) {
            if (bankView() != nullptr && bankView()->tag() == 13) {
                bankView()->cleanscreen();
            }
            return;
        }
        if (currFunc_ == kOrderForm && wtView() != nullptr) {
            wtView()->refreshHqData();
        }
        askAgain();
        return;
    }
    currFunc_ = typeID;
    // Hidden for every new function. If this one still has to wait for the links,
    // showBankLinksWait finds the text hidden and therefore clears the old pages before showing
    // it.
    bankLinksWait_->hide();
    const double w = viewRect_.width;
    const double h = viewRect_.height;
    switch (typeID) {
        case kOrderForm:
            showOrderForm(gpcode, pareOne, paraTwo, pareThree);
            break;
        case kQuery:
            clearAllView();
            if (TradePage* grid = userInfo()) {
                // The tag says which query the grid makes, so it must be set before
                // onviewDidAppear.
                grid->setTag(pareOne);
                attach(grid, {0, 0, w, h});
                grid->setToolbarShowFlag(true);
                grid->onviewDidAppear(0);
            }
            break;
        case kBank:
            showBankFunction(pareOne);
            break;
        case kCancel:
            clearAllView();
            if (TradePage* cancel = wtCancel()) {
                attach(cancel, {0, 0, w, h});
                cancel->setToolbarShowFlag(true);
                // The same page serves several lists: 7 gives type 0 and 119 gives type 1, both
                // with the flag off, while 12 turns the flag on and leaves the type alone. Other
                // values keep what the page had from its last showing.
                if (pareOne == 7 || pareOne == 119) {
                    cancel->setM_bdrwtcx(false);
                    cancel->setM_ncdType(pareOne == 7 ? 0 : 1);
                } else if (pareOne == 12) {
                    cancel->setM_bdrwtcx(true);
                }
                cancel->onviewDidAppear(0);
            }
            break;
        case kPassword:
            clearAllView();
            if (TradePage* password = passwordView()) {
                attach(password, {0, 0, w, h});
                password->onviewWillAppear();
            }
            break;
        default:
            break;
    }
}

void ETradeBodyView::showOrderForm(const std::string& gpcode, std::int32_t pareOne, std::int32_t paraTwo,
                                   const std::string& pareThree) {
    const double w = viewRect_.width;
    const double h = viewRect_.height;
    clearAllView();
    TradePage* form = wtView();
    if (form != nullptr) {
        attach(form, {0, 0, kFormWidth, h});
        // Cleared before the tag, code and price go in, so that they land on a fresh form. A
        // negative pareOne keeps the form's present tag, and an empty code or price is not passed
        // on.
        form->cleanscreen();
        if (pareOne >= 0) {
            form->setTag(pareOne);
        }
        if (!gpcode.empty()) {
            form->setGpcodeText(gpcode);
        }
        if (!pareThree.empty()) {
            form->setGppriceText(pareThree);
        }
        form->setM_brefreshflag(false);
        form->onviewWillAppear();
    }
    const std::int32_t tradeType = hub_.tradeType();
    if (tradeType != kCashRepayment) {
        if (TradePage* grid = userInfo()) {
            grid->setFrame({kFormWidth, 0, w - kFormWidth, h});
            grid->setToolbarShowFlag(false);
            // Chooses the list beside the form: 21, 22 and 23 give 112, 113 and 114, anything else
            // gives 6.
            grid->setTag(pareOne == 23 ? 114 : pareOne == 22 ? 113 : pareOne == 21 ? 112 : 6);
            grid->onviewDidAppear(0);
            addSubview(grid);
        }
        quoteRepeat_.schedule(kQuoteRepeatSeconds, [this] { getRefreshTradeData(); });
    } else {
        // Cash repayment has neither a list beside the form nor a quote repeat; it asks for its
        // own data once.
        getXJHKDataFromServer();
    }
    // Only a positions row names its stock and the quantity it holds; the tree's and the strip's
    // parameters are no quantity.
    if (tradeType == kSell && form != nullptr && !gpcode.empty() && paraTwo >= 0) {
        // For a sale with a code and paraTwo 500 the form gets "500"; 0 is passed on as "0", and
        // -1, used for no quantity, is left out.
        form->setMaxbuysellText(std::to_string(paraTwo));
    }
}

// Each run schedules the next, so the repeat lasts until a run finds another function or a locked
// panel and returns early.
void ETradeBodyView::getRefreshTradeData() {
    if (currFunc_ != kOrderForm || locked()) {
        return;
    }
    // The repeat asks nothing while the session is away: the user's own request brings it back, and
    // the page asks again once it is.
    const ETradeComm* comm = hub_.g_TradeComm();
    if (wtView() != nullptr && (comm == nullptr || !comm->sessionAway())) {
        wtView()->refreshHqData();
    }
    // Scheduled even when the session is away and nothing was asked, so quotes resume by
    // themselves once it is back.
    quoteRepeat_.schedule(kQuoteRepeatSeconds, [this] { getRefreshTradeData(); });
}

void ETradeBodyView::getXJHKDataFromServer() {
    if (currFunc_ == kOrderForm && wtView() != nullptr) {
        wtView()->getXJHKData();
    }
}

// Runs up to twice for one choice: first to fetch the links, then again from doyzzz to show the
// page. readYHXXFLag_ means a fetch is under way; breadyhxxflag2_ means it has just ended, well or
// badly, and lets the second run through.
void ETradeBodyView::showBankFunction(std::int32_t pareOne) {
    if (pareOne == 50 && bankView() != nullptr) {
        bankView()->cleanscreen();
    }
    // The title names the bank function from now on: no page of another function stays under it
    // while the links are being fetched (behind an order's answer, say), and the latest bank
    // function asked for is the one shown when they come.
    if (readYHXXFLag_) {
        // No second request is sent: choosing 14 and then 115 during the fetch just replaces
        // bakFunc_, and 115 is shown when the answer comes.
        bakFunc_ = pareOne;
        showBankLinksWait();
        return;
    }
    if (!breadyhxxflag2_ && IsNeedQueryYhInfo()) {
        readYHXXFLag_ = true;
        bakFunc_ = pareOne;
        showBankLinksWait();
        if (!link_) {
            // Without a link the fetch fails at once, but through the timer, so doasyncfail
            // re-enters this method only after the present call has returned.
            bankLinksDone_.schedule(0, [this] { doasyncfail(); });
            return;
        }
        link_->send(
            kBankLinksRequest,
            [](TradeRequestBuilder& builder, std::int16_t window, std::uint64_t session) {
                return builder.sendTradeQueryData(kBankLinksRequest, window, session);
            },
            [this](const TradeAnswer& answer) { onBankLinks(answer); });
        return;
    }
    const double w = viewRect_.width;
    const double h = viewRect_.height;
    // The mode goes in before onviewWillAppear, because the bank page lays out its rows by mode.
    const auto showBank = [&](const ui::Rect& frame, std::int32_t tag) {
        clearAllView();
        if (TradePage* bank = bankView()) {
            attach(bank, frame);
            bank->setTag(tag);
            bank->onviewWillAppear();
        }
    };
    // Menu numbers are not page modes: 14 opens mode 10, 50 opens mode 13, and 115 opens mode 14
    // at form width with list 116 beside it.
    switch (pareOne) {
        case 14:
            showBank({0, 0, w, h}, 10);
            break;
        case 50:
            showBank({0, 0, w, h}, 13);
            break;
        case 115:
            showBank({0, 0, kFormWidth, h}, 14);
            if (TradePage* grid = userInfo()) {
                grid->setFrame({kFormWidth, 0, w - kFormWidth, h});
                grid->setTag(116);
                addSubview(grid);
                grid->setToolbarShowFlag(false);
                grid->onviewDidAppear(0);
            }
            break;
        case 15:
            // 15 is a grid query, not a money page, so it goes back through the dispatcher and
            // currFunc_ becomes kQuery.
            dealTradeProcess("", -1, kQuery, 15, -1, "");
            break;
        default:
            break;
    }
    // The pass is used up here, so the next bank function checks again whether the links are held.
    breadyhxxflag2_ = false;
}

void ETradeBodyView::showBankLinksWait() {
    if (bankLinksWait_->isHidden()) {
        clearAllView();
    }
    // At least 200 wide: a text measuring 150 gets 200, one measuring 230 gets 240.
    const double width = std::max(ui::measureText(kBankLinksWaitText, 14).width + 10, 200.0);
    ui::setWidgetFrame(*bankLinksWait_, {30, viewRect_.height - 40, width, 25});
    bankLinksWait_->show();
}

// More than a test: when the links are not yet held it tries to load them from the local cache
// into the client state, and marks them as held if that works. Only if both fail, or there is no
// client state, must the server be asked.
bool ETradeBodyView::IsNeedQueryYhInfo() {
    const auto& state = hub_.clientinfos();
    if (!state) {
        return true;
    }
    YhxxInfo& banks = state->yhxxs();
    if (banks.bqueryyhflag()) {
        return false;
    }
    if (state->caches() && state->caches()->loadYhxx(banks)) {
        banks.setBqueryyhflag(true);
        return false;
    }
    return true;
}

void ETradeBodyView::onBankLinks(const TradeAnswer& answer) {
    const ParseRecv& reply = answer.reply;
    tradepage::keepSession(hub_, answer);
    // Shown from the run loop, not from inside the reply's delivery.
    const std::string failure = errorInfoText(reply.psErrorNum, reply.psErrorData);
    if (!answer.answered() && !hub_.tradeLoginFlag()) {
        return;  // the session has ended, and the panel goes with it
    }
    if (!answer.answered()) {
        bankLinksDone_.schedule(0, [this, failure] {
            tradepage::notice(hub_, failure);
            doasyncfail();
        });
        return;
    }
    if (hub_.getYHXXInfo(reply)) {
        const auto& state = hub_.clientinfos();
        if (state) {
            if (state->caches()) {
                // Saved so that IsNeedQueryYhInfo can find the links in the cache next time
                // instead of asking the server.
                state->caches()->SaveYhxx(&state->yhxxs());
            }
            state->yhxxs().setBqueryyhflag(true);
        }
        bankLinksDone_.schedule(0, [this] { doasyncsuc(); });
        return;
    }
    // The server refused: told like a local failure, and the page is shown with the links held.
    bankLinksDone_.schedule(0, [this, failure] {
        tradepage::notice(hub_, failure);
        doasyncfail();
    });
}

void ETradeBodyView::doasyncsuc() {
    // Both flags change before doyzzz, which re-enters showBankFunction at once. With
    // readYHXXFLag_ still set it would go on waiting.
    breadyhxxflag2_ = true;
    readYHXXFLag_ = false;
    doyzzz();
}

void ETradeBodyView::doasyncfail() {
    // Set after a failure too: otherwise showBankFunction would find the links missing, ask again,
    // and could loop for as long as the request fails.
    breadyhxxflag2_ = true;
    readYHXXFLag_ = false;
    doyzzz();
}

void ETradeBodyView::doyzzz() {
    // The customer has gone on to another function meanwhile: it stays.
    if (currFunc_ != kBank) {
        return;
    }
    // Goes by bakFunc_, the latest bank function asked for, not the one that started the fetch.
    switch (bakFunc_) {
        case 14:
        case 50:
        case 115:
            dealTradeProcess("", -1, kBank, bakFunc_, -1, "");
            break;
        case 15:
            dealTradeProcess("", -1, kQuery, 15, -1, "");
            break;
        default:
            break;
    }
}
