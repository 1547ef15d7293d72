// The page flow of a 10 MB document at the view's width (160/1000 in a window 1200 pixels
// wide): its height from cold caches (every paragraph broken into lines) and from warm ones
// (cached line heights added up), and one screen painted at the start and at the end.
//
// Warm heights cost additions only, so they run far faster than cold ones (the ratio is shown
// as the counter `cold_over_warm`, expected well above 20); painting a screen at the end costs
// about the same as at the start, because parts above the screen are passed by their cached
// heights.
//
//     flow_bench [--benchmark_filter=...]
#include "richtext/layout/PageFlow.h"
#include "richtext/layout/RichViewPaint.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace {

constexpr int kZoomM = 160, kZoomD = 1000;
constexpr int kViewWidth = 1200 * kZoomD / kZoomM;   // dots
constexpr int kScreenHeight = 800 * kZoomD / kZoomM; // dots
const Rect kViewPage{0, 0, kViewWidth, 1 << 28};

// A surface that paints everywhere and keeps nothing but a count.
class CountDraw : public NilDraw {
public:
    int64_t calls = 0;
    void DrawRect(int, int, int, int, Color) override { ++calls; }
    void DrawText(int, int, const char16_t*, int, Font, Color, const int*) override { ++calls; }
    bool IsPainting(int, int, int, int) const override { return true; }
};

std::u16string RandomWords(std::mt19937& rng, size_t length) {
    std::u16string text;
    while (text.size() < length) {
        const int word = 2 + int(rng() % 10);
        for (int i = 0; i < word; ++i) text += char16_t(u'a' + rng() % 26);
        text += u' ';
    }
    return text;
}

// Paragraphs of 300 to 900 characters with bold and link runs, and a small table every 40
// paragraphs; about `bytes` characters in all.
const RichText& Document() {
    static const RichText doc = [] {
        constexpr size_t kBytes = 10u << 20;
        std::mt19937 rng(7);
        RichRunFormat plain, bold, link;
        bold.font.Bold();
        link.link_target = "topic://app/help";
        RichText d;
        size_t total = 0;
        for (int n = 0; total < kBytes; ++n) {
            if (n % 40 == 39) {
                RichTable t;
                RichTableFormat f;
                f.column_widths = {1, 2, 1};
                t.SetFormat(f);
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) {
                        RichTxt cell;
                        RichParagraph p;
                        p.AppendText(RandomWords(rng, 40 + rng() % 80), plain);
                        cell.SetPara(0, p, d.styles);
                        t.SetCellText(r, c, std::move(cell));
                    }
                d.SetTable(d.GetPartCount(), std::move(t));
                total += size_t(d.GetPartLength(d.GetPartCount() - 1));
                continue;
            }
            RichParagraph p;
            p.format.space_after = 40;
            const size_t length = 300 + rng() % 600;
            for (size_t done = 0; done < length;) {
                const std::u16string words = RandomWords(rng, 20 + rng() % 60);
                p.AppendText(words, rng() % 5 == 0 ? bold : rng() % 7 == 0 ? link : plain);
                done += words.size();
            }
            total += size_t(p.Length());
            d.SetPara(d.GetPartCount(), p);
        }
        return d;
    }();
    return doc;
}

void DropCaches(const RichText& doc) {
    // Restoring the same style table drops every paragraph's and table's layout.
    RichText& d = const_cast<RichText&>(doc);
    d.SetStyles(RichStyles(d.styles));
}

void BM_GetHeightCold(benchmark::State& state) {
    const RichText& doc = Document();
    for (auto _ : state) {
        state.PauseTiming();
        DropCaches(doc);
        state.ResumeTiming();
        benchmark::DoNotOptimize(GetHeight(doc, kViewPage));
    }
    state.counters["chars"] = doc.GetLength();
    state.counters["parts"] = doc.GetPartCount();
}
BENCHMARK(BM_GetHeightCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GetHeightWarm(benchmark::State& state) {
    const RichText& doc = Document();
    GetHeight(doc, kViewPage);
    for (auto _ : state) benchmark::DoNotOptimize(GetHeight(doc, kViewPage));
}
BENCHMARK(BM_GetHeightWarm)->Unit(benchmark::kMicrosecond);

// Cold and warm in one run, for the ratio.
void BM_GetHeightColdOverWarm(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const RichText& doc = Document();
    double ratio = 0;
    for (auto _ : state) {
        DropCaches(doc);
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(GetHeight(doc, kViewPage));
        const auto t1 = Clock::now();
        constexpr int kWarmRuns = 20;
        for (int i = 0; i < kWarmRuns; ++i) benchmark::DoNotOptimize(GetHeight(doc, kViewPage));
        const auto t2 = Clock::now();
        ratio = std::chrono::duration<double>(t1 - t0).count() * kWarmRuns /
                std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["cold_over_warm"] = ratio;
}
BENCHMARK(BM_GetHeightColdOverWarm)->Unit(benchmark::kMillisecond)->Iterations(1);

// One screen painted with its top at `fraction` of the document's height.
void PaintScreen(benchmark::State& state, double fraction) {
    const RichText& doc = Document();
    const int height = GetHeight(doc, kViewPage).y;
    const int top = int(height * fraction);
    RichViewPaint view;
    view.zoom_m = kZoomM;
    view.zoom_d = kZoomD;
    view.top = top;
    view.bottom = top + kScreenHeight;
    const RichPaintContext pc = ViewPaintContext(view);
    CountDraw w;
    SimplePageDraw pw(w);
    for (auto _ : state) Paint(doc, pw, kViewPage, pc);
    state.counters["calls_per_screen"] = double(w.calls) / double(state.iterations());
}
void BM_PaintScreenAtStart(benchmark::State& state) {
    PaintScreen(state, 0);
}
void BM_PaintScreenAtEnd(benchmark::State& state) {
    PaintScreen(state, 0.999);
}
BENCHMARK(BM_PaintScreenAtStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScreenAtEnd)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
