// The complex-unit table: 65,536 bits built once from ICU's character properties.
#include "richtext/unicode/TextClass.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <array>
#include <cstdint>

namespace unicode {
namespace {

using Table = std::array<uint64_t, 65536 / 64>;

bool ComputeComplex(UChar32 c) {
    if (c == 0xAD) return false; // the soft hyphen is measured as a unit of its own
    const int8_t gc = u_charType(c);
    if (gc == U_NON_SPACING_MARK || gc == U_ENCLOSING_MARK || gc == U_COMBINING_SPACING_MARK ||
        gc == U_FORMAT_CHAR || gc == U_SURROGATE)
        return true;
    // Right-to-left text is reordered, which only the complex path does: the Arabic semicolon,
    // question mark and tatweel are of no script of their own, so count by direction too.
    switch (u_charDirection(c)) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_ARABIC_NUMBER:
        return true;
    default:
        break;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    switch (script) {
    case USCRIPT_COMMON:
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_ARMENIAN:
    case USCRIPT_GEORGIAN:
    case USCRIPT_UNKNOWN:
        break;
    default:
        return true;
    }
    const int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    if (width == U_EA_WIDE || width == U_EA_FULLWIDTH) return true;
    switch (u_getIntPropertyValue(c, UCHAR_LINE_BREAK)) {
    case U_LB_COMPLEX_CONTEXT:
    case U_LB_IDEOGRAPHIC:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
    case U_LB_H2:
    case U_LB_H3:
    case U_LB_JL:
    case U_LB_JV:
    case U_LB_JT:
    case U_LB_ZWSPACE:
    case U_LB_ZWJ:
    case U_LB_E_BASE:
    case U_LB_E_MODIFIER:
    case U_LB_REGIONAL_INDICATOR:
        return true;
    default:
        break;
    }
    return u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION);
}

const Table& ComplexTable() {
    static const Table table = [] {
        Table t{};
        for (UChar32 c = 0; c < 65536; ++c)
            if (ComputeComplex(c)) t[size_t(c) >> 6] |= uint64_t(1) << (c & 63);
        return t;
    }();
    return table;
}

} // namespace

bool IsComplexUnit(char16_t unit) {
    return ComplexTable()[unit >> 6] >> (unit & 63) & 1;
}

bool NeedsComplexText(std::u16string_view text) {
    const Table& t = ComplexTable();
    for (char16_t u : text)
        if (t[u >> 6] >> (u & 63) & 1) return true;
    return false;
}

} // namespace unicode
