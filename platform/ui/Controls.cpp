/*
 * Puts Qt's widgets behind form controls that take a frame and report to a single action, and
 * draws the box and the picture view on a Canvas. A Qt signal connected in a control's constructor
 * runs the action with the control itself as argument; without an action nothing happens. Changes
 * made by the program do not run it: most signals used come from clicks, and the date picker marks
 * its own changes with a flag.
 */
#include "platform/ui/Controls.h"

#include <QStyleOptionButton>
#include <QToolButton>

#include <algorithm>

#include "platform/ui/detail/PaintedPalettes.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

namespace {

QDate toQDate(int yyyymmdd) {
    // Drops the last four digits for the year, then takes the middle two and the last two. Zero
    // gives month 0, an invalid QDate.
    return QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

}  // namespace

// ---- Label

Label::Label(const Rect& frame, const std::string& text) : QLabel(detail::toQString(text)) {
    setWidgetFrame(*this, frame);
    // QLabel centres vertically by default; this starts the text at the top from the outset.
    setAlignment(Alignment::Left);
}

void Label::setStringValue(const std::string& text) {
    setText(detail::toQString(text));
}
void Label::setFontSize(double size) {
    setFont(detail::systemFont(size));
}
void Label::setTextColor(const Color& color) {
    detail::setPaletteColor(*this, QPalette::WindowText, color);
}

void Label::setBackgroundColor(const Color& color) {
    detail::setPaletteColor(*this, QPalette::Window, color);
    // A fully transparent colour turns the filling off, so the parent shows through.
    setAutoFillBackground(color.a > 0);
}

void Label::setAlignment(Alignment alignment) {
    QLabel::setAlignment(detail::toQtAlignment(alignment) | Qt::AlignTop);
}

// ---- Button

Button::Button(const Rect& frame, const std::string& title, Type type)
    : QPushButton(detail::toQString(title)) {
    setWidgetFrame(*this, frame);
    setCheckable(type == Type::PushOnPushOff);
    // clicked() comes after the checked state has changed, so the action sees the new state;
    // setChecked() does not emit it.
    connect(this, &QPushButton::clicked, this, [this] {
        if (action_)
            action_(*this);
    });
}

void Button::setTitle(const std::string& title) {
    setText(detail::toQString(title));
}

void Button::setTitleColor(const Color& color) {
    detail::setPaletteColor(*this, QPalette::ButtonText, color);
}

void Button::paintEvent(QPaintEvent* /*event*/) {
    QStyleOptionButton option;
    initStyleOption(&option);
    detail::paintPushButton(*this, option);
}

// ---- CheckBox

CheckBox::CheckBox(const Rect& frame, const std::string& title) : QCheckBox(detail::toQString(title)) {
    setWidgetFrame(*this, frame);
    connect(this, &QCheckBox::clicked, this, [this] {
        if (action_)
            action_(*this);
    });
}

// ---- Box

Box::Box(const Rect& frame, const std::string& title) : View(frame), title_(title) {}

void Box::setTitle(const std::string& title) {
    title_ = title;
    setNeedsDisplay();
}

void Box::draw(Canvas& canvas, const Rect&) {
    Rect b = bounds();
    // The top line is lowered so that the title straddles it: in a box 100 high the line lies at
    // 91.5 and the title spans 84 to 100.
    double top = title_.empty() ? b.height : b.height - 8;
    canvas.setStrokeColor(Color::calibrated(0.6, 0.6, 0.6));
    canvas.setLineWidth(1);
    canvas.strokeRect({0.5, 0.5, b.width - 1, top - 1});
    if (!title_.empty())
        canvas.drawText(title_, {8, b.height - 16, b.width - 16, 16}, {12, Color::black()});
}

// ---- ImageView

ImageView::ImageView(const Rect& frame, Image image) : View(frame), image_(std::move(image)) {}

void ImageView::setImage(const Image& image) {
    image_ = image;
    setNeedsDisplay();
}

void ImageView::draw(Canvas& canvas, const Rect&) {
    // The picture is stretched to the bounds, whatever its proportions.
    canvas.drawImage(image_, bounds());
}

// ---- SegmentedControl

SegmentedControl::SegmentedControl(const Rect& frame, int segmentCount) {
    setWidgetFrame(*this, frame);
    setExpanding(false);
    setDrawBase(false);
    setSegmentCount(segmentCount);
    // tabBarClicked also comes for the segment already selected, and not for a selection made by
    // the program. A click beside the segments gives -1.
    connect(this, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0)
            return;
        // Selected before the action runs, so that it reads the new index.
        setCurrentIndex(index);
        if (action_)
            action_(*this);
    });
}

void SegmentedControl::setSegmentCount(int count) {
    while (QTabBar::count() > count)
        removeTab(QTabBar::count() - 1);
    while (QTabBar::count() < count)
        addTab(QString());
    // One width a segment; 0 means the natural width.
    widths_.resize(std::size_t(count), 0);
}

void SegmentedControl::setLabel(int segment, const std::string& label) {
    setTabText(segment, detail::toQString(label));
}

std::string SegmentedControl::label(int segment) const {
    return tabText(segment).toStdString();
}

void SegmentedControl::setWidth(int segment, double width) {
    if (segment < 0 || segment >= count())
        return;
    widths_[std::size_t(segment)] = width;
    updateGeometry();
    update();
}

QSize SegmentedControl::tabSizeHint(int index) const {
    QSize hint = QTabBar::tabSizeHint(index);
    // addTab() can ask for a size before setSegmentCount() has lengthened widths_, hence the
    // check.
    double w = index < int(widths_.size()) ? widths_[std::size_t(index)] : 0;
    if (w > 0)
        hint.setWidth(int(w));
    return hint;
}

// ---- Stepper

Stepper::Stepper(const Rect& frame) : up_(new QToolButton(this)), down_(new QToolButton(this)) {
    setWidgetFrame(*this, frame);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    layoutArrows();
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

// Forms make their steppers before they know where they go: the arrows follow every new frame.
void Stepper::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutArrows();
}

void Stepper::layoutArrows() {
    // With an odd height the lower arrow gets the extra pixel: 23 splits into 11 and 12.
    int h = height() / 2;
    up_->setGeometry(0, 0, width(), h);
    down_->setGeometry(0, h, width(), height() - h);
}

void Stepper::setValue(double value) {
    // Does not run the action. std::clamp needs min_ to be no greater than max_.
    value_ = std::clamp(value, min_, max_);
}

void Stepper::step(int direction) {
    // Set before the action, which can thus tell the arrows apart even when the value stays at a
    // limit.
    lastDirection_ = direction > 0 ? 1 : -1;
    double next = value_ + direction * increment_;
    // The overshoot is not carried over: from 9 in 0 to 10 with an increment of 3, a step up gives
    // 0 when wrapping and 10 otherwise.
    if (next > max_)
        next = wraps_ ? min_ : max_;
    if (next < min_)
        next = wraps_ ? max_ : min_;
    value_ = next;
    if (action_)
        action_(*this);
}

// ---- DatePicker

DatePicker::DatePicker(const Rect& frame) {
    setWidgetFrame(*this, frame);
    setCalendarPopup(true);
    setDisplayFormat("yyyy-MM-dd");
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!settingByProgram_ && action_)
            action_(*this);
    });
}

int DatePicker::dateValue() const {
    QDate d = date();
    return d.year() * 10000 + d.month() * 100 + d.day();
}

void DatePicker::setDateValue(int yyyymmdd) {
    // dateChanged is emitted during setDate(), so raising the flag around the call is enough to
    // keep the action quiet.
    settingByProgram_ = true;
    setDate(toQDate(yyyymmdd));
    settingByProgram_ = false;
}

void DatePicker::setMaxDate(int yyyymmdd) {
    // A maximum earlier than the date shown moves that date and emits dateChanged, which must not
    // pass for the user's choice.
    settingByProgram_ = true;
    setMaximumDate(toQDate(yyyymmdd));
    settingByProgram_ = false;
}

}  // namespace ui
