#include "views/trade/StandardTradePages.h"

#include "views/trade/ETradeUserInfoView.h"
#include "views/trade/ETradeWTCancelView.h"

TradePages standardTradePages(EGetData& hub, AppClock& clock) {
    TradePages pages;
    pages.userInfo = std::make_unique<ETradeUserInfoView>(ui::Rect{}, hub, clock, 2);
    pages.wtCancel = std::make_unique<ETradeWTCancelView>(ui::Rect{}, hub, clock, 0);
    return pages;
}

std::unique_ptr<TradePage> makeQuickOrderForm(EGetData&, AppClock&) {
    return nullptr;
}
