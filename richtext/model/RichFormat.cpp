// Formats: style ids, numbering (levels, counters, number text) and the zoom of formats.
#include "richtext/model/RichFormat.h"
#include "richtext/model/RichFormatFields.h"

#include "draw/Limits.h"

#include <algorithm>
#include <climits>
#include <random>
#include <type_traits>

// Takes four bits at a time from the top of each word, so leading zeros are kept: a w0 of 0x1a
// gives "0000001a" as the first eight digits.
std::string StyleId::ToHex() const {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (uint32_t w : {w0, w1, w2, w3})
        for (int shift = 28; shift >= 0; shift -= 4) out += digits[(w >> shift) & 15];
    return out;
}

// Accepts both cases of letters, while ToHex writes lower case, so an id read in capitals is
// written back in small letters.
bool StyleId::FromHex(std::string_view hex) {
    if (hex.size() != 32) return false;
    // Digits collect in a local array, so a bad character halfway through leaves the id as it was.
    uint32_t w[4] = {};
    for (size_t i = 0; i < 32; i++) {
        char c = hex[i];
        uint32_t v;
        if (c >= '0' && c <= '9')
            v = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v = uint32_t(c - 'A' + 10);
        else
            return false;
        // Digits 0 to 7 fill the first word, 8 to 15 the second, and so on; each shifts the
        // earlier ones up by four bits.
        w[i / 8] = w[i / 8] << 4 | v;
    }
    w0 = w[0];
    w1 = w[1];
    w2 = w[2];
    w3 = w[3];
    return true;
}

StyleId StyleId::Random() {
    // One generator is opened on the first call and shared by later ones.
    static std::random_device device;
    StyleId id;
    do {
        id.w0 = device();
        id.w1 = device();
        id.w2 = device();
        id.w3 = device();
    } while (id.IsNull()); // the null id is the default style, never a new one
    return id;
}

// A restart flag alone does not count as numbering.
bool HasNumbering(const RichNumbering& numbering) {
    if (!numbering.number_prefix.empty() || !numbering.number_suffix.empty()) return true;
    for (uint8_t level : numbering.number_levels)
        if (level) return true;
    return false;
}

bool HasNumbering(const RichParaFormat& format) {
    return HasNumbering(format.numbering);
}

namespace {

// Index of the deepest level whose style is set, or -1.
int DeepestLevel(const RichNumbering& numbering) {
    for (int i = 7; i >= 0; i--)
        if (numbering.number_levels[size_t(i)]) return i;
    return -1;
}

} // namespace

// With number_levels {1, 0, 3} the deepest index is 2 and the result is 3: unused levels in
// between still count as depth.
int NumberingLevel(const RichNumbering& numbering) {
    int deepest = DeepestLevel(numbering);
    if (deepest >= 0) return deepest + 1;
    return numbering.number_prefix.empty() && numbering.number_suffix.empty() ? -1 : 0;
}

int NumberingLevel(const RichParaFormat& format) {
    return NumberingLevel(format.numbering);
}

bool NumberingDiffers(const RichParaFormat& a, const RichParaFormat& b) {
    // Compares the whole numbering, so a different prefix, suffix or restart flag counts as well
    // as different levels.
    return !(a.numbering == b.numbering);
}

bool TabStopsEqual(const RichParaFormat& a, const RichParaFormat& b) {
    return a.tab_stops == b.tab_stops;
}

// Must run before Advance for the same paragraph: it sets the count to 0 so that Advance makes it
// 1. Counts {3, 2} with a restart at the second level become {3, 0} and then {3, 1}.
void RichNumberCounters::ApplyRestart(const RichNumbering& numbering) {
    if (!numbering.number_restart) return;
    int deepest = DeepestLevel(numbering);
    // A numbering with only a prefix or suffix has no level of its own and restarts the outermost
    // one.
    n[size_t(deepest < 0 ? 0 : deepest)] = 0;
}

// Counts the paragraph at its deepest level only. Outer counts stay and inner ones go back to 0,
// so {2, 3, 4} advanced at the second level becomes {2, 4, 0}. A paragraph without levels changes
// nothing.
void RichNumberCounters::Advance(const RichNumbering& numbering) {
    int deepest = DeepestLevel(numbering);
    if (deepest < 0) return;
    n[size_t(deepest)]++;
    for (size_t i = size_t(deepest) + 1; i < n.size(); i++) n[i] = 0;
}

void RichNumberCounters::Clear() {
    n.fill(0);
}

namespace {

// The magnitude of a counter, without overflow for the smallest int.
uint32_t Magnitude(int32_t v) {
    // Negating in unsigned arithmetic is defined for every value: the smallest int gives
    // 2147483648.
    return v < 0 ? 0u - uint32_t(v) : uint32_t(v);
}

// The value minus 1 in base 26 with the digits a..z: 1 is a, 26 is z, 27 is ba.
std::string Letters(int32_t value, char a) {
    uint32_t v = Magnitude(value);
    // Zero has no letter and gives an empty text; it must be caught before the decrement, which
    // would wrap around.
    if (v == 0) return {};
    v--;
    std::string digits;
    // The test comes last so that 1, which is 0 by now, still yields its one digit.
    do {
        digits.insert(digits.begin(), char(a + v % 26));
        v /= 26;
    } while (v > 0);
    return value < 0 ? "-" + digits : digits;
}

std::string Roman(int32_t value, bool upper) {
    static const struct {
        uint32_t value;
        const char* text;
    } table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                 {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                 {5, "V"},    {4, "IV"},   {1, "I"}};
    std::string out;
    uint32_t v = Magnitude(value);
    // The thousands of a huge counter would make a text of millions of letters; such numbers
    // are written in decimal.
    if (v / 1000 > uint32_t(limits::kMaxRomanThousands)) return std::to_string(value);
    // Takes the largest step that fits, so the table must stay in falling order with the
    // subtractive pairs in it: 1994 gives M, CM, XC, IV. Zero gives an empty text.
    for (const auto& step : table)
        while (v >= step.value) {
            out += step.text;
            v -= step.value;
        }
    if (!upper)
        for (char& c : out) c = char(c - 'A' + 'a');
    return value < 0 ? "-" + out : out;
}

} // namespace

// Levels without a style are skipped with their dot. Styles 1 and 3 on the first two levels,
// counts 2 and 3 and the suffix ")" give "2.c)".
std::string FormatNumber(const RichNumberCounters& counters, const RichNumbering& numbering) {
    std::string text;
    for (size_t i = 0; i < 8; i++) {
        int style = numbering.number_levels[i];
        if (!style) continue;
        if (!text.empty()) text += '.';
        int32_t v = counters.n[i];
        switch (style) {
        case 1:
            text += std::to_string(v);
            break;
        case 2:
            // Widened first, since subtracting 1 from the smallest int would overflow.
            text += std::to_string(int64_t(v) - 1);
            break;
        case 3:
            text += Letters(v, 'a');
            break;
        case 4:
            text += Letters(v, 'A');
            break;
        case 5:
            text += Roman(v, false);
            break;
        case 6:
            text += Roman(v, true);
            break;
        default:
            break;
        }
    }
    return numbering.number_prefix + text + numbering.number_suffix;
}

void ZoomRunFormat(RichRunFormat& format, int m, int d) {
    if (d == 0) return;
    // Adding d / 2 rounds a positive height to the nearest unit: 101 at 1/2 gives 51, where
    // ZoomLength would give 50. A zero divisor leaves the height alone, while the lengths below
    // become 0.
    format.font.height = int16_t((int64_t(format.font.height) * m + d / 2) / d);
}

void ZoomParaFormat(RichParaFormat& format, int m, int d) {
    ZoomRunFormat(format.run_format, m, d);
    // The indent is zoomed as the difference of two zoomed edges; documents may put both edges
    // near the ends of int, so they are added and zoomed in 64 bits.
    const int64_t left = format.left_margin;
    auto zoom = [&](int64_t v) { return d == 0 ? 0 : v * m / d; };
    ForEachHeaderField([&](const RichFieldInfo& info, auto member) {
        auto& v = format.*member;
        using T = std::remove_reference_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int>) {
            if (info.zoom == RichZoom::Length)
                v = ZoomLength(v, m, d);
            else if (info.zoom == RichZoom::Indent)
                v = int(std::clamp<int64_t>(zoom(left + v) - zoom(left), INT_MIN, INT_MAX));
        } else if constexpr (std::is_same_v<T, std::vector<RichTabStop>>) {
            if (info.zoom == RichZoom::Length)
                for (RichTabStop& stop : v) stop.position = ZoomLength(stop.position, m, d);
        }
    });
}

// Limits both signs, because margins and indents may be negative. The run format is not touched.
void ClampParaFormatExtents(RichParaFormat& f) {
    auto clamp = [](int& v) {
        v = std::clamp(v, -limits::kMaxLayoutExtent, limits::kMaxLayoutExtent);
    };
    for (int* v : {&f.space_before, &f.left_margin, &f.first_indent, &f.right_margin,
                   &f.space_after, &f.tab_size})
        clamp(*v);
    for (RichTabStop& stop : f.tab_stops) clamp(stop.position);
}
