// Table painting: rows and cells on their pages, grid lines, cell borders and backgrounds, cell
// text, the repeated header and the frame of every page, and selections.
//
// Everything is placed by the cached layout in dots and converted to device units here, lines
// through ZoomMin1 so that a non-zero line stays visible at any zoom. The frame of a page is
// drawn around the union of the cells painted on it (the frame map), after the rows, so a table
// split over pages gets a closed frame on each page.
//
// Cost. A paint costs the rows and pages it shows, not the table's length: it begins at the first
// row that reaches the first page painted (found by bisection on the row ends, moved up to the
// first row of a block that reaches that far), a long cell's text at the last mark above the
// paint (RichPartMark), and every page loop keeps to the pages painted. What the rows and pages
// left out would draw lies on other pages, outside the paint.
//
// Device coordinates are worked out in 64 bits: a table may carry any int as a frame, grid,
// border or margin width, and at 1:1 the sum of a coordinate and such a width no longer fits an
// int. Only what reaches the surface is clamped, to +-kDeviceLimit: far beyond any page or
// view, and small enough that the surface can add a width to a coordinate.
#include "richtext/layout/RichTableLayout.hh"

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

// Long cells get marks every kPartMarkSpacing parts; a cell of fewer parts than twice that is
// walked from its top.
constexpr int kPartMarkSpacing = 64;

// v shifted down by a count of positions, saturating as each step of the walk does.
int ShiftDown(int v, int64_t by) {
    return int(std::max<int64_t>(int64_t(v) - by, INT_MIN));
}

class TablePainter {
public:
    TablePainter(const RichTable& table, const RichTableLayoutCache::Entry& entry, PageDraw& pw,
                 const RichPageContext& ctx, const RichPaintContext& pc)
        : t_(table), e_(entry), main_(entry.Main()), header_(entry.Header()),
          columns_(table, InnerPage(table, ctx.page)), pw_(pw), ctx_(ctx), pc_(pc),
          match_origin_(pc.match_origin), top_page_(pc.top.page), bottom_page_(pc.bottom.page) {}

    void Paint() {
        const RichTableFormat& f = t_.format;
        const Rect& page = ctx_.page;
        const int rows = main_.size();
        int64_t fz = ZoomMin1(f.frame_width, pc_), gz = ZoomMin1(f.grid_width, pc_);
        Box pg{Z(int64_t(page.left) + f.left_margin) + fz, Z(page.top) + fz,
               Z(int64_t(page.right) - f.right_margin) - fz, Z(page.bottom) - fz};
        Box hpg = pg;
        const int h = header_.size();
        if (e_.HeaderRepeated()) {
            hpg.bottom = Z(header_.end.y);
            pg.top = hpg.bottom + gz;
        }

        // A text selection that begins before the table and reaches into it selects it whole.
        bool invert = false;
        if (pc_.selection_start < 0 && pc_.selection_end >= 0) {
            pc_.selection_start = pc_.selection_end = 0;
            invert = true;
        }
        const bool cell_selection = pc_.table_selection == 0;

        for (int i = FirstRow(); i < rows; ++i)
            if (PaintRow(main_, i, 0, pg, pc_, cell_selection)) break;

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
        const int header_page = h > 0 ? header_[0].cells_start.page : 0;
        for (const int p : pages) {
            Draw& w = pw_.Page(p);
            if (e_.HeaderRepeated() && p > e_.FirstPage()) {
                RichPaintContext hc = pc_;
                hc.selection_start = hc.selection_end = -1;
                hc.table_selection = 0;
                hc.match_origin = match_origin_; // header rows are the table's first cells
                for (int i = 0; i < h; ++i) PaintRow(header_, i, p - header_page, hpg, hc, false);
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

    // The pages from `first` to `last` that are painted, as a half-open range of 64 bits.
    std::pair<int64_t, int64_t> Painted(int first, int last) const {
        return {std::max(first, top_page_), int64_t(std::min(last, bottom_page_)) + 1};
    }

    // The first row painting has to visit: every row above it ends, with every block beginning
    // in it, on a page before the first page painted, and starts above pc.bottom, so what it
    // would draw lies outside the paint. Moves pc_ past the rows left out.
    int FirstRow() {
        const int rows = main_.size();
        if (rows == 0 || main_[0].end.page >= top_page_) return 0;
        // Row ends only grow from row to row.
        const auto ends = main_.rows;
        const int k = int(std::partition_point(
                              ends.begin(), ends.end(),
                              [&](const RichRowLayout& row) { return row.end.page < top_page_; }) -
                          ends.begin());
        if (k == 0) return 0;
        const std::vector<RichRowMark>& marks = GetRowMarks(t_);
        if (int(marks.size()) != rows + 1) return 0;
        // A block beginning above row k that reaches it or further has to be painted from its
        // row: the first row whose blocks so far reach row k.
        const int s = int(std::partition_point(marks.begin(), marks.begin() + k,
                                               [&](const RichRowMark& m) { return m.reach < k; }) -
                          marks.begin());
        if (s == 0 || !(main_[s - 1].end < pc_.bottom)) return 0;
        const RichRowMark& m = marks[size_t(s)];
        pc_.selection_start = ShiftDown(pc_.selection_start, m.positions);
        pc_.selection_end = ShiftDown(pc_.selection_end, m.positions);
        pc_.table_selection = ShiftDown(pc_.table_selection, m.tables);
        pc_.match_origin = int(std::min<int64_t>(int64_t(pc_.match_origin) + m.positions, INT_MAX));
        return s;
    }

    // The y range of a band from (first page, y0) to (last page, y1) on page p, clipped to r.
    static void PageRange(int64_t p, PagePos first, int64_t y0, PagePos last, int64_t y1,
                          const Box& r, int64_t& top, int64_t& bottom) {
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
    bool PaintRow(const RichRows& layout, int i, int o, const Box& r, RichPaintContext& pc,
                  bool cell_selection) {
        const RichTableFormat& f = t_.format;
        const RichRowLayout& row = layout[i];
        const int nc = t_.GetColumnCount();
        const PagePos py{row.cells_start.page + o, row.cells_start.y};
        const bool first_on_page = layout.FirstOnPage(i);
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
            const RichCellLayout cl = columns_.Cell(cell, j);
            PagePos e = BlockEnd(layout, cell, i);
            e.page += o;
            const bool visible = pc.top < e;
            int64_t x0 = r.left, x1 = r.right;
            int64_t y0 = Z(layout.Start(i).y);
            const int64_t y1 = Z(e.y);
            if (j > 0) {
                const int64_t xg = Z(cl.outer_left) - grr;
                auto line_on = [&](int64_t p) {
                    int64_t top, bottom;
                    PageRange(p, py, y0, e, y1, r, top, bottom);
                    return GridLine{p, xg, top, xg + gz, bottom};
                };
                // Columns narrower than a pixel put their grid lines on one another: a line is
                // drawn once, so painting costs what is seen, not the column count. Only the
                // first page's line can repeat the line before, which is the one of the last
                // page of the block before, painted or not.
                const bool repeats = py.page <= e.page && line_on(py.page) == last_grid_line_;
                const auto [from, to] = Painted(py.page, e.page);
                for (int64_t p = from; p < to; ++p) {
                    if (p == py.page && repeats) continue;
                    const GridLine line = line_on(p);
                    Fill(pw_.Page(int(p)), xg, line.top, gz, line.bottom - line.top, grid_color);
                }
                if (py.page <= e.page) last_grid_line_ = line_on(e.page);
                x0 = xg + gz;
            }
            if (j + cell.extra_columns != nc - 1) x1 = Z(cl.outer_right) - grr;
            if (!first_on_page) {
                y0 += gz;
                if (visible) Fill(pw_.Page(py.page), x0, y0 - gz, x1 - x0, gz, grid_color);
            }
            if (visible) {
                const Rect& s = pc.selected_cells;
                const bool selected = cell_selection && j >= s.left && i >= s.top &&
                                      j + cell.extra_columns <= s.right &&
                                      i + cell.extra_rows <= s.bottom;
                PaintCell(cell, i, j, CellContext(ctx_, cl, py), e, x0, x1, y0, y1, r, pc, selected,
                          &layout == &main_);
            }
            const auto [from, to] = Painted(py.page, e.page);
            for (int64_t p = from; p < to; ++p) {
                int64_t top, bottom;
                PageRange(p, py, y0, e, y1, r, top, bottom);
                Unite(int(p), Box{x0, top, x1, bottom});
            }
            const int n = cell.text.GetLength() + 1;
            pc.selection_start = ShiftDown(pc.selection_start, n);
            pc.selection_end = ShiftDown(pc.selection_end, n);
            pc.table_selection = ShiftDown(pc.table_selection, cell.text.GetTableCount());
            pc.match_origin = int(std::min<int64_t>(int64_t(pc.match_origin) + n, INT_MAX));
        }
        return !(py < pc.bottom);
    }

    void PaintCell(const RichCell& cell, int row, int column, const RichPageContext& cell_ctx,
                   PagePos e, int64_t x0, int64_t x1, int64_t y0, int64_t y1, const Box& r,
                   const RichPaintContext& pc, bool selected, bool main_row) {
        RichPageContext content = cell_ctx;
        const RichCellFormat& f = t_.GetCellFormat(cell);
        if (!CellContentArea(f, content)) return;
        const int64_t bl = ZoomMin1(f.border.left, pc), bt = ZoomMin1(f.border.top, pc);
        const int64_t br = ZoomMin1(f.border.right, pc), bb = ZoomMin1(f.border.bottom, pc);
        const PagePos first = cell_ctx.pos;
        const auto [from, to] = Painted(first.page, e.page);
        for (int64_t p = from; p < to; ++p) {
            int64_t top, bottom;
            PageRange(p, first, y0, e, y1, r, top, bottom);
            Draw& w = pw_.Page(int(p));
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
        if (main_row && content.pos < pc.top && cell.text.GetPartCount() >= 2 * kPartMarkSpacing)
            PaintFromMarks(cell.text, pw_, content, pc, CellMarks(row, column, content));
        else
            ::Paint(cell.text, pw_, content, pc);
        if (!selected) return;
        for (int64_t p = from; p < to; ++p) {
            int64_t top, bottom;
            PageRange(p, first, y0, e, y1, r, top, bottom);
            Fill(pw_.Page(int(p)), x0, top, x1 - x0, bottom - top, Color::Invert());
        }
    }

    // The marks of the text of the cell at (row, column) of the table's rows laid out from
    // `content`, made when this layout has none.
    const std::vector<RichPartMark>& CellMarks(int row, int column,
                                               const RichPageContext& content) {
        std::vector<RichCellMarks>& cells =
            t_.GetLayoutSlot().Get<RichTableLayoutCache>().GetMore().cells;
        for (size_t k = 0; k < cells.size(); ++k) {
            const RichCellMarks& c = cells[k];
            if (c.key_page == e_.key_page && c.key_pos == e_.key_pos && c.key_fit == e_.KeyFit() &&
                c.row == row && c.column == column && c.text_pos == content.pos) {
                std::rotate(cells.begin(), cells.begin() + ptrdiff_t(k),
                            cells.begin() + ptrdiff_t(k) + 1);
                return cells.front().marks;
            }
        }
        RichCellMarks c;
        c.key_page = e_.key_page;
        c.key_pos = e_.key_pos;
        c.key_fit = e_.KeyFit();
        c.row = row;
        c.column = column;
        c.text_pos = content.pos;
        c.marks = MarkParts(t_.GetCell(row, column).text, content, kPartMarkSpacing);
        if (int(cells.size()) >= RichTableLayoutCache::kMaxCellMarks) cells.pop_back();
        cells.insert(cells.begin(), std::move(c));
        return cells.front().marks;
    }

    struct GridLine {
        int64_t page = -1;
        int64_t left = 0, top = 0, right = 0, bottom = 0;
        friend bool operator==(const GridLine&, const GridLine&) = default;
    };

    const RichTable& t_;
    const RichTableLayoutCache::Entry& e_;
    const RichRows main_, header_;
    const RichTableColumns columns_;
    PageDraw& pw_;
    const RichPageContext& ctx_;
    RichPaintContext pc_;
    int match_origin_; // where the table starts in the found ranges' positions
    int top_page_;     // the pages painted: those of pc.top and pc.bottom and between
    int bottom_page_;
    std::vector<Frame> frames_; // the pages cells were painted on, sorted by page
    GridLine last_grid_line_;   // the column grid line met last
};

} // namespace

void PaintTable(const RichTable& table, PageDraw& pw, const RichPageContext& ctx,
                const RichPaintContext& pc) {
    const RichTableLayoutCache::Entry& entry = RealizeLayout(table, ctx);
    if (InnerPage(table, ctx.page).IsEmpty() || entry.RowCount() == 0) return;
    TablePainter(table, entry, pw, ctx, pc).Paint();
}
