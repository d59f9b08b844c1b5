/*
 * Puts a kit-style text field on top of Qt's line edit. A key press goes first to the keyDown()
 * hook and reaches the line edit only if the hook leaves it; there a validator built from the
 * InputFormatter accepts or rejects the resulting text. A rejection during a key press starts a
 * short cue, which paintEvent() draws over the finished field until a delayed callback ends it.
 */
#include "platform/ui/TextField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include <utility>

#include "platform/ui/InputTime.h"
#include "platform/ui/View.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

namespace {

// The frame of a field that refused a key.
constexpr QRgb kRefusalRed = 0xffe0302c;

// Works on its own copy of the formatter, so later changes to the caller's struct do not reach it.
// It never answers Intermediate: a text is either acceptable as it stands or refused.
class FormatterValidator : public QValidator {
public:
    FormatterValidator(const InputFormatter& formatter, QObject* parent)
        : QValidator(parent), formatter_(formatter) {}
    State validate(QString& input, int&) const override {
        return formatter_.isPartialStringValid(input.toStdString()) ? Acceptable : Invalid;
    }

private:
    InputFormatter formatter_;
};

}  // namespace

bool InputFormatter::isPartialStringValid(const std::string& proposed) const {
    if (proposed.empty())
        return true;
    QString text = QString::fromUtf8(proposed.data(), qsizetype(proposed.size()));
    if (text.size() > maxLength)
        return false;
    bool dotSeen = false;
    for (QChar c : text) {
        char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            continue;
        // Only the first dot passes: with allowsDecimalPoint set, "1.5" is valid and "1.5." fails
        // at its second dot. A lone "." is valid too, so callers that parse the text must cope
        // with it.
        if (u == '.' && allowsDecimalPoint && !dotSeen) {
            dotSeen = true;
            continue;
        }
        if (allowsLetters && ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')))
            continue;
        return false;
    }
    return true;
}

// The parent owns the result and deletes it with itself.
QValidator* makeFormatterValidator(const InputFormatter& formatter, QObject* parent) {
    return new FormatterValidator(formatter, parent);
}

TextField::TextField(const Rect& frame, const std::string& text) : QLineEdit(detail::toQString(text)) {
    setWidgetFrame(*this, frame);
    // A key refused: the program's texts are rejected too, unseen.
    QObject::connect(this, &QLineEdit::inputRejected, this, [this] {
        if (inKeyPress_)
            showRefusal();
    });
}

void TextField::setStringValue(const std::string& text) {
    setText(detail::toQString(text));
}

void TextField::setFontSize(double size) {
    setFont(detail::systemFont(size));
}

void TextField::setTextColor(const Color& color) {
    detail::setPaletteColor(*this, QPalette::Text, color);
}

void TextField::setBackgroundColor(const Color& color) {
    detail::setPaletteColor(*this, QPalette::Base, color);
    setAttribute(Qt::WA_TranslucentBackground, color.a < 1);
}

void TextField::setAlignment(Alignment alignment) {
    // Qt replaces all alignment flags at once, so the vertical centring has to be given again with
    // each change.
    QLineEdit::setAlignment(detail::toQtAlignment(alignment) | Qt::AlignVCenter);
}

double TextField::textRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // The line edit keeps 2 pixels clear on either side of its text and one for the cursor.
    constexpr int kSideMargin = 2, kCursor = 1;
    // Contents 100 pixels wide without text margins leave 100 - 2 * 2 - 1 = 95.
    return contents.marginsRemoved(textMargins()).width() - 2 * kSideMargin - kCursor;
}

void TextField::setFormatter(const InputFormatter& formatter) {
    formatter_ = formatter;
    // The line edit does not own its validator, so the old one would otherwise stay a child of the
    // field until the field goes.
    delete validator_;
    validator_ = makeFormatterValidator(formatter, this);
    setValidator(validator_);
}

void TextField::setNextKeyView(QWidget* next) {
    if (next)
        QWidget::setTabOrder(this, next);
}

void TextField::focusInEvent(QFocusEvent* event) {
    becameFirstResponder();
    QLineEdit::focusInEvent(event);
    // The program's and the keyboard's moves select the whole text (Window::makeFirstResponder, and
    // Tab here), so that what is typed replaces it; a click selects it once it comes up.
    focusedByClick_ = event->reason() == Qt::MouseFocusReason;
}

void TextField::focusOutEvent(QFocusEvent* event) {
    focusedByClick_ = false;
    QLineEdit::focusOutEvent(event);
}

void TextField::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    // A first click selects the whole text, unless it dragged a selection of its own; the next ones
    // place the caret.
    if (std::exchange(focusedByClick_, false) && !hasSelectedText())
        selectAll();
}

void TextField::showRefusal() {
    QApplication::beep();
    ++refusals_;
    update();
    // Refusals may overlap, so they are counted: with keys refused at 0 and 0.2 seconds, the
    // callback at 0.4 leaves one and the callback at 0.6 clears the frame. The QPointer covers a
    // field destroyed in the meantime.
    inputLater(kRefusalSeconds, [field = QPointer<TextField>(this)] {
        if (field && --field->refusals_ == 0)
            field->update();
    });
}

void TextField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!showsRefusal())
        return;
    QPainter painter(this);
    constexpr int kWidth = 2;
    painter.setPen(QPen(QColor(kRefusalRed), kWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles the rectangle's edge, so insetting by half its width (1 pixel) keeps the
    // whole stroke inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
}

void TextField::keyPressEvent(QKeyEvent* event) {
    if (keyDown(toKeyEvent(*event))) {
        event->accept();
        return;
    }
    // Set only around the line edit's own handling, where inputRejected is emitted, so that the
    // constructor's handler can tell typed input from setStringValue().
    inKeyPress_ = true;
    QLineEdit::keyPressEvent(event);
    inKeyPress_ = false;
}

void TextField::keyReleaseEvent(QKeyEvent* event) {
    keyUp(toKeyEvent(*event));
    // Accepted whatever keyUp() does, so the release does not travel on to the parent widget.
    event->accept();
}

SecureTextField::SecureTextField(const Rect& frame) : TextField(frame) {
    // Only the display is masked; stringValue() still returns the typed text.
    setEchoMode(QLineEdit::Password);
}

}  // namespace ui
