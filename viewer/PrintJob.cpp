#include "viewer/PrintJob.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "toolkit/Translate.h"
#include "viewer/PrintNavigation.h"

#include <QApplication>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

// Copies are written out as repeated entries. With pages 1 to 10, a chosen range of 2 to 3 and two
// copies, the list is 1, 2, 1, 2 when collated and 1, 1, 2, 2 when not.
std::vector<int> PrintPageList(int min_page, int max_page, const PrintChoices& choices) {
    int from = min_page, to = max_page;
    if (choices.page_range) {
        from = std::max(choices.from, min_page);
        to = std::min(choices.to, max_page);
    }
    std::vector<int> pages;
    // A range that is reversed or lies wholly outside the document prints nothing; leaving here
    // also keeps the reserve below from a negative count.
    if (from > to) return pages;
    int copies = std::clamp(choices.copies, 1, kMaxPrintCopies);
    pages.reserve(size_t(to - from + 1) * size_t(copies));
    if (choices.collate) {
        for (int c = 0; c < copies; ++c)
            for (int p = from - 1; p < to; ++p) pages.push_back(p);
    } else {
        for (int p = from - 1; p < to; ++p)
            for (int c = 0; c < copies; ++c) pages.push_back(p);
    }
    return pages;
}

// Works in dots and rounds down. A printable width of 210 mm is 4960 dots, so a page 3968 dots
// wide starts at (4960 - 3968) / 2 = 496. A page larger than the printable area gets a negative
// offset and overhangs both sides equally.
Point PrintCentringOffset(Size printable_mm, const Rect& page) {
    // 6000 / 254 is dots per millimetre at 600 dots per inch.
    int64_t width = int64_t(printable_mm.cx) * 6000 / 254;
    int64_t height = int64_t(printable_mm.cy) * 6000 / 254;
    return {int((width - page.Width()) / 2), int((height - page.Height()) / 2)};
}

// The first number conversion takes the page and the second the count; a third stays as written.
// "Page %d of %3d" for page 2 of 12 gives "Page 2 of  12". The footer is parsed here, so snprintf
// only ever sees a conversion built from checked parts.
std::string FormatPrintFooter(std::string_view footer, int page, int count) {
    const int args[2] = {page, count};
    int used = 0;
    std::string out;
    size_t i = 0;
    while (i < footer.size()) {
        char c = footer[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < footer.size() && footer[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[flags][width](d|i)
        size_t j = i + 1;
        std::string conversion = "%";
        while (j < footer.size() &&
               std::string_view("-0+ ").find(footer[j]) != std::string_view::npos)
            conversion += footer[j++];
        int width = 0;
        bool width_ok = true;
        while (j < footer.size() && footer[j] >= '0' && footer[j] <= '9') {
            width = width * 10 + (footer[j++] - '0');
            if (width > kMaxFooterWidth) width_ok = false;
            // Holding the value at a million keeps a long run of digits from overflowing int;
            // width_ok is already false by then and stays so.
            if (width > 1000000) width = 1000000;
        }
        if (j < footer.size() && (footer[j] == 'd' || footer[j] == 'i') && width_ok && used < 2) {
            // Without a written width this appends "0d", where the zero reads as a flag and pads
            // nothing.
            conversion += std::to_string(width) + "d";
            // The width is at most kMaxFooterWidth here, and the 16 spare bytes hold any int with
            // its sign and the terminator even when the width is small.
            char buffer[kMaxFooterWidth + 16];
            std::snprintf(buffer, sizeof buffer, conversion.c_str(), args[used++]);
            out += buffer;
            i = j + 1;
        } else {
            out += '%'; // not ours to interpret: shown as written
            ++i;
        }
    }
    return out;
}

namespace {

// One hook serves every job in the process; it is created empty on first use, and an empty hook
// means the real dialog is shown.
PrintDialogHook& DialogHook() {
    static PrintDialogHook hook;
    return hook;
}

} // namespace

void SetPrintDialogHook(PrintDialogHook hook) {
    DialogHook() = std::move(hook);
}

// Uses the running executable's file name without its last extension. If the link cannot be read,
// Qt's path is used, and with no application object either the name is empty.
std::string DefaultPrintJobName() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        if (QCoreApplication::instance())
            exe = QCoreApplication::applicationFilePath().toStdString();
    }
    return exe.stem().string();
}

PrintJob::PrintJob(std::string name)
    : name_(name.empty() ? DefaultPrintJobName() : std::move(name)) {}

PrintJob::~PrintJob() {
    // The surface ends (or aborts) the document before the printer goes.
    surface_.reset();
}

PrintJob& PrintJob::MinMaxPage(int min_index, int max_index) {
    min_page_ = min_index + 1;
    max_page_ = max_index + 1;
    return *this;
}

PrintJob& PrintJob::CurrentPage(int index) {
    current_page_ = index + 1;
    return *this;
}

PrintJob& PrintJob::Landscape(bool landscape) {
    landscape_ = landscape;
    return *this;
}

// The printer is borrowed: it must outlive the job, whose surface still uses it when destroyed.
PrintJob& PrintJob::UsePrinter(QPrinter& printer) {
    printer_ = &printer;
    return *this;
}

// Returns true even when the printer could not start the document; that failure is kept in the
// surface, where GetError finds it.
bool PrintJob::Open(const PrintChoices& choices) {
    surface_ = std::make_unique<PrintDraw>(*printer_, name_);
    pages_ = PrintPageList(min_page_, max_page_, choices);
    return true;
}

PrintChoices ChoicesOf(const QPrinter& printer) {
    PrintChoices choices;
    choices.page_range = printer.printRange() == QPrinter::PageRange;
    choices.from = printer.fromPage();
    choices.to = printer.toPage();
    choices.copies = printer.copyCount();
    choices.collate = printer.collateCopies();
    return choices;
}

// False with an empty GetError means the user cancelled; false with a text means the dialog could
// not be shown.
bool PrintJob::Execute() {
    error_.clear();
    if (!printer_) {
        own_printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_ = own_printer_.get();
    }
    printer_->setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setPrintRange(QPrinter::AllPages);
    // Preloads the range fields with the current page, while the selected range stays all pages.
    printer_->setFromTo(current_page_, current_page_);
    if (DialogHook()) {
        PrintChoices choices;
        if (!DialogHook()(*printer_, choices)) return false;
        return Open(choices);
    }
    // The dialog is a widget: without a QApplication there is nobody to ask.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        error_ = t_("there is no window to show the print dialog in");
        return false;
    }
    QPrintDialog dialog(printer_, QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setMinMax(min_page_, max_page_);
    if (dialog.exec() != QDialog::Accepted) return false;

    // Must be read before the copy count is reset below, or the user's number of copies would be
    // lost.
    const PrintChoices choices = ChoicesOf(*printer_);
    // The copies are in the page list; the device must not multiply them again.
    printer_->setCopyCount(1);
    return Open(choices);
}

bool PrintJob::Execute(const PrintChoices& choices) {
    error_.clear();
    if (!printer_) {
        // Asked only when the job has to make its own printer; one given through UsePrinter is
        // taken as it is.
        if (QPrinterInfo::defaultPrinter().isNull()) {
            error_ = t_("no printer is installed");
            return false;
        }
        own_printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_ = own_printer_.get();
    }
    printer_->setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
    return Open(choices);
}

// Opens the job with default choices on first use, without a dialog. After a failure the caller
// draws on nil_, so the reference is valid either way.
Draw& PrintJob::Surface() {
    if (!surface_ && !Execute(PrintChoices{})) return nil_;
    return *surface_;
}

PrintDraw* PrintJob::GetPrintDraw() {
    return surface_.get();
}

std::string PrintJob::GetError() const {
    if (surface_ && surface_->IsError()) return surface_->GetError();
    return error_;
}

void PrintPages(const RichText& text, const Rect& page, const std::vector<int>& pages,
                PrintDraw& surface) {
    int last = GetHeight(text, page).page;
    PrintPageDraw page_draw(surface);
    Point offset = PrintCentringOffset(surface.GetPrintableMM(), page);
    // Each page resumes the walk where the one before it stopped.
    RichPaintWalk walk;
    for (int r : pages) {
        surface.StartPage();
        if (surface.IsError()) break;
        surface.Offset(offset.x, offset.y);
        page_draw.SetPage(r);
        Paint(text, page_draw, page, PrintPageContext(text, r), walk);
        surface.End();
        if (!text.footer.empty() && last != 0) {
            std::string line = FormatPrintFooter(text.footer, r + 1, last + 1);
            const std::u16string wide = Utf8ToWide(line);
            Font font(Font::SANSSERIF, 90);
            font.Italic();
            int width = GetTextSize(wide, font).cx;
            surface.DrawText(offset.x + page.Width() - width, offset.y + page.Height() + 100, wide,
                             font, Color(0, 0, 0));
        }
        surface.EndPage();
    }
}

namespace {

PrintResult Failed(std::string error) {
    return {PrintResult::FAILED, std::move(error)};
}

// After Execute: prints the pages, ends the document and tells how it went.
PrintResult PrintWithJob(PrintJob& job, const RichText& text, const Rect& page, bool executed) {
    if (!executed) return job.GetError().empty() ? PrintResult{} : Failed(job.GetError());
    PrintDraw* surface = job.GetPrintDraw();
    if (!surface) return Failed(job.GetError());
    // A PDF file gets its links and its outline of the headings.
    surface->SetPdfFinisher(PdfNavigationFinisher(text, page, job.Pages()));
    if (!surface->IsError()) PrintPages(text, page, job.Pages(), *surface);
    if (!surface->Finish()) return Failed(surface->GetError());
    return {PrintResult::PRINTED, {}};
}

} // namespace

PrintResult PrintDocument(const RichText& text, const Rect& page, int current_page,
                          const std::string& name) {
    PrintJob job(name);
    job.CurrentPage(current_page).MinMaxPage(0, GetHeight(text, page).page);
    bool executed = job.Execute();
    return PrintWithJob(job, text, page, executed);
}

PrintResult PrintDocument(const RichText& text, const Rect& page, QPrinter& printer,
                          const PrintChoices& choices, const std::string& name) {
    PrintJob job(name);
    job.UsePrinter(printer).MinMaxPage(0, GetHeight(text, page).page);
    bool executed = job.Execute(choices);
    return PrintWithJob(job, text, page, executed);
}

// Takes the choices already set on the printer, then resets its copy count, since the page list
// repeats the copies itself.
PrintResult PrintOnChosenPrinter(const RichText& text, const Rect& page, QPrinter& printer,
                                 const std::string& name) {
    const PrintChoices choices = ChoicesOf(printer);
    printer.setCopyCount(1);
    return PrintDocument(text, page, printer, choices, name);
}

PrintResult PreviewDocument(const RichText& text, const Rect& page, const std::string& name) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return Failed(t_("there is no window to show the print preview in"));
    // The printer PrintDocument's dialog starts from.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    // Overwritten by each paint request, so it tells how the latest one went. If the dialog is
    // closed without printing, a failure kept here is still returned, but a successful preview is
    // not reported as printed.
    PrintResult last;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* p) {
        if (p) last = PrintOnChosenPrinter(text, page, *p, name);
    });
    // The preview paints the same printer as its print button prints: only an accepted
    // dialog printed.
    if (dialog.exec() != QDialog::Accepted)
        return last.status == PrintResult::FAILED ? last : PrintResult{};
    return last;
}
