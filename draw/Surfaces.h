// Drawing surfaces: the Draw interface every painter draws through, and the surfaces of the
// layer that need no window: NilDraw (draws nothing), ImageDraw (paints into an Image) and
// DrawingDraw (records a Drawing, which PlayDrawing replays). The surface over a QPainter is
// PainterDraw.h. Part of the drawing surface layer (draw/Draw.h is its chief header).
#pragma once

#include "draw/Color.h"
#include "draw/Font.h"
#include "draw/Geometry.h"
#include "draw/Image.h"

#include <memory>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------------------------
// Drawing: a recorded drawing, its own size and its command stream (the byte form produced by
// DrawingDraw and replayed by Draw::DrawDrawing).

struct Drawing {
    Size size;
    std::string data;
    bool IsEmpty() const { return data.empty(); }
    friend bool operator==(const Drawing&, const Drawing&) = default;
};

// ---------------------------------------------------------------------------------------------
// GlyphRun: glyphs of one face, placed by the caller (the layout shaped and measured them).
// Lengths are in the surface's units; x is rightwards from the call's x, y downwards from its
// baseline.

struct GlyphRun {
    const FontFileId* file = nullptr; // the face the glyph ids belong to
    int height = 0;                   // em height
    int width = 0;                    // em width for condensed or expanded text; 0: as the height
    const uint32_t* glyphs = nullptr;
    const int* xs = nullptr; // each glyph's x: its pen position plus its own offset
    const int* ys = nullptr; // each glyph's y from the baseline, its offset (downwards)
    int count = 0;
    // The text the glyphs show, for surfaces that keep it (PDF): clusters[k] is the index in
    // `text` of the first unit of glyph k's cluster; the glyphs of one cluster share it.
    const char16_t* text = nullptr;
    int text_length = 0;
    const int* clusters = nullptr;
    // The run's font and width: underline and strikeout are drawn over [0, advance) by the
    // font's rules, as DrawText draws them.
    Font font;
    int advance = 0;
};

// ---------------------------------------------------------------------------------------------
// Draw: a drawing surface. Coordinates are ints in the surface's units, relative to the current
// origin; Clipoff and Offset push a state that End pops.

class Draw {
public:
    virtual ~Draw();

    // Fills the rectangle; the invert colour inverts what lies below, the null colour does
    // nothing.
    virtual void DrawRect(int x, int y, int cx, int cy, Color color) = 0;
    void DrawRect(const Rect& r, Color color) {
        DrawRect(r.left, r.top, r.Width(), r.Height(), color);
    }
    // Fills the ellipse inscribed in the rectangle, without outline.
    virtual void DrawEllipse(int x, int y, int cx, int cy, Color color) = 0;
    // Draws n units of text with the top of the text cell at y. `dx`, when not null, gives the
    // advance of each unit; otherwise the font's own advances are used. Underline and strikeout
    // flags of the font are drawn as part of the text.
    virtual void DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                          const int* dx = nullptr) = 0;
    void DrawText(int x, int y, std::u16string_view text, Font font, Color ink,
                  const int* dx = nullptr) {
        DrawText(x, y, text.data(), int(text.size()), font, ink, dx);
    }
    // Draws shaped glyphs of one font file with the baseline at y (see GlyphRun). The layout
    // measured these glyphs; every surface draws them from the same face at the given places,
    // so what is hit-tested is what is drawn. A run without a file, glyphs or places, with a
    // count or an em height that is not above 0, draws nothing; so do glyph ids beyond the face.
    virtual void DrawGlyphs(int x, int y, const GlyphRun& run, Color ink) = 0;
    // Draws the image with its top-left corner at x, y, at its pixel size; a non-null tint
    // replaces the colour of every pixel, keeping its alpha.
    virtual void DrawImage(int x, int y, const Image& image, Color tint = Color::Null()) = 0;
    // Draws the image stretched into the rectangle.
    virtual void DrawImage(int x, int y, int cx, int cy, const Image& image) = 0;
    // Replays a recorded drawing scaled into the rectangle.
    virtual void DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) = 0;

    // Clips to the rectangle and moves the origin to its top-left corner.
    virtual void Clipoff(int x, int y, int cx, int cy) = 0;
    void Clipoff(const Rect& r) { Clipoff(r.left, r.top, r.Width(), r.Height()); }
    // Moves the origin.
    virtual void Offset(int x, int y) = 0;
    // Ends the latest Clipoff or Offset.
    virtual void End() = 0;

    // Would anything drawn into this rectangle reach the surface (inside the clip and, on a
    // window, the region being repainted)?
    virtual bool IsPainting(int x, int y, int cx, int cy) const = 0;
    bool IsPainting(const Rect& r) const {
        return IsPainting(r.left, r.top, r.Width(), r.Height());
    }

    // Units per inch of the surface: 96 for screens and images, 600 for printers in dots.
    virtual int GetPixelsPerInch() const { return 96; }
};

// A surface that draws nothing and paints nowhere.
class NilDraw : public Draw {
public:
    void DrawRect(int, int, int, int, Color) override {}
    void DrawEllipse(int, int, int, int, Color) override {}
    void DrawText(int, int, const char16_t*, int, Font, Color, const int*) override {}
    void DrawGlyphs(int, int, const GlyphRun&, Color) override {}
    void DrawImage(int, int, const Image&, Color) override {}
    void DrawImage(int, int, int, int, const Image&) override {}
    void DrawDrawing(int, int, int, int, const Drawing&) override {}
    void Clipoff(int, int, int, int) override {}
    void Offset(int, int) override {}
    void End() override {}
    bool IsPainting(int, int, int, int) const override { return false; }
};

// A surface whose painting becomes an Image. It starts fully transparent. Making one brings up
// a Qt application on the "offscreen" platform when the process has none yet, so images and
// text paint without a display (see draw/GuiBootstrap.cpp). A size beyond 2^26 pixels, or an
// empty one, gives a surface that draws nothing and an empty image.
class ImageDraw : public Draw {
public:
    ImageDraw(int cx, int cy);
    explicit ImageDraw(Size size) : ImageDraw(size.cx, size.cy) {}
    ~ImageDraw() override;

    // The picture painted so far.
    Image GetImage() const;

    void DrawRect(int x, int y, int cx, int cy, Color color) override;
    void DrawEllipse(int x, int y, int cx, int cy, Color color) override;
    void DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                  const int* dx = nullptr) override;
    void DrawGlyphs(int x, int y, const GlyphRun& run, Color ink) override;
    void DrawImage(int x, int y, const Image& image, Color tint = Color::Null()) override;
    void DrawImage(int x, int y, int cx, int cy, const Image& image) override;
    void DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) override;
    void Clipoff(int x, int y, int cx, int cy) override;
    void Offset(int x, int y) override;
    void End() override;
    bool IsPainting(int x, int y, int cx, int cy) const override;

    using Draw::Clipoff;
    using Draw::DrawImage;
    using Draw::DrawRect;
    using Draw::DrawText;
    using Draw::IsPainting;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A surface that records what is drawn into a Drawing of the given size. The command stream is
// versioned (its first byte) and compact (varints); see draw/DrawingDraw.cpp for the layout.
// Text keeps its font and, when given, its advances; replay places every unit on its scaled
// position. A glyph run keeps its face by file, index and family, its glyphs and places, its
// text and clusters and its font; replay maps every glyph's place as a unit's. Images are stored
// whole (zlib). An End without its Clipoff or Offset is not recorded.
class DrawingDraw : public Draw {
public:
    DrawingDraw(int cx, int cy);
    ~DrawingDraw() override;
    Drawing GetResult() const;

    void DrawRect(int x, int y, int cx, int cy, Color color) override;
    void DrawEllipse(int x, int y, int cx, int cy, Color color) override;
    void DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                  const int* dx = nullptr) override;
    void DrawGlyphs(int x, int y, const GlyphRun& run, Color ink) override;
    void DrawImage(int x, int y, const Image& image, Color tint = Color::Null()) override;
    void DrawImage(int x, int y, int cx, int cy, const Image& image) override;
    void DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) override;
    void Clipoff(int x, int y, int cx, int cy) override;
    void Offset(int x, int y) override;
    void End() override;
    bool IsPainting(int x, int y, int cx, int cy) const override;

    using Draw::Clipoff;
    using Draw::DrawImage;
    using Draw::DrawRect;
    using Draw::DrawText;
    using Draw::IsPainting;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Replays a recorded drawing scaled into the rectangle of `draw`: clipped to it, coordinates
// mapped by v * target / size (64-bit, truncated), extents as differences of mapped ends,
// font heights and glyph runs' ems by the vertical ratio. A malformed stream stops the replay
// at the first bad command; nothing is drawn past it, and every state it opened is ended.
// Streams of the first version (before glyph runs) replay too; one of a version this code does
// not know draws nothing. Nested drawings go at most 8 deep and one replay runs at most 2^20
// commands.
void PlayDrawing(Draw& draw, const Rect& target, const Drawing& drawing);
