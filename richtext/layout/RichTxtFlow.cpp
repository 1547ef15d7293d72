// The page flow of a part list: where parts start and end, painting, carets, hit tests and
// label positions, and the document-level forms of the same operations.
//
// Model: every walk goes over the parts in order with a RichPageContext whose `pos` is where the
// next part starts. A paragraph's placement comes from its cached line heights (filled once per
// width by EnsureLayout), so a walk over a laid-out document costs additions only; a paragraph is
// unpacked and laid out again only for the one operation that needs its characters (painting a
// visible paragraph, a caret, a hit test). Tables answer through their own cached layouts.
//
// The rejected alternative, keeping whole paragraph layouts, would hold per-character arrays for
// every paragraph of a long document; line heights are all that placement needs.
#include "richtext/layout/RichTableLayout.hh"

#include <algorithm>
#include <climits>

namespace {

// A context without styles gets one shared empty set. It is static, so the returned reference
// stays valid after the call.
const RichStyles& StylesOf(const RichPageContext& ctx) {
    static const RichStyles none;
    return ctx.styles ? *ctx.styles : none;
}

// Positions shifted past a part; saturates instead of wrapping for far-off selections.
int ShiftDown(int v, int by) {
    // Only the low end is clamped, so `by` must not be negative. The callers pass part lengths and
    // table counts.
    return int(std::max<int64_t>(int64_t(v) - by, INT_MIN));
}

int Add(int a, int b) {
    return int(std::clamp<int64_t>(int64_t(a) + b, INT_MIN, INT_MAX));
}

// Paragraph part i as the page context lays it out.
RichParagraph FlowPara(const RichTxt& txt, int i, const RichPageContext& ctx) {
    RichParagraph para = txt.GetPara(i, StylesOf(ctx));
    if (ctx.fit_objects) FitObjectsToWidth(para, ctx.Width());
    return para;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Placement

const RichTxt::ParaCache& EnsureLayout(const RichTxt& txt, int i, const RichPageContext& ctx) {
    const int width = ctx.Width();
    // Laid out with objects fitted, the lines are kept apart from those of the width as given
    // (-1 is "nothing cached").
    const int key = ctx.fit_objects ? int(std::max<int64_t>(-2 - int64_t(width), INT_MIN)) : width;
    const RichTxt::Para& stored = txt.GetStoredPara(i);
    RichTxt::ParaCache& p = stored.MakeCache();
    if (p.cached_width == key) return p;
    const RichParagraph para = FlowPara(txt, i, ctx);
    // One layout for every paragraph this thread measures: its arrays are allocated once.
    thread_local RichParaLayout layout;
    FormatLines(para, width, layout);
    const RichParaFormat& f = para.format;
    p.cached_width = key;
    p.cached_before = f.space_before;
    p.cached_after = f.space_after;
    p.line_heights.resize(layout.lines.size());
    int* heights = p.line_heights.data();
    int64_t height = 0;
    for (size_t k = 0; k < layout.lines.size(); ++k) {
        heights[k] = layout.lines[k].Height();
        height += heights[k];
    }
    p.cached_height = int(std::min<int64_t>(height, INT_MAX));
    p.cached_page_break = f.page_break_before;
    p.cached_keep = f.keep_together;
    p.cached_keep_next = f.keep_with_next;
    p.cached_allow_orphans = f.allow_orphans;
    TrimLayout(layout);
    return p;
}

namespace {

// The keep-with-next values of paragraph part i: the next paragraph's space before and the
// height of its lines that must stand at the foot of the page for it to start there. That is
// its first line, and its second as well when the first may not stay alone (two lines or more
// without allow_orphans): otherwise the next paragraph would move on and leave part i alone at
// the foot. A following table, or no following part, counts as nothing.
struct NextValues {
    int before = 0;
    int first_height = 0;
};

// The paragraph's own line rule on its cached line heights.
bool BreaksLine(const RichTxt::ParaCache& p, int k, int64_t y, const Rect& page) {
    const int n = int(p.line_heights.size());
    // The last line has no successor, so the rule gets 0 as the next height. `k` must be a valid
    // line index.
    const int h_next = k + 1 < n ? p.line_heights[size_t(k) + 1] : 0;
    return BreaksLineAt(y, k, n, p.line_heights[size_t(k)], h_next, p.cached_allow_orphans, page);
}

} // namespace

static NextValues GetNextValues(const RichTxt& txt, int i, const RichPageContext& ctx) {
    const RichTxt::ParaCache* p = txt.GetStoredPara(i).GetCache();
    if (!p || !p->cached_keep_next || i + 1 >= txt.GetPartCount() || !txt.IsPara(i + 1)) return {};
    const RichTxt::ParaCache& next = EnsureLayout(txt, i + 1, ctx);
    const auto& h = next.line_heights;
    int64_t start = h.empty() ? 0 : h.front();
    if (h.size() >= 2 && !next.cached_allow_orphans) start += h[1];
    return {next.cached_before, int(std::min<int64_t>(start, INT_MAX))};
}

PagePos GetNextPagePos(const RichTxt& txt, int i, const RichPageContext& ctx) {
    if (txt.IsTable(i)) return GetTableEnd(txt.GetTable(i), ctx);
    const RichTxt::ParaCache& p = EnsureLayout(txt, i, ctx);
    const Rect& page = ctx.page;
    int page_no = ctx.pos.page;
    int64_t y = ctx.pos.y;
    if (ctx.IsUnbounded()) {
        y += int64_t(p.cached_before) + p.cached_height + p.cached_after;
        return {page_no, int(std::min<int64_t>(y, INT_MAX))};
    }
    const NextValues next = GetNextValues(txt, i, ctx);
    RichParaStart start;
    start.space_before = p.cached_before;
    start.height = p.cached_height;
    start.first_line_height = p.line_heights.front();
    start.page_break_before = p.cached_page_break;
    start.keep_together = p.cached_keep;
    start.keep_with_next = p.cached_keep_next;
    start.space_after = p.cached_after;
    start.next_before = next.before;
    start.next_first_height = next.first_height;
    if (StartsOnNextPage(start, y, page)) {
        ++page_no;
        y = page.top;
    }
    y += p.cached_before;
    if (y + p.cached_height < page.bottom) {
        y += p.cached_height;
    } else {
        for (int k = 0; k < int(p.line_heights.size()); ++k) {
            if (BreaksLine(p, k, y, page)) {
                ++page_no;
                y = page.top;
            }
            y += p.line_heights[size_t(k)];
        }
    }
    y += p.cached_after;
    if (y > page.bottom) {
        ++page_no;
        y = page.top;
    }
    return {page_no, int(std::clamp<int64_t>(y, INT_MIN, INT_MAX))};
}

// Each part starts where the previous one ended, so the order of the walk matters. An empty list
// returns the start position unchanged.
PagePos GetEndPos(const RichTxt& txt, const RichPageContext& ctx) {
    RichPageContext c = ctx;
    for (int i = 0; i < txt.GetPartCount(); ++i) c.pos = GetNextPagePos(txt, i, c);
    return c.pos;
}

PagePos GetTopPos(const RichTxt& txt, const RichPageContext& ctx) {
    if (txt.GetPartCount() == 0) return ctx.pos;
    if (txt.IsTable(0)) return GetTableTop(txt.GetTable(0), ctx);
    const RichTxt::ParaCache& p = EnsureLayout(txt, 0, ctx);
    // The top is that of the first line, below the space before, not the start of the part.
    PagePos pos{ctx.pos.page, Add(ctx.pos.y, p.cached_before)};
    if (!ctx.IsUnbounded() && BreaksLine(p, 0, pos.y, ctx.page)) {
        ++pos.page;
        pos.y = ctx.page.top;
    }
    return pos;
}

// ---------------------------------------------------------------------------------------------
// Painting

namespace {

// Would any page surface show the band from `from` to `to` across the page?
bool IsVisible(PageDraw& pw, const Rect& page, PagePos from, PagePos to,
               const RichPaintContext& pc) {
    // The band is cut into one rectangle per page: the first page starts at `from.y`, the last
    // ends at `to.y`, and pages between are tested over their full height.
    const int x0 = pc.Z(page.left), x1 = pc.Z(page.right);
    for (int p = from.page; p <= to.page; ++p) {
        const int y0 = pc.Z(p == from.page ? from.y : page.top);
        const int y1 = pc.Z(p == to.page ? to.y : page.bottom);
        // At small zooms a band can round to zero width or height; at least one unit keeps the
        // test from asking about an empty rectangle.
        if (pw.Page(p).IsPainting(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0))) return true;
        // With `to.page` at INT_MAX the loop condition could never fail and `++p` would overflow,
        // so the loop ends here.
        if (p == INT_MAX) break;
    }
    return false;
}

} // namespace

// Kept out of RichTxt::Paint so that the unpacked paragraph does not sit in the frame of every
// level of a walk through nested tables.
[[gnu::noinline]] static void PaintStoredPara(const RichTxt& txt, int i, PageDraw& pw,
                                              const RichPageContext& ctx, PagePos next,
                                              const RichPaintContext& pc,
                                              const RichNumberCounters& counters) {
    const NextValues nv = GetNextValues(txt, i, ctx);
    const RichParagraph para = FlowPara(txt, i, ctx);
    RichTxt::ParaCache& stored = txt.GetStoredPara(i).MakeCache();
    if (pc.mark_function) {
        if (!stored.marks_valid) {
            stored.error_marks = pc.mark_function(para);
            stored.marks_valid = true;
        }
    } else {
        stored.error_marks.reset();
        stored.marks_valid = false;
    }
    static const std::vector<bool> no_marks;
    if (IsVisible(pw, ctx.page, ctx.pos, next, pc))
        PaintParagraph(para, pw, ctx.page, ctx.pos, pc, counters,
                       stored.error_marks ? *stored.error_marks : no_marks, nv.before,
                       nv.first_height);
}

namespace {

// The paint walk from part `first` at ctx.pos; with `walk`, records where the first part that
// reaches pc.bottom begins.
void PaintParts(const RichTxt& txt, PageDraw& pw, const RichPageContext& ctx,
                const RichPaintContext& pc, int first, RichNumberCounters counters,
                RichPaintWalk* walk) {
    RichPaintContext pi = pc;
    RichPageContext c = ctx;
    auto keep = [&](int i) {
        if (!walk || walk->part >= 0) return;
        walk->part = i;
        walk->pos = c.pos;
        walk->bottom = pc.bottom;
        walk->counters = counters;
        walk->shifted = pi;
    };
    if (walk) walk->part = -1;
    int i = first;
    for (; i < txt.GetPartCount() && c.pos < pi.bottom; ++i) {
        if (txt.IsTable(i)) {
            const RichTable& table = txt.GetTable(i);
            const PagePos next = GetTableEnd(table, c);
            if (!(next < pi.bottom)) keep(i);
            pi.table_selection = ShiftDown(pi.table_selection, 1);
            if (!(next < pi.top)) PaintTable(table, pw, c, pi);
            c.pos = next;
            pi.table_selection = ShiftDown(pi.table_selection, table.GetNestedTableCount());
        } else {
            const RichTxt::Para& p = txt.GetStoredPara(i);
            const PagePos next = GetNextPagePos(txt, i, c);
            if (!(next < pi.bottom)) keep(i);
            if (const RichNumbering* numbering = p.numbering()) {
                counters.ApplyRestart(*numbering);
                counters.Advance(*numbering);
            }
            if (!(next < pi.top)) PaintStoredPara(txt, i, pw, c, next, pi, counters);
            c.pos = next;
        }
        const int n = txt.GetPartLength(i) + 1;
        pi.selection_start = ShiftDown(pi.selection_start, n);
        pi.selection_end = ShiftDown(pi.selection_end, n);
        pi.highlight_pos = ShiftDown(pi.highlight_pos, n);
        pi.match_origin = Add(pi.match_origin, n);
    }
    keep(i);
}

} // namespace

void Paint(const RichTxt& txt, PageDraw& pw, const RichPageContext& ctx,
           const RichPaintContext& pc) {
    RichNumberCounters counters;
    counters.Clear();
    PaintParts(txt, pw, ctx, pc, 0, counters, nullptr);
}

namespace rich_flow {

std::vector<RichPartMark> MarkParts(const RichTxt& txt, const RichPageContext& ctx, int spacing) {
    std::vector<RichPartMark> marks;
    RichPartMark m;
    m.pos = ctx.pos;
    m.counters.Clear();
    RichPageContext c = ctx;
    for (int i = 0; i < txt.GetPartCount(); ++i) {
        if (i % spacing == 0) {
            m.part = i;
            m.pos = c.pos;
            marks.push_back(m);
        }
        const PagePos next = GetNextPagePos(txt, i, c);
        m.reached = std::max(m.reached, next);
        if (txt.IsTable(i)) {
            m.tables += 1 + int64_t(txt.GetTable(i).GetNestedTableCount());
        } else if (const RichNumbering* numbering = txt.GetStoredPara(i).numbering()) {
            m.counters.ApplyRestart(*numbering);
            m.counters.Advance(*numbering);
        }
        m.positions += int64_t(txt.GetPartLength(i)) + 1;
        c.pos = next;
    }
    return marks;
}

void PaintFromMarks(const RichTxt& txt, PageDraw& pw, const RichPageContext& ctx,
                    const RichPaintContext& pc, std::span<const RichPartMark> marks) {
    // The parts before a mark are painted when they reach pc.top, and the walk stops at the
    // first that starts at pc.bottom: a mark is taken when what it leaves out does neither.
    const PagePos limit = std::min(pc.top, pc.bottom);
    const auto after = std::partition_point(
        marks.begin(), marks.end(), [&](const RichPartMark& m) { return m.reached < limit; });
    if (after == marks.begin()) return Paint(txt, pw, ctx, pc);
    const RichPartMark& m = *(after - 1);
    RichPaintContext pi = pc;
    auto down = [&](int v, int64_t by) { return int(std::max<int64_t>(int64_t(v) - by, INT_MIN)); };
    pi.selection_start = down(pi.selection_start, m.positions);
    pi.selection_end = down(pi.selection_end, m.positions);
    pi.highlight_pos = down(pi.highlight_pos, m.positions);
    pi.table_selection = down(pi.table_selection, m.tables);
    pi.match_origin =
        int(std::clamp<int64_t>(int64_t(pi.match_origin) + m.positions, INT_MIN, INT_MAX));
    RichPageContext c = ctx;
    c.pos = m.pos;
    PaintParts(txt, pw, c, pi, m.part, m.counters, nullptr);
}

} // namespace rich_flow

// ---------------------------------------------------------------------------------------------
// Positions

RichCaret GetCaret(const RichTxt& txt, int pos, const RichPageContext& ctx) {
    if (txt.GetPartCount() == 0) return RichCaret();
    pos = std::clamp(pos, 0, std::max(0, txt.GetLength()));
    RichPageContext c = ctx;
    int i = 0;
    for (; i + 1 < txt.GetPartCount(); ++i) {
        const int n = txt.GetPartLength(i) + 1;
        if (pos < n) break;
        pos -= n;
        c.pos = GetNextPagePos(txt, i, c);
    }
    if (txt.IsTable(i)) return GetTableCaret(txt.GetTable(i), pos, c);
    EnsureLayout(txt, i, c);
    const NextValues nv = GetNextValues(txt, i, c);
    return ParaGetCaret(FlowPara(txt, i, c), pos, c.page, c.pos, nv.before, nv.first_height);
}

int GetPosition(const RichTxt& txt, int x, PagePos y, const RichPageContext& ctx) {
    RichPageContext c = ctx;
    int result = 0;
    for (int i = 0; i < txt.GetPartCount(); ++i) {
        const PagePos end = GetNextPagePos(txt, i, c);
        if (y < end) {
            if (txt.IsTable(i)) return result + GetTablePosition(txt.GetTable(i), x, y, c);
            const NextValues nv = GetNextValues(txt, i, c);
            return result + ParaGetPosition(FlowPara(txt, i, c), x, y, c.page, c.pos, nv.before,
                                            nv.first_height);
        }
        result += txt.GetPartLength(i) + 1;
        c.pos = end;
    }
    return result - 1;
}

void GatherValuePositions(const RichTxt& txt, std::vector<RichValuePos>& out,
                          const RichPageContext& ctx, int first_position, RichValueKind kind) {
    RichPageContext c = ctx;
    int p = first_position;
    for (int i = 0; i < txt.GetPartCount(); ++i) {
        if (txt.IsTable(i)) {
            int running = p;
            GatherTableLabelPositions(txt.GetTable(i), out, c, running, kind);
        } else if (txt.GetStoredPara(i).has_label_or_index) {
            EnsureLayout(txt, i, c);
            const NextValues nv = GetNextValues(txt, i, c);
            const RichParagraph para = FlowPara(txt, i, c);
            if (kind == RichValueKind::Label)
                ParaGatherLabels(para, c.page, c.pos, p, nv.before, nv.first_height, out);
            else
                ParaGatherIndexEntries(para, c.page, c.pos, p, nv.before, nv.first_height, out);
        }
        p += txt.GetPartLength(i) + 1;
        c.pos = GetNextPagePos(txt, i, c);
    }
}

RichPositionInfo GetPositionInfo(const RichTxt& text, int pos, const RichStyles& styles) {
    const RichTxt* txt = &text;
    pos = std::max(pos, 0);
    // Descends through table cells iteratively: nesting depth costs no stack.
    for (;;) {
        if (txt->GetPartCount() == 0) return RichPositionInfo();
        int i = txt->FindPart(pos);
        // A position past the end is taken as the end of the last part.
        if (i >= txt->GetPartCount()) {
            i = txt->GetPartCount() - 1;
            pos = txt->GetPartLength(i);
        }
        if (txt->IsPara(i)) return ParaPositionInfo(txt->GetPara(i, styles), pos);
        const RichTable& table = txt->GetTable(i);
        int column = 0, row = 0;
        if (!table.FindCellOfPosition(pos, column, row)) return RichPositionInfo();
        txt = &table.GetCell(row, column).text;
    }
}

// ---------------------------------------------------------------------------------------------
// The document

namespace {

RichPageContext DocumentContext(const RichText& text, const Rect& page) {
    // Keeps a pointer to the document's styles, so the document must outlive the context. The flow
    // starts at the top of page 0.
    return {&text.styles, page, {0, page.top}};
}

} // namespace

PagePos GetHeight(const RichText& text, const Rect& page) {
    return GetEndPos(text, DocumentContext(text, page));
}

// The largest page bottom the document-level forms use: room to add a page's worth of lines.
constexpr int kEndlessBottom = 268435455;

int GetHeight(const RichText& text, int zoom_m, int zoom_d, int width) {
    // Converts the width to layout units by dividing by the zoom: 600 at zoom 3/2 gives 400. A
    // zero numerator gives width 0 instead of a division by zero.
    const int w =
        zoom_m == 0 ? 0
                    : int(std::clamp<int64_t>(int64_t(width) * zoom_d / zoom_m, INT_MIN, INT_MAX));
    const PagePos end = GetEndPos(text, DocumentContext(text, Rect{0, 0, w, kEndlessBottom}));
    return ZoomLength(end.y, zoom_m, zoom_d);
}

void Paint(const RichText& text, PageDraw& pw, const Rect& page, const RichPaintContext& pc) {
    Paint(static_cast<const RichTxt&>(text), pw, DocumentContext(text, page), pc);
}

void Paint(const RichText& text, PageDraw& pw, const Rect& page, const RichPaintContext& pc,
           RichPaintWalk& walk) {
    const RichPageContext ctx = DocumentContext(text, page);
    if (walk.part < 0 || pc.top < walk.bottom) {
        RichNumberCounters counters;
        counters.Clear();
        PaintParts(text, pw, ctx, pc, 0, counters, &walk);
        return;
    }
    // Every part before the walk's ends before its bottom, so before pc.top: none is painted.
    RichPaintContext pi = walk.shifted;
    pi.top = pc.top;
    pi.bottom = pc.bottom;
    RichPageContext c = ctx;
    c.pos = walk.pos;
    PaintParts(text, pw, c, pi, walk.part, walk.counters, &walk);
}

void Paint(const RichText& text, Draw& w, int x, int y, int width, const RichPaintContext& pc) {
    RichPaintContext pi = pc;
    // Replaces the caller's range so that no part on page 0 is skipped for its height. The other
    // settings below are likewise forced, whatever the caller passed.
    pi.top = {0, 0};
    pi.bottom = {0, INT_MAX};
    pi.use_object_cache = true;
    pi.objects_as_boxes = false;
    pi.highlight_color = Color::Null();
    // The same formula as in GetHeight. Equal width and zoom give the same layout width, so the
    // cached line heights are shared and the measured height matches what is painted; change both
    // together.
    const int w_dots =
        pi.zoom_m == 0
            ? 0
            : int(std::clamp<int64_t>(int64_t(width) * pi.zoom_d / pi.zoom_m, INT_MIN, INT_MAX));
    // Shifts the origin so that the flow can start at 0, 0; the End after painting closes it.
    w.Offset(x, y);
    SimplePageDraw pw(w);
    Paint(text, pw, Rect{0, 0, w_dots, INT_MAX}, pi);
    w.End();
}

void Paint(const RichText& text, int zoom_m, int zoom_d, Draw& w, int x, int y, int width) {
    RichPaintContext pc;
    pc.zoom_m = zoom_m;
    pc.zoom_d = zoom_d;
    Paint(text, w, x, y, width, pc);
}

RichCaret GetCaret(const RichText& text, int pos, const Rect& page) {
    return GetCaret(text, pos, DocumentContext(text, page));
}

int GetPosition(const RichText& text, int x, PagePos y, const Rect& page) {
    return GetPosition(text, x, y, DocumentContext(text, page));
}

std::vector<RichValuePos> GatherValuePositions(const RichText& text, const Rect& page,
                                               RichValueKind kind) {
    std::vector<RichValuePos> out;
    GatherValuePositions(text, out, DocumentContext(text, page), 0, kind);
    return out;
}
