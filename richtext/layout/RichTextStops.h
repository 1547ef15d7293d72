// Where the caret stops inside one paragraph: grapheme cluster edges for the arrow keys and word
// starts for the word keys, by ICU's rules in every script (a Thai or Chinese sentence is many
// words, "e" with a combining accent or an emoji with its skin tone one character).
//
// Positions are the paragraph's own (0 to its length): a text unit, an object or a field is one
// position each; an object or a field is a character of its own that no word includes. The
// stops come from the same flags the line breaker reads, computed once by Set; the moves are
// then lookups, so a view keeps one object for the paragraph holding the caret and calls Set
// again only when the caret leaves it. A surrogate pair is never split.
#pragma once

#include "richtext/model/RichParagraph.h"
#include "richtext/model/RichRange.h"
#include "richtext/unicode/TextBreaks.h"

#include <cstdint>
#include <string>

class RichTextStops {
public:
    // The stops of the paragraph's positions, in the language of its first run that has one.
    void Set(const RichParagraph& paragraph);

    int Length() const { return breaks_.size(); }

    // Whether the caret may stand at pos (0 and Length always; never inside a cluster).
    bool IsCharacterStop(int pos) const { return breaks_.IsGraphemeStart(pos); }
    // The cluster edge after pos (Length at most), before pos (0 at least).
    int NextCharacter(int pos) const { return breaks_.NextGrapheme(pos); }
    int PreviousCharacter(int pos) const { return breaks_.PreviousGrapheme(pos); }
    // The start of the next word after pos (Length when none follows), the start of the word
    // holding or before pos (0 when none precedes). Spaces and punctuation are not words.
    int NextWord(int pos) const { return breaks_.NextWordStart(pos); }
    int PreviousWord(int pos) const { return breaks_.PreviousWordStart(pos); }
    // Whether a word (not spaces or punctuation) starts at pos.
    bool IsWordStart(int pos) const {
        constexpr uint8_t word = unicode::kWordStart | unicode::kWordLetters;
        return (breaks_.Flags(pos) & word) == word;
    }
    // The segment around pos a double click selects: a word, a run of spaces or one piece of
    // punctuation; an empty range at pos outside [0, Length).
    RichRange SegmentAt(int pos) const;

private:
    std::u16string text_;
    unicode::TextBreaks breaks_;
};

// The language the paragraph's breaks are computed in: that of its first run that has one
// (fields count with the runs they show), as the run formats pack it; 0 for none.
uint32_t BreakLanguage(const RichParagraph& paragraph);
