/*
 * Keeps one snapshot of a stock or an index and shows it in two ways: the tables pull cell texts
 * and colours through the data source and delegate calls, while draw paints the lines, the
 * selected level, the name and the remaining figures. showBase installs a snapshot, picks the
 * table by zsflag and goes on to showTable, which clears the selection and reloads. Texts are
 * computed from currInfo_ when asked for, except four index rows that read the separate index
 * quote list. The level last clicked supplies the price for the trade menu.
 */
#include "views/quote/DataHqComponent.h"

#include <cmath>

#include "config/detail/TextValues.h"
#include "platform/ui/Alert.h"
#include "quote/EGetData.h"
#include "views/base/OperProcessDelegate.h"
#include "views/base/OperZXGDelegate.h"
#include "views/base/iTableColumnHeaderCell.h"
#include "views/quote/QuoteFigures.h"
#include "views/quote/SafeDrawing.h"

using namespace quote_figures;
using config_detail::textFloatValue;
using config_detail::textIntValue;

namespace {

constexpr double kRowHeight = 21;
// The row height plus the 2 units of spacing set on the level table; draw needs the same pitch to
// place the highlight.
constexpr double kRowPitch = 23;
// The smallest size a figure shrinks to before it is left out.
constexpr double kSmallestValueSize = 9;

// Builds a fixed grid without header, scroll bars or keyboard focus. The caller still has to
// connect the data source and delegate and add the table to a view.
CustonTableView* makeTable(const ui::Rect& frame, AppClock& clock, const ui::Color& background,
                           std::initializer_list<std::pair<const char*, double>> columns) {
    auto* table = new CustonTableView(frame, clock);
    table->setHeaderVisible(false);
    table->setGridColor(ui::Color::lightGray());
    table->setBackgroundColor(background);
    table->setRowHeight(kRowHeight);
    // Figures in a few colours, redrawn on every quote: straight drawing with kept text pictures.
    table->setDrawsCellsDirectly(true);
    table->setFocusPolicy(Qt::NoFocus);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const auto& [id, width] : columns) {
        table->addColumn(id, "", width);
        table->setHeaderCell(id, std::make_shared<iTableColumnHeaderCell>());
    }
    return table;
}

}  // namespace

DataHqComponent::DataHqComponent(const ui::Rect& frame, EGetData& hub, AppClock& clock) : EUBase(frame, hub) {
    const double W = frame.width, H = frame.height;
    // The level table reaches from 126 up to H - 40, between the figures drawn below it and the
    // name above. The index table starts at 21, because only the one line of rising and falling
    // counts lies beneath it.
    myTableView_ = makeTable({1, 126, std::max(0.0, W - 10), std::max(0.0, H - 166)}, clock,
                             ui::Color::clear(), {{"name", 70}, {"price", 60}, {"vol", 70}});
    myTableView_->setIntercellSpacing({0, kRowPitch - kRowHeight});
    myTableView_->clickDelegate = this;
    myTableView_->setAction([this](ui::TableView& table) { singleClick(table.clickedRow()); });
    myTableViewforZS_ = makeTable({1, 21, std::max(0.0, W - 10), std::max(0.0, H - 61)}, clock,
                                  ui::Color::black(), {{"zsname", 90}, {"zsprice", 110}});
    for (CustonTableView* table : {myTableView_, myTableViewforZS_}) {
        table->setDataSource(this);
        table->setDelegate(this);
        addSubview(table);
    }
    myTableViewforZS_->setHidden(true);
    // Read at every drawing: the status bar replaces the list with each of its replies.
    indexQuotes_ = [&hub] { return &hub.indexQuotes(); };

    hqMenu_ = ui::Menu::create();
    const std::pair<const char*, int> items[] = {{"闪电买入\t21", 0},
                                                 {"闪电卖出\t23", 1},
                                                 {"普通买入\t221", 2},
                                                 {"普通卖出\t223", 3},
                                                 {"撤单查询\t22", 4}};
    // The tag is all that rightMenu receives, so these numbers select the trade action: below 4 an
    // even tag buys and an odd one sells.
    for (const auto& [title, tag] : items) {
        hqMenu_->addItem(title, tag, [this](ui::MenuItem& item) { rightMenu(item.tag()); });
    }
}

// Without a hub or a client record the menu is still offered; rightMenu makes its own login check
// before acting.
bool DataHqComponent::offersQuickTrade() const {
    // The session in force decides, not the one the page was built under: an ordinary account
    // after a credit one has the menu, a credit account after an ordinary one has none.
    const EGetData* hub = eGetData();
    const auto& client = hub != nullptr ? hub->clientinfos() : nullptr;
    return !client || !client->m_bxyjyflag();
}

void DataHqComponent::setFrame(const ui::Rect& frame) {
    // The tables keep their frames.
    ui::setWidgetFrame(*this, frame);
}

// The tables get their grey in willDisplayCell, so both must reload besides the repaint of the
// view. An unchanged state returns early and spares that work.
void DataHqComponent::setCurrent(bool current) {
    if (current_ == current) {
        return;
    }
    current_ = current;
    setNeedsDisplay();
    myTableView_->reloadData();
    myTableViewforZS_->reloadData();
}

// The snapshot is stored first, because the choice of table and the reload both read currInfo_. A
// new snapshot also counts as current, which ends the grey drawing.
void DataHqComponent::showBase(const SinHqInfo& info) {
    current_ = true;
    currInfo_ = info.deepCopy();
    const bool index = currInfo_.zsflag != 0;
    myTableViewforZS_->setHidden(!index);
    myTableView_->setHidden(index);
    showFlag_ = true;
    setNeedsDisplay();
    showTable();
}

// Also drops the selected level, so a highlight lasts no longer than the snapshot it was made on.
// Only the table in use is reloaded.
void DataHqComponent::showTable() {
    showFlag_ = true;
    selectIndex_ = -1;
    setNeedsDisplay();
    (currInfo_.zsflag != 0 ? myTableViewforZS_ : myTableView_)->reloadData();
}

bool DataHqComponent::level(int row, float& price, std::string& volume) const {
    const bool ask = row < 5;
    // Ask 1 is stored first but listed last, so the ask index is mirrored: row 0 reads sellP[4],
    // row 4 sellP[0], row 5 buyP[0] and row 9 buyP[4].
    const auto i = static_cast<std::size_t>(ask ? 4 - row : row - 5);
    const auto& prices = ask ? currInfo_.sellP : currInfo_.buyP;
    const auto& volumes = ask ? currInfo_.sellV : currInfo_.buyV;
    // Rows outside 0 to 9 fail here before the index is used, and a list with fewer than five
    // levels fails by its size.
    if (row < 0 || row > 9 || i >= prices.size()) {
        return false;
    }
    price = textFloatValue(prices[i]);
    // A price without a matching volume still counts as a level; its volume text is then empty.
    volume = i < volumes.size() ? volumes[i] : std::string();
    return true;
}

std::string DataHqComponent::levelPriceText(int row) const {
    float price = 0;
    std::string volume;
    // The negated comparison makes a NaN price give empty text too.
    if (!level(row, price, volume) || !(price > 0.01f)) {
        return {};
    }
    return priceText(price, currInfo_.dataPre);
}

// x counts in 万, so 10000 of them make 1亿. Decimals shrink as the figure grows: 12345 becomes
// 1.23亿, 250000 becomes 25.0亿 and 2000000 becomes 200亿. Below that, 2500 is written 2.5千万 and 350
// is written 3.5百万.
std::string DataHqComponent::capitalText(float x) {
    if (x >= 1000000) {
        return fixedText(x / 10000, 0) + "亿";
    }
    if (x >= 100000) {
        return fixedText(x / 10000, 1) + "亿";
    }
    if (x >= 10000) {
        return fixedText(x / 10000, 2) + "亿";
    }
    if (x >= 1000) {
        return fixedText(x / 1000, 1) + "千万";
    }
    if (x >= 100) {
        return fixedText(x / 100, 1) + "百万";
    }
    return fixedText(x, 0) + "万";
}

// Takes 万 like capitalText but has no steps for 千万 and 百万: 2500 stays 2500万, while 250000 gives
// 25.0亿.
std::string DataHqComponent::activeCapitalText(float x) {
    if (x > 1000000) {
        return fixedText(x / 10000, 0) + "亿";
    }
    if (x > 100000 && x < 1000000) {
        return fixedText(x / 10000, 1) + "亿";
    }
    if (x > 10000 && x < 100000) {
        return fixedText(x / 10000, 2) + "亿";
    }
    return fixedText(x, 0) + "万";
}

// Takes plain units, not 万: 123456789 gives 1.2346亿, 56780 gives 5.6780万, and values below 10000
// are written without decimals.
std::string DataHqComponent::turnoverText(double value) {
    if (value >= 100000000) {
        return fixedText(value / 100000000, 4) + "亿";
    }
    if (value >= 10000) {
        return fixedText(value / 10000, 4) + "万";
    }
    return fixedText(value, 0);
}

// The 14 matches rows 0 to 13, which indexValue can fill. The level table has one row per title,
// so it stays empty until setTitleArray has supplied them.
int DataHqComponent::numberOfRows(ui::TableView& table) {
    if (&table == myTableViewforZS_) {
        return 14;
    }
    return static_cast<int>((currInfo_.zsflag != 0 ? zsTitleArray_ : titleArray_).size());
}

// Yields text and colour together: objectValue uses the text and willDisplayCell the colour, so
// both follow the same case. Yellow stands unless a row sets another colour, also when the text is
// empty.
std::string DataHqComponent::indexValue(int row, ui::Color& color) const {
    const SinHqInfo& s = currInfo_;
    color = ui::Color::yellow();
    if (row <= 3) {
        const std::vector<SinHqInfo>* list = indexQuotes_ ? indexQuotes_() : nullptr;
        const bool shanghai = s.setcode == 1;
        // For each row, the list position for setcode 1 and for any other code: row 0 reads entry
        // 1 or 4, row 1 entry 2 or 5, rows 2 and 3 share entry 0 or 3. A change in the order of
        // the index quotes has to be repeated here.
        static constexpr int kEntry[4][2] = {{1, 4}, {2, 5}, {0, 3}, {0, 3}};
        const auto entry = static_cast<std::size_t>(kEntry[row][shanghai ? 0 : 1]);
        if (list == nullptr || entry >= list->size()) {
            return {};
        }
        const SinHqInfo& e = (*list)[entry];
        if (row <= 1) {
            return turnoverText(e.amount);
        }
        // In these entries the bid price slots are read as turnover figures: row 2 takes slot 2
        // and row 3 takes slot 0.
        const std::size_t bid = row == 2 ? 2 : 0;
        return bid < e.buyP.size() ? turnoverText(textFloatValue(e.buyP[bid])) : std::string();
    }
    switch (row) {
        case 4:
            color = upDownColor(s.nowP, s.closeP, 2);
            return fixedText(s.nowP, 2);
        case 5:
            color = upDownColor(s.openP, s.closeP, 2);
            return fixedText(s.openP, 2);
        case 6:
            color = white();
            return fixedText(s.closeP, 2);
        case 7:
            color = upDownColor(s.nowP, s.closeP, 2);
            return fixedText(s.nowP - s.closeP, 2);
        case 8:
            color = upDownColor(s.nowP, s.closeP, 2);
            return fixedText(s.zaf, 2) + "%";
        case 9:
            color = white();
            // The range between high and low relative to the close: 3050 and 3000 on a close of
            // 3000 give 1.67%. A zero close leaves the cell empty instead of being divided by.
            return s.closeP != 0 ? fixedText((s.maxP - s.minP) * 100 / s.closeP, 2) + "%" : std::string();
        case 10:
            return turnoverText(s.volume);
        case 11:
            return turnoverText(s.amount);
        case 12:
            color = upDownColor(s.maxP, s.closeP, 2);
            return fixedText(s.maxP, 2);
        case 13:
            color = upDownColor(s.minP, s.closeP, 2);
            return fixedText(s.minP, 2);
        default:
            return {};
    }
}

std::string DataHqComponent::objectValue(ui::TableView& table, const std::string& column, int row) {
    if (!showFlag_ || row < 0) {
        return {};
    }
    const auto r = static_cast<std::size_t>(row);
    if (&table == myTableViewforZS_) {
        if (column == "zsname") {
            return r < zsTitleArray_.size() ? zsTitleArray_[r] : std::string();
        }
        ui::Color color;
        return indexValue(row, color);
    }
    if (column == "name") {
        return r < titleArray_.size() ? titleArray_[r] : std::string();
    }
    // An index has no price levels to list, so these columns stay blank for it.
    if (currInfo_.zsflag != 0) {
        return {};
    }
    if (column == "price") {
        return levelPriceText(row);
    }
    float price = 0;
    std::string volume;
    // A missing volume, or one below 1, leaves the cell blank even when the level has a price.
    if (column == "vol" && level(row, price, volume) && textIntValue(volume) >= 1) {
        return volume;
    }
    return {};
}

void DataHqComponent::willDisplayCell(ui::TableView& table, ui::CellAttributes& cell,
                                      const std::string& column, int row) {
    if (&table == myTableViewforZS_) {
        cell.fontSize = 13;
        if (column == "zsname") {
            cell.textColor = white();
        } else {
            cell.alignment = ui::Alignment::Right;
            if (showFlag_) {
                // Called for the colour alone; the returned text is dropped.
                indexValue(row, cell.textColor);
            }
            if (!current_) {
                cell.textColor = grey();
            }
        }
        return;
    }
    cell.fontSize = 14;
    if (column == "name") {
        cell.textColor = white();
    } else if (column == "price") {
        float price = 0;
        std::string volume;
        if (!level(row, price, volume)) {
            price = 0;
        }
        cell.textColor = upDownColor(price, currInfo_.closeP, currInfo_.dataPre);
    } else if (column == "vol") {
        cell.alignment = ui::Alignment::Right;
        cell.textColor = ui::Color::yellow();
    }
    // Comes last so that grey replaces the colour chosen above; names stay white in both states.
    if (!current_ && column != "name") {
        cell.textColor = grey();
    }
}

void DataHqComponent::draw(ui::Canvas& canvas, const ui::Rect&) {
    const double W = width(), H = height();
    const bool index = currInfo_.zsflag != 0;
    canvas.setAntialias(false);
    canvas.setStrokeColor(red());
    canvas.setLineWidth(0.6);
    std::vector<double> lines{H - 1, 0};
    if (!index) {
        // 240.5 is the border between asks and bids: the five bid rows of 23 units that start at
        // 126 end at 241.
        lines.insert(lines.end(), {H - 40, 125, 240.5});
    }
    for (double y : lines) {
        safe_draw::strokeLine(canvas, {2, y}, {W - 3, y});
    }
    canvas.setAntialias(true);
    if (!index && selectIndex_ >= 0) {
        canvas.setFillColor(ui::Color::blue());
        // Counted from the bottom, where y is smallest: row 9 lies at 126 and row 0 at 126 + 9 *
        // 23 = 333.
        safe_draw::fillRect(canvas, {0, 126 + kRowPitch * std::abs(9 - selectIndex_), W, kRowPitch});
    }
    if (!showFlag_) {
        return;
    }
    if (!currInfo_.gpcode.empty()) {
        OperZXGDelegate* zxg = operZXGDelegate();
        const bool selfSelectedStock = zxg != nullptr && zxg->stockIsIn(currInfo_.gpcode, currInfo_.setcode);
        safe_draw::drawText(
            canvas, currInfo_.gpcode + "  " + currInfo_.gpname, {0, H - 50, W, 40},
            {20, selfSelectedStock ? selfSelected() : ui::Color::yellow(), ui::Alignment::Center});
    }
    drawFigures(canvas, W);
}

void DataHqComponent::drawFigures(ui::Canvas& canvas, double) {
    const SinHqInfo& s = currInfo_;
    const auto label = [&](const char* text, double x, double y) {
        safe_draw::drawText(canvas, text, {x, y, 45, 21}, {13, white(), ui::Alignment::Left});
    };
    const auto value = [&](const std::string& text, double x, double y, const ui::Color& color) {
        safe_draw::drawWholeText(canvas, text, {x, y, 45, 21},
                                 {13, current_ ? color : grey(), ui::Alignment::Right}, kSmallestValueSize);
    };
    if (s.zsflag != 0) {
        // For an index the first volume slot of each side holds a count of stocks; an empty list
        // or a zero gives a blank.
        const auto count = [](const LevelTexts& v) {
            return v.empty() || textIntValue(v.front()) == 0 ? std::string() : v.front();
        };
        label("涨家数", 5, 0);
        value(count(s.buyV), 57, 0, red());
        label("跌家数", 110, 0);
        value(count(s.sellV), 162, 0, green());
        return;
    }
    // Without a price above 0.01 the prices, volume and amount are left blank, so zeros do not
    // appear as figures. The two change figures depend on isQuiet instead.
    const bool traded = s.nowP > 0.01f;
    const bool quiet = isQuiet(s);
    const auto price = [&](float v) { return traded ? priceText(v, s.dataPre) : std::string(); };
    const ui::Color changeColor = s.zaf > 0 ? red() : s.zaf < 0 ? green() : white();
    label("现价", 5, 105);
    value(price(s.nowP), 57, 105, upDownColor(s.nowP, s.closeP, s.dataPre));
    label("今开", 110, 105);
    value(price(s.openP), 162, 105, upDownColor(s.openP, s.closeP, s.dataPre));
    label("涨跌", 5, 84);
    value(quiet ? std::string() : priceText(s.zad, s.dataPre), 57, 84, changeColor);
    label("最高", 110, 84);
    value(price(s.maxP), 162, 84, upDownColor(s.maxP, s.closeP, s.dataPre));
    label("涨幅", 5, 63);
    value(quiet ? std::string() : priceText(s.zaf, s.dataPre) + "%", 57, 63, changeColor);
    label("最低", 110, 63);
    value(price(s.minP), 162, 63, upDownColor(s.minP, s.closeP, s.dataPre));
    label("总量", 5, 42);
    value(traded ? volumeText(s.volume) : std::string(), 57, 42, ui::Color::yellow());
    label("总额", 110, 42);
    std::string amount;
    if (traded) {
        // 250000000 is written 2.50亿 and 56780000 is written 5678万.
        amount = s.amount > 100000000 ? fixedText(s.amount / 100000000, 2) + "亿"
                                      : fixedText(s.amount / 10000, 0) + "万";
    }
    value(amount, 162, 42, white());
    label("换手", 5, 21);
    value(s.ActiveCapital > 0 ? fixedText(s.exchange, 2) + "%" : std::string(kNoValue), 57, 21, white());
    label("股本", 110, 21);
    value(capitalText(s.J_zgb), 162, 21, white());
    label("PE(动)", 5, 0);
    value(s.J_syl <= 0 ? std::string(kNotApplicable) : fixedText(s.J_syl, 1), 57, 0, white());
    label("流通", 110, 0);
    value(activeCapitalText(s.ActiveCapital), 162, 0, white());
}

void DataHqComponent::mouseDown(const ui::MouseEvent&) {
    if (View* page = superview()) {
        page->setFocus();
    }
}

// A click outside the ten level rows gives -1 and removes the highlight. Focus goes to the page,
// so key presses keep reaching it after a click in the table.
void DataHqComponent::singleClick(int row) {
    selectIndex_ = row >= 0 && row < 10 ? row : -1;
    setNeedsDisplay();
    if (View* page = superview()) {
        page->setFocus();
    }
}

void DataHqComponent::getClick(const ui::MouseEvent& event) {
    if (offersQuickTrade()) {
        hqMenu_->popUpContextMenu(event, myTableView_);
    }
}

void DataHqComponent::rightMenu(int tag) {
    if (tag < 0 || tag > 4) {
        return;
    }
    const int clicked = myTableView_->clickedRow();
    // The table's clicked row comes first, then the selection. With neither, row is -1 and
    // levelPriceText returns an empty price.
    const int row = clicked >= 0 ? clicked : selectIndex_;
    EGetData* hub = eGetData();
    if (hub == nullptr || !hub->tradeLoginFlag()) {
        ui::Alert alert;
        alert.message = "提示";
        alert.informativeText = kNotLoggedIn;
        ui::runAlert(alert);
        return;
    }
    OperProcessDelegate* main = operProcessDelegate();
    if (main == nullptr) {
        return;
    }
    // Cancelling and querying concern no single stock, so code and price are empty and the set
    // code is -1.
    if (tag == 4) {
        main->getTradeProcess("", -1, 6104, 7, -1, "");
        return;
    }
    // Tags 0 and 1 pass 6100, tags 2 and 3 pass 6101, and the remainder tells buy (0) from sell
    // (1): tag 3 passes 6101 and 1. The price is read now, so it comes from the snapshot held at
    // the choice, not from the one shown when the menu opened.
    main->getTradeProcess(currInfo_.gpcode, currInfo_.setcode, tag < 2 ? 6100 : 6101, tag % 2, -1,
                          levelPriceText(row));
}
