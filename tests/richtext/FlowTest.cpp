// The page flow of part lists: placement on pages 1000 dots high (page breaks, keep rules,
// widows and orphans, spacing), position queries, and the paint walk (numbering, visibility,
// selection offsets).
#include "tests/richtext/FlowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Lays out small documents whose lines are 100 dots high and compares the pages and y values that
// come back with numbers worked out by hand. Placement is read through position queries such as
// GetNextPagePos, GetCaret and GetEndPos, painting through the calls recorded for a page, and some
// tests check that the two agree. The queries take a context holding a pointer to the styles, the
// page rectangle and the start position, so a document must outlive the contexts made from it.
const Rect kPage{0, 0, 1000, 1000};
// High enough that the documents here never reach its foot, so y is a running sum of heights. The
// first placement case also shows that a page break before a paragraph has no effect on it.
const Rect kEndless{0, 0, 1000, 30000};

RichParaFormat Keep() {
    RichParaFormat f;
    f.keep_together = true;
    return f;
}
RichParaFormat KeepNext() {
    RichParaFormat f;
    f.keep_with_next = true;
    return f;
}
RichParaFormat Orphans() {
    RichParaFormat f;
    f.allow_orphans = true;
    return f;
}
RichParaFormat Spacing(int before, int after, bool page_break = false) {
    RichParaFormat f;
    f.space_before = before;
    f.space_after = after;
    f.page_break_before = page_break;
    return f;
}
// A one-letter line `height` high (the test face's lines are as high as a font whose
// height is a multiple of 5).
RichParaFormat Tall(int height = 1200) {
    RichParaFormat f;
    f.run_format.font.height = int16_t(height);
    return f;
}
RichParaFormat KeepSpacing(int before) {
    RichParaFormat f = Spacing(before, 0);
    f.keep_together = true;
    return f;
}

class FlowTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so the face is in place before the test body
    // measures its first line. The worked numbers below depend on it.
    ScopedTestFace face{LayoutTestFace()};
};

struct PlacementCase {
    const char* name;
    // The position asked for is the one after part 0; further paragraphs matter only as its
    // neighbours.
    std::vector<RichParagraph> paras;
    bool table_after; // a one-cell table follows the paragraphs
    Rect page;
    // Where part 0 is asked to start on page 0, before its own space before.
    int start_y;
    PagePos end; // where the part after the first one starts
};

TEST_F(FlowTest, PlacesParagraphsOnPages) {
    const PlacementCase cases[] = {
        {"unbounded page ignores a page break",
         {LinesPara(1, Spacing(50, 30, true))},
         false,
         kEndless,
         500,
         {0, 680}},
        {"bounded page breaks before",
         {LinesPara(1, Spacing(50, 30, true))},
         false,
         kPage,
         500,
         {1, 180}},
        {"first line does not fit: the paragraph moves whole",
         {LinesPara(3)},
         false,
         kPage,
         950,
         {1, 300}},
        {"keep together moves when the whole does not fit",
         {LinesPara(6, Keep())},
         false,
         kPage,
         500,
         {1, 600}},
        {"without keep the lines flow, the last two together",
         {LinesPara(6)},
         false,
         kPage,
         500,
         {1, 200}},
        {"keep together taller than a page stays",
         {LinesPara(12, Keep())},
         false,
         kPage,
         500,
         {1, 700}},
        {"keep with next counts the next paragraph",
         {LinesPara(1, KeepNext()), LinesPara(1, Spacing(50, 0))},
         false,
         kPage,
         850,
         {1, 100}},
        {"keep with next: without the next one it fits",
         {LinesPara(1, KeepNext())},
         false,
         kPage,
         850,
         {0, 950}},
        {"keep with next: a following table counts as nothing",
         {LinesPara(1, KeepNext())},
         true,
         kPage,
         850,
         {0, 950}},
        {"orphan: a first line alone moves the paragraph",
         {LinesPara(3)},
         false,
         kPage,
         850,
         {1, 300}},
        {"allow orphans breaks where lines stop fitting",
         {LinesPara(3, Orphans())},
         false,
         kPage,
         850,
         {1, 200}},
        {"widow: the last two lines go together", {LinesPara(3)}, false, kPage, 750, {1, 200}},
        {"a line taller than the page never breaks",
         {TestPara(u"a", Tall())},
         false,
         kPage,
         500,
         {1, 0}},
        {"space after past the bottom moves to the next page",
         {LinesPara(1, Spacing(0, 100))},
         false,
         kPage,
         850,
         {1, 0}},
        {"space after that ends at the bottom stays",
         {LinesPara(1, Spacing(0, 50))},
         false,
         kPage,
         850,
         {0, 1000}},
    };
    // What a paragraph needs is exactly the room left or the page's height, one dot less and
    // one dot more: "need < page height" moves, "need = page height" stays and breaks.
    const PlacementCase exact[] = {
        {"first line fills the rest of the page exactly",
         {LinesPara(1)},
         false,
         kPage,
         900,
         {0, 1000}},
        {"first line one dot short of the rest", {LinesPara(1)}, false, kPage, 899, {0, 999}},
        {"first line one dot past the bottom moves", {LinesPara(1)}, false, kPage, 901, {1, 100}},
        {"kept lines fill the rest of the page exactly",
         {LinesPara(5, Keep())},
         false,
         kPage,
         500,
         {0, 1000}},
        {"kept lines one dot short of the rest",
         {LinesPara(5, Keep())},
         false,
         kPage,
         499,
         {0, 999}},
        {"kept lines one dot past the bottom move",
         {LinesPara(5, Keep())},
         false,
         kPage,
         501,
         {1, 500}},
        {"kept: one dot less than a page moves",
         {LinesPara(9, KeepSpacing(99))},
         false,
         kPage,
         500,
         {1, 999}},
        {"kept: exactly a page's height stays and breaks",
         {LinesPara(9, KeepSpacing(100))},
         false,
         kPage,
         500,
         {1, 500}},
        {"kept: one dot more than a page stays and breaks",
         {LinesPara(9, KeepSpacing(101))},
         false,
         kPage,
         500,
         {1, 600}},
        {"a line of the page's height fills a page",
         {TestPara(u"a", Tall(1000))},
         false,
         kPage,
         0,
         {0, 1000}},
        {"a line taller than the page", {TestPara(u"a", Tall(1005))}, false, kPage, 0, {1, 0}},
        {"a line of the page's height never moves",
         {TestPara(u"a", Tall(1000))},
         false,
         kPage,
         1,
         {1, 0}},
        {"a line lower than the page fits to the dot",
         {TestPara(u"a", Tall(995))},
         false,
         kPage,
         5,
         {0, 1000}},
        {"a line lower than the page moves one dot later",
         {TestPara(u"a", Tall(995))},
         false,
         kPage,
         6,
         {1, 995}},
    };
    std::vector<PlacementCase> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(exact), std::end(exact));
    for (const PlacementCase& c : all) {
        RichText doc = MakeDoc(c.paras);
        if (c.table_after)
            doc.SetTable(doc.GetPartCount(), MakeTable({{MakeTxt({TestPara(u"ab")})}}));
        const RichPageContext ctx{&doc.styles, c.page, {0, c.start_y}};
        EXPECT_EQ(GetNextPagePos(doc, 0, ctx), c.end) << c.name;
    }
}

// A keep-with-next paragraph is drawn where the walk places it, its space after counted in the
// decision: at 800, 800 + 100 + 50 + 100 does not fit the page, so it moves with the next one.
TEST_F(FlowTest, PainterDrawsWhereTheWalkPlaces) {
    RichParaFormat f = KeepNext();
    f.space_after = 50;
    RichText doc = MakeDoc({LinesPara(8), LinesPara(1, f), LinesPara(1)});
    EXPECT_EQ(GetNextPagePos(doc, 1, {&doc.styles, kPage, {0, 800}}), (PagePos{1, 150}));
    PagesDraw pw;
    Paint(doc, pw, kPage, RichPaintContext());
    ASSERT_EQ(pw.pages[0].Of(DrawCall::TEXT).size(), 8u);
    ASSERT_EQ(pw.pages[1].Of(DrawCall::TEXT).size(), 2u);
    EXPECT_EQ(pw.pages[1].Of(DrawCall::TEXT)[0].y, 0);
    EXPECT_EQ(pw.pages[1].Of(DrawCall::TEXT)[1].y, 150);
}

// Printing paints one page at a time, each call bracketing its page: every line must land on
// exactly one page, in order. Headings kept with the next paragraph and with space after fall
// at every height of the page.
TEST_F(FlowTest, PageByPageEveryLineOnce) {
    // The last value is higher than the page itself, so a heading and its space after can never
    // fit together.
    for (int space_after : {200, 600, 1500}) {
        RichParaFormat heading = KeepNext();
        heading.space_after = space_after;
        heading.space_before = 30;
        std::vector<RichParagraph> paras;
        std::vector<std::u16string> expected;
        // Adds to the document and to the expected output in one step, so the two cannot get out
        // of order.
        auto add = [&](const std::u16string& word, const RichParaFormat& f) {
            paras.push_back(TestPara(word, f));
            expected.push_back(word);
        };
        for (int section = 0; section < 8; ++section) {
            // The words are all different (ha, ba0, hb, bb0, bb1 and so on), so a lost, repeated
            // or misplaced line shows up when the lists are compared.
            const std::u16string n(1, char16_t(u'a' + section));
            add(u"h" + n, heading);
            for (int k = 0; k < 1 + section % 3; ++k) add(u"b" + n + char16_t(u'0' + k), {});
        }
        const RichText doc = MakeDoc(paras);
        // Moves the whole document down in steps of 25, from 0 to 975, so the same headings meet
        // the page foot at many different heights.
        for (int start = 0; start < kPage.bottom; start += 25) {
            const RichPageContext ctx{&doc.styles, kPage, {0, start}};
            // The pages to print come from the position walk. If it and the painter disagreed
            // about the breaks, lines would be missing or doubled below.
            const int last = GetEndPos(doc, ctx).page;
            std::vector<std::u16string> printed;
            for (int p = 0; p <= last; ++p) {
                // A new target for each page, so nothing recorded for an earlier page is counted
                // again.
                PagesDraw pw;
                RichPaintContext pc;
                pc.top = {p, 0};
                pc.bottom = {p + 1, 0};
                // The cast picks the form for part lists, which takes the context and with it the
                // start position.
                Paint(static_cast<const RichTxt&>(doc), pw, ctx, pc);
                // Lower than any real y, so a first line at 0 passes the strict comparison; it
                // starts again on each page.
                int y = INT_MIN;
                // Reads page p alone: a line that this call put on another page would be missing
                // from the printed list.
                for (const DrawCall& c : pw.pages[p].Of(DrawCall::TEXT)) {
                    EXPECT_GT(c.y, y) << "overlap on page " << p;
                    y = c.y;
                    printed.push_back(c.text);
                }
            }
            EXPECT_EQ(printed, expected) << "space after " << space_after << ", start " << start;
        }
    }
}

TEST_F(FlowTest, SpacingNeverCollapses) {
    // The second paragraph has its top at 100 + 30 + 40 = 170 and ends at 270, and the seven lines
    // reach 970. The last one would need 970 + 40 + 100, so it goes to page 1 together with its
    // space before. Position 7 is the start of the second paragraph: six letters and one position
    // for the paragraph end.
    RichText doc = MakeDoc({LinesPara(1, Spacing(0, 30)), LinesPara(1, Spacing(40, 0)),
                            LinesPara(7), LinesPara(1, Spacing(40, 0))});
    // One paragraph's space after and the next one's space before add up.
    const RichCaret second = GetCaret(doc, 7, kPage);
    EXPECT_EQ(second.page, 0);
    EXPECT_EQ(second.top, 100 + 30 + 40);
    // A paragraph that starts a new page keeps its space before below the page top.
    const RichCaret last = GetCaret(doc, doc.GetLength(), kPage);
    EXPECT_EQ(last.page, 1);
    EXPECT_EQ(last.top, 40);
    EXPECT_EQ(GetHeight(doc, kPage), (PagePos{1, 140}));
}

TEST_F(FlowTest, EmptyListAnswersWithItsStart) {
    RichTxt txt;
    const RichStyles styles;
    // A start that is not zero on either axis, so that an answer of page 0 or y 0 cannot pass for
    // the right one.
    const RichPageContext ctx{&styles, kPage, {2, 300}};
    EXPECT_EQ(GetEndPos(txt, ctx), (PagePos{2, 300}));
    EXPECT_EQ(GetTopPos(txt, ctx), (PagePos{2, 300}));
    // There is no position to hit in an empty list, which is reported as -1 and not as 0.
    EXPECT_EQ(GetPosition(txt, 10, {3, 0}, ctx), -1);
    const RichCaret caret = GetCaret(txt, 5, ctx);
    EXPECT_EQ(caret.bottom, 0);
    PagesDraw pw;
    Paint(txt, pw, ctx, RichPaintContext());
    // The map gains an entry as soon as a page is asked for, so being empty means that no page was
    // even requested.
    EXPECT_TRUE(pw.pages.empty());
}

TEST_F(FlowTest, TopIsTheFirstLineAfterItsSpaceBefore) {
    // From 800 the space before and the first line still fit (800 + 50 + 100), but the second line
    // does not, so the lines move and the space stays behind: the top is 0, not 50. Compare
    // SpacingNeverCollapses, where space and line do not fit together and the space moves along.
    RichText doc = MakeDoc({LinesPara(3, Spacing(50, 0))});
    EXPECT_EQ(GetTopPos(doc, {&doc.styles, kPage, {0, 100}}), (PagePos{0, 150}));
    // The first line would stand alone at the foot: the top is on the next page.
    EXPECT_EQ(GetTopPos(doc, {&doc.styles, kPage, {0, 800}}), (PagePos{1, 0}));
}

TEST_F(FlowTest, PositionAboveAndBelowTheParts) {
    // The letters are 100 wide, so x 150 lies in the second letter of a line. The first paragraph
    // takes positions 0 to 3 with its end, and the second starts at 4. Points below the text or on
    // a later page give the length, 7.
    RichText doc = MakeDoc({TestPara(u"abc"), TestPara(u"def")});
    EXPECT_EQ(GetPosition(doc, 150, {0, -50}, kPage), 1); // above: in the first part
    EXPECT_EQ(GetPosition(doc, 150, {0, 150}, kPage), 5); // second paragraph, second letter
    EXPECT_EQ(GetPosition(doc, 150, {0, 5000}, kPage), doc.GetLength());
    EXPECT_EQ(GetPosition(doc, 150, {3, 0}, kPage), doc.GetLength());
}

TEST_F(FlowTest, CaretAndPositionInfoAcrossParts) {
    RichText doc;
    doc.SetPara(0, TestPara(u"abc"));
    doc.SetTable(
        1, MakeTable({{MakeTxt({TestPara(u"xy")}), MakeTxt({TestPara(u"z")})}}, {}, BareCell()));
    doc.SetPara(2, TestPara(u"def"));
    // abc | x y | z | def: the table holds positions 4 .. 8, "def" starts at 9.
    EXPECT_EQ(GetPositionInfo(doc, 5, doc.styles).character, u'y');
    EXPECT_EQ(GetPositionInfo(doc, 7, doc.styles).character, u'z');
    EXPECT_EQ(GetPositionInfo(doc, 10, doc.styles).character, u'e');
    EXPECT_EQ(GetPositionInfo(doc, 999, doc.styles).character, 10);
    const RichCaret d = GetCaret(doc, 10, kPage);
    EXPECT_EQ(d.left, 100);
    EXPECT_EQ(d.top, 100 + 10 + 100 + 10); // below "abc", the frame, the row and the frame
    // In the table: the second cell starts at the middle of the inner width (980 / 2 + 10).
    const RichCaret z = GetCaret(doc, 7, kPage);
    EXPECT_EQ(z.left, 10 + 490 + 2);
    EXPECT_EQ(GetPosition(doc, z.left + 10, {0, z.top + 10}, kPage), 7);
}

TEST_F(FlowTest, GathersLabelsInDocumentOrder) {
    RichParaFormat a, b;
    a.label = "first";
    b.label = "second";
    RichText doc = MakeDoc({LinesPara(9), TestPara(u"x", a)});
    doc.SetTable(2, MakeTable({{MakeTxt({TestPara(u"y", b)})}}));
    const std::vector<RichValuePos> labels = GatherValuePositions(doc, kPage, RichValueKind::Label);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].data, u"first");
    EXPECT_EQ(labels[0].pos, doc.GetPartLength(0) + 1);
    EXPECT_EQ(labels[0].page_pos, (PagePos{0, 900}));
    EXPECT_EQ(labels[1].data, u"second");
    EXPECT_EQ(labels[1].pos, doc.GetPartLength(0) + 1 + 2);
    // The table's row does not fit below "x" at 1000: it moves to the next page's top inside
    // the frame (10), and its line starts below the cell's top margin (15).
    EXPECT_EQ(labels[1].page_pos, (PagePos{1, 25}));
}

TEST_F(FlowTest, NumberingCountsParagraphsAboveThePaintedRange) {
    RichParaFormat f;
    f.numbering.number_levels[0] = 1;
    RichText doc = MakeDoc({TestPara(u"a", f), TestPara(u"b", f), TestPara(u"c", f),
                            TestPara(u"d", f), TestPara(u"e", f)});
    RichPaintContext pc;
    // The paragraphs start at 0, 100, 200, 300 and 400. The fourth runs from 300 to 400 across the
    // top limit and is painted; the three above are not, yet they must still advance the counter,
    // or the numbers would begin at 1.
    pc.top = {0, 350};
    PagesDraw pw;
    Paint(doc, pw, kEndless, pc);
    std::vector<std::u16string> numbers;
    // The paragraphs' own texts are letters, so a leading digit singles out the numbers.
    for (const DrawCall& c : pw.pages[0].Of(DrawCall::TEXT))
        if (c.text[0] >= u'0' && c.text[0] <= u'9') numbers.push_back(c.text);
    EXPECT_EQ(numbers, (std::vector<std::u16string>{u"4", u"5"}));
}

TEST_F(FlowTest, PaintsOnlyWhatASurfaceShowsAndStopsAtTheBottom) {
    RichText doc = MakeDoc({TestPara(u"a"), TestPara(u"b"), TestPara(u"c"), TestPara(u"d")});
    RichPaintContext pc;
    pc.bottom = {0, 250};
    PagesDraw pw;
    // The surface shows only the band from 100 to 200: the second paragraph.
    pw.pages[0].painting = [](int, int y, int, int cy) { return y < 200 && y + cy > 100; };
    Paint(doc, pw, kEndless, pc);
    EXPECT_EQ(pw.pages[0].AllText(), u"b");
    pw.pages[0].painting = nullptr;
    pw.pages[0].calls.clear();
    Paint(doc, pw, kEndless, pc);
    EXPECT_EQ(pw.pages[0].AllText(), u"abc"); // "d" starts at the bottom

    // Paragraphs of 100 each: one that ends at `top` is painted, one that starts at `bottom`
    // is not.
    const struct {
        int top, bottom;
        const char16_t* painted;
    } limits[] = {
        {299, INT_MAX, u"cd"}, {300, INT_MAX, u"cd"}, {301, INT_MAX, u"d"}, {0, 299, u"abc"},
        {0, 300, u"abc"},      {0, 301, u"abcd"},     {101, 201, u"bc"},
    };
    for (const auto& l : limits) {
        RichPaintContext limited;
        limited.top = {0, l.top};
        limited.bottom = {0, l.bottom};
        PagesDraw drawn;
        Paint(doc, drawn, kEndless, limited);
        EXPECT_EQ(drawn.pages[0].AllText(), l.painted) << l.top << " " << l.bottom;
    }
}

TEST_F(FlowTest, SelectionAfterATableIsOffsetByItsLength) {
    RichText doc;
    doc.SetTable(0, MakeTable({{MakeTxt({TestPara(u"ab")})}}));
    doc.SetPara(1, TestPara(u"abcdef"));
    // Two letters and the end position put the paragraph's start at 3, hence the 3 in the sums
    // below.
    ASSERT_EQ(doc.GetPartLength(0), 2);
    RichPaintContext pc;
    pc.selection_start = 3 + 1; // positions 1 .. 3 of the paragraph
    pc.selection_end = 3 + 3;
    PagesDraw pw;
    Paint(doc, pw, kEndless, pc);
    // The y comes from the walk, so the test does not depend on the height of a table with default
    // cell margins.
    const PagePos para_top = GetNextPagePos(doc, 0, {&doc.styles, kEndless, {0, 0}});
    std::vector<DrawCall> inverted;
    // Drops rectangles without area, which show nothing.
    for (const DrawCall& c : pw.pages[0].Rects(Color::Invert()))
        if (c.cx > 0 && c.cy > 0) inverted.push_back(c);
    ASSERT_EQ(inverted.size(), 1u);
    EXPECT_EQ(inverted[0].x, 100);
    EXPECT_EQ(inverted[0].cx, 200);
    EXPECT_EQ(inverted[0].y, para_top.y);
}

TEST_F(FlowTest, DocumentFormsZoomAndOffset) {
    RichText doc = MakeDoc({LinesPara(3)});
    // The width is divided by the zoom before layout: 500 * 2 / 1 = 1000, which gives one word per
    // line. The height of 300 is then multiplied by it.
    EXPECT_EQ(GetHeight(doc, 1, 2, 500), 150); // laid out 1000 wide, 300 high, shown at 1/2
    // No layout width can be derived from a zoom of zero, so the height is 0.
    EXPECT_EQ(GetHeight(doc, 0, 2, 500), 0);
    RecordingDraw w;
    Paint(doc, 1, 2, w, 7, 9, 500);
    ASSERT_GE(w.calls.size(), 3u);
    // The offset wraps all other output: it is the first call recorded, and its matching end is
    // the last.
    EXPECT_EQ(w.calls.front().kind, DrawCall::OFFSET);
    EXPECT_EQ(w.calls.front().x, 7);
    EXPECT_EQ(w.calls.back().kind, DrawCall::END);
    EXPECT_EQ(w.Of(DrawCall::TEXT).size(), 3u);
}

TEST_F(FlowTest, LayoutCacheFollowsTheWidth) {
    RichText doc = MakeDoc({LinesPara(3)});
    // Asking for the height fills the paragraph's cache. Two words need 600 + 20 + 600 = 1220,
    // more than 1000, so there are three lines.
    EXPECT_EQ(GetHeight(doc, kEndless).y, 300);
    EXPECT_EQ(doc.GetStoredPara(0).CachedWidth(), 1000);
    EXPECT_EQ(doc.GetStoredPara(0).GetCache()->line_heights, (std::vector<int>{100, 100, 100}));
    // All three words take 3 * 600 + 2 * 20 = 1840. The cached layout for 1000 must not be used
    // here, or the height would still be 300.
    EXPECT_EQ(GetHeight(doc, Rect{0, 0, 2000, 30000}).y, 100); // all three words on one line
    EXPECT_EQ(doc.GetStoredPara(0).CachedWidth(), 2000);
    doc.SetPara(0, LinesPara(1));
    // -1 means that no layout is cached: the replaced paragraph does not inherit the old one's
    // lines.
    EXPECT_EQ(doc.GetStoredPara(0).CachedWidth(), -1);
}

} // namespace

TEST_F(FlowTest, FoundTextIsFilledUnderTheTextInCellsAndAfterTables) {
    RichText doc;
    doc.SetTable(
        0, MakeTable({{MakeTxt({TestPara(u"ab")}), MakeTxt({TestPara(u"cd")})}}, {}, BareCell()));
    doc.SetPara(1, TestPara(u"abcdef"));
    // The table holds "ab", one position between its cells, and "cd": the paragraph starts at 6.
    ASSERT_EQ(doc.GetPartLength(0), 5);
    const std::vector<RichRange> found = {{3, 4}, {7, 9}};
    RichPaintContext pc;
    pc.matches = found;
    pc.current_match = {9, 10};
    PagesDraw pw;
    Paint(doc, pw, kEndless, pc);
    const RecordingDraw& w = pw.pages[0];
    const std::vector<DrawCall> all = w.Rects(pc.match_color);
    const std::vector<DrawCall> current = w.Rects(pc.current_match_color);
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(current.size(), 1u);
    // Each fill covers its characters and their line, like a selection.
    // "c" starts the second cell: the inner width 980 from 10 halves at 500, and the grid line
    // takes 2 from the right cell; the row lies below the frame, from 10 to 110.
    EXPECT_EQ(all[0].x, 502);
    EXPECT_EQ(all[0].Right(), 602);
    EXPECT_EQ(all[0].y, 10);
    EXPECT_EQ(all[0].Bottom(), 110);
    // "bc" of the paragraph below the table and its bottom frame, at 120.
    EXPECT_EQ(all[1].x, 100);
    EXPECT_EQ(all[1].cx, 200);
    EXPECT_EQ(all[1].y, 120);
    EXPECT_EQ(all[1].cy, 100);
    EXPECT_EQ(current[0].x, 300);
    EXPECT_EQ(current[0].cx, 100);
    // Under the text: the paragraph's fills come before its text.
    size_t fill = 0, text = 0;
    for (size_t i = 0; i < w.calls.size(); ++i) {
        if (w.calls[i].kind == DrawCall::RECT && w.calls[i].color == pc.current_match_color)
            fill = i;
        if (w.calls[i].kind == DrawCall::TEXT && w.calls[i].text == u"abcdef") text = i;
    }
    EXPECT_LT(fill, text);

    // Ranges outside the document paint exactly what no ranges paint.
    PagesDraw plain, outside;
    Paint(doc, plain, kEndless, RichPaintContext());
    const std::vector<RichRange> far = {{100, 200}};
    pc.matches = far;
    pc.current_match = {300, 301};
    Paint(doc, outside, kEndless, pc);
    EXPECT_EQ(outside.pages[0].calls.size(), plain.pages[0].calls.size());
    EXPECT_TRUE(outside.pages[0].Rects(pc.match_color).empty());
}
