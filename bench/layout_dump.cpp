// Prints the line layout of every paragraph of QTF files and of the plain corpus, for comparing
// the layouts of two builds byte for byte.
//
//     layout_dump FILE...        every paragraph of each QTF file, table cells included
//     layout_dump --corpus SIZE  the paragraphs of the plain corpus of SIZE bytes
//
// Each paragraph is laid out at several widths, one after another in one layout that is reused
// for the next (the way the page flow lays out paragraph after paragraph), and printed as its
// lines (first character, characters, first position, positions, x offset, text width, ascent,
// descent, gap, tabs) and a hash of each per-character array, before and after justification.
#include "bench/corpus/Corpus.h"
#include "richtext/layout/RichLayout.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr int kWidths[] = {1, 150, 700, 1600, 3968, 5000, 20000};

uint64_t Hash(const void* data, size_t bytes, uint64_t h = 1469598103934665603ull) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

template <class T> uint64_t HashVector(const std::vector<T>& v) {
    return Hash(v.data(), v.size() * sizeof(T));
}

// Metrics and formats by value: the object run and the format as their offsets from the
// paragraph's first run, the format's font and flags.
uint64_t HashMetrics(const RichParaLayout& l, const RichParagraph& p) {
    uint64_t h = 1469598103934665603ull;
    const char* base = reinterpret_cast<const char*>(p.runs.data());
    for (int k = 0; k < l.char_total; ++k) {
        const RichCharMetrics& m = l.char_metrics[size_t(k)];
        const long long run =
            m.object_run ? (reinterpret_cast<const char*>(m.object_run) - base) : -1;
        const RichRunFormat& f = *l.char_formats[size_t(k)];
        const long long values[] = {m.ascent,     m.descent,     m.line_gap,  m.ydelta,
                                    run,          f.font.height, f.font.face, int(f.small_caps),
                                    int(f.script)};
        h = Hash(values, sizeof(values), h);
    }
    return h;
}

#ifndef LAYOUT_DUMP_FRESH
RichParaLayout& Layout() {
    static RichParaLayout layout;
    return layout;
}
#endif

void Dump(const RichParagraph& p, const char* where, int index) {
    for (int width : kWidths) {
#ifdef LAYOUT_DUMP_FRESH
        RichParaLayout l = FormatLines(p, width);
#else
        RichParaLayout& l = Layout();
        FormatLines(p, width, l);
#endif
        std::printf("%s #%d w%d: %d chars, %d positions, %zu lines, starts %d %d, chars %016llx "
                    "positions %016llx widths %016llx metrics %016llx glyphs %zu %zu\n",
                    where, index, width, l.char_total, l.length, l.lines.size(), l.first_line_start,
                    l.next_line_start, (unsigned long long)HashVector(l.chars),
                    (unsigned long long)HashVector(l.char_positions),
                    (unsigned long long)HashVector(l.char_widths),
                    (unsigned long long)HashMetrics(l, p), l.glyph_runs.size(), l.glyphs.size());
        for (const RichLine& line : l.lines)
            std::printf("  %d %d %d %d x%d w%d a%d d%d g%d%s\n", line.first_char, line.char_count,
                        line.first_position, line.position_count, line.x_offset, line.text_width,
                        line.line_ascent, line.line_descent, line.line_gap,
                        line.has_tabs ? " tabs" : "");
        Justify(l, p);
        std::printf("  justified %016llx\n", (unsigned long long)HashVector(l.char_widths));
    }
}

int paragraphs = 0; // counted over every input
int index = 0;      // numbered within each input

void DumpTxt(const RichTxt& txt, const RichStyles& styles, const char* where) {
    for (int i = 0; i < txt.GetPartCount(); ++i) {
        if (txt.IsPara(i)) {
            Dump(txt.GetPara(i, styles), where, index++);
            ++paragraphs;
            continue;
        }
        const RichTable& table = txt.GetTable(i);
        for (int row = 0; row < table.GetRowCount(); ++row)
            for (int column = 0; column < table.GetColumnCount(); ++column)
                if (table.IsLive(row, column))
                    DumpTxt(table.GetCell(row, column).text, styles, where);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--corpus") {
        for (const std::string& text : corpus::Paragraphs(size_t(std::stoll(argv[2])))) {
            RichParagraph para;
            RichRunFormat format;
            format.font = Font(Font::SANSSERIF, 100);
            para.AppendText(Utf8ToWide(text), format);
            Dump(para, "corpus", index++);
            ++paragraphs;
        }
    } else {
        for (int i = 1; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            const std::string data((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            std::optional<QtfError> error;
            const RichText doc = ReadQtfDocument(data, error);
            index = 0;
            DumpTxt(doc, doc.styles, argv[i]);
        }
    }
    std::fprintf(stderr, "layout_dump: %d paragraphs\n", paragraphs);
    return 0;
}
