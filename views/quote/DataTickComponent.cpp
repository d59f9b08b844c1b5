/*
 * Lists the latest ticks in a table without scroll bars, so the rows are limited to what fits.
 * showTable replaces the whole list and reloads; numberOfRows, objectValue and willDisplayCell
 * then answer the table through shownTicks and tickAt, which keeps them agreed on the tick a row
 * stands for. tickCountFor turns the view's height into the row limit held in showNum_.
 */
#include "views/quote/DataTickComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "views/base/iTableColumnHeaderCell.h"
#include "views/quote/MinuteScale.h"
#include "views/quote/QuoteFigures.h"

using namespace quote_figures;

DataTickComponent::DataTickComponent(const ui::Rect& frame, EGetData& hub) : EUBase(frame, hub) {
    myTableView_ = new ui::TableView({1, 1, std::max(0.0, frame.width - 2), std::max(0.0, frame.height - 2)});
    myTableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    myTableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    myTableView_->setBackgroundColor(ui::Color::black());
    myTableView_->setHeaderVisible(false);
    myTableView_->setGridColor(ui::Color::lightGray());
    myTableView_->setRowHeight(kTickRowHeight);
    // Times, prices and volumes redrawn on every refresh: straight drawing with kept text pictures.
    myTableView_->setDrawsCellsDirectly(true);
    myTableView_->setFocusPolicy(Qt::NoFocus);
    for (const auto& [id, width] :
         {std::pair<const char*, double>{"time", 45}, {"price", 80}, {"vol", 60}, {"flag", 30}}) {
        myTableView_->addColumn(id, "", width);
        myTableView_->setHeaderCell(id, std::make_shared<iTableColumnHeaderCell>());
    }
    showNum_ = tickCountFor(frame.height);
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    // A click selects nothing here; it only hands the focus to the page.
    myTableView_->setAction([this](ui::TableView&) {
        if (View* page = superview()) {
            page->setFocus();
        }
    });
    addSubview(myTableView_);
}

// Takes off 22 units, counts rows of 20 and gives one row less when the remainder is under 10:
// height 222 leaves 200 and gives 9, height 232 leaves 210 and gives 10. The result is at least 1,
// also for NaN, which the negated comparison catches.
std::int32_t DataTickComponent::tickCountFor(double height) {
    if (!(height > 22)) {
        return 1;
    }
    // The cap keeps the cast within 32 bits for a huge height.
    const auto l = static_cast<std::int32_t>(std::min(height - 22, 1e6));
    const std::int32_t m = l / 20;
    return std::max(1, l < 20 * m + 10 ? m - 1 : m);
}

void DataTickComponent::setFrame(const ui::Rect& frame) {
    EUBase::setFrame(frame);
    ui::setWidgetFrame(*myTableView_,
                       {1, 1, std::max(0.0, frame.width - 2), std::max(0.0, frame.height - 2)});
    // Set before the reload, because numberOfRows depends on it through shownTicks.
    showNum_ = tickCountFor(frame.height);
    // Ticks asked for at the former size stay until the next reply: fewer rows may fit now.
    myTableView_->reloadData();
    setNeedsDisplay();
}

void DataTickComponent::draw(ui::Canvas& canvas, const ui::Rect& dirty) {
    EUBase::draw(canvas, dirty);
    canvas.setAntialias(false);
    canvas.setStrokeColor(red());
    canvas.setLineWidth(0.6);
    canvas.strokeLine({0, 0}, {std::max(0.0, width() - 1.0), 0});
    canvas.setAntialias(true);
}

// Grey is applied cell by cell, so a change of state needs a reload; an unchanged state skips it.
void DataTickComponent::setCurrent(bool current) {
    if (current_ != current) {
        current_ = current;
        myTableView_->reloadData();
    }
}

void DataTickComponent::showTable(std::vector<TickInfo> ticks) {
    m_tickData_ = std::move(ticks);
    showFlag_ = true;
    current_ = true;
    myTableView_->reloadData();
}

std::size_t DataTickComponent::shownTicks() const {
    // The rows' area: the table less its border.
    const double rowsHeight = myTableView_->contentsRect().height();
    const auto whole = static_cast<std::size_t>(std::max(0.0, std::floor(rowsHeight / kTickRowHeight)));
    // The smallest limit wins: the ticks held, the count for the frame's height, or the whole rows
    // that fit. The result cannot exceed the list's size, which the subtraction in tickAt relies
    // on.
    return std::min({m_tickData_.size(), static_cast<std::size_t>(std::max(showNum_, 0)), whole});
}

// With 50 ticks and 9 shown, row 0 is tick 41 and row 8 is tick 49. The pointer aims into
// m_tickData_, so it must not be kept past the next showTable.
const TickInfo* DataTickComponent::tickAt(int row) const {
    const std::size_t shown = shownTicks();
    if (!showFlag_ || row < 0 || static_cast<std::size_t>(row) >= shown) {
        return nullptr;
    }
    // The newest ticks, the last of the list, at the bottom.
    return &m_tickData_[m_tickData_.size() - shown + static_cast<std::size_t>(row)];
}

int DataTickComponent::numberOfRows(ui::TableView&) {
    return showFlag_ ? static_cast<int>(shownTicks()) : 0;
}

std::string DataTickComponent::indexVolumeText(std::int32_t nowVol) {
    // 64 bits: a turnover in hundreds passes 32 bits once multiplied out.
    const std::int64_t v = static_cast<std::int64_t>(nowVol) * 100;
    if (v > 100000000) {
        return fixedText(static_cast<double>(v) / 100000000, 1) + "亿";
    }
    if (v == 100000000 || v < 10001) {
        return std::to_string(v);
    }
    // nowVol counts in hundreds, so 100 of them make 1万. The whole-number division drops the rest:
    // 25050 gives 250万.
    return std::to_string(nowVol / 100) + "万";
}

std::string DataTickComponent::objectValue(ui::TableView&, const std::string& column, int row) {
    const TickInfo* tick = tickAt(row);
    if (tick == nullptr) {
        return {};
    }
    if (column == "time") {
        return minuteTimeText(tick->minute);
    }
    if (column == "price") {
        return priceText(tick->nowPrice, dataPre_);
    }
    if (column == "vol") {
        return zsFlag_ ? indexVolumeText(tick->nowVol) : std::to_string(tick->nowVol);
    }
    if (column == "flag" && !zsFlag_) {
        // 1 is marked S and 0 is marked B; any other value leaves the cell blank.
        return tick->inOutFlag == 1 ? "S" : tick->inOutFlag == 0 ? "B" : "";
    }
    return {};
}

void DataTickComponent::willDisplayCell(ui::TableView& table, ui::CellAttributes& cell,
                                        const std::string& column, int row) {
    const TickInfo* tick = tickAt(row);
    if (tick == nullptr) {
        return;
    }
    if (column == "time") {
        cell.textColor = white();
    } else if (column == "price") {
        cell.alignment = ui::Alignment::Center;
        cell.textColor = upDownColor(tick->nowPrice, closep_, dataPre_);
    } else if (column == "vol") {
        cell.alignment = ui::Alignment::Right;
        cell.textColor = ui::Color::yellow();
    } else if (column == "flag" && !zsFlag_) {
        // Reads the letter back from objectValue, so the colour follows the text shown: S green, B
        // red.
        const std::string flag = objectValue(table, column, row);
        cell.textColor = flag == "S" ? green() : flag == "B" ? red() : white();
    }
    // Comes last so that grey replaces every colour set above, the time's included.
    if (!current_) {
        cell.textColor = grey();
    }
}
