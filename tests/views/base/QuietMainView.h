/*
 * Implements the page's main-view protocol with empty bodies and fixed answers, so that a host can
 * be created at once and a test replaces single calls.
 */
#pragma once
// A main view that answers every page request by doing nothing; test hosts override what they record.

#include <cstdint>
#include <optional>
#include <string>

#include "views/base/OperProcessDelegate.h"

class QuietMainView : public OperProcessDelegate {
public:
    std::int32_t getHQCurrFunc() override { return -1; }
    std::int32_t getTradeCurrFunc() override { return 0; }
    void getHQProcess(const std::string&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void getKeyBoardEvent(const ui::KeyEvent&) override {}
    void getTradeProcess(const std::string&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         const std::string&) override {}
    void getTheTitleName(const std::string&) override {}
    void getTheGridType() override {}
    // An empty result tells the page that there is no next stock; getPreStockInfo answers
    // likewise.
    std::optional<StockInfo> getNextStockInfo(const std::string&, std::int32_t) override { return {}; }
    std::optional<StockInfo> getPreStockInfo(const std::string&, std::int32_t) override { return {}; }
    void closeKeyBoard() override {}
    void startReconnect() override {}
    // The quote line counts as up unless a host overrides this.
    bool quoteLineDown() override { return false; }
};
