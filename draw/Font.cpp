// Fonts: the face table, font files through fontconfig, metrics through FreeType, fallback faces.
//
// Model: a face index names a family; fontconfig turns (family, bold, italic) into a font file,
// which FreeType opens once and keeps for the process. Metrics are the file's design units
// scaled to the requested em height and rounded: no hinting, no device, so screen, images and
// paper measure alike. Vertical metrics are the ones Windows reports for the same files
// (OS/2 usWinAscent / usWinDescent, external leading from the hhea line gap), which is what the
// documents were laid out against. A unit the file lacks is measured with the file the fallback
// fonts give it as a cluster of its own (GetClusterFont: the colour emoji font for a pictograph
// shown as a picture, else the first font of the sorted list for the run's family and style
// that has it), so that shaped and unshaped text take one file for it; painting asks the same
// question (FamilyForUnit), so it draws with the face that measured. The run's own face is one
// fontconfig match, shared with the fallback fonts (FaceMatch).
// Rejected: measuring through Qt (QFontMetrics hints and depends on the screen's resolution).

#include "draw/FontFallback.h"
#include "draw/FontInternal.h"

#include <QChar>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

// Advances are kept in 16 bits; a glyph this wide is already far beyond any page.
constexpr int kMaxAdvance = 32767;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

FcConfig* Config() {
    static FcConfig* config = [] {
        FcInit();
        return FcConfigGetCurrent();
    }();
    return config;
}

// One opened font file, in design units.
struct FontFile {
    FT_Face face = nullptr;
    std::string family;
    int units_per_em = 2048;
    int ascent = 0;
    int descent = 0;
    int external_leading = 0;
    draw_internal::TextDecoration decoration; // in design units

    // A face of bitmaps only (colour emoji) has no outlines to scale, so FreeType gives no
    // design advances for it: they come from its hmtx table, one per glyph.
    std::vector<uint16_t> bitmap_advances;

    // Which units below U+10000 the face has, two bits each (known, has), a page of 256 at a
    // time filled on first use: painting asks for every unit it draws.
    mutable std::array<std::unique_ptr<std::array<uint8_t, 64>>, 256> has_pages;

    bool Has(char32_t ch) const {
        if (!face) return false;
        if (ch >= 0x10000) return FT_Get_Char_Index(face, ch) != 0;
        auto& page = has_pages[ch >> 8];
        if (!page) page = std::make_unique<std::array<uint8_t, 64>>();
        uint8_t& bits = (*page)[(ch & 0xFF) >> 2];
        const int shift = 2 * (ch & 3);
        if (!(bits >> shift & 1))
            bits |= uint8_t((FT_Get_Char_Index(face, ch) != 0 ? 3 : 1) << shift);
        return bits >> shift & 2;
    }
    int DesignAdvance(char32_t ch) const {
        FT_UInt glyph = FT_Get_Char_Index(face, ch);
        if (!bitmap_advances.empty())
            return bitmap_advances[std::min<size_t>(glyph, bitmap_advances.size() - 1)];
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
        return int(advance);
    }
};

// The advances of a bitmap face's hmtx table (the last one repeats for the glyphs beyond the
// table's metrics); empty when the tables are missing or short.
std::vector<uint16_t> HmtxAdvances(FT_Face face) {
    std::vector<uint16_t> out;
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    FT_ULong length = 0;
    const FT_ULong tag = FT_MAKE_TAG('h', 'm', 't', 'x');
    if (!hhea || hhea->number_Of_HMetrics == 0 ||
        FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length))
        return out;
    std::vector<FT_Byte> table(length);
    if (FT_Load_Sfnt_Table(face, tag, 0, table.data(), &length) != 0) return out;
    const size_t n = std::min<size_t>(hhea->number_Of_HMetrics, length / 4);
    for (size_t i = 0; i < n; ++i) out.push_back(uint16_t(table[4 * i] << 8 | table[4 * i + 1]));
    return out;
}

FontFile* OpenFontFile(const std::string& path, int index, const std::string& family) {
    static std::map<std::pair<std::string, int>, std::unique_ptr<FontFile>> files;
    auto& slot = files[{path, index}];
    if (slot) return slot.get();
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), path.c_str(), index, &face) != 0) return nullptr;
    auto file = std::make_unique<FontFile>();
    int upem = face->units_per_EM;
    if (!upem && !FT_IS_SCALABLE(face)) {
        // Bitmaps only: the design units are the head table's all the same.
        const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
        upem = head ? head->Units_Per_EM : 0;
        file->bitmap_advances = HmtxAdvances(face);
        if (file->bitmap_advances.empty()) upem = 0;
    }
    if (upem <= 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    file->face = face;
    file->family = family.empty() && face->family_name ? face->family_name : family;
    file->units_per_em = upem;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
        file->ascent = os2->usWinAscent;
        file->descent = os2->usWinDescent;
    } else {
        file->ascent = face->ascender;
        file->descent = -face->descender;
    }
    if (hhea) {
        int gap =
            hhea->Line_Gap - ((file->ascent + file->descent) - (hhea->Ascender - hhea->Descender));
        file->external_leading = std::max(0, gap);
    }
    auto& d = file->decoration;
    int uthick = std::max<int>(1, face->underline_thickness);
    d.underline_thickness = uthick;
    d.underline_offset =
        face->underline_position ? -face->underline_position - uthick / 2 : file->units_per_em / 10;
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        d.strikeout_thickness = os2->yStrikeoutSize;
        d.strikeout_offset = -os2->yStrikeoutPosition;
    } else {
        d.strikeout_thickness = uthick;
        d.strikeout_offset = -file->units_per_em * 3 / 10;
    }
    slot = std::move(file);
    return slot.get();
}

std::string PatternString(FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    return FcPatternGetString(p, object, 0, &s) == FcResultMatch && s
               ? std::string(reinterpret_cast<const char*>(s))
               : std::string();
}

FcPattern* StylePattern(const std::string& family, bool bold, bool italic) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(Config(), p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

FontFile* OpenMatch(FcPattern* match) {
    std::string path = PatternString(match, FC_FILE);
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    return path.empty() ? nullptr : OpenFontFile(path, index, PatternString(match, FC_FAMILY));
}

// The match fontconfig gives for the family and style (bold and italic come from the family's
// own files when it has them), and its file. The fallback fonts take the run's face from here
// too (draw_internal::FaceMatch), so that one match names the face everywhere.
struct Match {
    FcPattern* pattern = nullptr; // kept for the process
    FontFile* file = nullptr;
};

const Match& MatchStyle(const std::string& family, bool bold, bool italic) {
    static std::map<std::string, Match> matches;
    std::string key = Lower(family) + (bold ? "|b" : "|") + (italic ? "i" : "");
    auto it = matches.find(key);
    if (it != matches.end()) return it->second;
    FcPattern* p = StylePattern(family, bold, italic);
    FcResult result;
    Match m;
    m.pattern = FcFontMatch(Config(), p, &result);
    m.file = m.pattern ? OpenMatch(m.pattern) : nullptr;
    FcPatternDestroy(p);
    return matches.emplace(key, m).first->second;
}

FontFile* MatchFile(const std::string& family, bool bold, bool italic) {
    return MatchStyle(family, bold, italic).file;
}

// The file that draws `ch` (a 16-bit unit or a character beyond U+FFFF) in a run of `font`
// whose own file lacks it: the one the fallback fonts give for it as a cluster of its own
// (GetClusterFont), so that a unit measures and draws alike with and without shaping. Null when
// that file does not have it either.
FontFile* FallbackFile(Font font, char32_t ch) {
    char16_t units[2];
    size_t n = 1;
    if (ch >= 0x10000) {
        units[0] = char16_t(0xD800 + ((ch - 0x10000) >> 10));
        units[1] = char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF));
        n = 2;
    } else {
        units[0] = char16_t(ch);
    }
    const FontFileId* id = GetClusterFont(font, {}, std::u16string_view(units, n));
    if (!id) return nullptr;
    FontFile* file = OpenFontFile(id->path, id->index, id->family);
    return file && file->Has(ch) ? file : nullptr;
}

// Units that never have a visible advance of their own: C0 and C1 controls and surrogate
// halves (a lone half of a pair cannot be measured).
bool IsVoidUnit(char16_t ch) {
    return ch < 32 || (ch >= 0x7F && ch < 0xA0) || (ch >= 0xD800 && ch < 0xE000);
}

// ---- face table ------------------------------------------------------------------------------

struct FaceTable {
    std::deque<std::string> names; // deque: references stay valid as faces are added
    std::string std_family = "sans-serif";
    int std_height = 13;
};

std::string CanonicalFamily(const std::string& name) {
    FcPattern* p = StylePattern(name, false, false);
    FcResult result;
    FcPattern* match = FcFontMatch(Config(), p, &result);
    std::string family = match ? PatternString(match, FC_FAMILY) : std::string();
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(p);
    return family.empty() ? name : family;
}

// A family name fontconfig really has (not a substitute), with its own spelling; empty if none.
std::string InstalledFamily(const std::string& name) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(Config(), p, os);
    std::string found;
    for (int i = 0; set && i < set->nfont && found.empty(); ++i) {
        FcChar8* s = nullptr;
        for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &s) == FcResultMatch; ++k)
            if (Lower(reinterpret_cast<const char*>(s)) == Lower(name)) {
                found = reinterpret_cast<const char*>(s);
                break;
            }
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    return found;
}

FaceTable& Faces() {
    static FaceTable table = [] {
        FaceTable t;
        std::string symbol;
        for (const char* name : {"Symbol", "OpenSymbol", "Standard Symbols PS", "DejaVu Sans"})
            if (symbol.empty()) symbol = InstalledFamily(name);
        if (symbol.empty()) symbol = CanonicalFamily("sans-serif");
        // 1 to 3 are the screen variants of serif, sans serif and monospace: the same families.
        t.names = {CanonicalFamily(t.std_family),
                   "Liberation Serif",
                   "Liberation Sans",
                   "Liberation Mono",
                   "Liberation Serif",
                   "Liberation Sans",
                   "Liberation Mono",
                   symbol};
        return t;
    }();
    return table;
}

// The file of a (resolved) font's face and style, cached by index: painting asks per unit.
std::unordered_map<uint32_t, FontFile*>& FaceFiles() {
    static std::unordered_map<uint32_t, FontFile*> files;
    return files;
}

FontFile* FaceFile(Font font) {
    uint32_t key = uint32_t(font.face) << 2 | (font.IsBold() ? 2 : 0) | (font.IsItalic() ? 1 : 0);
    auto& files = FaceFiles();
    auto it = files.find(key);
    if (it != files.end()) return it->second;
    FontFile* file = MatchFile(GetFaceName(font.face), font.IsBold(), font.IsItalic());
    files.emplace(key, file);
    return file;
}

// ---- metrics ---------------------------------------------------------------------------------

class FreeTypeMetrics : public FontMetrics {
public:
    FreeTypeMetrics(Font font) : font_(font) {
        file_ = FaceFile(font);
        if (!file_) return;
        ascent_ = Scale(file_->ascent, font.height, file_->units_per_em);
        descent_ = Scale(file_->descent, font.height, file_->units_per_em);
        external_leading_ = Scale(file_->external_leading, font.height, file_->units_per_em);
    }

    static int Scale(int units, int height, int upem) {
        return int(ScaleDesignUnits(units, height, upem));
    }

protected:
    void MeasurePage(int page, int16_t* advances) const override {
        int em_x = font_.width > 0 ? font_.width : font_.height;
        for (int i = 0; i < 256; ++i) {
            char16_t ch = char16_t(page * 256 + i);
            advances[i] = 0;
            if (IsVoidUnit(ch)) continue;
            const FontFile* file = file_;
            if (!file || !file->Has(ch)) {
                const FontFile* fallback = FallbackFile(font_, ch);
                if (fallback) file = fallback;
            }
            if (!file) continue;
            int a = Scale(file->DesignAdvance(ch), em_x, file->units_per_em);
            advances[i] = int16_t(std::clamp(a, 0, kMaxAdvance));
        }
    }

public:
    // The same rule as a unit's: the font's own file, else the first fallback that has it,
    // else the own file's missing-glyph box.
    int SupplementaryAdvance(char32_t c) const override {
        const FontFile* file = file_;
        if (!file || !file->Has(c)) {
            const FontFile* fallback = FallbackFile(font_, c);
            if (fallback) file = fallback;
        }
        if (!file) return 0;
        const int em_x = font_.width > 0 ? font_.width : font_.height;
        return std::clamp(Scale(file->DesignAdvance(c), em_x, file->units_per_em), 0, kMaxAdvance);
    }

private:
    Font font_;
    const FontFile* file_ = nullptr;
};

class FreeTypeSource : public FontMetricsSource {
public:
    std::unique_ptr<FontMetrics> Create(Font font) override {
        return std::make_unique<FreeTypeMetrics>(font);
    }
};

// Fonts whose metrics TrimFontMetrics keeps: the most recently used. A page of a document
// uses a few dozen; each costs about 3 kB.
constexpr size_t kKeptFontMetrics = 256;

struct MetricsCache {
    struct Slot {
        std::unique_ptr<FontMetrics> metrics;
        uint64_t used = 0; // `clock` at the last lookup
    };
    std::shared_ptr<FontMetricsSource> source = std::make_shared<FreeTypeSource>();
    std::unordered_map<uint64_t, Slot> fonts;
    uint64_t clock = 0;
    // Metrics of a standard font that has since changed: out of the table, but kept alive
    // (until TrimFontMetrics) because callers may still hold references to them.
    std::vector<std::unique_ptr<FontMetrics>> retired;
};

MetricsCache& Metrics() {
    static MetricsCache cache;
    return cache;
}

} // namespace

// ---- public ----------------------------------------------------------------------------------

FontMetrics::~FontMetrics() = default;

int FontMetrics::SupplementaryAdvance(char32_t) const {
    return Advance(0xFFFD);
}
FontMetricsSource::~FontMetricsSource() = default;

const int16_t* FontMetrics::FillPage(int page) const {
    auto advances = std::make_unique<int16_t[]>(256);
    MeasurePage(page, advances.get());
    pages_[page] = advances.get();
    storage_.push_back(std::move(advances));
    return pages_[page];
}

int GetFaceCount() {
    return int(Faces().names.size());
}

std::string GetFaceName(int face) {
    const auto& names = Faces().names;
    if (face < 0 || face >= int(names.size())) return names[Font::SANSSERIF];
    return names[face];
}

int FindFaceByName(const std::string& name) {
    auto& names = Faces().names;
    std::string lower = Lower(name);
    // The fixed faces from 4 up come before 1 to 3, which repeat their families.
    for (size_t i = Font::SERIF; i < names.size(); ++i)
        if (Lower(names[i]) == lower) return int(i);
    for (size_t i = 0; i < Font::SERIF; ++i)
        if (Lower(names[i]) == lower) return int(i);
    if (name.empty()) return -1;
    std::string family = InstalledFamily(name);
    if (family.empty()) return -1;
    names.push_back(family);
    return int(names.size() - 1);
}

void SetStdFont(const std::string& family, int height) {
    FaceTable& t = Faces();
    height = height > 0 ? height : 13;
    if (t.std_family == family && t.std_height == height) return;
    t.std_family = family;
    t.names[0] = CanonicalFamily(family);
    t.std_height = height;
    // Face 0 now names another family, and height 0 another height: those metrics go.
    for (uint32_t style = 0; style < 4; ++style) FaceFiles().erase(style);
    MetricsCache& m = Metrics();
    for (auto it = m.fonts.begin(); it != m.fonts.end();)
        if ((it->first & 0xFFFF) == Font::STDFONT) {
            m.retired.push_back(std::move(it->second.metrics));
            it = m.fonts.erase(it);
        } else {
            ++it;
        }
}

Font StdFont() {
    return Font(Font::STDFONT, Faces().std_height);
}
int StdFontHeight() {
    return Faces().std_height;
}

const FontMetrics& GetFontMetrics(Font font) {
    font = draw_internal::ResolveFont(font);
    uint64_t key = uint64_t(font.face) | uint64_t(font.flags & (Font::BOLD | Font::ITALIC)) << 16 |
                   uint64_t(uint16_t(font.height)) << 32 | uint64_t(uint16_t(font.width)) << 48;
    MetricsCache& m = Metrics();
    MetricsCache::Slot& slot = m.fonts[key];
    slot.used = ++m.clock;
    if (!slot.metrics) {
        Font f = font;
        f.flags &= Font::BOLD | Font::ITALIC;
        slot.metrics = m.source->Create(f);
    }
    return *slot.metrics;
}

void TrimFontMetrics() {
    MetricsCache& m = Metrics();
    m.retired.clear();
    if (m.fonts.size() <= kKeptFontMetrics) return;
    std::vector<uint64_t> uses;
    uses.reserve(m.fonts.size());
    for (const auto& [key, slot] : m.fonts) uses.push_back(slot.used);
    // The lookups are numbered one by one, so exactly kKeptFontMetrics fonts are at or after
    // the cut.
    auto cut = uses.end() - kKeptFontMetrics;
    std::nth_element(uses.begin(), cut, uses.end());
    const uint64_t oldest_kept = *cut;
    std::erase_if(m.fonts, [&](const auto& entry) { return entry.second.used < oldest_kept; });
}

size_t GetFontMetricsCount() {
    return Metrics().fonts.size();
}

void SetFontMetricsSource(std::shared_ptr<FontMetricsSource> source) {
    MetricsCache& m = Metrics();
    m.fonts.clear();
    m.source = source ? std::move(source) : std::make_shared<FreeTypeSource>();
}

Size GetTextSize(std::u16string_view text, Font font) {
    const FontMetrics& m = GetFontMetrics(font);
    int cx = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            cx += m.SupplementaryAdvance(0x10000 + (char32_t(ch - 0xD800) << 10) +
                                         (text[i + 1] - 0xDC00));
            ++i;
        } else {
            cx += m.Advance(ch);
        }
    }
    return {cx, m.Height()};
}

bool IsLetter(char16_t ch) {
    return QChar::isLetter(ch);
}
bool IsUpper(char16_t ch) {
    return QChar::isUpper(ch);
}
bool IsLower(char16_t ch) {
    return QChar::isLower(ch);
}
char16_t ToUpper(char16_t ch) {
    return char16_t(QChar::toUpper(ch));
}
char16_t ToLower(char16_t ch) {
    return char16_t(QChar::toLower(ch));
}

// ---- internal --------------------------------------------------------------------------------

namespace draw_internal {

Font ResolveFont(Font font) {
    if (font.height == 0) font.height = int16_t(StdFontHeight());
    if (font.height < 0) font.height = font.height == INT16_MIN ? INT16_MAX : int16_t(-font.height);
    if (font.width < 0) font.width = 0;
    if (font.face >= GetFaceCount()) font.face = Font::SANSSERIF;
    return font;
}

FcPattern* FaceMatch(Font font) {
    font = ResolveFont(font);
    return MatchStyle(GetFaceName(font.face), font.IsBold(), font.IsItalic()).pattern;
}

bool MatchedFile(const std::string& family, bool bold, bool italic, FontFileId& out) {
    FcPattern* match = MatchStyle(family, bold, italic).pattern;
    if (!match) return false;
    out.path = PatternString(match, FC_FILE);
    out.index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
    out.family = PatternString(match, FC_FAMILY);
    return !out.path.empty();
}

const std::string& PrimaryFamily(Font font) {
    font = ResolveFont(font);
    FontFile* file = FaceFile(font);
    static const std::string none;
    return file ? file->family : none;
}

const std::string* FamilyForUnit(Font font, char16_t ch) {
    font = ResolveFont(font);
    if (IsVoidUnit(ch)) return nullptr;
    FontFile* file = FaceFile(font);
    if (file && file->Has(ch)) return &file->family;
    FontFile* fallback = FallbackFile(font, ch);
    return fallback ? &fallback->family : file ? &file->family : nullptr;
}

const std::string* FamilyForCharacter(Font font, char32_t c) {
    if (c < 0x10000) return FamilyForUnit(font, char16_t(c));
    font = ResolveFont(font);
    if (c > 0x10FFFF) return nullptr;
    FontFile* file = FaceFile(font);
    if (file && file->Has(c)) return &file->family;
    FontFile* fallback = FallbackFile(font, c);
    return fallback ? &fallback->family : file ? &file->family : nullptr;
}

TextDecoration GetTextDecoration(Font font) {
    font = ResolveFont(font);
    TextDecoration d;
    FontFile* file = FaceFile(font);
    if (!file) {
        d.underline_offset = font.height / 10;
        d.strikeout_offset = -font.height * 3 / 10;
        return d;
    }
    auto scale = [&](int u) { return FreeTypeMetrics::Scale(u, font.height, file->units_per_em); };
    d.underline_offset = scale(file->decoration.underline_offset);
    d.underline_thickness = std::max(1, scale(file->decoration.underline_thickness));
    d.strikeout_offset = scale(file->decoration.strikeout_offset);
    d.strikeout_thickness = std::max(1, scale(file->decoration.strikeout_thickness));
    return d;
}

} // namespace draw_internal
