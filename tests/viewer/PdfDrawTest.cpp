// The PDF surface on its own: glyph runs shaped by the Shaper are written with their text, which
// pdftotext gives back; a font file that cannot be opened draws nothing; a writer that fails
// fails the surface.
#include "viewer/PdfDraw.h"

#include "draw/FontFallback.h"
#include "draw/Shaper.h"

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
