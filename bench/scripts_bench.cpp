// Units per second of the questions the layout asks of a paragraph's text before it lays it
// out: does it need the complex path (one table lookup per unit), and where are its clusters,
// words and line breaks (ICU), its script and direction runs, and its fallback fonts and
// glyphs. On a Latin corpus (the benchmark corpus, about 1 MB) and a mixed-script corpus (the
// real sentences of every script, one paragraph each, repeated to the same size).
//
//     scripts_bench [--benchmark_filter=...]
#include "bench/corpus/Corpus.h"
#include "bench/corpus/ScriptSentences.h"
#include "draw/FontFallback.h"
#include "draw/Shaper.h"
#include "richtext/unicode/TextBidi.h"
#include "richtext/unicode/TextBreaks.h"
#include "richtext/unicode/TextClass.h"
#include "richtext/unicode/TextRuns.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr size_t kCorpusBytes = 1 << 20;

struct Paragraph {
    std::u16string text;
    std::string language;
};

std::u16string Utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < n && i + size_t(k) < s.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        i += size_t(n);
        if (c >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

const std::vector<Paragraph>& Latin() {
    static const std::vector<Paragraph> doc = [] {
        std::vector<Paragraph> out;
        for (const std::string& p : corpus::Paragraphs(kCorpusBytes))
            out.push_back({Utf16(p), "en-us"});
        return out;
    }();
    return doc;
}

const std::vector<Paragraph>& Mixed() {
    static const std::vector<Paragraph> doc = [] {
        std::vector<Paragraph> out;
        size_t units = 0;
        while (units * 2 < kCorpusBytes)
            for (const corpus::ScriptSentence& s : corpus::kScriptSentences) {
                out.push_back({Utf16(s.text), s.language});
                units += out.back().text.size();
            }
        return out;
    }();
    return doc;
}

const std::vector<Paragraph>& Corpus(int which) {
    return which == 0 ? Latin() : Mixed();
}

int64_t Units(const std::vector<Paragraph>& doc) {
    int64_t n = 0;
    for (const Paragraph& p : doc) n += int64_t(p.text.size());
    return n;
}

void Label(benchmark::State& state) {
    std::string label = state.range(0) == 0 ? "latin" : "mixed";
    if (state.range(1)) label += ", spaces keep the font before them";
    state.SetLabel(label);
    state.SetItemsProcessed(state.iterations() * Units(Corpus(int(state.range(0)))));
}

void BM_NeedsComplexText(benchmark::State& state) {
    const auto& doc = Corpus(int(state.range(0)));
    for (auto _ : state) {
        int complex = 0;
        for (const Paragraph& p : doc) complex += unicode::NeedsComplexText(p.text);
        benchmark::DoNotOptimize(complex);
    }
    Label(state);
}
BENCHMARK(BM_NeedsComplexText)->Args({0, 0})->Args({1, 0});

// What the layout needs before breaking: clusters and line breaks.
void BM_Segment(benchmark::State& state) {
    const auto& doc = Corpus(int(state.range(0)));
    unicode::TextBreaks breaks;
    for (auto _ : state)
        for (const Paragraph& p : doc) {
            breaks.Compute(p.text, p.language, unicode::kGraphemes | unicode::kLines);
            benchmark::DoNotOptimize(breaks.data());
        }
    Label(state);
}
BENCHMARK(BM_Segment)->Args({0, 0})->Args({1, 0});

// Clusters, words and lines, as caret moves and double clicks use them.
void BM_SegmentAll(benchmark::State& state) {
    const auto& doc = Corpus(int(state.range(0)));
    unicode::TextBreaks breaks;
    for (auto _ : state)
        for (const Paragraph& p : doc) {
            breaks.Compute(p.text, p.language, unicode::kAllBreaks);
            benchmark::DoNotOptimize(breaks.data());
        }
    Label(state);
}
BENCHMARK(BM_SegmentAll)->Args({0, 0})->Args({1, 0});

void BM_Itemize(benchmark::State& state) {
    const auto& doc = Corpus(int(state.range(0)));
    std::vector<unicode::TextRun> runs;
    for (auto _ : state)
        for (const Paragraph& p : doc) {
            unicode::Itemize(p.text, unicode::ParagraphDirection::FirstStrong, runs);
            benchmark::DoNotOptimize(runs.data());
        }
    Label(state);
}
BENCHMARK(BM_Itemize)->Args({0, 0})->Args({1, 0});

// A fallback font per grapheme cluster alone (warm caches).
void BM_Fallback(benchmark::State& state) {
    const auto& doc = Corpus(int(state.range(0)));
    const Font font(Font::SANSSERIF, 100);
    unicode::TextBreaks breaks;
    for (auto _ : state)
        for (const Paragraph& p : doc) {
            breaks.Compute(p.text, p.language, unicode::kGraphemes);
            const std::u16string_view text(p.text);
            for (int i = 0, n = int(text.size()); i < n;) {
                const int next = breaks.NextGrapheme(i);
                benchmark::DoNotOptimize(
                    GetClusterFont(font, p.language, text.substr(size_t(i), size_t(next - i))));
                i = next;
            }
        }
    Label(state);
}
BENCHMARK(BM_Fallback)->Args({0, 0})->Args({1, 0});

// The whole complex path short of breaking lines: clusters, a fallback font per cluster (warm
// caches), runs of one script, direction and font, each shaped with the paragraph as context.
void BM_FallbackAndShape(benchmark::State& state) {
    const auto& doc = Corpus(int(state.range(0)));
    const Font font(Font::SANSSERIF, 100);
    unicode::TextBreaks breaks;
    std::vector<unicode::TextRun> runs;
    std::vector<const FontFileId*> files;
    std::vector<ShapedGlyph> glyphs;
    std::vector<int> widths;
    Shaper shaper;
    for (auto _ : state)
        for (const Paragraph& p : doc) {
            const int n = int(p.text.size());
            breaks.Compute(p.text, p.language, unicode::kGraphemes);
            files.assign(size_t(n), nullptr);
            const FontFileId* previous = nullptr;
            for (int i = 0; i < n;) {
                const int next = breaks.NextGrapheme(i);
                const std::u16string_view cluster =
                    std::u16string_view(p.text).substr(size_t(i), size_t(next - i));
                // With state.range(1), a space after text of a fallback font stays in that font:
                // one shaping call per phrase rather than per word.
                const FontFileId* f = state.range(1) && previous && cluster == u" " &&
                                              FontCoversCluster(*previous, cluster)
                                          ? previous
                                          : GetClusterFont(font, p.language, cluster);
                for (int k = i; k < next; ++k) files[size_t(k)] = f;
                previous = f;
                i = next;
            }
            unicode::Itemize(p.text, unicode::ParagraphDirection::FirstStrong, runs);
            glyphs.clear();
            widths.assign(size_t(n), 0);
            for (const unicode::TextRun& r : runs)
                for (int i = r.start, end = r.start + r.length; i < end;) {
                    int j = i + 1;
                    while (j < end && files[size_t(j)] == files[size_t(i)]) ++j;
                    ShapeRequest request;
                    request.file = files[size_t(i)];
                    request.height = 100;
                    request.script = r.script;
                    request.right_to_left = r.IsRightToLeft();
                    request.language = p.language;
                    shaper.Shape(request, p.text, i, j - i, glyphs, widths.data() + i);
                    i = j;
                }
            benchmark::DoNotOptimize(glyphs.data());
        }
    Label(state);
}
BENCHMARK(BM_FallbackAndShape)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

// Whether a paragraph can need reordering at all (one table lookup per unit).
void BM_NeedsBidi(benchmark::State& state) {
    const auto& doc = Corpus(int(state.range(0)));
    for (auto _ : state) {
        int bidi = 0;
        for (const Paragraph& p : doc) bidi += unicode::NeedsBidi(p.text);
        benchmark::DoNotOptimize(bidi);
    }
    Label(state);
}
BENCHMARK(BM_NeedsBidi)->Args({0, 0})->Args({1, 0});

// Levels per unit. With state.range(1), only for the paragraphs NeedsBidi says need them, as
// the layout asks; without, for every paragraph (ICU alone).
void BM_BidiLevels(benchmark::State& state) {
    const auto& doc = Corpus(int(state.range(0)));
    unicode::BidiLevels levels;
    for (auto _ : state)
        for (const Paragraph& p : doc) {
            if (state.range(1) && !unicode::NeedsBidi(p.text)) continue;
            levels.Compute(p.text);
            benchmark::DoNotOptimize(levels.data());
        }
    Label(state);
    state.SetLabel(std::string(state.range(0) ? "mixed" : "latin") +
                   (state.range(1) ? ", where NeedsBidi" : ", every paragraph"));
}
BENCHMARK(BM_BidiLevels)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

// Levels, then lines of 60 units each put into visual order and placed with their widths, for
// the paragraphs NeedsBidi says need it (what reordering adds to a layout).
void BM_BidiLines(benchmark::State& state) {
    const auto& doc = Corpus(int(state.range(0)));
    unicode::BidiLevels levels;
    unicode::BidiLine line;
    std::vector<int> widths;
    for (auto _ : state)
        for (const Paragraph& p : doc) {
            if (!unicode::NeedsBidi(p.text)) continue;
            const int n = int(p.text.size());
            levels.Compute(p.text);
            widths.assign(size_t(n), 7);
            for (int start = 0; start < n; start += 60) {
                line.Order(p.text, levels.data(), levels.ParagraphLevel(), start,
                           std::min(n, start + 60));
                benchmark::DoNotOptimize(line.Place(widths.data()));
            }
        }
    Label(state);
    int64_t bidi_units = 0;
    for (const Paragraph& p : doc)
        if (unicode::NeedsBidi(p.text)) bidi_units += int64_t(p.text.size());
    state.counters["bidi_share"] = double(bidi_units) / double(Units(doc));
}
BENCHMARK(BM_BidiLines)->Args({0, 0})->Args({1, 0});

} // namespace

BENCHMARK_MAIN();
