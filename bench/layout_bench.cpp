// Characters per second of line formatting over styled text at the view's width, for documents
// of 1 KB to 10 MB (the cost per character should not depend on the size), and of painting one
// screen of it.
//
//     layout_bench [--benchmark_filter=...]
#include "richtext/layout/RichLayout.h"
#include "richtext/layout/RichViewPaint.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// The view at 160/1000 in a window 1200 pixels wide and 800 high.
constexpr int kViewWidth = 1200 * 1000 / 160;
constexpr int kScreenHeight = 800 * 1000 / 160;

// Paragraphs of 300 to 900 characters in words of 2 to 11 letters, with bold, italic and link
// runs every few words; `bytes` characters in all.
std::vector<RichParagraph> StyledText(size_t bytes) {
    std::mt19937 rng(42);
    RichRunFormat plain, bold, italic, link;
    bold.font.Bold();
    italic.font.Italic();
    link.link_target = "topic://app/help";
    const RichRunFormat* formats[] = {&plain, &plain, &plain, &bold, &italic, &link};
    std::vector<RichParagraph> out;
    size_t total = 0;
    while (total < bytes) {
        RichParagraph p;
        const size_t length = std::min<size_t>(300 + rng() % 600, bytes - total);
        std::u16string text;
        const RichRunFormat* format = &plain;
        for (size_t n = 0; n < length;) {
            const int word = 2 + int(rng() % 10);
            for (int i = 0; i < word; ++i) text += char16_t(u'a' + rng() % 26);
            text += u' ';
            n += size_t(word) + 1;
            if (rng() % 4 == 0) {
                p.AppendText(text, *format);
                text.clear();
                format = formats[rng() % 6];
            }
        }
        p.AppendText(text, *format);
        total += size_t(p.Length());
        out.push_back(std::move(p));
    }
    return out;
}

void BM_FormatLines(benchmark::State& state) {
    const std::vector<RichParagraph> doc = StyledText(size_t(state.range(0)));
    int64_t chars = 0;
    for (const RichParagraph& p : doc) chars += p.Length();
    for (auto _ : state) {
        for (const RichParagraph& p : doc) {
            RichParaLayout l = FormatLines(p, kViewWidth);
            benchmark::DoNotOptimize(l.lines.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * chars);
    state.SetLabel("characters per second");
}
BENCHMARK(BM_FormatLines)->Arg(1 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// One screen of the text, painted at the view's zoom into an image.
void BM_PaintScreen(benchmark::State& state) {
    const std::vector<RichParagraph> doc = StyledText(1 << 16);
    RichViewPaint view;
    view.zoom_m = 160;
    view.zoom_d = 1000;
    view.bottom = kScreenHeight;
    const RichPaintContext pc = ViewPaintContext(view);
    const Rect page{0, 0, kViewWidth, 1 << 28};
    ImageDraw draw(pc.Z(kViewWidth), pc.Z(kScreenHeight));
    SimplePageDraw pw(draw);
    int64_t chars = 0;
    for (auto _ : state) {
        PagePos pos;
        for (const RichParagraph& p : doc) {
            if (pc.bottom < pos) break;
            PaintParagraph(p, pw, page, pos, pc, {}, {});
            PagePos end = pos;
            end.y += LayoutHeight(PlaceParagraph(p, page, end));
            chars += p.Length();
            pos = end;
        }
    }
    state.SetItemsProcessed(chars);
    state.SetLabel("characters per second");
}
BENCHMARK(BM_PaintScreen)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
