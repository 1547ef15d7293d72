// QTF tables: the grid form, the old form, format codes, nesting and tables left open.
#include "QtfTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qtf_test::Parts;
using qtf_test::ReadWithoutError;
using Strings = std::vector<std::string>;

// The live cells of a table, row by row: "text" or "text(rows,columns)" when spanning.
std::vector<Strings> Cells(const RichTable& t, const RichStyles& styles) {
    std::vector<Strings> rows;
    for (int r = 0; r < t.GetRowCount(); r++) {
        Strings row;
        for (int c = 0; c < t.GetColumnCount(); c++) {
            if (!t.IsLive(r, c)) continue;
            const RichCell& cell = t.GetCell(r, c);
            std::string s;
            for (const std::string& part : Parts(cell.text, styles))
                s += (s.empty() ? "" : "/") + part;
            if (cell.extra_rows || cell.extra_columns)
                s += "(" + std::to_string(cell.extra_rows) + "," +
                     std::to_string(cell.extra_columns) + ")";
            row.push_back(s);
        }
        rows.push_back(row);
    }
    return rows;
}

const RichTable& TableAt(const RichText& text, int part) {
    EXPECT_TRUE(text.IsTable(part));
    return text.GetTable(part);
}

struct GridCase {
    const char* name;
    std::string qtf;
    std::vector<Strings> cells;
    std::vector<int> widths;
};

TEST(QtfTable, GridFormCells) {
    const GridCase cases[] = {
        {"four cells in two columns",
         "{{1:1 a:: b:: c:: d}}&",
         {{"a", "b"}, {"c", "d"}},
         {5000, 5000}},
        {"three cells: the missing cell is added",
         "{{1:1 a:: b:: c}}&",
         {{"a", "b"}, {"c", ""}},
         {5000, 5000}},
        {"bars end cells too", "{{1:2:1 a||b||c}}&", {{"a", "b", "c"}}, {2500, 5000, 2500}},
        {"no widths: one column", "{{ a:: b}}&", {{"a"}, {"b"}}, {10000}},
        {"paragraphs in a cell", "{{1 a&b:: c}}&", {{"a/b"}, {"c"}}, {10000}},
        {"column span",
         "{{1:1:1 a::-1 b:: c:: d}}&",
         {{"a", "b(0,1)"}, {"d", "", ""}},
         {3333, 3333, 3334}},
        {"negative spans are no spans",
         "{{1:1 a::--5+-2 b:: c}}&",
         {{"a", "b"}, {"c", ""}},
         {5000, 5000}},
        {"empty cells", "{{1:1 :: }}&", {{"", ""}}, {5000, 5000}},
        {"unterminated table is kept", "{{1:1 a:: b", {{"a", "b"}}, {5000, 5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichText text = ReadWithoutError(c.qtf);
        const RichTable& t = TableAt(text, 0);
        EXPECT_EQ(Cells(t, text.styles), c.cells);
        EXPECT_EQ(t.format.column_widths, c.widths);
    }
    // "}}" followed by "&" stores the table in place of a paragraph.
    EXPECT_EQ(Parts(ReadQtfDocument("x&{{1 a}}&y")), (Strings{"x", "{table}", "y"}));
    EXPECT_EQ(Parts(ReadQtfDocument("{{1 a}}")), Strings{"{table}"});
}

TEST(QtfTable, FormatCodes) {
    RichText text = ReadWithoutError(
        "{{1:3<10>20B30A40f5F6g7G3h1Kk^l5/6t7r/8b9@YR6H100 a::v b::=! c::a2/3 d::~ e}}");
    const RichTable& t = TableAt(text, 0);
    const RichTableFormat& f = t.format;
    EXPECT_EQ(f.left_margin, 10);
    EXPECT_EQ(f.right_margin, 20);
    EXPECT_EQ(f.space_before, 30);
    EXPECT_EQ(f.space_after, 40);
    EXPECT_EQ(f.frame_color, Color(255, 0, 0));
    EXPECT_EQ(f.grid_color, Color(128, 0, 0));
    EXPECT_EQ(f.header_rows, 1);
    EXPECT_TRUE(f.keep_together);
    EXPECT_EQ(f.frame_width, 0); // "~" in the last cell
    EXPECT_EQ(f.grid_width, 0);
    EXPECT_EQ(f.column_widths, (std::vector<int>{2500, 7500}));

    const RichCellFormat& a = t.GetCellFormat(0, 0);
    EXPECT_TRUE(a.keep_together);
    EXPECT_EQ(a.valign, RichVAlign::Top);
    EXPECT_EQ(a.border, (Rect{5, 7, 0, 9}));
    EXPECT_EQ(a.margin, (Rect{6, 15, 8, 15}));
    EXPECT_EQ(a.background, Color(255, 255, 192));
    EXPECT_EQ(a.border_color, Color(255, 0, 0));
    EXPECT_EQ(a.min_height, 100);

    const RichCellFormat& b = t.GetCellFormat(0, 1); // sticky, but the keep flag is per cell
    EXPECT_FALSE(b.keep_together);
    EXPECT_EQ(b.valign, RichVAlign::Bottom);
    EXPECT_EQ(b.background, Color(255, 255, 192));
    EXPECT_EQ(b.min_height, 100);

    const RichCellFormat& c = t.GetCellFormat(1, 0); // "!" returns to the defaults
    EXPECT_EQ(c, RichCellFormat());

    const RichCellFormat& d = t.GetCellFormat(1, 1);
    EXPECT_EQ(d.border, (Rect{2, 2, 2, 2}));
    EXPECT_EQ(d.margin, (Rect{3, 3, 3, 3}));
}

TEST(QtfTable, Nesting) {
    // The inner table waits after "}}" and goes into the outer cell as its last part.
    RichText text = ReadWithoutError("{{1 a{{1:1 b:: c}}:: d}}&");
    const RichTable& outer = TableAt(text, 0);
    ASSERT_EQ(outer.GetRowCount(), 2);
    const RichTxt& cell = outer.GetCell(0, 0).text;
    EXPECT_EQ(Parts(cell, text.styles), (Strings{"a", "{table}"}));
    EXPECT_EQ(Cells(cell.GetTable(1), text.styles), (std::vector<Strings>{{"b", "c"}}));
    EXPECT_EQ(Parts(outer.GetCell(1, 0).text, text.styles), Strings{"d"});
    EXPECT_EQ(text.GetTableCount(), 2);

    // Open tables at the end of the text are closed from the inside out and kept.
    text = ReadQtfDocument("{{1 x{{1 y");
    ASSERT_EQ(Parts(text), Strings{"{table}"});
    const RichTxt& x = TableAt(text, 0).GetCell(0, 0).text;
    EXPECT_EQ(Parts(x, text.styles), (Strings{"x", "{table}"}));
}

TEST(QtfTable, PendingTableComesBeforeFollowingContent) {
    const std::pair<std::string, Strings> cases[] = {
        {"{{1 a}}_x", {"{table}", "\u00A0x"}},
        {"{{1 a}}-|x", {"{table}", "\tx"}},
        {"{{1 a}}@$41;", {"{table}", "A"}},
        {"{{1 a}}\1raw\1", {"{table}", "raw"}},
        {"{{1 a}}x", {"{table}", "x"}},
        {"{{1 a}}{{1 b}}", {"{table}", "{table}"}},
        {"{{1 a}}++b++", {"{table}", "{table}", ""}},
        {"{{1 a}}[* ]&", {"{table}", ""}},
    };
    for (const auto& [qtf, parts] : cases) {
        SCOPED_TRACE(qtf);
        RichText text = ReadQtfDocument(qtf);
        EXPECT_EQ(Parts(text), parts);
    }
}

TEST(QtfTable, OldFormBecomesOneGrid) {
    // Rows 1:1 and 1:2:1 meet at the boundaries 0, 2500, 5000 and 7500.
    RichText text = ReadWithoutError("++a||b--c||::2 d||e++");
    ASSERT_EQ(Parts(text), (Strings{"{table}", ""}));
    const RichTable& t = TableAt(text, 0);
    EXPECT_EQ(t.format.column_widths, (std::vector<int>{2500, 2500, 2500, 2500}));
    EXPECT_EQ(t.format.grid_width, 10);
    EXPECT_EQ(Cells(t, text.styles),
              (std::vector<Strings>{{"a(0,1)", "b(0,1)"}, {"c", "d(0,1)", "e"}}));
}

TEST(QtfTable, OldFormDetails) {
    // Later rows take the format of the first row's cell in the next column.
    RichText text = ReadQtfDocument("++::@Y a||::@G b--::@R c||d++");
    const RichTable& t = TableAt(text, 0);
    EXPECT_EQ(t.GetCellFormat(0, 0).background, Color(255, 255, 192));
    EXPECT_EQ(t.GetCellFormat(0, 1).background, Color(0, 255, 0));
    EXPECT_EQ(t.GetCellFormat(1, 0).background, Color(255, 0, 0));
    EXPECT_EQ(t.GetCellFormat(1, 1).background, Color(0, 255, 0));

    // Covered rows: "+2" makes the cell reach into the second row.
    text = ReadQtfDocument("++::+2 a||b--||c++");
    EXPECT_EQ(Cells(TableAt(text, 0), text.styles), (std::vector<Strings>{{"a(1,0)", "b"}, {"c"}}));

    // Widths that sum to zero or less give equal cells; no division by zero.
    text = ReadWithoutError("++::0 a||::--3 b||::0 c++");
    EXPECT_EQ(TableAt(text, 0).format.column_widths, (std::vector<int>{3333, 3333, 3334}));

    // Inside a grid cell, stored into the cell at once; left open at the end, it is finished
    // and the enclosing grid table closed and kept.
    text = ReadQtfDocument("{{1 ++a||b++}}&");
    EXPECT_EQ(Parts(TableAt(text, 0).GetCell(0, 0).text, text.styles), (Strings{"{table}", ""}));
    text = ReadQtfDocument("{{1 ++a||b");
    ASSERT_EQ(Parts(text), Strings{"{table}"});
    EXPECT_EQ(Parts(TableAt(text, 0).GetCell(0, 0).text, text.styles), (Strings{"{table}", ""}));
}

TEST(QtfTable, DumpShowsTablesInFull) {
    RichText text = ReadQtfDocument("{{1:1@Y a:: b}}&");
    std::string json = DumpRichTextJson(text);
    EXPECT_NE(json.find("\"table\":{\"format\":{\"space_before\":0,\"left_margin\":0,"),
              std::string::npos);
    EXPECT_NE(json.find("\"column_widths\":[5000,5000],\"header_rows\":0"), std::string::npos);
    EXPECT_NE(json.find("{\"valid\":true,\"extra_rows\":0,\"extra_columns\":0,\"format\":{"
                        "\"border\":{\"left\":0,\"top\":0,\"right\":0,\"bottom\":0},"
                        "\"margin\":{\"left\":25,\"top\":15,\"right\":25,\"bottom\":15},"
                        "\"valign\":3,\"min_height\":0,\"background\":12648447,"),
              std::string::npos);
    EXPECT_NE(json.find("\"runs\":[{\"text\":\"b\""), std::string::npos);
}

// The dump handed out in pieces is the same text, cut only before a part, and a sink that
// refuses a piece is given nothing more.
TEST(QtfTable, DumpInPiecesIsTheWholeDumpAndStopsWhenRefused) {
    std::string qtf;
    for (int i = 0; i < 400; i++) qtf += "{{1:1 a" + std::to_string(i) + ":: b}}x&";
    const RichText text = ReadQtfDocument(qtf);
    const std::string whole = DumpRichTextJson(text);
    ASSERT_GT(whole.size(), 3u * 64 * 1024) << "several pieces";

    std::vector<std::string> pieces;
    EXPECT_TRUE(DumpRichTextJson(text, [&](std::string_view s) {
        pieces.emplace_back(s);
        return true;
    }));
    EXPECT_GT(pieces.size(), 2u);
    std::string joined;
    for (const std::string& piece : pieces) {
        joined += piece;
        if (&piece != &pieces.back()) {
            EXPECT_TRUE(joined.back() == '}' || joined.back() == '[') << "cut between parts";
        }
    }
    EXPECT_EQ(joined, whole);

    int calls = 0;
    EXPECT_FALSE(DumpRichTextJson(text, [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);

    // One paragraph of thousands of objects comes in pieces too, cut between its runs.
    std::string objects;
    for (int i = 0; i < 3000; i++) objects += "@@image:100&100";
    const RichText one_paragraph = ReadQtfDocument(objects);
    size_t largest = 0, count = 0;
    EXPECT_TRUE(DumpRichTextJson(one_paragraph, [&](std::string_view s) {
        largest = std::max(largest, s.size());
        count++;
        return true;
    }));
    EXPECT_GT(count, 10u);
    EXPECT_LT(largest, 2u * 64 * 1024);
}

} // namespace
