#include "viewer/PrintDraw.h"

#include "toolkit/Translate.h"

#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QString>

namespace {

std::string Text(const QString& s) {
    return s.toStdString();
}

// Why the printer could not start the document, in words for the user.
std::string StartFailure(QPrinter& printer) {
    QString file = printer.outputFileName();
    if (printer.outputFormat() == QPrinter::PdfFormat && file.isEmpty())
        return t_("no printer is installed");
    if (!file.isEmpty()) {
        // The printer gives no reason; opening the file ourselves does. A file that did not
        // exist before is removed again.
        QFile probe(file);
        bool existed = probe.exists();
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            return Text(QString(t_("cannot write %1: %2")).arg(file, probe.errorString()));
        probe.close();
        if (!existed) probe.remove();
        return Text(QString(t_("cannot write %1")).arg(file));
    }
    if (printer.printerName().isEmpty()) return t_("the printer could not start the document");
    return Text(
        QString(t_("the printer %1 could not start the document")).arg(printer.printerName()));
}

} // namespace

namespace print_internal {

PrinterPainter::PrinterPainter(QPrinter& printer, const std::string& name) : printer(printer) {
    printer.setDocName(QString::fromStdString(name));
    started = painter.begin(&printer);
    if (!started) {
        Fail(StartFailure(printer));
        return;
    }
    // Dots to device pixels, per axis; the printer's origin is the printable area's corner.
    double sx = double(printer.logicalDpiX()) / PrintDraw::kDotsPerInch;
    double sy = double(printer.logicalDpiY()) / PrintDraw::kDotsPerInch;
    painter.scale(sx, sy);
}

PrinterPainter::~PrinterPainter() {
    Finish();
}

void PrinterPainter::Fail(std::string what) {
    if (error) return;
    error = true;
    failure = std::move(what);
}

void PrinterPainter::Finish() {
    if (finished) return;
    finished = true;
    if (!started) return;
    if (error)
        printer.abort();
    else if (!painter.end())
        Fail(t_("the printer could not finish the document"));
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
    if (error || finished) return;
    if (pages_started_ > 0) {
        if (!printer.newPage()) {
            Fail(Text(QString(t_("the printer could not start sheet %1")).arg(pages_started_ + 1)));
            return;
        }
    }
    page_open_ = true;
    ++pages_started_;
}

void PrintDraw::EndPage() {
    if (error || finished) return;
    if (!page_open_) {
        Fail(t_("a sheet was ended that was never started"));
        return;
    }
    page_open_ = false;
}

bool PrintDraw::Finish() {
    PrinterPainter::Finish();
    return !error;
}
