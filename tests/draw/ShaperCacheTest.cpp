// The shaper keeps what it shaped: words of fonts where no applied lookup involves the space
// glyph, and whole ranges with the context HarfBuzz sees. Whatever it keeps, every call must
// give exactly what HarfBuzz gives for the range shaped at once in its paragraph: the reference
// here calls HarfBuzz directly, at the font's design units (the em height is the units per em,
// so the engine's scaling is the identity), and each case is shaped three times by one shaper
// (first, again from what it kept, and inside another paragraph holding the same words).
#include "draw/Shaper.h"

#include <hb.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kNoto = "/usr/share/fonts/truetype/noto/";
const std::string kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct Glyph {
    uint32_t id;
    int cluster, advance, x_offset, y_offset;
    friend bool operator==(const Glyph&, const Glyph&) = default;
};

std::ostream& operator<<(std::ostream& os, const Glyph& g) {
    return os << "{" << g.id << " @" << g.cluster << " +" << g.advance << " (" << g.x_offset << ","
              << g.y_offset << ")}";
}

struct Reference {
    int upem = 0;
    std::vector<Glyph> glyphs;
};

// HarfBuzz on its own: the range with the paragraph as context, direction and language given,
// script guessed from the range as the shaper guesses it.
Reference HarfBuzz(const std::string& path, int index, std::u16string_view paragraph, int start,
                   int length, bool rtl, const char* language) {
    Reference r;
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* face = hb_face_create(blob, unsigned(index));
    hb_font_t* font = hb_font_create(face);
    r.upem = int(hb_face_get_upem(face));
    hb_font_set_scale(font, r.upem, r.upem);
    hb_buffer_t* b = hb_buffer_create();
    hb_buffer_add_utf16(b, reinterpret_cast<const uint16_t*>(paragraph.data()),
                        int(paragraph.size()), unsigned(start), length);
    hb_buffer_set_direction(b, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (*language) hb_buffer_set_language(b, hb_language_from_string(language, -1));
    hb_buffer_guess_segment_properties(b);
    unsigned flags = HB_BUFFER_FLAG_DEFAULT;
    if (start == 0) flags |= HB_BUFFER_FLAG_BOT;
    if (size_t(start + length) == paragraph.size()) flags |= HB_BUFFER_FLAG_EOT;
    hb_buffer_set_flags(b, hb_buffer_flags_t(flags));
    hb_shape(font, b, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &n);
    for (unsigned i = 0; i < n; ++i)
        r.glyphs.push_back({info[i].codepoint, int(info[i].cluster), pos[i].x_advance,
                            pos[i].x_offset, -pos[i].y_offset});
    hb_buffer_destroy(b);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return r;
}

std::vector<Glyph> Shape(Shaper& shaper, const FontFileId& file, int height,
                         std::u16string_view paragraph, int start, int length, bool rtl,
                         const char* language) {
    ShapeRequest r;
    r.file = &file;
    r.height = height;
    r.right_to_left = rtl;
    r.language = language;
    std::vector<ShapedGlyph> glyphs;
    EXPECT_TRUE(shaper.Shape(r, paragraph, start, length, glyphs, nullptr));
    std::vector<Glyph> out;
    for (const ShapedGlyph& g : glyphs)
        out.push_back({g.glyph, g.cluster, g.x_advance, g.x_offset, g.y_offset});
    return out;
}

TEST(ShaperCache, EveryCallGivesWhatShapingTheRangeAtOnceGives) {
    const struct {
        const char* name;
        std::string path;
        int index;
        std::u16string paragraph;
        int start, length; // -1: to the end
        bool rtl;
        const char* language;
    } cases[] = {
        // Fonts whose spaces no applied lookup touches: shaped word by word.
        {"Bengali words", kNoto + "NotoSansBengali-Regular.ttf", 0,
         u"সমস্ত মানুষ স্বাধীনভাবে সমান মর্যাদা", 0, -1, false, "bn"},
        {"Thai with a space", kNoto + "NotoSansThai-Regular.ttf", 0, u"มนุษย์ทั้งหลาย เกิดมามีอิสระ", 0,
         -1, false, "th"},
        {"Arabic words, right to left", kNoto + "NotoSansArabic-Regular.ttf", 0,
         u"يولد جميع الناس أحرارًا", 0, -1, true, "ar"},
        {"a mark after a space stays with it", kNoto + "NotoSans-Regular.ttf", 0,
         u"ab \u0301cd e\u0301 f", 0, -1, false, ""},
        {"a range cut inside words", kNoto + "NotoSansArabic-Regular.ttf", 0, u"بببب تتتت ثثثث", 2,
         10, true, "ar"},
        {"double spaces and a trailing space", kNoto + "NotoSansTamil-Regular.ttf", 0,
         u"மனிதப்  பிறவியினர் ", 0, -1, false, "ta"},
        // Fonts where a lookup involves the space glyph: shaped as ranges in context.
        {"Devanagari", kNoto + "NotoSansDevanagari-Regular.ttf", 0, u"सभी मनुष्यों को गौरव क्षि", 0, -1,
         false, "hi"},
        {"Khmer", kNoto + "NotoSansKhmer-Regular.ttf", 0, u"មនុស្សទាំងអស់ កើតមកមានសេរីភាព", 0, -1, false,
         "km"},
        {"Chinese", kCjk, 2, u"人人生而自由，在尊严和权利上一律平等。", 0, -1, false, "zh-cn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::filesystem::exists(c.path)) GTEST_SKIP() << c.path << " is not installed";
        const int length = c.length < 0 ? int(c.paragraph.size()) - c.start : c.length;
        const Reference want =
            HarfBuzz(c.path, c.index, c.paragraph, c.start, length, c.rtl, c.language);
        ASSERT_FALSE(want.glyphs.empty());
        FontFileId file;
        file.path = c.path;
        file.index = c.index;
        Shaper shaper;
        EXPECT_EQ(Shape(shaper, file, want.upem, c.paragraph, c.start, length, c.rtl, c.language),
                  want.glyphs);
        EXPECT_EQ(Shape(shaper, file, want.upem, c.paragraph, c.start, length, c.rtl, c.language),
                  want.glyphs)
            << "again, from what the shaper kept";
        // The same text inside another paragraph, after other words and before a letter of the
        // same script, so that kept words meet other neighbours.
        const std::u16string other =
            c.paragraph.substr(0, 1) + u" " + c.paragraph + c.paragraph.substr(0, 1);
        const int shift = 2;
        const Reference inside =
            HarfBuzz(c.path, c.index, other, c.start + shift, length, c.rtl, c.language);
        EXPECT_EQ(Shape(shaper, file, want.upem, other, c.start + shift, length, c.rtl, c.language),
                  inside.glyphs)
            << "inside another paragraph";
    }
}

// The same letters with other neighbours are other glyphs: beh after beh joins (its final
// form), after a space it stands alone, before beh it begins a word.
TEST(ShaperCache, TheContextIsPartOfWhatIsKept) {
    const std::string arabic = kNoto + "NotoSansArabic-Regular.ttf";
    if (!std::filesystem::exists(arabic)) GTEST_SKIP() << arabic << " is not installed";
    FontFileId file;
    file.path = arabic;
    Shaper shaper;
    std::vector<std::vector<Glyph>> seen;
    for (const std::u16string& paragraph :
         {std::u16string(u"\u0628\u0628\u0628"), std::u16string(u" \u0628 "),
          std::u16string(u"\u0020\u0628\u0628")}) {
        const Reference want = HarfBuzz(arabic, 0, paragraph, 1, 1, true, "ar");
        EXPECT_EQ(Shape(shaper, file, want.upem, paragraph, 1, 1, true, "ar"), want.glyphs);
        seen.push_back(want.glyphs);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
}

} // namespace
