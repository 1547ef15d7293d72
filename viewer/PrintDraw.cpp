#include "viewer/PrintDraw.h"
#include "viewer/PrintDraw.hh"

#include "toolkit/Translate.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPrinter>
#include <QString>

#include <cups/cups.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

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

// Whether the printer writes a PDF file of its own (not a print queue, nor a preview that only
// records the pages).
bool WritesPdfFile(QPrinter& printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return false;
    QPaintEngine* engine = printer.paintEngine();
    return engine && engine->type() == QPaintEngine::Pdf;
}

// Whether the printer is a print queue of the system's (CUPS): the job goes to it as a PDF of
// our own, which keeps every script's text and draws exactly what a PDF file shows.
bool SendsToQueue(QPrinter& printer) {
    return printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
}

// Hands the finished PDF to the printer's queue with the job's name and sides; the copies are
// in the pages already. Says why when the queue refuses it.
std::optional<std::string> SubmitToQueue(QPrinter& printer, const std::string& path) {
    const QByteArray queue = printer.printerName().toUtf8();
    const QByteArray title = printer.docName().toUtf8();
    cups_option_t* options = nullptr;
    int count = 0;
    const char* sides = printer.duplex() == QPrinter::DuplexLongSide    ? "two-sided-long-edge"
                        : printer.duplex() == QPrinter::DuplexShortSide ? "two-sided-short-edge"
                                                                        : "one-sided";
    count = cupsAddOption("sides", sides, count, &options);
    const int job =
        cupsPrintFile(queue.constData(), path.c_str(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (job > 0) return std::nullopt;
    return Text(QString(t_("the printer %1 did not take the document: %2"))
                    .arg(printer.printerName(), QString::fromUtf8(cupsLastErrorString())));
}

// The printer's PDF engine keeps the reasons of failed writes to itself, and a write that fails
// as it closes the file is not even a failure to it. A complete file ends as the engine ends it,
// with the offset of its cross-reference table ("startxref", the offset, "%%EOF" and a line
// break), and that table is at that offset only when every byte before it reached the file.
bool IsCompletePdf(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool complete = false;
    struct stat st;
    char tail[256] = {}, at[4] = {};
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        off_t start = st.st_size > off_t(sizeof tail) ? st.st_size - off_t(sizeof tail) : 0;
        ssize_t n = pread(fd, tail, size_t(st.st_size - start), start);
        std::string_view end(tail, n > 0 ? size_t(n) : 0);
        const bool line_break = !end.empty() && end.back() == '\n';
        if (line_break) end.remove_suffix(1);
        if (!end.empty() && end.back() == '\r') end.remove_suffix(1);
        size_t key = end.rfind("startxref");
        if (line_break && end.size() >= 5 && end.substr(end.size() - 5) == "%%EOF" &&
            key != std::string_view::npos) {
            int64_t offset = -1;
            for (size_t i = key + 9; i < end.size(); ++i) {
                char c = end[i];
                if (c >= '0' && c <= '9') {
                    offset = (offset < 0 ? 0 : offset) * 10 + (c - '0');
                    if (offset > st.st_size) break;
                } else if (offset >= 0 || (c != '\n' && c != '\r' && c != ' ')) {
                    break;
                }
            }
            // The classic table ("xref"), or a cross-reference stream ("N 0 obj").
            if (offset >= 0 && offset < st.st_size && pread(fd, at, 4, off_t(offset)) == 4)
                complete = std::memcmp(at, "xref", 4) == 0 || (at[0] >= '0' && at[0] <= '9');
        }
    }
    close(fd);
    return complete;
}

} // namespace

namespace print_internal {

PrinterPainter::PrinterPainter(QPrinter& printer, const std::string& name) : printer(printer) {
    printer.setDocName(QString::fromStdString(name));
    const bool file = WritesPdfFile(printer);
    queue = !file && SendsToQueue(printer);
    if (file || queue) {
        // A print queue takes the same PDF, written into a file of our own that is handed to
        // the queue once complete and removed then.
        destination =
            file ? printer.outputFileName() : QDir::temp().filePath("vellumora-print.pdf");
        if (auto error = output.Open(destination.toStdString())) {
            Fail(*error);
            return;
        }
        // The sheet as the printer has it: whole points, as a PDF's media box gives them; the
        // dots' origin at the corner of the printable area.
        const QPageLayout layout = printer.pageLayout();
        const QRect sheet = layout.fullRectPoints();
        const QRectF paint = layout.paintRect(QPageLayout::Point);
        PdfDraw::Sheet pdf_sheet;
        pdf_sheet.width = sheet.width();
        pdf_sheet.height = sheet.height();
        pdf_sheet.origin_x = paint.left();
        pdf_sheet.origin_y = paint.top();
        pdf_sheet.printable = {int(int64_t(printer.width()) * PrintDraw::kDotsPerInch /
                                   std::max(1, printer.logicalDpiX())),
                               int(int64_t(printer.height()) * PrintDraw::kDotsPerInch /
                                   std::max(1, printer.logicalDpiY()))};
        pdf = std::make_unique<PdfDraw>(
            [this](std::string_view bytes) { return output.Write(bytes); }, pdf_sheet);
        if (pdf->IsError()) {
            FailWriting(output.Message(0));
            Finish();
            return;
        }
        pdf->SetTitle(name);
        started = true;
        return;
    }
    started = painter.begin(&printer);
    if (!started) {
        Fail(StartFailure(printer));
        Finish();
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

void PrinterPainter::FailWriting(std::string otherwise) {
    int reason = output.IsOpen() ? output.ProbeWriteError() : 0;
    Fail(reason != 0 ? output.Message(reason) : std::move(otherwise));
}

void PrinterPainter::Finish() {
    if (finished) return;
    finished = true;
    if (pdf) {
        // A failed document is ended too, and its file removed below.
        if (!pdf->Finish() && !error) FailWriting(t_("the printer could not finish the document"));
    } else if (started) {
        if (error)
            printer.abort();
        else if (!painter.end())
            Fail(t_("the printer could not finish the document"));
    }
    if (!output.IsOpen()) return;
    if (queue) {
        if (!error && !IsCompletePdf(output.TempPath())) FailWriting(output.Message(0));
        if (!error)
            if (auto failure = SubmitToQueue(printer, output.TempPath())) Fail(*failure);
        output.Discard();
        return;
    }
    if (!error && pdf_finisher)
        if (int reason = pdf_finisher(output.TempPath(), printer); reason > 0)
            Fail(output.Message(reason));
    if (!error && !IsCompletePdf(output.TempPath())) FailWriting(output.Message(0));
    if (!error)
        if (auto failure = output.Commit()) Fail(*failure);
    output.Discard();
}

} // namespace print_internal

PrintDrawDocument::PrintDrawDocument(QPrinter& printer, const std::string& name)
    : doc_(std::make_unique<print_internal::PrinterPainter>(printer, name)) {}

PrintDrawDocument::~PrintDrawDocument() = default;

PrintDraw::PrintDraw(QPrinter& printer, const std::string& name)
    : PrintDrawDocument(printer, name) {
    if (doc_->pdf) {
        target_ = doc_->pdf.get();
    } else {
        painter_ = std::make_unique<PainterDraw>(doc_->painter, kDotsPerInch);
        target_ = painter_.get();
    }
    printable_px_ = {printer.width(), printer.height()};
    printable_mm_ = {printer.widthMM(), printer.heightMM()};
    ppi_ = {printer.logicalDpiX(), printer.logicalDpiY()};
    int resolution = printer.resolution();
    QRect full = printer.pageLayout().fullRectPixels(resolution);
    QRect paint = printer.pageLayout().paintRectPixels(resolution);
    physical_px_ = {full.width(), full.height()};
    physical_offset_ = {paint.left() - full.left(), paint.top() - full.top()};
    page_open_ = doc_->started; // the document comes with its first sheet
}

// The document is ended by the PrintDrawDocument base, after the surface has closed its states.
PrintDraw::~PrintDraw() = default;

bool PrintDraw::WritesPdf() const {
    return doc_->pdf != nullptr;
}

void PrintDraw::DrawRect(int x, int y, int cx, int cy, Color color) {
    target_->DrawRect(x, y, cx, cy, color);
}
void PrintDraw::DrawEllipse(int x, int y, int cx, int cy, Color color) {
    target_->DrawEllipse(x, y, cx, cy, color);
}
void PrintDraw::DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                         const int* dx) {
    target_->DrawText(x, y, text, n, font, ink, dx);
}
void PrintDraw::DrawGlyphs(int x, int y, const GlyphRun& run, Color ink) {
    target_->DrawGlyphs(x, y, run, ink);
}
void PrintDraw::DrawImage(int x, int y, const Image& image, Color tint) {
    target_->DrawImage(x, y, image, tint);
}
void PrintDraw::DrawImage(int x, int y, int cx, int cy, const Image& image) {
    target_->DrawImage(x, y, cx, cy, image);
}
void PrintDraw::DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) {
    target_->DrawDrawing(x, y, cx, cy, drawing);
}
void PrintDraw::Clipoff(int x, int y, int cx, int cy) {
    target_->Clipoff(x, y, cx, cy);
}
void PrintDraw::Offset(int x, int y) {
    target_->Offset(x, y);
}
void PrintDraw::End() {
    target_->End();
}
bool PrintDraw::IsPainting(int x, int y, int cx, int cy) const {
    return target_->IsPainting(x, y, cx, cy);
}

bool PrintDraw::IsError() const {
    return doc_->error;
}

const std::string& PrintDraw::GetError() const {
    return doc_->failure;
}

void PrintDraw::StartPage() {
    if (doc_->error || doc_->finished) return;
    if (pages_started_ > 0) {
        if (doc_->pdf ? !doc_->pdf->NewPage() : !doc_->printer.newPage()) {
            doc_->FailWriting(
                Text(QString(t_("the printer could not start sheet %1")).arg(pages_started_ + 1)));
            return;
        }
    }
    page_open_ = true;
    ++pages_started_;
}

void PrintDraw::EndPage() {
    if (doc_->error || doc_->finished) return;
    if (!page_open_) {
        doc_->Fail(t_("a sheet was ended that was never started"));
        return;
    }
    page_open_ = false;
}

void PrintDraw::SetPdfFinisher(
    std::function<int(const std::string& path, QPrinter& printer)> finisher) {
    doc_->pdf_finisher = std::move(finisher);
}

bool PrintDraw::Finish() {
    doc_->Finish();
    return !doc_->error;
}
