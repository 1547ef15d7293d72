// Documents: the part list, styles, copying, plain text, width and zoom.
#include "richtext/model/RichText.h"

#include "draw/TestFace.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace {

// Only style_id is set, so the paragraph names its style without taking over that style's format.
// An empty text adds no run at all, which makes Para(u"") a paragraph with an empty run list.
RichParagraph Para(std::u16string_view text, StyleId style = {}) {
    RichParagraph p;
    p.format.style_id = style;
    if (!text.empty()) p.AppendText(text, {});
    return p;
}

// A part list holding one paragraph per text.
RichTxt Paras(std::initializer_list<std::u16string_view> texts) {
    RichTxt txt;
    // Storing at index GetPartCount() appends. The throwaway RichStyles() will do because these
    // paragraphs carry the null style id.
    for (std::u16string_view t : texts) txt.SetPara(txt.GetPartCount(), Para(t), RichStyles());
    return txt;
}

// A 2 x 2 table; `first` becomes the text of cell (0, 0).
RichTable Table(RichTxt first, bool span_first_row = false) {
    // Columns are added first, then the cells are addressed as (row, column); no call adds rows,
    // they come from SetCellText. The optional span stretches cell (0, 0) over (0, 1), whose text
    // "B" has been set all the same.
    RichTable t;
    t.AppendColumn(1);
    t.AppendColumn(1);
    t.SetCellText(0, 0, std::move(first));
    t.SetCellText(0, 1, Paras({u"B"}));
    t.SetCellText(1, 0, Paras({u"C"}));
    t.SetCellText(1, 1, Paras({u"D"}));
    if (span_first_row) t.SetCellSpan(0, 0, 0, 1);
    return t;
}

// "abc", a table (cells "in", "B" / "C", "D"), "de": lengths 3, 2 + 1 + 1 + 1 + 3, 2.
RichText Sample() {
    RichText doc;
    doc.SetPara(0, Para(u"abc"));
    doc.SetTable(1, Table(Paras({u"in"})));
    doc.SetPara(2, Para(u"de"));
    return doc;
}

} // namespace

TEST(RichText, FreshAndEmptyDocuments) {
    RichText doc;
    EXPECT_EQ(doc.GetPartCount(), 0);
    EXPECT_TRUE(doc.IsEmpty());
    EXPECT_EQ(doc.GetLength(), 0);
    EXPECT_EQ(doc.GetTableCount(), 0);
    ASSERT_EQ(doc.styles.GetCount(), 1);
    EXPECT_TRUE(doc.styles.GetId(0).IsNull());
    EXPECT_EQ(doc.styles[0].name, "Default");
    EXPECT_TRUE(doc.styles[0].format == RichParaFormat());

    doc.SetPara(0, Para(u""));
    EXPECT_EQ(doc.GetLength(), 0);
    EXPECT_TRUE(doc.IsEmpty());
    doc.SetPara(1, Para(u""));
    EXPECT_EQ(doc.GetLength(), 1);
    EXPECT_FALSE(doc.IsEmpty());

    RichText one;
    one.SetPara(0, Para(u"x"));
    EXPECT_FALSE(one.IsEmpty());
}

TEST(RichText, LengthsPartsAndTables) {
    RichText doc = Sample();
    EXPECT_EQ(doc.GetPartLength(0), 3);
    EXPECT_EQ(doc.GetPartLength(1), 8);
    // The 15 positions are 3 + 8 + 2 for the parts and 2 for the separators between them. The 3
    // inside the table's 8 separate its four cells in the same way.
    EXPECT_EQ(doc.GetLength(), 3 + 8 + 2 + 2);
    EXPECT_TRUE(doc.IsTable(1));
    EXPECT_TRUE(doc.IsPara(2));
    EXPECT_EQ(doc.GetTableCount(), 1);

    // "abc" covers 0 to 3, the table 4 to 12 and "de" 13 to 15, since the position just after a
    // part's last character still belongs to that part. From 16 on, the answer is the part count,
    // 3, with offset 0.
    struct Case {
        int pos, part, offset;
    } cases[] = {{0, 0, 0},  {3, 0, 3},  {4, 1, 0},  {12, 1, 8},
                 {13, 2, 0}, {15, 2, 2}, {16, 3, 0}, {99, 3, 0}};
    for (const Case& c : cases) {
        // FindPart takes the position by reference and leaves the offset within the part in it, so
        // each case works on its own variable.
        int pos = c.pos;
        EXPECT_EQ(doc.FindPart(pos), c.part) << c.pos;
        EXPECT_EQ(pos, c.offset) << c.pos;
    }

    // Growing by index fills with empty paragraphs; a paragraph replaces a table.
    doc.SetPara(5, Para(u"z"));
    EXPECT_EQ(doc.GetPartCount(), 6);
    EXPECT_EQ(doc.GetPartLength(3), 0);
    doc.SetPara(1, Para(u"t"));
    EXPECT_TRUE(doc.IsPara(1));
    EXPECT_EQ(doc.GetTableCount(), 0);
    // The six parts are "abc", "t", "de", two empty fillers and "z", with five separators between
    // them: 7 + 5 = 12.
    EXPECT_EQ(doc.GetLength(), 3 + 1 + 2 + 0 + 0 + 1 + 5);
}

TEST(RichText, StoredParagraphRecord) {
    RichText doc;
    RichParagraph p = Para(u"text");
    p.format.numbering.number_levels[1] = 1;
    p.format.label = "here";
    doc.SetPara(0, p);
    const RichTxt::Para& stored = doc.GetStoredPara(0);
    EXPECT_EQ(stored.length, 4);
    // Array index 1 gives level 2: the array counts from zero, the stored level from one.
    EXPECT_EQ(stored.numbering_level, 2);
    ASSERT_NE(stored.numbering(), nullptr);
    EXPECT_TRUE(stored.has_label_or_index);
    EXPECT_EQ(stored.CachedWidth(), -1);

    RichParagraph restart = Para(u"");
    restart.format.numbering.number_restart = true;
    doc.SetPara(1, restart);
    // A restart without any level still needs a numbering record, so level -1 does not mean that
    // numbering() is null. Code that looks for numbering has to test the pointer.
    EXPECT_EQ(doc.GetStoredPara(1).numbering_level, -1);
    EXPECT_NE(doc.GetStoredPara(1).numbering(), nullptr);
    doc.SetPara(1, Para(u""));
    EXPECT_EQ(doc.GetStoredPara(1).numbering(), nullptr);
    EXPECT_FALSE(doc.GetStoredPara(1).has_label_or_index);

    // A copied document owns its own numbering: changing the original leaves the copy as it was.
    const RichText copy = doc;
    doc.SetPara(0, Para(u"text"));
    ASSERT_NE(copy.GetStoredPara(0).numbering(), nullptr);
    EXPECT_EQ(copy.GetStoredPara(0).numbering()->number_levels[1], 1);
    EXPECT_EQ(doc.GetStoredPara(0).numbering(), nullptr);
}

TEST(RichText, ParagraphsUnpackAgainstTheirStyle) {
    RichText doc;
    StyleId heading = StyleId::Random();
    RichStyle style;
    style.name = "Heading";
    style.format.run_format.font.height = 200;
    style.format.space_after = 50;
    doc.SetStyle(heading, style);
    RichParagraph p;
    // The style's format brings its style_id along: SetStyle has written the id into it, though
    // the test never set it. That is why the paragraph reads back with the heading id below.
    p.format = doc.GetStyle(heading).format;
    p.AppendText(u"Title", p.format.run_format);
    doc.SetPara(0, p);
    // The letters of "Title" take one byte each. Had the height 200 or the space 50 been packed as
    // well, the size would exceed 7; both come back from the style when GetPara unpacks.
    EXPECT_EQ(doc.GetStoredPara(0).content().size(), 2u + 5u); // only the text differs
    RichParagraph back = doc.GetPara(0);
    EXPECT_EQ(back.format.style_id, heading);
    EXPECT_EQ(back.format.space_after, 50);
    EXPECT_EQ(back.runs.at(0).format.font.height, 200);
}

TEST(RichText, SetStyle) {
    RichText doc;
    StyleId a{0, 0, 0, 1}, b{0, 0, 0, 2};
    RichStyle style;
    style.name = "A";
    doc.SetStyle(a, style);
    style.name = "B";
    doc.SetStyle(b, style);

    RichParagraph in_a = Para(u"x", a);
    RichTxt cell;
    // A cell's paragraph is packed against the styles passed here, so it must get the same table
    // that the document later uses to unpack it.
    cell.SetPara(0, in_a, doc.styles);
    doc.SetTable(0, Table(std::move(cell)));
    doc.SetPara(1, in_a);
    doc.SetPara(2, Para(u"y", b));
    auto& cell_para = doc.GetTable(0).GetCell(0, 0).text.GetStoredPara(0);
    // The 100 is a marker, not a measured width. CachedWidth() gives -1 without a cached value, so
    // the checks after SetStyle can tell a dropped cache from a kept one.
    cell_para.MakeCache().cached_width = 100;
    doc.GetStoredPara(1).MakeCache().cached_width = 100;
    doc.GetStoredPara(2).MakeCache().cached_width = 100;

    style.name = "A again";
    style.format.run_format.language = 0x409;
    style.format.page_break_before = true;
    // SetStyle on a known id replaces the style at its place, drops the cached widths of
    // paragraphs using it, those in table cells too, and does not take over the language or the
    // page break: both read back as 0 and false.
    doc.SetStyle(a, style);

    ASSERT_EQ(doc.styles.GetCount(), 3);
    EXPECT_EQ(doc.styles.GetId(1), a); // the order holds
    EXPECT_EQ(doc.styles[1].name, "A again");
    EXPECT_EQ(doc.styles[1].format.run_format.language, 0u);
    EXPECT_FALSE(doc.styles[1].format.page_break_before);
    EXPECT_EQ(doc.styles[1].format.style_id, a);
    // The cell is looked up again instead of going through cell_para, so the check does not depend
    // on the paragraph still being stored at the same address.
    EXPECT_EQ(doc.GetTable(0).GetCell(0, 0).text.GetStoredPara(0).CachedWidth(), -1);
    EXPECT_EQ(doc.GetStoredPara(1).CachedWidth(), -1);
    EXPECT_EQ(doc.GetStoredPara(2).CachedWidth(), 100); // another style's paragraph keeps it
}

TEST(RichText, SetStylesFallsBackToTheNullStyle) {
    RichText doc;
    StyleId a{1, 0, 0, 0}, b{2, 0, 0, 0};
    doc.SetStyle(a, {});
    doc.SetStyle(b, {});
    doc.SetPara(0, Para(u"x", a));
    doc.SetPara(1, Para(u"y", b));
    RichTxt cell;
    cell.SetPara(0, Para(u"z", b), doc.styles);
    doc.SetTable(2, Table(std::move(cell)));
    doc.GetStoredPara(0).MakeCache().cached_width = 100;

    RichStyles kept;
    kept.GetAdd(StyleId()).name = "Default";
    kept.GetAdd(a).name = "A";
    // The new table lacks b, so paragraphs using b fall back to the null id, in the body and in
    // the cell, and keep their text. The paragraph with a keeps its id but loses its cached width,
    // since the style behind it may have changed.
    doc.SetStyles(kept);
    EXPECT_EQ(doc.styles.GetCount(), 2);
    EXPECT_EQ(doc.GetStoredPara(0).style_id, a);
    EXPECT_EQ(doc.GetStoredPara(0).CachedWidth(), -1);
    EXPECT_TRUE(doc.GetStoredPara(1).style_id.IsNull());
    EXPECT_TRUE(doc.GetTable(2).GetCell(0, 0).text.GetStoredPara(0).style_id.IsNull());
    EXPECT_EQ(doc.GetPara(1).GetPlainText(), u"y");
}

TEST(RichText, FindStyleByName) {
    RichText doc;
    RichStyle style;
    style.name = "Body";
    doc.SetStyle({0, 0, 0, 1}, style);
    doc.SetStyle({0, 0, 0, 2}, style); // the same name again
    style.name = "body";
    doc.SetStyle({0, 0, 0, 3}, style);
    // Of two styles with the same name the earlier one wins, and the comparison is exact in case
    // and length.
    EXPECT_EQ(doc.FindStyleByName("Body"), (StyleId{0, 0, 0, 1}));
    EXPECT_EQ(doc.FindStyleByName("body"), (StyleId{0, 0, 0, 3}));
    EXPECT_TRUE(doc.FindStyleByName("BODY").IsNull());
    EXPECT_TRUE(doc.FindStyleByName("Bod").IsNull());
    // A null id is the answer for "not found", and the default style's own id is null too, so a
    // caller cannot tell the two apart by the result.
    EXPECT_TRUE(doc.FindStyleByName("Default").IsNull());
    EXPECT_TRUE(doc.GetStyle({9, 9, 9, 9}) == RichStyles::DefaultStyle());
    EXPECT_EQ(doc.styles.GetCount(), 4); // lookups add nothing
}

// The style table's index: keys whose hashes collide in long probe runs that wrap around the
// end of the slots, erased and added again in random order, are found exactly as a map finds
// them.
TEST(PlaceIndex, AgreesWithAMapThroughCollisionsAndErasures) {
    std::vector<int> keys; // the table: the key at each place
    std::unordered_map<int, int> expected;
    PlaceIndex index;
    auto hash = [](int key) { return size_t(key % 5); }; // five probe runs for every key
    auto find = [&](int key) {
        // The index is given only hashes and places; whether a place holds the wanted key is
        // decided by the callback, which reads the keys vector.
        return index.Find(hash(key), [&](int place) { return keys[size_t(place)] == key; });
    };
    // The fixed seed makes each run repeat the same sequence, so a failing step number can be
    // reproduced.
    std::mt19937 random(7);
    for (int step = 0; step < 4000; step++) {
        const int key = int(random() % 300);
        auto it = expected.find(key);
        if (it == expected.end()) {
            // Each step toggles one key: absent keys are added, present ones erased. The vector
            // only grows, so a key added again gets a new place while its old one still holds the
            // same key. An entry left behind by Erase would therefore match and show up as a wrong
            // place.
            keys.push_back(key);
            index.Insert(hash(key), int(keys.size()) - 1);
            expected[key] = int(keys.size()) - 1;
        } else {
            EXPECT_TRUE(index.Erase(hash(key), [&](int place) { return place == it->second; }));
            expected.erase(it);
        }
        // All 300 keys are compared on every 97th step, which makes 42 sweeps over the 4000 steps
        // and checks absent keys as well as present ones.
        if (step % 97 == 0)
            for (int k = 0; k < 300; k++) {
                auto e = expected.find(k);
                ASSERT_EQ(find(k), e == expected.end() ? -1 : e->second) << "step " << step;
            }
    }
    EXPECT_EQ(index.GetCount(), expected.size());
    // The hash of 1000 is 0, the same as for keys 0, 5 and 10. The callback rejects every place,
    // so Erase has to pass over colliding entries and report that nothing was removed.
    EXPECT_FALSE(index.Erase(hash(1000), [](int) { return false; }));
}

TEST(RichText, PlainText) {
    RichText doc = Sample();
    // A break is two characters here but one position in GetLength(): the 10 letters and 5 breaks
    // give 20 characters against a length of 15.
    EXPECT_EQ(doc.GetPlainText(), u"abc\r\nin\r\nB\r\nC\r\nD\r\nde");

    RichText spanned;
    spanned.SetTable(0, Table(Paras({u"wide", u"two"}), true));
    // "B" is missing because the span covers its cell; covered cells add neither text nor a break.
    EXPECT_EQ(spanned.GetPlainText(), u"wide\r\ntwo\r\nC\r\nD");
}

TEST(RichText, Copy) {
    RichText doc = Sample();
    // Counts are in positions, not in plain-text characters. Position 2 with count 12 takes "c", a
    // separator, the 8 of the table, a separator and "d". A range starting in a cell gives that
    // cell's paragraphs, not a table, and stops at the cell's end. A count running past the end
    // adds an empty last paragraph, seen as the trailing break; the exact length 15 does not.
    struct Case {
        const char* name;
        int pos, count;
        std::u16string text;
        int parts;
    } cases[] = {
        {"inside one paragraph", 1, 1, u"b", 1},
        {"across paragraphs and a table", 2, 12, u"c\r\nin\r\nB\r\nC\r\nD\r\nd", 3},
        {"inside one cell", 5, 1, u"n", 1},
        {"past the end of a cell", 5, 50, u"n\r\n", 2},
        {"past the end of the document", 14, 50, u"e\r\n", 2},
        {"whole document", 0, 15, u"abc\r\nin\r\nB\r\nC\r\nD\r\nde", 3},
        {"nothing", 2, 0, u"", 1},
    };
    for (const Case& c : cases) {
        RichText copy = doc.Copy(c.pos, c.count);
        EXPECT_EQ(copy.GetPlainText(), c.text) << c.name;
        EXPECT_EQ(copy.GetPartCount(), c.parts) << c.name;
        // Even a copy of nothing takes the full style table along, so the style ids in the copied
        // paragraphs still resolve.
        EXPECT_EQ(copy.styles.GetCount(), doc.styles.GetCount()) << c.name;
    }

    RichText empty;
    EXPECT_EQ(empty.Copy(0, 10).GetPartCount(), 0);
}

TEST(RichText, CopyingIsDeepAndMovingEmpties) {
    RichText doc = Sample();
    RichText copy = doc;
    // The change goes into a cell inside a table, the deepest level of nesting here; a copy that
    // shared its tables would alter the original too.
    copy.GetTable(1).GetCell(0, 0).text.SetPara(0, Para(u"changed"), copy.styles);
    EXPECT_EQ(doc.GetTable(1).GetCell(0, 0).text.GetPlainText(), u"in");

    RichText moved = std::move(copy);
    // Reading a moved-from document is intended: moving leaves it with no parts and length 0, by
    // construction and by assignment.
    EXPECT_EQ(copy.GetPartCount(), 0);
    EXPECT_EQ(copy.GetLength(), 0);
    EXPECT_EQ(moved.GetTable(1).GetCell(0, 0).text.GetPlainText(), u"changed");
    RichText assigned;
    assigned = std::move(moved);
    EXPECT_EQ(moved.GetPartCount(), 0);
    EXPECT_EQ(assigned.GetPartCount(), 3);
}

// Packed contents on either side of what a stored paragraph holds in place (an empty paragraph
// packs to 3 bytes, each character of "x" adds one), in a list long enough to move from one
// array to blocks: every part reads back after appending, copying, moving and storing anew.
TEST(RichText, LongPartListsAndContentsOfEverySize) {
    const size_t block = BlockList<int>::kBlock;
    auto text = [](int i) {
        // Lengths run from 2 to 13 characters. The last letter cycles by 26 and the length by 12,
        // so a text recurs only after 156 parts, and a part read from a nearby wrong place is
        // noticed.
        return std::u16string(size_t(i % 12), u'x') + u"." +
               std::u16string(1, char16_t(u'a' + i % 26));
    };
    RichTxt txt;
    // Two full blocks and three parts more, so the list reaches into a third block.
    const int count = int(2 * block + 3);
    for (int i = 0; i < count; i++) {
        if (i == int(block) + 1) {
            // A table among the paragraphs, where the single array has just become blocks.
            txt.SetTable(i, Table(Paras({u"cell"})));
            continue;
        }
        txt.SetPara(i, Para(text(i)), RichStyles());
    }
    auto check = [&](const RichTxt& t, const char* what) {
        // A failed ASSERT leaves only this lambda, not the test, so the later checks still run;
        // the name passed in tells which list failed.
        ASSERT_EQ(t.GetPartCount(), count) << what;
        for (int i = 0; i < count; i++) {
            if (i == int(block) + 1) {
                EXPECT_TRUE(t.IsTable(i)) << what;
                continue;
            }
            ASSERT_TRUE(t.IsPara(i)) << what << " " << i;
            EXPECT_EQ(t.GetPara(i, RichStyles()).GetPlainText(), text(i)) << what << " " << i;
            EXPECT_EQ(t.GetStoredPara(i).length, int(text(i).size())) << what << " " << i;
        }
    };
    check(txt, "appended");
    RichTxt copy = txt;
    check(copy, "copied");
    RichTxt moved = std::move(copy);
    check(moved, "moved");
    EXPECT_EQ(copy.GetPartCount(), 0);
    // Storing anew over a long content, a short one and the table.
    moved.SetPara(11, Para(u"a"), RichStyles());
    moved.SetPara(0, Para(u"0123456789"), RichStyles());
    moved.SetPara(int(block) + 1, Para(u"no table"), RichStyles());
    EXPECT_EQ(moved.GetPara(11, RichStyles()).GetPlainText(), u"a");
    EXPECT_EQ(moved.GetPara(0, RichStyles()).GetPlainText(), u"0123456789");
    EXPECT_TRUE(moved.IsPara(int(block) + 1));
    EXPECT_EQ(moved.GetTableCount(), 0);
    check(txt, "the original after changes to its copy");
    // A part far past the end grows the list with empty paragraphs.
    RichTxt grown;
    grown.SetPara(int(3 * block), Para(u"last"), RichStyles());
    ASSERT_EQ(grown.GetPartCount(), int(3 * block) + 1);
    // There are 3 * block separators before "last", each one position long but two characters in
    // plain text, hence the 6 * block below.
    EXPECT_EQ(grown.GetLength(), int(3 * block) + 4);
    EXPECT_EQ(grown.GetPlainText().substr(size_t(6 * block)), u"last");
}

TEST(RichText, ApplyZoom) {
    RichText doc;
    StyleId s{7, 0, 0, 0};
    RichStyle style;
    style.format.left_margin = 300;
    style.format.run_format.font.height = 150;
    doc.SetStyle(s, style);
    RichParagraph p;
    // Margin and font height match the style, while first_indent and the object's size belong to
    // the paragraph alone, so zooming has to reach both places.
    p.format = doc.GetStyle(s).format;
    p.format.first_indent = -150;
    p.AppendText(u"x", p.format.run_format);
    RichObject object;
    object.SetPayload("thing", "data", 600, 300);
    p.AppendObject(object, p.format.run_format);
    doc.SetPara(0, p);
    RichTxt cell;
    cell.SetPara(0, p, doc.styles);
    doc.SetTable(1, Table(std::move(cell)));
    doc.GetStoredPara(0).MakeCache().cached_width = 100;

    // All the sizes divide by 3, so two thirds is exact and rounding plays no part.
    doc.ApplyZoom(2, 3);
    EXPECT_EQ(doc.GetStyle(s).format.left_margin, 200);
    EXPECT_EQ(doc.GetStyle(s).format.run_format.font.height, 100);
    for (RichParagraph q :
         {doc.GetPara(0), doc.GetTable(1).GetCell(0, 0).text.GetPara(0, doc.styles)}) {
        // Scaling happens once: 300 becomes 200. Were the factor applied through the style and
        // again through the paragraph, the margin would be about 133.
        EXPECT_EQ(q.format.left_margin, 200);
        EXPECT_EQ(q.format.first_indent, -100);
        EXPECT_EQ(q.runs.at(0).format.font.height, 100);
        EXPECT_EQ(q.runs.at(1).object.size, (Size{400, 200}));
    }
    EXPECT_EQ(doc.GetStoredPara(0).CachedWidth(), -1);
}
