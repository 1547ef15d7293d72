// Table painting: rows and cells on their pages, grid lines, cell borders and backgrounds, cell
// text, the repeated header and the frame of every page, and selections.
//
// Everything is placed by the cached layout in dots and converted to device units here, lines
// through ZoomMin1 so that a non-zero line stays visible at any zoom. The frame of a page is
// drawn around the union of the cells painted on it (the frame map), after the rows, so a table
// split over pages gets a closed frame on each page.
#include "richtext/layout/PageFlow.h"

#include <climits>

using namespace rich_flow;

namespace {

void Fill(Draw& w, int x, int y, int cx, int cy, Color color) {
    if (cx > 0 && cy > 0) w.DrawRect(x, y, cx, cy, color);
}

Rect Union(const Rect& a, const Rect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

class TablePainter {
public:
    TablePainter(const RichTable& table, const RichTableLayoutCache::Entry& entry, PageDraw& pw,
                 const RichPageContext& ctx, const RichPaintContext& pc)
        : t_(table), e_(entry), pw_(pw), ctx_(ctx), pc_(pc), match_origin_(pc.match_origin) {}

    void Paint() {
        const RichTableFormat& f = t_.format;
        const Rect& page = ctx_.page;
        const int rows = int(e_.main.rows.size());
        int fz = ZoomMin1(f.frame_width, pc_), gz = ZoomMin1(f.grid_width, pc_);
        Rect pg{Z(page.left + f.left_margin) + fz, Z(page.top) + fz,
                Z(page.right - f.right_margin) - fz, Z(page.bottom) - fz};
        Rect hpg = pg;
        const int h = std::min(f.header_rows, rows);
        if (e_.header_repeated) {
            hpg.bottom = Z(e_.header.rows.back().end.y);
            pg.top = hpg.bottom + gz;
        }

        // A text selection that begins before the table and reaches into it selects it whole.
        bool invert = false;
        if (pc_.selection_start < 0 && pc_.selection_end >= 0) {
            pc_.selection_start = pc_.selection_end = 0;
            invert = true;
        }
        const bool cell_selection = pc_.table_selection == 0;

        for (int i = 0; i < rows; ++i)
            if (PaintRow(e_.main, i, 0, pg, pc_, cell_selection)) break;

        Color frame_color = pc_.Ink(f.frame_color);
        if (!pc_.code_color.IsNull()) {
            if (fz == 0) {
                fz = 1;
                frame_color = pc_.code_color;
            }
            if (gz == 0) gz = 1;
        }
        // Header rows extend the entry of the page being visited, never add one: index access.
        for (size_t k = 0; k < frames_.size(); ++k) {
            const int p = frames_[k].first;
            Draw& w = pw_.Page(p);
            if (e_.header_repeated && p > e_.first_page) {
                RichPaintContext hc = pc_;
                hc.selection_start = hc.selection_end = -1;
                hc.table_selection = 0;
                hc.match_origin = match_origin_; // header rows are the table's first cells
                for (int i = 0; i < h; ++i) PaintRow(e_.header, i, p, hpg, hc, false);
                Fill(w, pg.left, hpg.bottom, pg.right - pg.left, gz, pc_.Ink(f.grid_color));
            }
            const Rect u = frames_[k].second;
            const Rect r{u.left - fz, u.top - fz, u.right + fz, u.bottom + fz};
            if (r.IsEmpty()) continue;
            Fill(w, r.left, r.top, r.Width(), fz, frame_color);
            Fill(w, r.left, r.top, fz, r.Height(), frame_color);
            Fill(w, r.right - fz, r.top, fz, r.Height(), frame_color);
            Fill(w, r.left, r.bottom - fz, r.Width(), fz, frame_color);
            if (invert) Fill(w, r.left, r.top, r.Width(), r.Height(), Color::Invert());
        }
    }

private:
    int Z(int v) const { return pc_.Z(v); }

    // The y range of a band from (first page, y0) to (last page, y1) on page p, clipped to r.
    static void PageRange(int p, PagePos first, int y0, PagePos last, int y1, const Rect& r,
                          int& top, int& bottom) {
        top = p == first.page ? y0 : r.top;
        bottom = p == last.page ? y1 : r.bottom;
    }

    void Unite(int page, const Rect& r) {
        for (auto& [p, rect] : frames_)
            if (p == page) {
                rect = Union(rect, r);
                return;
            }
        frames_.emplace_back(page, r);
    }

    // Paints row i of `layout` with its pages moved by `o`; true when painting should stop.
    bool PaintRow(const RichTableLayout& layout, int i, int o, const Rect& r, RichPaintContext& pc,
                  bool cell_selection) {
        const RichTableFormat& f = t_.format;
        const RichRowLayout& row = layout.rows[size_t(i)];
        const int nc = t_.GetColumnCount();
        const PagePos py{row.cells_start.page + o, row.cells_start.y};
        int gz = ZoomMin1(f.grid_width, pc);
        const int grr = gz - gz / 2;
        Color grid_color = pc.Ink(f.grid_color);
        if (gz == 0 && !pc.code_color.IsNull()) {
            gz = 1;
            grid_color = pc.code_color;
        }
        for (int j = 0; j < nc; j += t_.GetCell(i, j).extra_columns + 1) {
            if (!t_.IsLive(i, j)) continue;
            const RichCell& cell = t_.GetCell(i, j);
            const RichCellLayout& cl = row.cells[size_t(j)];
            PagePos e = BlockEnd(layout, cell, i);
            e.page += o;
            const bool visible = pc.top < e;
            int x0 = r.left, x1 = r.right;
            int y0 = Z(row.start.y);
            const int y1 = Z(e.y);
            if (j > 0) {
                const int xg = Z(cl.outer_left) - grr;
                for (int p = py.page; p <= e.page; ++p) {
                    int top, bottom;
                    PageRange(p, py, y0, e, y1, r, top, bottom);
                    // Columns narrower than a pixel put their grid lines on one another: a
                    // line is drawn once, so painting costs what is seen, not the column count.
                    const GridLine line{p, Rect{xg, top, xg + gz, bottom}};
                    if (line == last_grid_line_) continue;
                    last_grid_line_ = line;
                    Fill(pw_.Page(p), xg, top, gz, bottom - top, grid_color);
                }
                x0 = xg + gz;
            }
            if (j + cell.extra_columns != nc - 1) x1 = Z(cl.outer_right) - grr;
            if (!row.first_on_page) {
                y0 += gz;
                if (visible) Fill(pw_.Page(py.page), x0, y0 - gz, x1 - x0, gz, grid_color);
            }
            if (visible) {
                const Rect& s = pc.selected_cells;
                const bool selected = cell_selection && j >= s.left && i >= s.top &&
                                      j + cell.extra_columns <= s.right &&
                                      i + cell.extra_rows <= s.bottom;
                PaintCell(cell, CellContext(ctx_, cl, py), e, x0, x1, y0, y1, r, pc, selected);
            }
            for (int p = py.page; p <= e.page; ++p) {
                int top, bottom;
                PageRange(p, py, y0, e, y1, r, top, bottom);
                Unite(p, Rect{x0, top, x1, bottom});
            }
            const int n = cell.text.GetLength() + 1;
            pc.selection_start = int(std::max<int64_t>(int64_t(pc.selection_start) - n, INT_MIN));
            pc.selection_end = int(std::max<int64_t>(int64_t(pc.selection_end) - n, INT_MIN));
            pc.table_selection = int(std::max<int64_t>(
                int64_t(pc.table_selection) - cell.text.GetTableCount(), INT_MIN));
            pc.match_origin = int(std::min<int64_t>(int64_t(pc.match_origin) + n, INT_MAX));
        }
        return !(py < pc.bottom);
    }

    void PaintCell(const RichCell& cell, const RichPageContext& cell_ctx, PagePos e, int x0, int x1,
                   int y0, int y1, const Rect& r, const RichPaintContext& pc, bool selected) {
        RichPageContext content = cell_ctx;
        const RichCellFormat& f = t_.GetCellFormat(cell);
        if (!CellContentArea(f, content)) return;
        const int bl = ZoomMin1(f.border.left, pc), bt = ZoomMin1(f.border.top, pc);
        const int br = ZoomMin1(f.border.right, pc), bb = ZoomMin1(f.border.bottom, pc);
        const PagePos first = cell_ctx.pos;
        for (int p = first.page; p <= e.page; ++p) {
            int top, bottom;
            PageRange(p, first, y0, e, y1, r, top, bottom);
            Draw& w = pw_.Page(p);
            const int height = bottom - top;
            const Color border = pc.Ink(f.border_color);
            Fill(w, x0, top, x1 - x0, bt, border);
            Fill(w, x0, top, bl, height, border);
            Fill(w, x1 - br, top, br, height, border);
            Fill(w, x0, bottom - bb, x1 - x0, bb, border);
            Fill(w, x0 + bl, top + bt, x1 - br - bl - x0, bottom - bb - bt - top,
                 pc.Fill(f.background));
        }
        content.pos = CellTextOrigin(cell, f, cell_ctx, e);
        ::Paint(cell.text, pw_, content, pc);
        if (!selected) return;
        for (int p = first.page; p <= e.page; ++p) {
            int top, bottom;
            PageRange(p, first, y0, e, y1, r, top, bottom);
            Fill(pw_.Page(p), x0, top, x1 - x0, bottom - top, Color::Invert());
        }
    }

    const RichTable& t_;
    const RichTableLayoutCache::Entry& e_;
    PageDraw& pw_;
    const RichPageContext& ctx_;
    RichPaintContext pc_;
    int match_origin_; // where the table starts in the found ranges' positions
    std::vector<std::pair<int, Rect>> frames_; // page, union of its cells, in order first met
    struct GridLine {
        int page = -1;
        Rect rect;
        friend bool operator==(const GridLine&, const GridLine&) = default;
    };
    GridLine last_grid_line_; // the column grid line drawn last
};

} // namespace

void PaintTable(const RichTable& table, PageDraw& pw, const RichPageContext& ctx,
                const RichPaintContext& pc) {
    const RichTableLayoutCache::Entry& entry = RealizeLayout(table, ctx);
    if (entry.inner_page.IsEmpty() || entry.main.rows.empty()) return;
    TablePainter(table, entry, pw, ctx, pc).Paint();
}
