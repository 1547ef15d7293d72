// OKLab conversions after Björn Ottosson's definition (linear sRGB through an LMS cone space and
// a cube root). Lightness is searched by bisection on the final 8-bit colour, so the contrast a
// mapped ink promises is the contrast of the bytes that get painted.
#include "draw/DarkColors.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

double ToLinear(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int ToByte(double linear) {
    const double c = std::clamp(linear, 0.0, 1.0);
    const double s = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return int(std::lround(s * 255));
}

double Luminance(Color c) {
    return 0.2126 * ToLinear(c.GetR()) + 0.7152 * ToLinear(c.GetG()) + 0.0722 * ToLinear(c.GetB());
}

struct Linear {
    double r, g, b;
    bool InGamut() const {
        constexpr double e = 1e-9;
        return r >= -e && r <= 1 + e && g >= -e && g <= 1 + e && b >= -e && b <= 1 + e;
    }
};

Linear FromOkLab(double L, double a, double b) {
    const double l = std::pow(L + 0.3963377774 * a + 0.2158037573 * b, 3);
    const double m = std::pow(L - 0.1055613458 * a - 0.0638541728 * b, 3);
    const double s = std::pow(L - 0.0894841775 * a - 1.2914855480 * b, 3);
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

// The sRGB colour of lightness L and hue (a, b), with as much of the chroma as sRGB holds there.
Color InGamut(double L, double a, double b) {
    L = std::clamp(L, 0.0, 1.0);
    Linear c = FromOkLab(L, a, b);
    if (!c.InGamut()) {
        double lo = 0, hi = 1; // fraction of the chroma kept; lo is always in gamut
        for (int i = 0; i < 24; ++i) {
            const double mid = (lo + hi) / 2;
            (FromOkLab(L, a * mid, b * mid).InGamut() ? lo : hi) = mid;
        }
        c = FromOkLab(L, a * lo, b * lo);
    }
    return Color(ToByte(c.r), ToByte(c.g), ToByte(c.b));
}

double FlippedLightness(double L, double paper_L) {
    return paper_L + (1 - L) * (1 - paper_L);
}

Color MapInk(Color c, Color paper) {
    const OkLab lab = ToOkLab(c);
    const double from = FlippedLightness(lab.L, ToOkLab(paper).L);
    Color best = InGamut(from, lab.a, lab.b);
    if (ContrastRatio(best, paper) >= kDarkInkContrast) return best;
    const Color top = InGamut(1, lab.a, lab.b);
    if (ContrastRatio(top, paper) < kDarkInkContrast) return top; // a paper too light for it
    double lo = from, hi = 1;
    best = top;
    for (int i = 0; i < 20; ++i) {
        const double mid = (lo + hi) / 2;
        const Color m = InGamut(mid, lab.a, lab.b);
        if (ContrastRatio(m, paper) >= kDarkInkContrast) {
            hi = mid;
            best = m;
        } else {
            lo = mid;
        }
    }
    return best;
}

Color MapFill(Color c, Color paper) {
    const OkLab lab = ToOkLab(c);
    return InGamut(FlippedLightness(lab.L, ToOkLab(paper).L), lab.a, lab.b);
}

// Painting asks for the same few colours over and over: a small direct-mapped cache per thread.
struct CacheEntry {
    uint32_t color = 0, paper = 0, result = 0;
    bool ink = false, used = false;
};
constexpr size_t kCacheSize = 64;

template <bool kInk> Color Cached(Color c, Color paper) {
    if (c.IsNull() || c.IsInvert() || paper.IsInvert() || !IsDarkPaper(paper)) return c;
    thread_local std::array<CacheEntry, kCacheSize> cache;
    const uint32_t h = (c.GetRaw() * 2654435761u) ^ (paper.GetRaw() * 40503u) ^ (kInk ? 1u : 0u);
    CacheEntry& e = cache[(h >> 7) % kCacheSize];
    if (e.used && e.color == c.GetRaw() && e.paper == paper.GetRaw() && e.ink == kInk)
        return Color::FromRaw(e.result);
    const Color r = kInk ? MapInk(c, paper) : MapFill(c, paper);
    e = {c.GetRaw(), paper.GetRaw(), r.GetRaw(), kInk, true};
    return r;
}

} // namespace

bool IsDarkPaper(Color paper) {
    if (paper.IsNull() || paper.IsInvert()) return false;
    return (paper.GetR() * 77 + paper.GetG() * 151 + paper.GetB() * 28) >> 8 < 100;
}

OkLab ToOkLab(Color c) {
    const double r = ToLinear(c.GetR()), g = ToLinear(c.GetG()), b = ToLinear(c.GetB());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double ContrastRatio(Color a, Color b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color DarkInk(Color c, Color paper) {
    return Cached<true>(c, paper);
}

Color DarkFill(Color c, Color paper) {
    return Cached<false>(c, paper);
}
