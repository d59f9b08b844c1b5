#include "platform/ui/TextView.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTextBlock>

#include "platform/ui/View.h"
#include "platform/ui/detail/QtConvert.h"

namespace ui {

TextView::TextView(const Rect& frame) {
    setWidgetFrame(*this, frame);
    setReadOnly(true);
    setAcceptRichText(false);
    connect(this, &QTextEdit::selectionChanged, this, [this] {
        TextRange now = selectedRange();
        if (now == lastSelection_)
            return;
        TextRange old = lastSelection_;
        lastSelection_ = now;
        selectionChanged(old, now);
    });
}

void TextView::setString(const std::string& text) {
    // Qt reports the old selection's end from inside the document's own edit, where a hook that
    // colours would drop cursors the document then goes on using. So the colours go before the
    // text does, and no signal of the view runs while the text is replaced: the new text starts
    // unselected and uncoloured.
    painted_.clear();
    setExtraSelections({});
    {
        const QSignalBlocker quiet(this);
        setPlainText(detail::toQString(text));
    }
    lastSelection_ = selectedRange();
}

void TextView::setFontSize(double size) {
    setFont(detail::systemFont(size));
}

void TextView::setTextColor(const Color& color) {
    detail::setPaletteColor(*this, QPalette::Text, color);
}

void TextView::setBackgroundColor(const Color& color) {
    detail::setPaletteColor(*this, QPalette::Base, color);
}

TextRange TextView::selectedRange() const {
    QTextCursor c = textCursor();
    return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

void TextView::setSelectedRange(TextRange range) {
    QTextCursor c = textCursor();
    c.setPosition(range.location);
    c.setPosition(range.location + range.length, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TextView::addTemporaryColor(TextRange range, const Color& color) {
    if (range.length <= 0)
        return;
    painted_.push_back({range, color});
    applyTemporaryColors();
}

void TextView::removeTemporaryColor(TextRange range) {
    std::vector<Painted> kept;
    for (const Painted& p : painted_) {
        int start = p.range.location, end = p.range.location + p.range.length;
        int cutStart = range.location, cutEnd = range.location + range.length;
        if (end <= cutStart || start >= cutEnd) {
            kept.push_back(p);
            continue;
        }
        if (start < cutStart)
            kept.push_back({{start, cutStart - start}, p.color});
        if (end > cutEnd)
            kept.push_back({{cutEnd, end - cutEnd}, p.color});
    }
    painted_ = std::move(kept);
    applyTemporaryColors();
}

bool TextView::temporaryColorAt(int position, Color& color) const {
    bool found = false;
    for (const Painted& p : painted_) {
        if (position >= p.range.location && position < p.range.location + p.range.length) {
            color = p.color;
            found = true;
        }
    }
    return found;
}

void TextView::applyTemporaryColors() {
    // Extra selections paint over the text and leave the document as it is.
    QList<QTextEdit::ExtraSelection> selections;
    for (const Painted& p : painted_) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(document());
        s.cursor.setPosition(p.range.location);
        s.cursor.setPosition(p.range.location + p.range.length, QTextCursor::KeepAnchor);
        s.format.setForeground(detail::toQColor(p.color));
        selections.append(s);
    }
    setExtraSelections(selections);
}

void TextView::keyReleaseEvent(QKeyEvent* event) {
    keyUp(toKeyEvent(*event));
    event->accept();
}

}  // namespace ui
