// Key codes of the toolkit and the translation of Qt key events into them.
//
// A key press reaches a control as one or two codes: first the key itself (a Windows-style
// virtual key plus K_DELTA, with K_CTRL, K_SHIFT and K_ALT added for the modifiers held), then,
// when the press types a character, that character's plain code (Enter 13, Tab 9, Backspace 8,
// printable text as its UTF-16 unit; nothing is typed while Ctrl or Alt is held). Key releases
// and presses of modifier keys alone produce no codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QKeyEvent;

using dword = uint32_t;

enum : dword {
    K_DELTA = 0x10000,
    K_CTRL = 0x20000,
    K_SHIFT = 0x40000,
    K_ALT = 0x80000,
    K_KEYMASK = 0xFFFF, // the virtual key or character without flags

    // Mouse button flags in the keyflags given to mouse handlers, beside K_CTRL/K_SHIFT/K_ALT.
    K_MOUSELEFT = 0x100000,
    K_MOUSERIGHT = 0x200000,
    K_MOUSEMIDDLE = 0x400000,

    // Typed characters.
    K_BACKSPACE_CHAR = 8,
    K_TAB_CHAR = 9,
    K_ENTER = 13,
    K_RETURN = 13,
    K_SPACE_CHAR = 32,

    // Keys (virtual key + K_DELTA).
    K_BACK = 0x08 + K_DELTA,
    K_TAB = 0x09 + K_DELTA,
    K_RETURN_KEY = 0x0D + K_DELTA,
    K_PAUSE = 0x13 + K_DELTA,
    K_ESCAPE = 0x1B + K_DELTA,
    K_SPACE = 0x20 + K_DELTA,
    K_PAGEUP = 0x21 + K_DELTA,
    K_PAGEDOWN = 0x22 + K_DELTA,
    K_END = 0x23 + K_DELTA,
    K_HOME = 0x24 + K_DELTA,
    K_LEFT = 0x25 + K_DELTA,
    K_UP = 0x26 + K_DELTA,
    K_RIGHT = 0x27 + K_DELTA,
    K_DOWN = 0x28 + K_DELTA,
    K_PRINT = 0x2C + K_DELTA,
    K_INSERT = 0x2D + K_DELTA,
    K_DELETE = 0x2E + K_DELTA,
    K_0 = 0x30 + K_DELTA, // .. K_9 = K_0 + 9
    K_A = 0x41 + K_DELTA, // .. K_Z = K_A + 25
    K_C = 0x43 + K_DELTA,
    K_D = 0x44 + K_DELTA,
    K_F = 0x46 + K_DELTA,
    K_P = 0x50 + K_DELTA,
    K_V = 0x56 + K_DELTA,
    K_X = 0x58 + K_DELTA,
    K_MENU = 0x5D + K_DELTA,
    K_EQUAL = 0xBB + K_DELTA,   // the main keyboard's "=" / "+" key
    K_MINUS = 0xBD + K_DELTA,   // the main keyboard's "-" / "_" key
    K_NUMPAD0 = 0x60 + K_DELTA, // .. K_NUMPAD9 = K_NUMPAD0 + 9
    K_MULTIPLY = 0x6A + K_DELTA,
    K_ADD = 0x6B + K_DELTA,
    K_SUBTRACT = 0x6D + K_DELTA,
    K_DECIMAL = 0x6E + K_DELTA,
    K_DIVIDE = 0x6F + K_DELTA,
    K_F1 = 0x70 + K_DELTA, // .. K_F24 = K_F1 + 23
    K_F2 = K_F1 + 1,
    K_F3 = K_F1 + 2,
    K_F9 = K_F1 + 8,
    K_F10 = K_F1 + 9,
    K_F12 = K_F1 + 11,

    K_CTRL_C = K_CTRL | K_C,
    K_CTRL_X = K_CTRL | K_X,
    K_CTRL_HOME = K_CTRL | K_HOME,
    K_CTRL_END = K_CTRL | K_END,
    K_SHIFT_INSERT = K_SHIFT | K_INSERT,
    K_ALT_LEFT = K_ALT | K_LEFT,
    K_ALT_RIGHT = K_ALT | K_RIGHT,
};

// The codes a Qt key press produces, in delivery order (see above); empty for releases and for
// keys that have no code. `qt_key` is a Qt::Key, `modifiers` Qt::KeyboardModifiers and
// `text` the UTF-16 text the event carries.
std::vector<dword> TranslateKey(int qt_key, unsigned modifiers, const char16_t* text, int text_len);
std::vector<dword> TranslateKey(const QKeyEvent& event);

// The virtual key (without K_DELTA) of a Qt::Key, or 0 when it has none.
int VirtualKeyOf(int qt_key, bool keypad);

// The K_CTRL / K_SHIFT / K_ALT flags of Qt::KeyboardModifiers.
dword KeyFlagsOf(unsigned modifiers);

// A readable name of a key code, for menus: "Ctrl+X", "F1", "Alt+Left", "Shift+Insert".
// Empty for 0 and for plain characters.
std::string GetKeyDesc(dword key);
