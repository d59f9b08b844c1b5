#pragma once
// Key and mouse events as the views see them. Keys carry the virtual key codes of the ANSI keyboard
// that the views were written against (36 Return, 53 Esc, 123-126 arrows, ...), whatever the
// keyboard here; mouse locations are in the window's content, y upwards.

#include <string>

#include "platform/ui/Geometry.h"

class QKeyEvent;

namespace ui {

enum Modifier : unsigned {
    ShiftKey = 1u << 0,
    ControlKey = 1u << 1,
    OptionKey = 1u << 2,      // Alt
    CommandKey = 1u << 3,     // Meta
    NumericPadKey = 1u << 4,  // the key is on the keypad
    FunctionKey = 1u << 5,    // function, arrow and page keys
};

namespace key {
// The codes the views name; macKeyCode() knows the whole ANSI table.
constexpr int A = 0, S = 1, D = 2, F = 3, H = 4, G = 5, Z = 6, X = 7, C = 8, V = 9, B = 11, Q = 12, W = 13,
              E = 14, R = 15, Y = 16, T = 17, O = 31, U = 32, I = 34, P = 35, L = 37, J = 38, K = 40, N = 45,
              M = 46;
constexpr int Digit1 = 18, Digit2 = 19, Digit3 = 20, Digit4 = 21, Digit6 = 22, Digit5 = 23, Digit9 = 25,
              Digit7 = 26, Digit8 = 28, Digit0 = 29;
constexpr int RightBracket = 30, LeftBracket = 33;
constexpr int Return = 36, Tab = 48, Space = 49, Delete = 51, Escape = 53;
constexpr int Keypad0 = 82, Keypad1 = 83, Keypad2 = 84, Keypad3 = 85, Keypad4 = 86, Keypad5 = 87,
              Keypad6 = 88, Keypad7 = 89, Keypad8 = 91, Keypad9 = 92, KeypadDecimal = 65, KeypadMultiply = 67,
              KeypadPlus = 69, KeypadClear = 71, KeypadDivide = 75, KeypadEnter = 76, KeypadMinus = 78,
              KeypadEquals = 81;
constexpr int F1 = 122, F2 = 120, F3 = 99, F4 = 118, F5 = 96, F6 = 97, F7 = 98, F8 = 100, F9 = 101, F10 = 109,
              F11 = 103, F12 = 111;
constexpr int Home = 115, PageUp = 116, ForwardDelete = 117, End = 119, PageDown = 121;
constexpr int LeftArrow = 123, RightArrow = 124, DownArrow = 125, UpArrow = 126;
constexpr int Unknown = -1;
}  // namespace key

struct KeyEvent {
    int keyCode = key::Unknown;
    // The typed text. Keys that type nothing carry a character of their own (function and arrow keys
    // a private-use character, Return "\r", Delete "\x7f"), so that only modifier keys have no text.
    std::string characters;
    unsigned modifierFlags = 0;
    bool isRepeat = false;
    // When the key was pressed (or released), on inputNow()'s clock (InputTime.h).
    double time = 0;
    bool has(Modifier m) const { return modifierFlags & m; }
};

enum class MouseButton { Left, Right, Other };

struct MouseEvent {
    Point locationInWindow;
    MouseButton button = MouseButton::Left;
    int clickCount = 1;
    unsigned modifierFlags = 0;
    // Wheel steps: positive deltaY when the wheel turns away from the user, 1.0 a notch.
    double deltaX = 0;
    double deltaY = 0;
};

// The ANSI virtual key code of a Qt key (Qt::Key), -1 when the key has none. `keypad` tells keys
// of the numeric keypad. Shifted symbols map to the key that types them ("*" is the 8 key).
int macKeyCode(int qtKey, bool keypad);

// A Qt key event as a kit key event.
KeyEvent toKeyEvent(const QKeyEvent& event);

}  // namespace ui
