// The QPainter surface. Every operation works in the surface's units through the painter's
// transform; the surface keeps its own origin and clip (in its initial units) to answer
// IsPainting and to cut rectangles down before they reach Qt's fixed-point rasteriser.

#include "draw/PainterDraw.h"

#include "draw/FontInternal.h"
#include "draw/ImageInternal.h"
#include "draw/QtImage.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRawFont>

#include <climits>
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
}

PainterDraw::~PainterDraw() {
    while (states_.size() > 1) End();
}

void PainterDraw::SetPaintRegion(const QRegion& region) {
    paint_region_ = region;
    has_paint_region_ = true;
}

void PainterDraw::ClearPaintRegion() {
    paint_region_ = QRegion();
    has_paint_region_ = false;
}

Rect PainterDraw::ClipLocal(int x, int y, int cx, int cy) const {
    const State& s = states_.back();
    Rect r = Absolute(s.offset, x, y, cx, cy).Intersect(s.clip);
    return {r.left - s.offset.x, r.top - s.offset.y, r.right - s.offset.x, r.bottom - s.offset.y};
}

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
    if (r.IsEmpty() || !BeginFill(color)) return;
    painter_.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), FillColor(color));
    EndFill(color);
}

void PainterDraw::DrawEllipse(int x, int y, int cx, int cy, Color color) {
    if (cx <= 0 || cy <= 0 || ClipLocal(x, y, cx, cy).IsEmpty()) return;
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
    for (const Run& run : runs) {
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
        QGlyphRun glyph_run;
        glyph_run.setRawFont(raw);
        glyph_run.setGlyphIndexes(used);
        glyph_run.setPositions(positions);
        painter_.drawGlyphRun(QPointF(0, 0), glyph_run);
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

void PainterDraw::DrawImage(int x, int y, const Image& image, Color tint) {
    if (image.IsEmpty() || ClipLocal(x, y, image.GetWidth(), image.GetHeight()).IsEmpty()) return;
    if (std::abs(int64_t(x)) > kMaxCoordinate || std::abs(int64_t(y)) > kMaxCoordinate) return;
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
    Rect r = Absolute(s.offset, x, y, std::max(cx, 0), std::max(cy, 0));
    s.clip = s.clip.Intersect(r);
    if (s.clip.IsEmpty()) s.clip = {};
    s.offset = {r.left, r.top};
    painter_.save();
    painter_.translate(r.left - states_.back().offset.x, r.top - states_.back().offset.y);
    painter_.setClipRect(
        QRect(s.clip.left - s.offset.x, s.clip.top - s.offset.y, s.clip.Width(), s.clip.Height()),
        Qt::IntersectClip);
    states_.push_back(s);
}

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
    Rect r = Absolute(s.offset, x, y, cx, cy).Intersect(s.clip);
    if (r.IsEmpty()) return false;
    return !has_paint_region_ ||
           paint_region_.intersects(QRect(r.left, r.top, r.Width(), r.Height()));
}
