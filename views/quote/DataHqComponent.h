#pragma once
// The quote panel of the single-stock page: code and name, five ask and five bid levels, and twelve
// drawn figures of a stock; for an index fourteen figures in a table and the counts of rising and
// falling stocks. A click on a level opens the quick-trade menu, which hands the level's price to the
// trading views.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "views/base/AppClock.h"
#include "views/base/CustonTableView.h"
#include "views/base/EUBase.h"

class DataHqComponent : public EUBase,
                        public ui::TableDataSource,
                        public ui::TableDelegate,
                        public getTableClickDelegate {
public:
    DataHqComponent(const ui::Rect& frame, EGetData& hub, AppClock& clock);

    void setTitleArray(std::vector<std::string> titles) { titleArray_ = std::move(titles); }
    const std::vector<std::string>& titleArray() const { return titleArray_; }
    void setZsTitleArray(std::vector<std::string> titles) { zsTitleArray_ = std::move(titles); }
    const std::vector<std::string>& zsTitleArray() const { return zsTitleArray_; }
    // The status bar's eight index quotes, in their request order: the hub's codeinfo_data, as the
    // status bar's last good reply left it, unless another source is set.
    void setIndexQuotes(std::function<const std::vector<SinHqInfo>*()> source) {
        indexQuotes_ = std::move(source);
    }

    void showBase(const SinHqInfo& info);
    void showTable();
    bool showFlag() const { return showFlag_; }
    void setShowFlag(bool shown) { showFlag_ = shown; }
    // False for figures kept after the quote connection went down: they are drawn in grey until the
    // next snapshot.
    bool isCurrent() const { return current_; }
    void setCurrent(bool current);
    const SinHqInfo& currInfo() const { return currInfo_; }
    std::int32_t selectIndex() const { return selectIndex_; }

    void setFrame(const ui::Rect& frame) override;
    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;
    void mouseDown(const ui::MouseEvent& event) override;

    // The tables.
    CustonTableView& myTableView() { return *myTableView_; }
    CustonTableView& myTableViewforZS() { return *myTableViewforZS_; }
    bool showsIndexTable() const { return !myTableViewforZS_->isHidden(); }
    int numberOfRows(ui::TableView& table) override;
    std::string objectValue(ui::TableView& table, const std::string& column, int row) override;
    void willDisplayCell(ui::TableView& table, ui::CellAttributes& cell, const std::string& column,
                         int row) override;
    bool shouldSelectRow(ui::TableView&, int) override { return false; }

    // Clicks and the quick-trade menu.
    void singleClick(int row);
    void getClick(const ui::MouseEvent& event) override;
    void rightMenu(int tag);
    const std::shared_ptr<ui::Menu>& hqMenu() const { return hqMenu_; }
    // Whether a right click offers the quick-trade menu: not to a credit account.
    bool offersQuickTrade() const;

    // The level price of a row of the bid and ask table as its text; empty when missing or not above 0.01.
    std::string levelPriceText(int row) const;
    // Texts of the share capital and the tradable capital (both in 万).
    static std::string capitalText(float zgb);
    static std::string activeCapitalText(float active);
    static std::string turnoverText(double value);

    static constexpr const char* kNotLoggedIn = "交易系统尚未登录!不能使用此功能";

private:
    // Level r: rows 0-4 ask 5 to ask 1, rows 5-9 bid 1 to bid 5; false when missing.
    bool level(int row, float& price, std::string& volume) const;
    std::string indexValue(int row, ui::Color& color) const;
    void drawFigures(ui::Canvas& canvas, double W);

    CustonTableView* myTableView_ = nullptr;
    CustonTableView* myTableViewforZS_ = nullptr;
    std::vector<std::string> titleArray_;
    std::vector<std::string> zsTitleArray_;
    std::function<const std::vector<SinHqInfo>*()> indexQuotes_;
    bool showFlag_ = false;
    bool current_ = true;
    SinHqInfo currInfo_;
    std::int32_t selectIndex_ = -1;
    std::shared_ptr<ui::Menu> hqMenu_;
};
