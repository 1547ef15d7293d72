// Formats: defaults, numbering levels and number texts, zoom, style ids.
#include "richtext/model/RichFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(RichFormat, Defaults) {
    RichParaFormat f;
    EXPECT_EQ(f.align, RichAlign::Left);
    EXPECT_EQ(f.tab_size, 296);
    EXPECT_EQ(f.bullet, RichBullet::None);
    EXPECT_TRUE(f.tab_stops.empty());
    EXPECT_TRUE(f.style_id.IsNull());
    EXPECT_EQ(f.run_format.font.face, 5);
    EXPECT_EQ(f.run_format.font.height, 100);
    EXPECT_EQ(f.run_format.font.width, 0);
    EXPECT_EQ(f.run_format.text_color, Color(0, 0, 0));
    EXPECT_EQ(f.run_format.background.GetRaw(), 0xFFFFFFFFu);
    // A default paragraph format holds no tab stops, so the defaults of a stop need an object of
    // their own.
    RichTabStop stop;
    EXPECT_EQ(stop.align, RichTabAlign::Left);
    EXPECT_EQ(stop.fill, RichTabFill::None);
}

// The level is one past the index of the last nonzero entry in number_levels, and zero entries
// before it do not lower it: entry 2 alone gives 3, and entry 7 on top of it gives 8. With no
// entry set the result is 0 if a prefix makes the paragraph numbered, and -1 if nothing does.
TEST(RichFormat, NumberingLevel) {
    RichParaFormat f;
    EXPECT_EQ(NumberingLevel(f), -1);
    EXPECT_FALSE(HasNumbering(f));
    f.numbering.number_prefix = "(";
    EXPECT_EQ(NumberingLevel(f), 0);
    EXPECT_TRUE(HasNumbering(f));
    f.numbering.number_levels[2] = 1;
    EXPECT_EQ(NumberingLevel(f), 3);
    f.numbering.number_levels[7] = 5;
    EXPECT_EQ(NumberingLevel(f), 8);
}

TEST(RichFormat, NumberingAndTabStopsCompare) {
    RichParaFormat a, b;
    EXPECT_FALSE(NumberingDiffers(a, b));
    b.numbering.number_restart = true;
    EXPECT_TRUE(NumberingDiffers(a, b));
    // Copying a back over b drops the restart flag, so the level set next is the single
    // difference.
    b = a;
    b.numbering.number_levels[7] = 1;
    EXPECT_TRUE(NumberingDiffers(a, b));
    // b still has the other numbering here: tab stops are compared apart from it.
    EXPECT_TRUE(TabStopsEqual(a, b));
    b.tab_stops = {{100, RichTabAlign::Left, RichTabFill::None}};
    EXPECT_FALSE(TabStopsEqual(a, b));
    a.tab_stops = {{100, RichTabAlign::Left, RichTabFill::Dots}};
    EXPECT_FALSE(TabStopsEqual(a, b));
    a.tab_stops[0].fill = RichTabFill::None;
    EXPECT_TRUE(TabStopsEqual(a, b));
}

namespace {

// Fills the levels from the front; the rest keep their defaults. The index is not checked, so the
// list must not be longer than number_levels.
RichNumbering Levels(std::initializer_list<int> levels) {
    RichNumbering n;
    size_t i = 0;
    for (int level : levels) n.number_levels[i++] = uint8_t(level);
    return n;
}

} // namespace

TEST(RichFormat, CountersAdvanceTheDeepestLevel) {
    RichNumbering two = Levels({1, 1}), one = Levels({1});
    RichNumberCounters c;
    c.Clear();
    // The restart has to come before the advance, so that a restarted counter goes to 0 and then
    // prints as 1. The text is made last because it shows the advanced value.
    auto step = [&](const RichNumbering& n) {
        c.ApplyRestart(n);
        c.Advance(n);
        return FormatNumber(c, n);
    };
    EXPECT_EQ(step(two), "0.1");
    EXPECT_EQ(step(two), "0.2");
    EXPECT_EQ(step(one), "1");
    // Advancing level one clears the counter below it, which is why the next two-level number is
    // 1.1 and not 1.3.
    EXPECT_EQ(c.n[1], 0);
    EXPECT_EQ(step(two), "1.1");

    RichNumbering restart = two;
    restart.number_restart = true;
    EXPECT_EQ(step(restart), "1.1"); // the deepest level starts again
    RichNumbering none;
    none.number_restart = true;
    c.n[0] = 7;
    c.ApplyRestart(none); // no level set: counter 0
    EXPECT_EQ(c.n[0], 0);
    c.Advance(none); // nothing to advance
    EXPECT_EQ(c.n[0], 0);
}

TEST(RichFormat, NumberTexts) {
    struct Case {
        const char* name;
        std::initializer_list<int> levels;
        std::initializer_list<int32_t> counters;
        const char* expected;
    } cases[] = {
        {"decimal", {1}, {12}, "12"},
        {"from zero", {2}, {1}, "0"},
        {"lower letters", {3}, {1}, "a"},
        {"letter z", {3}, {26}, "z"},
        {"letters ba", {3}, {27}, "ba"},
        {"letters bb", {3}, {28}, "bb"},
        {"upper letters", {4}, {28}, "BB"},
        {"upper roman", {6}, {1994}, "MCMXCIV"},
        {"lower roman", {5}, {49}, "xlix"},
        // Every letter and every subtractive pair, each on its own and in one numeral.
        {"roman I", {6}, {1}, "I"},
        {"roman III", {6}, {3}, "III"},
        {"roman IV", {6}, {4}, "IV"},
        {"roman V", {6}, {5}, "V"},
        {"roman VIII", {6}, {8}, "VIII"},
        {"roman IX", {6}, {9}, "IX"},
        {"roman X", {6}, {10}, "X"},
        {"roman XL", {6}, {40}, "XL"},
        {"roman L", {6}, {50}, "L"},
        {"roman XC", {6}, {90}, "XC"},
        {"roman C", {6}, {100}, "C"},
        {"roman CD", {6}, {400}, "CD"},
        {"roman D", {6}, {500}, "D"},
        {"roman CM", {6}, {900}, "CM"},
        {"roman M", {6}, {1000}, "M"},
        {"every pair", {6}, {444}, "CDXLIV"},
        {"every letter", {6}, {3888}, "MMMDCCCLXXXVIII"},
        {"largest four-digit", {6}, {3999}, "MMMCMXCIX"},
        {"thousands go on as M", {6}, {4000}, "MMMM"},
        {"lower every letter", {5}, {3888}, "mmmdccclxxxviii"},
        {"lower every pair", {5}, {944}, "cmxliv"},
        {"lower i v x l c d m", {5}, {1666}, "mdclxvi"},
        {"negative every letter", {5}, {-1666}, "-mdclxvi"},
        {"roman zero is empty", {5}, {0}, ""},
        {"letters zero is empty", {3}, {0}, ""},
        {"empty roman keeps its dot", {1, 5}, {3, 0}, "3."},
        {"negative roman", {6}, {-4}, "-IV"},
        {"negative letters", {3}, {-2}, "-b"},
        {"negative decimal", {1}, {-5}, "-5"},
        {"smallest int", {3}, {INT_MIN}, "-gytisyx"},
        {"three levels", {1, 4, 5}, {2, 3, 4}, "2.C.iv"},
        {"gap between levels", {1, 0, 1}, {1, 9, 2}, "1.2"},
    };
    for (const Case& c : cases) {
        RichNumbering n = Levels(c.levels);
        RichNumberCounters counters;
        size_t i = 0;
        for (int32_t v : c.counters) counters.n[i++] = v;
        EXPECT_EQ(FormatNumber(counters, n), c.expected) << c.name;
    }
    RichNumbering n = Levels({1});
    n.number_prefix = "(";
    n.number_suffix = ")";
    RichNumberCounters counters;
    counters.n[0] = 4;
    EXPECT_EQ(FormatNumber(counters, n), "(4)");
}

// Up to a hundred thousands a counter is written as Roman numerals, one M per thousand; beyond
// that the numeral would be thousands of letters long, so the number is written in digits.
TEST(RichFormat, HugeRomanCounterStaysSmall) {
    const std::string m99(99, 'M'), m100(100, 'M');
    struct Case {
        int32_t value;
        int style;
        std::string expected;
    } cases[] = {
        {99999, 6, m99 + "CMXCIX"},
        {100000, 6, m100},
        {100999, 6, m100 + "CMXCIX"}, // the largest numeral
        {100999, 5, std::string(100, 'm') + "cmxcix"},
        {101000, 6, "101000"},
        {101000, 5, "101000"},
        {-100999, 6, "-" + m100 + "CMXCIX"},
        {-101000, 6, "-101000"},
        {INT_MAX, 6, "2147483647"},
        {INT_MIN + 1, 6, "-2147483647"},
        {INT_MIN, 5, "-2147483648"},
    };
    for (const Case& c : cases) {
        RichNumberCounters counters;
        counters.n[0] = c.value;
        EXPECT_EQ(FormatNumber(counters, Levels({c.style})), c.expected) << c.value;
    }
}

TEST(RichFormat, Zoom) {
    RichRunFormat r;
    r.font.height = 150;
    ZoomRunFormat(r, 2, 3);
    EXPECT_EQ(r.font.height, 100);
    // The second zoom starts from the first one's result: 100 * 1 / 3 is 33, with the fraction
    // dropped.
    ZoomRunFormat(r, 1, 3);
    EXPECT_EQ(r.font.height, 33);

    RichParaFormat f;
    f.left_margin = 101;
    f.first_indent = 1;
    f.space_before = -7;
    f.tab_size = 296;
    f.tab_stops = {{1001, RichTabAlign::Right, RichTabFill::Dots}};
    // Line spacing and bullet are enumerators and not lengths, so they must come through the zoom
    // unchanged.
    f.line_spacing = RichLineSpacing::OneAndHalf;
    f.bullet = RichBullet::Square;
    ZoomParaFormat(f, 1, 2);
    EXPECT_EQ(f.left_margin, 50);
    EXPECT_EQ(f.first_indent, 1);  // scale(102) - scale(101) = 51 - 50
    EXPECT_EQ(f.space_before, -3); // truncated toward zero
    EXPECT_EQ(f.tab_size, 148);
    EXPECT_EQ(f.tab_stops[0].position, 500);
    EXPECT_EQ(f.line_spacing, RichLineSpacing::OneAndHalf);
    EXPECT_EQ(f.bullet, RichBullet::Square);
    EXPECT_EQ(f.run_format.font.height, 50);

    // A zero denominator gives 0 and must not reach the division.
    EXPECT_EQ(ZoomLength(1000, 1, 0), 0);
    EXPECT_EQ(ZoomLength(2000000000, 3, 4), 1500000000); // 64-bit product
}

TEST(StyleId, HexRoundTripAndRandom) {
    StyleId id{0x01234567u, 0x89ABCDEFu, 0, 0xFFFFFFFFu};
    EXPECT_EQ(id.ToHex(), "0123456789abcdef00000000ffffffff");
    StyleId back;
    EXPECT_TRUE(back.FromHex("0123456789ABCDEF00000000FFFFFFFF"));
    EXPECT_EQ(back, id);
    StyleId keep = id;
    // A rejected text leaves the id as it was. The first one is too short; the second has all 32
    // characters but ends in one that is no hex digit.
    EXPECT_FALSE(keep.FromHex("0123"));
    EXPECT_FALSE(keep.FromHex("0123456789abcdef00000000fffffffg"));
    EXPECT_EQ(keep, id);

    StyleId a = StyleId::Random(), b = StyleId::Random();
    EXPECT_FALSE(a.IsNull());
    EXPECT_FALSE(a == b);
}
