// Reading QTF against a plain scan of the same bytes, and the size of the packed storage.
//
//     compare_parse [--benchmark_filter=...]
//
// Figures: parse.qtf (the styled corpus) and parse.qtf.help (the help topic) in MB/s of QTF
// read by ReadQtfDocument; parse.scan and parse.scan.help, a byte-by-byte scan of the same
// bytes that counts brackets and ampersands; parse.ratio and parse.ratio.help, scan speed over
// reader speed; mem.packed, bytes of packed paragraph storage per character of the styled
// corpus, and mem.packed.ratio, those bytes over the UTF-8 bytes of the text (with .help, the
// same for the help topic); mem.packed.ratio.content counts the link targets the packed form
// stores with the text. parse.md4c, MB/s of the same styled corpus written in Markdown read by
// md4c (every callback counted, nothing built), and parse.md4c.ratio, our reader's MB/s of QTF
// over md4c's MB/s of Markdown. MB = 10^6 bytes.
// The styled corpus is VELLUMORA_BENCH_PARSE_SIZE bytes of QTF (default 1M).
#include "bench/corpus/Corpus.h"
#include "bench/harness/Figures.h"
#include "richtext/qtf/Qtf.h"
#include "topics/TopicStore.h"

#include <benchmark/benchmark.h>
#if VELLUMORA_BENCH_MD4C
#include <md4c.h>
#endif

#include <string>

namespace {

constexpr const char* kHelpLink = "topic://vellumora/app/help$en-us";

const std::string& StyledText() {
    static const std::string text =
        corpus::StyledCorpus(bench::CorpusSize("VELLUMORA_BENCH_PARSE_SIZE", 1 << 20));
    return text;
}

const std::string& HelpText() {
    static const std::string text = FindTopicPage(kHelpLink).text;
    return text;
}

const std::string& Input(int which) {
    return which == 0 ? StyledText() : HelpText();
}

void SetBytes(benchmark::State& state, size_t bytes) {
    state.counters["bytes"] =
        benchmark::Counter(double(bytes), benchmark::Counter::kIsIterationInvariantRate);
}

struct ScanCounts {
    size_t open = 0, close = 0, ampersands = 0;
};

// One byte at a time, as the reader walks its input; kept scalar on purpose, since the figure
// is the floor a byte-at-a-time reader could reach.
__attribute__((noinline, optimize("no-tree-vectorize"))) ScanCounts Scan(const std::string& s) {
    ScanCounts c;
    for (const char* p = s.c_str(); *p; ++p) {
        switch (*p) {
        case '[':
            c.open++;
            break;
        case ']':
            c.close++;
            break;
        case '&':
            c.ampersands++;
            break;
        default:
            break;
        }
    }
    return c;
}

void BM_Scan(benchmark::State& state) {
    const std::string& text = Input(int(state.range(0)));
    for (auto _ : state) {
        ScanCounts c = Scan(text);
        benchmark::DoNotOptimize(c);
    }
    SetBytes(state, text.size());
}
FIGURE_BENCHMARK(BM_Scan)->Arg(0)->Arg(1);

void BM_Read(benchmark::State& state) {
    const std::string& text = Input(int(state.range(0)));
    for (auto _ : state) {
        RichText doc = ReadQtfDocument(text);
        benchmark::DoNotOptimize(doc.GetPartCount());
    }
    SetBytes(state, text.size());
}
FIGURE_BENCHMARK(BM_Read)->Arg(0)->Arg(1);

#if VELLUMORA_BENCH_MD4C
// The styled corpus's text in Markdown: the same paragraphs as StyledText().
const std::string& MarkdownText() {
    static const std::string text =
        corpus::StyledMarkdown(bench::CorpusSize("VELLUMORA_BENCH_PARSE_SIZE", 1 << 20));
    return text;
}

// What md4c reports, counted, so that the callbacks cannot be left out.
struct MarkdownCounts {
    size_t blocks = 0, spans = 0, text_bytes = 0;
};

int CountBlock(MD_BLOCKTYPE, void*, void* data) {
    static_cast<MarkdownCounts*>(data)->blocks++;
    return 0;
}
int CountSpan(MD_SPANTYPE, void*, void* data) {
    static_cast<MarkdownCounts*>(data)->spans++;
    return 0;
}
int CountText(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE size, void* data) {
    static_cast<MarkdownCounts*>(data)->text_bytes += size;
    return 0;
}

void BM_Md4c(benchmark::State& state) {
    const std::string& text = MarkdownText();
    MD_PARSER parser{};
    parser.flags = MD_FLAG_TABLES;
    parser.enter_block = CountBlock;
    parser.leave_block = CountBlock;
    parser.enter_span = CountSpan;
    parser.leave_span = CountSpan;
    parser.text = CountText;
    for (auto _ : state) {
        MarkdownCounts counts;
        if (md_parse(text.data(), MD_SIZE(text.size()), &parser, &counts) != 0) {
            state.SkipWithError("md4c failed");
            break;
        }
        benchmark::DoNotOptimize(counts);
    }
    SetBytes(state, text.size());
}
FIGURE_BENCHMARK(BM_Md4c);
#endif

size_t Utf8Size(const std::u16string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i++) {
        const char16_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            n += 4;
            i++;
        } else {
            n += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    return n;
}

struct Storage {
    size_t packed = 0;     // bytes of packed paragraph content
    size_t characters = 0; // text units of the paragraphs
    size_t utf8 = 0;       // their UTF-8 bytes
    size_t links = 0;      // bytes of the link targets the runs start (each link run once)
};

void AddStorage(const RichTxt& txt, const RichStyles& styles, Storage& s) {
    for (int i = 0; i < txt.GetPartCount(); i++) {
        if (txt.IsTable(i)) {
            const RichTable& t = txt.GetTable(i);
            for (int r = 0; r < t.GetRowCount(); r++)
                for (int c = 0; c < t.GetColumnCount(); c++)
                    if (t.IsLive(r, c)) AddStorage(t.GetCell(r, c).text, styles, s);
            continue;
        }
        s.packed += txt.GetStoredPara(i).content().size();
        const RichParagraph para = txt.GetPara(i, styles);
        const std::string* link = nullptr;
        for (const RichRun& run : para.runs) {
            if (!run.format.link_target.empty() && (!link || *link != run.format.link_target))
                s.links += run.format.link_target.size();
            link = &run.format.link_target;
        }
        const std::u16string text = para.GetPlainText();
        s.characters += text.size();
        s.utf8 += Utf8Size(text);
    }
}

} // namespace

int main(int argc, char** argv) {
    bench::FigureSet figures;
    const std::string corpus_note =
        "styled corpus " + std::to_string(StyledText().size() / 1024) + " KiB";
    const std::string help_note = "help topic " + std::to_string(HelpText().size()) + " bytes";
    figures.Add(bench::CounterFigure("parse.qtf", "BM_Read/0", "bytes", "MB/s", 1e-6, corpus_note));
    figures.Add(
        bench::CounterFigure("parse.scan", "BM_Scan/0", "bytes", "MB/s", 1e-6, corpus_note));
    figures.Add(bench::Ratio{"parse.ratio", "parse.scan", "parse.qtf", "scan speed / reader speed",
                             bench::AtMost(8)});
#if VELLUMORA_BENCH_MD4C
    figures.Add(bench::CounterFigure("parse.md4c", "BM_Md4c", "bytes", "MB/s", 1e-6,
                                     "the styled corpus in Markdown, " +
                                         std::to_string(MarkdownText().size() / 1024) + " KiB"));
    figures.Add(bench::Ratio{"parse.md4c.ratio", "parse.qtf", "parse.md4c",
                             "reader MB/s of QTF / md4c MB/s of the same text in Markdown",
                             bench::AtLeast(0.8)});
#else
    figures.Unmeasured("parse.md4c", "built without md4c");
    figures.Unmeasured("parse.md4c.ratio", "built without md4c");
#endif
    figures.Add(
        bench::CounterFigure("parse.qtf.help", "BM_Read/1", "bytes", "MB/s", 1e-6, help_note));
    figures.Add(
        bench::CounterFigure("parse.scan.help", "BM_Scan/1", "bytes", "MB/s", 1e-6, help_note));
    figures.Add(bench::Ratio{"parse.ratio.help", "parse.scan.help", "parse.qtf.help",
                             "scan speed / reader speed", bench::AtMost(8)});
    // Storage is exact, not timed: one run each.
    for (int which : {0, 1}) {
        const std::string suffix = which == 0 ? "" : ".help";
        Storage s;
        const RichText doc = ReadQtfDocument(Input(which));
        AddStorage(doc, doc.GetStyles(), s);
        const std::string counts = (which == 0 ? corpus_note : help_note) + ": " +
                                   std::to_string(s.packed) + " packed bytes, " +
                                   std::to_string(s.characters) + " characters, " +
                                   std::to_string(s.utf8) + " UTF-8 bytes";
        figures.Measured("mem.packed" + suffix, {double(s.packed) / double(s.characters)},
                         "bytes/char", counts, {});
        figures.Measured("mem.packed.ratio" + suffix, {double(s.packed) / double(s.utf8)}, "x",
                         "packed bytes / UTF-8 bytes of the text", bench::AtMost(1.10));
        // The packed form stores each link run's whole target, which is content but not text:
        // this ratio counts the target bytes as content, to show what the format itself costs.
        figures.Measured("mem.packed.ratio.content" + suffix,
                         {double(s.packed) / double(s.utf8 + s.links)}, "x",
                         "packed bytes / (UTF-8 bytes of the text + " + std::to_string(s.links) +
                             " bytes of link targets)",
                         {});
    }
    return figures.Run(argc, argv);
}
