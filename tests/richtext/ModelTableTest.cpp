// Tables: building, the canonical form, and the position arithmetic of cells.
#include "richtext/model/RichText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A part list of one paragraph of n letters.
RichTxt TextOf(int n, char16_t letter = u'x') {
    RichTxt txt;
    RichParagraph p;
    // Zero letters still leave a text of one paragraph, only an empty one, because SetPara runs
    // either way.
    if (n) p.AppendText(std::u16string(size_t(n), letter), {});
    txt.SetPara(0, p, RichStyles());
    return txt;
}

// The extras count rows and columns beyond the cell's own, so {0, 0, 1, 1} asks for a block of two
// by two, while {0, 2} is a plain cell holding one letter.
struct CellSpec {
    int row, column, extra_rows = 0, extra_columns = 0, length = 1;
};

// Applies the cells in list order, with spans exactly as asked even when they overlap or run past
// the edge; Canonicalize sorts that out at the end. Each cell's letter follows from its position,
// 'a' + row * 8 + column, so (0, 2) is c, (1, 0) is i and (2, 0) is q. A shape string thereby
// shows where a cell ended up after merging.
RichTable Build(std::vector<int> widths, int header_rows, std::vector<CellSpec> cells) {
    RichTable t;
    RichTableFormat f;
    f.header_rows = header_rows;
    t.SetFormat(f);
    for (int w : widths) t.AppendColumn(w);
    for (const CellSpec& c : cells) {
        t.SetCellText(c.row, c.column, TextOf(c.length, char16_t(u'a' + c.row * 8 + c.column)));
        t.SetCellSpan(c.row, c.column, c.extra_rows, c.extra_columns);
    }
    t.Canonicalize();
    return t;
}

// One row per table row: a live cell as its first letter and spans ("a" or "a+1r2c"), a covered
// position as "." followed by its extra_columns.
std::string Shape(const RichTable& t) {
    std::string out;
    for (int r = 0; r < t.GetRowCount(); r++) {
        if (r) out += " | ";
        for (int c = 0; c < t.GetColumnCount(); c++) {
            if (c) out += ' ';
            const RichCell& cell = t.GetCell(r, c);
            if (!t.IsLive(r, c)) {
                // For a covered position extra_columns is the distance to the last column of its
                // block: a cell spanning three columns is followed by .1 and then .0.
                out += "." + std::to_string(cell.extra_columns);
                continue;
            }
            std::u16string text = cell.text.GetPlainText();
            // An underscore stands for a live cell without text, which is how a position filled in
            // by Canonicalize shows up.
            out += text.empty() ? '_' : char(text[0]);
            if (cell.extra_rows || cell.extra_columns)
                out += "+" + std::to_string(cell.extra_rows) + "r" +
                       std::to_string(cell.extra_columns) + "c";
        }
    }
    return out;
}

std::vector<int> Widths(const RichTable& t) {
    // Copied into a vector so that the widths can be compared directly with an expected list.
    return {t.format.column_widths.begin(), t.format.column_widths.end()};
}

} // namespace

TEST(RichTable, CanonicalForm) {
    struct Case {
        const char* name;
        // Raw widths act as proportions: 1, 2, 1 sum to 4 and become 2500, 5000, 2500. Rounding is
        // down and the last column takes what is left, hence 3333, 3333, 3334. A sum of zero or
        // less, as with -5, 2, 1, gives equal shares.
        std::vector<int> widths;
        int header_rows;
        std::vector<CellSpec> cells;
        std::string shape;
        std::vector<int> widths_after;
        // Differs from header_rows when a header row is merged away: with two header rows and a
        // cell spanning both, one row remains and the count drops to 1.
        int header_after;
    } cases[] = {
        {"widths 1 2 1", {1, 2, 1}, 0, {{0, 2}}, "_ _ c", {2500, 5000, 2500}, 0},
        // Rows grown out of order: cells go in among those already there.
        {"cells set in any order",
         {1, 1, 1},
         0,
         {{2, 0}, {0, 1}, {1, 2}, {0, 0}, {0, 2}},
         "a b c | _ _ k | q _ _",
         {3333, 3333, 3334},
         0},
        {"widths 1 1 1", {1, 1, 1}, 0, {{0, 2}}, "_ _ c", {3333, 3333, 3334}, 0},
        {"widths 0 0 0", {0, 0, 0}, 0, {{0, 2}}, "_ _ c", {3333, 3333, 3334}, 0},
        {"negative widths", {-5, 2, 1}, 0, {{0, 2}}, "_ _ c", {3333, 3333, 3334}, 0},
        {"one column", {77}, 0, {{0, 0}}, "a", {10000}, 0},
        {"summing to 10000", {5000, 3000, 2000}, 0, {{0, 2}}, "_ _ c", {5000, 3000, 2000}, 0},
        {"short rows are filled", {1, 1}, 0, {{0, 0}, {1, 1}}, "a _ | _ j", {5000, 5000}, 0},
        {"row without an ending cell merges",
         {1},
         0,
         {{0, 0, 1, 0}, {1, 0, 0, 0, 4}},
         "a",
         {10000},
         0},
        {"header cell stays in the header",
         {1},
         1,
         {{0, 0, 2, 0}, {1, 0}, {2, 0}},
         "a | i | q",
         {10000},
         1},
        {"span clamped to the last column, covered text dropped",
         {1, 1, 1},
         0,
         {{0, 0, 0, 5}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}},
         "a+0r2c .1 .0 | i j k",
         {3333, 3333, 3334},
         0},
        {"span clamped to the last row",
         {1, 1},
         0,
         {{0, 0, 9, 0}, {0, 1}, {1, 1}},
         "a+1r0c b | .0 j",
         {5000, 5000},
         0},
        {"one row spanning everything keeps one column",
         {1, 1},
         0,
         {{0, 0, 0, 1}},
         "a",
         {10000},
         0},
        {"column covered in every row merges",
         {1, 1},
         0,
         {{0, 0, 0, 1}, {1, 0, 0, 1}},
         "a | i",
         {10000},
         0},
        {"merged column's width goes to the column moving in",
         {2000, 3000, 5000},
         0,
         {{0, 0, 0, 1}, {0, 2}, {1, 0, 0, 1}, {1, 2}},
         "a c | i k",
         {2000, 8000},
         0},
        {"rows of two spanning cells merge",
         {1, 1},
         0,
         {{0, 0, 1, 0}, {0, 1, 1, 0}, {2, 0}, {2, 1}},
         "a b | q r",
         {5000, 5000},
         0},
        {"merged header row lowers the header count",
         {1},
         2,
         {{0, 0, 1, 0}, {1, 0}, {2, 0}},
         "a | q",
         {10000},
         1},
        {"block of two rows and columns",
         {1, 1, 1},
         0,
         {{0, 0, 1, 1}, {0, 2}, {1, 2}, {2, 0}},
         "a+1r1c .0 c | .1 .0 k | q _ _",
         {3333, 3333, 3334},
         0},
    };
    for (const Case& c : cases) {
        RichTable t = Build(c.widths, c.header_rows, c.cells);
        EXPECT_EQ(Shape(t), c.shape) << c.name;
        EXPECT_EQ(Widths(t), c.widths_after) << c.name;
        EXPECT_EQ(t.format.header_rows, c.header_after) << c.name;
        // A walk stepping by extra_columns + 1 never stops inside a block.
        for (int r = 0; r < t.GetRowCount(); r++)
            for (int col = 0; col < t.GetColumnCount();
                 col += t.GetCell(r, col).extra_columns + 1) {
                // The walk may stop on a covered position, but only in the first column of its
                // block. In the second row of ".1 .0 k" it stops at column 0, whose origin column
                // is 0, then steps by 2 straight to k.
                const CellSpanInfo& s = t.GetSpan(r, col);
                EXPECT_TRUE(s.valid || s.origin_column == col) << c.name;
            }
    }
}

namespace {

// The canonical form worked out the plain way, one merge at a time, each followed by a full
// rebuild of the spans: the reference for the table's own single-pass merging.
struct RefCell {
    // The field order matters: cells are assigned below from plain brace lists in this order. The
    // origin is written only when a cell becomes covered, so it has meaning only while live is
    // false.
    bool live = true;
    int origin_row = 0, origin_column = 0;
    char letter = '_';
    int extra_rows = 0, extra_columns = 0;
};
struct RefTable {
    std::vector<std::vector<RefCell>> rows;
    // The number of widths defines the number of columns. Rows may be shorter than that until
    // Rebuild has run, so At must not be used on them before.
    std::vector<int> widths;
    int header = 0;

    int Rows() const { return int(rows.size()); }
    int Columns() const { return int(widths.size()); }
    RefCell& At(int r, int c) { return rows[size_t(r)][size_t(c)]; }

    // Recomputes which cells are covered, from the spans alone. Short rows are filled with empty
    // live cells, then the scan goes row by row from the left, so the earliest cell claims its
    // block first and the cells under it lose their letter and their own span.
    void Rebuild() {
        for (auto& row : rows) {
            row.resize(widths.size());
            for (RefCell& cell : row) cell.live = true;
        }
        // Only the limit is clamped to the rows present; the header count itself stays as given.
        const int limit_header = std::clamp(header, 0, Rows());
        for (int r = 0; r < Rows(); r++)
            for (int c = 0; c < Columns(); c++) {
                RefCell& cell = At(r, c);
                if (!cell.live) continue;
                // A block starting in the header may not reach into the body. With one header row,
                // a cell at row 0 asking for two extra rows gets limit 1, so last_row is 0 and no
                // extra row is left.
                const int limit = r < limit_header ? limit_header : Rows();
                const int last_row = std::clamp(r + cell.extra_rows, r, limit - 1);
                const int last_column = std::clamp(c + cell.extra_columns, c, Columns() - 1);
                cell.extra_rows = last_row - r;
                cell.extra_columns = last_column - c;
                // Covered cells get no extra rows, only the distance to the block's right edge,
                // the same value that Shape prints for the real table.
                for (int l = r; l <= last_row; l++)
                    for (int m = c; m <= last_column; m++)
                        if (l != r || m != c) At(l, m) = {false, r, c, '_', 0, last_column - m};
            }
    }

    // Rows are merged first, then columns. After each merge the index stays put, because another
    // row or column has moved into that place and has to be examined too.
    void Canonicalize() {
        Rebuild();
        for (int i = 0; i < Rows();) {
            bool ends = false;
            // A row is kept only if some live cell ends in it. If each live cell continues below,
            // or the whole row is covered, the row has no height of its own and is merged.
            for (int c = 0; c < Columns(); c++) ends |= At(i, c).live && At(i, c).extra_rows == 0;
            if (ends) {
                i++;
                continue;
            }
            // Copied because the row is erased before its cells are moved on.
            const std::vector<RefCell> merged = rows[size_t(i)];
            if (i < header) header--;
            // Blocks that began above lose one row. Testing for the origin column finds each such
            // block once, however many columns it covers.
            for (int m = 0; m < Columns(); m++)
                if (!merged[size_t(m)].live && merged[size_t(m)].origin_column == m)
                    At(merged[size_t(m)].origin_row, m).extra_rows--;
            rows.erase(rows.begin() + i);
            if (i < Rows())
                for (int j = 0; j < Columns(); j++)
                    if (merged[size_t(j)].live) {
                        // A live cell of a merged row spans at least one more row, so its origin
                        // moves down onto a position it already covered and its span shrinks by
                        // one. A cell "a" with one extra row thus ends as a plain "a" in the next
                        // row.
                        At(i, j) = merged[size_t(j)];
                        At(i, j).extra_rows--;
                    }
            // Erasing a row shifts the origin rows stored below it, so the coverage must be worked
            // out afresh before the next row is judged.
            Rebuild();
        }
        // A column goes when no row has a live cell in it. Column 0 is never affected, since the
        // first cell of the first row cannot be covered.
        for (int j = 0; Rows() > 0 && j < Columns();) {
            bool live = false;
            for (int i = 0; i < Rows(); i++) live |= At(i, j).live;
            if (live) {
                j++;
                continue;
            }
            const int w = widths[size_t(j)];
            // Only blocks whose top row is i are shortened here, so a block several rows high
            // loses its column once and not once per row.
            for (int i = 0; i < Rows(); i++)
                if (!At(i, j).live && At(i, j).origin_row == i)
                    At(i, At(i, j).origin_column).extra_columns--;
            for (auto& row : rows) row.erase(row.begin() + j);
            widths.erase(widths.begin() + j);
            // The width passes to the column that moves into the gap, or to the new last column if
            // the erased one was last. Widths 2000, 3000, 5000 without the middle column become
            // 2000, 8000.
            if (Columns() > 0) widths[size_t(std::min(Columns() - 1, j))] += w;
            Rebuild();
        }
    }

    // Widths summing to 10000, in proportion (equal when they sum to nothing).
    std::vector<int> NormalWidths() const {
        int64_t sum = 0;
        for (int w : widths) sum += w;
        // Widths that already sum to 10000 are returned untouched, which spares them any rounding.
        if (sum == 10000 || widths.empty()) return widths;
        std::vector<int> out;
        int64_t rest = 10000;
        for (size_t j = 0; j + 1 < widths.size(); j++) {
            out.push_back(sum > 0 ? int(widths[j] * 10000 / sum) : 10000 / int(widths.size()));
            rest -= out.back();
        }
        // The last column absorbs the rounding loss, so the sum is exactly 10000.
        out.push_back(int(rest));
        return out;
    }

    // Must produce the same notation as the free Shape function, since the two strings are
    // compared character by character.
    std::string Shape() {
        std::string out;
        for (int r = 0; r < Rows(); r++) {
            if (r) out += " | ";
            for (int c = 0; c < Columns(); c++) {
                if (c) out += ' ';
                const RefCell& cell = At(r, c);
                if (!cell.live) {
                    out += "." + std::to_string(cell.extra_columns);
                    continue;
                }
                out += cell.letter;
                if (cell.extra_rows || cell.extra_columns)
                    out += "+" + std::to_string(cell.extra_rows) + "r" +
                           std::to_string(cell.extra_columns) + "c";
            }
        }
        return out;
    }
};

// A random table's cells, for a failure message.
std::string Describe(int header, const std::vector<CellSpec>& cells) {
    std::string out = "header " + std::to_string(header) + ", cells:";
    for (const CellSpec& c : cells)
        out += " (" + std::to_string(c.row) + "," + std::to_string(c.column) + " +" +
               std::to_string(c.extra_rows) + "r" + std::to_string(c.extra_columns) + "c)";
    return out;
}

} // namespace

// Random tables of spanning cells, with and without header rows: the single pass gives what
// merging one row or column at a time gives.
TEST(RichTable, CanonicalFormAgreesWithMergingOneAtATime) {
    // A fixed seed, so a failing trial comes up again on the next run.
    std::mt19937 random(11);
    for (int trial = 0; trial < 3000; trial++) {
        const int columns = 1 + int(random() % 5), rows = 1 + int(random() % 6);
        std::vector<int> widths;
        for (int c = 0; c < columns; c++) widths.push_back(1 + int(random() % 5));
        // Up to three header rows even when the table has fewer rows, which also exercises the
        // clamping of the header.
        const int header = int(random() % 4);
        std::vector<CellSpec> cells;
        RefTable ref{std::vector<std::vector<RefCell>>(size_t(rows)), widths, header};
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < columns; c++) {
                // About a third of the positions are left unset to create gaps. The first cell of
                // the last row is always set, because the real table grows only as far as the
                // cells it is given and would otherwise end up with fewer rows than the reference.
                if (random() % 3 == 0 && !(r == rows - 1 && c == 0)) continue;
                // The second factor turns many spans off: extra rows are 0 in five cases of eight,
                // extra columns in two of three.
                CellSpec placed{r, c, int(random() % 4) * int(random() % 2),
                                int(random() % 3) * int(random() % 2)};
                cells.push_back(placed);
                ref.rows[size_t(r)].resize(size_t(columns));
                // The letter uses the same formula as Build, otherwise the shapes could not match.
                ref.At(r, c) = {
                    true, 0, 0, char('a' + r * 8 + c), placed.extra_rows, placed.extra_columns};
            }
        RichTable t = Build(widths, header, cells);
        ref.Canonicalize();
        ASSERT_EQ(Shape(t), ref.Shape()) << Describe(header, cells);
        ASSERT_EQ(t.format.header_rows, ref.header) << Describe(header, cells);
        // The reference merges with the raw widths and scales them only here, after the merging is
        // complete.
        EXPECT_EQ(Widths(t), ref.NormalWidths()) << Describe(header, cells);
    }
}

TEST(RichTable, EmptyTable) {
    RichTable t;
    t.AppendColumn(1);
    t.AppendColumn(3);
    t.Canonicalize();
    // Columns alone make no rows, and the length is then 0, not -1, although a mark is normally
    // counted only between cells. The widths are still normalized, 1 and 3 to 2500 and 7500.
    EXPECT_EQ(t.GetRowCount(), 0);
    EXPECT_EQ(t.GetTableLength(), 0);
    EXPECT_EQ(t.GetNestedTableCount(), 0);
    EXPECT_EQ(Widths(t), (std::vector<int>{2500, 7500}));
    int pos = 0, column = -1, row = -1;
    EXPECT_FALSE(t.FindCellOfPosition(pos, column, row));

    RichTable no_columns;
    no_columns.SetCellText(0, 0, TextOf(3)); // cells of a table without columns go away
    no_columns.Canonicalize();
    EXPECT_EQ(no_columns.GetRowCount(), 0);
}

TEST(RichTable, LengthAndPositions) {
    // Each live cell takes its length plus one position, and the last one has no mark after it.
    // With lengths 3, 0, 5 and 1 the cells start at 0, 4, 5 and 11.
    RichTable t = Build({1, 1}, 0, {{0, 0, 0, 0, 3}, {0, 1, 0, 0, 0}, {1, 0, 0, 0, 5}, {1, 1}});
    EXPECT_EQ(t.GetTableLength(), 12); // (4 + 1 + 6 + 2) - 1
    struct Case {
        int pos, column, row, offset;
    } cases[] = {{0, 0, 0, 0},  {3, 0, 0, 3},  {4, 1, 0, 0}, {5, 0, 1, 0},
                 {10, 0, 1, 5}, {11, 1, 1, 0}, {12, 1, 1, 1}};
    for (const Case& c : cases) {
        // FindCellOfPosition takes a position in the table through pos and leaves the offset
        // within the found cell there. Position 10 is 5 past the start of cell (1, 0), so it comes
        // back as 5, the end of that cell's text.
        int pos = c.pos, column = -1, row = -1;
        ASSERT_TRUE(t.FindCellOfPosition(pos, column, row)) << c.pos;
        EXPECT_EQ(column, c.column) << c.pos;
        EXPECT_EQ(row, c.row) << c.pos;
        EXPECT_EQ(pos, c.offset) << c.pos;
    }
    // Position 12, equal to the table length, is still the end of the last cell; 13 is the first
    // one outside.
    int pos = 13, column, row;
    EXPECT_FALSE(t.FindCellOfPosition(pos, column, row));

    // Covered cells add nothing.
    RichTable spanned = Build({1, 1}, 0, {{0, 0, 0, 1, 3}, {1, 0, 0, 0, 2}, {1, 1, 0, 0, 2}});
    EXPECT_EQ(spanned.GetTableLength(), 4 + 3 + 3 - 1);
}

TEST(RichTable, NestedTablesAndTheirCounters) {
    RichTable inner = Build({1}, 0, {{0, 0}});
    RichTxt holding;
    holding.SetPara(0, RichParagraph(), RichStyles());
    // Each SetTable gets a fresh copy, so inner can be used for both parts.
    holding.SetTable(1, RichTable(inner));
    holding.SetTable(2, RichTable(inner));
    EXPECT_EQ(holding.GetTableCount(), 2);

    RichTable t = Build({1, 1}, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    t.SetCellText(0, 1, holding);
    t.SetCellText(1, 1, holding);
    t.Canonicalize();
    EXPECT_EQ(t.GetNestedTableCount(), 4);
    // Tables are counted in reading order and a cell's own are left out: (0, 1) holds two but has
    // none before it, while (1, 0) already has those two.
    EXPECT_EQ(t.CountTablesBeforeCell(0, 0), 0);
    EXPECT_EQ(t.CountTablesBeforeCell(0, 1), 0);
    EXPECT_EQ(t.CountTablesBeforeCell(1, 0), 2);
    EXPECT_EQ(t.CountTablesBeforeCell(1, 1), 2);

    // The counters are cached until a cell is invalidated.
    int length = t.GetTableLength();
    // Writing through the reference does not tell the table anything, so the old length stands
    // until InvalidateCell. Then ten letters in place of one add 9.
    t.GetCell(0, 0).text = TextOf(10);
    EXPECT_EQ(t.GetTableLength(), length);
    t.InvalidateCell(0, 0);
    EXPECT_EQ(t.GetTableLength(), length + 9);
    t.GetCell(0, 0).text = holding;
    t.InvalidateTableLayout();
    EXPECT_EQ(t.GetNestedTableCount(), 6);
}

TEST(RichTable, CopiesAreDeepAndCanonical) {
    // Left uncanonical on purpose: the span reaches past the last column and cell (1, 0) was never
    // set. The copy comes out with the span clamped to one extra column and the gap filled.
    RichTable t;
    t.AppendColumn(1);
    t.AppendColumn(1);
    t.SetCellText(0, 0, TextOf(2, u'a'));
    t.SetCellSpan(0, 0, 0, 4);
    t.SetCellText(1, 1, TextOf(2, u'b'));
    RichTable copy(t);
    EXPECT_EQ(Shape(copy), "a+0r1c .0 | _ b");
    EXPECT_EQ(Widths(copy), (std::vector<int>{5000, 5000}));
    copy.GetCell(0, 0).text = TextOf(7);
    EXPECT_EQ(t.GetCell(0, 0).text.GetLength(), 2);
    RichTable assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetCell(0, 0).text.GetLength(), 7);
}

// A canonical table keeps no row starts; growing it again, and the rows growing unevenly, must
// leave every cell where it was. A table moved from is empty.
TEST(RichTable, GrowingACanonicalTableKeepsItsCells) {
    RichTable t = Build({1, 1}, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    EXPECT_EQ(Shape(t), "a b | i j");
    // Skips a row: the table had two rows, so row 2 comes into being without any cell being set in
    // it.
    t.SetCellText(3, 0, TextOf(1, u'z'));
    t.SetCellText(1, 1, TextOf(3, u'y'));
    ASSERT_EQ(t.GetRowCount(), 4);
    // Read before Canonicalize, so these checks see the cells as the uneven growth itself left
    // them.
    EXPECT_EQ(t.GetCell(0, 1).text.GetPlainText(), u"b");
    EXPECT_EQ(t.GetCell(1, 0).text.GetPlainText(), u"i");
    EXPECT_EQ(t.GetCell(1, 1).text.GetPlainText(), u"yyy");
    EXPECT_EQ(t.GetCell(3, 0).text.GetPlainText(), u"z");
    t.Canonicalize();
    EXPECT_EQ(Shape(t), "a b | i y | _ _ | z _");
    EXPECT_EQ(t.GetTableLength(), 7 + 7); // the letters, and a mark between two of 8 cells

    RichTable moved = std::move(t);
    EXPECT_EQ(Shape(moved), "a b | i y | _ _ | z _");
    EXPECT_EQ(t.GetRowCount(), 0);
}

TEST(RichTable, DefaultCell) {
    RichCell cell;
    EXPECT_EQ(cell.text.GetPartCount(), 1);
    EXPECT_EQ(cell.text.GetLength(), 0);
    const RichTable table;
    // A cell stores only an index into its table's formats, so its format must be asked of a
    // table; even one without rows answers for a default cell.
    const RichCellFormat& f = table.GetCellFormat(cell);
    EXPECT_EQ(f.valign, RichVAlign::Center);
    EXPECT_EQ(f.margin, (Rect{25, 15, 25, 15}));
    EXPECT_EQ(f.background, Color(255, 255, 255));
}

// Cells share the table's distinct formats: equal formats are one entry, and every cell still
// answers its own format through setting, covering, copying and zooming.
TEST(RichTable, CellFormatsAreSharedPerTable) {
    RichCellFormat red, blue;
    red.background = Color(255, 0, 0);
    blue.background = Color(0, 0, 255);
    blue.margin = {40, 40, 40, 40};
    RichTable t = Build({1, 1, 1}, 0, {{0, 0}, {0, 1}, {0, 2}, {1, 0, 0, 1}, {1, 2}});
    for (int c = 0; c < 3; c++) t.SetCellFormat(0, c, c == 1 ? blue : red);
    t.SetCellFormat(1, 0, blue);
    // A covered cell accepts a format as well, which serves below to show that zooming passes it
    // by.
    t.SetCellFormat(1, 1, red); // covered by (1, 0)
    t.SetCellFormat(1, 2, RichCellFormat());
    EXPECT_EQ(t.GetCell(0, 0).format_index, t.GetCell(0, 2).format_index);
    EXPECT_EQ(t.GetCell(0, 1).format_index, t.GetCell(1, 0).format_index);
    EXPECT_NE(t.GetCell(0, 0).format_index, t.GetCell(0, 1).format_index);
    // Setting a format equal to the default leads back to entry 0 and adds no new one.
    EXPECT_EQ(t.GetCell(1, 2).format_index, 0u);

    // Taken before the zoom, to show later that scaling the table's formats does not reach a copy.
    const RichTable copy = t;
    for (const RichTable* table : {static_cast<const RichTable*>(&t), &copy}) {
        EXPECT_EQ(table->GetCellFormat(0, 0), red);
        EXPECT_EQ(table->GetCellFormat(0, 1), blue);
        EXPECT_EQ(table->GetCellFormat(0, 2), red);
        EXPECT_EQ(table->GetCellFormat(1, 0), blue);
        EXPECT_EQ(table->GetCellFormat(1, 2), RichCellFormat());
    }

    // Zoom scales the formats of live cells, the default one too, and leaves covered ones.
    t.Canonicalize();
    ASSERT_FALSE(t.IsLive(1, 1));
    // Held by value, so that it still has the state from before the zoom.
    const RichCellFormat covered = t.GetCellFormat(1, 1);
    t.ZoomTable(1, 2, RichStyles(), RichStyles());
    RichCellFormat half_red = red, half_blue = blue, half_default;
    // Halving rounds down: 25 gives 12 and 15 gives 7. Red never set a margin, so it scales from
    // the default one like the default format does.
    half_red.margin = half_default.margin = {12, 7, 12, 7};
    half_blue.margin = {20, 20, 20, 20};
    EXPECT_EQ(t.GetCellFormat(0, 0), half_red);
    EXPECT_EQ(t.GetCellFormat(0, 1), half_blue);
    EXPECT_EQ(t.GetCellFormat(0, 2), half_red);
    EXPECT_EQ(t.GetCellFormat(1, 0), half_blue);
    EXPECT_EQ(t.GetCellFormat(1, 2), half_default);
    EXPECT_EQ(t.GetCellFormat(1, 1), covered);
    EXPECT_EQ(copy.GetCellFormat(0, 0), red); // the copy keeps its own
}

// Column widths (and line heights) keep up to two ints in place and more on the heap: every
// step of a random walk of appends, fills, resizes, clears, copies and moves agrees with a
// vector, across both forms.
TEST(RichTable, ColumnWidthListAgreesWithAVector) {
    std::mt19937 random(7);
    IntList list;
    std::vector<int> expected;
    for (int step = 0; step < 4000; step++) {
        const int value = int(random() % 20000) - 10000;
        // Three of the eight outcomes append, while the others often shorten or empty the list, so
        // its size keeps crossing the limit of two.
        switch (random() % 8) {
        case 0:
            list.clear(), expected.clear();
            break;
        case 1: {
            const size_t n = random() % 6;
            list.assign(n, value), expected.assign(n, value);
            break;
        }
        case 2: {
            IntList copy = list;
            list = std::move(copy);
            // The list promises to be empty after being moved from, so the test can check it here.
            EXPECT_TRUE(copy.empty());
            break;
        }
        case 3: {
            IntList copy;
            copy = list;
            IntList moved(std::move(copy));
            list = moved;
            break;
        }
        case 4: {
            const size_t n = random() % 8;
            // Elements added by resize must be zero, as they are in the vector.
            list.resize(n), expected.resize(n);
            break;
        }
        default:
            list.push_back(value), expected.push_back(value);
        }
        ASSERT_EQ(list.size(), expected.size()) << step;
        ASSERT_TRUE(list == expected) << step;
        // Calling back() on an empty vector is undefined.
        if (!expected.empty()) {
            ASSERT_EQ(list.back(), expected.back());
        }
    }
    list = {1, 2, 3};
    EXPECT_TRUE(list == (IntList{1, 2, 3}));
    // Equal leading elements are not enough; the sizes must match too, here between a list on the
    // heap and one held in place.
    EXPECT_FALSE(list == (IntList{1, 2}));
    int sum = 0;
    for (int w : list) sum += w;
    EXPECT_EQ(sum, 6);
}
