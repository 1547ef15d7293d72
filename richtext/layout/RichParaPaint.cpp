// Paragraph painting: the selected space above the paragraph, its lines, then its paragraph and
// page-break marks.
//
// A line paints in passes, each a function, in this order: background and highlight, found
// text, text runs, objects, bullet or number, error marks, selection. After the highlight,
// which spans the line, the background, found-text, text-run and object passes go piece by piece
// along the line (a piece is a run of characters of one format, or one object), so that what one
// piece draws past its advance is covered by the fills of the next. A new effect is one more
// function and one more line in Line(). Painting never measures text: every x and advance comes
// from the layout.
//
// Positions stay in dots until the last moment; every x is zoomed as z(x) and every advance as
// z(x + w) - z(x), so zoomed text lands exactly where selection and hit testing put it and a
// line's advances add up with no rounding drift.
//
// A line of a paragraph with right-to-left text is painted in its visual order: pieces go from
// left to right through the line's visual runs, each character at the x the layout placed it at
// (zoomed as z(line x + its left)), and selection and found text cover one span per visual run.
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

// System colours override the format's own text colour. Spans, bullets and numbers take their
// colour from here, so they switch together.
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
        if (!layout.glyph_runs.empty() || !layout.bidi_lines.empty())
            zx_.resize(size_t(layout.char_total) + 1);
        highlighted_ = pc.highlight_pos >= 0 && pc.highlight_pos < layout.length;
        if (!pc.matches.empty() || !pc.current_match.IsEmpty()) FindMatches();
    }

    // Inverts the space before the paragraph when the selection began in an earlier one and
    // reaches at least position 1 here. If placement crossed a page, the strip is split: going
    // from y 5800 on page 2 to y 100 on page 3, with pages running 0 to 6000, inverts 5800..6000
    // and then 0..100.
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
            // A line that moved to the next page leaves an unused foot on the old one. It is
            // inverted only when the selection starts before this line and runs past its start.
            // This happens before the clip tests, so the foot is drawn even if the line itself is
            // out of range.
            if (walk.broke) {
                if (pc_.selection_start < line.first_position &&
                    line.first_position < pc_.selection_end)
                    Invert(pw_.Page(walk.break_from.page), r_.left, walk.break_from.y, r_.right,
                           r_.bottom);
            }
            // Lines only go downwards, so the first one below the context's bottom ends the work.
            // A line above its top is merely skipped, since later ones may still be visible.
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
                // After the text's end: left of a right-to-left paragraph's last line.
                const int x =
                    l_.paragraph_level & 1 ? Z(last_end_x_) - img.GetWidth() : Z(last_end_x_);
                last_draw_->DrawImage(x, Z(last_baseline_) - img.GetHeight(), img, tint);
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
        // Both searches are binary, so the matches must be sorted and must not overlap. With
        // origin 100 and length 20, [90, 100) and [120, 130) are dropped, while [95, 103) and
        // [119, 125) are kept.
        const int64_t o = pc_.match_origin, end = o + l_.length;
        const auto first = std::partition_point(pc_.matches.begin(), pc_.matches.end(),
                                                [&](const RichRange& r) { return r.end <= o; });
        const auto last = std::partition_point(first, pc_.matches.end(),
                                               [&](const RichRange& r) { return r.begin < end; });
        matches_ = std::span<const RichRange>(first, last);
        const RichRange& c = pc_.current_match;
        // The current match is tested on its own, so it is shown even when the list does not
        // contain it.
        const bool current = !c.IsEmpty() && c.begin < end && c.end > o;
        has_matches_ = !matches_.empty() || current;
    }

    // 0 for a character at paragraph position p outside every found range, 1 inside one, 2
    // inside the current one. Asked in increasing positions, except on lines in visual order.
    int MatchKind(int p) {
        const int64_t pos = int64_t(pc_.match_origin) + p;
        const RichRange& c = pc_.current_match;
        if (c.begin <= pos && pos < c.end) return 2;
        if (bidi_) {
            const auto m = std::partition_point(matches_.begin(), matches_.end(),
                                                [&](const RichRange& r) { return r.end <= pos; });
            return m != matches_.end() && m->begin <= pos ? 1 : 0;
        }
        while (next_match_ < matches_.size() && matches_[next_match_].end <= pos) ++next_match_;
        return next_match_ < matches_.size() && matches_[next_match_].begin <= pos ? 1 : 0;
    }

    // Inverting twice restores the pixels, so strips must not overlap. Zooming the edges instead
    // of the sizes makes adjoining strips meet exactly. An empty or reversed rectangle draws
    // nothing.
    void Invert(Draw& w, int left, int top, int right, int bottom) {
        const int x0 = Z(left), y0 = Z(top), x1 = Z(right), y1 = Z(bottom);
        if (x1 > x0 && y1 > y0) w.DrawRect(x0, y0, x1 - x0, y1 - y0, Color::Invert());
    }

    // One line where the walk stands, as its passes see it.
    struct LineBox {
        const RichLine& line;
        Draw& w;
        int index;               // the line's number in the paragraph
        int y, bottom, baseline; // dots
        int a, b;                // its characters [a, b)
        int x_start, x_end;      // dots
    };
    // A piece of a line: characters [a, b) of one format holding no object (`object` null), or
    // the one character [a, a + 1) of an object.
    struct Piece {
        int a, b;
        int x;                 // dots
        int width;             // the sum of the zoomed advances
        const RichRun* object; // the object's run
    };

    // Paints one line in its passes. The highlight spans the line; then the background, the
    // found text and the text run or object go piece by piece, in the line's order, so that a
    // piece's fills cover what the piece before it drew past its advance (an italic overhang).
    void Line(const RichLineWalk& walk) {
        const RichLine& line = walk.Line();
        const int a = line.first_char, b = a + line.char_count;
        const int x_start = r_.left + line.x_offset;
        bidi_ = l_.bidi_lines.empty() ? nullptr : &l_.bidi_lines[size_t(walk.index)];
        const LineBox box{line,
                          pw_.Page(walk.top.page),
                          walk.index,
                          walk.top.y,
                          walk.Bottom(),
                          walk.Baseline(),
                          a,
                          b,
                          x_start,
                          ZoomAdvances(a, b, x_start)};

        Highlight(box);
        ForEachPiece(box, [&](const Piece& piece) {
            Background(box, piece);
            FoundText(box, piece);
            if (piece.object)
                Object(box, piece);
            else
                TextRun(box, piece);
        });
        if (box.index == 0) BulletOrNumber(box);
        ErrorMarks(box);
        Selection(box);

        last_draw_ = &box.w;
        last_end_x_ = box.x_end;
        last_baseline_ = box.baseline;
    }

    // Fills zdx_ for characters [a, b) starting at x; answers the x after them. On a line in
    // visual order also zx_, each character's zoomed left, and answers the x of the line's end in
    // the paragraph's direction.
    int ZoomAdvances(int a, int b, int x) {
        if (bidi_) {
            for (int k = a; k < b; ++k) {
                const int left = Z(x + bidi_->UnitLeft(k));
                zx_[size_t(k)] = left;
                zdx_[size_t(k)] = Z(x + bidi_->UnitRight(k)) - left;
            }
            return x + (l_.paragraph_level & 1 ? LineLeft() : LineRight());
        }
        for (int k = a; k < b; ++k) {
            const int next = x + l_.char_widths[size_t(k)];
            zdx_[size_t(k)] = Z(next) - Z(x);
            x = next;
        }
        return x;
    }

    // The left and right end of the line in visual order, from its x.
    int LineLeft() const { return bidi_->Runs().empty() ? 0 : bidi_->Runs().front().x; }
    int LineRight() const {
        return bidi_->Runs().empty() ? 0 : bidi_->Runs().back().x + bidi_->Runs().back().width;
    }
    // Whether characters [a, ...) of the current line run right to left.
    bool RightToLeft(const LineBox& box, int a) const {
        return bidi_ && (bidi_->Levels()[size_t(a - box.a)] & 1);
    }
    // The k-th character from the left of characters [a, b) of one visual run.
    static int VisualAt(int a, int b, bool rtl, int k) { return rtl ? b - 1 - k : a + k; }

    // Calls f for every piece of the line, left to right; a run of text is cut at every change
    // of format and at every object.
    template <class F> void ForEachPiece(const LineBox& box, F&& f) {
        if (bidi_) {
            ForEachVisualPiece(box, f);
            return;
        }
        int span = box.a, span_x = box.x_start, span_width = 0;
        int x = box.x_start;
        for (int k = box.a; k < box.b; ++k) {
            const RichRun* object = l_.char_metrics[size_t(k)].object_run;
            if (object || l_.char_formats[size_t(k)] != l_.char_formats[size_t(span)]) {
                if (span < k) f(Piece{span, k, span_x, span_width, nullptr});
                span = k;
                span_x = x;
                span_width = 0;
            }
            if (object) {
                f(Piece{k, k + 1, x, zdx_[size_t(k)], object});
                span = k + 1;
                span_x = x + l_.char_widths[size_t(k)];
            } else {
                span_width += zdx_[size_t(k)];
            }
            x += l_.char_widths[size_t(k)];
        }
        if (span < box.b) f(Piece{span, box.b, span_x, span_width, nullptr});
    }

    // ForEachPiece on a line in visual order: through its visual runs from left to right, a
    // right-to-left run's pieces from its logical end.
    template <class F> void ForEachVisualPiece(const LineBox& box, F&& f) {
        auto object = [&](int k) { return l_.char_metrics[size_t(k)].object_run; };
        auto same = [&](int j, int k) {
            return !object(j) && l_.char_formats[size_t(j)] == l_.char_formats[size_t(k)];
        };
        auto emit = [&](int a, int b) {
            int width = 0;
            for (int k = a; k < b; ++k) width += zdx_[size_t(k)];
            const int left = std::min(bidi_->UnitLeft(a), bidi_->UnitLeft(b - 1));
            f(Piece{a, b, box.x_start + left, width, object(a)});
        };
        for (const unicode::VisualRun& run : bidi_->Runs()) {
            const int s = run.start, e = run.start + run.length;
            if (!run.IsRightToLeft()) {
                for (int a = s; a < e;) {
                    int b = a + 1;
                    if (!object(a))
                        while (b < e && same(b, a)) ++b;
                    emit(a, b);
                    a = b;
                }
            } else {
                for (int b = e; b > s;) {
                    int a = b - 1;
                    if (!object(a))
                        while (a > s && same(a - 1, b - 1)) --a;
                    emit(a, b);
                    b = a;
                }
            }
        }
    }

    // Background and highlight: the highlight of the paragraph across the line, then the
    // background of each piece (a text run's only where the paragraph is not highlighted).
    void Highlight(const LineBox& box) {
        if (highlighted_)
            box.w.DrawRect(Z(r_.left), Z(box.y), Z(r_.right - r_.left), Z(box.bottom) - Z(box.y),
                           pc_.highlight_color);
    }
    void Background(const LineBox& box, const Piece& piece) {
        if (piece.object) {
            const RichRun& run = *piece.object;
            if (!run.format.background.IsNull())
                box.w.DrawRect(Z(piece.x), Z(box.y),
                               ZoomLength(l_.char_widths[size_t(piece.a)], pc_.zoom_m, pc_.zoom_d),
                               Z(box.bottom - box.y), pc_.Fill(run.format.background));
            return;
        }
        const RichRunFormat& f = *l_.char_formats[size_t(piece.a)];
        if (!f.background.IsNull() && !highlighted_)
            box.w.DrawRect(Z(piece.x), Z(box.y), piece.width, Z(box.bottom) - Z(box.y),
                           pc_.system_colors ? SColorPaper() : pc_.Fill(f.background));
    }

    // Found text: the found ranges among the piece's characters, full line height, under the
    // text.
    void FoundText(const LineBox& box, const Piece& piece) {
        if (!has_matches_) return;
        const int zy = Z(box.y), zh = Z(box.bottom) - zy;
        int x = Z(piece.x);
        int kind = 0, from = x;
        auto fill = [&](int to) {
            if (kind != 0 && to > from)
                box.w.DrawRect(from, zy, to - from, zh,
                               kind == 2 ? pc_.current_match_color : pc_.match_color);
        };
        const bool rtl = RightToLeft(box, piece.a);
        for (int j = 0; j < piece.b - piece.a; ++j) {
            const int k = VisualAt(piece.a, piece.b, rtl, j);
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

    // Text runs: a piece of text of one format with its index-entry bar, dashes, tab fills and
    // the code colour's marks of spaces and tabs, drawn in one text call.
    void TextRun(const LineBox& box, const Piece& piece) {
        Draw& w = box.w;
        const int a = piece.a, b = piece.b;
        const RichRunFormat& f = *l_.char_formats[size_t(a)];
        const int X = Z(piece.x), B = Z(box.baseline), W = piece.width;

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
            if (bidi_) zx = zx_[size_t(k)];
            if (c >= 10 && c <= 12)
                TabFill(w, c, zx, zx + adv, B - fm.Ascent(), font, pc_.Ink(Color(0, 0, 0)));
            if (!pc_.code_color.IsNull() && (c == 32 || c == 160 || (c >= 9 && c <= 12))) {
                const Image& img = RichTextImg(c == 32    ? "SpaceChar"
                                               : c == 160 ? "HardSpaceChar"
                                                          : "TabChar");
                if (img.GetHeight() < Z(box.line.line_ascent))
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
        if (l_.glyph_runs.empty() && !bidi_)
            w.DrawText(X, ty, text_.data(), int(text_.size()), font, ink, zdx_.data() + a);
        else
            Glyphs(w, a, b, X, ty, ty + fm.Ascent(), f.font.height ? font.height : 0, font, ink);
    }

    // The shaped glyphs of characters [a, b) of one format, starting at zoomed x X with the
    // baseline at zoomed y `baseline`: each glyph run that meets them in one glyph call, each
    // glyph at the zoomed pen x of its cluster's first character plus its advance inside the
    // cluster and its offset, zoomed. A right-to-left run is drawn in place: its glyphs, in
    // visual order, fill the run's part of the line from its left end. Characters no run covers
    // (a phrase that needs no shaping, or one whose font the shaper could not open) are drawn
    // as text from `top`.
    //
    // On a line in visual order zx_ holds every character's zoomed left already, and a glyph
    // stands at the left of its cluster (in a right-to-left run the cluster's first unit is its
    // rightmost and carries its width, so its left is the cluster's).
    void Glyphs(Draw& w, int a, int b, int X, int top, int baseline, int height, Font font,
                Color ink) {
        if (!bidi_) {
            int zx = X;
            for (int k = a; k < b; ++k) {
                zx_[size_t(k)] = zx;
                zx += zdx_[size_t(k)];
            }
            zx_[size_t(b)] = zx;
        }
        // The zoomed left and right of characters [u0, u1).
        auto extent = [&](int u0, int u1) {
            if (!bidi_) return std::pair<int, int>{zx_[size_t(u0)], zx_[size_t(u1)]};
            int left = INT_MAX, width = 0;
            for (int k = u0; k < u1; ++k) {
                left = std::min(left, zx_[size_t(k)]);
                width += zdx_[size_t(k)];
            }
            return std::pair<int, int>{left, left + width};
        };
        auto uncovered = [&](int u0, int u1) {
            for (int k = u0; k < u1; ++k)
                if (text_[size_t(k - a)] > 32) {
                    w.DrawText(extent(u0, u1).first, top, text_.data() + (u0 - a), u1 - u0, font,
                               ink, zdx_.data() + u0);
                    return;
                }
        };
        const std::vector<RichGlyphRun>& runs = l_.glyph_runs;
        auto run = std::partition_point(runs.begin(), runs.end(), [&](const RichGlyphRun& r) {
            return r.first_unit + r.unit_count <= a;
        });
        int covered = a;
        for (; run != runs.end() && run->first_unit < b; ++run) {
            const int ra = std::max(a, run->first_unit);
            const int rb = std::min(b, run->first_unit + run->unit_count);
            if (ra > covered) uncovered(covered, ra);
            covered = rb;
            glyph_ids_.clear();
            xs_.clear();
            ys_.clear();
            clusters_.clear();
            const auto [left, right] = extent(ra, rb);
            int cluster = -1, inside = 0, cluster_end = rb;
            for (int g = run->first_glyph; g < run->first_glyph + run->glyph_count; ++g) {
                const ShapedGlyph& glyph = l_.glyphs[size_t(g)];
                if (glyph.cluster < ra || glyph.cluster >= rb) continue;
                if (glyph.cluster != cluster) {
                    if (run->right_to_left && cluster >= 0) cluster_end = cluster;
                    cluster = glyph.cluster;
                    inside = 0;
                }
                const int pen = bidi_                ? zx_[size_t(cluster)]
                                : run->right_to_left ? left + right - zx_[size_t(cluster_end)]
                                                     : zx_[size_t(cluster)];
                glyph_ids_.push_back(glyph.glyph);
                xs_.push_back(pen - left + Z(inside + glyph.x_offset));
                ys_.push_back(Z(glyph.y_offset));
                clusters_.push_back(cluster - ra);
                inside += glyph.x_advance;
            }
            if (glyph_ids_.empty()) continue;
            GlyphRun gr;
            gr.file = run->file;
            gr.height = height > 0 ? height : std::clamp(Z(run->height), 1, 32767);
            gr.width = run->width > 0 ? std::max(Z(run->width), 1) : 0;
            gr.glyphs = glyph_ids_.data();
            gr.xs = xs_.data();
            gr.ys = ys_.data();
            gr.count = int(glyph_ids_.size());
            gr.text = l_.chars.data() + ra;
            gr.text_length = rb - ra;
            gr.clusters = clusters_.data();
            gr.font = font;
            gr.advance = right - left;
            w.DrawGlyphs(left, baseline, gr, ink);
        }
        if (covered < b) uncovered(covered, b);
    }

    // Error marks: under every character whose position the mark function set, a red bar (and a
    // dark red one above it on lines tall enough).
    void ErrorMarks(const LineBox& box) {
        if (!pc_.mark_function || Z(box.line.Height()) < 4) return;
        const int zh = Z(box.line.Height()), zb = Z(box.bottom);
        int x = box.x_start;
        for (int k = box.a; k < box.b; ++k) {
            const size_t p = size_t(l_.char_positions[size_t(k)]);
            if (p < marks_.size() && marks_[p]) {
                const int zx = bidi_ ? zx_[size_t(k)] : Z(x);
                if (zh >= 11) box.w.DrawRect(zx, zb - 3, zdx_[size_t(k)], 1, Color(128, 0, 0));
                box.w.DrawRect(zx, zb - 2, zdx_[size_t(k)], 1, Color(255, 0, 0));
            }
            x += l_.char_widths[size_t(k)];
        }
    }

    // Selection: the selected part of the line inverted, from the page's left edge when the
    // selection starts before the line and to its right edge when it goes on after it.
    void Selection(const LineBox& box) {
        const int sel_start = pc_.selection_start, sel_end = pc_.selection_end;
        const int t = box.line.first_position, u = t + box.line.position_count;
        if (!(sel_start < sel_end && t < sel_end)) return;
        if (bidi_) {
            VisualSelection(box, t, u);
            return;
        }
        int sel_left = r_.right;
        bool has_right = false;
        int sel_right = 0;
        int x = box.x_start;
        for (int k = box.a; k < box.b; ++k) {
            const int position = l_.char_positions[size_t(k)];
            if (position == sel_start) sel_left = std::min(sel_left, x);
            if (position == sel_end && !has_right) {
                sel_right = x;
                has_right = true;
            }
            x += l_.char_widths[size_t(k)];
        }
        if (u == sel_end) {
            sel_right = box.x_end;
            has_right = true;
        }
        if (u == sel_start) sel_left = box.x_end;
        if (sel_start < t) sel_left = r_.left;
        if (u < sel_end) {
            sel_right = r_.right;
            has_right = true;
        }
        if (has_right) Invert(box.w, sel_left, box.y, sel_right, box.bottom);
    }

    // Selection on a line in visual order: one span per visual run the selected characters meet,
    // and, where the selection goes on before or after the line, the page's side of the line's
    // start or end in the paragraph's direction.
    void VisualSelection(const LineBox& box, int t, int u) {
        const int sel_start = pc_.selection_start, sel_end = pc_.selection_end;
        int from = box.a;
        while (from < box.b && l_.char_positions[size_t(from)] < sel_start) ++from;
        int to = from;
        while (to < box.b && l_.char_positions[size_t(to)] < sel_end) ++to;
        bidi_->Spans(from, to, spans_);
        for (const auto& [left, right] : spans_)
            Invert(box.w, box.x_start + left, box.y, box.x_start + right, box.bottom);
        const bool rtl = l_.paragraph_level & 1;
        const int line_left = box.x_start + LineLeft(), line_right = box.x_start + LineRight();
        const bool before = sel_start < t, after = sel_start <= u && u < sel_end;
        if (rtl ? after : before) Invert(box.w, r_.left, box.y, line_left, box.bottom);
        if (rtl ? before : after) Invert(box.w, line_right, box.y, r_.right, box.bottom);
    }

    // The fill of a tab from x0 to x1, at multiples of the fill character's width counted from
    // the surface's origin.
    static void TabFill(Draw& w, char16_t unit, int x0, int x1, int top, Font font, Color ink) {
        const char16_t c = unit == 10 ? u'.' : unit == 11 ? u'-' : u'_';
        const int cw = GetFontMetrics(font).Advance(c);
        // A zero width would divide by zero below.
        if (cw <= 0) return;
        // Rounds up to a multiple of the width, so fills on different lines stay in column.
        // Division truncates towards zero, hence the second form for negatives: with width 5, 13
        // becomes 15 and -13 becomes -10.
        int x = x0 >= 0 ? (x0 + cw - 1) / cw * cw : -(-x0 / cw * cw);
        for (int n = 0; x + cw <= x1 && n < kMaxRepeats; x += cw, ++n)
            w.DrawText(x, top, &c, 1, font, ink);
    }

    // Objects: the object clipped to its laid-out size (its display size, within bounds) and
    // painted as a box, through the image cache or by itself.
    void Object(const LineBox& box, const Piece& piece) {
        Draw& w = box.w;
        const int k = piece.a, x = piece.x;
        const RichCharMetrics& cm = l_.char_metrics[size_t(k)];
        const RichObject& o = piece.object->object;
        const int m = pc_.zoom_m, d = pc_.zoom_d;
        const Size s{ZoomLength(l_.char_widths[size_t(k)], m, d),
                     ZoomLength(cm.ascent + cm.ydelta, m, d)};
        w.Clipoff(Z(x), Z(box.baseline - cm.ascent), s.cx, s.cy);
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

    // Bullet or number, on the first line: a disc, ring, square or hollow square in the
    // paragraph's text colour, or the paragraph's number in its first character's format.
    void BulletOrNumber(const LineBox& box) {
        Draw& w = box.w;
        const RichLine& line = box.line;
        const int y = box.y, baseline = box.baseline;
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
    // For shaped paragraphs: zoomed pen x of each character of the piece being drawn, and the
    // glyph call's arrays, reused.
    std::vector<int> zx_;
    std::vector<uint32_t> glyph_ids_;
    std::vector<int> xs_, ys_, clusters_;
    std::u16string text_;
    const unicode::BidiLine* bidi_ = nullptr; // the line being painted, when in visual order
    std::vector<std::pair<int, int>> spans_;
    bool highlighted_ = false;
    std::span<const RichRange> matches_; // the found ranges touching the paragraph
    size_t next_match_ = 0;              // the first of them that may hold the next character
    bool has_matches_ = false;
    // Stays empty when the first line was clipped away.
    std::optional<PagePos> first_painted_;
    bool last_painted_ = false;
    // Null until a line is painted; Marks uses it only after checking `last_painted_`.
    Draw* last_draw_ = nullptr;
    int last_end_x_ = 0, last_baseline_ = 0;
};

} // namespace

void PaintParagraph(const RichParagraph& paragraph, PageDraw& pw, const Rect& page, PagePos pos,
                    const RichPaintContext& context, const RichNumberCounters& counters,
                    const std::vector<bool>& error_marks, int next_before, int next_first_height) {
    // PlaceParagraph moves `pos` to the first line, so the old value is kept to know where the
    // space above began.
    const PagePos before = pos;
    const RichParaLayout layout =
        PlaceParagraph(paragraph, page, pos, next_before, next_first_height);
    ParaPainter painter(paragraph, layout, pw, page, context, counters, error_marks);
    painter.SpaceAbove(before, pos);
    painter.Lines(pos);
    painter.Marks();
}
