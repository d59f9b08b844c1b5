#pragma once
// The trading pages the application hosts: the body's five pages of the trade panel and the order
// form of the quick-order window. A page not built yet stays empty, and the body shows nothing for it.

#include <memory>

#include "views/trade/ETradeBodyView.h"

class AppClock;
class EGetData;

// The pages of the trade panel's body. The hub and the clock must outlive them.
TradePages standardTradePages(EGetData& hub, AppClock& clock);

// The order form of the quick-order window, in its compact layout.
std::unique_ptr<TradePage> makeQuickOrderForm(EGetData& hub, AppClock& clock);
