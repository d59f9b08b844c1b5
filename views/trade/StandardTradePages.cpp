#include "views/trade/StandardTradePages.h"

TradePages standardTradePages(EGetData&, AppClock&) {
    TradePages pages;
    return pages;
}

std::unique_ptr<TradePage> makeQuickOrderForm(EGetData&, AppClock&) {
    return nullptr;
}
