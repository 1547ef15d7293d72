// A layout reused from one paragraph to the next, and the line heights of the plain path, with
// the layout test face (at height h a letter is h wide, a space h / 5; ascent 80 % of h).
#include "richtext/layout/RichLayout.h"
#include "tests/richtext/RecordingDraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LayoutReuseTest : public ::testing::Test {
protected:
    ScopedTestFace face{LayoutTestFace()};
};

RichRunFormat Height(int h) {
    RichRunFormat f;
    f.font.height = int16_t(h);
    return f;
}

// Paragraphs that take every way through measuring and breaking, longest and shortest mixed so
// that a reused layout holds more than the next paragraph needs, and less.
std::vector<RichParagraph> Paragraphs() {
    std::vector<RichParagraph> out;
    std::u16string words;
    for (int i = 0; i < 60; ++i) words += u"aaaa bb ";
    out.push_back(TestPara(words));
    out.push_back(TestPara(u""));
    out.push_back(TestPara(u"a"));
    {
        RichParagraph p; // heights that change inside lines and between them
        p.AppendText(u"aaaa ", Height(100));
        p.AppendText(u"bb", Height(200));
        p.AppendText(u" cc dd", Height(100));
        p.AppendText(u"e f", Height(300));
        out.push_back(p);
    }
    {
        RichParaFormat f; // tabs: left, right and past the line, in a run taller than the font
        f.tab_stops = {{300, RichTabAlign::Left, RichTabFill::Dots},
                       {900, RichTabAlign::Right, RichTabFill::None}};
        f.tab_size = 400;
        RichParagraph p = TestPara(u"a\tbb\tc", f);
        p.AppendText(u"\td\t\te", Height(200));
        out.push_back(p);
    }
    {
        RichParagraph p; // small capitals, a superscript, an object, a field and a surrogate pair
        RichRunFormat caps = Height(100), sup = Height(100);
        caps.small_caps = true;
        sup.script = RichScript::Super;
        p.AppendText(u"aB cd ", caps);
        p.AppendText(u"x ", sup);
        p.AppendObject(TestObject(250, 300, 40), {});
        RichRun field;
        field.field_id = 7;
        field.field_runs().resize(1);
        field.field_runs()[0].text = u"uvw";
        p.runs.push_back(field);
        p.AppendText(u" \U0001F600\U0001F600 \x0001z", {});
        out.push_back(p);
    }
    {
        RichParaFormat f; // hanging indent, bullet, centred
        f.first_indent = -200;
        f.left_margin = 300;
        f.bullet = RichBullet::Disc;
        f.align = RichAlign::Center;
        out.push_back(TestPara(words.substr(0, 200), f));
    }
    out.push_back(TestPara(u"W"));
    return out;
}

void ExpectSameLayout(const RichParaLayout& a, const RichParaLayout& b, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.char_total, b.char_total);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.chars, b.chars);
    EXPECT_EQ(a.char_positions, b.char_positions);
    EXPECT_EQ(a.char_widths, b.char_widths);
    ASSERT_EQ(a.char_metrics.size(), b.char_metrics.size());
    ASSERT_EQ(a.char_formats.size(), b.char_formats.size());
    for (size_t k = 0; k < a.char_metrics.size(); ++k) {
        const RichCharMetrics &m = a.char_metrics[k], &n = b.char_metrics[k];
        EXPECT_EQ(m.ascent, n.ascent) << k;
        EXPECT_EQ(m.descent, n.descent) << k;
        EXPECT_EQ(m.line_gap, n.line_gap) << k;
        EXPECT_EQ(m.ydelta, n.ydelta) << k;
        EXPECT_EQ(m.object_run, n.object_run) << k;
        // Small-capital formats are the layout's own: equal, not the same.
        EXPECT_EQ(a.char_formats[k]->font, b.char_formats[k]->font) << k;
    }
    EXPECT_EQ(a.owned_formats.size(), b.owned_formats.size());
    ASSERT_EQ(a.lines.size(), b.lines.size());
    for (size_t i = 0; i < a.lines.size(); ++i) {
        const RichLine &x = a.lines[i], &y = b.lines[i];
        EXPECT_EQ(x.first_char, y.first_char) << i;
        EXPECT_EQ(x.char_count, y.char_count) << i;
        EXPECT_EQ(x.first_position, y.first_position) << i;
        EXPECT_EQ(x.position_count, y.position_count) << i;
        EXPECT_EQ(x.x_offset, y.x_offset) << i;
        EXPECT_EQ(x.text_width, y.text_width) << i;
        EXPECT_EQ(x.Height(), y.Height()) << i;
        EXPECT_EQ(x.line_ascent, y.line_ascent) << i;
        EXPECT_EQ(x.has_tabs, y.has_tabs) << i;
    }
    EXPECT_EQ(a.glyph_runs.size(), b.glyph_runs.size());
    EXPECT_EQ(a.glyphs.size(), b.glyphs.size());
    EXPECT_EQ(a.first_line_start, b.first_line_start);
    EXPECT_EQ(a.next_line_start, b.next_line_start);
    EXPECT_EQ(a.allow_orphans, b.allow_orphans);
}

TEST_F(LayoutReuseTest, AReusedLayoutIsTheLayoutOfANewOne) {
    const std::vector<RichParagraph> paragraphs = Paragraphs();
    RichParaLayout kept;
    for (int width : {1, 350, 1000, 5000})
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            FormatLines(paragraphs[i], width, kept);
            ExpectSameLayout(kept, FormatLines(paragraphs[i], width),
                             "paragraph " + std::to_string(i) + " at " + std::to_string(width));
        }
}

TEST_F(LayoutReuseTest, EachLineIsAsHighAsItsTallestCharacter) {
    // At 500 wide: "aaaa " | "bb " (200 high) | "cc " | "dde " ("e " 300 high) | "f".
    const RichParagraph p = Paragraphs()[3];
    const RichParaLayout l = FormatLines(p, 500);
    std::vector<std::pair<int, int>> got;
    for (const RichLine& line : l.lines) got.push_back({line.first_char, line.line_ascent});
    EXPECT_EQ(got,
              (std::vector<std::pair<int, int>>{{0, 80}, {5, 160}, {8, 80}, {11, 240}, {15, 240}}));
    // A tab stands as high as the paragraph's font, not its run's: "aaa\t" | "\ta", the
    // second tab's stop (800) being past the line.
    RichParaFormat f;
    f.tab_size = 400;
    RichParagraph t = TestPara(u"aaa", f);
    t.AppendText(u"\t\t", Height(300));
    t.AppendText(u"a", {});
    const RichParaLayout tl = FormatLines(t, 500);
    std::vector<int> ascents;
    for (const RichLine& line : tl.lines) ascents.push_back(line.line_ascent);
    EXPECT_EQ(ascents, (std::vector<int>{80, 80}));
    EXPECT_EQ(tl.char_metrics[3].ascent, 80);
    EXPECT_EQ(tl.char_metrics[4].ascent, 80);
}

TEST_F(LayoutReuseTest, ControlsAndSecondSurrogatesTakeNoWidth) {
    // " " U+1F600 U+1F600 " " U+0001 "z" after 12 units of small capitals, a superscript, an
    // object and a field (the emoji are shaped in a font of their own).
    const RichParagraph p = Paragraphs()[5];
    const RichParaLayout l = FormatLines(p, 5000);
    ASSERT_EQ(l.char_total, 20);
    const std::vector<int> tail(l.char_widths.begin() + 12, l.char_widths.end());
    EXPECT_EQ(tail[2], 0);
    EXPECT_EQ(tail[4], 0);
    EXPECT_EQ(tail[6], 0);
    EXPECT_GT(tail[1], 0);
    EXPECT_GT(tail[7], 0);
}

TEST_F(LayoutReuseTest, TrimmingEmptiesOnlyTheLayoutOfALongParagraph) {
    RichParaLayout l;
    FormatLines(TestPara(std::u16string(100, u'a')), 1000, l);
    TrimLayout(l);
    EXPECT_GE(l.chars.capacity(), 100u);
    EXPECT_GE(l.char_metrics.capacity(), 100u);
    // 100000 units on 500 lines: the characters alone are too many to keep.
    FormatLines(TestPara(std::u16string(100000, u'a')), 20000, l);
    EXPECT_EQ(l.lines.size(), 500u);
    TrimLayout(l);
    EXPECT_EQ(l.chars.capacity(), 0u);
    EXPECT_EQ(l.char_metrics.capacity(), 0u);
    EXPECT_EQ(l.lines.capacity(), 0u);
    EXPECT_EQ(l.char_total, 0);
}

} // namespace
