#include "views/kline/DataFxtComponent.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/Alert.h"
#include "views/base/OperProcessDelegate.h"
#include "views/kline/KLinePeriod.h"

namespace {

constexpr double kLegendFontSize = 13, kUnitLabelFontSize = 10, kNameFontSize = 15;
// The smallest size an axis label shrinks to before it tries a shorter form or shows nothing.
constexpr double kSmallestLabelSize = 9;
// Legend texts are measured in the 15-point system font, so a field is a little wider than its text.
constexpr double kMeasureFontSize = 15;
// The main view's function that switches between the K-line and the minute chart.
constexpr std::int32_t kSwitchChartFunction = 6010;
// Zoom step and the distance from the oldest bar held at which older bars are asked for.
constexpr std::int32_t kZoomStep = 20, kMinimumBars = 20, kArrowPagingMargin = 30, kZoomPagingMargin = 40;

ui::TextField* makeField(ui::View& parent, const ui::Rect& frame, const ui::Color& color, double fontSize,
                         ui::Alignment alignment) {
    auto* field = new ui::TextField(frame);
    field->setEditable(false);
    field->setBordered(false);
    field->setBackgroundColor(ui::Color::black());
    field->setTextColor(color);
    field->setFontSize(fontSize);
    field->setAlignment(alignment);
    // The chart's texts are labels: the keys stay with the chart.
    field->setFocusPolicy(Qt::NoFocus);
    parent.addSubview(field);
    return field;
}

// The legend's colours: MA5, MA10, MA20; VOL, VOL5, VOL10; the indicator's lines in the same order.
ui::Color legendColour(std::size_t field) {
    namespace colors = kline_colors;
    const std::array<ui::Color, 4> colours{colors::white(), colors::yellow(), colors::purple(),
                                           colors::green()};
    return colours[field < 3 ? field : field < 6 ? field - 3 : field - 6];
}

// A number is shown whole or not at all: the first of the texts that fits the field at a size from
// `fontSize` down to kSmallestLabelSize (a field scrolls a longer text and cuts its first digits).
void showWhole(ui::TextField& field, const std::vector<std::string>& texts, double fontSize) {
    const double room = field.textRoom();
    for (const std::string& text : texts) {
        const double size = ui::fittingFontSize(text, room, fontSize, kSmallestLabelSize);
        if (size > 0) {
            field.setFontSize(size);
            field.setStringValue(text);
            return;
        }
    }
    field.setFontSize(fontSize);
    field.setStringValue("");
}

}  // namespace

const char* const DataFxtComponent::kBackwardAlert =
    "注意：当前操作将进行后复权（不推荐后复权，推荐使用前复权）。后复权时，最后的分析数据不进行盘中动态维护";

DataFxtComponent::DataFxtComponent(const ui::Rect& frame, float titleHeight, float dateHeight)
    : EUBase(frame),
      layout_(static_cast<float>(frame.width), static_cast<float>(frame.height), titleHeight, dateHeight),
      model_(static_cast<float>(frame.width), static_cast<float>(frame.height), titleHeight, dateHeight) {
    layoutLabel();
}

DataFxtComponent::DataFxtComponent(const ui::Rect& frame, EGetData& hub, float titleHeight, float dateHeight)
    : EUBase(frame, hub),
      layout_(static_cast<float>(frame.width), static_cast<float>(frame.height), titleHeight, dateHeight),
      model_(static_cast<float>(frame.width), static_cast<float>(frame.height), titleHeight, dateHeight),
      feed_(std::make_unique<KLineFeed>(*this, hub, quoteLink(), nullptr)) {
    model_.setDelegate(feed_.get());
    layoutLabel();
}

DataFxtComponent::DataFxtComponent(const ui::Rect& frame, EGetData& hub, AppClock& clock, float titleHeight,
                                   float dateHeight)
    : EUBase(frame, hub),
      layout_(static_cast<float>(frame.width), static_cast<float>(frame.height), titleHeight, dateHeight),
      model_(static_cast<float>(frame.width), static_cast<float>(frame.height), titleHeight, dateHeight),
      feed_(std::make_unique<KLineFeed>(*this, hub, quoteLink(), &clock)) {
    model_.setDelegate(feed_.get());
    layoutLabel();
}

DataFxtComponent::~DataFxtComponent() {
    // The feed goes first: nothing it still awaits may reach a chart half taken down.
    model_.setDelegate(nullptr);
    feed_.reset();
}

void DataFxtComponent::loadStock(const std::string& gpcode, std::int32_t setcode, bool current) {
    if (feed_) {
        feed_->loadStock(gpcode, setcode, current);
    }
}

void DataFxtComponent::refreshStock() {
    if (feed_) {
        feed_->refresh();
    }
}

void DataFxtComponent::setTickCount(std::int32_t count) {
    if (feed_) {
        feed_->setTickCount(count);
    }
}

void DataFxtComponent::setReplyObserver(KLineFeed::ReplyObserver observer) {
    if (feed_) {
        feed_->setReplyObserver(std::move(observer));
    }
}

void DataFxtComponent::layoutLabel() {
    setAcceptsFirstResponder(true);
    // The panes' picture is opaque and covers the view: nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    namespace colors = kline_colors;
    nameField_ = makeField(*this, layout_.nameField, colors::white(), kNameFontSize, ui::Alignment::Left);
    for (std::size_t i = 0; i < kLegendFieldCount; ++i) {
        const ui::Rect frame = i < 3   ? layout_.maFields[i]
                               : i < 6 ? layout_.volFields[i - 3]
                                       : layout_.zbFields[i - 6];
        legendFields_[i] = makeField(*this, frame, legendColour(i), kLegendFontSize, ui::Alignment::Left);
    }
    for (std::size_t k = 0; k < axisArray_.size(); ++k) {
        axisArray_[k] = makeField(*this, layout_.axisLabels[k], colors::rising(),
                                  k == KLineLayout::kVolumeUnitLabel ? kUnitLabelFontSize : kLegendFontSize,
                                  ui::Alignment::Right);
        if (k == KLineLayout::kVolumeUnitLabel) {
            axisArray_[k]->setTag(12);
        }
    }

    zbButton_ = new ui::PopUpButton(layout_.zbButton);
    for (std::size_t i = 0; i < zbTable().size(); ++i) {
        zbButton_->addItem(std::string(zbTable()[i].name), static_cast<int>(i),
                           [this](ui::MenuItem& item) { zbClickAction(item.tag()); });
    }
    zqButton_ = new ui::PopUpButton(layout_.zqButton);
    zqButton_->setText("周期");
    for (std::size_t i = 0; i < kPeriods.size(); ++i) {
        zqButton_->addItem(std::string(kPeriods[i].item), static_cast<int>(i),
                           [this](ui::MenuItem& item) { periodClickAction(item.tag()); });
    }
    fqButton_ = new ui::PopUpButton(layout_.fqButton);
    fqButton_->setText(QString::fromUtf8(kFqItems[0].data(), static_cast<qsizetype>(kFqItems[0].size())));
    for (std::size_t i = 0; i < kFqItems.size(); ++i) {
        fqButton_->addItem(std::string(kFqItems[i]), static_cast<int>(i),
                           [this](ui::MenuItem& item) { fqClickAction(item.tag()); });
    }
    // A pop-up only changes its value: the keys stay with the chart after a choice.
    for (ui::PopUpButton* button : {zbButton_, zqButton_, fqButton_}) {
        button->setFocusPolicy(Qt::NoFocus);
        addSubview(button);
    }

    // Kept as a child but hidden until the cross-hair is shown.
    detailView_ = new DataFxtDetailComponent(layout_.leftDetailRect);
    addSubview(detailView_);
    detailView_->hide();
}

void DataFxtComponent::placeControls() {
    ui::setWidgetFrame(*nameField_, layout_.nameField);
    for (std::size_t i = 0; i < kLegendFieldCount; ++i) {
        ui::setWidgetFrame(*legendFields_[i], i < 3   ? layout_.maFields[i]
                                              : i < 6 ? layout_.volFields[i - 3]
                                                      : layout_.zbFields[i - 6]);
    }
    for (std::size_t k = 0; k < axisArray_.size(); ++k) {
        ui::setWidgetFrame(*axisArray_[k], layout_.axisLabels[k]);
    }
    ui::setWidgetFrame(*zbButton_, layout_.zbButton);
    ui::setWidgetFrame(*zqButton_, layout_.zqButton);
    ui::setWidgetFrame(*fqButton_, layout_.fqButton);
}

void DataFxtComponent::setFrame(const ui::Rect& frame) {
    EUBase::setFrame(frame);
    layout_ = KLineLayout(static_cast<float>(frame.width), static_cast<float>(frame.height),
                          layout_.titleHeight, layout_.dateHeight);
    placeControls();
    model_.setFrame(static_cast<float>(frame.width), static_cast<float>(frame.height));
    // The window over the bars stays; a cross-hair shown moves with its bar to the new scale.
    if (crossShown_) {
        placeCross(model_.cursor());
        drawCaption();
    }
    redraw();
}

void DataFxtComponent::showAnalyse(std::span<const Analyse_Unit> bars, const SinHqInfo& info) {
    hideCross();
    titleName_ = info.gpname;
    model_.showAnalyse(bars, info);
    takeCurrent(true);
    detailView_->setCurrInfo(info);
    detailView_->setShowType(model_.periodIndex());
    redraw();
}

bool DataFxtComponent::refreshAnalyse(const SinHqInfo& info, std::int32_t nowDate, std::int32_t nowHour,
                                      std::int32_t nowMinute) {
    const bool wasCurrent = takeCurrent(true);
    if (model_.applyLiveQuote(info, nowDate, nowHour, nowMinute) != LiveUpdateResult::Ignored ||
        !wasCurrent) {
        redraw();
    }
    return true;
}

void DataFxtComponent::setCurrent(bool current) {
    if (takeCurrent(current) != current) {
        redraw();
    }
}

bool DataFxtComponent::takeCurrent(bool current) {
    const bool was = std::exchange(current_, current);
    if (was != current) {
        // The legend's values and the price scale describe the bars: they are greyed with them.
        for (std::size_t i = 0; i < kLegendFieldCount; ++i) {
            legendFields_[i]->setTextColor(current ? legendColour(i) : ui::Color::gray());
        }
        for (ui::TextField* label : axisArray_) {
            label->setTextColor(current ? kline_colors::rising() : ui::Color::gray());
        }
    }
    return was;
}

void DataFxtComponent::setTitleName(const std::string& name) {
    titleName_ = name;
    redraw();
}

void DataFxtComponent::redraw() {
    picture_.invalidate();
    update();
}

DataFxtComponent::PictureKey DataFxtComponent::pictureKey() const {
    const auto& bars = model_.m_AnalyseData();
    PictureKey k;
    k.dataFlag = model_.dataFlag();
    k.current = current_;
    k.barsData = bars.data();
    k.barCount = bars.size();
    if (!bars.empty()) {
        const Analyse_Unit& b = bars.back();
        k.newest = {b.openp, b.highp, b.lowp, b.closep, b.amount, static_cast<float>(b.volumn)};
    }
    k.window = {model_.m_ReadNum(), model_.m_LeftNum(), model_.m_DrawNum(), model_.periodIndex(),
                model_.fqFlag(),    model_.zbIndex(),   model_.drawIndex()};
    k.scale = {model_.dPer(),       model_.m_fPerUnitHeight(),
               model_.m_MaxPrice(), model_.m_MinPrice(),
               model_.fVolUnit(),   model_.m_MaxZb(),
               model_.m_MinZb(),    model_.viewWidth(),
               model_.viewHeight(), static_cast<float>(model_.m_MaxVol())};
    return k;
}

void DataFxtComponent::prepareFullDrawing() {
    // A full drawing puts the cross-hair on its bar's centre (a pointer move leaves it at the pointer).
    if (crossShown_ && model_.dataFlag() && !model_.m_AnalyseData().empty() &&
        model_.cursor() >= model_.m_LeftNum()) {
        placeCross(model_.cursor());
    }
}

void DataFxtComponent::paintCrossHair(ui::Canvas& canvas) const {
    if (crossShown_ && model_.dataFlag() && !model_.m_AnalyseData().empty() && model_.canDraw()) {
        paintScene(crossHairScene(layout_, static_cast<float>(crossX_), static_cast<float>(crossY_)), canvas);
    }
}

void DataFxtComponent::emptyLabels() {
    // A chart that was never asked for a stock has no title.
    nameField_->setStringValue(titleName_.empty() ? "" : chartTitle(titleName_, model_.periodIndex()));
    for (ui::TextField* field : legendFields_) {
        field->setStringValue("");
    }
    for (ui::TextField* field : axisArray_) {
        field->setStringValue("");
    }
    hideFxtDetail();
}

void DataFxtComponent::updateLabels() {
    zqButton_->selectItemAtIndex(model_.periodIndex());
    if (!model_.showsBars()) {
        emptyLabels();
        return;
    }
    nameField_->setStringValue(chartTitle(titleName_, model_.periodIndex()));
    zbButton_->selectItemAtIndex(model_.zbIndex());
    const auto texts = axisTexts(model_);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        std::vector<std::string> choices{texts[k]};
        for (std::string& shorter : shorterAxisTexts(model_, static_cast<int>(k))) {
            choices.push_back(std::move(shorter));
        }
        showWhole(*axisArray_[k], choices,
                  k == KLineLayout::kVolumeUnitLabel ? kUnitLabelFontSize : kLegendFontSize);
    }
    drawCaption();
}

void DataFxtComponent::draw(ui::Canvas& canvas, const ui::Rect&) {
    // No background: the chart lies on the black area of its page.
    prepareFullDrawing();
    paintScene(scene(), canvas);
    paintCrossHair(canvas);
    updateLabels();
}

KLineScene DataFxtComponent::scene() const {
    KLineScene scene = chartScene(model_, layout_);
    if (!current_) {
        greyOut(scene);
    }
    return scene;
}

void DataFxtComponent::preparePicture(double ratio) {
    const ui::Size size{static_cast<double>(width()), static_cast<double>(height())};
    const PictureKey key = pictureKey();
    if (!picture_.holds(size, ratio) || !(key == pictureKey_)) {
        prepareFullDrawing();
        // On the page's black, so that the picture is opaque and goes back with a plain copy.
        ui::Canvas& chart = picture_.beginDrawing(size, ratio, ui::Color::black());
        paintScene(scene(), chart);
        picture_.endDrawing();
        pictureKey_ = key;
        ++chartDraws_;
        updateLabels();
    }
}

void DataFxtComponent::paintForScreen(ui::Canvas& canvas, double ratio) {
    preparePicture(ratio);
    canvas.drawBitmap(picture_);
    paintCrossHair(canvas);
}

void DataFxtComponent::updateCrossHair(ui::Point before) {
    update(crossHairStrips(before));
}

QRegion DataFxtComponent::crossHairStrips(ui::Point before) const {
    // Each line's width and its antialiased edge fit in five pixels.
    const int h = height();
    const int lineRight = static_cast<int>(std::ceil(layout_.kLineRect.maxX())) + 2;
    QRegion strips;
    for (const ui::Point& p : {before, crossPoint()}) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            continue;
        }
        strips += QRect(static_cast<int>(std::floor(p.x)) - 2, 0, 5, h);
        strips += QRect(0, static_cast<int>(std::floor(h - p.y)) - 2, lineRight, 5);
    }
    return strips;
}

void DataFxtComponent::paintEvent(QPaintEvent* event) {
    const std::uint64_t draws = chartDraws_;
    preparePicture(devicePixelRatioF());
    {
        // One rectangle at a time: a copy clipped to a rectangle is a plain copy of the picture's
        // pixels, where a region clip would blend it span by span.
        QPainter painter(this);
        ui::Canvas canvas(&painter, height());
        for (const QRect& part : event->region()) {
            painter.setClipRect(part);
            canvas.drawBitmap(picture_);
        }
        painter.setClipping(false);
        paintCrossHair(canvas);
    }
    // The panes changed without a redraw() while only the cross-hair's strips were due: the rest of
    // the view shows the old panes until it is painted too.
    if (chartDraws_ != draws && !(QRegion(rect()) - event->region()).isEmpty()) {
        update();
    }
}

void DataFxtComponent::drawCaption() {
    const ui::Rect name = ui::widgetFrame(*nameField_);
    const KLineLegend legend = ::drawCaption(model_, layout_, name.maxX(), [](const std::string& text) {
        return ui::measureText(text, kMeasureFontSize).width;
    });
    std::size_t i = 0;
    auto apply = [&](const std::optional<LegendField>& f) {
        // A field repaints only when its text or place changed.
        if (f) {
            if (legendFields_[i]->stringValue() != f->text) {
                legendFields_[i]->setStringValue(f->text);
            }
            if (!(ui::widgetFrame(*legendFields_[i]) == f->frame)) {
                ui::setWidgetFrame(*legendFields_[i], f->frame);
            }
        }
        ++i;
    };
    for (const auto& f : legend.ma) {
        apply(f);
    }
    for (const auto& f : legend.vol) {
        apply(f);
    }
    for (const auto& f : legend.zb) {
        apply(f);
    }

    const auto& bars = model_.m_AnalyseData();
    const std::int32_t cursor = model_.cursor();
    if (!crossShown_ || cursor < 0 || cursor >= static_cast<std::int32_t>(bars.size())) {
        return;
    }
    // Each bar is measured against the bar before it. The snapshot's previous close is today's, not
    // that of the oldest bar held: that bar, with none before it, has no change to show.
    Analyse_Unit previous;
    if (cursor >= 1) {
        previous = bars[static_cast<std::size_t>(cursor - 1)];
    }
    // The box sits on the side away from the cross-hair.
    const bool rightHalf = model_.barCentre(cursor) > model_.drawWidth() / 2;
    const ui::Rect& side = rightHalf ? layout_.leftDetailRect : layout_.rightDetailRect;
    if (!(detailView_->frame() == side)) {
        detailView_->setFrame(side);
    }
    detailView_->showDetail(bars[static_cast<std::size_t>(cursor)], previous);
}

// --- Cross-hair and detail box -------------------------------------------------------------------

void DataFxtComponent::placeCross(std::int32_t bar) {
    const auto& bars = model_.m_AnalyseData();
    crossX_ = model_.barCentre(bar);
    if (bar >= 0 && bar < static_cast<std::int32_t>(bars.size())) {
        crossY_ = model_.getYPos(bars[static_cast<std::size_t>(bar)].closep, 1);
    }
}

void DataFxtComponent::showFxtDetail() {
    detailView_->show();
    detailView_->raise();
}

void DataFxtComponent::hideFxtDetail() {
    detailView_->hide();
}

void DataFxtComponent::hideCross() {
    crossShown_ = false;
    hideFxtDetail();
    legendBackToWindow();
    update();
}

void DataFxtComponent::legendBackToWindow() {
    if (!model_.dataFlag() || model_.waitingForBars()) {
        return;
    }
    // Without the cross-hair the legend shows the newest bar of the window, as it did before.
    model_.setCursor(std::max(std::min(model_.m_LeftNum() + model_.m_DrawNum(), model_.m_ReadNum()) - 1, 0));
    drawCaption();
}

// --- Keys ----------------------------------------------------------------------------------------

void DataFxtComponent::dealKeyBoardEvent(const ui::KeyEvent& event) {
    // The period keys act also while a reload is on its way: each moves on from the period last
    // chosen, and only the newest choice's bars are taken.
    switch (event.keyCode) {
        case ui::key::RightBracket:
        case ui::key::F8:
            periodClickAction((model_.periodIndex() + 1) % kPeriodCount);
            return;
        case ui::key::LeftBracket:
            periodClickAction((model_.periodIndex() + kPeriodCount - 1) % kPeriodCount);
            return;
        default:
            break;
    }
    // After a period or adjustment change no bars are held until the reload arrives.
    if (model_.waitingForBars() || model_.moreFxtFlag()) {
        return;
    }
    if (model_.m_LeftNum() + model_.m_DrawNum() > model_.m_ReadNum()) {
        model_.setWindow(model_.m_LeftNum(), model_.m_ReadNum() - model_.m_LeftNum());
    }
    switch (event.keyCode) {
        case ui::key::LeftArrow:
            arrowLeft();
            break;
        case ui::key::RightArrow:
            arrowRight();
            break;
        case ui::key::DownArrow:
            zoom(true);
            break;
        case ui::key::UpArrow:
            zoom(false);
            break;
        default:
            break;
    }
}

void DataFxtComponent::windowChanged() {
    model_.calDataEx();
    model_.calIt();
    model_.calZB();
    redraw();
}

void DataFxtComponent::arrowLeft() {
    const std::int32_t left = model_.m_LeftNum(), count = model_.m_DrawNum(), cursor = model_.cursor();
    if (!crossShown_) {
        model_.setCursor(std::min(left + count - 1, model_.m_ReadNum() - 1));
        crossShown_ = true;
        placeCross(model_.cursor());
        showFxtDetail();
        drawCaption();
        update();
        return;
    }
    if (cursor <= 0) {
        return;
    }
    // A cursor lying two or more bars left of the window snaps to its first bar.
    const std::int32_t next = cursor <= left - 2 ? left : cursor - 1;
    model_.setCursor(next);
    if (next >= left) {
        const ui::Point before = crossPoint();
        placeCross(next);
        drawCaption();
        updateCrossHair(before);
        return;
    }
    model_.setWindow(left - 1, count);
    if (model_.m_LeftNum() <= kArrowPagingMargin) {
        model_.askForOlderBars();
    }
    windowChanged();
}

void DataFxtComponent::arrowRight() {
    const std::int32_t left = model_.m_LeftNum(), count = model_.m_DrawNum(), cursor = model_.cursor();
    const std::int32_t last = model_.m_ReadNum() - 1;
    if (!crossShown_) {
        arrowLeft();
        return;
    }
    if (cursor >= last) {
        return;
    }
    const std::int32_t next = cursor + 1 < left - 2 ? left : cursor + 1;
    if (next >= left + count) {
        if (left + count >= model_.m_ReadNum()) {
            return;
        }
        model_.setWindow(left + 1, count);
        windowChanged();
    }
    const ui::Point before = crossPoint();
    model_.setCursor(std::min(next, last));
    placeCross(model_.cursor());
    drawCaption();
    updateCrossHair(before);
}

void DataFxtComponent::zoom(bool out) {
    const std::int32_t left = model_.m_LeftNum(), count = model_.m_DrawNum();
    if (out) {
        // The newest visible bar stays unless the window reaches the oldest bar. The wider window
        // shows at once with the bars held (its pitch must fit it); older bars join it when they come.
        model_.setWindow(std::max(left - kZoomStep, 0), count + kZoomStep);
        windowChanged();
        if (model_.m_LeftNum() <= kZoomPagingMargin && !model_.isAllData()) {
            model_.askForOlderBars();
        }
        return;
    } else if (count - kZoomStep < kMinimumBars) {
        model_.setWindow(std::max(left + count - kMinimumBars, 0), kMinimumBars);
    } else {
        model_.setWindow(left + kZoomStep, count - kZoomStep);
    }
    windowChanged();
}

// --- Mouse ---------------------------------------------------------------------------------------

std::int32_t DataFxtComponent::barAt(double x) const {
    const double clamped = std::min(x, static_cast<double>(model_.drawWidth()) - 1);
    const std::int32_t column =
        model_.dPer() > 0 ? static_cast<std::int32_t>(std::floor(clamped / model_.dPer())) : 0;
    return std::min(model_.m_LeftNum() + std::max(column, 0), model_.m_ReadNum() - 1);
}

void DataFxtComponent::mouseDown(const ui::MouseEvent&) {
    setFocus();
    moveFlag_ = false;
}

void DataFxtComponent::mouseMoved(const ui::MouseEvent& event) {
    moveFlag_ = true;
    if (!crossShown_ || model_.moreFxtFlag() || model_.waitingForBars()) {
        return;
    }
    const ui::Point p = convertFromWindow(event.locationInWindow);
    const std::int32_t k = barAt(p.x);
    if (k < 0) {
        return;
    }
    model_.setCursor(k);
    const ui::Point before = crossPoint();
    // The vertical line follows the pointer; the next full redraw puts it on the bar's centre.
    crossX_ = p.x;
    crossY_ = model_.getYPos(model_.m_AnalyseData()[static_cast<std::size_t>(k)].closep, 1);
    drawCaption();
    updateCrossHair(before);
}

void DataFxtComponent::mouseUp(const ui::MouseEvent& event) {
    if (event.clickCount != 2) {
        return;
    }
    const ui::Point p = convertFromWindow(event.locationInWindow);
    if (p.x > model_.drawWidth() && p.x < model_.viewWidth()) {
        if (operProcessDelegate() != nullptr) {
            operProcessDelegate()->getHQProcess("", -1, kSwitchChartFunction, -1, -1);
        }
    } else if (crossShown_) {
        if (!moveFlag_) {
            crossShown_ = false;
            legendBackToWindow();
        }
        hideFxtDetail();
        update();
    } else if (!moveFlag_ && !model_.waitingForBars()) {
        const std::int32_t k = barAt(p.x);
        if (k >= 0 && !model_.m_AnalyseData().empty()) {
            model_.setCursor(k);
            crossShown_ = true;
            placeCross(k);
            showFxtDetail();
            drawCaption();
            update();
        }
    }
    moveFlag_ = false;
}

// --- Pop-ups -------------------------------------------------------------------------------------

void DataFxtComponent::periodClickAction(int tag) {
    if (tag < 0 || tag >= kPeriodCount) {
        return;
    }
    // Choosing the period already shown reloads it as well. The bars of the period left go at once.
    zqButton_->selectItemAtIndex(tag);
    model_.changePeriod(tag);
    hideCross();
    redraw();
}

void DataFxtComponent::zbClickAction(int tag) {
    if (model_.changeZb(tag)) {
        redraw();
    }
}

void DataFxtComponent::changeZb(std::int32_t zbIndex) {
    if (zbIndex != model_.zbIndex()) {
        zbClickAction(zbIndex);
    }
}

void DataFxtComponent::fqClickAction(int tag) {
    if (!model_.changeFq(tag)) {
        return;
    }
    hideCross();
    redraw();
    fqButton_->selectItemWithTag(tag);
    if (tag == kFqBackward) {
        ui::runAlert(ui::Alert::notice(kBackwardAlert));
    }
}
