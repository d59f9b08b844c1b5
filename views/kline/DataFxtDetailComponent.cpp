/*
 * Turns one bar, the close before it and the stock's snapshot into rows of text and colour, and
 * paints them as a box. Each setter stores its input and rebuilds the rows, then asks for a
 * repaint of just the bands that differ. On the screen two kept bitmaps save work: one holds the
 * background and titles, the other the finished picture, in which a changed row is wiped with its
 * band of the first before its value is written. Direct drawing uses neither bitmap. Until a bar
 * is set there are no rows and the box shows only its background.
 */
#include "views/kline/DataFxtDetailComponent.h"

#include <QPaintEvent>
#include <QPainter>

#include <cstdio>

#include "runtime/BoundedFormat.h"
#include "runtime/PriceTicks.h"
#include "views/kline/KLineDrawing.h"
#include "views/kline/KLinePeriod.h"

namespace {

// A previous close at or below this counts as none, which also keeps zero out of the divisions in
// detailRows.
constexpr float kNoPrice = 0.01f;
// A change with nothing to measure it against (the oldest bar held).
constexpr const char* kUnknownChange = "-";

// The order is fixed: detailRows fills its rows by these indexes, and drawTitle picks a title by
// the same one.
const std::array<const char*, kDetailRowCount> kTitles{
    "时间", "开盘价", "最高价", "最低价", "收盘价", "成交量", "成交额", "涨跌", "振幅", "换手率", "流通股"};

ui::Color background() {
    return ui::Color::calibrated(49 / 255.0, 49 / 255.0, 49 / 255.0);
}

// At the decimals the prices are written with.
ui::Color against(float v, float previousClose, std::int32_t dataPre) {
    const int side = price_ticks::compare(v, previousClose, dataPre == 2 ? 2 : 3);
    if (side > 0) {
        return ui::Color::calibrated(1, 0, 0);
    }
    return side < 0 ? ui::Color::calibrated(0, 192 / 255.0, 0) : ui::Color::white();
}

}  // namespace

// Takes minutes since midnight: 575 gives 575 / 60 = 9 and 575 % 60 = 35, so "09:35".
std::string DataFxtDetailComponent::getTimeFromMinute(std::int32_t minute) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minute / 60, minute % 60);
    return buf;
}

// The date is a yyyymmdd number: 20240315 gives "3/15" for type 0 and "2024/3/15" for a type above
// 0. Anything below 999999, zero included, gives "-".
std::string DataFxtDetailComponent::getDateFromMinute(std::int32_t date, std::int32_t type) {
    if (date < 999999) {
        return "-";
    }
    char buf[32];
    if (type <= 0) {
        std::snprintf(buf, sizeof buf, "%i/%i", date / 100 % 100, date % 100);
    } else {
        std::snprintf(buf, sizeof buf, "%i/%i/%i", date / 10000, date / 100 % 100, date % 100);
    }
    return buf;
}

// A previousClose of 0 means there is none: the prices then stay white, and the change and the
// range's percentage show a dash.
std::array<DetailRow, kDetailRowCount> detailRows(const Analyse_Unit& bar, float previousClose,
                                                  const SinHqInfo& info, std::int32_t showType) {
    std::array<DetailRow, kDetailRowCount> rows;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        rows[k].title = kTitles[k];
        rows[k].color = ui::Color::white();
    }
    const std::int32_t pre = info.dataPre;
    auto price = [&](float v) { return formatPrice(v, pre); };
    const bool hasPrevious = previousClose > kNoPrice;

    // A minute period needs the day and the time, as in "3/15/09:35"; longer periods show the full
    // date alone.
    rows[0].value = isMinutePeriod(showType) ? DataFxtDetailComponent::getDateFromMinute(bar.date, 0) + "/" +
                                                   DataFxtDetailComponent::getTimeFromMinute(bar.time)
                                             : DataFxtDetailComponent::getDateFromMinute(bar.date, 1);
    const std::array<float, 4> prices{bar.openp, bar.highp, bar.lowp, bar.closep};
    for (std::size_t k = 0; k < prices.size(); ++k) {
        rows[k + 1].value = price(prices[k]);
        if (hasPrevious) {
            rows[k + 1].color = against(prices[k], previousClose, pre);
        }
    }

    // Whole lots for a stock; an index counts in its own unit.
    const double v = info.zsflag != 0 ? bar.volumn : static_cast<double>(bar.volumn / 100);
    // Exactly 100000 is still written in full; 123456 becomes "12.3万".
    rows[5].value = v > 100000 ? format_number("%.1f万", v / 10000) : format_number("%.0f", v);
    rows[5].color = ui::Color::yellow();
    // The larger unit starts at a tenth of itself: 10,000,000 reads "0.10亿", while 5,000,000 reads
    // "500万".
    rows[6].value = bar.amount >= 10000000 ? format_number("%.2f亿", bar.amount / 100000000.0)
                                           : format_number("%.0f万", bar.amount / 10000.0);

    const double change = static_cast<double>(bar.closep) - previousClose;
    const double range = static_cast<double>(bar.highp) - bar.lowp;
    // Both percentages are measured against the previous close, the range's too: with 10 before, a
    // high of 10.8 and a low of 10.2 make a range of 0.6, or 6%.
    if (hasPrevious) {
        rows[7].value = price(static_cast<float>(change)) + "(" +
                        price(static_cast<float>(change * 100 / previousClose)) + "%)";
        rows[7].color = against(bar.closep, previousClose, pre);
        rows[8].value = price(static_cast<float>(range)) + "(" +
                        price(static_cast<float>(range * 100 / previousClose)) + "%)";
    } else {
        rows[7].value = kUnknownChange;
        rows[8].value = price(static_cast<float>(range)) + "(" + kUnknownChange + ")";
    }

    // For an index the last two rows keep their titles with empty values, which drawValue skips.
    if (info.zsflag != 0) {
        return rows;
    }
    const double capital = info.ActiveCapital;  // in 10,000 shares
    // The capital is scaled to shares first: 1,000,000 shares traded on a capital of 10000
    // (100,000,000 shares) give 1.00%. The test for zero guards the division.
    rows[9].value =
        capital > 0 ? format_number("%.2f%%", bar.volumn * 100.0 / (capital * 10000)) : kNoValueText;
    // Each unit from its lower bound on, so that 100,000 reads 10.0亿 and 1,000,000 100亿.
    if (capital >= 1000000) {
        rows[10].value = format_number("%.0f亿", capital / 10000);
    } else if (capital >= 100000) {
        rows[10].value = format_number("%.1f亿", capital / 10000);
    } else if (capital > 10000) {
        rows[10].value = format_number("%.2f亿", capital / 10000);
    } else if (capital > 0) {
        rows[10].value = format_number("%.0f万", capital);
    } else {
        rows[10].value = kNoValueText;
    }
    return rows;
}

DataFxtDetailComponent::DataFxtDetailComponent(const ui::Rect& frame) : View(frame) {
    // The box paints every pixel of its rectangle: the chart beneath needs no repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DataFxtDetailComponent::showDetail(const Analyse_Unit& bar, const Analyse_Unit& previous) {
    analyseInfo_ = bar;
    analyseInfoEx_ = previous;
    updateRows();
}

// The snapshot may arrive before any bar; it is kept and takes effect once showDetail supplies
// one.
void DataFxtDetailComponent::setCurrInfo(const SinHqInfo& info) {
    currInfo_ = info.deepCopy();
    updateRows();
}

void DataFxtDetailComponent::setShowType(std::int32_t showType) {
    showType_ = showType;
    updateRows();
}

void DataFxtDetailComponent::updateRows() {
    std::optional<Rows> rows;
    if (analyseInfo_) {
        rows = detailRows(*analyseInfo_, analyseInfoEx_ ? analyseInfoEx_->closep : 0, currInfo_, showType_);
    }
    // Going from no rows to rows changes every band, titles included, so the whole box is
    // repainted and there is nothing to compare.
    if (rows.has_value() != rows_.has_value()) {
        rows_ = std::move(rows);
        update();
        return;
    }
    if (!rows) {
        return;
    }
    for (std::size_t k = 0; k < kDetailRowCount; ++k) {
        if (!((*rows)[k] == (*rows_)[k])) {
            setNeedsDisplayInRect(rowBand(k));
        }
    }
    // Replaced only after the loop, which needs the old rows to find the bands that changed.
    rows_ = std::move(rows);
}

// Row 0 has the highest y and each next row lies one row height lower: in a box 176 high with rows
// of 16, row 0 would start at 160 and row 10 at 0.
ui::Rect DataFxtDetailComponent::rowBand(std::size_t k) const {
    return {0, height() - kRowHeight - kRowHeight * static_cast<double>(k), static_cast<double>(width()),
            kRowHeight};
}

void DataFxtDetailComponent::drawBackground(ui::Canvas& canvas) const {
    canvas.setFillColor(background());
    canvas.fillRect(bounds());
}

void DataFxtDetailComponent::drawTitle(ui::Canvas& canvas, std::size_t k) const {
    canvas.drawText(kTitles[k], {1, rowBand(k).y, kTitleWidth, kRowHeight},
                    {.fontSize = kFontSize, .color = ui::Color::white(), .alignment = ui::Alignment::Left});
}

void DataFxtDetailComponent::drawValue(ui::Canvas& canvas, std::size_t k) const {
    const DetailRow& row = (*rows_)[k];
    const ui::Rect band = rowBand(k);
    if (!row.value.empty()) {
        canvas.drawText(row.value, {kTitleWidth, band.y, band.width - kTitleWidth, kRowHeight},
                        {.fontSize = kFontSize, .color = row.color, .alignment = ui::Alignment::Right});
    }
}

void DataFxtDetailComponent::draw(ui::Canvas& canvas, const ui::Rect&) {
    drawBackground(canvas);
    if (!rows_) {
        return;
    }
    for (std::size_t k = 0; k < kDetailRowCount; ++k) {
        drawTitle(canvas, k);
        drawValue(canvas, k);
    }
}

void DataFxtDetailComponent::preparePicture(double ratio) {
    const ui::Size size{static_cast<double>(width()), static_cast<double>(height())};
    // A new size or pixel ratio makes both bitmaps stale. Invalidating the picture here forces the
    // full drawing below.
    if (!titles_.holds(size, ratio)) {
        // The titles are the same for every bar: the rows' values are drawn over them.
        ui::Canvas& c = titles_.beginDrawing(size, ratio, background());
        drawBackground(c);
        for (std::size_t k = 0; k < kDetailRowCount; ++k) {
            drawTitle(c, k);
        }
        titles_.endDrawing();
        picture_.invalidate();
    }
    // When this is false, rows_ and pictureRows_ are either both set or both empty, so the
    // comparisons below can dereference pictureRows_ once rows_ is known to be set.
    const bool whole = !picture_.holds(size, ratio) || rows_.has_value() != pictureRows_.has_value();
    if (whole || (rows_ && !(*rows_ == *pictureRows_))) {
        ui::Canvas& c = whole ? picture_.beginDrawing(size, ratio, background()) : picture_.continueDrawing();
        if (!rows_) {
            drawBackground(c);
        }
        for (std::size_t k = 0; rows_ && k < kDetailRowCount; ++k) {
            if (!whole && (*rows_)[k] == (*pictureRows_)[k]) {
                continue;
            }
            // The band of the background and title, then the row's value over it.
            c.saveState();
            // The clip confines the titles bitmap to this band; without it the copy would wipe the
            // values already drawn in other rows. Restoring the state lifts the clip before the
            // next row.
            c.clipToRect(rowBand(k));
            c.drawBitmap(titles_);
            drawValue(c, k);
            c.restoreState();
            ++rowDraws_;
        }
        picture_.endDrawing();
        // Records what the picture now shows, so the next paint redraws only rows that differ from
        // it, however many updates came between.
        pictureRows_ = rows_;
    }
}

void DataFxtDetailComponent::paintForScreen(ui::Canvas& canvas, double ratio) {
    preparePicture(ratio);
    canvas.drawBitmap(picture_);
}

// The picture is brought up to date before the painter opens on the widget; the loop then only
// copies from it.
void DataFxtDetailComponent::paintEvent(QPaintEvent* event) {
    preparePicture(devicePixelRatioF());
    // One rectangle at a time: a copy clipped to a rectangle is a plain copy of the picture's pixels.
    QPainter painter(this);
    ui::Canvas canvas(&painter, height());
    for (const QRect& part : event->region()) {
        painter.setClipRect(part);
        canvas.drawBitmap(picture_);
    }
}
