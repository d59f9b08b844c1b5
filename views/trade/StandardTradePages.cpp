/*
 * Builds the concrete trade pages over one shared hub and clock and hands their ownership to the
 * caller.
 */
#include "views/trade/StandardTradePages.h"

#include "views/trade/ETradeBankView.h"
#include "views/trade/ETradePasswordView.h"
#include "views/trade/ETradeUserInfoView.h"
#include "views/trade/ETradeWTCancelView.h"
#include "views/trade/ETradeWTView.h"

TradePages standardTradePages(EGetData& hub, AppClock& clock) {
    TradePages pages;
    // The same form class also serves the quick-order window; the last argument tells the two
    // apart, so a change to the class reaches both.
    pages.wtView = std::make_unique<ETradeWTView>(ui::Rect{0, 0, 400, 0}, hub, clock, ETradeWTView::kPanel);
    pages.userInfo = std::make_unique<ETradeUserInfoView>(ui::Rect{}, hub, clock, 2);
    pages.wtCancel = std::make_unique<ETradeWTCancelView>(ui::Rect{}, hub, clock, 0);
    pages.bankView = std::make_unique<ETradeBankView>(ui::Rect{}, hub, clock);
    pages.passwordView = std::make_unique<ETradePasswordView>(ui::Rect{}, hub, clock);
    return pages;
}

std::unique_ptr<TradePage> makeQuickOrderForm(EGetData& hub, AppClock& clock) {
    return std::make_unique<ETradeWTView>(ui::Rect{0, 0, 258, 215}, hub, clock, ETradeWTView::kQuickOrder);
}
