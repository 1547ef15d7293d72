// Paragraph painting, checked through the calls it makes on a recording Draw, with the layout
// test face (letters h wide at height h, spaces h / 5, fill characters 6; ascent 80 %).
#include "richtext/layout/RichLayout.h"
#include "tests/richtext/RecordingDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Paints single paragraphs on a recording surface and compares the calls with coordinates worked
// out by hand from the test face. The fixture's Paint wraps the recorder as a page target, runs
// PaintParagraph and returns the recording, which the tests then filter by kind of call or by
// colour. Number counters and error marks are passed in as arguments, so a test sets them directly
// without building a document around the paragraph.
const Rect kPage{0, 0, 1000, 1000};

class PaintTest : public ::testing::Test {
protected:
    RecordingDraw Paint(const RichParagraph& p, const RichPaintContext& pc = {},
                        const Rect& page = kPage, PagePos pos = {},
                        const RichNumberCounters& counters = {},
                        const std::vector<bool>& marks = {}) {
        RecordingDraw w;
        // One surface receives the output of all pages, so a recorded y does not tell which page
        // it belongs to; tests with a page break have to go by the order of the calls.
        SimplePageDraw pw(w);
        PaintParagraph(p, pw, page, pos, pc, counters, marks);
        return w;
    }

    ScopedTestFace face{LayoutTestFace()};
};

TEST_F(PaintTest, ZoomedAdvancesDoNotDrift) {
    RichParaFormat f;
    // With a height and margins that 4 does not divide, rounding each width alone would show. The
    // nine letters and two spaces would add up to 9 * 25 + 2 * 5 = 235, while the line really
    // spans 977 / 4 - 10 / 4 = 242.
    f.run_format.font.height = 103;
    f.left_margin = 7;
    RichParagraph p = TestPara(u"abc def ghi", f);
    RichPaintContext pc;
    pc.zoom_m = 1;
    pc.zoom_d = 4;
    RecordingDraw w = Paint(p, pc, Rect{3, 0, 2000, 1000});
    std::vector<DrawCall> texts = w.Of(DrawCall::TEXT);
    ASSERT_EQ(texts.size(), 1u);
    const DrawCall& t = texts[0];
    EXPECT_EQ(t.text, u"abc def ghi");
    // Each advance is z(x + w) - z(x): the sum is the zoomed extent of the line.
    const int start = 3 + 7, end = start + 9 * 103 + 2 * 20;
    EXPECT_EQ(t.x, start / 4);
    EXPECT_EQ(std::accumulate(t.dx.begin(), t.dx.end(), 0), end / 4 - start / 4);
    // Keeps the unzoomed position, as the rounding depends on it: the first three letters, all 103
    // wide, get 26, 26 and 25.
    int x = start;
    for (size_t k = 0; k < t.dx.size(); ++k) {
        const int w = t.text[k] == u' ' ? 20 : 103;
        EXPECT_EQ(t.dx[k], (x + w) / 4 - x / 4) << k;
        x += w;
    }
    // The font height is rounded down by itself: 103 / 4.
    EXPECT_EQ(t.font.height, 25);
}

TEST_F(PaintTest, ScriptsKeepTheTopOrBottomOfTheFullFont) {
    RichParagraph p;
    RichRunFormat big, sup, sub;
    // Only the first run is enlarged. It sets the baseline of the line, so the scripts must be
    // placed from there and not from the top of the line.
    big.font.height = 200;
    sup.script = RichScript::Super;
    sub.script = RichScript::Sub;
    p.AppendText(u"A", big);
    p.AppendText(u"b", sup);
    p.AppendText(u"c", sub);
    std::vector<DrawCall> t = Paint(p).Of(DrawCall::TEXT);
    ASSERT_EQ(t.size(), 3u);
    // The baseline is at 160 (the 200-high font's ascent).
    EXPECT_EQ(t[0].y, 0);
    // Scripts are drawn at 3/5 of their run's height, and the advance below shrinks with the font.
    // The raised letter covers 80 to 140, the lowered one 120 to 180.
    EXPECT_EQ(t[1].font.height, 60);
    EXPECT_EQ(t[1].y, 160 - 80); // top of the 100-high font
    EXPECT_EQ(t[1].x, 200);
    EXPECT_EQ(t[1].dx, std::vector<int>{60});
    EXPECT_EQ(t[2].font.height, 60);
    EXPECT_EQ(t[2].y, 160 + 20 - 60); // bottom of the 100-high font
}

TEST_F(PaintTest, TabFillsAtMultiplesOfTheFillWidth) {
    RichParaFormat f;
    f.first_indent = 100;
    // The stop is measured from the paragraph's edge and not from the indent, so the tab spans 100
    // to 220.
    f.tab_stops = {{220, RichTabAlign::Left, RichTabFill::Dots}};
    RecordingDraw w = Paint(TestPara(u"\ta", f));
    std::vector<int> dots;
    std::u16string rest;
    // Splits the fill from the text, since both arrive as text calls.
    for (const DrawCall& c : w.Of(DrawCall::TEXT)) {
        if (c.text == u".") {
            dots.push_back(c.x);
            EXPECT_EQ(c.color, Color(0, 0, 0));
            EXPECT_EQ(c.y, 0);
        } else {
            rest += c.text;
        }
    }
    std::vector<int> expected;
    // Fill characters sit on multiples of 6 counted from 0, not from the tab's start: 102 is the
    // first one at or after 100. The last is 210, as one at 216 would end at 222, past the stop.
    for (int x = 102; x <= 210; x += 6) expected.push_back(x);
    EXPECT_EQ(dots, expected);
    EXPECT_EQ(rest, u" a"); // the tab itself is drawn as a space
}

TEST_F(PaintTest, SelectionInvertsBetweenPositions) {
    RichParaFormat f;
    f.space_before = 50;
    // Ten letters fill 0 to 1000 of a page 2000 wide, and the line lies at 50 to 150 below its
    // space before. This makes the end of the text, the right edge and the space above
    // distinguishable.
    const RichParagraph p = TestPara(u"abcdefghij", f);
    struct Case {
        const char* name;
        // Relative to the paragraph: a negative start lies in an earlier one, and 10 is the
        // position after the last letter.
        int start, end;
        std::vector<Rect> inverted;
    };
    // An end of 10 stops at the last letter, while a larger one includes the paragraph's end and
    // inverts to the page's right edge. The space above is inverted only if the selection comes
    // from before the paragraph and goes on into it: ending at 0 inverts nothing.
    const Case cases[] = {
        {"inside the line", 3, 7, {{300, 50, 700, 150}}},
        {"to the paragraph's end", 3, 10, {{300, 50, 1000, 150}}},
        {"into the next paragraph", 3, 20, {{300, 50, 2000, 150}}},
        {"from an earlier paragraph, with the space above",
         -4,
         7,
         {{0, 0, 2000, 50}, {0, 50, 700, 150}}},
        {"the whole paragraph from before to after",
         -4,
         20,
         {{0, 0, 2000, 50}, {0, 50, 2000, 150}}},
        {"ending at the paragraph's start", -4, 0, {}},
        {"nothing selected", 5, 5, {}},
        {"starting after the paragraph", 11, 20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichPaintContext pc;
        pc.selection_start = c.start;
        pc.selection_end = c.end;
        std::vector<Rect> inverted;
        for (const DrawCall& r : Paint(p, pc, Rect{0, 0, 2000, 1000}).Rects(Color::Invert()))
            inverted.push_back({r.x, r.y, r.Right(), r.Bottom()});
        EXPECT_EQ(inverted, c.inverted);
    }
}

// An indented line: a selection from an earlier paragraph inverts from the page's left edge,
// and one that ends where the line starts leaves the line alone.
TEST_F(PaintTest, SelectionEndingAtAnIndentedLinesStart) {
    RichParaFormat f;
    f.left_margin = 100;
    const RichParagraph p = TestPara(u"abc", f);
    const std::pair<int, std::vector<Rect>> cases[] = {
        {0, {}},
        {1, {{0, 0, 200, 100}}},
    };
    for (const auto& [end, expected] : cases) {
        RichPaintContext pc;
        pc.selection_start = -4;
        pc.selection_end = end;
        std::vector<Rect> inverted;
        for (const DrawCall& r : Paint(p, pc).Rects(Color::Invert()))
            inverted.push_back({r.x, r.y, r.Right(), r.Bottom()});
        EXPECT_EQ(inverted, expected) << "selection ending at " << end;
    }
}

// At a zoom that rounds, a run's background and its found text are as wide as the zoomed
// advances of their characters, so they meet the text and each other exactly.
TEST_F(PaintTest, FillsSpanTheZoomedAdvances) {
    RichRunFormat bg;
    bg.background = Color(1, 2, 3);
    bg.font.height = 103;
    RichParagraph p;
    p.AppendText(u"abcde", bg);
    const std::vector<RichRange> found = {{1, 4}};
    RichPaintContext pc;
    pc.zoom_m = 1;
    pc.zoom_d = 3;
    pc.matches = found;
    RecordingDraw w = Paint(p, pc, Rect{7, 0, 2000, 1000});
    // Letters 103 wide from x 7: their edges 7, 110, 213, 316, 419, 522 zoom to 2, 36, 71, 105,
    // 139, 174.
    const std::vector<DrawCall> back = w.Rects(Color(1, 2, 3));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].x, 2);
    EXPECT_EQ(back[0].cx, 174 - 2);
    const std::vector<DrawCall> match = w.Rects(pc.match_color);
    ASSERT_EQ(match.size(), 1u);
    EXPECT_EQ(match[0].x, 36);
    EXPECT_EQ(match[0].cx, 139 - 36);
}

TEST_F(PaintTest, SelectionIncludesJustifiedSpaces) {
    RichParaFormat f;
    f.align = RichAlign::Justify;
    RichPaintContext pc;
    // Selects the second "a" and the space after it. The five letters and four spaces are 580
    // wide, so 10 dots are spread over the spaces. The selection starts at 100 + 22 and is 100 +
    // 23 wide, which fails if the unstretched 20 is used for either space.
    pc.selection_start = 2;
    pc.selection_end = 4;
    // "a a a a a " is justified to 590: its spaces become 22, 23, 22, 23.
    std::vector<DrawCall> r =
        Paint(TestPara(u"a a a a a aaaa", f), pc, Rect{0, 0, 590, 1000}).Rects(Color::Invert());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].x, 122);
    EXPECT_EQ(r[0].cx, 123);
}

TEST_F(PaintTest, SelectionAcrossAPageBreak) {
    // Two lines at the foot of page 0 move together to page 1; a selection that runs through
    // the paragraph inverts the rest of page 0 below the paragraph's start.
    RichPaintContext pc;
    // Starts before and ends after the paragraph, so both lines are inverted over the whole page
    // width.
    pc.selection_start = -1;
    pc.selection_end = 20;
    // At 250 wide "ab " and "cd" take a line each, and from 850 only the first would fit. The
    // first expected rectangle belongs to page 0, the other two to page 1.
    RecordingDraw w = Paint(TestPara(u"ab cd"), pc, Rect{0, 0, 250, 1000}, {0, 850});
    std::vector<Rect> inverted;
    for (const DrawCall& r : w.Rects(Color::Invert()))
        inverted.push_back({r.x, r.y, r.Right(), r.Bottom()});
    EXPECT_EQ(inverted,
              (std::vector<Rect>{{0, 850, 250, 1000}, {0, 0, 250, 100}, {0, 100, 250, 200}}));
}

TEST_F(PaintTest, Links) {
    RichParagraph p;
    RichRunFormat link;
    link.link_target = "topic://app/help";
    link.text_color = Color(10, 20, 30);
    p.AppendText(u"go", link);
    RichPaintContext pc;
    std::vector<DrawCall> t = Paint(p, pc).Of(DrawCall::TEXT);
    ASSERT_EQ(t.size(), 1u);
    // The link colour replaces the run's own colour, which differs from it so that a mix-up would
    // show.
    EXPECT_EQ(t[0].color, Color(0, 0, 255));
    EXPECT_TRUE(t[0].font.IsUnderline());
    // A null link colour turns link styling off altogether: the run's colour returns and the
    // underline goes too.
    pc.link_color = Color::Null();
    t = Paint(p, pc).Of(DrawCall::TEXT);
    EXPECT_EQ(t[0].color, Color(10, 20, 30));
    EXPECT_FALSE(t[0].font.IsUnderline());
    // Back to the defaults first, since the null link colour would also suppress the underline
    // expected next.
    pc = {};
    // System colours override the link colour but leave the underline.
    pc.system_colors = true;
    t = Paint(p, pc).Of(DrawCall::TEXT);
    EXPECT_EQ(t[0].color, SColorText());
    EXPECT_TRUE(t[0].font.IsUnderline());
}

TEST_F(PaintTest, SpansBackgroundsAndDashes) {
    RichParagraph p;
    // Each format marks a run of its own, so their x ranges do not overlap: 0 to 200, 200 to 300
    // and 300 to 400.
    RichRunFormat bg, dashed, entry;
    bg.background = Color(1, 2, 3);
    dashed.dashed = true;
    entry.index_entry = u"entry";
    p.AppendText(u"ab", bg);
    p.AppendText(u"c", dashed);
    p.AppendText(u"d", entry);
    RecordingDraw w = Paint(p);
    EXPECT_EQ(w.Of(DrawCall::TEXT).size(), 3u);
    std::vector<DrawCall> r = w.Rects(Color(1, 2, 3));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ((Rect{r[0].x, r[0].y, r[0].Right(), r[0].Bottom()}), (Rect{0, 0, 200, 100}));
    // Dashes: period 80 / 5 = 16, 8 long, 20 / 3 = 6 thick, half the descent below the baseline.
    std::vector<DrawCall> dashes = w.Rects(Color(0, 0, 0));
    // Dashes start every 16 dots while still inside the run: 200, 216 and so on to 296 makes
    // seven.
    ASSERT_EQ(dashes.size(), 7u);
    EXPECT_EQ((Rect{dashes[0].x, dashes[0].y, dashes[0].Right(), dashes[0].Bottom()}),
              (Rect{200, 90, 208, 96}));
    EXPECT_EQ(dashes[6].x, 200 + 6 * 16);
    // The index entry's bar is 2 high and starts at the baseline, 80.
    std::vector<DrawCall> bar = w.Rects(Color(0, 255, 0));
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ((Rect{bar[0].x, bar[0].y, bar[0].Right(), bar[0].Bottom()}),
              (Rect{300, 80, 400, 82}));
    // A highlighted paragraph shows its band instead of run backgrounds.
    RichPaintContext pc;
    // The band is as wide as the page, not as the text, and takes the place of the background
    // checked above.
    pc.highlight_pos = 0;
    w = Paint(p, pc);
    EXPECT_TRUE(w.Rects(Color(1, 2, 3)).empty());
    ASSERT_EQ(w.Rects(Color(255, 255, 0)).size(), 1u);
    EXPECT_EQ(w.Rects(Color(255, 255, 0))[0].cx, 1000);
}

TEST_F(PaintTest, Objects) {
    // 200 wide and 300 high, with 50 below the baseline. After "a" it covers x 100 to 300, which
    // is 50 to 150 at half size.
    const RichObject o = TestObject(200, 300, 50);
    RichParagraph p;
    RichRunFormat bg;
    bg.background = Color(9, 9, 9);
    p.AppendText(u"a", {});
    p.AppendObject(o, bg);
    p.AppendText(u"b", {});
    RichPaintContext pc;
    pc.zoom_m = 1;
    pc.zoom_d = 2;
    pc.objects_as_boxes = true;
    RecordingDraw w = Paint(p, pc);
    // The line: ascent 250, descent 50. The object's top is 300 - 50 above the baseline.
    auto clip = std::find_if(w.calls.begin(), w.calls.end(),
                             [](const DrawCall& c) { return c.kind == DrawCall::CLIPOFF; });
    // Must stop the test when nothing is found, as the checks below dereference this iterator and
    // the two calls after it.
    ASSERT_NE(clip, w.calls.end());
    EXPECT_EQ((Rect{clip->x, clip->y, clip->Right(), clip->Bottom()}), (Rect{50, 0, 150, 150}));
    EXPECT_EQ((clip + 1)->kind, DrawCall::RECT);
    EXPECT_EQ((clip + 1)->color, SColorFace());
    // The clip also moves the origin, so the box is drawn from 0, 0 at the object's zoomed size.
    EXPECT_EQ((Rect{(clip + 1)->x, (clip + 1)->y, (clip + 1)->Right(), (clip + 1)->Bottom()}),
              (Rect{0, 0, 100, 150}));
    EXPECT_EQ((clip + 2)->kind, DrawCall::END);
    std::vector<DrawCall> back = w.Rects(Color(9, 9, 9));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ((Rect{back[0].x, back[0].y, back[0].Right(), back[0].Bottom()}),
              (Rect{50, 0, 150, 150}));
    std::vector<DrawCall> t = w.Of(DrawCall::TEXT);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].x, 150);

    // Through the image cache: the object's rendering at its device size.
    pc.objects_as_boxes = false;
    pc.use_object_cache = true;
    std::vector<DrawCall> images = Paint(p, pc).Of(DrawCall::IMAGE);
    ASSERT_EQ(images.size(), 1u);
    // The image has the zoomed size, 200 by 300 halved, and not the object's own.
    EXPECT_EQ(images[0].image.GetSize(), (Size{100, 150}));
}

TEST_F(PaintTest, Bullets) {
    RichParaFormat f;
    f.left_margin = 40;
    f.first_indent = 200;
    struct Case {
        RichBullet bullet;
        DrawCall::Kind shape;
        bool hollow;
    } cases[] = {
        {RichBullet::Disc, DrawCall::ELLIPSE, false},
        {RichBullet::Ring, DrawCall::ELLIPSE, true},
        {RichBullet::Square, DrawCall::RECT, false},
        {RichBullet::HollowSquare, DrawCall::RECT, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.bullet));
        f.bullet = k.bullet;
        RecordingDraw w = Paint(TestPara(u"a", f));
        // Ascent 80: a box 40 wide whose top is (80 - 40) * 4 / 5 below the line's top; the
        // ring is 40 / 4 thick.
        const Rect outer{40, 32, 80, 72}, inner{50, 42, 70, 62};
        std::vector<Rect> shapes, white;
        for (const DrawCall& c : w.calls) {
            if (c.kind != DrawCall::ELLIPSE && !(c.kind == DrawCall::RECT)) continue;
            (c.color == Color(255, 255, 255) ? white : shapes)
                .push_back({c.x, c.y, c.Right(), c.Bottom()});
            EXPECT_EQ(c.kind, k.shape);
        }
        EXPECT_EQ(shapes, std::vector<Rect>{outer});
        EXPECT_EQ(white, k.hollow ? std::vector<Rect>{inner} : std::vector<Rect>{});
    }
    // Only the first line of a paragraph has it.
    f.bullet = RichBullet::Disc;
    const RecordingDraw two = Paint(TestPara(u"aaaaaa aaaaaa", f));
    EXPECT_EQ(two.Of(DrawCall::TEXT).size(), 2u);
    EXPECT_EQ(two.Of(DrawCall::ELLIPSE).size(), 1u);
}

TEST_F(PaintTest, NumberText) {
    RichParaFormat f;
    f.left_margin = 40;
    f.first_indent = 300;
    f.numbering.number_levels[0] = 1;
    RichNumberCounters counters;
    // PaintParagraph prints the count it is given; it does not work the number out itself.
    counters.n[0] = 3;
    RichRunFormat big;
    big.font.height = 200;
    // The paragraph's own format stays at its default and only the appended run is 200 high, so
    // the number's height shows which of the two it follows.
    RichParagraph p = TestPara(u"", f);
    p.AppendText(u"ab", big);
    std::vector<DrawCall> t = Paint(p, {}, kPage, {}, counters).Of(DrawCall::TEXT);
    ASSERT_EQ(t.size(), 2u);
    // The number is recorded after the line's text, hence index 1. It starts at the left margin,
    // while the text starts at 40 + 300.
    EXPECT_EQ(t[1].text, u"3");
    EXPECT_EQ(t[1].x, 40);
    EXPECT_EQ(t[1].y, 0);
    EXPECT_EQ(t[1].font.height, 200); // the first character's format
    EXPECT_EQ(t[0].x, 340);
    f.numbering.number_prefix = "(";
    f.numbering.number_suffix = ")";
    // Built anew from f, as p was made before the prefix and suffix were set.
    t = Paint(TestPara(u"ab", f), {}, kPage, {}, counters).Of(DrawCall::TEXT);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].text, u"(3)");
    EXPECT_EQ(t[1].y, 0);
}

TEST_F(PaintTest, TopAndBottomLimitWhatIsPainted) {
    const RichParagraph p = TestPara(u"ab cd ef", {});
    const Rect page{0, 0, 250, 1000};
    RichPaintContext pc;
    pc.top = {0, 150};
    pc.bottom = {0, 250};
    std::vector<DrawCall> t = Paint(p, pc, page).Of(DrawCall::TEXT);
    // Lines at 0, 100 and 200: the first ends at 100, before the top; the third starts at
    // 200, not after the bottom.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, u"cd ");
    EXPECT_EQ(t[1].text, u"ef");
    pc.bottom = {0, 199};
    // The third line starts at 200, after this bottom, which leaves "cd " alone.
    EXPECT_EQ(Paint(p, pc, page).Of(DrawCall::TEXT).size(), 1u);
    pc.top = {1, 0};
    pc.bottom = {2, 0};
    // The paragraph lies wholly on page 0, so painting pages from 1 on makes no calls of any kind.
    EXPECT_TRUE(Paint(p, pc, page).calls.empty());
}

TEST_F(PaintTest, ErrorAndCodeMarks) {
    RichParaFormat f;
    f.page_break_before = true;
    RichParagraph p = TestPara(u"a b\tc", f);
    RichPaintContext pc;
    // Returns no marks, so the mark found below must come from the vector passed to Paint.
    pc.mark_function = [](const RichParagraph&) { return std::vector<bool>{}; };
    pc.code_color = Color(7, 7, 7);
    // One flag per character, and shorter than the text: the characters past its end count as
    // unmarked.
    std::vector<bool> marks{false, false, true};
    RecordingDraw w = Paint(p, pc, kPage, {}, {}, marks);
    // The paragraph starts page 1; its error mark is under "b" (x 120, 100 wide).
    std::vector<DrawCall> dark = w.Rects(Color(128, 0, 0)), red = w.Rects(Color(255, 0, 0));
    // One dark and one red line, at y 97 and 98, lie at the foot of the line, which is 100 high.
    ASSERT_EQ(dark.size(), 1u);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ((Rect{red[0].x, red[0].y, red[0].Right(), red[0].Bottom()}),
              (Rect{120, 98, 220, 99}));
    EXPECT_EQ(dark[0].y, 97);
    // Space, tab and paragraph marks, tinted; the page-break dashes every 50 units.
    std::vector<DrawCall> images = w.Of(DrawCall::IMAGE);
    // In text order: the space, the tab and the end of the paragraph.
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].image.GetId(), RichTextImg("SpaceChar").GetId());
    EXPECT_EQ(images[1].image.GetId(), RichTextImg("TabChar").GetId());
    EXPECT_EQ(images[2].image.GetId(), RichTextImg("EndParaChar").GetId());
    for (const DrawCall& c : images) EXPECT_EQ(c.color, Color(7, 7, 7));
    // The paragraph mark stands on the baseline, so its lower edge is at the ascent.
    EXPECT_EQ(images[2].y + images[2].cy, 80);
    std::vector<DrawCall> dashes = w.Rects(Color(7, 7, 7));
    // Dashes 25 long with gaps of 25 cross the page: 1000 / 50 = 20.
    ASSERT_EQ(dashes.size(), 20u);
    EXPECT_EQ(dashes[1].x, 50);
    EXPECT_EQ(dashes[1].cx, 25);
    EXPECT_EQ(dashes[1].cy, 6);
    // An unknown name gives an empty image.
    EXPECT_TRUE(RichTextImg("nothing").IsEmpty());
}

// The calls of a recording, one word each: "rect R,G,B" (or "rect invert"), "text TEXT",
// "ellipse", "clip", "end".
std::vector<std::string> CallNames(const RecordingDraw& w) {
    std::vector<std::string> out;
    for (const DrawCall& c : w.calls) {
        const std::string rgb = c.color.IsInvert() ? "invert"
                                                   : std::to_string(c.color.GetR()) + "," +
                                                         std::to_string(c.color.GetG()) + "," +
                                                         std::to_string(c.color.GetB());
        switch (c.kind) {
        case DrawCall::RECT:
            out.push_back("rect " + rgb);
            break;
        case DrawCall::TEXT:
            out.push_back("text " + std::string(c.text.begin(), c.text.end()));
            break;
        case DrawCall::ELLIPSE:
            out.push_back("ellipse");
            break;
        case DrawCall::CLIPOFF:
            out.push_back("clip");
            break;
        case DrawCall::END:
            out.push_back("end");
            break;
        default:
            out.push_back("other");
            break;
        }
    }
    return out;
}

// A line paints in a fixed order: the highlight, then piece by piece (a run of one format, or an
// object) its background, its found text and its text or object, then the bullet, the error
// marks and the selection. Each piece's fills come after the piece before it, so that they
// cover what that piece drew past its advance.
TEST_F(PaintTest, ALinePaintsInItsPassesInOrder) {
    RichParaFormat f;
    f.bullet = RichBullet::Disc;
    RichParagraph p;
    p.format = f;
    RichRunFormat bg, obg;
    bg.background = Color(1, 2, 3);
    obg.background = Color(9, 9, 9);
    p.AppendObject(TestObject(200, 100, 0), obg); // position 0
    p.AppendText(u"ab", bg);                      // 1, 2
    p.AppendText(u"cd", {});                      // 3, 4
    p.AppendText(u"e", {});                       // 5, a run of its own
    const std::vector<RichRange> found = {{2, 4}};
    RichPaintContext pc;
    pc.matches = found;
    pc.current_match = {0, 1};
    pc.match_color = Color(4, 4, 4);
    pc.current_match_color = Color(5, 5, 5);
    pc.objects_as_boxes = true;
    pc.selection_start = 0;
    pc.selection_end = 6;
    pc.mark_function = [](const RichParagraph&) { return std::vector<bool>{}; };
    const std::vector<bool> marks = {false, false, false, false, false, true};
    const Color face = SColorFace();
    const std::string box = "rect " + std::to_string(face.GetR()) + "," +
                            std::to_string(face.GetG()) + "," + std::to_string(face.GetB());
    EXPECT_EQ(
        CallNames(Paint(p, pc, kPage, {}, {}, marks)),
        (std::vector<std::string>{"rect 9,9,9", "rect 5,5,5", "clip", box, "end", // the object
                                  "rect 1,2,3", "rect 4,4,4", "text ab", // background, found, text
                                  "rect 4,4,4", "text cd", "text e",     // found text, text, text
                                  "ellipse",                             // bullet
                                  "rect 128,0,0", "rect 255,0,0",        // error marks
                                  "rect invert"}));                      // selection

    // Highlighted, the band comes first and stands in for the text runs' backgrounds (not the
    // object's).
    pc.highlight_pos = 0;
    pc.highlight_color = Color(6, 6, 6);
    const std::vector<std::string> lit = CallNames(Paint(p, pc, kPage, {}, {}, marks));
    ASSERT_GE(lit.size(), 7u);
    EXPECT_EQ(lit[0], "rect 6,6,6");
    EXPECT_EQ(lit[1], "rect 9,9,9");
    EXPECT_EQ(lit[6], "rect 4,4,4");
}

} // namespace

TEST_F(PaintTest, AbsurdTabStopsAndObjectsStayBounded) {
    RichParaFormat f;
    // Stops at both ends of the int range, where adding a margin or subtracting a position could
    // overflow.
    f.tab_stops = {{INT_MAX - 5, RichTabAlign::Left, RichTabFill::Dots},
                   {INT_MIN, RichTabAlign::Right, RichTabFill::None}};
    f.run_format.dashed = true;
    RichParagraph p = TestPara(u"a\tb\tc", f);
    p.AppendObject(TestObject(INT_MAX, INT_MAX, INT_MIN), {});
    RichParaLayout l = FormatLines(p, 1000);
    // Widths are capped at 2^24 = 16777216, so the six characters here add up to about 100 million
    // at most, well inside an int.
    for (int w : l.char_widths) EXPECT_LE(w, 1 << 24);
    RecordingDraw w = Paint(p);
    // Capping the widths is not enough for painting: dots every 6 across 2^24 would take about 2.8
    // million calls and dashes every 16 about a million. The fills must therefore be limited as
    // well.
    EXPECT_LT(w.calls.size(), 100000u);
}
