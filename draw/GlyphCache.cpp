// The glyph cache of the raster surfaces: faces opened by FreeType on their own library, each
// at the em heights drawn, every glyph rasterised on first use and kept as 8-bit coverage.

#include "draw/GlyphCache.h"

#include "draw/FontInternal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace draw_internal {

namespace {

// One rasterised glyph: its bitmap's place from the pen (left rightwards, top upwards) and
// where its rows start in the strike's pixels.
struct CachedGlyph {
    int16_t left = 0, top = 0;
    uint16_t width = 0, rows = 0;
    uint16_t stride = 0; // bytes a row, the width rounded up to 4 with empty coverage
    uint32_t offset = 0;
};

struct CacheFace;

} // namespace

struct GlyphStrike {
    CacheFace* face = nullptr;
    int height = 0;
    // Per glyph id, 256 to a page made on first use: its record, or -1 before it is rasterised.
    using Page = std::array<int32_t, 256>;
    std::vector<std::unique_ptr<Page>> index;
    uint32_t glyph_count = 0;
    std::vector<CachedGlyph> glyphs;
    std::vector<uint8_t> pixels;
};

namespace {

constexpr uint32_t kNoGlyph = UINT32_MAX;

struct CacheFace {
    FT_Face face = nullptr;
    int size = 0; // the em height FreeType is set to
    uint32_t glyph_count = 0;
    // The glyphs of the characters below U+10000, a page of 256 at a time, looked up once.
    std::array<std::unique_ptr<std::array<uint32_t, 256>>, 256> pages;
    std::vector<std::unique_ptr<GlyphStrike>> strikes;

    CacheFace() = default;
    CacheFace(const CacheFace&) = delete;
    CacheFace& operator=(const CacheFace&) = delete;
    ~CacheFace() {
        if (face) FT_Done_Face(face);
    }
};

struct Cache {
    FT_Library library = nullptr;
    std::map<std::pair<std::string, int>, std::unique_ptr<CacheFace>> faces;
    // A family and style (bold 2, italic 1) the painter asked for: its face, or nullptr when
    // Qt's face for it is not provably that file.
    std::map<std::pair<const std::string*, int>, CacheFace*> families;
    size_t strikes = 0;
    size_t bytes = 0;
};

Cache& TheCache() {
    // Kept past the end of the program: painting may happen in static destructors' time.
    static Cache& cache = *[] {
        auto* c = new Cache;
        if (FT_Init_FreeType(&c->library) != 0) c->library = nullptr;
        return c;
    }();
    return cache;
}

void CloseAll(Cache& c) {
    c.families.clear();
    c.faces.clear();
    c.strikes = 0;
    c.bytes = 0;
}

// Empties every strike in place (callers may hold a strike while its glyphs are drawn).
void EmptyStrikes(Cache& c) {
    for (auto& [key, face] : c.faces) {
        for (auto& strike : face->strikes) {
            std::vector<CachedGlyph>().swap(strike->glyphs);
            std::vector<uint8_t>().swap(strike->pixels);
            for (auto& page : strike->index) page.reset();
        }
    }
    c.bytes = 0;
    for (auto& [key, face] : c.faces) {
        for (auto& strike : face->strikes) c.bytes += strike->index.size() * sizeof(void*);
        for (auto& page : face->pages)
            if (page) c.bytes += sizeof(*page);
    }
}

CacheFace* OpenFace(Cache& c, const std::string& path, int index) {
    if (!c.library || path.empty() || index < 0) return nullptr;
    auto key = std::make_pair(path, index);
    auto it = c.faces.find(key);
    if (it != c.faces.end()) return it->second->face ? it->second.get() : nullptr;
    if (c.faces.size() >= kMaxCachedFaces) CloseAll(c);
    auto face = std::make_unique<CacheFace>();
    FT_Face ft = nullptr;
    if (FT_New_Face(c.library, path.c_str(), index, &ft) == 0) {
        face->face = ft;
        // Outlines only: a face with bitmaps of its own draws them at some sizes, as Qt
        // decides; those stay with Qt.
        // TrueType outlines only: Qt's coverage of CFF outlines is not FreeType's plain
        // rendering of them.
        FT_ULong glyf = 0;
        const bool truetype =
            FT_Load_Sfnt_Table(ft, FT_MAKE_TAG('g', 'l', 'y', 'f'), 0, nullptr, &glyf) == 0 &&
            glyf > 0;
        if (!truetype || !FT_IS_SCALABLE(ft) || FT_HAS_FIXED_SIZES(ft) || FT_HAS_COLOR(ft) ||
            ft->num_glyphs <= 0) {
            FT_Done_Face(ft);
            face->face = nullptr;
        } else {
            face->glyph_count = uint32_t(ft->num_glyphs);
        }
    }
    CacheFace* out = face->face ? face.get() : nullptr;
    c.faces.emplace(std::move(key), std::move(face)); // a failed face is remembered too
    return out;
}

GlyphStrike* StrikeOf(Cache& c, CacheFace* face, int height) {
    if (!face || height <= 0 || height > kMaxCachedEm) return nullptr;
    for (auto& s : face->strikes)
        if (s->height == height) return s.get();
    if (c.strikes >= kMaxCachedStrikes) {
        // Close every strike of every face; the faces stay.
        for (auto& [key, f] : c.faces) f->strikes.clear();
        c.strikes = 0;
        EmptyStrikes(c);
    }
    auto strike = std::make_unique<GlyphStrike>();
    strike->face = face;
    strike->height = height;
    strike->glyph_count = face->glyph_count;
    strike->index.resize((size_t(face->glyph_count) + 255) / 256);
    c.bytes += strike->index.size() * sizeof(void*);
    ++c.strikes;
    face->strikes.push_back(std::move(strike));
    return face->strikes.back().get();
}

std::string FaceTable(FT_Face face, const char tag[4]) {
    const FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, t, 0, nullptr, &length) != 0 || length == 0) return {};
    std::string bytes(length, '\0');
    if (FT_Load_Sfnt_Table(face, t, 0, reinterpret_cast<FT_Byte*>(bytes.data()), &length) != 0)
        return {};
    return bytes;
}

// The record of a glyph, rasterised now if it is new; nullptr for an id beyond the face.
const CachedGlyph* Rasterise(Cache& c, GlyphStrike& s, uint32_t glyph) {
    if (glyph >= s.glyph_count) return nullptr;
    {
        const auto& page = s.index[glyph >> 8];
        if (page && (*page)[glyph & 0xFF] >= 0) return &s.glyphs[size_t((*page)[glyph & 0xFF])];
    }
    CacheFace& f = *s.face;
    CachedGlyph g;
    bool drawn = false;
    if (f.size != s.height) {
        f.size = FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(s.height)) == 0 ? s.height : 0;
    }
    if (f.size == s.height && FT_Load_Glyph(f.face, glyph, FT_LOAD_NO_HINTING) == 0 &&
        FT_Render_Glyph(f.face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& b = f.face->glyph->bitmap;
        if (b.pixel_mode == FT_PIXEL_MODE_GRAY && b.width > 0 && b.rows > 0 && b.width <= 0xFFF0 &&
            b.rows <= 0xFFFF && std::abs(f.face->glyph->bitmap_left) < 0x7FFF &&
            std::abs(f.face->glyph->bitmap_top) < 0x7FFF) {
            const size_t stride = (size_t(b.width) + 3) & ~size_t(3);
            const size_t bytes = stride * b.rows;
            if (c.bytes + bytes + sizeof(CachedGlyph) > kMaxGlyphCacheBytes) {
                EmptyStrikes(c);
            }
            if (s.pixels.size() + bytes <= UINT32_MAX) {
                g.left = int16_t(f.face->glyph->bitmap_left);
                g.top = int16_t(f.face->glyph->bitmap_top);
                g.width = uint16_t(b.width);
                g.stride = uint16_t(stride);
                g.rows = uint16_t(b.rows);
                g.offset = uint32_t(s.pixels.size());
                const size_t before = s.pixels.capacity();
                for (unsigned row = 0; row < b.rows; ++row) {
                    const uint8_t* line = b.pitch >= 0
                                              ? b.buffer + ptrdiff_t(row) * b.pitch
                                              : b.buffer + ptrdiff_t(b.rows - 1 - row) * -b.pitch;
                    s.pixels.insert(s.pixels.end(), line, line + b.width);
                    s.pixels.insert(s.pixels.end(), stride - b.width, 0);
                }
                c.bytes += s.pixels.capacity() - before;
                drawn = true;
            }
        }
    }
    if (!drawn) g = CachedGlyph{}; // nothing to draw (a space, or FreeType failed)
    const size_t before = s.glyphs.capacity();
    s.glyphs.push_back(g);
    c.bytes += (s.glyphs.capacity() - before) * sizeof(CachedGlyph);
    auto& page = s.index[glyph >> 8]; // after any emptying above
    if (!page) {
        page = std::make_unique<GlyphStrike::Page>();
        page->fill(-1);
        c.bytes += sizeof(GlyphStrike::Page);
    }
    (*page)[glyph & 0xFF] = int32_t(s.glyphs.size() - 1);
    return &s.glyphs.back();
}

// Each channel of x times a / 255, rounded to nearest (as Qt rounds), two channels at once.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// Qt's blend of an opaque colour over a pixel at coverage a: the colour's share and the
// pixel's, each rounded on its own, added (they add up to at most 255 a channel).
inline uint32_t Blend(uint32_t colour, uint32_t a, uint32_t below) {
    return ByteMul(colour, a) + ByteMul(below, 255 - a);
}

// Rows of coverage composited over the pixels below. Qt's rule gives the colour itself at full
// coverage and the pixel unchanged at none, so every pixel goes through it, several at a time in
// 16-bit lanes (each product stays below 2^16, so the lanes give exactly the scalar result).
struct BlendJob {
    uint32_t* dst;
    ptrdiff_t dst_stride; // pixels
    const uint8_t* coverage;
    ptrdiff_t coverage_stride;
    int width, rows;
    uint32_t argb;
};

inline void BlendTail(uint32_t* dst, const uint8_t* coverage, int n, uint32_t argb) {
    for (; n > 0; --n, ++dst, ++coverage) {
        const uint32_t a = *coverage;
        if (a != 0) *dst = Blend(argb, a, *dst);
    }
}

#if defined(__SSE2__)
inline __m128i Div255(__m128i t) {
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

inline __m128i Mix4(__m128i colour, __m128i cov, __m128i below) {
    return _mm_add_epi16(Div255(_mm_mullo_epi16(colour, cov)),
                         Div255(_mm_mullo_epi16(below, _mm_sub_epi16(_mm_set1_epi16(255), cov))));
}

// Four pixels; nothing is written where their coverage is all empty.
inline void Blend4(uint32_t* dst, const uint8_t* coverage, __m128i colour) {
    uint32_t four;
    std::memcpy(&four, coverage, 4);
    if (four == 0) return;
    const __m128i zero = _mm_setzero_si128();
    __m128i a = _mm_cvtsi32_si128(int(four));
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a); // each pixel's coverage in its four channels
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(dst),
        _mm_packus_epi16(Mix4(colour, _mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(d, zero)),
                         Mix4(colour, _mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(d, zero))));
}

void BlendSse2(const BlendJob& job) {
    const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(int(job.argb)), _mm_setzero_si128());
    for (int row = 0; row < job.rows; ++row) {
        uint32_t* dst = job.dst + row * job.dst_stride;
        const uint8_t* coverage = job.coverage + row * job.coverage_stride;
        int n = job.width;
        for (; n >= 4; n -= 4, dst += 4, coverage += 4) Blend4(dst, coverage, colour);
        BlendTail(dst, coverage, n, job.argb);
    }
}

__attribute__((target("avx2"))) inline __m256i Div255x16(__m256i t) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)), 8);
}

__attribute__((target("avx2"))) inline __m256i Mix8(__m256i colour, __m256i cov, __m256i below) {
    return _mm256_add_epi16(
        Div255x16(_mm256_mullo_epi16(colour, cov)),
        Div255x16(_mm256_mullo_epi16(below, _mm256_sub_epi16(_mm256_set1_epi16(255), cov))));
}

__attribute__((target("avx2"))) void BlendAvx2(const BlendJob& job) {
    const __m256i colour = _mm256_cvtepu8_epi16(_mm_set1_epi32(int(job.argb)));
    const __m128i colour4 = _mm_unpacklo_epi8(_mm_set1_epi32(int(job.argb)), _mm_setzero_si128());
    for (int row = 0; row < job.rows; ++row) {
        uint32_t* dst = job.dst + row * job.dst_stride;
        const uint8_t* coverage = job.coverage + row * job.coverage_stride;
        int n = job.width;
        for (; n >= 8; n -= 8, dst += 8, coverage += 8) {
            uint64_t eight;
            std::memcpy(&eight, coverage, 8);
            if (eight == 0) continue;
            __m128i a = _mm_cvtsi64_si128(int64_t(eight));
            a = _mm_unpacklo_epi8(a, a);
            const __m256i a_lo = _mm256_cvtepu8_epi16(_mm_unpacklo_epi16(a, a));
            const __m256i a_hi = _mm256_cvtepu8_epi16(_mm_unpackhi_epi16(a, a));
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
            const __m256i d_lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(d));
            const __m256i d_hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(d, 1));
            const __m256i packed =
                _mm256_packus_epi16(Mix8(colour, a_lo, d_lo), Mix8(colour, a_hi, d_hi));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                                _mm256_permute4x64_epi64(packed, 0xD8));
        }
        if (n >= 4) {
            Blend4(dst, coverage, colour4);
            n -= 4, dst += 4, coverage += 4;
        }
        BlendTail(dst, coverage, n, job.argb);
    }
}
#endif

void BlendGlyph(const BlendJob& job) {
#if defined(__SSE2__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        BlendAvx2(job);
    else
        BlendSse2(job);
#else
    for (int row = 0; row < job.rows; ++row)
        BlendTail(job.dst + row * job.dst_stride, job.coverage + row * job.coverage_stride,
                  job.width, job.argb);
#endif
}

} // namespace

GlyphStrike* GlyphStrikeForFile(const std::string& path, int index, int height) {
    Cache& c = TheCache();
    if (height <= 0 || height > kMaxCachedEm) return nullptr;
    return StrikeOf(c, OpenFace(c, path, index), height);
}

GlyphStrike* GlyphStrikeForFamily(const std::string* family, Font font, const QtFaceTables& qt) {
    if (!family || font.height <= 0 || font.height > kMaxCachedEm || font.width > 0 ||
        (font.flags & Font::NONANTIALIASED))
        return nullptr;
    Cache& c = TheCache();
    const int style = (font.IsBold() ? 2 : 0) | (font.IsItalic() ? 1 : 0);
    const auto key = std::make_pair(family, style);
    auto it = c.families.find(key);
    if (it == c.families.end()) {
        CacheFace* face = nullptr;
        FontFileId file;
        if (MatchedFile(*family, font.IsBold(), font.IsItalic(), file)) {
            face = OpenFace(c, file.path, file.index);
            // Qt emboldens or slants a face that lacks the style asked for; such text is
            // Qt's to draw.
            if (face && ((font.IsBold() && !(face->face->style_flags & FT_STYLE_FLAG_BOLD)) ||
                         (font.IsItalic() && !(face->face->style_flags & FT_STYLE_FLAG_ITALIC))))
                face = nullptr;
            // The head table holds the checksum of the whole file.
            for (const char* tag : {"head", "OS/2", "maxp", "hhea"}) {
                if (!face) break;
                if (FaceTable(face->face, tag) != qt.Table(tag)) face = nullptr;
            }
        }
        // OpenFace may have closed every face (and the family table with them).
        it = c.families.emplace(key, face).first;
    }
    return StrikeOf(c, it->second, font.height);
}

uint32_t GlyphForCharacter(GlyphStrike& strike, char32_t ch) {
    CacheFace& f = *strike.face;
    if (ch >= 0x10000) return ch <= 0x10FFFF ? FT_Get_Char_Index(f.face, ch) : 0;
    auto& page = f.pages[ch >> 8];
    if (!page) {
        page = std::make_unique<std::array<uint32_t, 256>>();
        page->fill(kNoGlyph);
        TheCache().bytes += sizeof(*page);
    }
    uint32_t& g = (*page)[ch & 0xFF];
    if (g == kNoGlyph) g = FT_Get_Char_Index(f.face, ch);
    return g;
}

bool StrikeHasStyle(const GlyphStrike& strike, bool bold, bool italic) {
    const FT_Long flags = strike.face->face->style_flags;
    return (!bold || (flags & FT_STYLE_FLAG_BOLD)) && (!italic || (flags & FT_STYLE_FLAG_ITALIC));
}

uint32_t GlyphCount(const GlyphStrike& strike) {
    return strike.face->glyph_count;
}

void DrawCachedGlyph(GlyphStrike& strike, uint32_t glyph, int64_t x, int64_t y, uint32_t argb,
                     const GlyphTarget& target) {
    const CachedGlyph* g = Rasterise(TheCache(), strike, glyph);
    if (!g || g->width == 0) return;
    const int64_t left = x + g->left, top = y - g->top;
    const int64_t right = left + g->width, bottom = top + g->rows;
    const uint8_t* coverage = strike.pixels.data() + g->offset;
    for (int k = 0; k < target.clip_count; ++k) {
        const Rect& clip = target.clips[k];
        const int x0 = int(std::max<int64_t>(left, clip.left));
        const int x1 = int(std::min<int64_t>(right, clip.right));
        const int y0 = int(std::max<int64_t>(top, clip.top));
        const int y1 = int(std::min<int64_t>(bottom, clip.bottom));
        if (x0 >= x1 || y0 >= y1) continue;
        // The empty coverage that pads each row is drawn too where it stays inside the clip:
        // it leaves the pixels as they are, in whole steps of four.
        const int width = x0 == left && left + g->stride <= clip.right ? g->stride : x1 - x0;
        BlendGlyph({target.bits + ptrdiff_t(y0) * target.stride + x0, target.stride,
                    coverage + size_t(y0 - top) * g->stride + size_t(x0 - left), g->stride, width,
                    y1 - y0, argb});
    }
}

size_t GlyphCacheBytes() {
    return TheCache().bytes;
}

size_t GlyphCacheStrikes() {
    return TheCache().strikes;
}

void ClearGlyphCache() {
    CloseAll(TheCache());
}

namespace {
bool glyph_cache_enabled = true;
}

void SetGlyphCacheEnabled(bool enabled) {
    glyph_cache_enabled = enabled;
}

bool IsGlyphCacheEnabled() {
    return glyph_cache_enabled;
}

} // namespace draw_internal
