// Colours of the drawing surface, and the system colours that follow the desktop's theme.
// Part of the drawing surface layer (draw/Draw.h is its chief header).
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Color: 32 bits, red in the low byte, then green, then blue. 0xFFFFFFFF is the null colour
// (draws nothing); 0x800000FF is the invert colour (a filled area inverts what lies below).

class Color {
public:
    constexpr Color() = default;
    constexpr Color(int r, int g, int b)
        : value_(uint32_t(r & 255) | uint32_t(g & 255) << 8 | uint32_t(b & 255) << 16) {}
    static constexpr Color FromRaw(uint32_t raw) {
        Color c;
        c.value_ = raw;
        return c;
    }
    static constexpr Color Null() { return FromRaw(0xFFFFFFFFu); }
    static constexpr Color Invert() { return FromRaw(0x800000FFu); }

    constexpr uint32_t GetRaw() const { return value_; }
    constexpr int GetR() const { return int(value_ & 255); }
    constexpr int GetG() const { return int(value_ >> 8 & 255); }
    constexpr int GetB() const { return int(value_ >> 16 & 255); }
    constexpr bool IsNull() const { return value_ == 0xFFFFFFFFu; }
    constexpr bool IsInvert() const { return value_ == 0x800000FFu; }

    friend constexpr bool operator==(Color a, Color b) { return a.value_ == b.value_; }

private:
    uint32_t value_ = 0; // black
};

// System colours; they follow the desktop's theme once the window toolkit has set them.
Color SColorText();  // black by default
Color SColorPaper(); // white by default
Color SColorFace();  // 192, 192, 192 by default
void SetSystemColors(Color text, Color paper, Color face);
