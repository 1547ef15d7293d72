// Drawing surface benchmarks.
//   AdvanceCached     ns per advance lookup of a unit whose page is already measured
//   MeasureMegabyte   MB/s measuring 2^20 units of running text (the layout's inner loop)
//   FillPage          cost of measuring a fresh page of 256 units through FreeType
//   PaintLine         one 80-unit line of text painted into an image at explicit advances

#include "draw/Draw.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::u16string Text(size_t units) {
    const std::u16string sample =
        u"The quick brown fox jumps over the lazy dog; Größe, naïve café, 1234567890. ";
    std::u16string text;
    text.reserve(units);
    while (text.size() < units) text += sample;
    text.resize(units);
    return text;
}

void AdvanceCached(benchmark::State& state) {
    const FontMetrics& m = GetFontMetrics(Font(Font::SERIF, 100));
    const std::u16string text = Text(4096);
    for (char16_t ch : text) benchmark::DoNotOptimize(m.Advance(ch)); // fill the pages
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.Advance(text[i]));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AdvanceCached);

void MeasureMegabyte(benchmark::State& state) {
    const std::u16string text = Text(size_t(1) << 20);
    Font font(Font::SANSSERIF, 100);
    for (auto _ : state) {
        const FontMetrics& m = GetFontMetrics(font);
        int64_t width = 0;
        for (char16_t ch : text) width += m.Advance(ch);
        benchmark::DoNotOptimize(width);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size())); // one byte a unit
}
BENCHMARK(MeasureMegabyte)->Unit(benchmark::kMillisecond);

void FillPage(benchmark::State& state) {
    int height = 1;
    for (auto _ : state) {
        // A new height is a new font: its first lookup measures the page.
        const FontMetrics& m = GetFontMetrics(Font(Font::SANSSERIF, height));
        height = height % 30000 + 1;
        benchmark::DoNotOptimize(m.Advance('a'));
    }
}
BENCHMARK(FillPage)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void PaintLine(benchmark::State& state) {
    ImageDraw draw(1200, 40);
    const std::u16string text = Text(80);
    Font font(Font::SERIF, 20);
    const FontMetrics& m = GetFontMetrics(font);
    std::vector<int> dx;
    for (char16_t ch : text) dx.push_back(m.Advance(ch));
    for (auto _ : state) draw.DrawText(0, 5, text, font, Color(0, 0, 0), dx.data());
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(PaintLine)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
