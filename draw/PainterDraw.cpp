// The QPainter surface. Every operation works in the surface's units through the painter's
// transform; the surface keeps its own origin and clip (in its initial units) to answer
// IsPainting and to cut rectangles down before they reach Qt's fixed-point rasteriser.

#include "draw/PainterDraw.h"

#include "draw/FontInternal.h"
#include "draw/GlyphCache.h"
#include "draw/ImageInternal.h"
#include "draw/QtImage.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRawFont>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <fstream>
#include <list>
#include <map>
#include <tuple>

namespace {

// Qt's raster engine works in 26.6 fixed point; everything we hand it stays well inside.
constexpr int kMaxCoordinate = limits::kMaxSurfaceCoordinate;
// Raw fonts kept for painting; they are cheap to keep and slow to make.
constexpr size_t kMaxRawFonts = 64;

QColor ToQColor(Color c) {
    return QColor(c.GetR(), c.GetG(), c.GetB());
}

Rect BigRect() {
    return {-kMaxCoordinate, -kMaxCoordinate, kMaxCoordinate, kMaxCoordinate};
}

// Half the int range lets two clamped values be subtracted without overflow: the widest span, from
// INT_MIN / 2 to INT_MAX / 2, is exactly INT_MAX.
int ClampCoord(int64_t v) {
    return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2));
}

// The rectangle on the surface, each edge clamped on its own: the far edge comes from the near
// one before clamping, so clamping never moves a rectangle that ends on the surface.
Rect Absolute(Point offset, int x, int y, int cx, int cy) {
    const int64_t left = int64_t(offset.x) + x, top = int64_t(offset.y) + y;
    return {ClampCoord(left), ClampCoord(top), ClampCoord(left + cx), ClampCoord(top + cy)};
}

// The raw fonts kept, least recently used out one at a time: a text that needs no more than
// kMaxRawFonts sizes finds all of them again when it is painted again.
struct RawFontCache {
    using Key = std::tuple<std::string, uint16_t, int16_t>;
    std::list<std::pair<Key, QRawFont>> lru; // most recently used first
    std::map<Key, std::list<std::pair<Key, QRawFont>>::iterator> index;
};

RawFontCache& RawFonts() {
    static RawFontCache cache;
    return cache;
}

QRawFont RawFontFor(const std::string& family, Font font) {
    RawFontCache& c = RawFonts();
    uint16_t style = font.flags & (Font::BOLD | Font::ITALIC | Font::NONANTIALIASED);
    RawFontCache::Key key{family, style, font.height};
    auto it = c.index.find(key);
    if (it != c.index.end()) {
        c.lru.splice(c.lru.begin(), c.lru, it->second);
        return it->second->second;
    }
    if (c.lru.size() >= kMaxRawFonts) {
        c.index.erase(c.lru.back().first);
        c.lru.pop_back();
    }
    QFont qf(QString::fromStdString(family));
    qf.setPixelSize(std::max<int>(1, font.height));
    qf.setBold(font.IsBold());
    qf.setItalic(font.IsItalic());
    qf.setHintingPreference(QFont::PreferNoHinting);
    qf.setKerning(false);
    if (font.flags & Font::NONANTIALIASED) qf.setStyleStrategy(QFont::NoAntialias);
    QRawFont raw = QRawFont::fromFont(qf);
    c.lru.emplace_front(key, raw);
    c.index.emplace(std::move(key), c.lru.begin());
    return raw;
}

// ---- faces of font files -----------------------------------------------------------------
//
// A glyph run names its face by file and index. Qt's font database opens the same faces (it
// reads fontconfig's list, collections included), and a raw font made from a QFont keeps the
// text in Qt's PDF output; but a QFont is matched by family and style, not by file. So the face
// is read here (its table directory, straight from the file), a QFont of its family, weight,
// slant and width is matched, and its raw font is taken only when its identifying tables are
// byte for byte the file's. Otherwise the face's own bytes are loaded (a face of a collection
// rebuilt as a font file of its own), which draws the same glyphs without the PDF's text.

constexpr uint32_t Tag(const char* s) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// Faces kept, each with the sizes it was drawn at: the text of a page uses a few.
constexpr size_t kMaxGlyphFaces = 16;
constexpr size_t kMaxGlyphSizes = 16;
// Tables in a face's directory; real fonts have about twenty.
constexpr uint32_t kMaxTables = 256;
// A face loaded from its bytes is at most this big (Noto's CJK faces are 20 MB), and the faces
// kept hold at most about this many bytes of their own.
constexpr uint64_t kMaxFaceBytes = uint64_t(64) << 20;
constexpr uint64_t kMaxLoadedFaceBytes = uint64_t(128) << 20;
// Em heights above this draw nothing: far beyond any page, and a colour font's bitmaps are
// scaled whole, which at such sizes would take gigabytes.
constexpr int kMaxGlyphHeight = 4096;
// Above this em height glyphs are filled from their outlines: Qt would otherwise keep each one
// as a picture in its glyph cache (for faces without usable outlines at any size), gigabytes at
// the heights a scaled drawing can ask for. A glyph without an outline draws nothing there.
constexpr int kMaxCachedGlyphPixels = 1024;

// Draws the glyph run, from Qt's glyph cache up to kMaxCachedGlyphPixels and from the outlines
// above it.
void DrawGlyphRun(QPainter& painter, const QRawFont& raw, const QList<quint32>& ids,
                  const QList<QPointF>& positions, const QColor& color) {
    if (raw.pixelSize() > kMaxCachedGlyphPixels) {
        for (qsizetype k = 0; k < ids.size() && k < positions.size(); ++k)
            painter.fillPath(raw.pathForGlyph(ids[k]).translated(positions[k]), color);
        return;
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(ids);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), run);
}

uint32_t Be32(const char* p) {
    return uint32_t(uint8_t(p[0])) << 24 | uint32_t(uint8_t(p[1])) << 16 |
           uint32_t(uint8_t(p[2])) << 8 | uint32_t(uint8_t(p[3]));
}
unsigned Be16(const std::string& s, size_t at) {
    return at + 2 <= s.size() ? unsigned(uint8_t(s[at])) << 8 | uint8_t(s[at + 1]) : 0;
}

// The table directory of face `index` of a font file (a single font or a collection).
struct SfntDirectory {
    struct Table {
        uint32_t tag, checksum, offset, length;
    };
    uint32_t version = 0;
    std::vector<Table> tables;
};

bool ReadAt(std::ifstream& in, uint64_t offset, size_t n, std::string& out) {
    out.assign(n, '\0');
    in.clear();
    in.seekg(std::streamoff(offset));
    return in && in.read(out.data(), std::streamsize(n)) && size_t(in.gcount()) == n;
}

bool ReadDirectory(std::ifstream& in, uint64_t file_size, int index, SfntDirectory& dir) {
    std::string head;
    if (index < 0 || !ReadAt(in, 0, 12, head)) return false;
    uint64_t at = 0;
    if (Be32(head.data()) == Tag("ttcf")) {
        const uint32_t faces = Be32(head.data() + 8);
        std::string offset;
        if (uint32_t(index) >= faces || !ReadAt(in, 12 + 4 * uint64_t(index), 4, offset))
            return false;
        at = Be32(offset.data());
        if (!ReadAt(in, at, 12, head)) return false;
    } else if ((index & 0xFFFF) != 0) {
        return false; // a face beyond the only one (the high bits name a variable instance)
    }
    dir.version = Be32(head.data());
    const uint32_t count = Be16(head, 4);
    std::string records;
    if (count == 0 || count > kMaxTables || !ReadAt(in, at + 12, 16 * size_t(count), records))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const char* r = records.data() + 16 * i;
        SfntDirectory::Table t{Be32(r), Be32(r + 4), Be32(r + 8), Be32(r + 12)};
        if (uint64_t(t.offset) + t.length > file_size) return false;
        dir.tables.push_back(t);
    }
    return true;
}

// One face as the surfaces draw it: its raw font at every size drawn, made either from a
// matched QFont or from the face's bytes.
struct GlyphFace {
    bool valid = false;
    uint32_t glyph_count = 0;
    bool from_font = false;
    QFont font;                // when from_font: the QFont whose raw font is this face
    QByteArray data;           // otherwise: the face's bytes, which every size shares
    FT_Face bitmaps = nullptr; // otherwise, for a face of bitmaps only (colour emoji)
    uint64_t loaded_bytes = 0;
    std::map<std::pair<int, bool>, QRawFont> sizes;

    GlyphFace() = default;
    GlyphFace(const GlyphFace&) = delete;
    GlyphFace& operator=(const GlyphFace&) = delete;
    ~GlyphFace() {
        if (bitmaps) FT_Done_Face(bitmaps);
    }
};

FT_Library BitmapLibrary() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

// Glyphs of a face of bitmaps only, each scaled from the strike nearest above the em (or the
// largest) to the em height, its pen at the given position (in the painter's units, before the
// horizontal stretch).
void DrawBitmapGlyphs(QPainter& painter, GlyphFace& face, int em, double stretch,
                      const QList<quint32>& ids, const QList<QPointF>& positions) {
    FT_Face ft = face.bitmaps;
    int strike = 0;
    for (int i = 1; i < ft->num_fixed_sizes; ++i) {
        const int ppem = int(ft->available_sizes[i].y_ppem >> 6);
        const int best = int(ft->available_sizes[strike].y_ppem >> 6);
        if ((best < em && ppem > best) || (ppem >= em && ppem < best)) strike = i;
    }
    if (FT_Select_Size(ft, strike) != 0) return;
    const int ppem = std::max(1, int(ft->available_sizes[strike].y_ppem >> 6));
    const double scale = double(em) / ppem;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (qsizetype k = 0; k < ids.size(); ++k) {
        if (FT_Load_Glyph(ft, ids[k], FT_LOAD_COLOR) != 0) continue;
        const FT_Bitmap& b = ft->glyph->bitmap;
        if (b.pixel_mode != FT_PIXEL_MODE_BGRA || b.width == 0 || b.rows == 0 || b.pitch <= 0)
            continue;
        // FreeType's BGRA is premultiplied: Qt's premultiplied ARGB32 in memory.
        const QImage image(b.buffer, int(b.width), int(b.rows), b.pitch,
                           QImage::Format_ARGB32_Premultiplied);
        const QRectF target(positions[k].x() * stretch + ft->glyph->bitmap_left * scale * stretch,
                            positions[k].y() - ft->glyph->bitmap_top * scale,
                            b.width * scale * stretch, b.rows * scale);
        painter.drawImage(target, image);
    }
    painter.restore();
}

QFont::Stretch StretchOf(unsigned width_class) {
    static const QFont::Stretch stretches[] = {
        QFont::UltraCondensed, QFont::ExtraCondensed, QFont::Condensed,
        QFont::SemiCondensed,  QFont::Unstretched,    QFont::SemiExpanded,
        QFont::Expanded,       QFont::ExtraExpanded,  QFont::UltraExpanded};
    return width_class >= 1 && width_class <= 9 ? stretches[width_class - 1] : QFont::Unstretched;
}

void OpenGlyphFace(const FontFileId& file, GlyphFace& face) {
    std::ifstream in(file.path, std::ios::binary);
    if (!in) return;
    in.seekg(0, std::ios::end);
    const uint64_t file_size = uint64_t(std::max<std::streamoff>(0, in.tellg()));
    SfntDirectory dir;
    if (!ReadDirectory(in, file_size, file.index, dir)) return;
    auto table = [&](uint32_t tag, std::string& out) {
        for (const auto& t : dir.tables)
            if (t.tag == tag)
                return t.length <= kMaxFaceBytes && ReadAt(in, t.offset, t.length, out);
        out.clear();
        return false;
    };
    std::string maxp, os2, head;
    if (!table(Tag("maxp"), maxp) || maxp.size() < 6) return;
    face.glyph_count = Be16(maxp, 4);
    if (face.glyph_count == 0) return;
    table(Tag("OS/2"), os2);
    table(Tag("head"), head);

    // The QFont of the face's family and style, and whether Qt opens exactly this face for it.
    QFont qf(QString::fromStdString(file.family));
    qf.setStyleStrategy(QFont::NoFontMerging);
    qf.setHintingPreference(QFont::PreferNoHinting);
    qf.setPixelSize(20);
    if (os2.size() >= 64) {
        qf.setWeight(QFont::Weight(std::clamp(int(Be16(os2, 4)), 1, 1000)));
        qf.setStretch(StretchOf(Be16(os2, 6)));
        qf.setItalic(Be16(os2, 62) & 1);
    } else if (head.size() >= 46) {
        qf.setBold(Be16(head, 44) & 1);
        qf.setItalic(Be16(head, 44) & 2);
    }
    if (!file.family.empty()) {
        const QRawFont probe = QRawFont::fromFont(qf);
        bool same = probe.isValid();
        for (const char* tag : {"head", "name", "maxp", "cmap", "OS/2", "hhea"}) {
            if (!same) break;
            std::string bytes;
            const bool has = table(Tag(tag), bytes);
            const QByteArray theirs = probe.fontTable(tag);
            same = has ? theirs.size() == qsizetype(bytes.size()) &&
                             std::equal(bytes.begin(), bytes.end(), theirs.begin())
                       : theirs.isEmpty();
        }
        if (same) {
            face.from_font = true;
            face.font = qf;
            face.valid = true;
            return;
        }
    }

    // A face of bitmaps only: Qt's raw font of such a face loaded from bytes fails in its
    // rasteriser (Qt 6.4 frees memory twice), so FreeType gives the bitmaps, drawn as images.
    const bool outlines = std::any_of(dir.tables.begin(), dir.tables.end(), [](const auto& t) {
        return t.tag == Tag("glyf") || t.tag == Tag("CFF ") || t.tag == Tag("CFF2");
    });
    if (!outlines) {
        FT_Face ft = nullptr;
        if (FT_New_Face(BitmapLibrary(), file.path.c_str(), file.index, &ft) != 0) return;
        if (ft->num_fixed_sizes <= 0 || !FT_HAS_COLOR(ft)) {
            FT_Done_Face(ft);
            return;
        }
        face.bitmaps = ft;
        face.valid = true;
        return;
    }

    // The face's own bytes: its tables behind a directory of their own, each 4-aligned.
    uint64_t total = 12 + 16 * uint64_t(dir.tables.size());
    for (const auto& t : dir.tables) total += (uint64_t(t.length) + 3) & ~uint64_t(3);
    if (total > kMaxFaceBytes) return;
    QByteArray data(qsizetype(total), '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) data[qsizetype(at + k)] = char(v >> (24 - 8 * k));
    };
    auto put16 = [&](size_t at, unsigned v) {
        data[qsizetype(at)] = char(v >> 8);
        data[qsizetype(at + 1)] = char(v);
    };
    const unsigned n = unsigned(dir.tables.size());
    unsigned power = 1, log2 = 0;
    while (power * 2 <= n) power *= 2, ++log2;
    put32(0, dir.version);
    put16(4, n);
    put16(6, power * 16);
    put16(8, log2);
    put16(10, n * 16 - power * 16);
    size_t at = 12 + 16 * size_t(n);
    for (unsigned i = 0; i < n; ++i) {
        const auto& t = dir.tables[i];
        std::string bytes;
        if (!ReadAt(in, t.offset, t.length, bytes)) return;
        put32(12 + 16 * i, t.tag);
        put32(16 + 16 * i, t.checksum);
        put32(20 + 16 * i, uint32_t(at));
        put32(24 + 16 * i, t.length);
        std::copy(bytes.begin(), bytes.end(), data.begin() + qsizetype(at));
        at += (size_t(t.length) + 3) & ~size_t(3);
    }
    face.valid = QRawFont(data, 20, QFont::PreferNoHinting).isValid();
    face.data = data;
    face.loaded_bytes = total;
}

// The face of the file, opened on first use; nullptr when it cannot be drawn.
GlyphFace* GetGlyphFace(const FontFileId& file) {
    // By family too: the family is what a QFont is matched by. Kept past the end of the
    // program: a face loaded from bytes must not be closed after Qt's font engines are gone.
    using Key = std::tuple<std::string, int, std::string>;
    static auto& faces = *new std::map<Key, GlyphFace, std::less<>>;
    static uint64_t loaded_bytes = 0; // of the faces loaded from bytes
    // Looked up without copying the names: every run asks.
    auto it = faces.find(std::tie(file.path, file.index, file.family));
    if (it == faces.end()) {
        const Key key{file.path, file.index, file.family};
        if (faces.size() >= kMaxGlyphFaces || loaded_bytes > kMaxLoadedFaceBytes) {
            faces.clear();
            loaded_bytes = 0;
        }
        it = faces.try_emplace(key).first;
        OpenGlyphFace(file, it->second);
        loaded_bytes += it->second.loaded_bytes;
    }
    return it->second.valid ? &it->second : nullptr;
}

// The raw font of the face at an em height.
QRawFont GlyphRawFont(GlyphFace& face, int height, bool antialiased) {
    auto size = face.sizes.find({height, antialiased});
    if (size != face.sizes.end()) return size->second;
    if (face.sizes.size() >= kMaxGlyphSizes) face.sizes.clear();
    QRawFont raw;
    if (face.from_font) {
        QFont qf = face.font;
        qf.setPixelSize(height);
        if (!antialiased)
            qf.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::NoAntialias));
        raw = QRawFont::fromFont(qf);
    } else {
        raw = QRawFont(face.data, height, QFont::PreferNoHinting);
    }
    face.sizes.emplace(std::pair{height, antialiased}, raw);
    return raw;
}

// Whether Qt draws antialiased text in grey levels on this system, as the glyph cache does: a
// desktop set up for subpixel (LCD) antialiasing gets coloured fringes from Qt, which the cache
// does not make, so there Qt keeps drawing all text. Asked once, by drawing a few glyphs.
bool QtTextIsGrey() {
    static const bool grey = [] {
        QImage probe(64, 32, QImage::Format_ARGB32_Premultiplied);
        probe.fill(Qt::white);
        const std::string& family = draw_internal::PrimaryFamily(Font(Font::SANSSERIF, 16));
        QRawFont raw = RawFontFor(family, Font(Font::SANSSERIF, 16));
        if (!raw.isValid()) return false;
        const QChar chars[] = {u'W', u'g', u'e', u'/'};
        QList<quint32> ids(4);
        int count = 4;
        if (!raw.glyphIndexesForChars(chars, 4, ids.data(), &count) || count != 4) return false;
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(ids);
        run.setPositions({QPointF(2, 20), QPointF(18, 20), QPointF(30, 20), QPointF(42, 20)});
        QPainter painter(&probe);
        painter.setPen(Qt::black);
        painter.drawGlyphRun(QPointF(0, 0), run);
        painter.end();
        bool inked = false;
        for (int y = 0; y < probe.height(); ++y)
            for (int x = 0; x < probe.width(); ++x) {
                const QRgb p = probe.pixel(x, y);
                if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) return false;
                inked |= qRed(p) != 255;
            }
        return inked;
    }();
    return grey;
}

} // namespace

PainterDraw::PainterDraw(QPainter& painter, int units_per_inch)
    : painter_(painter), units_per_inch_(units_per_inch) {
    Rect clip = BigRect();
    if (!painter_.isActive()) {
        // A painter that could not begin (a printer that failed to start): nothing is drawn,
        // and nothing may be asked of it.
    } else if (painter_.hasClipping()) {
        QRect r = painter_.clipBoundingRect().toAlignedRect();
        clip = clip.Intersect({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    } else if (QPaintDevice* device = painter_.device()) {
        bool invertible = false;
        QTransform inverse = painter_.worldTransform().inverted(&invertible);
        if (invertible) {
            QRect r = inverse.mapRect(QRect(0, 0, device->width(), device->height()));
            clip = clip.Intersect({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
        }
    }
    states_.push_back({{0, 0}, clip});

    // Text goes straight into the pixels of a 32-bit raster image painted through a
    // translation by whole pixels, clipped by rectangles only.
    QPaintEngine* engine = painter_.isActive() ? painter_.paintEngine() : nullptr;
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (engine && device && engine->type() == QPaintEngine::Raster &&
        device->devType() == QInternal::Image) {
        auto* image = static_cast<QImage*>(device);
        const QTransform t = painter_.deviceTransform();
        const bool format = image->format() == QImage::Format_ARGB32_Premultiplied ||
                            image->format() == QImage::Format_RGB32;
        const bool whole = t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
                           t.dy() == std::floor(t.dy()) && std::abs(t.dx()) < kMaxCoordinate &&
                           std::abs(t.dy()) < kMaxCoordinate;
        const bool rectangular = !painter_.hasClipping() || painter_.clipRegion().rectCount() <= 1;
        if (format && whole && rectangular && !image->isNull() && image->depth() == 32) {
            direct_image_ = image;
            device_origin_ = {int(t.dx()), int(t.dy())};
        }
    }
}

bool PainterDraw::DirectTarget(draw_internal::GlyphTarget& target) {
    if (!direct_image_ || !draw_internal::IsGlyphCacheEnabled() || !QtTextIsGrey() ||
        painter_.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter_.opacity() != 1.0)
        return false;
    const State& s = states_.back();
    const QTransform t = painter_.deviceTransform();
    // Someone moved the painter behind the surface's back: Qt knows where it is.
    if (t.type() > QTransform::TxTranslate || t.dx() != double(device_origin_.x) + s.offset.x ||
        t.dy() != double(device_origin_.y) + s.offset.y)
        return false;
    const Rect image{0, 0, direct_image_->width(), direct_image_->height()};
    const Rect clip = Rect{ClampCoord(int64_t(s.clip.left) + device_origin_.x),
                           ClampCoord(int64_t(s.clip.top) + device_origin_.y),
                           ClampCoord(int64_t(s.clip.right) + device_origin_.x),
                           ClampCoord(int64_t(s.clip.bottom) + device_origin_.y)}
                          .Intersect(image);
    direct_clips_.clear();
    if (!clip.IsEmpty()) {
        const QRegion system = painter_.paintEngine()->systemClip();
        if (system.isEmpty()) {
            direct_clips_.push_back(clip);
        } else {
            for (const QRect& r : system) {
                const Rect part =
                    clip.Intersect({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
                if (!part.IsEmpty()) direct_clips_.push_back(part);
            }
        }
    }
    target.bits = reinterpret_cast<uint32_t*>(const_cast<uchar*>(direct_image_->constBits()));
    target.stride = direct_image_->bytesPerLine() / 4;
    target.clips = direct_clips_.data();
    target.clip_count = int(direct_clips_.size());
    return true;
}

// Undoes the saves still open, so the painter goes back to its owner with the transform and clip
// it came with.
PainterDraw::~PainterDraw() {
    while (states_.size() > 1) End();
}

// The region is in the surface's initial units and only IsPainting consults it; the drawing
// methods are not cut to it.
void PainterDraw::SetPaintRegion(const QRegion& region) {
    paint_region_ = region;
    has_paint_region_ = true;
}

void PainterDraw::ClearPaintRegion() {
    paint_region_ = QRegion();
    has_paint_region_ = false;
}

// Cuts in initial units, then returns to local ones because the painter is already translated.
// With offset 100 and a clip ending at 150, x 20 and cx 100 become [120, 220), are cut to [120,
// 150) and come back as [20, 50).
Rect PainterDraw::ClipLocal(int x, int y, int cx, int cy) const {
    const State& s = states_.back();
    Rect r = Absolute(s.offset, x, y, cx, cy).Intersect(s.clip);
    return {r.left - s.offset.x, r.top - s.offset.y, r.right - s.offset.x, r.bottom - s.offset.y};
}

// A true result must be followed by EndFill with the same colour, or the difference mode stays on
// for later drawing. A false result has changed nothing.
bool PainterDraw::BeginFill(Color color) {
    if (color.IsNull() || states_.back().clip.IsEmpty()) return false;
    if (color.IsInvert()) {
        // White in difference mode turns every channel c into 255 - c. Paper has no such
        // mode; there inverting draws nothing.
        QPaintEngine* engine = painter_.paintEngine();
        if (!engine || !engine->hasFeature(QPaintEngine::BlendModes)) return false;
        painter_.setCompositionMode(QPainter::CompositionMode_Difference);
    }
    return true;
}

void PainterDraw::EndFill(Color color) {
    if (color.IsInvert()) painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

static QColor FillColor(Color color) {
    return color.IsInvert() ? QColor(255, 255, 255) : ToQColor(color);
}

void PainterDraw::DrawRect(int x, int y, int cx, int cy, Color color) {
    Rect r = ClipLocal(x, y, cx, cy);
    // BeginFill is tested last so that returning for an empty rectangle cannot leave its mode set.
    if (r.IsEmpty() || !BeginFill(color)) return;
    painter_.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), FillColor(color));
    EndFill(color);
}

void PainterDraw::DrawEllipse(int x, int y, int cx, int cy, Color color) {
    if (cx <= 0 || cy <= 0 || ClipLocal(x, y, cx, cy).IsEmpty()) return;
    // Cutting the box would give a different ellipse, so it is passed whole or dropped. The test
    // is on the cautious side: x -4194000 with cx 400 makes 4194400, over the limit of 4194304,
    // and is dropped.
    if (std::abs(int64_t(x)) + cx > kMaxCoordinate || std::abs(int64_t(y)) + cy > kMaxCoordinate)
        return;
    if (!BeginFill(color)) return;
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(FillColor(color));
    painter_.drawEllipse(QRectF(x, y, cx, cy));
    painter_.restore();
    EndFill(color);
}

void PainterDraw::DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                           const int* dx) {
    if (!text || n <= 0) return;
    font = draw_internal::ResolveFont(font);
    const FontMetrics& metrics = GetFontMetrics(font);
    // Pen positions of every unit and of the end, in 64 bits until clamped.
    std::vector<int> xs(size_t(n) + 1);
    int64_t pen = x;
    for (int i = 0; i < n; ++i) {
        xs[i] = ClampCoord(pen);
        if (dx)
            pen += dx[i];
        else if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 &&
                 text[i + 1] < 0xE000) // a pair: its advance on the first unit
            pen += metrics.SupplementaryAdvance(0x10000 + (char32_t(text[i] - 0xD800) << 10) +
                                                (text[i + 1] - 0xDC00));
        else if (!(text[i] >= 0xDC00 && text[i] < 0xE000 && i > 0 && text[i - 1] >= 0xD800 &&
                   text[i - 1] < 0xDC00))
            pen += metrics.Advance(text[i]);
    }
    xs[n] = ClampCoord(pen);
    int baseline = ClampCoord(int64_t(y) + metrics.Ascent());
    Rect cell = Absolute(states_.back().offset, std::min(xs[0], xs[n]), y,
                         std::abs(xs[n] - xs[0]) + font.height * 2, metrics.Height() + 2);
    cell.left -= font.height; // italic overhangs and negative bearings
    if (!cell.Intersects(states_.back().clip) || !BeginFill(ink)) return;
    draw_internal::EnsureGuiApplication();

    painter_.save();
    painter_.setPen(FillColor(ink));
    // A font with its own width is the font at its height stretched horizontally; the glyphs
    // are stretched, their positions are not.
    double stretch = font.width > 0 ? double(font.width) / font.height : 1.0;
    if (stretch != 1.0) painter_.scale(stretch, 1.0);
    // Units grouped by the family that draws them, in order of first appearance.
    struct Run {
        const std::string* family;
        std::vector<QChar> chars;
        std::vector<QPointF> positions;
        bool pairs = false; // some of `chars` are surrogate pairs: one position for two units
    };
    std::vector<Run> runs;
    for (int i = 0; i < n; ++i) {
        char16_t ch = text[i];
        if (ch == ' ' || ch == 0xA0) continue;
        // A surrogate pair is one character, drawn at its first unit; a lone half is nothing.
        const bool pair = ch >= 0xD800 && ch < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 &&
                          text[i + 1] < 0xE000;
        const std::string* family =
            pair ? draw_internal::FamilyForCharacter(font, 0x10000 + (char32_t(ch - 0xD800) << 10) +
                                                               (text[i + 1] - 0xDC00))
                 : draw_internal::FamilyForUnit(font, ch);
        if (!family) continue;
        auto run = std::find_if(runs.begin(), runs.end(),
                                [&](const Run& r) { return r.family == family; });
        if (run == runs.end()) run = runs.insert(runs.end(), Run{family, {}, {}});
        run->positions.push_back(QPointF(xs[size_t(i)] / stretch, baseline));
        run->chars.push_back(QChar(ch));
        if (pair) {
            run->chars.push_back(QChar(text[++i]));
            run->pairs = true;
        }
    }
    draw_internal::GlyphTarget target;
    const bool direct = stretch == 1.0 && DirectTarget(target);
    const uint32_t argb = FillColor(ink).rgba();
    const int64_t device_x = int64_t(device_origin_.x) + states_.back().offset.x;
    const int64_t device_y = int64_t(device_origin_.y) + states_.back().offset.y;
    for (const Run& run : runs) {
        if (direct) {
            struct Tables : draw_internal::QtFaceTables {
                const std::string& family;
                Font font;
                Tables(const std::string& f, Font ft) : family(f), font(ft) {}
                std::string Table(const char tag[4]) const override {
                    const QByteArray bytes = RawFontFor(family, font).fontTable(tag);
                    return std::string(bytes.constData(), size_t(bytes.size()));
                }
            };
            draw_internal::GlyphStrike* strike =
                draw_internal::GlyphStrikeForFamily(run.family, font, Tables(*run.family, font));
            if (strike) {
                for (size_t k = 0, p = 0; k < run.chars.size(); ++k, ++p) {
                    char32_t c = run.chars[k].unicode();
                    if (run.chars[k].isHighSurrogate() && k + 1 < run.chars.size() &&
                        run.chars[k + 1].isLowSurrogate()) {
                        c = QChar::surrogateToUcs4(run.chars[k], run.chars[k + 1]);
                        ++k;
                    }
                    const QPointF& at = run.positions[p];
                    draw_internal::DrawCachedGlyph(
                        *strike, draw_internal::GlyphForCharacter(*strike, c),
                        device_x + int64_t(at.x()), device_y + int64_t(at.y()), argb, target);
                }
                continue;
            }
        }
        QRawFont raw = RawFontFor(*run.family, font);
        if (!raw.isValid()) continue;
        int count = int(run.chars.size());
        QList<quint32> glyphs(count);
        int filled = count;
        if (!run.pairs) {
            if (!raw.glyphIndexesForChars(run.chars.data(), count, glyphs.data(), &filled))
                continue;
        } else {
            // Character by character, so that each pair gives the one glyph of its position.
            filled = 0;
            for (int k = 0; k < count; ++filled) {
                const int units = run.chars[size_t(k)].isHighSurrogate() && k + 1 < count ? 2 : 1;
                // Qt wants room for a glyph per unit, and gives one for the pair.
                quint32 got[2] = {0, 0};
                int got_count = 2;
                if (!raw.glyphIndexesForChars(run.chars.data() + k, units, got, &got_count) ||
                    got_count != 1)
                    got[0] = 0;
                glyphs[filled] = got[0];
                k += units;
            }
        }
        QList<QPointF> positions;
        QList<quint32> used;
        // Glyph 0 is the face's "missing" box: a unit no installed face has is measured with
        // its advance, so it is drawn too.
        for (int i = 0; i < filled; ++i) {
            used.push_back(glyphs[i]);
            positions.push_back(run.positions[i]);
        }
        if (used.isEmpty()) continue;
        DrawGlyphRun(painter_, raw, used, positions, FillColor(ink));
    }
    painter_.restore();

    if (font.IsUnderline() || font.IsStrikeout()) {
        draw_internal::TextDecoration d = draw_internal::GetTextDecoration(font);
        int left = std::min(xs[0], xs[n]), width = std::abs(xs[n] - xs[0]);
        QColor color = FillColor(ink);
        if (font.IsUnderline()) {
            Rect r = ClipLocal(left, baseline + d.underline_offset, width, d.underline_thickness);
            if (!r.IsEmpty()) painter_.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), color);
        }
        if (font.IsStrikeout()) {
            Rect r = ClipLocal(left, baseline + d.strikeout_offset, width, d.strikeout_thickness);
            if (!r.IsEmpty()) painter_.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), color);
        }
    }
    EndFill(ink);
}

void PainterDraw::DrawGlyphs(int x, int y, const GlyphRun& run, Color ink) {
    if (!run.file || !run.glyphs || !run.xs || !run.ys || run.count <= 0) return;
    if (run.height <= 0 || run.height > kMaxGlyphHeight || run.width < 0 ||
        run.width > int64_t(run.height) * limits::kMaxFontStretch)
        return;
    const Font font = draw_internal::ResolveFont(run.font);
    const State& s = states_.back();
    // Glyphs whose em square, with room for overhangs, misses the clip are left out, so that
    // no far-off position reaches the rasteriser.
    const int h = run.height, w = run.width > 0 ? run.width : run.height;
    const Rect reach{s.clip.left - 2 * w, s.clip.top - 2 * h, s.clip.right + w,
                     s.clip.bottom + 2 * h};
    const double stretch = double(w) / h;
    if (!BeginFill(ink)) return;
    draw_internal::EnsureGuiApplication();
    GlyphFace* face = GetGlyphFace(*run.file);
    QList<quint32> ids;
    QList<QPointF> positions;
    for (int k = 0; face && k < run.count; ++k) {
        if (run.glyphs[k] >= face->glyph_count) continue; // not a glyph of this face
        const int64_t gx = int64_t(s.offset.x) + x + run.xs[k];
        const int64_t gy = int64_t(s.offset.y) + y + run.ys[k];
        if (gx < reach.left || gx > reach.right || gy < reach.top || gy > reach.bottom) continue;
        ids.push_back(run.glyphs[k]);
        positions.push_back(QPointF(double(gx - s.offset.x) / stretch, double(gy - s.offset.y)));
    }
    const bool antialiased = !(font.flags & Font::NONANTIALIASED);
    draw_internal::GlyphTarget target;
    draw_internal::GlyphStrike* strike = nullptr;
    if (!ids.isEmpty() && !face->bitmaps && antialiased && stretch == 1.0 && DirectTarget(target)) {
        strike = draw_internal::GlyphStrikeForFile(run.file->path, run.file->index, h);
        // A QFont of a weight or slant its face lacks is one Qt makes bold or slanted itself.
        if (strike && face->from_font &&
            !draw_internal::StrikeHasStyle(*strike, face->font.weight() > QFont::Medium,
                                           face->font.italic()))
            strike = nullptr;
    }
    if (strike) {
        const uint32_t argb = FillColor(ink).rgba();
        const int64_t device_x = int64_t(device_origin_.x) + s.offset.x;
        const int64_t device_y = int64_t(device_origin_.y) + s.offset.y;
        for (qsizetype k = 0; k < ids.size(); ++k)
            draw_internal::DrawCachedGlyph(*strike, ids[k], device_x + int64_t(positions[k].x()),
                                           device_y + int64_t(positions[k].y()), argb, target);
    } else if (!ids.isEmpty() && face->bitmaps) {
        DrawBitmapGlyphs(painter_, *face, h, stretch, ids, positions);
    } else if (!ids.isEmpty()) {
        QRawFont raw = GlyphRawFont(*face, h, antialiased);
        if (raw.isValid()) {
            painter_.save();
            painter_.setPen(FillColor(ink));
            if (stretch != 1.0) painter_.scale(stretch, 1.0);
            if (!antialiased && !face->from_font) {
                // A face loaded from bytes has no style strategy to turn antialiasing off
                // with: its outlines are filled without it.
                painter_.setRenderHint(QPainter::Antialiasing, false);
                for (qsizetype k = 0; k < ids.size(); ++k)
                    painter_.fillPath(raw.pathForGlyph(ids[k]).translated(positions[k]),
                                      FillColor(ink));
            } else {
                DrawGlyphRun(painter_, raw, ids, positions, FillColor(ink));
            }
            painter_.restore();
        }
    }
    if (font.IsUnderline() || font.IsStrikeout()) {
        const draw_internal::TextDecoration d = draw_internal::GetTextDecoration(font);
        const int left = std::min(x, ClampCoord(int64_t(x) + run.advance));
        const int width = int(std::min<int64_t>(std::abs(int64_t(run.advance)), INT_MAX / 2));
        const QColor color = FillColor(ink);
        const auto bar = [&](int offset, int thickness) {
            const Rect r = ClipLocal(left, ClampCoord(int64_t(y) + offset), width, thickness);
            if (!r.IsEmpty()) painter_.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), color);
        };
        if (font.IsUnderline()) bar(d.underline_offset, d.underline_thickness);
        if (font.IsStrikeout()) bar(d.strikeout_offset, d.strikeout_thickness);
    }
    EndFill(ink);
}

void PainterDraw::DrawImage(int x, int y, const Image& image, Color tint) {
    if (image.IsEmpty() || ClipLocal(x, y, image.GetWidth(), image.GetHeight()).IsEmpty()) return;
    if (std::abs(int64_t(x)) > kMaxCoordinate || std::abs(int64_t(y)) > kMaxCoordinate) return;
    // Held in a local because the QImage passed to the painter borrows its pixels.
    Image tinted = draw_internal::TintImage(image, tint);
    painter_.drawImage(QPoint(x, y), draw_internal::WrapImageToDraw(tinted));
}

void PainterDraw::DrawImage(int x, int y, int cx, int cy, const Image& image) {
    if (image.IsEmpty() || cx <= 0 || cy <= 0) return;
    const Rect visible = ClipLocal(x, y, cx, cy);
    if (visible.IsEmpty()) return;
    painter_.save();
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (visible.left == x && visible.top == y && visible.right == int64_t(x) + cx &&
        visible.bottom == int64_t(y) + cy) {
        painter_.drawImage(QRect(x, y, cx, cy), draw_internal::WrapImageToDraw(image));
    } else {
        // Only the visible part reaches the painter, from the part of the picture that falls
        // there: a picture stretched far beyond the surface costs what it shows.
        const double sx = double(image.GetWidth()) / cx, sy = double(image.GetHeight()) / cy;
        const QRectF source(double(int64_t(visible.left) - x) * sx,
                            double(int64_t(visible.top) - y) * sy, visible.Width() * sx,
                            visible.Height() * sy);
        painter_.drawImage(QRectF(visible.left, visible.top, visible.Width(), visible.Height()),
                           draw_internal::WrapImageToDraw(image), source);
    }
    painter_.restore();
}

void PainterDraw::DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) {
    PlayDrawing(*this, Rect::FromSize(x, y, cx, cy), drawing);
}

void PainterDraw::Clipoff(int x, int y, int cx, int cy) {
    State s = states_.back();
    // A negative size counts as zero, which makes the clip empty. The new origin is the corner
    // asked for, even when it lies outside the old clip.
    Rect r = Absolute(s.offset, x, y, std::max(cx, 0), std::max(cy, 0));
    s.clip = s.clip.Intersect(r);
    // Crossed edges become zeros, so Qt gets no negative size, and any later intersection with
    // this clip stays empty.
    if (s.clip.IsEmpty()) s.clip = {};
    s.offset = {r.left, r.top};
    painter_.save();
    // The painter already stands at the old origin, so it moves only by the difference; the new
    // state is therefore pushed after this.
    painter_.translate(r.left - states_.back().offset.x, r.top - states_.back().offset.y);
    painter_.setClipRect(
        QRect(s.clip.left - s.offset.x, s.clip.top - s.offset.y, s.clip.Width(), s.clip.Height()),
        Qt::IntersectClip);
    states_.push_back(s);
}

// The clip needs no change because it is kept in initial units; only the origin moves. The save is
// made even for a zero offset, so that each End has one to restore.
void PainterDraw::Offset(int x, int y) {
    State s = states_.back();
    Rect r = Absolute(s.offset, x, y, 0, 0);
    s.offset = {r.left, r.top};
    painter_.save();
    painter_.translate(r.left - states_.back().offset.x, r.top - states_.back().offset.y);
    states_.push_back(s);
}

void PainterDraw::End() {
    if (states_.size() <= 1) return; // an End without its Clipoff or Offset
    painter_.restore();
    states_.pop_back();
}

bool PainterDraw::IsPainting(int x, int y, int cx, int cy) const {
    const State& s = states_.back();
    // Left in initial units, unlike ClipLocal's result, because the paint region is compared in
    // them.
    Rect r = Absolute(s.offset, x, y, cx, cy).Intersect(s.clip);
    if (r.IsEmpty()) return false;
    return !has_paint_region_ ||
           paint_region_.intersects(QRect(r.left, r.top, r.Width(), r.Height()));
}
