#include "viewer/PrintDraw.h"

#include <QPageLayout>
#include <QPrinter>

namespace print_internal {

PrinterPainter::PrinterPainter(QPrinter& printer, const std::string& name) : printer(printer) {
    printer.setDocName(QString::fromStdString(name));
    started = painter.begin(&printer);
    if (!started) {
        error = true;
        return;
    }
    // Dots to device pixels, per axis; the printer's origin is the printable area's corner.
    double sx = double(printer.logicalDpiX()) / PrintDraw::kDotsPerInch;
    double sy = double(printer.logicalDpiY()) / PrintDraw::kDotsPerInch;
    painter.scale(sx, sy);
}

PrinterPainter::~PrinterPainter() {
    if (!started) return;
    if (error)
        printer.abort();
    else
        painter.end();
}

} // namespace print_internal

PrintDraw::PrintDraw(QPrinter& printer, const std::string& name)
    : PrinterPainter(printer, name), PainterDraw(painter, kDotsPerInch) {
    printable_px_ = {printer.width(), printer.height()};
    printable_mm_ = {printer.widthMM(), printer.heightMM()};
    ppi_ = {printer.logicalDpiX(), printer.logicalDpiY()};
    int resolution = printer.resolution();
    QRect full = printer.pageLayout().fullRectPixels(resolution);
    QRect paint = printer.pageLayout().paintRectPixels(resolution);
    physical_px_ = {full.width(), full.height()};
    physical_offset_ = {paint.left() - full.left(), paint.top() - full.top()};
    page_open_ = started; // QPainter::begin opens the first sheet
}

// The document is ended by the PrinterPainter base, after PainterDraw has closed its states.
PrintDraw::~PrintDraw() = default;

void PrintDraw::StartPage() {
    if (error) return;
    if (pages_started_ > 0) {
        if (!printer.newPage()) {
            error = true;
            return;
        }
    }
    page_open_ = true;
    ++pages_started_;
}

void PrintDraw::EndPage() {
    if (error) return;
    if (!page_open_) {
        error = true;
        return;
    }
    page_open_ = false;
}
