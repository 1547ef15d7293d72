// Pixel tests of ImageDraw (and so of PainterDraw): fills, ellipses, invert, images with tint,
// stretching, clip and offset, text at explicit advances with underline and strikeout.

#include "draw/Draw.h"
#include "draw/PainterDraw.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

const RGBA kClear{0, 0, 0, 0};
const RGBA kWhite{255, 255, 255, 255};
const RGBA kBlack{0, 0, 0, 255};
const RGBA kRed{255, 0, 0, 255};

RGBA At(const Image& image, int x, int y) {
    return image.Row(y)[x];
}

// Columns that hold any pixel darker than mid grey, in rows [y0, y1).
std::vector<bool> InkColumns(const Image& image, int y0, int y1) {
    // Only the red channel is tested, so the image needs a light background: a transparent pixel
    // has red 0 and would count as ink.
    std::vector<bool> ink(size_t(image.GetWidth()));
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.GetWidth(); ++x) ink[x] = ink[x] || At(image, x, y).r < 128;
    return ink;
}

// Returns -1 when there is no ink at or after from, including when from lies beyond the last
// column.
int FirstInk(const std::vector<bool>& ink, int from) {
    for (int x = from; x < int(ink.size()); ++x)
        if (ink[x]) return x;
    return -1;
}

Image Solid(int cx, int cy, RGBA color) {
    // Widening cx first makes the product a size_t, so it can't overflow int. The count must equal
    // the image's area, or the Image comes out empty.
    return Image({cx, cy}, std::vector<RGBA>(size_t(cx) * cy, color));
}

TEST(ImageDraw, StartsTransparentAndFillsRectangles) {
    ImageDraw d(20, 10);
    // The rectangle covers columns 2 to 5 and rows 3 to 7; the far edges at 6 and 8 are excluded,
    // which the checks on both sides of them pin down.
    d.DrawRect(2, 3, 4, 5, Color(255, 0, 0));
    d.DrawRect(0, 0, 20, 10, Color::Null()); // draws nothing
    Image image = d.GetImage();
    ASSERT_EQ(image.GetSize(), (Size{20, 10}));
    EXPECT_EQ(At(image, 2, 3), kRed);
    EXPECT_EQ(At(image, 5, 7), kRed);
    EXPECT_EQ(At(image, 6, 7), kClear);
    EXPECT_EQ(At(image, 5, 8), kClear);
    EXPECT_EQ(At(image, 1, 3), kClear);
}

TEST(ImageDraw, FillsEllipsesWithoutOutline) {
    ImageDraw d(40, 20);
    d.DrawRect(0, 0, 40, 20, Color(255, 255, 255));
    // The ellipse fills its bounding box, with centre (20, 10) and half axes 20 and 10, so (2, 10)
    // is inside while the corners keep the white paper.
    d.DrawEllipse(0, 0, 40, 20, Color(0, 0, 255));
    Image image = d.GetImage();
    EXPECT_EQ(At(image, 20, 10), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(At(image, 2, 10), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(At(image, 0, 0), kWhite);
    EXPECT_EQ(At(image, 39, 19), kWhite);
    EXPECT_EQ(At(image, 20, 0).b, 255); // top of the ellipse reaches the edge
}

TEST(ImageDraw, InvertColourInvertsWhatLiesBelow) {
    ImageDraw d(10, 10);
    d.DrawRect(0, 0, 10, 10, Color(255, 255, 255));
    d.DrawRect(0, 0, 5, 10, Color(255, 0, 0));
    // Each colour channel becomes 255 minus itself and alpha stays 255: red (255, 0, 0) turns to
    // cyan (0, 255, 255) and white to black. Rows 5 and below are untouched.
    d.DrawRect(0, 0, 10, 5, Color::Invert());
    Image image = d.GetImage();
    EXPECT_EQ(At(image, 1, 1), (RGBA{0, 255, 255, 255}));
    EXPECT_EQ(At(image, 8, 1), kBlack);
    EXPECT_EQ(At(image, 1, 8), kRed);
    EXPECT_EQ(At(image, 8, 8), kWhite);
    // Inverting twice gives the picture back.
    d.DrawRect(0, 0, 10, 5, Color::Invert());
    EXPECT_EQ(At(d.GetImage(), 1, 1), kRed);
}

TEST(ImageDraw, DrawsImagesWithTintKeepingAlpha) {
    std::vector<RGBA> pixels = {
        {10, 20, 30, 255}, {40, 50, 60, 255}, {0, 0, 0, 0}, {200, 100, 50, 255}};
    Image image({2, 2}, pixels);
    ImageDraw d(6, 6);
    d.DrawImage(1, 1, image);
    // The tint replaces the colour of every pixel but keeps its alpha, so the transparent pixel at
    // (0, 1) of the image leaves (3, 4) clear. At (3, 3) this copy doesn't overlap the first one.
    d.DrawImage(3, 3, image, Color(0, 128, 0));
    Image out = d.GetImage();
    EXPECT_EQ(At(out, 1, 1), pixels[0]);
    EXPECT_EQ(At(out, 2, 1), pixels[1]);
    EXPECT_EQ(At(out, 1, 2), kClear);
    EXPECT_EQ(At(out, 2, 2), pixels[3]);
    EXPECT_EQ(At(out, 3, 3), (RGBA{0, 128, 0, 255}));
    EXPECT_EQ(At(out, 4, 4), (RGBA{0, 128, 0, 255}));
    EXPECT_EQ(At(out, 3, 4), kClear);
    EXPECT_EQ(At(out, 0, 0), kClear);
}

TEST(ImageDraw, OpaqueImagesReplaceWhatIsUnderThem) {
    EXPECT_FALSE(Image().IsOpaque());
    // A single alpha of 254 is enough to make the image not opaque.
    const Image translucent({2, 1}, {RGBA{1, 2, 3, 255}, RGBA{1, 2, 3, 254}});
    EXPECT_FALSE(translucent.IsOpaque());
    std::vector<RGBA> pixels;
    // Each pixel gets its own colour, so a shifted or swapped row would show. The largest value,
    // 11 * 20 = 220, still fits a byte.
    for (int i = 0; i < 12; i++) pixels.push_back({uint8_t(i * 20), uint8_t(3 * i), 7, 255});
    const Image opaque({4, 3}, pixels);
    EXPECT_TRUE(opaque.IsOpaque());
    ImageDraw d(6, 5);
    d.DrawRect(0, 0, 6, 5, Color(255, 0, 0));
    d.DrawImage(1, 1, opaque);
    const Image out = d.GetImage();
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(At(out, 1 + x, 1 + y), pixels[size_t(4 * y + x)]);
    EXPECT_EQ(At(out, 0, 0), kRed);
    EXPECT_EQ(At(out, 5, 4), kRed);
}

TEST(ImageDraw, StretchesImagesIntoTheRectangle) {
    Image image({2, 2}, {kRed, kWhite, kBlack, RGBA{0, 0, 255, 255}});
    ImageDraw d(24, 24);
    // Each source pixel becomes a 10 by 10 block, and the whole covers 2 to 21 on both axes. The
    // samples at 3 and 20 lie near the outer corners, away from the middle where neighbours may
    // blend.
    d.DrawImage(2, 2, 20, 20, image);
    Image out = d.GetImage();
    EXPECT_EQ(At(out, 3, 3), kRed);
    EXPECT_EQ(At(out, 20, 3), kWhite);
    EXPECT_EQ(At(out, 3, 20), kBlack);
    EXPECT_EQ(At(out, 20, 20), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(At(out, 1, 1), kClear);
    EXPECT_EQ(At(out, 22, 22), kClear);
}

TEST(ImageDraw, ClipoffClipsAndMovesTheOriginOffsetOnlyMoves) {
    ImageDraw d(40, 40);
    // Clips to 10 to 29 on both axes and moves the origin to (10, 10), so the oversized red
    // rectangle below fills just that square.
    d.Clipoff(10, 10, 20, 20);
    d.DrawRect(-5, -5, 100, 100, Color(255, 0, 0));
    // The origin is now (15, 15) and the clip is unchanged, so the black square lands on 15 and
    // 16.
    d.Offset(5, 5);
    d.DrawRect(0, 0, 2, 2, Color(0, 0, 0));
    // Allows rows 15 to 17 and columns from 15, still cut at 29 by the outer clip. The white line
    // then falls on row 16 and overwrites the lower half of the black square.
    d.Clipoff(0, 0, 100, 3); // still inside the outer clip
    d.DrawRect(-100, 1, 300, 1, Color(255, 255, 255));
    // Offset opens a level just as Clipoff does, so three Ends balance the three calls above.
    d.End();
    d.End();
    d.End();
    d.End(); // one End too many is ignored
    // Landing at the top left of the surface shows that both the origin and the clip are back
    // where they started.
    d.DrawRect(0, 0, 2, 2, Color(0, 255, 0));
    Image out = d.GetImage();
    EXPECT_EQ(At(out, 9, 9).a, 0);
    EXPECT_EQ(At(out, 10, 10), kRed);
    EXPECT_EQ(At(out, 29, 29), kRed);
    EXPECT_EQ(At(out, 30, 30), kClear);
    EXPECT_EQ(At(out, 15, 15), kBlack);
    EXPECT_EQ(At(out, 16, 15), kBlack);
    EXPECT_EQ(At(out, 14, 16), kRed); // the inner clip starts at the moved origin
    EXPECT_EQ(At(out, 15, 16), kWhite);
    EXPECT_EQ(At(out, 29, 16), kWhite);
    EXPECT_EQ(At(out, 15, 18), kRed);
    EXPECT_EQ(At(out, 30, 16), kClear);
    EXPECT_EQ(At(out, 1, 1), (RGBA{0, 255, 0, 255}));
}

TEST(ImageDraw, IsPaintingFollowsClipAndSurface) {
    ImageDraw d(40, 40);
    EXPECT_TRUE(d.IsPainting(0, 0, 1, 1));
    EXPECT_FALSE(d.IsPainting(40, 0, 10, 10));
    EXPECT_FALSE(d.IsPainting(-10, -10, 10, 10));
    d.Clipoff(10, 10, 10, 10);
    EXPECT_TRUE(d.IsPainting(0, 0, 1, 1));
    // This rectangle ends exactly where the clip begins, and the next starts exactly where it
    // ends; touching an edge doesn't count as painting.
    EXPECT_FALSE(d.IsPainting(-1, -1, 1, 1));
    EXPECT_FALSE(d.IsPainting(10, 0, 5, 5));
    d.End();
    EXPECT_FALSE(NilDraw().IsPainting(0, 0, 10, 10));
}

TEST(ImageDraw, AbsurdSizesGiveAnEmptySurfaceThatDrawsNothing) {
    // Zero, negative and far too large: the last would need 10,000,000,000 pixels, more than an
    // int can count.
    for (Size s : {Size{0, 10}, Size{-5, 5}, Size{100000, 100000}}) {
        ImageDraw d(s);
        d.DrawRect(0, 0, 10, 10, Color(0, 0, 0));
        d.DrawText(0, 0, u"x", Font(), Color(0, 0, 0));
        EXPECT_TRUE(d.GetImage().IsEmpty());
        EXPECT_FALSE(d.IsPainting(0, 0, 1, 1));
    }
}

// Coordinates near the ends of int, each on a fresh white surface: what lies on the surface is
// painted exactly (the arithmetic does not wrap), what lies beyond it, or beyond any picture, is
// not painted at all.
TEST(ImageDraw, HugeCoordinatesDoNotReachTheRasteriser) {
    struct Case {
        const char* name;
        std::function<void(Draw&)> draw;
        Rect painted; // the pixels of `colour`; all others stay white
        RGBA colour;
    };
    const RGBA blue{0, 0, 255, 255};
    const Case cases[] = {
        {"a rectangle ending just before the surface",
         [](Draw& d) { d.DrawRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, Color(255, 0, 0)); },
         {},
         kRed},
        {"from far left into the surface",
         [](Draw& d) { d.DrawRect(-2147483000, 3, 2147483005, 4, Color(255, 0, 0)); },
         {0, 3, 5, 7},
         kRed},
        {"from inside to far beyond the corner",
         [](Draw& d) { d.DrawRect(5, 6, INT_MAX, INT_MAX, Color(255, 0, 0)); },
         {5, 6, 10, 10},
         kRed},
        {"an ellipse wider than any picture",
         [](Draw& d) { d.DrawEllipse(-2000000000, 0, 2100000000, 10, Color(0, 0, 255)); },
         {},
         blue},
        {"an offset beyond any picture and a rectangle back from it",
         [](Draw& d) {
             d.Offset(INT_MAX, INT_MAX);
             d.DrawRect(INT_MIN, INT_MIN, 10, 10, Color(0, 0, 0));
             d.End();
         },
         {},
         kBlack},
        {"an offset far to the right and a rectangle back from it",
         [](Draw& d) {
             d.Offset(3000000, 0);
             d.DrawRect(-3000000 + 2, 1, 5, INT_MAX, Color(0, 0, 0));
             d.End();
         },
         {2, 1, 7, 10},
         kBlack},
        {"text at that offset",
         [](Draw& d) {
             d.Offset(INT_MAX, INT_MAX);
             d.DrawText(0, 0, u"abc", Font(Font::SANSSERIF, 30000), Color(0, 0, 0));
             d.End();
         },
         {},
         kBlack},
        {"text starting far to the left",
         [](Draw& d) { d.DrawText(INT_MIN, 0, u"abc", Font(Font::SANSSERIF, 10), Color(0, 0, 0)); },
         {},
         kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDraw d(10, 10);
        d.DrawRect(0, 0, 10, 10, Color(255, 255, 255));
        c.draw(d);
        const Image image = d.GetImage();
        int wrong = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const RGBA expected = c.painted.Contains(Point{x, y}) ? c.colour : kWhite;
                if (At(image, x, y) != expected && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
}

class TextDraw : public ::testing::Test {
protected:
    static constexpr int kHeight = 20;
    Font font_ = Font(Font::SANSSERIF, kHeight);

    // Paints on white, as InkColumns needs, with the pen starting at x 10 and the top of the text
    // at y 5; the tests below rely on both numbers. A null dx means the font's own advances.
    Image Paint(std::u16string_view text, const int* dx, Font font) {
        ImageDraw d(200, 40);
        d.DrawRect(0, 0, 200, 40, Color(255, 255, 255));
        d.DrawText(10, 5, text, font, Color(0, 0, 0), dx);
        return d.GetImage();
    }
};

TEST_F(TextDraw, GlyphsLandAtTheGivenAdvances) {
    // Where the ink of one "I" starts relative to its pen position.
    int bearing = FirstInk(InkColumns(Paint(u"I", nullptr, font_), 0, 40), 0) - 10;
    ASSERT_GE(bearing, 0);
    // The pens fall at 10, 40, 57 and 98. The steps are uneven so that the font's own advances
    // couldn't pass, and wide enough that one glyph's ink ends before the search for the next
    // begins. The last value moves the pen past the final glyph, so nothing checks it.
    const int dx[] = {30, 17, 41, 5};
    std::vector<bool> ink = InkColumns(Paint(u"IIII", dx, font_), 0, 40);
    int pen = 10;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(FirstInk(ink, pen), pen + bearing) << "glyph " << i;
        pen += dx[i];
    }
    // Without advances the font's own are used.
    const FontMetrics& m = GetFontMetrics(font_);
    std::vector<bool> natural = InkColumns(Paint(u"II", nullptr, font_), 0, 40);
    EXPECT_EQ(FirstInk(natural, 10 + m.Advance('I')), 10 + m.Advance('I') + bearing);
}

TEST_F(TextDraw, StandsOnTheBaselineBelowTheTop) {
    Image image = Paint(u"I", nullptr, font_);
    int baseline = 5 + GetFontMetrics(font_).Ascent();
    int top = -1, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (At(image, x, y).r < 128) {
                if (top < 0) top = y;
                bottom = y;
            }
    // "I" stands on the baseline without a descender, so its last inked row is the one just above
    // it.
    EXPECT_EQ(bottom, baseline - 1);
    EXPECT_GT(top, 5);
}

TEST_F(TextDraw, UnderlineAndStrikeoutSpanTheAdvances) {
    // Two spaces leave no ink of their own, so any dark pixel belongs to the line. It must span 10
    // to 109, since 10 + 50 + 50 = 110 is the first column after it.
    const int dx[] = {50, 50};
    int baseline = 5 + GetFontMetrics(font_).Ascent();
    // The style is set on a copy, because the style setters change the font they are called on and
    // font_ is shared by both calls.
    Image under = Paint(u"  ", dx, Font(font_).Underline());
    Image strike = Paint(u"  ", dx, Font(font_).Strikeout());
    auto row_with_ink = [](const Image& image, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            if (At(image, 50, y).r < 128) return y;
        return -1;
    };
    // The underline is sought from the baseline down and the strikeout above it, so neither can be
    // mistaken for the other.
    int u = row_with_ink(under, baseline, 40), s = row_with_ink(strike, 0, baseline);
    ASSERT_GE(u, baseline);
    ASSERT_GE(s, 5);
    EXPECT_EQ(At(under, 10, u), kBlack);
    EXPECT_EQ(At(under, 109, u), kBlack);
    EXPECT_EQ(At(under, 110, u), kWhite);
    EXPECT_EQ(At(under, 9, u), kWhite);
    EXPECT_EQ(At(strike, 109, s), kBlack);
    EXPECT_EQ(At(strike, 110, s), kWhite);
}

TEST_F(TextDraw, UnitsTheFaceLacksAreDrawnWithTheFaceThatMeasuredThem) {
    // Liberation Mono has no integral sign; the fallback face measures and draws it.
    Font mono(Font::MONOSPACE, kHeight);
    int advance = GetFontMetrics(mono).Advance(u'\u222B');
    ASSERT_GT(advance, 0);
    std::vector<bool> ink = InkColumns(Paint(u"\u222B", nullptr, mono), 0, 40);
    int first = FirstInk(ink, 0), last = first;
    // When nothing was drawn first is -1 and the loop ends at once, leaving the assertion below to
    // report it.
    for (int x = first; x >= 0 && x < int(ink.size()); ++x)
        if (ink[x]) last = x;
    ASSERT_GE(first, 0) << "nothing drawn";
    // Two pixels of slack on each side allow for soft edges and a glyph that slightly overhangs
    // its advance.
    EXPECT_GE(first, 10 - 2);
    EXPECT_LE(last, 10 + advance + 2);
}

TEST_F(TextDraw, ASurrogatePairMeasuresAndDrawsAsOneCharacter) {
    // U+1F600 in two units: one advance, given to the first unit, and one glyph there. A lone
    // half draws nothing.
    const int advance = GetFontMetrics(font_).SupplementaryAdvance(0x1F600);
    ASSERT_GT(advance, 0) << "no installed face has U+1F600";
    const int dx[] = {advance, 0};
    const Image pair = Paint(u"\U0001F600", dx, font_);
    int first = -1, last = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (const RGBA c = At(pair, x, y); c.r < 200 || c.g < 200 || c.b < 200) {
                if (first < 0 || x < first) first = x;
                last = std::max(last, x);
            }
    ASSERT_GE(first, 0) << "nothing drawn";
    EXPECT_GE(first, 10 - 2);
    EXPECT_LE(last, 10 + advance + 2);
    // Its own glyph, not the missing-glyph box: U+1F601 beside it in the same face looks
    // different.
    const int dx2[] = {GetFontMetrics(font_).SupplementaryAdvance(0x1F601), 0};
    const Image other = Paint(u"\U0001F601", dx2, font_);
    bool differs = false;
    for (int y = 0; y < 40 && !differs; ++y)
        for (int x = 0; x < 200 && !differs; ++x) differs = !(At(pair, x, y) == At(other, x, y));
    EXPECT_TRUE(differs) << "both drawn as the same box";
    const int half[] = {advance};
    std::vector<bool> lone = InkColumns(Paint(u"\xD83D", half, font_), 0, 40);
    EXPECT_EQ(FirstInk(lone, 0), -1);
}

TEST_F(TextDraw, NullInkDrawsNothing) {
    ImageDraw d(50, 30);
    d.DrawText(0, 0, u"Hello", font_, Color::Null());
    // A null text pointer must draw nothing even though the length given is 3.
    d.DrawText(0, 0, nullptr, 3, font_, Color(0, 0, 0));
    Image image = d.GetImage();
    for (size_t i = 0; i < image.GetLength(); ++i) ASSERT_EQ(image.Pixels()[i], kClear);
}

TEST(PainterDraw, PaintRegionLimitsIsPaintingAndUnitsAreReported) {
    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    PainterDraw d(painter, 600);
    EXPECT_EQ(d.GetPixelsPerInch(), 600);
    EXPECT_TRUE(d.IsPainting(50, 50, 10, 10));
    d.SetPaintRegion(QRegion(0, 0, 20, 20));
    EXPECT_TRUE(d.IsPainting(10, 10, 20, 20));
    EXPECT_FALSE(d.IsPainting(30, 30, 10, 10));
    // The paint region stays fixed on the surface while the origin moves: (-10, -10) now means
    // (15, 15), which overlaps the region's 0 to 19, and (0, 0) means (25, 25), which doesn't.
    d.Offset(25, 25);
    EXPECT_TRUE(d.IsPainting(-10, -10, 6, 6));
    EXPECT_FALSE(d.IsPainting(0, 0, 5, 5));
    d.End();
    d.ClearPaintRegion();
    EXPECT_TRUE(d.IsPainting(30, 30, 10, 10));
    // Without a region the surface itself is still the limit, and x 100 is just past its right
    // edge.
    EXPECT_FALSE(d.IsPainting(100, 0, 10, 10));
}

TEST(PainterDraw, WorksInTheUnitsOfThePaintersTransform) {
    // A printer-like surface: 600 units to the inch on a 96-pixel device.
    QImage target(96, 96, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    // One unit is 0.16 pixel, so 300 units reach pixel 48 and 600 units reach 96, the edge of the
    // image. That is why the checks below look at pixels 47 and 48.
    painter.scale(96.0 / 600, 96.0 / 600);
    {
        PainterDraw d(painter, 600);
        EXPECT_TRUE(d.IsPainting(590, 590, 5, 5));
        EXPECT_FALSE(d.IsPainting(600, 0, 5, 5));
        d.Clipoff(300, 300, 300, 300);
        d.DrawRect(0, 0, 1000, 1000, Color(0, 0, 0));
    } // the destructor ends the open Clipoff
    // The inner scope has to close first, because PainterDraw works through this painter and its
    // destructor still has a level to end.
    painter.end();
    EXPECT_EQ(target.pixelColor(47, 47), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(48, 48), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(95, 95), QColor(Qt::black));
}

TEST(PainterDraw, PdfOutputKeepsTheTextSearchable) {
    if (std::system("command -v pdftotext > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext is not installed";
    ImageDraw bootstrap(1, 1); // the first image surface brings up Qt without a display
    QTemporaryDir dir;
    QString path = dir.filePath("text.pdf");
    {
        // The scope makes the drawing surface, the painter and the writer go away in that order,
        // so the PDF is complete before pdftotext reads it.
        QPdfWriter writer(path);
        writer.setResolution(600);
        QPainter painter(&writer);
        PainterDraw d(painter, 600);
        d.DrawText(600, 600, u"Searchable words", Font(Font::SERIF, 100), Color(0, 0, 0));
        // Explicit advances place the letters one by one; the extracted text must still read as
        // the single word "abc".
        const int dx[] = {80, 80, 80};
        d.DrawText(600, 900, u"abc", Font(Font::SANSSERIF, 100).Bold(), Color(0, 0, 0), dx);
    }
    std::string command = "pdftotext '" + path.toStdString() + "' -";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string text;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
    // Searches instead of comparing the whole output, since pdftotext adds line and page breaks of
    // its own.
    EXPECT_NE(text.find("Searchable words"), std::string::npos) << text;
    EXPECT_NE(text.find("abc"), std::string::npos) << text;
}

TEST(Rescale, ScalesSmoothlyAndRefusesEmptyOrAbsurdSizes) {
    Image solid = Solid(3, 3, RGBA{10, 200, 30, 255});
    Image big = Rescale(solid, {7, 5});
    ASSERT_EQ(big.GetSize(), (Size{7, 5}));
    // Smoothing must not alter a uniform image: blending in anything from outside its borders
    // would change the edge pixels.
    for (size_t i = 0; i < big.GetLength(); ++i) ASSERT_EQ(big.Pixels()[i], solid.Pixels()[0]);
    Image two({2, 1}, {kBlack, kWhite});
    // Enlarging two pixels to eight must keep the pure colours at both ends and blend only between
    // them.
    Image wide = Rescale(two, {8, 1});
    EXPECT_EQ(wide.Row(0)[0], kBlack);
    EXPECT_EQ(wide.Row(0)[7], kWhite);
    EXPECT_GT(wide.Row(0)[4].r, 0); // blended across the middle
    EXPECT_TRUE(Rescale(Image(), {5, 5}).IsEmpty());
    EXPECT_TRUE(Rescale(solid, {0, 5}).IsEmpty());
    EXPECT_TRUE(Rescale(solid, {100000, 100000}).IsEmpty());
}

TEST(ImageValue, CopiesShareThePixelsAndBadPixelCountsGiveEmpty) {
    Image a = Solid(2, 2, kRed);
    Image b = a;
    EXPECT_EQ(a.GetId(), b.GetId());
    EXPECT_NE(a.GetId(), 0u);
    // A 3 by 3 image needs 9 pixels, and with 8 the whole image is refused instead of being partly
    // filled.
    EXPECT_TRUE(Image({3, 3}, std::vector<RGBA>(8)).IsEmpty());
    EXPECT_TRUE(Image().IsEmpty());
    EXPECT_EQ(Image().GetId(), 0u);
}

} // namespace

namespace {

// Text taller than Qt's glyph cache should hold is filled from the outlines: an "I" 1500 pixels
// high still inks a stem through the middle of the picture.
TEST(ImageDraw, HugeTextIsFilledFromOutlines) {
    ImageDraw d(1600, 1700);
    d.DrawRect(0, 0, 1600, 1700, Color(255, 255, 255));
    d.DrawText(100, 0, u"I", Font(Font::SANSSERIF, 1500), Color(0, 0, 0));
    const std::vector<bool> ink = InkColumns(d.GetImage(), 800, 801);
    const int first = FirstInk(ink, 0);
    EXPECT_GT(first, 100);
    EXPECT_LT(first, 700);
}

} // namespace
