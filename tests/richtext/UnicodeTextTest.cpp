// The complex-text table, boundaries in the scripts the help is written in, caret and word
// moves, script and direction runs, language tags.
#include "richtext/unicode/TextBreaks.h"
#include "richtext/unicode/TextClass.h"
#include "richtext/unicode/TextLanguage.h"
#include "richtext/unicode/TextRuns.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using unicode::TextBreaks;

std::vector<int> LineBreaks(std::u16string_view text, std::string_view language = {}) {
    TextBreaks b;
    b.Compute(text, language, unicode::kLines);
    std::vector<int> out;
    for (int i = 1; i < b.size(); ++i)
        if (b.IsLineBreak(i)) out.push_back(i);
    return out;
}

std::vector<int> GraphemeStarts(std::u16string_view text) {
    TextBreaks b;
    b.Compute(text, {}, unicode::kGraphemes);
    std::vector<int> out;
    for (int i = 0; i < b.size(); ++i)
        if (b.IsGraphemeStart(i)) out.push_back(i);
    return out;
}

TEST(TextClass, SimpleTextNeedsNoShaping) {
    // Latin with accents and typographic punctuation, Greek, Cyrillic, Armenian, Georgian,
    // hyphens, dashes, brackets, tabs, no-break and soft hyphens, private use.
    for (std::u16string_view text :
         {u"Hello, world \u2014 it\u2019s \u201cquoted\u201d (1\u20132) [x] {y} \u00bd",
          u"\u00e9t\u00e9 \u00df \u0152uvre \u00c5ngstr\u00f6m",
          u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1",
          u"\u041f\u0440\u0438\u0432\u0435\u0442", u"\u0532\u0561\u0580\u0587 \u10d2\u10d0",
          u"a\tb\u00a0c\u00adde-f\u2010g", u"\uE000\uF8FF", u"\u00a9\u00ae\u2122\u2190\u2211"})
        EXPECT_FALSE(unicode::NeedsComplexText(text)) << std::u16string(text).size();
}

TEST(TextClass, ComplexUnits) {
    struct Case {
        char16_t unit;
        const char* why;
    } cases[] = {
        {u'\u0301', "combining acute"},
        {u'\u20e3', "enclosing keycap"},
        {u'\u0915', "Devanagari"},
        {u'\u0995', "Bengali"},
        {u'\u0b95', "Tamil"},
        {u'\u0e01', "Thai"},
        {u'\u1780', "Khmer"},
        {u'\u0e81', "Lao"},
        {u'\u0627', "Arabic"},
        {u'\u05d0', "Hebrew"},
        {u'\u6587', "Han"},
        {u'\u3042', "Hiragana"},
        {u'\ud55c', "Hangul syllable"},
        {u'\u1100', "Hangul jamo"},
        {u'\u3002', "ideographic full stop"},
        {u'\u300d', "corner bracket"},
        {u'\u3000', "ideographic space"},
        {u'\uff01', "full-width form"},
        {char16_t(0xD83D), "high surrogate"},
        {char16_t(0xDC4D), "low surrogate"},
        {u'\u200d', "ZWJ"},
        {u'\u200c', "ZWNJ"},
        {u'\u200b', "ZWSP"},
        {u'\u2060', "word joiner"},
        {u'\u200f', "right-to-left mark"},
        {u'\ufeff', "BOM"},
        {u'\ufe0f', "variation selector 16"},
        {u'\u231a', "emoji presentation (watch)"},
        {u'\u2705', "emoji presentation (check mark)"},
    };
    for (const Case& c : cases) EXPECT_TRUE(unicode::IsComplexUnit(c.unit)) << c.why;
    EXPECT_TRUE(unicode::NeedsComplexText(u"plain text with one caf\u00e9 and e\u0301"));
    EXPECT_FALSE(unicode::NeedsComplexText(u""));
}

TEST(TextBreaks, DictionaryScriptsBreakBetweenWords) {
    // Thai "sawatdi khrap" (hello): two words, 6 + 4 units; Khmer "khnhom srolanh neak" (I
    // love you): 5 + 7 + 4 units; Lao "khoy hak chao" (I love you): 4 + 3 + 5 units and
    // "phasa lao" (Lao language): 4 + 3. Breaks between the words only.
    EXPECT_EQ(LineBreaks(u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a", "th"),
              std::vector<int>{6});
    EXPECT_EQ(LineBreaks(u"\u1781\u17d2\u1789\u17bb\u17c6\u179f\u17d2\u179a\u179b\u17b6\u1789"
                         u"\u17cb\u17a2\u17d2\u1793\u1780",
                         "km"),
              (std::vector<int>{5, 12}));
    EXPECT_EQ(
        LineBreaks(u"\u0e82\u0ec9\u0ead\u0e8d\u0eae\u0eb1\u0e81\u0ec0\u0e88\u0ebb\u0ec9\u0eb2",
                   "lo"),
        (std::vector<int>{4, 7}));
    EXPECT_EQ(LineBreaks(u"\u0e9e\u0eb2\u0eaa\u0eb2\u0ea5\u0eb2\u0ea7", "lo"), std::vector<int>{4});
}

TEST(TextBreaks, ChineseAndJapanesePunctuationStaysInPlace) {
    // 你好。世界」 : between ideographs, never before 。 or 」 (closing punctuation), after 。.
    EXPECT_EQ(LineBreaks(u"\u4f60\u597d\u3002\u4e16\u754c\u300d", "zh-cn"),
              (std::vector<int>{1, 3, 4}));
    // 「はい」です : never after the opening bracket nor before the closing one.
    EXPECT_EQ(LineBreaks(u"\u300c\u306f\u3044\u300d\u3067\u3059", "ja"),
              (std::vector<int>{2, 4, 5}));
    // Latin breaks after spaces and hyphens, mandatory after a line feed.
    TextBreaks b;
    b.Compute(u"well-known text\nend", {}, unicode::kLines);
    EXPECT_TRUE(b.IsLineBreak(5));
    EXPECT_TRUE(b.IsLineBreak(11));
    EXPECT_FALSE(b.IsLineBreak(3));
    EXPECT_TRUE(b.Flags(16) & unicode::kMandatoryBreak);
    EXPECT_FALSE(b.Flags(11) & unicode::kMandatoryBreak);
}

TEST(TextBreaks, ClustersKeepMarksSequencesAndPairsWhole) {
    struct Case {
        std::u16string text;
        std::vector<int> starts;
    } cases[] = {
        {u"cafe\u0301s", {0, 1, 2, 3, 5}},                     // e + combining acute
        {u"\u0915\u094d\u0937\u093f", {0}},                    // क्षि: one cluster
        {u"\U0001F44D\U0001F3FD!", {0, 4}},                    // thumbs up, skin tone
        {u"\U0001F468\u200d\U0001F469\u200d\U0001F467", {0}},  // family, ZWJ sequence
        {u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", {0, 4}}, // two flags
        {u"\u2764\ufe0fx", {0, 2}},                            // heart with VS16
        {u"\r\na", {0, 2}},                                    // CR LF is one
        {std::u16string{char16_t(0xD800), u'a', char16_t(0xDC00)},
         {0, 1, 2}}, // lone halves stand alone
    };
    for (const Case& c : cases) EXPECT_EQ(GraphemeStarts(c.text), c.starts);
}

TEST(TextBreaks, CaretAndWordMoves) {
    TextBreaks b;
    const std::u16string text = u"Hello, w\u00f6rld \U0001F44D\U0001F3FD e\u0301t\u00e9";
    // Hello at 0, world at 7, the thumbs up at 13 (four units), "e\u0301t\u00e9" at 18.
    b.Compute(text, "en-us");
    EXPECT_EQ(b.size(), 22);
    EXPECT_EQ(b.NextGrapheme(13), 17);
    EXPECT_EQ(b.PreviousGrapheme(17), 13);
    EXPECT_EQ(b.PreviousGrapheme(15), 13);
    EXPECT_EQ(b.NextGrapheme(18), 20);
    EXPECT_EQ(b.PreviousGrapheme(20), 18);
    EXPECT_EQ(b.NextGrapheme(22), 22);
    EXPECT_EQ(b.PreviousGrapheme(0), 0);
    // Ctrl+Right and Ctrl+Left: word starts; the emoji is no word.
    EXPECT_EQ(b.NextWordStart(0), 7);
    EXPECT_EQ(b.NextWordStart(7), 18);
    EXPECT_EQ(b.NextWordStart(18), 22);
    EXPECT_EQ(b.PreviousWordStart(22), 18);
    EXPECT_EQ(b.PreviousWordStart(18), 7);
    EXPECT_EQ(b.PreviousWordStart(7), 0);
    for (int i = 1; i < b.size(); ++i) {
        if (text[size_t(i)] >= 0xDC00 && text[size_t(i)] < 0xE000) {
            EXPECT_EQ(b.Flags(i), 0) << "a boundary inside a pair at " << i;
        }
    }
    // The buffer is reused: a shorter text leaves nothing of the longer one behind.
    b.Compute(u"ab");
    EXPECT_EQ(b.size(), 2);
    EXPECT_EQ(b.Flags(2), 0);
    EXPECT_TRUE(b.IsLineBreak(2));
    b.Compute(u"");
    EXPECT_EQ(b.size(), 0);
    EXPECT_EQ(b.NextGrapheme(0), 0);
}

TEST(TextRuns, ScriptAndDirection) {
    using unicode::ScriptTag;
    using unicode::TextRun;
    std::vector<TextRun> runs;
    const uint32_t latn = ScriptTag('L', 'a', 't', 'n'), arab = ScriptTag('A', 'r', 'a', 'b'),
                   cyrl = ScriptTag('C', 'y', 'r', 'l');
    unicode::Itemize(u"Hello \u041f\u0440\u0438", unicode::ParagraphDirection::LeftToRight, runs);
    EXPECT_EQ(runs, (std::vector<TextRun>{{0, 6, latn, 0}, {6, 3, cyrl, 0}}));
    // The space after the Arabic word is of the Arabic run's script but, between R and L in a
    // left-to-right paragraph, of level 0.
    unicode::Itemize(u"abc \u0639\u0631\u0628\u064a def", unicode::ParagraphDirection::LeftToRight,
                     runs);
    EXPECT_EQ(runs, (std::vector<TextRun>{
                        {0, 4, latn, 0}, {4, 4, arab, 1}, {8, 1, arab, 0}, {9, 3, latn, 0}}));
    unicode::Itemize(u"\U0001F600 ok", unicode::ParagraphDirection::FirstStrong, runs);
    EXPECT_EQ(runs, (std::vector<TextRun>{{0, 5, latn, 0}}));
    unicode::Itemize(u"\u0639\u0631\u0628\u064a", unicode::ParagraphDirection::FirstStrong, runs);
    EXPECT_EQ(runs, (std::vector<TextRun>{{0, 4, arab, 1}}));
    unicode::Itemize(u"", unicode::ParagraphDirection::FirstStrong, runs);
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(unicode::HasRightToLeft(u"x\u05d0"));
    EXPECT_FALSE(unicode::HasRightToLeft(u"x\u0915\u6587"));
}

TEST(TextLanguage, TagsOfPackedCodes) {
    // Letters as capitals minus 64: E=5 N=14 U=21 S=19 -> 5<<15 | 14<<10 | 21<<5 | 19.
    EXPECT_EQ(unicode::LanguageTag(178867), "en-us");
    EXPECT_EQ(unicode::LanguageTag(860270), "zh-cn"); // Z=26 H=8 C=3 N=14
    EXPECT_EQ(unicode::LanguageTag(329040), "ja-jp"); // J=10 A=1 J=10 P=16
    EXPECT_EQ(unicode::LanguageTag(0), "");
    EXPECT_EQ(unicode::LanguageTag(0xFFFFFFFF), "");
    EXPECT_EQ(unicode::LanguageTag(27 << 15 | 1 << 10), ""); // not a letter
}

} // namespace
