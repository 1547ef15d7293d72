// HarfBuzz shaping at the font's design units, scaled and rounded per glyph as the metrics are.
//
// Model: one hb_font per font file at a scale of its units per em, kept for the process; each
// run is shaped there and every value scaled to the em height with rounding half up, exactly as
// Font.cpp scales advances, so shaped and unshaped text measure alike. Rejected: setting the
// hb_font's scale to the em height (HarfBuzz rounds positions its own way and the fonts would be
// kept once per size).
#include "draw/Shaper.h"

#include "draw/FontInternal.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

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
    // Per direction, script and language: whether no lookup the shaper applies involves the
    // space glyph, so that none reaches across a space and text between spaces shapes the same
    // wherever it stands (ShapeByWords).
    mutable std::map<std::tuple<int, uint32_t, const void*>, bool> space_safe;
};

// Whether no GSUB or GPOS lookup that shaping with `props` applies names the glyph of U+0020
// (as input, context or output), and no legacy table (kern, kerx, morx, mort) could kern or
// substitute it.
bool SpaceIsSafe(hb_font_t* font, const hb_segment_properties_t& props) {
    hb_face_t* face = hb_font_get_face(font);
    hb_codepoint_t space = 0;
    if (!hb_font_get_nominal_glyph(font, 0x20, &space)) return false;
    for (hb_tag_t legacy : {HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'o', 'r', 'x'),
                            HB_TAG('m', 'o', 'r', 't'), HB_TAG('k', 'e', 'r', 'x')}) {
        hb_blob_t* blob = hb_face_reference_table(face, legacy);
        const unsigned length = hb_blob_get_length(blob);
        hb_blob_destroy(blob);
        if (length) return false;
    }
    hb_shape_plan_t* plan = hb_shape_plan_create_cached(face, &props, nullptr, 0, nullptr);
    bool safe = true;
    hb_set_t* lookups = hb_set_create();
    hb_set_t* sets[4] = {hb_set_create(), hb_set_create(), hb_set_create(), hb_set_create()};
    for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        hb_set_clear(lookups);
        hb_ot_shape_plan_collect_lookups(plan, table, lookups);
        for (hb_codepoint_t i = HB_SET_VALUE_INVALID; safe && hb_set_next(lookups, &i);) {
            for (hb_set_t* set : sets) hb_set_clear(set);
            hb_ot_layout_lookup_collect_glyphs(face, table, i, sets[0], sets[1], sets[2], sets[3]);
            for (hb_set_t* set : sets) safe = safe && !hb_set_has(set, space);
        }
    }
    for (hb_set_t* set : sets) hb_set_destroy(set);
    hb_set_destroy(lookups);
    hb_shape_plan_destroy(plan);
    return safe;
}

bool SpaceIsSafe(const OpenFont& open, const hb_segment_properties_t& props) {
    const auto key = std::make_tuple(int(props.direction), uint32_t(props.script),
                                     static_cast<const void*>(props.language));
    auto it = open.space_safe.find(key);
    if (it == open.space_safe.end())
        it = open.space_safe.emplace(key, SpaceIsSafe(open.font, props)).first;
    return it->second;
}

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
    it->second = {font, int(upem), {}};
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

// One glyph as the font gives it, in design units; its cluster is a paragraph index.
struct DesignGlyph {
    uint32_t glyph = 0;
    int cluster = 0;
    int x_advance = 0, x_offset = 0, y_offset = 0;
};

namespace {

// What the shaper keeps is bounded by its bytes (keys, glyphs and the table's own per entry);
// beyond the bound it starts again empty.
constexpr size_t kMaxCachedBytes = size_t(16) << 20;
constexpr size_t kCacheEntryBytes = 96;

// Whether the character at `at` belongs to what stands before it (a mark, a joiner, a variation
// selector, the second half of a pair), so that no word may begin there.
bool Attaches(std::u16string_view text, size_t at) {
    uint32_t c = text[at];
    if (c >= 0xDC00 && c <= 0xDFFF) return true;
    if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
        text[at + 1] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
        return true;
    default:
        return false;
    }
}

// Whether a word may begin at `at` of the paragraph: at its start, or after a space before a
// character that does not attach to it.
bool WordStart(std::u16string_view text, size_t at) {
    return at == 0 || (text[at - 1] == 0x20 && text[at] != 0x20 && !Attaches(text, at));
}

void Collect(hb_buffer_t* b, std::vector<DesignGlyph>& out, int cluster_offset = 0) {
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &count);
    for (unsigned i = 0; i < count; ++i)
        out.push_back({info[i].codepoint, int(info[i].cluster) + cluster_offset, pos[i].x_advance,
                       pos[i].x_offset, pos[i].y_offset});
}

void SetFlags(hb_buffer_t* b, bool begins_text, bool ends_text) {
    unsigned flags = HB_BUFFER_FLAG_DEFAULT;
    if (begins_text) flags |= HB_BUFFER_FLAG_BOT;
    if (ends_text) flags |= HB_BUFFER_FLAG_EOT;
    hb_buffer_set_flags(b, hb_buffer_flags_t(flags));
}

} // namespace

// The shaper's buffers, and the words of space-safe fonts shaped before: by font, direction,
// script, language, whether they begin or end the paragraph, and their units; their clusters
// count from the word's first unit.
struct Shaper::Buffer {
    hb_buffer_t* hb = hb_buffer_create();
    hb_buffer_t* word = hb_buffer_create();
    std::vector<DesignGlyph> design;         // the range's glyphs in visual order
    std::vector<DesignGlyph> words;          // its words' glyphs, word after word
    std::vector<std::pair<int, int>> blocks; // each word's glyphs in `words`: first, count
    std::string key;
    std::vector<DesignGlyph> scratch;
    // What this thread's shapers keep, shared by all of them (the layout's and the painters').
    struct Kept {
        std::unordered_map<std::string, std::vector<DesignGlyph>> cache;
        size_t bytes = 0;
    };
    static Kept& Shared() {
        thread_local Kept kept;
        return kept;
    }
    std::unordered_map<std::string, std::vector<DesignGlyph>>& cache = Shared().cache;
    size_t& cached_bytes = Shared().bytes;
    ~Buffer() {
        hb_buffer_destroy(hb);
        hb_buffer_destroy(word);
    }
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Shapes [start, end) of `paragraph` into `b` with the paragraph as context.
    static bool ShapeInContext(hb_font_t* font, hb_buffer_t* b,
                               const hb_segment_properties_t& props, std::u16string_view paragraph,
                               int start, int end) {
        hb_buffer_reset(b);
        hb_buffer_add_utf16(b, reinterpret_cast<const uint16_t*>(paragraph.data()),
                            int(paragraph.size()), unsigned(start), end - start);
        hb_buffer_set_segment_properties(b, &props);
        SetFlags(b, start == 0, size_t(end) == paragraph.size());
        hb_shape(font, b, nullptr, 0);
        return hb_buffer_allocation_successful(b);
    }

    // The glyphs of [start, end) word by word into `design`: the same glyphs as shaping the
    // range at once, since no lookup of a space-safe font reaches across a space. A word that
    // begins at a word start and ends at a space or the paragraph's end comes from the cache
    // or is shaped alone and kept; a word cut by the range's edge is shaped in context.
    bool ShapeByWords(hb_font_t* font, const hb_segment_properties_t& props,
                      std::u16string_view paragraph, int start, int end) {
        words.clear();
        blocks.clear();
        const size_t n = paragraph.size();
        for (int a = start; a < end;) {
            int e = a + 1;
            while (e < end && !WordStart(paragraph, size_t(e))) ++e;
            const size_t first = words.size();
            const bool alone = WordStart(paragraph, size_t(a)) &&
                               (size_t(e) == n || paragraph[size_t(e) - 1] == 0x20);
            if (!alone) {
                const std::vector<DesignGlyph>* shaped = InContext(font, props, paragraph, a, e);
                if (!shaped) return false;
                words.insert(words.end(), shaped->begin(), shaped->end());
            } else {
                const std::vector<DesignGlyph>* shaped = Word(font, props, paragraph, a, e);
                if (!shaped) return false;
                for (DesignGlyph g : *shaped) {
                    g.cluster += a;
                    words.push_back(g);
                }
            }
            blocks.push_back({int(first), int(words.size() - first)});
            a = e;
        }
        // A right-to-left range comes out with its last word first.
        const bool rtl = HB_DIRECTION_IS_BACKWARD(props.direction);
        for (size_t k = 0; k < blocks.size(); ++k) {
            const auto [first, count] = blocks[rtl ? blocks.size() - 1 - k : k];
            design.insert(design.end(), words.begin() + first, words.begin() + first + count);
        }
        return true;
    }

    // The glyphs of [start, end) shaped with the paragraph as context, from the cache or shaped
    // now and kept. HarfBuzz sees the range, at most kContext units of context on either side
    // and whether the range begins or ends the text: the key holds all of them, so a glyph
    // list found is exactly what shaping again would give (text laid out again at another
    // width or painted again is not shaped again).
    const std::vector<DesignGlyph>* InContext(hb_font_t* font, const hb_segment_properties_t& props,
                                              std::u16string_view paragraph, int start, int end) {
        constexpr int kContext = 5; // HarfBuzz's context length
        const int before = std::min(start, kContext);
        const int after = std::min(int(paragraph.size()) - end, kContext);
        StartKey(font, props, start == 0, size_t(end) == paragraph.size());
        key.push_back(char(before));
        key.push_back(char(after));
        key.append(reinterpret_cast<const char*>(paragraph.data() + start - before),
                   size_t(end + after - (start - before)) * sizeof(char16_t));
        auto it = cache.find(key);
        if (it != cache.end()) {
            for (DesignGlyph& g : scratch = it->second) g.cluster += start;
            return &scratch;
        }
        if (!ShapeInContext(font, word, props, paragraph, start, end)) return nullptr;
        scratch.clear();
        Collect(word, scratch, -start);
        Keep(scratch);
        for (DesignGlyph& g : scratch) g.cluster += start;
        return &scratch;
    }

    void StartKey(hb_font_t* font, const hb_segment_properties_t& props, bool begins, bool ends) {
        key.clear();
        auto put = [&](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
        put(font);
        put(props.direction);
        put(props.script);
        put(props.language);
        key.push_back(char((begins ? 1 : 0) | (ends ? 2 : 0)));
    }

    // Keeps `shaped` under the current key; the cache starts again when it would hold more
    // than kMaxCachedBytes.
    const std::vector<DesignGlyph>* Keep(const std::vector<DesignGlyph>& shaped) {
        const size_t bytes = key.size() + shaped.size() * sizeof(DesignGlyph) + kCacheEntryBytes;
        if (cached_bytes + bytes > kMaxCachedBytes) {
            cache.clear();
            cached_bytes = 0;
        }
        cached_bytes += bytes;
        return &cache.emplace(key, shaped).first->second;
    }

    // The glyphs of the word [a, e) shaped alone, from the cache or shaped now and kept.
    const std::vector<DesignGlyph>* Word(hb_font_t* font, const hb_segment_properties_t& props,
                                         std::u16string_view paragraph, int a, int e) {
        const bool begins = a == 0, ends = size_t(e) == paragraph.size();
        StartKey(font, props, begins, ends);
        key.push_back(char(-1)); // shaped alone, without context
        key.append(reinterpret_cast<const char*>(paragraph.data() + a),
                   size_t(e - a) * sizeof(char16_t));
        auto it = cache.find(key);
        if (it != cache.end()) return &it->second;
        hb_buffer_reset(word);
        hb_buffer_add_utf16(word, reinterpret_cast<const uint16_t*>(paragraph.data() + a), e - a, 0,
                            e - a);
        hb_buffer_set_segment_properties(word, &props);
        SetFlags(word, begins, ends);
        hb_shape(font, word, nullptr, 0);
        if (!hb_buffer_allocation_successful(word)) return nullptr;
        scratch.clear();
        Collect(word, scratch);
        return Keep(scratch);
    }
};

Shaper::Shaper() : buffer_(std::make_unique<Buffer>()) {}

void Shaper::ForgetShaped() {
    Buffer::Kept& kept = Buffer::Shared();
    kept.cache.clear();
    kept.bytes = 0;
}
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

    Buffer& buf = *buffer_;
    hb_buffer_t* b = buf.hb;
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
    hb_segment_properties_t props;
    hb_buffer_get_segment_properties(b, &props);
    buf.design.clear();
    bool words = false;
    for (int k = start + 1; k < start + length && !words; ++k)
        words = WordStart(paragraph, size_t(k));
    if (words && SpaceIsSafe(open, props)) {
        if (!buf.ShapeByWords(open.font, props, paragraph, start, start + length)) return false;
    } else {
        const std::vector<DesignGlyph>* shaped =
            buf.InContext(open.font, props, paragraph, start, start + length);
        if (!shaped) return false;
        buf.design = *shaped;
    }

    const int em_y = request.height;
    const int em_x = request.width > 0 ? request.width : request.height;
    glyphs.reserve(glyphs.size() + buf.design.size());
    for (const DesignGlyph& d : buf.design) {
        ShapedGlyph g;
        g.glyph = d.glyph;
        g.cluster = d.cluster;
        g.x_advance = Scale(d.x_advance, em_x, open.upem);
        g.x_offset = Scale(d.x_offset, em_x, open.upem);
        g.y_offset = -Scale(d.y_offset, em_y, open.upem);
        glyphs.push_back(g);
        const int unit = g.cluster - start;
        if (unit_widths && unit >= 0 && unit < length)
            unit_widths[unit] = int(std::clamp<int64_t>(int64_t(unit_widths[unit]) + g.x_advance,
                                                        -INT_MAX / 2, INT_MAX / 2));
    }
    return true;
}
