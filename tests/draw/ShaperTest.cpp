// Golden glyphs and per-unit widths of the shaper, with the Noto fonts the setup installs (each
// case skips when its font is absent).
//
// The expected numbers were not made with this code: the glyph ids, clusters, advances and
// offsets come from HarfBuzz's own command-line tool, hb-shape 6.0.0 (libharfbuzz-bin), at the
// font's design units (its default scale), with the command quoted beside each case. Scaling to
// the em height of 100 dots was done by hand: design units x 100 / units per em, rounded half
// up (1000 units per em for the Noto text fonts, 2048 for Noto Color Emoji); HarfBuzz's y
// offsets are upwards and the engine's downwards. Clusters are turned from hb-shape's code
// point indices into 16-bit unit indices by hand as well.
#include "draw/Shaper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kNoto = "/usr/share/fonts/truetype/noto/";
const std::string kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

constexpr uint32_t Tag(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

struct Glyph {
    uint32_t id;
    int cluster, advance, x_offset, y_offset;
    friend bool operator==(const Glyph&, const Glyph&) = default;
};

std::ostream& operator<<(std::ostream& os, const Glyph& g) {
    return os << "{" << g.id << " @" << g.cluster << " +" << g.advance << " (" << g.x_offset << ","
              << g.y_offset << ")}";
}

struct Golden {
    const char* name;
    std::string path;
    int index;
    std::u16string text;
    uint32_t script;
    bool rtl;
    const char* language;
    std::vector<Glyph> glyphs;
    std::vector<int> unit_widths;
};

struct Shaped {
    bool ok = false;
    std::vector<Glyph> glyphs;
    std::vector<int> widths;
};

Shaped ShapeWith(const FontFileId& file, std::u16string_view paragraph, int start, int length,
                 uint32_t script, bool rtl, const char* language, int height = 100, int width = 0) {
    Shaper shaper;
    ShapeRequest r;
    r.file = &file;
    r.height = height;
    r.width = width;
    r.script = script;
    r.right_to_left = rtl;
    r.language = language;
    std::vector<ShapedGlyph> glyphs;
    Shaped out;
    out.widths.assign(size_t(std::max(length, 0)), -1);
    out.ok = shaper.Shape(r, paragraph, start, length, glyphs, out.widths.data());
    for (const ShapedGlyph& g : glyphs)
        out.glyphs.push_back({g.glyph, g.cluster, g.x_advance, g.x_offset, g.y_offset});
    return out;
}

FontFileId File(const std::string& path, int index = 0) {
    FontFileId f;
    f.path = path;
    f.index = index;
    return f;
}

TEST(Shaper, GoldenClusters) {
    const Golden cases[] = {
        // hb-shape --no-glyph-names NotoSansDevanagari-Regular.ttf 'क्षि'
        //   [610=0+259|179=0+712]  (the vowel sign i drawn before the conjunct kssa)
        {"ksi",
         kNoto + "NotoSansDevanagari-Regular.ttf",
         0,
         u"\u0915\u094d\u0937\u093f",
         Tag("Deva"),
         false,
         "hi",
         {{610, 0, 26, 0, 0}, {179, 0, 71, 0, 0}},
         {97, 0, 0, 0}},
        // hb-shape --no-glyph-names --direction=rtl NotoSansArabic-Regular.ttf 'لا'
        //   [704=0+582]  (the lam-alef ligature)
        {"lam-alef",
         kNoto + "NotoSansArabic-Regular.ttf",
         0,
         u"\u0644\u0627",
         Tag("Arab"),
         true,
         "ar",
         {{704, 0, 58, 0, 0}},
         {58, 0}},
        // hb-shape --no-glyph-names NotoSansArabic-Regular.ttf 'سلام'
        //   [769=3+484|705=1+599|1077=0+784]  (visual order: meem, lam-alef, seen)
        {"salam",
         kNoto + "NotoSansArabic-Regular.ttf",
         0,
         u"\u0633\u0644\u0627\u0645",
         Tag("Arab"),
         true,
         "ar",
         {{769, 3, 48, 0, 0}, {705, 1, 60, 0, 0}, {1077, 0, 78, 0, 0}},
         {78, 60, 0, 48}},
        // hb-shape --no-glyph-names NotoSans-Regular.ttf $'e\u0301'
        //   [171=0+564]  (composed to the font's é)
        {"e-acute",
         kNoto + "NotoSans-Regular.ttf",
         0,
         u"e\u0301",
         Tag("Latn"),
         false,
         "fr",
         {{171, 0, 56, 0, 0}},
         {56, 0}},
        // hb-shape --no-glyph-names NotoSans-Regular.ttf $'q\u0301x'
        //   [84=0+615|2995=0@-35,0+0|91=2+529]  (no composed form: a mark placed on the q)
        {"q-acute",
         kNoto + "NotoSans-Regular.ttf",
         0,
         u"q\u0301x",
         Tag("Latn"),
         false,
         "",
         {{84, 0, 62, 0, 0}, {2995, 0, 0, -3, 0}, {91, 2, 53, 0, 0}},
         {62, 0, 53}},
        // hb-shape --no-glyph-names NotoSans-Regular.ttf $'q\u0301\u0301'
        //   [84=0+615|2995=0@-35,0+0|2995=0@-35,229+0]  (the second accent stacked above)
        {"q-two-acutes",
         kNoto + "NotoSans-Regular.ttf",
         0,
         u"q\u0301\u0301",
         Tag("Latn"),
         false,
         "",
         {{84, 0, 62, 0, 0}, {2995, 0, 0, -3, 0}, {2995, 0, 0, -3, -23}},
         {62, 0, 0}},
        // hb-shape --no-glyph-names NotoSansThai-Regular.ttf 'กิ่'
        //   [29=0+600|92=0@-2,0+0|44=0@-2,-59+0]  (the tone mark lowered onto the vowel)
        {"thai-ki",
         kNoto + "NotoSansThai-Regular.ttf",
         0,
         u"\u0e01\u0e34\u0e48",
         Tag("Thai"),
         false,
         "th",
         {{29, 0, 60, 0, 0}, {92, 0, 0, 0, 0}, {44, 0, 0, 0, 6}},
         {60, 0, 0}},
        // hb-shape --no-glyph-names NotoColorEmoji.ttf '👍🏽'
        //   [2051=0+2550]  (one glyph for base and skin tone; 2048 units per em)
        {"thumbs-up",
         kNoto + "NotoColorEmoji.ttf",
         0,
         u"\U0001F44D\U0001F3FD",
         Tag("Zyyy"),
         false,
         "",
         {{2051, 0, 125, 0, 0}},
         {125, 0, 0, 0}},
        // hb-shape --no-glyph-names --face-index=2 --language=zh-cn NotoSansCJK-Regular.ttc
        //   '你好，世界。」'
        //   [9987=0+1000|14225=1+1000|59058=2+1000|9514=3+1000|27105=4+1000|1398=5+1000|1409=6+1000]
        {"cjk-line",
         kCjk,
         2,
         u"\u4f60\u597d\uff0c\u4e16\u754c\u3002\u300d",
         Tag("Hani"),
         false,
         "zh-cn",
         {{9987, 0, 100, 0, 0},
          {14225, 1, 100, 0, 0},
          {59058, 2, 100, 0, 0},
          {9514, 3, 100, 0, 0},
          {27105, 4, 100, 0, 0},
          {1398, 5, 100, 0, 0},
          {1409, 6, 100, 0, 0}},
         {100, 100, 100, 100, 100, 100, 100}},
    };
    for (const Golden& c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::filesystem::exists(c.path)) {
            std::printf("skipped %s: %s is not installed\n", c.name, c.path.c_str());
            continue;
        }
        const Shaped s = ShapeWith(File(c.path, c.index), c.text, 0, int(c.text.size()), c.script,
                                   c.rtl, c.language);
        EXPECT_TRUE(s.ok);
        EXPECT_EQ(s.glyphs, c.glyphs);
        EXPECT_EQ(s.widths, c.unit_widths);
    }
}

TEST(Shaper, LanguageChoosesTheLocalForm) {
    if (!std::filesystem::exists(kCjk)) GTEST_SKIP() << kCjk << " is not installed";
    // hb-shape --no-glyph-names --language=zh-cn NotoSansCJK-Regular.ttc '直'  [27874=0+1000]
    // hb-shape --no-glyph-names --language=ja NotoSansCJK-Regular.ttc '直'     [27873=0+1000]
    EXPECT_EQ(ShapeWith(File(kCjk, 2), u"\u76f4", 0, 1, Tag("Hani"), false, "zh-cn").glyphs,
              (std::vector<Glyph>{{27874, 0, 100, 0, 0}}));
    EXPECT_EQ(ShapeWith(File(kCjk, 0), u"\u76f4", 0, 1, Tag("Hani"), false, "ja").glyphs,
              (std::vector<Glyph>{{27873, 0, 100, 0, 0}}));
}

TEST(Shaper, TheParagraphIsContext) {
    const std::string arabic = kNoto + "NotoSansArabic-Regular.ttf";
    if (!std::filesystem::exists(arabic)) GTEST_SKIP() << arabic << " is not installed";
    // The alef alone, and as a run after a lam that is shaped elsewhere (another format):
    // hb-shape --no-glyph-names --direction=rtl NotoSansArabic-Regular.ttf 'ا'  [46=0+238]
    // hb-shape --no-glyph-names --direction=rtl --text-before='ل' ... 'ا'        [47=0+291]
    EXPECT_EQ(ShapeWith(File(arabic), u"\u0627", 0, 1, Tag("Arab"), true, "ar").glyphs,
              (std::vector<Glyph>{{46, 0, 24, 0, 0}}));
    const Shaped joined = ShapeWith(File(arabic), u"\u0644\u0627", 1, 1, Tag("Arab"), true, "ar");
    EXPECT_EQ(joined.glyphs, (std::vector<Glyph>{{47, 1, 29, 0, 0}}));
    EXPECT_EQ(joined.widths, std::vector<int>{29});
}

TEST(Shaper, WidthAndFailures) {
    const std::string deva = kNoto + "NotoSansDevanagari-Regular.ttf";
    if (!std::filesystem::exists(deva)) GTEST_SKIP() << deva << " is not installed";
    // The em twice as wide as high: advances 259 and 712 x 200 / 1000.
    const std::u16string ksi = u"\u0915\u094d\u0937\u093f";
    const Shaped wide = ShapeWith(File(deva), ksi, 0, 4, Tag("Deva"), false, "hi", 100, 200);
    EXPECT_EQ(wide.widths, (std::vector<int>{194, 0, 0, 0})); // 52 + 142
    EXPECT_EQ(Shaper::UnitsPerEm(File(deva)), 1000);

    // Nothing shaped, all widths 0: a missing file, a file that is no font, a range outside the
    // paragraph, an empty range, no height.
    const FontFileId missing = File("/nonexistent/font.ttf");
    const FontFileId not_a_font = File(std::string(VELLUMORA_SOURCE_DIR) + "/CMakeLists.txt");
    struct Bad {
        const FontFileId* file;
        int start, length, height;
    } bad[] = {{&missing, 0, 4, 100}, {&not_a_font, 0, 4, 100}, {nullptr, 0, 4, 100}};
    for (const Bad& b : bad) {
        Shaper shaper;
        ShapeRequest r;
        r.file = b.file;
        r.height = b.height;
        std::vector<ShapedGlyph> glyphs;
        std::vector<int> widths(4, -1);
        EXPECT_FALSE(shaper.Shape(r, ksi, b.start, b.length, glyphs, widths.data()));
        EXPECT_TRUE(glyphs.empty());
        EXPECT_EQ(widths, std::vector<int>(4, 0));
    }
    EXPECT_FALSE(ShapeWith(File(deva), ksi, 2, 3, 0, false, "").ok);
    EXPECT_FALSE(ShapeWith(File(deva), ksi, -1, 2, 0, false, "").ok);
    EXPECT_FALSE(ShapeWith(File(deva), ksi, 0, 0, 0, false, "").ok);
    EXPECT_FALSE(ShapeWith(File(deva), ksi, 0, 4, 0, false, "", 0).ok);
    EXPECT_EQ(Shaper::UnitsPerEm(missing), 0);
    // A lone surrogate and a script left to guess shape as something, never as nothing.
    const std::u16string lone = std::u16string(u"\u0915") + char16_t(0xD800);
    EXPECT_TRUE(ShapeWith(File(deva), lone, 0, 2, 0, false, "").ok);
}

// Line metrics of fallback files. The run's own face must agree with the font metrics exactly;
// the Noto files' figures were read from their OS/2 and hhea tables with a separate script
// (usWinAscent, usWinDescent, hhea line gap; x 100 / units per em, rounded half up).
TEST(Shaper, FontFileMetrics) {
    const std::string liberation =
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    if (std::filesystem::exists(liberation)) {
        for (int height : {13, 100, 117, 1000}) {
            const FontMetrics& fm = GetFontMetrics(Font(Font::SANSSERIF, height));
            EXPECT_EQ(GetFontFileMetrics(File(liberation), height),
                      (FontFileMetrics{fm.Ascent(), fm.Descent(), fm.ExternalLeading()}))
                << height;
        }
    }
    struct Case {
        std::string path;
        int index;
        FontFileMetrics at_100;
    } cases[] = {
        {kNoto + "NotoSansDevanagari-Regular.ttf", 0, {90, 41, 0}}, // 896, 408 / 1000
        {kNoto + "NotoColorEmoji.ttf", 0, {93, 24, 0}},             // 1900, 500 / 2048
        {kCjk, 2, {116, 29, 0}},                                    // 1160, 288 / 1000
        {liberation, 0, {91, 21, 3}},                               // 1854, 434, gap 67 / 2048
    };
    for (const Case& c : cases) {
        if (!std::filesystem::exists(c.path)) continue;
        EXPECT_EQ(GetFontFileMetrics(File(c.path, c.index), 100), c.at_100) << c.path;
    }
    EXPECT_EQ(GetFontFileMetrics(File("/nonexistent.ttf"), 100), FontFileMetrics{});
    EXPECT_EQ(GetFontFileMetrics(File(liberation), 0), FontFileMetrics{});
}

} // namespace
