#pragma once
// A page's way to the main view that knows which page it serves. Everything passes through to the
// main view, except the window title: a page announces its title whenever its data changes, shown
// or not (the quote list lays itself out anew in full screen while the stock page is shown), and
// the window must name the page on show. The relay keeps the page's last title and hands it on
// only while the page is shown; the main view shows it again when the page comes back.

#include <functional>
#include <optional>
#include <string>

#include "views/base/OperProcessDelegate.h"

class EUBase;

class PageTitleRelay final : public OperProcessDelegate {
public:
    // `announced` hears every title the page gives.
    PageTitleRelay(OperProcessDelegate& main, std::function<void(const PageTitleRelay&)> announced)
        : main_(main), announced_(std::move(announced)) {}

    // The page served; set once it is made.
    void setPage(const EUBase* page) { page_ = page; }
    const EUBase* page() const { return page_; }
    // The page's last title; none before its first.
    const std::optional<std::string>& title() const { return title_; }

    void getTheTitleName(const std::string& title) override {
        title_ = title;
        announced_(*this);
    }

    std::int32_t getHQCurrFunc() override { return main_.getHQCurrFunc(); }
    std::int32_t getTradeCurrFunc() override { return main_.getTradeCurrFunc(); }
    void getHQProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                      std::int32_t pareOne, std::int32_t paraTwo) override {
        main_.getHQProcess(gpcode, gpSetcode, typeID, pareOne, paraTwo);
    }
    void getKeyBoardEvent(const ui::KeyEvent& event) override { main_.getKeyBoardEvent(event); }
    void getTradeProcess(const std::string& gpcode, std::int32_t gpSetcode, std::int32_t typeID,
                         std::int32_t pareOne, std::int32_t paraTwo, const std::string& pareThree) override {
        main_.getTradeProcess(gpcode, gpSetcode, typeID, pareOne, paraTwo, pareThree);
    }
    void getTheGridType() override { main_.getTheGridType(); }
    std::optional<StockInfo> getNextStockInfo(const std::string& gpcode, std::int32_t gpSetcode) override {
        return main_.getNextStockInfo(gpcode, gpSetcode);
    }
    std::optional<StockInfo> getPreStockInfo(const std::string& gpcode, std::int32_t gpSetcode) override {
        return main_.getPreStockInfo(gpcode, gpSetcode);
    }
    void closeKeyBoard() override { main_.closeKeyBoard(); }
    void startReconnect() override { main_.startReconnect(); }
    bool quoteLineDown() override { return main_.quoteLineDown(); }

private:
    OperProcessDelegate& main_;
    std::function<void(const PageTitleRelay&)> announced_;
    const EUBase* page_ = nullptr;
    std::optional<std::string> title_;
};
