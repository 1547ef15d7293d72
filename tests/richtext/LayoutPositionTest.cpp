// Carets, hit tests, what is at a position, labels and index entries, with the layout test
// face: letters 100 wide and spaces 20 at height 100 (ascent 80, descent 20).
#include "richtext/layout/RichLayout.h"
#include "tests/richtext/RecordingDraw.h"

#include <gtest/gtest.h>

namespace {

// Wide enough that the short paragraphs tested against it stay on one line.
const Rect kPage{0, 0, 1000, 1000};

class PositionTest : public ::testing::Test {
protected:
    // As a fixture member it is constructed before each test body and destroyed after it; all the
    // expected coordinates below rest on this face's widths and ascents.
    ScopedTestFace face{LayoutTestFace()};
};

TEST_F(PositionTest, CaretCells) {
    struct Case {
        const char* name;
        std::u16string text;
        int width, position;
        int left, right, top, bottom, line_index;
    };
    const Case cases[] = {
        {"inside a line: the cell of the character at the position", u"ab cd", 1000, 2, 200, 220, 0,
         100, 0},
        {"the break space ends the first line", u"ab cd", 250, 2, 200, 220, 0, 100, 0},
        {"the first position of a wrapped line", u"ab cd", 250, 3, 0, 100, 100, 200, 1},
        {"the paragraph's end reaches the page's right edge", u"ab cd", 250, 5, 200, 1000, 100, 200,
         1},
        {"positions past the end clamp", u"ab", 1000, 99, 200, 1000, 0, 100, 0},
        {"an empty paragraph", u"", 1000, 0, 0, 1000, 0, 100, 0},
    };
    // At width 250 "ab cd" wraps: "ab" and its space fill 0 to 220, and "c" would end at 320, so
    // positions 3 and 4 start over at x 0 on the line whose top is 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect page{0, 0, c.width, 1000};
        RichCaret caret = ParaGetCaret(TestPara(c.text), c.position, page, {0, 0});
        EXPECT_EQ(caret.left, c.left);
        // A right of 1000 in the table stands for the page's right edge, so the row at width 250
        // expects 250. A cell that really ended at 1000 on a narrower page could not be written in
        // this table.
        EXPECT_EQ(caret.right, c.right == 1000 ? c.width : c.right);
        EXPECT_EQ(caret.top, c.top);
        EXPECT_EQ(caret.bottom, c.bottom);
        EXPECT_EQ(caret.line_index, c.line_index);
        // The same for every row, the empty paragraph included, since it takes its height from the
        // paragraph's own font.
        EXPECT_EQ(caret.line_ascent, 80);
        EXPECT_EQ(caret.caret_ascent, 80);
        EXPECT_EQ(caret.caret_descent, 20);
        EXPECT_EQ(caret.object_height, 0);
    }
}

// "a👍b😀c": each pair is one character, shaped from the emoji font, its width on its first
// unit. Positions 2 and 5 fall between halves: no click gives them (a click inside a pair lands
// on its nearer edge), and a caret there stands before the pair.
TEST_F(PositionTest, SurrogatePairsAreOneCharacter) {
    const RichParagraph p = TestPara(u"a\U0001F44Db\U0001F600c");
    const RichParaLayout l = FormatLines(p, 1000);
    const std::vector<int>& w = l.char_widths;
    ASSERT_EQ(w.size(), 7u);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[5], 0);
    for (int k : {0, 1, 3, 4, 6}) EXPECT_GT(w[size_t(k)], 1) << k;
    std::vector<int> left(8, 0);
    for (int k = 0; k < 7; ++k) left[size_t(k) + 1] = left[size_t(k)] + w[size_t(k)];
    struct Hit {
        int x, position;
    };
    const Hit hits[] = {{0, 0},
                        {left[1] - 1, 0},
                        {left[1], 1},
                        {left[1] + w[1] / 2 - 1, 1},
                        {left[1] + w[1] / 2 + 1, 3},
                        {left[3] - 1, 3},
                        {left[3], 3},
                        {left[4] + w[4] / 2 - 1, 4},
                        {left[4] + w[4] / 2 + 1, 6},
                        {left[6], 6},
                        {left[7] + 100, 7}};
    for (const Hit& h : hits)
        EXPECT_EQ(ParaGetPosition(p, h.x, {0, 50}, kPage, {0, 0}), h.position) << "x " << h.x;
    const int lefts[] = {0, left[1], left[1], left[3], left[4], left[4], left[6], left[7]};
    for (int pos = 0; pos <= 7; ++pos)
        EXPECT_EQ(ParaGetCaret(p, pos, kPage, {0, 0}).left, lefts[pos]) << "position " << pos;
    // A pair wider than the line stands alone on it, whole.
    const RichParaLayout narrow = FormatLines(TestPara(u"\U0001F600a"), 50);
    ASSERT_EQ(narrow.lines.size(), 2u);
    EXPECT_EQ(narrow.lines[0].char_count, 2);
    // A lone half keeps an advance of its own; it is no pair.
    const RichParaLayout lone = FormatLines(TestPara(u"a\xDE00\xD83D"
                                                     u"b"),
                                            1000);
    for (int width : lone.char_widths) EXPECT_GT(width, 0);
}

TEST_F(PositionTest, CaretAroundObjects) {
    RichParagraph p;
    p.AppendText(u"a", {});
    // 200 wide and 300 high, reaching 50 below the baseline: it covers x 100 to 300 and gives the
    // line an ascent of 300 - 50 = 250 and a descent of 50.
    p.AppendObject(TestObject(200, 300, 50), {});
    p.AppendText(u"b", {});
    RichCaret at = ParaGetCaret(p, 1, kPage, {0, 0});
    EXPECT_EQ(at.left, 100);
    EXPECT_EQ(at.right, 300);
    EXPECT_EQ(at.object_height, 300);
    EXPECT_EQ(at.object_ydelta, 50);
    EXPECT_EQ(at.caret_ascent, 80); // the character before it
    RichCaret after = ParaGetCaret(p, 2, kPage, {0, 0});
    EXPECT_EQ(after.left, 300);
    // Just behind the object the caret takes the object's ascent and descent, not those of the "b"
    // that follows.
    EXPECT_EQ(after.caret_ascent, 250);
    EXPECT_EQ(after.caret_descent, 50);
    EXPECT_EQ(after.line_ascent, 250);
    EXPECT_EQ(after.object_height, 0);
}

TEST_F(PositionTest, CaretDescentIsLimitedToTheLine) {
    // At the end the caret takes the paragraph's own font (300 high: 240 + 60), but it never
    // reaches below its line (100 high: 80 + 20).
    RichParagraph p;
    p.format.run_format.font.height = 300;
    p.AppendText(u"ab", {});
    RichCaret c = ParaGetCaret(p, 2, kPage, {0, 0});
    EXPECT_EQ(c.caret_ascent, 240);
    EXPECT_EQ(c.caret_descent, 20);
    // The 300 high paragraph font does not make the line taller; its height comes from the text in
    // it.
    EXPECT_EQ(c.bottom - c.top, 100);
}

TEST_F(PositionTest, HitTests) {
    struct Case {
        const char* name;
        std::u16string text;
        int width, x, y;
        int position;
    };
    const Case cases[] = {
        {"left half of the second character", u"abcd", 1000, 120, 50, 1},
        {"right half of the second character: still before it", u"abcd", 1000, 199, 50, 1},
        {"the third character's left edge", u"abcd", 1000, 200, 50, 2},
        {"left of the line", u"abcd", 1000, -50, 50, 0},
        {"right of the last line: the end", u"abcd", 1000, 900, 50, 4},
        {"right of a wrapped line: before its break space", u"ab cd", 250, 240, 50, 2},
        {"over the break space", u"ab cd", 250, 210, 50, 2},
        {"a word broken inside: the next line's first position", u"abcdef", 250, 240, 50, 2},
        {"second line", u"ab cd", 250, 150, 150, 4},
        {"above the paragraph: the first line", u"ab cd", 250, 50, -500, 0},
        {"below the paragraph: the last line", u"ab cd", 250, 50, 5000, 3},
        {"an empty paragraph", u"", 1000, 500, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The x to hit is passed apart from the page position, which carries only page and y. The
        // result is the character whose cell holds x, with no rounding to the nearer edge: 199 is
        // still position 1.
        EXPECT_EQ(
            ParaGetPosition(TestPara(c.text), c.x, {0, c.y}, Rect{0, 0, c.width, 1000}, {0, 0}),
            c.position);
    }
}

TEST_F(PositionTest, QueriesFollowPageBreaks) {
    // Two lines at the foot of a page move together to the next page (no orphan line).
    RichParaFormat f;
    f.label = "here";
    f.space_before = 20;
    RichParagraph p = TestPara(u"ab cd", f);
    const Rect page{0, 0, 250, 1000};
    const PagePos at{0, 830};
    // The space before moves the first line to 850..950, so the second would end at 1050, past the
    // page. Both lines go to page 1 with tops 0 and 100, and position 4, the "d", is on the
    // second.
    RichCaret c = ParaGetCaret(p, 4, page, at);
    EXPECT_EQ(c.page, 1);
    EXPECT_EQ(c.top, 100);
    EXPECT_EQ(ParaGetPosition(p, 150, {1, 50}, page, at), 1);
    // The foot of page 0 lies above the moved paragraph, so the hit falls to its first line, where
    // x 150 is in "b".
    EXPECT_EQ(ParaGetPosition(p, 150, {0, 990}, page, at), 1);

    std::vector<RichValuePos> labels;
    // 77 is the paragraph's start position in the whole text; it is added to what is reported.
    ParaGatherLabels(p, page, at, 77, 0, 0, labels);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].page_pos, (PagePos{1, 0}));
    EXPECT_EQ(labels[0].pos, 77);
    EXPECT_EQ(labels[0].data, u"here");
    // Where it fits, the label is at the top of its first line, below the space before.
    labels.clear();
    ParaGatherLabels(p, page, {0, 100}, 0, 0, 0, labels);
    EXPECT_EQ(labels[0].page_pos, (PagePos{0, 120}));
    labels.clear();
    // A paragraph without a label adds nothing to the list.
    ParaGatherLabels(TestPara(u"ab"), page, {0, 100}, 0, 0, 0, labels);
    EXPECT_TRUE(labels.empty());
}

TEST_F(PositionTest, IndexEntries) {
    RichRunFormat x, y;
    x.index_entry = u"ex";
    y.index_entry = u"why";
    RichParagraph p;
    p.AppendText(u"ab ", x);
    // Same entry as the run before, so the two adjoining runs must yield one entry, at the start
    // of the first.
    p.AppendText(u"c", x);
    p.AppendText(u"d ", {});
    p.AppendText(u"ef", y);
    std::vector<RichValuePos> entries;
    ParaGatherIndexEntries(p, Rect{0, 0, 250, 1000}, {0, 0}, 10, 0, 0, entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].data, u"ex");
    EXPECT_EQ(entries[0].pos, 10);
    EXPECT_EQ(entries[0].page_pos, (PagePos{0, 0}));
    EXPECT_EQ(entries[1].data, u"why");
    // The start position 10 plus the 6 characters before "ef".
    EXPECT_EQ(entries[1].pos, 16);
    // At width 250 the words "ab", "cd" and "ef" take a line each, so "ef" is on the third, 200
    // down.
    EXPECT_EQ(entries[1].page_pos, (PagePos{0, 200}));
}

TEST_F(PositionTest, PositionInfo) {
    RichParagraph p;
    RichRunFormat link;
    link.link_target = "topic://a/b/c";
    // Differs from the default height of 100, so the check at the paragraph's end can tell that
    // the format there is the paragraph's own.
    p.format.run_format.font.height = 150;
    p.AppendText(u"ab", link);
    p.AppendObject(TestObject(10, 10, 0), {});
    RichPositionInfo info = ParaPositionInfo(p, 1);
    EXPECT_EQ(info.character, u'b');
    // The run format inside the returned paragraph format is that of the run at the position, not
    // the paragraph's.
    EXPECT_EQ(info.para_format.run_format.link_target, "topic://a/b/c");
    info = ParaPositionInfo(p, 2);
    // An object has no character of its own; -1 marks it, and the object itself is returned beside
    // it.
    EXPECT_EQ(info.character, -1);
    EXPECT_EQ(info.object.size, (Size{10, 10}));
    info = ParaPositionInfo(p, 3);
    // Position 3 is the end, after two letters and one object; it reports 10 as its character.
    EXPECT_EQ(info.character, 10);
    EXPECT_EQ(info.para_format.run_format.font.height, 150);
    // Positions outside the paragraph clamp: 1000 to the end, -5 to the first character.
    EXPECT_EQ(ParaPositionInfo(p, 1000).character, 10);
    EXPECT_EQ(ParaPositionInfo(p, -5).character, u'a');
}

} // namespace
