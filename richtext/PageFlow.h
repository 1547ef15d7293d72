// The page flow: parts of a document placed one below the other on a sequence of equal pages, and
// tables laid out row by row over those pages.
//
// Chief header of the page flow. It brings the model (RichText.h), the paragraph layout
// (RichLayout.h) and the page-flow values (PageTypes.h) together; the walks themselves are
// member functions of RichTxt, RichText and RichTable, declared with those classes.
//
// Caches. A stored paragraph caches its line heights for one width (RichTxt::Para); a table
// caches its row layouts for the page rectangles and start positions it was last asked about
// (RichTableLayoutCache). Both are filled by queries that are logically read-only (heights,
// painting, carets), so a document must be used by one thread at a time.
#pragma once

#include "richtext/PageTypes.h"
#include "richtext/RichLayout.h"
#include "richtext/RichText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// One cell position of a laid-out row.
struct RichCellLayout {
    int outer_left = 0; // x extent of the cell's columns, before the grid share is taken off
    int outer_right = 0;
    Rect rect;         // the cell's area: x after the grid share, y of the page rectangle
    PagePos end;       // where the cell's content ends; set in the last row of its block only
    bool valid = true; // a live cell is placed here (false under a vertical span)
    bool is_last_row = false; // this row is the last row of the cell's block
};

struct RichRowLayout {
    PagePos start;       // end of the previous row, or the top of a new page for a moved row
    PagePos cells_start; // where the row's cells begin (below the grid line above the row)
    PagePos end;         // where the row ends
    std::vector<RichCellLayout> cells; // one per column
    bool first_on_page = false;        // first row of the table or moved: no grid line above
};

// The placement of the first n rows of a table for one page context.
struct RichTableLayout {
    std::vector<Rect> columns; // x extent of each column; y those of the page rectangle
    std::vector<RichRowLayout> rows;
    PagePos end; // after the last laid-out row, before the bottom frame
};

// The layouts a table keeps. One entry is one request: the page rectangle and start position it
// was asked for (the key) and everything computed from them. A few recent requests are kept,
// most recent first, so that the same table met again at an earlier start (a header laid out on
// its own, a keep-together table tried twice) does not re-lay every table nested in it.
struct RichTableLayoutCache {
    struct Entry {
        Rect key_page;
        PagePos key_pos = {-1, 0}; // page -1: nothing cached
        RichTableLayout main;      // all rows
        RichTableLayout header;    // the header rows alone, laid out from the top of page 0
        bool header_repeated = false;
        Rect inner_page;          // page less margins and frame (the page when that is empty)
        int continuation_top = 0; // y where rows moved to a new page start
        int first_page = 0;       // the page the table starts on
        int row_count = 0;
        int column_count = 0;
    };
    static constexpr int kMaxEntries = 4;
    std::vector<Entry> entries;
};

// Table layout steps shared by the table's layout, painting and hit testing.
namespace rich_flow {

// ZoomMin1: 0 for 0, otherwise at least 1 after zooming, so a drawn line never vanishes.
inline int ZoomMin1(int v, const RichPaintContext& pc) {
    return v == 0 ? 0 : std::max(1, pc.Z(v));
}

// The table's layout for the page context: cached when the same page rectangle and start
// position were asked for recently, computed and cached otherwise.
const RichTableLayoutCache::Entry& RealizeLayout(const RichTable& table,
                                                 const RichPageContext& ctx);

// The context of the cell whose row places its cells at `pos`: the page rectangle's x extent
// is the cell's area.
RichPageContext CellContext(const RichPageContext& table_ctx, const RichCellLayout& cell,
                            PagePos pos);

// Shrinks the cell context's page by the cell's margins and borders. False, and the context
// unchanged, when nothing is left: the cell has no content area.
bool CellContentArea(const RichCell& cell, RichPageContext& ctx);

// Where the cell's text starts, given the end of the cell's block: below the top border and
// margin, moved down for bottom or centre alignment when the block stays on one page.
PagePos CellTextOrigin(const RichCell& cell, const RichPageContext& cell_ctx, PagePos end);

// The end of the block of the live cell (row, column) in the layout: the end of its last row.
inline PagePos BlockEnd(const RichTableLayout& layout, const RichCell& cell, int row) {
    const int last =
        int(std::min<int64_t>(int64_t(row) + cell.extra_rows, int64_t(layout.rows.size()) - 1));
    return layout.rows[size_t(last)].end;
}

} // namespace rich_flow
