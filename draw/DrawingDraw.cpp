// Recorded drawings: DrawingDraw writes the command stream, PlayDrawing replays it scaled.
//
// Stream: one version byte (kVersion; streams of version 1, before glyph runs, replay too), then
// commands. A command is an opcode byte followed by
// its arguments. Integers are LEB128 varints; signed ones zigzag-encoded first, so the small
// coordinates and colours of a typical drawing take one to three bytes each.
//
//   RECT, ELLIPSE    x y cx cy color
//   TEXT             x y face flags height width ink n unit*n has_dx [dx*n]
//   GLYPHS           x y path index family color height width face flags font.height
//                    font.width advance ink n glyph*n x*n y*n text_length unit*text_length
//                    has_clusters [cluster*n]                        (version 2)
//   IMAGE            x y tint image
//   IMAGE_STRETCH    x y cx cy image
//   DRAWING          x y cx cy size.cx size.cy length bytes   (a nested recorded drawing)
//   CLIPOFF          x y cx cy
//   OFFSET           x y
//   END
//   image = width height hot.x hot.y dots.cx dots.cy length zlib(RGBA rows)
//
// Replay decodes each command whole, checking every length against what is left, before
// drawing anything of it; the first malformed command ends the replay. Nested drawings are
// replayed inline under a depth limit and one command budget for the whole replay, so a small
// stream cannot multiply into unbounded work. Coordinates map by v * target / size with 64-bit
// products, so positions scale without drift; extents are differences of mapped ends.
// Rejected: recording through QPicture (its format is Qt's and unchecked on replay).

#include "draw/FontInternal.h"
#include "draw/ImageInternal.h"
#include "draw/Surfaces.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {

constexpr uint8_t kVersion = 2;
// The first version: the commands of today but GLYPHS.
constexpr uint8_t kVersionWithoutGlyphs = 1;
constexpr int kMaxDepth = limits::kMaxDrawingDepth;
constexpr int64_t kMaxCommands = limits::kMaxDrawingCommands;

enum Op : uint8_t {
    RECT = 1,
    ELLIPSE,
    TEXT,
    IMAGE,
    IMAGE_STRETCH,
    DRAWING,
    CLIPOFF,
    OFFSET,
    END,
    GLYPHS,
};

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void Byte(uint8_t b) { out_.push_back(char(b)); }
    void U(uint32_t v) {
        while (v >= 0x80) {
            Byte(uint8_t(v | 0x80));
            v >>= 7;
        }
        Byte(uint8_t(v));
    }
    void S(int32_t v) { U((uint32_t(v) << 1) ^ uint32_t(v >> 31)); }
    void Bytes(std::string_view s) {
        U(uint32_t(s.size()));
        out_.append(s);
    }
    void Image(const ::Image& image) {
        U(uint32_t(image.GetWidth()));
        U(uint32_t(image.GetHeight()));
        S(image.GetHotSpot().x);
        S(image.GetHotSpot().y);
        S(image.GetDots().cx);
        S(image.GetDots().cy);
        std::string packed;
        if (!image.IsEmpty()) {
            uLong raw = uLong(image.GetLength() * 4);
            uLongf length = compressBound(raw);
            packed.resize(length);
            if (compress(reinterpret_cast<Bytef*>(packed.data()), &length,
                         reinterpret_cast<const Bytef*>(image.Pixels()), raw) != Z_OK)
                length = 0;
            packed.resize(length);
        }
        Bytes(packed);
    }

private:
    std::string& out_;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool AtEnd() const { return pos_ >= in_.size(); }
    size_t Left() const { return in_.size() - pos_; }
    bool ok = true;

    uint8_t Byte() {
        if (AtEnd()) return Fail();
        return uint8_t(in_[pos_++]);
    }
    uint32_t U() {
        uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (AtEnd()) return Fail();
            uint8_t b = uint8_t(in_[pos_++]);
            if (shift == 28 && (b & 0x70)) return Fail(); // more than 32 bits
            v |= uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        return Fail();
    }
    int32_t S() {
        uint32_t v = U();
        return int32_t((v >> 1) ^ (0u - (v & 1)));
    }
    std::string_view Bytes() {
        uint32_t n = U();
        if (!ok || n > Left()) return Fail(), std::string_view();
        std::string_view s = in_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    ::Image Image() {
        uint32_t w = U(), h = U();
        Point hot{S(), S()};
        Size dots{S(), S()};
        std::string_view packed = Bytes();
        if (!ok) return {};
        if (w == 0 || h == 0) return {};
        // The pixels must fit the limits and be able to come out of the bytes that hold them;
        // only then is memory taken for them.
        if (int64_t(w) * h > draw_internal::kMaxImagePixels ||
            !limits::CanInflateTo(int64_t(packed.size()), int64_t(w) * h * 4))
            return Fail(), ::Image();
        std::vector<RGBA> pixels(size_t(w) * h);
        uLongf length = uLongf(pixels.size() * 4);
        if (uncompress(reinterpret_cast<Bytef*>(pixels.data()), &length,
                       reinterpret_cast<const Bytef*>(packed.data()),
                       uLong(packed.size())) != Z_OK ||
            length != pixels.size() * 4)
            return Fail(), ::Image();
        return ::Image({int(w), int(h)}, std::move(pixels), hot, dots);
    }

private:
    uint8_t Fail() {
        ok = false;
        pos_ = in_.size();
        return 0;
    }
    std::string_view in_;
    size_t pos_ = 0;
};

int Clamp(int64_t v) {
    return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2));
}

// One replay into `draw`: maps the recording's absolute coordinates into the target, whose
// origin is the draw's origin when the replay starts.
class Player {
public:
    Player(Draw& draw, int64_t& budget) : draw_(draw), budget_(budget) {}

    // Plays `drawing` into `target` (in the draw's current coordinates).
    void Play(const Rect& target, Size size, std::string_view data, int depth) {
        if (size.cx <= 0 || size.cy <= 0 || data.empty()) return;
        if (target.IsEmpty() || depth > kMaxDepth) return;
        Reader in(data);
        version_ = in.Byte();
        if (version_ != kVersion && version_ != kVersionWithoutGlyphs) return;
        size_ = size;
        target_ = target.GetSize();
        draw_.Clipoff(target);
        states_.assign(1, State{});
        while (!in.AtEnd() && in.ok && budget_-- > 0)
            if (!Step(in, depth)) break;
        for (size_t i = 1; i < states_.size(); ++i) draw_.End();
        draw_.End();
    }

private:
    struct State {
        int64_t rx = 0, ry = 0; // origin in the recording
        int tx = 0, ty = 0;     // the same origin mapped into the target
    };

    int MapX(int64_t v) const { return Clamp(v * target_.cx / size_.cx); }
    int MapY(int64_t v) const { return Clamp(v * target_.cy / size_.cy); }
    // A recorded rectangle (relative to the recording's current origin) in the draw's current
    // coordinates.
    Rect Map(int x, int y, int cx, int cy) const {
        const State& s = states_.back();
        int64_t ax = s.rx + x, ay = s.ry + y;
        return {MapX(ax) - s.tx, MapY(ay) - s.ty, MapX(ax + int64_t(cx)) - s.tx,
                MapY(ay + int64_t(cy)) - s.ty};
    }

    bool Step(Reader& in, int depth) {
        uint8_t op = in.Byte();
        switch (op) {
        case RECT:
        case ELLIPSE: {
            int x = in.S(), y = in.S(), cx = in.S(), cy = in.S();
            Color color = Color::FromRaw(in.U());
            if (!in.ok) return false;
            Rect r = Map(x, y, cx, cy);
            if (op == RECT)
                draw_.DrawRect(r, color);
            else
                draw_.DrawEllipse(r.left, r.top, r.Width(), r.Height(), color);
            return true;
        }
        case TEXT:
            return Text(in);
        case GLYPHS:
            return version_ >= kVersion && Glyphs(in);
        case IMAGE:
        case IMAGE_STRETCH: {
            int x = in.S(), y = in.S(), cx = 0, cy = 0;
            if (op == IMAGE_STRETCH) cx = in.S(), cy = in.S();
            Color tint = op == IMAGE ? Color::FromRaw(in.U()) : Color::Null();
            Image image = in.Image();
            if (!in.ok) return false;
            if (op == IMAGE) cx = image.GetWidth(), cy = image.GetHeight();
            Rect r = Map(x, y, cx, cy);
            if (op == IMAGE && r.GetSize() == image.GetSize())
                draw_.DrawImage(r.left, r.top, image, tint);
            else
                draw_.DrawImage(r.left, r.top, r.Width(), r.Height(),
                                draw_internal::TintImage(image, tint));
            return true;
        }
        case DRAWING: {
            int x = in.S(), y = in.S(), cx = in.S(), cy = in.S();
            Size size{in.S(), in.S()};
            std::string_view nested = in.Bytes();
            if (!in.ok) return false;
            Player inner(draw_, budget_);
            inner.Play(Map(x, y, cx, cy), size, nested, depth + 1);
            return true;
        }
        case CLIPOFF: {
            int x = in.S(), y = in.S(), cx = in.S(), cy = in.S();
            if (!in.ok) return false;
            Rect r = Map(x, y, cx, cy);
            draw_.Clipoff(r);
            const State& s = states_.back();
            states_.push_back({s.rx + x, s.ry + y, s.tx + r.left, s.ty + r.top});
            return true;
        }
        case OFFSET: {
            int x = in.S(), y = in.S();
            if (!in.ok) return false;
            Rect r = Map(x, y, 0, 0);
            draw_.Offset(r.left, r.top);
            const State& s = states_.back();
            states_.push_back({s.rx + x, s.ry + y, s.tx + r.left, s.ty + r.top});
            return true;
        }
        case END:
            if (states_.size() <= 1) return false; // more ends than beginnings
            draw_.End();
            states_.pop_back();
            return true;
        default:
            return false;
        }
    }

    bool Text(Reader& in) {
        int x = in.S(), y = in.S();
        Font font;
        font.face = uint16_t(in.U());
        font.flags = uint16_t(in.U());
        font.height = int16_t(in.S());
        font.width = int16_t(in.S());
        Color ink = Color::FromRaw(in.U());
        uint32_t n = in.U();
        if (!in.ok || n > in.Left()) return false; // every unit takes at least a byte
        std::u16string text(n, u'\0');
        for (char16_t& ch : text) ch = char16_t(in.U());
        bool has_dx = in.Byte() != 0;
        std::vector<int> dx(n);
        if (has_dx) {
            if (n > in.Left()) return false;
            for (int& d : dx) d = in.S();
        }
        if (!in.ok) return false;
        Font recorded = draw_internal::ResolveFont(font);
        if (!has_dx) {
            const FontMetrics& m = GetFontMetrics(recorded);
            for (uint32_t i = 0; i < n; ++i) dx[i] = m.Advance(text[i]);
        }
        // Each unit lands on its mapped position; the font scales with the height.
        const State& s = states_.back();
        int64_t pen = s.rx + x;
        std::vector<int> mapped(n);
        for (uint32_t i = 0; i < n; ++i) {
            mapped[i] = MapX(pen + dx[i]) - MapX(pen);
            pen += dx[i];
        }
        Font scaled = font;
        scaled.height = int16_t(std::clamp<int64_t>(
            (int64_t(recorded.height) * target_.cy + size_.cy / 2) / size_.cy, 1, INT16_MAX));
        scaled.width = int16_t(std::clamp<int64_t>(
            (int64_t(recorded.width) * target_.cx + size_.cx / 2) / size_.cx, 0,
            std::min<int64_t>(INT16_MAX, int64_t(scaled.height) * limits::kMaxFontStretch)));
        Rect r = Map(x, y, 0, 0);
        draw_.DrawText(r.left, r.top, text.data(), int(n), scaled, ink, mapped.data());
        return true;
    }

    // A height scaled by the vertical ratio, as the fonts of text are.
    int64_t ScaleHeight(int64_t h) const { return (h * target_.cy + size_.cy / 2) / size_.cy; }

    bool Glyphs(Reader& in) {
        int x = in.S(), y = in.S();
        FontFileId file;
        file.path = std::string(in.Bytes());
        file.index = int(in.U());
        file.family = std::string(in.Bytes());
        file.color = in.Byte() != 0;
        const int height = in.S(), width = in.S();
        Font font;
        font.face = uint16_t(in.U());
        font.flags = uint16_t(in.U());
        font.height = int16_t(in.S());
        font.width = int16_t(in.S());
        const int advance = in.S();
        Color ink = Color::FromRaw(in.U());
        const uint32_t n = in.U();
        // Every glyph takes at least three bytes, every unit of text one.
        if (!in.ok || n == 0 || n > in.Left() / 3) return false;
        std::vector<uint32_t> glyphs(n);
        std::vector<int> xs(n), ys(n), clusters(n);
        for (uint32_t& g : glyphs) g = in.U();
        for (int& v : xs) v = in.S();
        for (int& v : ys) v = in.S();
        const uint32_t text_length = in.U();
        if (!in.ok || text_length > in.Left()) return false;
        std::u16string text(text_length, u'\0');
        for (char16_t& ch : text) ch = char16_t(in.U());
        const bool has_clusters = in.Byte() != 0;
        if (has_clusters) {
            if (n > in.Left()) return false;
            for (int& c : clusters) c = in.S();
        }
        if (!in.ok) return false;
        // Clusters that do not index the text are dropped with the text.
        bool text_ok = has_clusters && text_length > 0;
        for (uint32_t k = 0; text_ok && k < n; ++k)
            text_ok = clusters[k] >= 0 && uint32_t(clusters[k]) < text_length;

        // Each glyph lands on its mapped position; the heights scale by the vertical ratio and
        // the width by the horizontal one, as text does.
        const State& s = states_.back();
        const int64_t ax = s.rx + x, ay = s.ry + y;
        std::vector<int> mxs(n), mys(n);
        for (uint32_t k = 0; k < n; ++k) {
            mxs[k] = MapX(ax + xs[k]) - MapX(ax);
            mys[k] = MapY(ay + ys[k]) - MapY(ay);
        }
        GlyphRun run;
        run.file = &file;
        run.height = int(std::clamp<int64_t>(ScaleHeight(height), 1, INT16_MAX));
        run.width = int(std::clamp<int64_t>((int64_t(width) * target_.cx + size_.cx / 2) / size_.cx,
                                            0, int64_t(run.height) * limits::kMaxFontStretch));
        run.glyphs = glyphs.data();
        run.xs = mxs.data();
        run.ys = mys.data();
        run.count = int(n);
        if (text_ok) {
            run.text = text.data();
            run.text_length = int(text_length);
            run.clusters = clusters.data();
        }
        Font recorded = draw_internal::ResolveFont(font);
        run.font = font;
        run.font.height = int16_t(std::clamp<int64_t>(ScaleHeight(recorded.height), 1, INT16_MAX));
        run.font.width = int16_t(std::clamp<int64_t>(
            (int64_t(recorded.width) * target_.cx + size_.cx / 2) / size_.cx, 0,
            std::min<int64_t>(INT16_MAX, int64_t(run.font.height) * limits::kMaxFontStretch)));
        run.advance = MapX(ax + advance) - MapX(ax);
        Rect r = Map(x, y, 0, 0);
        draw_.DrawGlyphs(r.left, r.top, run, ink);
        return true;
    }

    Draw& draw_;
    int64_t& budget_;
    uint8_t version_ = 0;
    Size size_;
    Size target_;
    std::vector<State> states_;
};

} // namespace

// ---- recording -------------------------------------------------------------------------------

struct DrawingDraw::Impl {
    Size size;
    std::string data;
    // Origin and clip in the recording's coordinates, to answer IsPainting.
    struct State {
        Point offset;
        Rect clip;
    };
    std::vector<State> states;
};

DrawingDraw::DrawingDraw(int cx, int cy) : impl_(std::make_unique<Impl>()) {
    impl_->size = {std::max(cx, 0), std::max(cy, 0)};
    impl_->data.push_back(char(kVersion));
    impl_->states.push_back({{0, 0}, {0, 0, impl_->size.cx, impl_->size.cy}});
}

DrawingDraw::~DrawingDraw() = default;

Draw::~Draw() = default;

Drawing DrawingDraw::GetResult() const {
    return {impl_->size, impl_->data};
}

void DrawingDraw::DrawRect(int x, int y, int cx, int cy, Color color) {
    Writer w(impl_->data);
    w.Byte(RECT);
    w.S(x), w.S(y), w.S(cx), w.S(cy), w.U(color.GetRaw());
}

void DrawingDraw::DrawEllipse(int x, int y, int cx, int cy, Color color) {
    Writer w(impl_->data);
    w.Byte(ELLIPSE);
    w.S(x), w.S(y), w.S(cx), w.S(cy), w.U(color.GetRaw());
}

void DrawingDraw::DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                           const int* dx) {
    if (!text || n <= 0) return;
    Writer w(impl_->data);
    w.Byte(TEXT);
    w.S(x), w.S(y);
    w.U(font.face), w.U(font.flags), w.S(font.height), w.S(font.width);
    w.U(ink.GetRaw());
    w.U(uint32_t(n));
    for (int i = 0; i < n; ++i) w.U(text[i]);
    w.Byte(dx ? 1 : 0);
    if (dx)
        for (int i = 0; i < n; ++i) w.S(dx[i]);
}

void DrawingDraw::DrawGlyphs(int x, int y, const GlyphRun& run, Color ink) {
    if (!run.file || !run.glyphs || !run.xs || !run.ys || run.count <= 0) return;
    Writer w(impl_->data);
    w.Byte(GLYPHS);
    w.S(x), w.S(y);
    w.Bytes(run.file->path);
    w.U(uint32_t(std::max(run.file->index, 0)));
    w.Bytes(run.file->family);
    w.Byte(run.file->color ? 1 : 0);
    w.S(run.height), w.S(run.width);
    w.U(run.font.face), w.U(run.font.flags), w.S(run.font.height), w.S(run.font.width);
    w.S(run.advance);
    w.U(ink.GetRaw());
    w.U(uint32_t(run.count));
    for (int k = 0; k < run.count; ++k) w.U(run.glyphs[k]);
    for (int k = 0; k < run.count; ++k) w.S(run.xs[k]);
    for (int k = 0; k < run.count; ++k) w.S(run.ys[k]);
    const bool text = run.text && run.clusters && run.text_length > 0;
    w.U(text ? uint32_t(run.text_length) : 0);
    for (int i = 0; text && i < run.text_length; ++i) w.U(run.text[i]);
    w.Byte(text ? 1 : 0);
    for (int k = 0; text && k < run.count; ++k) w.S(run.clusters[k]);
}

void DrawingDraw::DrawImage(int x, int y, const Image& image, Color tint) {
    Writer w(impl_->data);
    w.Byte(IMAGE);
    w.S(x), w.S(y), w.U(tint.GetRaw());
    w.Image(image);
}

void DrawingDraw::DrawImage(int x, int y, int cx, int cy, const Image& image) {
    Writer w(impl_->data);
    w.Byte(IMAGE_STRETCH);
    w.S(x), w.S(y), w.S(cx), w.S(cy);
    w.Image(image);
}

void DrawingDraw::DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) {
    Writer w(impl_->data);
    w.Byte(DRAWING);
    w.S(x), w.S(y), w.S(cx), w.S(cy);
    w.S(drawing.size.cx), w.S(drawing.size.cy);
    w.Bytes(drawing.data);
}

void DrawingDraw::Clipoff(int x, int y, int cx, int cy) {
    Writer w(impl_->data);
    w.Byte(CLIPOFF);
    w.S(x), w.S(y), w.S(cx), w.S(cy);
    Impl::State s = impl_->states.back();
    Rect r = Rect::FromSize(s.offset.x + x, s.offset.y + y, cx, cy);
    impl_->states.push_back({{r.left, r.top}, s.clip.Intersect(r)});
}

void DrawingDraw::Offset(int x, int y) {
    Writer w(impl_->data);
    w.Byte(OFFSET);
    w.S(x), w.S(y);
    Impl::State s = impl_->states.back();
    impl_->states.push_back({{s.offset.x + x, s.offset.y + y}, s.clip});
}

void DrawingDraw::End() {
    if (impl_->states.size() <= 1) return; // unbalanced: not recorded, replay would stop here
    Writer(impl_->data).Byte(END);
    impl_->states.pop_back();
}

bool DrawingDraw::IsPainting(int x, int y, int cx, int cy) const {
    const Impl::State& s = impl_->states.back();
    return Rect::FromSize(s.offset.x + x, s.offset.y + y, cx, cy).Intersects(s.clip);
}

void PlayDrawing(Draw& draw, const Rect& target, const Drawing& drawing) {
    int64_t budget =
        std::min(kMaxCommands, int64_t(drawing.data.size()) * limits::kMaxDrawingCommandsPerByte);
    Player(draw, budget).Play(target, drawing.size, drawing.data, 0);
}
