// PainterDraw: the Draw surface over a QPainter, for the window layers (toolkit/, viewer/) and
// for ImageDraw. This is the one header of draw/ that exposes Qt; the rich text engine never
// includes it.
//
// Units: the painter's current transform maps this surface's units to the device; the surface
// reports `units_per_inch` (96 for screens and images; a printer set up in dots says 600).
// Text is placed glyph by glyph at the advances given (or the font's own metrics), with
// QRawFont::fromFont of the family, so PDF output keeps searchable text. Glyph runs are drawn
// from their own face, through a QFont's raw font when it is proven to be that face (PDF keeps
// their text) and from the face's bytes otherwise; em heights above 4096 draw nothing. When the
// painter paints into a 32-bit raster QImage (an ImageDraw, a window's backing store) through a
// translation by whole pixels, antialiased text of TrueType faces up to 63 pixels is composited
// from the glyph cache (draw/GlyphCache.h) with Qt's own pixels; everything else is Qt's.
#pragma once

#include "draw/Surfaces.h"

#include <QPainter>
#include <QRegion>

#include <vector>

namespace draw_internal {
struct GlyphTarget;
}

class PainterDraw : public Draw {
public:
    // Draws on `painter`, which must stay active while the surface lives. The initial clip is
    // the painter's clip, or the device's area when the painter does not clip.
    explicit PainterDraw(QPainter& painter, int units_per_inch = 96);
    // Ends any Clipoff or Offset still open, restoring the painter's state.
    ~PainterDraw() override;
    PainterDraw(const PainterDraw&) = delete;
    PainterDraw& operator=(const PainterDraw&) = delete;

    // The region being repainted, in the surface's units before any Offset or Clipoff
    // (a widget's paint event region). IsPainting answers false outside it. Without a region
    // only the clip counts.
    void SetPaintRegion(const QRegion& region);
    void ClearPaintRegion();
    void SetUnitsPerInch(int units_per_inch) { units_per_inch_ = units_per_inch; }

    QPainter& GetPainter() { return painter_; }
    // The current origin and clip, in the surface's units before any Offset or Clipoff.
    Point GetOffset() const { return states_.back().offset; }
    Rect GetClip() const { return states_.back().clip; }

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
    int GetPixelsPerInch() const override { return units_per_inch_; }

    using Draw::Clipoff;
    using Draw::DrawImage;
    using Draw::DrawRect;
    using Draw::DrawText;
    using Draw::IsPainting;

private:
    struct State {
        Point offset; // origin, in the surface's initial units
        Rect clip;    // clip, likewise
    };
    // Sets the painter up to fill in `color`; false when nothing is to be drawn.
    bool BeginFill(Color color);
    void EndFill(Color color);
    // The rectangle (relative to the current origin) intersected with the clip.
    Rect ClipLocal(int x, int y, int cx, int cy) const;

    // The raster image the painter paints into, when text can be composited into it straight
    // (see draw/GlyphCache.h): the target now, with the clip's rectangles in its pixels; false
    // when Qt must draw it.
    bool DirectTarget(draw_internal::GlyphTarget& target);

    QPainter& painter_;
    int units_per_inch_;
    QImage* direct_image_ = nullptr; // the device, when it is a 32-bit image painted through
    Point device_origin_;            // a whole-pixel translation: where the surface's 0, 0 is
    std::vector<Rect> direct_clips_;
    std::vector<State> states_;
    QRegion paint_region_;
    bool has_paint_region_ = false;
};
