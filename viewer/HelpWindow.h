// HelpWindow: the topic browser. A top-level window with a tool bar and a RichTextView that
// shows one topic at a time, follows links, keeps back and forward history, steps the text size
// and prints the current topic.
//
// Links that name a registered topic ("topic://package/group/topic#label", see
// topics/TopicStore.h) are shown. A "topic://" link that names none changes nothing here and
// only says so in the status line (nothing on the desktop opens that scheme); every other link
// (web and e-mail addresses, a bare "#label") goes unchanged to the desktop's opener
// (LaunchWebBrowser) and changes nothing here; when the desktop has no program for it, the
// status line says "No program is set to open <link>".
//
// Failures reach the user: a print job that fails shows a message box saying what failed, and
// the status line says the same. The window has no status bar of its own; WhenStatus receives
// the status line's texts (the program's main window shows them in its status bar).
//
// A derived window (the program's main window) may replace how pages are read (ReadPage),
// adjust each document before it is shown (PrepareDocument) and add tool bar items after the
// browser's own (ExtendToolBar, called on every rebuild of the tool bar).
//
// Finding: a find bar below the view (FindBar) searches the topic shown; it stays open when
// another topic is shown and searches that one. A search pane (SearchPane) beside the view
// searches every topic (GetSearchLinks) and opens a result scrolled to its match, with the find
// bar open on the query. The window's menus offer both (the browser's own keys are Esc and the
// text size keys).
//
// History and bookmarks: Go Back and Go Forward drop down the places behind them by title
// (BackMenu, ForwardMenu). Bookmarks (Bookmarks.h) keep places across runs in the user's data
// folder; the window reads their file only when asked (LoadBookmarks) and when it changed.
//
// Side panes: the splitter's left pane shows one side pane at a time, or none, and then the
// view fills the window. Three of them have a tab in a tab bar above the pane shown, "Topics"
// (the topics pane, TopicsPane, shown by ShowTopics), "Index" (the keyword index, IndexPane,
// shown by ShowIndex) and "Search" (the search pane); choosing a tab shows its pane.
//
// The text scale text_size/text_scale (160/1000 at start, 96 pixels per inch) is applied to the
// document itself; the view's own zoom is 1/1. GUI thread only.
#pragma once

#include "richtext/model/RichText.h"
#include "toolkit/Toolkit.h"
#include "topics/TopicStore.h"
#include "viewer/Bookmarks.h"
#include "viewer/FindBar.h"
#include "viewer/History.h"
#include "viewer/IndexPane.h"
#include "viewer/PrintJob.h"
#include "viewer/RichTextView.h"
#include "viewer/SearchPane.h"
#include "viewer/TopicsPane.h"

#include <functional>
#include <string>
#include <vector>

class BookmarksDialog;

class HelpWindow : public TopWindow {
public:
    HelpWindow();
    ~HelpWindow() override;

    // --- Hooks ---------------------------------------------------------------------------------
    // The page a link names; default FindTopicPage. Empty text means the link names no topic.
    virtual TopicPage ReadPage(const std::string& link);
    // Called with each freshly read document before it is shown; default does nothing.
    virtual void PrepareDocument(RichText& document);
    // Called at the end of filling the tool bar; default adds nothing.
    virtual void ExtendToolBar(Bar& bar);
    // The links the search pane searches, in topic order; default every registered topic in
    // registration order. Read (ReadPage, PrepareDocument) when the pane first opens.
    virtual std::vector<std::string> GetSearchLinks();
    // The topics the topics pane and the index list, in their order; default GetSearchLinks.
    // Read when the pane first opens.
    virtual std::vector<std::string> GetTopicLinks();

    // --- Operations ------------------------------------------------------------------------------
    // Goes to a link: a topic is shown and the previous place pushed on the back history
    // (forward history cleared); a "topic://" link that names no topic gives the status text
    // "Topic not found: <link>"; any other link goes to the desktop's opener. The view's
    // LinkAction.
    void OpenLink(const std::string& link);
    // Shows a topic without touching the history; false (and nothing changed but the tool bar)
    // when the link is empty or names no topic.
    bool ShowTopic(const std::string& link);
    // Tool bar commands.
    void GoBack();
    void GoForward();
    // Goes `steps` places back / forward, exactly as that many GoBack / GoForward would (it
    // stops where a place cannot be loaded any more). What the history menus choose.
    void GoBackSteps(int steps);
    void GoForwardSteps(int steps);
    // The drop-down menus of "Go Back" and "Go Forward": the places of that history by title
    // (the link when the topic had none), the nearest first; the i-th (from 1) goes i steps.
    void BackMenu(Bar& bar);
    void ForwardMenu(Bar& bar);
    // Steps the text size 160 -> 180 -> 200 -> 220 -> 120 -> 140 -> 160 and reloads the topic.
    // This and the three below announce the new size to screen readers.
    void StepTextSize();
    // The text size keys' commands: the next larger / smaller of those six sizes (nothing past
    // 220 or below 120), or back to the starting 160. Unlike StepTextSize they keep the place:
    // the paragraph at the top of the view stays at the top. The window's keys Ctrl+Plus
    // (Ctrl+= with or without Shift, keypad Plus), Ctrl+Minus (and keypad Minus), Ctrl+0, and
    // Ctrl with the mouse wheel run them.
    void LargerText();
    void SmallerText();
    void NormalTextSize();
    // Prints the current topic as written (without the text size) on a 3968 x 6074-dot page.
    // A failure gives "Printing failed: <what failed>" in a message box and as status text.
    void PrintTopic();
    // Shows the pages PrintTopic would print in the print preview dialog, from which the user
    // can print them; a failure is reported as PrintTopic reports it.
    void PreviewTopic();
    // The tool bar's content: "Go Back", "Go Forward", gap, "Font size", gap, "Print", then
    // ExtendToolBar. RefreshToolBar rebuilds the tool bar from it.
    void FillToolBar(Bar& bar);
    void RefreshToolBar();

    // --- Finding ---------------------------------------------------------------------------------
    // Opens the find bar with the focus in its field (the text it kept selected).
    void FindInTopic();
    // The next / previous match of the find bar, wrapping; opens the bar when it is closed.
    void FindNext();
    void FindPrevious();
    FindBar& GetFindBar() { return find; }
    // Shows the search pane with the focus in its field (the text it kept selected).
    void SearchAllTopics();
    // Hides the search pane and gives the focus to the view.
    void CloseSearch();
    // Shows a topic scrolled to a match with the find bar open on the query, the focus in the
    // view (the next Esc there closes the find bar). What the search pane's results do.
    void OpenSearchResult(const std::string& link, RichRange match, const std::string& query);
    SearchPane& GetSearchPane() { return search; }

    // --- Side panes ------------------------------------------------------------------------------
    // Registers a control as a side pane (hidden until shown).
    void AddSidePane(Ctrl& pane);
    // Shows a registered side pane beside the view, hiding the one shown before; nullptr shows
    // the view alone.
    void ShowSidePane(Ctrl* pane);
    Ctrl* GetSidePane() const { return side_pane; }

    // --- Topics pane -----------------------------------------------------------------------------
    // The topics pane (TopicsPane, the tree) as a side pane: every topic (GetTopicLinks, read
    // when the pane is first shown) by title, each with its labelled paragraphs by their text as
    // children (values: the topic's link, with "#label" for a section). Selecting, clicking or
    // Enter on a node opens it; the node of the topic shown, or of its section at the top of the
    // view, is selected as the view scrolls.
    void ShowTopics(bool show);
    bool IsTopicsShown() const { return side_pane == &tree; }
    // The topics pane, also as the tree control it is.
    TopicsPane& GetTopicsPane() { return tree; }
    TreeCtrl& GetTopicsTree() { return tree; }

    // --- Index pane ------------------------------------------------------------------------------
    // The keyword index of the topics (GetTopicLinks, read when the pane is first shown) as a
    // side pane, with the focus in its filter field. Enter or a click on an entry opens it
    // (OpenIndexEntry); Esc in the pane hides it and gives the focus to the view.
    void ShowIndex(bool show);
    bool IsIndexShown() const { return side_pane == &index_pane; }
    IndexPane& GetIndexPane() { return index_pane; }
    // Shows a topic scrolled to a position, the line holding it at the top and its paragraph
    // highlighted as a label jump highlights it, with the focus in the view. A visit, as
    // OpenLink is, unless the view shows that place already.
    void OpenIndexEntry(const std::string& link, int pos);
    // The tabs of the three side panes: "Topics", "Index", "Search".
    TabBar& GetPaneTabs() { return pane_tabs; }

    // --- Bookmarks -------------------------------------------------------------------------------
    // Kept in Bookmarks::DefaultPath(), read by LoadBookmarks (not by the constructor) and
    // read again before each use when another window or run changed the file. Messages (a
    // broken file set aside, a bookmark that could not be saved) go to the status line.
    void LoadBookmarks();
    // Ctrl+D: a bookmark of the place shown (link, scroll position, title); nothing without a
    // topic. The status line says "Bookmark added: <title>", or why it could not be saved.
    void AddBookmark();
    // Opens a bookmark as OpenLink does, then scrolls to its position.
    void OpenBookmark(const Bookmarks::Bookmark& mark);
    // The "Organise Bookmarks" dialog (rename, delete, move up and down), modal.
    void OrganiseBookmarks();
    // "Add Bookmark" (Ctrl+D), "Organise Bookmarks…", a separator, then the bookmarks by title,
    // each opening it (OpenBookmark).
    void BookmarksMenu(Bar& bar);
    Bookmarks& GetBookmarks() { return bookmarks; }
    // Test hook: runs instead of the dialog's modal loop (the dialog is built and shown).
    std::function<void(BookmarksDialog&)> WhenOrganiseBookmarks;

    // Esc closes the window (once after a search result was opened, it closes the find bar
    // that opened with it instead); the text size keys change the text size; Ctrl+D adds a
    // bookmark; every other key goes to the view.
    bool Key(dword key, int count) override;
    // The splitter fills the window above the find bar (when that is shown).
    void Layout() override;

    // Receives the status line's texts (failures the user should see); none by default.
    std::function<void(const std::string&)> WhenStatus;
    // Receives what the status line says of the link under the mouse or with the keyboard's
    // link focus (LinkStatusText), and an empty text when there is no such link any more.
    std::function<void(const std::string&)> WhenLinkStatus;
    // A link as the status line names it: a topic link by its topic's title (ReadPage), any
    // other link (and a topic link that names no topic) as written.
    std::string LinkStatusText(const std::string& link);
    // A link as assistive technology describes it (the view's LinkDescription): a topic link by
    // its section's text and its topic's title ("Browsing, in <title>"; the title alone without
    // a label; a label without text by its name), any other link (and a topic link that names no
    // topic) as written.
    std::string LinkDescription(const std::string& link);

    // --- State, read-only ------------------------------------------------------------------------
    RichTextView& GetView() { return view; }
    const RichTextView& GetView() const { return view; }
    ToolBar& GetToolBar() { return toolbar; }
    int GetTextSize() const { return text_size; }
    int GetTextScale() const { return text_scale; }
    const History& GetHistory() const { return history; }
    const std::vector<HistoryEntry>& GetBackHistory() const { return history.GetBack(); }
    const std::vector<HistoryEntry>& GetForwardHistory() const { return history.GetForward(); }
    const std::string& GetCurrentLink() const { return current_link; }
    const std::string& GetCurrentLabel() const { return current_label; }

protected:
    RichTextView view;
    TopicsPane tree;
    Splitter splitter;
    ToolBar toolbar;
    int text_size = 1;
    int text_scale = 1;
    History history; // back and forward
    std::string current_link;
    std::string current_label;
    FindBar find{view};
    Bookmarks bookmarks{Bookmarks::DefaultPath()};
    Ctrl side; // the splitter's left pane: holds the side panes
    SearchPane search;
    IndexPane index_pane;
    TabBar pane_tabs; // docked on top of `side`

private:
    // Shows the current topic again at the current text size (no history change).
    void Reload();
    // Reloads at another text size with the paragraph at the top of the view kept there.
    void ResizeTextInPlace(int size);
    // Tells screen readers the text size, in per cent of the normal size ("Text size 112 %").
    void AnnounceTextSize();
    // Ctrl + wheel: a step per notch (120) turned, accumulated for finer wheels.
    void ZoomWheel(int zdelta);
    // Reads the topics into the topics pane (once).
    void FillTopics();
    // Reads the topics into the index pane (once).
    void FillIndex();
    // The user chose a tab of pane_tabs.
    void PaneTabChosen();
    // Selects the topics pane's node of the topic shown, or of its section at the top of the
    // view.
    void SyncTopics();
    // Goes to a topics pane node's link: the place in the topic shown, or the topic opened.
    void OpenTopicsNode(const std::string& value);
    // Reads the bookmarks file again when it changed, telling the status line what Load tells.
    void SyncBookmarks();
    // The places of a history direction, the nearest first, each going that many steps by `go`.
    void HistoryMenu(Bar& bar, History::Direction direction, void (HelpWindow::*go)(int));
    // Shows the next place of the history in `direction`, the current place kept for the way
    // back.
    void GoHistory(History::Direction direction);
    // The place shown, as the history keeps it.
    HistoryEntry Here() const;
    // Hands a text to WhenStatus, when set.
    void Status(const std::string& text);
    // "Printing failed: <what failed>" as status text and in a message box, for a failure.
    void ReportPrintFailure(const PrintResult& result);

    std::string current_title; // the title of the topic shown
    Ctrl* side_pane = nullptr; // the side pane shown
    int wheel_delta = 0;       // Ctrl + wheel turned and not yet stepped
};
