// Painting one screen of the rich text view (1200 x 800 pixels, the browser's 160/1000) for a
// 100 KB and a 10 MB document, at the top and at the end of each.
//
// The view paints only its visible slice: the page flow stops at the bottom of the screen and
// passes the parts above it by their cached heights. So a screen at the top of the 10 MB
// document costs about what it costs in the 100 KB one; the ratios are printed at the end
// ("10 MB over 100 KB, top", expected near 1; "... end", the price of passing the parts above).
//
//     view_bench [--benchmark_filter=...]
#include "viewer/RichTextView.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 1200, kHeight = 800;

// Paragraphs of 300 to 900 characters in random words, with bold and link runs; about `bytes`
// characters in all.
RichText Document(size_t bytes) {
    std::mt19937 rng(11);
    RichRunFormat plain, bold, link;
    bold.font.Bold();
    link.link_target = "topic://vellumora/app/help$en-us";
    const RichRunFormat* formats[] = {&plain, &plain, &plain, &bold, &link};
    RichText doc;
    size_t total = 0;
    while (total < bytes) {
        RichParagraph p;
        const size_t length = std::min<size_t>(300 + rng() % 600, bytes - total);
        std::u16string text;
        for (size_t n = 0; n < length;) {
            const int word = 2 + int(rng() % 10);
            for (int i = 0; i < word; ++i) text += char16_t(u'a' + rng() % 26);
            text += u' ';
            n += size_t(word) + 1;
            if (rng() % 5 == 0) {
                p.AppendText(text, *formats[rng() % 5]);
                text.clear();
            }
        }
        p.AppendText(text, plain);
        total += size_t(p.Length());
        doc.SetPara(doc.GetPartCount(), p);
    }
    return doc;
}

// One view per document size, kept for the whole run (the 10 MB one takes seconds to build).
RichTextView& View(size_t bytes) {
    static std::map<size_t, std::unique_ptr<RichTextView>> views;
    std::unique_ptr<RichTextView>& v = views[bytes];
    if (!v) {
        EnsureApplication();
        v = std::make_unique<RichTextView>();
        v->NoFrame().NoScrollBar();
        v->SetZoom(1, 1);
        v->SetRect(0, 0, kWidth, kHeight);
        v->SetDocument(Document(bytes), 160, 1000);
    }
    return *v;
}

// range(0): document bytes; range(1): 0 top, 1 end.
void BM_PaintScreen(benchmark::State& state) {
    RichTextView& view = View(size_t(state.range(0)));
    view.SetScrollPosition(state.range(1) ? view.ScrollTotal() : 0);
    ImageDraw draw(kWidth, kHeight);
    view.Paint(draw); // warm the layout caches of the screen
    for (auto _ : state) view.Paint(draw);
    state.SetLabel(state.range(1) ? "end" : "top");
}
BENCHMARK(BM_PaintScreen)
    ->Args({100 << 10, 0})
    ->Args({10 << 20, 0})
    ->Args({100 << 10, 1})
    ->Args({10 << 20, 1})
    ->Unit(benchmark::kMillisecond);

// The console report, and the ratios of the large document over the small one at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("top", "BM_PaintScreen/102400/0", "BM_PaintScreen/10485760/0");
        Ratio("end", "BM_PaintScreen/102400/1", "BM_PaintScreen/10485760/1");
    }

private:
    void Ratio(const char* where, const std::string& small, const std::string& large) {
        if (!times.count(small) || !times.count(large) || times[small] <= 0) return;
        std::printf("one screen, 10 MB over 100 KB, %s: %.2f\n", where,
                    times[large] / times[small]);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
