/*
 * Shows a two-column table beside a close button and answers the table's questions about its five
 * rows straight from the hub. The constructor registers the view as data source and delegate
 * before the first load. Nothing is cached after that: each value cell asked for looks at the
 * connection flags again. A side that is down yields a notice in its name row and an empty address
 * row. The button and the closing keys take the same path to the application delegate.
 */
#include "app/EUSysStat.h"

#include "app/AppTitle.h"
#include "quote/EGetData.h"
#include "views/base/showBodyDelegate.h"

namespace {

// Indexed by row, in the order of the cases in objectValue. Raising kRows needs a title here too:
// a missing one would be a null pointer, from which objectValue would build a string.
constexpr const char* kTitles[EUSysStat::kRows] = {"程序名", "行情主站", "行情地址", "交易主站", "交易地址"};

// A site without an ip still shows its port: port 7709 gives "(7709)".
std::string addressText(const TradeSite& site) {
    return site.ip().value_or("") + "(" + std::to_string(site.nport()) + ")";
}

}  // namespace

EUSysStat::EUSysStat(const ui::Rect& frame, EGetData& hub) : EUBase(frame, hub) {
    const double w = frame.width;
    const double h = frame.height;
    cancelButton_ = new ui::Button({w - 70, 0, 60, 30}, "关 闭");
    cancelButton_->setBordered(true);
    cancelButton_->setAction([this](ui::Button&) { cancelButtonClick(); });
    addSubview(cancelButton_);

    scrollView_ = new ui::ScrollView({1, 30, w, h - 30});
    scrollView_->setHasVerticalScroller(false);
    scrollView_->setHasHorizontalScroller(false);
    scrollView_->setDrawsBackground(false);
    myTableView = new ui::TableView({1, 30, w, h - 30});
    myTableView->setHeaderVisible(false);
    myTableView->setBackgroundColor(ui::Color::clear());
    myTableView->setGridColor(ui::Color::lightGray());
    myTableView->setRowHeight(20);
    myTableView->addColumn("name", "", 70);
    myTableView->addColumn("value", "", 220);
    // A table that took the focus on a click would receive Return and Esc in place of the view.
    myTableView->setFocusPolicy(Qt::NoFocus);
    myTableView->setDataSource(this);
    myTableView->setDelegate(this);
    scrollView_->setDocumentView(myTableView);
    addSubview(scrollView_);
    myTableView->reloadData();
    // The keys that close the sheet come to the view itself.
    setAcceptsFirstResponder(true);
}

int EUSysStat::numberOfRows(ui::TableView&) {
    return kRows;
}

std::string EUSysStat::objectValue(ui::TableView&, const std::string& column, int row) {
    if (row < 0 || row >= kRows) {
        return {};
    }
    if (column == "name") {
        return kTitles[row];
    }
    if (column != "value") {
        return {};
    }
    EGetData& hub = *eGetData();
    // Each connection object is tested before its flag is read; an absent one counts as not
    // connected.
    const bool hqUp = hub.g_pEComm() != nullptr && hub.g_pEComm()->connFlag;
    const bool jyUp = hub.g_TradeComm() != nullptr && hub.g_TradeComm()->m_bconokflag;
    // A server list without servers shows an empty name and address even while connected.
    switch (row) {
        case 0:
            return kAppTitle;
        case 1:
            return hqUp ? hub.hqLoginSiteInfo(true).value_or(TradeSite()).sname().value_or("")
                        : kHqNotConnected;
        case 2: {
            // A dropped connection and a missing login site both end as nullopt, and so as an
            // empty cell.
            const auto site = hqUp ? hub.hqLoginSiteInfo(true) : std::nullopt;
            return site ? addressText(*site) : std::string();
        }
        case 3:
            return jyUp ? hub.jyLoginSiteInfo(true).value_or(TradeSite()).sname().value_or("")
                        : kJyNotConnected;
        // Row 4: the range check at the top leaves no other value.
        default: {
            const auto site = jyUp ? hub.jyLoginSiteInfo(true) : std::nullopt;
            return site ? addressText(*site) : std::string();
        }
    }
}

void EUSysStat::willDisplayCell(ui::TableView&, ui::CellAttributes& cell, const std::string& column, int) {
    cell.alignment = column == "value" ? ui::Alignment::Right : ui::Alignment::Left;
}

void EUSysStat::cancelButtonClick() {
    if (showDelegate != nullptr) {
        showDelegate->closeSysStat();
    }
}

void EUSysStat::keyUp(const ui::KeyEvent& event) {
    switch (event.keyCode) {
        case ui::key::Return:
        case ui::key::KeypadEnter:
        case ui::key::Escape:
            cancelButtonClick();
            break;
        default:
            break;
    }
}
