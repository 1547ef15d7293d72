#include "richtext/unicode/TextLanguage.h"

namespace unicode {

std::string LanguageTag(uint32_t code) {
    if (code == 0 || code >= (1u << 20)) return {};
    char letters[4];
    for (int k = 0; k < 4; ++k) {
        const uint32_t v = (code >> (15 - 5 * k)) & 31;
        letters[k] = v >= 1 && v <= 26 ? char('a' + v - 1) : 0;
    }
    if (!letters[0] || !letters[1]) return {};
    std::string tag{letters[0], letters[1]};
    if (letters[2] && letters[3]) {
        tag += '-';
        tag += letters[2];
        tag += letters[3];
    } else if (letters[2] || letters[3]) {
        return {};
    }
    return tag;
}

} // namespace unicode
