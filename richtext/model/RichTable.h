// Tables: a grid of cells, each owning a part list of its own, kept in canonical form once stored
// in a document.
#pragma once

#include "richtext/model/LayoutSlot.h"
#include "richtext/model/RichTxt.h"

#include <cassert>
#include <memory>
#include <vector>

struct RichTableFormat {
    int space_before = 0;
    int left_margin = 0;
    int right_margin = 0;
    int space_after = 0;
    int frame_width = 10;
    Color frame_color = Color(0, 0, 0);
    int grid_width = 4;
    Color grid_color = Color(0, 0, 0);
    std::vector<int> column_widths; // relative; 10000 in all in canonical form
    int header_rows = 0;
    bool keep_together = false;
    friend bool operator==(const RichTableFormat&, const RichTableFormat&) = default;
};

// Vertical place of a cell's text in its block; the values are the stored numbers, and any other
// value acts as top.
enum class RichVAlign : int { Top = 1, Bottom = 2, Center = 3 };

struct RichCellFormat {
    Rect border = {0, 0, 0, 0};     // widths of the border bands: left, top, right, bottom
    Rect margin = {25, 15, 25, 15}; // space between border and text: left, top, right, bottom
    RichVAlign valign = RichVAlign::Center;
    int min_height = 0;
    Color background = Color(255, 255, 255);
    Color border_color = Color(0, 0, 0);
    bool keep_together = false;
    friend bool operator==(const RichCellFormat&, const RichCellFormat&) = default;
};

// A cell refers to its format by its place among the distinct formats of its table (see
// RichTable::GetCellFormat), 0 being the default format: a table of a hundred thousand cells
// usually has a handful of formats.
struct RichCell {
    uint32_t format_index = 0;
    int extra_rows = 0;
    int extra_columns = 0;
    RichTxt text; // never empty: at least one paragraph

    RichCell(); // default format, no spans, one empty paragraph
    void Reset();
};

// The cells of a table, row after row in one list: a row costs four bytes beside its cells, where
// an array per row would cost a heap block. Rows may differ in length while a table is built.
class RichCellGrid {
public:
    RichCellGrid() = default;
    RichCellGrid(size_t rows, size_t columns); // default cells

    size_t RowCount() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    size_t RowLength(size_t row) const { return starts_[row + 1] - starts_[row]; }
    const RichCell& At(size_t row, size_t column) const { return cells_[starts_[row] + column]; }
    RichCell& At(size_t row, size_t column) { return cells_[starts_[row] + column]; }

    // Rows up to `row`, and that row at least column + 1 cells long, new cells default.
    void Grow(size_t row, size_t column);
    // Every row `columns` long: cut, or filled with default cells.
    void MakeRectangular(size_t columns);
    // The cells of a row moved out (the row stays, its cells emptied), and a row taken away.
    std::vector<RichCell> TakeRow(size_t row);
    void EraseRow(size_t row);

private:
    BlockList<RichCell> cells_;
    std::vector<uint32_t> starts_; // row r holds cells starts_[r] up to starts_[r + 1]
};

struct CellSpanInfo {
    bool valid = true;
    int origin_column = 0;
    int origin_row = 0;
};

class RichTable {
public:
    RichTableFormat format;

    RichTable();
    RichTable(const RichTable& other); // deep copy, then canonical form
    RichTable(RichTable&&) noexcept;
    RichTable& operator=(const RichTable& other);
    RichTable& operator=(RichTable&&) noexcept;
    ~RichTable();

    // Building (the QTF reader): grow the table as needed; canonical again only after
    // Canonicalize.
    void SetFormat(const RichTableFormat& f);
    void AppendColumn(int width);
    void SetCellText(int row, int column, const RichTxt& text);
    void SetCellText(int row, int column, RichTxt&& text);
    void SetCellFormat(int row, int column, const RichCellFormat& f);
    void SetCellSpan(int row, int column, int extra_rows, int extra_columns);
    void Canonicalize();

    int GetRowCount() const { return int(cells_.RowCount()); }
    int GetColumnCount() const { return int(format.column_widths.size()); }
    // Cell accessors: (row, column) must lie in the grid; debug builds assert it.
    const RichCell& GetCell(int row, int column) const {
        assert(InGrid(row, column));
        return cells_.At(size_t(row), size_t(column));
    }
    RichCell& GetCell(int row, int column) {
        assert(InGrid(row, column));
        return cells_.At(size_t(row), size_t(column));
    }
    const CellSpanInfo& GetSpan(int row, int column) const {
        assert(InGrid(row, column));
        if (span_info_.empty()) return kLiveSpan;
        assert(column < span_columns_ && SpanPlace(row, column) < span_info_.size());
        return span_info_[SpanPlace(row, column)];
    }
    bool IsLive(int row, int column) const { return GetSpan(row, column).valid; }
    // The format of a cell of this table.
    const RichCellFormat& GetCellFormat(const RichCell& cell) const;
    const RichCellFormat& GetCellFormat(int row, int column) const {
        return GetCellFormat(GetCell(row, column));
    }

    int GetTableLength() const;
    int GetNestedTableCount() const;
    // The live cell holding the table-relative position; pos becomes the offset in its text.
    // False when the position lies past the table.
    bool FindCellOfPosition(int& pos, int& column, int& row) const;
    int CountTablesBeforeCell(int row, int column) const;
    void InvalidateCell(int row, int column);
    void InvalidateTableLayout();

    // Scales the table by m/d: frame and grid widths (a width that was not 0 stays at least
    // 1), cell borders and margins, and every cell's parts (ZoomParts).
    void ZoomTable(int m, int d, const RichStyles& old_styles, const RichStyles& new_styles);

    // Where the table layout keeps its row placements; emptied by every change of the table.
    const LayoutSlot& GetLayoutSlot() const { return layout_; }

private:
    // Cell visits a table with overlapping blocks may spend merging its rows one at a time.
    static constexpr int64_t kMaxStepwiseMergeWork = int64_t(1) << 18;

    bool InGrid(int row, int column) const {
        return row >= 0 && size_t(row) < cells_.RowCount() && column >= 0 &&
               size_t(column) < cells_.RowLength(size_t(row));
    }
    bool RebuildSpanInfo(); // true when a block covers positions an earlier block covers
    void MergeRowsWithoutEnds(bool overlap);
    void MergeRowsStepwise();
    void MergeColumnsWithoutStarts();
    void Grow(int row, int column);
    // The place of `f` among the cell formats, added when new.
    uint32_t InternCellFormat(const RichCellFormat& f);

    RichCellGrid cells_;
    size_t SpanPlace(int row, int column) const {
        return size_t(row) * size_t(span_columns_) + size_t(column);
    }

    static constexpr CellSpanInfo kLiveSpan{};
    // Row by row, span_columns_ to a row: one array, as a table of many short rows would
    // otherwise pay an array's overhead per row. Empty when no position is covered.
    std::vector<CellSpanInfo> span_info_;
    int span_columns_ = 0;
    // The distinct cell formats but the default (place 0), from place 1 on, with an index by
    // their hash.
    struct CellFormats {
        std::vector<RichCellFormat> list;
        PlaceIndex index;
    };
    Boxed<CellFormats> cell_formats_; // absent while every cell has the default format
    LayoutSlot layout_;
    mutable int cached_length_ = -1;
    mutable int cached_nested_tables_ = -1;
};
