// Bad input: random bytes, mutated and truncated QTF, deep nesting. Reading must end, keep its
// memory in proportion to the input and never crash (this runs under the sanitizers too).
#include "QtfTest.h"

#include "draw/Limits.h"
#include "tools/PayloadEncoding.h"
#include "topics/TopicStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using qtf_test::ReadWithoutError;

// Every construct of the reader once, as a seed for mutations and truncations.
std::string Seed() {
    return "[ $$0,0#00000000000000000000000000000000:Default]"
           "[*/_-`,cd+150R.4!Liberation Sans!@(1.2.3)$Y^topic://x`^^I\xC3\xA9;%EN-US{_} "
           "$$1,2#CBCEF44A5C5DE06BC2D26276433A222F:One]"
           "[<>=#l10r20i-30b40a50t60~>.70~~O9op hPkKQnA;mB;N1aA!:lab:s1;s\"One\"s'x' x]&"
           "a_b-|c@$20AC;d{:f:p:}e\1raw\nline\1f`-g\\h^^"
           "{{1:2<1>2B3A4f5F6g7G8h1~KkH9@YR6!-1+1^v=l1/2t3r4b5a6/7 a:: b||c--d:: e}}&"
           "++::2 a||b--c||::3 d++"
           "[{A} \xE9][{Z} \x80]"
           "@@image:10&20/3" +
           EncodeSevenBit("\x01\x0A\x00\x05\x00payload", 5) + "@@PNG:5*5" + EncodeSevenBit("x") +
           "@@#1;{{1 x{{1 y}}:: z}}";
}

// Bytes drawn mostly from QTF's own alphabet, so that random texts reach deep into the reader.
std::string RandomQtf(std::mt19937& rng, size_t length) {
    static const std::string alphabet =
        "[]{}+|-:^@$&_#!*/`,.;%~<>=()'\"\\0123456789abcdefghijklmnopqrstuvwxyz"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ \n\1\x80\xC3\xA9\xE2\xF0\xFF";
    std::string s;
    for (size_t i = 0; i < length; i++) {
        unsigned r = rng();
        s += r % 16 == 0 ? char(rng() % 256) : alphabet[r % alphabet.size()];
    }
    return s;
}

size_t StoredSize(const RichTxt& txt);

size_t TableSize(const RichTable& t) {
    size_t n = 0;
    for (int r = 0; r < t.GetRowCount(); r++)
        for (int c = 0; c < t.GetColumnCount(); c++) n += StoredSize(t.GetCell(r, c).text);
    return n;
}

// Bytes of packed text and payloads held by a part list: a stand-in for its memory.
size_t StoredSize(const RichTxt& txt) {
    size_t n = 0;
    for (int i = 0; i < txt.GetPartCount(); i++) {
        if (txt.IsTable(i)) {
            n += TableSize(txt.GetTable(i));
            continue;
        }
        const RichTxt::Para& p = txt.GetStoredPara(i);
        n += p.content().size();
        for (const RichObject& o : p.objects()) n += o.GetPayload().size();
    }
    return n;
}

TEST(QtfRobustness, SeedReadsWithoutAnError) {
    RichText text = ReadWithoutError(Seed());
}

TEST(QtfRobustness, EveryTruncationOfTheSeed) {
    const std::string seed = Seed();
    int errors = 0;
    for (size_t n = 0; n <= seed.size(); n++) {
        std::optional<QtfError> error;
        RichText text = ReadQtfDocument(std::string_view(seed).substr(0, n), error);
        ASSERT_GT(text.GetPartCount(), 0) << n;
        DumpRichTextJson(text);
        if (!error) continue;
        // The error stops inside the text, and its line ends the document.
        ++errors;
        EXPECT_LE(error->offset, n);
        const int last = text.GetPartCount() - 1;
        ASSERT_TRUE(text.IsPara(last)) << n;
        const RichParagraph para = text.GetPara(last);
        ASSERT_FALSE(para.runs.empty()) << n;
        EXPECT_EQ(qtf_test::Utf8(para.runs.back().text).rfind("ERROR: " + error->message + ": ", 0),
                  0u)
            << n;
    }
    // Cuts inside a code sequence raise errors; the whole seed reads without one.
    EXPECT_GT(errors, 0);
}

TEST(QtfRobustness, MutatedSeeds) {
    std::mt19937 rng(1234);
    const std::string seed = Seed();
    for (int round = 0; round < 2000; round++) {
        std::string s = seed;
        int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; e++) {
            size_t at = rng() % (s.size() + 1);
            switch (rng() % 3) {
            case 0:
                s.insert(at, 1, char(rng() % 256));
                break;
            case 1:
                if (at < s.size()) s.erase(at, 1);
                break;
            default:
                if (at < s.size()) s[at] = char(rng() % 256);
                break;
            }
        }
        RichText text = ReadQtfDocument(s);
        ASSERT_GT(text.GetPartCount(), 0);
        EXPECT_LE(StoredSize(text), 16 * s.size() + 4096);
        DumpRichTextJson(text);
    }
}

TEST(QtfRobustness, RandomTexts) {
    std::mt19937 rng(42);
    for (int round = 0; round < 2000; round++) {
        std::string s = RandomQtf(rng, 1 + rng() % 400);
        RichText text = ReadQtfDocument(s);
        ASSERT_GT(text.GetPartCount(), 0);
        EXPECT_LE(StoredSize(text), 16 * s.size() + 4096);
        text.GetPlainText();
    }
}

TEST(QtfRobustness, TruncatedHelpTopic) {
    const std::string help = FindTopicPage("topic://vellumora/app/help$en-us").text;
    ASSERT_FALSE(help.empty());
    std::mt19937 rng(7);
    for (int round = 0; round < 60; round++) {
        size_t n = rng() % help.size();
        RichText text = ReadQtfDocument(std::string_view(help).substr(0, n));
        ASSERT_GT(text.GetPartCount(), 0) << n;
    }
}

TEST(QtfRobustness, DeepNestingIsAnError) {
    // Reading stops right after the block or table one level too deep.
    const std::pair<std::string, size_t> cases[] = {
        {[] {
             std::string s;
             for (int i = 0; i < 100000; i++) s += "[ ";
             return s;
         }(),
         2 * size_t(limits::kMaxFormatDepth) + 1},
        {[] {
             std::string s;
             for (int i = 0; i < 50000; i++) s += "{{1 ";
             return s;
         }(),
         4 * size_t(limits::kMaxTableDepth) + 2},
    };
    for (const auto& [qtf, offset] : cases) {
        std::optional<QtfError> error;
        ReadQtfDocument(qtf, error);
        EXPECT_EQ(error, (QtfError{"Too deeply nested", offset}));
    }
    // Just within the limits, everything is read and closed.
    std::string within;
    for (int i = 0; i < limits::kMaxFormatDepth; i++) within += "[* ";
    within += "x";
    for (int i = 0; i < limits::kMaxFormatDepth; i++) within += "]";
    ReadWithoutError(within);
    std::string tables;
    for (int i = 0; i < limits::kMaxTableDepth; i++) tables += "{{1 ";
    tables += "deep";
    RichText text = ReadWithoutError(tables);
    EXPECT_EQ(text.GetTableCount(), limits::kMaxTableDepth);
    DumpRichTextJson(text);
}

TEST(QtfRobustness, ManyStylesNamedOften) {
    // Each definition without an id adds a style; each reference by name must not scan them all.
    std::string qtf;
    for (int i = 0; i < 20000; i++) qtf += "[ $$1:S" + std::to_string(i % 7) + "][s'S3' x&]";
    RichText text = ReadWithoutError(qtf);
    EXPECT_EQ(text.styles.GetCount(), 20001);
    EXPECT_EQ(text.GetStoredPara(text.GetPartCount() - 2).style_id, text.FindStyleByName("S3"));
}

// Numbers too big for their field become the nearest value the field holds: a font height is
// 16 bits, a paragraph's stored margins and spacing are 16 bits, other numbers are ints (the
// reader's numbers stop at the largest int); tab stops end at the longest length layout uses
// (2^24 dots); column widths share 10000, spans end at the table's edges, and a character code
// keeps its low 16 bits.
TEST(QtfRobustness, HugeNumbersStayInRange) {
    const std::string huge = "99999999999999999999";
    auto para = [](const RichText& t) { return t.GetPara(0); };
    auto height = [&](const RichText& t) { return int(para(t).runs.at(0).format.font.height); };
    auto widths = [](const RichTable& t) {
        return std::vector<int>(t.format.column_widths.begin(), t.format.column_widths.end());
    };
    auto span = [](const RichTable& t, int r, int c) {
        const RichCell& cell = t.GetCell(r, c);
        return std::pair{cell.extra_rows, cell.extra_columns};
    };
    struct Case {
        std::string qtf;
        std::function<void(const RichText&)> check;
    } cases[] = {
        {"[+" + huge + " x]", [&](const RichText& t) { EXPECT_EQ(height(t), 32767); }},
        {"[+-" + huge + " x]", [&](const RichText& t) { EXPECT_EQ(height(t), -32768); }},
        {"[+18446744073709551716 x]", // 2^64 + 100: a 64-bit product would wrap to 100
         [&](const RichText& t) { EXPECT_EQ(height(t), 32767); }},
        {"[+32767 x]", [&](const RichText& t) { EXPECT_EQ(height(t), 32767); }},
        {"[+32768 x]", [&](const RichText& t) { EXPECT_EQ(height(t), 32767); }},
        {"[+99999 x]", [&](const RichText& t) { EXPECT_EQ(height(t), 32767); }},
        {"[+-32769 x]", [&](const RichText& t) { EXPECT_EQ(height(t), -32768); }},
        {"[l-" + huge + " x]",
         [&](const RichText& t) { EXPECT_EQ(para(t).format.left_margin, -32768); }},
        {"[l" + huge + "r40000i-40000b32767a-32768t" + huge + " x]",
         [&](const RichText& t) {
             const RichParaFormat f = para(t).format;
             EXPECT_EQ(f.left_margin, 32767);
             EXPECT_EQ(f.right_margin, 32767);
             EXPECT_EQ(f.first_indent, -32768);
             EXPECT_EQ(f.space_before, 32767);
             EXPECT_EQ(f.space_after, -32768);
             EXPECT_EQ(f.tab_size, 32767);
         }},
        {"[~" + huge + "~-16777217~=16777216 x]",
         [&](const RichText& t) {
             const std::vector<RichTabStop> stops = para(t).format.tab_stops;
             ASSERT_EQ(stops.size(), 3u);
             EXPECT_EQ(stops[0].position, 1 << 24);
             EXPECT_EQ(stops[1].position, 1 << 24);
             EXPECT_EQ(stops[1].fill, RichTabFill::Dashes);
             EXPECT_EQ(stops[2].position, 1 << 24);
             EXPECT_EQ(stops[2].align, RichTabAlign::Center);
         }},
        {"[~16777215 x]",
         [&](const RichText& t) {
             EXPECT_EQ(para(t).format.tab_stops.at(0).position, (1 << 24) - 1);
         }},
        {"{{99999999999:99999999999 a::-99999999999+99999999999 b}}",
         [&](const RichText& t) {
             const RichTable& table = t.GetTable(0);
             EXPECT_EQ(widths(table), (std::vector<int>{5000, 5000}));
             ASSERT_EQ(table.GetRowCount(), 1);
             EXPECT_EQ(span(table, 0, 0), (std::pair{0, 0}));
             EXPECT_EQ(span(table, 0, 1), (std::pair{0, 0})); // the spans end at the edges
         }},
        {"{{1:1-" + huge + "+" + huge + " a:: b:: c}}",
         [&](const RichText& t) {
             // The span ends at the table's edges and covers it all: one cell is left.
             const RichTable& table = t.GetTable(0);
             EXPECT_EQ(widths(table), (std::vector<int>{10000}));
             ASSERT_EQ(table.GetRowCount(), 1);
             EXPECT_EQ(span(table, 0, 0), (std::pair{0, 0}));
             EXPECT_EQ(qtf_test::Runs(table.GetCell(0, 0).text.GetPara(0, t.styles)), "a");
         }},
        {"{{1:1:1-" + huge + " a:: x:: y::! b:: c:: d}}",
         [&](const RichText& t) {
             const RichTable& table = t.GetTable(0);
             ASSERT_EQ(table.GetRowCount(), 2);
             EXPECT_EQ(span(table, 0, 0), (std::pair{0, 2})); // to the last column, no further
             EXPECT_FALSE(table.IsLive(0, 2));
             EXPECT_EQ(qtf_test::Runs(table.GetCell(1, 0).text.GetPara(0, t.styles)), "b");
             EXPECT_EQ(qtf_test::Runs(table.GetCell(1, 2).text.GetPara(0, t.styles)), "d");
         }},
        {"++::99999999999 a||::99999999999 b--c++",
         [&](const RichText& t) {
             const RichTable& table = t.GetTable(0);
             EXPECT_EQ(widths(table), (std::vector<int>{5000, 5000}));
             ASSERT_EQ(table.GetRowCount(), 2);
             EXPECT_EQ(span(table, 0, 0), (std::pair{0, 0}));
             EXPECT_EQ(span(table, 0, 1), (std::pair{0, 0}));
             EXPECT_EQ(span(table, 1, 0), (std::pair{0, 1}));
         }},
        {"@@raw:99999999999&99999999999/-99999999999",
         [&](const RichText& t) {
             const RichParagraph p = para(t);
             const RichObject& o = p.runs.at(0).object;
             EXPECT_EQ(o.size.cx, INT_MAX);
             EXPECT_EQ(o.size.cy, INT_MAX);
             EXPECT_EQ(o.ydelta, -INT_MAX);
             EXPECT_TRUE(o.keep_ratio);
         }},
        {"[ $$99999999999,99999999999:Big][s99999999999; x]",
         [&](const RichText& t) {
             const StyleId big = t.FindStyleByName("Big");
             EXPECT_FALSE(big.IsNull());
             EXPECT_EQ(t.GetStoredPara(0).style_id, big);
             EXPECT_EQ(t.GetStyle(big).next, big);
         }},
        // Codes beyond U+10FFFF, however many digits, are no character.
        {"@$FFFFFFFFFFFFFFFFFFFF;",
         [&](const RichText& t) { EXPECT_EQ(para(t).runs.at(0).text, u"\uFFFD"); }},
        {"@$123456789;", [&](const RichText& t) { EXPECT_EQ(para(t).runs.at(0).text, u"\uFFFD"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qtf);
        c.check(ReadWithoutError(c.qtf));
    }
}

} // namespace

// A std::string is read in place, a view through a copy: both end at the first zero byte and
// give the same document and error.
TEST(QtfRobustness, StringsReadInPlaceAsViews) {
    for (const std::string& text :
         {std::string("[* Bold&]{{1:1 a|b}}"), std::string("[* Bold\0more]", 13),
          std::string("[* unclosed"), std::string("\0[* x]", 6), std::string()}) {
        std::optional<QtfError> in_place, copied;
        const RichText a = ReadQtfDocument(text, in_place);
        const RichText b = ReadQtfDocument(std::string_view(text), copied);
        EXPECT_EQ(DumpRichTextJson(a), DumpRichTextJson(b)) << text;
        EXPECT_EQ(in_place, copied) << text;
    }
}
