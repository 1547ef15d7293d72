/*
 * Converts between UTF-8 and 16-bit text one character at a time. Utf8ToWide calls DecodeUtf8
 * until the position reaches the end, splitting large characters into surrogate pairs; WideToUtf8
 * joins pairs again and passes each character to AppendUtf8. Failed decoding advances by exactly
 * one byte, so the loop always ends and resumes at the very next byte. No state is kept between
 * calls.
 */
#include "richtext/model/Utf8.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

} // namespace

char32_t DecodeUtf8(std::string_view text, size_t& pos) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data()) + pos;
    const size_t left = text.size() - pos;
    const uint8_t b = s[0];
    // The lead byte gives the length and the range of the second byte that keeps the form
    // shortest and within U+10FFFF and outside the surrogates.
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    char32_t c = 0;
    if (b < 0x80) {
        pos++;
        return b;
    } else if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
        if (b == 0xE0) low = 0xA0;  // below: overlong
        if (b == 0xED) high = 0x9F; // above: surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
        if (b == 0xF0) low = 0x90;  // below: overlong
        if (b == 0xF4) high = 0x8F; // above: beyond U+10FFFF
    } else {
        pos++;
        return kReplacement;
    }
    // The length test comes first so that s[1] is not read past the end. ED A0 80 fails on A0 >
    // 9F; its three bytes then give three U+FFFD.
    if (left < length || s[1] < low || s[1] > high) {
        pos++;
        return kReplacement;
    }
    for (size_t k = 1; k < length; k++) {
        if (!IsContinuation(s[k])) {
            pos++;
            return kReplacement;
        }
        // Each byte adds six bits: C3 A9 starts as 3 and becomes 3 << 6 | 0x29 = U+00E9.
        c = c << 6 | (s[k] & 0x3F);
    }
    pos += length;
    return c;
}

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    // Enough for any input, as no byte yields more than one unit.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t c = DecodeUtf8(text, i);
        if (c < 0x10000) {
            out += char16_t(c);
        } else {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Replacing first lets U+FFFD take the ordinary three-byte branch below.
    if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    // A starting size only: one unit can need three bytes.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            i++;
        }
        AppendUtf8(out, c); // a lone half becomes U+FFFD
    }
    return out;
}
