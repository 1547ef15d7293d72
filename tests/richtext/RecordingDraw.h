// A Draw that records its calls as plain structs, for painting tests, and the small fixtures
// that layout and painting tests share: a test face and paragraph builders.
//
//     RecordingDraw w;
//     SimplePageDraw pw(w);
//     PaintParagraph(para, pw, page, {}, context, counters, {});
//     for (const DrawCall& c : w.Of(DrawCall::TEXT)) ...
//
// Coordinates are recorded as given, relative to the origin in force (Clipoff and Offset are
// recorded too, not applied). IsPainting answers true everywhere unless `painting` says
// otherwise.
#pragma once

#include "draw/Draw.h"
#include "draw/TestFace.h"
#include "richtext/model/RichParagraph.h"

#include <functional>
#include <string>
#include <vector>

struct DrawCall {
    enum Kind { RECT, ELLIPSE, TEXT, IMAGE, IMAGE_STRETCHED, DRAWING, CLIPOFF, OFFSET, END };
    Kind kind = RECT;
    int x = 0, y = 0, cx = 0, cy = 0;
    Color color = Color::Null(); // fill, ink or tint
    std::u16string text;
    Font font;
    std::vector<int> dx; // advances of a text call (empty when the font's own are used)
    Image image;

    int Right() const { return x + cx; }
    int Bottom() const { return y + cy; }
};

class RecordingDraw : public Draw {
public:
    std::vector<DrawCall> calls;
    std::function<bool(int x, int y, int cx, int cy)> painting;

    std::vector<DrawCall> Of(DrawCall::Kind kind) const {
        std::vector<DrawCall> out;
        for (const DrawCall& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    // Rectangles filled with one colour.
    std::vector<DrawCall> Rects(Color color) const {
        std::vector<DrawCall> out;
        for (const DrawCall& c : calls)
            if (c.kind == DrawCall::RECT && c.color == color) out.push_back(c);
        return out;
    }
    // All text drawn, in order, joined.
    std::u16string AllText() const {
        std::u16string out;
        for (const DrawCall& c : calls)
            if (c.kind == DrawCall::TEXT) out += c.text;
        return out;
    }

    void DrawRect(int x, int y, int cx, int cy, Color color) override {
        calls.push_back({DrawCall::RECT, x, y, cx, cy, color, {}, {}, {}, {}});
    }
    void DrawEllipse(int x, int y, int cx, int cy, Color color) override {
        calls.push_back({DrawCall::ELLIPSE, x, y, cx, cy, color, {}, {}, {}, {}});
    }
    void DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                  const int* dx) override {
        DrawCall c{DrawCall::TEXT, x, y, 0, 0, ink, std::u16string(text, size_t(n)), font, {}, {}};
        if (dx) c.dx.assign(dx, dx + n);
        for (int i = 0; i < n; ++i) c.cx += dx ? dx[i] : GetFontMetrics(font).Advance(text[i]);
        c.cy = GetFontMetrics(font).Height();
        calls.push_back(std::move(c));
    }
    // Glyph runs are not recorded yet.
    void DrawGlyphs(int, int, const GlyphRun&, Color) override {}
    void DrawImage(int x, int y, const Image& image, Color tint) override {
        calls.push_back(
            {DrawCall::IMAGE, x, y, image.GetWidth(), image.GetHeight(), tint, {}, {}, {}, image});
    }
    void DrawImage(int x, int y, int cx, int cy, const Image& image) override {
        calls.push_back(
            {DrawCall::IMAGE_STRETCHED, x, y, cx, cy, Color::Null(), {}, {}, {}, image});
    }
    void DrawDrawing(int x, int y, int cx, int cy, const Drawing&) override {
        calls.push_back({DrawCall::DRAWING, x, y, cx, cy, Color::Null(), {}, {}, {}, {}});
    }
    void Clipoff(int x, int y, int cx, int cy) override {
        calls.push_back({DrawCall::CLIPOFF, x, y, cx, cy, Color::Null(), {}, {}, {}, {}});
    }
    void Offset(int x, int y) override {
        calls.push_back({DrawCall::OFFSET, x, y, 0, 0, Color::Null(), {}, {}, {}, {}});
    }
    void End() override {
        calls.push_back({DrawCall::END, 0, 0, 0, 0, Color::Null(), {}, {}, {}, {}});
    }
    bool IsPainting(int x, int y, int cx, int cy) const override {
        return painting ? painting(x, y, cx, cy) : true;
    }

    using Draw::Clipoff;
    using Draw::DrawImage;
    using Draw::DrawRect;
    using Draw::DrawText;
    using Draw::IsPainting;
};

// The layout test face: at height h every letter is h wide, a space or hard space h / 5, 'W'
// 7 h and the tab fill characters ".", "-", "_" 6; ascent and descent in per-mille of h.
inline TestFaceSpec LayoutTestFace(int ascent_per_mille = 800, int descent_per_mille = 200) {
    TestFaceSpec face;
    face.ascent_per_mille = ascent_per_mille;
    face.descent_per_mille = descent_per_mille;
    face.advance = [](Font f, char16_t ch) {
        const int h = f.height;
        if (ch < 32) return 0;
        if (ch == 32 || ch == 160) return h / 5;
        if (ch == u'W') return 7 * h;
        if (ch == u'.' || ch == u'-' || ch == u'_') return 6;
        return h;
    };
    return face;
}

// A paragraph of one text run in the format's own run format (no run when the text is empty).
inline RichParagraph TestPara(std::u16string_view text, const RichParaFormat& format = {}) {
    RichParagraph p;
    p.format = format;
    if (!text.empty()) p.AppendText(text, format.run_format);
    return p;
}

// An object of a type nobody registered, with a display size and ydelta.
inline RichObject TestObject(int cx, int cy, int ydelta) {
    RichObject o;
    o.SetPayload("layout-test-object", "payload", cx, cy);
    o.ydelta = ydelta;
    return o;
}
