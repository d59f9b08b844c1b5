#pragma once
// The tick list of the single-stock page: the latest trades, one row each with time, price, volume and
// buy/sell side. It decides how many ticks the page asks for (the rows that fit) and shows whatever
// ticks the page hands it.

#include <vector>

#include "platform/ui/TableView.h"
#include "views/base/EUBase.h"

class DataTickComponent : public EUBase, public ui::TableDataSource, public ui::TableDelegate {
public:
    DataTickComponent(const ui::Rect& frame, EGetData& hub);

    void setFrame(const ui::Rect& frame) override;
    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;
    void showTable(std::vector<TickInfo> ticks);

    // The tick count that fits a list `height` high: rows of 20 under a 22-point allowance, one fewer
    // when less than half a row is left; at least 1.
    static std::int32_t tickCountFor(double height);

    // Cell texts and looks. The list shows whole rows only: the newest of the ticks held, no more
    // than it asks for and than fit.
    int numberOfRows(ui::TableView& table) override;
    std::string objectValue(ui::TableView& table, const std::string& column, int row) override;
    void willDisplayCell(ui::TableView& table, ui::CellAttributes& cell, const std::string& column,
                         int row) override;
    bool shouldSelectRow(ui::TableView&, int) override { return false; }
    // An index tick's volume is its turnover in hundreds.
    static std::string indexVolumeText(std::int32_t nowVol);

    ui::TableView& myTableView() { return *myTableView_; }
    std::int32_t showNum() const { return showNum_; }
    bool showFlag() const { return showFlag_; }
    void setShowFlag(bool shown) { showFlag_ = shown; }
    // False for ticks kept after the quote connection went down: they are drawn in grey until the
    // next ticks come.
    bool isCurrent() const { return current_; }
    void setCurrent(bool current);
    bool zsFlag() const { return zsFlag_; }
    void setZsFlag(bool index) { zsFlag_ = index; }
    std::int32_t dataPre() const { return dataPre_; }
    void setDataPre(std::int32_t decimals) { dataPre_ = decimals; }
    float closep() const { return closep_; }
    void setClosep(float closeP) { closep_ = closeP; }
    const std::vector<TickInfo>& m_tickData() const { return m_tickData_; }

private:
    static constexpr double kTickRowHeight = 20;

    std::size_t shownTicks() const;
    const TickInfo* tickAt(int row) const;

    ui::TableView* myTableView_ = nullptr;
    std::vector<TickInfo> m_tickData_;
    bool zsFlag_ = false;
    bool showFlag_ = false;
    bool current_ = true;
    std::int32_t dataPre_ = 2;
    float closep_ = 0;
    std::int32_t showNum_ = 0;
};
