// Paragraph painting: lines, spans of one format, objects, bullets and numbers, selection,
// highlight, found text, error marks and the code-colour marks.
//
// Positions stay in dots until the last moment; every x is zoomed as z(x) and every advance as
// z(x + w) - z(x), so zoomed text lands exactly where selection and hit testing put it and a
// line's advances add up with no rounding drift.
#include "draw/Limits.h"
#include "richtext/layout/RichLayout.h"
#include "richtext/model/Utf8.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

namespace {

// A span never shows more dashes, nor a tab more fill characters, than this.
constexpr int kMaxRepeats = limits::kMaxPaintRepeats;

Color TextColor(const RichRunFormat& f, const RichPaintContext& pc) {
    return pc.system_colors ? SColorText() : pc.Ink(f.text_color);
}

class ParaPainter {
public:
    ParaPainter(const RichParagraph& para, const RichParaLayout& layout, PageDraw& pw,
                const Rect& page, const RichPaintContext& pc, const RichNumberCounters& counters,
                const std::vector<bool>& marks)
        : para_(para), l_(layout), pw_(pw), r_(page), pc_(pc), counters_(counters), marks_(marks),
          zdx_(size_t(layout.char_total)) {
        highlighted_ = pc.highlight_pos >= 0 && pc.highlight_pos < layout.length;
        if (!pc.matches.empty() || !pc.current_match.IsEmpty()) FindMatches();
    }

    void SpaceAbove(PagePos from, PagePos to) {
        if (!(pc_.selection_start < 0 && pc_.selection_end >= 1)) return;
        for (int p = from.page; p <= to.page; ++p) {
            const int y0 = p == from.page ? from.y : r_.top;
            const int y1 = p == to.page ? to.y : r_.bottom;
            Invert(pw_.Page(p), r_.left, y0, r_.right, y1);
        }
    }

    // Paints the lines whose first starts at `pos`, between the context's top and bottom.
    void Lines(PagePos pos) {
        RichLineWalk walk(l_, r_, pos);
        while (walk.Next()) {
            const RichLine& line = walk.Line();
            if (walk.broke) {
                if (pc_.selection_start < line.first_position &&
                    line.first_position < pc_.selection_end)
                    Invert(pw_.Page(walk.break_from.page), r_.left, walk.break_from.y, r_.right,
                           r_.bottom);
            }
            if (pc_.bottom < walk.top) return;
            if (PagePos{walk.top.page, walk.Bottom()} < pc_.top) continue;
            Line(walk);
            if (walk.index == 0) first_painted_ = walk.top;
            if (walk.IsLast()) last_painted_ = true;
        }
    }

    void Marks() {
        if (pc_.code_color.IsNull()) return;
        const RichParaFormat& f = para_.format;
        if (last_painted_) {
            const Image& img = RichTextImg("EndParaChar");
            const RichLine& line = l_.lines.back();
            if (img.GetHeight() < Z(line.line_ascent)) {
                const Color tint =
                    f.run_format.index_entry.empty() ? pc_.code_color : pc_.index_entry_color;
                last_draw_->DrawImage(Z(last_end_x_), Z(last_baseline_) - img.GetHeight(), img,
                                      tint);
            }
        }
        if (f.page_break_before && first_painted_) {
            constexpr int kStep = 50;
            Draw& w = pw_.Page(first_painted_->page);
            const int y = Z(first_painted_->y), x1 = Z(r_.right);
            for (int x = Z(r_.left); x < x1; x += kStep)
                w.DrawRect(x, y, std::min(kStep / 2, x1 - x), kStep / 8, pc_.code_color);
        }
    }

private:
    int Z(int v) const { return pc_.Z(v); }

    // The found ranges that touch this paragraph (positions [origin, origin + length]).
    void FindMatches() {
        const int64_t o = pc_.match_origin, end = o + l_.length;
        const auto first = std::partition_point(pc_.matches.begin(), pc_.matches.end(),
                                                [&](const RichRange& r) { return r.end <= o; });
        const auto last = std::partition_point(first, pc_.matches.end(),
                                               [&](const RichRange& r) { return r.begin < end; });
        matches_ = std::span<const RichRange>(first, last);
        const RichRange& c = pc_.current_match;
        const bool current = !c.IsEmpty() && c.begin < end && c.end > o;
        has_matches_ = !matches_.empty() || current;
    }

    // 0 for a character at paragraph position p outside every found range, 1 inside one, 2
    // inside the current one. Asked in increasing positions.
    int MatchKind(int p) {
        const int64_t pos = int64_t(pc_.match_origin) + p;
        const RichRange& c = pc_.current_match;
        if (c.begin <= pos && pos < c.end) return 2;
        while (next_match_ < matches_.size() && matches_[next_match_].end <= pos) ++next_match_;
        return next_match_ < matches_.size() && matches_[next_match_].begin <= pos ? 1 : 0;
    }

    // Fills the found ranges among characters [a, b) of a line starting at pixel x, under the
    // text.
    void Matches(Draw& w, int a, int b, int x, int y, int bottom) {
        if (!has_matches_) return;
        const int zy = Z(y), zh = Z(bottom) - zy;
        int kind = 0, from = x;
        auto fill = [&](int to) {
            if (kind != 0 && to > from)
                w.DrawRect(from, zy, to - from, zh,
                           kind == 2 ? pc_.current_match_color : pc_.match_color);
        };
        for (int k = a; k < b; ++k) {
            const int next = MatchKind(l_.char_positions[size_t(k)]);
            if (next != kind) {
                fill(x);
                kind = next;
                from = x;
            }
            x += zdx_[size_t(k)];
        }
        fill(x);
    }

    void Invert(Draw& w, int left, int top, int right, int bottom) {
        const int x0 = Z(left), y0 = Z(top), x1 = Z(right), y1 = Z(bottom);
        if (x1 > x0 && y1 > y0) w.DrawRect(x0, y0, x1 - x0, y1 - y0, Color::Invert());
    }

    void Line(const RichLineWalk& walk) {
        const RichLine& line = walk.Line();
        Draw& w = pw_.Page(walk.top.page);
        const int y = walk.top.y, bottom = walk.Bottom(), baseline = walk.Baseline();
        const int a = line.first_char, b = a + line.char_count;
        const int x_start = r_.left + line.x_offset;

        int x = x_start;
        for (int k = a; k < b; ++k) {
            const int next = x + l_.char_widths[size_t(k)];
            zdx_[size_t(k)] = Z(next) - Z(x);
            x = next;
        }
        const int x_end = x;

        if (highlighted_)
            w.DrawRect(Z(r_.left), Z(y), Z(r_.right - r_.left), Z(bottom) - Z(y),
                       pc_.highlight_color);

        const int sel_start = pc_.selection_start, sel_end = pc_.selection_end;
        int sel_left = r_.right;
        bool has_right = false;
        int sel_right = 0;
        int span = a, span_x = x_start;
        x = x_start;
        for (int k = a; k < b; ++k) {
            const int position = l_.char_positions[size_t(k)];
            if (position == sel_start) sel_left = std::min(sel_left, x);
            if (position == sel_end && !has_right) {
                sel_right = x;
                has_right = true;
            }
            const RichRun* object = l_.char_metrics[size_t(k)].object_run;
            if (object || l_.char_formats[size_t(k)] != l_.char_formats[size_t(span)]) {
                Span(w, span, k, span_x, y, bottom, baseline, line);
                span = k;
                span_x = x;
            }
            if (object) {
                Object(w, k, x, y, bottom, baseline);
                span = k + 1;
                span_x = x + l_.char_widths[size_t(k)];
            }
            x += l_.char_widths[size_t(k)];
        }
        Span(w, span, b, span_x, y, bottom, baseline, line);

        if (walk.index == 0) Bullet(w, line, y, baseline);

        if (pc_.mark_function && Z(line.Height()) >= 4) {
            const int zh = Z(line.Height()), zb = Z(bottom);
            x = x_start;
            for (int k = a; k < b; ++k) {
                const size_t p = size_t(l_.char_positions[size_t(k)]);
                if (p < marks_.size() && marks_[p]) {
                    if (zh >= 11) w.DrawRect(Z(x), zb - 3, zdx_[size_t(k)], 1, Color(128, 0, 0));
                    w.DrawRect(Z(x), zb - 2, zdx_[size_t(k)], 1, Color(255, 0, 0));
                }
                x += l_.char_widths[size_t(k)];
            }
        }

        const int t = line.first_position, u = t + line.position_count;
        if (u == sel_end) {
            sel_right = x_end;
            has_right = true;
        }
        if (u == sel_start) sel_left = x_end;
        if (sel_start < t) sel_left = r_.left;
        if (u < sel_end) {
            sel_right = r_.right;
            has_right = true;
        }
        if (sel_start < sel_end && t < sel_end && has_right)
            Invert(w, sel_left, y, sel_right, bottom);

        last_draw_ = &w;
        last_end_x_ = x_end;
        last_baseline_ = baseline;
    }

    // Characters [a, b) of one line sharing one format and holding no object.
    void Span(Draw& w, int a, int b, int x0, int y, int bottom, int baseline,
              const RichLine& line) {
        if (a >= b) return;
        const RichRunFormat& f = *l_.char_formats[size_t(a)];
        const int X = Z(x0), B = Z(baseline);
        int W = 0;
        for (int k = a; k < b; ++k) W += zdx_[size_t(k)];

        if (!f.background.IsNull() && !highlighted_)
            w.DrawRect(X, Z(y), W, Z(bottom) - Z(y),
                       pc_.system_colors ? SColorPaper() : pc_.Fill(f.background));
        Matches(w, a, b, X, y, bottom);
        if (!f.index_entry.empty() && !pc_.index_entry_color.IsNull())
            w.DrawRect(X, B, W, 2, pc_.index_entry_color);

        Font font = f.font;
        int height = Z(std::abs(int(f.font.height)));
        int full_ascent = 0, full_descent = 0;
        if (f.script == RichScript::Super || f.script == RichScript::Sub) {
            font.height = int16_t(std::max(height, 1));
            const FontMetrics& full = GetFontMetrics(font);
            full_ascent = full.Ascent();
            full_descent = full.Descent();
            height = height * 3 / 5;
        }
        font.height = int16_t(std::clamp(height, 1, 32767));
        const FontMetrics& fm = GetFontMetrics(font);
        Color ink = TextColor(f, pc_);

        if (f.dashed) {
            const int asc = fm.Ascent(), desc = fm.Descent();
            const int p = asc / 5 > 2 ? asc / 5 : 2;
            const int t = desc / 3 > 1 ? desc / 3 : 1;
            for (int k = 0; k * p < W && k < kMaxRepeats; ++k)
                w.DrawRect(X + k * p, B + desc / 2, p / 2, t, ink);
        }
        if (!f.link_target.empty() && !pc_.link_color.IsNull()) {
            font.Underline();
            if (!pc_.system_colors) ink = pc_.Ink(pc_.link_color);
        }

        text_.assign(l_.chars.begin() + a, l_.chars.begin() + b);
        int zx = X;
        for (int k = a; k < b; ++k) {
            char16_t& c = text_[size_t(k - a)];
            const int adv = zdx_[size_t(k)];
            if (c >= 10 && c <= 12)
                TabFill(w, c, zx, zx + adv, B - fm.Ascent(), font, pc_.Ink(Color(0, 0, 0)));
            if (!pc_.code_color.IsNull() && (c == 32 || c == 160 || (c >= 9 && c <= 12))) {
                const Image& img = RichTextImg(c == 32    ? "SpaceChar"
                                               : c == 160 ? "HardSpaceChar"
                                                          : "TabChar");
                if (img.GetHeight() < Z(line.line_ascent))
                    w.DrawImage(zx + (adv - img.GetWidth()) / 2, B - img.GetHeight(), img,
                                pc_.code_color);
            }
            if (c >= 9 && c <= 12) c = 32;
            zx += adv;
        }

        int ty = B - fm.Ascent();
        if (f.script == RichScript::Super)
            ty = B - full_ascent;
        else if (f.script == RichScript::Sub)
            ty = B + full_descent - fm.Height();
        w.DrawText(X, ty, text_.data(), int(text_.size()), font, ink, zdx_.data() + a);
    }

    // The fill of a tab from x0 to x1, at multiples of the fill character's width counted from
    // the surface's origin.
    static void TabFill(Draw& w, char16_t unit, int x0, int x1, int top, Font font, Color ink) {
        const char16_t c = unit == 10 ? u'.' : unit == 11 ? u'-' : u'_';
        const int cw = GetFontMetrics(font).Advance(c);
        if (cw <= 0) return;
        int x = x0 >= 0 ? (x0 + cw - 1) / cw * cw : -(-x0 / cw * cw);
        for (int n = 0; x + cw <= x1 && n < kMaxRepeats; x += cw, ++n)
            w.DrawText(x, top, &c, 1, font, ink);
    }

    // Object character k: its size as laid out (the object's display size, within bounds).
    void Object(Draw& w, int k, int x, int y, int bottom, int baseline) {
        const RichCharMetrics& cm = l_.char_metrics[size_t(k)];
        const RichRun& run = *cm.object_run;
        const RichObject& o = run.object;
        const int m = pc_.zoom_m, d = pc_.zoom_d;
        const Size s{ZoomLength(l_.char_widths[size_t(k)], m, d),
                     ZoomLength(cm.ascent + cm.ydelta, m, d)};
        const int h = bottom - y;
        if (!run.format.background.IsNull())
            w.DrawRect(Z(x), Z(y), s.cx, Z(h), pc_.Fill(run.format.background));
        Matches(w, k, k + 1, Z(x), y, bottom);
        w.Clipoff(Z(x), Z(baseline - cm.ascent), s.cx, s.cy);
        if (pc_.objects_as_boxes)
            w.DrawRect(0, 0, s.cx, s.cy, SColorFace());
        else if (pc_.use_object_cache && pc_.object_pixel_ratio > 1 &&
                 pc_.object_pixel_ratio <= 8 &&
                 int64_t(s.cx) * s.cy <= kMaxCachedRenderingPixels /
                                             (pc_.object_pixel_ratio * pc_.object_pixel_ratio)) {
            // Rendered at the device's pixel ratio from the source, drawn back at its size.
            const int r = pc_.object_pixel_ratio;
            const Size fine{s.cx * r, s.cy * r};
            w.DrawImage(0, 0, s.cx, s.cy, MakeImage(RichObjectImageMaker(o, fine)));
        } else if (pc_.use_object_cache && int64_t(s.cx) * s.cy <= kMaxCachedRenderingPixels)
            w.DrawImage(0, 0, MakeImage(RichObjectImageMaker(o, s)));
        else
            o.PaintInto(w, s.cx, s.cy);
        w.End();
    }

    void Bullet(Draw& w, const RichLine& line, int y, int baseline) {
        const RichParaFormat& f = para_.format;
        const int x0 = r_.left + f.left_margin;
        const RichBullet bullet = f.bullet;
        const bool round = bullet == RichBullet::Disc || bullet == RichBullet::Ring;
        if (round || bullet == RichBullet::Square || bullet == RichBullet::HollowSquare) {
            const int A = line.line_ascent, h = A / 2;
            const int top = y + (A - h) * 4 / 5;
            const Rect outer{Z(x0), Z(top), Z(x0 + h), Z(top + h)};
            const int t = std::max(Z(h / 4), 1);
            const Rect inner{outer.left + t, outer.top + t, outer.right - t, outer.bottom - t};
            const Color ink = TextColor(f.run_format, pc_);
            const Color paper = pc_.system_colors ? SColorPaper() : pc_.Fill(Color(255, 255, 255));
            if (round) {
                w.DrawEllipse(outer.left, outer.top, outer.Width(), outer.Height(), ink);
                if (bullet == RichBullet::Ring)
                    w.DrawEllipse(inner.left, inner.top, inner.Width(), inner.Height(), paper);
            } else {
                w.DrawRect(outer, ink);
                if (bullet == RichBullet::HollowSquare) w.DrawRect(inner, paper);
            }
            return;
        }
        const std::string number = FormatNumber(counters_, f);
        if (number.empty()) return;
        const RichRunFormat& nf =
            line.char_count > 0 ? *l_.char_formats[size_t(line.first_char)] : f.run_format;
        Font font = nf.font;
        font.height = int16_t(Z(nf.font.height));
        const std::u16string text = Utf8ToWide(number);
        w.DrawText(Z(x0), Z(baseline) - GetFontMetrics(font).Ascent(), text, font,
                   TextColor(nf, pc_));
    }

    const RichParagraph& para_;
    const RichParaLayout& l_;
    PageDraw& pw_;
    const Rect& r_;
    const RichPaintContext& pc_;
    const RichNumberCounters& counters_;
    const std::vector<bool>& marks_;
    std::vector<int> zdx_; // zoomed advances, filled line by line
    std::u16string text_;
    bool highlighted_ = false;
    std::span<const RichRange> matches_; // the found ranges touching the paragraph
    size_t next_match_ = 0;              // the first of them that may hold the next character
    bool has_matches_ = false;
    std::optional<PagePos> first_painted_;
    bool last_painted_ = false;
    Draw* last_draw_ = nullptr;
    int last_end_x_ = 0, last_baseline_ = 0;
};

} // namespace

void PaintParagraph(const RichParagraph& paragraph, PageDraw& pw, const Rect& page, PagePos pos,
                    const RichPaintContext& context, const RichNumberCounters& counters,
                    const std::vector<bool>& error_marks, int next_before, int next_first_height) {
    const PagePos before = pos;
    const RichParaLayout layout =
        PlaceParagraph(paragraph, page, pos, next_before, next_first_height);
    ParaPainter painter(paragraph, layout, pw, page, context, counters, error_marks);
    painter.SpaceAbove(before, pos);
    painter.Lines(pos);
    painter.Marks();
}
