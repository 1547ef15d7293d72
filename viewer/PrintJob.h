// Printing a RichText: the print job (dialog, printer surface, page list) and the page loop that
// paints the page flow onto paper, one page rectangle per sheet, centred on the printable area.
//
//     RichText text = ReadQtfDocument(page.text);
//     PrintDocument(text, {0, 0, 3968, 6074}); // the dialog; false when cancelled
//
// Without a dialog (tests, the qtf tool): give the job a printer and the dialog's choices.
//
//     QPrinter printer(QPrinter::HighResolution);
//     printer.setOutputFormat(QPrinter::PdfFormat);
//     printer.setOutputFileName("out.pdf");
//     PrintDocument(text, {0, 0, 3968, 6074}, printer, PrintChoices{});
//
// A PDF file (Print to File, or a printer set to one as above) is written whole: into a hidden
// temporary file beside it, renamed into place once the document is complete, and removed when
// printing fails, so an older file of that name is never cut short; a failed write is reported
// with the system's reason ("cannot write out.pdf: No space left on device").
//
// Everything runs on the GUI thread. Printing needs a QGuiApplication (fonts); the dialog needs a
// QApplication.
#pragma once

#include "draw/Geometry.h"
#include "viewer/PrintDraw.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPrinter;
class RichText;

// What the user picks in the print dialog. Pages are 1-based.
struct PrintChoices {
    bool page_range = false; // false: every page the job offers
    int from = 1, to = 1;    // the chosen range, when page_range
    int copies = 1;
    bool collate = false; // whole runs one after the other, instead of each page n times
};

// How a print run ended. A failure says what failed, in words for the user, in `error`
// ("cannot write /tmp/out.pdf: Permission denied"); a cancelled dialog is not a failure.
struct PrintResult {
    enum Status { PRINTED, CANCELLED, FAILED };
    Status status = CANCELLED;
    std::string error;
    explicit operator bool() const { return status == PRINTED; }
};

// Stands in for the print dialog of PrintJob::Execute (tests): receives the job's printer, set
// up as the dialog would get it, and answers as the user would: false for Cancel, or true with
// the choices made (and the printer changed as the user changed it, for instance to a file). An
// empty function brings the dialog back.
using PrintDialogHook = std::function<bool(QPrinter& printer, PrintChoices& choices)>;
void SetPrintDialogHook(PrintDialogHook hook);

// More copies than this are cut to it: the page list is built in memory.
constexpr int kMaxPrintCopies = 999;

// The 0-based page indices to print, in order, for the offered range min_page..max_page
// (1-based) and the user's choices. A chosen range is clamped to the offered one; copies below 1
// count as 1.
std::vector<int> PrintPageList(int min_page, int max_page, const PrintChoices& choices);

// The offset, in dots, that centres `page` on a printable area of `printable_mm` millimetres:
// ((mm × 6000 ÷ 254) − page extent) ÷ 2 on each axis, every division truncating.
Point PrintCentringOffset(Size printable_mm, const Rect& page);

// The document's footer with the page number and the page count. The footer is the document's
// text, so it is not handed to printf: %d and %i (with optional flags "-", "0", "+", " " and a
// width up to kMaxFooterWidth) take the page, then the count; %% is a percent sign; any other
// "%" sequence, and a conversion beyond the second, is copied as written.
constexpr int kMaxFooterWidth = 64;
std::string FormatPrintFooter(std::string_view footer, int page, int count);

// The document name a job gets when it is given none: the executable's file name without its
// extension.
std::string DefaultPrintJobName();

// One print run: the offered page range, the chosen printer and its surface, the page list.
// Destroying the job ends the print document (or aborts it after a device error).
class PrintJob {
public:
    // `name` is the print document's name; empty gives DefaultPrintJobName().
    explicit PrintJob(std::string name = {});
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // The offered range and the preset page, from 0-based indices (kept 1-based).
    PrintJob& MinMaxPage(int min_index, int max_index);
    PrintJob& CurrentPage(int index);
    PrintJob& Landscape(bool landscape = true);
    // Prints on this printer instead of the system's default one. Not owned; it must outlive
    // the job.
    PrintJob& UsePrinter(QPrinter& printer);

    // Shows the print dialog over the application's windows. False when the user cancels or no
    // printer could be set up (GetError tells which); otherwise the page list is ready and so is
    // the surface, unless it could not start the document (its error flag is set). Printing to
    // a PDF file stays offered, also when no printer is installed.
    bool Execute();
    // The same without a dialog: the choices are taken as the user's answer.
    bool Execute(const PrintChoices& choices);
    // What failed, in words for the user: no printer, or the surface's failure; empty when
    // nothing failed (also after a cancelled dialog).
    std::string GetError() const;

    // The job's surface: the printer's, or one that draws nothing when no printer could be
    // opened. Without a prior Execute it opens the default printer (or the one given) with
    // every offered page once.
    Draw& Surface();
    // The printer surface, or null when the job has none.
    PrintDraw* GetPrintDraw();
    const std::vector<int>& Pages() const { return pages_; }

    int GetMinPage() const { return min_page_; }
    int GetMaxPage() const { return max_page_; }
    int GetCurrentPage() const { return current_page_; }
    bool IsLandscape() const { return landscape_; }
    const std::string& GetName() const { return name_; }

private:
    bool Open(const PrintChoices& choices);

    std::string name_;
    std::string error_; // set up failed before there was a surface
    int min_page_ = 1, max_page_ = 1;
    int current_page_ = 1;
    bool landscape_ = false;
    std::unique_ptr<QPrinter> own_printer_;
    QPrinter* printer_ = nullptr;
    std::unique_ptr<PrintDraw> surface_;
    NilDraw nil_;
    std::vector<int> pages_;
};

// Paints the pages of the text's flow on `page` (a rectangle in dots) onto the surface, one
// sheet per entry of `pages`, each centred on the printable area, with the document's footer
// below it when the document has more than one page. Stops at the first device error.
void PrintPages(const RichText& text, const Rect& page, const std::vector<int>& pages,
                PrintDraw& surface);

// Prints the text on `page` through the print dialog, presetting the 0-based `current_page`.
// Printed; cancelled in the dialog; or failed when there is no printer, or the printer could not
// be opened, failed while printing (the document is then aborted) or could not end it.
PrintResult PrintDocument(const RichText& text, const Rect& page, int current_page = 0,
                          const std::string& name = {});
// The same on a given printer with the dialog's choices given.
PrintResult PrintDocument(const RichText& text, const Rect& page, QPrinter& printer,
                          const PrintChoices& choices, const std::string& name = {});

// The choices a print dialog left in `printer`: its page range, copies and collation.
PrintChoices ChoicesOf(const QPrinter& printer);

// Shows the pages of the text on `page` in the print preview dialog, as PrintDocument prints
// them: the same printer set-up, page flow, centring and footer. The user can print from the
// preview. Printed when the user did, cancelled when the preview was closed without printing,
// failed when printing failed or there is no window to show the preview in.
PrintResult PreviewDocument(const RichText& text, const Rect& page, const std::string& name = {});
// What the preview paints, and its print button prints, on the printer it hands over: the pages
// the choices left in the printer ask for (ChoicesOf), out of all the text's pages.
PrintResult PrintOnChosenPrinter(const RichText& text, const Rect& page, QPrinter& printer,
                                 const std::string& name = {});
