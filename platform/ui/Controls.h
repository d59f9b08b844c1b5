#pragma once
// The plain controls: labels, push buttons, check boxes, boxes, image views, segmented controls,
// steppers and date pickers. Actions run only for the user's own changes, never for the program's.

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/View.h"

class QToolButton;

namespace ui {

class Label : public QLabel {
public:
    explicit Label(const Rect& frame, const std::string& text = {});
    std::string stringValue() const { return text().toStdString(); }
    void setStringValue(const std::string& text);
    void setFontSize(double size);
    void setTextColor(const Color& color);
    // Clear unless set.
    void setBackgroundColor(const Color& color);
    void setAlignment(Alignment alignment);
};

class Button : public QPushButton {
public:
    // Momentary buttons act on each click; push-on/push-off ones also toggle their state.
    enum class Type { MomentaryPush, PushOnPushOff };
    Button(const Rect& frame, const std::string& title, Type type = Type::MomentaryPush);

    std::string title() const { return text().toStdString(); }
    void setTitle(const std::string& title);
    void setTitleColor(const Color& color);
    int state() const { return isChecked() ? 1 : 0; }
    void setState(int state) { setChecked(state != 0); }
    void setBordered(bool bordered) { setFlat(!bordered); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setAction(std::function<void(Button&)> action) { action_ = std::move(action); }
    // As if the user clicked it.
    void performClick() { click(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int tag_ = 0;
    std::function<void(Button&)> action_;
};

class CheckBox : public QCheckBox {
public:
    CheckBox(const Rect& frame, const std::string& title);
    int state() const { return isChecked() ? 1 : 0; }
    void setState(int state) { setChecked(state != 0); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setAction(std::function<void(CheckBox&)> action) { action_ = std::move(action); }

private:
    int tag_ = 0;
    std::function<void(CheckBox&)> action_;
};

// A framed group with an optional title; its subviews are placed in its own coordinates.
class Box : public View {
public:
    explicit Box(const Rect& frame, const std::string& title = {});
    void setTitle(const std::string& title);
    void draw(Canvas& canvas, const Rect& dirty) override;

private:
    std::string title_;
};

// Shows an image stretched over its bounds.
class ImageView : public View {
public:
    explicit ImageView(const Rect& frame, Image image = {});
    void setImage(const Image& image);
    const Image& image() const { return image_; }
    void draw(Canvas& canvas, const Rect& dirty) override;

private:
    Image image_;
};

class SegmentedControl : public QTabBar {
public:
    explicit SegmentedControl(const Rect& frame, int segmentCount = 1);
    void setSegmentCount(int count);
    int segmentCount() const { return count(); }
    void setLabel(int segment, const std::string& label);
    std::string label(int segment) const;
    void setWidth(int segment, double width);
    int selectedSegment() const { return currentIndex(); }
    void setSelectedSegment(int segment) { setCurrentIndex(segment); }
    void setAction(std::function<void(SegmentedControl&)> action) { action_ = std::move(action); }

protected:
    QSize tabSizeHint(int index) const override;

private:
    std::vector<double> widths_;
    std::function<void(SegmentedControl&)> action_;
};

// Two arrows that step a value between limits.
class Stepper : public QWidget {
public:
    explicit Stepper(const Rect& frame);
    double value() const { return value_; }
    void setValue(double value);
    void setMinValue(double v) { min_ = v; }
    void setMaxValue(double v) { max_ = v; }
    void setIncrement(double v) { increment_ = v; }
    void setValueWraps(bool wraps) { wraps_ = wraps; }
    void setAction(std::function<void(Stepper&)> action) { action_ = std::move(action); }
    // As if the user clicked the upper (+1) or lower (-1) arrow.
    void step(int direction);
    // The arrow of the last click: +1 upper, -1 lower, 0 before any. A value held at its limit
    // does not tell the direction, this does.
    int lastDirection() const { return lastDirection_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The upper arrow takes the upper half of the frame, the lower one the rest.
    void layoutArrows();

    double value_ = 0, min_ = 0, max_ = 59, increment_ = 1;
    int lastDirection_ = 0;
    bool wraps_ = false;
    QToolButton* up_;
    QToolButton* down_;
    std::function<void(Stepper&)> action_;
};

// Dates are numbers yyyymmdd.
class DatePicker : public QDateEdit {
public:
    explicit DatePicker(const Rect& frame);
    int dateValue() const;
    void setDateValue(int yyyymmdd);
    // The latest date the user may pick.
    void setMaxDate(int yyyymmdd);
    void setAction(std::function<void(DatePicker&)> action) { action_ = std::move(action); }

private:
    bool settingByProgram_ = false;
    std::function<void(DatePicker&)> action_;
};

}  // namespace ui
