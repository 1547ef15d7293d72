// Text composited from the glyph cache straight into raster images: the pixels are Qt's own
// (each picture is painted again with the cache off, where Qt's raster engine draws every
// glyph), for Latin in every style and at small sizes, shaped scripts as glyph runs, the faces
// the cache leaves to Qt (colour emoji, CFF outlines, text without antialiasing), clipping at
// the surface's edges and by a painter's system clip; the cache stays inside its bound, and bad
// runs and places draw nothing without crashing.
#include "draw/GlyphCache.h"
#include "draw/Draw.h"
#include "draw/FontFallback.h"
#include "draw/PainterDraw.h"
#include "draw/Shaper.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using draw_internal::ClearGlyphCache;
using draw_internal::GlyphCacheBytes;
using draw_internal::SetGlyphCacheEnabled;

// Pixels where two pictures differ (-1 for different sizes), and the largest channel gap.
struct Gap {
    int pixels = 0;
    int largest = 0;
};
Gap Compare(const Image& a, const Image& b) {
    if (a.GetSize() != b.GetSize()) return {-1, 0};
    Gap g;
    for (size_t i = 0; i < a.GetLength(); ++i) {
        const RGBA p = a.Pixels()[i], q = b.Pixels()[i];
        const int d = std::max(
            {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
        g.pixels += d != 0;
        g.largest = std::max(g.largest, d);
    }
    return g;
}

int Inked(const Image& image, RGBA paper) {
    int n = 0;
    for (size_t i = 0; i < image.GetLength(); ++i) n += !(image.Pixels()[i] == paper);
    return n;
}

// The picture painted with the cache and without it; `cached` says whether the cache
// rasterised any glyph for it.
struct Pictures {
    Image with_cache, by_qt;
    bool cached = false;
};
Pictures PaintBoth(const std::function<void(Draw&)>& paint, int cx, int cy, Color paper) {
    Pictures out;
    for (bool cache : {true, false}) {
        SetGlyphCacheEnabled(cache);
        ClearGlyphCache();
        ImageDraw d(cx, cy);
        if (!paper.IsNull()) d.DrawRect(0, 0, cx, cy, paper);
        paint(d);
        (cache ? out.with_cache : out.by_qt) = d.GetImage();
        if (cache) out.cached = GlyphCacheBytes() > 0;
    }
    SetGlyphCacheEnabled(true);
    return out;
}

Font Plain(int face, int height) {
    return Font(face, height);
}

Font NotAntialiased(Font f) {
    f.flags |= Font::NONANTIALIASED;
    return f;
}

TEST(GlyphCache, TextIsPaintedWithQtsPixels) {
    const std::u16string latin = u"Hamburgefonstiv, \u00e9t\u00e9 \u00c5ngstr\u00f6m 0123 {[()]}";
    struct Case {
        const char* name;
        Font font;
        std::u16string text;
        Color ink, paper;
        bool cached; // whether the cache draws it (otherwise Qt does, and the pictures agree)
    } cases[] = {
        {"sans 16", Plain(Font::SANSSERIF, 16), latin, Color(0, 0, 0), Color(255, 255, 255), true},
        {"serif 13", Plain(Font::SERIF, 13), latin, Color(0, 0, 0), Color(255, 255, 255), true},
        {"sans bold 20", Plain(Font::SANSSERIF, 20).Bold(), latin, Color(0, 0, 0),
         Color(255, 255, 255), true},
        {"serif bold italic 17", Plain(Font::SERIF, 17).Bold().Italic(), latin, Color(0, 0, 80),
         Color(255, 255, 255), true},
        {"mono underlined and struck out", Plain(Font::MONOSPACE, 13).Underline().Strikeout(),
         latin, Color(0, 0, 0), Color(255, 255, 255), true},
        {"small sizes", Plain(Font::SANSSERIF, 6), latin, Color(0, 0, 0), Color(255, 255, 255),
         true},
        {"8 px", Plain(Font::SANSSERIF, 8).Italic(), latin, Color(0, 0, 0), Color(255, 255, 255),
         true},
        {"heading of 48", Plain(Font::SANSSERIF, 48).Bold(), u"Qgj\u00c9", Color(0, 0, 0),
         Color(255, 255, 255), true},
        {"heading of 63", Plain(Font::SERIF, 63), u"Qgj\u00c9", Color(0, 0, 0),
         Color(255, 255, 255), true},
        {"heading of 64, filled by Qt", Plain(Font::SANSSERIF, 64), u"Qgj\u00c9", Color(0, 0, 0),
         Color(255, 255, 255), false},
        {"colour on colour", Plain(Font::SANSSERIF, 15), latin, Color(200, 30, 90),
         Color(250, 240, 130), true},
        {"light on dark", Plain(Font::SERIF, 15), latin, Color(230, 230, 230), Color(30, 30, 40),
         true},
        {"on the transparent surface", Plain(Font::SANSSERIF, 14), latin, Color(20, 90, 200),
         Color::Null(), true},
        {"not antialiased", NotAntialiased(Plain(Font::SANSSERIF, 15)), latin, Color(0, 0, 0),
         Color(255, 255, 255), false},
        {"condensed",
         [] {
             Font f(Font::SANSSERIF, 20);
             f.width = 14;
             return f;
         }(),
         latin, Color(0, 0, 0), Color(255, 255, 255), false},
        {"CJK (CFF outlines)", Plain(Font::SANSSERIF, 16), u"\u76f4\u4eba\u751f\u3059\u3079",
         Color(0, 0, 0), Color(255, 255, 255), false},
        {"colour emoji", Plain(Font::SANSSERIF, 20), u"\U0001F600\U0001F680", Color(0, 0, 0),
         Color(255, 255, 255), false},
        {"Latin with an emoji", Plain(Font::SANSSERIF, 16), u"ab \U0001F600 cd", Color(0, 0, 0),
         Color(255, 255, 255), true},
        {"Greek and Cyrillic", Plain(Font::SANSSERIF, 16), u"\u03b1\u03b2\u03b3 \u0436\u0437\u0438",
         Color(0, 0, 0), Color(255, 255, 255), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int cx = 700, cy = c.font.height * 2 + 20;
        const Pictures p =
            PaintBoth([&](Draw& d) { d.DrawText(7, 5, c.text, c.font, c.ink); }, cx, cy, c.paper);
        const RGBA paper = p.by_qt.Pixels()[0];
        EXPECT_GT(Inked(p.by_qt, paper), 30);
        EXPECT_EQ(p.cached, c.cached);
        const Gap g = Compare(p.with_cache, p.by_qt);
        EXPECT_EQ(g.pixels, 0) << "largest gap " << g.largest;
    }
}

// Shaped glyphs of a script's own face, drawn as a run.
struct Shaped {
    FontFileId file;
    std::vector<uint32_t> glyphs;
    std::vector<int> xs, ys;
    int advance = 0;
    bool ok = false;
};
Shaped Shape(Font font, const char* language, std::u16string_view text, bool rtl) {
    Shaped out;
    const FontFileId* file = GetClusterFont(font, language, text.substr(0, 1));
    if (!file) return out;
    out.file = *file;
    Shaper shaper;
    ShapeRequest request;
    request.file = &out.file;
    request.height = font.height;
    request.language = language;
    request.right_to_left = rtl;
    std::vector<ShapedGlyph> glyphs;
    if (!shaper.Shape(request, text, 0, int(text.size()), glyphs, nullptr)) return out;
    int pen = 0;
    for (const ShapedGlyph& g : glyphs) {
        out.glyphs.push_back(g.glyph);
        out.xs.push_back(pen + g.x_offset);
        out.ys.push_back(g.y_offset);
        pen += g.x_advance;
    }
    out.advance = pen;
    out.ok = !glyphs.empty();
    return out;
}

GlyphRun RunOf(const Shaped& s, Font font) {
    GlyphRun r;
    r.file = &s.file;
    r.height = font.height;
    r.glyphs = s.glyphs.data();
    r.xs = s.xs.data();
    r.ys = s.ys.data();
    r.count = int(s.glyphs.size());
    r.font = font;
    r.advance = s.advance;
    return r;
}

TEST(GlyphCache, ShapedRunsArePaintedWithQtsPixels) {
    struct Case {
        const char* name;
        const char* language;
        std::u16string text;
        bool rtl;
        Font font;
    } cases[] = {
        {"Arabic", "ar", u"\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645",
         true, Plain(Font::SANSSERIF, 18)},
        {"Devanagari", "hi",
         u"\u0928\u092e\u0938\u094d\u0924\u0947 \u0926\u0941\u0928\u093f\u092f\u093e", false,
         Plain(Font::SANSSERIF, 18)},
        {"Thai, underlined", "th", u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a",
         false, Plain(Font::SANSSERIF, 16).Underline()},
        {"Latin", "en", u"office affluent", false, Plain(Font::SERIF, 16).Italic()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shaped s = Shape(c.font, c.language, c.text, c.rtl);
        ASSERT_TRUE(s.ok);
        const Pictures p =
            PaintBoth([&](Draw& d) { d.DrawGlyphs(6, 30, RunOf(s, c.font), Color(10, 10, 60)); },
                      400, 50, Color(255, 255, 255));
        EXPECT_GT(Inked(p.by_qt, RGBA{255, 255, 255, 255}), 100);
        EXPECT_TRUE(p.cached);
        EXPECT_EQ(Compare(p.with_cache, p.by_qt).pixels, 0);
    }
}

TEST(GlyphCache, ClippedTextMatchesQtAtTheEdgesAndInsideClips) {
    const Font font(Font::SANSSERIF, 18);
    const std::u16string text = u"Wjgy|Qp Wjgy|Qp Wjgy|Qp";
    struct Case {
        const char* name;
        std::function<void(Draw&)> paint;
    } cases[] = {
        {"over the left and top edges",
         [&](Draw& d) { d.DrawText(-9, -7, text, font, Color(0, 0, 0)); }},
        {"over the right and bottom edges",
         [&](Draw& d) { d.DrawText(120, 28, text, font, Color(0, 0, 0)); }},
        {"through a clip cutting glyphs",
         [&](Draw& d) {
             d.Clipoff(13, 9, 101, 13);
             d.DrawText(-3, -4, text, font, Color(0, 0, 0));
             d.End();
         }},
        {"in an offset clip in a clip",
         [&](Draw& d) {
             d.Clipoff(5, 3, 150, 30);
             d.Offset(-2, 1);
             d.Clipoff(20, 0, 51, 100);
             d.DrawText(-30, 2, text, font, Color(90, 0, 0));
             d.End();
             d.End();
             d.End();
         }},
        {"far off the surface",
         [&](Draw& d) {
             d.Clipoff(-2000000, 5, 50, 50);
             d.DrawText(0, 0, text, font, Color(0, 0, 0));
             d.End();
             d.DrawText(INT_MAX / 2, INT_MIN / 2, text, font, Color(0, 0, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pictures p = PaintBoth(c.paint, 200, 40, Color(255, 255, 255));
        EXPECT_EQ(Compare(p.with_cache, p.by_qt).pixels, 0);
    }
}

// A painter with a system clip of two rectangles and a translation, as a window's backing
// store is painted: only the clip's pixels change, as Qt changes them.
TEST(GlyphCache, APaintersSystemClipAndTranslationAreKept) {
    const Font font(Font::SERIF, 16);
    bool cached = false;
    auto paint = [&](bool cache) {
        SetGlyphCacheEnabled(cache);
        ClearGlyphCache();
        QImage image(160, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Set before the painter begins, as a backing store sets it.
        QRegion region(QRect(0, 0, 70, 60));
        region += QRect(90, 20, 70, 20);
        image.paintEngine()->setSystemClip(region);
        QPainter painter(&image);
        painter.translate(3, 2);
        {
            PainterDraw d(painter);
            d.DrawText(0, 10, u"Clipped twice over, Wjgy", font, Color(0, 0, 0));
        }
        if (cache) cached = GlyphCacheBytes() > 0;
        painter.end();
        SetGlyphCacheEnabled(true);
        return image;
    };
    const QImage with_cache = paint(true), by_qt = paint(false);
    int differ = 0, inked = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x) {
            differ += with_cache.pixel(x, y) != by_qt.pixel(x, y);
            inked += by_qt.pixel(x, y) != qRgb(255, 255, 255);
        }
    EXPECT_TRUE(cached);
    EXPECT_GT(inked, 100);
    EXPECT_EQ(differ, 0);
    int inked_outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 70; x < 90; ++x)
            inked_outside += with_cache.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_EQ(inked_outside, 0);
}

TEST(GlyphCache, StaysInsideItsBound) {
    // Every size the cache keeps, each with many glyphs: far more than its 8 MiB.
    ClearGlyphCache();
    std::u16string text;
    for (char16_t c = 0x21; c < 0x250; ++c) text += c;
    ImageDraw d(400, 400);
    for (int height = 1; height <= 63; ++height)
        for (int face : {Font::SANSSERIF, Font::SERIF, Font::MONOSPACE})
            d.DrawText(0, 0, text, Font(face, height), Color(0, 0, 0));
    EXPECT_GT(GlyphCacheBytes(), size_t(1) << 20);
    EXPECT_LE(GlyphCacheBytes(), size_t(8) << 20);
    EXPECT_LE(draw_internal::GlyphCacheStrikes(), 128u);
    // Emptied, it fills again and draws as before.
    const Pictures p = PaintBoth(
        [&](Draw& draw) {
            draw.DrawText(2, 2, u"again", Font(Font::SANSSERIF, 16), Color(0, 0, 0));
        },
        80, 30, Color(255, 255, 255));
    EXPECT_EQ(Compare(p.with_cache, p.by_qt).pixels, 0);
}

TEST(GlyphCache, BadRunsDrawNothingAndDoNotCrash) {
    const Shaped latin = Shape(Font(Font::SANSSERIF, 16), "en", u"abc", false);
    ASSERT_TRUE(latin.ok);
    const std::vector<uint32_t> far_ids = {0xFFFF, 0x7FFFFFFF, UINT32_MAX};
    const std::vector<int> xs = {0, 10, 20}, ys = {0, 0, 0};
    const std::vector<int> far_xs = {INT_MIN, INT_MAX, 5}, far_ys = {INT_MAX, INT_MIN, INT_MIN};
    auto run = [&](const std::vector<uint32_t>& ids, const std::vector<int>& x,
                   const std::vector<int>& y, int height) {
        GlyphRun r = RunOf(latin, Font(Font::SANSSERIF, 16));
        r.glyphs = ids.data();
        r.xs = x.data();
        r.ys = y.data();
        r.count = int(ids.size());
        r.height = height;
        return r;
    };
    struct Case {
        const char* name;
        GlyphRun run;
    } cases[] = {
        {"ids beyond the face", run(far_ids, xs, ys, 16)},
        {"places far off", run(latin.glyphs, far_xs, far_ys, 16)},
        {"an empty run",
         [&] {
             GlyphRun r = run(latin.glyphs, xs, ys, 16);
             r.count = 0;
             return r;
         }()},
        {"a huge em", run(latin.glyphs, xs, ys, 1 << 20)},
        {"no em", run(latin.glyphs, xs, ys, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDraw d(60, 30);
        d.DrawRect(0, 0, 60, 30, Color(255, 255, 255));
        d.DrawGlyphs(2, 20, c.run, Color(0, 0, 0));
        EXPECT_EQ(Inked(d.GetImage(), RGBA{255, 255, 255, 255}), 0);
    }
    // Text at huge sizes and with nothing in it.
    ImageDraw d(60, 30);
    d.DrawText(0, 0, u"Wg", Font(Font::SANSSERIF, 32000), Color(0, 0, 0));
    d.DrawText(0, 0, u"", Font(Font::SANSSERIF, 16), Color(0, 0, 0));
    d.DrawText(0, 0, nullptr, 5, Font(Font::SANSSERIF, 16), Color(0, 0, 0));
}

} // namespace
