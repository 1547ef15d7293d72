// Internal to the viewer's printing (PrintDraw.cpp): the print document under a PrintDraw.
#pragma once

#include "viewer/OutputFile.h"
#include "viewer/PdfDraw.h"

#include <QPainter>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QPrinter;

namespace print_internal {
// The printer's document and the painter on it: begun when built, ended (or aborted, after an
// error) by Finish or when destroyed. A PDF file is written by `pdf` (the painter is then never
// begun) into a temporary file beside it, put in place only once the document is complete; a
// print queue gets the same PDF, handed to it once complete. Other printers (none on Linux but
// the preview) are painted through Qt.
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
    std::unique_ptr<PdfDraw> pdf; // while a PDF file is written
    bool queue = false;           // the PDF goes to a print queue once complete
    bool started = false;
    bool finished = false;
    bool error = false;
    std::string failure;
    // Called once a PDF file is complete, before it is put in place; see SetPdfFinisher.
    std::function<int(const std::string& path, QPrinter& printer)> pdf_finisher;
};
} // namespace print_internal
