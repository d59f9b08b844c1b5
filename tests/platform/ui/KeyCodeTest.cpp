/*
 * Checks how Qt key input is turned into this layer's own key codes and events. The first test
 * feeds macKeyCode a table of Qt keys, with and without the keypad flag, and compares the numbers.
 * The second builds real QKeyEvents, passes them through toKeyEvent and looks at the resulting
 * code, text and modifier flags together.
 */
#include "platform/ui/Events.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

using namespace ui;

// One row of the table: the Qt key and keypad flag that go in, and the code that must come out.
struct KeyCase {
    int qtKey;
    bool keypad;
    int code;
};

TEST(KeyCodes, QtKeysMapToTheAnsiVirtualKeyCodes) {
    // The keypad flag is part of the lookup: Key_8 gives 28 without it and 91 with it. Off the
    // keypad Key_Asterisk shares 28 with Key_8, since Shift+8 types it on an ANSI keyboard, while
    // the keypad's own asterisk is 67. Shift alone has no code here and gives -1.
    const KeyCase cases[] = {
        {Qt::Key_Return, false, 36},
        {Qt::Key_Enter, true, 76},
        {Qt::Key_Escape, false, 53},
        {Qt::Key_Space, false, 49},
        {Qt::Key_Backspace, false, 51},
        {Qt::Key_PageUp, false, 116},
        {Qt::Key_PageDown, false, 121},
        {Qt::Key_Left, false, 123},
        {Qt::Key_Right, false, 124},
        {Qt::Key_Down, false, 125},
        {Qt::Key_Up, false, 126},
        {Qt::Key_F2, false, 120},
        {Qt::Key_F3, false, 99},
        {Qt::Key_F4, false, 118},
        {Qt::Key_F5, false, 96},
        {Qt::Key_F6, false, 97},
        {Qt::Key_F7, false, 98},
        {Qt::Key_F8, false, 100},
        {Qt::Key_F10, false, 109},
        {Qt::Key_A, false, 0},
        {Qt::Key_S, false, 1},
        {Qt::Key_Z, false, 6},
        {Qt::Key_Q, false, 12},
        {Qt::Key_M, false, 46},
        {Qt::Key_1, false, 18},
        {Qt::Key_5, false, 23},
        {Qt::Key_6, false, 22},
        {Qt::Key_8, false, 28},
        {Qt::Key_0, false, 29},
        {Qt::Key_BracketRight, false, 30},
        {Qt::Key_BracketLeft, false, 33},
        {Qt::Key_Asterisk, false, 28},
        {Qt::Key_0, true, 82},
        {Qt::Key_7, true, 89},
        {Qt::Key_8, true, 91},
        {Qt::Key_9, true, 92},
        {Qt::Key_Asterisk, true, 67},
        {Qt::Key_Period, true, 65},
        {Qt::Key_Shift, false, -1},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(macKeyCode(c.qtKey, c.keypad), c.code)
            << "Qt key 0x" << std::hex << c.qtKey << " keypad " << c.keypad;
    }
}

TEST(KeyCodes, EventsCarryTextFlagsAndCodes) {
    // Qt reports the shifted key by the symbol it types, so the code must lead back to the digit
    // key while the text stays "*".
    QKeyEvent shiftEight(QEvent::KeyPress, Qt::Key_Asterisk, Qt::ShiftModifier, "*");
    KeyEvent e = toKeyEvent(shiftEight);
    EXPECT_EQ(e.keyCode, key::Digit8);
    EXPECT_EQ(e.characters, "*");
    EXPECT_TRUE(e.has(ShiftKey));

    QKeyEvent padEight(QEvent::KeyPress, Qt::Key_8, Qt::KeypadModifier, "8");
    e = toKeyEvent(padEight);
    EXPECT_EQ(e.keyCode, key::Keypad8);
    EXPECT_TRUE(e.has(NumericPadKey));

    // Character 26 is the control character of Ctrl+Z, Z being the 26th letter. The code must
    // still name the letter key.
    QKeyEvent controlZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QString(QChar(26)));
    e = toKeyEvent(controlZ);
    EXPECT_EQ(e.keyCode, key::Z);
    EXPECT_TRUE(e.has(ControlKey));
    EXPECT_FALSE(e.characters.empty());

    // Keys that type nothing still carry a character, so that no key but a modifier is text-less.
    for (int qtKey : {int(Qt::Key_F5), int(Qt::Key_Up), int(Qt::Key_PageDown), int(Qt::Key_Return),
                      int(Qt::Key_Escape), int(Qt::Key_Backspace)}) {
        // The empty text forces toKeyEvent to supply a character itself.
        QKeyEvent k(QEvent::KeyPress, qtKey, Qt::NoModifier, QString());
        EXPECT_FALSE(toKeyEvent(k).characters.empty()) << qtKey;
    }
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(toKeyEvent(ret).characters, "\r");
}

}  // namespace
