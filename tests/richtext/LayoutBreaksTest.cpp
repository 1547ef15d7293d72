// Line breaking of paragraphs in scripts that do not put spaces between words, checked against
// ICU's own break iterators opened here (not through the layout's code). These paragraphs are
// shaped from the installed fonts, so the checks take the units' widths from the layout; the
// layout test face (every unit from 32 up 100 wide at the default height, a space 20) still
// measures the plain paragraphs they are compared with.
#include "richtext/layout/RichLayout.h"
#include "richtext/layout/RichTextStops.h"
#include "richtext/unicode/TextClass.h"
#include "tests/richtext/RecordingDraw.h"

#include <gtest/gtest.h>
#include <unicode/ubrk.h>

#include <set>
#include <string>

namespace {

constexpr int kUnit = 100; // a letter's width in the test face, and about two shaped letters

class LayoutBreaksTest : public ::testing::Test {
protected:
    ScopedTestFace face{LayoutTestFace()};
};

// The packed code the run formats hold for a language and region ("th", "th").
uint32_t Language(const char* lang, const char* region) {
    auto up = [](char c) { return uint32_t(c - 'a' + 1); };
    return up(lang[0]) << 15 | up(lang[1]) << 10 | up(region[0]) << 5 | up(region[1]);
}

RichParagraph Para(std::u16string_view text, uint32_t language) {
    RichParaFormat f;
    f.run_format.language = language;
    return TestPara(text, f);
}

// The boundaries ICU reports for the text, 0 and the end excluded.
std::set<int> IcuBoundaries(UBreakIteratorType type, const char* locale, std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* bi = ubrk_open(type, locale, text.data(), int32_t(text.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::set<int> out;
    if (U_FAILURE(status)) return out;
    for (int b = ubrk_next(bi); b != UBRK_DONE; b = ubrk_next(bi))
        if (b < int(text.size())) out.insert(b);
    ubrk_close(bi);
    return out;
}

// Where the lines after the first start.
std::vector<int> LineStarts(const RichParaLayout& l) {
    std::vector<int> out;
    for (size_t i = 1; i < l.lines.size(); ++i) out.push_back(l.lines[i].first_char);
    return out;
}

// Width of units [a, b) without the spaces at its end.
int Width(const RichParaLayout& l, int a, int b) {
    while (b > a && l.chars[size_t(b) - 1] == 32) --b;
    int w = 0;
    for (int k = a; k < b; ++k) w += l.char_widths[size_t(k)];
    return w;
}

struct WordsCase {
    const char* name;
    const char* locale;
    uint32_t language;
    std::u16string text;
};

// Every line ends at one of ICU's opportunities, and no line could have taken the next one:
// the lines are exactly the greedy fill of ICU's opportunities whenever every word fits.
TEST_F(LayoutBreaksTest, ScriptsWithoutSpacesBreakBetweenWords) {
    const WordsCase cases[] = {
        {"Thai", "th", Language("th", "th"), u"มนุษย์ทั้งหลายเกิดมามีอิสระและเสมอภาคกันในเกียรติศักดิ์และสิทธิ"},
        {"Khmer", "km", Language("km", "kh"), u"មនុស្សទាំងអស់កើតមកមានសេរីភាពនិងសមភាពក្នុងសិទ្ធិនិងសេចក្ដីថ្លៃថ្នូរ"},
        {"Lao", "lo", Language("lo", "la"), u"ມະນຸດທຸກຄົນເກີດມາມີສິດເສລີພາບແລະສະເໝີພາບກັນໃນທາງກຽດຕິສັກ"},
        {"Thai with spaces and Latin", "th", Language("th", "th"),
         u"ภาษาไทย Vellumora ตัดบรรทัดระหว่างคำ ไม่ตัดกลางคำ"},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<int> icu = IcuBoundaries(UBRK_LINE, c.locale, c.text);
        ASSERT_GT(icu.size(), 4u) << "ICU found no words";
        const RichParagraph p = Para(c.text, c.language);
        // The widest unbreakable piece decides the narrowest width where every word fits, the
        // whole paragraph the widest that still breaks.
        const RichParaLayout one = FormatLines(p, 1 << 20);
        int longest = 0, previous = 0;
        for (int b : icu) {
            longest = std::max(longest, Width(one, previous, b));
            previous = b;
        }
        longest = std::max(longest, Width(one, previous, int(c.text.size())));
        const int whole = Width(one, 0, int(c.text.size()));
        for (int width = longest; width < whole; width += kUnit + 17) {
            SCOPED_TRACE(width);
            const RichParaLayout l = FormatLines(p, width);
            ASSERT_GT(l.lines.size(), 1u);
            for (int start : LineStarts(l))
                EXPECT_TRUE(icu.count(start)) << "line starts at " << start;
            for (size_t i = 0; i + 1 < l.lines.size(); ++i) {
                const RichLine& line = l.lines[i];
                const int end = line.first_char + line.char_count;
                EXPECT_LE(Width(l, line.first_char, end), width);
                const auto next = icu.upper_bound(end);
                const int further = next == icu.end() ? int(c.text.size()) : *next;
                EXPECT_GT(Width(l, line.first_char, further), width)
                    << "line " << i << " could have reached " << further;
            }
        }
    }
}

// Closing punctuation never starts a line, an opening bracket never ends one, and ideographs
// break between any two elsewhere (so lines stay full to within the punctuation they carry).
TEST_F(LayoutBreaksTest, ChineseAndJapanesePunctuationStaysInPlace) {
    const struct {
        const char* name;
        uint32_t language;
        std::u16string text;
    } cases[] = {
        {"Japanese", Language("ja", "jp"),
         u"すべての人間は、生まれながらにして自由であり、かつ、尊厳と権利とについて平等である。"
         u"「人間は、理性と良心とを授けられて」おり、互いに同胞の精神をもって行動しなければならない"
         u"。"},
        {"Chinese", Language("zh", "cn"),
         u"人人生而自由，在尊严和权利上一律平等。他们赋有理性和良心，并应以兄弟关系的精神相对待。"
         u"《世界人权宣言》第一条（节选）、第二条。"},
    };
    const std::u16string closing = u"。」、，．）』》〉！？";
    const std::u16string opening = u"「『（《〈";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RichParagraph p = Para(c.text, c.language);
        int broke_between_ideographs = 0;
        for (int width = 3 * kUnit; width <= 30 * kUnit; width += kUnit) {
            SCOPED_TRACE(width);
            const RichParaLayout l = FormatLines(p, width);
            for (size_t i = 0; i < l.lines.size(); ++i) {
                const RichLine& line = l.lines[i];
                const char16_t first = l.chars[size_t(line.first_char)];
                const char16_t last = l.chars[size_t(line.first_char + line.char_count - 1)];
                if (i > 0) {
                    EXPECT_EQ(closing.find(first), std::u16string::npos) << "line " << i;
                }
                if (i + 1 < l.lines.size()) {
                    EXPECT_EQ(opening.find(last), std::u16string::npos) << "line " << i;
                    EXPECT_GE(line.text_width, width - 3 * kUnit) << "line " << i;
                    broke_between_ideographs += closing.find(last) == std::u16string::npos &&
                                                opening.find(first) == std::u16string::npos;
                }
            }
        }
        EXPECT_GT(broke_between_ideographs, 10);
    }
}

// A word wider than the line is cut only where a grapheme cluster starts; a cluster wider than
// the line stands alone.
TEST_F(LayoutBreaksTest, LongWordsAreCutBetweenClusters) {
    const std::u16string word = u"अन्तर्राष्ट्रीयकरणक्षत्रियोंस्वतन्त्रतापूर्वकसंयुक्तराष्ट्रसङ्घ";
    const std::set<int> clusters = IcuBoundaries(UBRK_CHARACTER, "hi", word);
    ASSERT_TRUE(IcuBoundaries(UBRK_LINE, "hi", word).empty()) << "the word must be one piece";
    const RichParagraph p = Para(word, Language("hi", "in"));
    int cuts_inside_units = 0; // cuts where the unit that no longer fit was not a cluster start
    for (int width = kUnit; width <= 12 * kUnit; width += kUnit / 2) {
        SCOPED_TRACE(width);
        const RichParaLayout l = FormatLines(p, width);
        ASSERT_GT(l.lines.size(), 1u);
        for (size_t i = 0; i < l.lines.size(); ++i) {
            const RichLine& line = l.lines[i];
            const int end = line.first_char + line.char_count;
            if (i > 0) {
                EXPECT_TRUE(clusters.count(line.first_char)) << "line " << i;
            }
            ASSERT_GT(line.char_count, 0);
            EXPECT_EQ(line.text_width, Width(l, line.first_char, end)) << "line " << i;
            // Over the width only when the line is one cluster.
            const bool one_cluster =
                clusters.lower_bound(line.first_char + 1) == clusters.lower_bound(end);
            if (!one_cluster) {
                EXPECT_LE(line.text_width, width) << "line " << i;
            }
            if (i + 1 < l.lines.size()) {
                const int units_fitting = std::max(width / kUnit, 1);
                cuts_inside_units += line.char_count != units_fitting;
            }
        }
    }
    EXPECT_GT(cuts_inside_units, 0);
}

// The layout tells plain paragraphs by their units being below U+02B0 before it asks the
// table; that holds only while no unit below it needs the complex path.
TEST(LayoutBreaks, NoUnitBelowTheModifierLettersNeedsComplexBreaking) {
    for (char16_t u = 0; u < 0x2B0; ++u) EXPECT_FALSE(unicode::IsComplexUnit(u)) << int(u);
    EXPECT_TRUE(unicode::IsComplexUnit(0x2EA)); // a Bopomofo tone mark among the modifiers
}

// Spaces at a break hang past the line as on the simple path: a line's width leaves out the
// space it breaks after (a right-aligned line ends at the margin with its last letter), and
// lines of Latin words give the same lines on both paths.
TEST_F(LayoutBreaksTest, SpacesAtABreakHangAsBefore) {
    for (const std::u16string text : {u"ไทย ไทย ไทย", u"ไทย   ไทย ไทย"}) {
        for (RichAlign align : {RichAlign::Left, RichAlign::Right}) {
            RichParagraph thai = Para(text, Language("th", "th"));
            thai.format.align = align;
            const RichParaLayout one = FormatLines(thai, 1 << 20);
            const int word = Width(one, 0, 3);
            for (int width = word; width <= 4 * word; width += 23) {
                SCOPED_TRACE(width);
                const RichParaLayout a = FormatLines(thai, width);
                ASSERT_GT(a.lines.size(), 0u);
                for (size_t i = 0; i < a.lines.size(); ++i) {
                    const RichLine& line = a.lines[i];
                    const int end = line.first_char + line.char_count;
                    if (i + 1 < a.lines.size()) {
                        EXPECT_EQ(a.chars[size_t(end) - 1], u' ');
                        EXPECT_NE(a.chars[size_t(end)], u' ');
                    }
                    // The spaces the line ends in all count but the last.
                    int w = 0;
                    for (int k = line.first_char; k < end; ++k) w += a.char_widths[size_t(k)];
                    if (i + 1 < a.lines.size()) w -= a.char_widths[size_t(end) - 1];
                    EXPECT_EQ(line.text_width, w);
                    EXPECT_EQ(line.x_offset, align == RichAlign::Right ? width - w : 0);
                }
            }
        }
    }
}

// An object breaks on both sides as a space does, and plain Latin text never breaks at a hyphen
// (it keeps breaking only at spaces), while the same text beside a Thai word follows ICU.
TEST_F(LayoutBreaksTest, ObjectsAndHyphens) {
    RichParagraph p = Para(u"ภาษา", Language("th", "th"));
    p.AppendObject(TestObject(440, 100, 0), RichRunFormat{});
    p.AppendText(u"ไทย", RichRunFormat{});
    const RichParaLayout l = FormatLines(p, 450);
    ASSERT_EQ(LineStarts(l), (std::vector<int>{4, 5}));

    const RichParagraph latin = Para(u"aa-aaaa", 0);
    EXPECT_EQ(LineStarts(FormatLines(latin, 5 * kUnit)), (std::vector<int>{5}));
    const RichParagraph mixed = Para(u"aa-aaaa ไทย", 0);
    const RichParaLayout mixed_one = FormatLines(mixed, 1 << 20);
    EXPECT_EQ(LineStarts(FormatLines(mixed, Width(mixed_one, 0, 5)))[0], 3);
}

// The boundaries ICU's word iterator reports before word segments (letters, numbers, kana,
// ideographs), 0 included.
std::set<int> IcuWordStarts(const char* locale, std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* bi = ubrk_open(UBRK_WORD, locale, text.data(), int32_t(text.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::set<int> out;
    if (U_FAILURE(status)) return out;
    for (int a = ubrk_first(bi), b = ubrk_next(bi); b != UBRK_DONE; a = b, b = ubrk_next(bi))
        if (ubrk_getRuleStatus(bi) >= UBRK_WORD_NONE_LIMIT) out.insert(a);
    ubrk_close(bi);
    return out;
}

// The caret's stops walked forward and back are ICU's cluster edges and word starts, in text
// where a unit is not a character (marks, conjuncts, pairs, emoji sequences) or a space not the
// only word boundary (Thai, Chinese).
TEST(LayoutBreaks, CaretStopsAreClusterEdgesAndWordStarts) {
    const struct {
        const char* name;
        const char* locale;
        uint32_t language;
        std::u16string text;
    } cases[] = {
        {"accents and emoji", "en", 0,
         u"cafe\u0301 na\u0308ive \U0001F44D\U0001F3FD and \U0001F1EF\U0001F1F5 "
         u"\U0001F468\u200D\U0001F469\u200D\U0001F467 done"},
        {"Devanagari", "hi", Language("hi", "in"), u"क्षत्रिय और स्वतन्त्रता"},
        {"Thai", "th", Language("th", "th"), u"มนุษย์ทั้งหลายเกิดมามีอิสระ และเสมอภาคกัน"},
        {"Chinese", "zh", Language("zh", "cn"), u"人人生而自由，在尊严和权利上一律平等。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = int(c.text.size());
        RichParaFormat f;
        f.run_format.language = c.language;
        RichTextStops stops;
        stops.Set(TestPara(c.text, f));
        ASSERT_EQ(stops.Length(), n);

        std::set<int> clusters = IcuBoundaries(UBRK_CHARACTER, c.locale, c.text);
        clusters.insert(n);
        std::set<int> forward, backward;
        for (int p = stops.NextCharacter(0); p < n; p = stops.NextCharacter(p)) forward.insert(p);
        for (int p = stops.PreviousCharacter(n); p > 0; p = stops.PreviousCharacter(p))
            backward.insert(p);
        forward.insert(n);
        backward.insert(n);
        EXPECT_EQ(forward, clusters);
        EXPECT_EQ(backward, clusters);
        for (int p = 0; p <= n; ++p)
            EXPECT_EQ(stops.IsCharacterStop(p), p == 0 || clusters.count(p)) << p;

        const std::set<int> words = IcuWordStarts(c.locale, c.text);
        ASSERT_GT(words.size(), 2u);
        std::set<int> next, previous;
        for (int p = stops.NextWord(-1); p < n; p = stops.NextWord(p)) next.insert(p);
        for (int p = stops.PreviousWord(n + 1);; p = stops.PreviousWord(p)) {
            previous.insert(p);
            if (p == 0) break;
        }
        if (!words.count(0)) previous.erase(0); // 0 is where the backward walk ends
        EXPECT_EQ(next, words);
        EXPECT_EQ(previous, words);
    }
}

// A double click's segment is the word, the spaces or the punctuation around the position; an
// object is a character of its own.
TEST(LayoutBreaks, SegmentsAroundAPosition) {
    RichParaFormat f;
    f.run_format.language = Language("th", "th");
    RichParagraph p = TestPara(u"ภาษาไทย  ดี", f);
    p.AppendObject(TestObject(10, 10, 0), f.run_format);
    p.AppendText(u"!", f.run_format);
    RichTextStops stops;
    stops.Set(p);
    ASSERT_EQ(stops.Length(), 13);
    const std::set<int> words = IcuWordStarts("th", u"ภาษาไทย  ดี");
    ASSERT_TRUE(words.count(4)) << "ICU splits ภาษา|ไทย";
    EXPECT_EQ(stops.SegmentAt(1), (RichRange{0, 4}));
    EXPECT_EQ(stops.SegmentAt(6), (RichRange{4, 7}));
    EXPECT_EQ(stops.SegmentAt(8), (RichRange{7, 9}));
    EXPECT_EQ(stops.SegmentAt(10), (RichRange{9, 11}));
    EXPECT_EQ(stops.SegmentAt(11), (RichRange{11, 12}));
    EXPECT_EQ(stops.SegmentAt(12), (RichRange{12, 13}));
    EXPECT_EQ(stops.SegmentAt(13), (RichRange{13, 13}));
    EXPECT_EQ(stops.NextWord(9), 13);
}

} // namespace
