/*
 * Turns typed text into a list of matches and opens one of them through the main view.
 * searchTheStock fills m_keyData_ from the hub, the table reads its rows back from that vector
 * through the data source methods, and keys or clicks move selectIndex_ or hand a match to open.
 * The wizard keeps the selection itself, so a change of the matches must be followed by a reload
 * of the table and a call of setSelectIndex.
 */
#include "app/EUKey.h"

#include "platform/ui/Window.h"
#include "quote/EGetData.h"
#include "views/base/OperProcessDelegate.h"

namespace {

constexpr double kTextHeight = 20;
constexpr double kCodeWidth = 70;
constexpr double kNameWidth = 100;
const char* const kCodeColumn = "code";
const char* const kNameColumn = "name";

}  // namespace

EUKey::EUKey(const ui::Rect& frame, EGetData& hub) : EUBase(frame, hub) {
    const double w = frame.width;
    const double h = frame.height;
    // y counts up from the bottom edge, so the field takes the top 20 points and the list the
    // rest: a frame 220 high leaves 200, ten rows of 20.
    myTextField_ = new ui::TextField({0, h - kTextHeight, w, kTextHeight});
    myTextField_->setEditable(false);
    // The main view writes the text; keys stay with the wizard.
    myTextField_->setFocusPolicy(Qt::NoFocus);
    addSubview(myTextField_);

    scrollView_ = new ui::ScrollView({0, 0, w, h - kTextHeight});
    scrollView_->setHasVerticalScroller(false);
    scrollView_->setHasHorizontalScroller(false);
    scrollView_->setDrawsBackground(false);
    myTableView_ = new ui::TableView({0, 0, w, h - kTextHeight});
    myTableView_->setHeaderVisible(false);
    myTableView_->setBackgroundColor(ui::Color::clear());
    myTableView_->setGridColor(ui::Color::lightGray());
    myTableView_->setRowHeight(kRowHeight);
    // The spacing makes up the difference between row height and pitch: 18 + 2 = 20.
    myTableView_->setIntercellSpacing({0, kRowPitch - kRowHeight});
    myTableView_->setSelectionHighlightColor(ui::Color::blue());
    myTableView_->setFocusPolicy(Qt::NoFocus);
    myTableView_->addColumn(kCodeColumn, "", kCodeWidth);
    myTableView_->addColumn(kNameColumn, "", kNameWidth);
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    myTableView_->setAction([this](ui::TableView&) { singleClick(); });
    myTableView_->setDoubleAction([this](ui::TableView&) { doubleClick(); });
    scrollView_->setDocumentView(myTableView_);
    addSubview(scrollView_);
}

EUKey::~EUKey() {
    // The table asks its data source while it goes.
    myTableView_->setDataSource(nullptr);
    myTableView_->setDelegate(nullptr);
}

void EUKey::searchTheStock() {
    const std::string typed = myTextField_->stringValue();
    // An empty text leaves the former matches listed; emptying the list is up to clearMatches.
    if (typed.empty()) {
        return;
    }
    m_keyData_ = eGetData()->searchCodes(typed);
    myTableView_->reloadData();
    // The first match is selected at once, so that Return opens it without an arrow key.
    setSelectIndex(m_keyData_.empty() ? -1 : 0);
}

void EUKey::clearMatches() {
    // The vector is emptied before the reload, because the table takes its row count from it.
    m_keyData_.clear();
    myTableView_->reloadData();
    setSelectIndex(-1);
}

void EUKey::setSelectIndex(std::int32_t index) {
    // An index outside the matches is stored as given and just removes the highlight; Return
    // checks the range again before it opens a match.
    selectIndex_ = index;
    if (index >= 0 && index < static_cast<std::int32_t>(m_keyData_.size())) {
        myTableView_->selectRow(index);
        // Past the tenth match the list scrolls, so that the selection stays in sight.
        myTableView_->scrollRowToVisible(index);
    } else {
        myTableView_->deselectAll();
    }
    setNeedsDisplay();
}

void EUKey::dealKeyBoardEvent(const ui::KeyEvent& event) {
    const auto count = static_cast<std::int32_t>(m_keyData_.size());
    switch (event.keyCode) {
        case ui::key::Return:
        case ui::key::KeypadEnter:
            // Return with nothing found closes the wizard.
            if (count == 0) {
                if (operProcessDelegate()) {
                    operProcessDelegate()->closeKeyBoard();
                }
            } else if (selectIndex_ >= 0 && selectIndex_ < count) {
                open(m_keyData_[static_cast<std::size_t>(selectIndex_)]);
            }
            break;
        case ui::key::DownArrow:
            if (count > 0) {
                // The selection wraps round: with three matches, Down goes from 2 to 0, and from
                // -1, no selection, to 0 as well.
                setSelectIndex(selectIndex_ + 1 >= count ? 0 : selectIndex_ + 1);
            }
            break;
        case ui::key::UpArrow:
            if (count > 0) {
                // Up from 0 or from -1 goes to the last match, 2 of three.
                setSelectIndex(selectIndex_ <= 0 ? count - 1 : selectIndex_ - 1);
            }
            break;
        default:
            break;
    }
}

void EUKey::singleClick() {
    const int row = myTableView_->clickedRow();
    if (row < 0 || row >= static_cast<int>(m_keyData_.size())) {
        return;
    }
    // shouldSelectRow refuses the table's own selection, so the clicked row has to be selected
    // here.
    setSelectIndex(row);
    if (ui::Window* window = hostWindow()) {
        // After the click the keyboard goes back to the wizard, so that arrows and Return reach
        // dealKeyBoardEvent.
        window->makeFirstResponder(this);
    }
}

void EUKey::doubleClick() {
    const int row = myTableView_->clickedRow();
    if (row < 0 || row >= static_cast<int>(m_keyData_.size())) {
        return;
    }
    // The clicked row counts here, whatever selectIndex_ says.
    open(m_keyData_[static_cast<std::size_t>(row)]);
}

// The main view switches and hides the wizard; the match is copied first, since hiding clears the
// list.
void EUKey::open(const ProcessInfo& chosen) {
    const ProcessInfo match = chosen;
    OperProcessDelegate* main = operProcessDelegate();
    if (!main) {
        return;
    }
    // Function numbers from 6100 up go to the trade side, lower ones such as 6001 to the quote
    // side; the trade call takes one more argument, left empty here.
    if (match.typeID >= kFirstTradeFunction) {
        main->getTradeProcess(match.gpcode, match.setcode, match.typeID, match.paraOne, match.paraTwo, "");
    } else {
        main->getHQProcess(match.gpcode, match.setcode, match.typeID, match.paraOne, match.paraTwo);
    }
}

int EUKey::numberOfRows(ui::TableView&) {
    return static_cast<int>(m_keyData_.size());
}

std::string EUKey::objectValue(ui::TableView&, const std::string& column, int row) {
    // A row outside the current matches gives an empty cell instead of reading past the vector.
    if (row < 0 || row >= static_cast<int>(m_keyData_.size())) {
        return {};
    }
    const ProcessInfo& match = m_keyData_[static_cast<std::size_t>(row)];
    if (column == kCodeColumn) {
        return match.showcode;
    }
    if (column == kNameColumn) {
        return match.gpname;
    }
    return {};
}

void EUKey::willDisplayCell(ui::TableView&, ui::CellAttributes& cell, const std::string& column, int) {
    cell.textColor = ui::Color::red();
    // Codes line up on the left edge of the list and names on the right one.
    cell.alignment = column == kCodeColumn ? ui::Alignment::Left : ui::Alignment::Right;
}

void EUKey::draw(ui::Canvas& canvas, const ui::Rect& dirty) {
    canvas.setFillColor(ui::Color::white());
    canvas.fillRect(dirty);
}
