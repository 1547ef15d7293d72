// Font metrics against the font files' own design units, the face table, fallback faces, the
// test face and the character tables.

#include "draw/Draw.h"
#include "draw/Shaper.h"
#include "draw/TestFace.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <string>

// fontconfig 2.14 loses a few bytes while it parses its configuration files (inside
// FcInitLoadConfigAndFonts); that is not ours to fix, so the leak checker of the sanitizer build
// is told to ignore it. Without the sanitizer nothing calls this.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks up this function by its C name and matches the text after "leak:"
    // against the module, function and source names in a leak's stack, so leaks with a
    // libfontconfig.so frame are dropped and others are still reported.
    return "leak:libfontconfig.so\n";
}

namespace {

// The design units of the file fontconfig gives for the family and style, read here
// independently of the layer under test.
class DesignFace {
public:
    // FcFontMatch returns the closest installed font, not necessarily the requested one, so the
    // family actually found is recorded for Ok() to check. When nothing matches or the file can't
    // be opened, face_ stays null.
    DesignFace(const std::string& family, bool bold) {
        FT_Init_FreeType(&lib_);
        FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        // Both substitution passes must run before FcFontMatch, which expects a pattern completed
        // with the configured rules and the defaults.
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, p, &result);
        FcChar8* file = nullptr;
        FcChar8* found_family = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetString(match, FC_FAMILY, 0, &found_family);
            // The file and family strings belong to match, so the name is copied and the face
            // opened before the pattern is destroyed.
            family_ = found_family ? reinterpret_cast<const char*>(found_family) : "";
            FT_New_Face(lib_, reinterpret_cast<const char*>(file), 0, &face_);
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(p);
    }
    ~DesignFace() {
        // The face goes before its library, because FT_Done_FreeType also destroys the faces still
        // attached to it.
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    // rfind with position 0 is a prefix test. Call this first: the methods below use face_ without
    // checking it for null.
    bool Ok() const { return face_ && family_.rfind("Liberation", 0) == 0; }
    // Design units scaled to `height` and rounded half up.
    int Scaled(long units, int height) const {
        // With 2048 units to the em, 1139 units at height 100 give 55.6, plus 0.5 is 56.1, so 56.
        // Working in double keeps the product from overflowing an integer.
        return int(std::floor(double(units) * height / face_->units_per_EM + 0.5));
    }
    int Advance(char16_t ch, int height) const {
        FT_Fixed a = 0;
        // FT_LOAD_NO_SCALE makes FreeType return the advance in font units, so no size has to be
        // set on the face and the value can go straight to Scaled.
        FT_Get_Advance(face_, FT_Get_Char_Index(face_, ch), FT_LOAD_NO_SCALE, &a);
        return Scaled(a, height);
    }
    const TT_OS2* Os2() const {
        // The result is null when the file has no such table. It points into the face, so it must
        // not outlive this object.
        return static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    }
    const TT_HoriHeader* Hhea() const {
        return static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
    }
    // Glyph index 0 is the missing glyph, which FreeType returns for a character the face doesn't
    // map.
    bool Has(char16_t ch) const { return FT_Get_Char_Index(face_, ch) != 0; }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    std::string family_;
};

struct FaceCase {
    int face;
    const char* family;
};

class LiberationMetrics : public ::testing::TestWithParam<FaceCase> {};

TEST_P(LiberationMetrics, EqualTheDesignUnitsScaledAndRounded) {
    for (bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        DesignFace design(GetParam().family, bold);
        ASSERT_TRUE(design.Ok()) << GetParam().family << " is not installed";
        Font font(GetParam().face, 100);
        font.Bold(bold);
        const FontMetrics& m = GetFontMetrics(font);
        const TT_OS2* os2 = design.Os2();
        const TT_HoriHeader* hhea = design.Hhea();
        ASSERT_TRUE(os2 && hhea);
        EXPECT_EQ(m.Ascent(), design.Scaled(os2->usWinAscent, 100));
        EXPECT_EQ(m.Descent(), design.Scaled(os2->usWinDescent, 100));
        // The hhea descender is negative, so subtracting it adds its depth. The line gap shrinks
        // by whatever the win heights already add: a gap of 100 with win heights of 2400 against
        // 2300 in hhea leaves 0, and a larger excess would go negative, hence the clamp below.
        long gap = hhea->Line_Gap -
                   ((os2->usWinAscent + os2->usWinDescent) - (hhea->Ascender - hhea->Descender));
        EXPECT_EQ(m.ExternalLeading(), design.Scaled(std::max(0L, gap), 100));
        for (char16_t ch = 32; ch < 0x250; ++ch) {
            if (ch >= 0x7F && ch < 0xA0) continue;
            // A unit absent from this file would be measured with another face, so there is no
            // design value here to compare it with.
            if (!design.Has(ch)) continue;
            ASSERT_EQ(m.Advance(ch), design.Advance(ch, 100)) << "unit " << int(ch);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, LiberationMetrics,
                         ::testing::Values(FaceCase{Font::SERIF, "Liberation Serif"},
                                           FaceCase{Font::SANSSERIF, "Liberation Sans"},
                                           FaceCase{Font::MONOSPACE, "Liberation Mono"}),
                         [](const auto& info) { return std::to_string(info.param.face); });

TEST(FontMetrics, BoldComesFromTheFamilysBoldFile) {
    Font regular(Font::SANSSERIF, 100), bold = Font(Font::SANSSERIF, 100).Bold();
    const FontMetrics& r = GetFontMetrics(regular);
    const FontMetrics& b = GetFontMetrics(bold);
    // The metrics are compared by address: bold must have an entry of its own, not share the
    // regular one.
    EXPECT_NE(&r, &b);
    int differing = 0;
    for (char16_t ch = 'a'; ch <= 'z'; ++ch) differing += r.Advance(ch) != b.Advance(ch);
    EXPECT_GT(differing, 5);
    // Monospace stays monospace in bold.
    EXPECT_EQ(GetFontMetrics(Font(Font::MONOSPACE, 100).Bold()).Advance('W'),
              GetFontMetrics(Font(Font::MONOSPACE, 100)).Advance('i'));
}

// Caching is observed through addresses. Underline and the sign of the height must lead to the
// same entry, while another height must lead to another one.
TEST(FontMetrics, AreCachedPerFaceStyleAndHeightAndScaleWithTheHeight) {
    const FontMetrics& a = GetFontMetrics(Font(Font::SERIF, 100));
    EXPECT_EQ(&a, &GetFontMetrics(Font(Font::SERIF, 100).Underline()));
    EXPECT_EQ(&a, &GetFontMetrics(Font(Font::SERIF, -100)));
    EXPECT_NE(&a, &GetFontMetrics(Font(Font::SERIF, 200)));
    const FontMetrics& big = GetFontMetrics(Font(Font::SERIF, 2048));
    DesignFace design("Liberation Serif", false);
    ASSERT_TRUE(design.Ok());
    EXPECT_EQ(big.Advance('M'), design.Advance('M', 2048));
    // A width of its own stretches the advances, not the vertical metrics.
    Font narrow(Font::SERIF, 2048);
    // Advances now scale by 1024 instead of the height 2048, so 'M' must equal its design advance
    // at 1024 while the ascent stays that of the full height.
    narrow.width = 1024;
    EXPECT_EQ(GetFontMetrics(narrow).Advance('M'), design.Advance('M', 1024));
    EXPECT_EQ(GetFontMetrics(narrow).Ascent(), big.Ascent());
    // Height 0 is the standard height.
    EXPECT_EQ(&GetFontMetrics(Font(Font::SERIF, 0)),
              &GetFontMetrics(Font(Font::SERIF, StdFontHeight())));
}

TEST(FontMetrics, ControlUnitsAndSurrogateHalvesHaveNoAdvance) {
    const FontMetrics& m = GetFontMetrics(Font(Font::SANSSERIF, 100));
    // 0xD83D and 0xDE00 are the two halves of one character outside the 16-bit range; Advance
    // takes one unit at a time, so neither half has a glyph to measure.
    for (char16_t ch : {u'\0', u'\t', u'\n', char16_t(0x85), char16_t(0xD83D), char16_t(0xDE00)})
        EXPECT_EQ(m.Advance(ch), 0) << int(ch);
}

TEST(FontMetrics, UnitsTheFaceLacksAreMeasuredWithAFallbackFace) {
    // Liberation Mono has no mathematical integral sign; another installed face does.
    DesignFace mono("Liberation Mono", false);
    ASSERT_TRUE(mono.Ok());
    char16_t missing = 0;
    for (char16_t ch : {u'\u222B', u'\u2200', u'\u2192', u'\u25A0'})
        if (!mono.Has(ch)) {
            missing = ch;
            break;
        }
    ASSERT_NE(missing, 0) << "every candidate is in Liberation Mono";
    const Font font(Font::MONOSPACE, 100);
    const FontMetrics& m = GetFontMetrics(font);
    EXPECT_GT(m.Advance(missing), 0);
    // Not with the monospace face's missing glyph (whose advance any monospaced fallback
    // shares): with the fallback face, which the shaper measures alike.
    const FontFileId* fallback = GetClusterFont(font, "", std::u16string(1, missing));
    ASSERT_TRUE(fallback);
    EXPECT_NE(fallback->family, "Liberation Mono");
    Shaper shaper;
    ShapeRequest request;
    request.file = fallback;
    request.height = 100;
    std::vector<ShapedGlyph> glyphs;
    const std::u16string unit(1, missing);
    ASSERT_TRUE(shaper.Shape(request, unit, 0, 1, glyphs, nullptr));
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_NE(glyphs[0].glyph, 0u);
    EXPECT_EQ(m.Advance(missing), glyphs[0].x_advance);
}

TEST(FaceTable, HasTheFixedFacesAndAddsInstalledFamiliesByName) {
    EXPECT_EQ(GetFaceName(Font::SERIF), "Liberation Serif");
    EXPECT_EQ(GetFaceName(Font::SANSSERIF), "Liberation Sans");
    EXPECT_EQ(GetFaceName(Font::MONOSPACE), "Liberation Mono");
    EXPECT_FALSE(GetFaceName(Font::STDFONT).empty());
    EXPECT_FALSE(GetFaceName(Font::SYMBOL).empty());
    EXPECT_EQ(FindFaceByName("liberation sans"), int(Font::SANSSERIF));
    EXPECT_EQ(FindFaceByName("No Such Family Anywhere"), -1);
    EXPECT_EQ(FindFaceByName(""), -1);
    // The count must be read before the lookup, because looking up an installed family may append
    // it to the table.
    int count = GetFaceCount();
    int dejavu = FindFaceByName("DejaVu Serif");
    ASSERT_GE(dejavu, 8);
    // An index equal to the old count means the family was appended just now, so the table grew by
    // one; a lower index means it was already there and the count must not change.
    EXPECT_EQ(GetFaceCount(), count + (dejavu == count ? 1 : 0));
    EXPECT_EQ(FindFaceByName("DEJAVU SERIF"), dejavu);
    EXPECT_EQ(GetFaceName(dejavu), "DejaVu Serif");
    // Out-of-range faces measure as sans serif.
    EXPECT_EQ(&GetFontMetrics(Font(9999, 50)), &GetFontMetrics(Font(Font::SANSSERIF, 50)));
}

TEST(FaceTable, ChangingTheStandardFontKeepsOldMetricsAlive) {
    const FontMetrics& before = GetFontMetrics(Font(Font::STDFONT, 40));
    int advance = before.Advance('m');
    // The reference in before is held across this change, so replacing the standard font must not
    // free or rewrite the metrics already handed out.
    SetStdFont("Liberation Mono", 17);
    EXPECT_EQ(GetFaceName(Font::STDFONT), "Liberation Mono");
    EXPECT_EQ(StdFontHeight(), 17);
    EXPECT_EQ(GetFontMetrics(Font(Font::STDFONT, 0)).Advance('i'),
              GetFontMetrics(Font(Font::MONOSPACE, 17)).Advance('i'));
    EXPECT_EQ(before.Advance('m'), advance); // still valid
    // The standard font is shared by the whole process, so tests that run after this one see
    // sans-serif at 13.
    SetStdFont("sans-serif", 13);
}

TEST(TestFace, GivesKnownMetricsWhileInstalled) {
    // Measured before any test face exists and compared again at the end, to show that leaving the
    // scopes brings the real metrics back.
    int real = GetFontMetrics(Font(Font::SANSSERIF, 100)).Advance('i');
    {
        ScopedTestFace face({.advance = [](Font f, char16_t ch) {
            return ch == ' ' ? 20 : f.IsBold() ? 120 : 100;
        }});
        const FontMetrics& m = GetFontMetrics(Font(Font::SANSSERIF, 100));
        EXPECT_EQ(m.Ascent(), 80);
        EXPECT_EQ(m.Descent(), 20);
        EXPECT_EQ(m.ExternalLeading(), 0);
        EXPECT_EQ(m.Advance('i'), 100);
        EXPECT_EQ(m.Advance(' '), 20);
        EXPECT_EQ(GetFontMetrics(Font(Font::SANSSERIF, 100).Bold()).Advance('i'), 120);
        // Three letters of 100 and a space of 20 make 320; the height is ascent 80 plus descent
        // 20.
        EXPECT_EQ(GetTextSize(u"ab c", Font(Font::SERIF, 100)), (Size{320, 100}));
    }
    {
        ScopedTestFace face;
        EXPECT_EQ(GetFontMetrics(Font(Font::SERIF, 60)).Advance('x'), 30);
        EXPECT_EQ(GetFontMetrics(Font(Font::SERIF, 60)).Advance('\t'), 0);
    }
    EXPECT_EQ(GetFontMetrics(Font(Font::SANSSERIF, 100)).Advance('i'), real);
}

TEST(CharacterTables, ClassifyAndMapBasicAndLatin1Letters) {
    struct Case {
        char16_t ch;
        bool letter, upper, lower;
        char16_t to_upper, to_lower;
    };
    // Several rows defeat simple range arithmetic: × sits among the Latin-1 capitals but is no
    // letter, ß is lowercase yet maps to itself, and the capital of ÿ lies outside Latin-1 at
    // 0x178.
    const Case cases[] = {
        {u'a', true, false, true, u'A', u'a'},
        {u'Z', true, true, false, u'Z', u'z'},
        {u'5', false, false, false, u'5', u'5'},
        {u' ', false, false, false, u' ', u' '},
        {u'é', true, false, true, u'É', u'é'},
        {u'Ö', true, true, false, u'Ö', u'ö'},
        {u'ß', true, false, true, u'ß', u'ß'},
        {u'×', false, false, false, u'×', u'×'},
        {u'ÿ', true, false, true, char16_t(0x178), u'ÿ'},
        {char16_t(0x3B1), true, false, true, char16_t(0x391), char16_t(0x3B1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ch));
        EXPECT_EQ(IsLetter(c.ch), c.letter);
        EXPECT_EQ(IsUpper(c.ch), c.upper);
        EXPECT_EQ(IsLower(c.ch), c.lower);
        EXPECT_EQ(ToUpper(c.ch), c.to_upper);
        EXPECT_EQ(ToLower(c.ch), c.to_lower);
    }
}

TEST(SystemColors, DefaultAndSet) {
    EXPECT_EQ(SColorText(), Color(0, 0, 0));
    EXPECT_EQ(SColorPaper(), Color(255, 255, 255));
    EXPECT_EQ(SColorFace(), Color(192, 192, 192));
    SetSystemColors(Color(1, 2, 3), Color(4, 5, 6), Color(7, 8, 9));
    EXPECT_EQ(SColorFace(), Color(7, 8, 9));
    // The colours are global, so the defaults checked at the top are put back for later tests.
    SetSystemColors(Color(0, 0, 0), Color(255, 255, 255), Color(192, 192, 192));
}

} // namespace
