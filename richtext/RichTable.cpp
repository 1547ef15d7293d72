// Tables: building, the canonical form and the position arithmetic of cells.
#include "richtext/RichTable.h"

#include <algorithm>

namespace {

// One empty style set shared by all callers. As a local static it is built on first use, so it is
// ready even for a cell made during static initialisation.
const RichStyles& NoStyles() {
    static const RichStyles styles;
    return styles;
}

// The text of a new cell, packed once: tables make cells by the ten thousand.
const RichTxt& NewCellText() {
    // A new cell starts as a copy of this text and so holds one empty paragraph, not an empty list
    // of parts.
    static const RichTxt text = [] {
        RichTxt t;
        t.SetPara(0, RichParagraph(), NoStyles());
        return t;
    }();
    return text;
}

} // namespace

RichCell::RichCell() : text(NewCellText()) {}

void RichCell::Reset() {
    *this = RichCell();
}

RichTable::RichTable() = default;
RichTable::~RichTable() = default;

// Copies the content but none of the caches. The copy is made canonical even when the source is
// not yet, so its rows, columns and widths can differ from the source's.
RichTable::RichTable(const RichTable& other)
    : format(other.format), rows_(other.rows_), span_info_(other.span_info_) {
    Canonicalize();
}

RichTable::RichTable(RichTable&& other) noexcept = default;

// The copy is completed before it is moved in, so a failed allocation leaves this table as it was.
RichTable& RichTable::operator=(const RichTable& other) {
    if (this != &other) *this = RichTable(other);
    return *this;
}

RichTable& RichTable::operator=(RichTable&& other) noexcept = default;

void RichTable::SetFormat(const RichTableFormat& f) {
    format = f;
    InvalidateTableLayout();
}

// Existing rows get their cell for the new column only at the next RebuildSpanInfo.
void RichTable::AppendColumn(int width) {
    format.column_widths.push_back(width);
    InvalidateTableLayout();
}

// Only enlarges: Grow(2, 3) on an empty table makes three rows, the last with four cells and the
// others with none. Indices must not be negative, which the setters check. Neither the column
// widths nor span_info_ follow; RebuildSpanInfo evens the rows out later.
void RichTable::Grow(int row, int column) {
    if (row >= GetRowCount()) rows_.resize(size_t(row) + 1);
    std::vector<RichCell>& cells = rows_[size_t(row)];
    if (column >= int(cells.size())) cells.resize(size_t(column) + 1);
    InvalidateTableLayout();
}

// A negative position is ignored. Grow also drops the cached length and layout, so the new text
// counts at the next query.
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
    GetCell(row, column).format = f;
}

// Stores the span as given, even past the table's edge; RebuildSpanInfo trims it and clears the
// cells it covers.
void RichTable::SetCellSpan(int row, int column, int extra_rows, int extra_columns) {
    if (row < 0 || column < 0) return;
    Grow(row, column);
    RichCell& cell = GetCell(row, column);
    cell.extra_rows = extra_rows;
    cell.extra_columns = extra_columns;
}

// Visits cells in reading order, so a block claims its cells before they are reached as origins.
// Where two blocks overlap, the later one is recorded as the origin.
void RichTable::RebuildSpanInfo() {
    int columns = GetColumnCount(), row_count = GetRowCount();
    // Fills short rows and drops cells beyond the last column.
    for (auto& cells : rows_) cells.resize(size_t(columns));
    InvalidateTableLayout();
    span_info_.assign(size_t(row_count), std::vector<CellSpanInfo>(size_t(columns)));
    int header = std::clamp(format.header_rows, 0, row_count);
    for (int r = 0; r < row_count; r++)
        for (int c = 0; c < columns; c++) {
            if (!span_info_[size_t(r)][size_t(c)].valid) continue;
            RichCell& cell = GetCell(r, c);
            // A span may not cross from the header into the body: with two header rows, a cell in
            // row 0 asking for 5 extra rows keeps 1. Negative spans become 0.
            int limit = r < header ? header : row_count;
            // 64-bit sums: a span from the document may be as large as an int holds.
            int last_row =
                int(std::clamp<int64_t>(int64_t(r) + cell.extra_rows, r, int64_t(limit) - 1));
            int last_column =
                int(std::clamp<int64_t>(int64_t(c) + cell.extra_columns, c, columns - 1));
            cell.extra_rows = last_row - r;
            cell.extra_columns = last_column - c;
            for (int l = r; l <= last_row; l++)
                for (int m = c; m <= last_column; m++) {
                    if (l == r && m == c) continue;
                    CellSpanInfo& span = span_info_[size_t(l)][size_t(m)];
                    span = {false, c, r};
                    RichCell& covered = GetCell(l, m);
                    covered.Reset();
                    // Distance to the block's right edge: in a block over columns 1 to 3, column 2
                    // gets 1 and column 3 gets 0.
                    covered.extra_columns = last_column - m;
                }
        }
}

// Merges away rows and columns that add nothing to the grid, then scales the widths. Each removal
// rebuilds the span info and leaves the index alone, because the next row or column has moved into
// that place.
void RichTable::Canonicalize() {
    RebuildSpanInfo();

    // Rows in which no cell ends are merged into the row below.
    for (int i = 0; i < GetRowCount();) {
        bool ends = false;
        // Only a live cell one row tall keeps the row; a block from above that has its last row
        // here does not.
        for (int c = 0; c < GetColumnCount() && !ends; c++)
            ends = IsLive(i, c) && GetCell(i, c).extra_rows == 0;
        if (ends) {
            i++;
            continue;
        }
        std::vector<RichCell> kept = std::move(rows_[size_t(i)]);
        std::vector<CellSpanInfo> spans = std::move(span_info_[size_t(i)]);
        if (i < format.header_rows) format.header_rows--;
        for (int m = 0; m < int(spans.size()); m++) {
            const CellSpanInfo& s = spans[size_t(m)];
            // Shortens each block coming from above once, at its first column. This must precede
            // the erase, while the origin rows still match rows_.
            if (!s.valid && s.origin_column == m)
                GetCell(s.origin_row, s.origin_column).extra_rows--;
        }
        rows_.erase(rows_.begin() + i);
        span_info_.erase(span_info_.begin() + i);
        if (i < GetRowCount())
            for (int j = 0; j < int(spans.size()); j++)
                if (spans[size_t(j)].valid) {
                    // Index i is now the row below. A cell moved here had at least one extra row,
                    // so it lands on a place its own block covered.
                    RichCell& cell = GetCell(i, j) = std::move(kept[size_t(j)]);
                    cell.extra_rows--;
                }
        RebuildSpanInfo();
    }

    // Columns in which no cell starts are merged into the next one. A table without rows keeps
    // its columns.
    for (int j = 0; GetRowCount() > 0 && j < GetColumnCount();) {
        bool live = false;
        for (int i = 0; i < GetRowCount() && !live; i++) live = IsLive(i, j);
        if (live) {
            j++;
            continue;
        }
        int w = format.column_widths[size_t(j)];
        for (int i = 0; i < GetRowCount(); i++) {
            const CellSpanInfo& s = GetSpan(i, j);
            // Shortens each block once, at its first row, before the column is erased.
            if (!s.valid && s.origin_row == i) GetCell(i, s.origin_column).extra_columns--;
        }
        for (auto& cells : rows_) cells.erase(cells.begin() + j);
        for (auto& spans : span_info_) spans.erase(spans.begin() + j);
        format.column_widths.erase(format.column_widths.begin() + j);
        // The width passes to the following column, now at index j, or to the new last one: 2000,
        // 3000, 5000 without the middle column becomes 2000, 8000.
        if (GetColumnCount() > 0)
            format.column_widths[size_t(std::min(GetColumnCount() - 1, j))] += w;
        RebuildSpanInfo();
    }

    // Relative widths that sum to exactly 10000.
    constexpr int kTotalWidth = 10000;
    std::vector<int>& widths = format.column_widths;
    int64_t sum = 0;
    for (int w : widths) sum += w;
    if (sum == kTotalWidth || widths.empty()) return;
    int64_t rest = kTotalWidth;
    // Rounding down loses a little, so the last column takes the rest: widths 1, 1, 1 become 3333,
    // 3333, 3334. A sum of zero gives equal shares.
    for (size_t j = 0; j + 1 < widths.size(); j++) {
        widths[j] = sum > 0 ? int(int64_t(widths[j]) * kTotalWidth / sum)
                            : kTotalWidth / int(widths.size());
        rest -= widths[j];
    }
    widths.back() = int(rest);
}

// Adds one position after each live cell except the last: texts of 3 and 5 give 4 + 6 - 1 = 9.
// Without live cells the length is 0.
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

// On success pos becomes relative to the cell: with texts of 3 and 5, position 3 is the end of the
// first cell and 4 is position 0 of the second. On failure pos has still been reduced, while
// column and row are untouched.
bool RichTable::FindCellOfPosition(int& pos, int& column, int& row) const {
    for (int r = 0; r < GetRowCount(); r++)
        for (int c = 0; c < GetColumnCount(); c++) {
            if (!IsLive(r, c)) continue;
            int n = GetCell(r, c).text.GetLength() + 1;
            if (pos < n) {
                column = c;
                row = r;
                return true;
            }
            pos -= n;
        }
    return false;
}

// Counts in reading order and leaves out the given cell itself.
int RichTable::CountTablesBeforeCell(int row, int column) const {
    int n = 0;
    for (int r = 0; r <= row && r < GetRowCount(); r++)
        for (int c = 0; c < GetColumnCount() && (r < row || c < column); c++)
            if (IsLive(r, c)) n += GetCell(r, c).text.GetTableCount();
    return n;
}

// The position is not used: one cell's text can alter the length and layout of the whole table.
void RichTable::InvalidateCell(int, int) {
    InvalidateTableLayout();
}

// The -1 marks a count as not computed, so the next query works it out again.
void RichTable::InvalidateTableLayout() {
    layout_cache.reset();
    cached_length_ = -1;
    cached_nested_tables_ = -1;
}
