/*
 * Paints one minute's figures as labels with their values below them, in slots of 40 units counted
 * from the top edge. showDetail stores the record with the close, the precision and the index
 * flag, and draw derives change, rate and amount from them at each repaint. Until the first
 * showDetail the box shows its frame and labels alone.
 */
#include "views/quote/DataDetailComponent.h"

#include "views/quote/MinuteScale.h"
#include "views/quote/QuoteFigures.h"
#include "views/quote/SafeDrawing.h"

using namespace quote_figures;

DataDetailComponent::DataDetailComponent(const ui::Rect& frame) : ui::View(frame) {}

void DataDetailComponent::showDetail(const Minute_Unit& minute, bool zsFlag, std::int32_t dataPre,
                                     float closeP) {
    minuteInfo_ = minute;
    zsflag_ = zsFlag;
    dataPre_ = dataPre;
    closep_ = closeP;
    setNeedsDisplay();
}

std::string DataDetailComponent::getTimeFromMinute(std::int32_t minute) {
    return minuteTimeText(minute);
}

void DataDetailComponent::draw(ui::Canvas& canvas, const ui::Rect&) {
    const double w = width(), h = height();
    canvas.setFillColor(ui::Color::black());
    safe_draw::fillRect(canvas, {0, 0, w, h});
    canvas.setAntialias(false);
    canvas.setStrokeColor(red());
    canvas.setLineWidth(1);
    // An index has six entries instead of seven, so its frame starts 40 higher and leaves the
    // unused bottom slot outside.
    safe_draw::strokeRect(canvas, zsflag_ ? ui::Rect{0, 40, w - 1, h - 41} : ui::Rect{0, 0, w - 1, h - 1});
    canvas.setAntialias(true);

    const ui::TextStyle label{12, white(), ui::Alignment::Left};
    // Label i sits at h - 20 - 40i and its value 20 lower: for i = 1, the price, that is h - 60
    // and h - 80.
    for (std::size_t i = 0; i < titleArray_.size(); ++i) {
        safe_draw::drawText(canvas, titleArray_[i], {1, h - 20 - 40.0 * static_cast<double>(i), w, 20},
                            label);
    }
    if (zsflag_) {
        safe_draw::drawText(canvas, "成交额", {1, h - 220, w, 20}, label);
    } else {
        safe_draw::drawText(canvas, "成交量", {1, h - 220, w, 20}, label);
        safe_draw::drawText(canvas, "成交额", {1, h - 260, w, 20}, label);
    }
    if (!minuteInfo_) {
        return;
    }
    const Minute_Unit& m = *minuteInfo_;
    const auto value = [&](const std::string& text, double y, const ui::Color& color) {
        safe_draw::drawText(canvas, text, {1, y, w - 3, 20}, {12, color, ui::Alignment::Right});
    };
    const int decimals = dataPre_ == 2 ? 2 : 3;
    const ui::Color nowColor = upDownColor(m.now, closep_, dataPre_);
    value(getTimeFromMinute(m.minute), h - 40, white());
    value(fixedText(m.now, decimals), h - 80, nowColor);
    value(fixedText(m.average, decimals), h - 120, upDownColor(m.average, closep_, dataPre_));
    value(fixedText(m.now - closep_, decimals), h - 160, nowColor);
    // A close of 0 gives a rate of 0 instead of a division by zero; 10.5 against a close of 10
    // gives 5.
    const double rate = closep_ != 0 ? (m.now - closep_) * 100.0 / closep_ : 0;
    value(fixedText(rate, decimals) + "%", h - 200, nowColor);
    const ui::Color yellow = ui::Color::yellow();
    if (zsflag_) {
        value(std::to_string(m.nowvol / 100) + "万", h - 240, yellow);
    } else {
        value(std::to_string(m.nowvol), h - 240, yellow);
        // The volume counts in hundreds, hence the factor 100: 40 at a price of 10.5 is 42000,
        // written 4.2万.
        const double amount = static_cast<double>(m.nowvol) * m.now * 100;
        value(amount <= 10000 ? fixedText(amount, 1) : fixedText(amount / 10000, 1) + "万", h - 280, yellow);
    }
}
