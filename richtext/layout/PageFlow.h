// The page flow: parts of a document placed one below the other on a sequence of equal pages, and
// tables laid out row by row over those pages.
//
// Chief header of the layout library: the engine's layer over the model. It brings the model
// (RichText.h), the paragraph layout (RichLayout.h) and the page-flow values (PageTypes.h)
// together and declares the walks over part lists, tables and whole documents. The model knows
// nothing of any of this.
//
// Caches. A stored paragraph caches its line heights for one width (RichTxt::ParaCache, which
// the model keeps for its layout and makes only when the paragraph is laid out); a table keeps its
// row layouts for the page rectangles and start positions it was last asked about
// (RichTableLayoutCache) in its layout slot. Both are filled by queries that are logically
// read-only (heights, painting, carets), so a document must be used by one thread at a time. No
// walk fails: an empty part list ends where it starts and answers position queries with -1.
#pragma once

#include "richtext/layout/PageTypes.h"
#include "richtext/layout/RichLayout.h"
#include "richtext/model/RichText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Part lists. i is a part index; ctx.pos is where part 0 (or part i) starts.

// Makes the layout cache of paragraph part i valid for the width of ctx.page, and answers it.
const RichTxt::ParaCache& EnsureLayout(const RichTxt& txt, int i, const RichPageContext& ctx);
// Where the part after part i starts, part i starting at ctx.pos.
PagePos GetNextPagePos(const RichTxt& txt, int i, const RichPageContext& ctx);
// After the last part (ctx.pos for an empty list).
PagePos GetEndPos(const RichTxt& txt, const RichPageContext& ctx);
// The top of the first line of the first part.
PagePos GetTopPos(const RichTxt& txt, const RichPageContext& ctx);
// Paints the parts between pc.top and pc.bottom.
void Paint(const RichTxt& txt, PageDraw& pw, const RichPageContext& ctx,
           const RichPaintContext& pc);
// The caret for text position pos (clamped to the list's length); all zeros without parts.
RichCaret GetCaret(const RichTxt& txt, int pos, const RichPageContext& ctx);
// The text position hit by the point; the list's length below the last part.
int GetPosition(const RichTxt& txt, int x, PagePos y, const RichPageContext& ctx);
// Appends the labels or index entries in document order; positions count from first_position.
void GatherValuePositions(const RichTxt& txt, std::vector<RichValuePos>& out,
                          const RichPageContext& ctx, int first_position, RichValueKind kind);
// The formats and character at text position pos, descending into table cells.
RichPositionInfo GetPositionInfo(const RichTxt& txt, int pos, const RichStyles& styles);

// ---------------------------------------------------------------------------------------------
// Tables, as parts of a list (the table starts at ctx.pos).

PagePos GetTableEnd(const RichTable& table, const RichPageContext& ctx);
PagePos GetTableTop(const RichTable& table, const RichPageContext& ctx);
void PaintTable(const RichTable& table, PageDraw& pw, const RichPageContext& ctx,
                const RichPaintContext& pc);
// pos is relative to the table; a position past it gives a zero caret.
RichCaret GetTableCaret(const RichTable& table, int pos, const RichPageContext& ctx);
int GetTablePosition(const RichTable& table, int x, PagePos y, const RichPageContext& ctx);
// pos: the table's first position on entry, the position after it on return.
void GatherTableLabelPositions(const RichTable& table, std::vector<RichValuePos>& out,
                               const RichPageContext& ctx, int& pos, RichValueKind kind);

// ---------------------------------------------------------------------------------------------
// Whole documents: the part-list walks with ctx = (the document's styles, page, (0, page.top)).

PagePos GetHeight(const RichText& text, const Rect& page);
// The zoomed y of the end on page (0, 0, width * d / m, endless); width 0 when m is 0.
int GetHeight(const RichText& text, int zoom_m, int zoom_d, int width);
void Paint(const RichText& text, PageDraw& pw, const Rect& page, const RichPaintContext& pc);

// The paint context printing paints page `page` of `text` with: that page's slice, index entries
// unmarked, and links in their text's colour when the document asks for plain links.
inline RichPaintContext PrintPageContext(const RichText& text, int page) {
    RichPaintContext pc;
    pc.top = {page, 0};
    pc.bottom = {page + 1, 0};
    pc.index_entry_color = Color::Null();
    if (text.plain_links) pc.link_color = Color::Null();
    return pc;
}
// Where a paint walk over the document's parts stands: the first part that reached the bottom
// of the last paint, where it starts, the numbering before it and the paint context shifted
// past the parts before it. Printing paints page after page from there instead of walking
// from the top of the document for every page.
struct RichPaintWalk {
    int part = -1; // -1: from the top
    PagePos pos;
    PagePos bottom; // the bottom of the paint that left the walk here
    RichNumberCounters counters;
    RichPaintContext shifted;
};
// Paint, resumed from `walk` when the walk stopped at or before pc.top (from the top
// otherwise); leaves in `walk` where the parts that reach pc.bottom begin.
void Paint(const RichText& text, PageDraw& pw, const Rect& page, const RichPaintContext& pc,
           RichPaintWalk& walk);
// One endless page as wide as `width` pixels at the paint context's zoom, drawn at (x, y) with
// the object cache and without the highlight colour.
void Paint(const RichText& text, Draw& w, int x, int y, int width, const RichPaintContext& pc);
void Paint(const RichText& text, int zoom_m, int zoom_d, Draw& w, int x, int y, int width);
RichCaret GetCaret(const RichText& text, int pos, const Rect& page);
int GetPosition(const RichText& text, int x, PagePos y, const Rect& page);
std::vector<RichValuePos> GatherValuePositions(const RichText& text, const Rect& page,
                                               RichValueKind kind);

// ---------------------------------------------------------------------------------------------
// Table layout values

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
        bool key_fit = false;      // laid out with objects fitted to their cells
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

// Shrinks the cell context's page by the margins and borders of the cell's format `f`. False,
// and the context unchanged, when nothing is left: the cell has no content area.
bool CellContentArea(const RichCellFormat& f, RichPageContext& ctx);

// Where the cell's text starts, given the end of the cell's block: below the top border and
// margin, moved down for bottom or centre alignment when the block stays on one page. `f` is the
// cell's format.
PagePos CellTextOrigin(const RichCell& cell, const RichCellFormat& f,
                       const RichPageContext& cell_ctx, PagePos end);

// The end of the block of the live cell (row, column) in the layout: the end of its last row.
inline PagePos BlockEnd(const RichTableLayout& layout, const RichCell& cell, int row) {
    const int last =
        int(std::min<int64_t>(int64_t(row) + cell.extra_rows, int64_t(layout.rows.size()) - 1));
    return layout.rows[size_t(last)].end;
}

} // namespace rich_flow
