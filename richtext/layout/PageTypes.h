// The values every walk of the page flow passes around: page positions, the layout context, the
// paint context, label positions and page-by-page drawing targets.
#pragma once

#include "draw/DarkColors.h"
#include "draw/Draw.h"
#include "richtext/model/RichFormat.h"
#include "richtext/model/RichRange.h"

#include <climits>
#include <functional>
#include <span>
#include <string>
#include <vector>

class RichStyles;
class RichParagraph;

// A position in the flow: page first, then y (dots from the top of the page's coordinates).
struct PagePos {
    int page = 0;
    int y = 0;
    friend bool operator==(const PagePos&, const PagePos&) = default;
    friend auto operator<=>(const PagePos& a, const PagePos& b) {
        return a.page != b.page ? a.page <=> b.page : a.y <=> b.y;
    }
};

// Pages of this height or more are unbounded: nothing ever moves to another page on them, not a
// paragraph's start nor any of its lines (the view shows a topic as one such page).
constexpr int kUnboundedPageHeight = 30000;
inline bool IsUnboundedPage(const Rect& page) {
    return page.Height() >= kUnboundedPageHeight;
}

struct RichPageContext {
    const RichStyles* styles = nullptr;
    Rect page;   // the text area of every page, in dots
    PagePos pos; // where the next part starts
    // Objects wider than their paragraph's text width are laid out (and so painted, hit and
    // measured) scaled down to it, aspect kept. The view sets it for the screen; printing
    // never does.
    bool fit_objects = false;

    int Width() const { return page.Width(); }
    bool IsUnbounded() const { return IsUnboundedPage(page); }
};

struct RichPaintContext {
    int zoom_m = 1, zoom_d = 1;
    int selection_start = 0;
    int selection_end = 0;
    int table_selection = 0;
    Rect selected_cells;
    PagePos top = {0, 0};
    PagePos bottom = {INT_MAX, INT_MAX};
    Color link_color = Color(0, 0, 255);
    Color index_entry_color = Color(0, 255, 0);
    bool use_object_cache = false;
    bool objects_as_boxes = false;
    // Device pixels per unit of the surface (2 on a desktop at scale 2): cached object
    // renderings are made at this many times their size and drawn scaled back, so pictures stay
    // as sharp as the device.
    int object_pixel_ratio = 1;
    Color code_color = Color::Null();
    std::function<std::vector<bool>(const RichParagraph&)> mark_function;
    int highlight_pos = -1;
    Color highlight_color = kLightPaperMarks.highlight;
    bool system_colors = false;
    // When not Null, the paper is this dark colour and the document's colours are mapped for it
    // (Ink for text and lines, Fill for backgrounds); system_colors is then left false.
    Color dark_paper = Color::Null();
    // Found text: every range of `matches` is filled with match_color under its characters,
    // full line height, like a selection but beneath the text; `current_match` over it in
    // current_match_color. Ranges are sorted by begin and do not overlap; the caller owns them
    // and keeps them alive while painting. They count positions from where match_origin says
    // the part list being painted starts (the walks move it past each part and cell, as they
    // shift the selection). Nothing is done, nothing costs, when both are empty.
    std::span<const RichRange> matches;
    RichRange current_match;
    int match_origin = 0;
    Color match_color = kLightPaperMarks.match;
    Color current_match_color = kLightPaperMarks.current_match;

    // z(v) = v * m / d, 64-bit product, truncated toward zero; 0 when d is 0.
    int Z(int v) const { return ZoomLength(v, zoom_m, zoom_d); }
    Color Ink(Color c) const { return dark_paper.IsNull() ? c : DarkInk(c, dark_paper); }
    Color Fill(Color c) const { return dark_paper.IsNull() ? c : DarkFill(c, dark_paper); }
};

// One label or index entry found by a position query.
struct RichValuePos {
    PagePos page_pos;
    int pos = 0;
    std::u16string data;
};

// What a position query gathers (the `kind` of GatherValuePositions).
enum class RichValueKind : int { Label = 0, IndexEntry = 1 };

// A page-by-page drawing target.
class PageDraw {
public:
    virtual ~PageDraw() = default;
    virtual Draw& InfoDraw() = 0;  // when no particular page is meant
    virtual Draw& Page(int n) = 0; // the surface page n is painted on
};

// The same surface for every page.
class SimplePageDraw : public PageDraw {
public:
    explicit SimplePageDraw(Draw& w) : w_(w) {}
    Draw& InfoDraw() override { return w_; }
    Draw& Page(int) override { return w_; }

private:
    Draw& w_;
};
