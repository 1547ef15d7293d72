// Table painting: rows and cells on their pages, grid lines, cell borders and backgrounds, cell
// text, the repeated header and the frame of every page, and selections.
//
// Everything is placed by the cached layout in dots and converted to device units here, lines
// through ZoomMin1 so that a non-zero line stays visible at any zoom. The frame of a page is
// drawn around the union of the cells painted on it (the frame map), after the rows, so a table
// split over pages gets a closed frame on each page.
//
// Device coordinates are worked out in 64 bits: a table may carry any int as a frame, grid,
// border or margin width, and at 1:1 the sum of a coordinate and such a width no longer fits an
// int. Only what reaches the surface is clamped, to +-kDeviceLimit: far beyond any page or
// view, and small enough that the surface can add a width to a coordinate.
#include "richtext/layout/PageFlow.h"

#include <algorithm>
#include <climits>

using namespace rich_flow;

namespace {

constexpr int64_t kDeviceLimit = int64_t(1) << 29;

int64_t Device(int64_t v) {
    return std::clamp(v, -kDeviceLimit, kDeviceLimit);
}

// A dot length of 64 bits as an int, for the zoom: no position in the layout lies beyond one.
int Dots(int64_t v) {
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// A device rectangle in 64 bits.
struct Box {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

Box Union(const Box& a, const Box& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Fills (x, y, cx, cy), the part of it within the device limit; nothing when it is empty.
void Fill(Draw& w, int64_t x, int64_t y, int64_t cx, int64_t cy, Color color) {
    if (cx <= 0 || cy <= 0) return;
    const int64_t l = Device(x), t = Device(y), r = Device(x + cx), b = Device(y + cy);
    if (r > l && b > t) w.DrawRect(int(l), int(t), int(r - l), int(b - t), color);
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
        int64_t fz = ZoomMin1(f.frame_width, pc_), gz = ZoomMin1(f.grid_width, pc_);
        Box pg{Z(int64_t(page.left) + f.left_margin) + fz, Z(page.top) + fz,
               Z(int64_t(page.right) - f.right_margin) - fz, Z(page.bottom) - fz};
        Box hpg = pg;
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
        // The pages the rows reached, fixed before the walk: the header repeated on a page
        // widens that page's frame and never adds a page. The header was laid out on a page of
        // its own (page 0, or the next one when it did not fit there) and is moved to each page.
        std::vector<int> pages;
        pages.reserve(frames_.size());
        for (const Frame& fr : frames_) pages.push_back(fr.page);
        const int header_page = h > 0 ? e_.header.rows.front().cells_start.page : 0;
        for (const int p : pages) {
            Draw& w = pw_.Page(p);
            if (e_.header_repeated && p > e_.first_page) {
                RichPaintContext hc = pc_;
                hc.selection_start = hc.selection_end = -1;
                hc.table_selection = 0;
                hc.match_origin = match_origin_; // header rows are the table's first cells
                for (int i = 0; i < h; ++i) PaintRow(e_.header, i, p - header_page, hpg, hc, false);
                Fill(w, pg.left, hpg.bottom, pg.right - pg.left, gz, pc_.Ink(f.grid_color));
            }
            const Box u = FrameOf(p);
            const Box r{u.left - fz, u.top - fz, u.right + fz, u.bottom + fz};
            if (r.IsEmpty()) continue;
            const int64_t width = r.right - r.left, height = r.bottom - r.top;
            Fill(w, r.left, r.top, width, fz, frame_color);
            Fill(w, r.left, r.top, fz, height, frame_color);
            Fill(w, r.right - fz, r.top, fz, height, frame_color);
            Fill(w, r.left, r.bottom - fz, width, fz, frame_color);
            if (invert) Fill(w, r.left, r.top, width, height, Color::Invert());
        }
    }

private:
    struct Frame {
        int page = 0;
        Box rect; // the union of the cells painted on the page
    };

    int64_t Z(int64_t v) const { return pc_.Z(Dots(v)); }

    // The y range of a band from (first page, y0) to (last page, y1) on page p, clipped to r.
    static void PageRange(int p, PagePos first, int64_t y0, PagePos last, int64_t y1, const Box& r,
                          int64_t& top, int64_t& bottom) {
        top = p == first.page ? y0 : r.top;
        bottom = p == last.page ? y1 : r.bottom;
    }

    // Rows come in page order, so a page is nearly always the last one met or a new last one;
    // the frames stay sorted by page and any other page is found by bisection.
    std::vector<Frame>::iterator Find(int page) {
        if (!frames_.empty() && frames_.back().page <= page)
            return frames_.back().page == page ? frames_.end() - 1 : frames_.end();
        return std::lower_bound(frames_.begin(), frames_.end(), page,
                                [](const Frame& fr, int p) { return fr.page < p; });
    }

    void Unite(int page, const Box& r) {
        const auto it = Find(page);
        if (it != frames_.end() && it->page == page)
            it->rect = Union(it->rect, r);
        else
            frames_.insert(it, Frame{page, r});
    }

    Box FrameOf(int page) {
        const auto it = Find(page);
        return it != frames_.end() && it->page == page ? it->rect : Box{};
    }

    // Paints row i of `layout` with its pages moved by `o`; true when painting should stop.
    bool PaintRow(const RichTableLayout& layout, int i, int o, const Box& r, RichPaintContext& pc,
                  bool cell_selection) {
        const RichTableFormat& f = t_.format;
        const RichRowLayout& row = layout.rows[size_t(i)];
        const int nc = t_.GetColumnCount();
        const PagePos py{row.cells_start.page + o, row.cells_start.y};
        int64_t gz = ZoomMin1(f.grid_width, pc);
        const int64_t grr = gz - gz / 2;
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
            int64_t x0 = r.left, x1 = r.right;
            int64_t y0 = Z(row.start.y);
            const int64_t y1 = Z(e.y);
            if (j > 0) {
                const int64_t xg = Z(cl.outer_left) - grr;
                for (int p = py.page; p <= e.page; ++p) {
                    int64_t top, bottom;
                    PageRange(p, py, y0, e, y1, r, top, bottom);
                    // Columns narrower than a pixel put their grid lines on one another: a
                    // line is drawn once, so painting costs what is seen, not the column count.
                    const GridLine line{p, xg, top, xg + gz, bottom};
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
                int64_t top, bottom;
                PageRange(p, py, y0, e, y1, r, top, bottom);
                Unite(p, Box{x0, top, x1, bottom});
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

    void PaintCell(const RichCell& cell, const RichPageContext& cell_ctx, PagePos e, int64_t x0,
                   int64_t x1, int64_t y0, int64_t y1, const Box& r, const RichPaintContext& pc,
                   bool selected) {
        RichPageContext content = cell_ctx;
        const RichCellFormat& f = t_.GetCellFormat(cell);
        if (!CellContentArea(f, content)) return;
        const int64_t bl = ZoomMin1(f.border.left, pc), bt = ZoomMin1(f.border.top, pc);
        const int64_t br = ZoomMin1(f.border.right, pc), bb = ZoomMin1(f.border.bottom, pc);
        const PagePos first = cell_ctx.pos;
        for (int p = first.page; p <= e.page; ++p) {
            int64_t top, bottom;
            PageRange(p, first, y0, e, y1, r, top, bottom);
            Draw& w = pw_.Page(p);
            const int64_t height = bottom - top;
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
            int64_t top, bottom;
            PageRange(p, first, y0, e, y1, r, top, bottom);
            Fill(pw_.Page(p), x0, top, x1 - x0, bottom - top, Color::Invert());
        }
    }

    const RichTable& t_;
    const RichTableLayoutCache::Entry& e_;
    PageDraw& pw_;
    const RichPageContext& ctx_;
    RichPaintContext pc_;
    int match_origin_;          // where the table starts in the found ranges' positions
    std::vector<Frame> frames_; // the pages cells were painted on, sorted by page
    struct GridLine {
        int page = -1;
        int64_t left = 0, top = 0, right = 0, bottom = 0;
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
