// Shaping a run of 16-bit units into glyphs with HarfBuzz.
//
// A run is shaped in one font file at one em height, with the whole paragraph as context (so
// Arabic joins across a change of format and marks see their base). The results are in the
// engine's own scaling, the one the font metrics use: the font's design units scaled to the em
// height and rounded per glyph, no hinting. Beside the glyphs the shaper gives one width per
// unit, in logical order: a cluster's advance (the sum of its glyphs' advances) on its first
// unit and 0 on the others, which is the form the layout's per-unit arrays keep.
#pragma once

#include "draw/FontFallback.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// One glyph of a shaped run.
struct ShapedGlyph {
    uint32_t glyph = 0; // glyph id in the font file
    int cluster = 0;    // paragraph index of the first unit of the glyph's cluster
    int x_advance = 0;  // how far the pen moves after the glyph
    int x_offset = 0;   // from the pen, rightwards
    int y_offset = 0;   // from the baseline, downwards (the engine's y; HarfBuzz's is upwards)
};
static_assert(sizeof(ShapedGlyph) == 20, "one record per glyph");

struct ShapeRequest {
    const FontFileId* file = nullptr;
    int height = 0;      // em height in the engine's units (dots); above 0
    int width = 0;       // em width for condensed or expanded text; 0: as the height
    uint32_t script = 0; // ISO 15924 code, four bytes big-endian ('Deva'); 0, Zyyy, Zinh
                         // or Zzzz: taken from the run's text
    bool right_to_left = false;
    std::string_view language; // BCP 47 tag ("hi", "zh-cn"); empty for none
};

// Vertical metrics of a font file at an em height, by the rules the font metrics use for the
// run's own face (OS/2 usWinAscent and usWinDescent, else the hhea ascender and descender;
// external leading the hhea line gap less what the Windows metrics add to the hhea ones, at
// least 0), scaled and rounded alike. All 0 when the file cannot be opened. The layout takes a
// line's ascent and descent from the files its units are actually drawn with.
struct FontFileMetrics {
    int ascent = 0;
    int descent = 0;
    int external_leading = 0;
    friend bool operator==(const FontFileMetrics&, const FontFileMetrics&) = default;
};
FontFileMetrics GetFontFileMetrics(const FontFileId& file, int height);

// Shapes runs with one reused HarfBuzz buffer. Font files are opened once for the process.
// For the thread that lays out and paints, like the metrics.
class Shaper {
public:
    Shaper();
    ~Shaper();
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

    // Shapes units [start, start + length) of `paragraph`; the units around them are context.
    // Appends the run's glyphs to `glyphs` in visual order (left to right, also for a
    // right-to-left run), and, unless `unit_widths` is null, writes `length` widths into it,
    // one per unit as described above. Returns false and appends nothing (the widths all 0)
    // when the range is empty or not inside the paragraph, the height is not above 0, or the
    // file cannot be opened as a font.
    bool Shape(const ShapeRequest& request, std::u16string_view paragraph, int start, int length,
               std::vector<ShapedGlyph>& glyphs, int* unit_widths);

    // Forgets the words and ranges the shapers of this thread keep (they keep what they shaped,
    // so that text laid out or painted again is not shaped again; see Shaper.cpp). For
    // measuring a first layout.
    static void ForgetShaped();

    // The file's units per em; 0 when it cannot be opened.
    static int UnitsPerEm(const FontFileId& file);

private:
    struct Buffer;
    std::unique_ptr<Buffer> buffer_;
};
