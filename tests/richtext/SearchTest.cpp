// The matcher: one table of documents, queries and the exact characters they find; sections,
// ranking and snippets.
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"
#include "richtext/search/RichSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One character per document position: paragraphs' text, and "|" for the one position between
// two parts and between two cells (tables cell by cell, row by row, nested ones in their cell).
std::u16string PositionText(const RichTxt& txt, const RichStyles& styles) {
    std::u16string out;
    for (int i = 0; i < txt.GetPartCount(); ++i) {
        // The bar goes between parts, not after the last one, so an index into this string equals
        // a document position.
        if (i) out += u'|';
        if (txt.IsPara(i)) {
            out += txt.GetPara(i, styles).GetPlainText();
            continue;
        }
        const RichTable& t = txt.GetTable(i);
        // A flag rather than a test of r or c: the bar is also needed between rows, and the first
        // live cell need not be at column 0.
        bool first = true;
        for (int r = 0; r < t.GetRowCount(); ++r)
            for (int c = 0; c < t.GetColumnCount(); ++c) {
                // Skipped before the bar is added, since a covered cell takes up no position.
                if (!t.IsLive(r, c)) continue;
                if (!first) out += u'|';
                first = false;
                // A cell is a part list itself, so nested tables come out in place: "one" followed
                // by a table of "needle" and "b" gives "one|needle|b".
                out += PositionText(t.GetCell(r, c).text, styles);
            }
    }
    return out;
}

// The document's position text with every match in brackets; "-" when nothing matched.
std::string Marked(const RichText& doc, const std::vector<RichRange>& matches) {
    if (matches.empty()) return "-";
    // Kept in UTF-16 units until the brackets are in, because match positions count those units.
    // In UTF-8 an accented letter would shift every bracket after it.
    const std::u16string text = PositionText(doc, doc.styles);
    std::u16string out;
    // Runs one step past the last character, so that a match ending with the document still gets
    // its closing bracket: "resume" matched as 0 to 6 closes at p = 6.
    for (int p = 0; p <= int(text.size()); ++p) {
        // Ends are written before beginnings so that touching matches read properly. For "aa" in
        // "aaaaa" the matches 0-2 and 2-4 meet at 2 and give "[aa][aa]a"; the other order would
        // give "[aa[]aa]a".
        for (const RichRange& m : matches)
            if (m.end == p) out += u']';
        for (const RichRange& m : matches)
            if (m.begin == p) out += u'[';
        if (p < int(text.size())) out += text[size_t(p)];
    }
    return WideToUtf8(out);
}

// The "plain:" form goes around the QTF reader, so the bytes of a case reach the paragraph through
// Utf8ToWide alone.
struct MatchCase {
    const char* name;
    std::string qtf; // QTF, or after "plain:" the UTF-8 text of one paragraph
    std::string query;
    std::string expected; // the document's positions with the matches in brackets
};

} // namespace

TEST(Search, MatchTable) {
    const std::string many_a(10000, 'a');
    const std::vector<MatchCase> cases = {
        {"case folding", "Printing the Topic", "PRINT", "[Print]ing the Topic"},
        {"accents in the text", "R\xC3\xA9sum\xC3\xA9 and resume", "resume",
         "[R\xC3\xA9sum\xC3\xA9] and [resume]"},
        {"accents in the query", "resume", "R\xC3\x89SUM\xC3\x89", "[resume]"},
        {"combining marks after a match belong to it", "re\xCC\x81sume\xCC\x81 x", "resume",
         "[re\xCC\x81sume\xCC\x81] x"},
        {"sharp s against SS",
         "Die Stra\xC3\x9F"
         "e",
         "STRASSE",
         "Die [Stra\xC3\x9F"
         "e]"},
        {"half of a folding covers the character",
         "Stra\xC3\x9F"
         "e",
         "s", "[S]tra[\xC3\x9F]e"},
        {"non-BMP case folding", "plain:\xF0\x90\x90\x80x", "\xF0\x90\x90\xA8",
         "[\xF0\x90\x90\x80]x"},
        {"a character beyond U+FFFF, read by the reader",
         "a\xF0\x9F\x91\x8D"
         "b@$1F600;c \xF0\x9F\x98\x80",
         "\xF0\x9F\x98\x80",
         "a\xF0\x9F\x91\x8D"
         "b[\xF0\x9F\x98\x80]c [\xF0\x9F\x98\x80]"},
        {"phrase", "print the topic. the topic print", "\"the topic\"",
         "print [the topic]. [the topic] print"},
        {"phrase in its order only", "print the topic", "\"topic the\"", "-"},
        {"phrase in typographic quotes", "print the topic", "\xE2\x80\x9Cthe topic\xE2\x80\x9D",
         "print [the topic]"},
        {"a no-break space is a space", "10\xC2\xA0kg", "\"10 kg\"", "[10\xC2\xA0kg]"},
        {"several words: paragraphs holding all", "alpha beta&alpha only&beta gamma alpha",
         "beta alpha", "[alpha] [beta]|alpha only|[beta] gamma [alpha]"},
        {"words and a phrase", "the red car&a car, red", "car \"the red\"",
         "[the red] [car]|a car, red"},
        {"runs split mid-word", "[* Pri]nt[/ ing] it", "printing", "[Printing] it"},
        {"never across paragraphs", "foo&bar", "foobar", "-"},
        {"never across paragraphs, phrase", "foo&bar", "\"foo bar\"", "-"},
        {"repeats do not overlap", "aaaaa", "aa", "[aa][aa]a"},
        {"table cells", "x alpha&{{1:1 alpha:: beta}}&alpha", "alpha",
         "x [alpha]|[alpha]|beta|[alpha]"},
        {"never across cells", "{{1:1 foo:: bar}}&", "foobar", "-"},
        {"nested tables", "{{1 one{{1:1 needle:: b}}:: needle}}&end", "needle",
         "one|[needle]|b|[needle]|end"},
        {"match at a paragraph's end", "find the end&next", "end", "find the [end]|next"},
        {"empty query", "text", "", "-"},
        {"only spaces", "a b", "   \t ", "-"},
        {"empty quotes", "a b", "\"\"", "-"},
        {"only a combining mark", "e\xCC\x81", "\xCC\x81", "-"},
        {"10,000-character query, not found", "aaaa", many_a, "-"},
        {"10,000-character query, found", many_a + "&b", many_a, "[" + many_a + "]|b"},
        {"invalid UTF-8 in the query finds nothing else", "caf\xC3\xA9", "caf\xC3", "-"},
        {"invalid UTF-8 reads alike in text and query", "plain:x bad\xFF y", "BAD\xFF",
         "x [bad\xEF\xBF\xBD] y"},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        RichText doc;
        if (c.qtf.rfind("plain:", 0) == 0) {
            RichParagraph para;
            para.AppendText(Utf8ToWide(c.qtf.substr(6)), RichRunFormat());
            doc.SetPara(0, para);
        } else {
            doc = ReadQtfDocument(c.qtf);
        }
        const RichSearchIndex index(doc);
        EXPECT_EQ(Marked(doc, FindMatches(index, ParseSearchQuery(c.query))), c.expected);
    }
}

TEST(Search, QueryTerms) {
    // Terms are folded to lower case and the second "print" is dropped. A phrase loses its outer
    // spaces but keeps the double space inside. The quote within x"y ends the word x and opens a
    // phrase that runs to the end of the query.
    EXPECT_EQ(ParseSearchQuery("Print  \"The  Topic \" print x\"y").terms,
              (std::vector<std::string>{"print", "the  topic", "x", "y"}));
    std::string many;
    // The words all differ, since repeats are dropped and would not reach the limit on terms.
    for (int i = 0; i < 100; ++i) many += "w" + std::to_string(i) + " ";
    EXPECT_EQ(int(ParseSearchQuery(many).terms.size()), kMaxSearchTerms);
}

TEST(Search, SectionsRankingAndSnippets) {
    const RichText help = ReadQtfDocument("[s0; Intro text about printing.&]"
                                          "[s0;:printing: Printing&]"
                                          "[s0; To print, press print. Printing prints.&]"
                                          "[s0;:copy: Copying&]"
                                          "[s0; Copy then print.&]");
    const RichText other = ReadQtfDocument("Print one. Print two. Print three. Print four.");
    const RichSearchIndex a(help), b(other);
    const RichSearchIndex* docs[] = {&a, &b};
    const std::vector<RichSearchResult> results = SearchDocuments(docs, ParseSearchQuery("print"));

    std::vector<std::pair<int, int>> order;
    for (const RichSearchResult& r : results) order.emplace_back(r.document, r.para);
    // The heading first; then by matches (4, 4, 1, 1), the first document first on a tie.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 0}, {0, 0}, {0, 4}}));
    EXPECT_TRUE(results[0].in_heading);

    EXPECT_EQ(GetSection(a, 0).pos, -1); // before any label
    const RichSearchSection s = GetSection(a, 4);
    EXPECT_EQ(s.label, "copy");
    EXPECT_EQ(s.text, u"Copying");
    EXPECT_EQ(s.pos, a.GetPara(3).pos);
    EXPECT_EQ(GetSection(a, 1).label, "printing");

    // A long paragraph: about 80 characters around the match, whole words, the match marked.
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + (i == 20 ? "\t" : " ");
    const RichText long_doc = ReadQtfDocument(words + "needle" + words);
    const RichSearchIndex l(long_doc);
    const std::vector<RichRange> m = FindMatches(l, ParseSearchQuery("needle"));
    ASSERT_EQ(m.size(), 1u);
    const RichSearchSnippet snip = MakeSnippet(l, 0, m[0]);
    // 80 around the match (37 before, 37 after) are "4 word35 ... needle ... word5 w": the
    // broken words at both ends are dropped.
    EXPECT_EQ(WideToUtf8(snip.text),
              "word35 word36 word37 word38 word39 needleword0 word1 word2 word3 word4 word5");
    EXPECT_EQ(snip.match_begin, 35);
    EXPECT_EQ(snip.match_end, 41);
    EXPECT_TRUE(snip.cut_front && snip.cut_back);
    // A short paragraph is its own snippet.
    const RichSearchSnippet whole = MakeSnippet(b, 0, FindMatches(b, ParseSearchQuery("two"))[0]);
    EXPECT_EQ(whole.text, u"Print one. Print two. Print three. Print four.");
    EXPECT_EQ(whole.match_begin, 17);
    EXPECT_FALSE(whole.cut_front || whole.cut_back);
}

// Whole snippets: the width split evenly around the match, moved inward at the paragraph's
// ends, then cut back to the nearest space within a dozen characters so that no word is broken;
// tabs and objects show as spaces, surrogate pairs stay whole, and the cut flags say which end
// lost text (the viewer shows an ellipsis there).
TEST(Search, SnippetsCutAtWordsAroundTheMatch) {
    const std::string xs(40, 'x'), ys(40, 'y'),
        faces = "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                "\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
    struct Case {
        const char* name;
        std::string qtf; // QTF, or after "plain:" the UTF-8 text of one paragraph
        std::string query;
        int width;
        std::string text;
        int match_begin, match_end;
        bool cut_front, cut_back;
    } cases[] = {
        {"in the middle: whole words on both sides", "aaaa bbbb cccc dddd needle eeee ffff gggg",
         "needle", 20, "dddd needle eeee", 5, 11, true, true},
        {"a cut that falls on a space", "aaaa bbbb ccc ddddd needle eeee ffff", "needle", 20,
         "ddddd needle eeee", 6, 12, true, true},
        {"only the last character cut", "needle" + std::string(15, 'y'), "needle", 20,
         "needle" + std::string(14, 'y'), 0, 6, false, true},
        {"at the start: only the back is cut", "needle aaaa bbbb cccc dddd eeee", "needle", 20,
         "needle aaaa bbbb", 0, 6, false, true},
        {"at the end: only the front is cut", "aaaa bbbb cccc dddd needle", "needle", 20,
         "cccc dddd needle", 10, 16, true, false},
        {"a paragraph as wide as the snippet is whole", "aaaa bbbb needle cccc", "needle", 21,
         "aaaa bbbb needle cccc", 10, 16, false, false},
        {"one wider: moved inward, cut at the front", "aaaa bbbb needle cccc", "needle", 20,
         "bbbb needle cccc", 5, 11, true, false},
        {"no space near: cut inside the words", xs + "needle" + ys, "needle", 20,
         "xxxxxxxneedleyyyyyyy", 7, 13, true, true},
        {"a match wider than the snippet: its front", "zz abcdefghijklmno zz", "abcdefghijklmno",
         10, "abcdefghij", 0, 10, true, true},
        {"a tab and an object show as spaces", "aaaa-|needle@@raw:1&1 bbbb", "needle", 80,
         "aaaa needle  bbbb", 5, 11, false, false},
        {"a match of a pair", "abc \xF0\x9F\x98\x80 def", "\xF0\x9F\x98\x80", 20,
         "abc \xF0\x9F\x98\x80 def", 4, 6, false, false},
        {"surrogate pairs stay whole", "plain:" + faces + faces + "needle" + faces + faces,
         "needle", 20, faces + "needle" + faces, 8, 14, true, true},
    };
    for (const Case& c : cases) {
        RichText doc;
        if (c.qtf.rfind("plain:", 0) == 0) { // text the reader cannot write
            RichParagraph para;
            para.AppendText(Utf8ToWide(c.qtf.substr(6)), RichRunFormat());
            doc.SetPara(0, para);
        } else {
            doc = ReadQtfDocument(c.qtf);
        }
        const RichSearchIndex index(doc);
        const std::vector<RichRange> m = FindMatches(index, ParseSearchQuery(c.query));
        ASSERT_EQ(m.size(), 1u) << c.name;
        const RichSearchSnippet s = MakeSnippet(index, 0, m[0], c.width);
        EXPECT_EQ(WideToUtf8(s.text), c.text) << c.name;
        EXPECT_EQ(s.match_begin, c.match_begin) << c.name;
        EXPECT_EQ(s.match_end, c.match_end) << c.name;
        EXPECT_EQ(s.cut_front, c.cut_front) << c.name;
        EXPECT_EQ(s.cut_back, c.cut_back) << c.name;
    }
}

TEST(Search, PositionsAndReuse) {
    // Positions: "one" 0-2, a separator at 3, "two" 4-6, a separator at 7, "three" 8-12, a
    // separator at 13, "four" 14-17, which makes the length 18. Each cell counts as a paragraph of
    // the index, hence four.
    const RichText doc = ReadQtfDocument("one&{{1:1 two:: three}}&four");
    const RichSearchIndex index(doc);
    ASSERT_EQ(index.GetParaCount(), 4);
    EXPECT_EQ(index.FindPara(0), 0);
    EXPECT_EQ(index.FindPara(3), 0); // a paragraph's end
    EXPECT_EQ(index.FindPara(4), 1);
    // The end of the last paragraph is still a position inside it; one further belongs to no
    // paragraph and gives -1.
    EXPECT_EQ(index.FindPara(doc.GetLength()), 3);
    EXPECT_EQ(index.FindPara(doc.GetLength() + 1), -1);
    // The same index answers every query, with the same answers each time.
    const RichSearchQuery q = ParseSearchQuery("o");
    const std::vector<RichRange> first = FindMatches(index, q);
    // Ranges are half-open: "three" takes positions 8 to 12, so its end is 13. Running this query
    // between the two runs of q would reveal state left behind in the index.
    EXPECT_EQ(FindMatches(index, ParseSearchQuery("three")), (std::vector<RichRange>{{8, 13}}));
    EXPECT_EQ(FindMatches(index, q), first);
    // An index built without a document is a valid argument and yields no matches.
    EXPECT_TRUE(FindMatches(RichSearchIndex(), q).empty());
}
