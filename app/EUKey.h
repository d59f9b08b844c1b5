#pragma once
// The keyboard wizard: the small list over the current page with which the user reaches a stock, a
// market list or a function by typing. The main view writes the typed text and asks for the search;
// the wizard lists the hub's matches (commands first, then stocks), moves its selection with the
// arrow keys and opens the chosen match by function number on Return or a double click.

#include <cstdint>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "quote/QuoteRecords.h"
#include "views/base/EUBase.h"

class EUKey : public EUBase, public ui::TableDataSource, public ui::TableDelegate {
public:
    static constexpr double kRowHeight = 18;
    // A row with the table's spacing; the list shows ten of them.
    static constexpr double kRowPitch = 20;
    static constexpr std::int32_t kFirstTradeFunction = 6100;

    EUKey(const ui::Rect& frame, EGetData& hub);
    ~EUKey() override;

    // Runs the search for the text now in the text field.
    void searchTheStock();
    void dealKeyBoardEvent(const ui::KeyEvent& event) override;
    void singleClick();
    void doubleClick();

    ui::TextField& myTextField() const { return *myTextField_; }
    ui::TableView& myTableView() const { return *myTableView_; }
    std::vector<ProcessInfo>& m_keyData() { return m_keyData_; }
    std::int32_t selectIndex() const { return selectIndex_; }
    // Selects a match (-1 none), shows it and redraws.
    void setSelectIndex(std::int32_t index);
    // Clears the matches and the list.
    void clearMatches();

    // TableDataSource and TableDelegate.
    int numberOfRows(ui::TableView& table) override;
    std::string objectValue(ui::TableView& table, const std::string& column, int row) override;
    void willDisplayCell(ui::TableView&, ui::CellAttributes& cell, const std::string& column,
                         int row) override;
    // The list never selects a row itself: the wizard keeps the selection.
    bool shouldSelectRow(ui::TableView&, int) override { return false; }

    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;

private:
    void open(const ProcessInfo& match);

    ui::TextField* myTextField_;
    ui::ScrollView* scrollView_;
    ui::TableView* myTableView_;
    std::vector<ProcessInfo> m_keyData_;
    std::int32_t selectIndex_ = -1;
};
