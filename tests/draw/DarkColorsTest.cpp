// Document colours mapped for a dark paper: hue kept, lightness flipped, text readable.
#include "draw/DarkColors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double Hue(Color c) {
    const OkLab lab = ToOkLab(c);
    return std::atan2(lab.b, lab.a) * 180 / std::numbers::pi;
}
double Chroma(Color c) {
    const OkLab lab = ToOkLab(c);
    return std::hypot(lab.a, lab.b);
}
double HueDistance(double a, double b) {
    const double d = std::fabs(a - b);
    return d > 180 ? 360 - d : d;
}

// The web accessibility guidelines' relative luminance of an sRGB colour, and their contrast
// ratio of two colours.
double RelativeLuminance(Color c) {
    auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.GetR()) + 0.7152 * linear(c.GetG()) + 0.0722 * linear(c.GetB());
}
double WebContrast(Color a, Color b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The guidelines' least contrast of normal text with its background.
constexpr double kReadableContrast = 4.5;

// The colours documents use, light-paper colours all of them; and the dark papers of themes.
const Color kInks[] = {
    Color(0, 0, 0),       Color(0, 0, 128),   Color(0, 0, 255),   Color(128, 0, 0),
    Color(255, 0, 0),     Color(0, 128, 0),   Color(0, 128, 128), Color(128, 0, 255),
    Color(128, 128, 0),   Color(255, 0, 255), Color(255, 128, 0), Color(64, 64, 64),
    Color(128, 128, 128), Color(0, 255, 0),   Color(255, 255, 0), Color(192, 192, 192),
    Color(255, 255, 255), Color(20, 40, 90),  Color(200, 30, 90),
};
const Color kDarkPapers[] = {Color(36, 36, 36), Color(0, 0, 0), Color(53, 53, 53),
                             Color(30, 30, 46), Color(90, 90, 90)};

TEST(DarkColors, InkKeepsItsHueAndStandsOutFromThePaper) {
    for (Color paper : kDarkPapers)
        for (Color c : kInks) {
            SCOPED_TRACE(testing::Message()
                         << "ink " << c.GetR() << "," << c.GetG() << "," << c.GetB() << " on "
                         << paper.GetR() << "," << paper.GetG() << "," << paper.GetB());
            const Color m = DarkInk(c, paper);
            EXPECT_GE(WebContrast(m, paper), kReadableContrast);
            // Colours with a hue keep it; greys stay grey.
            if (Chroma(c) > 0.08) {
                ASSERT_GT(Chroma(m), 0.03);
                EXPECT_LT(HueDistance(Hue(c), Hue(m)), 4.0);
            } else if (Chroma(c) < 0.001) {
                EXPECT_LT(Chroma(m), 0.01);
            }
        }
}

TEST(DarkColors, LightnessIsFlippedAroundThePaper) {
    const Color paper(36, 36, 36);
    // White backgrounds become the paper; dark ink becomes light, light fills dark.
    EXPECT_EQ(DarkFill(Color(255, 255, 255), paper), paper);
    EXPECT_EQ(DarkInk(Color(0, 0, 0), paper), Color(255, 255, 255));
    EXPECT_GT(ToOkLab(DarkInk(Color(0, 0, 128), paper)).L, 0.7) << "navy becomes light blue";
    const Color yellow = DarkFill(Color(255, 255, 192), paper);
    EXPECT_LT(ToOkLab(yellow).L, 0.45);
    EXPECT_GT(ToOkLab(yellow).L, ToOkLab(paper).L);
    // Darker on white stays the more prominent on the dark paper: navy > blue in lightness.
    EXPECT_GT(ToOkLab(DarkInk(Color(0, 0, 128), paper)).L,
              ToOkLab(DarkInk(Color(128, 128, 255), paper)).L);
    // Links stay apart from the body text.
    EXPECT_NE(DarkInk(Color(0, 0, 255), paper), DarkInk(Color(0, 0, 0), paper));
}

TEST(DarkColors, IdentityOnLightPaperAndForSpecialColours) {
    for (Color paper :
         {Color(255, 255, 255), Color(255, 255, 200), Color(120, 120, 120), Color::Null()})
        for (Color c : kInks) {
            EXPECT_EQ(DarkInk(c, paper), c);
            EXPECT_EQ(DarkFill(c, paper), c);
        }
    const Color paper(36, 36, 36);
    EXPECT_TRUE(DarkInk(Color::Null(), paper).IsNull());
    EXPECT_TRUE(DarkFill(Color::Null(), paper).IsNull());
    EXPECT_TRUE(DarkInk(Color::Invert(), paper).IsInvert());
    EXPECT_TRUE(DarkFill(Color::Invert(), paper).IsInvert());
    EXPECT_TRUE(IsDarkPaper(Color(99, 99, 99)));
    EXPECT_FALSE(IsDarkPaper(Color(100, 100, 100)));
}

TEST(DarkColors, TheSameColourMapsTheSameWayEveryTime) {
    const Color paper(36, 36, 36);
    std::vector<Color> first;
    for (Color c : kInks) first.push_back(DarkInk(c, paper));
    // Many other colours through the cache in between, inks and fills, two papers.
    for (int i = 0; i < 4096; ++i) {
        const Color c(i * 37, i * 11, i * 5);
        DarkInk(c, paper);
        DarkFill(c, Color(20, 20, 20));
    }
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(DarkInk(kInks[i], paper), first[i]);
    // Ink and fill of one colour are kept apart.
    EXPECT_NE(DarkInk(Color(255, 255, 255), paper), DarkFill(Color(255, 255, 255), paper));
}

TEST(DarkColors, ContrastRatioFollowsTheWebFormula) {
    EXPECT_NEAR(ContrastRatio(Color(0, 0, 0), Color(255, 255, 255)), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Color(255, 255, 255), Color(0, 0, 0)), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Color(118, 118, 118), Color(255, 255, 255)), 4.54, 0.01);
    EXPECT_DOUBLE_EQ(ContrastRatio(Color(40, 50, 60), Color(40, 50, 60)), 1.0);
    // Every ink against every paper, and pairs across the whole range of each channel.
    for (Color paper : kDarkPapers)
        for (Color c : kInks) EXPECT_NEAR(ContrastRatio(c, paper), WebContrast(c, paper), 1e-9);
    for (int v = 0; v < 256; v += 5) {
        const Color a(v, 255 - v, v / 2), b(255 - v, v / 3, v);
        EXPECT_NEAR(ContrastRatio(a, b), WebContrast(a, b), 1e-9) << v;
    }
}

} // namespace
