// Bidirectional levels and visual order: the Unicode consortium's BidiTest and BidiCharacterTest
// (Debian's unicode-data) through BidiLevels and BidiLine, and two paragraphs worked out by hand
// with their x, carets and clicks.
#include "richtext/unicode/TextBidi.h"
#include "richtext/unicode/TextClass.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using unicode::BidiLevels;
using unicode::BidiLine;
using unicode::ParagraphDirection;
using unicode::VisualRun;

const char* const kUnicodeData = "/usr/share/unicode/";

void AppendUtf16(std::u16string& s, char32_t c) {
    if (c < 0x10000) {
        s.push_back(char16_t(c));
    } else {
        c -= 0x10000;
        s.push_back(char16_t(0xD800 + (c >> 10)));
        s.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
}

std::vector<std::string> Split(const std::string& s, char separator) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, separator)) out.push_back(part);
    return out;
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// One case: code points, a direction, and per code point the level the file expects (-1 for
// the characters the algorithm removes, "x" in the files), and the visual order of the others.
struct BidiCase {
    std::string where; // file:line and direction, for messages
    std::vector<char32_t> code_points;
    ParagraphDirection direction = ParagraphDirection::FirstStrong;
    int paragraph_level = -1; // -1 when the file gives none
    std::vector<int> levels;
    std::vector<int> order;
};

struct Outcome {
    std::string found; // empty when the case passes
};

std::string Join(const std::vector<int>& v) {
    std::string s;
    for (int x : v) {
        if (!s.empty()) s += ' ';
        s += x < 0 ? "x" : std::to_string(x);
    }
    return s;
}

// ICU does not resolve the levels of a text it finds to be of one direction only: every unit
// takes the paragraph's level, where the file has, say, 2 for an Arabic digit alone in a
// left-to-right paragraph or for the text of an LRE. Levels of one parity throughout give the
// same order, which is checked as for any case.
bool UnidirectionalShortcut(const std::vector<int>& expected, const std::vector<int>& found) {
    int level = -1;
    for (size_t k = 0; k < found.size(); ++k) {
        if (expected[k] < 0) continue;
        if (level < 0) level = found[k];
        if (found[k] != level || (expected[k] & 1) != (level & 1)) return false;
    }
    return true;
}

// Runs a case through the functions the layout uses: the paragraph's levels, the line's order
// over the whole text, and the claim that a text NeedsBidi calls plain is all at level 0.
std::string Check(const BidiCase& c, BidiLevels& levels, BidiLine& line) {
    std::u16string text;
    std::vector<int> code_point_of; // per unit
    for (size_t k = 0; k < c.code_points.size(); ++k) {
        AppendUtf16(text, c.code_points[k]);
        code_point_of.resize(text.size(), int(k));
    }
    levels.Compute(text, c.direction);
    line.Order(text, levels.data(), levels.ParagraphLevel(), 0, int(text.size()));

    std::vector<int> found_levels(c.code_points.size(), -1);
    for (size_t u = 0; u < text.size(); ++u)
        if (c.levels[size_t(code_point_of[u])] >= 0)
            found_levels[size_t(code_point_of[u])] = line.Levels()[u];
    std::vector<int> found_order;
    for (int v = 0; v < int(text.size()); ++v) {
        const int u = line.LogicalAt(v);
        const int k = code_point_of[size_t(u)];
        // A pair is reversed unit by unit inside a right-to-left run: count its first unit seen.
        if (c.levels[size_t(k)] >= 0 &&
            (v == 0 || code_point_of[size_t(line.LogicalAt(v - 1))] != k))
            found_order.push_back(k);
    }
    std::string found;
    if (found_levels != c.levels && !UnidirectionalShortcut(c.levels, found_levels))
        found += " levels " + Join(found_levels);
    if (found_order != c.order) found += " order " + Join(found_order);
    if (c.paragraph_level >= 0 && levels.ParagraphLevel() != c.paragraph_level)
        found += " paragraph level " + std::to_string(levels.ParagraphLevel());
    if (c.direction != ParagraphDirection::RightToLeft && !unicode::NeedsBidi(text)) {
        std::vector<int> identity;
        for (size_t k = 0; k < c.levels.size(); ++k)
            if (c.levels[k] >= 0) {
                identity.push_back(int(k));
                if (c.levels[k] != 0) found += " NeedsBidi is false but a level is not 0";
            }
        if (c.order != identity) found += " NeedsBidi is false but the order is not logical";
    }
    return found;
}

std::vector<int> ParseLevels(const std::string& s) {
    std::vector<int> out;
    for (const std::string& w : Words(s)) out.push_back(w == "x" ? -1 : std::stoi(w));
    return out;
}

// A character of each bidi class, for BidiTest.txt's lines of classes. None is a bracket.
const std::map<std::string, char32_t>& ClassCharacters() {
    static const std::map<std::string, char32_t> m = {
        {"L", 'a'},      {"R", 0x05D0},   {"AL", 0x0627},  {"EN", '1'},     {"ES", '+'},
        {"ET", '#'},     {"CS", ','},     {"AN", 0x0660},  {"NSM", 0x0300}, {"BN", 0x00AD},
        {"B", 0x2029},   {"S", 0x09},     {"WS", ' '},     {"ON", '!'},     {"LRE", 0x202A},
        {"RLE", 0x202B}, {"PDF", 0x202C}, {"LRO", 0x202D}, {"RLO", 0x202E}, {"LRI", 0x2066},
        {"RLI", 0x2067}, {"FSI", 0x2068}, {"PDI", 0x2069},
    };
    return m;
}

// Reads BidiTest.txt and calls `run` for every case and paragraph direction of its bitset.
template <class Run> int ForEachBidiTestCase(Run run) {
    std::ifstream in(std::string(kUnicodeData) + "BidiTest.txt");
    std::string line;
    std::vector<int> levels, order;
    int number = 0, cases = 0;
    while (std::getline(in, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        if (line.rfind("@Levels:", 0) == 0) {
            levels = ParseLevels(line.substr(8));
            continue;
        }
        if (line.rfind("@Reorder:", 0) == 0) {
            order = ParseLevels(line.substr(9));
            continue;
        }
        if (line.empty() || line[0] == '@') continue;
        const std::vector<std::string> fields = Split(line, ';');
        if (fields.size() < 2) continue;
        BidiCase c;
        for (const std::string& name : Words(fields[0]))
            c.code_points.push_back(ClassCharacters().at(name));
        c.levels = levels;
        c.order = order;
        const int bits = std::stoi(fields[1], nullptr, 16);
        const struct {
            int bit;
            ParagraphDirection direction;
            const char* name;
        } directions[] = {{1, ParagraphDirection::FirstStrong, "auto"},
                          {2, ParagraphDirection::LeftToRight, "LTR"},
                          {4, ParagraphDirection::RightToLeft, "RTL"}};
        for (const auto& d : directions)
            if (bits & d.bit) {
                c.direction = d.direction;
                c.where = "BidiTest.txt:" + std::to_string(number) + " " + d.name + " " +
                          fields[0] + " expected levels " + Join(levels) + " order " + Join(order);
                run(c);
                ++cases;
            }
    }
    return cases;
}

TEST(UnicodeBidi, BidiTestEveryCase) {
    BidiLevels levels;
    BidiLine line;
    int failures = 0;
    const int cases = ForEachBidiTestCase([&](const BidiCase& c) {
        const std::string found = Check(c, levels, line);
        if (!found.empty() && ++failures <= 20) ADD_FAILURE() << c.where << "\n  found" << found;
    });
    if (cases == 0) GTEST_SKIP() << kUnicodeData << "BidiTest.txt is not installed (unicode-data)";
    EXPECT_GT(cases, 700000);
    EXPECT_EQ(failures, 0);
}

bool Has(const std::vector<char32_t>& cps, std::initializer_list<char32_t> any) {
    for (char32_t c : cps)
        for (char32_t a : any)
            if (c == a) return true;
    return false;
}

// The cases of BidiCharacterTest.txt where ICU 72's levels are not the file's, and why. All are
// among the file's tests of the rules' clarifications of Unicode 8.0 and 14.0; each group's
// count is exact, so a new failure of the same look is still noticed.
struct Deviation {
    const char* what;
    int cases;
    bool (*applies)(const std::vector<char32_t>&);
};
const Deviation kCharacterDeviations[] = {
    {"an override holding an isolate that embeddings flank on both sides: ICU gives the "
     "isolate's initiator and PDI the embeddings' level, not the override's",
     4,
     [](const std::vector<char32_t>& cps) {
         return Has(cps, {0x202D, 0x202E}) && Has(cps, {0x2066, 0x2067, 0x2068}) &&
                Has(cps, {0x202A, 0x202B});
     }},
    {"brackets under an override: ICU pairs a bracket whose class the override made strong "
     "(the file pairs only brackets still of class ON), or a pair split across two overrides",
     16,
     [](const std::vector<char32_t>& cps) {
         return Has(cps, {0x202D, 0x202E}) && Has(cps, {'(', ')', '[', ']'});
     }},
    {"a combining mark ending the paragraph after a closing bracket that the bracket rule "
     "resolved (directly or after ZWJ or ZWSP): ICU leaves the mark at the paragraph's level "
     "instead of giving it the bracket's direction",
     9,
     [](const std::vector<char32_t>& cps) {
         size_t k = cps.size();
         if (k < 2 || !((cps[k - 1] >= 0x300 && cps[k - 1] <= 0x36F) ||
                        (cps[k - 1] >= 0x20D0 && cps[k - 1] <= 0x20FF)))
             return false;
         --k;
         while (k > 0 && (cps[k - 1] == 0x200D || cps[k - 1] == 0x200B)) --k;
         return k > 0 && (cps[k - 1] == ')' || cps[k - 1] == ']');
     }},
    {"64 nested bracket pairs: the file's bracket stack holds 63 and pairs none once it "
     "overflows; ICU's has no such limit and pairs all 64",
     1,
     [](const std::vector<char32_t>& cps) {
         int open = 0;
         for (char32_t c : cps) open += c == '(';
         return open > 63;
     }},
};

TEST(UnicodeBidi, BidiCharacterTestEveryCaseButListedDeviations) {
    std::ifstream in(std::string(kUnicodeData) + "BidiCharacterTest.txt");
    BidiLevels levels;
    BidiLine line;
    std::string text_line;
    int number = 0, cases = 0;
    std::vector<int> excused(std::size(kCharacterDeviations), 0);
    while (std::getline(in, text_line)) {
        ++number;
        if (text_line.empty() || text_line[0] == '#') continue;
        const std::vector<std::string> fields = Split(text_line, ';');
        if (fields.size() < 5) continue;
        BidiCase c;
        for (const std::string& w : Words(fields[0]))
            c.code_points.push_back(char32_t(std::stoul(w, nullptr, 16)));
        const int direction = std::stoi(fields[1]);
        c.direction = direction == 0   ? ParagraphDirection::LeftToRight
                      : direction == 1 ? ParagraphDirection::RightToLeft
                                       : ParagraphDirection::FirstStrong;
        c.paragraph_level = std::stoi(fields[2]);
        c.levels = ParseLevels(fields[3]);
        c.order = ParseLevels(fields[4]);
        c.where = "BidiCharacterTest.txt:" + std::to_string(number) + " " + text_line;
        ++cases;
        const std::string found = Check(c, levels, line);
        if (found.empty()) continue;
        size_t d = 0;
        while (d < excused.size() && !kCharacterDeviations[d].applies(c.code_points)) ++d;
        if (d < excused.size())
            ++excused[d];
        else
            ADD_FAILURE() << c.where << "\n  found" << found;
    }
    if (cases == 0)
        GTEST_SKIP() << kUnicodeData << "BidiCharacterTest.txt is not installed (unicode-data)";
    EXPECT_GT(cases, 90000);
    for (size_t d = 0; d < excused.size(); ++d)
        EXPECT_EQ(excused[d], kCharacterDeviations[d].cases) << kCharacterDeviations[d].what;
}

// The units of a string written as UTF-8 (all of the strings here are in the BMP).
std::u16string U16(const char* utf8) {
    std::u16string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        char32_t c = *p++;
        if (c >= 0xE0) {
            c = (c & 0x0F) << 12 | (p[0] & 0x3F) << 6 | (p[1] & 0x3F);
            p += 2;
        } else if (c >= 0xC0) {
            c = (c & 0x1F) << 6 | (p[0] & 0x3F);
            p += 1;
        }
        out.push_back(char16_t(c));
    }
    return out;
}

std::vector<int> Visual(const BidiLine& line) {
    std::vector<int> out;
    for (int v = 0; v < line.end() - line.start(); ++v) out.push_back(line.LogicalAt(v));
    return out;
}

// A paragraph worked out by hand, every unit 10 wide; x from 0.
struct HandCase {
    const char* name;
    std::u16string text;
    uint8_t paragraph_level;
    std::vector<int> levels;
    std::vector<VisualRun> runs; // start, length, level (x and width follow from the widths)
    std::vector<int> visual;     // unit at each visual index
    std::vector<std::pair<int, int>> carets; // position, x
    std::vector<std::pair<int, int>> beside; // x beside the line, position
    struct Selection {
        int from, to;
        std::vector<std::pair<int, int>> spans;
    };
    std::vector<Selection> selections;
};

void ExpectHandCase(const HandCase& h) {
    SCOPED_TRACE(h.name);
    const int n = int(h.text.size());
    ASSERT_EQ(int(h.levels.size()), n);
    BidiLevels levels;
    levels.Compute(h.text);
    EXPECT_EQ(levels.ParagraphLevel(), h.paragraph_level);
    EXPECT_EQ(std::vector<int>(levels.data(), levels.data() + n), h.levels);

    BidiLine line;
    line.Order(h.text, levels.data(), levels.ParagraphLevel(), 0, n);
    const std::vector<int> widths(size_t(n), 10);
    EXPECT_EQ(line.Place(widths.data()), 10 * n);
    std::vector<VisualRun> runs = h.runs;
    int x = 0;
    for (VisualRun& r : runs) {
        r.x = x;
        r.width = 10 * r.length;
        x += r.width;
    }
    EXPECT_EQ(line.Runs(), runs);
    EXPECT_EQ(Visual(line), h.visual);
    std::vector<int> l2v, v2l;
    line.Maps(l2v, v2l);
    EXPECT_EQ(v2l, h.visual);
    for (int v = 0; v < n; ++v) {
        const int i = h.visual[size_t(v)];
        EXPECT_EQ(l2v[size_t(i)], v);
        EXPECT_EQ(line.VisualIndexOf(i), v);
        EXPECT_EQ(line.UnitLeft(i), 10 * v);
        EXPECT_EQ(line.UnitRight(i), 10 * v + 10);
        // Anywhere over a unit, either half, gives its position.
        for (int dx : {0, 4, 5, 9})
            EXPECT_EQ(line.PositionAt(10 * v + dx), i) << "x " << 10 * v + dx;
    }
    for (auto [position, caret] : h.carets) EXPECT_EQ(line.CaretX(position), caret) << position;
    for (auto [bx, position] : h.beside) EXPECT_EQ(line.PositionAt(bx), position) << "x " << bx;
    std::vector<std::pair<int, int>> spans;
    for (const HandCase::Selection& s : h.selections) {
        line.Spans(s.from, s.to, spans);
        EXPECT_EQ(spans, s.spans) << "selection " << s.from << "-" << s.to;
    }
}

TEST(UnicodeBidi, MixedArabicLineByHand) {
    // abc مرحبا 123 بالعالم def: the digits after Arabic letters are Arabic numbers (level 2),
    // the spaces between the Arabic words and the number are right to left; the Arabic words
    // and the number between them read right to left as one block.
    HandCase h;
    h.name = "abc arabic 123 arabic def";
    h.text = U16(
        "abc \u0645\u0631\u062D\u0628\u0627 123 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 def");
    h.paragraph_level = 0;
    h.levels = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    h.runs = {{0, 4, 0}, {13, 8, 1}, {10, 3, 2}, {4, 6, 1}, {21, 4, 0}};
    h.visual = {0,  1,  2, 3, 20, 19, 18, 17, 16, 15, 14, 13, 10,
                11, 12, 9, 8, 7,  6,  5,  4,  21, 22, 23, 24};
    h.carets = {{0, 0},     // before a: its left edge
                {4, 40},    // after the space (left to right): its right edge
                {5, 200},   // after the first Arabic letter: its left edge
                {10, 150},  // after the space before 123 (right to left): its left edge
                {11, 130},  // after 1: its right edge
                {13, 150},  // after 3
                {14, 110},  // after the space after 123 (right to left)
                {21, 40},   // after the last Arabic letter: its left edge
                {22, 220},  // after the space before def
                {25, 250}}; // the end
    h.beside = {{-5, 0}, {250, 25}, {400, 25}};
    h.selections = {{0, 25, {{0, 250}}},
                    {2, 6, {{20, 40}, {190, 210}}},     // c, space, the first two letters
                    {6, 12, {{120, 140}, {150, 190}}},  // three letters, space, 1 2
                    {12, 15, {{100, 120}, {140, 150}}}, // 3, space, the first letter
                    {3, 22, {{30, 220}}},               // the whole right-to-left block
                    {5, 5, {}}};
    ExpectHandCase(h);
}

TEST(UnicodeBidi, HebrewWithBracketsAndNumberByHand) {
    // שלום (abc) 123 עולם. in a paragraph that its first letter makes right to left: the
    // brackets take the Hebrew around them (level 1, drawn mirrored), abc and 123 are left to
    // right islands at level 2 (123 follows Latin text, so it counts as Latin), the full stop
    // at the end goes with the paragraph.
    HandCase h;
    h.name = "hebrew (abc) 123 hebrew.";
    h.text = U16("\u05E9\u05DC\u05D5\u05DD (abc) 123 \u05E2\u05D5\u05DC\u05DD.");
    h.paragraph_level = 1;
    h.levels = {1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1};
    h.runs = {{14, 6, 1}, {11, 3, 2}, {9, 2, 1}, {6, 3, 2}, {0, 6, 1}};
    h.visual = {19, 18, 17, 16, 15, 14, 11, 12, 13, 10, 9, 6, 7, 8, 5, 4, 3, 2, 1, 0};
    h.carets = {{0, 200},  // before the first letter: its right edge, the line's right end
                {4, 160},  // after the first word
                {6, 140},  // after "(" (right to left): its left edge
                {7, 120},  // after a (left to right): its right edge
                {9, 140},  // after c
                {10, 100}, // after ")"
                {11, 90},  // after the space before 123
                {14, 90},  // after 3: its right edge
                {20, 0}};  // the end: the line's left end
    h.beside = {{-5, 20}, {200, 0}, {300, 0}};
    h.selections = {{3, 8, {{110, 130}, {140, 170}}},           // last letter, space, "(", a b
                    {8, 12, {{60, 70}, {90, 110}, {130, 140}}}, // c, ")", space, 1
                    {0, 20, {{0, 200}}}};
    ExpectHandCase(h);

    // The brackets are drawn mirrored at their odd level, the letters inside are not.
    EXPECT_EQ(unicode::MirroredChar('(', 1), U')');
    EXPECT_EQ(unicode::MirroredChar(')', 1), U'(');
    EXPECT_EQ(unicode::MirroredChar('(', 2), U'(');
    EXPECT_EQ(unicode::MirroredChar('a', 1), U'a');
    EXPECT_EQ(unicode::MirroredChar(0x00AB, 3), char32_t(0x00BB)); // « »
    EXPECT_EQ(unicode::MirroredChar('[', 0), U'[');
}

TEST(UnicodeBidi, LineEndsTakeTheParagraphLevel) {
    // "abc مرحبا def" in a right-to-left paragraph, broken after "abc ": in the paragraph the
    // space lies between Latin and Arabic and takes the paragraph's direction (level 1); at
    // the end of the first line it takes the paragraph's level and goes to the line's left
    // end, after (left of) abc.
    const std::u16string text = U16("abc \u0645\u0631\u062D\u0628\u0627 def");
    BidiLevels levels;
    BidiLine line;
    levels.Compute(text, ParagraphDirection::RightToLeft);
    ASSERT_EQ(levels.ParagraphLevel(), 1);
    // In the whole paragraph the space after abc sits between Latin and Arabic: level 1.
    EXPECT_EQ(levels.Level(3), 1);
    line.Order(text, levels.data(), 1, 0, 4); // "abc "
    EXPECT_EQ(Visual(line), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(line.Levels(), (std::vector<uint8_t>{2, 2, 2, 1}));
    line.Order(text, levels.data(), 1, 4, 13); // "مرحبا def"
    EXPECT_EQ(Visual(line), (std::vector<int>{10, 11, 12, 9, 8, 7, 6, 5, 4}));

    // A tab and the spaces before it take the paragraph's level inside a line too.
    const std::u16string tabbed = U16("\u05D0\u05D1 \t\u05D2");
    levels.Compute(tabbed, ParagraphDirection::LeftToRight);
    line.Order(tabbed, levels.data(), 0, 0, 5);
    EXPECT_EQ(line.Levels(), (std::vector<uint8_t>{1, 1, 0, 0, 1}));
    EXPECT_EQ(Visual(line), (std::vector<int>{1, 0, 2, 3, 4}));
    const std::vector<uint8_t> all_odd(tabbed.size(), 1); // as an embedding would give them
    line.Order(tabbed, all_odd.data(), 0, 0, 5);
    EXPECT_EQ(line.Levels(), (std::vector<uint8_t>{1, 1, 0, 0, 1}));
    // Trailing whitespace, an isolate control and a removed control at the line's end.
    const std::u16string trailing = U16("\u05D0\u05D1 \u2069\u200B \u202C");
    levels.Compute(trailing, ParagraphDirection::LeftToRight);
    std::vector<uint8_t> in_paragraph(levels.data(), levels.data() + trailing.size());
    in_paragraph[2] = 1; // as if the paragraph went on with Hebrew after it
    line.Order(trailing, in_paragraph.data(), 0, 0, int(trailing.size()));
    EXPECT_EQ(line.Levels(), (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 0}));

    // A range beyond the text is clamped; an empty line has its caret at x0.
    line.Order(text, levels.data(), 0, 20, 30);
    EXPECT_EQ(line.start(), int(text.size()));
    EXPECT_TRUE(line.Runs().empty());
    EXPECT_EQ(line.Place(nullptr, 7), 0);
    EXPECT_EQ(line.CaretX(13), 7);
    EXPECT_EQ(line.PositionAt(100), int(text.size()));
}

TEST(UnicodeBidi, ClustersAndWidths) {
    // An Arabic letter with a mark (the cluster's width on its first unit) between two Latin
    // letters: the mark stands at the cluster's left edge, where the cluster ends when read
    // right to left, so a caret after the mark is where the one after the whole cluster is.
    const std::u16string text = U16("a\u0628\u064Eb"); // a, beh with fatha, b
    BidiLevels levels;
    levels.Compute(text);
    BidiLine line;
    line.Order(text, levels.data(), levels.ParagraphLevel(), 0, 4);
    const int widths[] = {7, 12, 0, 9};
    EXPECT_EQ(line.Place(widths, 100), 28);
    EXPECT_EQ(line.UnitLeft(1), 107);
    EXPECT_EQ(line.UnitRight(1), 119);
    EXPECT_EQ(line.UnitLeft(2), 107);
    EXPECT_EQ(line.UnitRight(2), 107);
    EXPECT_EQ(line.CaretX(1), 107); // after a
    EXPECT_EQ(line.CaretX(3), 107); // after the cluster: its left edge
    EXPECT_EQ(line.CaretX(4), 128);
    EXPECT_EQ(line.PositionAt(107), 1);
    EXPECT_EQ(line.PositionAt(118), 1);
    EXPECT_EQ(line.PositionAt(119), 3);
    EXPECT_EQ(line.PositionAt(99), 0);
}

TEST(UnicodeBidi, OneBaseLevelForTheWholeText) {
    // A line feed inside the text starts no paragraph of its own: the Latin after it stays in
    // the right-to-left paragraph the Hebrew before it makes.
    BidiLevels levels;
    levels.Compute(U16("\u05E9\u05DC\u05D5\u05DD\nabc"));
    EXPECT_EQ(levels.ParagraphLevel(), 1);
    EXPECT_EQ(std::vector<uint8_t>(levels.data(), levels.data() + levels.size()),
              (std::vector<uint8_t>{1, 1, 1, 1, 1, 2, 2, 2}));
    levels.Compute(u"", ParagraphDirection::RightToLeft);
    EXPECT_EQ(levels.size(), 0);
    EXPECT_EQ(levels.ParagraphLevel(), 1);
    EXPECT_EQ(levels.Level(0), 1);
}

TEST(UnicodeBidi, BesideTheLine) {
    // Past the line's end in the paragraph's direction is the line's logical end, before its
    // start the logical start, whatever the runs at either edge.
    const struct {
        const char* text;
        int left, right; // positions for a click left and right of the line
    } cases[] = {
        {"abc \u0645\u0631\u062D\u0628\u0627", 0, 9}, // ends with Arabic
        {"\u0645\u0631\u062D\u0628\u0627 abc", 9, 0}, // its first letter makes it right to left
        {"\u05E9\u05DC\u05D5\u05DD abc", 8, 0},       // right to left, ends in Latin
        {"\u05E9\u05DC\u05D5\u05DD", 4, 0},
    };
    BidiLevels levels;
    BidiLine line;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string text = U16(c.text);
        levels.Compute(text);
        line.Order(text, levels.data(), levels.ParagraphLevel(), 0, int(text.size()));
        const std::vector<int> widths(text.size(), 10);
        const int width = line.Place(widths.data(), 50);
        EXPECT_EQ(line.PositionAt(49), c.left);
        EXPECT_EQ(line.PositionAt(-1000), c.left);
        EXPECT_EQ(line.PositionAt(50 + width), c.right);
    }
}

TEST(UnicodeBidi, NeedsBidi) {
    const struct {
        const char16_t* text;
        bool needs;
    } cases[] = {
        {u"", false},
        {u"Plain text, 123 (with brackets) and \u00AB\u00BB \u2014 \u00E9\u00E8.", false},
        {u"\u0394\u03B5\u03BB\u03C4\u03B1 \u0416 \u4E2D\u6587 \u0E44\u0E17\u0E22", false},
        {u"\u200E left-to-right mark, \u200D ZWJ", false},
        {u"\U0001F600 emoji and \U00010000 Linear B", false},
        {u"abc \u0645\u0631\u062D\u0628\u0627", true}, // Arabic letters (AL)
        {u"\u05E9\u05DC\u05D5\u05DD", true},           // Hebrew (R)
        {u"digits \u0663", true},                      // an Arabic-Indic digit (AN)
        {u"\u200F", true},                             // right-to-left mark (R)
        {u"a\u202Ab\u202C", true},                     // LRE ... PDF
        {u"a\u2066b\u2069", true},                     // LRI ... PDI
        {u"\U00010900", true},                         // Phoenician, beyond the BMP
        {u"\U0001E900", true},                         // Adlam
        {u"\U0001EE00", true},                         // Arabic mathematical letters
    };
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(unicode::NeedsBidi(cases[k].text), cases[k].needs) << "case " << k;

    // Reordering is for the shaped path only: every unit that can need it is complex too.
    int outside = 0;
    for (int u = 0; u < 65536; ++u)
        if (unicode::IsBidiUnit(char16_t(u)) && !unicode::IsComplexUnit(char16_t(u)) &&
            ++outside <= 5)
            ADD_FAILURE() << "U+" << std::hex << u << " needs bidi but is simple";
}

} // namespace
