// Fonts and their metrics: the Font value, the face table, the standard interface font, the
// metrics of a font at a height (measured once, cached) and the tables of upper- and lower-case
// letters. The rich text engine measures through these and nothing else. Part of the drawing
// surface layer (draw/Draw.h is its chief header).
#pragma once

#include "draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------------
// One face of one font file, as fontconfig names it: what a cluster is shaped and drawn with.
struct FontFileId {
    std::string path;   // the file
    int index = 0;      // the face inside a collection (.ttc); 0 for a single font
    std::string family; // fontconfig's first family name of the face
    bool color = false; // a colour font (emoji bitmaps or colour layers)
};

// ---------------------------------------------------------------------------------------------
// Font: face index, flags, height (em size in the surface's units, 0 = standard height) and
// width (0 = natural).

class Font {
public:
    enum Face : uint16_t { STDFONT = 0, SERIF = 4, SANSSERIF = 5, MONOSPACE = 6, SYMBOL = 7 };
    enum Flag : uint16_t {
        BOLD = 0x8000,
        ITALIC = 0x4000,
        UNDERLINE = 0x2000,
        STRIKEOUT = 0x1000,
        NONANTIALIASED = 0x0800,
        TRUETYPEONLY = 0x0400,
    };

    constexpr Font() = default;
    constexpr Font(int face, int height) : face(uint16_t(face)), height(int16_t(height)) {}

    uint16_t face = SANSSERIF;
    uint16_t flags = 0;
    int16_t height = 100;
    int16_t width = 0;

    constexpr bool IsBold() const { return flags & BOLD; }
    constexpr bool IsItalic() const { return flags & ITALIC; }
    constexpr bool IsUnderline() const { return flags & UNDERLINE; }
    constexpr bool IsStrikeout() const { return flags & STRIKEOUT; }
    constexpr Font& Bold(bool b = true) { return SetFlag(BOLD, b); }
    constexpr Font& Italic(bool b = true) { return SetFlag(ITALIC, b); }
    constexpr Font& Underline(bool b = true) { return SetFlag(UNDERLINE, b); }
    constexpr Font& Strikeout(bool b = true) { return SetFlag(STRIKEOUT, b); }
    constexpr Font& Height(int h) {
        height = int16_t(h);
        return *this;
    }
    constexpr Font& Face(int f) {
        face = uint16_t(f);
        return *this;
    }

    friend constexpr bool operator==(const Font&, const Font&) = default;

private:
    constexpr Font& SetFlag(uint16_t f, bool b) {
        flags = b ? uint16_t(flags | f) : uint16_t(flags & ~f);
        return *this;
    }
};

// The face table: 0 the standard interface font, 4 serif, 5 sans serif, 6 monospaced, 7 symbol,
// further faces added by name on demand. Indices are stable for the life of the process.
int GetFaceCount();
std::string GetFaceName(int face);
// Index of the face with this family name (case-insensitive); a name fontconfig does not know
// gives -1. Known names not yet in the table are appended to it.
int FindFaceByName(const std::string& name);

// The standard interface font (face 0 and height 0 resolve to it); the window toolkit sets it
// from the desktop. Defaults: a sans-serif family at 13 pixels. Changing it drops the metrics
// of face 0 from the cache; references already handed out stay valid (with the old values).
// Faces 1 to 3 repeat the families of 4 to 6.
void SetStdFont(const std::string& family, int height);
Font StdFont();
int StdFontHeight();

// ---------------------------------------------------------------------------------------------
// FontMetrics: the metrics of one font at its height, in the same units as the height.
// Advances of every 16-bit unit are measured lazily in pages of 256 and cached; a unit the face
// lacks is measured (and later drawn) with a fallback face. Obtained from GetFontMetrics; the
// returned reference stays valid for the life of the process (or of the installed source).
//
// From the font files (FreeType, design units, no hinting), each value scaled to the height
// (the em size) and rounded half up: ascent and descent are the OS/2 table's usWinAscent and
// usWinDescent; external leading is max(0, hhea line gap - (winAscent + winDescent -
// (hhea ascender - hhea descender))); an advance is the glyph's horizontal advance, scaled to
// the width instead when the font has one, and at most 32767. C0 and C1 controls and
// surrogate halves have advance 0; a unit no installed face has gets the missing-glyph box's.
// Not thread-safe: one thread (the GUI thread) measures.

class FontMetrics {
public:
    virtual ~FontMetrics();

    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int ExternalLeading() const { return external_leading_; }
    int Height() const { return ascent_ + descent_; }

    int Advance(char16_t ch) const {
        const int16_t* page = pages_[ch >> 8];
        if (!page) page = FillPage(ch >> 8);
        return page[ch & 255];
    }

    // Advance of a character beyond U+FFFF, which text gives to the first unit of its
    // surrogate pair (the second unit has none). Not kept per page: such characters are rare.
    // The default is the advance of U+FFFD, one box.
    virtual int SupplementaryAdvance(char32_t c) const;

protected:
    // Measures the 256 units of page `page` (units page * 256 .. page * 256 + 255) into
    // `advances`; called once per page, on first use.
    virtual void MeasurePage(int page, int16_t* advances) const = 0;

    int ascent_ = 0;
    int descent_ = 0;
    int external_leading_ = 0;

private:
    const int16_t* FillPage(int page) const;
    mutable const int16_t* pages_[256] = {};
    mutable std::vector<std::unique_ptr<int16_t[]>> storage_;
};

// Where metrics come from. The default source reads the font files through FreeType; tests
// install a source with known advances.
// (draw/TestFace.h has one with known metrics.)
class FontMetricsSource {
public:
    virtual ~FontMetricsSource();
    // `font` is resolved: face 0 and height 0 replaced, height positive, flags reduced to
    // BOLD and ITALIC.
    virtual std::unique_ptr<FontMetrics> Create(Font font) = 0;
};

// Metrics of `font` (face 0 / height 0 resolved to the standard font); cached per
// (face, flags & (BOLD | ITALIC), height, width).
const FontMetrics& GetFontMetrics(Font font);
// Installs a metrics source (nullptr restores the FreeType source) and drops the cache, which
// ends the life of every FontMetrics reference handed out before.
void SetFontMetricsSource(std::shared_ptr<FontMetricsSource> source);
// Keeps the metrics of the 256 fonts looked up most recently and drops the others, which ends
// the life of every reference to those: call it only where no FontMetrics reference is held,
// between two pieces of work (the fuzz programs call it after every input). Without it, the
// cache keeps every font it was ever asked for.
void TrimFontMetrics();
// Fonts whose metrics the cache holds (for tests and measurements).
size_t GetFontMetricsCount();

// Width of the text as the sum of its advances, and the font's height (ascent + descent).
Size GetTextSize(std::u16string_view text, Font font);

// Character tables of upper- and lower-case letters (Unicode's simple mappings).
bool IsLetter(char16_t ch);
bool IsUpper(char16_t ch);
bool IsLower(char16_t ch);
char16_t ToUpper(char16_t ch);
char16_t ToLower(char16_t ch);
