// The rich text view's painting and scrolling: the slice in view painted through the page flow,
// scrolling by moving the pixels already painted, and repainting a band or scrolling a position
// or a range into view.
#include "viewer/RichTextView.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/layout/RichViewPaint.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// --- Painting ------------------------------------------------------------------------------------

void RichTextView::Paint(Draw& w) {
    Size size = GetSize();
    const Color system_paper = SColorPaper();
    const Color fill = system_background ? system_paper : background;
    if (!fill.IsNull()) w.DrawRect(0, 0, size.cx, size.cy, fill);
    w.Clipoff(margin_left, margin_top, size.cx - margin_left - margin_right,
              size.cy - margin_top - margin_bottom);

    RichViewPaint view;
    view.zoom_m = EffectiveZoomNumerator();
    view.zoom_d = EffectiveZoomDenominator();
    view.top = scroll_bar.Get();
    view.bottom = int(std::min<int64_t>(int64_t(view.top) + VisibleHeight(), INT_MAX));
    view.selection_start = selection_shown_start;
    view.selection_end = selection_shown_end;
    view.highlight_pos = highlight_pos;
    // A dark system paper means a dark theme: the document's colours are mapped for the paper
    // the view shows (unless the view was given a light paper of its own, which keeps them).
    view.system_paper = system_paper;
    view.paper = fill;
    view.matches = matches;
    view.current_match = current_match;
    view.match_color = match_color;
    view.current_match_color = current_match_color;
    view.objects_as_boxes = resizing;
    view.object_pixel_ratio = std::clamp(GetPixelScale(), 1, 4);
    const RichPaintContext pc = ViewPaintContext(view);

    int sy = ScrollPixels();
    scroll_origin = {0, sy};
    w.Offset(0, -sy);
    Draw* target = document_draw_hook ? document_draw_hook(w) : nullptr;
    SimplePageDraw pw(target ? *target : w);
    ::Paint(static_cast<const RichTxt&>(document), pw, PageContext(), pc);
    PaintKeyboardMarks(w);
    w.End();
    w.End();
}

void RichTextView::ThemeChanged() {
    Refresh();
}

void RichTextView::RefreshBand(int pos1, int pos2) {
    if (pos1 == pos2) return;
    const RichPageContext page = PageContext();
    RichCaret a = GetCaret(document, std::min(pos1, pos2), page);
    RichCaret b = GetCaret(document, std::max(pos1, pos2), page);
    int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    int sy = ScrollPixels();
    int top = ZoomLength(std::min(a.top, b.top), m, d) - sy + margin_top;
    int bottom = ZoomLength(std::max(a.bottom, b.bottom), m, d) - sy + margin_top;
    Refresh(Rect{0, top, GetSize().cx, bottom});
}

// --- Scrolling -----------------------------------------------------------------------------------

void RichTextView::Scrolled() {
    int sy = ScrollPixels();
    int dy = scroll_origin.y - sy;
    if (dy == 0) return;
    HidePreview();
    Size size = GetSize();
    ScrollView(Rect::FromSize(margin_left, margin_top, size.cx - margin_left - margin_right,
                              size.cy - margin_top - margin_bottom),
               0, dy);
    // The pixels are at the new offset now, painted or not.
    scroll_origin.y = sy;
    if (WhenScroll) WhenScroll();
}

void RichTextView::ScrollIntoView(int pos) {
    RichCaret caret = GetCaret(document, pos, PageContext());
    int y = scroll_bar.Get();
    int page = scroll_bar.GetPage();
    if (caret.bottom > y + page) y = caret.bottom - page;
    if (caret.top < y) y = caret.top;
    scroll_bar.Set(y);
}

void RichTextView::ScrollToRange(RichRange range) {
    const RichPageContext page = PageContext();
    const RichCaret first = GetCaret(document, range.begin, page);
    const RichCaret last = GetCaret(document, std::max(range.begin, range.end - 1), page);
    const int top = first.top, bottom = std::max(first.bottom, last.bottom);
    const int y = scroll_bar.Get(), visible = scroll_bar.GetPage();
    if (top >= y && bottom <= y + visible) return;
    const int64_t centred = (int64_t(top) + bottom) / 2 - visible / 2;
    scroll_bar.Set(bottom - top > visible ? top : int(std::clamp<int64_t>(centred, 0, INT_MAX)));
}
