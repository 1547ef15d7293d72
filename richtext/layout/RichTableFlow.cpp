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
#include "richtext/layout/RichTableLayout.hh"

#include <algorithm>
#include <cassert>
#include <climits>
#include <memory>

static_assert(sizeof(RichTableLayoutCache::Entry) == 48);

RichTableLayoutCache::Entry::Entry(const Rect& page, PagePos pos, bool fit, int first_page,
                                   std::span<const RichRowLayout> rows, PagePos end,
                                   std::span<const RichRowLayout> header)
    : key_page(page), key_pos(pos), row_count_(int(rows.size())),
      header_count_(uint32_t(header.size())), key_fit_(fit),
      first_page_delta_(uint32_t(first_page - pos.page)) {
    // Space before past the page, a header alone at its foot, a kept table that would be split:
    // each moves the table one page on.
    assert(first_page - pos.page >= 0 && first_page - pos.page <= 3);
    const size_t n = StoredCount();
    RichRowLayout* out = &one_;
    if (n > 1) out = many_ = new RichRowLayout[n];
    std::copy(rows.begin(), rows.end(), out);
    std::copy(header.begin(), header.end(), out + rows.size());
    if (n == 0) one_.end = end;
}

void RichTableLayoutCache::Entry::Take(Entry& other) {
    key_page = other.key_page;
    key_pos = other.key_pos;
    row_count_ = other.row_count_;
    header_count_ = other.header_count_;
    key_fit_ = other.key_fit_;
    first_page_delta_ = other.first_page_delta_;
    if (StoredCount() > 1)
        many_ = other.many_;
    else
        one_ = other.one_;
    other.row_count_ = 0;
    other.header_count_ = 0;
}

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

// Rows laid out for one request: the rows and where the last one ends.
struct LaidRows {
    std::vector<RichRowLayout> rows;
    PagePos end;
};

// Rows 0 .. n-1 placed from the context's position on its (inner) page; rows moved to a new
// page start at `continuation_top` there.
LaidRows LayoutRows(const RichTable& table, const RichTableColumns& columns,
                    const RichPageContext& ctx, int n, int continuation_top) {
    const RichTableFormat& f = table.format;
    const int nc = table.GetColumnCount();
    LaidRows layout;

    // While the rows are placed: for each row and column, whether a block from a row above
    // covers it, whether a block ends in it, and where that block's content ends.
    struct Place {
        PagePos end;
        bool valid = true;
        bool is_last_row = false;
    };
    std::vector<Place> places(size_t(n) * size_t(nc));
    auto place = [&](int r, int j) -> Place& { return places[size_t(r) * size_t(nc) + size_t(j)]; };

    layout.rows.resize(size_t(n));
    PagePos pos{ctx.pos.page, Clamp(int64_t(ctx.pos.y) + f.frame_width)};
    for (int v = 0; v < n; ++v) {
        RichRowLayout& row = layout.rows[size_t(v)];
        if (v > 0) pos.y = Clamp(int64_t(pos.y) + f.grid_width);

        // A block from a row above marks the rows it covers in its first column.
        bool under_span = false;
        for (int j = 0; j < nc; ++j) under_span = under_span || !place(v, j).valid;
        bool keep = v < f.header_rows || f.keep_together;
        for (int j = 0; j < nc; j += table.GetCell(v, j).extra_columns + 1) {
            if (!table.IsLive(v, j)) continue;
            const RichCell& cell = table.GetCell(v, j);
            const int last_row = int(std::min<int64_t>(n - 1, int64_t(v) + cell.extra_rows));
            for (int r = v + 1; r <= last_row; ++r) {
                place(r, j).valid = false;
                place(r, j).is_last_row = false;
            }
            place(last_row, j).is_last_row = true;
            keep = keep || table.GetCellFormat(cell).keep_together;
        }

        if (!under_span) {
            for (int j = 0; j < nc; j += table.GetCell(v, j).extra_columns + 1) {
                if (!table.IsLive(v, j)) continue;
                const RichCell& cell = table.GetCell(v, j);
                const RichPageContext cell_ctx = CellContext(ctx, columns.Cell(cell, j), pos);
                const PagePos top = CellTop(table, cell, cell_ctx);
                const PagePos end = keep ? CellEnd(table, cell, cell_ctx) : pos;
                if (top.page != pos.page || end.page != pos.page) {
                    pos = {pos.page + 1, continuation_top};
                    break;
                }
            }
        }

        row.cells_start = pos;
        for (int j = 0; j < nc; j += table.GetCell(v, j).extra_columns + 1) {
            if (!table.IsLive(v, j)) continue;
            const RichCell& cell = table.GetCell(v, j);
            const int last_row = int(std::min<int64_t>(n - 1, int64_t(v) + cell.extra_rows));
            place(last_row, j).end =
                CellEnd(table, cell, CellContext(ctx, columns.Cell(cell, j), pos));
        }
        // Every column is read: a cell of this row may span over a column that a block from
        // above covers (blocks may overlap), so stepping over the row's cells would miss that
        // block's end, and its text would run on past the table's end.
        row.end = pos;
        for (int j = 0; j < nc; ++j)
            if (place(v, j).is_last_row) row.end = std::max(row.end, place(v, j).end);
        pos = row.end;
    }
    layout.end = pos;
    return layout;
}

RichTableLayoutCache::Entry ComputeLayout(const RichTable& table, const RichPageContext& ctx) {
    const RichTableFormat& f = table.format;
    const int rows = table.GetRowCount();

    RichPageContext c = ctx;
    c.pos.y = Clamp(int64_t(c.pos.y) + f.space_before);
    if (c.pos.y > ctx.page.bottom) c.pos = {c.pos.page + 1, ctx.page.top};
    c.page = InnerPage(table, ctx.page);
    int continuation_top = c.page.top;
    const RichTableColumns columns(table, c.page);

    // The header on its own, from the top of a page: what continuation pages repeat.
    LaidRows main, header;
    bool have_main = false, header_repeated = false;
    const int h = std::min(f.header_rows, rows);
    if (h > 0 && h <= RichTableLayoutCache::Entry::kMaxRepeatedHeaderRows) {
        RichPageContext hc = c;
        hc.pos = {0, c.page.top};
        header = LayoutRows(table, columns, hc, h, c.page.top);
        if (header.rows.front().cells_start.page == header.rows.back().end.page) {
            header_repeated = true;
            continuation_top = Clamp(int64_t(header.rows.back().end.y) + f.grid_width);
            // A header that would stand alone at the foot of a page goes on with its table.
            main = LayoutRows(table, columns, c, rows, continuation_top);
            have_main = true;
            if (rows > h && main.rows[size_t(h)].cells_start.page != c.pos.page) {
                c.pos = {c.pos.page + 1, c.page.top};
                have_main = false;
            }
        }
    }
    if (!have_main) main = LayoutRows(table, columns, c, rows, continuation_top);
    if (f.keep_together && rows > 0 &&
        main.rows.front().cells_start.page != main.rows.back().end.page) {
        c.pos = {c.pos.page + 1, continuation_top};
        main = LayoutRows(table, columns, c, rows, continuation_top);
    }
    if (!header_repeated) header.rows.clear();
    return {ctx.page, ctx.pos, ctx.fit_objects, c.pos.page, main.rows, main.end, header.rows};
}

bool HasKey(const RichTableLayoutCache::Entry& e, const RichTable& table,
            const RichPageContext& ctx) {
    return e.key_page == ctx.page && e.key_pos == ctx.pos && e.KeyFit() == ctx.fit_objects &&
           e.RowCount() == table.GetRowCount();
}

} // namespace

const RichTableLayoutCache::Entry& RealizeLayout(const RichTable& table,
                                                 const RichPageContext& ctx) {
    RichTableLayoutCache& cache = table.GetLayoutSlot().Get<RichTableLayoutCache>();
    if (HasKey(cache.recent, table, ctx)) return cache.recent;
    if (cache.more) {
        std::vector<RichTableLayoutCache::Entry>& older = cache.more->older;
        for (size_t k = 0; k < older.size(); ++k) {
            if (!HasKey(older[k], table, ctx)) continue;
            // Most recent first: the hit in front, the others moved one down.
            std::swap(cache.recent, older[k]);
            std::rotate(older.begin(), older.begin() + ptrdiff_t(k),
                        older.begin() + ptrdiff_t(k) + 1);
            return cache.recent;
        }
    }
    // Computed before it is stored: the walk nested in it never touches this table's cache.
    RichTableLayoutCache::Entry e = ComputeLayout(table, ctx);
    if (cache.recent.key_pos.page >= 0) {
        std::vector<RichTableLayoutCache::Entry>& older = cache.GetMore().older;
        if (int(older.size()) >= RichTableLayoutCache::kMaxEntries - 1) older.pop_back();
        older.insert(older.begin(), std::move(cache.recent));
    }
    cache.recent = std::move(e);
    return cache.recent;
}

Rect InnerPage(const RichTable& table, const Rect& page) {
    const RichTableFormat& f = table.format;
    const int64_t fw = f.frame_width;
    const Rect inner{Clamp(page.left + int64_t(f.left_margin) + fw), Clamp(page.top + fw),
                     Clamp(page.right - int64_t(f.right_margin) - fw), Clamp(page.bottom - fw)};
    return inner.IsEmpty() ? page : inner;
}

RichTableColumns::RichTableColumns(const RichTable& table, const Rect& page) {
    const RichTableFormat& f = table.format;
    const int nc = table.GetColumnCount();
    int64_t total = 0;
    for (int w : f.column_widths) total += w;
    if (total <= 0) total = 1;
    columns_.resize(size_t(nc));
    int64_t sum = 0;
    const int64_t width = int64_t(page.right) - page.left;
    for (int j = 0; j < nc; ++j) {
        const int64_t left = page.left + width * sum / total;
        sum += f.column_widths[size_t(j)];
        const int64_t right = page.left + width * sum / total;
        columns_[size_t(j)] = {Clamp(left), page.top, Clamp(right), page.bottom};
    }
    grid_left_ = f.grid_width / 2;
    grid_right_ = f.grid_width - grid_left_;
}

RichCellLayout RichTableColumns::Cell(const RichCell& cell, int j) const {
    const int nc = int(columns_.size());
    const int last_column = int(std::min<int64_t>(nc - 1, int64_t(j) + cell.extra_columns));
    RichCellLayout cl;
    cl.outer_left = columns_[size_t(j)].left;
    cl.outer_right = columns_[size_t(last_column)].right;
    cl.rect = {cl.outer_left, columns_[size_t(j)].top, cl.outer_right, columns_[size_t(j)].bottom};
    if (j > 0) cl.rect.left = Clamp(int64_t(cl.rect.left) + grid_left_);
    if (last_column != nc - 1) cl.rect.right = Clamp(int64_t(cl.rect.right) - grid_right_);
    return cl;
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

PagePos CellBlockContentEnd(const RichTable& table, const RichPageContext& ctx, int row,
                            int column) {
    const RichTableLayoutCache::Entry& entry = RealizeLayout(table, ctx);
    const RichTableColumns columns(table, InnerPage(table, ctx.page));
    const RichCell& cell = table.GetCell(row, column);
    return CellEnd(table, cell,
                   CellContext(ctx, columns.Cell(cell, column), entry.Main()[row].cells_start));
}

const std::vector<RichRowMark>& GetRowMarks(const RichTable& table) {
    std::vector<RichRowMark>& marks =
        table.GetLayoutSlot().Get<RichTableLayoutCache>().GetMore().row_marks;
    const int rows = table.GetRowCount();
    if (!marks.empty()) return marks;
    marks.resize(size_t(rows) + 1);
    RichRowMark m;
    m.reach = -1;
    for (int i = 0; i < rows; ++i) {
        RichRowMark& mark = marks[size_t(i)];
        mark.positions = m.positions;
        mark.tables = m.tables;
        // The cells painting visits in the row, in its steps.
        for (int j = 0; j < table.GetColumnCount(); j += table.GetCell(i, j).extra_columns + 1) {
            if (!table.IsLive(i, j)) continue;
            const RichCell& cell = table.GetCell(i, j);
            m.positions += cell.text.GetLength() + 1;
            m.tables += cell.text.GetTableCount();
            m.reach = int(std::max<int64_t>(
                m.reach, std::min<int64_t>(int64_t(i) + cell.extra_rows, rows - 1)));
        }
        mark.reach = m.reach;
    }
    marks.back() = m;
    return marks;
}

} // namespace rich_flow

using namespace rich_flow;

PagePos GetTableEnd(const RichTable& table, const RichPageContext& ctx) {
    const PagePos e = RealizeLayout(table, ctx).End();
    const int64_t y = int64_t(e.y) + table.format.frame_width + table.format.space_after;
    if (y > ctx.page.bottom) return {e.page + 1, ctx.page.top};
    return {e.page, int(y)};
}

PagePos GetTableTop(const RichTable& table, const RichPageContext& ctx) {
    const RichRows main = RealizeLayout(table, ctx).Main();
    if (main.size() == 0) return ctx.pos;
    const PagePos start = main[0].cells_start;
    return {start.page,
            int(std::max<int64_t>(int64_t(start.y) - table.format.frame_width, INT_MIN))};
}

namespace {

// The live cells in row-major order with their text's start position in the table (the model's
// walk of a table's cells); a visit that answers true stops.
template <typename Visit> void ForEachLiveCell(const RichTable& table, Visit visit) {
    ::ForEachLiveCell(table, 0, [&](const RichTable&, int i, int j, int running) {
        return !visit(i, j, table.GetCell(i, j), running);
    });
}

// The context in which the text of live cell (i, j) is laid out, or false without room.
bool CellTextContext(const RichTable& table, const RichRows& main, const RichTableColumns& columns,
                     const RichPageContext& ctx, int i, int j, RichPageContext& out) {
    const RichCell& cell = table.GetCell(i, j);
    const RichPageContext cell_ctx = CellContext(ctx, columns.Cell(cell, j), main[i].cells_start);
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
    const RichRows main = RealizeLayout(table, ctx).Main();
    const RichTableColumns columns(table, InnerPage(table, ctx.page));
    RichPageContext text_ctx;
    if (!CellTextContext(table, main, columns, ctx, row, column, text_ctx)) return RichCaret();
    return GetCaret(table.GetCell(row, column).text, pos, text_ctx);
}

int GetTablePosition(const RichTable& table, int x, PagePos y, const RichPageContext& ctx) {
    const RichRows main = RealizeLayout(table, ctx).Main();
    const RichTableColumns columns(table, InnerPage(table, ctx.page));
    const int last_column = table.GetColumnCount() - 1;
    int result = table.GetTableLength();
    ForEachLiveCell(table, [&](int i, int j, const RichCell& cell, int running) {
        if (!(y < BlockEnd(main, cell, i))) return false;
        const Rect rect = columns.Cell(cell, j).rect;
        if (j > 0 && int64_t(x) < int64_t(rect.left) - table.format.grid_width) return false;
        if (j + cell.extra_columns < last_column && x >= rect.right) return false;
        RichPageContext text_ctx;
        result = running;
        if (CellTextContext(table, main, columns, ctx, i, j, text_ctx))
            result += GetPosition(cell.text, x, y, text_ctx);
        return true;
    });
    return result;
}

void GatherTableLabelPositions(const RichTable& table, std::vector<RichValuePos>& out,
                               const RichPageContext& ctx, int& pos, RichValueKind kind) {
    const RichRows main = RealizeLayout(table, ctx).Main();
    const RichTableColumns columns(table, InnerPage(table, ctx.page));
    const int start = pos;
    ForEachLiveCell(table, [&](int i, int j, const RichCell& cell, int running) {
        RichPageContext text_ctx;
        if (CellTextContext(table, main, columns, ctx, i, j, text_ctx))
            GatherValuePositions(cell.text, out, text_ctx, start + running, kind);
        pos = start + running + cell.text.GetLength() + 1;
        return false;
    });
}
