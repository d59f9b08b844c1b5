/*
 * Turns a Qt key press or release into the kit's KeyEvent. toKeyEvent() takes the key code from
 * macKeyCode(), which searches two tables built on first use, and works out the modifiers, the
 * repeat flag and the time by itself. The text comes last: a fixed character chosen by the Qt key,
 * or else the text Qt supplies. Code and text are looked up separately from the same Qt key, so
 * support for a further key may need an entry both in the tables and in functionCharacter().
 */
#include "platform/ui/Events.h"

#include <QKeyEvent>

#include <unordered_map>

#include "platform/ui/InputTime.h"

namespace ui {

namespace {

// Qt gives a keypad key the same Qt::Key as its twin on the main block, so one table could not
// hold both codes: Qt::Key_5 is 23 in main and 87 in keypad.
struct KeyMaps {
    std::unordered_map<int, int> main;
    std::unordered_map<int, int> keypad;
};

const KeyMaps& keyMaps() {
    // Built once, on the first call, and constant afterwards, so the returned reference stays
    // valid and later key events cost only lookups.
    static const KeyMaps maps = [] {
        KeyMaps m;
        const int letters[26] = {key::A, key::B, key::C, key::D, key::E, key::F, key::G, key::H, key::I,
                                 key::J, key::K, key::L, key::M, key::N, key::O, key::P, key::Q, key::R,
                                 key::S, key::T, key::U, key::V, key::W, key::X, key::Y, key::Z};
        // Qt numbers its letter keys consecutively, so letters must stay in alphabetical order: i
        // = 2 is Qt::Key_C and gets code 8.
        for (int i = 0; i < 26; ++i)
            m.main[Qt::Key_A + i] = letters[i];
        const int digits[10] = {key::Digit0, key::Digit1, key::Digit2, key::Digit3, key::Digit4,
                                key::Digit5, key::Digit6, key::Digit7, key::Digit8, key::Digit9};
        const int pad[10] = {key::Keypad0, key::Keypad1, key::Keypad2, key::Keypad3, key::Keypad4,
                             key::Keypad5, key::Keypad6, key::Keypad7, key::Keypad8, key::Keypad9};
        // The array position is the digit. The codes can't be computed from it: Digit5 is 23 but
        // Digit6 is 22, and Keypad7 is 89 but Keypad8 is 91.
        for (int i = 0; i < 10; ++i) {
            m.main[Qt::Key_0 + i] = digits[i];
            m.keypad[Qt::Key_0 + i] = pad[i];
        }
        // US layout: the shifted symbols of the digit row and the punctuation keys.
        m.main.insert({{Qt::Key_Exclam, key::Digit1},
                       {Qt::Key_At, key::Digit2},
                       {Qt::Key_NumberSign, key::Digit3},
                       {Qt::Key_Dollar, key::Digit4},
                       {Qt::Key_Percent, key::Digit5},
                       {Qt::Key_AsciiCircum, key::Digit6},
                       {Qt::Key_Ampersand, key::Digit7},
                       {Qt::Key_Asterisk, key::Digit8},
                       {Qt::Key_ParenLeft, key::Digit9},
                       {Qt::Key_ParenRight, key::Digit0},
                       {Qt::Key_Equal, 24},
                       {Qt::Key_Plus, 24},
                       {Qt::Key_Minus, 27},
                       {Qt::Key_Underscore, 27},
                       {Qt::Key_BracketRight, key::RightBracket},
                       {Qt::Key_BraceRight, key::RightBracket},
                       {Qt::Key_BracketLeft, key::LeftBracket},
                       {Qt::Key_BraceLeft, key::LeftBracket},
                       {Qt::Key_Apostrophe, 39},
                       {Qt::Key_QuoteDbl, 39},
                       {Qt::Key_Semicolon, 41},
                       {Qt::Key_Colon, 41},
                       {Qt::Key_Backslash, 42},
                       {Qt::Key_Bar, 42},
                       {Qt::Key_Comma, 43},
                       {Qt::Key_Less, 43},
                       {Qt::Key_Slash, 44},
                       {Qt::Key_Question, 44},
                       {Qt::Key_Period, 47},
                       {Qt::Key_Greater, 47},
                       {Qt::Key_QuoteLeft, 50},
                       {Qt::Key_AsciiTilde, 50},
                       {Qt::Key_Return, key::Return},
                       {Qt::Key_Enter, key::KeypadEnter},
                       {Qt::Key_Tab, key::Tab},
                       {Qt::Key_Backtab, key::Tab},
                       {Qt::Key_Space, key::Space},
                       {Qt::Key_Backspace, key::Delete},
                       {Qt::Key_Escape, key::Escape},
                       {Qt::Key_Delete, key::ForwardDelete},
                       {Qt::Key_Home, key::Home},
                       {Qt::Key_End, key::End},
                       {Qt::Key_PageUp, key::PageUp},
                       {Qt::Key_PageDown, key::PageDown},
                       {Qt::Key_Left, key::LeftArrow},
                       {Qt::Key_Right, key::RightArrow},
                       {Qt::Key_Down, key::DownArrow},
                       {Qt::Key_Up, key::UpArrow},
                       {Qt::Key_F1, key::F1},
                       {Qt::Key_F2, key::F2},
                       {Qt::Key_F3, key::F3},
                       {Qt::Key_F4, key::F4},
                       {Qt::Key_F5, key::F5},
                       {Qt::Key_F6, key::F6},
                       {Qt::Key_F7, key::F7},
                       {Qt::Key_F8, key::F8},
                       {Qt::Key_F9, key::F9},
                       {Qt::Key_F10, key::F10},
                       {Qt::Key_F11, key::F11},
                       {Qt::Key_F12, key::F12}});
        // Symbols with a keypad key of their own: * is 67 here but 28, the 8 key, in main.
        m.keypad.insert({{Qt::Key_Period, key::KeypadDecimal},
                         {Qt::Key_Asterisk, key::KeypadMultiply},
                         {Qt::Key_Plus, key::KeypadPlus},
                         {Qt::Key_Clear, key::KeypadClear},
                         {Qt::Key_Slash, key::KeypadDivide},
                         {Qt::Key_Enter, key::KeypadEnter},
                         {Qt::Key_Minus, key::KeypadMinus},
                         {Qt::Key_Equal, key::KeypadEquals}});
        return m;
    }();
    return maps;
}

// Private-use characters for keys that type nothing, so that every key but a modifier has text.
char32_t functionCharacter(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Up:
            return 0xF700;
        case Qt::Key_Down:
            return 0xF701;
        case Qt::Key_Left:
            return 0xF702;
        case Qt::Key_Right:
            return 0xF703;
        case Qt::Key_Delete:
            return 0xF728;
        case Qt::Key_Home:
            return 0xF729;
        case Qt::Key_End:
            return 0xF72B;
        case Qt::Key_PageUp:
            return 0xF72C;
        case Qt::Key_PageDown:
            return 0xF72D;
        default:
            break;
    }
    // Relies on Qt numbering F1 to F35 consecutively: F1 gives 0xF704, F12 0xF70F and F35 0xF726,
    // still below the 0xF728 of Qt::Key_Delete. F13 and up get a character but have no entry in
    // the key tables, so their key code is Unknown.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return char32_t(0xF704 + (qtKey - Qt::Key_F1));
    // Zero reads as false in toKeyEvent(), which then picks the text another way.
    return 0;
}

}  // namespace

int macKeyCode(int qtKey, bool keypad) {
    const KeyMaps& maps = keyMaps();
    // A keypad key missing from its own table falls back to main: Qt::Key_Left with the keypad
    // flag finds nothing here and still becomes 123.
    if (keypad) {
        if (auto it = maps.keypad.find(qtKey); it != maps.keypad.end())
            return it->second;
    }
    if (auto it = maps.main.find(qtKey); it != maps.main.end())
        return it->second;
    return key::Unknown;
}

KeyEvent toKeyEvent(const QKeyEvent& event) {
    KeyEvent out;
    Qt::KeyboardModifiers mods = event.modifiers();
    bool keypad = mods & Qt::KeypadModifier;
    out.keyCode = macKeyCode(event.key(), keypad);
    if (mods & Qt::ShiftModifier)
        out.modifierFlags |= ShiftKey;
    if (mods & Qt::ControlModifier)
        out.modifierFlags |= ControlKey;
    if (mods & Qt::AltModifier)
        out.modifierFlags |= OptionKey;
    if (mods & Qt::MetaModifier)
        out.modifierFlags |= CommandKey;
    if (keypad)
        out.modifierFlags |= NumericPadKey;
    out.isRepeat = event.isAutoRepeat();
    // This may also update the clock offset that inputTimeOf() keeps between events, so convert an
    // event as it arrives: a late conversion gives a larger sample, and the first sample after a
    // reset is taken as the offset.
    out.time = inputTimeOf(event);

    QString text;
    // Besides the character, this branch sets FunctionKey, which the branches below don't. Forward
    // delete, Home and End count here too, not just arrows and F-keys.
    if (char32_t c = functionCharacter(event.key())) {
        out.modifierFlags |= FunctionKey;
        text = QString::fromUcs4(&c, 1);
    } else if (event.key() == Qt::Key_Return) {
        text = "\r";
    } else if (event.key() == Qt::Key_Enter) {
        // Differs from Return's "\r", so a view that looks only at the text can still tell the two
        // keys apart.
        text = QString(QChar(3));
    } else if (event.key() == Qt::Key_Backspace) {
        // This is the key the kit calls Delete; Qt::Key_Delete, its ForwardDelete, was caught by
        // functionCharacter() above.
        text = QString(QChar(0x7f));
    } else if (event.key() == Qt::Key_Escape) {
        text = QString(QChar(0x1b));
    } else {
        // Shift is already applied to this text, unlike to keyCode: on a US layout Shift+8 gives
        // "*" with code 28.
        text = event.text();
    }
    // The string is UTF-8, so its length is not a count of characters: é takes two bytes.
    out.characters = text.toStdString();
    return out;
}

}  // namespace ui
