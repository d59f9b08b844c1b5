#pragma once
// What every page may ask of the main view: another quote page or trade function by function
// number, the keys a page does not take, the window title, moving through the stocks of a market,
// what the status bar says of the quote connection.

#include <cstdint>
#include <optional>
#include <string>

#include "config/StockInfo.h"
#include "platform/ui/Events.h"

class OperProcessDelegate {
public:
    virtual ~OperProcessDelegate() = default;

    // The function number of the quote page shown, -1 before the first.
    virtual std::int32_t getHQCurrFunc() = 0;
    // The current function of the trade panel's body.
    virtual std::int32_t getTradeCurrFunc() = 0;
    // getHQProcess's first parameter for the single-stock page: its minute chart, unless the page on
    // show already shows the stock, whose chart then stays (1 asks for the minute chart, 2 for the
    // K-line chart, others keep the chart).
    static constexpr std::int32_t kMinuteChartUnlessShown = 3;

    // Shows quote page typeID for the stock, or acts on the page shown.
    virtual void getHQProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                              std::int32_t pareOne, std::int32_t paraTwo) = 0;
    // Every key that reaches a page without being taken there.
    virtual void getKeyBoardEvent(const ui::KeyEvent& event) = 0;
    virtual void getTradeProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                                 std::int32_t pareOne, std::int32_t paraTwo,
                                 const std::string& pareThree) = 0;
    // Shows the text in the main window's title.
    virtual void getTheTitleName(const std::string& title) = 0;
    // Marks the quote list's market domain and sort column in the menus.
    virtual void getTheGridType() = 0;
    // The stock after or before the given one in its market; none when the market has no such stock.
    virtual std::optional<StockInfo> getNextStockInfo(const std::string& gpcode, std::int32_t gpSetcode) = 0;
    virtual std::optional<StockInfo> getPreStockInfo(const std::string& gpcode, std::int32_t gpSetcode) = 0;
    virtual void closeKeyBoard() = 0;
    // Reloads the current page at once; opens no connection.
    virtual void startReconnect() = 0;
    // Whether the status bar says that no quote connection is up: a page waiting for the quote server
    // says the same, and otherwise that it waits for the site's answer.
    virtual bool quoteLineDown() = 0;
};
