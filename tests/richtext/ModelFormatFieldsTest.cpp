// The description of the format fields against what packing, unpacking, zoom and the dump do.
#include "richtext/model/RichDump.h"
#include "richtext/model/RichFormatFields.h"
#include "richtext/model/RichText.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// One change of each paragraph field away from the default format, and the header bit the
// packed form gives that field.
struct ParaCase {
    RichField field;
    uint16_t bit;
    std::function<void(RichParaFormat&)> change;
};

const std::vector<ParaCase>& ParaCases() {
    static const std::vector<ParaCase> cases = {
        {RichField::Align, 0x0001, [](RichParaFormat& f) { f.align = RichAlign::Center; }},
        {RichField::SpaceBefore, 0x0002, [](RichParaFormat& f) { f.space_before = 1000; }},
        {RichField::LeftMargin, 0x0004, [](RichParaFormat& f) { f.left_margin = 1000; }},
        {RichField::FirstIndent, 0x0008, [](RichParaFormat& f) { f.first_indent = 1000; }},
        {RichField::RightMargin, 0x0010, [](RichParaFormat& f) { f.right_margin = 1000; }},
        {RichField::SpaceAfter, 0x0020, [](RichParaFormat& f) { f.space_after = 1000; }},
        {RichField::Bullet, 0x0040, [](RichParaFormat& f) { f.bullet = RichBullet::Square; }},
        {RichField::KeepTogether, 0x0080, [](RichParaFormat& f) { f.keep_together = true; }},
        {RichField::PageBreakBefore, 0x0100, [](RichParaFormat& f) { f.page_break_before = true; }},
        {RichField::TabSize, 0x0200, [](RichParaFormat& f) { f.tab_size = 1000; }},
        {RichField::Label, 0x0400, [](RichParaFormat& f) { f.label = "here"; }},
        {RichField::KeepWithNext, 0x0800, [](RichParaFormat& f) { f.keep_with_next = true; }},
        {RichField::AllowOrphans, 0x1000, [](RichParaFormat& f) { f.allow_orphans = true; }},
        {RichField::Numbering, 0x2000, [](RichParaFormat& f) { f.numbering.number_levels[0] = 1; }},
        {RichField::LineSpacing, 0x4000,
         [](RichParaFormat& f) { f.line_spacing = RichLineSpacing::Double; }},
        {RichField::TabStops, 0x8000,
         [](RichParaFormat& f) {
             f.tab_stops.push_back({1000, RichTabAlign::Right, {}});
         }},
    };
    return cases;
}

// One change of each packed run field, and the code that writes it.
struct RunCase {
    RichField field;
    int code;
    std::function<void(RichRunFormat&)> change;
};

const std::vector<RunCase>& RunCases() {
    static const std::vector<RunCase> cases = {
        {RichField::Bold, 13, [](RichRunFormat& f) { f.font.Bold(); }},
        {RichField::Italic, 16, [](RichRunFormat& f) { f.font.Italic(); }},
        {RichField::Underline, 19, [](RichRunFormat& f) { f.font.Underline(); }},
        {RichField::Strikeout, 25, [](RichRunFormat& f) { f.font.flags |= Font::STRIKEOUT; }},
        {RichField::SmallCaps, 22, [](RichRunFormat& f) { f.small_caps = true; }},
        {RichField::Dashed, 28, [](RichRunFormat& f) { f.dashed = true; }},
        {RichField::Script, 11, [](RichRunFormat& f) { f.script = RichScript::Sub; }},
        {RichField::Face, 4, [](RichRunFormat& f) { f.font.face = Font::SERIF; }},
        {RichField::Height, 5, [](RichRunFormat& f) { f.font.height = 200; }},
        {RichField::LinkTarget, 10, [](RichRunFormat& f) { f.link_target = "x"; }},
        {RichField::TextColor, 7, [](RichRunFormat& f) { f.text_color = Color(1, 2, 3); }},
        {RichField::Background, 8, [](RichRunFormat& f) { f.background = Color(1, 2, 3); }},
        {RichField::Language, 6, [](RichRunFormat& f) { f.language = 178867; }},
        {RichField::IndexEntry, 2, [](RichRunFormat& f) { f.index_entry.push_back(u'x'); }},
    };
    return cases;
}

uint16_t PackedMask(const std::string& packed) {
    return uint16_t(uint8_t(packed[0]) | uint8_t(packed[1]) << 8);
}

} // namespace

TEST(RichFormatFields, EveryHeaderFieldHasItsBitAndComesBack) {
    std::set<RichField> covered;
    for (const ParaCase& c : ParaCases()) {
        SCOPED_TRACE(FieldInfo(c.field).name);
        EXPECT_EQ(HeaderBit(c.field), c.bit);
        RichParagraph p;
        c.change(p.format);
        std::vector<RichObject> objects;
        const std::string packed = p.Pack(RichParaFormat(), objects);
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(PackedMask(packed), c.bit);
        RichParagraph back;
        back.Unpack(packed, objects, RichParaFormat());
        EXPECT_TRUE(back.format == p.format);
        EXPECT_TRUE(back.runs.empty()); // the header took every byte it wrote
        covered.insert(c.field);
    }
    // Every row with a header bit is one of the cases: the mask is the table's.
    for (const RichFieldInfo& row : RichFormatFields())
        EXPECT_EQ(row.header_bit != 0, covered.count(row.field) == 1) << row.name;
}

TEST(RichFormatFields, EveryRunFieldHasItsCodeAndComesBack) {
    std::set<RichField> covered;
    for (const RunCase& c : RunCases()) {
        SCOPED_TRACE(FieldInfo(c.field).name);
        EXPECT_EQ(FieldInfo(c.field).run_code + (c.code >= 12 ? 1 : 0), c.code);
        RichParagraph p;
        RichRunFormat f;
        c.change(f);
        p.AppendText(u"a", f);
        std::vector<RichObject> objects;
        const std::string packed = p.Pack(RichParaFormat(), objects);
        ASSERT_GE(packed.size(), 4u);
        EXPECT_EQ(PackedMask(packed), 0);
        EXPECT_EQ(uint8_t(packed[2]), c.code);
        EXPECT_EQ(packed.back(), 'a');
        RichParagraph back;
        back.Unpack(packed, objects, RichParaFormat());
        ASSERT_EQ(back.runs.size(), 1u);
        EXPECT_TRUE(back.runs[0].format == f);
        covered.insert(c.field);
    }
    for (const RichFieldInfo& row : RichFormatFields())
        EXPECT_EQ(row.run_code != 0, covered.count(row.field) == 1) << row.name;
}

TEST(RichFormatFields, ZoomScalesTheLengthsTheTableNames) {
    // At 1/2 every length halves, the indent as the difference of its zoomed edges, the height
    // rounded; nothing else changes. Each case sets its field beside a margin of 1001.
    for (const ParaCase& c : ParaCases()) {
        SCOPED_TRACE(FieldInfo(c.field).name);
        RichParaFormat f;
        f.left_margin = 1001;
        c.change(f);
        RichParaFormat expected = f;
        expected.run_format.font.height = 50;
        expected.space_before = f.space_before / 2;
        expected.left_margin = f.left_margin / 2;
        expected.first_indent = (f.left_margin + f.first_indent) / 2 - f.left_margin / 2;
        expected.right_margin = f.right_margin / 2;
        expected.space_after = f.space_after / 2;
        expected.tab_size = f.tab_size / 2;
        for (RichTabStop& stop : expected.tab_stops) stop.position /= 2;
        RichParaFormat zoomed = f;
        ZoomParaFormat(zoomed, 1, 2);
        EXPECT_TRUE(zoomed == expected);
    }
    const std::set<RichField> lengths = {RichField::SpaceBefore, RichField::LeftMargin,
                                         RichField::FirstIndent, RichField::RightMargin,
                                         RichField::SpaceAfter,  RichField::TabSize,
                                         RichField::TabStops,    RichField::Height};
    for (const RichFieldInfo& row : RichFormatFields())
        EXPECT_EQ(row.zoom != RichZoom::None, lengths.count(row.field) == 1) << row.name;
}

TEST(RichFormatFields, TheDumpNamesEveryFieldAsTheTableDoes) {
    RichText doc;
    RichParagraph p;
    p.AppendText(u"a", {});
    doc.SetPara(0, p);
    const std::string json = DumpRichTextJson(doc);
    for (const RichFieldInfo& row : RichFormatFields()) {
        // The four font flags are bits of the font's "flags".
        if (row.field == RichField::Bold || row.field == RichField::Italic ||
            row.field == RichField::Underline || row.field == RichField::Strikeout)
            continue;
        std::string key = "\"";
        key += row.name;
        key += "\":";
        EXPECT_NE(json.find(key), std::string::npos) << row.name;
    }
}
