// The rich text view. The document is one unbounded page as wide as the text area; every query
// (height, painting, carets, hit tests, labels) goes through the page flow with that page, and
// the paragraphs' layout caches make repeated walks cheap. Pixels and document units meet only
// through the effective zoom (EffectiveZoomNumerator / Denominator).
#include "viewer/RichTextView.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"
#include "viewer/RichTextAccessible.h"

#include <QEvent>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// Timer id of the end of live resizing.
constexpr int kResizeTimer = 1;
// The view's line step at 1/1: one line of 100 dots.
constexpr int kBaseLineStep = 100;
// System paper colours darker than this grey level mean a dark theme.
constexpr int kDarkPaperLevel = 100;
// Found text: all matches and the current one, on light and on dark paper (where the text is
// light, so the fills are dark).
constexpr Color kMatchColor = Color(255, 226, 110);
constexpr Color kCurrentMatchColor = Color(255, 150, 40);
constexpr Color kDarkMatchColor = Color(110, 90, 0);
constexpr Color kDarkCurrentMatchColor = Color(170, 70, 0);
// The highlight of a labelled paragraph on dark paper (the light one is the context's default).
constexpr Color kDarkHighlightColor = Color(90, 80, 0);

int GreyLevel(Color c) {
    return (c.GetR() * 77 + c.GetG() * 151 + c.GetB() * 28) >> 8;
}

// a * b / c with a 64-bit product, truncated toward zero; 0 when c is 0.
int MulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    int64_t v = int64_t(a) * b / c;
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// The part indices leading to the paragraph that holds `pos`: the top-level part, then for a
// table the row, column and part inside the cell, and so on. Two positions are in the same
// paragraph when their paths are equal.
std::vector<int> ParagraphPath(const RichTxt& text, int pos) {
    std::vector<int> path;
    const RichTxt* txt = &text;
    for (;;) {
        int i = txt->FindPart(pos);
        path.push_back(i);
        if (i >= txt->GetPartCount() || !txt->IsTable(i)) break;
        const RichTable& table = txt->GetTable(i);
        int column = 0, row = 0;
        if (!table.FindCellOfPosition(pos, column, row)) break;
        path.push_back(row);
        path.push_back(column);
        txt = &table.GetCell(row, column).text;
    }
    return path;
}

// Whether `pos` lies inside a top-level table; gives its offset there and the table's length.
bool InTable(const RichTxt& text, int pos, int& offset, int& length) {
    int i = text.FindPart(pos);
    if (i >= text.GetPartCount() || !text.IsTable(i)) return false;
    offset = pos;
    length = text.GetPartLength(i);
    return true;
}

} // namespace

RichTextView::RichTextView() : background(SColorPaper()) {
    SetFrame(ViewFrame());
    AddFrame(scroll_bar);
    scroll_bar.SetLine(line_step);
    scroll_bar.WhenScroll = [this] { Scrolled(); };
    WantFocus();
    InstallRichTextAccessible();
    SetBackground(background);
    system_background = true;
    LinkAction = [](const std::string& link) { LaunchWebBrowser(link); };
}

RichTextView::~RichTextView() = default;

// --- Geometry ---------------------------------------------------------------------------------

int RichTextView::EffectiveZoomNumerator() const {
    if (zoom_m || zoom_d) return zoom_m;
    return GetSize().cx - margin_left - margin_right;
}

int RichTextView::EffectiveZoomDenominator() const {
    if (zoom_m || zoom_d) return zoom_d;
    return page_width;
}

int RichTextView::LayoutWidth() const {
    if (!(zoom_m || zoom_d)) return page_width;
    // A control narrower than its margins, or a zero numerator, lays out at width 0.
    int text_width = std::max(GetSize().cx - margin_left - margin_right, 0);
    return std::max(MulDiv(text_width, zoom_d, zoom_m), 0);
}

int RichTextView::VisibleHeight() const {
    int m = EffectiveZoomNumerator();
    if (m <= 0) return 0; // not laid out yet: no visible text
    int text_height = std::max(GetSize().cy - margin_top - margin_bottom, 0);
    return std::max(MulDiv(text_height, EffectiveZoomDenominator(), m), 0);
}

Rect RichTextView::LayoutPage() const {
    return {0, 0, LayoutWidth(), INT_MAX};
}

int RichTextView::ScrollPixels() const {
    return ZoomLength(scroll_bar.Get(), EffectiveZoomNumerator(), EffectiveZoomDenominator());
}

int RichTextView::ScrollTotal() const {
    return scroll_bar.GetTotal();
}
int RichTextView::ScrollPage() const {
    return scroll_bar.GetPage();
}
int RichTextView::ScrollPosition() const {
    return scroll_bar.Get();
}
void RichTextView::SetScrollPosition(int y) {
    scroll_bar.Set(y);
}

void RichTextView::UpdateScrollBar() {
    scroll_bar.Set(scroll_bar.Get(), VisibleHeight(), GetHeight(document, LayoutPage()).y);
    scroll_bar.SetLine(line_step);
}

// --- Setters ------------------------------------------------------------------------------------

void RichTextView::SetDocument(RichText text, int m, int d) {
    if (m != d) text.ApplyZoom(m, d);
    const int old_length = document.GetLength();
    scroll_bar.Set(0);
    selection_shown_start = selection_shown_end = 0;
    cursor = anchor = 0;
    document = std::move(text);
    line_step = ZoomLength(kBaseLineStep, m, d);
    UpdateScrollBar();
    Refresh();
    highlight_pos = -1;
    matches.clear();
    current_match = {};
    NotifyAccessibleDocument(*this, old_length);
}

void RichTextView::SetQtf(std::string_view qtf, int m, int d) {
    SetDocument(ReadQtfDocument(qtf, false, 0), m, d);
}

void RichTextView::SetZoom(int m, int d) {
    zoom_m = m;
    zoom_d = d;
    scroll_bar.Set(0);
    UpdateScrollBar();
    Refresh();
}

void RichTextView::SetPageWidth(int width) {
    page_width = width;
    UpdateScrollBar();
    Refresh();
}

void RichTextView::SetMargins(int pixels) {
    margin_left = margin_top = margin_right = margin_bottom = pixels;
    // The text area changed, and with it the visible height (and the width when fitting).
    UpdateScrollBar();
    Refresh();
}

void RichTextView::SetBackground(Color color) {
    background = color;
    system_background = false;
    // Only a view that fills its background can have its pixels moved when it scrolls.
    setAttribute(Qt::WA_OpaquePaintEvent, !background.IsNull());
    Refresh();
}

RichTextView& RichTextView::NoScrollBar(bool no) {
    scroll_bar_shown = !no;
    scroll_bar.Show(scroll_bar_shown);
    RefreshFrames();
    return *this;
}

RichTextView& RichTextView::NoFrame() {
    SetFrame(NullFrame());
    return *this;
}

// --- Painting and scrolling ----------------------------------------------------------------------

void RichTextView::Paint(Draw& w) {
    Size size = GetSize();
    const Color system_paper = SColorPaper();
    const Color fill = system_background ? system_paper : background;
    if (!fill.IsNull()) w.DrawRect(0, 0, size.cx, size.cy, fill);
    w.Clipoff(margin_left, margin_top, size.cx - margin_left - margin_right,
              size.cy - margin_top - margin_bottom);

    RichPaintContext pc;
    pc.zoom_m = EffectiveZoomNumerator();
    pc.zoom_d = EffectiveZoomDenominator();
    if (selection_shown_start < selection_shown_end) {
        pc.selection_start = selection_shown_start;
        pc.selection_end = selection_shown_end;
    }
    pc.index_entry_color = Color::Null();
    pc.highlight_pos = highlight_pos;
    int pos = scroll_bar.Get();
    pc.top = {0, pos};
    pc.bottom = {0, int(std::min<int64_t>(int64_t(pos) + VisibleHeight(), INT_MAX))};
    pc.use_object_cache = true;
    pc.objects_as_boxes = resizing;
    // A dark system paper means a dark theme: the document's colours are mapped for the paper
    // the view shows (unless the view was given a light paper of its own, which keeps them).
    const Color paper = fill.IsNull() ? system_paper : fill;
    const bool dark = GreyLevel(system_paper) < kDarkPaperLevel && IsDarkPaper(paper);
    if (dark) {
        pc.dark_paper = paper;
        pc.highlight_color = kDarkHighlightColor;
    }
    pc.matches = matches;
    pc.current_match = current_match;
    if (!matches.empty() || !current_match.IsEmpty()) {
        pc.match_color = !match_color.IsNull() ? match_color : dark ? kDarkMatchColor : kMatchColor;
        pc.current_match_color = !current_match_color.IsNull() ? current_match_color
                                 : dark                        ? kDarkCurrentMatchColor
                                                               : kCurrentMatchColor;
    }

    int sy = ScrollPixels();
    scroll_origin = {0, sy};
    w.Offset(0, -sy);
    Draw* target = document_draw_hook ? document_draw_hook(w) : nullptr;
    SimplePageDraw pw(target ? *target : w);
    ::Paint(document, pw, LayoutPage(), pc);
    w.End();
    w.End();
}

void RichTextView::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
        Refresh();
    Ctrl::changeEvent(e);
}

void RichTextView::Scrolled() {
    int sy = ScrollPixels();
    int dy = scroll_origin.y - sy;
    if (dy == 0) return;
    Size size = GetSize();
    ScrollView(Rect::FromSize(margin_left, margin_top, size.cx - margin_left - margin_right,
                              size.cy - margin_top - margin_bottom),
               0, dy);
    // The pixels are at the new offset now, painted or not.
    scroll_origin.y = sy;
    if (WhenScroll) WhenScroll();
}

void RichTextView::Layout() {
    if (IsOpen()) {
        resizing = true;
        KillSetTimeCallback(
            250,
            [this] {
                resizing = false;
                Refresh();
            },
            this, kResizeTimer);
    }
    UpdateScrollBar();
    Refresh();
}

// --- Positions and links
// ----------------------------------------------------------------------------

int RichTextView::GetPointPosition(Point p) const {
    int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    if (m <= 0) return -1;
    int x = MulDiv(p.x - margin_left, d, m);
    int y = MulDiv(ScrollPixels() + p.y - margin_top, d, m);
    int pos = GetPosition(document, x, PagePos{0, y}, LayoutPage());
    return pos < 0 ? -1 : pos;
}

int RichTextView::GetTopPosition() const {
    return GetPointPosition(Point{margin_left, margin_top});
}

void RichTextView::ScrollToTop(int pos) {
    if (pos < 0) return;
    scroll_bar.Set(GetCaret(document, pos, LayoutPage()).top);
}

std::string RichTextView::GetLinkAt(int pos, Point) const {
    // Objects could answer a link of their own for the point inside them; none of the object
    // types registered here has any, so an object's link is its run's, as for text.
    RichPositionInfo info = GetPositionInfo(document, pos, document.styles);
    std::string link;
    if (info.character == -2) link = info.field_format.link_target;
    if (link.empty()) link = info.para_format.run_format.link_target;
    return link;
}

// --- Selection
// ----------------------------------------------------------------------------------------

void RichTextView::RefreshSelection() {
    int start = std::min(cursor, anchor);
    int end = std::max(cursor, anchor);
    if (start != end) {
        int length = document.GetLength();
        int offset = 0, table_length = 0;
        while (start >= 0 && InTable(document, start, offset, table_length)) start -= offset + 1;
        while (end < length && InTable(document, end, offset, table_length))
            end += table_length - offset + 1;
        // The document's length is its last position: a selection may end there.
        if (start < 0 || end > length) start = end = cursor;
    }
    if ((start == selection_shown_start && end == selection_shown_end) ||
        (start == selection_shown_end && end == selection_shown_start))
        return;
    if (ParagraphPath(document, start) == ParagraphPath(document, selection_shown_start) &&
        ParagraphPath(document, end) == ParagraphPath(document, selection_shown_end)) {
        RefreshBand(selection_shown_start, start);
        RefreshBand(selection_shown_end, end);
    } else {
        Refresh();
    }
    selection_shown_start = start;
    selection_shown_end = end;
    NotifyAccessibleSelection(*this);
}

void RichTextView::RefreshBand(int pos1, int pos2) {
    if (pos1 == pos2) return;
    Rect page = LayoutPage();
    RichCaret a = GetCaret(document, std::min(pos1, pos2), page);
    RichCaret b = GetCaret(document, std::max(pos1, pos2), page);
    int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    int sy = ScrollPixels();
    int top = ZoomLength(std::min(a.top, b.top), m, d) - sy + margin_top;
    int bottom = ZoomLength(std::max(a.bottom, b.bottom), m, d) - sy + margin_top;
    Refresh(Rect{0, top, GetSize().cx, bottom});
}

void RichTextView::ScrollIntoView(int pos) {
    RichCaret caret = GetCaret(document, pos, LayoutPage());
    int y = scroll_bar.Get();
    int page = scroll_bar.GetPage();
    if (caret.bottom > y + page) y = caret.bottom - page;
    if (caret.top < y) y = caret.top;
    scroll_bar.Set(y);
}

void RichTextView::SetSelection(int anchor_pos, int cursor_pos) {
    const int length = std::max(document.GetLength(), 0); // a document without parts: -1
    anchor = std::clamp(anchor_pos, 0, length);
    cursor = std::clamp(cursor_pos, 0, length);
    ScrollIntoView(cursor);
    RefreshSelection();
}

RichCaret RichTextView::GetPositionCaret(int pos) const {
    return GetCaret(document, std::clamp(pos, 0, std::max(document.GetLength(), 0)), LayoutPage());
}

Rect RichTextView::GetPositionRect(int pos) const {
    const RichCaret caret = GetPositionCaret(pos);
    const int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    const int sy = ScrollPixels();
    return {ZoomLength(caret.left, m, d) + margin_left,
            ZoomLength(caret.top, m, d) - sy + margin_top,
            ZoomLength(caret.right, m, d) + margin_left,
            ZoomLength(caret.bottom, m, d) - sy + margin_top};
}

// --- Mouse
// --------------------------------------------------------------------------------------------

void RichTextView::LeftDown(Point p, dword keyflags) {
    int pos = GetPointPosition(p);
    if (pos < 0) {
        cursor = anchor = 0;
        return;
    }
    std::string link = GetLinkAt(pos, p);
    if (!link.empty()) {
        // The action may replace the document (the browser opens the link): call it last.
        if (auto action = LinkAction) action(link);
        return;
    }
    cursor = pos;
    if (!(keyflags & K_SHIFT)) anchor = pos;
    RefreshSelection();
    if (IsWantFocus()) SetFocus();
    SetCapture();
}

void RichTextView::MouseMove(Point p, dword) {
    if (!HasCapture()) return;
    int pos = GetPointPosition(p);
    if (pos < 0) return;
    cursor = pos;
    ScrollIntoView(cursor);
    RefreshSelection();
}

void RichTextView::LeftRepeat(Point p, dword keyflags) {
    MouseMove(p, keyflags);
}

void RichTextView::ContextMenu(Bar& bar) {
    bar.Add(t_("Copy"), GetImage("CtrlImg", "copy"), [this] { Copy(); }).Key(K_CTRL_C);
}

void RichTextView::RightDown(Point p, dword) {
    Rect screen = GetScreenView();
    ExecuteMenu([this](Bar& bar) { ContextMenu(bar); }, {screen.left + p.x, screen.top + p.y});
}

void RichTextView::MouseWheel(Point, int zdelta, dword keyflags) {
    if ((keyflags & K_CTRL) && WhenZoomWheel) {
        WhenZoomWheel(zdelta);
        return;
    }
    scroll_bar.Set(scroll_bar.Get() - zdelta * line_step * 3 / 120);
}

Image RichTextView::CursorImage(Point p, dword) {
    if (LinkAction) {
        int pos = GetPointPosition(p);
        if (pos >= 0 && !GetLinkAt(pos, p).empty()) return HandCursor();
    }
    if (HasCapture()) return IBeamCursor();
    return ArrowCursor();
}

// --- Keys and clipboard
// -----------------------------------------------------------------------------

bool RichTextView::Key(dword key, int) {
    if (key == K_CTRL_C || key == K_SHIFT_INSERT) {
        Copy();
        return true;
    }
    return scroll_bar.VertKey(key);
}

void RichTextView::Copy() {
    std::u16string text;
    if (cursor == anchor) {
        text = document.GetPlainText();
    } else {
        RefreshSelection();
        text = document.Copy(selection_shown_start, selection_shown_end - selection_shown_start)
                   .GetPlainText();
    }
    ClearClipboard();
    AppendClipboardText(ToSystemCharset(text));
    AppendClipboardUnicodeText(text);
}

// --- Found text
// -----------------------------------------------------------------------------------------

void RichTextView::SetMatches(std::vector<RichRange> ranges, RichRange current) {
    std::sort(ranges.begin(), ranges.end(), [](const RichRange& a, const RichRange& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    matches.clear();
    for (const RichRange& r : ranges) {
        if (r.IsEmpty()) continue;
        if (!matches.empty() && r.begin <= matches.back().end)
            matches.back().end = std::max(matches.back().end, r.end);
        else
            matches.push_back(r);
    }
    current_match = current;
    Refresh();
}

void RichTextView::SetCurrentMatch(RichRange current) {
    current_match = current;
    Refresh();
}

void RichTextView::ClearMatches() {
    if (matches.empty() && current_match.IsEmpty()) return;
    matches.clear();
    current_match = {};
    Refresh();
}

void RichTextView::SetMatchColors(Color all, Color current) {
    match_color = all;
    current_match_color = current;
    Refresh();
}

void RichTextView::ScrollToRange(RichRange range) {
    const Rect page = LayoutPage();
    const RichCaret first = GetCaret(document, range.begin, page);
    const RichCaret last = GetCaret(document, std::max(range.begin, range.end - 1), page);
    const int top = first.top, bottom = std::max(first.bottom, last.bottom);
    const int y = scroll_bar.Get(), visible = scroll_bar.GetPage();
    if (top >= y && bottom <= y + visible) return;
    const int64_t centred = (int64_t(top) + bottom) / 2 - visible / 2;
    scroll_bar.Set(bottom - top > visible ? top : int(std::clamp<int64_t>(centred, 0, INT_MAX)));
}

// --- Labels
// -------------------------------------------------------------------------------------------

void RichTextView::ScrollToLabel(std::string_view label, bool highlight) {
    std::vector<RichValuePos> labels = GatherValuePositions(document, LayoutPage(), 0);
    highlight_pos = -1;
    std::u16string wanted = Utf8ToWide(label);
    for (const RichValuePos& entry : labels) {
        if (entry.data != wanted) continue;
        scroll_bar.Set(entry.page_pos.y);
        if (highlight) highlight_pos = entry.pos;
        break;
    }
    Refresh();
}
