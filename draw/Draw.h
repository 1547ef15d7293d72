// The drawing surface layer: colours, fonts and their metrics, images, the Draw interface and
// its surfaces, image decoders and the shared image cache.
//
// This is the only seam between the rich text engine and the platform: the engine measures
// through FontMetrics and paints through Draw, nothing else. No Qt type appears in this header;
// the Qt-backed surfaces live behind it (see PainterDraw.h for the one bridge the window
// layers use).
#pragma once

#include "draw/Geometry.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Color: 32 bits, red in the low byte, then green, then blue. 0xFFFFFFFF is the null colour
// (draws nothing); 0x800000FF is the invert colour (a filled area inverts what lies below).

class Color {
public:
    constexpr Color() = default;
    constexpr Color(int r, int g, int b)
        : value_(uint32_t(r & 255) | uint32_t(g & 255) << 8 | uint32_t(b & 255) << 16) {}
    static constexpr Color FromRaw(uint32_t raw) {
        Color c;
        c.value_ = raw;
        return c;
    }
    static constexpr Color Null() { return FromRaw(0xFFFFFFFFu); }
    static constexpr Color Invert() { return FromRaw(0x800000FFu); }

    constexpr uint32_t GetRaw() const { return value_; }
    constexpr int GetR() const { return int(value_ & 255); }
    constexpr int GetG() const { return int(value_ >> 8 & 255); }
    constexpr int GetB() const { return int(value_ >> 16 & 255); }
    constexpr bool IsNull() const { return value_ == 0xFFFFFFFFu; }
    constexpr bool IsInvert() const { return value_ == 0x800000FFu; }

    friend constexpr bool operator==(Color a, Color b) { return a.value_ == b.value_; }

private:
    uint32_t value_ = 0; // black
};

// System colours; they follow the desktop's theme once the window toolkit has set them.
Color SColorText();  // black by default
Color SColorPaper(); // white by default
Color SColorFace();  // 192, 192, 192 by default
void SetSystemColors(Color text, Color paper, Color face);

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

// ---------------------------------------------------------------------------------------------
// Image: a raster image with its hot spot and physical size in dots (0, 0 = not given).
// Pixels are straight (not premultiplied) RGBA, rows top to bottom. A cheap-to-copy value:
// copies share the pixels, which are never changed after creation.

struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

class Image {
public:
    Image() = default;
    // pixels.size() must be size.cx * size.cy.
    Image(Size size, std::vector<RGBA> pixels, Point hot_spot = {}, Size dots = {});

    bool IsEmpty() const { return !data_ || data_->size.cx <= 0 || data_->size.cy <= 0; }
    Size GetSize() const { return data_ ? data_->size : Size{}; }
    int GetWidth() const { return GetSize().cx; }
    int GetHeight() const { return GetSize().cy; }
    Point GetHotSpot() const { return data_ ? data_->hot_spot : Point{}; }
    Size GetDots() const { return data_ ? data_->dots : Size{}; }
    const RGBA* Pixels() const { return data_ ? data_->pixels.data() : nullptr; }
    const RGBA* Row(int y) const { return Pixels() + size_t(y) * size_t(GetWidth()); }
    size_t GetLength() const { return data_ ? data_->pixels.size() : 0; }
    // Identity of the shared pixel buffer (0 for an empty image).
    uintptr_t GetId() const { return reinterpret_cast<uintptr_t>(data_.get()); }
    // Whether every pixel has full alpha (false for an empty image). Found once per pixel
    // buffer, on first asking.
    bool IsOpaque() const;

private:
    struct Data {
        Size size;
        Point hot_spot;
        Size dots;
        std::vector<RGBA> pixels;
        mutable std::atomic<int8_t> opaque{-1}; // -1 not known yet, else 0 or 1
    };
    std::shared_ptr<const Data> data_;
};

// The image rescaled (smoothly) to `size`; an empty image or size gives an empty image.
Image Rescale(const Image& image, Size size);

// ---------------------------------------------------------------------------------------------
// Drawing: a recorded drawing, its own size and its command stream (the byte form produced by
// DrawingDraw and replayed by Draw::DrawDrawing).

struct Drawing {
    Size size;
    std::string data;
    bool IsEmpty() const { return data.empty(); }
    friend bool operator==(const Drawing&, const Drawing&) = default;
};

// ---------------------------------------------------------------------------------------------
// Draw: a drawing surface. Coordinates are ints in the surface's units, relative to the current
// origin; Clipoff and Offset push a state that End pops.

class Draw {
public:
    virtual ~Draw();

    // Fills the rectangle; the invert colour inverts what lies below, the null colour does
    // nothing.
    virtual void DrawRect(int x, int y, int cx, int cy, Color color) = 0;
    void DrawRect(const Rect& r, Color color) {
        DrawRect(r.left, r.top, r.Width(), r.Height(), color);
    }
    // Fills the ellipse inscribed in the rectangle, without outline.
    virtual void DrawEllipse(int x, int y, int cx, int cy, Color color) = 0;
    // Draws n units of text with the top of the text cell at y. `dx`, when not null, gives the
    // advance of each unit; otherwise the font's own advances are used. Underline and strikeout
    // flags of the font are drawn as part of the text.
    virtual void DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                          const int* dx = nullptr) = 0;
    void DrawText(int x, int y, std::u16string_view text, Font font, Color ink,
                  const int* dx = nullptr) {
        DrawText(x, y, text.data(), int(text.size()), font, ink, dx);
    }
    // Draws the image with its top-left corner at x, y, at its pixel size; a non-null tint
    // replaces the colour of every pixel, keeping its alpha.
    virtual void DrawImage(int x, int y, const Image& image, Color tint = Color::Null()) = 0;
    // Draws the image stretched into the rectangle.
    virtual void DrawImage(int x, int y, int cx, int cy, const Image& image) = 0;
    // Replays a recorded drawing scaled into the rectangle.
    virtual void DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) = 0;

    // Clips to the rectangle and moves the origin to its top-left corner.
    virtual void Clipoff(int x, int y, int cx, int cy) = 0;
    void Clipoff(const Rect& r) { Clipoff(r.left, r.top, r.Width(), r.Height()); }
    // Moves the origin.
    virtual void Offset(int x, int y) = 0;
    // Ends the latest Clipoff or Offset.
    virtual void End() = 0;

    // Would anything drawn into this rectangle reach the surface (inside the clip and, on a
    // window, the region being repainted)?
    virtual bool IsPainting(int x, int y, int cx, int cy) const = 0;
    bool IsPainting(const Rect& r) const {
        return IsPainting(r.left, r.top, r.Width(), r.Height());
    }

    // Units per inch of the surface: 96 for screens and images, 600 for printers in dots.
    virtual int GetPixelsPerInch() const { return 96; }
};

// A surface that draws nothing and paints nowhere.
class NilDraw : public Draw {
public:
    void DrawRect(int, int, int, int, Color) override {}
    void DrawEllipse(int, int, int, int, Color) override {}
    void DrawText(int, int, const char16_t*, int, Font, Color, const int*) override {}
    void DrawImage(int, int, const Image&, Color) override {}
    void DrawImage(int, int, int, int, const Image&) override {}
    void DrawDrawing(int, int, int, int, const Drawing&) override {}
    void Clipoff(int, int, int, int) override {}
    void Offset(int, int) override {}
    void End() override {}
    bool IsPainting(int, int, int, int) const override { return false; }
};

// A surface whose painting becomes an Image. It starts fully transparent. Making one brings up
// a Qt application on the "offscreen" platform when the process has none yet, so images and
// text paint without a display (see draw/GuiBootstrap.cpp). A size beyond 2^26 pixels, or an
// empty one, gives a surface that draws nothing and an empty image.
class ImageDraw : public Draw {
public:
    ImageDraw(int cx, int cy);
    explicit ImageDraw(Size size) : ImageDraw(size.cx, size.cy) {}
    ~ImageDraw() override;

    // The picture painted so far.
    Image GetImage() const;

    void DrawRect(int x, int y, int cx, int cy, Color color) override;
    void DrawEllipse(int x, int y, int cx, int cy, Color color) override;
    void DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                  const int* dx = nullptr) override;
    void DrawImage(int x, int y, const Image& image, Color tint = Color::Null()) override;
    void DrawImage(int x, int y, int cx, int cy, const Image& image) override;
    void DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) override;
    void Clipoff(int x, int y, int cx, int cy) override;
    void Offset(int x, int y) override;
    void End() override;
    bool IsPainting(int x, int y, int cx, int cy) const override;

    using Draw::Clipoff;
    using Draw::DrawImage;
    using Draw::DrawRect;
    using Draw::DrawText;
    using Draw::IsPainting;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A surface that records what is drawn into a Drawing of the given size. The command stream is
// versioned (its first byte) and compact (varints); see draw/DrawingDraw.cpp for the layout.
// Text keeps its font and, when given, its advances; replay places every unit on its scaled
// position. Images are stored whole (zlib). An End without its Clipoff or Offset is not
// recorded.
class DrawingDraw : public Draw {
public:
    DrawingDraw(int cx, int cy);
    ~DrawingDraw() override;
    Drawing GetResult() const;

    void DrawRect(int x, int y, int cx, int cy, Color color) override;
    void DrawEllipse(int x, int y, int cx, int cy, Color color) override;
    void DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                  const int* dx = nullptr) override;
    void DrawImage(int x, int y, const Image& image, Color tint = Color::Null()) override;
    void DrawImage(int x, int y, int cx, int cy, const Image& image) override;
    void DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) override;
    void Clipoff(int x, int y, int cx, int cy) override;
    void Offset(int x, int y) override;
    void End() override;
    bool IsPainting(int x, int y, int cx, int cy) const override;

    using Draw::Clipoff;
    using Draw::DrawImage;
    using Draw::DrawRect;
    using Draw::DrawText;
    using Draw::IsPainting;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Replays a recorded drawing scaled into the rectangle of `draw`: clipped to it, coordinates
// mapped by v * target / size (64-bit, truncated), extents as differences of mapped ends,
// font heights by the vertical ratio. A malformed stream stops the replay at the first bad
// command; nothing is drawn past it, and every state it opened is ended. A stream of another
// version draws nothing. Nested drawings go at most 8 deep and one replay runs at most 2^20
// commands.
void PlayDrawing(Draw& draw, const Rect& target, const Drawing& drawing);

// ---------------------------------------------------------------------------------------------
// Image decoders, offered in registration order: BMP first, then PNG. A decoder answers whether
// it recognises the data; decoding failure gives an empty image. The physical size in dots
// comes from the file's resolution in pixels per metre: pixels * 600 / (ppm * 0.0254), rounded
// half up; 0, 0 when the file gives none.

struct ImageDecoder {
    const char* name;
    bool (*recognises)(std::string_view data);
    Image (*decode)(std::string_view data);
};
const std::vector<ImageDecoder>& GetImageDecoders();
Image DecodePNG(std::string_view data);
Image DecodeBMP(std::string_view data);
bool IsPNGData(std::string_view data);
bool IsBMPData(std::string_view data);
// Tries every decoder in order; empty image when none recognises the data or decoding fails.
Image DecodeImage(std::string_view data);
// PNG file bytes of the image (for tests and tools).
std::string EncodePNG(const Image& image);

// A PNG file of width x height pixels written band after band, each band's rows compressed as
// they come, so that a tall picture is never held whole.
class PngBandEncoder {
public:
    PngBandEncoder(int width, int height);
    ~PngBandEncoder();
    PngBandEncoder(const PngBandEncoder&) = delete;
    PngBandEncoder& operator=(const PngBandEncoder&) = delete;

    // Appends the first `rows` rows of the band (as wide as the file; fewer when the file needs
    // fewer); false once anything failed.
    bool Add(const Image& band, int rows);
    // The file bytes once every row is in; empty when rows are missing or writing failed.
    std::string Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------------------------
// The shared image cache: renderings keyed by the maker's kind and key, least recently used out.
// An entry costs its pixel count + 20000; the limit grows with use up to 4,000,000 units.

// A rendering of more pixels than the cache keeps in all: made for one paint, it would push out
// everything else and hold a raster of the whole object, most of it out of sight. Painters draw
// such objects straight onto the surface, which draws only what is visible.
constexpr int64_t kMaxCachedRenderingPixels = 4000000;

class ImageMaker {
public:
    virtual ~ImageMaker();
    virtual std::string Key() const = 0;
    virtual Image Make() const = 0;
};

// The cached rendering of the maker, made now when it is not cached. The cache is trimmed after
// every lookup; the image returned stays valid whatever happens to the cache later.
Image MakeImage(const ImageMaker& maker);
void ClearImageCache();
// Entries held and their total cost (for tests and measurements).
size_t GetImageCacheCount();
int64_t GetImageCacheCost();
