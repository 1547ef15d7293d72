// The rich text view's keyboard navigation: the keys, the link focus that Tab moves through the
// links in reading order, caret browsing with its line, word and heading moves, the marks they
// paint over the text, and the link reported as hovered.
#include "viewer/RichTextView.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "viewer/RichTextAccessible.h"
#include "viewer/RichTextView.hh"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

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

} // namespace

// --- Keys ----------------------------------------------------------------------------------------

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

// --- Link focus ----------------------------------------------------------------------------------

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
        FocusNextTabStop(forward);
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
    // Most links lie on one line (read right to left, the first character stands at the right).
    if (first.top == last.top && first.bottom == last.bottom)
        return {Rect{std::min(first.left, last.left), first.top, std::max(first.right, last.right),
                     last.bottom}};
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

void RichTextView::UpdateLinkHover() {
    std::string target = mouse_link;
    if (target.empty() && link_focus >= 0 && size_t(link_focus) < links.size())
        target = links[size_t(link_focus)].target;
    if (target == hovered_link) return;
    hovered_link = target;
    if (auto hover = WhenLinkHover) hover(target);
}

// --- Caret browsing ------------------------------------------------------------------------------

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
    return {c.caret_x, top, c.caret_x, bottom};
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
    case K_RIGHT: {
        // One grapheme cluster; from a paragraph's edge onto the next one's.
        const bool right = (key & ~dword(K_SHIFT)) == K_RIGHT;
        const CaretStops* c = StopsAt(cursor);
        const int local = c ? cursor - c->start : 0;
        if (c && (right ? local < c->stops.Length() : local > 0))
            pos = c->start +
                  (right ? c->stops.NextCharacter(local) : c->stops.PreviousCharacter(local));
        else
            pos = ClusterEdge(std::clamp(cursor + (right ? 1 : -1), 0, length), right);
        break;
    }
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

// --- Line and word moves -------------------------------------------------------------------------

int RichTextView::LineEdge(int pos, bool end) const {
    const RichPageContext ctx = PageContext();
    const RichCaret c = GetCaret(document, pos, ctx);
    // Beside either end of the line (left of the page's first dot, right of its last): its
    // logical start on one side and its end on the other, the start on the right for a line
    // of a right-to-left paragraph.
    const PagePos y{0, c.top + (c.bottom - c.top) / 2};
    const int left = GetPosition(document, ctx.page.left - 1, y, ctx);
    const int right = GetPosition(document, ctx.page.right, y, ctx);
    if (left < 0 || right < 0) return pos;
    return end ? std::max(left, right) : std::min(left, right);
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
        const int found = GetPosition(document, c.caret_x, PagePos{0, int(y)}, page);
        if (found < 0) return pos;
        if (GetCaret(document, found, page).top != c.top) return found;
    }
    return pos;
}

int RichTextView::WordEdge(int pos, bool forward) const {
    // The start of the next word, or of this word or the one before; across paragraph ends, at
    // most kWordScanLimit positions far. The paragraph's stops are kept, so a step inside it
    // computes nothing.
    const int length = document.GetLength();
    int p = pos, budget = kWordScanLimit;
    if (forward) {
        while (p < length && budget-- > 0 && !IsWordStartAt(++p)) {
        }
    } else {
        while (p > 0 && budget-- > 0 && !IsWordStartAt(--p)) {
        }
    }
    return p;
}

// --- Painting the caret and the link focus -------------------------------------------------------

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
