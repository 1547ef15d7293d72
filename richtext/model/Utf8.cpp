#include "richtext/model/Utf8.h"

#include <cstdint>

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    auto cont = [&](size_t i) { return i < n && (s[i] & 0xC0) == 0x80; };
    for (size_t i = 0; i < n;) {
        const uint8_t b = s[i];
        if (b < 0x80) {
            out += char16_t(b);
            i++;
        } else if (b >= 0xC2 && b < 0xE0 && cont(i + 1)) {
            out += char16_t((b & 0x1F) << 6 | (s[i + 1] & 0x3F));
            i += 2;
        } else if (b >= 0xE0 && b < 0xF0 && cont(i + 1) && cont(i + 2)) {
            char16_t c = char16_t((b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
            out += c < 0x800 ? u'\uFFFD' : c;
            i += 3;
        } else if (b >= 0xF0 && b < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            uint32_t c = uint32_t(b & 0x07) << 18 | uint32_t(s[i + 1] & 0x3F) << 12 |
                         uint32_t(s[i + 2] & 0x3F) << 6 | uint32_t(s[i + 3] & 0x3F);
            if (c < 0x10000 || c > 0x10FFFF) {
                out += u'\uFFFD';
            } else {
                c -= 0x10000;
                out += char16_t(0xD800 | c >> 10);
                out += char16_t(0xDC00 | (c & 0x3FF));
            }
            i += 4;
        } else {
            out += u'\uFFFD';
            i++;
        }
    }
    return out;
}
