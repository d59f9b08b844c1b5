#pragma once
// A text view for long read-only texts. Temporary colours paint ranges of the text without
// changing the text itself (a selection shown in another colour, for instance).

#include <QTextEdit>

#include <string>
#include <vector>

#include "platform/ui/Events.h"
#include "platform/ui/Geometry.h"

namespace ui {

// Positions and lengths count UTF-16 units.
struct TextRange {
    int location = 0;
    int length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

class TextView : public QTextEdit {
public:
    explicit TextView(const Rect& frame);

    std::string string() const { return toPlainText().toStdString(); }
    void setString(const std::string& text);
    void setEditable(bool editable) { setReadOnly(!editable); }
    void setFontSize(double size);
    void setTextColor(const Color& color);
    void setBackgroundColor(const Color& color);

    TextRange selectedRange() const;
    void setSelectedRange(TextRange range);

    // A later colour on the same characters wins; removal takes off every colour on the range.
    void addTemporaryColor(TextRange range, const Color& color);
    void removeTemporaryColor(TextRange range);
    // The temporary colour of one character, if any.
    bool temporaryColorAt(int position, Color& color) const;

    // Hooks: the selection changed (old and new), a key was released.
    virtual void selectionChanged(TextRange, TextRange) {}
    virtual void keyUp(const KeyEvent&) {}

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    struct Painted {
        TextRange range;
        Color color;
    };
    void applyTemporaryColors();

    std::vector<Painted> painted_;
    TextRange lastSelection_;
};

}  // namespace ui
