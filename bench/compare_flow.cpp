// Opening a topic, and the page flow of a large document, as the view does them.
//
//     compare_flow [--benchmark_filter=...]
//
// Figures: open.topic, ms from a link to the first painted frame of the help topic in a
// 1280 x 800 view (FindTopicPage, ReadQtfDocument, ApplyZoom 160/1000, GetHeight for the
// scroll bar, Paint of the first screen into an ImageDraw) on a first visit, with every cache
// emptied, and open.topic.again on a later visit, the decoded picture kept; flow.cold, ms for
// GetHeight of a 10 MB document never laid out; flow.warm, the same once its line heights are
// cached; flow.ratio, cold over warm; paint.deep, the time to paint the last screen of that
// document over the time to paint the first. The large document is the styled corpus of
// VELLUMORA_BENCH_FLOW_SIZE bytes (10M) read by ReadQtfDocument and zoomed to 160/1000, as the
// browser shows it.
#include "bench/corpus/Corpus.h"
#include "bench/harness/Figures.h"
#include "richtext/layout/PageFlow.h"
#include "richtext/layout/PageTypes.h"
#include "richtext/layout/RichViewPaint.h"
#include "richtext/model/RichObjectTypes.h"
#include "richtext/qtf/Qtf.h"
#include "topics/TopicStore.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <optional>
#include <string>

namespace {

constexpr const char* kHelpLink = "topic://vellumora/app/help$en-us";
constexpr int kZoomM = 160, kZoomD = 1000;
// The browser's view in a 1280 x 800 window area: margins of 2 pixels on every side, and the
// document zoomed into pixels, so the view's own zoom is 1/1.
constexpr int kFrameWidth = 1280, kFrameHeight = 800, kMargin = 2;
const Rect kLayoutPage{0, 0, kFrameWidth - 2 * kMargin, INT_MAX};
constexpr int kVisibleHeight = kFrameHeight - 2 * kMargin;

// Paints the view's slice from `scroll` (pixels) the way the view does.
void PaintView(const RichText& doc, ImageDraw& draw, int scroll) {
    draw.DrawRect(0, 0, kFrameWidth, kFrameHeight, Color(255, 255, 255));
    draw.Clipoff(kMargin, kMargin, kLayoutPage.Width(), kVisibleHeight);
    draw.Offset(0, -scroll);
    RichViewPaint view;
    view.top = scroll;
    view.bottom = scroll + kVisibleHeight;
    SimplePageDraw pw(draw);
    Paint(doc, pw, kLayoutPage, ViewPaintContext(view));
    draw.End();
    draw.End();
}

// Opening the help topic. A first visit decodes its picture; a later one finds the picture
// among the decoded ones (the payload is the same) but renders it again, since every reading
// gives objects new serials and the image cache keys renderings by serial. Emptying the image
// cache keeps the stale renderings of earlier rounds from piling up in it.
void BM_OpenTopic(benchmark::State& state) {
    const bool first_visit = state.range(0) == 0;
    ImageDraw draw(kFrameWidth, kFrameHeight);
    for (auto _ : state) {
        state.PauseTiming();
        ClearImageCache();
        if (first_visit) ClearDecodedPictures();
        state.ResumeTiming();
        const TopicPage page = FindTopicPage(kHelpLink);
        RichText doc = ReadQtfDocument(page.text);
        doc.ApplyZoom(kZoomM, kZoomD);
        benchmark::DoNotOptimize(GetHeight(doc, kLayoutPage));
        PaintView(doc, draw, 0);
    }
}
FIGURE_BENCHMARK(BM_OpenTopic)->Arg(0)->Arg(1);

// The large document, never laid out.
const RichText& Pristine() {
    static const RichText doc = [] {
        RichText d = ReadQtfDocument(
            corpus::StyledCorpus(bench::CorpusSize("VELLUMORA_BENCH_FLOW_SIZE", 10 << 20)));
        d.ApplyZoom(kZoomM, kZoomD);
        return d;
    }();
    return doc;
}

// The same document laid out once.
const RichText& Warm() {
    static const RichText doc = [] {
        RichText d = Pristine();
        GetHeight(d, kLayoutPage);
        return d;
    }();
    return doc;
}

void BM_FlowCold(benchmark::State& state) {
    std::optional<RichText> doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.reset();
        doc.emplace(Pristine());
        state.ResumeTiming();
        benchmark::DoNotOptimize(GetHeight(*doc, kLayoutPage));
    }
}
FIGURE_BENCHMARK(BM_FlowCold);

void BM_FlowWarm(benchmark::State& state) {
    const RichText& doc = Warm();
    for (auto _ : state) benchmark::DoNotOptimize(GetHeight(doc, kLayoutPage));
}
FIGURE_BENCHMARK(BM_FlowWarm);

// Arg 0: the first screen; 1: the last.
void BM_PaintScreen(benchmark::State& state) {
    const RichText& doc = Warm();
    const int height = GetHeight(doc, kLayoutPage).y;
    const int scroll = state.range(0) ? std::max(0, height - kVisibleHeight) : 0;
    ImageDraw draw(kFrameWidth, kFrameHeight);
    for (auto _ : state) PaintView(doc, draw, scroll);
}
FIGURE_BENCHMARK(BM_PaintScreen)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv) {
    bench::FigureSet figures;
    const std::string size =
        std::to_string(bench::CorpusSize("VELLUMORA_BENCH_FLOW_SIZE", 10 << 20) >> 20) +
        " MiB styled corpus at 160/1000, " + std::to_string(kLayoutPage.Width()) + " px wide";
    figures.Add(bench::TimeFigure("open.topic", "BM_OpenTopic/0",
                                  "help topic, 1280 x 800, first visit: picture decoded",
                                  bench::Below(5)));
    figures.Add(bench::TimeFigure("open.topic.again", "BM_OpenTopic/1",
                                  "help topic, 1280 x 800, a later visit: picture kept decoded"));
    figures.Add(bench::TimeFigure("flow.cold", "BM_FlowCold", size));
    figures.Add(bench::TimeFigure("flow.warm", "BM_FlowWarm", size));
    figures.Add(bench::Ratio{"flow.ratio", "flow.cold", "flow.warm", "cold time / warm time",
                             bench::AtLeast(20)});
    figures.Add(
        bench::TimeFigure("paint.first", "BM_PaintScreen/0", "first screen of the large document"));
    figures.Add(
        bench::TimeFigure("paint.last", "BM_PaintScreen/1", "last screen of the large document"));
    figures.Add(bench::Ratio{"paint.deep", "paint.last", "paint.first",
                             "last screen time / first screen time", bench::AtMost(2)});
    return figures.Run(argc, argv);
}
