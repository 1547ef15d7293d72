// Paragraph layout: one unpacked paragraph broken into lines at a width, its page rules, its
// painting, and the queries that map positions to places and places to positions.
//
// All lengths are in dots and unzoomed; painting applies the paint context's zoom. A layout is a
// value computed on demand for one paragraph and one width; nothing here caches anything (the
// part list caches line heights on its stored paragraphs).
//
// Every operation that needs to know where lines stand (painting, carets, hit tests, labels)
// places the paragraph with PlaceParagraph and then walks its lines with RichLineWalk, so the
// page breaks they see are always the same ones.
#pragma once

#include "draw/Draw.h"
#include "draw/Shaper.h"
#include "richtext/layout/PageTypes.h"
#include "richtext/model/RichFormat.h"
#include "richtext/model/RichObject.h"
#include "richtext/model/RichParagraph.h"
#include "richtext/unicode/TextBidi.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Vertical metrics of one laid-out character. For an object character `ydelta` is the object's
// and `object_run` the run that holds it (inside the laid-out paragraph); both are 0 otherwise.
struct RichCharMetrics {
    int ascent = 0;
    int descent = 0;
    int line_gap = 0; // external leading of the character's font
    int ydelta = 0;
    const RichRun* object_run = nullptr;
};
static_assert(sizeof(RichCharMetrics) == 24, "one record per laid-out character");

// Glyphs of one shaped piece of a paragraph that needs shaping: units [first_unit, first_unit +
// unit_count) drawn from one font file at one em height, as glyphs [first_glyph, first_glyph +
// glyph_count) of the layout's glyph array, in visual order. A glyph's cluster is the layout
// index of its cluster's first unit. Lengths are in dots, unzoomed.
struct RichGlyphRun {
    int first_unit = 0;
    int unit_count = 0;
    const FontFileId* file = nullptr;
    int height = 0; // em height the piece was shaped at (the script-scaled font's)
    int width = 0;  // em width; 0: as the height
    int first_glyph = 0;
    int glyph_count = 0;
    bool right_to_left = false;
};
static_assert(sizeof(RichGlyphRun) == 40, "one record per shaped piece");

// One line of a laid-out paragraph. Characters are [first_char, first_char + char_count) of the
// layout's arrays; positions are [first_position, first_position + position_count).
struct RichLine {
    int line_ascent = 0;  // above the baseline
    int line_descent = 0; // below the baseline
    int line_gap = 0;     // extra space below the line
    int first_char = 0;
    int char_count = 0;
    int first_position = 0;
    int position_count = 0;
    int x_offset = 0;   // x of the first character from the area's left edge, margins included
    int text_width = 0; // width of the content, start indent excluded
    bool has_tabs = false;

    int Height() const { return line_ascent + line_descent + line_gap; }
};

// A paragraph laid out at one width. The per-character arrays all hold `char_total` entries.
// `char_formats` and `char_metrics[].object_run` point into the paragraph that was laid out (or
// into `owned_formats`), so that paragraph must outlive the layout and stay unchanged. Copies
// of a layout share the owned formats, which are never changed after measuring.
struct RichParaLayout {
    int length = 0;                  // the paragraph's length in positions
    int char_total = 0;              // laid-out characters
    int width = 0;                   // the width the paragraph was formatted at
    std::vector<char16_t> chars;     // text as laid out (small capitals upper-cased, tabs 9..12)
    std::vector<int> char_positions; // paragraph position of each character
    std::vector<int> char_widths;    // advance of each character, tabs and justification in
    std::vector<RichCharMetrics> char_metrics;
    std::vector<const RichRunFormat*> char_formats;
    std::vector<RichLine> lines; // never empty after FormatLines
    std::vector<std::shared_ptr<const RichRunFormat>> owned_formats; // small-capitals formats
    // The shaped pieces in logical order and their glyphs; both empty for a paragraph that
    // needs one advance per unit and nothing more (which paints its units as text).
    std::vector<RichGlyphRun> glyph_runs;
    std::vector<ShapedGlyph> glyphs;
    // For a paragraph with right-to-left text: one bidi level per character (objects count as
    // neutrals), the paragraph's level (1 when its first strong character is right to left), and
    // each line in visual order with the x of its characters from the line's x_offset. All
    // empty for every other paragraph, whose lines run left to right in logical order. The
    // alignment keeps its meaning on the page: a left-aligned right-to-left line stands at the
    // left.
    std::vector<uint8_t> char_levels;
    uint8_t paragraph_level = 0;
    std::vector<unicode::BidiLine> bidi_lines;
    int first_line_start = 0;   // x where the first line's text starts, from the left margin
    int next_line_start = 0;    // x where the following lines start, from the left margin
    bool allow_orphans = false; // the paragraph's own, for BreaksPage
};

// The tab stop a tab at x (from the area's left edge) jumps to.
struct RichTabTarget {
    int position = 0; // from the area's left edge
    RichTabAlign align = RichTabAlign::Left;
    RichTabFill fill = RichTabFill::None;
};

// The tab stop after x: the nearest explicit stop beyond x (the first of equals), the text
// indent of a text-bullet paragraph when nearer, else the next multiple of `tab_size` (0 when
// tab_size is 0).
RichTabTarget NextTabStop(const RichParaFormat& format, int x);

// Breaks the paragraph into lines at `width`. Never fails; the result always has at least one
// line. Metrics come from GetFontMetrics. Justification is not applied (see Justify).
RichParaLayout FormatLines(const RichParagraph& paragraph, int width);
// The same into `layout`, which is overwritten: its arrays keep their capacity, so that a caller
// laying out one paragraph after another in one layout allocates only for the longest.
void FormatLines(const RichParagraph& paragraph, int width, RichParaLayout& layout);
// Empties a layout kept for reuse when its arrays are those of a long paragraph, so that it
// holds no more than a few hundred KB between uses.
void TrimLayout(RichParaLayout& layout);

// The paragraph's width on one line of unlimited width: the sum of the advances FormatLines
// measures for its characters (fields showing their runs, objects their display width, small
// capitals and scripts as laid out), tabs counting nothing. Every width of text the engine
// needs is measured here or by FormatLines, never anywhere else.
int SingleLineWidth(const RichParagraph& paragraph);

// What a document with a table needs as its width: tables size to the width they are given.
constexpr int kTableDocumentWidth = 10000;
class RichText;
// The width the document needs without wrapping: its widest paragraph's SingleLineWidth, or
// kTableDocumentWidth when it holds a table; 0 without parts.
int GetWidth(const RichText& document);

// Scales every object of the paragraph that is wider than its text width (`width` less the
// margins and the first or following lines' indent, whichever is larger) down to that width,
// aspect and baseline offset kept in proportion. The serial stays: a cached rendering is keyed by
// its size as well. Nothing changes when no text width is left.
void FitObjectsToWidth(RichParagraph& paragraph, int width);

// Widens the spaces of every line but the last of a justified paragraph (align 4), skipping
// lines with tabs; the free width is spread in 16.16 fixed point. A space always starts a
// grapheme cluster, so in a shaped paragraph the width goes to a cluster's first unit and the
// glyphs of the clusters after it move with the widths they are painted at.
void Justify(RichParaLayout& layout, const RichParagraph& paragraph);

// Sum of the heights of the lines.
int LayoutHeight(const RichParaLayout& layout);

// The page rules of a paragraph, written once. The page flow applies them to the line heights
// it caches on stored paragraphs; painting, carets and hit tests apply them to a paragraph they
// lay out again. Both therefore put every line on the same page at the same y: a paragraph is
// never painted where the flow did not place it.
//
// Where a paragraph starts: on the next page when it has page_break_before, or when `need` does
// not fit below y and is not itself taller than the page. need = space before + the whole height
// with keep_together or keep_with_next, else the first line's height. With keep_with_next the
// paragraph's own space after, the next paragraph's space before and the height of the next
// paragraph's start must fit below it as well, so that a heading never stays alone at the foot
// of a page while its paragraph begins the next. Never on an unbounded page.
struct RichParaStart {
    int space_before = 0;
    int height = 0;            // all lines
    int first_line_height = 0; // line 0
    bool page_break_before = false;
    bool keep_together = false;
    bool keep_with_next = false;
    int space_after = 0; // counts only with keep_with_next
    // The next paragraph's space before, and the height of the lines it needs at the foot of
    // the page to start there (its first line, with its second when the first may not stay
    // alone); both count only with keep_with_next.
    int next_before = 0;
    int next_first_height = 0;
};
bool StartsOnNextPage(const RichParaStart& para, int64_t y, const Rect& page);

// Whether line k of n, h high (the next line h_next high; 0 for the last line), must start on
// the next page when it would start at y: it does not fit, or (without allow_orphans) it would
// leave the first line alone at the foot of the page or carry the last line alone to the next
// one. A line taller than the page never moves, and nothing moves on an unbounded page.
bool BreaksLineAt(int64_t y, int k, int n, int h, int h_next, bool allow_orphans, const Rect& page);

// Lays the paragraph out at the page's width, moves `pos` to a new page where StartsOnNextPage
// says so, advances it by `space_before` and justifies. On return `pos` is where the first line
// starts, before BreaksPage has been asked about it. `next_before` and `next_first_height` are
// those of RichParaStart for the following paragraph (0 when unknown); they count only with
// keep_with_next.
RichParaLayout PlaceParagraph(const RichParagraph& paragraph, const Rect& page, PagePos& pos,
                              int next_before = 0, int next_first_height = 0);

// BreaksLineAt for line `i` of a laid-out paragraph.
bool BreaksPage(int y, const RichParaLayout& layout, int i, const Rect& page);

// Walks the lines of a placed paragraph, moving to the next page where BreaksPage says so.
//
//     RichLineWalk walk(layout, page, pos);
//     while (walk.Next()) { ... walk.index, walk.top, walk.Bottom(), walk.Line() ... }
struct RichLineWalk {
    RichLineWalk(const RichParaLayout& layout, const Rect& page, PagePos start)
        : layout(layout), page(page), top(start), next_y(start.y) {}

    // Moves to the next line; false after the last one.
    bool Next() {
        if (++index >= int(layout.lines.size())) return false;
        top.y = next_y;
        broke = BreaksPage(top.y, layout, index, page);
        if (broke) {
            break_from = top;
            ++top.page;
            top.y = page.top;
        }
        next_y = Sum(top.y, Line().Height());
        return true;
    }
    const RichLine& Line() const { return layout.lines[size_t(index)]; }
    int Bottom() const { return next_y; }
    int Baseline() const { return Sum(top.y, Line().line_ascent); }
    bool IsLast() const { return index + 1 == int(layout.lines.size()); }

    const RichParaLayout& layout;
    Rect page;
    int index = -1;
    PagePos top;        // page and top of the current line
    bool broke = false; // the current line moved to a new page
    PagePos break_from; // where the walk stood before that move
    int next_y;

private:
    // A paragraph may stand as low as an int reaches (a table's frame may be that wide on the
    // view's endless page): its lines end there too.
    static int Sum(int y, int height) {
        const int64_t v = int64_t(y) + height;
        return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
    }
};

// ---------------------------------------------------------------------------------------------
// Painting

// Paints the paragraph whose space before starts at `pos` on page rectangle `page`. Selection
// and highlight positions in `context` are relative to the paragraph; `counters` are already
// advanced for it; `error_marks` holds one bit per position (used with a mark function only).
void PaintParagraph(const RichParagraph& paragraph, PageDraw& pw, const Rect& page, PagePos pos,
                    const RichPaintContext& context, const RichNumberCounters& counters,
                    const std::vector<bool>& error_marks, int next_before = 0,
                    int next_first_height = 0);

// The small mark images shown with a code colour: "SpaceChar", "HardSpaceChar", "TabChar" and
// "EndParaChar". Any other name gives an empty image.
const Image& RichTextImg(std::string_view name);

// ---------------------------------------------------------------------------------------------
// Positions

// Where a position is: its character cell, its line and the metrics a caret needs.
struct RichCaret {
    int left = 0, top = 0, right = 0, bottom = 0; // the cell of the character at the position
    // Where the caret stands: with the character before the position, at its right edge when that
    // runs left to right and at its left edge when right to left (so at a direction boundary it
    // may stand away from the cell); `left` on a line in logical order.
    int caret_x = 0;
    int page = 0;
    int line_ascent = 0;   // top + line_ascent is the baseline
    int caret_ascent = 0;  // of the character before the position
    int caret_descent = 0; // likewise, at most the line's depth below the baseline
    int object_height = 0; // display height of an object at the position, else 0
    int object_ydelta = 0;
    int line_index = 0;
};

// What is at a position of a paragraph.
struct RichPositionInfo {
    RichParaFormat para_format; // run_format: the format of the run holding the position
    int character = 10;         // the unit; 10 at the end, -1 an object, -2 a field
    RichObject object;
    uint32_t field_id = 0;
    std::string field_param;
    RichRunFormat field_format; // of a field's first shown run
};

// The caret of `position` (clamped to the paragraph) placed from `pos`.
RichCaret ParaGetCaret(const RichParagraph& paragraph, int position, const Rect& page, PagePos pos,
                       int next_before = 0, int next_first_height = 0);

// The position under the point (x, target): the line whose bottom first comes after the target
// (or the last line) answers through PositionInLine. 0 to the paragraph's length.
int ParaGetPosition(const RichParagraph& paragraph, int x, PagePos target, const Rect& page,
                    PagePos pos, int next_before = 0, int next_first_height = 0);

// The position before the character under x in line `i`; a wrapped line's break space is not a
// target, so a point right of it gives the position before that space.
int PositionInLine(const RichParaLayout& layout, int i, int x, const Rect& page);

// What is at the position; needs no layout.
RichPositionInfo ParaPositionInfo(const RichParagraph& paragraph, int position);

// Append the paragraph's label (at the top of its first line) or its index entries (at the top
// of their lines), with document positions counted from `start_position`.
void ParaGatherLabels(const RichParagraph& paragraph, const Rect& page, PagePos pos,
                      int start_position, int next_before, int next_first_height,
                      std::vector<RichValuePos>& out);
void ParaGatherIndexEntries(const RichParagraph& paragraph, const Rect& page, PagePos pos,
                            int start_position, int next_before, int next_first_height,
                            std::vector<RichValuePos>& out);
