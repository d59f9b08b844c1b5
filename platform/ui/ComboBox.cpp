#include "platform/ui/ComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "platform/ui/View.h"
#include "platform/ui/detail/PaintedPalettes.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

ComboBox::ComboBox(const Rect& frame, bool editable) {
    setWidgetFrame(*this, frame);
    setEditable(editable);
    setInsertPolicy(QComboBox::NoInsert);
    if (lineEdit())
        lineEdit()->installEventFilter(this);
    connect(this, &QComboBox::activated, this, [this] {
        if (onSelect_)
            onSelect_(*this);
    });
}

// As QComboBox paints itself, with the palette kept for its colours.
void ComboBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.palette = detail::paintedPalette(option.palette);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ComboBox::reloadData() {
    QString text = currentText();
    int selected = currentIndex();
    blockSignals(true);
    clear();
    int n = source_ ? source_->numberOfItems(*this) : 0;
    // All in one insertion: one at a time, the box redoes its model's bookkeeping for every item.
    QStringList items;
    items.reserve(n);
    for (int i = 0; i < n; ++i)
        items.append(detail::toQString(source_->itemAt(*this, i)));
    addItems(items);
    // Reloading keeps the choice where it still exists, and an editable box keeps its text.
    setCurrentIndex(selected < n ? selected : -1);
    if (isEditable())
        setEditText(text);
    blockSignals(false);
}

void ComboBox::selectItemAtIndex(int index) {
    setCurrentIndex(index < count() ? index : -1);
}

void ComboBox::setStringValue(const std::string& text) {
    if (isEditable()) {
        setEditText(detail::toQString(text));
    } else {
        setCurrentIndex(findText(detail::toQString(text)));
    }
}

void ComboBox::setFormatter(const InputFormatter& formatter) {
    if (isEditable())
        setValidator(makeFormatterValidator(formatter, this));
}

void ComboBox::focusInEvent(QFocusEvent* event) {
    becameFirstResponder();
    QComboBox::focusInEvent(event);
}

void ComboBox::keyPressEvent(QKeyEvent* event) {
    if (keyDown(toKeyEvent(*event))) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event) {
    // Keys typed into the editable part reach the hook first as well.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        if (keyDown(toKeyEvent(*static_cast<QKeyEvent*>(event))))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

}  // namespace ui
