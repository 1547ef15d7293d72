// The table layout as the layout library's own files share it: the rows placed for one request,
// the cache a table keeps of them, the marks that let painting start far into a table or a long
// cell, and the layout steps that the table's layout, painting and hit testing have in common.
//
// Internal to richtext/layout (and its white-box tests); PageFlow.h is the library's interface.
//
// What is kept. A table laid out for a request keeps, per row, where its cells begin and where it
// ends: 16 bytes a row, a single row in place. Everything else about a row or a cell follows
// from these, the table and the page: where a row starts, whether it is the first on its page,
// the x extent of a cell (RichTableColumns). A document of a quarter of a million small tables
// keeps a quarter of a million layouts, so an entry is as small as its request allows.
#pragma once

#include "richtext/layout/PageFlow.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// One laid-out row.
struct RichRowLayout {
    PagePos cells_start; // below the grid line above the row, or the top of the page it moved to
    PagePos end;         // where the row ends
};
static_assert(sizeof(RichRowLayout) == 16);

// The rows of one layout, in order: a table's rows, or its header rows laid out on their own.
// A view into a cache entry, valid while the entry is.
struct RichRows {
    std::span<const RichRowLayout> rows;
    PagePos end; // after the last row; where the first row would start when there is none

    int size() const { return int(rows.size()); }
    const RichRowLayout& operator[](int i) const { return rows[size_t(i)]; }
    // The first row of the layout, and a row moved to a new page, have no grid line above them.
    // A row that is not moved begins its cells on the page where the row above ends.
    bool FirstOnPage(int i) const {
        return i == 0 || rows[size_t(i)].cells_start.page != rows[size_t(i) - 1].end.page;
    }
    // The end of the previous row, or where the row's cells begin when it starts a page.
    PagePos Start(int i) const {
        return FirstOnPage(i) ? rows[size_t(i)].cells_start : rows[size_t(i) - 1].end;
    }
};

// What painting needs to begin at a later row of a table: for row r, what the rows before it
// hold, and the last row reached by a block beginning at or above it; one more after the last
// row, with what all the rows hold. Depends on the table's content only.
struct RichRowMark {
    int64_t positions = 0; // text positions of the live cells of the rows before
    int64_t tables = 0;    // tables in those cells, nested ones included
    int reach = 0;         // the greatest last row of a block beginning in rows 0 .. r
};

// Where a walk over a part list stands before part `part`, laid out from the top of the list.
struct RichPartMark {
    int part = 0;
    PagePos pos;                          // where part `part` starts
    PagePos reached = {INT_MIN, INT_MIN}; // the furthest end of the parts before it
    int64_t positions = 0;                // text positions of the parts before it
    int64_t tables = 0;                   // tables among them, nested ones included
    RichNumberCounters counters;          // the numbering after them
};

// The marks of one long cell's text for one layout of its table.
struct RichCellMarks {
    Rect key_page;
    PagePos key_pos;
    bool key_fit = false;
    int row = 0;
    int column = 0;
    PagePos text_pos; // where the cell's text starts
    std::vector<RichPartMark> marks;
};

// The layouts a table keeps in its layout slot. One entry is one request: the page rectangle
// and start position it was asked for (the key) and the rows placed for them. A few recent
// requests are kept, most recent first, so that the same table met again at an earlier start (a
// header laid out on its own, a keep-together table tried twice) does not re-lay every table
// nested in it. The most recent is held in place; the others, and the marks painting makes,
// only in the tables that need them.
struct RichTableLayoutCache {
    // The layout of one request. A document of many small tables keeps one entry for each, so
    // an entry is 48 bytes and holds a single row in place; what follows from the rows, the
    // table and the page is computed when asked.
    class Entry {
    public:
        Rect key_page;
        PagePos key_pos = {-1, 0}; // page -1: nothing cached

        // More header rows than this are never repeated: far beyond what a table held in
        // memory can have.
        static constexpr int kMaxRepeatedHeaderRows = (1 << 29) - 1;

        Entry() = default;
        // `rows` end at `end`; `header` is empty unless the header is repeated. The table starts
        // on `first_page`, at most three pages after the key's page.
        Entry(const Rect& page, PagePos pos, bool fit, int first_page,
              std::span<const RichRowLayout> rows, PagePos end,
              std::span<const RichRowLayout> header);
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        Entry(Entry&& other) noexcept { Take(other); }
        Entry& operator=(Entry&& other) noexcept {
            if (this != &other) {
                Free();
                Take(other);
            }
            return *this;
        }
        ~Entry() { Free(); }

        bool KeyFit() const { return key_fit_; }    // laid out with objects fitted to cells
        int RowCount() const { return row_count_; } // the table's rows when laid out
        int FirstPage() const { return key_pos.page + int(first_page_delta_); }
        bool HeaderRepeated() const { return header_count_ > 0; }

        // All rows.
        RichRows Main() const { return {Stored().first(size_t(row_count_)), End()}; }
        // The header rows alone, laid out from the top of page 0 (or the next page when they do
        // not fit there); empty unless the header is repeated.
        RichRows Header() const {
            const std::span<const RichRowLayout> h = Stored().subspan(size_t(row_count_));
            return {h, h.empty() ? PagePos{} : h.back().end};
        }
        // After the last row, before the bottom frame.
        PagePos End() const {
            return row_count_ > 0 ? Stored()[size_t(row_count_) - 1].end : one_.end;
        }

    private:
        size_t StoredCount() const { return size_t(row_count_) + header_count_; }
        std::span<const RichRowLayout> Stored() const {
            return {StoredCount() <= 1 ? &one_ : many_, StoredCount()};
        }
        void Free() {
            if (StoredCount() > 1) delete[] many_;
            row_count_ = 0;
            header_count_ = 0;
        }
        void Take(Entry& other);

        int row_count_ = 0;
        uint32_t header_count_ : 29 = 0;
        uint32_t key_fit_ : 1 = 0;
        uint32_t first_page_delta_ : 2 = 0;
        // The main rows, then the header rows; a single row in place, and in place of none the
        // end of the table.
        union {
            RichRowLayout one_{};
            RichRowLayout* many_;
        };
    };
    static constexpr int kMaxEntries = 4;
    static constexpr int kMaxCellMarks = 8;

    struct More {
        std::vector<Entry> older;           // up to kMaxEntries - 1, most recent first
        std::vector<RichRowMark> row_marks; // empty until painting first starts at a later row
        std::vector<RichCellMarks> cells;   // the most recent first, up to kMaxCellMarks
    };

    Entry recent;
    std::unique_ptr<More> more;

    More& GetMore() {
        if (!more) more = std::make_unique<More>();
        return *more;
    }
};

// Table layout steps shared by the table's layout, painting and hit testing.
namespace rich_flow {

// ZoomMin1: 0 for 0, otherwise at least 1 after zooming, so a drawn line never vanishes.
inline int ZoomMin1(int v, const RichPaintContext& pc) {
    return v == 0 ? 0 : std::max(1, pc.Z(v));
}

// The table's layout for the page context: cached when the same page rectangle and start
// position were asked for recently, computed and cached otherwise. The reference stays valid
// until the next request to this table.
const RichTableLayoutCache::Entry& RealizeLayout(const RichTable& table,
                                                 const RichPageContext& ctx);

// The page of the table's rows: the page less the table's margins and frame (the page itself
// when nothing is left).
Rect InnerPage(const RichTable& table, const Rect& page);

// One cell's place across its row.
struct RichCellLayout {
    int outer_left = 0; // x extent of the cell's columns, before the grid share is taken off
    int outer_right = 0;
    Rect rect; // the cell's area: x after the grid share, y of the inner page
};

// The x extent of each column of a table on its inner page, and the cells' places from them:
// computed once for each layout, paint or query (a row of a cell does not change its place).
class RichTableColumns {
public:
    RichTableColumns(const RichTable& table, const Rect& inner_page);
    // x extent of each column; y those of the inner page.
    const std::vector<Rect>& Columns() const { return columns_; }
    // The place of the live cell `cell` beginning in column j.
    RichCellLayout Cell(const RichCell& cell, int j) const;

private:
    std::vector<Rect> columns_;
    int grid_left_ = 0, grid_right_ = 0; // the grid line's share left and right of a boundary
};

// The context of the cell whose row places its cells at `pos`: the page rectangle's x extent
// is the cell's area.
RichPageContext CellContext(const RichPageContext& table_ctx, const RichCellLayout& cell,
                            PagePos pos);

// Shrinks the cell context's page by the margins and borders of the cell's format `f`. False,
// and the context unchanged, when nothing is left: the cell has no content area.
bool CellContentArea(const RichCellFormat& f, RichPageContext& ctx);

// Where the cell's text starts, given the end of the cell's block: below the top border and
// margin, moved down for bottom or centre alignment when the block stays on one page. `f` is the
// cell's format.
PagePos CellTextOrigin(const RichCell& cell, const RichCellFormat& f,
                       const RichPageContext& cell_ctx, PagePos end);

// Where the content of the block of the live cell (row, column) ends when its row places its
// cells as the layout says (the row the block ends in ends there or below).
PagePos CellBlockContentEnd(const RichTable& table, const RichPageContext& ctx, int row,
                            int column);

// The end of the block of the live cell (row, column) in the layout: the end of its last row.
inline PagePos BlockEnd(const RichRows& layout, const RichCell& cell, int row) {
    const int last =
        int(std::min<int64_t>(int64_t(row) + cell.extra_rows, int64_t(layout.size()) - 1));
    return layout[last].end;
}

// The row marks of the table, one a row and one after the last, made on first use and kept in
// its cache until the table changes.
const std::vector<RichRowMark>& GetRowMarks(const RichTable& table);

// A mark every `spacing` parts of the list laid out in ctx, part 0's first.
std::vector<RichPartMark> MarkParts(const RichTxt& txt, const RichPageContext& ctx, int spacing);

// Paints the parts between pc.top and pc.bottom as Paint does, starting at the last mark whose
// parts before all end above both: what they would paint lies outside. `marks` come from
// MarkParts for the same list and context.
void PaintFromMarks(const RichTxt& txt, PageDraw& pw, const RichPageContext& ctx,
                    const RichPaintContext& pc, std::span<const RichPartMark> marks);

} // namespace rich_flow
