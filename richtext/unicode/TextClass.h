// Which text needs more than one advance per 16-bit unit and breaks at spaces.
//
// The layout's simple path measures every unit by itself and breaks lines only after spaces; it
// is right for most Latin, Greek, Cyrillic, Armenian and Georgian text. A paragraph that holds
// any unit this table marks complex takes the complex path instead: it is itemised, shaped,
// given fallback fonts per grapheme cluster and broken by UAX #14. The decision costs one table
// lookup per unit, so plain text never calls into ICU.
//
// A unit is complex when it is
//   - a combining or enclosing mark, or a format character (ZWJ, ZWNJ, ZWSP, word joiner, bidi
//     controls, BOM), the soft hyphen excepted (the simple path measures it as today);
//   - half of a surrogate pair;
//   - right to left (bidi class R, AL or AN, whatever its script);
//   - of any script but Common, Latin, Greek, Cyrillic, Armenian, Georgian (or unassigned);
//   - wide or full width (CJK ideographs, kana, Hangul, CJK punctuation, full-width forms);
//   - of a line-break class that breaks without spaces or joins: SA (Thai, Lao, Khmer, Myanmar),
//     ID, CJ, H2, H3, JL, JV, JT, ZW, ZWJ, EB, EM, RI;
//   - an emoji shown as a picture by default (Emoji_Presentation).
// Hyphens, dashes and closing brackets stay simple: breaking only at spaces is what the simple
// path has always done with them.
#pragma once

#include <string_view>

namespace unicode {

// Whether the unit needs the complex path. Thread-safe; the table is built on first use.
bool IsComplexUnit(char16_t unit);

// Whether any unit of the text needs the complex path.
bool NeedsComplexText(std::u16string_view text);

} // namespace unicode
