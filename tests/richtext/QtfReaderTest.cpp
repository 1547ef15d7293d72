// The QTF reader: the main loop, format codes, arguments, character sets, styles, the access
// key and syntax errors.
#include "QtfTest.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/RichObject.h"
#include "richtext/model/Utf8.h"
#include "tests/richtext/RecordingDraw.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

using qtf_test::Parts;
using qtf_test::ReadWithoutError;
using qtf_test::Utf8;
using Strings = std::vector<std::string>;

const char kId1[] = "CBCEF44A5C5DE06BC2D26276433A222F";
const char kId2[] = "A4892C5EA82AA2449AE1FEFED51ABF24";

StyleId Id(const char* hex) {
    StyleId id;
    EXPECT_TRUE(id.FromHex(hex));
    return id;
}

struct PartsCase {
    const char* name;
    std::string qtf;
    Strings parts;
};

TEST(QtfReader, MainLoopBuildsParagraphsAndRuns) {
    const PartsCase cases[] = {
        {"empty text", "", {""}},
        {"text and end", "abc&", {"abc", ""}},
        {"text alone", "abc", {"abc"}},
        {"block then plain", "[* bold] plain&", {"bold| plain", ""}},
        {"escaped hyphens", "a`-`-b", {"a--b"}},
        {"escaped bracket", "a\\[b`&c", {"a[b&c"}},
        {"sequence bytes are text", "*x=y{z", {"*x=y{z"}},
        {"character by code", "@$20AC;x", {"\u20ACx"}},
        {"character below 32", "@$1F;x", {"x"}},
        {"no-break space and tab", "a_b-|c", {"a\u00A0b\tc"}},
        {"line breaks carry nothing", "a\r\nb\tc", {"abc"}},
        {"field read and dropped", "a{:name:param:}b", {"ab"}},
        {"field without its brace", "a{:name:param:b", {"ab"}},
        {"field with escaped colons", "a{:n`:m:p`:q:}b", {"ab"}},
        {"raw text", "\1raw [*text]&\1x", {"raw [*text]&x"}},
        {"raw text lines", "\1a\nb", {"a", "b"}},
        {"page break", "a^^b", {"a", "b"}},
        {"utf-8 after {_}", "[{_} \xC3\xA9t\xC3\xA9]", {"\u00E9t\u00E9"}},
        {"three-byte utf-8", "\xE2\x82\xAC", {"\u20AC"}},
        // Four bytes are one character beyond U+FFFF, kept as its surrogate pair, and reading
        // goes on after it.
        {"four-byte utf-8",
         "a\xF0\x9F\x98\x80"
         "b&c",
         {"a\U0001F600b", "c"}},
        {"four-byte utf-8, lowest", "\xF0\x90\x80\x80", {"\U00010000"}},
        {"four-byte utf-8, highest", "\xF4\x8F\xBF\xBF", {"\U0010FFFF"}},
        {"four-byte utf-8 in a block", "[* \xF0\x9F\x91\x8D]x", {"\U0001F44D|x"}},
        {"character by code beyond FFFF", "@$1F600;x", {"\U0001F600x"}},
        {"character by code, highest", "@$10FFFF;", {"\U0010FFFF"}},
        {"character by code beyond 10FFFF", "@$110000;x", {"\uFFFDx"}},
        // A long run of digits saturates: it does not wrap round to "A" (2^32 + 0x41).
        {"character by code, long", "@$100000041;x", {"\uFFFDx"}},
        {"character by code, leading zeros", "@$00000000001F600;", {"\U0001F600"}},
        {"surrogate halves by code", "@$D83D;@$DE00;", {"\U0001F600"}},
        {"lead byte at the end", "a\xC3", {"a"}},
        // C3 takes the next byte, which cannot continue it; A9 takes the next one in turn.
        {"malformed bytes go by the lead byte", "\xC3\xC3\xA9\xA9", {"\uFFFD\uFFFD\uFFFD\uFFFD"}},
        {"codes end at a line feed", "[*\nx]", {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichText text = ReadWithoutError(c.qtf);
        EXPECT_EQ(Parts(text), c.parts);
    }
}

// The reader writes the stored form of a paragraph as its text arrives; what it stores must be
// what storing the paragraph's working form (runs and format, as read back) gives, byte for
// byte, with the same length and flags, while the text reads as it is written.
TEST(QtfReader, StoresParagraphsAsTheirWorkingFormPacks) {
    struct StoredCase {
        const char* name;
        std::string qtf;
        Strings parts;
        uint8_t access_key = kNoAccessKey;
    };
    const std::string style = "CBCEF44A5C5DE06BC2D26276433A222F";
    const StoredCase cases[] = {
        {"formats change mid-word", "ab[* cd]ef[/ g]h&", {"ab|cd|ef|g|h", ""}},
        {"the same format twice", "[* a][* b]c", {"ab|c"}},
        {"codes by number", "[* @$E9;]@$20AC;x", {"\u00E9|\u20ACx"}},
        {"two, three and four bytes",
         "\xC3\xA9[_ \xE2\x82\xAC]\xF0\x9F\x98\x80",
         {"\u00E9|\u20AC|\U0001F600"}},
        {"units kept and dropped", "@$EE41;@$EE05;@$EE1E;", {"\uEE41\uEE1E"}},
        {"tab and no-break space in a block", "[* a-|b_c]", {"a\tb\u00A0c"}},
        {"empty object reference", "[* a@@#5 ]b", {"a|b"}},
        {"object between formats",
         "a[* @@raw:1&1\x8A\x83\xC8\x82\x86\x82\x80\x80]b&[/ @@raw:1&1]",
         {"a|@|b", "@"}},
        {"a block at the paragraph end", "a[* b]&[/ ]&c", {"a|b", "", "c"}},
        {"label and index entry", "[:lbl: a][Ientry; b]", {"a|b"}},
        {"raw text after a block", "[* a]\1b[c\1", {"a|b[c"}},
        {"style redefined",
         "[*+150 $$1,0#" + style + ":h][+100 $$1,0#" + style + ":h][s1; a[* b]]",
         {"a|b"}},
        {"error at the end", "a[* b]c]d", {"a|b|c|ERROR: Unmatched ']': d"}},
        {"error after a format change", "[* a]@@", {"a|ERROR: Expected number: "}},
        // The text read since the last run is dropped with the error.
        {"error inside text", "[* a]bc\xF5", {"a|ERROR: Invalid UTF-8 sequence: \uFFFD"}},
        {"access key inside a word", "[* Hello] world", {"H|e|llo| world"}, 'E'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichText text = ReadQtfDocument(c.qtf, QtfColors::Fixed, c.access_key);
        EXPECT_EQ(Parts(text), c.parts);
        for (int i = 0; i < text.GetPartCount(); i++) {
            SCOPED_TRACE(i);
            const RichTxt::Para& read = text.GetStoredPara(i);
            RichTxt again;
            again.SetPara(0, text.GetPara(i), text.styles);
            const RichTxt::Para& stored = again.GetStoredPara(0);
            EXPECT_EQ(read.content(), stored.content());
            EXPECT_EQ(read.length, stored.length);
            EXPECT_EQ(read.has_label_or_index, stored.has_label_or_index);
            EXPECT_EQ(read.numbering_level, stored.numbering_level);
            EXPECT_EQ(read.style_id, stored.style_id);
        }
    }
}

TEST(QtfReader, RunsKeepTheFormatTheyWereReadIn) {
    RichText text = ReadQtfDocument("[* bold] plain&");
    RichParagraph p = text.GetPara(0);
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_TRUE(p.runs[0].format.font.IsBold());
    EXPECT_FALSE(p.runs[1].format.font.IsBold());
    EXPECT_EQ(p.runs[1].format.font, Font(Font::SANSSERIF, 100));

    // The codes do not end at "]": the letters after it are codes too, up to the blank.
    RichText after = ReadQtfDocument("[*]xyz abc");
    ASSERT_EQ(Parts(after), Strings{"abc"});
    EXPECT_TRUE(after.GetPara(0).runs[0].format.font.IsBold());
}

TEST(QtfReader, PageBreakMarksOnlyTheNextParagraph) {
    RichText text = ReadQtfDocument("a^^b&c");
    ASSERT_EQ(Parts(text), (Strings{"a", "b", "c"}));
    EXPECT_FALSE(text.GetPara(0).format.page_break_before);
    EXPECT_TRUE(text.GetPara(1).format.page_break_before);
    EXPECT_FALSE(text.GetPara(2).format.page_break_before);
}

// Codes read inside "[CODES x]"; the check sees the paragraph (its run format in runs[0]).
struct CodeCase {
    const char* codes;
    std::function<bool(const RichParagraph&)> check;
};

TEST(QtfReader, FormatCodes) {
    auto run = [](const RichParagraph& p) { return p.runs.at(0).format; };
    const CodeCase cases[] = {
        {"*/_-", [&](auto& p) { return run(p).font.flags == 0xF000; }},
        {"**", [&](auto& p) { return run(p).font.flags == 0; }},
        {"`", [&](auto& p) { return run(p).script == RichScript::Super; }},
        {"``", [&](auto& p) { return run(p).script == RichScript::Normal; }},
        {"`,", [&](auto& p) { return run(p).script == RichScript::Sub; }},
        {"cd", [&](auto& p) { return run(p).small_caps && run(p).dashed; }},
        {"+75", [&](auto& p) { return run(p).font.height == 75; }},
        {"5", [&](auto& p) { return run(p).font.height == 167; }},
        {"09", [&](auto& p) { return run(p).font.height == 400; }},
        {"G", [&](auto& p) { return run(p).font.face == 0; }},
        {"R", [&](auto& p) { return run(p).font.face == 4; }},
        {"C", [&](auto& p) { return run(p).font.face == 6; }},
        {"SA", [&](auto& p) { return run(p).font.face == 5; }},
        {".7", [&](auto& p) { return run(p).font.face == 7; }},
        {"!Liberation Mono!",
         [&](auto& p) { return run(p).font.face == FindFaceByName("Liberation Mono"); }},
        {"@(10.20.300)", [&](auto& p) { return run(p).text_color == Color(10, 20, 44); }},
        {"@(40)", [&](auto& p) { return run(p).text_color == Color(40, 40, 40); }},
        {"@(-1.2", [&](auto& p) { return run(p).text_color == Color(255, 2, 0); }},
        {"@6", [&](auto& p) { return run(p).text_color == Color(255, 0, 0); }},
        {"@m", [&](auto& p) { return run(p).text_color == Color(128, 0, 255); }},
        {"@z", [&](auto& p) { return run(p).text_color == Color(255, 255, 255); }},
        {"@~", [&](auto& p) { return run(p).text_color == Color(128, 0, 0); }},
        {"$Y", [&](auto& p) { return run(p).background == Color(255, 255, 192); }},
        {"$Y$n", [&](auto& p) { return run(p).background.IsNull(); }},
        {"^topic://a`^b^", [&](auto& p) { return run(p).link_target == "topic://a^b"; }},
        {"I\xC3\xA9t\xC3\xA9;", [&](auto& p) { return run(p).index_entry == u"\u00E9t\u00E9"; }},
        {"%EN-US", [&](auto& p) { return run(p).language == 178867; }},
        {"%de-AT",
         [&](auto& p) { return run(p).language == (4u << 15 | 5u << 10 | 1u << 5 | 20u); }},
        {"%00-00", [&](auto& p) { return run(p).language == 0; }},
        {"<", [](auto& p) { return p.format.align == RichAlign::Left; }},
        {">", [](auto& p) { return p.format.align == RichAlign::Right; }},
        {"=", [](auto& p) { return p.format.align == RichAlign::Center; }},
        {"#", [](auto& p) { return p.format.align == RichAlign::Justify; }},
        {"l100r-5i-150b40a60",
         [](auto& p) {
             const RichParaFormat& f = p.format;
             return f.left_margin == 100 && f.right_margin == -5 && f.first_indent == -150 &&
                    f.space_before == 40 && f.space_after == 60;
         }},
        {"t200", [](auto& p) { return p.format.tab_size == 200; }},
        {"~>.300~=_400~-50",
         [](auto& p) {
             const auto& t = p.format.tab_stops;
             return t.size() == 3 &&
                    t[0] == RichTabStop{300, RichTabAlign::Right, RichTabFill::Dots} &&
                    t[1] == RichTabStop{400, RichTabAlign::Center, RichTabFill::Underline} &&
                    t[2] == RichTabStop{50, RichTabAlign::Left, RichTabFill::Dashes};
         }},
        {"~100~~", [](auto& p) { return p.format.tab_stops.empty(); }},
        {"O9", [](auto& p) { return p.format.bullet == RichBullet::Text; }},
        {"O1", [](auto& p) { return p.format.bullet == RichBullet::Ring; }},
        {"Ox", [](auto& p) { return p.format.bullet == RichBullet::Disc; }},
        {"O9O_", [](auto& p) { return p.format.bullet == RichBullet::None; }},
        {"o",
         [](auto& p) {
             return p.format.bullet == RichBullet::Disc && p.format.first_indent == 150;
         }},
        {"pd", [](auto& p) { return p.format.line_spacing == RichLineSpacing::Double; }},
        {"ph", [](auto& p) { return p.format.line_spacing == RichLineSpacing::OneAndHalf; }},
        {"pdpx", [](auto& p) { return p.format.line_spacing == RichLineSpacing::Single; }},
        {"PkKQ",
         [](auto& p) {
             const RichParaFormat& f = p.format;
             return f.page_break_before && f.keep_together && f.keep_with_next && f.allow_orphans;
         }},
        {"nPre`;;mSuf;",
         [](auto& p) {
             return p.format.numbering.number_prefix == "Pre;" &&
                    p.format.numbering.number_suffix == "Suf";
         }},
        {"N1a-AiI0!",
         [](auto& p) {
             const RichNumbering& n = p.format.numbering;
             return n.number_levels == std::array<uint8_t, 8>{1, 3, 0, 4, 5, 6, 2, 0} &&
                    n.number_restart;
         }},
        {"N1!N1", [](auto& p) { return !p.format.numbering.number_restart; }},
        {":intro:", [](auto& p) { return p.format.label == "intro"; }},
        {";[]?", [](auto& p) { return p.format == RichParaFormat(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes);
        RichText text = ReadWithoutError(std::string("[") + c.codes + " x]");
        RichParagraph p = text.GetPara(0);
        ASSERT_EQ(p.runs.size(), 1u);
        EXPECT_TRUE(c.check(p));
    }
}

TEST(QtfReader, UnknownFaceNameGivesSansSerif) {
    ASSERT_LT(FindFaceByName("No Such Face Anywhere 7f3a"), 0); // else the test proves nothing
    RichText text = ReadQtfDocument("[R!No Such Face Anywhere 7f3a! x]");
    EXPECT_EQ(text.GetPara(0).runs[0].format.font.face, Font::SANSSERIF); // not the serif before
}

TEST(QtfReader, SystemColoursWhenAsked) {
    SetSystemColors(Color(1, 2, 3), Color(4, 5, 6), Color(7, 8, 9));
    const std::pair<const char*, Color> cases[] = {
        {"0", Color(1, 2, 3)},   {"k", Color(1, 2, 3)},       {"1", Color(7, 8, 9)},
        {"2", Color(4, 5, 6)},   {"a", Color(4, 5, 6)},       {"z", Color(255, 255, 255)},
        {"b", Color(0, 0, 128)}, {"K", Color(128, 128, 128)}, {"6", Color(255, 0, 0)},
    };
    for (const auto& [code, color] : cases) {
        SCOPED_TRACE(code);
        RichText system = ReadQtfDocument(std::string("[@") + code + " x]", QtfColors::System);
        EXPECT_EQ(system.GetPara(0).runs[0].format.text_color, color);
    }
    RichText fixed = ReadQtfDocument("[@0 x]", QtfColors::Fixed);
    EXPECT_EQ(fixed.GetPara(0).runs[0].format.text_color, Color(0, 0, 0));
    SetSystemColors(Color(0, 0, 0), Color(255, 255, 255), Color(192, 192, 192));
}

TEST(QtfReader, CharacterSets) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"[{A} \xE9]", u"\u00E9"},            // iso8859-1
        {"[{iso8859-2} \xA9]", u"\u0160"},    // S caron
        {"[{WINDOWS-1250} \x8A]", u"\u0160"}, // names ignore case
        {"[{2} \x80]", u"\u20AC"},            // "2" is windows-1252
        {"[{koi8-r} \xC1]", u"\u0430"},
        {"[{cp852} \xAC]", u"\u010C"},
        {"[{Z} \x80\x87]", u"\u010C\u010D"}, // mjk, ours: Kamenicky
        {"[{unknown} \xC3\xA9]", u"\u00E9"}, // unchanged: UTF-8
        {"[{A} \xE9][{_} \xC3\xA9]", u"\u00E9\u00E9"},
        {"[{A} [{_} \xC3\xA9]\xE9]", u"\u00E9\u00E9"}, // "]" restores the outer set
        {"[{A} \1\xE9\1]", u"\u00E9"},                 // raw text is converted too
        {"[{A} [{NONE} \xC3\xA9]]", u"\u00E9"},        // the default set: UTF-8 here
        {"[{mjk} \x80]", u"\u010C"},
        {"[{A} [{utf-8} \xE9]]", u"\u00E9"}, // no such name: the set stays
    };
    for (const auto& [qtf, expected] : cases) {
        SCOPED_TRACE(qtf);
        RichText text = ReadWithoutError(qtf);
        std::u16string all;
        for (const RichRun& r : text.GetPara(0).runs) all += r.text;
        EXPECT_EQ(all, expected);
    }
}

TEST(QtfReader, CharactersThePackedFormCannotHoldAreDropped) {
    // Codes reaching below 32 would turn into format codes when packed. Overlong UTF-8 does not
    // reach them: it is malformed, and reads as U+FFFD. A code beyond FFFF is a character of its
    // own, not its low 16 bits.
    RichText text = ReadQtfDocument("a\xC0\x82@$10002;@$EE1F;\1x\2y\1");
    EXPECT_EQ(Parts(text), Strings{"a\uFFFD\uFFFD\U00010002xy"});
}

// Malformed UTF-8 that the markup still takes as text reads as the engine's one decoder reads
// it, wherever the bytes stand: plain text, raw text, an index entry, a label, an object's name.
// (Plain text alone lets the lead byte say how many bytes make a character, whatever they are;
// see "malformed bytes go by the lead byte".)
TEST(QtfReader, TheSameBytesReadAsTheSameTextEverywhere) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"\xC3\xA9\xEF\xBF\xBF", u"\u00E9\uFFFF"}, // well-formed
        {"\xC0\xAF", u"\uFFFD\uFFFD"},             // overlong "/"
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},   // overlong zero
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},   // a surrogate half
        {"\x80\xBF", u"\uFFFD\uFFFD"},             // stray continuations
    };
    for (const auto& [bytes, wide] : cases) {
        SCOPED_TRACE(Utf8(wide));
        EXPECT_EQ(Utf8ToWide(bytes), wide);
        EXPECT_EQ(ReadWithoutError(bytes + "x").GetPara(0).GetPlainText(), wide + u"x");
        EXPECT_EQ(ReadWithoutError("\1" + bytes + "\1x").GetPara(0).GetPlainText(), wide + u"x");
        RichParagraph p = ReadWithoutError("[I" + bytes + "; x]").GetPara(0);
        ASSERT_EQ(p.runs.size(), 1u);
        EXPECT_EQ(p.runs[0].format.index_entry, wide);

        RichText labelled = ReadWithoutError("[:" + bytes + ": x]");
        const std::vector<RichValuePos> labels =
            GatherValuePositions(labelled, Rect{0, 0, 1000, 1000}, RichValueKind::Label);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].data, wide);

        RecordingDraw w;
        PaintObjectPlaceholder(w, {100, 100}, bytes);
        EXPECT_EQ(w.AllText(), wide);
    }
    // Four bytes read as the surrogate pair, in plain and in raw text.
    const std::string emoji = "\xF0\x9F\x98\x80";
    EXPECT_EQ(ReadWithoutError("\1" + emoji + "\1").GetPara(0).GetPlainText(), u"\U0001F600");
    EXPECT_EQ(ReadWithoutError(emoji).GetPara(0).GetPlainText(), u"\U0001F600");
    RecordingDraw w;
    PaintObjectPlaceholder(w, {100, 100}, emoji);
    EXPECT_EQ(w.AllText(), u"\U0001F600");
}

TEST(QtfReader, AccessKeyUnderlinesTheFirstMatch) {
    RichText text = ReadQtfDocument("Open \xC3\x93rder or other", QtfColors::Fixed, 'O');
    RichParagraph p = text.GetPara(0);
    EXPECT_EQ(qtf_test::Runs(p), "O|pen \u00D3rder or other");
    EXPECT_TRUE(p.runs[0].format.font.IsUnderline());
    // "O" is the first match; no other character is marked.
    text = ReadQtfDocument("the \xC3\x93rder and Other", QtfColors::Fixed, 'O');
    p = text.GetPara(0);
    ASSERT_EQ(qtf_test::Runs(p), "the |\u00D3|rder and Other");
    EXPECT_FALSE(p.runs[0].format.font.IsUnderline());
    EXPECT_TRUE(p.runs[1].format.font.IsUnderline());
    EXPECT_FALSE(p.runs[2].format.font.IsUnderline());
    // Raw text, "_" and the tab do not take the character path.
    text = ReadQtfDocument("\1o\1_o", QtfColors::Fixed, 'O');
    EXPECT_EQ(qtf_test::Runs(text.GetPara(0)), "o\u00A0|o");
}

// ---------------------------------------------------------------------------------------------
// Styles

TEST(QtfReader, StyleDefinitionsAndReferences) {
    std::string qtf = std::string("[ $$0,0#00000000000000000000000000000000:Default]") +
                      "[*+150 $$1,2#" + kId1 + ":Heading]" + "[/ $$2,0#" + kId2 + ":Body]" +
                      "[s1; a&][s\"Body\"; b&][s'Nope'; c&][s9; d]";
    RichText text = ReadWithoutError(qtf);
    ASSERT_EQ(text.styles.GetCount(), 3);
    EXPECT_EQ(text.GetStyle(Id(kId1)).name, "Heading");
    EXPECT_TRUE(text.GetStyle(Id(kId1)).format.run_format.font.IsBold());
    EXPECT_EQ(text.GetStyle(Id(kId1)).format.run_format.font.height, 150);
    // A forward chain: style 1 names 2 before 2 is defined; 2 names 0.
    EXPECT_EQ(text.GetStyle(Id(kId1)).next, Id(kId2));
    EXPECT_EQ(text.GetStyle(Id(kId2)).next, StyleId());
    ASSERT_EQ(Parts(text), (Strings{"a", "b", "c", "d"}));
    EXPECT_EQ(text.GetStoredPara(0).style_id, Id(kId1));
    EXPECT_TRUE(text.GetPara(0).runs[0].format.font.IsBold());
    EXPECT_EQ(text.GetStoredPara(1).style_id, Id(kId2));
    EXPECT_TRUE(text.GetPara(1).runs[0].format.font.IsItalic());
    EXPECT_EQ(text.GetStoredPara(2).style_id, StyleId()); // no style of that name
    EXPECT_EQ(text.GetStoredPara(3).style_id, StyleId()); // number never defined
    EXPECT_FALSE(text.GetPara(3).runs[0].format.font.IsBold());
}

TEST(QtfReader, StyleDefinitionDetails) {
    // A definition closes its block; without an id a non-zero number gets a random one.
    RichText text = ReadQtfDocument("[* $$3:Three]x");
    StyleId three = text.FindStyleByName("Three");
    EXPECT_FALSE(three.IsNull());
    EXPECT_EQ(text.GetStyle(three).next, three); // no "," : the style is its own next
    EXPECT_FALSE(text.GetPara(0).runs[0].format.font.IsBold());

    // Style 0 without an id is the null style, and the format becomes its format.
    text = ReadQtfDocument("[*%EN-US $$0:Zero]x");
    EXPECT_EQ(text.GetStyle(StyleId()).name, "Zero");
    EXPECT_TRUE(text.GetStyle(StyleId()).format.run_format.font.IsBold());
    EXPECT_EQ(text.GetStyle(StyleId()).format.run_format.language, 0u);
    EXPECT_TRUE(text.GetPara(0).runs[0].format.font.IsBold());
    EXPECT_EQ(text.GetPara(0).runs[0].format.language, 0u);

    // Applying a style keeps the current language and page break.
    text = ReadQtfDocument(std::string("[/ $$1,1#") + kId1 + ":S][%EN-USPs1; x]");
    RichParagraph p = text.GetPara(0);
    EXPECT_TRUE(p.runs[0].format.font.IsItalic());
    EXPECT_EQ(p.runs[0].format.language, 178867u);
    EXPECT_TRUE(p.format.page_break_before);

    // A negative number is read to its end and defines nothing; its block still closes.
    text = ReadWithoutError("[* $$-1,2#00000000000000000000000000000001:Neg]x");
    EXPECT_TRUE(text.FindStyleByName("Neg").IsNull());
    EXPECT_EQ(text.styles.GetCount(), 1);
    EXPECT_FALSE(text.GetPara(0).runs[0].format.font.IsBold());

    // Huge numbers cost one entry.
    text = ReadQtfDocument(std::string("[ $$2147483647,0#") + kId1 + ":Big][s2147483647; x]");
    EXPECT_EQ(text.GetStoredPara(0).style_id, Id(kId1));

    // A name selects the first style in table order that bears it, also after renaming.
    text = ReadQtfDocument(std::string("[ $$1,1#") + kId1 + ":A][ $$2,2#" + kId2 +
                           ":A][s'A' x&][ $$3,3#" + kId1 + ":B][s'A' y&][s\"B\" z]");
    EXPECT_EQ(text.GetStoredPara(0).style_id, Id(kId1));
    EXPECT_EQ(text.GetStoredPara(1).style_id, Id(kId2));
    EXPECT_EQ(text.GetStoredPara(2).style_id, Id(kId1));
    // Three styles share a name; renaming the first away and back, and the last style's only
    // name away, keeps the table order.
    const std::string id3 = "00000000000000000000000000000003";
    text = ReadQtfDocument(std::string("[ $$1,1#") + kId1 + ":A][ $$2,2#" + kId2 + ":A][ $$3,3#" +
                           id3 + ":A][ $$4,4#" + kId1 + ":B][s'A' w&][ $$5,5#" + kId1 +
                           ":A][s'A' x&][ $$6,6#" + kId2 + ":C][ $$7,7#" + kId1 +
                           ":D][s'A' y&][ $$8,8#" + id3 + ":E][s'A' z&][s'C' c]");
    EXPECT_EQ(text.GetStoredPara(0).style_id, Id(kId2));
    EXPECT_EQ(text.GetStoredPara(1).style_id, Id(kId1));
    EXPECT_EQ(text.GetStoredPara(2).style_id, Id(id3.c_str()));
    EXPECT_EQ(text.GetStoredPara(3).style_id, StyleId());
    EXPECT_EQ(text.GetStoredPara(4).style_id, Id(kId2));

    // Numbers never defined below a defined one stand for the null id with next 0.
    text = ReadQtfDocument(std::string("[ $$0,0#") + kId2 + ":Zero][ $$2,2#" + kId1 + ":Two]");
    EXPECT_EQ(text.GetStyle(StyleId()).next, Id(kId2));
    EXPECT_EQ(text.GetStyle(Id(kId1)).next, Id(kId1));
    // The same where the text holds more definitions than numbers (a redefinition), the last
    // definition of a number holding.
    text = ReadQtfDocument(std::string("[ $$0,0#") + kId2 + ":Zero][ $$2,2#" + kId1 +
                           ":Two][ $$2,3#" + kId1 + ":Two][ $$3,0#" + id3 + ":Three]");
    EXPECT_EQ(text.GetStyle(StyleId()).next, Id(kId2));
    EXPECT_EQ(text.GetStyle(Id(kId1)).next, Id(id3.c_str()));
    EXPECT_EQ(text.GetStyle(Id(id3.c_str())).next, Id(kId2));
}

// ---------------------------------------------------------------------------------------------
// Errors

struct ErrorCase {
    std::string qtf;
    Strings parts;       // the last part ends with the error run
    const char* message; // the error reported to the caller
    size_t offset;       // where reading stopped: the excerpt starts there
};

TEST(QtfReader, SyntaxErrorsEndReadingWithAnErrorLine) {
    const ErrorCase cases[] = {
        {"[*", {"ERROR: Unexpected end of text: "}, "Unexpected end of text", 2},
        {"[O", {"ERROR: Unexpected end of text: "}, "Unexpected end of text", 2},
        {"[p", {"ERROR: Unexpected end of text: "}, "Unexpected end of text", 2},
        {"[.9999 x]", {"ERROR: Invalid face number:  x]"}, "Invalid face number", 6},
        {"[.-1 x]", {"ERROR: Invalid face number:  x]"}, "Invalid face number", 4},
        {"a]", {"a|ERROR: Unmatched ']': "}, "Unmatched ']'", 2},
        {"[*]at abc", {"ERROR: Expected number:  abc"}, "Expected number", 5},
        {"[~>x y]", {"ERROR: Expected number: x y]"}, "Expected number", 3},
        {"[s-1 y]", {"ERROR: Expected number: -1 y]"}, "Expected number", 2},
        {"[ $$1,0#0123456789ABCDEF0123456789ABCDE:X]",
         {"ERROR: Invalid UUID !: :X]"},
         "Invalid UUID !",
         39},
        {"[ $$1#0123456789ABCDEF0123456789ABCDEF0:X]",
         {"ERROR: Invalid UUID !: :X]"},
         "Invalid UUID !",
         39},
        {"ok&\xF0x", {"ok", "ERROR: Invalid UTF-8 sequence: \uFFFDx"}, "Invalid UTF-8 sequence", 3},
        // Four bytes that make no character above U+FFFF: overlong, beyond U+10FFFF, cut by a
        // byte that does not continue them or by the end, and the leads F5..FF.
        {"a&\xF0\x8F\xBF\xBFx",
         {"a", "ERROR: Invalid UTF-8 sequence: \uFFFD\uFFFD\uFFFD\uFFFDx"},
         "Invalid UTF-8 sequence",
         2},
        {"\xF4\x90\x80\x80",
         {"ERROR: Invalid UTF-8 sequence: \uFFFD\uFFFD\uFFFD\uFFFD"},
         "Invalid UTF-8 sequence",
         0},
        {"\xF0\x9F\x98x",
         {"ERROR: Invalid UTF-8 sequence: \uFFFD\uFFFD\uFFFDx"},
         "Invalid UTF-8 sequence",
         0},
        {"\xF0\x9F", {"ERROR: Invalid UTF-8 sequence: \uFFFD\uFFFD"}, "Invalid UTF-8 sequence", 0},
        {"\xF5\x80\x80\x80",
         {"ERROR: Invalid UTF-8 sequence: \uFFFD\uFFFD\uFFFD\uFFFD"},
         "Invalid UTF-8 sequence",
         0},
        {"\xF8\x88\x80\x80\x80",
         {"ERROR: Invalid UTF-8 sequence: \uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
         "Invalid UTF-8 sequence",
         0},
        {"\xFFx", {"ERROR: Invalid UTF-8 sequence: \uFFFDx"}, "Invalid UTF-8 sequence", 0},
        {"\xC3x", {"ERROR: Invalid UTF-8 sequence: \uFFFDx"}, "Invalid UTF-8 sequence", 0},
        {"\xE2\x82x",
         {"ERROR: Invalid UTF-8 sequence: \uFFFD\uFFFDx"},
         "Invalid UTF-8 sequence",
         0},
        {"a--b", {"a", "ERROR: Not in table: b"}, "Not in table", 3},
        {"x||y", {"x", "ERROR: Not in table: y"}, "Not in table", 3},
        {"x::y", {"x", "ERROR: Not in table: y"}, "Not in table", 3},
        {"x}}y", {"x", "ERROR: Not in table: y"}, "Not in table", 3},
        {"++a{{1 b}}++", {"ERROR: {{ in ++ table: 1 b}}++"}, "{{ in ++ table", 5},
        {"++a}}++", {"ERROR: }} in ++ table: ++"}, "}} in ++ table", 5},
        {"{{1 a::Z b}}", {"ERROR: Invalid cell format: Z b}}"}, "Invalid cell format", 7},
        {"{{1:x a}}", {"ERROR: Expected number: x a}}"}, "Expected number", 4},
        {"{{1<x a}}", {"ERROR: Expected number: x a}}"}, "Expected number", 4},
        {"{{1", {"ERROR: Invalid cell format: "}, "Invalid cell format", 3},
        {"@@image:4005&x", {"ERROR: Expected number: x"}, "Expected number", 13},
        {"@@image:x", {"ERROR: Expected number: x"}, "Expected number", 8},
        {"a\n[*\nb\tc]]x\ny\tz and more text beyond twenty",
         {"a|bc|ERROR: Unmatched ']': xyz and more text "},
         "Unmatched ']'",
         10},
        // Only the first error counts: reading stops there.
        {"a]b]", {"a|ERROR: Unmatched ']': b]"}, "Unmatched ']'", 2},
        // A field the text ends in would take the rest of the text as its identifier or
        // parameter: reading stops where its contents begin, keeping what came before.
        {"a{:b more text", {"a|ERROR: Unclosed field: b more text"}, "Unclosed field", 3},
        {"x&[* a]{:id:param and more",
         {"x", "a|ERROR: Unclosed field: id:param and more"},
         "Unclosed field",
         9},
        {"a{:", {"a|ERROR: Unclosed field: "}, "Unclosed field", 3},
        {"a{:b:", {"a|ERROR: Unclosed field: b:"}, "Unclosed field", 3},
        {"a{:b`", {"a|ERROR: Unclosed field: b`"}, "Unclosed field", 3},
        {"a{:b:c`:}d", {"a|ERROR: Unclosed field: b:c`:}d"}, "Unclosed field", 3},
        {"a{:b:c}d", {"a|ERROR: Unclosed field: b:c}d"}, "Unclosed field", 3},
        {"{{1 cell{:x", {"cell|ERROR: Unclosed field: x"}, "Unclosed field", 10},
        {"a{:\nlong identifier that runs on",
         {"a|ERROR: Unclosed field: long identifier tha"},
         "Unclosed field",
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qtf);
        std::optional<QtfError> error;
        RichText text = ReadQtfDocument(c.qtf, error);
        EXPECT_EQ(Parts(text), c.parts);
        EXPECT_EQ(error, (QtfError{c.message, c.offset}));
        // The plain reading gives the same document.
        EXPECT_EQ(DumpRichTextJson(ReadQtfDocument(c.qtf)), DumpRichTextJson(text));
    }
}

// The saved input of the unclosed field: reading stops with the error, "a" kept.
TEST(QtfReader, SavedUnclosedFieldInput) {
    std::ifstream in(VELLUMORA_SOURCE_DIR "/fuzz/regressions/qtf_text/unclosed-field-eats-text",
                     std::ios::binary);
    ASSERT_TRUE(in);
    const std::string qtf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(qtf, "a{:b more text");
    std::optional<QtfError> error;
    const RichText text = ReadQtfDocument(qtf, error);
    EXPECT_EQ(error, (QtfError{"Unclosed field", 3}));
    EXPECT_EQ(text.GetPlainText(), u"aERROR: Unclosed field: b more text");
}

TEST(QtfReader, WellFormedTextsReportNoError) {
    // Text that merely looks like the error line is no error.
    const char* cases[] = {
        "",
        "abc&",
        "[*@(128.0.0)_ ERROR: Unmatched `]: x]",
        "{{1 a:: b}}&after",
        "++a||b++",
        "[{_} \xC3\xA9\xE2\x82\xAC]",
        "a\xC3",
    };
    for (const char* qtf : cases) {
        SCOPED_TRACE(qtf);
        ReadWithoutError(qtf);
    }
}

TEST(QtfReader, ErrorRunFormatAndWhatStays) {
    std::string qtf =
        std::string("[ $$1,2#") + kId1 + ":One]first&{{1 cell&[ $$2,0#" + kId2 + ":Two]::Z}}";
    RichText text = ReadQtfDocument(qtf);
    ASSERT_EQ(Parts(text), (Strings{"first", "ERROR: Invalid cell format: Z}}"}));
    RichRunFormat f = text.GetPara(1).runs[0].format;
    EXPECT_EQ(f.font.face, Font::SANSSERIF);
    EXPECT_EQ(f.font.flags, 0xA000);
    EXPECT_EQ(f.font.height, 84);
    EXPECT_EQ(f.font.width, 0);
    EXPECT_EQ(f.text_color, Color(128, 0, 0));
    EXPECT_TRUE(f.background.IsNull());
    // The style chain is fixed up even after an error.
    EXPECT_EQ(text.GetStyle(Id(kId1)).next, Id(kId2));
    // Text read but not yet flushed is dropped.
    EXPECT_EQ(Parts(ReadQtfDocument("abc[t")), Strings{"abc|ERROR: Expected number: "});
    EXPECT_EQ(Parts(ReadQtfDocument("abc\xF0")), Strings{"ERROR: Invalid UTF-8 sequence: \uFFFD"});
}

TEST(QtfReader, ParagraphFormatIsTheOneOfTheLastFlushOrBlock) {
    struct Case {
        const char* qtf;
        RichAlign align;
        int part = 0;
    } cases[] = {
        // the inner block's, as its text was flushed at its end
        {"[> x[< y]&", RichAlign::Left},
        // the outer block's, in force when z was flushed
        {"[> x[< y]z&", RichAlign::Right},
        // codes that fail: the format in force when z was flushed
        {"[> x[< y]z[=", RichAlign::Right},
        // nothing flushed before the failing codes
        {"[> x[< y][=", RichAlign::Left},
        // the one of the paragraph's start, when the codes after it fail
        {"[> x&[=", RichAlign::Right, 1},
        // the block's codes, which the style definition closing the block leaves in force
        {"[> x[= $$1,0#CBCEF44A5C5DE06BC2D26276433A222F:c]&", RichAlign::Center},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qtf);
        RichText text = ReadQtfDocument(c.qtf);
        ASSERT_GT(text.GetPartCount(), c.part);
        EXPECT_EQ(text.GetPara(c.part).format.align, c.align);
    }
}

} // namespace

TEST(QtfReader, LinksInReadingOrder) {
    // Two runs of one target make one link; a different target right after starts another; a
    // table's cells come row by row, and positions count the paragraph ends.
    RichText text = ReadQtfDocument("ab[^x^ cd][*^x^ ef][^y^ g]&{{1:1 [^t1^ A]|B:: [^t2^ C]|D}}");
    std::vector<RichLink> links = GatherLinks(text);
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].target, "x");
    EXPECT_EQ(links[0].range, (RichRange{2, 6}));
    EXPECT_EQ(links[0].text, u"cdef");
    EXPECT_EQ(links[1].target, "y");
    EXPECT_EQ(links[1].range, (RichRange{6, 7}));
    EXPECT_EQ(links[2].target, "t1");
    EXPECT_EQ(links[2].range, (RichRange{8, 9}));
    EXPECT_EQ(links[3].target, "t2");
    EXPECT_EQ(links[3].range, (RichRange{12, 13}));
    EXPECT_EQ(links[3].text, u"C");
    EXPECT_TRUE(GatherLinks(ReadQtfDocument("no links&here")).empty());
}
