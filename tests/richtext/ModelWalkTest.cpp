// Reading order: the walk over paragraphs and cells, and the paragraph at a position.
#include "richtext/model/RichText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

RichTxt Paras(std::initializer_list<std::u16string_view> texts) {
    RichTxt txt;
    for (std::u16string_view t : texts) {
        RichParagraph p;
        p.AppendText(t, {});
        txt.SetPara(txt.GetPartCount(), p, RichStyles());
    }
    return txt;
}

RichTable Grid(RichTxt a, RichTxt b, RichTxt c, RichTxt d) {
    RichTable t;
    t.AppendColumn(1);
    t.AppendColumn(1);
    t.SetCellText(0, 0, std::move(a));
    t.SetCellText(0, 1, std::move(b));
    t.SetCellText(1, 0, std::move(c));
    t.SetCellText(1, 1, std::move(d));
    return t;
}

// Part 0 "abc" at 0. Part 1 a table at 4: cell (0, 0) spans the first row and holds "wide" (4)
// and "two" (9); cell (1, 0) holds a nested table of "p" (13), "q" (15), "r" (17), "s" (19);
// cell (1, 1) holds "D" (21). Part 2 "de" at 23, part 3 an empty table at 26, part 4 "z" at 27.
RichText Sample() {
    RichText doc;
    RichParagraph p;
    p.AppendText(u"abc", {});
    doc.SetPara(0, p);
    RichTxt nested;
    nested.SetTable(0, Grid(Paras({u"p"}), Paras({u"q"}), Paras({u"r"}), Paras({u"s"})));
    RichTable outer =
        Grid(Paras({u"wide", u"two"}), Paras({u"covered"}), std::move(nested), Paras({u"D"}));
    outer.SetCellSpan(0, 0, 0, 1);
    doc.SetTable(1, std::move(outer));
    RichParagraph de;
    de.AppendText(u"de", {});
    doc.SetPara(2, de);
    doc.SetTable(3, RichTable());
    RichParagraph z;
    z.AppendText(u"z", {});
    doc.SetPara(4, z);
    return doc;
}

struct Expected {
    std::u16string text;
    int pos;
    std::vector<RichCellStep> path;
    int part;
};

const std::vector<Expected>& SampleParagraphs() {
    static const std::vector<Expected> paras = {
        {u"abc", 0, {}, 0},
        {u"wide", 4, {{1, 0, 0}}, 0},
        {u"two", 9, {{1, 0, 0}}, 1},
        {u"p", 13, {{1, 1, 0}, {0, 0, 0}}, 0},
        {u"q", 15, {{1, 1, 0}, {0, 0, 1}}, 0},
        {u"r", 17, {{1, 1, 0}, {0, 1, 0}}, 0},
        {u"s", 19, {{1, 1, 0}, {0, 1, 1}}, 0},
        {u"D", 21, {{1, 1, 1}}, 0},
        {u"de", 23, {}, 2},
        {u"z", 27, {}, 4},
    };
    return paras;
}

} // namespace

TEST(RichWalk, ParagraphsAndCellsInReadingOrder) {
    const RichText doc = Sample();
    ASSERT_EQ(doc.GetLength(), 28);
    std::vector<std::string> events;
    std::vector<Expected> seen;
    EXPECT_TRUE(ForEachInReadingOrder(
        doc,
        [&](const RichParaPlace& place) {
            ASSERT_TRUE(place.IsPara());
            const std::u16string text = place.Get(doc.styles).GetPlainText();
            EXPECT_EQ(place.Length(), int(text.size()));
            seen.push_back({text, place.pos, place.path, place.part});
            events.push_back("para " + std::to_string(place.pos));
        },
        [&](const RichCellPlace& cell) {
            ASSERT_FALSE(cell.path.empty());
            EXPECT_EQ(cell.path.back().row, cell.row);
            EXPECT_EQ(cell.path.back().column, cell.column);
            events.push_back("cell " + std::to_string(cell.path.size()) + " " +
                             std::to_string(cell.row) + std::to_string(cell.column) + " " +
                             std::to_string(cell.pos));
        }));
    ASSERT_EQ(seen.size(), SampleParagraphs().size());
    for (size_t i = 0; i < seen.size(); ++i) {
        const Expected& want = SampleParagraphs()[i];
        EXPECT_EQ(seen[i].text, want.text);
        EXPECT_EQ(seen[i].pos, want.pos) << i;
        EXPECT_EQ(seen[i].path, want.path) << i;
        EXPECT_EQ(seen[i].part, want.part) << i;
    }
    const std::vector<std::string> order = {
        "para 0",  "cell 1 00 4",  "para 4",  "para 9",       "cell 1 10 13", "cell 2 00 13",
        "para 13", "cell 2 01 15", "para 15", "cell 2 10 17", "para 17",      "cell 2 11 19",
        "para 19", "cell 1 11 21", "para 21", "para 23",      "para 27"};
    EXPECT_EQ(events, order);
}

TEST(RichWalk, StopsWhereACallbackSaysSo) {
    const RichText doc = Sample();
    std::vector<int> positions;
    EXPECT_FALSE(ForEachParagraph(doc, [&](const RichParaPlace& place) {
        positions.push_back(place.pos);
        return place.pos < 13;
    }));
    EXPECT_EQ(positions, (std::vector<int>{0, 4, 9, 13}));

    // A cell's callback stops the walk before the cell's paragraphs.
    positions.clear();
    EXPECT_FALSE(ForEachInReadingOrder(
        doc, [&](const RichParaPlace& place) { positions.push_back(place.pos); },
        [&](const RichCellPlace& cell) { return cell.pos != 21; }));
    EXPECT_EQ(positions, (std::vector<int>{0, 4, 9, 13, 15, 17, 19}));
}

TEST(RichWalk, ParagraphAtEveryPosition) {
    const RichText doc = Sample();
    for (const Expected& want : SampleParagraphs())
        for (int pos = want.pos; pos <= want.pos + int(want.text.size()); ++pos) {
            const RichParaPlace place = FindParagraph(doc, pos);
            ASSERT_TRUE(place.IsPara()) << pos;
            EXPECT_EQ(place.pos, want.pos) << pos;
            EXPECT_EQ(place.path, want.path) << pos;
            EXPECT_EQ(place.part, want.part) << pos;
            EXPECT_EQ(place.Get(doc.styles).GetPlainText(), want.text) << pos;
        }

    const RichParaPlace two = FindParagraph(doc, 10), other_two = FindParagraph(doc, 12);
    EXPECT_TRUE(two.SameParagraph(other_two));
    EXPECT_FALSE(two.SameParagraph(FindParagraph(doc, 8)));                     // "wide", same cell
    EXPECT_FALSE(FindParagraph(doc, 15).SameParagraph(FindParagraph(doc, 13))); // next cell
    EXPECT_EQ(FindParagraph(doc, 16).txt_pos, 15);

    // Before the start: the first paragraph. On the empty table and past the end: none, in the
    // document's own list.
    EXPECT_EQ(FindParagraph(doc, -3).pos, 0);
    const RichParaPlace empty_table = FindParagraph(doc, 26);
    EXPECT_FALSE(empty_table.IsPara());
    EXPECT_EQ(empty_table.txt, &doc);
    EXPECT_EQ(empty_table.part, 3);
    const RichParaPlace past = FindParagraph(doc, 29);
    EXPECT_FALSE(past.IsPara());
    EXPECT_EQ(past.part, doc.GetPartCount());
    EXPECT_FALSE(FindParagraph(RichText(), 0).IsPara());
}

TEST(RichWalk, PlainTextBreaksBetweenPartsAndCells) {
    const RichText doc = Sample();
    EXPECT_EQ(doc.GetPlainText(), u"abc\r\nwide\r\ntwo\r\np\r\nq\r\nr\r\ns\r\nD\r\nde\r\n\r\nz");
    // Every position has its place in the plain text: each break takes one.
    std::u16string text = doc.GetPlainText();
    size_t breaks = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) breaks += text[i] == u'\r' && text[i + 1] == u'\n';
    EXPECT_EQ(int(text.size() - breaks), doc.GetLength());

    RichText only_empty_table;
    only_empty_table.SetTable(0, RichTable());
    only_empty_table.SetTable(1, RichTable());
    EXPECT_EQ(only_empty_table.GetPlainText(), u"\r\n");
}
