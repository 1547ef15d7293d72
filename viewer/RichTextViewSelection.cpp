// The rich text view's selection, mouse and clipboard: selecting by characters, words and
// paragraphs (and whole tables where a drag reaches into one), the mouse's clicks, drags, wheel,
// cursor and pop-up menu, and copying.
#include "viewer/RichTextView.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "viewer/RichTextAccessible.h"
#include "viewer/RichTextView.hh"

#include <algorithm>
#include <cstdint>
#include <vector>

using rich_text_view::IsWordUnit;
using rich_text_view::ParagraphText;

namespace {

bool IsSpaceUnit(char16_t ch) {
    return ch == ' ' || ch == '\t' || ch == 0xA0;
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

// --- Selection -----------------------------------------------------------------------------------

void RichTextView::RefreshSelection() {
    int start = std::min(cursor, anchor);
    int end = std::max(cursor, anchor);
    const int length = document.GetLength();
    // Words and paragraphs selected in one cell of a table (by a double or triple click, and
    // extended from there) stay in the cell, where a drag takes the whole table; the whole
    // document stays whole even when it starts with a table.
    bool in_one_cell = false;
    if (select_unit != SELECT_CHARACTERS && start != end) {
        const RichParaPlace s = FindParagraph(document, start), e = FindParagraph(document, end);
        in_one_cell = !s.path.empty() && !e.path.empty() && s.path[0] == e.path[0];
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
    if (FindParagraph(document, start)
            .SameParagraph(FindParagraph(document, selection_shown_start)) &&
        FindParagraph(document, end).SameParagraph(FindParagraph(document, selection_shown_end))) {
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

void RichTextView::SetSelection(int anchor_pos, int cursor_pos) {
    const int length = std::max(document.GetLength(), 0); // a document without parts: -1
    anchor = std::clamp(anchor_pos, 0, length);
    cursor = std::clamp(cursor_pos, 0, length);
    // Ends inside a cluster widen the selection to hold it whole; a caret goes before it.
    const int a = anchor;
    anchor = ClusterEdge(a, a > cursor);
    cursor = ClusterEdge(cursor, cursor > a);
    ScrollIntoView(cursor);
    RefreshSelection();
}

RichRange RichTextView::GetWordRange(int pos) const {
    const CaretStops* c = StopsAt(pos);
    if (!c) return {pos, pos};
    const std::u16string& text = c->text;
    const int start = c->start;
    const int n = int(text.size());
    int i = pos - start;
    if (c->complex) {
        // ICU's segments: a word, a run of spaces, a piece of punctuation; past the last
        // character, the word that ends the paragraph.
        const RichTextStops& stops = c->stops;
        if (i >= stops.Length()) {
            if (i == 0) return {pos, pos};
            const RichRange last = stops.SegmentAt(stops.Length() - 1);
            if (!stops.IsWordStart(last.begin)) return {pos, pos};
            i = last.begin;
        }
        const RichRange r = stops.SegmentAt(i);
        return {start + r.begin, start + r.end};
    }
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

// --- Mouse ---------------------------------------------------------------------------------------

void RichTextView::LeftDown(Point p, dword keyflags) {
    Press(p, keyflags, false);
}

void RichTextView::LeftTriple(Point p, dword keyflags) {
    // The third click of a double click that selected a word.
    Press(p, keyflags, double_armed);
}

void RichTextView::Press(Point p, dword keyflags, bool third) {
    HidePreview();
    SetLinkFocus(-1);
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

void RichTextView::MouseLeave() {
    HidePreview();
    if (mouse_link.empty()) return;
    mouse_link.clear();
    UpdateLinkHover();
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

// --- Pop-up menu and clipboard -------------------------------------------------------------------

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
