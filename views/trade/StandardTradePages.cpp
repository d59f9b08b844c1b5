#include "views/trade/StandardTradePages.h"

#include "views/trade/ETradeBankView.h"
#include "views/trade/ETradePasswordView.h"

TradePages standardTradePages(EGetData& hub, AppClock& clock) {
    TradePages pages;
    pages.bankView = std::make_unique<ETradeBankView>(ui::Rect{}, hub, clock);
    pages.passwordView = std::make_unique<ETradePasswordView>(ui::Rect{}, hub, clock);
    return pages;
}

std::unique_ptr<TradePage> makeQuickOrderForm(EGetData&, AppClock&) {
    return nullptr;
}
