#pragma once
// The F10 page as the user works it: text selected with the mouse or the keyboard, then another
// section chosen by its title or by Space, or another stock typed. Qt's own input path delivers
// every step, so that the page's handlers run inside Qt's text code as they do at the window.

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <string>

#include "app/EUMainView.h"
#include "tests/app/AppDriver.h"
#include "tests/app/MainViewChecks.h"
#include "views/quote/EUF10.h"

enum class Selecting { Word, Lines, All };
enum class Leaving { TitleClick, SpaceKey, Stock };

inline const char* nameOf(Selecting way) {
    return way == Selecting::Word    ? "a double-clicked word"
           : way == Selecting::Lines ? "dragged lines"
                                     : "Ctrl+A";
}
inline const char* nameOf(Leaving way) {
    return way == Leaving::TitleClick ? "a title clicked"
           : way == Leaving::SpaceKey ? "Space"
                                      : "another stock";
}

// A point inside the character at `position`, in the viewport's coordinates.
inline QPoint characterPoint(QTextEdit& text, int position) {
    QTextCursor at(text.document());
    at.setPosition(position);
    return text.cursorRect(at).center() + QPoint(3, 0);
}

// The position of the third character of line `line` (the page's lines are its blocks).
inline int lineStart(QTextEdit& text, int line) {
    return text.document()->findBlockByNumber(line).position() + 2;
}

inline void select(QTextEdit& text, Selecting way) {
    QWidget* area = text.viewport();
    switch (way) {
        case Selecting::Word:
            QTest::mouseDClick(area, Qt::LeftButton, {}, characterPoint(text, lineStart(text, 1)));
            break;
        case Selecting::Lines:
            QTest::mousePress(area, Qt::LeftButton, {}, characterPoint(text, lineStart(text, 1)));
            QTest::mouseMove(area, characterPoint(text, lineStart(text, 2)));
            QTest::mouseMove(area, characterPoint(text, lineStart(text, 4)));
            QTest::mouseRelease(area, Qt::LeftButton, {}, characterPoint(text, lineStart(text, 4)));
            break;
        case Selecting::All:
            QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
            break;
    }
}

// The F10 page of `code` as the user opens it: the code typed, Return, F10.
inline void openF10ByKeys(EUMainView& view, const std::string& code) {
    typeKeys(view, code);
    pressKey(view, ui::key::Return, "\r");
    pressKey(view, ui::key::F10, "\xef\x9c\x8d");
}

// The page shows section `section` of `code`, as the market writes its head.
inline bool showsSection(EUF10& page, const std::string& code, int section) {
    const auto index = static_cast<std::size_t>(section);
    if (page.gpcode() != code || page.selectIndex() != section || index >= page.titleValue().size()) {
        return false;
    }
    return page.textView().string().rfind("【" + page.titleValue()[index].sTitle + "】", 0) == 0;
}

// Runs the main loop until the page shows section `section` of `code`. A request that a later one
// of another page replaced in the connection's queue is asked again at the refresh loop's next turn,
// which the app clock brings.
inline bool waitForSection(AppDriver& driver, EUF10& page, const std::string& code, int section) {
    return AppDriver::waitUntil([&] {
        if (page.askOwed()) {
            driver.clock().advance(1);
        }
        return showsSection(page, code, section);
    });
}

// Leaves the text shown: the third section by a click on its title, the next section by Space in
// the text, or the F10 page of `otherStock` opened from the keyboard.
inline void leave(EUMainView& view, EUF10& page, Leaving way, const std::string& otherStock) {
    switch (way) {
        case Leaving::TitleClick:
            QTest::mouseClick(&page, Qt::LeftButton, {}, page.titleField(2).geometry().center());
            break;
        case Leaving::SpaceKey:
            QTest::keyClick(&page.textView(), Qt::Key_Space);
            break;
        case Leaving::Stock:
            openF10ByKeys(view, otherStock);
            break;
    }
}
