// Paragraphs: runs, positions, trimming, zoom, and the packed form byte for byte.
#include "richtext/model/RichParagraph.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <utility>

namespace {

// The bytes are read as unsigned, or those from 0x80 up would be extended with sign bits and print
// as more than two digits. Two digits, a space and the terminator just fill the buffer. The last
// space is dropped if there is one, as pop_back must not be called on an empty string.
std::string Hex(const std::string& s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

RichRunFormat Bold(RichRunFormat f = {}) {
    f.font.Bold();
    return f;
}

RichRunFormat BoldItalic() {
    RichRunFormat f = Bold();
    f.font.Italic();
    return f;
}

// The type name is one that is not registered, so the size passed in is all that the object's
// sizes depend on.
RichObject Object(int cx, int cy) {
    RichObject o;
    o.SetPayload("no such type", "payload", cx, cy);
    return o;
}

// Packs and unpacks with one style, because the packed form holds just what differs from it. The
// objects travel beside the string in a vector and must be handed back in the order in which Pack
// collected them.
RichParagraph RoundTrip(const RichParagraph& p, const RichParaFormat& style,
                        std::vector<RichObject>* objects_out = nullptr) {
    std::vector<RichObject> objects;
    std::string packed = p.Pack(style, objects);
    RichParagraph back;
    back.Unpack(packed, objects, style);
    if (objects_out) *objects_out = objects;
    return back;
}

} // namespace

TEST(RichParagraph, LengthRunsAndPlainText) {
    RichParagraph p;
    p.AppendText(u"abc", {});
    p.AppendObject(Object(10, 10), {});
    p.AppendField(77, "param", {});
    p.AppendText(u"de", Bold());
    // Three letters, one for the object, one for the field and two letters more.
    EXPECT_EQ(p.Length(), 7);
    EXPECT_TRUE(p.runs[1].IsObject());
    EXPECT_TRUE(p.runs[2].IsField());
    EXPECT_TRUE(p.runs[2].field_runs().empty()); // no field type is registered
    // An object and a field each stand as one 0x7F unit. The literal is split because the hex
    // escape would otherwise take in the d and the e.
    EXPECT_EQ(p.GetPlainText(), u"abc\x7f\x7f"
                                u"de");
    EXPECT_FALSE(p.HasLabelOrIndex());
    p.runs[3].format.index_entry = u"entry";
    EXPECT_TRUE(p.HasLabelOrIndex());
    p.runs[3].format.index_entry.clear();
    p.format.label = "here";
    EXPECT_TRUE(p.HasLabelOrIndex());

    // FindRun returns the run and changes the position into an offset inside it. A position on a
    // border belongs to the run that starts there: 3 is the object at offset 0. At or past the end
    // the result is the number of runs.
    struct Case {
        int position, run, offset;
    } cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 1, 0}, {4, 2, 0},
                 {5, 3, 0}, {6, 3, 1}, {7, 4, 0}, {100, 4, 93}};
    for (const Case& c : cases) {
        int pos = c.position;
        int run = p.FindRun(pos);
        EXPECT_EQ(run, c.run) << c.position;
        // Past the last run there is no run for the offset to refer to, so it is not compared.
        if (run < 4) {
            EXPECT_EQ(pos, c.offset) << c.position;
        }
    }
}

TEST(RichParagraph, RegisteredFieldTypeGivesTheRuns) {
    // Gives the parameter back unchanged as a single run in the field's format, so the test can
    // see both arrive.
    class Upper : public RichFieldType {
    public:
        std::vector<RichRun> Evaluate(const std::string& param,
                                      const RichRunFormat& format) const override {
            RichRun run;
            // Each char becomes one unit, which is enough for the ASCII parameters used here.
            run.text = std::u16string(param.begin(), param.end());
            run.format = format;
            return {run};
        }
    };
    // FindFieldType returns the address of this object, so it must not end with the test.
    static const Upper upper;
    RegisterFieldType(0xF1E1D, upper);
    EXPECT_EQ(FindFieldType(0xF1E1D), &upper);
    EXPECT_EQ(FindFieldType(0xF1E1E), nullptr);

    RichParagraph p;
    p.AppendText(u"a", {});
    p.AppendField(0xF1E1D, "shown", Bold());
    p.AppendText(u"b", {});
    ASSERT_EQ(p.runs[1].field_runs().size(), 1u);
    EXPECT_EQ(p.runs[1].field_runs()[0].text, u"shown");
    // The field counts as one unit however long the text in its runs is.
    EXPECT_EQ(p.Length(), 3);

    std::vector<RichObject> objects;
    RichParagraph back;
    back.Unpack(p.Pack(RichParaFormat(), objects), objects, RichParaFormat());
    ASSERT_EQ(back.runs.size(), 3u);
    EXPECT_EQ(back.runs[1].field_id, 0xF1E1Du);
    EXPECT_EQ(back.runs[1].field_param(), "shown");
    // The runs come back along with the id and the parameter, and the field's bold does not spread
    // to the text after it.
    ASSERT_EQ(back.runs[1].field_runs().size(), 1u);
    EXPECT_EQ(back.runs[1].field_runs()[0].text, u"shown");
    EXPECT_TRUE(back.runs[1].format.font.IsBold());
    EXPECT_FALSE(back.runs[2].format.font.IsBold());
}

// A field's parameter and runs live apart from the run: copies must not share them, and a run
// that is no field reads them as empty.
TEST(RichParagraph, FieldPartsBelongToTheirRun) {
    RichRun field;
    field.field_id = 7;
    field.field_param() = "param";
    field.field_runs().emplace_back().text = u"shown";

    RichRun copy = field;
    // Changing the copy in both parts must leave the original as it was.
    copy.field_param() += "!";
    copy.field_runs()[0].text = u"changed";
    EXPECT_EQ(field.field_param(), "param");
    EXPECT_EQ(field.field_runs()[0].text, u"shown");

    RichRun assigned;
    // The text set here is what the assignment has to replace, besides adding the field parts.
    assigned.text = u"old";
    assigned = copy;
    EXPECT_EQ(assigned.field_param(), "param!");
    ASSERT_EQ(assigned.field_runs().size(), 1u);
    EXPECT_EQ(assigned.field_runs()[0].text, u"changed");
    assigned = RichRun();
    // The const view reads the parts through the const accessors, which a run without a field must
    // answer with empty values.
    EXPECT_TRUE(std::as_const(assigned).field_param().empty());
    EXPECT_TRUE(std::as_const(assigned).field_runs().empty());

    RichRun moved = std::move(copy);
    EXPECT_EQ(moved.field_param(), "param!");

    const RichRun text;
    EXPECT_TRUE(text.field_param().empty());
    EXPECT_TRUE(text.field_runs().empty());
}

TEST(RichParagraph, Trim) {
    // Builds a new paragraph for each case because trimming changes it. The letters are at 0 to 2,
    // the object at 3 and the bold letters at 4 and 5.
    auto make = [] {
        RichParagraph p;
        p.AppendText(u"abc", {});
        p.AppendObject(Object(10, 10), {});
        p.AppendText(u"de", Bold());
        return p;
    };
    // TrimFront drops everything before the position and TrimBack everything from it on. With 4
    // the first leaves "de" and the second "abc" and the object. Past the end, TrimFront empties
    // the paragraph while TrimBack leaves it whole.
    struct Case {
        int front, back; // -1: not applied
        std::u16string text;
    } cases[] = {
        {1, -1,
         u"bc\x7f"
         u"de"},
        {3, -1,
         u"\x7f"
         u"de"},
        {4, -1, u"de"},
        {5, -1, u"e"},
        {6, -1, u""},
        {99, -1, u""},
        {-1, 0, u""},
        {-1, 2, u"ab"},
        {-1, 3, u"abc"},
        {-1, 4, u"abc\x7f"},
        {-1, 5,
         u"abc\x7f"
         u"d"},
        {-1, 99,
         u"abc\x7f"
         u"de"},
    };
    for (const Case& c : cases) {
        RichParagraph p = make();
        if (c.front >= 0) p.TrimFront(c.front);
        if (c.back >= 0) p.TrimBack(c.back);
        EXPECT_EQ(p.GetPlainText(), c.text) << c.front << " " << c.back;
        // Text units can be counted against the length because the object is one unit in both.
        EXPECT_EQ(p.Length(), int(c.text.size()));
    }
}

TEST(RichParagraph, ApplyZoom) {
    RichParagraph p;
    p.format.left_margin = 300;
    RichRunFormat f;
    f.font.height = 150;
    p.AppendText(u"a", f);
    p.AppendObject(Object(500, 301), f);
    uint64_t serial = p.runs[1].object.serial;
    p.ApplyZoom(2, 3);
    EXPECT_EQ(p.format.left_margin, 200);
    EXPECT_EQ(p.runs[0].format.font.height, 100);
    // 500 * 2 / 3 is 333 and 301 * 2 / 3 is 200, both with the fraction dropped. The new size also
    // gives the object a new serial.
    EXPECT_EQ(p.runs[1].object.size, (Size{333, 200}));
    EXPECT_NE(p.runs[1].object.serial, serial);
}

TEST(RichParagraph, PackedBytes) {
    RichParaFormat style;
    RichObject object = Object(10, 20);
    // The expected bytes start with a 16-bit mask, low byte first, that says which paragraph
    // fields differ from the style. The values of those fields follow, then format codes mixed
    // with the text. Units from 0x80 up take two or three bytes, and a format code is written when
    // the format changes.
    struct Case {
        const char* name;
        RichParagraph p;
        const char* bytes;
    };
    // Starts each paragraph from the style, so the bytes show nothing but what the case itself
    // changes.
    auto para = [&](auto build) {
        RichParagraph p;
        p.format = style;
        build(p);
        return p;
    };
    Case cases[] = {
        {"plain empty", para([](RichParagraph&) {}), "00 00"},
        {"empty bold", para([](RichParagraph& p) { p.format.run_format = Bold(); }), "00 00 0D"},
        {"two letters", para([](RichParagraph& p) { p.AppendText(u"ab", {}); }), "00 00 61 62"},
        {"e acute", para([](RichParagraph& p) { p.AppendText(u"\u00e9", {}); }), "00 00 C3 A9"},
        {"three-byte unit", para([](RichParagraph& p) { p.AppendText(u"\u20ac", {}); }),
         "00 00 E2 82 AC"},
        {"tab", para([](RichParagraph& p) { p.AppendText(u"\t", {}); }), "00 00 09"},
        {"ASCII around other units",
         para([](RichParagraph& p) { p.AppendText(u"a\u00e9b\u07ff\u0800c\u007f", {}); }),
         "00 00 61 C3 A9 62 DF BF E0 A0 80 63 7F"},
        {"label", para([](RichParagraph& p) {
             // The label sets bit 10 of the mask, hence 00 04, and is written as its length and
             // its four bytes.
             p.format.label = "same";
             p.AppendText(u"x", {});
         }),
         "00 04 04 73 61 6D 65 78"},
        {"bold then the style", para([](RichParagraph& p) {
             // 0D turns bold on for the first letter and 0E takes it back for the second. No code
             // comes before a run that is already in the current format.
             p.AppendText(u"a", Bold());
             p.AppendText(u"b", {});
         }),
         "00 00 0D 61 0E 62"},
        {"bold off against a bold style's run", para([](RichParagraph& p) {
             p.AppendText(u"a", {});
             p.AppendText(u"b", Bold());
             p.AppendText(u"c", BoldItalic());
         }),
         "00 00 61 0D 62 10 63"},
        {"object between texts", para([&](RichParagraph& p) {
             p.AppendText(u"a", {});
             // The object is the single byte 1F in the string; its content goes into the vector
             // that Pack fills.
             p.AppendObject(object, {});
             p.AppendText(u"b", {});
         }),
         "00 00 61 1F 62"},
        {"hanging indent", para([](RichParagraph& p) {
             // Bits 0 and 3 make the mask 09 00. The indent of -150 is stored as 65536 - 150 =
             // 0xFF6A, so 6A FF.
             p.format.first_indent = -150;
             p.format.align = RichAlign::Center;
         }),
         "09 00 03 00 6A FF"},
        {"face, height and colours", para([](RichParagraph& p) {
             // Codes 04, 05 and 07 bring the face, the height and the colour, low byte first. On
             // the way back to the style, face and height are written as FF FF, while the colour
             // is written out in full.
             RichRunFormat f;
             f.font.face = 6;
             f.font.height = 0x123;
             f.text_color = Color(1, 2, 3);
             p.AppendText(u"x", f);
             p.AppendText(u"y", {});
         }),
         "00 00 04 06 00 05 23 01 07 01 02 03 00 78 04 FF FF 05 FF FF 07 00 00 00 00 79"},
        {"script, link and index entry", para([](RichParagraph& p) {
             // The link after 0A is its length and its bytes. The index entry after 02 counts
             // 16-bit units, so a length of 1 is followed by the two bytes 49 00.
             RichRunFormat f;
             f.script = RichScript::Super;
             f.link_target = "L";
             f.index_entry = u"I";
             p.AppendText(u"x", f);
         }),
         "00 00 0B 01 0A 01 4C 02 01 49 00 78"},
        {"tab stops and line spacing", para([](RichParagraph& p) {
             // The stop at INT_MIN is left out, so the count after the line spacing byte is 1 and
             // not 2. The other stop is its position in four bytes, then one byte for alignment
             // and one for fill.
             p.format.line_spacing = RichLineSpacing::Double;
             p.format.tab_stops = {{INT_MIN, RichTabAlign::Left, RichTabFill::None},
                                   {0x1000, RichTabAlign::Right, RichTabFill::Underline}};
         }),
         "00 C0 FE 01 00 00 10 00 00 02 03"},
    };
    for (Case& c : cases) {
        // A new vector for each case, so that no objects from an earlier one are in it.
        std::vector<RichObject> objects;
        EXPECT_EQ(Hex(c.p.Pack(style, objects)), c.bytes) << c.name;
    }

    // The label is written even when the style has the same one.
    RichParaFormat labelled;
    labelled.label = "same";
    RichParagraph p;
    p.format = labelled;
    std::vector<RichObject> objects;
    EXPECT_EQ(Hex(p.Pack(labelled, objects)), "00 04 04 73 61 6D 65");
}

TEST(RichParagraph, UnpackedFormsOfTheEdgeCases) {
    RichParaFormat style;
    RichParagraph p;
    // Without runs there is no text to carry the format, so it must come back from the code that
    // follows the mask.
    p.format.run_format = Bold();
    RichParagraph back = RoundTrip(p, style);
    EXPECT_TRUE(back.runs.empty());
    EXPECT_TRUE(back.format.run_format.font.IsBold());

    // Two adjacent runs in one format come back as one.
    p = {};
    // The packed text has no code between the two runs, so nothing in it tells where the first one
    // ended.
    p.AppendText(u"ab", {});
    p.AppendText(u"cd", {});
    back = RoundTrip(p, style);
    ASSERT_EQ(back.runs.size(), 1u);
    EXPECT_EQ(back.runs[0].text, u"abcd");

    // An object between two texts: three runs, one object.
    p = {};
    p.AppendText(u"a", {});
    p.AppendObject(Object(10, 20), Bold());
    p.AppendText(u"b", {});
    std::vector<RichObject> objects;
    back = RoundTrip(p, style, &objects);
    EXPECT_EQ(objects.size(), 1u);
    ASSERT_EQ(back.runs.size(), 3u);
    EXPECT_EQ(back.runs[0].text, u"a");
    EXPECT_TRUE(back.runs[1].IsObject());
    // The object comes from the vector with its serial unchanged, so pictures keyed by serial
    // still match it.
    EXPECT_EQ(back.runs[1].object.serial, p.runs[1].object.serial);
    EXPECT_TRUE(back.runs[1].format.font.IsBold());
    EXPECT_EQ(back.runs[2].text, u"b");
    // The bold set for the object must be taken back before the text that follows it.
    EXPECT_FALSE(back.runs[2].format.font.IsBold());
}

TEST(RichParagraph, SixteenBitHeaderFieldsComeBackSigned) {
    RichParaFormat style;
    for (int v : {-150, -32768, -1, 0, 1, 32767, 600}) {
        RichParagraph p;
        p.format.first_indent = v;
        p.format.left_margin = v;
        p.format.space_before = v;
        p.format.right_margin = v;
        p.format.space_after = v;
        p.format.tab_size = v;
        p.format.bullet = RichBullet(v);
        p.format.align = RichAlign(v);
        RichParagraph back = RoundTrip(p, style);
        EXPECT_EQ(back.format.first_indent, v);
        EXPECT_EQ(back.format.left_margin, v);
        EXPECT_EQ(back.format.space_before, v);
        EXPECT_EQ(back.format.right_margin, v);
        EXPECT_EQ(back.format.space_after, v);
        EXPECT_EQ(back.format.tab_size, v);
        EXPECT_EQ(int(back.format.bullet), v);
        EXPECT_EQ(int(back.format.align), v);
    }
    // Beyond 16 bits a field keeps the nearest value it can hold, not the low bits.
    for (auto [v, kept] : {std::pair{32768, 32767},
                           {65536 + 100, 32767},
                           {INT_MAX, 32767},
                           {-32769, -32768},
                           {-65536 - 100, -32768},
                           {INT_MIN + 1, -32768}}) {
        RichParagraph p;
        p.format.first_indent = v;
        p.format.left_margin = v;
        p.format.space_before = v;
        p.format.right_margin = v;
        p.format.space_after = v;
        p.format.tab_size = v;
        const RichParaFormat back = RoundTrip(p, style).format;
        EXPECT_EQ(back.first_indent, kept) << v;
        EXPECT_EQ(back.left_margin, kept) << v;
        EXPECT_EQ(back.space_before, kept) << v;
        EXPECT_EQ(back.right_margin, kept) << v;
        EXPECT_EQ(back.space_after, kept) << v;
        EXPECT_EQ(back.tab_size, kept) << v;
    }
}

TEST(RichParagraph, EmptyLabelAgainstALabelledStyleStaysEmpty) {
    RichParaFormat style;
    style.label = "style";
    RichParagraph p;
    p.format = style;
    // An empty label that differs from the style's has to be written as empty. If it were left
    // out, unpacking would give the paragraph the style's label.
    p.format.label.clear();
    EXPECT_EQ(RoundTrip(p, style).format.label, "");
}

// ---------------------------------------------------------------------------------------------
// Round trip over random paragraphs

namespace {

class RandomParagraphs {
public:
    // One seed gives one sequence, so a failing iteration can be reached again. The distribution
    // used below may give other numbers with another standard library.
    explicit RandomParagraphs(uint32_t seed) : rng_(seed) {}

    // Both ends are included.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(int percent) { return Int(0, 99) < percent; }

    // Every unit a paragraph may hold: tab, 30, and everything from 32 up.
    char16_t Unit() {
        // The values 4 and 5 both go to the default branch, so a third of the units come from the
        // whole range, surrogates without a partner included.
        switch (Int(0, 5)) {
        case 0:
            return u'\t';
        case 1:
            return char16_t(30);
        case 2:
            return char16_t(Int(32, 127));
        case 3:
            return char16_t(Int(0xEE00, 0xEEFF));
        default:
            return char16_t(Int(32, 0xFFFF));
        }
    }

    std::u16string Text(int max) {
        // The length may be 0. Such a text makes the empty runs that Normalize has to drop.
        std::u16string s(size_t(Int(0, max)), u' ');
        for (char16_t& c : s) c = Unit();
        return s;
    }

    std::string Bytes(int max) {
        std::string s(size_t(Int(0, max)), ' ');
        for (char& c : s) c = char(Int(0, 255));
        return s;
    }

    // Starts from the style and changes some of the fields, so the packing meets both equal and
    // differing values. The font width is not touched, as the packed form does not carry it.
    RichRunFormat RunFormat(const RichRunFormat& style) {
        RichRunFormat f = style;
        if (Chance(50)) f.font.face = uint16_t(Int(0, 20));
        if (Chance(50)) f.font.height = int16_t(Int(1, 2000));
        // Sets just the top four bits of the flags.
        f.font.flags = uint16_t(Int(0, 15) << 12);
        if (Chance(30)) f.language = uint32_t(Int(0, INT_MAX));
        if (Chance(30)) f.text_color = Color::FromRaw(uint32_t(Int(0, INT_MAX)));
        if (Chance(30)) f.background = Color::FromRaw(uint32_t(Int(INT_MIN, INT_MAX)));
        // Up to 300 bytes now and then, so that lengths too large for a single byte occur as well.
        if (Chance(20)) f.link_target = Bytes(Chance(10) ? 300 : 20);
        if (Chance(20)) f.index_entry = Text(Chance(10) ? 300 : 10);
        f.script = RichScript(Int(0, 2));
        f.small_caps = Chance(30);
        f.dashed = Chance(30);
        return f;
    }

    RichParaFormat ParaFormat(const RichParaFormat& style) {
        RichParaFormat f = style;
        // Draws from the full signed 16-bit range whatever the type of the field is, so the
        // enumerations also get values that have no name.
        auto maybe16 = [&]<typename T>(T& v) {
            if (Chance(40)) v = T(Int(-32768, 32767));
        };
        maybe16(f.align);
        maybe16(f.space_before);
        maybe16(f.left_margin);
        maybe16(f.first_indent);
        maybe16(f.right_margin);
        maybe16(f.space_after);
        maybe16(f.tab_size);
        maybe16(f.bullet);
        // Line spacing is packed into one byte, so its values stay within eight bits.
        if (Chance(40)) f.line_spacing = RichLineSpacing(Int(-128, 127));
        f.page_break_before = Chance(30);
        f.keep_together = Chance(30);
        f.keep_with_next = Chance(30);
        f.allow_orphans = Chance(30);
        if (Chance(30)) f.label = Bytes(Chance(10) ? 200 : 10);
        if (Chance(30)) {
            f.numbering.number_prefix = Bytes(5);
            f.numbering.number_suffix = Bytes(5);
            f.numbering.number_restart = Chance(50);
            for (uint8_t& l : f.numbering.number_levels) l = uint8_t(Int(0, 6));
        }
        if (Chance(30)) {
            // The list is emptied first, so the new one can also be empty where the style has
            // stops; that difference has to survive the packing.
            f.tab_stops.clear();
            // Positions begin at INT_MIN + 1 because packing leaves out a stop at INT_MIN, which
            // would then be missing on the way back.
            for (int i = Int(0, 5); i > 0; i--)
                f.tab_stops.push_back({Int(INT_MIN + 1, INT_MAX), RichTabAlign(Int(0, 255)),
                                       RichTabFill(Int(0, 255))});
        }
        return f;
    }

    std::vector<RichRun> Runs(const RichParaFormat& style, int depth) {
        std::vector<RichRun> runs;
        for (int i = Int(0, 6); i > 0; i--) {
            // The reference stays valid through the recursion below, which fills a vector of its
            // own.
            RichRun& run = runs.emplace_back();
            run.format = Chance(30) ? style.run_format : RunFormat(style.run_format);
            int kind = Int(0, 9);
            if (kind == 0) {
                run.object.SetPayload("thing", Bytes(5), Int(1, 100), Int(1, 100));
            } else if (kind == 1 && depth < 2) {
                run.field_id = uint32_t(Int(1, 1000));
                run.field_param() = Bytes(8);
                run.field_runs() = Runs(style, depth + 1);
            } else {
                run.text = Text(Chance(5) ? 400 : 12);
            }
        }
        return runs;
    }

private:
    std::mt19937 rng_;
};

// What a paragraph becomes through its packed form: adjacent text runs of one format merged,
// empty text runs dropped, every run at the style's font width, the paragraph's run format the
// last run's.
std::vector<RichRun> Normalize(const std::vector<RichRun>& runs, int width) {
    std::vector<RichRun> out;
    // Each run is taken by value because it is changed before it is stored.
    for (RichRun run : runs) {
        // The packed form has no font width, so each run comes back with the style's.
        run.format.font.width = int16_t(width);
        // Runs inside a field go through the packed form too and need the same treatment.
        run.field_runs() = Normalize(run.field_runs(), width);
        if (run.IsText()) {
            if (run.text.empty()) continue;
            // Compares with the last run kept, not with the previous one read. Thus "ab", an empty
            // run and "cd" become "abcd" if the outer two share a format, while an object or a
            // field between them keeps them apart.
            if (!out.empty() && out.back().IsText() && out.back().format == run.format) {
                out.back().text += run.text;
                continue;
            }
        }
        out.push_back(std::move(run));
    }
    return out;
}

void ExpectSameRuns(const std::vector<RichRun>& a, const std::vector<RichRun>& b,
                    const std::string& where) {
    // Gives the kinds of the runs in short for the failure text: three letters and an object read
    // "T3 O ".
    auto dump = [](const std::vector<RichRun>& runs) {
        std::string out;
        for (const RichRun& r : runs)
            out += (r.IsField()    ? "F"
                    : r.IsObject() ? "O"
                                   : "T" + std::to_string(r.text.size())) +
                   std::string(" ");
        return out;
    };
    // The loop below indexes both lists by the size of the first, so a difference in size has to
    // end this call.
    ASSERT_EQ(a.size(), b.size()) << where << ": " << dump(a) << "/ " << dump(b);
    for (size_t i = 0; i < a.size(); i++) {
        std::string at = where + " run " + std::to_string(i);
        EXPECT_EQ(a[i].text, b[i].text) << at;
        EXPECT_TRUE(a[i].format == b[i].format) << at;
        EXPECT_EQ(a[i].field_id, b[i].field_id) << at;
        EXPECT_EQ(a[i].field_param(), b[i].field_param()) << at;
        EXPECT_EQ(a[i].IsObject(), b[i].IsObject()) << at;
        if (a[i].IsObject() && b[i].IsObject()) {
            EXPECT_EQ(a[i].object.serial, b[i].object.serial) << at;
        }
        // Nested runs are compared by the same rules, with the path to them in the message.
        ExpectSameRuns(a[i].field_runs(), b[i].field_runs(), at + " field");
    }
}

} // namespace

TEST(RichParagraph, RandomRoundTrip) {
    RandomParagraphs gen(20261215);
    for (int iteration = 0; iteration < 2000; iteration++) {
        RichParaFormat style = gen.ParaFormat(RichParaFormat());
        style.run_format = gen.RunFormat(style.run_format);
        // The width is set on the style before the paragraph is made from it, so that paragraph
        // and runs start with it as well.
        style.run_format.font.width = int16_t(gen.Int(0, 50));
        // A paragraph has to take its style id from the style, so each iteration gives the style
        // one of its own.
        style.style_id = StyleId{1, 2, 3, uint32_t(iteration)};

        RichParagraph p;
        p.format = gen.ParaFormat(style);
        p.format.run_format = gen.RunFormat(style.run_format);
        p.runs = gen.Runs(style, 0);

        RichParagraph back = RoundTrip(p, style);

        RichParagraph expected = p;
        expected.format.style_id = style.style_id;
        // After unpacking, the paragraph's run format is the one in force at the end, which is
        // that of the last run, even if that run is empty. Its own run format survives just where
        // there are no runs.
        if (!p.runs.empty()) expected.format.run_format = p.runs.back().format;
        expected.format.run_format.font.width = style.run_format.font.width;
        expected.runs = Normalize(p.runs, style.run_format.font.width);

        std::string where = "iteration " + std::to_string(iteration);
        EXPECT_TRUE(back.format == expected.format) << where;
        // An empty run between two runs of one format leaves them apart on reading.
        ExpectSameRuns(Normalize(back.runs, style.run_format.font.width), expected.runs, where);
        // Merging and dropping empty runs changes the number of runs but not the length.
        EXPECT_EQ(back.Length(), p.Length()) << where;
        // Stops at the first bad iteration instead of repeating its messages for the rest.
        if (HasFailure()) break;
    }
}

// ---------------------------------------------------------------------------------------------
// Bad input

namespace {

// A paragraph that uses every part of the packed form.
RichParagraph RichestParagraph() {
    RichParagraph p;
    p.format.align = RichAlign::Justify;
    // This label and the two long texts below need the longer form of the length, so the cuts in
    // the next test also fall inside that form.
    p.format.label = std::string(200, 'L');
    p.format.numbering.number_prefix = "pre";
    p.format.numbering.number_levels[3] = 2;
    p.format.tab_stops = {{100, RichTabAlign::Right, RichTabFill::Dots},
                          {200, RichTabAlign::Center, RichTabFill::Dashes}};
    p.format.line_spacing = RichLineSpacing::OneAndHalf;
    RichRunFormat f;
    f.link_target = std::string(300, 'k');
    f.index_entry = std::u16string(300, u'i');
    f.text_color = Color(9, 9, 9);
    p.AppendText(u"text \u00e9\u20ac", f);
    p.AppendObject(Object(5, 5), Bold());
    // The reference points into p.runs and may not be used after the next append, which can move
    // the runs.
    RichRun& field = p.runs.emplace_back();
    field.field_id = 42;
    field.field_param() = "param";
    // Copies of the first text and of the object, so the nested stream holds a link, an index
    // entry and an object mark too.
    field.field_runs().push_back(p.runs[0]);
    field.field_runs().push_back(p.runs[1]);
    p.AppendText(u"tail", {});
    return p;
}

} // namespace

TEST(RichParagraph, UnpackOfTruncatedInputReadsOnlyWhatIsThere) {
    RichParaFormat style;
    std::vector<RichObject> objects;
    std::string packed = RichestParagraph().Pack(style, objects);
    ASSERT_EQ(objects.size(), 2u);
    // "text é€", the object, the field (one position each) and "tail".
    const std::u16string full = u"text \u00e9\u20ac\x7f\x7ftail";
    int length = 0;
    for (size_t n = 0; n <= packed.size(); n++) {
        // A copy of exactly n bytes, so that the sanitizers see any read past it.
        std::unique_ptr<char[]> bytes(new char[n ? n : 1]);
        std::copy(packed.begin(), packed.begin() + long(n), bytes.get());
        RichParagraph p;
        p.Unpack(std::string_view(bytes.get(), n), objects, style);
        // What is read is the front of the paragraph, growing with the bytes; only a character
        // cut inside its bytes may come out as another unit.
        const std::u16string text = p.GetPlainText();
        ASSERT_LE(text.size(), full.size()) << n;
        EXPECT_EQ(text.substr(0, text.empty() ? 0 : text.size() - 1),
                  full.substr(0, text.empty() ? 0 : text.size() - 1))
            << n;
        EXPECT_GE(p.Length(), length) << n;
        length = p.Length();
        if (n == packed.size()) {
            EXPECT_EQ(text, full);
        }
    }
}

TEST(RichParagraph, UnpackOfHostileInput) {
    RichParaFormat style;
    // FF starts a length of four bytes, so FF FF FF FF 7F is the largest int and FF FF FF FF FF is
    // -1 if read as signed. A character cut short keeps the bits it has: E2 82 gives 2 * 64 + 2 =
    // 0x82. A four-byte character becomes one space. A field whose nested length of 126 has
    // nothing behind it still counts as a field.
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"label longer than the input",
         std::string("\x00\x04\xFF\xFF\xFF\xFF\x7F"
                     "abc",
                     10),
         u""},
        {"negative label length",
         std::string("\x00\x04\xFF\xFF\xFF\xFF\xFF"
                     "xab",
                     10),
         u""},
        {"top-bit length byte",
         std::string("\x00\x04\x82"
                     "xab"
                     "c",
                     7),
         u"c"},
        {"index entry longer than the input",
         std::string("\x00\x00\x02\xFF\xFF\xFF\xFF\xFF"
                     "ab",
                     10),
         u""},
        {"tab stops counted past the input", std::string("\x00\x80\xFF\xFF\x01\x00\x00\x00\x01", 9),
         u""},
        {"object marks without objects",
         std::string("\x00\x00"
                     "a\x1F\x1F"
                     "b",
                     6),
         u"ab"},
        {"truncated two-byte character", std::string("\x00\x00\xC3", 3), u"\u0003"},
        {"truncated three-byte character", std::string("\x00\x00\xE2\x82", 4), u"\u0082"},
        {"four-byte character", std::string("\x00\x00\xF0\x9F\x98\x80!", 7), u" !"},
        {"six-byte lead at the end", std::string("\x00\x00\xFC\x80", 4), u" "},
        {"field with a lying nested length", std::string("\x00\x00\x03\x01\x00\x00\x00\x00\x7E", 9),
         u"\x7f"},
        {"codes 0 and 1 ignored",
         std::string("\x00\x00\x00\x01"
                     "a",
                     5),
         u"a"},
        {"only half a mask", std::string("\x00", 1), u""},
    };
    for (const Case& c : cases) {
        RichParagraph p;
        // No objects are passed, so each object mark in the input has nothing to refer to and
        // leaves no run.
        p.Unpack(c.bytes, {}, style);
        EXPECT_EQ(p.GetPlainText(), c.text) << c.name;
    }
}

TEST(RichParagraph, DeeplyNestedFieldsDoNotExhaustTheStack) {
    // Each level: code 3, a field id, an empty parameter, then the nested stream as a string.
    std::string nested = "x";
    // Built from the inside out: each pass puts 11 bytes before what is there, so 5000 levels come
    // to 55001 bytes.
    for (int depth = 0; depth < 5000; depth++) {
        std::string level = std::string("\x03\x01\x00\x00\x00\x00", 6);
        level += '\xFF';
        uint32_t n = uint32_t(nested.size());
        // The length goes in with its low byte first, as the FF before it calls for four bytes.
        for (int i = 0; i < 4; i++) level += char(n >> (8 * i));
        nested = level + nested;
    }
    RichParagraph p;
    p.Unpack(std::string("\x00\x00", 2) + nested, {}, RichParaFormat());
    // The outermost field is one unit, however deep the nesting inside it was.
    EXPECT_EQ(p.Length(), 1);
}

TEST(RichParagraph, UnpackOfRandomBytes) {
    std::mt19937 rng(7);
    RichParaFormat style;
    // One object, so the first object mark can be resolved and further ones cannot.
    std::vector<RichObject> objects = {Object(1, 1)};
    for (int i = 0; i < 20000; i++) {
        std::string bytes(size_t(rng() % 64), '\0');
        // Three bytes in four are below 32, where the format codes lie. With evenly spread bytes
        // most would be text, and the codes would seldom be reached.
        for (char& c : bytes) c = char(rng() % 4 ? rng() % 32 : rng());
        RichParagraph p;
        p.Unpack(bytes, objects, style);
        EXPECT_LE(p.Length(), int(bytes.size()));
        if (HasFailure()) break;
    }
}
