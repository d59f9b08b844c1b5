#pragma once
// The system-status sheet's content: which program this is and which quote and trade servers it is
// connected to, with their addresses, in a two-column table that is read afresh from the
// connections' state each time it draws. Its button, Return, keypad Enter and Esc close the sheet.

#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "views/base/EUBase.h"

class EGetData;
class showBodyDelegate;

class EUSysStat : public EUBase, public ui::TableDataSource, public ui::TableDelegate {
public:
    static constexpr int kRows = 5;
    static constexpr const char* kHqNotConnected = "未连接行情主站";
    static constexpr const char* kJyNotConnected = "未连接交易主站";

    // The hub must outlive the view.
    EUSysStat(const ui::Rect& frame, EGetData& hub);

    // The table's rows: "name" and "value" of row 0 to 4; any other cell is empty.
    int numberOfRows(ui::TableView& table) override;
    std::string objectValue(ui::TableView& table, const std::string& column, int row) override;
    void willDisplayCell(ui::TableView& table, ui::CellAttributes& cell, const std::string& column,
                         int row) override;

    void cancelButtonClick();
    void keyUp(const ui::KeyEvent& event) override;
    // The view draws nothing itself: the window shows around the table and the button.
    void draw(ui::Canvas&, const ui::Rect&) override {}

    // The application delegate; not owned.
    showBodyDelegate* showDelegate = nullptr;
    ui::TableView* myTableView = nullptr;

private:
    ui::ScrollView* scrollView_ = nullptr;
    ui::Button* cancelButton_ = nullptr;
};
