#pragma once
// Text fields: editable, read-only or secure, with an input formatter, a next key view, and hooks
// through which a form learns of focus and keys (in the kit's key codes).

#include <QLineEdit>

#include <optional>
#include <string>

#include "platform/ui/Events.h"
#include "platform/ui/Geometry.h"

class QValidator;

namespace ui {

// Decides every edit of a field as a whole: digits always, one "." when allowed, ASCII letters when
// allowed, at most maxLength UTF-16 units. A refused edit leaves the field as it was.
struct InputFormatter {
    int maxLength = 100;
    bool allowsDecimalPoint = false;
    bool allowsLetters = false;

    bool isPartialStringValid(const std::string& proposed) const;
};

class TextField : public QLineEdit {
public:
    explicit TextField(const Rect& frame, const std::string& text = {});

    std::string stringValue() const { return text().toStdString(); }
    void setStringValue(const std::string& text);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    void setEditable(bool editable) { setReadOnly(!editable); }
    void setBordered(bool bordered) { setFrame(bordered); }
    void setFontSize(double size);
    void setTextColor(const Color& color);
    // Color::clear() lets the superview show through.
    void setBackgroundColor(const Color& color);
    void setAlignment(Alignment alignment);
    // How wide a text may be to show whole in the field (its width less frame and margins); a wider
    // text scrolls and loses characters at one end.
    double textRoom() const;

    void setFormatter(const InputFormatter& formatter);
    const std::optional<InputFormatter>& formatter() const { return formatter_; }

    // Tab moves the focus on to `next`.
    void setNextKeyView(QWidget* next);

    // Hooks for the forms. keyDown() answers true when it took the key, which then does not edit.
    virtual void becameFirstResponder() {}
    virtual bool keyDown(const KeyEvent&) { return false; }
    virtual void keyUp(const KeyEvent&) {}

    // A key typed into the field that it could not take (its formatter's or its length's) is not
    // lost unseen: the field beeps and its frame shows red for kRefusalSeconds.
    static constexpr double kRefusalSeconds = 0.4;
    bool showsRefusal() const { return refusals_ > 0; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showRefusal();

    int tag_ = 0;
    std::optional<InputFormatter> formatter_;
    QValidator* validator_ = nullptr;
    // The click that gave the field the focus has not come up yet.
    bool focusedByClick_ = false;
    // Refusals whose cue is still shown.
    int refusals_ = 0;
    bool inKeyPress_ = false;
};

class SecureTextField : public TextField {
public:
    explicit SecureTextField(const Rect& frame);
};

// Applies a formatter to any Qt text input (text fields, editable combo boxes).
QValidator* makeFormatterValidator(const InputFormatter& formatter, QObject* parent);

}  // namespace ui
