#pragma once
// A main view that records what its pages ask of it: the quote pages they open and reconnects.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "views/base/OperProcessDelegate.h"

class PageRequestRecorder : public OperProcessDelegate {
public:
    // "getHQProcess <code> <market> <function> <first> <second>", "startReconnect".
    std::vector<std::string> heard;

    std::int32_t getHQCurrFunc() override { return -1; }
    std::int32_t getTradeCurrFunc() override { return 0; }
    void getHQProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                      std::int32_t pareOne, std::int32_t paraTwo) override {
        heard.push_back("getHQProcess " + gpcode + " " + std::to_string(gpSetcode) + " " +
                        std::to_string(typeID) + " " + std::to_string(pareOne) + " " +
                        std::to_string(paraTwo));
    }
    void getKeyBoardEvent(const ui::KeyEvent&) override {}
    void getTradeProcess(const std::string&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         const std::string&) override {}
    void getTheTitleName(const std::string&) override {}
    void getTheGridType() override {}
    std::optional<StockInfo> getNextStockInfo(const std::string&, std::int32_t) override { return {}; }
    std::optional<StockInfo> getPreStockInfo(const std::string&, std::int32_t) override { return {}; }
    void closeKeyBoard() override {}
    void startReconnect() override { heard.push_back("startReconnect"); }
};
