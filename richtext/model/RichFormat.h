// Character and paragraph formats, numbering and tab stops, and their zoom.
//
// All lengths are in dots, 600 to the inch. Formats are plain values, copied whole.
#pragma once

#include "draw/Draw.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A 128-bit style key held as four words; the all-zero id is the default style. In QTF an id is
// written as 32 hexadecimal digits, w0 first, each word most significant digit first.
struct StyleId {
    uint32_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;

    bool IsNull() const { return (w0 | w1 | w2 | w3) == 0; }
    friend bool operator==(const StyleId&, const StyleId&) = default;

    // 32 lower-case hexadecimal digits.
    std::string ToHex() const;
    // Parses exactly 32 hexadecimal digits; false (and the id unchanged) otherwise.
    bool FromHex(std::string_view hex);
    // 128 random bits from the system's generator.
    static StyleId Random();
};

template <> struct std::hash<StyleId> {
    size_t operator()(const StyleId& id) const noexcept {
        uint64_t a = uint64_t(id.w0) << 32 | id.w1, b = uint64_t(id.w2) << 32 | id.w3;
        return size_t(a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C15ull + (a << 6) + (a >> 2)));
    }
};

// Named values of the format fields below. Each enumerator's value is the number stored for it in
// packed paragraphs and read from QTF, so a field may also hold a number with no name here (a
// packed 16-bit field keeps anything from 0 to 65535); layout treats those as the comments say.

// Vertical position of a run's text: raised or lowered at three fifths of the height.
enum class RichScript : uint8_t { Normal = 0, Super = 1, Sub = 2 };

// Horizontal alignment of a paragraph's lines; other values lay out as left.
enum class RichAlign : int { Left = 1, Right = 2, Center = 3, Justify = 4 };

// What stands before a paragraph's first line; other values draw nothing but hang the lines as
// a bullet does.
enum class RichBullet : int {
    None = 0,
    Disc = 1,
    Ring = 2,
    Square = 3,
    HollowSquare = 4,
    Text = 5, // the first line starts at the margin; the indent applies to the others
};

// Distance between lines; other values are single.
enum class RichLineSpacing : int { Single = 0, OneAndHalf = -1, Double = -2 };

// Alignment of the text at a tab stop; other values act as left.
enum class RichTabAlign : uint8_t { Left = 1, Right = 2, Center = 3 };

// What fills the gap before a tab stop.
enum class RichTabFill : uint8_t { None = 0, Dots = 1, Dashes = 2, Underline = 3 };

// Character format of a run of text.
struct RichRunFormat {
    Font font = Font(Font::SANSSERIF, 100);
    uint32_t language = 0;
    Color text_color = Color(0, 0, 0);
    Color background = Color::Null();
    std::string link_target;    // non-empty: the run is a hyperlink
    std::u16string index_entry; // index entry attached to the run
    RichScript script = RichScript::Normal;
    bool small_caps = false;
    bool dashed = false;

    friend bool operator==(const RichRunFormat&, const RichRunFormat&) = default;
};

struct RichNumbering {
    std::string number_prefix;
    std::string number_suffix;
    bool number_restart = false;
    // Style of each level, outermost first: 0 none, 1 decimal, 2 decimal from zero, 3 a..z,
    // 4 A..Z, 5 lower-case Roman, 6 upper-case Roman.
    std::array<uint8_t, 8> number_levels{};

    friend bool operator==(const RichNumbering&, const RichNumbering&) = default;
};

struct RichTabStop {
    int32_t position = 0; // from the left edge of the paragraph's area, margin included
    RichTabAlign align = RichTabAlign::Left;
    RichTabFill fill = RichTabFill::None;

    friend bool operator==(const RichTabStop&, const RichTabStop&) = default;
};

struct RichParaFormat {
    RichNumbering numbering;
    RichRunFormat run_format;
    RichAlign align = RichAlign::Left;
    int space_before = 0;
    int left_margin = 0;
    int first_indent = 0;
    int right_margin = 0;
    int space_after = 0;
    int tab_size = 296; // 0: no default tab stops
    RichBullet bullet = RichBullet::None;
    RichLineSpacing line_spacing = RichLineSpacing::Single;
    bool page_break_before = false;
    bool keep_together = false;
    bool keep_with_next = false;
    bool allow_orphans = false;
    std::vector<RichTabStop> tab_stops;
    std::string label;
    StyleId style_id;

    friend bool operator==(const RichParaFormat&, const RichParaFormat&) = default;
};

bool HasNumbering(const RichNumbering& numbering);
bool HasNumbering(const RichParaFormat& format);
// Deepest level in use (1..8); 0 with only a prefix or suffix; -1 without numbering.
int NumberingLevel(const RichNumbering& numbering);
int NumberingLevel(const RichParaFormat& format);
bool NumberingDiffers(const RichParaFormat& a, const RichParaFormat& b);
bool TabStopsEqual(const RichParaFormat& a, const RichParaFormat& b);

// The running counts of a numbered list, one per level, outermost first.
struct RichNumberCounters {
    std::array<int32_t, 8> n{};

    void ApplyRestart(const RichNumbering& numbering);
    void Advance(const RichNumbering& numbering);
    void Clear();
    void ApplyRestart(const RichParaFormat& format) { ApplyRestart(format.numbering); }
    void Advance(const RichParaFormat& format) { Advance(format.numbering); }
};

// The number text of a paragraph: prefix + levels joined by "." + suffix (UTF-8).
std::string FormatNumber(const RichNumberCounters& counters, const RichNumbering& numbering);
inline std::string FormatNumber(const RichNumberCounters& counters, const RichParaFormat& format) {
    return FormatNumber(counters, format.numbering);
}

// v * m / d with a 64-bit product, truncated toward zero; 0 when d is 0.
inline int ZoomLength(int v, int m, int d) {
    return d == 0 ? 0 : int(int64_t(v) * m / d);
}

void ZoomRunFormat(RichRunFormat& format, int m, int d);

// Clamps the format's lengths (spacing, margins, indent, tab size and stops) to what layout can
// add up without overflow; documents can carry any int there.
void ClampParaFormatExtents(RichParaFormat& format);
void ZoomParaFormat(RichParaFormat& format, int m, int d);
