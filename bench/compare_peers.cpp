// Line layout and painting by the engine beside its peers on the same text in the same process:
// Qt's QTextLayout (shaping on, as Qt does by default), Pango, Pango on cairo and cairo's bare
// glyph drawing.
//
//     compare_peers [--benchmark_filter=...]
//
// The mixed-script corpus (bench/corpus: an English sentence, a sentence of one script and
// another English sentence per paragraph, every script in turn) is read from its QTF, so the
// engine lays out and paints what the reader made of it; Qt and Pango get each paragraph's plain
// text, Pango with the language of each sentence as an attribute.
//
// Figures:
// - layout.mixed, characters (16-bit units) per second of FormatLines over every paragraph of
//   the mixed corpus at 5000 dots, Liberation Sans of height 100; layout.mixed.qt_textlayout,
//   the same paragraphs laid out by QTextLayout at 800 pixels in Liberation Sans of 16 pixels
//   (the same geometry at 160/1000); layout.mixed.pango, by a PangoLayout at 800 pixels in the
//   same font, wrapping words then characters; layout.mixed.ratio and layout.mixed.pango.ratio,
//   the engine's speed over each peer's.
// - paint.mixed, ms to paint the first 1920 x 1080 frame of the mixed corpus at 160/1000 into an
//   ImageDraw through the view's paint path (the page flow's Paint with the view's paint
//   context, which formats the visible paragraphs again); paint.mixed.qt_textlayout, ms to draw
//   the same paragraphs from QTextLayouts laid out beforehand at 1920 pixels into a QImage of
//   that size; paint.mixed.ratio, engine time over Qt's. paint.mixed.cairo and
//   paint.mixed.cairo.ratio, the same against Pango's layouts drawn on a cairo image surface.
// - paint.frame, ms to paint the first 1920 x 1080 frame of the plain (Latin) corpus the same
//   way; paint.cairo, ms to draw the same paragraphs from PangoLayouts laid out beforehand with
//   pango_cairo_show_layout into a cairo image surface of that size; paint.cairo.glyphs, ms to
//   draw the glyphs of those layouts, taken out beforehand, with one cairo_show_glyphs a font;
//   paint.cairo.ratio and paint.cairo.glyphs.ratio, engine time over each. paint.frame's note
//   gives what the glyph cache holds after that frame.
// The mixed corpus is VELLUMORA_BENCH_MIXED_SIZE bytes of text (256K). With
// VELLUMORA_BENCH_FRAMES set to a folder, the frames each side painted are written there as PNG
// files after the figures, to see that they show the same text.
#include "bench/corpus/Corpus.h"
#include "bench/harness/Figures.h"
#include "draw/GlyphCache.h"
#include "draw/Image.h"
#include "draw/Shaper.h"
#include "richtext/layout/PageFlow.h"
#include "richtext/layout/RichLayout.h"
#include "richtext/layout/RichViewPaint.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"

#include <benchmark/benchmark.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kZoomM = 160, kZoomD = 1000;               // the browser's scale
constexpr int kLayoutWidth = 5000;                       // dots
constexpr int kQtWidth = kLayoutWidth * kZoomM / kZoomD; // 800 pixels
constexpr int kPixelSize = 100 * kZoomM / kZoomD;        // 16 pixels
constexpr int kFrameWidth = 1920, kFrameHeight = 1080;   // pixels
constexpr const char* kFamily = "Liberation Sans";

// One corpus as each side gets it.
struct Corpus {
    RichText doc;                                      // read from the QTF
    std::vector<RichParagraph> paragraphs;             // its paragraphs, styles applied
    std::vector<QString> texts;                        // their text for Qt
    std::vector<std::string> utf8;                     // and for Pango
    std::vector<std::vector<corpus::MixedSpan>> spans; // the languages, for Pango
    int64_t characters = 0;                            // 16-bit units
};

// Reads `qtf` and checks that its paragraphs hold `texts`; exits when they do not, since the
// sides would then not measure the same text.
void Load(Corpus& c, const std::string& qtf, const std::vector<std::string>& texts) {
    std::optional<QtfError> error;
    c.doc = ReadQtfDocument(qtf, error);
    if (error) {
        std::fprintf(stderr, "compare_peers: corpus does not read: %s at byte %d\n",
                     error->message.c_str(), int(error->offset));
        std::exit(1);
    }
    for (int i = 0; i < c.doc.GetPartCount(); i++)
        if (c.doc.IsPara(i) && c.doc.GetPara(i).Length() > 0)
            c.paragraphs.push_back(c.doc.GetPara(i));
    if (c.paragraphs.size() != texts.size()) {
        std::fprintf(stderr, "compare_peers: %zu paragraphs read, %zu written\n",
                     c.paragraphs.size(), texts.size());
        std::exit(1);
    }
    for (size_t i = 0; i < texts.size(); i++) {
        const std::u16string text = c.paragraphs[i].GetPlainText();
        if (text != Utf8ToWide(texts[i])) {
            std::fprintf(stderr, "compare_peers: paragraph %zu reads as other text\n", i);
            std::exit(1);
        }
        c.texts.push_back(QString::fromUtf16(text.data(), qsizetype(text.size())));
        c.utf8.push_back(texts[i]);
        c.characters += int64_t(text.size());
    }
}

const Corpus& Mixed() {
    static const Corpus c = [] {
        Corpus c;
        const size_t bytes = bench::CorpusSize("VELLUMORA_BENCH_MIXED_SIZE", 256 << 10);
        std::vector<std::string> texts;
        for (corpus::MixedParagraph& p : corpus::MixedParagraphs(bytes)) {
            texts.push_back(corpus::MixedPlainText(p));
            c.spans.push_back(std::move(p));
        }
        Load(c, corpus::MixedCorpus(bytes), texts);
        return c;
    }();
    return c;
}

// The plain corpus's first paragraphs, more than a frame holds, as QTF in the same font.
const Corpus& Latin() {
    static const Corpus c = [] {
        Corpus c;
        std::vector<std::string> texts = corpus::Paragraphs(64 << 10);
        std::string qtf;
        for (const std::string& p : texts) qtf += "[A+100;%EN-US " + corpus::QtfEscape(p) + "&]\n";
        Load(c, qtf, texts);
        c.spans.resize(texts.size());
        return c;
    }();
    return c;
}

void SetCharacters(benchmark::State& state, int64_t n) {
    state.counters["chars"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

// --- The engine ------------------------------------------------------------------------------

void BM_LayoutEngine(benchmark::State& state) {
    const Corpus& c = Mixed();
    for (auto _ : state)
        for (const RichParagraph& p : c.paragraphs) {
            RichParaLayout layout = FormatLines(p, kLayoutWidth);
            benchmark::DoNotOptimize(layout.lines.data());
        }
    SetCharacters(state, c.characters);
}
FIGURE_BENCHMARK(BM_LayoutEngine);

// The same with nothing shaped before: every round starts with the shaper's words and ranges
// forgotten, as the first layout of a document does.
void BM_LayoutEngineCold(benchmark::State& state) {
    const Corpus& c = Mixed();
    for (auto _ : state) {
        Shaper::ForgetShaped();
        for (const RichParagraph& p : c.paragraphs) {
            RichParaLayout layout = FormatLines(p, kLayoutWidth);
            benchmark::DoNotOptimize(layout.lines.data());
        }
    }
    SetCharacters(state, c.characters);
}
FIGURE_BENCHMARK(BM_LayoutEngineCold);

// The first frame of `doc` as the view paints it: white paper, the slice the frame shows, the
// view's paint context.
void PaintFrame(const RichText& doc, ImageDraw& draw) {
    draw.DrawRect(0, 0, kFrameWidth, kFrameHeight, Color(255, 255, 255));
    RichViewPaint view;
    view.zoom_m = kZoomM;
    view.zoom_d = kZoomD;
    view.top = 0;
    view.bottom = kFrameHeight * kZoomD / kZoomM;
    SimplePageDraw pw(draw);
    Paint(doc, pw, Rect{0, 0, kFrameWidth * kZoomD / kZoomM, INT_MAX}, ViewPaintContext(view));
}

// Lines of the engine's first frame of `c`.
int EngineFrameLines(const Corpus& c) {
    const int bottom = kFrameHeight * kZoomD / kZoomM;
    int y = 0, lines = 0;
    for (const RichParagraph& p : c.paragraphs) {
        if (y >= bottom) break;
        const RichParaLayout layout = FormatLines(p, kFrameWidth * kZoomD / kZoomM);
        for (const RichLine& line : layout.lines) {
            if (y >= bottom) break;
            lines++;
            y += line.Height();
        }
        y += p.format.space_before + p.format.space_after;
    }
    return lines;
}

void BM_PaintEngine(benchmark::State& state) {
    const Corpus& c = state.range(0) == 0 ? Mixed() : Latin();
    ImageDraw draw(kFrameWidth, kFrameHeight);
    for (auto _ : state) PaintFrame(c.doc, draw);
}
FIGURE_BENCHMARK(BM_PaintEngine)->Arg(0)->Arg(1);

// --- Qt ----------------------------------------------------------------------------------------

QFont QtFont() {
    QFont font(QString::fromUtf8(kFamily));
    font.setPixelSize(kPixelSize);
    return font;
}

// Lays the text out at `width` pixels; lines stacked from y 0. Returns the height.
qreal QtLayoutParagraph(QTextLayout& layout, int width) {
    qreal y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

void BM_LayoutQt(benchmark::State& state) {
    const Corpus& c = Mixed();
    const QFont font = QtFont();
    for (auto _ : state)
        for (const QString& text : c.texts) {
            QTextLayout layout(text, font);
            benchmark::DoNotOptimize(QtLayoutParagraph(layout, kQtWidth));
        }
    SetCharacters(state, c.characters);
}
FIGURE_BENCHMARK(BM_LayoutQt);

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
        for (const QString& text : Mixed().texts) {
            if (y >= kFrameHeight) break;
            auto layout = std::make_unique<QTextLayout>(text, font);
            const qreal height = QtLayoutParagraph(*layout, kFrameWidth);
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
}
FIGURE_BENCHMARK(BM_PaintQt);

// --- Pango and cairo ---------------------------------------------------------------------------

// A cairo image surface of the frame's size, and a Pango context made for it, so that layouts
// are measured with the font options they are drawn with.
struct Cairo {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoContext* context = nullptr;
    PangoFontDescription* font = nullptr;
};

Cairo& GetCairo() {
    static Cairo c = [] {
        Cairo c;
        c.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kFrameWidth, kFrameHeight);
        c.cr = cairo_create(c.surface);
        c.context = pango_cairo_create_context(c.cr);
        c.font = pango_font_description_from_string(kFamily);
        pango_font_description_set_absolute_size(c.font, kPixelSize * PANGO_SCALE);
        return c;
    }();
    return c;
}

// A PangoLayout of paragraph `i` of `c` at `width` pixels, wrapping words then characters, each
// sentence in its language.
PangoLayout* PangoParagraph(const Corpus& c, size_t i, int width) {
    const Cairo& cairo = GetCairo();
    PangoLayout* layout = pango_layout_new(cairo.context);
    pango_layout_set_font_description(layout, cairo.font);
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    const std::string& text = c.utf8[i];
    pango_layout_set_text(layout, text.data(), int(text.size()));
    if (!c.spans[i].empty()) {
        PangoAttrList* attributes = pango_attr_list_new();
        unsigned start = 0;
        for (const corpus::MixedSpan& span : c.spans[i]) {
            PangoAttribute* a =
                pango_attr_language_new(pango_language_from_string(span.language.c_str()));
            a->start_index = start;
            a->end_index = start + unsigned(span.text.size());
            pango_attr_list_insert(attributes, a);
            start += unsigned(span.text.size()) + 1;
        }
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    return layout;
}

void BM_LayoutPango(benchmark::State& state) {
    const Corpus& c = Mixed();
    for (auto _ : state)
        for (size_t i = 0; i < c.utf8.size(); i++) {
            PangoLayout* layout = PangoParagraph(c, i, kQtWidth);
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical); // lays every line out
            benchmark::DoNotOptimize(logical);
            g_object_unref(layout);
        }
    SetCharacters(state, c.characters);
}
FIGURE_BENCHMARK(BM_LayoutPango);

// The Pango layouts of a corpus's first frame, laid out beforehand, and their glyphs taken out
// of them: for each font, every glyph of the frame at its place.
struct PangoFrame {
    std::vector<PangoLayout*> layouts;
    std::vector<int> tops; // pixels
    std::vector<std::pair<cairo_scaled_font_t*, std::vector<cairo_glyph_t>>> glyphs;
    size_t glyph_count = 0;
    int lines = 0;
};

PangoFrame MakePangoFrame(const Corpus& c) {
    PangoFrame f;
    std::map<PangoFont*, size_t> fonts; // index into f.glyphs
    int y = 0;
    for (size_t i = 0; i < c.utf8.size() && y < kFrameHeight; i++) {
        PangoLayout* layout = PangoParagraph(c, i, kFrameWidth);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        PangoLayoutIter* it = pango_layout_get_iter(layout);
        do {
            PangoRectangle line;
            pango_layout_iter_get_line_extents(it, nullptr, &line);
            if (y + line.y / PANGO_SCALE < kFrameHeight) f.lines++;
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        it = pango_layout_get_iter(layout);
        do {
            PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
            if (!run) continue;
            PangoRectangle extents;
            pango_layout_iter_get_run_extents(it, nullptr, &extents);
            const double baseline = y + double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
            if (baseline - kPixelSize >= kFrameHeight) continue;
            PangoFont* font = run->item->analysis.font;
            auto [slot, added] = fonts.emplace(font, f.glyphs.size());
            if (added)
                f.glyphs.push_back({pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)), {}});
            std::vector<cairo_glyph_t>& out = f.glyphs[slot->second].second;
            int x = extents.x;
            for (int g = 0; g < run->glyphs->num_glyphs; g++) {
                const PangoGlyphInfo& info = run->glyphs->glyphs[g];
                if (info.glyph != PANGO_GLYPH_EMPTY && !(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
                    out.push_back({info.glyph, double(x + info.geometry.x_offset) / PANGO_SCALE,
                                   baseline + double(info.geometry.y_offset) / PANGO_SCALE});
                    f.glyph_count++;
                }
                x += info.geometry.width;
            }
        } while (pango_layout_iter_next_run(it));
        pango_layout_iter_free(it);
        f.layouts.push_back(layout);
        f.tops.push_back(y);
        y += logical.height / PANGO_SCALE;
    }
    return f;
}

const PangoFrame& GetPangoFrame(int which) {
    static const PangoFrame mixed = MakePangoFrame(Mixed());
    static const PangoFrame latin = MakePangoFrame(Latin());
    return which == 0 ? mixed : latin;
}

void ClearCairo(cairo_t* cr) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
}

void BM_PaintPango(benchmark::State& state) {
    const PangoFrame& frame = GetPangoFrame(int(state.range(0)));
    Cairo& cairo = GetCairo();
    for (auto _ : state) {
        ClearCairo(cairo.cr);
        for (size_t i = 0; i < frame.layouts.size(); i++) {
            cairo_move_to(cairo.cr, 0, frame.tops[i]);
            pango_cairo_show_layout(cairo.cr, frame.layouts[i]);
        }
        cairo_surface_flush(cairo.surface);
    }
}
FIGURE_BENCHMARK(BM_PaintPango)->Arg(0)->Arg(1);

void BM_PaintCairoGlyphs(benchmark::State& state) {
    const PangoFrame& frame = GetPangoFrame(1);
    Cairo& cairo = GetCairo();
    for (auto _ : state) {
        ClearCairo(cairo.cr);
        for (const auto& [font, glyphs] : frame.glyphs) {
            cairo_set_scaled_font(cairo.cr, font);
            cairo_show_glyphs(cairo.cr, glyphs.data(), int(glyphs.size()));
        }
        cairo_surface_flush(cairo.surface);
    }
}
FIGURE_BENCHMARK(BM_PaintCairoGlyphs);

void WriteFile(const std::string& path, const std::string& data) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
}

// Paints every frame once more and writes it to `folder`.
void WriteFrames(const std::string& folder) {
    for (int which : {0, 1}) {
        const std::string name = which == 0 ? "mixed" : "latin";
        ImageDraw draw(kFrameWidth, kFrameHeight);
        PaintFrame(which == 0 ? Mixed().doc : Latin().doc, draw);
        WriteFile(folder + "/engine-" + name + ".png", EncodePNG(draw.GetImage()));

        Cairo& cairo = GetCairo();
        const PangoFrame& frame = GetPangoFrame(which);
        ClearCairo(cairo.cr);
        for (size_t i = 0; i < frame.layouts.size(); i++) {
            cairo_move_to(cairo.cr, 0, frame.tops[i]);
            pango_cairo_show_layout(cairo.cr, frame.layouts[i]);
        }
        cairo_surface_write_to_png(cairo.surface, (folder + "/pango-" + name + ".png").c_str());
        ClearCairo(cairo.cr);
        for (const auto& [font, glyphs] : frame.glyphs) {
            cairo_set_scaled_font(cairo.cr, font);
            cairo_show_glyphs(cairo.cr, glyphs.data(), int(glyphs.size()));
        }
        cairo_surface_write_to_png(cairo.surface, (folder + "/cairo-" + name + ".png").c_str());
    }
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.fillRect(0, 0, kFrameWidth, kFrameHeight, Qt::white);
    painter.setPen(Qt::black);
    const QtFrame& frame = GetQtFrame();
    for (size_t i = 0; i < frame.layouts.size(); i++)
        frame.layouts[i]->draw(&painter, QPointF(0, frame.tops[i]));
    painter.end();
    image.save(QString::fromStdString(folder + "/qt-mixed.png"));
}

} // namespace

int main(int argc, char** argv) {
    // The engine's ImageDraw would bring up the same offscreen application on first use; Qt's
    // own text layout needs it before that.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QFontInfo info(QtFont());
    if (info.family() != QString::fromUtf8(kFamily))
        std::fprintf(stderr, "compare_peers: Qt uses %s, not %s\n",
                     info.family().toUtf8().constData(), kFamily);
    if (PangoFont* loaded = pango_context_load_font(GetCairo().context, GetCairo().font)) {
        PangoFontDescription* d = pango_font_describe(loaded);
        if (std::string(pango_font_description_get_family(d)) != kFamily)
            std::fprintf(stderr, "compare_peers: Pango uses %s, not %s\n",
                         pango_font_description_get_family(d), kFamily);
        pango_font_description_free(d);
        g_object_unref(loaded);
    }

    const Corpus& mixed = Mixed();
    const std::string mixed_note = std::to_string(mixed.characters) + " characters in " +
                                   std::to_string(mixed.paragraphs.size()) +
                                   " mixed-script paragraphs";
    bench::FigureSet figures;
    figures.Add(bench::CounterFigure("layout.mixed", "BM_LayoutEngine", "chars", "chars/s", 1,
                                     "FormatLines at 5000 dots, " + mixed_note));
    figures.Add(bench::CounterFigure("layout.mixed.qt_textlayout", "BM_LayoutQt", "chars",
                                     "chars/s", 1, "QTextLayout at 800 px, shaping on"));
    figures.Add(bench::CounterFigure("layout.mixed.pango", "BM_LayoutPango", "chars", "chars/s", 1,
                                     "PangoLayout at 800 px, wrap word-char"));
    figures.Add(bench::Ratio{"layout.mixed.ratio", "layout.mixed", "layout.mixed.qt_textlayout",
                             "engine speed / QTextLayout speed", bench::AtLeast(3)});
    figures.Add(bench::Ratio{"layout.mixed.pango.ratio", "layout.mixed", "layout.mixed.pango",
                             "engine speed / Pango speed", bench::AtLeast(3)});
    figures.Add(bench::CounterFigure("layout.mixed.cold", "BM_LayoutEngineCold", "chars", "chars/s",
                                     1, "FormatLines with nothing shaped before, every round"));
    figures.Add(bench::Ratio{"layout.mixed.cold.ratio",
                             "layout.mixed.cold",
                             "layout.mixed.qt_textlayout",
                             "first layout's speed / QTextLayout speed (no goal)",
                             {}});

    const auto lines = [](int n) { return std::to_string(n) + " lines"; };
    figures.Add(bench::TimeFigure("paint.mixed", "BM_PaintEngine/0",
                                  lines(EngineFrameLines(mixed)) +
                                      " of the mixed corpus; the view's paint path, formatting "
                                      "the visible paragraphs again"));
    figures.Add(bench::TimeFigure("paint.mixed.qt_textlayout", "BM_PaintQt",
                                  lines(GetQtFrame().lines) + "; laid out beforehand"));
    figures.Add(bench::Ratio{"paint.mixed.ratio", "paint.mixed", "paint.mixed.qt_textlayout",
                             "engine time / QTextLayout time", bench::AtMost(1)});
    figures.Add(
        bench::TimeFigure("paint.mixed.cairo", "BM_PaintPango/0",
                          lines(GetPangoFrame(0).lines) + "; Pango on cairo, laid out beforehand"));
    figures.Add(bench::Ratio{"paint.mixed.cairo.ratio",
                             "paint.mixed",
                             "paint.mixed.cairo",
                             "engine time / Pango-cairo time",
                             {}});

    // What the glyph cache holds once the Latin frame is painted (ids, bitmaps and records).
    const size_t cache_kib = [] {
        draw_internal::ClearGlyphCache();
        ImageDraw draw(kFrameWidth, kFrameHeight);
        PaintFrame(Latin().doc, draw);
        return (draw_internal::GlyphCacheBytes() + 1023) / 1024;
    }();
    figures.Add(bench::TimeFigure("paint.frame", "BM_PaintEngine/1",
                                  lines(EngineFrameLines(Latin())) +
                                      " of the plain corpus; the view's paint path; its glyph "
                                      "cache holds " +
                                      std::to_string(cache_kib) + " KiB (at most " +
                                      std::to_string(draw_internal::kMaxGlyphCacheBytes >> 10) +
                                      ")"));
    figures.Add(bench::TimeFigure("paint.cairo", "BM_PaintPango/1",
                                  lines(GetPangoFrame(1).lines) +
                                      "; pango_cairo_show_layout, laid out beforehand"));
    figures.Add(bench::TimeFigure("paint.cairo.glyphs", "BM_PaintCairoGlyphs",
                                  std::to_string(GetPangoFrame(1).glyph_count) +
                                      " glyphs taken out beforehand, cairo_show_glyphs"));
    figures.Add(bench::Ratio{"paint.cairo.ratio", "paint.frame", "paint.cairo",
                             "engine time / Pango-cairo time", bench::AtMost(1)});
    figures.Add(bench::Ratio{"paint.cairo.glyphs.ratio", "paint.frame", "paint.cairo.glyphs",
                             "engine time / bare cairo glyph time", bench::AtMost(1)});
    const int status = figures.Run(argc, argv);
    if (const char* folder = std::getenv("VELLUMORA_BENCH_FRAMES")) WriteFrames(folder);
    return status;
}
