// The rich text view: its geometry and zoom, the document and its settings, and positions. The
// document is one unbounded page as wide as the text area; every query (height, painting,
// carets, hit tests, labels) goes through the page flow with that page, and the paragraphs'
// layout caches make repeated walks cheap. Pixels and document units meet only through the
// effective zoom (EffectiveZoomNumerator / Denominator).
//
// The view's other jobs have files of their own: RichTextViewPaint.cpp (painting and
// scrolling), RichTextViewSelection.cpp (selection, mouse and clipboard), RichTextViewFind.cpp
// (found text and labels), RichTextViewKeyboard.cpp (link focus, caret browsing, line and word
// moves) and RichTextViewPreview.cpp (the link preview and pictures shown scaled down).
#include "viewer/RichTextView.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"
#include "richtext/unicode/TextClass.h"
#include "viewer/LinkPreview.h"
#include "viewer/PictureWindow.h"
#include "viewer/RichTextAccessible.h"
#include "viewer/RichTextView.hh"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Timer id of the end of live resizing.
constexpr int kResizeTimer = 1;
// The view's line step at 1/1: one line of 100 dots.
constexpr int kBaseLineStep = 100;
// The font DPI at which a set zoom shows document units as given (96 pixels per inch).
constexpr int kBaseDpi = 96;

// a * b / c with a 64-bit product, truncated toward zero; 0 when c is 0.
int MulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    int64_t v = int64_t(a) * b / c;
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

} // namespace

namespace rich_text_view {

bool ParagraphText(const RichText& document, int pos, std::u16string& text, int& start) {
    const RichParaPlace place = FindParagraph(document, pos);
    if (!place.IsPara()) return false;
    text = place.Get(document.styles).GetPlainText();
    start = place.pos;
    return true;
}

} // namespace rich_text_view

RichTextView::RichTextView() : background(SColorPaper()) {
    SetFrame(ViewFrame());
    AddFrame(scroll_bar);
    scroll_bar.SetLine(line_step);
    scroll_bar.WhenScroll = [this] { Scrolled(); };
    WantFocus();
    InstallRichTextAccessible();
    // Also in the window's Tab order: Tab moves through the links from there.
    TabStop();
    SetBackground(background);
    system_background = true;
    LinkAction = [](const std::string& link) { LaunchWebBrowser(link); };
}

RichTextView::~RichTextView() = default;

// --- Caret stops ---------------------------------------------------------------------------------

const RichTextView::CaretStops* RichTextView::StopsAt(int pos) const {
    CaretStops& c = caret_stops;
    if (c.serial == document_serial && pos >= c.start && pos <= c.start + c.stops.Length())
        return &c;
    const RichParaPlace place = FindParagraph(document, pos);
    if (!place.IsPara()) return nullptr;
    const RichParagraph paragraph = place.Get(document.styles);
    c.text = paragraph.GetPlainText();
    c.stops.Set(paragraph);
    c.complex = unicode::NeedsComplexText(c.text);
    c.start = place.pos;
    c.serial = document_serial;
    return &c;
}

int RichTextView::ClusterEdge(int pos, bool forward) const {
    const CaretStops* c = StopsAt(pos);
    if (!c || c->stops.IsCharacterStop(pos - c->start)) return pos;
    const int local = pos - c->start;
    return c->start + (forward ? c->stops.NextCharacter(local) : c->stops.PreviousCharacter(local));
}

RichRange RichTextView::GetClusterRange(int pos) const {
    const CaretStops* c = StopsAt(pos);
    const int i = c ? pos - c->start : -1;
    if (!c || i >= c->stops.Length()) return {pos, pos};
    const int begin = c->stops.IsCharacterStop(i) ? i : c->stops.PreviousCharacter(i);
    return {c->start + begin, c->start + c->stops.NextCharacter(i)};
}

RichRange RichTextView::GetSegmentRange(int pos) const {
    const CaretStops* c = StopsAt(pos);
    if (!c) return {pos, pos};
    const RichRange r = c->stops.SegmentAt(pos - c->start);
    return {c->start + r.begin, c->start + r.end};
}

bool RichTextView::IsWordStartAt(int pos) const {
    const CaretStops* c = StopsAt(pos);
    if (!c) return false;
    const int i = pos - c->start, n = int(c->text.size());
    if (c->complex) return i < c->stops.Length() && c->stops.IsWordStart(i);
    return i < n && rich_text_view::IsWordUnit(c->text[size_t(i)]) &&
           (i == 0 || !rich_text_view::IsWordUnit(c->text[size_t(i - 1)]));
}

// --- Geometry and zoom ---------------------------------------------------------------------------

int RichTextView::TextDpi() const {
    const int dpi = text_dpi > 0 ? text_dpi : GetFontDpi();
    return std::clamp(dpi > 0 ? dpi : kBaseDpi, kBaseDpi / 4, kBaseDpi * 16);
}

int RichTextView::EffectiveZoomNumerator() const {
    if (zoom_m || zoom_d) {
        const int dpi = TextDpi();
        return dpi == kBaseDpi ? zoom_m : MulDiv(zoom_m, dpi, 1);
    }
    return GetSize().cx - margin_left - margin_right;
}

int RichTextView::EffectiveZoomDenominator() const {
    if (zoom_m || zoom_d) {
        const int dpi = TextDpi();
        return dpi == kBaseDpi ? zoom_d : MulDiv(zoom_d, kBaseDpi, 1);
    }
    return page_width;
}

int RichTextView::LayoutWidth() const {
    if (!(zoom_m || zoom_d)) return page_width;
    // A control narrower than its margins, or a zero numerator, lays out at width 0.
    int text_width = std::max(GetSize().cx - margin_left - margin_right, 0);
    return std::max(MulDiv(text_width, EffectiveZoomDenominator(), EffectiveZoomNumerator()), 0);
}

void RichTextView::SetTextDpi(int dpi) {
    text_dpi = dpi;
    UpdateScrollBar();
    Refresh();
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

RichPageContext RichTextView::PageContext() const {
    RichPageContext ctx{&document.styles, LayoutPage(), {0, 0}};
    // Pictures wider than the view are shown whole, scaled to its width.
    ctx.fit_objects = true;
    return ctx;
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
    scroll_bar.Set(scroll_bar.Get(), VisibleHeight(), GetEndPos(document, PageContext()).y);
    scroll_bar.SetLine(line_step);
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

// --- Document and settings -----------------------------------------------------------------------

void RichTextView::SetDocument(RichText text, int m, int d) {
    if (m != d) text.ApplyZoom(m, d);
    scroll_bar.Set(0);
    selection_shown_start = selection_shown_end = 0;
    cursor = anchor = 0;
    select_unit = SELECT_CHARACTERS;
    double_armed = offer_pending = false;
    document = std::move(text);
    document_serial++;
    document_m = m;
    document_d = d;
    HidePreview();
    ResetKeyboardState();
    line_step = ZoomLength(kBaseLineStep, m, d);
    UpdateScrollBar();
    Refresh();
    highlight_pos = -1;
    matches.clear();
    current_match = {};
    NotifyAccessibleDocument(*this);
}

void RichTextView::SetQtf(std::string_view qtf, int m, int d) {
    SetDocument(ReadQtfDocument(qtf), m, d);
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
    OpaquePaint(!background.IsNull());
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

// --- Positions and links -------------------------------------------------------------------------

int RichTextView::GetPointPosition(Point p) const {
    int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    if (m <= 0) return -1;
    int x = MulDiv(p.x - margin_left, d, m);
    int y = MulDiv(ScrollPixels() + p.y - margin_top, d, m);
    int pos = GetPosition(document, x, PagePos{0, y}, PageContext());
    return pos < 0 ? -1 : pos;
}

int RichTextView::GetTopPosition() const {
    return GetPointPosition(Point{margin_left, margin_top});
}

void RichTextView::ScrollToTop(int pos) {
    if (pos < 0) return;
    scroll_bar.Set(GetCaret(document, pos, PageContext()).top);
}

RichCaret RichTextView::GetPositionCaret(int pos) const {
    return GetCaret(document, std::clamp(pos, 0, std::max(document.GetLength(), 0)), PageContext());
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

std::string RichTextView::GetLinkAt(int pos, Point) const {
    // Objects could answer a link of their own for the point inside them; none of the object
    // types registered here has any, so an object's link is its run's, as for text.
    RichPositionInfo info = GetPositionInfo(document, pos, document.styles);
    std::string link;
    if (info.character == -2) link = info.field_format.link_target;
    if (link.empty()) link = info.para_format.run_format.link_target;
    return link;
}
