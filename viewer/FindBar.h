// FindBar: finding text in the document a RichTextView shows, as a bar of controls (an edit
// field, "Previous", "Next", the match count, a close button) that the browser places below
// its view.
//
// Typing searches at once (the engine's matcher, richtext/search/RichSearch.h: words a
// paragraph must all hold, or a "phrase"; case and accents ignored). Every match is highlighted
// in the view and one is the current match, in a stronger colour, scrolled into view. The count
// reads "3 of 17", "No matches", or nothing while the field is empty. Next and Previous move
// the current match and wrap at the ends; a wrap is told through WhenStatus, and the next step
// that does not wrap clears that text again.
//
// Screen readers hear the count as an announcement: after each step ("2 of 17", after a wrap
// "Reached the end of the topic, continued from the top. 1 of 17"), and once the query has
// rested for a moment after typing or opening, not after every key.
//
// Keys in the bar: Enter goes to the next match, Shift+Enter to the previous one, Esc closes the
// bar. Closing clears the highlights and gives the focus back to the view; the query is kept for
// the next Open. The index of the document is made when it is first searched after
// DocumentChanged, so a closed bar costs nothing. GUI thread only.
#pragma once

#include "richtext/search/RichSearch.h"
#include "toolkit/Toolkit.h"
#include "viewer/RichTextView.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class FindBar : public Ctrl {
public:
    explicit FindBar(RichTextView& view);
    ~FindBar() override;

    // Shows the bar (searching the view's document with the query it kept) and puts the focus
    // in its field with the text selected.
    void Open();
    // Hides the bar, clears the highlights and gives the focus to the view.
    void Close();
    bool IsOpen() const { return IsShown(); }

    // Sets the query and searches (as if typed). The current match becomes the first one at or
    // after the top of the view (the first one when none is below it).
    void SetQuery(std::string_view text);
    std::string GetQuery() const { return edit.GetText(); }
    // The view shows another document: an open bar searches it (current match as for SetQuery,
    // scrolled into view only when `scroll`).
    void DocumentChanged(bool scroll = true);
    // Makes the match that starts at range.begin the current one and scrolls to it; false when
    // there is none.
    bool SelectMatch(RichRange range);
    // Picks the current match again from the view's scroll position without scrolling (after
    // the browser restored a saved position).
    void PickFromView();

    // Makes the next Esc that reaches the window (from the view) close the bar rather than the
    // window, once: for a bar the browser opened on the user's behalf (a search result).
    void CloseOnNextEscape() { escape_closes = true; }
    // Closes the bar when CloseOnNextEscape armed it and it is open; answers whether it did.
    bool TakeEscape();

    // Next / previous match, wrapping at the ends; an open bar with no query does nothing.
    void Next();
    void Previous();

    int GetMatchCount() const { return int(matches.size()); }
    // The current match's index, -1 when none.
    int GetCurrent() const { return current; }
    const std::vector<RichRange>& GetMatches() const { return matches; }
    std::string GetCountText() const { return count.GetText(); }
    // The bar's height when shown, in pixels.
    int GetHeight() const;

    // Receives the wrap texts ("" to clear one).
    std::function<void(const std::string&)> WhenStatus;
    // The bar was shown or hidden (its owner lays itself out again).
    std::function<void()> WhenShowChanged;

    EditField& GetEdit() { return edit; }
    Button& GetPreviousButton() { return previous; }
    Button& GetNextButton() { return next; }
    Button& GetCloseButton() { return close; }

    bool Key(dword key, int count) override;
    void Layout() override;

private:
    // Searches the view's document for the field's text; `scroll` scrolls to the current match.
    void Search(bool scroll);
    // Shows matches[current] as current, scrolled into view, and updates the count.
    void ShowCurrent(bool scroll);
    void UpdateCount();
    // Announces the count once the query has rested (typing, opening).
    void AnnounceCountSoon();
    void Step(int direction);
    // The position at the top of the view's visible area.
    int TopPosition() const;

    RichTextView& view;
    EditField edit;
    Button previous, next, close;
    Label count;
    RichSearchIndex index;
    bool index_valid = false;
    std::vector<RichRange> matches;
    int current = -1;
    bool wrap_shown = false;    // the status shows a wrap text of ours
    bool escape_closes = false; // CloseOnNextEscape
};
