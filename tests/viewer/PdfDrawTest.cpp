// The PDF surface on its own: glyph runs shaped by the Shaper are written with their text, which
// pdftotext gives back; a font file that cannot be opened draws nothing; a writer that fails
// fails the surface.
#include "viewer/PdfDraw.h"

#include "draw/FontFallback.h"
#include "draw/Shaper.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

const PdfDraw::Sheet kA4 = {595, 842, 0, 0, {4960, 7016}};

// pdftotext's text of one page, without whitespace and direction marks (U+202A to U+202E),
// which it makes from the glyphs' places and not from their text.
std::u16string PageText(const QString& file, int page) {
    QProcess p;
    p.start("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), file, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return u"<pdftotext failed>";
    std::u16string out;
    for (QChar c : QString::fromUtf8(p.readAllStandardOutput()))
        if (!c.isSpace() && !(c.unicode() >= 0x202A && c.unicode() <= 0x202E))
            out += char16_t(c.unicode());
    return out;
}

// The run's glyphs, placed one after the other from 0 with their offsets.
struct Shaped {
    std::vector<ShapedGlyph> glyphs;
    std::vector<uint32_t> ids;
    std::vector<int> xs, ys, clusters;
    GlyphRun run;
};

void Shape(Shaper& shaper, const FontFileId* file, std::u16string_view text, bool rtl, Shaped& s) {
    ShapeRequest request;
    request.file = file;
    request.height = 200;
    request.right_to_left = rtl;
    ASSERT_TRUE(shaper.Shape(request, text, 0, int(text.size()), s.glyphs, nullptr));
    int pen = 0;
    for (const ShapedGlyph& g : s.glyphs) {
        s.ids.push_back(g.glyph);
        s.xs.push_back(pen + g.x_offset);
        s.ys.push_back(g.y_offset);
        s.clusters.push_back(g.cluster);
        pen += g.x_advance;
    }
    s.run.file = file;
    s.run.height = 200;
    s.run.glyphs = s.ids.data();
    s.run.xs = s.xs.data();
    s.run.ys = s.ys.data();
    s.run.count = int(s.ids.size());
    s.run.text = text.data();
    s.run.text_length = int(text.size());
    s.run.clusters = s.clusters.data();
    s.run.font = Font(Font::SANSSERIF, 200);
    s.run.advance = pen;
}

} // namespace

TEST(PdfDraw, GlyphRunsKeepTheirText) {
    const struct {
        const char* name;
        std::u16string text;
        const char* language;
        bool rtl;
    } cases[] = {
        {"Devanagari conjuncts and a vowel sign before its consonant", u"क्षि स्वतन्त्रता", "hi",
         false},
        {"Arabic, joined, right to left", u"مرحبا بالعالم", "ar", true},
        {"Thai with its marks", u"ภาษาไทยที่สวยงาม", "th", false},
        {"an ideograph with a look-alike radical", u"中文", "zh-cn", false},
        {"a combining accent", u"cafe\u0301", "fr", false},
        {"a colour emoji with a skin tone", u"\U0001F44D\U0001F3FD", "", false},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("glyphs.pdf");
    std::string bytes;
    {
        PdfDraw pdf(
            [&](std::string_view b) {
                bytes.append(b);
                return true;
            },
            kA4);
        Shaper shaper;
        bool first = true;
        for (const auto& c : cases) {
            if (!first) {
                ASSERT_TRUE(pdf.NewPage());
            }
            first = false;
            const FontFileId* file = GetClusterFont(Font(Font::SANSSERIF, 200), c.language, c.text);
            ASSERT_NE(file, nullptr) << c.name;
            Shaped s;
            Shape(shaper, file, c.text, c.rtl, s);
            pdf.DrawGlyphs(600, 1200, s.run, Color(0, 0, 0));
            // The same glyphs of a file that cannot be opened: nothing, not even its text.
            FontFileId missing{"/nonexistent/font.ttf", 0, "Missing", false};
            s.run.file = &missing;
            pdf.DrawGlyphs(600, 2400, s.run, Color(0, 0, 0));
        }
        ASSERT_TRUE(pdf.Finish()) << "the surface failed";
    }
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::u16string want;
        for (char16_t c : cases[i].text)
            if (c != ' ') want += c;
        EXPECT_EQ(QString::fromStdU16String(PageText(path, int(i) + 1)).toStdString(),
                  QString::fromStdU16String(want).toStdString())
            << cases[i].name;
    }
}

TEST(PdfDraw, AWriterThatFailsFailsTheSurface) {
    int calls = 0;
    PdfDraw pdf(
        [&](std::string_view) {
            ++calls;
            return false;
        },
        kA4);
    pdf.DrawRect(0, 0, 100, 100, Color(255, 0, 0));
    pdf.DrawText(0, 200, u"text", Font(Font::SANSSERIF, 100), Color(0, 0, 0));
    EXPECT_FALSE(pdf.Finish());
    EXPECT_TRUE(pdf.IsError());
    EXPECT_GE(calls, 1);
    EXPECT_FALSE(pdf.NewPage());
}

TEST(PdfDraw, ClipsToThePrintableAreaAndItsClipoffs) {
    PdfDraw pdf([](std::string_view) { return true; }, kA4);
    EXPECT_EQ(pdf.GetPixelsPerInch(), 600);
    EXPECT_TRUE(pdf.IsPainting(4959, 7015, 1, 1));
    EXPECT_FALSE(pdf.IsPainting(4960, 0, 1, 1));
    pdf.Clipoff(100, 100, 50, 50);
    EXPECT_TRUE(pdf.IsPainting(0, 0, 1, 1));
    EXPECT_FALSE(pdf.IsPainting(50, 0, 1, 1));
    pdf.Offset(10, 10);
    EXPECT_FALSE(pdf.IsPainting(40, 40, 1, 1));
    EXPECT_TRUE(pdf.IsPainting(39, 39, 1, 1));
    pdf.End();
    pdf.End();
    EXPECT_TRUE(pdf.IsPainting(4000, 4000, 1, 1));
    pdf.End(); // one End too many is ignored
    EXPECT_TRUE(pdf.Finish());
}

TEST(PdfDraw, BadGlyphsAndFilesThatAreNoFontsKeepTheDocument) {
    QTemporaryDir dir;
    const std::string not_a_font = dir.filePath("not-a-font.ttf").toStdString();
    std::ofstream(not_a_font) << "not a font";
    const QString path = dir.filePath("bad.pdf");
    std::string bytes;
    {
        PdfDraw pdf(
            [&](std::string_view b) {
                bytes.append(b);
                return true;
            },
            kA4);
        Shaper shaper;
        const std::u16string text = u"नमस्ते";
        const FontFileId* file = GetClusterFont(Font(Font::SANSSERIF, 200), "hi", text);
        ASSERT_NE(file, nullptr);
        Shaped s;
        Shape(shaper, file, text, false, s);
        // Glyph ids beyond the face's glyphs, then a file that is no font.
        std::vector<uint32_t> ids = s.ids;
        for (uint32_t& id : s.ids) id = 0xFFFFFF;
        pdf.DrawGlyphs(600, 1200, s.run, Color(0, 0, 0));
        const FontFileId bad{not_a_font, 0, "Bad", false};
        s.ids = ids;
        s.run.glyphs = s.ids.data();
        s.run.file = &bad;
        pdf.DrawGlyphs(600, 2400, s.run, Color(0, 0, 0));
        s.run.file = file;
        pdf.DrawGlyphs(600, 3600, s.run, Color(0, 0, 0));
        EXPECT_FALSE(pdf.IsError());
        ASSERT_TRUE(pdf.Finish());
    }
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    // The run of missing glyphs keeps its text; the file that is no font draws nothing.
    EXPECT_EQ(QString::fromStdU16String(PageText(path, 1)).toStdString(), "नमस्तेनमस्ते");
}

namespace {

// The first page of the PDF as pdftoppm draws it at 72 pixels per inch: one pixel a point,
// 600 / 72 dots.
QImage Rasterise(const QString& pdf) {
    QProcess p;
    const QString stem = pdf + ".page";
    p.start("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, stem});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QImage(stem + ".png").convertToFormat(QImage::Format_RGB32);
}

// The pixel of dot (x, y).
QRgb At(const QImage& page, int x, int y) {
    return page.pixel(x * 72 / 600, y * 72 / 600) & 0xFFFFFF;
}

} // namespace

TEST(PdfDraw, ShapesImagesDrawingsClipsAndLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath("shapes.pdf");
    std::string bytes;
    {
        PdfDraw pdf(
            [&](std::string_view b) {
                bytes.append(b);
                return true;
            },
            kA4);
        pdf.DrawRect(600, 600, 600, 600, Color(255, 0, 0));
        pdf.DrawRect(900, 600, 300, 600, Color::Invert()); // the right half of the red square
        pdf.DrawRect(600, 1200, 600, 600, Color::Null());
        pdf.DrawEllipse(1800, 600, 600, 600, Color(0, 128, 0));
        // Images half transparent on their right: a blue one of 12 x 12 pixels stretched.
        std::vector<RGBA> pixels(144, RGBA{0, 0, 255, 255});
        for (int y = 0; y < 12; ++y)
            for (int x = 6; x < 12; ++x) pixels[size_t(y * 12 + x)].a = 0;
        const Image image(Size{12, 12}, pixels);
        pdf.DrawImage(4200, 600, 600, 600, image);
        // A white one at its own size, 120 pixels (dots) wide, tinted.
        std::vector<RGBA> big(120 * 120, RGBA{255, 255, 255, 255});
        for (int y = 0; y < 120; ++y)
            for (int x = 60; x < 120; ++x) big[size_t(y * 120 + x)].a = 0;
        pdf.DrawImage(600, 1800, Image(Size{120, 120}, big), Color(0, 0, 255));
        // A recorded drawing of a blue square in its 100 x 100 corner, played into 600 x 600.
        DrawingDraw recorder(200, 200);
        recorder.DrawRect(0, 0, 100, 100, Color(0, 0, 255));
        pdf.DrawDrawing(1800, 1800, 600, 600, recorder.GetResult());
        // Clipped and offset.
        pdf.Clipoff(3000, 1800, 300, 300);
        pdf.DrawRect(-3000, -1800, 6000, 6000, Color(0, 0, 0));
        pdf.End();
        pdf.Offset(3600, 1800);
        pdf.DrawRect(0, 0, 300, 300, Color(255, 0, 255));
        pdf.End();
        // Underlined and struck-out text, whose lines run through the gap between two words.
        Font font(Font::SANSSERIF, 200);
        pdf.DrawText(600, 3000, u"a          b", Font(font).Underline(), Color(0, 0, 0));
        pdf.DrawText(600, 3600, u"a          b", Font(font).Strikeout(), Color(0, 0, 0));
        pdf.DrawText(600, 4200, u"a          b", font, Color(0, 0, 0));
        ASSERT_TRUE(pdf.Finish());
    }
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    const QImage page = Rasterise(path);
    ASSERT_FALSE(page.isNull());
    const QRgb white = 0xFFFFFF, red = 0xFF0000, cyan = 0x00FFFF, blue = 0x0000FF;
    const struct {
        const char* what;
        int x, y;
        QRgb colour;
    } points[] = {
        {"the red square", 700, 900, red},
        {"its inverted half", 1100, 900, cyan},
        {"the null colour draws nothing", 900, 1500, white},
        {"the ellipse's centre", 2100, 900, 0x008000},
        {"outside the ellipse, in its box's corner", 1850, 650, white},
        {"the stretched image's opaque half", 4300, 900, blue},
        {"its transparent half", 4650, 900, white},
        {"the tinted image's opaque half", 630, 1830, blue},
        {"its transparent half", 700, 1830, white},
        {"the drawing's square, scaled", 2000, 2000, blue},
        {"outside the drawing's square", 2300, 2300, white},
        {"inside the clip", 3150, 1950, 0x000000},
        {"outside the clip", 3450, 1950, white},
        {"above the clip", 3150, 1700, white},
        {"the offset square", 3750, 1950, 0xFF00FF},
    };
    for (const auto& p : points) EXPECT_EQ(At(page, p.x, p.y), p.colour) << p.what;
    // The column through the gap between the words: dark somewhere for the underlined and the
    // struck-out line, white through the plain one.
    auto dark_in_gap = [&](int top) {
        const int x = (600 + 600 + GetTextSize(u"a          ", Font(Font::SANSSERIF, 200)).cx) / 2;
        for (int y = top; y < top + 400; y += 600 / 72)
            if (qGray(page.pixel(x * 72 / 600, y * 72 / 600)) < 128) return true;
        return false;
    };
    EXPECT_TRUE(dark_in_gap(3000)) << "underline";
    EXPECT_TRUE(dark_in_gap(3600)) << "strikeout";
    EXPECT_FALSE(dark_in_gap(4200)) << "plain";
}
