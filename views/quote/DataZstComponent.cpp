/*
 * Draws a minute series on a price and volume scale into a picture and lays a cross-hair and a
 * detail box over it. Data enters through showMinute, which replaces the series, or refreshMinute,
 * which has extendMinutes carry it on from a snapshot; calIt must then work out scale_ before
 * redraw marks the picture stale. The next paintEvent calls draw for a stale picture and otherwise
 * copies the one held. Key and mouse events pick an index into the series, which placeCross and
 * showzstDetail use. Heights count upward from the bottom edge: times, volume, prices, title
 * strip.
 */
#include "views/quote/DataZstComponent.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "views/base/AxisLabels.h"
#include "views/base/OperProcessDelegate.h"
#include "views/quote/QuoteFigures.h"
#include "views/quote/SafeDrawing.h"

using namespace quote_figures;

namespace {

ui::Color gridColor() {
    return ui::Color::calibrated(190 / 255.0, 0, 0);
}

constexpr float kAxis = MinuteGeometry::kAxisWidth;
constexpr float kDate = MinuteGeometry::kDateHeight;

}  // namespace

DataZstComponent::DataZstComponent(const ui::Rect& frame, EGetData& hub, float titleHeight, float titleFont,
                                   float btnFont)
    : EUBase(frame, hub),
      titleHeight_(titleHeight),
      titleFont_(titleFont),
      btnFont_(btnFont),
      geometry_(frame.width, frame.height, titleHeight) {
    // The page's black shows through.
    setDrawFlag(false);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    zstCross_ = new CrossView({0, 0, frame.width, frame.height}, geometry_.perSecHeight);
    zstCross_->setTypeFlag(1);
    zstCross_->setTitleHeight(titleHeight_);
    addSubview(zstCross_);
    // The box starts outside the view tree, owned by detailHeld_. detailComponent_ points to the
    // same object throughout, whoever owns it at the time.
    detailHeld_ = std::make_unique<DataDetailComponent>(ui::Rect{0, frame.height - 280, 60, 280});
    detailComponent_ = detailHeld_.get();
}

void DataZstComponent::setFrame(const ui::Rect& frame) {
    EUBase::setFrame(frame);
    // The geometry comes first: the cross-hair takes its row height from it, and the next draw
    // places its lines by it.
    geometry_ = MinuteGeometry(frame.width, frame.height, titleHeight_);
    detailComponent_->setFrame({0, frame.height - 280, 60, 280});
    zstCross_->setPerRowHeight(geometry_.perSecHeight);
    zstCross_->setTitleHeight(titleHeight_);
    zstCross_->setFrame({0, 0, frame.width, frame.height});
    redraw();
}

void DataZstComponent::redraw() {
    // Only the validity is dropped here; the drawing waits for the next paint, so several calls
    // before it cost one draw.
    pictureValid_ = false;
    update();
}

void DataZstComponent::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // The picture is held in device pixels: at a ratio of 2, a widget of 600 by 400 gets 1200 by
    // 800. A resize or another ratio therefore shows up as a size mismatch and draws the chart
    // anew without a call to redraw.
    const QSize pixels = size() * ratio;
    if (!pictureValid_ || picture_.size() != pixels) {
        // The chart stands on the page's black: an opaque picture on black looks the same and is
        // put back by a plain copy, without painting the page beneath first.
        if (picture_.size() != pixels) {
            picture_ = QImage(pixels, QImage::Format_RGB32);
            // With the ratio set on the image, draw keeps working in the widget's own units.
            picture_.setDevicePixelRatio(ratio);
        }
        // A new QImage is uninitialised and a reused one still holds the last chart, so the fill
        // has to come before the drawing.
        picture_.fill(Qt::black);
        QPainter painter(&picture_);
        ui::Canvas canvas(&painter, height());
        draw(canvas, bounds());
        pictureValid_ = true;
        ++chartDraws_;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), picture_);
}

void DataZstComponent::setCurrent(bool current) {
    if (current_ != current) {
        current_ = current;
        redraw();
    }
}

void DataZstComponent::showMinute(const std::vector<Minute_Unit>& minutes, const SinHqInfo& info) {
    dataFlag_ = true;
    setCurrent(true);
    zstCross_->setShowFlag(false);
    zstCross_->refreshShow();
    currInfo_ = info.deepCopy();
    m_MinuteData_ = minutes;
    if (m_MinuteData_.empty()) {
        return;
    }
    calIt();
    redraw();
}

bool DataZstComponent::refreshMinute(const SinHqInfo& info, std::int32_t nowHour, std::int32_t nowMinute) {
    // The snapshot is taken over first because extendMinutes and calIt both read currInfo_; it
    // stays even when false is returned.
    currInfo_ = info.deepCopy();
    bool changed = false;
    if (!extendMinutes(m_MinuteData_, currInfo_, nowHour, nowMinute, clock_, changed)) {
        return false;
    }
    // Grey lines are redrawn by this call even if no minute changed; otherwise an unchanged series
    // costs no drawing.
    setCurrent(true);
    if (changed) {
        calIt();
        redraw();
    }
    return true;
}

void DataZstComponent::calIt() {
    // A series changed without this step would be drawn and pointed at on the old scale.
    scale_ = calMinuteScale(m_MinuteData_, currInfo_);
}

// pOrv is 1 for a price and 0 for a volume, as draw and placeCross pass it.
float DataZstComponent::getYFromValue(float v, int pOrv) const {
    return geometry_.getYFromValue(v, pOrv, scale_, currInfo_.zsflag != 0);
}

void DataZstComponent::draw(ui::Canvas& canvas, const ui::Rect&) {
    const MinuteGeometry& g = geometry_;
    const double W = g.viewWidth, H = g.viewHeight, T = titleHeight_;
    const double rowH = g.perSecHeight, colW = g.perSecWidth;

    canvas.setAntialias(false);
    canvas.setStrokeColor(gridColor());
    canvas.setLineWidth(2);
    // The thick line on top of row 5 parts the volume rows below from the price rows above.
    safe_draw::strokeLine(canvas, {kAxis, kDate + 5 * rowH}, {W - kAxis, kDate + 5 * rowH});
    canvas.setLineWidth(0.6);
    safe_draw::strokeRect(canvas, {kAxis, kDate, W - 2 * kAxis, H - kDate - T});
    safe_draw::strokeRect(canvas, {0, 0, W - 1, H - 1});
    safe_draw::strokeLine(canvas, {0, kDate}, {W - 1, kDate});
    // Seven lines make eight columns. The time labels take every second one, so a column is half
    // an hour of trading, and 11:30 and 13:00 meet at the fourth line.
    for (int i = 1; i <= 7; ++i) {
        safe_draw::strokeLine(canvas, {kAxis + i * colW, kDate}, {kAxis + i * colW, H - T});
    }
    for (int j = 1; j <= 14; ++j) {
        safe_draw::strokeLine(canvas, {kAxis, kDate + j * rowH}, {W - kAxis, kDate + j * rowH});
    }
    // Without minutes the bare grid is all that is drawn: the labels below depend on a scale taken
    // from the series.
    if (m_MinuteData_.empty()) {
        return;
    }
    canvas.setAntialias(true);
    if (dataFlag_) {
        std::vector<ui::Point> prices, averages;
        prices.reserve(m_MinuteData_.size());
        averages.reserve(m_MinuteData_.size());
        for (std::size_t i = 0; i < m_MinuteData_.size(); ++i) {
            const double x = g.minuteX(i);
            prices.push_back({x, getYFromValue(m_MinuteData_[i].now, 1)});
            averages.push_back({x, getYFromValue(m_MinuteData_[i].average, 1)});
        }
        canvas.setLineWidth(1);
        canvas.setStrokeColor(current_ ? white() : grey());
        safe_draw::strokePolyline(canvas, prices);
        canvas.setStrokeColor(current_ ? ui::Color::yellow() : grey());
        safe_draw::strokePolyline(canvas, averages);
        std::vector<ui::Point> bars;
        bars.reserve(2 * m_MinuteData_.size());
        for (std::size_t i = 0; i < m_MinuteData_.size(); ++i) {
            const ui::Point top{g.minuteX(i), getYFromValue(static_cast<float>(m_MinuteData_[i].nowvol), 0)};
            // The first point that is not finite ends the bars; those before it are still drawn.
            if (!safe_draw::finite(top)) {
                break;
            }
            // Each bar is a pair of points, foot and top, so the two must be added together or
            // every later segment would join the wrong points.
            bars.push_back({top.x, kDate});
            bars.push_back(top);
        }
        if (!bars.empty()) {
            // The bars take the stroke colour left by the average line: yellow, or grey when the
            // data is not current.
            canvas.strokeSegments(bars);
        }
    }

    for (int j = 0; j < 4; ++j) {
        safe_draw::drawText(canvas, timeTitleArray_[static_cast<std::size_t>(j)],
                            {40 + 2 * j * colW, 0, 50, kDate}, {12, red(), ui::Alignment::Left});
    }
    const ui::Color yellow = ui::Color::yellow();
    // Rows 1 to 5. Below 15 the whole step rounds to 0: a thin day's levels, the scale's top in
    // fifths, take decimals rather than read 0 on every row. One unit on the axis: once the top row
    // reads in 万, every row does.
    const bool tenThousands = 5 * static_cast<std::int64_t>(scale_.m_lVolStep) >= 100001;
    // A step of 20000 puts the top row at 100000, under the limit, and the rows read 20000 to
    // 100000. A step of 20001 gives 100005, so they read 2万, 4万, 6万, 8万 and 10万, the remainder cut
    // off by the integer division.
    const std::vector<std::string> volumes = labelsTellingApart(0, [&](int decimals) {
        std::vector<std::string> texts;
        for (int j = 1; j <= 5; ++j) {
            const std::int32_t v = j * scale_.m_lVolStep;
            if (tenThousands) {
                texts.push_back(
                    (decimals > 0 ? fixedText(v / 10000.0, decimals) : std::to_string(v / 10000)) + "万");
            } else {
                // The decimals come from the maximum, not from the rounded step: a maximum of 12
                // gives 2.4, 4.8, 7.2, 9.6 and 12.0.
                texts.push_back(decimals > 0
                                    ? fixedText(static_cast<double>(scale_.m_dMaxVol) * j / 5, decimals)
                                    : std::to_string(v));
            }
        }
        return texts;
    });
    for (int j = 1; j <= 5; ++j) {
        const std::string& text = volumes[static_cast<std::size_t>(j - 1)];
        safe_draw::drawText(canvas, text, {0, 2 + j * rowH, 58, 25}, {12, yellow, ui::Alignment::Right});
        safe_draw::drawText(canvas, text, {W - 55, 2 + j * rowH, 60, 25}, {12, yellow, ui::Alignment::Left});
    }

    const bool index = currInfo_.zsflag != 0;
    const float close = currInfo_.closeP;
    const int priceDecimals = index ? 0 : (currInfo_.dataPre == 2 ? 2 : 3);
    const int rateDecimals = index || currInfo_.dataPre == 2 ? 2 : 3;
    // The top of the scale lies five rows above the close. With a close of 10 and a maximum of 11
    // the step is 0.2, so row 6 reads 9.20, row 10 reads 10.00 and row 15 reads 11.00.
    const float stepPrice = (scale_.m_dMaxPrice - close) / 5;
    // Rows 6 to 15; a narrow range of a low price takes more decimals rather than repeat a price.
    const std::vector<std::string> prices = labelsTellingApart(priceDecimals, [&](int decimals) {
        std::vector<std::string> texts;
        for (int row = 6; row <= 15; ++row) {
            texts.push_back(fixedText(close + static_cast<float>(row - 10) * stepPrice, decimals));
        }
        return texts;
    });
    // Writes one row's price on the left and its rate on the right. The row must be 6 to 15, since
    // prices[0] belongs to row 6.
    const auto label = [&](int row, float rate, const ui::Color& color) {
        const double y = 2 + row * rowH;
        safe_draw::drawText(canvas, prices[static_cast<std::size_t>(row - 6)], {0, y, 58, 25},
                            {12, color, ui::Alignment::Right});
        safe_draw::drawText(canvas, fixedText(rate, rateDecimals) + "%", {W - 55, y, 60, 25},
                            {12, color, ui::Alignment::Left});
    };
    // A close of 0 gives a rate of 0 instead of a division by zero. With a close of 10 and a step
    // of 0.2, j = 1 gives 2% and j = 5 gives 10%.
    const auto rateOf = [&](int j) { return close != 0 ? j * stepPrice * 100 / close : 0.0f; };
    label(10, 0, white());
    // Falls carry no minus sign; the green tells them from rises. Only four rows are labelled,
    // because the fifth would land on the top volume label in row 5.
    for (int j = 1; j <= 4; ++j) {
        label(10 - j, rateOf(j), green());
    }
    for (int j = 1; j <= 5; ++j) {
        label(10 + j, rateOf(j), red());
    }

    const ui::TextStyle title{14, white(), ui::Alignment::Left};
    safe_draw::drawText(canvas, currInfo_.gpname, {kAxis, H - T, 80, T}, title);
    // Industries count from 1, so entry 0 of the array is industry 1; 0 or a number past the array
    // draws no name.
    const auto industry = static_cast<std::size_t>(currInfo_.J_hy);
    if (!index && industry >= 1 && industry <= hyTitleArray_.size()) {
        safe_draw::drawText(canvas, hyTitleArray_[industry - 1], {140, H - T, 80, T}, title);
    }
}

// The cursor must be a valid index, as it is used unchecked; callers turn away an empty series
// first. The x may be the pointer's own, while the y is taken from the minute's price.
void DataZstComponent::placeCross(std::int32_t cursor, double x) {
    cursor_ = cursor;
    zstCross_->setXPos(static_cast<float>(x));
    zstCross_->setYPos(getYFromValue(m_MinuteData_[static_cast<std::size_t>(cursor)].now, 1));
    zstCross_->refreshShow();
}

void DataZstComponent::dealKeyBoardEvent(const ui::KeyEvent& event) {
    if (m_MinuteData_.empty()) {
        return;
    }
    const auto last = static_cast<std::int32_t>(m_MinuteData_.size()) - 1;
    std::int32_t next;
    if (event.keyCode == ui::key::RightArrow) {
        // Both arrows wrap round, and a hidden cross-hair starts at an end: with 240 minutes,
        // right from 239 goes to 0 and left from 0 goes to 239.
        next = !zstCross_->showFlag() || cursor_ >= last ? 0 : cursor_ + 1;
    } else if (event.keyCode == ui::key::LeftArrow) {
        next = !zstCross_->showFlag() || cursor_ <= 0 ? last : cursor_ - 1;
    } else {
        return;
    }
    // The flag is set before placeCross, whose refreshShow should already find the cross-hair
    // shown.
    zstCross_->setShowFlag(true);
    placeCross(next, geometry_.minuteX(static_cast<std::size_t>(next)));
    showCrossInfoWithCursor(next);
}

double DataZstComponent::plotX(const ui::MouseEvent& event) const {
    const double x = convertFromWindow(event.locationInWindow).x;
    // std::clamp needs an upper bound no lower than the lower one; the max keeps that true for a
    // view narrower than its two axis strips.
    return std::clamp(x, static_cast<double>(kAxis), std::max<double>(kAxis, geometry_.viewWidth - kAxis));
}

void DataZstComponent::mouseDown(const ui::MouseEvent& event) {
    moveFlag_ = false;
    m_nStartPosX_ = convertFromWindow(event.locationInWindow).x;
    if (View* page = superview()) {
        // The focus goes to the page rather than the chart, so key presses arrive there.
        page->setFocus();
    }
}

void DataZstComponent::mouseMoved(const ui::MouseEvent& event) {
    if (!zstCross_->showFlag() || m_MinuteData_.empty()) {
        return;
    }
    const double x = plotX(event);
    placeCross(geometry_.cursorAt(x, m_MinuteData_.size()), x);
    showCrossInfo(x);
}

void DataZstComponent::mouseUp(const ui::MouseEvent& event) {
    if (event.clickCount != 2) {
        return;
    }
    const double x = convertFromWindow(event.locationInWindow).x;
    // A double click on the right axis strip is a command to the main window and leaves the
    // cross-hair as it is.
    if (x > geometry_.viewWidth - kAxis && x < geometry_.viewWidth) {
        if (OperProcessDelegate* main = operProcessDelegate()) {
            main->getHQProcess("", -1, 6010, -1, -1);
        }
        return;
    }
    if (zstCross_->showFlag()) {
        if (!moveFlag_) {
            zstCross_->setShowFlag(false);
            zstCross_->refreshShow();
            dismissDetailComponent();
        }
        return;
    }
    if (m_MinuteData_.empty()) {
        return;
    }
    const double px = plotX(event);
    zstCross_->setShowFlag(true);
    placeCross(geometry_.cursorAt(px, m_MinuteData_.size()), px);
    showCrossInfo(px);
}

void DataZstComponent::showCrossInfo(double x) {
    // The index comes from the same cursorAt call that mouseMoved and mouseUp use for placeCross,
    // so box and cross-hair agree on the minute.
    showzstDetail(geometry_.cursorAt(x, m_MinuteData_.size()));
}

void DataZstComponent::showCrossInfoWithCursor(std::int32_t index) {
    showzstDetail(index);
}

void DataZstComponent::showzstDetail(std::int32_t index) {
    if (m_MinuteData_.empty()) {
        return;
    }
    if (!detailShowFlag_) {
        detailShowFlag_ = true;
        // Ownership passes to the view tree here; detailComponent_ stays usable for later updates.
        addSubview(detailHeld_.release());
    }
    if (index >= 0 && static_cast<std::size_t>(index) < m_MinuteData_.size()) {
        detailComponent_->showDetail(m_MinuteData_[static_cast<std::size_t>(index)], currInfo_.zsflag != 0,
                                     currInfo_.dataPre, currInfo_.closeP);
    }
}

void DataZstComponent::dismissDetailComponent() {
    if (detailShowFlag_) {
        detailShowFlag_ = false;
        // The box leaves the tree before detailHeld_ takes it back, so that it has one owner. The
        // flag check matters too: resetting a unique_ptr to the object it already holds would
        // destroy that object.
        detailComponent_->removeFromSuperview();
        detailHeld_.reset(detailComponent_);
    }
}

void DataZstComponent::hideCross() {
    if (zstCross_->showFlag()) {
        zstCross_->setShowFlag(false);
        zstCross_->refreshShow();
    }
    // Runs even when the cross-hair is already hidden, so the box cannot be left standing alone.
    dismissDetailComponent();
}
