/*
 * Checks the input formatter first alone, on whole strings, and then inside text fields and an
 * editable combo box fed by key events and a paste. The formatter judges the complete text an edit
 * would produce, and a refused edit leaves the previous text standing.
 */
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "platform/ui/ComboBox.h"
#include "platform/ui/TextField.h"

namespace {

using namespace ui;

struct FormatterCase {
    InputFormatter formatter;
    std::string proposed;
    bool accepted;
};

InputFormatter decimals() {
    return {.maxLength = 100, .allowsDecimalPoint = true, .allowsLetters = false};
}
InputFormatter letters() {
    return {.maxLength = 100, .allowsDecimalPoint = false, .allowsLetters = true};
}
InputFormatter sixDigits() {
    return {.maxLength = 6, .allowsDecimalPoint = false, .allowsLetters = false};
}

// A default formatter takes digits only, up to 100 of them, and accepts the empty text so that a
// field can be cleared. Allowing letters admits just the unaccented Latin ones beside the digits.
TEST(InputFormatter, DecidesEachProposedText) {
    const FormatterCase cases[] = {
        {decimals(), "12.50", true},
        {decimals(), "12.5.0", false},
        {decimals(), ".5", true},
        {InputFormatter{}, "12.5", false},
        {InputFormatter{}, "", true},
        {InputFormatter{}, std::string(100, '7'), true},
        {InputFormatter{}, std::string(101, '7'), false},
        {sixDigits(), "600000", true},
        {sixDigits(), "6000001", false},
        {sixDigits(), "12a4", false},
        {letters(), "AbZz09", true},
        {letters(), "a_b", false},
        {letters(), "a-b", false},
        {letters(), "a b", false},
        {letters(), "é", false},
        {letters(), "证券", false},
    };
    for (const FormatterCase& c : cases) {
        EXPECT_EQ(c.formatter.isPartialStringValid(c.proposed), c.accepted) << '"' << c.proposed << '"';
    }
}

// Sends one press per character, so each is judged against the text left by those before it. The
// key code is 0; only the event's text says what was typed.
void type(QWidget* target, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

TEST(InputFormatter, FieldsRefuseEditsThatBreakTheFormat) {
    TextField price({0, 0, 100, 24});
    price.setFormatter(decimals());
    // The second point would give "12.5." and is dropped; the final 0 then fits, leaving "12.50".
    type(&price, "12.5.0");
    EXPECT_EQ(price.stringValue(), "12.50");

    TextField code({0, 0, 100, 24});
    code.setFormatter(sixDigits());
    code.setStringValue("60");
    QApplication::clipboard()->setText("12a4");
    // The result would be "6012a4", which is within six characters, so it is the letter that rules
    // it out.
    code.paste();
    EXPECT_EQ(code.stringValue(), "60");  // the paste is refused whole
    type(&code, "00015");                 // the sixth digit fits, a seventh does not
    EXPECT_EQ(code.stringValue(), "600001");

    ComboBox account({0, 0, 100, 24}, true);
    account.setFormatter(letters());
    // Keys go to the inner line edit, where the combo box's formatter must also apply; only the
    // hyphen is lost.
    type(account.lineEdit(), "ab-1");
    EXPECT_EQ(account.stringValue(), "ab1");
}

}  // namespace
