// Tables: building, the canonical form and the position arithmetic of cells.
#include "richtext/model/RichTable.h"
#include "richtext/model/RichWalk.h"

#include <algorithm>
#include <climits>

namespace {

const RichStyles& NoStyles() {
    static const RichStyles styles;
    return styles;
}

// The text of a new cell, packed once: tables make cells by the ten thousand.
const RichTxt& NewCellText() {
    static const RichTxt text = [] {
        RichTxt t;
        t.SetPara(0, RichParagraph(), NoStyles());
        return t;
    }();
    return text;
}

} // namespace

// What a cell costs in its table beside its paragraphs, and a table beside its cells (a heap
// block of 112 bytes with the C library's overhead).
static_assert(sizeof(RichCell) <= 48);
static_assert(sizeof(RichTable) <= 104);

RichCell::RichCell() : text(NewCellText()) {}

void RichCell::Reset() {
    *this = RichCell();
}

// ---------------------------------------------------------------------------------------------
// RichCellGrid

RichCellGrid::RichCellGrid(size_t rows, size_t columns)
    : rows_(uint32_t(rows)), columns_(uint32_t(columns)) {
    cells_.GrowTo(rows * columns);
}

std::vector<uint32_t>& RichCellGrid::Starts() {
    if (!starts_) {
        std::vector<uint32_t> starts(size_t(rows_) + 1);
        for (size_t r = 0; r <= rows_; r++) starts[r] = uint32_t(r * columns_);
        starts_ = std::move(starts);
    }
    return *starts_;
}

void RichCellGrid::Grow(size_t row, size_t column) {
    if (row < rows_ && column < RowLength(row)) return;
    std::vector<uint32_t>& starts = Starts();
    while (rows_ <= row) {
        starts.push_back(starts.back());
        rows_++;
    }
    const size_t have = RowLength(row);
    // Tables are built row after row, so the new cells nearly always go at the end.
    const size_t add = column + 1 - have, at = starts[row + 1], old = cells_.Size();
    for (size_t i = 0; i < add; i++) cells_.EmplaceBack();
    if (at < old) {
        for (size_t i = old; i-- > at;) cells_[i + add] = std::move(cells_[i]);
        for (size_t i = at; i < at + add; i++) cells_[i] = RichCell();
    }
    for (size_t r = row + 1; r < starts.size(); r++) starts[r] += uint32_t(add);
}

void RichCellGrid::MakeRectangular(size_t columns) {
    bool rectangular = true, short_rows_only = true;
    for (size_t r = 0; r < RowCount(); r++) {
        rectangular &= RowLength(r) == columns;
        short_rows_only &= RowLength(r) <= columns;
    }
    if (!rectangular && short_rows_only) {
        // A table read row after row, its last row short: every cell moves towards the end, so
        // the list grows in place and the cells move from the last one back, where a new list
        // would hold every cell twice at the peak.
        const size_t old_count = cells_.Size();
        cells_.GrowTo(RowCount() * columns);
        for (size_t r = RowCount(); r-- > 0;) {
            const size_t from = Start(r), length = RowLength(r), to = r * columns;
            if (to != from)
                for (size_t c = length; c-- > 0;) cells_[to + c] = std::move(cells_[from + c]);
            // The rest of the row held cells of later rows (moved on already) or new ones.
            for (size_t i = to + length; i < to + columns && i < old_count; i++)
                cells_[i] = RichCell();
        }
    } else if (!rectangular) {
        BlockList<RichCell> cells;
        for (size_t r = 0; r < RowCount(); r++) {
            for (size_t c = 0; c < columns; c++) {
                if (c < RowLength(r))
                    cells.EmplaceBack(std::move(At(r, c)));
                else
                    cells.EmplaceBack();
            }
        }
        cells_ = std::move(cells);
    }
    columns_ = uint32_t(columns);
    starts_.reset();
}

std::vector<RichCell> RichCellGrid::TakeRow(size_t row) {
    std::vector<RichCell> out;
    out.reserve(RowLength(row));
    for (size_t c = 0; c < RowLength(row); c++) out.push_back(std::move(At(row, c)));
    return out;
}

void RichCellGrid::EraseRow(size_t row) {
    const size_t from = Start(row), to = Start(row + 1);
    BlockList<RichCell> cells;
    for (size_t i = 0; i < cells_.Size(); i++)
        if (i < from || i >= to) cells.EmplaceBack(std::move(cells_[i]));
    cells_ = std::move(cells);
    rows_--;
    // Taking a row away leaves the others as long as they were.
    if (!starts_) return;
    std::vector<uint32_t>& starts = *starts_;
    starts.erase(starts.begin() + std::ptrdiff_t(row) + 1);
    for (size_t r = row + 1; r < starts.size(); r++) starts[r] -= uint32_t(to - from);
}

RichTable::RichTable() = default;
RichTable::~RichTable() = default;

RichTable::RichTable(const RichTable& other)
    : format(other.format), cells_(other.cells_), rare_(other.rare_) {
    Canonicalize();
}

RichTable::RichTable(RichTable&& other) noexcept = default;

RichTable& RichTable::operator=(const RichTable& other) {
    if (this != &other) *this = RichTable(other);
    return *this;
}

RichTable& RichTable::operator=(RichTable&& other) noexcept = default;

void RichTable::SetFormat(const RichTableFormat& f) {
    format = f;
    InvalidateTableLayout();
}

void RichTable::AppendColumn(int width) {
    format.column_widths.push_back(width);
    InvalidateTableLayout();
}

void RichTable::Grow(int row, int column) {
    cells_.Grow(size_t(row), size_t(column));
    InvalidateTableLayout();
}

void RichTable::SetCellText(int row, int column, const RichTxt& text) {
    if (row < 0 || column < 0) return;
    Grow(row, column);
    GetCell(row, column).text = text;
}

void RichTable::SetCellText(int row, int column, RichTxt&& text) {
    if (row < 0 || column < 0) return;
    Grow(row, column);
    GetCell(row, column).text = std::move(text);
}

void RichTable::SetCellFormat(int row, int column, const RichCellFormat& f) {
    if (row < 0 || column < 0) return;
    Grow(row, column);
    GetCell(row, column).format_index = InternCellFormat(f);
}

namespace {

size_t HashCellFormat(const RichCellFormat& f) {
    size_t h = 0;
    auto mix = [&](int64_t v) { h = (h ^ std::hash<int64_t>{}(v)) * 0x100000001B3ull; };
    for (const Rect& r : {f.border, f.margin}) {
        mix(r.left);
        mix(r.top);
        mix(r.right);
        mix(r.bottom);
    }
    mix(int(f.valign));
    mix(f.min_height);
    mix(f.background.GetRaw());
    mix(f.border_color.GetRaw());
    mix(f.keep_together);
    return h;
}

const RichCellFormat& DefaultCellFormat() {
    static const RichCellFormat f;
    return f;
}

} // namespace

const RichCellFormat& RichTable::GetCellFormat(const RichCell& cell) const {
    const size_t i = cell.format_index;
    if (i == 0 || !rare_ || i > rare_->cell_formats.size()) return DefaultCellFormat();
    return rare_->cell_formats[i - 1];
}

uint32_t RichTable::InternCellFormat(const RichCellFormat& f) {
    if (f == DefaultCellFormat()) return 0;
    const size_t hash = HashCellFormat(f);
    if (!rare_) rare_ = Rare();
    std::vector<RichCellFormat>& list = rare_->cell_formats;
    const int place = rare_->format_index.Find(hash, [&](int i) { return list[size_t(i)] == f; });
    if (place >= 0) return uint32_t(place) + 1;
    rare_->format_index.Insert(hash, int(list.size()));
    list.push_back(f);
    return uint32_t(list.size());
}

void RichTable::SetCellSpan(int row, int column, int extra_rows, int extra_columns) {
    if (row < 0 || column < 0) return;
    Grow(row, column);
    RichCell& cell = GetCell(row, column);
    cell.extra_rows = extra_rows;
    cell.extra_columns = extra_columns;
}

// Blocks are laid in row-major order of their first cells; a position a block spans is covered,
// held by the last block laid over it. Laying every block over its whole area costs the sum of
// the areas, which overlapping blocks make far larger than the table (a staircase of blocks
// reaching the bottom right corner costs the cube of its side). So the work is done in two
// passes that each visit a position once: the first, in order, finds the live cells (a position
// is live when no block before it spans it) and limits their spans; the second, in reverse
// order, gives each covered position to the first block that reaches it, the last in order.
// Each pass skips the positions already settled in a row with a next-free-column chain.
bool RichTable::RebuildSpanInfo() {
    const int columns = GetColumnCount(), row_count = GetRowCount();
    cells_.MakeRectangular(size_t(columns));
    InvalidateTableLayout();
    if (rare_) rare_->span_info = {};
    if (rare_ && rare_->IsEmpty()) rare_.reset();
    if (row_count == 0 || columns == 0) return false;
    if (!rare_) rare_ = Rare();
    rare_->span_columns = columns;
    std::vector<CellSpanInfo>& span_info = rare_->span_info;
    span_info.assign(size_t(row_count) * size_t(columns), CellSpanInfo());
    const int header = std::clamp(format.header_rows, 0, row_count);

    // free[l * stride + m] leads to the first column from m on not settled in row l (the column
    // count when none is left), shortened as it is followed.
    const size_t stride = size_t(columns) + 1;
    std::vector<int> free(size_t(row_count) * stride);
    auto clear = [&] {
        for (size_t i = 0; i < free.size(); i++) free[i] = int(i % stride);
    };
    auto next_free = [&](int l, int m) {
        int* row = &free[size_t(l) * stride];
        while (row[m] != m) m = row[m] = row[row[m]];
        return m;
    };
    auto settle = [&](int l, int m) { free[size_t(l) * stride + size_t(m)] = m + 1; };

    clear();
    for (int r = 0; r < row_count; r++)
        for (int c = next_free(r, 0); c < columns; c = next_free(r, c + 1)) {
            RichCell& cell = GetCell(r, c);
            const int limit = r < header ? header : row_count;
            // 64-bit sums: a span from the document may be as large as an int holds.
            const int last_row =
                int(std::clamp<int64_t>(int64_t(r) + cell.extra_rows, r, int64_t(limit) - 1));
            const int last_column =
                int(std::clamp<int64_t>(int64_t(c) + cell.extra_columns, c, columns - 1));
            cell.extra_rows = last_row - r;
            cell.extra_columns = last_column - c;
            for (int l = r; l <= last_row; l++)
                for (int m = next_free(l, l == r ? c + 1 : c); m <= last_column;
                     m = next_free(l, m + 1)) {
                    span_info[SpanPlace(l, m)].valid = false;
                    settle(l, m);
                }
        }

    bool overlap = false;
    clear();
    for (int r = row_count - 1; r >= 0; r--)
        for (int c = columns - 1; c >= 0; c--) {
            if (!span_info[SpanPlace(r, c)].valid) continue;
            const RichCell& cell = GetCell(r, c);
            const int last_row = r + cell.extra_rows, last_column = c + cell.extra_columns;
            int64_t held = 0;
            for (int l = r; l <= last_row; l++)
                for (int m = next_free(l, l == r ? c + 1 : c); m <= last_column;
                     m = next_free(l, m + 1)) {
                    span_info[SpanPlace(l, m)] = {false, c, r};
                    RichCell& covered = GetCell(l, m);
                    covered.Reset();
                    covered.extra_columns = last_column - m;
                    settle(l, m);
                    held++;
                }
            overlap |= held + 1 < int64_t(cell.extra_rows + 1) * (cell.extra_columns + 1);
        }
    // Without covered positions no marks are kept: every cell is live, as GetSpan answers.
    if (std::all_of(span_info.begin(), span_info.end(),
                    [](const CellSpanInfo& s) { return s.valid; })) {
        span_info = {};
        if (rare_->IsEmpty()) rare_.reset();
    }
    return overlap;
}

// Rows in which no cell ends are merged into the row below, one after the other from the top:
// the cells starting in a merged row move down with it, and every span across it shrinks by one.
// Where no block of cells overlaps another, a row is kept exactly when a cell that starts in it,
// or moved down into it, ends there: what remains is worked out in one pass and the table rebuilt
// once, so a span over ten thousand rows costs as much as ten thousand rows.
//
// Overlapping blocks (spans that run into each other) make the outcome of each merge depend on
// the rebuild before it, so such a table is merged one row at a time, each merge followed by a
// rebuild, as long as that stays within kMaxStepwiseMergeWork cell visits; a larger one takes the
// single pass too, which gives a consistent table of the same live cells in bounded time.
void RichTable::MergeRowsWithoutEnds(bool overlap) {
    const int rows = GetRowCount(), columns = GetColumnCount();
    if (overlap && int64_t(rows) * rows * std::max(columns, 1) <= kMaxStepwiseMergeWork) {
        MergeRowsStepwise();
        return;
    }
    std::vector<bool> kept(static_cast<size_t>(rows));
    int carried_end = INT_MAX; // the first row a cell moved down from merged rows ends in
    int merged = 0;
    for (int r = 0; r < rows; r++) {
        int end = carried_end;
        for (int c = 0; c < columns; c++)
            if (IsLive(r, c)) end = std::min(end, r + GetCell(r, c).extra_rows);
        kept[size_t(r)] = end == r;
        carried_end = end == r ? INT_MAX : end;
        merged += end != r;
    }
    if (merged == 0) return;

    // kept_before[r]: kept rows above row r; next_kept[r]: the first kept row from r down.
    std::vector<int> kept_before(size_t(rows) + 1, 0), next_kept(size_t(rows) + 1, rows);
    for (int r = 0; r < rows; r++)
        kept_before[size_t(r) + 1] = kept_before[size_t(r)] + kept[size_t(r)];
    for (int r = rows - 1; r >= 0; r--)
        next_kept[size_t(r)] = kept[size_t(r)] ? r : next_kept[size_t(r) + 1];
    if (format.header_rows > 0)
        format.header_rows -= std::min(format.header_rows, rows) -
                              kept_before[size_t(std::min(format.header_rows, rows))];

    RichCellGrid result{size_t(kept_before[size_t(rows)]), size_t(columns)};
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) {
            if (!IsLive(r, c)) continue;
            RichCell& cell = GetCell(r, c);
            const int last = r + cell.extra_rows; // a kept row lies in [next_kept[r], last]
            const int top = next_kept[size_t(r)];
            cell.extra_rows = kept_before[size_t(last) + 1] - kept_before[size_t(top)] - 1;
            result.At(size_t(kept_before[size_t(top)]), size_t(c)) = std::move(cell);
        }
    cells_ = std::move(result);
    RebuildSpanInfo();
}

void RichTable::MergeRowsStepwise() {
    for (int i = 0; i < GetRowCount();) {
        bool ends = false;
        for (int c = 0; c < GetColumnCount() && !ends; c++)
            ends = IsLive(i, c) && GetCell(i, c).extra_rows == 0;
        if (ends) {
            i++;
            continue;
        }
        std::vector<RichCell> kept = cells_.TakeRow(size_t(i));
        std::vector<CellSpanInfo> spans;
        for (int m = 0; m < GetColumnCount(); m++) spans.push_back(GetSpan(i, m));
        if (i < format.header_rows) format.header_rows--;
        for (int m = 0; m < int(spans.size()); m++) {
            const CellSpanInfo& s = spans[size_t(m)];
            if (!s.valid && s.origin_column == m)
                GetCell(s.origin_row, s.origin_column).extra_rows--;
        }
        cells_.EraseRow(size_t(i)); // the span marks are made anew below
        if (i < GetRowCount())
            for (int j = 0; j < int(spans.size()); j++)
                if (spans[size_t(j)].valid) {
                    RichCell& cell = GetCell(i, j) = std::move(kept[size_t(j)]);
                    cell.extra_rows--;
                }
        RebuildSpanInfo();
    }
}

// Columns in which no cell starts are merged into the next one (the last into the one before),
// which takes their width; every span across them shrinks by one. A block always holds the
// positions of its own first row, so this needs one pass even where blocks overlap. A table
// without rows keeps its columns.
void RichTable::MergeColumnsWithoutStarts() {
    const int rows = GetRowCount(), columns = GetColumnCount();
    if (rows == 0) return;
    std::vector<bool> live(static_cast<size_t>(columns));
    int dead = 0;
    for (int c = 0; c < columns; c++) {
        for (int r = 0; r < rows && !live[size_t(c)]; r++) live[size_t(c)] = IsLive(r, c);
        dead += !live[size_t(c)];
    }
    if (dead == 0) return;

    std::vector<int> live_before(size_t(columns) + 1, 0);
    for (int c = 0; c < columns; c++)
        live_before[size_t(c) + 1] = live_before[size_t(c)] + live[size_t(c)];
    // Widths: a dead column's goes to the next live column, or to the last one for dead columns
    // at the end; summed in 64 bits and clamped, as a document may give any int.
    std::vector<int64_t> widths(static_cast<size_t>(live_before[size_t(columns)]), 0);
    for (int c = 0; c < columns; c++) {
        const int to = std::min(live_before[size_t(c)], int(widths.size()) - 1);
        widths[size_t(to)] += format.column_widths[size_t(c)];
    }
    format.column_widths.assign(widths.size(), 0);
    for (size_t c = 0; c < widths.size(); c++)
        format.column_widths[c] = int(std::clamp<int64_t>(widths[c], INT_MIN, INT_MAX));

    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < columns; c++) {
            if (!live[size_t(c)]) continue;
            RichCell& cell = GetCell(r, c);
            if (IsLive(r, c))
                cell.extra_columns =
                    live_before[size_t(c + cell.extra_columns) + 1] - live_before[size_t(c)] - 1;
            if (live_before[size_t(c)] != c) GetCell(r, live_before[size_t(c)]) = std::move(cell);
        }
    }
    cells_.MakeRectangular(widths.size());
    RebuildSpanInfo();
}

void RichTable::Canonicalize() {
    MergeRowsWithoutEnds(RebuildSpanInfo());
    MergeColumnsWithoutStarts();

    // Relative widths that sum to exactly 10000.
    constexpr int kTotalWidth = 10000;
    IntList& widths = format.column_widths;
    int64_t sum = 0;
    for (int w : widths) sum += w;
    if (sum == kTotalWidth || widths.empty()) return;
    int64_t rest = kTotalWidth;
    for (size_t j = 0; j + 1 < widths.size(); j++) {
        widths[j] = sum > 0 ? int(int64_t(widths[j]) * kTotalWidth / sum)
                            : kTotalWidth / int(widths.size());
        rest -= widths[j];
    }
    widths.back() = int(rest);
}

int RichTable::GetTableLength() const {
    if (cached_length_ < 0) {
        int64_t sum = 0;
        for (int r = 0; r < GetRowCount(); r++)
            for (int c = 0; c < GetColumnCount(); c++)
                if (IsLive(r, c)) sum += GetCell(r, c).text.GetLength() + 1;
        cached_length_ = sum > 0 ? int(sum - 1) : 0;
    }
    return cached_length_;
}

int RichTable::GetNestedTableCount() const {
    if (cached_nested_tables_ < 0) {
        int n = 0;
        for (int r = 0; r < GetRowCount(); r++)
            for (int c = 0; c < GetColumnCount(); c++)
                if (IsLive(r, c)) n += GetCell(r, c).text.GetTableCount();
        cached_nested_tables_ = n;
    }
    return cached_nested_tables_;
}

bool RichTable::FindCellOfPosition(int& pos, int& column, int& row) const {
    const int target = pos;
    return !ForEachLiveCell(*this, 0, [&](const RichTable&, int r, int c, int start) {
        if (target - start >= GetCell(r, c).text.GetLength() + 1) return true;
        pos = target - start;
        column = c;
        row = r;
        return false; // found: the walk stops
    });
}

int RichTable::CountTablesBeforeCell(int row, int column) const {
    int n = 0;
    for (int r = 0; r <= row && r < GetRowCount(); r++)
        for (int c = 0; c < GetColumnCount() && (r < row || c < column); c++)
            if (IsLive(r, c)) n += GetCell(r, c).text.GetTableCount();
    return n;
}

void RichTable::InvalidateCell(int, int) {
    InvalidateTableLayout();
}

void RichTable::InvalidateTableLayout() {
    if (rare_) rare_->layout.Clear();
    cached_length_ = -1;
    cached_nested_tables_ = -1;
}

void RichTable::ZoomTable(int m, int d, const RichStyles& old_styles,
                          const RichStyles& new_styles) {
    InvalidateTableLayout();
    auto z = [&](int v) { return ZoomLength(v, m, d); };
    // A line that was drawn stays drawn.
    auto z_min1 = [&](int v) { return v == 0 ? 0 : std::max(1, z(v)); };
    format.frame_width = z_min1(format.frame_width);
    format.grid_width = z_min1(format.grid_width);
    auto zr = [&](Rect r) { return Rect{z(r.left), z(r.top), z(r.right), z(r.bottom)}; };
    // Each format of a live cell zoomed once; covered cells keep theirs.
    const size_t formats = rare_ ? rare_->cell_formats.size() : 0;
    std::vector<int64_t> zoomed(formats + 1, -1);
    for (int i = 0; i < GetRowCount(); ++i)
        for (int j = 0; j < GetColumnCount(); ++j) {
            if (!IsLive(i, j)) continue;
            RichCell& cell = GetCell(i, j);
            const size_t from = cell.format_index > formats ? 0 : cell.format_index;
            int64_t& to = zoomed[from];
            if (to < 0) {
                RichCellFormat f = GetCellFormat(cell);
                f.border = zr(f.border);
                f.margin = zr(f.margin);
                to = InternCellFormat(f);
            }
            cell.format_index = uint32_t(to);
            cell.text.ZoomParts(m, d, old_styles, new_styles);
        }
}
