// Line formatting and page rules with the layout test face of known advances: at height h every
// letter is h wide, a space or hard space h / 5, 'W' 7 h; ascent 80 %, descent 20 % of h.
#include "richtext/layout/RichLayout.h"
#include "tests/richtext/RecordingDraw.h"

#include <gtest/gtest.h>

namespace {

struct LineShape {
    int first_char, char_count, x_offset, text_width;
    friend bool operator==(const LineShape&, const LineShape&) = default;
};
std::ostream& operator<<(std::ostream& os, const LineShape& s) {
    return os << "{" << s.first_char << ", " << s.char_count << ", " << s.x_offset << ", "
              << s.text_width << "}";
}

std::vector<LineShape> Shapes(const RichParaLayout& l) {
    std::vector<LineShape> out;
    for (const RichLine& line : l.lines)
        out.push_back({line.first_char, line.char_count, line.x_offset, line.text_width});
    return out;
}

class LayoutTest : public ::testing::Test {
protected:
    ScopedTestFace face{LayoutTestFace()};
};

struct BreakCase {
    const char* name;
    std::u16string text;
    int width;
    RichAlign align;
    std::vector<LineShape> lines;
};

TEST_F(LayoutTest, BreaksLinesAtSpaces) {
    const BreakCase cases[] = {
        {"three words: the break space stays on the first line",
         u"aaaa aaaa aaaa",
         1000,
         RichAlign::Left,
         {{0, 10, 0, 820}, {10, 4, 0, 400}}},
        {"a long word moves, then breaks where it no longer fits",
         u"aa aaaaaaaaaaaa",
         500,
         RichAlign::Left,
         {{0, 3, 0, 200}, {3, 5, 0, 500}, {8, 5, 0, 500}, {13, 2, 0, 200}}},
        {"a character wider than the line stands alone",
         u"a W a",
         500,
         RichAlign::Left,
         {{0, 2, 0, 100}, {2, 2, 0, 700}, {4, 1, 0, 100}}},
        {"trailing spaces run past the margin",
         u"aaaa          a",
         500,
         RichAlign::Left,
         {{0, 14, 0, 580}, {14, 1, 0, 100}}},
        {"the last line keeps its trailing spaces",
         u"aaaa      ",
         400,
         RichAlign::Left,
         {{0, 10, 0, 520}}},
        {"a hard space is no break opportunity",
         u"aa\u00A0aa aa",
         500,
         RichAlign::Left,
         {{0, 6, 0, 420}, {6, 2, 0, 200}}},
        {"right: aligned without the break space",
         u"aaaa aaaa",
         600,
         RichAlign::Right,
         {{0, 5, 200, 400}, {5, 4, 200, 400}}},
        {"right: the last line with its trailing spaces",
         u"aaaa aaaa  ",
         600,
         RichAlign::Right,
         {{0, 5, 200, 400}, {5, 6, 160, 440}}},
        {"centre", u"aaaa aaaaa", 600, RichAlign::Center, {{0, 5, 100, 400}, {5, 5, 50, 500}}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        RichParaFormat f;
        f.align = c.align;
        RichParaLayout l = FormatLines(TestPara(c.text, f), c.width);
        EXPECT_EQ(Shapes(l), c.lines);
        EXPECT_EQ(l.char_total, int(c.text.size()));
        int positions = 0;
        for (const RichLine& line : l.lines) {
            EXPECT_EQ(line.first_position, positions);
            positions += line.position_count;
        }
        EXPECT_EQ(positions, l.length);
    }
}

TEST_F(LayoutTest, MarginsAndIndents) {
    RichParaFormat f;
    f.left_margin = 100;
    f.right_margin = 100;
    f.first_indent = 200;
    // Available 800: the first line starts at 200, so "aaaa aaaa" (900) does not fit there.
    RichParaLayout l = FormatLines(TestPara(u"aaaa aaaa aaaa", f), 1000);
    EXPECT_EQ(Shapes(l),
              (std::vector<LineShape>{{0, 5, 300, 400}, {5, 5, 100, 400}, {10, 4, 100, 400}}));

    // A bullet hangs every line at the indent; a text bullet starts the first at the margin.
    f.bullet = RichBullet::Disc;
    l = FormatLines(TestPara(u"aaaa aaaa aaaa", f), 1000);
    EXPECT_EQ(l.first_line_start, 200);
    EXPECT_EQ(l.next_line_start, 200);
    EXPECT_EQ(l.lines[1].x_offset, 300);
    f.bullet = RichBullet::Text;
    l = FormatLines(TestPara(u"aaaa aaaa aaaa", f), 1000);
    EXPECT_EQ(l.first_line_start, 0);
    EXPECT_EQ(l.next_line_start, 200);
    f.bullet = RichBullet::None;
    f.numbering.number_levels[0] = 1;
    l = FormatLines(TestPara(u"aaaa", f), 1000);
    EXPECT_EQ(l.next_line_start, 200);
}

struct TabCase {
    const char* name;
    int first_indent;
    std::vector<RichTabStop> stops;
    std::u16string text;
    int tab_width; // width of the tab (character 0)
};

TEST_F(LayoutTest, Tabs) {
    const TabCase cases[] = {
        {"default stop after 100", 100, {}, u"\ta", 196},
        {"default stop after 296", 296, {}, u"\ta", 296},
        {"left stop", 0, {{1000, RichTabAlign::Left, RichTabFill::None}}, u"\ta", 1000},
        {"right stop: text ends at the stop",
         0,
         {{2000, RichTabAlign::Right, RichTabFill::None}},
         u"\taaa",
         1700},
        {"centre stop: text centred on the stop",
         0,
         {{2000, RichTabAlign::Center, RichTabFill::None}},
         u"\taaa",
         1850},
        {"right stop behind the pen takes no width",
         1900,
         {{2000, RichTabAlign::Right, RichTabFill::None}},
         u"\taaa",
         0},
        {"right stop sums only up to the next tab",
         0,
         {{2000, RichTabAlign::Right, RichTabFill::None},
          {3000, RichTabAlign::Left, RichTabFill::None}},
         u"\taa\taaa",
         1800},
        {"nearest explicit stop, first of equals",
         0,
         {{900, RichTabAlign::Right, RichTabFill::None},
          {500, RichTabAlign::Left, RichTabFill::Dashes},
          {500, RichTabAlign::Right, RichTabFill::None}},
         u"\ta",
         500},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        RichParaFormat f;
        f.first_indent = c.first_indent;
        f.tab_stops = c.stops;
        f.align = RichAlign::Center; // lines with tabs are never aligned
        RichParaLayout l = FormatLines(TestPara(c.text, f), 4000);
        ASSERT_EQ(l.lines.size(), 1u);
        EXPECT_EQ(l.char_widths[0], c.tab_width);
        EXPECT_TRUE(l.lines[0].has_tabs);
        EXPECT_EQ(l.lines[0].x_offset, c.first_indent);
    }
}

TEST_F(LayoutTest, TabStopsAndFills) {
    RichParaFormat f;
    EXPECT_EQ(NextTabStop(f, 100).position, 296);
    EXPECT_EQ(NextTabStop(f, 296).position, 592);
    f.tab_size = 0;
    EXPECT_EQ(NextTabStop(f, 100).position, 0);
    f.bullet = RichBullet::Text;
    f.left_margin = 100;
    f.first_indent = 300;
    f.tab_stops = {{1000, RichTabAlign::Right, RichTabFill::Dots}};
    EXPECT_EQ(NextTabStop(f, 50).position, 400);
    EXPECT_EQ(NextTabStop(f, 400).position, 1000);
    EXPECT_EQ(NextTabStop(f, 400).fill, RichTabFill::Dots);

    // The laid-out unit of a tab tells its fill; a tab size of 0 never moves the pen back.
    RichParaFormat g;
    g.tab_stops = {{500, RichTabAlign::Left, RichTabFill::Dots},
                   {700, RichTabAlign::Left, RichTabFill::Dashes},
                   {900, RichTabAlign::Left, RichTabFill::Underline},
                   {1100, RichTabAlign::Left, RichTabFill::None}};
    RichParaLayout l = FormatLines(TestPara(u"\t\t\t\t", g), 2000);
    EXPECT_EQ(std::u16string(l.chars.begin(), l.chars.end()), u"\x0A\x0B\x0C\x09");
    g = {};
    g.tab_size = 0;
    l = FormatLines(TestPara(u"aa\ta", g), 2000);
    EXPECT_EQ(l.char_widths[2], 0);
}

TEST_F(LayoutTest, TabsBreakLines) {
    RichParaFormat f;
    f.tab_stops = {{900, RichTabAlign::Left, RichTabFill::None}};
    // A tab whose stop lies beyond the line starts a new line; there it stands alone.
    RichParaLayout l = FormatLines(TestPara(u"aa\taa", f), 800);
    EXPECT_EQ(Shapes(l), (std::vector<LineShape>{{0, 2, 0, 200}, {2, 1, 0, 900}, {3, 2, 0, 200}}));
    EXPECT_FALSE(l.lines[0].has_tabs);
    EXPECT_TRUE(l.lines[1].has_tabs);
    // A tab that already starts a line does not leave an empty line behind.
    l = FormatLines(TestPara(u"\ta", f), 800);
    EXPECT_EQ(Shapes(l), (std::vector<LineShape>{{0, 1, 0, 900}, {1, 1, 0, 100}}));
}

TEST_F(LayoutTest, LineHeightsAndSpacing) {
    ScopedTestFace face81(LayoutTestFace(810, 190));
    RichParaFormat f;
    f.line_spacing = RichLineSpacing::OneAndHalf;
    RichParaLayout l = FormatLines(TestPara(u"ab", f), 1000);
    EXPECT_EQ(l.lines[0].line_ascent, 121);
    EXPECT_EQ(l.lines[0].line_descent, 28);
    f.line_spacing = RichLineSpacing::Double;
    l = FormatLines(TestPara(u"ab", f), 1000);
    EXPECT_EQ(l.lines[0].line_ascent, 162);
    EXPECT_EQ(l.lines[0].line_descent, 38);
    // An empty paragraph is as tall as its font, whatever its spacing.
    l = FormatLines(TestPara(u"", f), 1000);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].line_ascent, 81);
    EXPECT_EQ(l.lines[0].line_descent, 19);
    EXPECT_EQ(l.lines[0].char_count, 0);
    EXPECT_EQ(LayoutHeight(l), 100);
}

TEST_F(LayoutTest, EmptyParagraphTakesItsRunFormat) {
    RichParaFormat f;
    f.run_format.font.height = 200;
    f.align = RichAlign::Right;
    RichParaLayout l = FormatLines(TestPara(u"", f), 1000);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].line_ascent, 160);
    EXPECT_EQ(l.lines[0].x_offset, 1000);
    EXPECT_EQ(l.lines[0].text_width, 0);
}

TEST_F(LayoutTest, MixedHeightsScriptsAndSmallCaps) {
    RichParagraph p;
    RichRunFormat big, sup, caps;
    big.font.height = 200;
    sup.script = RichScript::Super;
    caps.small_caps = true;
    p.AppendText(u"a", {});
    p.AppendText(u"b", big);
    p.AppendText(u"c", sup);
    p.AppendText(u"dE", caps);
    RichParaLayout l = FormatLines(p, 5000);
    EXPECT_EQ(l.char_widths, (std::vector<int>{100, 200, 60, 80, 100}));
    EXPECT_EQ(l.chars[3], u'D');
    EXPECT_EQ(l.char_formats[3]->font.height, 80);
    EXPECT_EQ(l.char_formats[4], &p.runs[3].format);
    EXPECT_EQ(l.char_metrics[3].ascent, 64);
    EXPECT_EQ(l.lines[0].line_ascent, 160);
    EXPECT_EQ(l.lines[0].line_descent, 40);
    // A tab takes its height from the paragraph's font, whatever its run's.
    RichParagraph t;
    t.AppendText(u"\t", big);
    EXPECT_EQ(FormatLines(t, 5000).lines[0].line_ascent, 80);
}

TEST_F(LayoutTest, ObjectsSitOnTheBaseline) {
    RichParagraph p;
    p.AppendText(u"ab", {});
    p.AppendObject(TestObject(200, 300, 50), {});
    p.AppendText(u"c", {});
    RichParaLayout l = FormatLines(p, 5000);
    ASSERT_EQ(l.char_total, 4);
    EXPECT_EQ(l.chars[2], u'x');
    EXPECT_EQ(l.char_widths[2], 200);
    EXPECT_EQ(l.char_metrics[2].object_run, &p.runs[1]);
    EXPECT_EQ(l.char_positions[3], 3);
    EXPECT_EQ(l.lines[0].line_ascent, 250);
    EXPECT_EQ(l.lines[0].line_descent, 50);
    // A negative ydelta lifts the object and adds no descent.
    RichParagraph q;
    q.AppendObject(TestObject(200, 300, -40), {});
    l = FormatLines(q, 5000);
    EXPECT_EQ(l.lines[0].line_ascent, 340);
    EXPECT_EQ(l.lines[0].line_descent, 0);
}

TEST_F(LayoutTest, JustifySpreadsTheFreeWidthInFixedPoint) {
    RichParaFormat f;
    f.align = RichAlign::Justify;
    auto space_widths = [](const RichParaLayout& l, int line) {
        std::vector<int> out;
        const RichLine& ln = l.lines[size_t(line)];
        for (int k = ln.first_char; k < ln.first_char + ln.char_count; ++k)
            if (l.chars[size_t(k)] == 32) out.push_back(l.char_widths[size_t(k)]);
        return out;
    };
    RichParagraph p = TestPara(u"a a a a a aaaa", f);
    RichParaLayout l = FormatLines(p, 590);
    Justify(l, p);
    // The break space is not stretched; the last line never is.
    EXPECT_EQ(space_widths(l, 0), (std::vector<int>{22, 23, 22, 23, 20}));
    EXPECT_EQ(l.lines[0].text_width, 580);
    p = TestPara(u"a a a a aaaa aa", f);
    l = FormatLines(p, 470);
    Justify(l, p);
    EXPECT_EQ(space_widths(l, 0), (std::vector<int>{23, 23, 23, 20}));
    EXPECT_EQ(space_widths(l, 1), (std::vector<int>{20})); // only its break space
    // Leading spaces and hard spaces are not stretched; inner hard spaces are.
    p = TestPara(u" \u00A0a\u00A0a aaaa", f);
    l = FormatLines(p, 350);
    Justify(l, p);
    EXPECT_EQ(l.char_widths[0], 20);
    EXPECT_EQ(l.char_widths[1], 20);
    EXPECT_EQ(l.char_widths[3], 20 + (350 - 260));
    // Lines with tabs are left as they are.
    p = TestPara(u"a\ta a aaaa", f);
    l = FormatLines(p, 500);
    Justify(l, p);
    EXPECT_EQ(l.char_widths[3], 20);
}

TEST_F(LayoutTest, PlaceParagraphStartsPages) {
    const Rect page{0, 0, 1000, 1000};
    RichParaFormat f;
    f.page_break_before = true;
    f.space_before = 30;
    PagePos pos{0, 0};
    PlaceParagraph(TestPara(u"a", f), page, pos);
    EXPECT_EQ(pos, (PagePos{1, 30}));
    pos = {0, 0};
    PlaceParagraph(TestPara(u"a", f), Rect{0, 0, 1000, 40000}, pos);
    EXPECT_EQ(pos, (PagePos{0, 30}));

    // The first line (100) does not fit below 950; with keep_together the whole paragraph
    // counts, unless it is taller than a page.
    f = {};
    pos = {0, 950};
    PlaceParagraph(TestPara(u"a", f), page, pos);
    EXPECT_EQ(pos, (PagePos{1, 0}));
    f.keep_together = true;
    pos = {0, 850};
    PlaceParagraph(TestPara(u"aaaa aaaa", f), Rect{0, 0, 500, 1000}, pos);
    EXPECT_EQ(pos, (PagePos{1, 0}));
    pos = {0, 850};
    PlaceParagraph(TestPara(u"a a a a a a a a a a a a", f), Rect{0, 0, 100, 1000}, pos);
    EXPECT_EQ(pos, (PagePos{0, 850}));
    // keep_with_next counts its own space after and the next paragraph's space before and
    // first line: 700 + 100 + 10 + 90 + 100 ends at the bottom.
    f = {};
    f.keep_with_next = true;
    f.space_after = 10;
    pos = {0, 700};
    PlaceParagraph(TestPara(u"a", f), page, pos, 90, 100);
    EXPECT_EQ(pos, (PagePos{0, 700}));
    pos = {0, 700};
    PlaceParagraph(TestPara(u"a", f), page, pos, 91, 100);
    EXPECT_EQ(pos, (PagePos{1, 0}));
    // Pages from the unbounded height on move nothing, lines included.
    f = {};
    f.page_break_before = true;
    pos = {0, 0};
    PlaceParagraph(TestPara(u"a", f), Rect{0, 0, 1000, 30000}, pos);
    EXPECT_EQ(pos, (PagePos{0, 0}));
    EXPECT_FALSE(
        BreaksPage(29990, FormatLines(TestPara(u"a", {}), 500), 0, Rect{0, 0, 500, 30000}));
}

TEST_F(LayoutTest, OrphansAndWidows) {
    const Rect page{0, 0, 500, 1000};
    RichParaFormat f;
    auto pages = [&](const RichParaFormat& format, std::u16string_view text, int y) {
        RichParagraph p = TestPara(text, format);
        PagePos pos{0, y};
        RichParaLayout l = PlaceParagraph(p, page, pos);
        std::vector<PagePos> tops;
        RichLineWalk walk(l, page, pos);
        while (walk.Next()) tops.push_back(walk.top);
        return tops;
    };
    // Two lines, the second does not fit: the first does not stay alone.
    EXPECT_EQ(pages(f, u"aaaa aaaa", 850), (std::vector<PagePos>{{1, 0}, {1, 100}}));
    // Three lines, only the last would go: the last two go together.
    EXPECT_EQ(pages(f, u"aaaa aaaa aaaa", 750), (std::vector<PagePos>{{0, 750}, {1, 0}, {1, 100}}));
    f.allow_orphans = true;
    EXPECT_EQ(pages(f, u"aaaa aaaa", 850), (std::vector<PagePos>{{0, 850}, {1, 0}}));
    EXPECT_EQ(pages(f, u"aaaa aaaa aaaa", 750), (std::vector<PagePos>{{0, 750}, {0, 850}, {1, 0}}));
    // A line taller than the page never moves.
    RichParaLayout tall = FormatLines(TestPara(u"a", {}), 500);
    EXPECT_FALSE(BreaksPage(950, tall, 0, Rect{0, 0, 500, 90}));
    EXPECT_TRUE(BreaksPage(950, tall, 0, page));
}

TEST_F(LayoutTest, PathologicalInputStaysBounded) {
    // Zero and negative widths, margins wider than the page, a huge paragraph of one word.
    RichParaFormat f;
    f.left_margin = 3000;
    f.right_margin = 3000;
    f.first_indent = -5000;
    for (int width : {0, -100, 1, 1000}) {
        RichParaLayout l = FormatLines(TestPara(u"aa bb\tcc dd", f), width);
        EXPECT_EQ(l.lines.back().first_char + l.lines.back().char_count, l.char_total);
    }
    std::u16string word(200000, u'a');
    RichParaLayout l = FormatLines(TestPara(word, {}), 1000);
    EXPECT_EQ(l.lines.size(), 20000u);
    std::u16string spaces(200000, u' ');
    l = FormatLines(TestPara(spaces, {}), 1000);
    EXPECT_EQ(l.lines.size(), 1u);
}

} // namespace

TEST_F(LayoutTest, FieldsShowTheirRunsAtOnePosition) {
    // No field type is registered in this program; a field run built by hand shows its runs.
    RichParagraph p;
    p.AppendText(u"a", {});
    RichRun field;
    field.field_id = 7;
    field.field_runs().resize(1);
    field.field_runs()[0].text = u"xyz";
    p.runs.push_back(field);
    p.AppendText(u"b", {});
    RichParaLayout l = FormatLines(p, 5000);
    EXPECT_EQ(l.length, 3);
    EXPECT_EQ(std::u16string(l.chars.begin(), l.chars.end()), u"axyzb");
    EXPECT_EQ(l.char_positions, (std::vector<int>{0, 1, 1, 1, 2}));
    EXPECT_EQ(l.lines[0].position_count, 3);
    EXPECT_EQ(ParaGetCaret(p, 2, Rect{0, 0, 5000, 1000}, {}).left, 400);
    EXPECT_EQ(ParaGetPosition(p, 250, {0, 50}, Rect{0, 0, 5000, 1000}, {}), 1);
    EXPECT_EQ(ParaPositionInfo(p, 1).character, -2);
    EXPECT_EQ(ParaPositionInfo(p, 1).field_id, 7u);
}

// An object sits ydelta below the baseline: its height splits into ascent and descent.
TEST(LayoutObjects, YDeltaInALine) {
    RichParagraph p;
    RichObject object;
    object.SetPayload("thing", "data", 500, 300);
    object.ydelta = 60;
    p.AppendObject(object, {});
    RichParaLayout layout = FormatLines(p, 10000);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.lines[0].line_ascent, 240);
    EXPECT_EQ(layout.lines[0].line_descent, 60);
}
