#include "viewer/FindBar.h"

#include <algorithm>

namespace {

// Widths of the bar's parts, in pixels, and the space between and around them.
constexpr int kEditWidth = 260;
constexpr int kSpace = 4;
// Typing announces the count once the query has rested this long (ms), not after every key.
constexpr int kCountSettleMs = 400;
constexpr int kCountTimer = 1;

} // namespace

FindBar::FindBar(RichTextView& view) : view(view) {
    edit.NullText(t_("Find in topic"));
    edit.WhenAction = [this] {
        Search(true);
        AnnounceCountSoon();
    };
    previous.SetLabel(t_("Previous")).Tip(t_("Go to the previous match (Shift+Enter, Shift+F3)"));
    previous.WhenPush = [this] { Previous(); };
    next.SetLabel(t_("Next")).Tip(t_("Go to the next match (Enter, F3)"));
    next.WhenPush = [this] { Next(); };
    close.SetLabel("\u00d7").Tip(t_("Close the find bar (Esc)"));
    close.WhenPush = [this] { Close(); };
    for (Ctrl* c : std::initializer_list<Ctrl*>{&edit, &previous, &next, &count, &close}) Add(*c);
    Hide();
}

FindBar::~FindBar() = default;

int FindBar::GetHeight() const {
    return std::max(edit.GetMinSize().cy, previous.GetMinSize().cy) + 2 * kSpace;
}

void FindBar::Layout() {
    Size size = GetSize();
    int h = std::max(edit.GetMinSize().cy, previous.GetMinSize().cy);
    int y = (size.cy - h) / 2;
    int x = kSpace;
    edit.SetRect(x, y, kEditWidth, h);
    x += kEditWidth + kSpace;
    for (Button* b : {&previous, &next}) {
        int w = b->GetMinSize().cx;
        b->SetRect(x, y, w, h);
        x += w + kSpace;
    }
    int cw = std::max(h, close.GetMinSize().cy);
    // The close button keeps to the right edge but not left of x, and the count takes what
    // remains, down to 0. With a width of 600, x at 416 and cw 24, close starts at 572 and the
    // count runs from 420 to 568.
    close.SetRect(std::max(size.cx - cw - kSpace, x), y, cw, h);
    count.SetRect(x + kSpace, y, std::max(size.cx - cw - 2 * kSpace - x - kSpace, 0), h);
}

void FindBar::Open() {
    bool was_open = IsOpen();
    Show();
    if (!was_open) {
        if (WhenShowChanged) WhenShowChanged();
        Search(true);
        AnnounceCountSoon();
    }
    edit.SetFocus();
    edit.SelectAll();
}

void FindBar::Close() {
    bool was_open = IsOpen();
    escape_closes = false;
    Hide();
    view.ClearMatches();
    matches.clear();
    current = -1;
    if (wrap_shown && WhenStatus) WhenStatus("");
    wrap_shown = false;
    KillTimeCallback(this, kCountTimer);
    if (was_open && WhenShowChanged) WhenShowChanged();
    view.SetFocus();
}

bool FindBar::TakeEscape() {
    bool armed = escape_closes && IsOpen();
    // Disarmed whether or not the bar closes, so an old request cannot act on a later Esc.
    escape_closes = false;
    if (armed) Close();
    return armed;
}

void FindBar::SetQuery(std::string_view text) {
    edit.SetText(text);
    Search(true);
}

void FindBar::DocumentChanged(bool scroll) {
    index_valid = false;
    matches.clear();
    current = -1;
    if (IsOpen()) Search(scroll);
}

int FindBar::TopPosition() const {
    return std::max(view.GetPointPosition({0, 0}), 0);
}

void FindBar::Search(bool scroll) {
    if (!IsOpen()) return;
    RichSearchQuery query = ParseSearchQuery(edit.GetText());
    if (query.IsEmpty()) {
        matches.clear();
    } else {
        if (!index_valid) {
            index = RichSearchIndex(view.GetDocument());
            index_valid = true;
        }
        matches = FindMatches(index, query);
    }
    // Typing more of a word keeps the match it started on; otherwise the first one in view.
    RichRange shown = view.GetCurrentMatch();
    // With matches at 10, 40 and 90 and the one at 40 shown so far, index 1 stays current; from 95
    // none qualifies and the first is taken.
    int from = shown.IsEmpty() ? TopPosition() : shown.begin;
    current = -1;
    for (size_t i = 0; i < matches.size(); ++i)
        if (matches[i].begin >= from) {
            current = int(i);
            break;
        }
    if (current < 0 && !matches.empty()) current = 0;
    ShowCurrent(scroll);
}

void FindBar::AnnounceCountSoon() {
    KillSetTimeCallback(
        kCountSettleMs, [this] { Announce(*this, GetCountText()); }, this, kCountTimer);
}

void FindBar::PickFromView() {
    if (!IsOpen() || matches.empty()) return;
    int from = TopPosition();
    current = 0;
    for (size_t i = 0; i < matches.size(); ++i)
        if (matches[i].begin >= from) {
            current = int(i);
            break;
        }
    ShowCurrent(false);
}

bool FindBar::SelectMatch(RichRange range) {
    // Ranges are compared by their start alone; with no hit the current match stays as it was.
    for (size_t i = 0; i < matches.size(); ++i)
        if (matches[i].begin == range.begin) {
            current = int(i);
            ShowCurrent(true);
            return true;
        }
    return false;
}

void FindBar::ShowCurrent(bool scroll) {
    if (matches.empty()) {
        current = -1;
        view.ClearMatches();
    } else {
        RichRange now = matches[size_t(current)];
        view.SetMatches(matches, now);
        if (scroll) view.ScrollToRange(now);
    }
    UpdateCount();
}

void FindBar::UpdateCount() {
    if (ParseSearchQuery(edit.GetText()).IsEmpty())
        count.SetText("");
    else if (matches.empty())
        count.SetText(t_("No matches"));
    else
        count.SetText(
            Format(t_("%1 of %2"), {std::to_string(current + 1), std::to_string(matches.size())}));
}

void FindBar::Step(int direction) {
    if (!IsOpen()) {
        Open();
        return;
    }
    if (matches.empty()) return;
    int n = int(matches.size());
    int to = current + direction;
    std::string status;
    if (to >= n) {
        to = 0;
        status = t_("Reached the end of the topic, continued from the top");
    } else if (to < 0) {
        to = n - 1;
        status = t_("Reached the top of the topic, continued from the end");
    }
    current = to;
    ShowCurrent(true);
    if (!status.empty() || wrap_shown) {
        if (WhenStatus) WhenStatus(status);
        wrap_shown = !status.empty();
    }
    KillTimeCallback(this, kCountTimer);
    Announce(*this, status.empty() ? GetCountText() : status + ". " + GetCountText());
}

void FindBar::Next() {
    Step(1);
}

void FindBar::Previous() {
    Step(-1);
}

bool FindBar::Key(dword key, int) {
    switch (key) {
    case K_ESCAPE:
        Close();
        return true;
    case K_RETURN_KEY:
        Next();
        return true;
    case K_SHIFT | K_RETURN_KEY:
        Previous();
        return true;
    case K_ENTER: // the character Enter types after its key code
        // Taken without a second step, since the key code has already moved the match.
        return true;
    default:
        return false;
    }
}
