// Printer surfaces: PrintDraw paints on a QPrinter in dots, PrintPageDraw routes the page flow's
// painting to the one paper page being printed.
//
// A printer set to write a PDF file gets the file written by PdfDraw (cairo), which keeps the
// text of every script; the QPrinter then only gives the sheet, its margins and the file's
// name. Any other printer is painted through a QPainter: the mapping from dots to the device is
// a plain scale (600 dots to the device's pixels per inch on each axis) with the origin at the
// printable area's top-left corner. It is a world transform, not a window/viewport pair, so
// that PainterDraw's clip (taken through the world transform) covers exactly the printable
// area. Either way the origin is the printable area's corner and drawing is clipped to it.
#pragma once

#include "draw/PainterDraw.h"
#include "richtext/layout/PageTypes.h"

#include <functional>
#include <memory>
#include <string>

class QPrinter;

namespace print_internal {
struct PrinterPainter; // the print document and its painter (viewer/PrintDraw.hh)
} // namespace print_internal

// Owns PrintDraw's print document ahead of its surface: the document's painter is begun before
// the surface is built on it, and the document is ended (or aborted) only once that surface is
// gone.
class PrintDrawDocument {
protected:
    PrintDrawDocument(QPrinter& printer, const std::string& name);
    ~PrintDrawDocument();
    PrintDrawDocument(const PrintDrawDocument&) = delete;
    PrintDrawDocument& operator=(const PrintDrawDocument&) = delete;

    std::unique_ptr<print_internal::PrinterPainter> doc_;
};

// A drawing surface in dots over a printer. Building it starts the print document (named
// `name`); Finish, or else destroying the surface, ends the document, or aborts it when the
// error flag is set. Failing to start the document, a page, or to end the document sets the
// error flag and says what failed (GetError); from then on no page is started or ended and
// nothing reaches the printer. The printer is not owned and must outlive the surface.
class PrintDraw : private PrintDrawDocument, public Draw {
public:
    static constexpr int kDotsPerInch = 600;

    PrintDraw(QPrinter& printer, const std::string& name);
    ~PrintDraw() override;
    PrintDraw(const PrintDraw&) = delete;
    PrintDraw& operator=(const PrintDraw&) = delete;

    // The first page comes with the document; every later StartPage begins a new sheet.
    void StartPage();
    void EndPage();
    // Ends the document now (after every Offset and Clipoff is ended), or aborts it after an
    // error; answers whether the whole document reached the printer.
    bool Finish();
    bool IsError() const;
    // What failed, in words for the user ("cannot write out.pdf: Permission denied"); empty
    // while nothing failed.
    const std::string& GetError() const;
    int GetPagesStarted() const { return pages_started_; }
    // When printing to a PDF file: `finisher` may append to the complete file (at `path`, the
    // temporary file) before it replaces the destination. An errno value it returns fails the
    // print with that reason; 0 or a negative value does not.
    void SetPdfFinisher(std::function<int(const std::string& path, QPrinter& printer)> finisher);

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

    // Whether the document is a PDF file written by PdfDraw.
    bool WritesPdf() const;

    // Device figures, recorded when the surface is built.
    Size GetPrintableSize() const { return printable_px_; } // device pixels
    Size GetPrintableMM() const { return printable_mm_; }   // whole millimetres
    Size GetDevicePixelsPerInch() const { return ppi_; }
    Size GetPhysicalSize() const { return physical_px_; }        // the whole sheet, pixels
    Point GetPhysicalOffset() const { return physical_offset_; } // printable area's corner

private:
    Draw* target_ = nullptr; // the PDF writer, or painter_
    std::unique_ptr<PainterDraw> painter_;
    bool page_open_ = false;
    int pages_started_ = 0;
    Size printable_px_, printable_mm_, ppi_, physical_px_;
    Point physical_offset_;
};

// The page flow's drawing target while one paper page is printed: page `SetPage` gets the
// printer, every other page a surface that paints nothing, so that whatever the flow draws for
// other pages is discarded.
class PrintPageDraw : public PageDraw {
public:
    explicit PrintPageDraw(Draw& printer) : printer_(printer) {}
    Draw& InfoDraw() override { return printer_; }
    Draw& Page(int n) override { return n == page_ ? printer_ : nil_; }
    void SetPage(int n) { page_ = n; }
    int GetPage() const { return page_; }

private:
    Draw& printer_;
    int page_ = 0;
    NilDraw nil_;
};
