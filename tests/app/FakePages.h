#pragma once
// Pages for the main view that write every call it makes of them into one shared log, as
// "<page> <operation> <arguments>", so that tests see which page was asked for what and in which
// order. The trade panel counts the trade replies that reach it in a counter that outlives it.

#include <memory>
#include <string>
#include <vector>

#include "app/MainViewPages.h"

struct PageLog {
    std::vector<std::string> calls;

    void add(std::string call) { calls.push_back(std::move(call)); }
    // The calls since the last take, which forgets them.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// What the fake trade panel reports besides its calls.
struct FakePanelState {
    std::int32_t currFunc = -1;
    std::int32_t orderKind = -1;
    // Trade replies that reached a panel, and how many panels were built.
    std::shared_ptr<int> tradeReplies = std::make_shared<int>(0);
    int built = 0;
};

// Every page kind; the quote list holds `gridRows` as its rows.
MainViewPages fakePages(PageLog& log, FakePanelState& panel, std::vector<StockInfo> gridRows = {});
