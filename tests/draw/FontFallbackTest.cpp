// Fallback per grapheme cluster: the run's face when it covers the cluster, the language's own
// CJK forms, the colour emoji font for emoji sequences, and sane answers for anything else.
// With the Noto fonts the setup installs; the checks that need one skip when it is absent. The
// WithoutNoto tests run again under a font configuration of the Liberation faces alone
// (fonts-without-noto.conf, ctest sets VELLUMORA_WITHOUT_NOTO).
#include "draw/FontFallback.h"
#include "draw/Shaper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const char* const kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* const kNotoDevanagari = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
const char* const kNotoEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

bool WithoutNoto() {
    return std::getenv("VELLUMORA_WITHOUT_NOTO") != nullptr;
}

#define REQUIRE_FONT(path)                                                                         \
    do {                                                                                           \
        if (WithoutNoto()) GTEST_SKIP() << "running without the Noto fonts";                       \
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";           \
    } while (0)

const Font kSans(Font::SANSSERIF, 100);

std::string FamilyOf(const FontFileId* f) {
    return f ? f->family : "(none)";
}

TEST(FontFallback, RunFaceWhenItCoversTheCluster) {
    if (WithoutNoto()) GTEST_SKIP();
    const FontFileId* own = GetFontFile(kSans);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->family, "Liberation Sans");
    for (std::u16string_view cluster : {u"a", u"e\u0301", u"\u00e9", u"\u0416", u"\u03a9"})
        EXPECT_EQ(GetClusterFont(kSans, "en-us", cluster), own)
            << FamilyOf(GetClusterFont(kSans, "en-us", cluster));
    Font bold = kSans;
    bold.flags |= Font::BOLD;
    ASSERT_NE(GetFontFile(bold), nullptr);
    EXPECT_NE(GetFontFile(bold)->path, own->path);
    EXPECT_EQ(GetClusterFont(bold, "", u"x"), GetFontFile(bold));
}

TEST(FontFallback, ChineseJapaneseAndKoreanGetTheirOwnForms) {
    REQUIRE_FONT(kNotoCjk);
    // 直 has different forms in each; the collection holds one face per language.
    struct Case {
        const char* language;
        const char* family;
    } cases[] = {{"zh-cn", "Noto Sans CJK SC"}, {"ZH-CN", "Noto Sans CJK SC"},
                 {"zh-tw", "Noto Sans CJK TC"}, {"ja", "Noto Sans CJK JP"},
                 {"ja-jp", "Noto Sans CJK JP"}, {"ko-kr", "Noto Sans CJK KR"}};
    for (const Case& c : cases) {
        const FontFileId* f = GetClusterFont(kSans, c.language, u"\u76f4");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->family, c.family) << c.language;
        EXPECT_EQ(f->path, kNotoCjk) << c.language;
    }
    EXPECT_NE(GetClusterFont(kSans, "zh-cn", u"\u76f4")->index,
              GetClusterFont(kSans, "ja", u"\u76f4")->index);
}

TEST(FontFallback, ComplexScriptClustersGoWhole) {
    REQUIRE_FONT(kNotoDevanagari);
    // क्षि: the run's face has none of it; the font chosen has base, virama and vowel sign.
    const FontFileId* f = GetClusterFont(kSans, "hi", u"\u0915\u094d\u0937\u093f");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f->family.find("Devanagari"), std::string::npos) << f->family;
    EXPECT_TRUE(FontCoversCluster(*f, u"\u0915\u094d\u0937\u093f"));
    // A Latin letter with a mark the run's face lacks: not the run's face but one font with
    // both (Noto Sans has U+1AB0, combining doubled circumflex).
    const std::u16string mixed = u"a\u1ab0";
    const FontFileId* m = GetClusterFont(kSans, "", mixed);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, GetFontFile(kSans));
    EXPECT_TRUE(FontCoversCluster(*m, mixed)) << m->family;
    // Asked again, the same answer (from the cache).
    EXPECT_EQ(GetClusterFont(kSans, "", mixed), m);
    // No installed font has a Latin letter and a Devanagari stress sign together: the first
    // one with the letter, the run's face itself.
    EXPECT_EQ(GetClusterFont(kSans, "", u"a\u0951"), GetFontFile(kSans));
}

TEST(FontFallback, EmojiSequencesTakeTheColourFont) {
    REQUIRE_FONT(kNotoEmoji);
    for (std::u16string_view cluster :
         {u"\U0001F44D\U0001F3FD", u"\U0001F468\u200d\U0001F469\u200d\U0001F467",
          u"\U0001F1EB\U0001F1F7", u"\u263a\ufe0f", u"\U0001F600", u"#\ufe0f\u20e3",
          u"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"}) {
        const FontFileId* f = GetClusterFont(kSans, "en-us", cluster);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->family, "Noto Color Emoji") << std::u16string(cluster).size();
        EXPECT_TRUE(f->color);
    }
    // Text presentation stays with the text fonts.
    EXPECT_FALSE(GetClusterFont(kSans, "", u"\u263a")->color);
    EXPECT_FALSE(GetClusterFont(kSans, "", u"#")->color);
}

TEST(FontFallback, WhatIsAnEmojiSequence) {
    struct Case {
        std::u16string cluster;
        bool emoji;
    } cases[] = {
        {u"\U0001F44D\U0001F3FD", true},                       // skin tone
        {u"\U0001F468\u200d\U0001F469\u200d\U0001F467", true}, // ZWJ sequence
        {u"\U0001F1EB\U0001F1F7", true},                       // flag
        {u"\u263a\ufe0f", true},                               // VS16
        {u"\U0001F600", true},                                 // emoji presentation
        {u"1\u20e3", true},                                    // keycap
        {u"\U0001F3F4\U000E0067\U000E0062\U000E007F", true},   // tag sequence
        {u"\u231a", true},                                     // watch, one unit
        {u"\u2b50", true},                                     // star, one unit
        {u"\u2319", false},                                    // the unit before the watch
        {u"\u263a", false},                                    // text presentation
        {u"\U0001F600\ufe0e", false},                          // text selector
        {u"#\ufe0e\u20e3", false},                             // text keycap
        {u"\u00a9", false},
        {u"a\u200d", false},
        {u"e\u0301", false},
        {u"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsEmojiCluster(c.cluster), c.emoji) << c.cluster.size();
}

// Whatever the fonts: an answer for every cluster, and the run's face for what no font has.
TEST(FontFallback, OddInputStillGetsAFont) {
    const std::u16string marks(200, u'\u0301');
    const std::u16string lone_high(1, char16_t(0xD800));
    const std::u16string lone_low = u"x" + std::u16string(1, char16_t(0xDC00));
    for (const std::u16string& cluster :
         {marks, lone_high, lone_low, std::u16string(u"\U0010FFFD"), std::u16string(u"\uFFFF")}) {
        EXPECT_NE(GetClusterFont(kSans, "", cluster), nullptr);
        EXPECT_NE(GetClusterFont(Font(9999, 0), "xx-yy-zz", cluster), nullptr);
    }
    // A code point no font has (a noncharacter) comes back in the run's face.
    EXPECT_EQ(GetClusterFont(kSans, "", u"\uFFFF"), GetFontFile(kSans));
    EXPECT_EQ(GetClusterFont(kSans, "", u""), GetFontFile(kSans));
    EXPECT_NE(GetFontFile(Font(Font::STDFONT, 0)), nullptr);
}

// Only the Liberation faces: nothing covers Devanagari, Chinese or emoji, so each comes back in
// the run's face (which draws its missing-glyph boxes); Latin is unchanged.
TEST(FontFallback, UnitsTheRunsFaceLacksMeasureWithTheClustersFont) {
    // The advance the metrics give a unit (or a pair) that the run's face lacks is the one the
    // shaper gives its glyph in the file GetClusterFont chooses for it alone: the plain path
    // and the shaped path measure, and so draw, it with one file.
    REQUIRE_FONT(kNotoEmoji);
    const struct {
        const char* name;
        Font font;
        std::u16string cluster;
    } cases[] = {
        {"for all in monospace", Font(Font::MONOSPACE, 100), u"\u2200"},
        {"ka in sans", kSans, u"\u0915"},
        {"zhi in bold serif", Font(Font::SERIF, 37).Bold(), u"\u76f4"},
        {"a watch, shown as a picture", Font(Font::SANSSERIF, 20), u"\u231A"},
        {"a character beyond U+FFFF", Font(Font::SANSSERIF, 20), u"\U0001F600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(FontCoversCluster(*GetFontFile(c.font), c.cluster));
        const FontFileId* file = GetClusterFont(c.font, "", c.cluster);
        ASSERT_TRUE(file);
        Shaper shaper;
        ShapeRequest request;
        request.file = file;
        request.height = c.font.height;
        std::vector<ShapedGlyph> glyphs;
        ASSERT_TRUE(shaper.Shape(request, c.cluster, 0, int(c.cluster.size()), glyphs, nullptr));
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_NE(glyphs[0].glyph, 0u) << file->family;
        EXPECT_EQ(GetTextSize(c.cluster, c.font).cx, glyphs[0].x_advance) << file->family;
    }
}

TEST(FontFallbackWithoutNoto, TheRunFaceAnswers) {
    if (!WithoutNoto()) GTEST_SKIP() << "runs under fonts-without-noto.conf";
    const FontFileId* own = GetFontFile(kSans);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->family, "Liberation Sans");
    for (std::u16string_view cluster :
         {u"\u0915\u094d\u0937\u093f", u"\u76f4", u"\U0001F44D\U0001F3FD", u"\U0001F1EB\U0001F1F7",
          u"e\u0301"})
        EXPECT_EQ(GetClusterFont(kSans, "zh-cn", cluster), own)
            << FamilyOf(GetClusterFont(kSans, "zh-cn", cluster));
    Font mono(Font::MONOSPACE, 100);
    EXPECT_EQ(GetClusterFont(mono, "", u"\u0915")->family, "Liberation Mono");
}

} // namespace
