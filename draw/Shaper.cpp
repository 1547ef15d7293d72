// HarfBuzz shaping at the font's design units, scaled and rounded per glyph as the metrics are.
//
// Model: one hb_font per font file at a scale of its units per em, kept for the process; each
// run is shaped there and every value scaled to the em height with rounding half up, exactly as
// Font.cpp scales advances, so shaped and unshaped text measure alike. Rejected: setting the
// hb_font's scale to the em height (HarfBuzz rounds positions its own way and the fonts would be
// kept once per size).
#include "draw/Shaper.h"

#include "draw/FontInternal.h"

#include <hb.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>

namespace {

// A glyph advance or offset further than this is clamped: already far beyond any page, and the
// layout adds many of them in an int.
constexpr int kMaxGlyphMove = 32767;

int Scale(int64_t units, int em, int upem) {
    return int(
        std::clamp<int64_t>(ScaleDesignUnits(units, em, upem), -kMaxGlyphMove, kMaxGlyphMove));
}

struct OpenFont {
    hb_font_t* font = nullptr;
    int upem = 0;
};

struct FontTable {
    std::map<std::pair<std::string, int>, OpenFont> fonts;
    ~FontTable() {
        for (auto& [key, f] : fonts)
            if (f.font) hb_font_destroy(f.font);
    }
};

const OpenFont& Open(const FontFileId& file) {
    static FontTable table;
    auto [it, inserted] = table.fonts.try_emplace({file.path, file.index});
    if (!inserted) return it->second;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.path.c_str());
    if (!blob) return it->second;
    hb_face_t* face = hb_face_create(blob, unsigned(std::max(file.index, 0)));
    hb_blob_destroy(blob);
    const unsigned upem = hb_face_get_upem(face);
    if (hb_face_get_glyph_count(face) == 0 || upem == 0) {
        hb_face_destroy(face);
        return it->second;
    }
    hb_font_t* font = hb_font_create(face);
    hb_face_destroy(face);
    hb_font_set_scale(font, int(upem), int(upem));
    it->second = {font, int(upem)};
    return it->second;
}

// Big-endian fields of a font table; 0 beyond its end.
struct Table {
    hb_blob_t* blob;
    const uint8_t* data = nullptr;
    unsigned length = 0;
    Table(hb_face_t* face, hb_tag_t tag) : blob(hb_face_reference_table(face, tag)) {
        data = reinterpret_cast<const uint8_t*>(hb_blob_get_data(blob, &length));
    }
    ~Table() { hb_blob_destroy(blob); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    unsigned U16(unsigned at) const {
        return data && at + 2 <= length ? unsigned(data[at]) << 8 | data[at + 1] : 0;
    }
    int S16(unsigned at) const { return int(int16_t(uint16_t(U16(at)))); }
};

bool IsRealScript(uint32_t tag) {
    return tag != 0 && tag != HB_TAG('Z', 'y', 'y', 'y') && tag != HB_TAG('Z', 'i', 'n', 'h') &&
           tag != HB_TAG('Z', 'z', 'z', 'z');
}

} // namespace

FontFileMetrics GetFontFileMetrics(const FontFileId& file, int height) {
    FontFileMetrics m;
    const OpenFont& open = Open(file);
    if (!open.font || height <= 0) return m;
    hb_face_t* face = hb_font_get_face(open.font);
    const Table os2(face, HB_TAG('O', 'S', '/', '2'));
    const Table hhea(face, HB_TAG('h', 'h', 'e', 'a'));
    // The version-0 OS/2 table ends after usWinDescent, at byte 78.
    const bool has_win = os2.length >= 78 && (os2.U16(74) || os2.U16(76));
    const int hhea_ascent = hhea.S16(4), hhea_descent = hhea.S16(6), line_gap = hhea.S16(8);
    int ascent = hhea_ascent, descent = -hhea_descent;
    if (has_win) {
        ascent = int(os2.U16(74));
        descent = int(os2.U16(76));
    } else if (hhea_ascent == 0 && hhea_descent == 0 && os2.length >= 72) {
        ascent = os2.S16(68); // sTypoAscender
        descent = -os2.S16(70);
    }
    const int leading = std::max(0, line_gap - ((ascent + descent) - (hhea_ascent - hhea_descent)));
    m.ascent = Scale(ascent, height, open.upem);
    m.descent = Scale(descent, height, open.upem);
    m.external_leading = Scale(leading, height, open.upem);
    return m;
}

struct Shaper::Buffer {
    hb_buffer_t* hb = hb_buffer_create();
    ~Buffer() { hb_buffer_destroy(hb); }
};

Shaper::Shaper() : buffer_(std::make_unique<Buffer>()) {}
Shaper::~Shaper() = default;

int Shaper::UnitsPerEm(const FontFileId& file) {
    return Open(file).upem;
}

bool Shaper::Shape(const ShapeRequest& request, std::u16string_view paragraph, int start,
                   int length, std::vector<ShapedGlyph>& glyphs, int* unit_widths) {
    const bool in_range = start >= 0 && length > 0 && paragraph.size() <= size_t(INT_MAX) &&
                          size_t(start) + size_t(length) <= paragraph.size();
    if (unit_widths && length > 0) std::fill(unit_widths, unit_widths + length, 0);
    if (!in_range || !request.file || request.height <= 0) return false;
    const OpenFont& open = Open(*request.file);
    if (!open.font) return false;

    hb_buffer_t* b = buffer_->hb;
    hb_buffer_reset(b);
    hb_buffer_add_utf16(b, reinterpret_cast<const uint16_t*>(paragraph.data()),
                        int(paragraph.size()), unsigned(start), length);
    hb_buffer_set_direction(b, request.right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (IsRealScript(request.script))
        hb_buffer_set_script(b, hb_script_from_iso15924_tag(request.script));
    if (!request.language.empty())
        hb_buffer_set_language(
            b, hb_language_from_string(request.language.data(), int(request.language.size())));
    hb_buffer_guess_segment_properties(b); // fills in only what is still unset
    unsigned flags = HB_BUFFER_FLAG_DEFAULT;
    if (start == 0) flags |= HB_BUFFER_FLAG_BOT;
    if (size_t(start) + size_t(length) == paragraph.size()) flags |= HB_BUFFER_FLAG_EOT;
    hb_buffer_set_flags(b, hb_buffer_flags_t(flags));
    hb_shape(open.font, b, nullptr, 0);
    if (!hb_buffer_allocation_successful(b)) return false;

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &count);
    const int em_y = request.height;
    const int em_x = request.width > 0 ? request.width : request.height;
    glyphs.reserve(glyphs.size() + count);
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph g;
        g.glyph = info[i].codepoint;
        g.cluster = int(info[i].cluster);
        g.x_advance = Scale(pos[i].x_advance, em_x, open.upem);
        g.x_offset = Scale(pos[i].x_offset, em_x, open.upem);
        g.y_offset = -Scale(pos[i].y_offset, em_y, open.upem);
        glyphs.push_back(g);
        const int unit = g.cluster - start;
        if (unit_widths && unit >= 0 && unit < length)
            unit_widths[unit] = int(std::clamp<int64_t>(int64_t(unit_widths[unit]) + g.x_advance,
                                                        -INT_MAX / 2, INT_MAX / 2));
    }
    return true;
}
