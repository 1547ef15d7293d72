// Grapheme clusters, words and line-break opportunities of a paragraph's 16-bit units.
//
// Computed once per paragraph into one byte of flags per unit, in a buffer the object keeps and
// reuses, so a layout that formats many paragraphs allocates nothing once it has seen its
// longest one. Flag i describes the boundary before unit i; the boundary after the last unit is
// implied (a cluster, a word and a line always end at the end of the text). The rules are ICU's:
// extended grapheme clusters and words by UAX #29, line breaks by UAX #14 with ICU's
// dictionaries for Thai, Lao, Khmer and Myanmar and its tailoring for Chinese and Japanese
// (closing punctuation and small kana never start a line). A surrogate pair is never split: the
// unit after a high surrogate that pairs with it carries no boundary flag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace unicode {

// Flags of the boundary before a unit.
enum BreakFlag : uint8_t {
    kGraphemeStart = 0x01,  // a grapheme cluster starts at the unit (set on unit 0)
    kWordStart = 0x02,      // a word boundary lies before the unit (set on unit 0)
    kWordLetters = 0x04,    // the word segment starting at the unit holds letters, numbers, kana
                            // or ideographs (not spaces or punctuation)
    kLineBreak = 0x08,      // a line may break before the unit (never on unit 0)
    kMandatoryBreak = 0x10, // the line must break before the unit (after LF, CR, LS, PS ...)
};

// Which flags Compute fills; the others stay 0.
enum BreakKinds : unsigned {
    kGraphemes = 1,
    kWords = 2,
    kLines = 4,
    kAllBreaks = kGraphemes | kWords | kLines,
};

class TextBreaks {
public:
    // Computes the requested flags of `text`. `language` is the text's language as a BCP 47 tag
    // ("th", "ja", "zh-cn"; empty for none); only its primary subtag is used. Never fails: should
    // ICU be unable to open a break iterator, every code point is a cluster, words change between
    // spaces and other units, and lines break after spaces.
    void Compute(std::u16string_view text, std::string_view language = {},
                 unsigned kinds = kAllBreaks);

    int size() const { return size_; }
    const uint8_t* data() const { return flags_.data(); }
    // The flags before unit i; 0 outside [0, size).
    uint8_t Flags(int i) const { return i >= 0 && i < size_ ? flags_[size_t(i)] : 0; }

    // Boundaries at i in [0, size]: 0 and size are always grapheme and word boundaries; size is
    // a line break, 0 never is.
    bool IsGraphemeStart(int i) const { return Is(i, kGraphemeStart, true); }
    bool IsWordBoundary(int i) const { return Is(i, kWordStart, true); }
    bool IsLineBreak(int i) const { return i == size_ || (i > 0 && Is(i, kLineBreak, false)); }

    // Caret moves: the next grapheme boundary after i (size at most), the previous one before i
    // (0 at least).
    int NextGrapheme(int i) const;
    int PreviousGrapheme(int i) const;
    // Word moves: the start of the next word after i (size when none follows), the start of the
    // word before i (0 when none precedes). A word is a segment with kWordLetters.
    int NextWordStart(int i) const;
    int PreviousWordStart(int i) const;

private:
    bool Is(int i, uint8_t flag, bool at_ends) const {
        if (i <= 0 || i >= size_) return at_ends && (i == 0 || i == size_);
        return flags_[size_t(i)] & flag;
    }

    std::vector<uint8_t> flags_;
    int size_ = 0;
};

} // namespace unicode
