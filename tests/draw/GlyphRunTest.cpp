// Glyph runs on the surfaces: an image draws a run's glyphs as DrawText draws the same glyphs,
// the glyph ids and the face of a collection reach the rasteriser, colour fonts draw in colour,
// recorded drawings replay runs scaled, and bad runs draw nothing.
//
// Glyph ids come from FreeType's own character map here, not from the shaper, and DrawText's
// places from the font metrics' advances.
#include "draw/Draw.h"
#include "draw/FontFallback.h"
#include "draw/PainterDraw.h"
#include "draw/Shaper.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const RGBA kWhite{255, 255, 255, 255};

RGBA At(const Image& image, int x, int y) {
    return image.Row(y)[x];
}

// Pixels where two pictures of one size differ.
int Differences(const Image& a, const Image& b) {
    if (a.GetSize() != b.GetSize()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.GetLength(); ++i) n += !(a.Pixels()[i] == b.Pixels()[i]);
    return n;
}

int NotWhite(const Image& image) {
    int n = 0;
    for (size_t i = 0; i < image.GetLength(); ++i) n += !(image.Pixels()[i] == kWhite);
    return n;
}

// The glyph FreeType's character map gives for each character, in the file's face.
std::vector<uint32_t> CharGlyphs(const FontFileId& file, std::u16string_view text) {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    FT_Face face = nullptr;
    std::vector<uint32_t> out;
    if (FT_New_Face(lib, file.path.c_str(), file.index, &face) != 0) return out;
    for (char16_t ch : text) out.push_back(FT_Get_Char_Index(face, ch));
    FT_Done_Face(face);
    return out;
}

// A run's arrays; xs has one entry more than the glyphs, the pen's end, which is the run's
// advance.
struct Glyphs {
    FontFileId file;
    std::vector<uint32_t> glyphs;
    std::vector<int> xs, ys;
};

// The glyphs of `text` in the font's own file, placed at the font's advances, as DrawText
// places them.
Glyphs LatinRun(Font font, std::u16string_view text) {
    Glyphs run;
    run.file = *GetFontFile(font);
    run.glyphs = CharGlyphs(run.file, text);
    const FontMetrics& m = GetFontMetrics(font);
    int pen = 0;
    for (char16_t ch : text) {
        run.xs.push_back(pen);
        run.ys.push_back(0);
        pen += m.Advance(ch);
    }
    run.xs.push_back(pen);
    return run;
}

GlyphRun Counted(const Glyphs& run, int height, Font font, int width = 0) {
    GlyphRun r;
    r.file = &run.file;
    r.height = height;
    r.width = width;
    r.glyphs = run.glyphs.data();
    r.xs = run.xs.data();
    r.ys = run.ys.data();
    r.count = int(run.glyphs.size());
    r.font = font;
    r.advance = run.xs[run.glyphs.size()];
    return r;
}

Image Paint(const std::function<void(Draw&)>& paint, int cx = 240, int cy = 50) {
    ImageDraw d(cx, cy);
    d.DrawRect(0, 0, cx, cy, Color(255, 255, 255));
    paint(d);
    return d.GetImage();
}

TEST(GlyphRun, LatinGlyphsDrawAsDrawTextDrawsThem) {
    const std::u16string text = u"Hamburgefonstiv";
    struct Case {
        const char* name;
        Font font;
    } cases[] = {
        {"sans", Font(Font::SANSSERIF, 20)},
        {"serif bold italic", Font(Font::SERIF, 17).Bold().Italic()},
        {"mono, underlined and struck out", Font(Font::MONOSPACE, 13).Underline().Strikeout()},
        {"sans, not antialiased",
         [] {
             Font f(Font::SANSSERIF, 19);
             f.flags |= Font::NONANTIALIASED;
             return f;
         }()},
        {"sans condensed",
         [] {
             Font f(Font::SANSSERIF, 24);
             f.width = 15;
             return f;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Glyphs run = LatinRun(c.font, text);
        ASSERT_EQ(run.glyphs.size(), text.size());
        for (uint32_t g : run.glyphs) ASSERT_NE(g, 0u);
        const int ascent = GetFontMetrics(c.font).Ascent();
        const Image text_image =
            Paint([&](Draw& d) { d.DrawText(10, 5, text, c.font, Color(0, 0, 80)); });
        const Image glyph_image = Paint([&](Draw& d) {
            d.DrawGlyphs(10, 5 + ascent, Counted(run, c.font.height, c.font, c.font.width),
                         Color(0, 0, 80));
        });
        EXPECT_GT(NotWhite(text_image), 100);
        EXPECT_EQ(Differences(text_image, glyph_image), 0);
        // The same face loaded from its file's bytes (no family to match a QFont by).
        Glyphs bytes = run;
        bytes.file.family.clear();
        const Image bytes_image = Paint([&](Draw& d) {
            d.DrawGlyphs(10, 5 + ascent, Counted(bytes, c.font.height, c.font, c.font.width),
                         Color(0, 0, 80));
        });
        if (c.font.flags & Font::NONANTIALIASED) {
            // Filled as outlines, without antialiasing: Qt's scan converter and FreeType's
            // monochrome one settle a few edge pixels apart, so up to 3 % of the ink may
            // differ, and every pixel is ink or paper.
            EXPECT_LE(Differences(text_image, bytes_image), NotWhite(text_image) * 3 / 100);
            for (size_t i = 0; i < bytes_image.GetLength(); ++i) {
                const RGBA p = bytes_image.Pixels()[i];
                ASSERT_TRUE(p == kWhite || (p == RGBA{0, 0, 80, 255})) << i;
            }
        } else {
            EXPECT_EQ(Differences(text_image, bytes_image), 0);
        }
    }
}

// 直 for Chinese and for Japanese, shaped in their faces of the collection.
struct CjkRun {
    Glyphs run;
    bool ok = false;
};
CjkRun ShapedStraight(const char* language, int height) {
    CjkRun out;
    const FontFileId* file = GetClusterFont(Font(Font::SANSSERIF, height), language, u"\u76f4");
    if (!file) return out;
    out.run.file = *file;
    Shaper shaper;
    ShapeRequest request;
    request.file = file;
    request.height = height;
    request.language = language;
    std::vector<ShapedGlyph> glyphs;
    out.ok = shaper.Shape(request, u"\u76f4", 0, 1, glyphs, nullptr) && glyphs.size() == 1;
    for (const ShapedGlyph& g : glyphs) {
        out.run.glyphs.push_back(g.glyph);
        out.run.xs.push_back(g.x_offset);
        out.run.ys.push_back(g.y_offset);
    }
    out.run.xs.push_back(glyphs.empty() ? 0 : glyphs[0].x_advance);
    return out;
}

TEST(GlyphRun, TheShapersGlyphsAndTheCollectionsFaceAreDrawn) {
    if (!std::filesystem::exists(kCjk)) GTEST_SKIP() << kCjk << " is not installed";
    const CjkRun zh = ShapedStraight("zh-cn", 40), ja = ShapedStraight("ja", 40);
    ASSERT_TRUE(zh.ok && ja.ok);
    ASSERT_EQ(zh.run.file.path, kCjk);
    EXPECT_EQ(zh.run.file.index, 2); // Noto Sans CJK SC
    EXPECT_EQ(ja.run.file.index, 0); // Noto Sans CJK JP
    EXPECT_EQ(zh.run.glyphs, std::vector<uint32_t>{27874});
    EXPECT_EQ(ja.run.glyphs, std::vector<uint32_t>{27873});
    auto draw = [](const Glyphs& run) {
        return Paint(
            [&](Draw& d) { d.DrawGlyphs(10, 45, Counted(run, 40, Font()), Color(0, 0, 0)); }, 60,
            60);
    };
    const Image zh_image = draw(zh.run), ja_image = draw(ja.run);
    EXPECT_GT(NotWhite(zh_image), 100);
    EXPECT_GT(NotWhite(ja_image), 100);
    EXPECT_GT(Differences(zh_image, ja_image), 20) << "the two forms drew alike";

    // The face is found by its file and index whatever the family says: rebuilt from the
    // collection's bytes when the family's QFont opens another face.
    for (const char* family : {"", "Noto Sans CJK JP", "Liberation Sans"}) {
        SCOPED_TRACE(family);
        Glyphs other = zh.run;
        other.file.family = family;
        EXPECT_EQ(Differences(draw(other), zh_image), 0);
    }
    // A face beyond the collection's draws nothing.
    Glyphs beyond = zh.run;
    beyond.file.index = 99;
    EXPECT_EQ(NotWhite(draw(beyond)), 0);
}

TEST(GlyphRun, ColourFontsDrawInColourAtTheEmHeight) {
    const FontFileId* file = GetClusterFont(Font(Font::SANSSERIF, 20), "", u"\U0001F44D");
    if (!file || !file->color) GTEST_SKIP() << "no colour emoji font";
    Shaper shaper;
    ShapeRequest request;
    request.file = file;
    request.height = 20;
    std::vector<ShapedGlyph> glyphs;
    ASSERT_TRUE(shaper.Shape(request, u"\U0001F44D", 0, 2, glyphs, nullptr));
    ASSERT_EQ(glyphs.size(), 1u);
    Glyphs run;
    run.file = *file;
    run.glyphs = {glyphs[0].glyph};
    run.xs = {0, glyphs[0].x_advance};
    run.ys = {0};
    // Through the matched QFont, and loaded from the file's bytes (no family to match by).
    for (const char* family : {"match", ""}) {
        SCOPED_TRACE(family);
        if (*family == '\0') run.file.family.clear();
        const Image image =
            Paint([&](Draw& d) { d.DrawGlyphs(10, 30, Counted(run, 20, Font()), Color(0, 0, 0)); },
                  60, 50);
        int coloured = 0, left = 60, right = -1, top = 50, bottom = -1;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 60; ++x) {
                const RGBA c = At(image, x, y);
                if (c == kWhite) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                coloured += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 60;
            }
        EXPECT_GT(coloured, 30) << "drawn without colour";
        // Scaled to the em: the font's bitmaps are 136 pixels wide at their strike.
        EXPECT_LE(right - left + 1, 20 + 6);
        EXPECT_GE(right - left + 1, 20 - 6);
        EXPECT_LE(bottom - top + 1, 20 + 6);
    }
}

TEST(GlyphRun, BadRunsDrawNothing) {
    const Font font(Font::SANSSERIF, 20);
    const Glyphs good = LatinRun(font, u"Ab");
    Glyphs bad_file = good;
    bad_file.file.path = "/etc/hostname";
    Glyphs missing = good;
    missing.file.path = "/nonexistent/font.ttf";
    Glyphs out_of_range = good;
    out_of_range.glyphs = {0xFFFFFFFFu, 70000};
    Glyphs far = good;
    far.xs = {INT_MIN, INT_MAX, 0};
    far.ys = {INT_MAX, INT_MIN};
    struct Case {
        const char* name;
        std::function<void(Draw&)> paint;
    } cases[] = {
        {"no file",
         [&](Draw& d) {
             GlyphRun r = Counted(good, 20, font);
             r.file = nullptr;
             d.DrawGlyphs(10, 30, r, Color(0, 0, 0));
         }},
        {"no glyphs, places or count",
         [&](Draw& d) {
             for (int k = 0; k < 4; ++k) {
                 GlyphRun r = Counted(good, 20, font);
                 if (k == 0) r.glyphs = nullptr;
                 if (k == 1) r.xs = nullptr;
                 if (k == 2) r.ys = nullptr;
                 if (k == 3) r.count = -3;
                 d.DrawGlyphs(10, 30, r, Color(0, 0, 0));
             }
             GlyphRun r = Counted(good, 20, font);
             r.count = 0;
             d.DrawGlyphs(10, 30, r, Color(0, 0, 0));
         }},
        {"not a font file",
         [&](Draw& d) {
             d.DrawGlyphs(10, 30, Counted(bad_file, 20, font), Color(0, 0, 0));
             d.DrawGlyphs(10, 30, Counted(missing, 20, font), Color(0, 0, 0));
         }},
        {"glyph ids beyond the face",
         [&](Draw& d) { d.DrawGlyphs(10, 30, Counted(out_of_range, 20, font), Color(0, 0, 0)); }},
        {"absurd heights and widths",
         [&](Draw& d) {
             for (int h : {0, -20, 100000, INT_MAX})
                 d.DrawGlyphs(10, 30, Counted(good, h, font), Color(0, 0, 0));
             d.DrawGlyphs(10, 30, Counted(good, 20, font, INT_MAX), Color(0, 0, 0));
             d.DrawGlyphs(10, 30, Counted(good, 20, font, -5), Color(0, 0, 0));
         }},
        {"places far off the surface",
         [&](Draw& d) { d.DrawGlyphs(10, 30, Counted(far, 20, font), Color(0, 0, 0)); }},
        {"null ink",
         [&](Draw& d) { d.DrawGlyphs(10, 30, Counted(good, 20, font), Color::Null()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotWhite(Paint(c.paint)), 0);
    }
    // The good run itself draws.
    EXPECT_GT(NotWhite(Paint(
                  [&](Draw& d) { d.DrawGlyphs(10, 30, Counted(good, 20, font), Color(0, 0, 0)); })),
              20);
}

TEST(GlyphRun, PdfOutputOfAMatchedFaceKeepsTheText) {
    // The printer surface is a PainterDraw on Qt's PDF writer: a face proven to be the QFont's
    // embeds with its text.
    if (std::system("command -v pdftotext > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext is not installed";
    ImageDraw bootstrap(1, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath("glyphs.pdf");
    const Font font(Font::SERIF, 100);
    const Glyphs latin = LatinRun(font, u"Searchable");
    {
        QPdfWriter writer(path);
        writer.setResolution(600);
        QPainter painter(&writer);
        PainterDraw d(painter, 600);
        d.DrawGlyphs(600, 700, Counted(latin, 100, font), Color(0, 0, 0));
    }
    FILE* pipe = popen(("pdftotext '" + path.toStdString() + "' -").c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string text;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
    EXPECT_NE(text.find("Searchable"), std::string::npos) << text;
}

// ---- recorded drawings ---------------------------------------------------------------------

TEST(GlyphRun, RecordedRunsReplayAsDrawnAtEachScale) {
    const Font font = Font(Font::SERIF, 18).Underline();
    const Glyphs latin = LatinRun(font, u"Quixotic");
    // A shaped run with offsets where the collection is installed, else the Latin one again.
    const CjkRun cjk = ShapedStraight("zh-cn", 18);
    Glyphs offset = cjk.ok ? cjk.run : latin;
    offset.ys.assign(offset.glyphs.size(), 0);
    offset.ys[0] = -3;
    offset.xs[0] += 2;
    auto paint = [&](Draw& d, int scale) {
        const int s = scale;
        auto scaled = [&](const Glyphs& r) {
            Glyphs out = r;
            for (int& v : out.xs) v *= s;
            for (int& v : out.ys) v *= s;
            return out;
        };
        Font f = font;
        f.height = int16_t(font.height * s);
        const Glyphs a = scaled(latin), b = scaled(offset);
        d.DrawGlyphs(5 * s, 25 * s, Counted(a, 18 * s, f), Color(30, 0, 0));
        d.DrawGlyphs(120 * s, 25 * s, Counted(b, 18 * s, Font(Font::SERIF, int16_t(18 * s))),
                     Color(0, 90, 0));
    };
    DrawingDraw recording(160, 40);
    paint(recording, 1);
    const Drawing drawing = recording.GetResult();
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const Image direct = Paint([&](Draw& d) { paint(d, scale); }, 160 * scale, 40 * scale);
        const Image replayed =
            Paint([&](Draw& d) { d.DrawDrawing(0, 0, 160 * scale, 40 * scale, drawing); },
                  160 * scale, 40 * scale);
        EXPECT_GT(NotWhite(direct), 50 * scale);
        EXPECT_EQ(Differences(direct, replayed), 0);
    }
}

} // namespace
