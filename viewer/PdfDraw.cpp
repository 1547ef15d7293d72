// cairo draws in dots: the context's base transform scales dots to points (72 / 600) with the
// origin at the printable area's corner, and clips to that area. Clipoff and Offset save the
// context's state and End restores it; the clip rectangles are also kept in dots, for
// IsPainting.
//
// Text goes out through cairo_show_text_glyphs: the glyphs, their text in UTF-8 and the
// clusters (so many bytes of text for so many glyphs) that tie them together, from which cairo
// writes the font's ToUnicode map, or an ActualText span where one glyph stands for several
// characters or several glyphs for one.
#include "viewer/PdfDraw.h"

#include "draw/FontFallback.h"
#include "draw/FontInternal.h"
#include "draw/Shaper.h"
#include "richtext/unicode/TextBreaks.h"
#include "richtext/unicode/TextClass.h"
#include "richtext/unicode/TextRuns.h"

#include <unicode/uchar.h>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace {

// Coordinates beyond this (dots, about 1.4 km) are not drawn.
constexpr int64_t kMaxCoordinate = int64_t(1) << 30;

// The alpha of text kept over pictures: the least that cairo still writes out.
constexpr double kAlmostTransparent = 2.0 / 255;

bool InRange(int64_t v) {
    return v >= -kMaxCoordinate && v <= kMaxCoordinate;
}

// ---------------------------------------------------------------------------------------------
// Font files as cairo faces, opened once for the process (cairo keeps faces of its own beyond
// any one surface, so the FreeType library stays for the process too). A file that cannot be
// opened is remembered as such.

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

const cairo_user_data_key_t kFaceKey = {};

void DoneFace(void* face) {
    FT_Done_Face(static_cast<FT_Face>(face));
}

// A font file opened for cairo. The FreeType face belongs to the cairo face, which the cache
// keeps for the process.
struct PdfFace {
    cairo_font_face_t* cairo = nullptr;
    FT_Face ft = nullptr;
    bool color = false; // colour glyphs (emoji bitmaps or layers)
};

const PdfFace* FaceFor(const FontFileId& file) {
    static std::map<std::pair<std::string, int>, PdfFace> faces;
    auto key = std::make_pair(file.path, file.index);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second.cairo ? &it->second : nullptr;
    PdfFace entry;
    FT_Face face = nullptr;
    if (Library() && file.index >= 0 &&
        FT_New_Face(Library(), file.path.c_str(), file.index, &face) == 0) {
        entry.color = FT_HAS_COLOR(face);
        const int flags = FT_LOAD_NO_HINTING | (entry.color ? FT_LOAD_COLOR : 0);
        entry.cairo = cairo_ft_font_face_create_for_ft_face(face, flags);
        entry.ft = face;
        if (cairo_font_face_status(entry.cairo) != CAIRO_STATUS_SUCCESS ||
            cairo_font_face_set_user_data(entry.cairo, &kFaceKey, face, DoneFace) !=
                CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(entry.cairo);
            FT_Done_Face(face);
            entry = {};
        }
    }
    it = faces.emplace(std::move(key), entry).first;
    return it->second.cairo ? &it->second : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Text for cairo

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

// Appends units [begin, end) as UTF-8; a surrogate half without its partner inside the range
// becomes U+FFFD.
void AppendUtf8(const char16_t* text, int begin, int end, std::string& out) {
    for (int i = begin; i < end; ++i) {
        char32_t c = text[i];
        if (IsHigh(text[i]) && i + 1 < end && IsLow(text[i + 1])) {
            c = 0x10000 + (char32_t(text[i] - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHigh(text[i]) || IsLow(text[i])) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

// The run's text and cluster map in cairo's form. The glyphs' cluster indices must run one
// way (forwards, or backwards for a right-to-left run in visual order); a cluster's text runs
// from its index to the next cluster's, the first takes any text before it and the last any
// after it. A run whose indices do not (out of range, or back and forth) becomes one cluster
// of all its text and glyphs.
struct TextClusters {
    std::string utf8;
    std::vector<cairo_text_cluster_t> clusters;
    cairo_text_cluster_flags_t flags = cairo_text_cluster_flags_t(0);
};

// Whether the run's glyphs go from the end of its text to its start (right to left, in visual
// order).
bool IsBackward(const GlyphRun& run) {
    bool backward = false;
    for (int k = 1; k < run.count; ++k) {
        if (run.clusters[k] > run.clusters[k - 1]) return false;
        backward |= run.clusters[k] < run.clusters[k - 1];
    }
    return backward;
}

TextClusters MakeClusters(const GlyphRun& run) {
    TextClusters out;
    const int n = run.count;
    bool forward = true, backward = true, in_range = true;
    for (int k = 0; k < n; ++k) {
        in_range &= run.clusters[k] >= 0 && run.clusters[k] < run.text_length;
        if (k > 0) {
            forward &= run.clusters[k] >= run.clusters[k - 1];
            backward &= run.clusters[k] <= run.clusters[k - 1];
        }
    }
    if (!in_range || !(forward || backward)) {
        AppendUtf8(run.text, 0, run.text_length, out.utf8);
        out.clusters.push_back({int(out.utf8.size()), n});
        return out;
    }
    if (!forward) out.flags = CAIRO_TEXT_CLUSTER_FLAG_BACKWARD;
    // Glyphs in text order: k runs from the end for a backward run.
    auto cluster_of = [&](int i) { return run.clusters[forward ? i : n - 1 - i]; };
    int i = 0;
    while (i < n) {
        int j = i;
        while (j < n && cluster_of(j) == cluster_of(i)) ++j;
        const int begin = i == 0 ? 0 : cluster_of(i);
        const int end = j == n ? run.text_length : cluster_of(j);
        // Right to left, a cluster of as many glyphs as characters (a letter and its marks) is
        // given one glyph per character, in text order from the cluster's right.
        std::vector<int> starts; // the cluster's characters
        for (int u = begin; u < end; ++u)
            if (!(IsLow(run.text[u]) && u > begin && IsHigh(run.text[u - 1]))) starts.push_back(u);
        if (!forward && int(starts.size()) == j - i && j - i > 1) {
            starts.push_back(end);
            for (size_t c = 0; c + 1 < starts.size(); ++c) {
                const size_t before = out.utf8.size();
                AppendUtf8(run.text, starts[c], starts[c + 1], out.utf8);
                out.clusters.push_back({int(out.utf8.size() - before), 1});
            }
        } else {
            const size_t before = out.utf8.size();
            AppendUtf8(run.text, begin, end, out.utf8);
            out.clusters.push_back({int(out.utf8.size() - before), j - i});
        }
        i = j;
    }
    return out;
}

// Whether the cluster starts with a letter or a number (not a space, punctuation or a symbol).
bool IsLetterCluster(std::u16string_view c) {
    if (c.empty()) return false;
    char32_t ch = c[0];
    if (IsHigh(c[0]) && c.size() > 1 && IsLow(c[1]))
        ch = 0x10000 + (char32_t(c[0] - 0xD800) << 10) + (c[1] - 0xDC00);
    return u_isalnum(UChar32(ch));
}

} // namespace

// ---------------------------------------------------------------------------------------------

struct PdfDraw::Impl {
    Writer writer;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    bool failed = false;
    bool finished = false;
    struct State {
        Point offset; // absolute position of the local origin, dots
        Rect clip;    // absolute, dots
        bool saved;   // a cairo_save to restore
    };
    std::vector<State> states;
    Shaper shaper;
    unicode::TextBreaks breaks;
    std::vector<ShapedGlyph> shaped;
    std::vector<unicode::TextRun> items;
    std::vector<int> widths;

    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<Impl*>(closure);
        if (self->failed) return CAIRO_STATUS_WRITE_ERROR;
        if (!self->writer(std::string_view(reinterpret_cast<const char*>(data), length))) {
            self->failed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    bool Drawing() const { return cr && !finished; }
    const State& Top() const { return states.back(); }
    Rect Absolute(int x, int y, int cx, int cy) const {
        const Point o = Top().offset;
        return {o.x + x, o.y + y, o.x + x + cx, o.y + y + cy};
    }
    bool Visible(int64_t x, int64_t y, int64_t cx, int64_t cy) const {
        if (!InRange(x) || !InRange(y) || cx <= 0 || cy <= 0 || cx > kMaxCoordinate ||
            cy > kMaxCoordinate)
            return false;
        return Absolute(int(x), int(y), int(cx), int(cy)).Intersects(Top().clip);
    }
    void Source(Color c) {
        cairo_set_source_rgb(cr, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0);
    }
    // Fills the current path; the invert colour as the difference with white.
    void Fill(Color color) {
        if (color.IsInvert()) {
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill(cr);
            cairo_restore(cr);
        } else {
            Source(color);
            cairo_fill(cr);
        }
    }
    void Rectangle(int x, int y, int cx, int cy, Color color) {
        cairo_rectangle(cr, x, y, cx, cy);
        Fill(color);
    }
    void Decorate(Font font, int left, int width, int baseline, Color ink) {
        if (!font.IsUnderline() && !font.IsStrikeout()) return;
        if (width <= 0) return;
        const draw_internal::TextDecoration d = draw_internal::GetTextDecoration(font);
        if (font.IsUnderline())
            Rectangle(left, baseline + d.underline_offset, width, d.underline_thickness, ink);
        if (font.IsStrikeout())
            Rectangle(left, baseline + d.strikeout_offset, width, d.strikeout_thickness, ink);
    }
    // Right-to-left text for readers that take a line's characters by their places (as
    // pdftotext does, which reverses the text of a cluster and puts a mark after the letter
    // to its left): every character of the run, in text order, from the right edge leftwards
    // in slots of equal width, each a glyph of `face` drawn all but transparent with the
    // character as its text.
    void ShowTextLayer(const PdfFace& face, const GlyphRun& run, double left, double right,
                       double baseline) {
        std::vector<int> starts;
        for (int u = 0; u < run.text_length; ++u)
            if (!(IsLow(run.text[u]) && u > 0 && IsHigh(run.text[u - 1]))) starts.push_back(u);
        if (starts.empty() || right <= left) return;
        starts.push_back(run.text_length);
        const double slot = (right - left) / double(starts.size() - 1);
        uint32_t id = FT_Get_Char_Index(face.ft, 'o');
        if (id == 0 && face.ft->num_glyphs > 1) id = 1;
        UseFace(face, run.height, run.width);
        cairo_text_extents_t letter;
        cairo_glyph_t probe = {id, 0, 0};
        cairo_glyph_extents(cr, &probe, 1, &letter);
        if (letter.x_advance <= 0) return;
        const double width = run.width > 0 ? run.width : run.height;
        UseFace(face, run.height, int(std::clamp(width * slot / letter.x_advance, 1.0, 8 * width)));
        cairo_set_source_rgba(cr, 0, 0, 0, kAlmostTransparent);
        std::string utf8;
        for (size_t c = 0; c + 1 < starts.size(); ++c) {
            utf8.clear();
            AppendUtf8(run.text, starts[c], starts[c + 1], utf8);
            const cairo_glyph_t g = {id, right - slot * double(c + 1), baseline};
            const cairo_text_cluster_t one = {int(utf8.size()), 1};
            cairo_show_text_glyphs(cr, utf8.data(), int(utf8.size()), &g, 1, &one, 1,
                                   cairo_text_cluster_flags_t(0));
        }
    }
    void UseFace(const PdfFace& face, int height, int width) {
        cairo_set_font_face(cr, face.cairo);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, width > 0 ? width : height, height);
        cairo_set_font_matrix(cr, &m);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    }
    // The glyphs of one face, with their text when the run has it. cairo draws colour glyphs
    // as pictures, which carry no text: their text then goes over them once more, in glyphs of
    // the run's own face drawn all but transparent, so that it can still be found and copied.
    void ShowGlyphs(int x, int y, const GlyphRun& run, Color ink) {
        const PdfFace* face = FaceFor(*run.file);
        if (!face) return;
        std::vector<cairo_glyph_t> glyphs(size_t(run.count));
        // A glyph the face does not have is drawn as its missing-glyph box, with its text
        // (cairo would leave out the whole run, text and all).
        const uint32_t glyph_count = uint32_t(std::max<FT_Long>(face->ft->num_glyphs, 1));
        for (int k = 0; k < run.count; ++k)
            glyphs[size_t(k)] = {run.glyphs[k] < glyph_count ? run.glyphs[k] : 0,
                                 double(x) + run.xs[k], double(y) + run.ys[k]};
        const bool with_text = run.text && run.text_length > 0 && run.clusters;
        cairo_save(cr);
        UseFace(*face, run.height, run.width);
        Source(ink.IsInvert() ? Color(0, 0, 0) : ink);
        if (!with_text) {
            cairo_show_glyphs(cr, glyphs.data(), run.count);
        } else if (!face->color && IsBackward(run)) {
            // The glyphs show the text; its characters are read from a layer of their own.
            const cairo_text_cluster_t all = {1, run.count};
            cairo_show_text_glyphs(cr, " ", 1, glyphs.data(), run.count, &all, 1,
                                   cairo_text_cluster_flags_t(0));
            double left = 1e300, right = -1e300;
            for (const cairo_glyph_t& g : glyphs) {
                cairo_text_extents_t e;
                cairo_glyph_extents(cr, &g, 1, &e);
                left = std::min(left, g.x);
                right = std::max(right, g.x + e.x_advance);
            }
            const FontFileId* file = GetFontFile(run.font);
            const PdfFace* text_face = file ? FaceFor(*file) : nullptr;
            if (!text_face || text_face->color) text_face = face;
            ShowTextLayer(*text_face, run, left, right, double(y));
        } else if (!face->color) {
            const TextClusters tc = MakeClusters(run);
            cairo_show_text_glyphs(cr, tc.utf8.data(), int(tc.utf8.size()), glyphs.data(),
                                   run.count, tc.clusters.data(), int(tc.clusters.size()),
                                   tc.flags);
        } else {
            cairo_show_glyphs(cr, glyphs.data(), run.count);
            const FontFileId* file = GetFontFile(run.font);
            const PdfFace* text_face = file ? FaceFor(*file) : nullptr;
            if (text_face && !text_face->color) {
                uint32_t id = FT_Get_Char_Index(text_face->ft, 'o');
                if (id == 0 && text_face->ft->num_glyphs > 1) id = 1;
                for (cairo_glyph_t& g : glyphs) g.index = id;
                // As wide as the first picture, so that a reader sees no gap after the text.
                cairo_text_extents_t picture, letter;
                cairo_glyph_t probe = {run.glyphs[0], 0, 0};
                cairo_glyph_extents(cr, &probe, 1, &picture);
                UseFace(*text_face, run.height, run.width);
                probe.index = id;
                cairo_glyph_extents(cr, &probe, 1, &letter);
                if (letter.x_advance > 0 && picture.x_advance > 0) {
                    const double width = run.width > 0 ? run.width : run.height;
                    const double stretch = picture.x_advance / letter.x_advance;
                    UseFace(*text_face, run.height,
                            int(std::clamp(width * stretch, 1.0, 8 * width)));
                }
                cairo_set_source_rgba(cr, 0, 0, 0, kAlmostTransparent);
                const TextClusters tc = MakeClusters(run);
                cairo_show_text_glyphs(cr, tc.utf8.data(), int(tc.utf8.size()), glyphs.data(),
                                       run.count, tc.clusters.data(), int(tc.clusters.size()),
                                       tc.flags);
            }
        }
        cairo_restore(cr);
    }
};

PdfDraw::PdfDraw(Writer writer, const Sheet& sheet) : impl_(std::make_unique<Impl>()) {
    impl_->writer = std::move(writer);
    impl_->states.push_back({{0, 0}, {0, 0, sheet.printable.cx, sheet.printable.cy}, false});
    impl_->surface =
        cairo_pdf_surface_create_for_stream(Impl::Write, impl_.get(), sheet.width, sheet.height);
    impl_->cr = cairo_create(impl_->surface);
    if (cairo_status(impl_->cr) != CAIRO_STATUS_SUCCESS) {
        impl_->failed = true;
        return;
    }
    // What cairo cannot write as vectors (colour glyphs) becomes pictures at this resolution.
    cairo_surface_set_fallback_resolution(impl_->surface, 300, 300);
    cairo_translate(impl_->cr, sheet.origin_x, sheet.origin_y);
    cairo_scale(impl_->cr, 72.0 / kDotsPerInch, 72.0 / kDotsPerInch);
    cairo_rectangle(impl_->cr, 0, 0, sheet.printable.cx, sheet.printable.cy);
    cairo_clip(impl_->cr);
}

PdfDraw::~PdfDraw() {
    Finish();
    cairo_destroy(impl_->cr);
    cairo_surface_destroy(impl_->surface);
}

void PdfDraw::SetTitle(const std::string& title) {
    if (impl_->Drawing() && !title.empty())
        cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
}

bool PdfDraw::IsError() const {
    return impl_->failed || !impl_->cr || cairo_status(impl_->cr) != CAIRO_STATUS_SUCCESS ||
           cairo_surface_status(impl_->surface) != CAIRO_STATUS_SUCCESS;
}

bool PdfDraw::NewPage() {
    if (!impl_->Drawing() || IsError()) return false;
    cairo_show_page(impl_->cr);
    return !IsError();
}

bool PdfDraw::Finish() {
    if (!impl_->finished && impl_->cr) {
        while (impl_->states.size() > 1) End();
        cairo_surface_finish(impl_->surface);
        impl_->finished = true;
    }
    return !IsError();
}

void PdfDraw::DrawRect(int x, int y, int cx, int cy, Color color) {
    if (!impl_->Drawing() || color.IsNull() || !impl_->Visible(x, y, cx, cy)) return;
    impl_->Rectangle(x, y, cx, cy, color);
}

void PdfDraw::DrawEllipse(int x, int y, int cx, int cy, Color color) {
    if (!impl_->Drawing() || color.IsNull() || !impl_->Visible(x, y, cx, cy)) return;
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_translate(cr, x + cx / 2.0, y + cy / 2.0);
    cairo_scale(cr, cx / 2.0, cy / 2.0);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    impl_->Fill(color);
}

void PdfDraw::DrawGlyphs(int x, int y, const GlyphRun& run, Color ink) {
    if (!impl_->Drawing() || ink.IsNull() || !InRange(x) || !InRange(y)) return;
    if (run.file && run.glyphs && run.xs && run.ys && run.count > 0 && run.height > 0)
        impl_->ShowGlyphs(x, y, run, ink);
    impl_->Decorate(run.font, x, run.advance, y, ink);
}

void PdfDraw::DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                       const int* dx) {
    if (!impl_->Drawing() || !text || n <= 0 || ink.IsNull() || !InRange(x) || !InRange(y)) return;
    font = draw_internal::ResolveFont(font);
    const FontMetrics& metrics = GetFontMetrics(font);
    // Pen positions of every unit and of the end, as the other surfaces place them.
    std::vector<int> xs(size_t(n) + 1);
    int64_t pen = x;
    for (int i = 0; i < n; ++i) {
        xs[size_t(i)] = int(std::clamp<int64_t>(pen, -kMaxCoordinate, kMaxCoordinate));
        if (dx)
            pen += dx[i];
        else if (IsHigh(text[i]) && i + 1 < n && IsLow(text[i + 1]))
            pen += metrics.SupplementaryAdvance(0x10000 + (char32_t(text[i] - 0xD800) << 10) +
                                                (text[i + 1] - 0xDC00));
        else if (!(IsLow(text[i]) && i > 0 && IsHigh(text[i - 1])))
            pen += metrics.Advance(text[i]);
    }
    xs[size_t(n)] = int(std::clamp<int64_t>(pen, -kMaxCoordinate, kMaxCoordinate));
    const int baseline = y + metrics.Ascent();
    const int left = std::min(xs[0], xs[size_t(n)]);
    const int width = std::abs(xs[size_t(n)] - xs[0]);
    if (!impl_->Visible(int64_t(left) - font.height, y, int64_t(width) + 3 * font.height,
                        int64_t(metrics.Height()) + 2))
        return;

    // The units are itemised into runs of one script and direction, which are cut further
    // where the grapheme clusters change font file (a mark, a space or punctuation stays in
    // the file before it when that file has it), and each piece is shaped with the whole text
    // as context. Text that needs no shaping puts each cluster on its first unit's pen
    // position, as the other surfaces do. Otherwise the pieces go left to right in visual
    // order, their glyphs one after the other with the shaper's advances and each space as
    // wide as the layout made it (a justified line widens its spaces): the widths of the
    // unshaped units differ from those of the shaped glyphs, and a reader would take the
    // gaps that keeping the units' places leaves for spaces, or for columns.
    const std::u16string_view all(text, size_t(n));
    unicode::TextBreaks& breaks = impl_->breaks;
    breaks.Compute(all, {}, unicode::kGraphemes);
    std::vector<unicode::TextRun>& items = impl_->items;
    unicode::Itemize(all, unicode::ParagraphDirection::FirstStrong, items);
    struct Piece {
        int start, end;
        const FontFileId* file;
        uint32_t script;
        int level;
    };
    std::vector<Piece> pieces;
    for (const unicode::TextRun& item : items) {
        const size_t first = pieces.size();
        int i = item.start;
        const int item_end = item.start + item.length;
        while (i < item_end) {
            const int next = std::min(breaks.NextGrapheme(i), item_end);
            const std::u16string_view c = all.substr(size_t(i), size_t(next - i));
            const FontFileId* file = GetClusterFont(font, {}, c);
            if (pieces.size() > first && pieces.back().file != file && !IsLetterCluster(c) &&
                pieces.back().file && FontCoversCluster(*pieces.back().file, c))
                file = pieces.back().file;
            if (pieces.size() > first && pieces.back().file == file)
                pieces.back().end = next;
            else
                pieces.push_back({i, next, file, item.script, item.level});
            i = next;
        }
    }
    // Visual order of the pieces: from the highest level down, every sequence at that level or
    // above is reversed.
    int max_level = 0, min_odd = 127;
    for (const Piece& p : pieces) {
        max_level = std::max(max_level, p.level);
        if (p.level & 1) min_odd = std::min(min_odd, p.level);
    }
    for (int level = max_level; level >= min_odd && level > 0; --level) {
        for (size_t i = 0; i < pieces.size();) {
            if (pieces[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < pieces.size() && pieces[j].level >= level) ++j;
            std::reverse(pieces.begin() + long(i), pieces.begin() + long(j));
            i = j;
        }
    }
    auto is_space = [](char16_t c) { return c == ' ' || c == 0xA0 || c == '\t' || c == 0x3000; };
    // Text that needs no shaping keeps every unit's pen position.
    const bool plain = !unicode::NeedsComplexText(all);
    pen = left;
    for (const Piece& p : pieces) {
        const int length = p.end - p.start;
        const bool rtl = p.level & 1;
        std::vector<ShapedGlyph>& shaped = impl_->shaped;
        shaped.clear();
        ShapeRequest request;
        request.file = p.file;
        request.height = font.height;
        request.width = font.width;
        request.script = p.script;
        request.right_to_left = rtl;
        if (p.file && impl_->shaper.Shape(request, all, p.start, length, shaped, nullptr)) {
            const size_t count = shaped.size();
            std::vector<uint32_t> ids(count);
            std::vector<int> gx(count), gy(count), clusters(count);
            for (size_t k = 0; k < count; ++k) {
                const ShapedGlyph& g = shaped[k];
                ids[k] = g.glyph;
                const int unit = std::clamp(g.cluster, p.start, p.end - 1);
                clusters[k] = unit - p.start;
                const bool cluster_start = k == 0 || g.cluster != shaped[k - 1].cluster;
                if (plain && cluster_start) pen = xs[size_t(unit)];
                gx[k] =
                    int(std::clamp<int64_t>(pen + g.x_offset - x, -kMaxCoordinate, kMaxCoordinate));
                gy[k] = g.y_offset;
                // A space is as wide as the layout made it (justified lines widen spaces).
                const bool last_of_cluster = k + 1 == count || shaped[k + 1].cluster != g.cluster;
                if (!plain && is_space(text[unit]) && cluster_start && last_of_cluster)
                    pen += std::abs(xs[size_t(unit) + 1] - xs[size_t(unit)]);
                else
                    pen += g.x_advance;
            }
            GlyphRun run;
            run.file = p.file;
            run.height = font.height;
            run.width = font.width;
            run.glyphs = ids.data();
            run.xs = gx.data();
            run.ys = gy.data();
            run.count = int(count);
            run.text = text + p.start;
            run.text_length = length;
            run.clusters = clusters.data();
            run.font = font;
            impl_->ShowGlyphs(x, baseline, run, ink);
        }
    }
    impl_->Decorate(font, left, width, baseline, ink);
}

namespace {

// The image as cairo's premultiplied ARGB; null for an empty image.
cairo_surface_t* ImageSurface(const Image& image, Color tint) {
    if (image.IsEmpty()) return nullptr;
    const int w = image.GetWidth(), h = image.GetHeight();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const RGBA* row = image.Row(y);
        auto* out = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x) {
            RGBA p = row[x];
            if (!tint.IsNull()) {
                p.r = uint8_t(tint.GetR());
                p.g = uint8_t(tint.GetG());
                p.b = uint8_t(tint.GetB());
            }
            const uint32_t a = p.a;
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            out[x] = a << 24 | pre(p.r) << 16 | pre(p.g) << 8 | pre(p.b);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

} // namespace

void PdfDraw::DrawImage(int x, int y, const Image& image, Color tint) {
    if (!impl_->Drawing() || image.IsEmpty() ||
        !impl_->Visible(x, y, image.GetWidth(), image.GetHeight()))
        return;
    cairo_surface_t* s = ImageSurface(image, tint);
    if (!s) return;
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_set_source_surface(cr, s, x, y);
    cairo_rectangle(cr, x, y, image.GetWidth(), image.GetHeight());
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

void PdfDraw::DrawImage(int x, int y, int cx, int cy, const Image& image) {
    if (!impl_->Drawing() || image.IsEmpty() || !impl_->Visible(x, y, cx, cy)) return;
    cairo_surface_t* s = ImageSurface(image, Color::Null());
    if (!s) return;
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, cx, cy);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, double(cx) / image.GetWidth(), double(cy) / image.GetHeight());
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

void PdfDraw::DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) {
    if (!impl_->Drawing() || drawing.IsEmpty() || !impl_->Visible(x, y, cx, cy)) return;
    PlayDrawing(*this, {x, y, x + cx, y + cy}, drawing);
}

void PdfDraw::Clipoff(int x, int y, int cx, int cy) {
    const bool valid = impl_->Drawing() && InRange(x) && InRange(y) && cx >= 0 && cy >= 0 &&
                       cx <= kMaxCoordinate && cy <= kMaxCoordinate;
    Impl::State s = impl_->Top();
    if (!valid) {
        s.clip = {};
        s.saved = false;
        impl_->states.push_back(s);
        return;
    }
    const Rect r = impl_->Absolute(x, y, cx, cy);
    s.clip = s.clip.Intersect(r);
    if (s.clip.IsEmpty()) s.clip = {};
    s.offset = {r.left, r.top};
    s.saved = true;
    cairo_save(impl_->cr);
    cairo_rectangle(impl_->cr, x, y, cx, cy);
    cairo_clip(impl_->cr);
    cairo_translate(impl_->cr, x, y);
    impl_->states.push_back(s);
}

void PdfDraw::Offset(int x, int y) {
    Impl::State s = impl_->Top();
    if (!impl_->Drawing() || !InRange(x) || !InRange(y)) {
        s.clip = {};
        s.saved = false;
        impl_->states.push_back(s);
        return;
    }
    s.offset = {s.offset.x + x, s.offset.y + y};
    s.saved = true;
    cairo_save(impl_->cr);
    cairo_translate(impl_->cr, x, y);
    impl_->states.push_back(s);
}

void PdfDraw::End() {
    if (impl_->states.size() <= 1) return;
    if (impl_->states.back().saved && impl_->Drawing()) cairo_restore(impl_->cr);
    impl_->states.pop_back();
}

bool PdfDraw::IsPainting(int x, int y, int cx, int cy) const {
    return impl_->Drawing() && impl_->Visible(x, y, cx, cy);
}
