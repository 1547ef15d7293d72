// Printer surfaces: PrintDraw paints on a QPrinter in dots, PrintPageDraw routes the page flow's
// painting to the one paper page being printed.
//
// The mapping from dots to the device is a plain scale (600 dots to the device's pixels per
// inch on each axis) with the origin at the printable area's top-left corner. It is a world
// transform, not a window/viewport pair, so that PainterDraw's clip (taken through the world
// transform) covers exactly the printable area.
#pragma once

#include "draw/PainterDraw.h"
#include "richtext/layout/PageTypes.h"
#include "viewer/OutputFile.h"

#include <QPainter>
#include <QString>
#include <functional>
#include <string>

class QPrinter;

namespace print_internal {
// Holds the painter so that it is begun before the PainterDraw base is built on it, and ended
// (or the document aborted, after an error) only once that base is gone. A PDF file is printed
// into a temporary file beside it, put in place only once the document is complete.
struct PrinterPainter {
    PrinterPainter(QPrinter& printer, const std::string& name);
    ~PrinterPainter();
    PrinterPainter(const PrinterPainter&) = delete;
    PrinterPainter& operator=(const PrinterPainter&) = delete;
    // Sets the error flag with what failed; the first failure is the one kept.
    void Fail(std::string what);
    // Ends the document, or aborts it after an error; only the first call does anything.
    void Finish();
    // Fails with the reason a write to the PDF file fails, or with `otherwise` when there is no
    // file or none is found.
    void FailWriting(std::string otherwise);
    QPrinter& printer;
    OutputFile output;   // open while a PDF file is printed
    QString destination; // the printer's file name, given back at the end
    QPainter painter;
    bool started = false;
    bool finished = false;
    bool error = false;
    std::string failure;
    // Called once a PDF file is complete, before it is put in place; see SetPdfFinisher.
    std::function<int(const std::string& path, QPrinter& printer)> pdf_finisher;
};
} // namespace print_internal

// A drawing surface in dots over a printer. Building it starts the print document (named
// `name`); Finish, or else destroying the surface, ends the document, or aborts it when the
// error flag is set. Failing to start the document, a page, or to end the document sets the
// error flag and says what failed (GetError); from then on no page is started or ended and
// nothing reaches the printer. The printer is not owned and must outlive the surface.
class PrintDraw : private print_internal::PrinterPainter, public PainterDraw {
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
    bool IsError() const { return error; }
    // What failed, in words for the user ("cannot write out.pdf: Permission denied"); empty
    // while nothing failed.
    const std::string& GetError() const { return failure; }
    int GetPagesStarted() const { return pages_started_; }
    // When printing to a PDF file: `finisher` may append to the complete file (at `path`, the
    // temporary file) before it replaces the destination. An errno value it returns fails the
    // print with that reason; 0 or a negative value does not.
    void SetPdfFinisher(std::function<int(const std::string& path, QPrinter& printer)> finisher) {
        pdf_finisher = std::move(finisher);
    }

    // Device figures, recorded when the surface is built.
    Size GetPrintableSize() const { return printable_px_; } // device pixels
    Size GetPrintableMM() const { return printable_mm_; }   // whole millimetres
    Size GetDevicePixelsPerInch() const { return ppi_; }
    Size GetPhysicalSize() const { return physical_px_; }        // the whole sheet, pixels
    Point GetPhysicalOffset() const { return physical_offset_; } // printable area's corner

private:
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
