// Itemisation of a paragraph into runs of one script and one bidirectional level.
//
// The layout cuts these runs further at format and font changes and shapes each piece with the
// whole paragraph as context. Characters of no script of their own (spaces, digits, punctuation,
// combining marks, emoji) join the run around them: the one before, or at the start of the
// paragraph the first one after. Levels follow UAX #9 for the paragraph; the runs stay in
// logical order (putting a line's runs into visual order is the line's job).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace unicode {

struct TextRun {
    int start = 0;       // first 16-bit unit
    int length = 0;      // units
    uint32_t script = 0; // ISO 15924 code as four bytes, big-endian ('D','e','v','a'), the
                         // form HarfBuzz's hb_script_from_iso15924_tag takes; 'Zyyy' common
    uint8_t level = 0;   // bidirectional embedding level: even left to right, odd right to left

    bool IsRightToLeft() const { return level & 1; }
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The packed ISO 15924 code of four letters ("Latn").
constexpr uint32_t ScriptTag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
           uint32_t(uint8_t(d));
}

// Paragraph direction for Itemize.
enum class ParagraphDirection { LeftToRight, RightToLeft, FirstStrong };

// Replaces `runs` with the runs of `text` (none for an empty text); they cover the text in
// order. Never fails: should ICU's bidi algorithm fail, every run takes the paragraph's level.
void Itemize(std::u16string_view text, ParagraphDirection direction, std::vector<TextRun>& runs);

// Whether the text holds anything right to left (a strong R or AL character, an Arabic number
// or an explicit right-to-left control).
bool HasRightToLeft(std::u16string_view text);

} // namespace unicode
