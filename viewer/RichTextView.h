// RichTextView: the read-only control that shows one RichText.
//
// The document is laid out as one page as wide as the text area and unbounded in height, and
// only the slice inside the window is painted through the page flow (richtext/layout/PageFlow.h).
// The view scrolls vertically with its scroll bar (a right frame, inside the standard view frame),
// selects text with the mouse, copies it as plain text and hands clicks on links to
// LinkAction.
//
// Units: the scroll bar's position, page and total are in document units (dots of the document
// as given, after SetDocument's scaling); the margins are pixels. The display zoom maps document
// units to pixels; 0/0 means "fit": the control's text width shows `page_width` units.
//
// Mouse: a click places the cursor (Shift+click extends the selection), a drag selects (a
// selection that reaches into a table takes the whole table), a double click selects a word (the
// words the caret's Ctrl+Left/Right stops at) and a third click soon after it the paragraph;
// in a table such a word or paragraph stays inside its cell. After either, Shift+click and the
// drag extend by whole words or paragraphs, as in web browsers. Ctrl+A selects the whole
// document. Every selection made is offered as the desktop's primary selection too (what a
// middle click pastes elsewhere), when the mouse button is up again.
//
// Scrolling moves the pixels already painted and paints only the uncovered strip; a selection
// change repaints only the horizontal bands between the old and the new ends when it can. While
// the control is being resized (until 250 ms after the last size change) embedded objects paint
// as plain boxes.
//
// Keyboard: Tab and Shift+Tab move a link focus through the document's links in reading order
// (scrolled into view, framed with a dotted focus rectangle, the cursor at the link's start and
// nothing selected, so that reading and caret browsing go on from there, the link announced);
// Enter follows the focused link as a click does; Tab past the last link (Shift+Tab before the
// first) clears it and passes the keyboard focus on to the next (previous) control of the
// window. F7 toggles caret browsing: a caret at the cursor that the arrows, Home/End (the line),
// Ctrl+Home/End (the document) and Ctrl+Left/Right (words) move, extending the selection with
// Shift, and H and Shift+H move to the next and previous heading (a labelled paragraph or a heading
// style, HeadingLevel), scrolled into view with its text selected (at the last heading H moves
// nothing). Without caret browsing the arrows, Page Up/Down and Home/End scroll, and H is not the
// view's.
//
// GUI thread only. Nothing here fails: a click outside all text is no position, a missing label
// scrolls nowhere, Copy of an empty document puts an empty text on the clipboard.
#pragma once

#include "richtext/layout/PageTypes.h"
#include "richtext/layout/RichLayout.h"
#include "richtext/layout/RichTextStops.h"
#include "richtext/model/RichRange.h"
#include "richtext/model/RichText.h"
#include "toolkit/Toolkit.h"

#include <cstdint>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LinkPreview;
class PictureWindow;

class RichTextView : public Ctrl {
public:
    RichTextView();
    ~RichTextView() override;

    // Takes the document, scaling it by m/d first when m != d (RichText::ApplyZoom). Scrolls to
    // the top, clears the selection and the highlight, and sets the line step to 100 * m / d.
    // The display zoom is not changed.
    void SetDocument(RichText document, int m = 1, int d = 1);
    // Reads QTF text (ReadQtfDocument, no system colours, no access key) and shows it as
    // SetDocument does.
    void SetQtf(std::string_view qtf, int m = 1, int d = 1);
    const RichText& GetDocument() const { return document; }

    // The display zoom from document units to pixels; 0/0 fits `page_width` into the width.
    // A set zoom is for the usual font DPI of 96: on a desktop whose font DPI differs (Qt's
    // logical DPI of the control's screen), the effective zoom is scaled by DPI / 96 so that the
    // text keeps its size next to the desktop's. The device pixel ratio (a desktop at scale 2)
    // needs nothing here: painting is at the device's resolution.
    void SetZoom(int m, int d);
    // The font DPI the view follows instead of the desktop's (0: the desktop's again).
    void SetTextDpi(int dpi);
    int TextDpi() const;
    // The layout width used while the zoom is 0/0 (document units; 3968 by default).
    void SetPageWidth(int width);
    // The same margin, in pixels, on every side.
    void SetMargins(int pixels);
    // The colour the view is filled with; Null leaves the background unpainted (transparent).
    // Until it is called the view follows the system paper colour, also when it changes.
    void SetBackground(Color color);

    // Scrolls to the first paragraph labelled `label` (exact comparison) and, when `highlight`,
    // highlights it. A label the document does not have leaves the scroll position as it is;
    // the highlight is cleared in any case.
    void ScrollToLabel(std::string_view label, bool highlight = false);
    // Highlights the paragraph holding a document position as a label jump does (-1: none).
    void SetHighlight(int pos);
    // Found text (finding in the document): every range of `ranges` (document positions, in
    // any order, overlapping or not; they are sorted and merged) is painted under the text in
    // the match colour, and `current` (empty: none) over them in the current-match colour.
    // Repaints. SetDocument clears both. With no ranges, painting costs nothing more.
    void SetMatches(std::vector<RichRange> ranges, RichRange current = {});
    // Makes another range the current one (usually one of the matches) and repaints.
    void SetCurrentMatch(RichRange current);
    void ClearMatches();
    // The ranges as painted: sorted by begin, merged where they overlapped or touched.
    const std::vector<RichRange>& GetMatches() const { return matches; }
    RichRange GetCurrentMatch() const { return current_match; }
    // The two colours; by default light yellow and orange, and darker ones on a dark theme.
    // Null restores the default.
    void SetMatchColors(Color all, Color current);
    // Scrolls so that positions [range.begin, range.end) are in view: nothing moves when their
    // lines are all visible already; otherwise they are centred vertically (their top shown
    // first when they are taller than the view).
    void ScrollToRange(RichRange range);

    // The scroll bar's position, in document units; SetScrollPosition clamps to 0 .. total - page.
    int ScrollPosition() const;
    void SetScrollPosition(int y);
    // The text position at the top left of the text area (-1 for an empty document), and a
    // scroll that puts the line holding a position at the top (clamped like SetScrollPosition;
    // -1 changes nothing). Together they keep the place across a change of the document's size.
    int GetTopPosition() const;
    void ScrollToTop(int pos);

    // Puts the selection's plain text (the whole document's when nothing is selected) on the
    // clipboard, as 8-bit text in the system code page and as Unicode text. Paragraphs are
    // separated by CR LF, objects are character 127.
    void Copy();
    // Selects the whole document (Ctrl+A).
    void SelectAll();
    // The word (Ctrl+Left/Right's stops: in plain text letters, digits and '_', otherwise a run
    // of spaces or one other character; in text of other scripts, combining marks, pairs or
    // emoji ICU's word segments) and the paragraph holding a position (in a table cell, the
    // cell's paragraph, without its end); at a paragraph's end the word before it.
    RichRange GetWordRange(int pos) const;
    RichRange GetParagraphRange(int pos) const;
    // The grapheme cluster holding a position, and ICU's word segment holding it (a word, a run
    // of spaces or one piece of punctuation): what the caret steps over and what a screen reader
    // reads as one character and one word. Empty at a paragraph's end and outside paragraphs.
    RichRange GetClusterRange(int pos) const;
    RichRange GetSegmentRange(int pos) const;

    // Called with the link when the user clicks a link. By default the link goes, unchanged, to
    // the desktop's opener (LaunchWebBrowser).
    std::function<void(const std::string&)> LinkAction;
    // When set, a wheel turned with Ctrl held calls this with its delta (120 per notch, positive
    // away from the user) instead of scrolling.
    std::function<void(int zdelta)> WhenZoomWheel;
    // Describes a link for assistive technology (the help window: a topic's title and section);
    // unset, or an empty answer, describes the link by its target as written.
    std::function<std::string(const std::string& target)> LinkDescription;
    // The name assistive technology reads for the view when it has no accessible name of its own
    // (the help window: the topic's title; empty: the document's first heading). Set before
    // SetDocument it names the new document's accessible object, and no name change is sent.
    void SetReaderName(std::string name) { reader_name = std::move(name); }
    const std::string& GetReaderName() const { return reader_name; }
    // Called after the view scrolled (by any means).
    std::function<void()> WhenScroll;
    // Called with the target of the link the mouse is over (or, when it is over none, of the
    // link that has the keyboard's link focus) each time that changes; empty when there is none
    // any more.
    std::function<void(const std::string& target)> WhenLinkHover;
    // When set, the mouse resting half a second on a topic link ("topic://...") shows what
    // this answers for the link in a preview popup beside the mouse (nothing for a text without
    // parts), at the view's text scale, zoom and paper. The popup never takes the focus; it goes
    // away when the mouse leaves the link or the view, at a key, a click, the wheel or a scroll.
    // Web links get none.
    std::function<RichText(const std::string& link)> WhenPreview;
    // The preview popup (null until first shown) and whether it is showing.
    LinkPreview* GetLinkPreview() const { return preview.get(); }
    bool IsPreviewShown() const;
    // The link the pending or shown preview is for (empty: none).
    const std::string& GetPreviewLink() const { return preview_link; }
    // Shows the preview of the link under the mouse now, as the timer does (tests).
    void ShowPreview();
    void HidePreview();
    // The window a click on a picture shown scaled down opens (null until then).
    PictureWindow* GetPictureWindow() const;

    // Called at the end of the pop-up menu (ContextMenu) to add the owner's items (the browser
    // adds Back and Forward).
    std::function<void(Bar&)> WhenContextMenu;

    // For the splash window: no scroll bar at all, and no border.
    RichTextView& NoScrollBar(bool no = true);
    RichTextView& NoFrame();

    // --- State, read-only (the browser and tests) ------------------------------------------------
    int GetLineStep() const { return line_step; }
    int GetZoomNumerator() const { return zoom_m; }
    int GetZoomDenominator() const { return zoom_d; }
    // The zoom in effect: `zoom` (times font DPI / 96 when the DPI is not 96), or for 0/0 the
    // text width over `page_width`.
    int EffectiveZoomNumerator() const;
    int EffectiveZoomDenominator() const;
    // The layout width and the visible height, in document units.
    int LayoutWidth() const;
    int VisibleHeight() const;
    // The scroll bar's total (the document's height on the layout page) and page.
    int ScrollTotal() const;
    int ScrollPage() const;
    int GetCursor() const { return cursor; }
    int GetAnchor() const { return anchor; }
    // The normalised selection last shown (start == end: none).
    int GetSelectionStart() const { return selection_shown_start; }
    int GetSelectionEnd() const { return selection_shown_end; }
    int GetHighlightPos() const { return highlight_pos; }
    bool IsResizing() const { return resizing; }
    // The index of the link that has the link focus in GatherLinks' list, or -1.
    int GetLinkFocus() const { return link_focus; }
    // The range of the focused link (empty when none).
    RichRange GetLinkFocusRange() const;
    // Caret browsing (F7): a caret at the cursor that the arrow keys move.
    void SetCaretBrowsing(bool on);
    bool IsCaretBrowsing() const { return caret_browsing; }
    // The rectangles, in pixels of the view, that frame the focused link (one per line box)
    // and that the caret covers (empty when not shown).
    std::vector<Rect> GetLinkFocusRects() const;
    // What Tab to `link` tells assistive technology: "<its text>, link, <its description>"
    // (LinkDescription's answer, else the target as written).
    std::string LinkAnnouncement(const RichLink& link) const;
    Rect GetCaretRect() const;
    // Puts the cursor (no selection) at the start of the first line that is whole in view (the
    // top line when none is), without scrolling: where reading goes on after a scroll the
    // program made, as going back in the history.
    void PlaceCursorAtTop();
    // The headings' paragraphs, [first position, end mark), in document order (HeadingLevel).
    const std::vector<RichRange>& Headings();
    // H (forward) or Shift+H: the next or previous heading; false when there is none.
    bool MoveToHeading(bool forward);

    // The labels of the document as the view lays it out: their positions and page positions
    // (document units on the layout page), in document order.
    std::vector<RichValuePos> GetLabelPositions() const;

    // The text position under a point of the view, or -1 when there is none (empty document).
    int GetPointPosition(Point p) const;
    // The link at a text position under the point `p` (objects answer through their type); empty
    // when there is none.
    std::string GetLinkAt(int pos, Point p) const;
    // The pop-up menu of a right click over `link` (empty: over no link): "Copy" (Ctrl+C),
    // "Select All" (Ctrl+A); over a link "Open Link" and "Copy Link Address" (the link as
    // written, a topic link as its "topic://" text); then what WhenContextMenu adds. Without a
    // link given, the menu is that of the link with the keyboard's link focus (if any).
    void ContextMenu(Bar& bar);
    void ContextMenu(Bar& bar, const std::string& link);

    // --- Positions for assistive technology (viewer/RichTextAccessible.h) ------------------------
    // Selects from `anchor` to `cursor` (clamped to 0 .. the document's length) as a drag would,
    // scrolls the cursor into view and repaints; equal positions clear the selection and move
    // the cursor there.
    void SetSelection(int anchor, int cursor);
    // The character cell of a position, on its line, in view pixels (scrolled, margins added).
    Rect GetPositionRect(int pos) const;
    // The same in document units on the layout page, unscrolled.
    RichCaret GetPositionCaret(int pos) const;

    // Test hook: when set, the document is painted on the surface this answers for the control's
    // own surface (for instance a recording wrapper around it); nullptr paints on the control's
    // surface.
    std::function<Draw*(Draw&)> document_draw_hook;

    // --- Toolkit entry points --------------------------------------------------------------------
    void Paint(Draw& w) override;
    void MouseMove(Point p, dword keyflags) override;
    void LeftDown(Point p, dword keyflags) override;
    void LeftRepeat(Point p, dword keyflags) override;
    void LeftDouble(Point p, dword keyflags) override;
    void LeftTriple(Point p, dword keyflags) override;
    void LeftUp(Point p, dword keyflags) override;
    void RightDown(Point p, dword keyflags) override;
    void MouseWheel(Point p, int zdelta, dword keyflags) override;
    Image CursorImage(Point p, dword keyflags) override;
    bool Key(dword key, int count) override;
    void MouseLeave() override;
    void Layout() override;
    // A new desktop palette: the view repaints with the new paper (and the dark theme follows).
    void ThemeChanged() override;

private:
    // --- Geometry and zoom, the document (RichTextView.cpp) --------------------------------------
    // The layout page: (0, 0) to (layout width, INT_MAX).
    Rect LayoutPage() const;
    // The page context of every walk of the view's document: the layout page, objects fitted
    // to its width.
    RichPageContext PageContext() const;
    // Pixels of the scroll position at the effective zoom.
    int ScrollPixels() const;
    void UpdateScrollBar();

    int margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
    Color background;
    bool system_background = true; // until SetBackground: fill with the current system paper
    int zoom_m = 0, zoom_d = 0;
    int page_width = 3968;
    int text_dpi = 0; // the font DPI followed; 0: the desktop's
    ScrollBar scroll_bar;
    RichText document;
    bool resizing = false;
    int line_step = 100;
    bool scroll_bar_shown = true;

    // --- Painting and scrolling (RichTextViewPaint.cpp) ------------------------------------------
    // The scroll bar moved: move the painted pixels and paint the uncovered strip.
    void Scrolled();
    // Repaints the band between the caret lines of two positions.
    void RefreshBand(int pos1, int pos2);
    // Scrolls the least that shows the caret of `pos`, preferring its top.
    void ScrollIntoView(int pos);

    Point scroll_origin; // the scroll, in pixels, of what was painted last

    // --- Selection, mouse and clipboard (RichTextViewSelection.cpp) ------------------------------
    enum SelectUnit { SELECT_CHARACTERS, SELECT_WORDS, SELECT_PARAGRAPHS };
    // Normalises cursor/anchor and repaints what changed of the selection.
    void RefreshSelection();
    RichRange UnitRange(int pos) const;
    // Selects by the unit from the unit first selected to the one holding `pos`.
    void ExtendByUnit(int pos);
    // A press of the left button, the third click of a word's double click or not.
    void Press(Point p, dword keyflags, bool third);
    // Offers the selection as the primary selection (or, while the mouse is captured, once the
    // button is up).
    void OfferSelection();
    // The plain text of the selection shown.
    std::u16string SelectedText() const;

    // The caret stops of one paragraph: the one the cursor was last in. They hold for the
    // document of `serial` and the paragraph of positions [start, start + stops.Length()] (its
    // end mark included); serial -1: nothing cached.
    struct CaretStops {
        int serial = -1;
        int start = 0;
        bool complex = false; // the text needs more than one advance per unit
        std::u16string text;  // the paragraph's plain text
        RichTextStops stops;
    };
    // The stops of the paragraph holding `pos`, computed again only when `pos` lies outside the
    // cached one or the document changed; null when no paragraph holds `pos`.
    const CaretStops* StopsAt(int pos) const;
    // `pos`, or when it falls inside a grapheme cluster the cluster's edge on the side of
    // `forward`: the caret and the selection's ends never split a character.
    int ClusterEdge(int pos, bool forward) const;
    // Whether a word starts at `pos`: by ICU's word boundaries in text that needs them, by
    // IsWordUnit in plain text.
    bool IsWordStartAt(int pos) const;

    mutable CaretStops caret_stops;
    int document_serial = 0; // counts SetDocument's documents

    int selection_shown_start = 0, selection_shown_end = 0;
    int cursor = 0, anchor = 0;
    SelectUnit select_unit = SELECT_CHARACTERS;
    RichRange unit_origin;      // the word or paragraph the double or triple click selected
    bool double_armed = false;  // a double click selected a word: a third click may follow
    bool offer_pending = false; // a selection to offer when the button is up
    std::string mouse_link;     // the link under the mouse

    // --- Found text and labels (RichTextViewFind.cpp) --------------------------------------------
    int highlight_pos = -1;
    std::vector<RichRange> matches; // sorted, merged
    RichRange current_match;
    Color match_color = Color::Null(), current_match_color = Color::Null(); // Null: default

    // --- Keyboard: link focus, caret browsing, line and word moves (RichTextViewKeyboard.cpp) ----
    // A new document: no link focus, no hovered link, links gathered again when needed.
    void ResetKeyboardState();
    const std::vector<RichLink>& Links();
    // Tab (forward) or Shift+Tab: the next link, or out of the view past the ends.
    void MoveLinkFocus(bool forward);
    void SetLinkFocus(int index);
    // Rectangles of a range's line boxes, in document units on the layout page.
    std::vector<Rect> RangeBoxes(RichRange range) const;
    // Cursor at range.begin, anchor at range.end: the range selected, read from its start.
    void SelectForReading(RichRange range);
    // The caret's rectangle in document units.
    Rect CaretBox() const;
    // A caret browsing key: moves the cursor (and with Shift keeps the anchor); false for keys
    // that do not move it.
    bool CaretKey(dword key);
    int LineEdge(int pos, bool end) const;
    int VerticalNeighbour(int pos, bool down) const;
    int WordEdge(int pos, bool forward) const;
    // The caret and the link focus, over the painted document (offset by the scroll).
    void PaintKeyboardMarks(Draw& w) const;
    // Reports the link under the mouse (or, without one, the focused link) when it changed.
    void UpdateLinkHover();
    // Repaints the pixels of some document-unit rectangles.
    void RefreshBoxes(const std::vector<Rect>& boxes);

    std::vector<RichLink> links;
    bool links_gathered = false;
    std::vector<RichRange> headings; // the heading paragraphs, gathered when first needed
    bool headings_gathered = false;
    int link_focus = -1;
    bool caret_browsing = false;
    std::string hovered_link; // the target last reported to WhenLinkHover
    std::string reader_name;  // SetReaderName

    // --- Link preview and pictures shown scaled down (RichTextViewPreview.cpp) -------------------
    // Starts (or restarts) the preview timer for the link under the mouse.
    void SchedulePreview(Point p);
    // A click at `p` (text position `pos`) on a picture drawn smaller than its size opens the
    // picture window; false when there is no such picture there.
    bool OpenScaledPicture(Point p, int pos);

    std::unique_ptr<LinkPreview> preview;
    std::string preview_link;
    Point preview_point;                // where the mouse rests, on the screen
    int document_m = 1, document_d = 1; // SetDocument's scale, for the preview's text
    std::unique_ptr<PictureWindow> picture_window;
};
