// Layout and painting with the real Liberation faces: stable line breaks, and a picture compared
// with a golden image under a small tolerance.
//
// VELLUMORA_UPDATE_GOLDEN=1 rewrites the golden image and skips the comparison (the run then
// shows as skipped, not passed); a mismatch writes the picture as layout-paragraph-FAILED.png
// into the working folder for a look.
#include "richtext/layout/RichLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const char* const kGolden = VELLUMORA_SOURCE_DIR "/tests/richtext/golden/layout-paragraph.png";

RichParagraph Sample() {
    RichParagraph p;
    p.format.align = RichAlign::Justify;
    p.format.first_indent = 150;
    p.format.space_before = 40;
    RichRunFormat plain, bold, italic, link, serif, sup;
    bold.font.Bold();
    italic.font.Italic();
    link.link_target = "https://example.org/";
    serif.font.Face(Font::SERIF).Height(150);
    sup.script = RichScript::Super;
    p.AppendText(u"Vellumora lays out its paragraphs with ", plain);
    p.AppendText(u"bold", bold);
    p.AppendText(u", ", plain);
    p.AppendText(u"italic", italic);
    p.AppendText(u" and ", plain);
    p.AppendText(u"linked", link);
    p.AppendText(u" text, a larger ", plain);
    p.AppendText(u"serif face", serif);
    p.AppendText(u", E = mc", plain);
    p.AppendText(u"2", sup);
    p.AppendText(u", and justifies every line but the last one so that both edges of the "
                 u"text stay straight.",
                 plain);
    return p;
}

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

TEST(LayoutRealFont, BreaksTheSameWayEveryTime) {
    SetFontMetricsSource(nullptr);
    const RichParagraph p = Sample();
    const RichParaLayout a = FormatLines(p, 3000);
    ASSERT_GE(a.lines.size(), 3u);
    for (int run = 0; run < 3; ++run) {
        SetFontMetricsSource(nullptr); // drops every cached metric
        const RichParaLayout b = FormatLines(p, 3000);
        ASSERT_EQ(a.lines.size(), b.lines.size());
        for (size_t i = 0; i < a.lines.size(); ++i) {
            EXPECT_EQ(a.lines[i].first_char, b.lines[i].first_char);
            EXPECT_EQ(a.lines[i].text_width, b.lines[i].text_width);
        }
        EXPECT_EQ(a.char_widths, b.char_widths);
    }
    // Lines break after a space and never run past the width.
    for (size_t i = 0; i + 1 < a.lines.size(); ++i) {
        const RichLine& line = a.lines[i];
        EXPECT_EQ(a.chars[size_t(line.first_char + line.char_count - 1)], u' ');
        EXPECT_LE(line.x_offset + line.text_width, 3000);
    }
}

TEST(LayoutRealFont, PaintsItsTextIntoAnImage) {
    SetFontMetricsSource(nullptr);
    const RichParagraph p = Sample();
    const int width = 3000;
    RichPaintContext pc;
    pc.zoom_m = 160;
    pc.zoom_d = 1000;
    pc.selection_start = 10;
    pc.selection_end = 19;
    const RichParaLayout l = FormatLines(p, width);
    const int height = pc.Z(p.format.space_before + LayoutHeight(l)) + 4;
    ImageDraw draw(pc.Z(width), height);
    draw.DrawRect(0, 0, pc.Z(width), height, Color(255, 255, 255));
    SimplePageDraw pw(draw);
    PaintParagraph(p, pw, Rect{0, 0, width, 100000}, {0, 0}, pc, {}, {});
    const Image img = draw.GetImage();

    // Text is there: a good share of the pixels are dark, and the selection band is inverted.
    int dark = 0;
    for (size_t i = 0; i < img.GetLength(); ++i) {
        const RGBA& px = img.Pixels()[i];
        dark += px.r + px.g + px.b < 200;
    }
    EXPECT_GT(dark, int(img.GetLength() / 50));

    const std::string png = EncodePNG(img);
    if (std::getenv("VELLUMORA_UPDATE_GOLDEN")) {
        WriteFile(kGolden, png);
        ASSERT_TRUE(ReadFile(kGolden) == png) << "could not write " << kGolden;
        GTEST_SKIP() << "golden image rewritten at " << kGolden << "; nothing compared";
    }
    const Image golden = DecodePNG(ReadFile(kGolden));
    ASSERT_FALSE(golden.IsEmpty()) << "no golden image at " << kGolden;
    ASSERT_EQ(golden.GetSize(), img.GetSize());
    // Anti-aliasing may differ a little between builds of the rasteriser; layout may not.
    int differing = 0;
    for (size_t i = 0; i < img.GetLength(); ++i) {
        const RGBA &a = img.Pixels()[i], &b = golden.Pixels()[i];
        differing += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 96;
    }
    if (differing > int(img.GetLength() / 200)) WriteFile("layout-paragraph-FAILED.png", png);
    EXPECT_LE(differing, int(img.GetLength() / 200));
}

} // namespace
