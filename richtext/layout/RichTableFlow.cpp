// Table layout: columns from the relative widths, rows flowed over pages, header repetition and
// keep-together, and the table's answers to the page flow (end, top, caret, hit test, labels,
// zoom).
//
// Model: a layout is computed for one request (page rectangle and start position) and cached in
// the table with that key. Rows are placed in order; each live cell is a small part list laid
// out by the page flow inside the cell's rectangle, so tables nest through the ordinary walks.
// A cell's end is recorded in the last row its block covers, and a row ends at the latest end
// of the blocks ending in it. The alternative of sizing every row first and paginating after
// was rejected: whether a row moves to the next page changes where its cells' text breaks.
#include "richtext/layout/PageFlow.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace rich_flow {
namespace {

// Content height of a cell that has no room for its text.
constexpr int kUnusableCellHeight = 80;

int Clamp(int64_t v) {
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

int64_t VerticalChrome(const RichCellFormat& f) {
    return int64_t(f.border.top) + f.margin.top + f.border.bottom + f.margin.bottom;
}

// The top of the cell's text when laid out from the context's position.
PagePos CellTop(const RichTable& table, const RichCell& cell, const RichPageContext& ctx) {
    const RichCellFormat& f = table.GetCellFormat(cell);
    RichPageContext content = ctx;
    if (!CellContentArea(f, content)) return ctx.pos;
    content.pos.y = Clamp(int64_t(ctx.pos.y) + f.border.top + f.margin.top);
    return GetTopPos(cell.text, content);
}

// Where the text laid out in the content area from below the top border and margin ends.
PagePos TextEnd(const RichCell& cell, const RichCellFormat& f, RichPageContext content,
                PagePos pos) {
    content.pos = {pos.page, Clamp(int64_t(pos.y) + f.border.top + f.margin.top)};
    return GetEndPos(cell.text, content);
}

// Where the cell's block ends when its row places its cells at the context's position.
PagePos CellEnd(const RichTable& table, const RichCell& cell, const RichPageContext& ctx) {
    const RichCellFormat& f = table.GetCellFormat(cell);
    const PagePos pos = ctx.pos;
    RichPageContext content = ctx;
    if (!CellContentArea(f, content)) {
        const int64_t y = pos.y + VerticalChrome(f) + kUnusableCellHeight;
        if (y >= ctx.page.bottom) return {pos.page + 1, Clamp(int64_t(ctx.page.top) + 80)};
        return {pos.page, Clamp(y)};
    }
    PagePos text_end = TextEnd(cell, f, content, pos);
    text_end.y = Clamp(int64_t(text_end.y) + f.border.bottom + f.margin.bottom);
    const int64_t min_y = pos.y + int64_t(f.min_height) + VerticalChrome(f);
    if (min_y > content.page.bottom) return text_end;
    return std::max(text_end, PagePos{pos.page, Clamp(min_y)});
}

// Rows 0 .. n-1 placed from the context's position on its (inner) page; rows moved to a new
// page start at `continuation_top` there.
RichTableLayout LayoutRows(const RichTable& table, const RichPageContext& ctx, int n,
                           int continuation_top) {
    const RichTableFormat& f = table.format;
    const int nc = table.GetColumnCount();
    const Rect& page = ctx.page;
    RichTableLayout layout;

    int64_t total = 0;
    for (int w : f.column_widths) total += w;
    if (total <= 0) total = 1;
    layout.columns.resize(size_t(nc));
    int64_t sum = 0;
    const int64_t width = int64_t(page.right) - page.left;
    for (int j = 0; j < nc; ++j) {
        const int64_t left = page.left + width * sum / total;
        sum += f.column_widths[size_t(j)];
        const int64_t right = page.left + width * sum / total;
        layout.columns[size_t(j)] = {Clamp(left), page.top, Clamp(right), page.bottom};
    }
    const int gl = f.grid_width / 2, gr = f.grid_width - gl;

    layout.rows.resize(size_t(n));
    for (RichRowLayout& row : layout.rows) row.cells.resize(size_t(nc));
    PagePos pos{ctx.pos.page, Clamp(int64_t(ctx.pos.y) + f.frame_width)};
    for (int v = 0; v < n; ++v) {
        RichRowLayout& row = layout.rows[size_t(v)];
        row.start = pos;
        row.first_on_page = v == 0;
        if (v > 0) pos.y = Clamp(int64_t(pos.y) + f.grid_width);

        // A block from a row above marks the rows it covers in its first column.
        bool under_span = false;
        for (const RichCellLayout& cl : row.cells) under_span = under_span || !cl.valid;
        bool keep = v < f.header_rows || f.keep_together;
        for (int j = 0; j < nc; j += table.GetCell(v, j).extra_columns + 1) {
            if (!table.IsLive(v, j)) continue;
            const RichCell& cell = table.GetCell(v, j);
            const int last_column = std::min(nc - 1, j + cell.extra_columns);
            const int last_row = int(std::min<int64_t>(n - 1, int64_t(v) + cell.extra_rows));
            RichCellLayout& cl = row.cells[size_t(j)];
            cl.outer_left = layout.columns[size_t(j)].left;
            cl.outer_right = layout.columns[size_t(last_column)].right;
            cl.rect = {cl.outer_left, page.top, cl.outer_right, page.bottom};
            for (int r = v + 1; r <= last_row; ++r) {
                layout.rows[size_t(r)].cells[size_t(j)].valid = false;
                layout.rows[size_t(r)].cells[size_t(j)].is_last_row = false;
            }
            layout.rows[size_t(last_row)].cells[size_t(j)].is_last_row = true;
            if (j > 0) cl.rect.left = Clamp(int64_t(cl.rect.left) + gl);
            if (last_column != nc - 1) cl.rect.right = Clamp(int64_t(cl.rect.right) - gr);
            keep = keep || table.GetCellFormat(cell).keep_together;
        }

        if (!under_span) {
            for (int j = 0; j < nc; j += table.GetCell(v, j).extra_columns + 1) {
                if (!table.IsLive(v, j)) continue;
                const RichCell& cell = table.GetCell(v, j);
                const RichPageContext cell_ctx = CellContext(ctx, row.cells[size_t(j)], pos);
                const PagePos top = CellTop(table, cell, cell_ctx);
                const PagePos end = keep ? CellEnd(table, cell, cell_ctx) : pos;
                if (top.page != pos.page || end.page != pos.page) {
                    pos = {pos.page + 1, continuation_top};
                    row.start = pos;
                    row.first_on_page = true;
                    break;
                }
            }
        }

        row.cells_start = pos;
        for (int j = 0; j < nc; j += table.GetCell(v, j).extra_columns + 1) {
            if (!table.IsLive(v, j)) continue;
            const RichCell& cell = table.GetCell(v, j);
            const int last_row = int(std::min<int64_t>(n - 1, int64_t(v) + cell.extra_rows));
            layout.rows[size_t(last_row)].cells[size_t(j)].end =
                CellEnd(table, cell, CellContext(ctx, row.cells[size_t(j)], pos));
        }
        // Every column is read: a cell of this row may span over a column that a block from
        // above covers (blocks may overlap), so stepping over the row's cells would miss that
        // block's end, and its text would run on past the table's end.
        row.end = pos;
        for (int j = 0; j < nc; ++j)
            if (row.cells[size_t(j)].is_last_row)
                row.end = std::max(row.end, row.cells[size_t(j)].end);
        pos = row.end;
    }
    layout.end = pos;
    return layout;
}

RichTableLayoutCache::Entry ComputeLayout(const RichTable& table, const RichPageContext& ctx) {
    const RichTableFormat& f = table.format;
    const int rows = table.GetRowCount();
    RichTableLayoutCache::Entry e;
    e.key_page = ctx.page;
    e.key_pos = ctx.pos;
    e.key_fit = ctx.fit_objects;
    e.row_count = rows;
    e.column_count = table.GetColumnCount();

    RichPageContext c = ctx;
    c.pos.y = Clamp(int64_t(c.pos.y) + f.space_before);
    if (c.pos.y > ctx.page.bottom) c.pos = {c.pos.page + 1, ctx.page.top};
    const int64_t fw = f.frame_width;
    const Rect inner{Clamp(ctx.page.left + int64_t(f.left_margin) + fw), Clamp(ctx.page.top + fw),
                     Clamp(ctx.page.right - int64_t(f.right_margin) - fw),
                     Clamp(ctx.page.bottom - fw)};
    e.inner_page = inner.IsEmpty() ? ctx.page : inner;
    c.page = e.inner_page;
    e.continuation_top = c.page.top;

    // The header on its own, from the top of a page: what continuation pages repeat.
    bool have_main = false;
    const int h = std::min(f.header_rows, rows);
    if (h > 0) {
        RichPageContext hc = c;
        hc.pos = {0, c.page.top};
        e.header = LayoutRows(table, hc, h, c.page.top);
        if (e.header.rows.front().cells_start.page == e.header.rows.back().end.page) {
            e.header_repeated = true;
            e.continuation_top = Clamp(int64_t(e.header.rows.back().end.y) + f.grid_width);
            // A header that would stand alone at the foot of a page goes on with its table.
            e.main = LayoutRows(table, c, rows, e.continuation_top);
            have_main = true;
            if (rows > h && e.main.rows[size_t(h)].cells_start.page != c.pos.page) {
                c.pos = {c.pos.page + 1, c.page.top};
                have_main = false;
            }
        }
    }
    e.first_page = c.pos.page;
    if (!have_main) e.main = LayoutRows(table, c, rows, e.continuation_top);
    if (f.keep_together && rows > 0 &&
        e.main.rows.front().cells_start.page != e.main.rows.back().end.page) {
        c.pos = {c.pos.page + 1, e.continuation_top};
        e.first_page = c.pos.page;
        e.main = LayoutRows(table, c, rows, e.continuation_top);
    }
    return e;
}

} // namespace

const RichTableLayoutCache::Entry& RealizeLayout(const RichTable& table,
                                                 const RichPageContext& ctx) {
    std::vector<RichTableLayoutCache::Entry>& entries =
        table.GetLayoutSlot().Get<RichTableLayoutCache>().entries;
    for (size_t k = 0; k < entries.size(); ++k) {
        const RichTableLayoutCache::Entry& e = entries[k];
        if (e.key_page == ctx.page && e.key_pos == ctx.pos && e.key_fit == ctx.fit_objects &&
            e.row_count == table.GetRowCount() && e.column_count == table.GetColumnCount()) {
            std::rotate(entries.begin(), entries.begin() + ptrdiff_t(k),
                        entries.begin() + ptrdiff_t(k) + 1);
            return entries.front();
        }
    }
    // Computed before it is stored: the walk nested in it never touches this table's cache.
    RichTableLayoutCache::Entry e = ComputeLayout(table, ctx);
    if (int(entries.size()) >= RichTableLayoutCache::kMaxEntries) entries.pop_back();
    entries.insert(entries.begin(), std::move(e));
    return entries.front();
}

RichPageContext CellContext(const RichPageContext& table_ctx, const RichCellLayout& cell,
                            PagePos pos) {
    RichPageContext ctx{table_ctx.styles, cell.rect, pos};
    ctx.fit_objects = table_ctx.fit_objects;
    return ctx;
}

bool CellContentArea(const RichCellFormat& f, RichPageContext& ctx) {
    const Rect& r = ctx.page;
    const int64_t left = r.left + int64_t(f.margin.left) + f.border.left;
    const int64_t right = r.right - int64_t(f.margin.right) - f.border.right;
    const int64_t top = r.top + int64_t(f.margin.top) + f.border.top;
    const int64_t bottom = r.bottom - int64_t(f.margin.bottom) - f.border.bottom;
    if (right <= left || bottom <= top) return false;
    ctx.page = {Clamp(left), Clamp(top), Clamp(right), Clamp(bottom)};
    return true;
}

PagePos CellTextOrigin(const RichCell& cell, const RichCellFormat& f,
                       const RichPageContext& cell_ctx, PagePos end) {
    const PagePos pos = cell_ctx.pos;
    PagePos origin{pos.page, Clamp(int64_t(pos.y) + f.border.top + f.margin.top)};
    if (pos.page != end.page || (f.valign != RichVAlign::Bottom && f.valign != RichVAlign::Center))
        return origin;
    RichPageContext content = cell_ctx;
    if (!CellContentArea(f, content)) return origin;
    const PagePos text_end = TextEnd(cell, f, content, pos);
    if (text_end.page != pos.page) return origin;
    const int64_t free = int64_t(end.y) - f.margin.bottom - f.border.bottom - text_end.y;
    origin.y = Clamp(origin.y + (f.valign == RichVAlign::Center ? free / 2 : free));
    return origin;
}

} // namespace rich_flow

using namespace rich_flow;

PagePos GetTableEnd(const RichTable& table, const RichPageContext& ctx) {
    const PagePos e = RealizeLayout(table, ctx).main.end;
    const int64_t y = int64_t(e.y) + table.format.frame_width + table.format.space_after;
    if (y > ctx.page.bottom) return {e.page + 1, ctx.page.top};
    return {e.page, int(y)};
}

PagePos GetTableTop(const RichTable& table, const RichPageContext& ctx) {
    const RichTableLayout& main = RealizeLayout(table, ctx).main;
    if (main.rows.empty()) return ctx.pos;
    const PagePos start = main.rows.front().cells_start;
    return {start.page,
            int(std::max<int64_t>(int64_t(start.y) - table.format.frame_width, INT_MIN))};
}

namespace {

// The live cells in row-major order with their text's start position in the table.
template <typename Visit> void ForEachLiveCell(const RichTable& table, Visit visit) {
    int running = 0;
    for (int i = 0; i < table.GetRowCount(); ++i)
        for (int j = 0; j < table.GetColumnCount(); ++j) {
            if (!table.IsLive(i, j)) continue;
            const RichCell& cell = table.GetCell(i, j);
            if (visit(i, j, cell, running)) return;
            running += cell.text.GetLength() + 1;
        }
}

// The context in which the text of live cell (i, j) is laid out, or false without room.
bool CellTextContext(const RichTable& table, const RichTableLayoutCache::Entry& entry,
                     const RichPageContext& ctx, int i, int j, RichPageContext& out) {
    const RichTableLayout& main = entry.main;
    const RichCell& cell = table.GetCell(i, j);
    const RichRowLayout& row = main.rows[size_t(i)];
    const RichPageContext cell_ctx = CellContext(ctx, row.cells[size_t(j)], row.cells_start);
    out = cell_ctx;
    const RichCellFormat& f = table.GetCellFormat(cell);
    if (!CellContentArea(f, out)) return false;
    out.pos = CellTextOrigin(cell, f, cell_ctx, BlockEnd(main, cell, i));
    return true;
}

} // namespace

RichCaret GetTableCaret(const RichTable& table, int pos, const RichPageContext& ctx) {
    int column = 0, row = 0;
    if (pos < 0 || !table.FindCellOfPosition(pos, column, row)) return RichCaret();
    const RichTableLayoutCache::Entry& entry = RealizeLayout(table, ctx);
    RichPageContext text_ctx;
    if (!CellTextContext(table, entry, ctx, row, column, text_ctx)) return RichCaret();
    return GetCaret(table.GetCell(row, column).text, pos, text_ctx);
}

int GetTablePosition(const RichTable& table, int x, PagePos y, const RichPageContext& ctx) {
    const RichTableLayoutCache::Entry& entry = RealizeLayout(table, ctx);
    const RichTableLayout& main = entry.main;
    const int last_column = table.GetColumnCount() - 1;
    int result = table.GetTableLength();
    ForEachLiveCell(table, [&](int i, int j, const RichCell& cell, int running) {
        const Rect& rect = main.rows[size_t(i)].cells[size_t(j)].rect;
        if (!(y < BlockEnd(main, cell, i))) return false;
        if (j > 0 && int64_t(x) < int64_t(rect.left) - table.format.grid_width) return false;
        if (j + cell.extra_columns < last_column && x >= rect.right) return false;
        RichPageContext text_ctx;
        result = running;
        if (CellTextContext(table, entry, ctx, i, j, text_ctx))
            result += GetPosition(cell.text, x, y, text_ctx);
        return true;
    });
    return result;
}

void GatherTableLabelPositions(const RichTable& table, std::vector<RichValuePos>& out,
                               const RichPageContext& ctx, int& pos, RichValueKind kind) {
    const RichTableLayoutCache::Entry& entry = RealizeLayout(table, ctx);
    const int start = pos;
    ForEachLiveCell(table, [&](int i, int j, const RichCell& cell, int running) {
        RichPageContext text_ctx;
        if (CellTextContext(table, entry, ctx, i, j, text_ctx))
            GatherValuePositions(cell.text, out, text_ctx, start + running, kind);
        pos = start + running + cell.text.GetLength() + 1;
        return false;
    });
}
