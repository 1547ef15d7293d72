// Table layout and painting: column geometry and grid shares, rows over pages (keep-together
// rows, vertical spans, repeated headers, space before), cell heights and alignment, unusable
// cells, zoomed lines, selections and deep nesting.
#include "richtext/layout/RichTableLayout.hh"
#include "richtext/qtf/Qtf.h"
#include "tests/SmallStack.h"
#include "tests/richtext/FlowTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>

namespace {

const Rect kPage{0, 0, 1000, 1000};
const Rect kEndless{0, 0, 1000, 30000};
const Color kGrid(255, 0, 0);
const Color kFrame(0, 0, 255);

// Takes the format by value and changes just the two colours, so other settings of the caller
// survive. Grid and frame differ in colour so that a test can count each kind of line separately
// among the painted rectangles.
RichTableFormat Colored(RichTableFormat f = {}) {
    f.grid_color = kGrid;
    f.frame_color = kFrame;
    return f;
}

// A one-column table of rows of the given line counts, cells without margins.
RichTable Rows(const std::vector<int>& lines, RichTableFormat f = Colored(),
               RichCellFormat cell = BareCell()) {
    // Each count becomes one row with a single cell, so {5, 5} gives two rows of 500 dots each,
    // with a grid line of 4 between them.
    std::vector<std::vector<RichTxt>> cells;
    for (int n : lines) cells.push_back({MakeTxt({LinesPara(n)})});
    return MakeTable(cells, f, cell);
}

RichRows Layout(const RichTable& t, const Rect& page, PagePos pos, const RichStyles& styles) {
    return rich_flow::RealizeLayout(t, {&styles, page, pos}).Main();
}

class FlowTableTest : public ::testing::Test {
protected:
    // A member, so the face is in place before the test body runs and stays until it ends; the
    // expected numbers hold only for its measures.
    ScopedTestFace face{LayoutTestFace()};
    RichStyles styles;
};

TEST_F(FlowTableTest, ColumnsAndGridShares) {
    RichTableFormat f;
    f.grid_width = 5;
    const RichTxt empty = MakeTxt({TestPara(u"")});
    RichTable t = MakeTable({{empty, empty, empty}}, f);
    t.format.column_widths = {2500, 5000, 2500};
    const Rect page{0, 0, 6000, 30000};
    const rich_flow::RichTableColumns columns(t, rich_flow::InnerPage(t, page));
    const std::vector<Rect>& l = columns.Columns();
    ASSERT_EQ(l.size(), 3u);
    // Inner width 5980 from x 10: boundaries at 10 + 1495 and 10 + 4485.
    EXPECT_EQ(l[0].left, 10);
    EXPECT_EQ(l[0].right, 1505);
    EXPECT_EQ(l[1].right, 4495);
    EXPECT_EQ(l[2].right, 5990);
    std::vector<rich_flow::RichCellLayout> cells;
    for (int j = 0; j < 3; ++j) cells.push_back(columns.Cell(t.GetCell(0, j), j));
    EXPECT_EQ(cells[0].rect.left, 10);
    EXPECT_EQ(cells[0].rect.right, 1505 - 3); // the cell left of a boundary gives up 3
    EXPECT_EQ(cells[1].rect.left, 1505 + 2);  // the cell right of it 2
    EXPECT_EQ(cells[1].rect.right, 4495 - 3);
    EXPECT_EQ(cells[2].rect.left, 4495 + 2);
    EXPECT_EQ(cells[2].rect.right, 5990);
    EXPECT_EQ(cells[1].outer_left, 1505);
}

TEST_F(FlowTableTest, KeepTogetherRowStartsTheNextPageWithoutAGridLine) {
    for (bool keep : {true, false}) {
        RichCellFormat kept = BareCell();
        kept.keep_together = keep;
        RichTable t = Rows({5, 5});
        t.SetCellFormat(1, 0, kept);
        t.Canonicalize();
        const RichRows l = Layout(t, kPage, {}, styles);
        if (keep) {
            EXPECT_EQ(l[1].cells_start, (PagePos{1, 10}));
            EXPECT_TRUE(l.FirstOnPage(1));
            EXPECT_EQ(l.Start(1), (PagePos{1, 10}));
            EXPECT_EQ(l.end, (PagePos{1, 510}));
        } else {
            EXPECT_EQ(l[1].cells_start, (PagePos{0, 514}));
            EXPECT_FALSE(l.FirstOnPage(1));
            EXPECT_EQ(l.Start(1), l[0].end);
            EXPECT_EQ(l.end.page, 1); // the text runs on onto the next page
        }
        RichText doc;
        doc.SetTable(0, std::move(t));
        PagesDraw pw;
        Paint(doc, pw, kPage, RichPaintContext());
        // One column: the only grid line is the horizontal one above the second row.
        EXPECT_EQ(pw.pages[0].Rects(kGrid).size(), keep ? 0u : 1u) << keep;
        EXPECT_EQ(pw.pages[1].Rects(kGrid).size(), 0u) << keep;
        EXPECT_EQ(pw.pages[0].Rects(kFrame).size(), 4u);
        EXPECT_EQ(pw.pages[1].Rects(kFrame).size(), 4u);
    }
}

TEST_F(FlowTableTest, RowUnderAVerticalSpanIsNeverMoved) {
    RichCellFormat kept = BareCell();
    kept.keep_together = true;
    RichTable t = MakeTable({{MakeTxt({LinesPara(2)}), MakeTxt({LinesPara(1)})},
                             {MakeTxt({}), MakeTxt({LinesPara(5)})}},
                            Colored(), BareCell());
    t.SetCellSpan(0, 0, 1, 0);
    t.SetCellFormat(1, 1, kept);
    t.Canonicalize();
    ASSERT_EQ(t.GetRowCount(), 2);
    // Columns about 990 wide: one word of six letters per line.
    const Rect page{0, 0, 2000, 1000};
    const RichRows l = Layout(t, page, {0, 600}, styles);
    EXPECT_EQ(l[0].end, (PagePos{0, 710}));
    EXPECT_EQ(l[1].cells_start, (PagePos{0, 714}));
    EXPECT_FALSE(l.FirstOnPage(1));
    // Row 1 lies under the spanning cell, whose block ends in it.
    EXPECT_FALSE(t.IsLive(1, 0));
    EXPECT_EQ(rich_flow::BlockEnd(l, t.GetCell(0, 0), 0), l[1].end);
    EXPECT_EQ(rich_flow::CellBlockContentEnd(t, {&styles, page, {0, 600}}, 0, 0),
              (PagePos{0, 810})); // the spanning cell's end
}

TEST_F(FlowTableTest, HeaderRepeatsOnEveryLaterPage) {
    std::vector<std::vector<RichTxt>> cells{{MakeTxt({TestPara(u"hdr")})}};
    for (int i = 0; i < 25; ++i) cells.push_back({MakeTxt({LinesPara(1)})});
    RichTableFormat f = Colored();
    f.header_rows = 1;
    RichText doc;
    doc.SetTable(0, MakeTable(cells, f, BareCell()));
    // Eight rows of 104 fit on every page above the bottom frame at 990, on the first below
    // the header at 110, on later ones below the repeated header at 124: 8 + 8 + 8 + 1 rows,
    // the last one ending at 224, then the frame.
    const PagePos end = GetHeight(doc, kPage);
    ASSERT_EQ(end, (PagePos{3, 234}));
    PagesDraw pw;
    Paint(doc, pw, kPage, RichPaintContext());
    for (int p = 0; p <= end.page; ++p) {
        std::vector<DrawCall> headers;
        for (const DrawCall& c : pw.pages[p].Of(DrawCall::TEXT))
            if (c.text == u"hdr") headers.push_back(c);
        ASSERT_EQ(headers.size(), 1u) << p;
        // Two frame widths below the page top, then the rows below the header's grid line.
        // The first page's header is the table's first row, one frame width down.
        EXPECT_EQ(headers[0].y, p == 0 ? 10 : 20) << p;
        if (p == 0) continue;
        bool line_under_header = false;
        for (const DrawCall& c : pw.pages[p].Rects(kGrid))
            line_under_header = line_under_header || (c.y == 120 && c.cy == 4 && c.cx == 980);
        EXPECT_TRUE(line_under_header) << p;
        std::vector<int> tops;
        for (const DrawCall& c : pw.pages[p].Of(DrawCall::TEXT))
            if (c.text != u"hdr") tops.push_back(c.y);
        ASSERT_FALSE(tops.empty());
        EXPECT_EQ(*std::min_element(tops.begin(), tops.end()), 124) << p;
    }
}

TEST_F(FlowTableTest, TableStartsOnTheNextPage) {
    struct Case {
        const char* name;
        RichTable table;
        int start_y;
        PagePos top;
    };
    RichTableFormat header = Colored();
    header.header_rows = 1;
    RichTableFormat before = Colored();
    before.space_before = 50;
    RichTableFormat keep = Colored();
    keep.keep_together = true;
    RichTableFormat two = Colored();
    two.header_rows = 2;
    RichCellFormat kept_cell = BareCell();
    kept_cell.keep_together = true;
    // Rows of 100 from y + 10 (the frame), 4 of grid between them, above the bottom frame at
    // 990: with two header rows the first body row's lines start at y + 218.
    Case cases[] = {
        {"a header alone at the foot moves with its table", Rows({1, 1}, header), 850, {1, 10}},
        {"a header with its first row stays", Rows({1, 1}, header), 700, {0, 700}},
        {"a header whose first row ends at the bottom stays", Rows({1, 1}, header), 776, {0, 776}},
        {"a header whose first row ends a dot below moves", Rows({1, 1}, header), 777, {1, 10}},
        {"two header rows: the body row ends at the bottom", Rows({1, 1, 1}, two), 672, {0, 672}},
        {"two header rows: the body row ends a dot below", Rows({1, 1, 1}, two), 673, {1, 10}},
        {"two header rows: the second one ends a dot below", Rows({1, 1, 1}, two), 777, {1, 10}},
        // The body row's first line may not stay alone: its first two lines decide.
        {"two header rows: the body row's first two lines fit",
         Rows({1, 1, 3}, two),
         572,
         {0, 572}},
        {"two header rows: the body row's second line does not",
         Rows({1, 1, 3}, two),
         573,
         {1, 10}},
        // A kept body row decides with its whole height.
        {"two header rows: a kept body row fits", Rows({1, 1, 3}, two, kept_cell), 472, {0, 472}},
        {"two header rows: a kept body row does not",
         Rows({1, 1, 3}, two, kept_cell),
         473,
         {1, 10}},
        {"two header rows: the second body row does not decide",
         Rows({1, 1, 1, 3}, two),
         672,
         {0, 672}},
        {"space before past the bottom", Rows({1}, before), 980, {1, 0}},
        {"space before that fits", Rows({1}, before), 500, {0, 550}},
        // On its new page the table starts at the continuation top, the inner page's top.
        {"keep together moves a table that would be split", Rows({3, 3}, keep), 500, {1, 10}},
        {"without keep together it is split", Rows({3, 3}), 500, {0, 500}},
    };
    for (Case& c : cases) {
        const RichPageContext ctx{&styles, kPage, {0, c.start_y}};
        EXPECT_EQ(GetTableTop(c.table, ctx), c.top) << c.name;
    }
}

// A table that starts a page later than asked shows its header once on every page it covers:
// on its first page as its own first row, on later ones repeated.
TEST_F(FlowTableTest, TableMovedToALaterPageShowsItsHeaderOncePerPage) {
    struct Case {
        const char* name;
        int start_y;
        int rows;
        bool keep_together;
        std::map<int, int> header_texts; // page -> header rows painted on it
    };
    // Rows of 104 dots below a header row of 110 (frame and line): eight body rows fit on a page
    // below the header.
    const Case cases[] = {
        {"the header alone at the foot moves with its table", 850, 10, false, {{1, 1}, {2, 1}}},
        {"a kept table that would be split moves", 500, 5, true, {{1, 1}}},
        {"a table that fits stays", 100, 5, false, {{0, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<RichTxt>> cells{{MakeTxt({TestPara(u"hdr")})}};
        for (int i = 0; i < c.rows; ++i) cells.push_back({MakeTxt({LinesPara(1)})});
        RichTableFormat f = Colored();
        f.header_rows = 1;
        f.keep_together = c.keep_together;
        RichText doc;
        doc.SetTable(0, MakeTable(cells, f, BareCell()));
        PagesDraw pw;
        Paint(static_cast<const RichTxt&>(doc), pw, {&styles, kPage, {0, c.start_y}},
              RichPaintContext());
        std::map<int, int> header_texts;
        for (auto& [p, w] : pw.pages)
            for (const DrawCall& t : w.Of(DrawCall::TEXT))
                if (t.text == u"hdr") header_texts[p] += 1;
        EXPECT_EQ(header_texts, c.header_texts) << c.name;
    }
}

TEST_F(FlowTableTest, MinimumHeightAndVerticalAlignment) {
    for (RichVAlign valign : {RichVAlign::Top, RichVAlign::Bottom, RichVAlign::Center}) {
        RichCellFormat f;
        f.min_height = 1000;
        f.valign = valign;
        RichText doc;
        doc.SetTable(0, MakeTable({{MakeTxt({TestPara(u"ab")})}}, {}, f));
        // 10 frame + 15 margin + 1000 + 15 margin, + 10 frame below.
        EXPECT_EQ(GetHeight(doc, kEndless), (PagePos{0, 1050}));
        const RichCaret caret = GetCaret(doc, 0, kEndless);
        // What the single 100-dot line leaves of the minimum height. The caret's top is thus 25 at
        // the top, 475 in the centre and 925 at the bottom.
        const int free = 1000 - 100;
        EXPECT_EQ(caret.top, 25 + (valign == RichVAlign::Center   ? free / 2
                                   : valign == RichVAlign::Bottom ? free
                                                                  : 0))
            << int(valign);
    }
}

TEST_F(FlowTableTest, CellWithoutRoomCountsEightyDotsAndPaintsNothing) {
    RichCellFormat f;
    // Side margins of 1200 exceed the 980 dots inside the frame, so no width is left for text.
    f.margin = {600, 15, 600, 15};
    f.background = Color(0, 255, 0);
    RichText doc;
    doc.SetTable(0, MakeTable({{MakeTxt({TestPara(u"ab")})}}, Colored(), f));
    EXPECT_EQ(GetHeight(doc, kEndless), (PagePos{0, 10 + 15 + 80 + 15 + 10}));
    PagesDraw pw;
    Paint(doc, pw, kEndless, RichPaintContext());
    EXPECT_TRUE(pw.pages[0].Of(DrawCall::TEXT).empty());
    EXPECT_TRUE(pw.pages[0].Rects(f.background).empty());
    EXPECT_EQ(pw.pages[0].Rects(kFrame).size(), 4u);
    // The cell's text has no place on the page, so a caret in it comes back with a zero bottom,
    // and a click inside the table falls back to position 0.
    EXPECT_EQ(GetCaret(doc, 1, kEndless).bottom, 0);
    EXPECT_EQ(GetPosition(doc, 500, {0, 50}, kEndless), 0);
}

TEST_F(FlowTableTest, LinesStayVisibleAtSmallZooms) {
    RichTableFormat f = Colored();
    RichText doc;
    doc.SetTable(0, MakeTable({{MakeTxt({TestPara(u"a")}), MakeTxt({TestPara(u"b")})},
                               {MakeTxt({TestPara(u"c")}), MakeTxt({TestPara(u"d")})}},
                              f));
    RichPaintContext pc;
    pc.zoom_m = 1;
    pc.zoom_d = 100;
    PagesDraw pw;
    Paint(doc, pw, kEndless, pc);
    const std::vector<DrawCall> frame = pw.pages[0].Rects(kFrame);
    ASSERT_EQ(frame.size(), 4u);
    for (const DrawCall& c : frame) EXPECT_TRUE(c.cx == 1 || c.cy == 1);
    // A vertical line in each row, a horizontal one above each cell of the second row.
    const std::vector<DrawCall> grid = pw.pages[0].Rects(kGrid);
    ASSERT_EQ(grid.size(), 4u);
    for (const DrawCall& c : grid) EXPECT_TRUE(c.cx == 1 || c.cy == 1);

    // Zero widths stay invisible unless a code colour shows them.
    RichText bare;
    RichTableFormat none = Colored();
    none.frame_width = 0;
    none.grid_width = 0;
    bare.SetTable(0, MakeTable({{MakeTxt({TestPara(u"a")}), MakeTxt({TestPara(u"b")})}}, none));
    PagesDraw plain, coded;
    Paint(bare, plain, kEndless, pc);
    EXPECT_TRUE(plain.pages[0].Rects(kFrame).empty());
    EXPECT_TRUE(plain.pages[0].Rects(kGrid).empty());
    pc.code_color = Color(1, 2, 3);
    Paint(bare, coded, kEndless, pc);
    EXPECT_EQ(coded.pages[0].Rects(pc.code_color).size(), 4u + 1u); // frame and one grid line
}

TEST_F(FlowTableTest, WholeTableAndCellSelections) {
    RichText doc;
    doc.SetPara(0, TestPara(u"x"));
    doc.SetTable(1, MakeTable({{MakeTxt({TestPara(u"a")}), MakeTxt({TestPara(u"b")})}}));
    RichPaintContext pc;
    pc.selection_start = 0; // from the paragraph into the table: the table inverts whole
    // The paragraph's letter and its end take positions 0 and 1, so 3 lies just behind the "a" in
    // the first cell. Even a selection that reaches only that far inverts the table as a whole.
    pc.selection_end = 3;
    PagesDraw whole;
    Paint(doc, whole, kEndless, pc);
    // The paragraph above takes one line, so the table is placed from 100. The match is on the top
    // and the full page width, because the selected paragraph may add inverted rectangles of its
    // own.
    const PagePos top = GetTableTop(doc.GetTable(1), {&doc.styles, kEndless, {0, 100}});
    bool framed = false;
    for (const DrawCall& c : whole.pages[0].Rects(Color::Invert()))
        framed = framed || (c.y == top.y && c.cx == 1000);
    EXPECT_TRUE(framed);

    RichPaintContext cells;
    cells.table_selection = 1;
    // Columns and rows are both inclusive, so equal ends select a single cell.
    cells.selected_cells = {1, 0, 1, 0}; // column 1 of row 0
    PagesDraw one;
    Paint(doc, one, kEndless, cells);
    const std::vector<DrawCall> inv = one.pages[0].Rects(Color::Invert());
    ASSERT_EQ(inv.size(), 1u);
    // The boundary is at 10 + 490 = 500. The grid line of 4 starts 2 before it, and the inverted
    // cell begins where the line ends, at 502.
    EXPECT_EQ(inv[0].x, 500 - 2 + 4);
    EXPECT_EQ(inv[0].Right(), 990);
}

TEST_F(FlowTableTest, DegenerateTablesAndPagesStillFlow) {
    // A table without rows takes only its frame.
    RichText empty;
    empty.SetTable(0, RichTable());
    empty.SetPara(1, TestPara(u"a"));
    EXPECT_EQ(GetHeight(empty, kEndless), (PagePos{0, 10 + 10 + 100}));
    EXPECT_EQ(GetPosition(empty, 0, {0, 5}, kEndless), 0);
    EXPECT_EQ(GetCaret(empty, 0, kEndless).bottom, 0);
    PagesDraw pw;
    Paint(empty, pw, kEndless, RichPaintContext());
    EXPECT_EQ(pw.pages[0].AllText(), u"a");

    // Pages too narrow or too low for anything: every row and line still gets a place, and
    // each page is visited a bounded number of times.
    RichText doc;
    doc.SetTable(0, Rows({3, 2, 4}));
    doc.SetPara(1, LinesPara(3));
    // The first page is narrower than the two frame lines together (20), the second lower than one
    // line of text (100), and the third has no size at all.
    for (const Rect& page : {Rect{0, 0, 15, 1000}, Rect{0, 0, 1000, 50}, Rect{0, 0, 0, 0}}) {
        const PagePos end = GetHeight(doc, page);
        EXPECT_GE(end.page, 0);
        EXPECT_LT(end.page, 1000);
        PagesDraw paged;
        Paint(doc, paged, page, RichPaintContext());
        // A point on a page after the last one gives the end of the document.
        EXPECT_EQ(GetPosition(doc, 0, {end.page + 1, 0}, page), doc.GetLength());
    }
}

// A table nested `depth` deep, each cell holding the next table and a line of text.
RichText Nested(int depth, bool headers) {
    // Built from the inside out: each pass puts the text so far into the first row of a new table,
    // then makes that table and a closing "z" the next content. The depth must be at least 1, or
    // part 0 would be a paragraph when the table is taken at the end.
    RichTxt inner = MakeTxt({TestPara(u"z")});
    RichTableFormat f;
    f.header_rows = headers ? 1 : 0;
    // With headers on, the row holding the nested table is itself a header and each table is kept
    // together, so those paths are nested to the full depth as well.
    f.keep_together = headers;
    for (int i = 0; i < depth; ++i) {
        RichTable t = MakeTable({{std::move(inner)}, {MakeTxt({TestPara(u"y")})}}, f);
        inner = RichTxt();
        inner.SetTable(0, std::move(t));
        inner.SetPara(1, TestPara(u"z"), RichStyles());
    }
    RichText doc;
    // Only the table is taken, so the outermost closing "z" is left behind; that is why 100 levels
    // give 99 of them.
    doc.SetTable(0, RichTable(inner.GetTable(0)));
    return doc;
}

TEST_F(FlowTableTest, DeepestNestingLaysOutAndPaintsOnASmallStack) {
    for (bool headers : {false, true}) {
        const RichText doc = Nested(100, headers);
        ASSERT_EQ(doc.GetTableCount(), 100);
        struct {
            PagePos end;
            size_t texts = 0;
        } run;
        OnSmallStack([&] {
            run.end = GetHeight(doc, Rect{0, 0, 30000, 30000});
            PagesDraw pw;
            Paint(doc, pw, Rect{0, 0, 30000, 30000}, RichPaintContext());
            run.texts = pw.pages[0].Of(DrawCall::TEXT).size();
        });
        // Each table adds its frames (10 + 10), its first cell's margins (15 + 15) around the
        // table inside and its "z" (100), the grid (4) and the "y" row (15 + 100 + 15): 284.
        EXPECT_EQ(run.end, (PagePos{0, 100 * 284})) << headers;
        // The innermost "z", a "y" row in every table and a "z" after every nested one.
        EXPECT_EQ(run.texts, 1u + 100u + 99u) << headers;
    }
}

TEST_F(FlowTableTest, ZoomScalesLinesAndCells) {
    RichCellFormat f;
    f.border = {8, 8, 8, 8};
    RichTableFormat tf;
    tf.space_before = 40;
    RichText doc;
    doc.SetTable(0, MakeTable({{MakeTxt({TestPara(u"a")})}}, tf, f));
    // Scaled sizes are cut down to whole dots: 10 / 4 gives 2 and a margin of 15 gives 3. The
    // space before the table is not scaled and stays 40, while the font inside the cell goes from
    // 100 to 25.
    doc.ApplyZoom(1, 4);
    const RichTable& t = doc.GetTable(0);
    EXPECT_EQ(t.format.frame_width, 2);
    EXPECT_EQ(t.format.grid_width, 1);
    EXPECT_EQ(t.format.space_before, 40);
    EXPECT_EQ(t.GetCellFormat(0, 0).border, (Rect{2, 2, 2, 2}));
    EXPECT_EQ(t.GetCellFormat(0, 0).margin, (Rect{6, 3, 6, 3}));
    EXPECT_EQ(t.GetCell(0, 0).text.GetPara(0, doc.styles).format.run_format.font.height, 25);
}

// The four frame bands on a page, if they close around one rectangle: the top band, the left
// band, the right band and the bottom band, each `thickness` wide, in that order.
::testing::AssertionResult ClosedFrame(const std::vector<DrawCall>& bands, int thickness) {
    if (bands.size() != 4) return ::testing::AssertionFailure() << bands.size() << " bands";
    const DrawCall& top = bands[0];
    const Rect box{top.x, top.y, top.Right(), bands[1].Bottom()};
    const std::vector<Rect> expected{
        Rect::FromSize(box.left, box.top, box.Width(), thickness),
        Rect::FromSize(box.left, box.top, thickness, box.Height()),
        Rect::FromSize(box.right - thickness, box.top, thickness, box.Height()),
        Rect::FromSize(box.left, box.bottom - thickness, box.Width(), thickness)};
    for (size_t k = 0; k < 4; ++k) {
        const DrawCall& b = bands[k];
        if (Rect::FromSize(b.x, b.y, b.cx, b.cy) != expected[k])
            return ::testing::AssertionFailure() << "band " << k << " at " << b.x << "," << b.y
                                                 << " size " << b.cx << "x" << b.cy;
    }
    return ::testing::AssertionSuccess();
}

// A repeated header is painted on every page the rows reached after the first, and the frame of
// each such page is closed around it and the rows below; painting visits each page once. The
// second table's frame is wider than a third of its page, so its header, laid out on its own
// from the top of page 0, does not fit there and lands on page 1: repeating it once walked on
// to a new page for every page it was painted on.
TEST_F(FlowTableTest, RepeatedHeaderPaintsOneClosedFramePerPage) {
    struct Case {
        const char* name;
        Rect page;
        int frame_width;
        int header_lines;
        int rows;
        std::map<int, int> header_texts; // page -> lines of the header painted on it
        bool text_inside;                // within the bands; else within the frame's box
    };
    const Case cases[] = {
        // Rows of 104 dots (a grid line and a line of text): eight fit below the header on
        // every page, so 25 rows take four pages.
        {"header on page 0", kPage, 10, 1, 25, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, true},
        // The header stands at 0 .. 400 of its own page, so rows moved to a new page start at
        // 404 there. The table then starts on page 1, its header row moves to page 2 below the
        // repeat, with one row after it; five rows fit on page 3, the last goes to page 4. The
        // frame leaves no inner page, so the cells' text is laid out across the whole page.
        {"header pushed to page 1",
         Rect{0, 0, 2000, 1000},
         700,
         4,
         7,
         {{2, 8}, {3, 4}, {4, 4}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RichParagraph> header;
        for (int i = 0; i < c.header_lines; ++i) header.push_back(TestPara(u"hdr"));
        std::vector<std::vector<RichTxt>> cells{{MakeTxt(header)}};
        for (int i = 0; i < c.rows; ++i) cells.push_back({MakeTxt({TestPara(u"row")})});
        RichTableFormat f = Colored();
        f.header_rows = 1;
        f.frame_width = c.frame_width;
        RichText doc;
        doc.SetTable(0, MakeTable(cells, f, BareCell()));
        PagesDraw pw;
        Paint(doc, pw, c.page, RichPaintContext());

        std::map<int, int> header_texts;
        int rows = 0;
        for (auto& [p, w] : pw.pages) {
            SCOPED_TRACE(p);
            const std::vector<DrawCall> frame = w.Rects(kFrame);
            ASSERT_TRUE(ClosedFrame(frame, c.frame_width));
            const Rect inside =
                c.text_inside ? Rect{frame[1].Right(), frame[0].Bottom(), frame[2].x, frame[3].y}
                              : Rect{frame[0].x, frame[0].y, frame[0].Right(), frame[1].Bottom()};
            for (const DrawCall& t : w.Of(DrawCall::TEXT)) {
                (t.text == u"hdr" ? header_texts[p] : rows) += 1;
                EXPECT_TRUE(inside.Contains({t.x, t.y}) && t.Right() <= inside.right &&
                            t.Bottom() <= inside.bottom)
                    << "text at " << t.x << "," << t.y;
            }
        }
        EXPECT_EQ(header_texts, c.header_texts);
        EXPECT_EQ(rows, c.rows);
    }
}

// A table painted at print size: 1:1 on the paper page of 3968 x 6074 dots, in the view at
// 160/1000 on a page 800 pixels wide, and at 1:1 on a page as wide as an int. Widths up to the
// largest int are worked out without overflow, and what reaches the surface is sane: every filled
// rectangle has a size and edges a surface can add to without overflow, text stays on the page, and
// a frame wider than the page covers it from the table's own left edge (the page's, plus the left
// margin). Pages that, like a printer's page or a window, paint only within their own area.
class ClippedPagesDraw : public PagesDraw {
public:
    explicit ClippedPagesDraw(const Rect& area) : area_(area) {}
    Draw& Page(int n) override {
        RecordingDraw& w = pages[n];
        w.painting = [a = area_](int x, int y, int cx, int cy) {
            return int64_t(x) + cx > a.left && int64_t(y) + cy > a.top && x < a.right &&
                   y < a.bottom;
        };
        return w;
    }

private:
    Rect area_;
};

TEST_F(FlowTableTest, HugeWidthsPaintSanelyAtPrintAndScreenSize) {
    struct Case {
        const char* qtf;
        int covered_from; // the frame covers the page from this x at 1:1; -1: no such frame
    };
    const Case cases[] = {
        {"{{1f2147483647 x}}", 0},
        {"{{1<1f2147483647 x}}", 1},
        {"{{1h1f2147483647 x:: y}}", 0},
        {"{{1:1f2147483647g2147483647a2147483647/2147483647 x:: y:: z}}", -1},
        {"{{1<2147483647>2147483647 x}}", -1},
        {"{{1:1g2147483647 x:: y:: z:: w}}", -1},
        {"{{1:1:1g2147483647 x:: y:: z}}", -1},
        {"{{1:1a2147483647/2147483647 x:: y}}", -1},
        {"{{1H2147483647B2147483647A2147483647 x}}", -1},
    };
    struct Size {
        const char* name;
        int zoom_m, zoom_d;
        Rect page;   // in dots
        Rect device; // the surface: the paper page, or a window; text must stay on it
        // What a frame wider than the page covers, in device units; in the view a table may
        // stand at the largest y, which zooms to a little below the top.
        Rect cover;
    };
    const Size sizes[] = {
        {"print", 1, 1, Rect{0, 0, 3968, 6074}, Rect{0, 0, 3968, 6074}, Rect{0, 0, 3968, 6074}},
        {"view", 160, 1000, Rect{0, 0, 5000, INT_MAX}, Rect{0, 0, 800, 6000},
         Rect{0, 100, 800, 6000}},
        // Pages as wide as an int, as a view of a huge width at a tiny zoom lays out.
        {"widest page", 1, 1, Rect{0, 0, INT_MAX, 6074}, Rect{0, 0, 3968, 6074},
         Rect{0, 0, 3968, 6074}},
    };
    for (const Size& size : sizes)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(size.name) + " " + c.qtf);
            const RichText doc = ReadQtfDocument(std::string_view(c.qtf));
            ASSERT_EQ(doc.GetTableCount(), 1);
            RichPaintContext pc;
            pc.zoom_m = size.zoom_m;
            pc.zoom_d = size.zoom_d;
            ClippedPagesDraw pw(size.device);
            Paint(doc, pw, size.page, pc);
            bool covered = false;
            for (auto& [p, w] : pw.pages)
                for (const DrawCall& d : w.calls) {
                    if (d.kind == DrawCall::TEXT) {
                        const Rect& r = size.device;
                        EXPECT_TRUE(d.x >= r.left && d.y >= r.top &&
                                    int64_t(d.x) + d.cx <= r.right &&
                                    int64_t(d.y) + d.cy <= r.bottom)
                            << "text at " << d.x << "," << d.y;
                    }
                    if (d.kind != DrawCall::RECT) continue;
                    EXPECT_GT(d.cx, 0);
                    EXPECT_GT(d.cy, 0);
                    for (const int64_t edge :
                         {int64_t(d.x), int64_t(d.y), int64_t(d.x) + d.cx, int64_t(d.y) + d.cy})
                        EXPECT_LE(edge < 0 ? -edge : edge, INT_MAX / 2) << d.x << "," << d.y;
                    const Rect& r = size.cover;
                    const int from = c.covered_from * size.zoom_m / size.zoom_d;
                    if (d.color == Color(0, 0, 0) && d.x == from && d.y <= r.top &&
                        int64_t(d.x) + d.cx >= r.right && int64_t(d.y) + d.cy >= r.bottom)
                        covered = true;
                }
            if (c.covered_from >= 0) {
                EXPECT_TRUE(covered);
            }
        }
}

// Blocks may overlap: the second row's cell spans both columns, over the column that the first
// row's cell covers down to the second row. That cell's 20 lines still end the second row, so the
// table (and the flow) reaches the page they end on. The second row's end was once taken from
// its own cell alone, and the spanning cell's text and frame went to pages past the flow's last
// one, which printing never prints. Columns of 978 and 998 dots, one word a line: nine lines of
// 100 dots fit a page from y 10 to 990, so the 20 lines take pages 0, 1 and 2 (two lines, to
// 210), and the frame ends 10 below. The second row lies under that block, so it is never moved
// to the next page, not even when its own cell (1980 dots wide, three words a line; nine lines
// from y 114, kept together) does not fit: seven of its lines stay on page 0 and the last two go
// to page 1.
TEST_F(FlowTableTest, OverlappingBlocksEndTheRowTheyEndIn) {
    struct Case {
        int words;                // of the second row's cell, three a line
        std::map<int, int> texts; // page -> lines painted on it
    };
    const Case cases[] = {
        // Page 0: the first row's cell, nine of the 20 lines and the second row's cell.
        {1, {{0, 11}, {1, 9}, {2, 2}}},
        {27, {{0, 17}, {1, 11}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        RichCellFormat kept = BareCell();
        kept.keep_together = true;
        RichTable t = MakeTable({{MakeTxt({LinesPara(1)}), MakeTxt({LinesPara(20)})},
                                 {MakeTxt({LinesPara(c.words)}), MakeTxt({})}},
                                Colored(), BareCell());
        t.SetCellSpan(0, 1, 1, 0);
        t.SetCellSpan(1, 0, 0, 1);
        t.SetCellFormat(1, 0, kept);
        t.Canonicalize();
        ASSERT_EQ(t.GetRowCount(), 2);
        ASSERT_EQ(t.GetCell(1, 0).extra_columns, 1);
        RichText doc;
        doc.SetTable(0, std::move(t));
        const Rect page{0, 0, 2000, 1000};
        EXPECT_EQ(GetHeight(doc, page), (PagePos{2, 220}));

        PagesDraw pw;
        Paint(doc, pw, page, RichPaintContext());
        std::map<int, int> texts;
        for (auto& [p, w] : pw.pages) {
            SCOPED_TRACE(p);
            if (w.calls.empty()) continue;
            texts[p] = int(w.Of(DrawCall::TEXT).size());
            const std::vector<DrawCall> frame = w.Rects(kFrame);
            ASSERT_TRUE(ClosedFrame(frame, 10));
            EXPECT_EQ(frame[3].Bottom(), p == 2 ? 220 : 1000);
        }
        EXPECT_EQ(texts, c.texts);
    }
}

// A frame as wide as an int puts the cell's text at the largest y of the view's endless page,
// where the lines of a paragraph once ended past the int range. On a surface that paints
// everywhere every line is walked and painted, at the foot of the range, at 1:1 and zoomed.
TEST_F(FlowTableTest, TextAtTheLowestYOfAnEndlessPagePaints) {
    struct Case {
        const char* qtf;
        int lines;
    };
    for (const Case& c :
         {Case{"{{1f2147483647 x}}", 1}, Case{"{{1f2147483647 x&y&z}}", 3},
          Case{"{{1f2147483647 [b2147483647 x]}}", 1}, Case{"{{1f2147483647 [_^a^ x]}}", 1}}) {
        for (const int zoom_d : {1, 3}) {
            SCOPED_TRACE(std::string(c.qtf) + " zoom 1/" + std::to_string(zoom_d));
            const RichText doc = ReadQtfDocument(std::string_view(c.qtf));
            RichPaintContext pc;
            pc.zoom_d = zoom_d;
            PagesDraw pw;
            Paint(doc, pw, {0, 0, 5000, INT_MAX}, pc);
            int lines = 0;
            for (auto& [p, w] : pw.pages)
                for (const DrawCall& t : w.Of(DrawCall::TEXT)) {
                    ++lines;
                    EXPECT_EQ(p, 0);
                    EXPECT_GE(t.y, INT_MAX / zoom_d - 200);
                }
            EXPECT_EQ(lines, c.lines);
        }
    }
}

} // namespace
