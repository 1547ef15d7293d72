// The rich text view. The document is one unbounded page as wide as the text area; every query
// (height, painting, carets, hit tests, labels) goes through the page flow with that page, and
// the paragraphs' layout caches make repeated walks cheap. Pixels and document units meet only
// through the effective zoom (EffectiveZoomNumerator / Denominator).
#include "viewer/RichTextView.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"
#include "viewer/LinkPreview.h"
#include "viewer/PictureWindow.h"
#include "viewer/RichTextAccessible.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// Timer id of the end of live resizing.
constexpr int kResizeTimer = 1;
// Timer id of the link preview, and how long the mouse rests on a link before it shows.
constexpr int kPreviewTimer = 2;
constexpr int kPreviewDelayMs = 500;
// The preview: its width (pixels, within the view's), its height at most this many lines of
// the view's line step or this many pixels, and its place below the mouse.
constexpr int kPreviewWidth = 420;
constexpr int kPreviewMinWidth = 200;
constexpr int kPreviewLines = 8;
constexpr int kPreviewMaxHeight = 400;
constexpr int kPreviewBelowMouse = 20;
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

// The font DPI at which a set zoom shows document units as given (96 pixels per inch).
constexpr int kBaseDpi = 96;
// F7 toggles caret browsing, as in web browsers.
constexpr dword kCaretBrowsingKey = K_F1 + 6;
// H and Shift+H go to the next and previous heading while caret browsing, as in screen readers'
// browse modes.
constexpr dword kHeadingKey = K_A + ('H' - 'A');
// Longer links are framed by whole-width boxes for their middle lines instead of character by
// character.
constexpr int kExactBoxLimit = 512;
// Word moves look at most this many positions far.
constexpr int kWordScanLimit = 2000;

// Letters, digits and '_', and every unit beyond ASCII but the no-break space: the units of the
// words the caret's word moves and a double click go by.
bool IsWordUnit(char16_t ch) {
    if (ch == 127 || ch == 0xA0) return false;
    if (ch >= 128) return true;
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
           ch == '_';
}

bool IsSpaceUnit(char16_t ch) {
    return ch == ' ' || ch == '\t' || ch == 0xA0;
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

// The plain text of the paragraph holding `pos` (in a table cell too) and the position where it
// starts; false when no paragraph holds it.
bool ParagraphText(const RichText& document, int pos, std::u16string& text, int& start) {
    const RichTxt* txt = &document;
    int offset = pos;
    for (;;) {
        int i = txt->FindPart(offset);
        if (i >= txt->GetPartCount()) return false;
        if (txt->IsPara(i)) {
            text = txt->GetPara(i, document.styles).GetPlainText();
            start = pos - offset;
            return true;
        }
        if (!txt->IsTable(i)) return false;
        const RichTable& table = txt->GetTable(i);
        int column = 0, row = 0;
        if (!table.FindCellOfPosition(offset, column, row)) return false;
        txt = &table.GetCell(row, column).text;
    }
}

// `pos`, or when it falls between the halves of a surrogate pair the pair's edge on the side
// of `forward`: the caret and the selection's ends never split a character.
int CharacterEdge(const RichText& document, int pos, bool forward) {
    std::u16string text;
    int start = 0;
    if (!ParagraphText(document, pos, text, start) || !SplitsPair(text, size_t(pos - start)))
        return pos;
    return forward ? pos + 1 : pos - 1;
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
    // Also in the window's Tab order: Tab moves through the links from there.
    setFocusPolicy(Qt::StrongFocus);
    SetBackground(background);
    system_background = true;
    LinkAction = [](const std::string& link) { LaunchWebBrowser(link); };
}

RichTextView::~RichTextView() = default;

// --- Geometry ---------------------------------------------------------------------------------

int RichTextView::TextDpi() const {
    const int dpi = text_dpi > 0 ? text_dpi : logicalDpiY();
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

std::vector<RichValuePos> RichTextView::GetLabelPositions() const {
    std::vector<RichValuePos> out;
    GatherValuePositions(document, out, PageContext(), 0, RichValueKind::Label);
    return out;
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

// --- Setters ------------------------------------------------------------------------------------

void RichTextView::SetDocument(RichText text, int m, int d) {
    if (m != d) text.ApplyZoom(m, d);
    scroll_bar.Set(0);
    selection_shown_start = selection_shown_end = 0;
    cursor = anchor = 0;
    select_unit = SELECT_CHARACTERS;
    double_armed = offer_pending = false;
    document = std::move(text);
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
    pc.object_pixel_ratio = std::clamp(int(devicePixelRatio() + 0.5), 1, 4);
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
    ::Paint(static_cast<const RichTxt&>(document), pw, PageContext(), pc);
    PaintKeyboardMarks(w);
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
    HidePreview();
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
    const int length = document.GetLength();
    // Words and paragraphs selected in one cell of a table (by a double or triple click, and
    // extended from there) stay in the cell, where a drag takes the whole table; the whole
    // document stays whole even when it starts with a table.
    bool in_one_cell = false;
    if (select_unit != SELECT_CHARACTERS && start != end) {
        const std::vector<int> start_path = ParagraphPath(document, start);
        const std::vector<int> end_path = ParagraphPath(document, end);
        in_one_cell = start_path.size() >= 3 && end_path.size() >= 3 &&
                      std::equal(start_path.begin(), start_path.begin() + 3, end_path.begin());
    }
    const bool whole = start == 0 && end == length;
    if (start != end && !in_one_cell && !whole) {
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
    if (start < end) OfferSelection();
}

std::u16string RichTextView::SelectedText() const {
    // A copy from position 0 would stay inside a table the document starts with.
    if (selection_shown_start == 0 && selection_shown_end == document.GetLength())
        return document.GetPlainText();
    return document.Copy(selection_shown_start, selection_shown_end - selection_shown_start)
        .GetPlainText();
}

void RichTextView::OfferSelection() {
    if (HasCapture()) {
        offer_pending = true;
        return;
    }
    offer_pending = false;
    if (selection_shown_start < selection_shown_end) SetSelectionText(SelectedText());
}

void RichTextView::SelectAll() {
    select_unit = SELECT_CHARACTERS;
    anchor = 0;
    cursor = std::max(document.GetLength(), 0);
    RefreshSelection();
}

RichRange RichTextView::GetWordRange(int pos) const {
    std::u16string text;
    int start = 0;
    if (!ParagraphText(document, pos, text, start)) return {pos, pos};
    const int n = int(text.size());
    int i = pos - start;
    if (i >= n) {
        // Past the paragraph's last character: the word that ends it.
        if (n == 0 || !IsWordUnit(text[size_t(n - 1)])) return {pos, pos};
        i = n - 1;
    }
    const char16_t ch = text[size_t(i)];
    bool (*same)(char16_t) = IsWordUnit(ch) ? IsWordUnit : IsSpaceUnit(ch) ? IsSpaceUnit : nullptr;
    int b = i, e = i + 1;
    if (same) {
        while (b > 0 && same(text[size_t(b - 1)])) b--;
        while (e < n && same(text[size_t(e)])) e++;
    }
    return {start + b, start + e};
}

RichRange RichTextView::GetParagraphRange(int pos) const {
    std::u16string text;
    int start = 0;
    if (!ParagraphText(document, pos, text, start)) return {pos, pos};
    return {start, start + int(text.size())};
}

RichRange RichTextView::UnitRange(int pos) const {
    if (select_unit == SELECT_WORDS) return GetWordRange(pos);
    if (select_unit == SELECT_PARAGRAPHS) return GetParagraphRange(pos);
    return {pos, pos};
}

void RichTextView::ExtendByUnit(int pos) {
    const RichRange r = UnitRange(pos);
    if (r.begin < unit_origin.begin) {
        anchor = unit_origin.end;
        cursor = r.begin;
    } else {
        anchor = unit_origin.begin;
        cursor = std::max(r.end, unit_origin.end);
    }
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

void RichTextView::ScrollIntoView(int pos) {
    RichCaret caret = GetCaret(document, pos, PageContext());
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
    // Ends inside a pair widen the selection to hold it whole; a caret goes before it.
    const int a = anchor;
    anchor = CharacterEdge(document, a, a > cursor);
    cursor = CharacterEdge(document, cursor, cursor > a);
    ScrollIntoView(cursor);
    RefreshSelection();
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

// --- Mouse
// --------------------------------------------------------------------------------------------

void RichTextView::LeftDown(Point p, dword keyflags) {
    HidePreview();
    SetLinkFocus(-1);
    // A press soon after a double click, near it, is the third click.
    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool third = double_armed && press_time >= double_time &&
                       press_time - double_time <= uint64_t(hints->mouseDoubleClickInterval()) &&
                       std::abs(p.x - double_point.x) <= hints->mouseDoubleClickDistance() &&
                       std::abs(p.y - double_point.y) <= hints->mouseDoubleClickDistance();
    double_armed = false;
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
    if (!third && !(keyflags & K_SHIFT) && OpenScaledPicture(p, pos)) return;
    if (third) {
        select_unit = SELECT_PARAGRAPHS;
        unit_origin = GetParagraphRange(pos);
        anchor = unit_origin.begin;
        cursor = unit_origin.end;
    } else if ((keyflags & K_SHIFT) && select_unit != SELECT_CHARACTERS) {
        ExtendByUnit(pos);
    } else {
        select_unit = SELECT_CHARACTERS;
        cursor = pos;
        if (!(keyflags & K_SHIFT)) anchor = pos;
    }
    SetCapture();
    RefreshSelection();
    if (IsWantFocus()) SetFocus();
}

void RichTextView::LeftDouble(Point p, dword) {
    int pos = GetPointPosition(p);
    // On a link the first click followed it.
    if (pos < 0 || !GetLinkAt(pos, p).empty()) return;
    double_armed = true;
    double_point = p;
    select_unit = SELECT_WORDS;
    unit_origin = GetWordRange(pos);
    anchor = unit_origin.begin;
    cursor = unit_origin.end;
    SetCapture();
    RefreshSelection();
    if (IsWantFocus()) SetFocus();
}

void RichTextView::LeftUp(Point, dword) {
    if (!offer_pending) return;
    offer_pending = false;
    if (selection_shown_start < selection_shown_end) SetSelectionText(SelectedText());
}

void RichTextView::mousePressEvent(QMouseEvent* e) {
    press_time = e->timestamp();
    Ctrl::mousePressEvent(e);
}

void RichTextView::mouseDoubleClickEvent(QMouseEvent* e) {
    double_time = e->timestamp();
    Ctrl::mouseDoubleClickEvent(e);
}

void RichTextView::MouseMove(Point p, dword) {
    if (!HasCapture()) {
        std::string link;
        if (LinkAction) {
            int pos = GetPointPosition(p);
            if (pos >= 0) link = GetLinkAt(pos, p);
        }
        if (link != mouse_link) {
            mouse_link = std::move(link);
            UpdateLinkHover();
            SchedulePreview(p);
        }
        return;
    }
    int pos = GetPointPosition(p);
    if (pos < 0) return;
    if (select_unit != SELECT_CHARACTERS)
        ExtendByUnit(pos);
    else
        cursor = pos;
    ScrollIntoView(cursor);
    RefreshSelection();
}

void RichTextView::LeftRepeat(Point p, dword keyflags) {
    MouseMove(p, keyflags);
}

void RichTextView::ContextMenu(Bar& bar) {
    std::string link;
    if (link_focus >= 0 && size_t(link_focus) < links.size())
        link = links[size_t(link_focus)].target;
    ContextMenu(bar, link);
}

void RichTextView::ContextMenu(Bar& bar, const std::string& link) {
    bar.Add(t_("Copy"), GetImage("CtrlImg", "copy"), [this] { Copy(); }).Key(K_CTRL_C);
    bar.Add(t_("Select All"), [this] { SelectAll(); }).Key(K_CTRL | K_A);
    if (!link.empty()) {
        bar.Separator();
        // The action may replace the document: it runs after the menu, with its own copy.
        bar.Add(bool(LinkAction), t_("Open Link"), Image(), [this, link] {
            if (auto action = LinkAction) action(link);
        });
        bar.Add(t_("Copy Link Address"), [link] {
            const std::u16string text = Utf8ToWide(link);
            ClearClipboard();
            AppendClipboardText(ToSystemCharset(text));
            AppendClipboardUnicodeText(text);
        });
    }
    if (auto extend = WhenContextMenu) extend(bar);
}

void RichTextView::RightDown(Point p, dword) {
    HidePreview();
    Rect screen = GetScreenView();
    const int pos = GetPointPosition(p);
    const std::string link = pos >= 0 ? GetLinkAt(pos, p) : std::string();
    ExecuteMenu([this, link](Bar& bar) { ContextMenu(bar, link); },
                {screen.left + p.x, screen.top + p.y});
}

void RichTextView::MouseWheel(Point, int zdelta, dword keyflags) {
    HidePreview();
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
    HidePreview();
    if (key == K_CTRL_C || key == K_SHIFT_INSERT) {
        Copy();
        return true;
    }
    if (key == (K_CTRL | K_A)) {
        SelectAll();
        return true;
    }
    switch (key) {
    case K_TAB:
        MoveLinkFocus(true);
        return true;
    case K_SHIFT | K_TAB:
        MoveLinkFocus(false);
        return true;
    case K_RETURN_KEY:
        if (link_focus >= 0) {
            // The action may replace the document (the browser opens the link): call it last.
            std::string target = Links()[size_t(link_focus)].target;
            if (auto action = LinkAction) action(target);
            return true;
        }
        break;
    case kCaretBrowsingKey:
        SetCaretBrowsing(!caret_browsing);
        Announce(*this, caret_browsing ? t_("Caret browsing on") : t_("Caret browsing off"));
        return true;
    case kHeadingKey:
    case K_SHIFT | kHeadingKey:
        if (!caret_browsing) break;
        MoveToHeading(!(key & K_SHIFT));
        return true;
    default:
        break;
    }
    if (caret_browsing && CaretKey(key)) {
        select_unit = SELECT_CHARACTERS;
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
        text = SelectedText();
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
    const RichPageContext page = PageContext();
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
    std::vector<RichValuePos> labels = GetLabelPositions();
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

void RichTextView::SetHighlight(int pos) {
    highlight_pos = pos < 0 ? -1 : pos;
    Refresh();
}

// --- Keyboard: link focus, caret browsing, link hover
// ------------------------------------------------------------

void RichTextView::ResetKeyboardState() {
    links.clear();
    links_gathered = false;
    headings.clear();
    headings_gathered = false;
    link_focus = -1;
    mouse_link.clear();
    UpdateLinkHover();
}

const std::vector<RichLink>& RichTextView::Links() {
    if (!links_gathered) {
        links = GatherLinks(document);
        links_gathered = true;
    }
    return links;
}

RichRange RichTextView::GetLinkFocusRange() const {
    if (link_focus < 0 || size_t(link_focus) >= links.size()) return {};
    return links[size_t(link_focus)].range;
}

void RichTextView::MoveLinkFocus(bool forward) {
    const std::vector<RichLink>& all = Links();
    const int count = int(all.size());
    int next = -1;
    if (link_focus >= 0) {
        next = link_focus + (forward ? 1 : -1);
    } else if (forward) {
        // From the first link that starts in view or below it.
        int top = scroll_bar.Get() == 0 ? 0 : GetTopPosition();
        next = 0;
        while (next < count && all[size_t(next)].range.begin < top) next++;
    } else {
        // From the last link that starts above the bottom of the view.
        Size size = GetSize();
        int bottom = scroll_bar.Get() + scroll_bar.GetPage() >= scroll_bar.GetTotal()
                         ? document.GetLength()
                         : GetPointPosition(Point{size.cx, size.cy - margin_bottom});
        next = count - 1;
        while (next >= 0 && all[size_t(next)].range.begin > bottom) next--;
    }
    if (next < 0 || next >= count) {
        // Past the ends: the keyboard goes on to the window's next or previous control.
        SetLinkFocus(-1);
        focusNextPrevChild(forward);
        return;
    }
    SetLinkFocus(next);
}

void RichTextView::SetLinkFocus(int index) {
    if (index == link_focus) return;
    std::vector<Rect> old;
    if (link_focus >= 0) old = RangeBoxes(links[size_t(link_focus)].range);
    link_focus = index;
    NotifyAccessibleLinkFocus(*this, index >= 0 ? links[size_t(index)].range : RichRange{});
    if (index >= 0) {
        const RichRange range = links[size_t(index)].range;
        ScrollToRange(range);
        if (IsWantFocus() && !HasFocus()) SetFocus();
        RefreshBoxes(RangeBoxes(range));
        // Reading goes on from the link: the cursor at its start, nothing selected (the focus
        // frame shows the link), so that the next line is read from there. The text keeps the
        // accessibility focus, so the link is told as a notification: its text, that it is a
        // link, and where it leads.
        SelectForReading(RichRange{range.begin, range.begin});
        Announce(*this, LinkAnnouncement(links[size_t(index)]));
    }
    RefreshBoxes(old);
    UpdateLinkHover();
}

std::string RichTextView::LinkAnnouncement(const RichLink& link) const {
    std::u16string wide = link.text;
    std::erase(wide, u'\x7f'); // objects and fields
    std::string text = WideToUtf8(wide);
    const size_t first = text.find_first_not_of(" \t\n");
    text = first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(" \t\n") + 1 - first);
    std::string description = LinkDescription ? LinkDescription(link.target) : std::string();
    if (description.empty()) description = link.target;
    std::string said = text.empty() ? std::string(t_("link")) : text + ", " + t_("link");
    if (!description.empty()) said += ", " + description;
    return said;
}

std::vector<Rect> RichTextView::GetLinkFocusRects() const {
    std::vector<Rect> rects;
    if (link_focus < 0 || size_t(link_focus) >= links.size()) return rects;
    const int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    const int sy = ScrollPixels();
    for (const Rect& box : RangeBoxes(links[size_t(link_focus)].range))
        rects.push_back(Rect{ZoomLength(box.left, m, d) + margin_left - 1,
                             ZoomLength(box.top, m, d) - sy + margin_top - 1,
                             ZoomLength(box.right, m, d) + margin_left + 1,
                             ZoomLength(box.bottom, m, d) - sy + margin_top + 1});
    return rects;
}

std::vector<Rect> RichTextView::RangeBoxes(RichRange range) const {
    std::vector<Rect> boxes;
    if (range.IsEmpty()) return boxes;
    const RichPageContext ctx = PageContext();
    const Rect page = ctx.page;
    const RichCaret first = GetCaret(document, range.begin, ctx);
    const RichCaret last = GetCaret(document, range.end - 1, ctx);
    // Most links lie on one line.
    if (first.top == last.top && first.bottom == last.bottom)
        return {Rect{first.left, first.top, last.right, last.bottom}};
    if (range.end - range.begin > kExactBoxLimit) {
        boxes.push_back(Rect{first.left, first.top, page.right, first.bottom});
        if (last.top > first.bottom) boxes.push_back(Rect{0, first.bottom, page.right, last.top});
        boxes.push_back(Rect{0, last.top, last.right, last.bottom});
        return boxes;
    }
    for (int pos = range.begin; pos < range.end; pos++) {
        const RichCaret c = GetCaret(document, pos, ctx);
        if (!boxes.empty() && boxes.back().top == c.top && boxes.back().bottom == c.bottom) {
            boxes.back().left = std::min(boxes.back().left, c.left);
            boxes.back().right = std::max(boxes.back().right, c.right);
        } else {
            boxes.push_back(Rect{c.left, c.top, c.right, c.bottom});
        }
    }
    return boxes;
}

void RichTextView::RefreshBoxes(const std::vector<Rect>& boxes) {
    const int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    const int sy = ScrollPixels();
    // The frame and the caret reach a pixel or two beyond the boxes.
    for (const Rect& box : boxes)
        Refresh(Rect{ZoomLength(box.left, m, d) + margin_left - 3,
                     ZoomLength(box.top, m, d) - sy + margin_top - 3,
                     ZoomLength(box.right, m, d) + margin_left + 3,
                     ZoomLength(box.bottom, m, d) - sy + margin_top + 3});
}

void RichTextView::SetCaretBrowsing(bool on) {
    if (on == caret_browsing) return;
    caret_browsing = on;
    if (on) {
        // A caret out of sight starts at the top of the view instead.
        const Rect box = CaretBox();
        const int y = scroll_bar.Get();
        if (box.bottom <= y || box.top >= y + scroll_bar.GetPage()) {
            int top = GetTopPosition();
            if (top >= 0) {
                cursor = anchor = top;
                RefreshSelection();
            }
        }
    }
    RefreshBoxes({CaretBox()});
}

void RichTextView::SelectForReading(RichRange range) {
    const int length = std::max(document.GetLength(), 0);
    const Rect old_caret = CaretBox();
    cursor = std::clamp(range.begin, 0, length);
    anchor = std::clamp(range.end, cursor, length);
    RefreshSelection();
    if (caret_browsing) RefreshBoxes({old_caret, CaretBox()});
}

const std::vector<RichRange>& RichTextView::Headings() {
    if (!headings_gathered) {
        headings_gathered = true;
        for (const AccessibleText::Paragraph& p : MakeAccessibleText(document).paragraphs)
            if (p.heading) headings.push_back({p.begin, p.end});
    }
    return headings;
}

bool RichTextView::MoveToHeading(bool forward) {
    const std::vector<RichRange>& all = Headings();
    const RichRange* found = nullptr;
    if (forward) {
        auto next = std::upper_bound(all.begin(), all.end(), cursor,
                                     [](int pos, const RichRange& h) { return pos < h.begin; });
        if (next != all.end()) found = &*next;
    } else {
        auto at = std::lower_bound(all.begin(), all.end(), cursor,
                                   [](const RichRange& h, int pos) { return h.begin < pos; });
        if (at != all.begin()) found = &*std::prev(at);
    }
    if (!found) return false;
    ScrollToRange({found->begin, std::max(found->end, found->begin + 1)});
    SelectForReading(*found);
    return true;
}

void RichTextView::PlaceCursorAtTop() {
    int pos = GetTopPosition();
    if (pos < 0) return;
    const Rect page = LayoutPage();
    const int y = scroll_bar.Get();
    const RichCaret top = GetCaret(document, pos, page);
    if (top.top < y) {
        // The top line is cut: the line below it, when that one is in view.
        const int below = GetPosition(document, 0, PagePos{0, top.bottom}, page);
        if (below >= 0) {
            const RichCaret c = GetCaret(document, below, page);
            if (c.top >= y && c.bottom <= y + scroll_bar.GetPage()) pos = below;
        }
    }
    const Rect old_caret = CaretBox();
    // A reader hears where the cursor is also when it was there already.
    const bool unchanged = cursor == pos && anchor == pos;
    cursor = anchor = pos;
    RefreshSelection();
    if (caret_browsing) RefreshBoxes({old_caret, CaretBox()});
    if (unchanged) NotifyAccessibleSelection(*this);
}

Rect RichTextView::CaretBox() const {
    const RichCaret c = GetCaret(document, cursor, PageContext());
    int top = c.top, bottom = c.bottom;
    if (c.caret_ascent > 0) {
        const int baseline = c.top + c.line_ascent;
        top = std::max(top, baseline - c.caret_ascent);
        bottom = std::min(bottom, baseline + c.caret_descent);
    }
    return {c.left, top, c.left, bottom};
}

Rect RichTextView::GetCaretRect() const {
    if (!caret_browsing) return {};
    const int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    const int sy = ScrollPixels();
    const Rect box = CaretBox();
    const int x = ZoomLength(box.left, m, d) + margin_left;
    return {x, ZoomLength(box.top, m, d) - sy + margin_top, x + 1,
            std::max(ZoomLength(box.bottom, m, d) - sy + margin_top,
                     ZoomLength(box.top, m, d) - sy + margin_top + 1)};
}

bool RichTextView::CaretKey(dword key) {
    const bool shift = key & K_SHIFT;
    const int length = document.GetLength();
    int pos = cursor;
    switch (key & ~dword(K_SHIFT)) {
    case K_LEFT:
        pos = CharacterEdge(document, std::max(cursor - 1, 0), false);
        break;
    case K_RIGHT:
        pos = CharacterEdge(document, std::min(cursor + 1, length), true);
        break;
    case K_UP:
        pos = VerticalNeighbour(cursor, false);
        break;
    case K_DOWN:
        pos = VerticalNeighbour(cursor, true);
        break;
    case K_HOME:
        pos = LineEdge(cursor, false);
        break;
    case K_END:
        pos = LineEdge(cursor, true);
        break;
    case K_CTRL_HOME:
        pos = 0;
        break;
    case K_CTRL_END:
        pos = length;
        break;
    case K_CTRL | K_LEFT:
        pos = WordEdge(cursor, false);
        break;
    case K_CTRL | K_RIGHT:
        pos = WordEdge(cursor, true);
        break;
    default:
        return false;
    }
    const Rect old_caret = CaretBox();
    const int was = cursor;
    cursor = std::clamp(pos, 0, length);
    if (!shift) anchor = cursor;
    ScrollIntoView(cursor);
    RefreshSelection();
    RefreshBoxes({old_caret, CaretBox()});
    const dword step = key & ~dword(K_SHIFT);
    if (!shift && cursor != was &&
        (step == K_LEFT || step == K_RIGHT || step == K_HOME || step == K_END))
        NotifyAccessibleCharacterStep(*this);
    return true;
}

int RichTextView::LineEdge(int pos, bool end) const {
    const RichPageContext ctx = PageContext();
    const RichCaret c = GetCaret(document, pos, ctx);
    const int found = GetPosition(document, end ? ctx.page.right : ctx.page.left,
                                  PagePos{0, c.top + (c.bottom - c.top) / 2}, ctx);
    return found < 0 ? pos : found;
}

int RichTextView::VerticalNeighbour(int pos, bool down) const {
    const RichPageContext page = PageContext();
    const RichCaret c = GetCaret(document, pos, page);
    const int total = scroll_bar.GetTotal();
    // Steps of half a line cross the spacing between paragraphs until another line is hit: of
    // the shorter of this line and its neighbour, so that from a tall line (a picture) the first
    // steps do not pass over the short line beside it.
    const int edge = LineEdge(pos, down) + (down ? 1 : -1);
    const RichCaret beside = GetCaret(document, std::clamp(edge, 0, document.GetLength()), page);
    const int step = std::max(std::min(c.bottom - c.top, beside.bottom - beside.top) / 2, 1);
    for (int i = 1; i <= 40; i++) {
        const int64_t y = down ? int64_t(c.bottom) + int64_t(step) * (i - 1)
                               : int64_t(c.top) - int64_t(step) * i + step / 2;
        if (y < 0) return 0;
        if (y >= total) return document.GetLength();
        const int found = GetPosition(document, c.left, PagePos{0, int(y)}, page);
        if (found < 0) return pos;
        if (GetCaret(document, found, page).top != c.top) return found;
    }
    return pos;
}

int RichTextView::WordEdge(int pos, bool forward) const {
    // The text of the paragraph last looked at, so that a step inside it costs nothing.
    std::u16string text;
    int start = 0;
    bool in_text = false;
    auto is_word = [&](int p) {
        if (!in_text || p < start || p > start + int(text.size())) {
            in_text = ParagraphText(document, p, text, start);
            if (!in_text) return false; // no paragraph (past the end): a boundary
        }
        if (p == start + int(text.size())) return false; // the paragraph's end
        return IsWordUnit(text[size_t(p - start)]);
    };
    const int length = document.GetLength();
    int p = pos, budget = kWordScanLimit;
    if (forward) {
        // The start of the next word.
        while (p < length && budget-- > 0 && is_word(p)) p++;
        while (p < length && budget-- > 0 && !is_word(p)) p++;
    } else {
        // The start of this word, or of the one before.
        while (p > 0 && budget-- > 0 && !is_word(p - 1)) p--;
        while (p > 0 && budget-- > 0 && is_word(p - 1)) p--;
    }
    return p;
}

void RichTextView::PaintKeyboardMarks(Draw& w) const {
    if (link_focus < 0 && !caret_browsing) return;
    const int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    const Color ink = SColorText();
    if (link_focus >= 0 && size_t(link_focus) < links.size()) {
        // A dotted frame a pixel outside each line box, the system's focus rectangle look.
        for (const Rect& box : RangeBoxes(links[size_t(link_focus)].range)) {
            const int l = ZoomLength(box.left, m, d) - 1, t = ZoomLength(box.top, m, d) - 1;
            const int r = ZoomLength(box.right, m, d), b = ZoomLength(box.bottom, m, d);
            for (int x = l; x <= r; x += 2) {
                w.DrawRect(x, t, 1, 1, ink);
                w.DrawRect(x, b, 1, 1, ink);
            }
            for (int y = t; y <= b; y += 2) {
                w.DrawRect(l, y, 1, 1, ink);
                w.DrawRect(r, y, 1, 1, ink);
            }
        }
    }
    if (caret_browsing) {
        const Rect box = CaretBox();
        const int top = ZoomLength(box.top, m, d);
        w.DrawRect(ZoomLength(box.left, m, d), top, 1,
                   std::max(ZoomLength(box.bottom, m, d) - top, 1), ink);
    }
}

void RichTextView::MouseLeave() {
    HidePreview();
    if (mouse_link.empty()) return;
    mouse_link.clear();
    UpdateLinkHover();
}

void RichTextView::UpdateLinkHover() {
    std::string target = mouse_link;
    if (target.empty() && link_focus >= 0 && size_t(link_focus) < links.size())
        target = links[size_t(link_focus)].target;
    if (target == hovered_link) return;
    hovered_link = target;
    if (auto hover = WhenLinkHover) hover(target);
}

// --- Link preview
// ---------------------------------------------------------------------------------------

void RichTextView::SchedulePreview(Point p) {
    HidePreview();
    if (!WhenPreview || mouse_link.rfind("topic://", 0) != 0) return;
    preview_link = mouse_link;
    const Rect screen = GetScreenView();
    preview_point = {screen.left + p.x, screen.top + p.y};
    KillSetTimeCallback(
        kPreviewDelayMs, [this] { ShowPreview(); }, this, kPreviewTimer);
}

void RichTextView::ShowPreview() {
    KillTimeCallback(this, kPreviewTimer);
    if (preview_link.empty() || preview_link != mouse_link || !WhenPreview) return;
    RichText content = WhenPreview(preview_link);
    if (content.GetPartCount() == 0) return;
    if (!preview) preview = std::make_unique<LinkPreview>();
    RichTextView& v = preview->GetView();
    v.SetZoom(zoom_m, zoom_d);
    v.SetTextDpi(text_dpi);
    if (!zoom_m && !zoom_d) v.SetPageWidth(page_width);
    if (system_background)
        v.system_background = true;
    else
        v.SetBackground(background);
    v.Refresh();
    const int view_width = GetSize().cx;
    const int width = std::clamp(view_width - 2 * kPreviewBelowMouse, kPreviewMinWidth,
                                 std::max(kPreviewWidth, kPreviewMinWidth));
    const int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    const int lines = kPreviewLines * std::max(ZoomLength(line_step, m, d), 1);
    preview->ShowText(std::move(content), document_m, document_d,
                      {preview_point.x, preview_point.y + kPreviewBelowMouse}, width,
                      std::min(lines, kPreviewMaxHeight));
}

void RichTextView::HidePreview() {
    KillTimeCallback(this, kPreviewTimer);
    preview_link.clear();
    if (preview && preview->isVisible()) preview->hide();
}

bool RichTextView::IsPreviewShown() const {
    return preview && preview->isVisible();
}

// --- Pictures shown scaled down
// -------------------------------------------------------------------------

PictureWindow* RichTextView::GetPictureWindow() const {
    return static_cast<PictureWindow*>(picture_window.data());
}

bool RichTextView::OpenScaledPicture(Point p, int pos) {
    const int m = EffectiveZoomNumerator(), d = EffectiveZoomDenominator();
    if (m <= 0 || d <= 0) return false;
    const int sy = ScrollPixels();
    // The object may stand before or after the position nearest to the point.
    for (int at : {pos, pos - 1}) {
        if (at < 0) continue;
        const RichPositionInfo info = GetPositionInfo(document, at, document.styles);
        if (info.character != -1) continue;
        const RichCaret c = GetCaret(document, at, PageContext());
        const int width = c.right - c.left;
        if (width >= info.object.size.cx) continue; // drawn at its size: nothing more to see
        const int baseline = c.top + c.line_ascent;
        const int top = baseline - (c.object_height - c.object_ydelta);
        const Rect box{ZoomLength(c.left, m, d) + margin_left,
                       ZoomLength(top, m, d) - sy + margin_top,
                       ZoomLength(c.right, m, d) + margin_left,
                       ZoomLength(top + c.object_height, m, d) - sy + margin_top};
        if (p.x < box.left || p.x >= box.right || p.y < box.top || p.y >= box.bottom) continue;
        if (!picture_window) picture_window = new PictureWindow;
        PictureWindow* w = GetPictureWindow();
        w->ShowObject(info.object, t_("Picture"), this);
        return true;
    }
    return false;
}
