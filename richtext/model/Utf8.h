// UTF-8 for the whole engine: one decoder and one encoder. Everything that turns bytes into
// 16-bit text or back (the reader, object names, labels and number texts in layout, the JSON
// dump, the viewer) goes through these, so the same bytes read as the same text everywhere.
// (The packed paragraph and object payloads keep their byte streams in ByteStream.hh.)
//
// Decoding. A well-formed sequence is the shortest UTF-8 form of a Unicode scalar value: one to
// four bytes, no overlong form, no surrogate (U+D800..U+DFFF), nothing above U+10FFFF. It reads
// as its character; characters above U+FFFF become a surrogate pair in 16-bit text.
// Malformed input has one rule: every byte that does not start a well-formed sequence reads as
// one U+FFFD, and decoding goes on at the next byte. That covers stray continuation bytes, the
// bytes C0, C1 and F5..FF (the old five- and six-byte leads among them), overlong forms,
// encoded surrogates, values above U+10FFFF and a sequence cut short by a byte that does not
// continue it or by the end of the text: each of their bytes becomes one U+FFFD. No byte
// vanishes, and a malformed sequence never swallows the well-formed character after it.
//
// Encoding. A character becomes its shortest UTF-8 form; a surrogate pair becomes one four-byte
// sequence. A surrogate half without its partner, and anything that is no scalar value, is
// written as U+FFFD (EF BF BD). Encoding what decoding gives and decoding it again changes
// nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// The character at `pos` (which must be inside `text`), or U+FFFD if the byte there does not
// start a well-formed sequence; `pos` moves past what was read (one byte for U+FFFD).
char32_t DecodeUtf8(std::string_view text, size_t& pos);

// The whole text decoded into 16-bit units.
std::u16string Utf8ToWide(std::string_view text);

// Appends the UTF-8 form of `c` to `out` (U+FFFD for a surrogate or a value above U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

// 16-bit text encoded as UTF-8.
std::string WideToUtf8(std::u16string_view text);

// Surrogate pairs in 16-bit text: a character beyond U+FFFF is a high half (D800..DBFF)
// followed by a low half (DC00..DFFF), and it is one character: nothing steps, selects, cuts or
// measures between its halves.
inline bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
inline bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}
inline char32_t CombineSurrogates(char16_t high, char16_t low) {
    return 0x10000 + (char32_t(high - 0xD800) << 10) + char32_t(low - 0xDC00);
}
// True when `pos` falls between the two halves of a pair of `text`.
inline bool SplitsPair(std::u16string_view text, size_t pos) {
    return pos > 0 && pos < text.size() && IsLowSurrogate(text[pos]) &&
           IsHighSurrogate(text[pos - 1]);
}
// `pos` moved back to the start of the pair it splits; any other position stays.
inline size_t PairStart(std::u16string_view text, size_t pos) {
    return SplitsPair(text, pos) ? pos - 1 : pos;
}
// The position one character after `pos` (two units over a pair), at most text.size().
inline size_t NextCharacter(std::u16string_view text, size_t pos) {
    if (pos >= text.size()) return text.size();
    return pos +
           (IsHighSurrogate(text[pos]) && pos + 1 < text.size() && IsLowSurrogate(text[pos + 1])
                ? 2
                : 1);
}
// The position one character before `pos` (two units over a pair), at least 0.
inline size_t PreviousCharacter(std::u16string_view text, size_t pos) {
    if (pos == 0) return 0;
    pos = std::min(pos, text.size());
    return PairStart(text, pos - 1);
}
