// The paint context of a view: how a document looks on screen, built in one place for the view,
// `qtf png`, the fuzz targets and the benches, so that what they paint is what a reader sees.
//
// A view shows one endless page at a zoom, a slice of it at a time, on light or dark paper, with
// its selection, the highlighted paragraph of a link's label and found text. Index entries are
// not marked and objects are painted through the image cache (or as boxes while the view is
// being resized). On a dark theme the document's colours are mapped for the paper, and the fills
// of found text and of the highlight are the dark ones (MarkColors).
#pragma once

#include "draw/DarkColors.h"
#include "richtext/layout/PageTypes.h"
#include "richtext/model/RichRange.h"

#include <climits>
#include <span>

struct RichViewPaint {
    int zoom_m = 1, zoom_d = 1;
    // The slice of the endless page wanted, in dots: parts ending before `top` are not painted,
    // and painting stops at `bottom`.
    int top = 0;
    int bottom = INT_MAX;
    // The selected positions; nothing is selected unless start < end.
    int selection_start = 0;
    int selection_end = 0;
    int highlight_pos = -1; // the paragraph holding this position is highlighted; -1 none
    // The desktop theme's paper, and the paper the view paints on (Null: the theme's own). The
    // view is dark only when both are: a light paper of the view's own keeps the colours.
    Color system_paper = Color(255, 255, 255);
    Color paper = Color::Null();
    // Found text, sorted and not overlapping; the caller keeps it alive while painting. Null
    // colours take the house's for the paper (MarkColors).
    std::span<const RichRange> matches;
    RichRange current_match;
    Color match_color = Color::Null();
    Color current_match_color = Color::Null();
    bool objects_as_boxes = false; // cheap painting during a live resize
    int object_pixel_ratio = 1;    // device pixels per surface unit
};

// Whether a view on `paper` under a theme of `system_paper` paints dark (Null paper: the
// theme's own).
bool IsDarkView(Color system_paper, Color paper);

// The paint context a view with these settings paints with. Never fails.
RichPaintContext ViewPaintContext(const RichViewPaint& view);
