// Internal to draw/: glyphs rasterised once by FreeType (unhinted, antialiased, at whole-pixel
// positions, as the layout measured them) and composited straight into a raster image. The
// painter surface uses it whenever it paints into a premultiplied (or opaque) 32-bit QImage
// through a plain translation; everything else (printers, PDF, scaled painters, bitmap colour
// faces, text without antialiasing, huge sizes) keeps Qt's own text drawing.
//
// The coverage is FreeType's, as Qt's raster engine gets it, and each pixel is blended with
// Qt's own rule for an opaque pen (source over, coverage in 0..255, rounded the same way), so
// what it paints is what Qt paints, pixel for pixel.
#pragma once

#include "draw/Font.h"
#include "draw/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace draw_internal {

// A 32-bit image (premultiplied ARGB or opaque RGB) painted into, with the rectangles (in its
// pixels) that may be painted; the rectangles are already inside the image.
struct GlyphTarget {
    uint32_t* bits = nullptr;
    ptrdiff_t stride = 0; // pixels per row
    const Rect* clips = nullptr;
    int clip_count = 0;
};

// A face at one em height: the glyphs rasterised so far. Owned by the cache; valid until the
// next call into the cache that may evict (any GlyphStrikeFor*).
struct GlyphStrike;

// The strike of a face file at an em height, or nullptr when it is not drawn here (a face
// FreeType cannot open, one of bitmaps, a height above kMaxCachedEm).
GlyphStrike* GlyphStrikeForFile(const std::string& path, int index, int height);

// The strike that draws `family` in the style of `font` as Qt would: nullptr when Qt's own
// face for it is not provably the file fontconfig names, or when Qt would make the style up
// (bold or italic the file does not have), or when the font is not antialiased or stretched.
// `qt_tables` gives the identifying tables of Qt's face for the family (head, with the whole
// file's checksum, OS/2, maxp, hhea), asked only on the first use of each family and style.
struct QtFaceTables {
    virtual ~QtFaceTables() = default;
    virtual std::string Table(const char tag[4]) const = 0;
};
GlyphStrike* GlyphStrikeForFamily(const std::string* family, Font font, const QtFaceTables& qt);

// The glyph of a character in the strike's face (0 when it has none).
uint32_t GlyphForCharacter(GlyphStrike& strike, char32_t c);
// Whether the strike's face is bold (italic) itself, as FreeType reads its style: a face asked
// for in a style it lacks is one Qt makes up.
bool StrikeHasStyle(const GlyphStrike& strike, bool bold, bool italic);
// Number of glyphs of the strike's face.
uint32_t GlyphCount(const GlyphStrike& strike);

// Composites the glyph with its pen at (x, y) in the target's pixels, in the opaque colour
// `argb`. Glyph ids beyond the face draw nothing.
void DrawCachedGlyph(GlyphStrike& strike, uint32_t glyph, int64_t x, int64_t y, uint32_t argb,
                     const GlyphTarget& target);

// Em heights above this are left to Qt, whose raster engine fills glyphs of 64 pixels and more
// as outlines instead of drawing their bitmaps.
constexpr int kMaxCachedEm = 63;
// The bytes the cache holds at most (bitmaps, their records and the glyph indexes of every
// strike); past it every strike is emptied and filled again as glyphs are drawn.
constexpr size_t kMaxGlyphCacheBytes = size_t(8) << 20;
// Faces and strikes kept; past either every one is closed.
constexpr size_t kMaxCachedFaces = 32;
constexpr size_t kMaxCachedStrikes = 128;

// What the cache holds now: bytes counted against kMaxGlyphCacheBytes, and strikes.
size_t GlyphCacheBytes();
size_t GlyphCacheStrikes();
// Empties the cache (tests, and a process that wants its memory back).
void ClearGlyphCache();
// Whether the raster surfaces use the cache at all (on by default); off, Qt draws every glyph,
// which the tests compare the cache's pixels with.
void SetGlyphCacheEnabled(bool enabled);
bool IsGlyphCacheEnabled();

} // namespace draw_internal
