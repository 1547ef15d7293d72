// A drawing surface that writes a PDF file through cairo, in dots (600 per inch), keeping the
// text of everything it draws: glyphs go out with their text and the map from glyphs to
// characters, so that a reader can search and copy each script as written (Devanagari
// conjuncts, Thai, Arabic, CJK, emoji sequences, combining accents).
//
//     PdfDraw pdf(write, {595, 842, 0, 0, {4960, 7016}});
//     pdf.DrawText(100, 100, u"नमस्ते", Font(Font::SANSSERIF, 100), Color(0, 0, 0));
//     pdf.NewPage();
//     ...
//     if (!pdf.Finish()) ... // the writer failed
//
// Shaped glyphs (DrawGlyphs) are drawn from their own font file, opened with FreeType from its
// path and face index; a file that cannot be opened draws nothing. DrawText shapes its units
// with the Shaper, each grapheme cluster in the file font fallback picks for it, and places
// each cluster on its unit's pen position. Recorded drawings are replayed through PlayDrawing.
// For the GUI thread, like the metrics.
#pragma once

#include "draw/Surfaces.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PdfDraw : public Draw {
public:
    static constexpr int kDotsPerInch = 600;

    // Receives the file's bytes in order; false when they could not be written, which fails
    // the surface (IsError).
    using Writer = std::function<bool(std::string_view bytes)>;

    // The sheets: their size in PDF points, where dot (0, 0) lies from the sheet's top-left
    // corner (points), and the printable area from there, in dots, that drawing is clipped to.
    struct Sheet {
        double width = 0, height = 0;
        double origin_x = 0, origin_y = 0;
        Size printable;
    };

    // Begins the document and its first sheet.
    PdfDraw(Writer writer, const Sheet& sheet);
    ~PdfDraw() override;
    PdfDraw(const PdfDraw&) = delete;
    PdfDraw& operator=(const PdfDraw&) = delete;

    // The document's title in its information dictionary.
    void SetTitle(const std::string& title);
    // Ends the sheet and begins the next; false when the surface has failed.
    bool NewPage();
    // Ends the last sheet and writes the rest of the file; false when the surface failed at any
    // point. Nothing is drawn after it.
    bool Finish();
    bool IsError() const;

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
    int GetPixelsPerInch() const override { return kDotsPerInch; }

    using Draw::Clipoff;
    using Draw::DrawImage;
    using Draw::DrawRect;
    using Draw::DrawText;
    using Draw::IsPainting;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
