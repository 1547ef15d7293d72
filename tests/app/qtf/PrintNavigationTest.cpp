// Printing to a PDF file gives the file the title it is printed under, the links and the
// outline, on the sheets actually printed (a page range, copies), wherever the printer's
// margins put the page. Read back with Debian's tools.
#include "richtext/qtf/Qtf.h"
#include "tests/app/qtf/QtfRun.h"
#include "viewer/PdfUpdate.h"
#include "viewer/PrintJob.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using namespace qtf_run;

namespace {

const std::string kFixtures = VELLUMORA_SOURCE_DIR "/tests/app/qtf/fixtures/";
const std::string kNavigationScript = VELLUMORA_SOURCE_DIR "/tests/app/qtf/pdf-navigation.py";
constexpr Rect kPrintPage = {0, 0, 3968, 6074};

void EnsureGui() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "print_navigation_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The outline's gap to its words: only whether it is near.
        if (line.rfind("outline\t", 0) == 0) {
            size_t tab = line.rfind('\t');
            line =
                line.substr(0, tab) + (std::stoi(line.substr(tab + 1)) <= 4 ? "\tnear" : "\tfar");
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(PrintNavigation, PrintedSheetsOfAPageRangeWithCopiesAndMargins) {
    EnsureGui();
    QTemporaryDir dir;
    const std::string pdf = dir.filePath("printed.pdf").toStdString();
    RichText text = ReadQtfDocument(ReadFile(kFixtures + "navigation.qtf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    // Uneven margins: the page is centred on the printable area, away from the sheet's centre.
    printer.setPageMargins(QMarginsF(30, 10, 5, 20), QPageLayout::Millimeter);
    PrintChoices choices;
    choices.page_range = true;
    choices.from = 2;
    choices.to = 2;
    choices.copies = 2;
    PrintResult result = PrintDocument(text, kPrintPage, printer, choices, "Printed Title");
    ASSERT_TRUE(result) << result.error;

    Result info = RunTool("pdfinfo", {pdf});
    EXPECT_NE(info.out.find("Title:           Printed Title\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
    EXPECT_EQ(RunTool("qpdf", {"--check", pdf}).code, 0);
    Result nav = RunTool("/usr/bin/python3", {kNavigationScript, pdf});
    ASSERT_EQ(nav.code, 0) << nav.err;
    // Page 2 twice: its headings lead to the first sheet that shows it, its link is on both;
    // the links of page 1, which was not printed, are nowhere.
    const std::vector<std::string> expected = {
        "outline\t0\t1\tSecond part\tnear",
        "outline\t1\t1\tLabelled body\tnear",
        "link\t1\turi\tmailto:someone@example.org\tmail me (fits)",
        "link\t2\turi\tmailto:someone@example.org\tmail me (fits)",
    };
    std::vector<std::string> found = Lines(nav.out);
    // The table's wrapping link (its pieces are checked with qtf pdf): as many on each sheet.
    int pieces[2] = {0, 0};
    std::erase_if(found, [&](const std::string& line) {
        if (line.find("https://example.org/long") == std::string::npos) return false;
        EXPECT_NE(line.find("(fits)"), std::string::npos) << line;
        ++pieces[line.rfind("link\t1\t", 0) == 0 ? 0 : 1];
        return true;
    });
    EXPECT_GE(pieces[0], 2);
    EXPECT_EQ(pieces[0], pieces[1]);
    EXPECT_EQ(found, expected);
}

TEST(PrintNavigation, AFileItDoesNotUnderstandIsLeftAsItIs) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("stream.pdf").toStdString();
    // A cross-reference stream instead of a table.
    const std::string pdf = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                            "3 0 obj\n<< /Type /XRef /Size 4 /Root 1 0 R /Length 0 >>\nstream\n"
                            "\nendstream\nendobj\nstartxref\n60\n%%EOF\n";
    WriteFile(path, pdf);
    PdfNavigation nav;
    nav.outline.push_back({"Title", 1, 0, 700});
    EXPECT_EQ(AddPdfNavigation(path, nav), kNotUnderstood);
    EXPECT_EQ(ReadFile(path), pdf);
    // A missing file is a reason, not a crash.
    EXPECT_EQ(AddPdfNavigation(dir.filePath("missing.pdf").toStdString(), nav), ENOENT);
}
