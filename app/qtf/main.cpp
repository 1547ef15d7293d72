// qtf: the headless renderer. Reads one QTF file with the viewer's engine and writes its plain
// text, its model as JSON, a PNG picture of what the view shows, or a PDF of what printing
// prints; it also lists and prints the compiled-in topics, and finds text in topics and files.
// For authors: a checker of QTF files (Check.h), Markdown to QTF (Markdown.h), HTML pages
// (Html.h), a live view of a file (View.h) and the versions it was built with (Version.h).
//
// Reading runs nothing and opens nothing but the one regular file named (or standard input for
// "-"). An output file is replaced whole, once complete (Output.h); an output that is the input
// file is refused. Exit codes: 0 success, 1 bad usage or an input/output that cannot be used
// (a failed write included), 2 the document was read with a reader error and --strict was given.
#include "app/qtf/Check.h"
#include "app/qtf/Html.h"
#include "app/qtf/Markdown.h"
#include "app/qtf/Output.h"
#include "app/qtf/Search.h"
#include "app/qtf/Version.h"
#include "app/qtf/View.h"
#include "draw/Draw.h"
#include "richtext/layout/PageFlow.h"
#include "richtext/layout/RichViewPaint.h"
#include "richtext/model/RichDump.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"
#include "topics/TopicStore.h"
#include "viewer/OutputFile.h"
#include "viewer/PrintJob.h"
#include "viewer/PrintNavigation.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Input beyond this is refused: topics are a few tens of kilobytes.
constexpr std::uintmax_t kMaxInputBytes = 64u << 20;
// Pictures: the widest we lay out, the zoom terms we accept and the pixels one picture may hold
// (ImageDraw's own limit).
constexpr int kMaxPngWidth = 20000;
constexpr int kMaxZoomTerm = 10000;
// Zoom between 1/100 and 4/1 (4 pixels a dot is 2400 pixels per inch): beyond that the zoomed
// coordinates of a long document leave the range of int.
constexpr int kMaxZoomUp = 4;
constexpr int kMaxZoomDown = 100;
// The tallest picture: 2^26 pixels (83886 rows at the width of 800). A document taller than that
// (a long table, a picture object claiming millions of dots) is cut there with a word on standard
// error: more rows would take minutes to paint and compress, and their file would outgrow any
// viewer of pictures.
constexpr int64_t kMaxPngPixels = int64_t(1) << 26;
// The picture is painted and compressed band after band, each of about this many pixels (4 MiB),
// so that memory does not grow with the height of the picture.
constexpr int64_t kPngBandPixels = int64_t(1) << 20;
// The page rectangle printing uses (the browser's).
constexpr Rect kPrintPage = {0, 0, 3968, 6074};

const char kUsage[] = R"(usage: qtf COMMAND [ARGS]

Reads QTF rich text with Vellumora's engine, without a window (but for view);
writes it as text, JSON, PNG, PDF or HTML, and Markdown as QTF.

commands:
  qtf text FILE [-o OUT]      the document's plain text in UTF-8 (parts joined by CR LF)
  qtf dump FILE [-o OUT]      the document model as JSON
  qtf png FILE -o OUT.png [--width PIXELS] [--zoom M/D] [--dark]
                              the document as the viewer shows it: one endless page,
                              PIXELS wide (default 800) at zoom M/D (default 160/1000);
                              --dark: as a dark desktop theme shows it, on dark grey
                              paper with the document's colours mapped for it
  qtf pdf FILE -o OUT.pdf [--paper a4|letter]
                              the document as printing prints it (default paper a4)
  qtf check [FILE...]         every problem found in the FILEs (by default the compiled-in
                              topics), one line each: FILE:LINE:COLUMN: error|warning: MESSAGE
                              (reader errors, unknown codes and styles, blocks and tables
                              never closed, sizes and colours out of range, objects nothing
                              can show, labels defined twice, links to topics or labels no
                              FILE or compiled-in topic holds, links without a scheme);
                              exit 0 clean, 1 errors, 2 warnings alone under --strict
  qtf from-markdown FILE.md... [-o OUT]
                              Markdown (with tables and strikethrough) as QTF: headings
                              labelled by their anchors, lists, quotes, code, tables,
                              PNG and JPEG pictures; links to the other FILEs' anchors
                              become topic links; what QTF cannot express is reported.
                              Several FILEs: -o names a folder, each FILE is NAME.qtf there
  qtf html FILE... [-o OUT]   one self-contained HTML5 page per FILE: CSS for its styles,
                              its colours, tables, pictures as embedded PNGs, labels as
                              anchors, links to the other FILEs' pages; several FILEs:
                              -o names a folder, each FILE is NAME.html there
  qtf view FILE...            the viewer's window on the first FILE, read again whenever
                              it is saved (scroll place and selection kept), its first
                              error with line and column in the bar at the bottom; topic
                              links between the FILEs work. Needs a display
  qtf topics                  the compiled-in topics: link, title, stored and QTF sizes
  qtf topic LINK              the QTF text of one compiled-in topic
  qtf search QUERY [FILE...]  finds QUERY (words a paragraph must all hold, or a "phrase";
                              case and accents ignored) in the FILEs, by default in the
                              compiled-in topics; one line per paragraph found, best first:
                              LINK[#LABEL] TAB SECTION TAB SNIPPET (LINK: the topic's link
                              or the file's name; LABEL and SECTION: the nearest labelled
                              paragraph before the match). No match: no lines, exit 0.

The markup itself, code by code, with a short tutorial: see qtf(5) ("man 5 qtf").

Text in every script is drawn with the fonts installed: each character in its run's font,
or else the best font that has it for the run's language; Debian's fonts-noto-core,
fonts-noto-cjk and fonts-noto-color-emoji cover Latin, Greek, Cyrillic, Chinese,
Japanese, Korean, Indic scripts, Thai, Khmer, Lao and emoji.

FILE may be "-" for standard input. An output file is replaced only once it is
complete (a failed write leaves an older one as it was); an output that is the
input file is refused.

options:
  --strict                    exit with 2 when the document has a reader error (or,
                              for from-markdown, when something was reported; for check,
                              when it found warnings alone)
  -h, --help                  show this help
  --version                   the version of qtf and of the libraries it was built with

exit codes: 0 success, 1 bad usage or unusable input or output (check: errors found),
2 reader error with --strict (check: warnings alone, with --strict)
)";

struct Options {
    std::string command;
    std::vector<std::string> args;
    std::optional<std::string> output;
    std::optional<std::string> width, zoom, paper;
    bool strict = false;
    bool dark = false;
    bool help = false;
    bool version = false;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "qtf: %s\n", message.c_str());
    return 1;
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "qtf: %s\nTry 'qtf --help'.\n", message.c_str());
    return 1;
}

// Parses the command line; an error message on bad usage.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::optional<std::string>& out) -> std::optional<std::string> {
            if (i + 1 >= argc) return "option " + a + " needs a value";
            if (out) return "option " + a + " given twice";
            out = argv[++i];
            return std::nullopt;
        };
        std::optional<std::string> error;
        if (a == "-h" || a == "--help")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--strict")
            o.strict = true;
        else if (a == "--dark")
            o.dark = true;
        else if (a == "-o" || a == "--output")
            error = value(o.output);
        else if (a == "--width")
            error = value(o.width);
        else if (a == "--zoom")
            error = value(o.zoom);
        else if (a == "--paper")
            error = value(o.paper);
        else if (a.size() > 1 && a[0] == '-')
            error = "unknown option " + a;
        else if (o.command.empty())
            o.command = a;
        else
            o.args.push_back(a);
        if (error) return error;
    }
    return std::nullopt;
}

// A decimal int in [low, high], nothing else.
std::optional<int> ParseInt(const std::string& s, int low, int high) {
    if (s.empty() || s.size() > 9) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return std::nullopt;
    return v;
}

// The bytes of FILE, or "-" for standard input; an error message when it cannot be read.
std::optional<std::string> ReadInput(const std::string& name, std::string& data) {
    // Read straight into `data`: the reader's own copy is the only other one.
    if (name == "-") {
        data.clear();
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
            if (data.size() + n > kMaxInputBytes) return "standard input is larger than 64 MiB";
            data.append(buffer, n);
        }
        if (std::ferror(stdin))
            return std::string("cannot read standard input: ") + std::strerror(errno);
        return std::nullopt;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status st = fs::status(name, ec);
    if (ec || !fs::exists(st))
        return "cannot read " + name + ": " + (ec ? ec.message() : "No such file or directory");
    if (fs::is_directory(st)) return "cannot read " + name + ": it is a directory";
    if (!fs::is_regular_file(st)) return "cannot read " + name + ": not a regular file";
    std::uintmax_t size = fs::file_size(name, ec);
    if (ec) return "cannot read " + name + ": " + ec.message();
    if (size > kMaxInputBytes) return "cannot read " + name + ": larger than 64 MiB";
    std::ifstream in(name, std::ios::binary);
    if (!in) return "cannot read " + name + ": " + std::strerror(errno);
    data.resize(size_t(size));
    in.read(data.data(), std::streamsize(size));
    if (in.bad()) return "cannot read " + name;
    data.resize(size_t(in.gcount())); // the file may have shrunk since it was measured
    return std::nullopt;
}

// The document's plain text as UTF-8, written a paragraph at a time through chunks of 64 KiB.
void WritePlainText(const RichText& text, const OutputWriter& write) {
    std::string chunk;
    bool ok = true;
    text.WritePlainText([&](std::u16string_view s) {
        if (!ok) return;
        chunk += WideToUtf8(s);
        if (chunk.size() >= 64 * 1024) {
            ok = write(chunk);
            chunk.clear();
        }
    });
    if (ok) write(chunk);
}

int RenderPng(const RichText& text, const Options& o) {
    int width = 800, zoom_m = 160, zoom_d = 1000;
    if (o.width) {
        auto w = ParseInt(*o.width, 1, kMaxPngWidth);
        if (!w) return Usage("--width takes a number of pixels from 1 to 20000");
        width = *w;
    }
    if (o.zoom) {
        size_t slash = o.zoom->find('/');
        std::optional<int> m, d;
        if (slash != std::string::npos) {
            m = ParseInt(o.zoom->substr(0, slash), 1, kMaxZoomTerm);
            d = ParseInt(o.zoom->substr(slash + 1), 1, kMaxZoomTerm);
        }
        if (!m || !d || int64_t(*m) > int64_t(*d) * kMaxZoomUp ||
            int64_t(*d) > int64_t(*m) * kMaxZoomDown)
            return Usage("--zoom takes M/D, two numbers from 1 to 10000, from 1/100 to 4/1");
        zoom_m = *m;
        zoom_d = *d;
    }
    // Measured on the page the painting uses, so that the picture is as tall as what is painted.
    const int width_dots = int(std::min<int64_t>(int64_t(width) * zoom_d / zoom_m, INT_MAX));
    const Rect page{0, 0, width_dots, INT_MAX};
    const PagePos end = GetHeight(text, page);
    const int64_t full = end.page > 0 ? INT64_MAX : std::max(1, ZoomLength(end.y, zoom_m, zoom_d));
    int height = int(std::min<int64_t>(full, INT_MAX));
    if (int64_t(width) * height > kMaxPngPixels) {
        int cut = int(kMaxPngPixels / width);
        if (end.page > 0)
            std::fprintf(stderr,
                         "qtf: the picture is cut at %d pixels of height: the document is "
                         "taller than %d dots\n",
                         cut, INT_MAX);
        else
            std::fprintf(stderr, "qtf: the picture is cut at %d of its %d pixels of height\n", cut,
                         height);
        height = cut;
    }
    RichViewPaint view;
    view.zoom_m = zoom_m;
    view.zoom_d = zoom_d;
    view.system_paper = o.dark ? kDarkThemePaper : Color(255, 255, 255);
    const int band = int(std::clamp<int64_t>(kPngBandPixels / width, 1, height));
    PngBandEncoder png(width, height);
    for (int top = 0; top < height; top += band) {
        ImageDraw draw(width, band);
        draw.DrawRect(0, 0, width, band, view.system_paper);
        // The parts that reach into the band's rows: from the dot that zooms to its top row to
        // the one past its bottom row.
        view.top = int(int64_t(top) * zoom_d / zoom_m);
        view.bottom =
            int(std::min<int64_t>((int64_t(top) + band) * zoom_d / zoom_m + zoom_d, INT_MAX));
        draw.Offset(0, -top);
        SimplePageDraw pw(draw);
        Paint(text, pw, page, ViewPaintContext(view));
        draw.End();
        png.Add(draw.GetImage(), height - top);
    }
    std::string file = png.Finish();
    if (file.empty()) return Fail("cannot encode the picture");
    if (auto error = WriteOutput(o.output, file)) return Fail(*error);
    return 0;
}

int RenderPdf(const RichText& text, const Options& o) {
    QPageSize::PageSizeId paper = QPageSize::A4;
    if (o.paper) {
        if (*o.paper == "a4")
            paper = QPageSize::A4;
        else if (*o.paper == "letter")
            paper = QPageSize::Letter;
        else
            return Usage("--paper takes a4 or letter");
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(*o.output));
    printer.setPageSize(QPageSize(paper));
    // The whole sheet is printable, so the page rectangle is centred on the paper itself.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // The PDF's title: the document's first heading, else the file's name.
    std::string title = FirstHeadingText(text);
    if (title.empty() && o.args[0] != "-") title = std::filesystem::path(o.args[0]).stem().string();
    PrintResult result = PrintDocument(text, kPrintPage, printer, PrintChoices{}, title);
    if (!result) return Fail(result.error.empty() ? "cannot write " + *o.output : result.error);
    return 0;
}

int ListTopicsCommand() {
    std::string lines;
    for (const TopicListing& t : ListTopics()) {
        TopicPage page = FindTopicPage("topic://" + t.package + "/" + t.group + "/" + t.topic);
        lines += page.link + "\t" + t.entry.title + "\t" + std::to_string(t.entry.length) + "\t" +
                 std::to_string(page.text.size()) + "\n";
    }
    if (auto error = WriteOutput(std::nullopt, lines)) return Fail(*error);
    return 0;
}

int ShowTopicCommand(const std::string& link) {
    TopicPage page = FindTopicPage(link);
    if (page.text.empty()) return Fail("no compiled-in topic " + link);
    if (auto error = WriteOutput(std::nullopt, page.text)) return Fail(*error);
    return 0;
}

// Fonts need a QGuiApplication; without a display it runs on the offscreen platform. Text,
// dump and the topic commands do without one.
void StartGui(char* program) {
    if (QCoreApplication::instance()) return;
    bool display =
        qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (!display && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char* argv[] = {program, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

int Run(int argc, char** argv) {
    Options o;
    if (auto error = ParseOptions(argc, argv, o)) return Usage(*error);
    if (o.help) {
        if (auto error = WriteOutput(std::nullopt, kUsage)) return Fail(*error);
        return 0;
    }
    if (o.version) {
        if (auto error = WriteOutput(std::nullopt, VersionText())) return Fail(*error);
        return 0;
    }
    if (o.command.empty()) return Usage("no command given");

    const std::string& c = o.command;
    if (c == "topics" || c == "topic") {
        size_t want = c == "topics" ? 0 : 1;
        if (o.args.size() != want)
            return Usage(c == "topics" ? "topics takes no argument" : "topic takes one LINK");
        if (o.output || o.width || o.zoom || o.paper || o.strict || o.dark)
            return Usage(c + " takes no options");
        return c == "topics" ? ListTopicsCommand() : ShowTopicCommand(o.args[0]);
    }
    if (c == "search") {
        if (o.args.empty()) return Usage("search takes a QUERY and FILEs if any");
        if (o.output || o.width || o.zoom || o.paper || o.strict || o.dark)
            return Usage("search takes no options");
        std::vector<SearchDocument> documents;
        if (o.args.size() == 1) documents = CompiledInDocuments();
        for (size_t i = 1; i < o.args.size(); ++i)
            if (auto error = CheckOutputIsNotInput(o.args[i], std::nullopt)) return Fail(*error);
        for (size_t i = 1; i < o.args.size(); ++i) {
            std::string data;
            if (auto error = ReadInput(o.args[i], data)) return Fail(*error);
            documents.push_back({o.args[i], ReadQtfDocument(data)});
        }
        if (auto error = WriteOutput(std::nullopt, SearchLines(o.args[0], documents)))
            return Fail(*error);
        return 0;
    }
    if (c == "check") {
        if (o.output || o.width || o.zoom || o.paper || o.dark)
            return Usage("check takes --strict only");
        return CheckCommand(o.args, o.strict, ReadInput);
    }
    if (c == "from-markdown") {
        if (o.args.empty()) return Usage("from-markdown takes FILEs");
        if (o.width || o.zoom || o.paper || o.dark) return Usage("from-markdown takes -o only");
        return FromMarkdownCommand(o.args, o.output, o.strict, ReadInput);
    }
    if (c == "html") {
        if (o.args.empty()) return Usage("html takes FILEs");
        if (o.width || o.zoom || o.paper || o.dark) return Usage("html takes -o only");
        StartGui(argv[0]);
        return HtmlCommand(o.args, o.output, o.strict, ReadInput);
    }
    if (c == "view") {
        if (o.args.empty()) return Usage("view takes FILEs");
        if (o.output || o.width || o.zoom || o.paper || o.dark || o.strict)
            return Usage("view takes no options");
        return ViewCommand(o.args);
    }
    if (c != "text" && c != "dump" && c != "png" && c != "pdf")
        return Usage("unknown command " + c);
    if (o.args.size() != 1) return Usage(c + " takes one FILE");
    if ((o.width || o.zoom || o.dark) && c != "png")
        return Usage("--width, --zoom and --dark belong to png");
    if (o.paper && c != "pdf") return Usage("--paper belongs to pdf");
    if ((c == "png" || c == "pdf") && (!o.output || *o.output == "-"))
        return Usage(c + " needs an output file: -o OUT." + c);

    if (auto error = CheckOutputIsNotInput(o.args[0], o.output)) return Fail(*error);
    std::string data;
    if (auto error = ReadInput(o.args[0], data)) return Fail(*error);
    std::optional<QtfError> reader_error;
    RichText text = ReadQtfDocument(data, reader_error);
    if (reader_error)
        std::fprintf(stderr, "qtf: %s: byte %zu: %s (reading stopped there; shown at the end)\n",
                     o.args[0].c_str(), reader_error->offset, reader_error->message.c_str());

    if (c == "png" || c == "pdf") StartGui(argv[0]);
    int result = 0;
    if (c == "text") {
        if (auto error = WriteOutput(
                o.output, [&](const OutputWriter& write) { WritePlainText(text, write); }))
            result = Fail(*error);
    } else if (c == "dump") {
        if (auto error = WriteOutput(
                o.output, [&](const OutputWriter& write) { DumpRichTextJson(text, write); }))
            result = Fail(*error);
    } else if (c == "png") {
        result = RenderPng(text, o);
    } else {
        result = RenderPdf(text, o);
    }
    if (result == 0 && reader_error && o.strict) return 2;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    RemoveOutputFilesOnSignals();
    // Qt's own chatter (platform notes, missing runtime folders) is not ours to report.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "qtf: %s\n", message.toLocal8Bit().constData());
    });
    return Run(argc, argv);
}
