// Line formatting and painting of the plain corpus, by the engine and by Qt's QTextLayout in
// the same process.
//
//     compare_layout [--benchmark_filter=...]
//
// Figures: layout.engine, characters per second of FormatLines over every paragraph of the
// plain corpus at 5000 dots in Liberation Sans of height 100, into one layout kept from one
// paragraph to the next as the page flow keeps it; layout.engine.fresh, the same with a new
// layout for every paragraph (FormatLines by value); layout.qt_textlayout, the same
// paragraphs laid out by QTextLayout at 800 pixels in Liberation Sans at 16 pixels (the same
// geometry at 160/1000); layout.ratio, engine speed over Qt's. layout.floor, the same
// paragraphs through the greedy floor below (the least any layout of them does: each unit
// taken from its run, its advance from the same font metrics, lines broken after spaces into
// line records, in buffers kept from one paragraph to the next), and layout.floor.ratio, the
// engine's speed over the floor's. paint.engine, ms to paint the
// first 1280 x 800 frame of the corpus at 160/1000 into an ImageDraw (PaintParagraph of each
// visible paragraph, which formats it again, as the view's paint does; positions come from the
// line heights computed beforehand, as the page flow caches them); paint.qt_textlayout, ms to
// draw the same lines from QTextLayouts laid out beforehand into a QImage of that size;
// paint.ratio, engine time over Qt's; find.paint, ms to paint the paint.engine frame with its
// first 500 words highlighted as found text, and find.paint.ratio, that time over paint.engine's;
// dark.paint, ms to paint that frame on dark paper with its colours mapped for it, and
// dark.paint.ratio, that time over paint.engine's.
// The corpus is VELLUMORA_BENCH_LAYOUT_SIZE bytes (1M).
#include "bench/corpus/Corpus.h"
#include "bench/harness/Figures.h"
#include "richtext/layout/RichLayout.h"
#include "richtext/layout/RichViewPaint.h"
#include "richtext/model/Utf8.h"

#include <benchmark/benchmark.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kLayoutWidth = 5000;                       // dots
constexpr int kZoomM = 160, kZoomD = 1000;               // the browser's scale
constexpr int kFrameWidth = 1280;                        // pixels
constexpr int kFrameHeight = 800;                        // pixels
constexpr int kQtWidth = kLayoutWidth * kZoomM / kZoomD; // 800 pixels
constexpr int kQtPixelSize = 100 * kZoomM / kZoomD;      // 16 pixels

struct Corpus {
    std::vector<RichParagraph> paragraphs; // one run each, Liberation Sans 100
    std::vector<QString> texts;            // the same paragraphs for Qt
    int64_t characters = 0;
};

const Corpus& GetCorpus() {
    static const Corpus c = [] {
        Corpus c;
        const size_t bytes = bench::CorpusSize("VELLUMORA_BENCH_LAYOUT_SIZE", 1 << 20);
        for (const std::string& p : corpus::Paragraphs(bytes)) {
            RichParagraph para;
            const std::u16string text = Utf8ToWide(p);
            RichRunFormat format;
            format.font = Font(Font::SANSSERIF, 100);
            para.AppendText(text, format);
            c.paragraphs.push_back(std::move(para));
            c.texts.push_back(QString::fromUtf16(text.data(), qsizetype(text.size())));
            c.characters += int64_t(text.size());
        }
        return c;
    }();
    return c;
}

QFont QtFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(kQtPixelSize);
    return font;
}

void SetCharacters(benchmark::State& state, int64_t n) {
    state.counters["chars"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LayoutEngine(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    RichParaLayout layout;
    for (auto _ : state)
        for (const RichParagraph& p : c.paragraphs) {
            FormatLines(p, kLayoutWidth, layout);
            benchmark::DoNotOptimize(layout.lines.data());
        }
    SetCharacters(state, c.characters);
}
FIGURE_BENCHMARK(BM_LayoutEngine);

// FormatLines by value: every paragraph in a layout of its own.
void BM_LayoutEngineFresh(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    for (auto _ : state)
        for (const RichParagraph& p : c.paragraphs) {
            RichParaLayout layout = FormatLines(p, kLayoutWidth);
            benchmark::DoNotOptimize(layout.lines.data());
        }
    SetCharacters(state, c.characters);
}
FIGURE_BENCHMARK(BM_LayoutEngineFresh);

// The greedy floor: one paragraph's units, their advances and its lines, nothing else.
struct FloorLine {
    int first = 0, count = 0; // units
    int width = 0;            // of the text, the spaces at its end excluded
    int ascent = 0, descent = 0;
};

struct FloorRun {
    int end = 0; // units
    int ascent = 0, descent = 0;
};

struct FloorLayout {
    std::vector<char16_t> chars;
    std::vector<int> widths;
    std::vector<FloorRun> runs;
    std::vector<FloorLine> lines;
};

// Closes the line [first, end): its height from the runs it touches. `run` is the first run
// that may touch it and moves on to the first run that may touch the next line.
void AddFloorLine(FloorLayout& f, int first, int end, int width, size_t& run) {
    FloorLine line{first, end - first, width, 0, 0};
    size_t r = run;
    for (; r < f.runs.size(); r++) {
        line.ascent = std::max(line.ascent, f.runs[r].ascent);
        line.descent = std::max(line.descent, f.runs[r].descent);
        if (f.runs[r].end >= end) break;
    }
    run = r < f.runs.size() && f.runs[r].end > end ? r : r + 1;
    f.lines.push_back(line);
}

// Breaks after the last space that fits (spaces hang past the width), or before the unit that
// does not fit when the line has no space; a line holds at least one unit.
void FloorFormat(const RichParagraph& p, int width, FloorLayout& f) {
    f.chars.clear();
    f.widths.clear();
    f.runs.clear();
    f.lines.clear();
    for (const RichRun& run : p.runs) {
        const FontMetrics& m = GetFontMetrics(run.format.font);
        for (char16_t c : run.text) {
            f.chars.push_back(c);
            f.widths.push_back(m.Advance(c));
        }
        f.runs.push_back({int(f.chars.size()), m.Ascent(), m.Descent()});
    }
    const int n = int(f.chars.size());
    size_t run = 0;
    int start = 0, x = 0;    // the open line and the width of its units so far
    int brk = -1, brk_x = 0; // the unit after its last space, and the width up to it
    int brk_text = 0;        // the width of its text before that space
    for (int i = 0; i < n; i++) {
        const int w = f.widths[size_t(i)];
        if (f.chars[size_t(i)] == u' ') {
            if (brk != i) brk_text = x; // the first of a row of spaces
            x += w;
            brk = i + 1;
            brk_x = x;
            continue;
        }
        while (x + w > width && i > start) {
            if (brk > start) {
                AddFloorLine(f, start, brk, brk_text, run);
                start = brk;
                x -= brk_x;
            } else {
                AddFloorLine(f, start, i, x, run);
                start = i;
                x = 0;
            }
            brk = -1;
        }
        x += w;
    }
    if (n == 0 || start < n) AddFloorLine(f, start, n, x, run);
}

void BM_LayoutFloor(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    FloorLayout f;
    for (auto _ : state)
        for (const RichParagraph& p : c.paragraphs) {
            FloorFormat(p, kLayoutWidth, f);
            benchmark::DoNotOptimize(f.lines.data());
        }
    SetCharacters(state, c.characters);
}
FIGURE_BENCHMARK(BM_LayoutFloor);

// Lays the text out at kQtWidth; lines stacked from y 0. Returns the height.
qreal QtLayoutParagraph(QTextLayout& layout) {
    qreal y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(kQtWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

void BM_LayoutQt(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    const QFont font = QtFont();
    for (auto _ : state)
        for (const QString& text : c.texts) {
            QTextLayout layout(text, font);
            benchmark::DoNotOptimize(QtLayoutParagraph(layout));
        }
    SetCharacters(state, c.characters);
}
FIGURE_BENCHMARK(BM_LayoutQt);

// The paragraphs the first frame shows, and where each starts (unzoomed dots).
struct Frame {
    std::vector<PagePos> starts;
    int lines = 0;
};

const Rect kPage{0, 0, kLayoutWidth, 1 << 28};

const Frame& EngineFrame() {
    static const Frame f = [] {
        Frame f;
        const int bottom = kFrameHeight * kZoomD / kZoomM;
        PagePos pos;
        for (const RichParagraph& p : GetCorpus().paragraphs) {
            if (pos.y >= bottom) break;
            f.starts.push_back(pos);
            PagePos start = pos; // PlaceParagraph moves it past the space before
            const RichParaLayout layout = PlaceParagraph(p, kPage, start);
            int y = start.y;
            for (const RichLine& line : layout.lines) {
                if (y >= bottom) break;
                f.lines++;
                y += line.Height();
            }
            pos.y = start.y + LayoutHeight(layout) + p.format.space_after;
        }
        return f;
    }();
    return f;
}

// The paint context of one engine frame, as a view shows it: the frame's zoom, and a slice as
// tall as the frame, on `paper`.
RichPaintContext FrameContext(Color paper = Color(255, 255, 255)) {
    RichViewPaint view;
    view.zoom_m = kZoomM;
    view.zoom_d = kZoomD;
    view.bottom = kFrameHeight * kZoomD / kZoomM;
    view.system_paper = paper;
    return ViewPaintContext(view);
}

void BM_PaintEngine(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    const Frame& frame = EngineFrame();
    RichPaintContext pc = FrameContext();
    ImageDraw draw(kFrameWidth, kFrameHeight);
    SimplePageDraw pw(draw);
    for (auto _ : state) {
        draw.DrawRect(0, 0, kFrameWidth, kFrameHeight, Color(255, 255, 255));
        for (size_t i = 0; i < frame.starts.size(); i++)
            PaintParagraph(c.paragraphs[i], pw, kPage, frame.starts[i], pc, {}, {});
    }
    state.counters["lines"] = frame.lines;
}
FIGURE_BENCHMARK(BM_PaintEngine);

// Found text in the first frame: its first kFrameMatches words, in positions that count the
// frame's paragraphs one after another (one more for each paragraph's end), as a document does.
constexpr size_t kFrameMatches = 500;
struct FrameMatches {
    std::vector<RichRange> ranges;
    std::vector<int> origins; // the position each paragraph of the frame starts at
};

const FrameMatches& GetFrameMatches() {
    static const FrameMatches m = [] {
        FrameMatches m;
        const Frame& frame = EngineFrame();
        const int bottom = kFrameHeight * kZoomD / kZoomM;
        int origin = 0;
        for (size_t i = 0; i < frame.starts.size(); i++) {
            const RichParagraph& p = GetCorpus().paragraphs[i];
            m.origins.push_back(origin);
            PagePos start = frame.starts[i];
            const RichParaLayout layout = PlaceParagraph(p, kPage, start);
            int y = start.y, visible = 0;
            for (const RichLine& line : layout.lines) {
                if (y >= bottom) break;
                visible = line.first_position + line.position_count;
                y += line.Height();
            }
            const std::u16string text = p.GetPlainText();
            for (int k = 0; k < visible && m.ranges.size() < kFrameMatches;) {
                while (k < visible && text[size_t(k)] == u' ') k++;
                const int begin = k;
                while (k < visible && text[size_t(k)] != u' ') k++;
                if (k > begin) m.ranges.push_back({origin + begin, origin + k});
            }
            origin += p.Length() + 1;
        }
        return m;
    }();
    return m;
}

// The first frame again, with its first 500 words highlighted as found text, one of them as the
// current match.
void BM_FindPaint(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    const Frame& frame = EngineFrame();
    const FrameMatches& found = GetFrameMatches();
    RichPaintContext pc = FrameContext();
    pc.matches = found.ranges;
    if (!found.ranges.empty()) pc.current_match = found.ranges[found.ranges.size() / 2];
    ImageDraw draw(kFrameWidth, kFrameHeight);
    SimplePageDraw pw(draw);
    for (auto _ : state) {
        draw.DrawRect(0, 0, kFrameWidth, kFrameHeight, Color(255, 255, 255));
        for (size_t i = 0; i < frame.starts.size(); i++) {
            pc.match_origin = found.origins[i];
            PaintParagraph(c.paragraphs[i], pw, kPage, frame.starts[i], pc, {}, {});
        }
    }
    state.counters["lines"] = frame.lines;
}
FIGURE_BENCHMARK(BM_FindPaint);

// The paint.engine frame under a dark theme: every colour mapped for a dark paper.
void BM_DarkPaint(benchmark::State& state) {
    const Corpus& c = GetCorpus();
    const Frame& frame = EngineFrame();
    RichPaintContext pc = FrameContext(kDarkThemePaper);
    ImageDraw draw(kFrameWidth, kFrameHeight);
    SimplePageDraw pw(draw);
    for (auto _ : state) {
        draw.DrawRect(0, 0, kFrameWidth, kFrameHeight, kDarkThemePaper);
        for (size_t i = 0; i < frame.starts.size(); i++)
            PaintParagraph(c.paragraphs[i], pw, kPage, frame.starts[i], pc, {}, {});
    }
    state.counters["lines"] = frame.lines;
}
FIGURE_BENCHMARK(BM_DarkPaint);

struct QtFrame {
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    std::vector<qreal> tops;
    int lines = 0;
};

const QtFrame& GetQtFrame() {
    static const QtFrame f = [] {
        QtFrame f;
        const QFont font = QtFont();
        qreal y = 0;
        for (const QString& text : GetCorpus().texts) {
            if (y >= kFrameHeight) break;
            auto layout = std::make_unique<QTextLayout>(text, font);
            const qreal height = QtLayoutParagraph(*layout);
            for (int i = 0; i < layout->lineCount() && y + layout->lineAt(i).y() < kFrameHeight;
                 i++)
                f.lines++;
            f.tops.push_back(y);
            f.layouts.push_back(std::move(layout));
            y += height;
        }
        return f;
    }();
    return f;
}

void BM_PaintQt(benchmark::State& state) {
    const QtFrame& frame = GetQtFrame();
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(0, 0, kFrameWidth, kFrameHeight, Qt::white);
        painter.setPen(Qt::black);
        for (size_t i = 0; i < frame.layouts.size(); i++)
            frame.layouts[i]->draw(&painter, QPointF(0, frame.tops[i]));
    }
    state.counters["lines"] = frame.lines;
}
FIGURE_BENCHMARK(BM_PaintQt);

// The lines of the corpus by the floor, and how many of them the engine breaks or measures
// otherwise (first unit, units, text width, ascent): the floor does the same job only when that
// is about none.
std::string FloorLinesNote() {
    size_t lines = 0, different = 0;
    FloorLayout f;
    for (const RichParagraph& p : GetCorpus().paragraphs) {
        FloorFormat(p, kLayoutWidth, f);
        const RichParaLayout layout = FormatLines(p, kLayoutWidth);
        lines += f.lines.size();
        for (size_t i = 0; i < std::max(f.lines.size(), layout.lines.size()); i++)
            different += i >= f.lines.size() || i >= layout.lines.size() ||
                         f.lines[i].first != layout.lines[i].first_char ||
                         f.lines[i].count != layout.lines[i].char_count ||
                         f.lines[i].width != layout.lines[i].text_width ||
                         f.lines[i].ascent != layout.lines[i].line_ascent;
    }
    return std::to_string(lines) + " lines, " + std::to_string(different) +
           " of them broken or measured otherwise by the engine";
}

} // namespace

int main(int argc, char** argv) {
    // The engine's ImageDraw would bring up the same offscreen application on first use; Qt's
    // own text layout needs it before that.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QFontInfo info(QtFont());
    if (info.family() != QStringLiteral("Liberation Sans"))
        std::fprintf(stderr, "compare_layout: Qt uses %s, not Liberation Sans\n",
                     info.family().toUtf8().constData());

    const std::string size_note = std::to_string(GetCorpus().characters) + " characters in " +
                                  std::to_string(GetCorpus().paragraphs.size()) + " paragraphs";
    bench::FigureSet figures;
    figures.Add(bench::CounterFigure("layout.engine", "BM_LayoutEngine", "chars", "chars/s", 1,
                                     "FormatLines at 5000 dots, " + size_note));
    figures.Add(bench::CounterFigure("layout.engine.fresh", "BM_LayoutEngineFresh", "chars",
                                     "chars/s", 1,
                                     "FormatLines by value, a new layout for every paragraph"));
    figures.Add(bench::CounterFigure("layout.qt_textlayout", "BM_LayoutQt", "chars", "chars/s", 1,
                                     "QTextLayout at 800 px, " + size_note));
    figures.Add(bench::Ratio{"layout.ratio", "layout.engine", "layout.qt_textlayout",
                             "engine speed / QTextLayout speed", bench::AtLeast(10)});
    figures.Add(bench::CounterFigure("layout.floor", "BM_LayoutFloor", "chars", "chars/s", 1,
                                     "the greedy floor at 5000 dots, " + FloorLinesNote()));
    figures.Add(bench::Ratio{"layout.floor.ratio", "layout.engine", "layout.floor",
                             "engine speed / floor speed", bench::AtLeast(0.85)});
    const std::string engine_lines = std::to_string(EngineFrame().lines);
    const std::string qt_lines = std::to_string(GetQtFrame().lines);
    figures.Add(bench::TimeFigure("paint.engine", "BM_PaintEngine",
                                  engine_lines + " lines; formats the visible paragraphs again"));
    figures.Add(bench::TimeFigure("paint.qt_textlayout", "BM_PaintQt",
                                  qt_lines + " lines; laid out beforehand, drawing only"));
    figures.Add(bench::Ratio{"paint.ratio", "paint.engine", "paint.qt_textlayout",
                             "engine time / QTextLayout time", bench::AtMost(1)});
    figures.Add(bench::TimeFigure("find.paint", "BM_FindPaint",
                                  "the paint.engine frame with " +
                                      std::to_string(GetFrameMatches().ranges.size()) +
                                      " words highlighted as found text"));
    figures.Add(bench::Ratio{"find.paint.ratio", "find.paint", "paint.engine",
                             "time with found text / time without", bench::AtMost(1.2)});
    figures.Add(bench::TimeFigure("dark.paint", "BM_DarkPaint",
                                  "the paint.engine frame on dark paper, colours mapped"));
    figures.Add(bench::Ratio{"dark.paint.ratio", "dark.paint", "paint.engine",
                             "time on dark paper / time on white", bench::AtMost(1.1)});
    return figures.Run(argc, argv);
}
