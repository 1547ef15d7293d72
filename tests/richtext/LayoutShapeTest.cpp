// Shaped paragraphs through the line layout, its painting and its hit tests, with the Noto fonts
// the setup installs (each case skips when its font is absent) and the real font metrics.
//
// The expected numbers were not made with this code. Glyph ids, clusters and advances come from
// HarfBuzz's command-line tool, hb-shape 6.0.0 (libharfbuzz-bin), at the font's design units,
// with the command beside each case; they were scaled by hand to the em height of 100 dots
// (design units x 100 / units per em, rounded to the nearest: 1000 units per em for the Noto
// text fonts, 2048 for Noto Color Emoji), a cluster's width being the sum of its glyphs' scaled
// advances. Line ascents and descents were read from the fonts' OS/2 and hhea tables with a
// few lines of Python (usWinAscent and usWinDescent, scaled alike):
//   NotoSans-Regular             1069 / 293   ->  107 / 29
//   NotoSansDevanagari-Regular    896 / 408   ->   90 / 41
//   NotoSansCJK-Regular.ttc      1160 / 288   ->  116 / 29
#include "draw/FontFallback.h"
#include "richtext/layout/RichLayout.h"
#include "richtext/model/RichText.h"
#include "richtext/qtf/Qtf.h"
#include "richtext/unicode/TextClass.h"
#include "tests/richtext/RecordingDraw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kNoto = "/usr/share/fonts/truetype/noto/";
const std::string kDevanagari = kNoto + "NotoSansDevanagari-Regular.ttf";
// fontconfig's sorted list for Noto Sans in Arabic puts DejaVu Sans (2048 units per em) first.
const std::string kArabic = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kLatin = kNoto + "NotoSans-Regular.ttf";
const std::string kEmoji = kNoto + "NotoColorEmoji.ttf";
const std::string kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const Rect kPage{0, 0, 1000, 1000};

// The packed code the run formats hold for a language and region ("hi", "in").
uint32_t Language(const char* lang, const char* region) {
    auto up = [](char c) { return uint32_t(c - 'a' + 1); };
    return up(lang[0]) << 15 | up(lang[1]) << 10 | up(region[0]) << 5 | up(region[1]);
}

// A paragraph in the standard face, Noto Sans during these tests, at 100 dots, in the
// language.
RichParagraph Para(std::u16string_view text, uint32_t language) {
    RichParaFormat f;
    f.run_format.font = Font(Font::STDFONT, 100);
    f.run_format.language = language;
    return TestPara(text, f);
}

bool Installed(const std::string& path) {
    if (std::filesystem::exists(path)) return true;
    std::printf("skipped: %s is not installed\n", path.c_str());
    return false;
}

struct Glyph {
    uint32_t id;
    int cluster;
    friend bool operator==(const Glyph&, const Glyph&) = default;
};
std::ostream& operator<<(std::ostream& os, const Glyph& g) {
    return os << "{" << g.id << " @" << g.cluster << "}";
}

std::vector<Glyph> RunGlyphs(const RichParaLayout& l, const RichGlyphRun& run) {
    std::vector<Glyph> out;
    for (int g = run.first_glyph; g < run.first_glyph + run.glyph_count; ++g)
        out.push_back({l.glyphs[size_t(g)].glyph, l.glyphs[size_t(g)].cluster});
    return out;
}

std::vector<int> LineStarts(const RichParaLayout& l) {
    std::vector<int> out;
    for (size_t i = 1; i < l.lines.size(); ++i) out.push_back(l.lines[i].first_char);
    return out;
}

RecordingDraw Paint(const RichParagraph& p, int zoom_m, int zoom_d, const Rect& page = kPage) {
    RecordingDraw w;
    SimplePageDraw pw(w);
    RichPaintContext pc;
    pc.zoom_m = zoom_m;
    pc.zoom_d = zoom_d;
    PaintParagraph(p, pw, page, {}, pc, {}, {});
    return w;
}

class LayoutShape : public ::testing::Test {
protected:
    void SetUp() override { SetStdFont("Noto Sans", 100); }
    void TearDown() override { SetStdFont("sans-serif", 13); }
};

// One shaped run per cluster kind, with the file it falls back to, its glyphs and the per-unit
// widths FormatLines keeps.
TEST_F(LayoutShape, GoldenClusters) {
    const struct {
        const char* name;
        std::u16string text;
        uint32_t language;
        std::string path;
        int index;
        bool rtl;
        std::vector<Glyph> glyphs;
        std::vector<int> widths;
    } cases[] = {
        // hb-shape --no-glyph-names NotoSansDevanagari-Regular.ttf 'क्षि'
        //   [610=0+259|179=0+712]: the vowel sign i before the conjunct kssa, one cluster
        {"ksi",
         u"\u0915\u094d\u0937\u093f",
         Language("hi", "in"),
         kDevanagari,
         0,
         false,
         {{610, 0}, {179, 0}},
         {97, 0, 0, 0}},
        // hb-shape --no-glyph-names --direction=rtl DejaVuSans.ttf 'لا'
        //   [5365=0+1168]: the lam-alef ligature
        {"lam-alef", u"\u0644\u0627", Language("ar", "eg"), kArabic, 0, true, {{5365, 0}}, {57, 0}},
        // hb-shape --no-glyph-names NotoSans-Regular.ttf $'e\u0301'  [171=0+564]: é composed,
        // from the run's own face
        {"e-acute", u"e\u0301", Language("fr", "fr"), kLatin, 0, false, {{171, 0}}, {56, 0}},
        // hb-shape --no-glyph-names NotoColorEmoji.ttf '👍🏽'  [2051=0+2550]: one cluster of
        // two pairs
        {"thumbs-up", u"\U0001F44D\U0001F3FD", 0, kEmoji, 0, false, {{2051, 0}}, {125, 0, 0, 0}},
        // hb-shape --no-glyph-names --face-index=2 --language=zh-cn NotoSansCJK-Regular.ttc
        //   '你好，世界。」'
        //   [9987=0+1000|14225=1+1000|59058=2+1000|9514=3+1000|27105=4+1000|1398=5+1000|1409=6+1000]
        {"cjk-line",
         u"\u4f60\u597d\uff0c\u4e16\u754c\u3002\u300d",
         Language("zh", "cn"),
         kCjk,
         2,
         false,
         {{9987, 0}, {14225, 1}, {59058, 2}, {9514, 3}, {27105, 4}, {1398, 5}, {1409, 6}},
         {100, 100, 100, 100, 100, 100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!Installed(c.path)) continue;
        const RichParaLayout l = FormatLines(Para(c.text, c.language), 1000);
        EXPECT_EQ(l.char_widths, c.widths);
        ASSERT_EQ(l.glyph_runs.size(), 1u);
        const RichGlyphRun& run = l.glyph_runs[0];
        EXPECT_EQ(run.first_unit, 0);
        EXPECT_EQ(run.unit_count, int(c.text.size()));
        ASSERT_NE(run.file, nullptr);
        EXPECT_EQ(run.file->path, c.path);
        EXPECT_EQ(run.file->index, c.index);
        EXPECT_EQ(run.height, 100);
        EXPECT_EQ(run.right_to_left, c.rtl);
        EXPECT_EQ(RunGlyphs(l, run), c.glyphs);
        // Measuring on one line goes through the same code.
        int sum = 0;
        for (int w : c.widths) sum += w;
        EXPECT_EQ(SingleLineWidth(Para(c.text, c.language)), sum);
    }
}

// Closing punctuation never starts a line on the shaped path: "你好，世界。」" (each
// ideograph 100 wide, as above) keeps "界。」" together, and the breaks between ideographs
// leave the shaping of the whole line as it was.
TEST_F(LayoutShape, ChineseClosingPunctuationStaysWithItsWord) {
    if (!Installed(kCjk)) GTEST_SKIP();
    const RichParagraph p =
        Para(u"\u4f60\u597d\uff0c\u4e16\u754c\u3002\u300d", Language("zh", "cn"));
    const struct {
        int width;
        std::vector<int> starts;
    } cases[] = {{350, {3, 4}}, {550, {4}}, {650, {4}}, {700, {}}};
    for (const auto& c : cases) {
        const RichParaLayout l = FormatLines(p, c.width);
        EXPECT_EQ(LineStarts(l), c.starts) << c.width;
        // Breaks between ideographs change no glyph: the paragraph's shaping stays whole.
        EXPECT_EQ(l.glyph_runs.size(), 1u) << c.width;
        EXPECT_EQ(l.char_widths, std::vector<int>(7, 100)) << c.width;
    }
}

// A click inside a cluster of several units lands on its nearer edge, and a caret inside it
// stands at its start.
TEST_F(LayoutShape, ClicksInsideAClusterLandOnItsEdges) {
    const struct {
        const char* name;
        std::u16string text;
        uint32_t language;
        std::string path;
        int width; // the cluster's, as in GoldenClusters
    } cases[] = {
        {"ksi", u"\u0915\u094d\u0937\u093f", Language("hi", "in"), kDevanagari, 97},
        {"e-acute", u"e\u0301", Language("fr", "fr"), kLatin, 56},
        {"thumbs-up", u"\U0001F44D\U0001F3FD", 0, kEmoji, 125},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!Installed(c.path)) continue;
        const RichParagraph p = Para(c.text, c.language);
        const int n = int(c.text.size());
        for (int x = 0; x < c.width; ++x) {
            const int expected = 2 * x < c.width ? 0 : n;
            EXPECT_EQ(ParaGetPosition(p, x, {0, 10}, kPage, {0, 0}), expected) << "x " << x;
        }
        for (int pos = 0; pos <= n; ++pos)
            EXPECT_EQ(ParaGetCaret(p, pos, kPage, {0, 0}).left, pos == n ? c.width : 0)
                << "position " << pos;
    }
}

// A line takes its ascent and descent from the fonts its units are drawn with.
TEST_F(LayoutShape, FallbackFontsSetTheLineHeight) {
    if (!Installed(kLatin) || !Installed(kDevanagari) || !Installed(kCjk)) GTEST_SKIP();
    const struct {
        const char* name;
        std::u16string text;
        uint32_t language;
        int ascent, descent;
    } cases[] = {
        {"Latin", u"ab", 0, 107, 29},
        {"Chinese", u"\u4f60\u597d", Language("zh", "cn"), 116, 29},
        {"Latin and Devanagari", u"a \u0915\u094d\u0937\u093f", Language("hi", "in"), 107, 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RichParaLayout l = FormatLines(Para(c.text, c.language), 1000);
        ASSERT_EQ(l.lines.size(), 1u);
        EXPECT_EQ(l.lines[0].line_ascent, c.ascent);
        EXPECT_EQ(l.lines[0].line_descent, c.descent);
    }
}

// A space after Devanagari stays in the Devanagari face (one piece for the phrase), a space after
// an emoji does not: it is the run face's, 26 wide (hb-shape NotoSans-Regular.ttf ' ': [3=0+260]),
// not the emoji font's. The Latin phrase in the run's own face needs no shaping: it keeps its
// measured widths and has no glyph run.
TEST_F(LayoutShape, SpacesStayInTheFallbackFontButNotAnEmojis) {
    if (!Installed(kEmoji) || !Installed(kDevanagari) || !Installed(kLatin)) GTEST_SKIP();
    const RichParaLayout l = FormatLines(Para(u"\U0001F44D a", 0), 1000);
    ASSERT_EQ(l.glyph_runs.size(), 1u);
    EXPECT_EQ(l.glyph_runs[0].file->path, kEmoji);
    EXPECT_EQ(l.glyph_runs[0].unit_count, 2);
    EXPECT_EQ(l.char_widths[2], 26);
    const RichParaLayout d = FormatLines(Para(u"\u0915 \u0915", Language("hi", "in")), 1000);
    ASSERT_EQ(d.glyph_runs.size(), 1u);
    EXPECT_EQ(d.glyph_runs[0].file->path, kDevanagari);
}

// A paragraph that needs one advance per unit builds no glyph table and paints as text.
TEST_F(LayoutShape, PlainTextHasNoGlyphs) {
    const RichParagraph p = Para(u"Plain Latin text, caf\u00e9 na\u00efve.", 0);
    const RichParaLayout l = FormatLines(p, 300);
    EXPECT_TRUE(l.glyph_runs.empty());
    EXPECT_TRUE(l.glyphs.empty());
    EXPECT_EQ(l.glyphs.capacity(), 0u);
    const RecordingDraw w = Paint(p, 1, 1);
    EXPECT_TRUE(w.Of(DrawCall::GLYPHS).empty());
    EXPECT_FALSE(w.Of(DrawCall::TEXT).empty());
}

// Small capitals upper-case only units that need no shaping: a Coptic letter (complex) keeps
// its case, a Latin one beside it does not.
TEST_F(LayoutShape, SmallCapitalsKeepComplexUnits) {
    RichParagraph p = Para(u"a\u03e3", 0);
    p.runs[0].format.small_caps = true;
    const RichParaLayout l = FormatLines(p, 1000);
    EXPECT_EQ(std::u16string(l.chars.begin(), l.chars.end()), u"A\u03e3");
}

// Painting a shaped line: one glyph call per run, each glyph at the zoomed pen x of its cluster
// plus its zoomed advance inside the cluster.
//   hb-shape --no-glyph-names --language=hi NotoSansDevanagari-Regular.ttf 'क्षि क्षि'
//   [610=0+259|179=0+712|3=4+260|610=5+259|179=5+712]
// At 100 dots the advances are 26, 71, 26, 26, 71; the units' widths 97 0 0 0 26 97 0 0 0 (the
// space stays in the Devanagari face, which has it). Zoom 3/2 puts the second cluster at
// z(97 + 26) = 184 and the space at z(97) = 145.
TEST_F(LayoutShape, PaintsGlyphsAtThePenPositions) {
    if (!Installed(kDevanagari)) GTEST_SKIP();
    const RichParagraph p =
        Para(u"\u0915\u094d\u0937\u093f \u0915\u094d\u0937\u093f", Language("hi", "in"));
    const struct {
        int m, d;
        std::vector<int> xs;
        int baseline, height, advance;
    } cases[] = {{1, 1, {0, 26, 97, 123, 149}, 90, 100, 220},
                 {3, 2, {0, 39, 145, 184, 223}, 135, 150, 330}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m);
        const RecordingDraw w = Paint(p, c.m, c.d);
        ASSERT_EQ(w.glyph_calls.size(), 1u);
        const GlyphCall& g = w.glyph_calls[0];
        EXPECT_EQ(g.glyphs, (std::vector<uint32_t>{610, 179, 3, 610, 179}));
        EXPECT_EQ(g.xs, c.xs);
        EXPECT_EQ(g.ys, (std::vector<int>{0, 0, 0, 0, 0}));
        EXPECT_EQ(g.clusters, (std::vector<int>{0, 0, 4, 5, 5}));
        EXPECT_EQ(g.family, "Noto Sans Devanagari");
        EXPECT_EQ(g.x, 0);
        EXPECT_EQ(g.y, c.baseline);
        const DrawCall call = w.Of(DrawCall::GLYPHS)[0];
        EXPECT_EQ(call.cy, c.height);
        EXPECT_EQ(call.cx, c.advance);
        EXPECT_EQ(call.text, p.runs[0].text);
        EXPECT_TRUE(w.Of(DrawCall::TEXT).empty());
    }
}

// Justifying a shaped line widens its spaces; the glyphs after a space move by what it gained
// and keep their places inside their clusters. "क्षि क्षि क्षि" at 260 breaks after the second
// space (97 + 26 + 97 = 220 fits, the third cluster does not): the first line's free 40 goes to
// its one inner space, so the second cluster's glyphs stand at 97 + 66 = 163 and 163 + 26.
TEST_F(LayoutShape, JustifiedGlyphsMoveWithTheSpaces) {
    if (!Installed(kDevanagari)) GTEST_SKIP();
    RichParagraph p =
        Para(u"\u0915\u094d\u0937\u093f \u0915\u094d\u0937\u093f \u0915\u094d\u0937\u093f",
             Language("hi", "in"));
    p.format.align = RichAlign::Justify;
    const RecordingDraw w = Paint(p, 1, 1, Rect{0, 0, 260, 1000});
    ASSERT_EQ(w.glyph_calls.size(), 2u);
    EXPECT_EQ(w.glyph_calls[0].xs, (std::vector<int>{0, 26, 97, 163, 189, 260}));
    EXPECT_EQ(w.glyph_calls[1].xs, (std::vector<int>{0, 26}));
}

// A word cut at a line break inside an Arabic word shows on each line the forms that line alone
// gives, not the joined forms of the whole word:
//   hb-shape --no-glyph-names --direction=rtl DejaVuSans.ttf 'بببب'
//     [5258=3+2011|5260=2+618|5260=1+618|5259=0+570]  widths 28 30 30 98: at 150 the cut
//     falls before the fourth beh (28 + 30 + 30 = 88 fits, + 98 does not)
//   ... 'ببب'  [5258=2+2011|5260=1+618|5259=0+570]  the first line alone: 28 30 98
//   ... 'ب'    [1366=0+1928]                         the second line alone: 94
// Painted in place, right to left: the first line's glyphs at 0, 156 - (28 + 30) = 98 and
// 156 - 28 = 128.
TEST_F(LayoutShape, ArabicCutAtALineBreakIsShapedPerLine) {
    if (!Installed(kArabic)) GTEST_SKIP();
    const RichParagraph p = Para(u"\u0628\u0628\u0628\u0628", Language("ar", "eg"));
    const RichParaLayout l = FormatLines(p, 150);
    ASSERT_EQ(LineStarts(l), std::vector<int>{3});
    EXPECT_EQ(l.char_widths, (std::vector<int>{28, 30, 98, 94}));
    ASSERT_EQ(l.glyph_runs.size(), 2u);
    EXPECT_EQ(RunGlyphs(l, l.glyph_runs[0]), (std::vector<Glyph>{{5258, 2}, {5260, 1}, {5259, 0}}));
    EXPECT_EQ(RunGlyphs(l, l.glyph_runs[1]), (std::vector<Glyph>{{1366, 3}}));
    EXPECT_EQ(l.lines[0].text_width, 156);
    EXPECT_EQ(l.lines[1].text_width, 94);
    const RecordingDraw w = Paint(p, 1, 1, Rect{0, 0, 150, 1000});
    ASSERT_EQ(w.glyph_calls.size(), 2u);
    EXPECT_EQ(w.glyph_calls[0].glyphs, (std::vector<uint32_t>{5258, 5260, 5259}));
    EXPECT_EQ(w.glyph_calls[0].xs, (std::vector<int>{0, 98, 128}));
    EXPECT_EQ(w.glyph_calls[1].glyphs, std::vector<uint32_t>{1366});
    EXPECT_EQ(w.glyph_calls[1].xs, std::vector<int>{0});
}

// Awkward shaped paragraphs at every width from 1 dot: a mark that starts the paragraph or a
// run, a cluster split between two formats, tabs and objects inside Arabic and Devanagari
// words, lone surrogate halves, super- and subscript and small capitals. The lines cover the
// units in order, no width is negative, every glyph lies inside its run, and painting them
// (zoomed) draws within the runs it was given.
TEST_F(LayoutShape, AwkwardParagraphsKeepTheirInvariants) {
    std::vector<RichParagraph> paras;
    paras.push_back(Para(u"\u0301\u093f\u0915\u094d", Language("hi", "in")));
    {
        RichParagraph p = Para(u"\u0628\u0628\t\u0628 \u0644", Language("ar", "eg"));
        RichRunFormat sub = p.runs[0].format;
        sub.script = RichScript::Sub;
        p.AppendText(u"\u0627\u0628", sub);
        const RichRunFormat plain = p.runs[0].format;
        p.AppendObject(TestObject(30, 20, 5), plain);
        RichRunFormat caps = p.runs[0].format;
        caps.small_caps = true;
        caps.script = RichScript::Super;
        p.AppendText(u"e\u0301x\u0915\u094d\u0937\u093f", caps);
        paras.push_back(p);
    }
    paras.push_back(Para(u"a\xDE00\xD83D\u0915\U0001F44D\U0001F3FD\u200D\U0001F44D\t\u4f60\u3002",
                         Language("ja", "jp")));
    for (const RichParagraph& p : paras) {
        for (int width = 1; width < 400; width += 7) {
            SCOPED_TRACE(width);
            const RichParaLayout l = FormatLines(p, width);
            int next = 0;
            for (const RichLine& line : l.lines) {
                EXPECT_EQ(line.first_char, next);
                next += line.char_count;
            }
            EXPECT_EQ(next, l.char_total);
            for (int w : l.char_widths) EXPECT_GE(w, 0);
            for (const RichGlyphRun& run : l.glyph_runs)
                for (int g = run.first_glyph; g < run.first_glyph + run.glyph_count; ++g) {
                    EXPECT_GE(l.glyphs[size_t(g)].cluster, run.first_unit);
                    EXPECT_LT(l.glyphs[size_t(g)].cluster, run.first_unit + run.unit_count);
                }
            const RecordingDraw w = Paint(p, 3, 7, Rect{0, 0, width, 100000});
            for (const DrawCall& c : w.Of(DrawCall::GLYPHS)) EXPECT_GE(c.cx, 0);
        }
    }
}

// Every row of the scripts fixture, in the standard face: a paragraph that needs shaping has
// its text units covered by glyph runs in order, each glyph's cluster inside its run (the
// shaper's clusters may be finer than ICU's: a Devanagari conjunct of a half form is one
// grapheme to ICU and two clusters to HarfBuzz); with the Noto fonts installed no glyph is the
// missing-glyph box (id 0); units outside the runs are control units or left-to-right text in
// the run's own face that needs no shaping (drawn as text, as in a plain paragraph); and each
// painted line draws glyph calls left to right without overlap.
TEST_F(LayoutShape, EveryScriptOfTheFixtureIsShapedAndDrawnAsGlyphs) {
    if (!Installed(kDevanagari) || !Installed(kCjk) || !Installed(kEmoji)) GTEST_SKIP();
    std::ifstream in(VELLUMORA_SOURCE_DIR "/tests/richtext/fixtures/scripts.qtf", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream qtf;
    qtf << in.rdbuf();
    const RichText doc = ReadQtfDocument(qtf.str());
    int shaped = 0;
    for (int i = 0; i < doc.GetPartCount(); ++i) {
        if (doc.IsTable(i)) continue;
        const RichParagraph p = doc.GetPara(i);
        SCOPED_TRACE(i);
        const RichParaLayout l = FormatLines(p, 2000);
        const std::u16string_view text(l.chars.data(), l.chars.size());
        if (!unicode::NeedsComplexText(text)) {
            EXPECT_TRUE(l.glyph_runs.empty());
            continue;
        }
        ++shaped;
        auto plain = [&](int k) {
            const char16_t c = l.chars[size_t(k)];
            return c < 32 || (!unicode::IsComplexUnit(c) &&
                              GetFontFile(l.char_formats[size_t(k)]->font) ==
                                  GetClusterFont(l.char_formats[size_t(k)]->font, "", {&c, 1}));
        };
        int next = 0;
        for (const RichGlyphRun& run : l.glyph_runs) {
            for (; next < run.first_unit; ++next) EXPECT_TRUE(plain(next)) << next;
            next = run.first_unit + run.unit_count;
            for (int g = run.first_glyph; g < run.first_glyph + run.glyph_count; ++g) {
                const ShapedGlyph& glyph = l.glyphs[size_t(g)];
                EXPECT_GE(glyph.cluster, run.first_unit);
                EXPECT_LT(glyph.cluster, next);
                EXPECT_NE(glyph.glyph, 0u)
                    << "no glyph for unit " << glyph.cluster << " in " << run.file->family;
            }
        }
        for (; next < l.char_total; ++next) EXPECT_TRUE(plain(next)) << next;

        const RecordingDraw w = Paint(p, 1, 1, Rect{0, 0, 2000, 100000});
        for (const DrawCall& c : w.Of(DrawCall::TEXT))
            for (char16_t u : c.text) EXPECT_FALSE(unicode::IsComplexUnit(u)) << int(u);
        EXPECT_FALSE(w.glyph_calls.empty());
        const std::vector<DrawCall> calls = w.Of(DrawCall::GLYPHS);
        for (size_t k = 1; k < calls.size(); ++k)
            if (calls[k].y == calls[k - 1].y) {
                EXPECT_GE(calls[k].x, calls[k - 1].Right()) << k;
            }
    }
    EXPECT_GE(shaped, 12);
}

} // namespace
