// Tables: a grid of cells, each owning a part list of its own, kept in canonical form once stored
// in a document.
#pragma once

#include "richtext/model/IntList.h"
#include "richtext/model/LayoutSlot.h"
#include "richtext/model/RichTxt.h"

#include <cassert>
#include <memory>
#include <utility>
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
    IntList column_widths; // relative; 10000 in all in canonical form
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
// an array per row would cost a heap block, and nothing while every row has the same length (the
// canonical form), where the row starts follow from the row length.
class RichCellGrid {
public:
    RichCellGrid() = default;
    RichCellGrid(size_t rows, size_t columns); // default cells
    RichCellGrid(const RichCellGrid&) = default;
    RichCellGrid& operator=(const RichCellGrid&) = default;
    // A grid moved from is left empty.
    RichCellGrid(RichCellGrid&& other) noexcept
        : cells_(std::move(other.cells_)), rows_(std::exchange(other.rows_, 0)),
          columns_(std::exchange(other.columns_, 0)), starts_(std::move(other.starts_)) {}
    RichCellGrid& operator=(RichCellGrid&& other) noexcept {
        if (this == &other) return *this;
        cells_ = std::move(other.cells_);
        rows_ = std::exchange(other.rows_, 0);
        columns_ = std::exchange(other.columns_, 0);
        starts_ = std::move(other.starts_);
        return *this;
    }

    size_t RowCount() const { return rows_; }
    size_t RowLength(size_t row) const { return Start(row + 1) - Start(row); }
    const RichCell& At(size_t row, size_t column) const { return cells_[Start(row) + column]; }
    RichCell& At(size_t row, size_t column) { return cells_[Start(row) + column]; }

    // Rows up to `row`, and that row at least column + 1 cells long, new cells default.
    void Grow(size_t row, size_t column);
    // Every row `columns` long: cut, or filled with default cells.
    void MakeRectangular(size_t columns);
    // The cells of a row moved out (the row stays, its cells emptied), and a row taken away.
    std::vector<RichCell> TakeRow(size_t row);
    void EraseRow(size_t row);

private:
    size_t Start(size_t row) const { return starts_ ? (*starts_)[row] : row * columns_; }
    // The row starts spelt out, for a change that may leave rows of different lengths.
    std::vector<uint32_t>& Starts();

    BlockList<RichCell> cells_;
    uint32_t rows_ = 0;
    uint32_t columns_ = 0; // the length of every row while starts_ is absent
    // Row r holds cells (*starts_)[r] up to (*starts_)[r + 1]; absent while the rows are even.
    Boxed<std::vector<uint32_t>> starts_;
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
        if (!rare_ || rare_->span_info.empty()) return kLiveSpan;
        assert(column < rare_->span_columns && SpanPlace(row, column) < rare_->span_info.size());
        return rare_->span_info[SpanPlace(row, column)];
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
    const LayoutSlot& GetLayoutSlot() const {
        if (!rare_) rare_ = Rare();
        return rare_->layout;
    }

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
        return size_t(row) * size_t(rare_->span_columns) + size_t(column);
    }

    static constexpr CellSpanInfo kLiveSpan{};
    // What few tables have, in one box absent while the table has none of it: the span marks,
    // row by row and span_columns to a row (one array, as a table of many short rows would
    // otherwise pay an array's overhead per row; empty when no position is covered), the
    // distinct cell formats but the default (place 0), from place 1 on, with an index by their
    // hash (empty while every cell has the default format), and the layout's slot, made when a
    // layout first asks for it (a document read and never shown keeps none: a table is then a
    // heap block of 112 bytes, not 128).
    struct Rare {
        std::vector<CellSpanInfo> span_info;
        int span_columns = 0;
        std::vector<RichCellFormat> cell_formats;
        PlaceIndex format_index;
        LayoutSlot layout;
        bool IsEmpty() const {
            return span_info.empty() && cell_formats.empty() && layout.IsEmpty();
        }
    };
    mutable Boxed<Rare> rare_;
    mutable int cached_length_ = -1;
    mutable int cached_nested_tables_ = -1;
};
