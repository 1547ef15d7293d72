// Fallback fonts from fontconfig's sorted lists, coverage from the lists' character sets.
//
// Model: every face fontconfig reports is interned once as an entry (path, index, family,
// colour, its character set); the sorted list of a (family, style, language) is kept untrimmed,
// so a font that covers a whole cluster is found even where earlier fonts each cover a part of
// it. A cluster's answer is remembered per list. Rejected: FcFontSort with trimming (it drops the
// fonts that add no new characters, which can be exactly the one that has base and mark
// together) and asking fontconfig per cluster (FcFontSort costs milliseconds).
#include "draw/FontFallback.h"
#include "draw/FontInternal.h"

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <climits>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Answers kept per list before the list forgets them: a document has a few thousand distinct
// clusters; a text made to have more costs only the lookups again.
constexpr size_t kKeptClusters = 8192;
// Sorted lists kept before all are dropped: one per family, style and language in use.
constexpr size_t kKeptLists = 64;
// Units of a cluster looked at; a longer "cluster" (a run of marks) is judged by its start.
constexpr size_t kMaxClusterUnits = 64;

struct Entry : FontFileId {
    FcCharSet* charset = nullptr; // a reference of our own
};

FcConfig* Config() {
    static FcConfig* config = [] {
        FcInit();
        return FcConfigGetCurrent();
    }();
    return config;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string PatternString(FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    return FcPatternGetString(p, object, 0, &s) == FcResultMatch && s
               ? std::string(reinterpret_cast<const char*>(s))
               : std::string();
}

struct Entries {
    std::map<std::pair<std::string, int>, std::unique_ptr<Entry>> by_file;
    ~Entries() {
        for (auto& [key, e] : by_file)
            if (e->charset) FcCharSetDestroy(e->charset);
    }
};

// The entry of a font pattern (one that names a file), interned.
Entry* Intern(FcPattern* font) {
    static Entries entries;
    std::string path = PatternString(font, FC_FILE);
    if (path.empty()) return nullptr;
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    auto& slot = entries.by_file[{path, index}];
    if (slot) return slot.get();
    auto e = std::make_unique<Entry>();
    e->path = std::move(path);
    e->index = index;
    e->family = PatternString(font, FC_FAMILY);
    FcBool color = FcFalse;
    e->color = FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch && color;
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) == FcResultMatch && cs)
        e->charset = FcCharSetCopy(cs);
    slot = std::move(e);
    return slot.get();
}

FcPattern* StylePattern(const std::string& family, bool bold, bool italic,
                        const std::string& language) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    if (!language.empty())
        FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
    FcConfigSubstitute(Config(), p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

// The language as fontconfig's orthographies name it: the language alone ("ko-kr" -> "ko", which
// fontconfig would otherwise match only partly), but Chinese with its region ("zh-cn", "zh-tw"),
// which picks the simplified or traditional forms.
std::string FontconfigLanguage(std::string_view tag) {
    std::string lang = Lower(tag);
    for (char& c : lang)
        if (c == '_') c = '-';
    const size_t dash = lang.find('-');
    if (dash == std::string::npos) return lang;
    if (lang.compare(0, dash, "zh") == 0) return lang.substr(0, std::min(lang.size(), dash + 3));
    return lang.substr(0, dash);
}

bool IsIgnorable(UChar32 c) {
    // The soft hyphen is the first default ignorable code point.
    return c >= 0xAD && u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool Covers(const Entry& e, std::u16string_view cluster) {
    if (!e.charset) return false;
    const int n = int(std::min(cluster.size(), kMaxClusterUnits));
    bool any = false;
    for (int i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(cluster.data(), i, n, c);
        if (IsIgnorable(c)) continue;
        if (!FcCharSetHasChar(e.charset, FcChar32(c))) return false;
        any = true;
    }
    return any || n == 0 || FcCharSetHasChar(e.charset, cluster[0]);
}

UChar32 FirstCodePoint(std::u16string_view cluster) {
    if (cluster.empty()) return 0;
    UChar32 c;
    int i = 0;
    U16_NEXT(cluster.data(), i, int(std::min<size_t>(cluster.size(), 2)), c);
    return c;
}

// A sorted list with its interned entries (opened as they are first looked at) and answers.
struct SortedList {
    FcFontSet* set = nullptr;
    std::vector<Entry*> entries;
    std::vector<bool> interned;
    std::unordered_map<std::u16string, const FontFileId*> answers;

    ~SortedList() {
        if (set) FcFontSetDestroy(set);
    }
    int Size() const { return set ? set->nfont : 0; }
    Entry* At(int i) {
        if (!interned[size_t(i)]) {
            entries[size_t(i)] = Intern(set->fonts[i]);
            interned[size_t(i)] = true;
        }
        return entries[size_t(i)];
    }
};

SortedList& List(const std::string& family, bool bold, bool italic, const std::string& language) {
    static std::unordered_map<std::string, std::unique_ptr<SortedList>> lists;
    const std::string key =
        Lower(family) + (bold ? "|b" : "|") + (italic ? "i|" : "|") + Lower(language);
    auto it = lists.find(key);
    if (it != lists.end()) return *it->second;
    if (lists.size() >= kKeptLists) lists.clear();
    auto list = std::make_unique<SortedList>();
    FcPattern* p = StylePattern(family, bold, italic, Lower(language));
    FcResult result;
    list->set = FcFontSort(Config(), p, FcFalse, nullptr, &result);
    FcPatternDestroy(p);
    list->entries.assign(size_t(list->Size()), nullptr);
    list->interned.assign(size_t(list->Size()), false);
    return *lists.emplace(key, std::move(list)).first->second;
}

// The run's own face: the file its metrics are measured with (one fontconfig match for both).
Entry* FontEntry(Font font) {
    font = draw_internal::ResolveFont(font);
    // Face 0 follows the standard font, which may change: its match is looked up each time (by
    // family name, in the metrics' table). The other faces keep their names for the process
    // and go by index.
    if (font.face == Font::STDFONT) {
        FcPattern* match = draw_internal::FaceMatch(font);
        return match ? Intern(match) : nullptr;
    }
    static std::unordered_map<uint32_t, Entry*> by_face;
    const uint32_t key =
        uint32_t(font.face) << 2 | (font.IsBold() ? 2 : 0) | (font.IsItalic() ? 1 : 0);
    auto it = by_face.find(key);
    if (it != by_face.end()) return it->second;
    FcPattern* match = draw_internal::FaceMatch(font);
    Entry* e = match ? Intern(match) : nullptr;
    by_face.emplace(key, e);
    return e;
}

const FontFileId* Choose(Font font, std::string_view language, std::u16string_view cluster) {
    Entry* own = FontEntry(font);
    const bool emoji = IsEmojiCluster(cluster);
    if (!emoji && own && Covers(*own, cluster)) return own;

    SortedList& list = emoji ? List("emoji", false, false, "und-zsye")
                             : List(GetFaceName(draw_internal::ResolveFont(font).face),
                                    font.IsBold(), font.IsItalic(), FontconfigLanguage(language));
    const std::u16string key(cluster.substr(0, kMaxClusterUnits));
    auto it = list.answers.find(key);
    if (it != list.answers.end()) return it->second;
    if (list.answers.size() >= kKeptClusters) list.answers.clear();

    const FontFileId* found = nullptr;
    if (emoji) {
        for (int i = 0; i < list.Size() && !found; ++i) {
            Entry* e = list.At(i);
            if (e && e->color && Covers(*e, cluster)) found = e;
        }
        // No colour font has it: the run's face when it has the characters, else the list.
        if (!found && own && Covers(*own, cluster)) found = own;
    }
    for (int i = 0; i < list.Size() && !found; ++i) {
        Entry* e = list.At(i);
        if (e && Covers(*e, cluster)) found = e;
    }
    const UChar32 base = FirstCodePoint(cluster);
    for (int i = 0; i < list.Size() && !found; ++i) {
        Entry* e = list.At(i);
        if (e && e->charset && FcCharSetHasChar(e->charset, FcChar32(base))) found = e;
    }
    if (!found) found = own;
    for (int i = 0; i < list.Size() && !found; ++i) found = list.At(i);
    list.answers.emplace(key, found);
    return found;
}

} // namespace

const FontFileId* GetFontFile(Font font) {
    return FontEntry(font);
}

const FontFileId* GetClusterFont(Font font, std::string_view language,
                                 std::u16string_view cluster) {
    if (cluster.empty()) return GetFontFile(font);
    return Choose(font, language, cluster);
}

bool IsEmojiCluster(std::u16string_view cluster) {
    const int n = int(std::min(cluster.size(), kMaxClusterUnits));
    if (n == 0) return false;
    // One unit holds no sequence: only a pictograph shown as a picture by default, the first
    // of which is U+231A.
    if (n == 1)
        return cluster[0] >= 0x231A && u_hasBinaryProperty(cluster[0], UCHAR_EMOJI_PRESENTATION);
    bool first_pictographic = false, zwj = false;
    for (int i = 0, k = 0; i < n; ++k) {
        UChar32 c;
        U16_NEXT(cluster.data(), i, n, c);
        if (k == 0) {
            if (u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR)) return true;
            first_pictographic = u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC);
            if (u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION)) {
                // Presentation by default, unless the text selector follows.
                const bool text = i < n && cluster[size_t(i)] == 0xFE0E;
                return !text;
            }
            continue;
        }
        if (c == 0xFE0E) return false;
        if (c == 0xFE0F || c == 0x20E3) return true;
        if (c >= 0xE0020 && c <= 0xE007F) return true; // tag sequence (subdivision flags)
        if (u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER)) return true;
        if (c == 0x200D) zwj = true;
    }
    return first_pictographic && zwj;
}

bool FontCoversCluster(const FontFileId& file, std::u16string_view cluster) {
    // Every FontFileId comes from Intern, so it is an Entry.
    return Covers(static_cast<const Entry&>(file), cluster);
}
