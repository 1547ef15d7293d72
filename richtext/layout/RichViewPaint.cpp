#include "richtext/layout/RichViewPaint.h"

bool IsDarkView(Color system_paper, Color paper) {
    return IsDarkPaper(system_paper) && IsDarkPaper(paper.IsNull() ? system_paper : paper);
}

RichPaintContext ViewPaintContext(const RichViewPaint& view) {
    RichPaintContext pc;
    pc.zoom_m = view.zoom_m;
    pc.zoom_d = view.zoom_d;
    pc.top = {0, view.top};
    pc.bottom = {0, view.bottom};
    if (view.selection_start < view.selection_end) {
        pc.selection_start = view.selection_start;
        pc.selection_end = view.selection_end;
    }
    pc.index_entry_color = Color::Null();
    pc.highlight_pos = view.highlight_pos;
    pc.use_object_cache = true;
    pc.objects_as_boxes = view.objects_as_boxes;
    pc.object_pixel_ratio = view.object_pixel_ratio;
    const bool dark = IsDarkView(view.system_paper, view.paper);
    const MarkColors& marks = dark ? kDarkPaperMarks : kLightPaperMarks;
    if (dark) pc.dark_paper = view.paper.IsNull() ? view.system_paper : view.paper;
    pc.highlight_color = marks.highlight;
    pc.matches = view.matches;
    pc.current_match = view.current_match;
    pc.match_color = view.match_color.IsNull() ? marks.match : view.match_color;
    pc.current_match_color =
        view.current_match_color.IsNull() ? marks.current_match : view.current_match_color;
    return pc;
}
