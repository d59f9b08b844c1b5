#pragma once
// When a page's field at fault takes the focus after the alert that named it.

// The answer comes while the alert is still closing: the focus goes back once the alert has closed
// and its window has given the keyboard back, or the window's return would take it from the field.
inline constexpr double kRefocusAfterAlert = 0.1;
