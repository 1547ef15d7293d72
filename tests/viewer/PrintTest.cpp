// Printing without a dialog: page lists, centring, footers, and whole documents printed to PDF
// files (written through cairo) and read back with poppler's pdfinfo and pdftotext.
#include "viewer/PrintJob.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/qtf/Qtf.h"
#include "tests/richtext/RecordingDraw.h"
#include "topics/TopicStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// At 600 dots per inch this is about 168 x 257 mm, smaller than A4, so printing has to centre it.
// The centring numbers below and the page counts of the flow tests depend on these dimensions.
const Rect kBrowserPage = {0, 0, 3968, 6074};

// QApplication keeps references to argc and argv, so they are static and outlive the call. The
// application is never deleted. Its name is the text the GetName test expects of an unnamed job,
// so the two strings must change together.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "viewer_print_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// A tool that cannot start, takes over a minute or exits with an error yields a marker text
// instead of stopping the test. The marker holds none of the words the tests look for, so a check
// that text is absent passes on it and needs a positive check beside it.
std::string Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return "<" + program.toStdString() + " failed>";
    return p.readAllStandardOutput().toStdString();
}

// Text of one page (1-based) or of the whole file (page 0), in reading order.
std::string PdfText(const QString& file, int page = 0) {
    QStringList args;
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    // The final "-" makes pdftotext write to standard output, which Run collects, instead of to a
    // file.
    return Run("pdftotext", args << file << "-");
}

// The key goes into the regular expression unescaped, so it must be plain text. The first match
// wins; without one, which includes a failed pdfinfo, the result is empty.
std::string PdfInfo(const QString& file, const std::string& key) {
    std::string info = Run("pdfinfo", {file});
    std::smatch m;
    // The match refers into the searched string, so the output is held in a named variable until
    // the group is copied out.
    if (!std::regex_search(info, m, std::regex(key + ":\\s*([^\\n]*)"))) return {};
    return m[1];
}

// No real page count equals -1, so a file that pdfinfo cannot read fails the comparison instead of
// throwing in stoi.
int PdfPages(const QString& file) {
    std::string pages = PdfInfo(file, "Pages");
    return pages.empty() ? -1 : std::stoi(pages);
}

// Words that look like "w123" in the text, in order.
std::vector<int> Numbers(const std::string& text) {
    std::vector<int> out;
    // The iterator keeps a pointer to the expression, so it must be a named object that outlives
    // the loop. Group 1 is the digits alone: "w12" gives 12.
    std::regex word("w(\\d+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
         it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

// Each test gets its own fixture and therefore its own empty folder. Tests print through Printer()
// or Print(), then read path_ back once the printer is destroyed.
class PrintPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(dir_.isValid());
    }

    // A PDF printer on A4; `margins_mm` left/right and top/bottom.
    QPrinter& Printer(const char* name, double margin_x = 0, double margin_y = 0) {
        // Replaces the printer of an earlier call, so a reference returned before is dead after
        // the next call or after printer_.reset().
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setOutputFormat(QPrinter::PdfFormat);
        path_ = dir_.filePath(name);
        printer_->setOutputFileName(path_);
        printer_->setPageSize(QPageSize(QPageSize::A4));
        printer_->setPageMargins(QMarginsF(margin_x, margin_y, margin_x, margin_y),
                                 QPageLayout::Millimeter);
        return *printer_;
    }

    bool Print(const RichText& text, const Rect& page, const PrintChoices& choices = {},
               const char* name = "out.pdf") {
        // The result is reduced to success or failure here; tests that need the error text call
        // PrintDocument themselves.
        bool ok = bool(PrintDocument(text, page, Printer(name), choices, "Print test"));
        printer_.reset(); // the file is complete once the job is gone
        return ok;
    }

    // Declared before the printer, so it is destroyed after it: the PDF is closed before its
    // folder is removed.
    QTemporaryDir dir_;
    std::unique_ptr<QPrinter> printer_;
    QString path_;
};

// One paragraph per page: "Alpha" on page 1, "Bravo" on 2, "Charlie" on 3.
RichText ThreePages() {
    return ReadQtfDocument("[s0; Alpha&][P Bravo&][P Charlie]");
}

} // namespace

TEST(PrintPageList, RangesCopiesAndCollation) {
    struct Case {
        const char* name;
        int min_page, max_page;
        PrintChoices choices;
        std::vector<int> pages;
    };
    // The choices read: use the range, from, to, copies, collate. They count pages from 1 while
    // the list holds indices from 0, so pages 2-3 become 1 and 2. Uncollated copies repeat each
    // page in place; collated ones repeat the whole run. A range of 0-9 over two pages is cut to
    // 1-2, and 3-2 selects nothing.
    const Case cases[] = {
        {"all pages once", 1, 3, {}, {0, 1, 2}},
        {"pages 2-3, 2 copies", 1, 3, {true, 2, 3, 2, false}, {1, 1, 2, 2}},
        {"pages 2-3, 2 copies collated", 1, 3, {true, 2, 3, 2, true}, {1, 2, 1, 2}},
        {"no range chosen ignores from/to", 1, 2, {false, 2, 2, 1, false}, {0, 1}},
        {"range clamped to what is offered", 1, 2, {true, 0, 9, 1, false}, {0, 1}},
        {"empty range", 1, 3, {true, 3, 2, 1, false}, {}},
        {"copies below one count as one", 1, 1, {false, 1, 1, 0, true}, {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintPageList(c.min_page, c.max_page, c.choices), c.pages) << c.name;
    // With one page the list is as long as the number of copies, so its size shows the cap
    // directly. Without the cap this request would build a list of 2^30 entries.
    EXPECT_EQ(PrintPageList(1, 1, {false, 1, 1, 1 << 30, true}).size(), size_t(kMaxPrintCopies));
}

TEST(PrintJob, OffersRangeFromIndicesAndNamesItselfAfterTheProgram) {
    PrintJob job;
    // The setters take indices from 0 and the getters answer page numbers from 1: 0..4 becomes
    // 1..5, and index 2 becomes page 3.
    job.MinMaxPage(0, 4).CurrentPage(2);
    EXPECT_EQ(job.GetMinPage(), 1);
    EXPECT_EQ(job.GetMaxPage(), 5);
    EXPECT_EQ(job.GetCurrentPage(), 3);
    EXPECT_FALSE(job.IsLandscape());
    EXPECT_EQ(job.GetName(), "viewer_print_tests");
    EXPECT_EQ(PrintJob("Manual").GetName(), "Manual");
}

TEST(PrintCentring, BrowserPageOnA4PrintableArea) {
    // 203 x 287 mm is 4795 x 6779 dots after the integer conversion.
    EXPECT_EQ(PrintCentringOffset({203, 287}, kBrowserPage), (Point{413, 352}));
    // 210 x 297 mm is 4960 x 7015 dots, so the offsets are (4960 - 3968) / 2 = 496 and (7015 -
    // 6074) / 2 = 470, rounded down from 470.5.
    EXPECT_EQ(PrintCentringOffset({210, 297}, kBrowserPage), (Point{496, 470}));
    // A page larger than the paper goes up and left, each division truncating toward zero:
    // 101 mm is 2385 dots, (2385 - 3968) / 2 = -791.
    EXPECT_EQ(PrintCentringOffset({101, 100}, kBrowserPage), (Point{-791, -1856}));
}

TEST(PrintFooter, OnlyIntegerConversionsAreFormatted) {
    struct Case {
        const char* footer;
        const char* expected;
    };
    // The first integer conversion receives 2 and the second 7. Everything else stays as written:
    // %s or %n would read an argument of the wrong type, and the star in %*d would take one as its
    // width. The space flag in "% d" explains the double blank before 7.
    const Case cases[] = {
        {"Page %d of %d", "Page 2 of 7"},
        {"%i/%i", "2/7"},
        {"%+d of % d", "+2 of  7"},
        {"%03d|%-3d|%+d", "002|7  |%+d"}, // a third conversion has no argument
        {"100%% sure", "100% sure"},
        {"%s %n %x %p %*d", "%s %n %x %p %*d"},
        {"%d %d %d", "2 7 %d"},
        {"%99d", "%99d"}, // wider than we pad
        {"%", "%"},
        {"tail %", "tail %"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPrintFooter(c.footer, 2, 7), c.expected) << c.footer;
}

TEST(PrintPageDraw, OnlyThePageBeingPrintedReachesThePrinter) {
    RecordingDraw printer;
    PrintPageDraw pw(printer);
    // From here Page(i) hands out the real printer for index 3 alone; other indices get a surface
    // that swallows the drawing.
    pw.SetPage(3);
    EXPECT_EQ(&pw.Page(3), &printer);
    EXPECT_EQ(&pw.InfoDraw(), &printer);
    Draw& other = pw.Page(2);
    EXPECT_NE(&other, &printer);
    EXPECT_NE(&pw.Page(4), &printer);
    other.DrawRect(0, 0, 10, 10, Color(0, 0, 0));
    // Answering that nothing is being painted lets drawing code skip content that belongs to other
    // pages.
    EXPECT_FALSE(other.IsPainting(0, 0, 10, 10));
    EXPECT_TRUE(printer.calls.empty());
}

TEST_F(PrintPdfTest, PrinterSurfaceRecordsDeviceAndPlacesBrowserPage) {
    // A4 with 3.5 mm and 5 mm margins leaves 203 x 287 mm.
    QPrinter& printer = Printer("area.pdf", 3.5, 5);
    PrintJob job;
    job.UsePrinter(printer);
    Draw& surface = job.Surface();
    PrintDraw* draw = job.GetPrintDraw();
    ASSERT_EQ(&surface, static_cast<Draw*>(draw));
    EXPECT_FALSE(draw->IsError());
    EXPECT_TRUE(draw->WritesPdf()) << "a PDF file is written by the PDF surface";
    EXPECT_EQ(draw->GetPrintableMM(), (Size{203, 287}));
    EXPECT_EQ(draw->GetPixelsPerInch(), 600);
    EXPECT_EQ(draw->GetDevicePixelsPerInch(), (Size{1200, 1200}));
    EXPECT_EQ(PrintCentringOffset(draw->GetPrintableMM(), kBrowserPage), (Point{413, 352}));
    // The clip is the printable area in dots.
    EXPECT_TRUE(draw->IsPainting(4790, 6770, 1, 1));
    EXPECT_FALSE(draw->IsPainting(4800, 0, 1, 1));
    EXPECT_EQ(job.Pages(), std::vector<int>{0});
}

TEST_F(PrintPdfTest, PagesTwoToThreeTwiceCollated) {
    RichText text = ThreePages();
    // GetHeight reports the index of the last page, so 2 means three pages.
    ASSERT_EQ(GetHeight(text, kBrowserPage).page, 2);
    ASSERT_TRUE(Print(text, kBrowserPage, {true, 2, 3, 2, true}));
    // Two pages times two copies: the copies are real sheets in the file, not a setting left for
    // the device.
    ASSERT_EQ(PdfPages(path_), 4);
    const char* expected[] = {"Bravo", "Charlie", "Bravo", "Charlie"};
    for (int i = 0; i < 4; ++i) {
        std::string page = PdfText(path_, i + 1);
        EXPECT_NE(page.find(expected[i]), std::string::npos) << "sheet " << i + 1 << ": " << page;
        EXPECT_EQ(page.find("Alpha"), std::string::npos) << "sheet " << i + 1;
    }
    // The job name that Print passes on becomes the title of the PDF.
    EXPECT_EQ(PdfInfo(path_, "Title"), "Print test");
}

TEST_F(PrintPdfTest, PagesTwoToThreeTwiceUncollated) {
    ASSERT_TRUE(Print(ThreePages(), kBrowserPage, {true, 2, 3, 2, false}));
    ASSERT_EQ(PdfPages(path_), 4);
    const std::string expected[] = {"Bravo", "Bravo", "Charlie", "Charlie"};
    for (int i = 0; i < 4; ++i) {
        const std::string page = PdfText(path_, i + 1);
        // Each sheet shows its page and no other.
        for (const std::string word : {"Alpha", "Bravo", "Charlie"})
            EXPECT_EQ(page.find(word) != std::string::npos, word == expected[i])
                << "sheet " << i + 1 << ": " << page;
    }
}

namespace {

// The footer's line on each page as pdftotext reads it: every line that holds "Sheet".
std::vector<std::string> FooterLines(const std::string& page_text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < page_text.size()) {
        size_t end = page_text.find('\n', start);
        if (end == std::string::npos) end = page_text.size();
        std::string line = page_text.substr(start, end - start);
        if (line.find("Sheet") != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace

TEST_F(PrintPdfTest, FooterOnlyWhenThereIsMoreThanOnePage) {
    struct Page {
        const char* text;
        std::vector<std::string> footer;
    };
    struct Case {
        const char* qtf;
        std::vector<Page> pages;
    };
    const Case cases[] = {
        {"Alone", {{"Alone", {}}}},
        {"[s0; Alpha&][P Bravo]", {{"Alpha", {"Sheet 1 of 2 %s"}}, {"Bravo", {"Sheet 2 of 2 %s"}}}},
        {"[s0; Alpha&][P Bravo&][P Charlie]",
         {{"Alpha", {"Sheet 1 of 3 %s"}},
          {"Bravo", {"Sheet 2 of 3 %s"}},
          {"Charlie", {"Sheet 3 of 3 %s"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qtf);
        RichText text = ReadQtfDocument(c.qtf);
        text.footer = "Sheet %d of %d %s";
        ASSERT_TRUE(Print(text, kBrowserPage, {}, "footer.pdf"));
        ASSERT_EQ(PdfPages(path_), int(c.pages.size()));
        for (size_t i = 0; i < c.pages.size(); ++i) {
            const std::string page = PdfText(path_, int(i) + 1);
            EXPECT_NE(page.find(c.pages[i].text), std::string::npos) << page;
            EXPECT_EQ(FooterLines(page), c.pages[i].footer) << "page " << i + 1;
        }
    }
}

TEST_F(PrintPdfTest, ContentFlowingOnToTheNextPageIsNotDrawnTwice) {
    // Numbered lines on short pages: each page shows a run of numbers, and every number shows
    // exactly once over all pages, in order.
    std::string qtf;
    for (int i = 1; i <= 60; ++i) qtf += "[s0; w" + std::to_string(i) + "&]";
    RichText text = ReadQtfDocument(qtf);
    // 900 dots is an inch and a half, so the sixty lines need several pages and cross several page
    // breaks.
    const Rect small = {0, 0, 3968, 900};
    int last = GetHeight(text, small).page;
    ASSERT_GT(last, 2);
    ASSERT_TRUE(Print(text, small));
    ASSERT_EQ(PdfPages(path_), last + 1);
    std::vector<int> all;
    for (int p = 1; p <= last + 1; ++p) {
        std::vector<int> page = Numbers(PdfText(path_, p));
        EXPECT_FALSE(page.empty()) << "page " << p;
        all.insert(all.end(), page.begin(), page.end());
    }
    std::vector<int> expected;
    for (int i = 1; i <= 60; ++i) expected.push_back(i);
    // One comparison covers a lost, a repeated and a misplaced line: a line drawn on both sides of
    // a page break would appear as two equal numbers in a row.
    EXPECT_EQ(all, expected);
}

TEST_F(PrintPdfTest, HelpTopicPrintsItsPagesWithSearchableTextInReadingOrder) {
    TopicPage help = FindTopicPage("topic://vellumora/app/help$en-us");
    ASSERT_FALSE(help.text.empty());
    RichText text = ReadQtfDocument(help.text);
    int pages = GetHeight(text, kBrowserPage).page + 1;
    EXPECT_GE(pages, 4); // a long topic: several sheets
    ASSERT_TRUE(Print(text, kBrowserPage));
    EXPECT_EQ(PdfPages(path_), pages);
    std::string all = PdfText(path_);
    const char* headings[] = {"Vellumora Help",
                              "What Vellumora is",
                              "The main window",
                              "Browsing",
                              "Links",
                              "History",
                              "Text size",
                              "Printing",
                              "The menus",
                              "The tool bar",
                              "Keys and mouse actions",
                              "The headless renderer qtf",
                              "When something does not work"};
    // Every heading appears after the previous one (past the list of sections at the top).
    size_t at = all.find("Vellumora Help");
    ASSERT_NE(at, std::string::npos);
    // Section names occur twice, first in the contents list and then as headings. Moving to the
    // list's last entry makes the loop match the headings themselves, each searched for after the
    // one before it.
    at = all.find("When something does not work", at); // the end of the contents list
    for (size_t i = 1; i < std::size(headings); ++i) {
        size_t next = all.find(headings[i], at + 1);
        ASSERT_NE(next, std::string::npos) << headings[i];
        at = next;
    }
}

TEST_F(PrintPdfTest, LandscapeTurnsTheSheet) {
    {
        QPrinter& printer = Printer("landscape.pdf");
        PrintJob job("Landscape");
        job.UsePrinter(printer).Landscape();
        ASSERT_TRUE(job.Execute(PrintChoices{}));
        PrintPages(ReadQtfDocument("Wide"), kBrowserPage, job.Pages(), *job.GetPrintDraw());
        EXPECT_EQ(job.GetPrintDraw()->GetPrintableMM(), (Size{297, 210}));
    }
    printer_.reset();
    // A4 turned: 297 x 210 mm is 842 x 595 points.
    EXPECT_EQ(PdfInfo(path_, "Page size").substr(0, 9), "842 x 595") << PdfInfo(path_, "Page size");
}

// A device that refuses every sheet after the first, as a printer failing mid-job does. A PDF
// file is written by our own writer, which starts its sheets without the device.
class FailingPrinter : public QPrinter {
public:
    FailingPrinter() : QPrinter(QPrinter::HighResolution) {}
    // Qt opens the first sheet when painting begins and calls this for later ones, so the failure
    // first shows at sheet 2.
    bool newPage() override { return false; }
};

TEST_F(PrintPdfTest, FailuresSayWhatFailed) {
    const QString missing = dir_.filePath("missing/folder/out.pdf");
    struct Case {
        const char* name;
        QString file; // PDF output; empty: none
        bool failing_device;
        std::string error;
    };
    const Case cases[] = {
        {"missing folder", missing, false,
         "cannot write " + missing.toStdString() + ": " + std::strerror(ENOENT)},
        {"a folder", dir_.path(), false,
         "cannot write " + dir_.path().toStdString() + ": " + std::strerror(EISDIR)},
        {"no printer and no file", {}, false, "no printer is installed"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QPrinter> printer =
            c.failing_device ? std::make_unique<FailingPrinter>()
                             : std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(c.file);
        PrintResult result = PrintDocument(ThreePages(), kBrowserPage, *printer, {});
        EXPECT_EQ(result.status, PrintResult::FAILED) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
    }
    EXPECT_FALSE(QFile::exists(dir_.filePath("missing"))) << "the probe leaves nothing behind";

    // The sheets of a PDF file are not the device's to refuse.
    {
        FailingPrinter refusing;
        refusing.setOutputFormat(QPrinter::PdfFormat);
        refusing.setOutputFileName(dir_.filePath("whole.pdf"));
        const PrintResult result = PrintDocument(ThreePages(), kBrowserPage, refusing, {});
        EXPECT_EQ(result.status, PrintResult::PRINTED) << result.error;
        EXPECT_EQ(PdfPages(dir_.filePath("whole.pdf")), 3);
    }

    // After a failed start the surface neither starts nor ends pages.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(missing);
    PrintJob job;
    job.UsePrinter(printer);
    ASSERT_TRUE(job.Execute(PrintChoices{}));
    ASSERT_NE(job.GetPrintDraw(), nullptr);
    EXPECT_TRUE(job.GetPrintDraw()->IsError());
    EXPECT_EQ(job.GetError(), cases[0].error);
    job.GetPrintDraw()->StartPage();
    job.GetPrintDraw()->EndPage();
    EXPECT_EQ(job.GetPrintDraw()->GetPagesStarted(), 0);
}

TEST_F(PrintPdfTest, CancelledDialogPrintsNothing) {
    // The dialog offers the job's range with the current page preset; cancelling it prints
    // nothing and leaves the job without a surface.
    QPrinter& printer = Printer("cancelled.pdf");
    PrintJob job;
    // Indices 0..2 with current index 1 should appear in the dialog as pages 1 to 3, with page 2
    // preset as both ends of the range.
    job.UsePrinter(printer).MinMaxPage(0, 2).CurrentPage(1);
    int min_page = 0, max_page = 0, from = 0, to = 0;
    // Tells a dialog that was cancelled from an Execute that returned false without showing one.
    bool seen = false;
    QTimer poll; // the dialog runs its own loop; look for it from there
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QPrintDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) dialog = d;
        // The dialog may not be visible yet at this tick; the timer simply tries again.
        if (!dialog) return;
        poll.stop();
        seen = true;
        min_page = dialog->minPage();
        max_page = dialog->maxPage();
        from = dialog->fromPage();
        to = dialog->toPage();
        dialog->reject();
    });
    // Started before Execute, which blocks until the dialog closes.
    poll.start(20);
    EXPECT_FALSE(job.Execute());
    EXPECT_TRUE(seen);
    EXPECT_EQ(min_page, 1);
    EXPECT_EQ(max_page, 3);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 2);
    EXPECT_EQ(job.GetPrintDraw(), nullptr);
    EXPECT_TRUE(job.Pages().empty());
    // Destroying the printer first means that anything it would still write is on disk before the
    // file is looked for.
    printer_.reset();
    EXPECT_FALSE(QFile::exists(path_));
}

namespace {

// The preview shows as many pages as printing the same document prints, on its own printer
// (the default one printing starts from); closing it prints nothing.
TEST_F(PrintPdfTest, PreviewShowsThePagesPrintingPrints) {
    const RichText help = ReadQtfDocument(FindTopicPage("topic://vellumora/app/help$en-us").text);
    ASSERT_TRUE(Print(help, kBrowserPage));
    const int printed = PdfPages(path_);
    // A single page would not show whether the preview goes beyond the first sheet.
    ASSERT_GT(printed, 1);
    const RichText three = ThreePages();
    const struct {
        const RichText* text;
        int pages;
    } cases[] = {{&help, printed}, {&three, 3}};
    for (const auto& c : cases) {
        // Stays -1 if no preview with pages was ever seen, which matches no expected count.
        int shown = -1;
        QTimer poll; // the preview runs its own loop; look for it from there
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible()) {
                    auto* preview = d->findChild<QPrintPreviewWidget*>();
                    // The dialog can be visible before its pages are generated, so a count of zero
                    // means wait for the next tick.
                    if (!preview || preview->pageCount() == 0) return;
                    poll.stop();
                    shown = preview->pageCount();
                    d->reject();
                }
        });
        poll.start(20);
        const PrintResult result = PreviewDocument(*c.text, kBrowserPage, "Preview test");
        // Closing the preview without printing counts as cancelled, not as done or failed.
        EXPECT_EQ(result.status, PrintResult::CANCELLED);
        EXPECT_EQ(shown, c.pages);
    }
}

// What the preview's print button prints: the range and copies chosen in its print dialog,
// which it leaves in the printer.
TEST_F(PrintPdfTest, PrintingFromThePreviewTakesTheChoicesLeftInThePrinter) {
    QPrinter& printer = Printer("from-preview.pdf");
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    printer.setCopyCount(2);
    printer.setCollateCopies(false);
    ASSERT_TRUE(bool(PrintOnChosenPrinter(ThreePages(), kBrowserPage, printer)));
    printer_.reset();
    ASSERT_EQ(PdfPages(path_), 4);
    const std::string expected[] = {"Bravo", "Bravo", "Charlie", "Charlie"};
    for (int i = 0; i < 4; ++i) {
        const std::string page = PdfText(path_, i + 1);
        // Each sheet shows its page and no other.
        for (const std::string word : {"Alpha", "Bravo", "Charlie"})
            EXPECT_EQ(page.find(word) != std::string::npos, word == expected[i])
                << "sheet " << i + 1 << ": " << page;
    }
}

} // namespace

namespace {

// The names in a folder, hidden ones included.
QStringList FolderNames(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Lowers the soft file size limit of this process for its lifetime, with SIGXFSZ ignored, as
// a full disk would stop the writes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &lower);
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }

private:
    rlimit old_;
    void (*old_signal_)(int);
};

} // namespace

// Print to File writes the PDF beside the file named and puts it in place only once it is
// complete: a print that fails keeps the older file as it was, leaves no other file behind and
// says why, with the system's reason where a write failed.
TEST_F(PrintPdfTest, PrintToFileReplacesTheFileOnlyWhenComplete) {
    const RichText help = ReadQtfDocument(FindTopicPage("topic://vellumora/app/help$en-us").text);
    const QString file = dir_.filePath("out.pdf"), temp = dir_.filePath("tmp");
    ASSERT_TRUE(QDir().mkdir(temp));
    const QByteArray older = "the older file\n";

    // Chosen in the print dialog, over an older file: the whole document replaces it.
    WriteFile(file, older);
    SetPrintDialogHook([&](QPrinter& printer, PrintChoices&) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    });
    const PrintResult printed = PrintDocument(ThreePages(), kBrowserPage, 0, "To file");
    SetPrintDialogHook({});
    EXPECT_EQ(printed.status, PrintResult::PRINTED) << printed.error;
    EXPECT_EQ(PdfPages(file), 3);
    EXPECT_EQ(FolderNames(dir_.path()), (QStringList{"out.pdf", "tmp"}));

    struct Case {
        const char* name;
        QString file;
        long size_limit; // -1: none
        bool failing_device;
        std::string error;
    };
    const Case cases[] = {
        {"the file size limit, halfway", file, 8192, false,
         "cannot write " + file.toStdString() + ": " + std::strerror(EFBIG)},
        {"a full device", "/dev/full", -1, false,
         "cannot write /dev/full: " + std::string(std::strerror(ENOSPC))},
    };
    const QByteArray old_tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.toUtf8()); // where the PDF for a device waits
    for (const Case& c : cases) {
        WriteFile(file, older);
        std::unique_ptr<QPrinter> printer =
            c.failing_device ? std::make_unique<FailingPrinter>()
                             : std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(c.file);
        PrintResult result;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.size_limit >= 0) limit = std::make_unique<FileSizeLimit>(c.size_limit);
            result = PrintDocument(help, kBrowserPage, *printer, {});
        }
        EXPECT_EQ(result.status, PrintResult::FAILED) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(printer->outputFileName(), c.file) << c.name << ": the printer's file is kept";
        printer.reset();
        EXPECT_EQ(ReadBytes(file), older) << c.name;
        EXPECT_EQ(FolderNames(dir_.path()), (QStringList{"out.pdf", "tmp"})) << c.name;
        EXPECT_EQ(FolderNames(temp), QStringList{}) << c.name;
    }
    if (old_tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", old_tmpdir);
}
