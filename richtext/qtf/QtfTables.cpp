// QTF tables: the grid form "{{ ... }}" and the old form "++ ... ++".
//
// Each open table has a builder on `open_tables_`; the innermost is on top and paragraphs go
// into its template cell's text. A cell is stored into the builder's scratch table when it
// ends; the scratch table may be ragged and its spans may run off the grid, because SetTable
// canonicalizes it when it is stored. A grid table closed by "}}" waits as `pending_table_`
// for the next paragraph end; an old-form table is turned into a common column grid when it
// closes and is stored at once.
#include "richtext/qtf/QtfParser.h"

#include <algorithm>
#include <climits>

namespace {

// Spans are clamped into the grid when the table is canonicalized; bounding them here keeps
// row + span and column + span inside int on the way there, and a negative span (which would
// make walks over a row step backwards) means no span.
constexpr int kMaxSpan = INT_MAX / 2;

int ClampSpan(int span) {
    return std::clamp(span, 0, kMaxSpan);
}

} // namespace

void RichQtfParser::TableStart() {
    if (old_table_mode_) Error("{{ in ++ table");
    StorePendingTableBeforeContent(); // a table that just closed comes before this one
    if (para_.HasPending() || para_.HasRuns()) EndPara();
    if (int(open_tables_.size()) >= limits::kMaxTableDepth) Error("Too deeply nested");
    open_tables_.emplace_back();
    open_tables_.back().start = size_t(term_ - 2 - text_);
    RichTable& table = open_tables_.back().table;
    table.AppendColumn(IsDigit() ? ReadNumber() : 1);
    while (*term_ == ':') {
        term_++;
        if (!IsDigit()) Error("Expected number");
        table.AppendColumn(ReadNumber());
    }
    ReadTableFormatCodes(false);
}

void RichQtfParser::TableEnd() {
    if (old_table_mode_) Error("}} in ++ table");
    FinishGridTable();
}

void RichQtfParser::FinishGridTable() {
    NextCell();
    pending_table_ = std::move(open_tables_.back().table);
    table_pending_ = true;
    open_tables_.pop_back();
}

void RichQtfParser::OldTable() {
    if (old_table_mode_) {
        FinishOldTable();
        return;
    }
    StorePendingTableBeforeContent();
    Flush();
    if (para_.HasRuns()) EndPara();
    if (int(open_tables_.size()) >= limits::kMaxTableDepth) Error("Too deeply nested");
    open_tables_.emplace_back();
    QtfTableBuilder& b = open_tables_.back();
    b.start = size_t(term_ - 2 - text_);
    b.row_cells.push_back(0);
    b.cell.extra_columns = 1;
    RichTableFormat format;
    format.grid_width = 10;
    b.table.SetFormat(format);
    old_table_mode_ = true;
}

void RichQtfParser::NextCell() {
    EndPara();
    if (open_tables_.empty()) Error("Not in table");
    QtfTableBuilder& b = open_tables_.back();
    int row, column;
    if (old_table_mode_) {
        row = int(b.row_cells.size()) - 1;
        column = b.row_cells.back()++;
    } else {
        const int columns = b.table.GetColumnCount();
        row = b.cell_count / columns;
        column = b.cell_count % columns;
    }
    b.table.SetCellText(row, column, std::move(b.cell.text));
    b.cell.text = RichTxt();
    b.table.SetCellFormat(row, column, b.cell_format);
    if (old_table_mode_) // widths and covered rows, turned into spans when the table closes
        b.table.SetCellSpan(row, column, b.cell.extra_rows, b.cell.extra_columns);
    else
        b.table.SetCellSpan(row, column, ClampSpan(b.cell.extra_rows),
                            ClampSpan(b.cell.extra_columns));
    if (old_table_mode_ && b.row_cells.size() > 1 && column + 1 < b.row_cells[0]) {
        b.cell_format = b.table.GetCellFormat(0, column + 1); // later rows follow the first
    } else {
        b.cell_count++;
        b.cell.extra_rows = 0;
        b.cell.extra_columns = old_table_mode_ ? 1 : 0;
    }
    b.cell_format.keep_together = false;
}

void RichQtfParser::CellWithFormat() {
    if (old_table_mode_) {
        ReadTableFormatCodes(true); // the old form ends no cell here
        return;
    }
    NextCell();
    ReadTableFormatCodes(false);
}

void RichQtfParser::NewRow() {
    NextCell();
    open_tables_.back().row_cells.push_back(0);
}

void RichQtfParser::ReadTableFormatCodes(bool old_form) {
    QtfTableBuilder& b = open_tables_.back();
    RichCellFormat& cell = b.cell_format;
    RichTableFormat& table = b.table.format;
    // A sides argument: [n][/m], the border width and the margin; missing or negative values
    // change nothing.
    auto sides = [&](bool left, bool top, bool right, bool bottom) {
        int border = -1, margin = -1;
        if (IsDigit()) border = ReadNumber();
        if (*term_ == '/') {
            term_++;
            if (IsDigit() || (*term_ == '-' && uint8_t(term_[1] - '0') < 10)) margin = ReadNumber();
        }
        auto set = [](Rect& r, int v, bool l, bool t, bool ri, bool bo) {
            if (v < 0) return;
            if (l) r.left = v;
            if (t) r.top = v;
            if (ri) r.right = v;
            if (bo) r.bottom = v;
        };
        set(cell.border, border, left, top, right, bottom);
        set(cell.margin, margin, left, top, right, bottom);
    };
    for (;;) {
        if (old_form && IsDigit()) { // the width of the cell being read
            b.cell.extra_columns = ReadNumber();
            continue;
        }
        const char c = *term_;
        if (c == 0) Error("Invalid cell format");
        term_++;
        switch (c) {
        case ' ':
            return;
        case ';':
            break;
        case '<':
            table.left_margin = ReadStrictNumber();
            break;
        case '>':
            table.right_margin = ReadStrictNumber();
            break;
        case 'B':
            table.space_before = ReadStrictNumber();
            break;
        case 'A':
            table.space_after = ReadStrictNumber();
            break;
        case 'f':
            table.frame_width = ReadStrictNumber();
            break;
        case 'F':
        case '_':
            table.frame_color = ReadColor();
            break;
        case 'g':
            table.grid_width = ReadStrictNumber();
            break;
        case 'G':
            table.grid_color = ReadColor();
            break;
        case 'h':
            table.header_rows = ReadNumber();
            break;
        case '~':
            table.frame_width = table.grid_width = 0;
            break;
        case 'K':
            table.keep_together = true;
            break;
        case 'k':
            cell.keep_together = true;
            break;
        case '^':
            cell.valign = RichVAlign::Top;
            break;
        case 'v':
            cell.valign = RichVAlign::Bottom;
            break;
        case '=':
            cell.valign = RichVAlign::Center;
            break;
        case 'l':
            sides(true, false, false, false);
            break;
        case 't':
            sides(false, true, false, false);
            break;
        case 'r':
            sides(false, false, true, false);
            break;
        case 'b':
            sides(false, false, false, true);
            break;
        case 'a':
            sides(true, true, true, true);
            break;
        case 'H':
            cell.min_height = ReadStrictNumber();
            break;
        case '@':
            cell.background = ReadColor();
            break;
        case 'R':
            cell.border_color = ReadColor();
            break;
        case '!':
            cell = RichCellFormat();
            break;
        case '-':
            b.cell.extra_columns = ReadNumber();
            break;
        case '+':
        case '|':
            b.cell.extra_rows = ReadNumber();
            break;
        default:
            term_--; // show the offending byte in the message
            Error("Invalid cell format");
        }
    }
}

// Turns the rows of relative cell widths into one grid: every distinct cell boundary of every
// row becomes a column boundary (in ten-thousandths of the width), and each cell spans the
// columns between its two boundaries. A width below 1 counts as 1, so a row whose widths sum
// to zero or less becomes equal cells and boundaries always increase along a row (zero or
// negative widths would otherwise put two cells on one column or a boundary past the edge).
void RichQtfParser::FinishOldTable() {
    NextCell();
    QtfTableBuilder& b = open_tables_.back();
    RichTable& old = b.table;
    const int rows = int(b.row_cells.size());
    auto width = [&](int r, int c) {
        return int64_t(std::max(old.GetCell(r, c).extra_columns, 1));
    };
    std::vector<int64_t> totals(size_t(rows), 0);
    std::vector<int> bounds;
    for (int r = 0; r < rows; r++) {
        int64_t& total = totals[size_t(r)];
        for (int c = 0; c < b.row_cells[size_t(r)]; c++) total += width(r, c);
        int64_t s = 0;
        for (int c = 0; c < b.row_cells[size_t(r)]; c++) {
            bounds.push_back(int(s * 10000 / total));
            s += width(r, c);
        }
    }
    if (bounds.empty()) Error("table");
    const int64_t cells_written = int64_t(bounds.size()); // one boundary per cell
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    bounds.push_back(10000);
    // Cells of a row may share a boundary (a width of 1 beside one of 100 000), so the grid may
    // even hold fewer cells than the text writes.
    const int64_t extra_cells =
        std::max<int64_t>(0, int64_t(rows) * int64_t(bounds.size() - 1) - cells_written);
    if (old_grid_extra_cells_ + extra_cells >
        limits::kOldTableGridExtra + (term_ - text_) / limits::kOldTableGridBytesPerExtraCell)
        Error("Table too large");
    old_grid_extra_cells_ += extra_cells;

    RichTable grid;
    RichTableFormat format = old.format;
    format.column_widths.clear();
    grid.SetFormat(format);
    for (size_t i = 0; i + 1 < bounds.size(); i++) grid.AppendColumn(bounds[i + 1] - bounds[i]);
    for (int r = 0; r < rows; r++) {
        int e = 0;
        int64_t s = 0;
        for (int c = 0; c < b.row_cells[size_t(r)]; c++) {
            s += width(r, c);
            const int bound = int(s * 10000 / totals[size_t(r)]);
            const int h =
                int(std::lower_bound(bounds.begin(), bounds.end(), bound) - bounds.begin());
            RichCell& cell = old.GetCell(r, c);
            grid.SetCellText(r, e, std::move(cell.text));
            grid.SetCellFormat(r, e, old.GetCellFormat(cell));
            grid.SetCellSpan(r, e, ClampSpan(cell.extra_rows - 1), h - e - 1);
            e = h;
        }
    }
    open_tables_.pop_back();
    old_table_mode_ = false;
    RichTxt& container = Container();
    container.SetTable(container.GetPartCount(), std::move(grid));
}
