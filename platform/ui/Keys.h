#pragma once
// The key codes and modifier bits the windows hand to key monitors (UiApp::addKeyMonitor), for the
// keys the front end looks at. A key is named by where it sits on a US keyboard.

namespace ui {

namespace key {
enum : int {
    Space = 32,
    Comma = 44,
    Minus = 45,
    Period = 46,
    Digit0 = 48,
    Digit9 = 57,
    A = 65,
    C = 67,
    N = 78,
    O = 79,
    Q = 81,
    S = 83,
    V = 86,
    W = 87,
    Z = 90,
    Escape = 256,
    Enter = 257,
    Tab = 258,
    Backspace = 259,
    Delete = 261,
    Right = 262,
    Left = 263,
    Down = 264,
    Up = 265,
    F10 = 299,
    F11 = 300,
    Keypad0 = 320,
    Keypad9 = 329,
    KeypadDecimal = 330,
    KeypadSubtract = 333,
    LeftShift = 340,
    RightShift = 344,
};
}  // namespace key

// Modifier bits held with a key. Caps Lock and Num Lock are reported only by windows made with
// WindowOptions::lockKeysAsModifiers.
namespace modifier {
enum : int {
    Shift = 0x01,
    Control = 0x02,
    Alt = 0x04,
    Super = 0x08,
    CapsLock = 0x10,
    NumLock = 0x20,
};
}  // namespace modifier

}  // namespace ui
