// Right-to-left and mixed-direction paragraphs through the layout: the visual order of their
// lines, painting, hit tests, carets and selections, with the fonts the setup installs (each
// case skips when its font is absent).
//
// The expected numbers were worked out by hand, not with this code. Advances come from
// HarfBuzz's command-line tool (hb-shape 6.0.0), scaled to the em height of 100 dots and rounded
// to the nearest (DejaVu Sans, which fontconfig puts first for Arabic and Hebrew beside Noto
// Sans, has 2048 units per em; Noto Sans 1000):
//   hb-shape --direction=rtl DejaVuSans.ttf 'مرحبا '
//     [3=5+651|5256=4+624|5260=3+618|5277=2+1266|5288=1+1130|5341=0+1097]
//     -> م 54, ر 55, ح 62, ب 30, ا 30, space 32
//   hb-shape DejaVuSans.ttf '123 '  [20=0+1303|21=1+1303|22=2+1303|3=3+651]  -> 64 each, 32
//   hb-shape NotoSans-Regular.ttf 'abc def'
//     [68=0+561|69=1+615|70=2+480|3=3+260|71=4+615|72=5+564|73=6+344]
//     -> a 56, b 62, c 48, space 26, d 62, e 56, f 34
//   hb-shape --direction=rtl DejaVuSans.ttf 'שלום ('
//     [12=5+799|3=4+651|1332=3+1359|1324=2+558|1331=1+1164|1344=0+1451]
//     -> ש 71, ל 57, ו 27, ם 66, space 32, ( 39 drawn as glyph 12, which is ')'
//   hb-shape DejaVuSans.ttf '()'  [11=0+799|12=1+799]: '(' is glyph 11 and ')' glyph 12
//   hb-shape --direction=rtl NotoSans-Regular.ttf ') '  [3=1+260|11=0+300]: ')' drawn as 11,
//     '(' of Noto Sans ('()' gives [11=0+300|12=1+300])
//   hb-shape NotoSans-Regular.ttf '123.'  [20=0+572|21=1+572|22=2+572|17=3+268]  -> 57, 27
//
// Levels by UAX #9, by hand. "abc مرحبا 123 def" (paragraph level 0): the Arabic letters 1;
// the space after them lies between R and a European number (which counts as R for neutrals):
// 1; "123" after R stays EN and goes to 2; the space before "def" lies between EN (as R) and L:
// the embedding's 0. Visual order from the left: "abc ", "123", the space and the Arabic
// reversed, " def".
// "שלום (abc) 123." (paragraph level 1, from ש): Hebrew 1; the brackets pair, hold L inside
// and R before them, so they take R: 1, and are drawn mirrored; "abc" 2; the space between ')'
// and "123": 1; "123" at an odd level 2; the closing '.' between EN and the paragraph's end: 1.
// Visual order from the left: '.', "123", the space, ')', "abc", '(', the space, "םולש".
#include "richtext/layout/RichLayout.h"
#include "tests/richtext/RecordingDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kLatin = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const Rect kPage{0, 0, 5000, 1000};

bool Installed() {
    for (const std::string& path : {kDejaVu, kLatin})
        if (!std::filesystem::exists(path)) {
            std::printf("skipped: %s is not installed\n", path.c_str());
            return false;
        }
    return true;
}

RichParagraph Para(std::u16string_view text, RichAlign align = RichAlign::Left) {
    RichParaFormat f;
    f.run_format.font = Font(Font::STDFONT, 100);
    f.align = align;
    return TestPara(text, f);
}

// One unit of a line as the eye sees it: [left, right) from the line's left end.
struct Cell {
    int left, right;
};

// "abc مرحبا 123 def": units 0-2 abc, 3 space, 4-8 the Arabic word, 9 space, 10-12 "123",
// 13 space, 14-16 def.
const std::u16string kMixed = u"abc \u0645\u0631\u062D\u0628\u0627 123 def";
const std::vector<int> kMixedWidths{56, 62, 48, 26, 54, 55, 62, 30, 30,
                                    32, 64, 64, 64, 32, 62, 56, 34};
const std::vector<uint8_t> kMixedLevels{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0};
// From the left: a b c sp | 1 2 3 | sp9 ا ب ح ر م | sp13 d e f.
const std::vector<Cell> kMixedCells{{0, 56},    {56, 118},  {118, 166}, {166, 192}, {593, 647},
                                    {538, 593}, {476, 538}, {446, 476}, {416, 446}, {384, 416},
                                    {192, 256}, {256, 320}, {320, 384}, {647, 679}, {679, 741},
                                    {741, 797}, {797, 831}};

// "שלום (abc) 123.": units 0-3 the Hebrew word, 4 space, 5 '(', 6-8 abc, 9 ')', 10 space,
// 11-13 "123", 14 '.'.
const std::u16string kHebrew = u"\u05E9\u05DC\u05D5\u05DD (abc) 123.";
const std::vector<int> kHebrewWidths{71, 57, 27, 66, 32, 39, 56, 62, 48, 30, 26, 57, 57, 57, 27};
const std::vector<uint8_t> kHebrewLevels{1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 2, 2, 1};
// From the left: . | 1 2 3 | sp10 ) | a b c | ( sp4 ם ו ל ש.
const std::vector<Cell> kHebrewCells{{641, 712}, {584, 641}, {557, 584}, {491, 557}, {459, 491},
                                     {420, 459}, {254, 310}, {310, 372}, {372, 420}, {224, 254},
                                     {198, 224}, {27, 84},   {84, 141},  {141, 198}, {0, 27}};

class LayoutBidi : public ::testing::Test {
protected:
    void SetUp() override { SetStdFont("Noto Sans", 100); }
    void TearDown() override { SetStdFont("sans-serif", 13); }
};

struct Case {
    const char* name;
    const std::u16string& text;
    const std::vector<int>& widths;
    const std::vector<uint8_t>& levels;
    uint8_t paragraph_level;
    const std::vector<Cell>& cells;
};
const Case kCases[] = {
    {"mixed", kMixed, kMixedWidths, kMixedLevels, 0, kMixedCells},
    {"hebrew", kHebrew, kHebrewWidths, kHebrewLevels, 1, kHebrewCells},
};

// The levels, and each character where the eye sees it; a click on each character's middle
// gives its position, and its caret cell is the character's.
TEST_F(LayoutBidi, ClicksAndCellsFollowTheVisualOrder) {
    if (!Installed()) GTEST_SKIP();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const RichParagraph p = Para(c.text);
        const RichParaLayout l = FormatLines(p, kPage.Width());
        ASSERT_EQ(l.lines.size(), 1u);
        EXPECT_EQ(l.char_widths, c.widths);
        EXPECT_EQ(l.char_levels, c.levels);
        EXPECT_EQ(l.paragraph_level, c.paragraph_level);
        ASSERT_EQ(l.bidi_lines.size(), 1u);
        for (int k = 0; k < int(c.text.size()); ++k) {
            SCOPED_TRACE(k);
            const Cell cell = c.cells[size_t(k)];
            EXPECT_EQ(l.bidi_lines[0].UnitLeft(k), cell.left);
            EXPECT_EQ(l.bidi_lines[0].UnitRight(k), cell.right);
            for (int x : {cell.left, (cell.left + cell.right) / 2, cell.right - 1})
                EXPECT_EQ(ParaGetPosition(p, x, {0, 50}, kPage, {0, 0}), k) << "x " << x;
            const RichCaret caret = ParaGetCaret(p, k, kPage, {0, 0});
            EXPECT_EQ(caret.left, cell.left);
            EXPECT_EQ(caret.right, cell.right);
        }
    }
}

// Beside a line a click gives its logical end on the side where it ends in the paragraph's
// direction and its start on the other: right of "abc ... def" its end (17), left of it 0;
// left of the Hebrew line its end (15), right of it 0.
TEST_F(LayoutBidi, ClicksBesideTheLineGiveItsEnds) {
    if (!Installed()) GTEST_SKIP();
    EXPECT_EQ(ParaGetPosition(Para(kMixed), 900, {0, 50}, kPage, {0, 0}), 17);
    EXPECT_EQ(ParaGetPosition(Para(kMixed), -5, {0, 50}, kPage, {0, 0}), 0);
    EXPECT_EQ(ParaGetPosition(Para(kHebrew), -5, {0, 50}, kPage, {0, 0}), 15);
    EXPECT_EQ(ParaGetPosition(Para(kHebrew), 900, {0, 50}, kPage, {0, 0}), 0);
}

// The caret stands with the character before its position: at that character's right edge
// when it runs left to right, at its left edge when right to left; at the line's start with
// the character at the position.
TEST_F(LayoutBidi, TheCaretStandsWithTheCharacterBeforeIt) {
    if (!Installed()) GTEST_SKIP();
    const struct {
        const std::u16string& text;
        int position, x;
    } cases[] = {
        {kMixed, 0, 0},     // before a, at its left
        {kMixed, 4, 192},   // after the space (level 0): its right edge
        {kMixed, 5, 593},   // after م (level 1): its left edge
        {kMixed, 10, 384},  // after the space of level 1 before "123": its left edge
        {kMixed, 11, 256},  // after 1 (level 2): its right edge
        {kMixed, 13, 384},  // after 3: its right edge, where the space before it stands left
        {kMixed, 14, 679},  // after the space before "def"
        {kMixed, 17, 831},  // the paragraph's end, after f
        {kHebrew, 0, 712},  // before ש (right to left): its right edge
        {kHebrew, 4, 491},  // after ם: its left edge
        {kHebrew, 6, 420},  // after '(' (level 1): its left edge
        {kHebrew, 9, 420},  // after c (level 2): its right edge
        {kHebrew, 10, 224}, // after ')': its left edge
        {kHebrew, 11, 198}, // after the space: its left edge
        {kHebrew, 14, 198}, // after 3: its right edge
        {kHebrew, 15, 0},   // the paragraph's end, after '.' at the left
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParaGetCaret(Para(c.text), c.position, kPage, {0, 0}).caret_x, c.x)
            << (&c.text == &kMixed ? "mixed " : "hebrew ") << c.position;
}

// A selection stays a logical range and is painted as one inverted rectangle per visual run it
// meets, from left to right. A drag from one character to another across a direction boundary
// selects the logical range between the positions the two clicks give.
TEST_F(LayoutBidi, SelectionIsOneRectanglePerVisualRun) {
    if (!Installed()) GTEST_SKIP();
    const struct {
        const std::u16string& text;
        int from_x, to_x; // the drag, from one character's middle to another's
        int start, end;   // the logical range it selects
        std::vector<Cell> rects;
    } cases[] = {
        // From c to ر: "c ", then م in the Arabic run; to ح, م ر.
        {kMixed, 142, 565, 2, 5, {{118, 192}, {593, 647}}},
        {kMixed, 142, 510, 2, 6, {{118, 192}, {538, 647}}},
        // From ا to 3: ا and the space in the Arabic run, "12" left of them.
        {kMixed, 431, 352, 8, 12, {{192, 320}, {384, 446}}},
        // To the space after the number: the Arabic word and the number, one run beside the
        // other, merged.
        {kMixed, 620, 663, 4, 13, {{192, 647}}},
        // From ם to a: ם, the space, '(' in the Hebrew run, a in the Latin one.
        {kHebrew, 524, 282, 3, 6, {{420, 557}}},
        {kHebrew, 524, 341, 3, 7, {{254, 310}, {420, 557}}},
        // From c to 2: c, then ')' and the space, then 1: three runs.
        {kHebrew, 396, 112, 8, 12, {{27, 84}, {198, 254}, {372, 420}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        const RichParagraph p = Para(c.text);
        const int a = ParaGetPosition(p, c.from_x, {0, 50}, kPage, {0, 0});
        const int b = ParaGetPosition(p, c.to_x, {0, 50}, kPage, {0, 0});
        EXPECT_EQ(std::min(a, b), c.start);
        EXPECT_EQ(std::max(a, b), c.end);
        RecordingDraw w;
        SimplePageDraw pw(w);
        RichPaintContext pc;
        pc.selection_start = c.start;
        pc.selection_end = c.end;
        PaintParagraph(p, pw, kPage, {}, pc, {}, {});
        std::vector<Cell> inverted;
        for (const DrawCall& r : w.Of(DrawCall::RECT))
            if (r.color == Color::Invert()) inverted.push_back({r.x, r.Right()});
        ASSERT_EQ(inverted.size(), c.rects.size());
        for (size_t i = 0; i < inverted.size(); ++i) {
            EXPECT_EQ(inverted[i].left, c.rects[i].left) << i;
            EXPECT_EQ(inverted[i].right, c.rects[i].right) << i;
        }
    }
}

// Found text is marked like a selection, beneath the text: "ם (a" of the Hebrew paragraph
// (positions 3 to 7, the current match) and "123" of the mixed one (a match) fill the x ranges
// of their characters in each visual run, from the left.
TEST_F(LayoutBidi, FoundTextIsMarkedInVisualOrder) {
    if (!Installed()) GTEST_SKIP();
    const struct {
        const std::u16string& text;
        RichRange current;
        std::vector<RichRange> matches;
        std::vector<Cell> fills;
    } cases[] = {
        {kHebrew, {3, 7}, {}, {{254, 310}, {420, 557}}},
        {kMixed, {}, {{10, 13}, {15, 17}}, {{192, 384}, {741, 831}}},
        // A match across the boundary of the Arabic word and the number before "def".
        {kMixed, {}, {{8, 12}}, {{192, 320}, {384, 446}}},
    };
    for (const auto& c : cases) {
        RecordingDraw w;
        SimplePageDraw pw(w);
        RichPaintContext pc;
        pc.current_match = c.current;
        pc.matches = c.matches;
        PaintParagraph(Para(c.text), pw, kPage, {}, pc, {}, {});
        std::vector<std::pair<int, int>> fills, want;
        for (const DrawCall& r : w.Of(DrawCall::RECT))
            if (r.color == pc.current_match_color || r.color == pc.match_color)
                fills.push_back({r.x, r.Right()});
        std::sort(fills.begin(), fills.end());
        for (const Cell& cell : c.fills) want.push_back({cell.left, cell.right});
        EXPECT_EQ(fills, want);
    }
}

struct Call {
    int x;
    std::vector<uint32_t> glyphs;
    std::vector<int> xs;
    friend bool operator==(const Call&, const Call&) = default;
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
    os << "{x " << c.x << ":";
    for (size_t i = 0; i < c.glyphs.size(); ++i) os << " " << c.glyphs[i] << "@" << c.xs[i];
    return os << "}";
}

// Painting draws the glyph runs from left to right at the x of their characters; a
// right-to-left run's glyphs, in the shaper's visual order, advance rightwards from its left
// end, and its brackets are the mirrored glyphs.
// A text call: its x and its units.
struct Text {
    int x;
    std::u16string text;
    friend bool operator==(const Text&, const Text&) = default;
};
std::ostream& operator<<(std::ostream& os, const Text& t) {
    return os << "{x " << t.x << ": " << t.text.size() << " units}";
}

TEST_F(LayoutBidi, GlyphRunsAreDrawnInVisualOrder) {
    if (!Installed()) GTEST_SKIP();
    // Latin text in the run's own face needs no shaping and is drawn as text at its visual x;
    // the digits after Arabic stay in the Arabic text's font and are shaped with it.
    const struct {
        const std::u16string& text;
        std::vector<Call> calls;
        std::vector<Text> texts;
    } cases[] = {
        {kMixed,
         {{192, {20, 21, 22}, {0, 64, 128}},
          // The space of level 1 at 384, then ا ب ح ر م.
          {384, {3, 5256, 5260, 5277, 5288, 5341}, {0, 32, 62, 92, 154, 209}},
          {647, {3}, {0}}},
         {{0, u"abc "}, {679, u"def"}}},
        {kHebrew,
         {{0, {17}, {0}},
          // The space, then ')' drawn as Noto Sans's '(' (11).
          {198, {3, 11}, {0, 26}},
          // '(' drawn as DejaVu Sans's ')' (12), the space, ם ו ל ש.
          {420, {12, 3, 1332, 1324, 1331, 1344}, {0, 39, 71, 137, 164, 221}}},
         {{27, u"123"}, {254, u"abc"}}},
    };
    for (const auto& c : cases) {
        RecordingDraw w;
        SimplePageDraw pw(w);
        PaintParagraph(Para(c.text), pw, kPage, {}, RichPaintContext(), {}, {});
        std::vector<Call> calls;
        for (const GlyphCall& g : w.glyph_calls) calls.push_back({g.x, g.glyphs, g.xs});
        EXPECT_EQ(calls, c.calls);
        std::vector<Text> texts;
        for (const DrawCall& t : w.Of(DrawCall::TEXT)) texts.push_back({t.x, t.text});
        EXPECT_EQ(texts, c.texts);
    }
    // Two formats in one right-to-left run: the pieces are painted from the left too, the
    // bold second word first.
    RichParagraph p = Para(u"\u05E9\u05DC\u05D5\u05DD ");
    RichRunFormat bold = p.runs[0].format;
    bold.font.Bold();
    p.AppendText(u"\u05E2\u05D5\u05DC\u05DD", bold);
    RecordingDraw w;
    SimplePageDraw pw(w);
    PaintParagraph(p, pw, kPage, {}, RichPaintContext(), {}, {});
    ASSERT_EQ(w.glyph_calls.size(), 2u);
    EXPECT_EQ(w.glyph_calls[0].x, 0);
    EXPECT_GT(w.glyph_calls[1].x, 0);
    EXPECT_EQ(w.glyph_calls[1].glyphs.back(), 1344u) << "ש, the first letter, at the right end";
}

// A wrapped right-to-left paragraph, right-aligned at 500: "שלום (abc) " (488 wide without
// the break space) and "123." (198). The break space hangs left of the first line, which ends
// flush right; clicks on the second line still find their characters.
//   line 1 from the left: space [-26, 0), ')' [0, 30), abc [30, 196), '(' [196, 235), space
//   [235, 267), ם [267, 333), ו, ל, ש [417, 488); x_offset 500 - 488 = 12
//   line 2: '.' [0, 27), 1 [27, 84), 2, 3 [141, 198); x_offset 500 - 198 = 302
TEST_F(LayoutBidi, AWrappedRightAlignedLineHangsItsBreakSpaceOnTheLeft) {
    if (!Installed()) GTEST_SKIP();
    const Rect page{0, 0, 500, 1000};
    const RichParagraph p = Para(kHebrew, RichAlign::Right);
    RichParaLayout l = FormatLines(p, 500);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.lines[1].first_char, 11);
    EXPECT_EQ(l.lines[0].x_offset, 12);
    EXPECT_EQ(l.lines[1].x_offset, 302);
    const unicode::BidiLine& first = l.bidi_lines[0];
    EXPECT_EQ(first.UnitLeft(10), -26);
    EXPECT_EQ(first.UnitLeft(9), 0);
    EXPECT_EQ(first.UnitRight(0), 488);
    EXPECT_EQ(l.bidi_lines[1].UnitLeft(14), 0);
    EXPECT_EQ(l.bidi_lines[1].UnitLeft(11), 27);
    const int line2 = l.lines[0].Height() + 10;
    EXPECT_EQ(ParaGetPosition(p, 490, {0, 10}, page, {0, 0}), 0); // ש
    EXPECT_EQ(ParaGetPosition(p, 20, {0, 10}, page, {0, 0}), 9);  // ')'
    EXPECT_EQ(ParaGetPosition(p, 5, {0, 10}, page, {0, 0}), 10);
    EXPECT_EQ(ParaGetPosition(p, -40, {0, 10}, page, {0, 0}),
              10); // beside it: the line's end      // the break space
    EXPECT_EQ(ParaGetPosition(p, 310, {0, line2}, page, {0, 0}), 14); // '.'
    EXPECT_EQ(ParaGetPosition(p, 340, {0, line2}, page, {0, 0}), 11); // 1
    // After ')' the caret stands at its left edge; the first line's end is before its space.
    EXPECT_EQ(ParaGetCaret(p, 10, page, {0, 0}).caret_x, 12);
}

// Awkward right-to-left paragraphs at every width from 1 dot, justified, zoomed and selected:
// tabs, an object, a bold run, a lone surrogate half, marks, embedding controls and Arabic digits.
// Each line's characters tile it without gaps or overlaps in some order, a click on each
// character's middle gives a position on its line, and painting stays within reach.
TEST_F(LayoutBidi, AwkwardParagraphsKeepTheirInvariants) {
    std::vector<RichParagraph> paras;
    {
        RichParagraph p =
            Para(u"\u05E9\u05DC\u05D5\u05DD\t(abc \u0661\u0662) ", RichAlign::Justify);
        RichRunFormat bold = p.runs[0].format;
        bold.font.Bold();
        p.AppendText(u"\u0645\u0631\u062D\u0628\u0627\u064B def \u202Eghi\u202C ", bold);
        p.AppendObject(TestObject(30, 20, 5), bold);
        p.AppendText(u" \xDE00\u05D0\u0301 [x] 12.5%", p.runs[0].format);
        paras.push_back(p);
    }
    paras.push_back(Para(u"abc \u2067\u05D0\u05D1 123\u2069 def \u05D2", RichAlign::Right));
    paras.push_back(Para(u" \u05D0 \t \u05D1 ", RichAlign::Center));
    for (const RichParagraph& p : paras) {
        for (int width = 1; width < 900; width += 13) {
            SCOPED_TRACE(width);
            const Rect page{0, 0, width, 100000};
            PagePos pos;
            const RichParaLayout l = PlaceParagraph(p, page, pos);
            ASSERT_EQ(l.bidi_lines.size(), l.lines.size());
            RichLineWalk walk(l, page, pos);
            while (walk.Next()) {
                const RichLine& line = walk.Line();
                const unicode::BidiLine& b = l.bidi_lines[size_t(walk.index)];
                std::vector<Cell> cells;
                int total = 0;
                for (int k = line.first_char; k < line.first_char + line.char_count; ++k) {
                    EXPECT_LE(b.UnitLeft(k), b.UnitRight(k)) << k;
                    if (l.char_widths[size_t(k)] > 0)
                        cells.push_back({b.UnitLeft(k), b.UnitRight(k)});
                    total += l.char_widths[size_t(k)];
                }
                std::sort(cells.begin(), cells.end(),
                          [](const Cell& x, const Cell& y) { return x.left < y.left; });
                for (size_t i = 1; i < cells.size(); ++i)
                    EXPECT_EQ(cells[i - 1].right, cells[i].left) << i;
                if (!cells.empty()) {
                    EXPECT_EQ(cells.back().right - cells.front().left, total);
                }
                const int y = walk.top.y + 1;
                for (const Cell& c : cells) {
                    const int x = page.left + line.x_offset + (c.left + c.right) / 2;
                    const int at = ParaGetPosition(p, x, {0, y}, page, {0, 0});
                    EXPECT_GE(at, line.first_position);
                    EXPECT_LE(at, line.first_position + line.position_count);
                }
            }
            RecordingDraw w;
            SimplePageDraw pw(w);
            RichPaintContext pc;
            pc.zoom_m = 3;
            pc.zoom_d = 7;
            pc.selection_start = 2;
            pc.selection_end = 17;
            const RichRange match{5, 12};
            pc.current_match = match;
            pc.code_color = Color(0, 0, 255);
            std::vector<bool> marks(size_t(l.length), true);
            pc.mark_function = [](const RichParagraph&) { return std::vector<bool>(); };
            PaintParagraph(p, pw, page, {}, pc, {}, marks);
            for (const DrawCall& c : w.Of(DrawCall::GLYPHS)) EXPECT_GE(c.cx, 0);
        }
    }
}

// With the code colour, the paragraph's end mark stands after its text: right of the mixed
// line (831), left of the Hebrew one (0, the mark 7 pixels wide).
TEST_F(LayoutBidi, TheEndMarkStandsAfterTheText) {
    if (!Installed()) GTEST_SKIP();
    for (const auto& [text, x] : {std::pair{&kMixed, 831}, std::pair{&kHebrew, -7}}) {
        RecordingDraw w;
        SimplePageDraw pw(w);
        RichPaintContext pc;
        pc.code_color = Color(0, 0, 255);
        PaintParagraph(Para(*text), pw, kPage, {}, pc, {}, {});
        const std::vector<DrawCall> images = w.Of(DrawCall::IMAGE);
        ASSERT_FALSE(images.empty());
        EXPECT_EQ(images.back().x, x);
        EXPECT_EQ(images.back().cx, 7);
    }
}

// A paragraph without right-to-left text keeps no levels and no visual lines, even when it is
// shaped.
TEST_F(LayoutBidi, LeftToRightParagraphsKeepNoLevels) {
    for (const std::u16string& text : {std::u16string(u"plain Latin text"),
                                       std::u16string(u"e\u0301 \u0915\u094d\u0937\u093f")}) {
        const RichParaLayout l = FormatLines(Para(text), 200);
        EXPECT_TRUE(l.char_levels.empty());
        EXPECT_EQ(l.paragraph_level, 0);
        EXPECT_TRUE(l.bidi_lines.empty());
    }
}

} // namespace
