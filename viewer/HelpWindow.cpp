#include "viewer/HelpWindow.h"

#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"
#include "viewer/BookmarksDialog.h"
#include "viewer/LinkPreview.h"
#include "viewer/PrintJob.h"

#include <algorithm>
#include <string_view>

namespace {

// The text scale is in 1/1000; the browser starts at 160/1000, 96 pixels per inch.
constexpr int kTextScale = 1000;
constexpr int kStartTextSize = 160;
// The text sizes the text size keys step through: the Font size button's cycle, in order.
constexpr int kTextSizes[] = {120, 140, 160, 180, 200, 220};
constexpr int kWheelNotch = 120;
// The page the browser prints on, in dots: an A4 sheet's text area.
constexpr Rect kPrintPage = {0, 0, 3968, 6074};
// Splitter position of the (hidden) tree pane, in 1/10000 of the width.
constexpr int kTreeShare = 3000;
// The window's rectangle at construction: the work area less this on every side.
constexpr int kWorkAreaInset = 80;
constexpr int kToolBarGap = 8;
// The tabs of the side panes, in their order.
enum PaneTab { kTopicsTab, kIndexTab, kSearchTab };
// Links in this scheme are ours: nothing on the desktop opens them.
constexpr std::string_view kTopicScheme = "topic://";

// Spaces, tabs, line and paragraph separators: the units a section's text is simplified at.
bool IsSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The text without spaces at its ends, every run of spaces inside it one ' '.
std::u16string Simplified(const std::u16string& text) {
    std::u16string out;
    bool space = false;
    for (char16_t c : text) {
        if (IsSpace(c)) {
            space = !out.empty();
            continue;
        }
        if (space) out += u' ';
        space = false;
        out += c;
    }
    return out;
}

Image ToolImage(const char* name) {
    return GetImage("CtrlImg", name);
}

} // namespace

HelpWindow::HelpWindow() {
    splitter.Horz(side, view).SetPos(kTreeShare);
    AddSidePane(tree);
    AddSidePane(index_pane);
    AddSidePane(search);
    pane_tabs.Add(t_("Topics"));
    pane_tabs.Add(t_("Index"));
    pane_tabs.Add(t_("Search"));
    pane_tabs.WhenSel = [this] { PaneTabChosen(); };
    side.AddFrame(pane_tabs);
    index_pane.WhenOpen = [this](const KeywordIndex::Entry& e) { OpenIndexEntry(e.link, e.pos); };
    index_pane.WhenEscape = [this] {
        if (IsIndexShown()) ShowSidePane(nullptr);
        view.SetFocus();
    };
    search.WhenOpen = [this](const std::string& link, RichRange match, const std::string& query) {
        OpenSearchResult(link, match, query);
    };
    search.WhenEscape = [this] { CloseSearch(); };
    Add(splitter);
    Add(find);
    find.WhenShowChanged = [this] { Layout(); };
    find.WhenStatus = [this](const std::string& text) { Status(text); };
    splitter.Zoom(1);
    Sizeable().MinimizeBox().MaximizeBox();
    Title(t_("Help"));
    view.LinkAction = [this](const std::string& link) { OpenLink(link); };
    view.WhenPreview = [](const std::string& link) { return BuildLinkPreview(link); };
    view.WhenZoomWheel = [this](int zdelta) { ZoomWheel(zdelta); };
    // The view's pop-up menu ends with the history's steps that can be taken.
    view.WhenContextMenu = [this](Bar& bar) {
        if (!history.CanGo(History::BACK) && !history.CanGo(History::FORWARD)) return;
        bar.Separator();
        if (history.CanGo(History::BACK))
            bar.Add(t_("Back"), ToolImage("go_back"), [this] { GoBack(); }).Key(K_ALT_LEFT);
        if (history.CanGo(History::FORWARD))
            bar.Add(t_("Forward"), ToolImage("go_forward"), [this] { GoForward(); })
                .Key(K_ALT_RIGHT);
    };
    view.WhenScroll = [this] { SyncTopics(); };
    view.LinkDescription = [this](const std::string& link) { return LinkDescription(link); };
    view.WhenLinkHover = [this](const std::string& target) {
        if (WhenLinkStatus) WhenLinkStatus(target.empty() ? target : LinkStatusText(target));
    };
    AddFrame(toolbar);
    view.SetZoom(1, 1);
    text_size = kStartTextSize;
    Reload();
    view.SetMargins(2);
    Rect area = GetWorkArea();
    SetRect({area.left + kWorkAreaInset, area.top + kWorkAreaInset, area.right - kWorkAreaInset,
             area.bottom - kWorkAreaInset});
    tree.WhenSelect = [this](const std::string& value) { OpenLink(value); };
    tree.WhenOpen = [this](const std::string& value) { OpenTopicsNode(value); };
    Icon(ToolImage("help"));
    RefreshToolBar();
}

HelpWindow::~HelpWindow() = default;

// --- Hooks -------------------------------------------------------------------------------------

TopicPage HelpWindow::ReadPage(const std::string& link) {
    return FindTopicPage(link);
}

void HelpWindow::PrepareDocument(RichText&) {}

void HelpWindow::ExtendToolBar(Bar&) {}

std::vector<std::string> HelpWindow::GetSearchLinks() {
    std::vector<std::string> links;
    for (const TopicListing& t : ListTopics())
        links.push_back(std::string(kTopicScheme) + t.package + "/" + t.group + "/" + t.topic);
    return links;
}

std::vector<std::string> HelpWindow::GetTopicLinks() {
    return GetSearchLinks();
}

// --- Topics and history --------------------------------------------------------------------------

bool HelpWindow::ShowTopic(const std::string& link) {
    if (link.empty()) return false;
    TopicPage page = ReadPage(link);
    RefreshToolBar();
    if (page.text.empty()) return false;
    current_label = page.label;
    current_link = page.link;
    current_title = page.title;
    Title(page.title);
    // Screen readers name the view by the topic's title: the new document's object has it from
    // the start (a name change of the object a reader reads would reach it without the name).
    view.SetReaderName(page.title);
    RichText document = ReadQtfDocument(page.text);
    PrepareDocument(document);
    view.SetDocument(std::move(document), text_size, text_scale);
    view.ScrollToLabel(current_label, true);
    // Reading (a screen reader's say-all, caret browsing) starts at the section shown.
    if (view.GetHighlightPos() >= 0)
        view.SetSelection(view.GetHighlightPos(), view.GetHighlightPos());
    find.DocumentChanged();
    tree.ShowPlace(current_link);
    SyncTopics();
    return true;
}

HistoryEntry HelpWindow::Here() const {
    return {current_link, view.ScrollPosition(), current_title};
}

void HelpWindow::OpenLink(const std::string& link) {
    const HistoryEntry here = Here();
    if (ShowTopic(link)) {
        history.Visit(here);
        RefreshToolBar();
    } else if (link.starts_with(kTopicScheme)) {
        Status(Format(t_("Topic not found: %1"), {link}));
    } else if (!LaunchWebBrowser(link)) {
        // The desktop would only have said so on standard error.
        Status(Format(t_("No program is set to open %1"), {link}));
    }
}

std::string HelpWindow::LinkStatusText(const std::string& link) {
    if (link.starts_with(kTopicScheme)) {
        TopicPage page = ReadPage(link);
        if (!page.text.empty() && !page.title.empty()) return page.title;
    }
    return link;
}

std::string HelpWindow::LinkDescription(const std::string& link) {
    if (!link.starts_with(kTopicScheme)) return link;
    TopicPage page = ReadPage(link);
    if (page.text.empty() || page.title.empty()) return link;
    if (page.label.empty()) return page.title;
    // The section: the labelled paragraph's text (the label itself when it has none).
    std::string section = page.label;
    RichText document = ReadQtfDocument(page.text);
    PrepareDocument(document);
    for (const TopicsPane::Section& s : TopicsPane::GetSections(document)) {
        if (s.label != page.label) continue;
        const std::string text = WideToUtf8(Simplified(Utf8ToWide(s.text)));
        if (!text.empty()) section = text;
        break;
    }
    return section + ", in " + page.title;
}

void HelpWindow::Status(const std::string& text) {
    if (WhenStatus) WhenStatus(text);
}

void HelpWindow::GoHistory(History::Direction direction) {
    const HistoryEntry here = Here();
    const HistoryEntry* next = history.Next(direction);
    if (!next) return;
    const HistoryEntry target = *next;
    if (!ShowTopic(target.link)) return;
    view.SetScrollPosition(target.scroll);
    view.PlaceCursorAtTop();
    find.PickFromView();
    history.Step(direction, here);
    RefreshToolBar();
}

void HelpWindow::GoBack() {
    GoHistory(History::BACK);
}

void HelpWindow::GoForward() {
    GoHistory(History::FORWARD);
}

void HelpWindow::GoBackSteps(int steps) {
    // Step by step, so that every place in between is left as a step leaves it (its scroll
    // position as shown); a step that cannot load its place ends the walk there.
    for (int i = 0; i < steps && history.CanGo(History::BACK); ++i) {
        const size_t before = history.GetBack().size();
        GoBack();
        if (history.GetBack().size() == before) break;
    }
}

void HelpWindow::GoForwardSteps(int steps) {
    for (int i = 0; i < steps && history.CanGo(History::FORWARD); ++i) {
        const size_t before = history.GetForward().size();
        GoForward();
        if (history.GetForward().size() == before) break;
    }
}

void HelpWindow::HistoryMenu(Bar& bar, History::Direction direction, void (HelpWindow::*go)(int)) {
    const std::vector<HistoryEntry>& places = history.Places(direction);
    int steps = 0;
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        const int n = ++steps;
        bar.Add(it->title.empty() ? it->link : it->title, [this, go, n] { (this->*go)(n); })
            .Help(it->link);
    }
}

void HelpWindow::BackMenu(Bar& bar) {
    HistoryMenu(bar, History::BACK, &HelpWindow::GoBackSteps);
}

void HelpWindow::ForwardMenu(Bar& bar) {
    HistoryMenu(bar, History::FORWARD, &HelpWindow::GoForwardSteps);
}

// --- Bookmarks -----------------------------------------------------------------------------------

namespace {

// Bookmarks keep their scroll position in dots of the topic as written, so that a bookmark
// made at one text size opens at the same place at another.
// Both round to the nearest, so that a bookmark opened at the size it was made at lands on its
// scroll position exactly.
int ToDots(int scroll, int size, int scale) {
    return size > 0 ? int((int64_t(scroll) * scale + size / 2) / size) : scroll;
}
int FromDots(int dots, int size, int scale) {
    return scale > 0 ? int((int64_t(dots) * size + scale / 2) / scale) : dots;
}

} // namespace

void HelpWindow::LoadBookmarks() {
    if (std::optional<std::string> note = bookmarks.Load()) Status(*note);
}

void HelpWindow::SyncBookmarks() {
    if (std::optional<std::string> note = bookmarks.Reload()) Status(*note);
}

void HelpWindow::AddBookmark() {
    if (current_link.empty()) return;
    // A file set aside now is said together with the outcome, which would hide it.
    std::optional<std::string> note = bookmarks.Reload();
    const std::string title = current_title.empty() ? current_link : current_title;
    bookmarks.Add({current_link, ToDots(view.ScrollPosition(), text_size, text_scale), title});
    std::string outcome;
    if (std::optional<std::string> error = bookmarks.Save())
        outcome = *error;
    else
        outcome = Format(t_("Bookmark added: %1"), {title});
    Status(note ? *note + " \u2014 " + outcome : outcome);
}

void HelpWindow::OpenBookmark(const Bookmarks::Bookmark& mark) {
    OpenLink(mark.link);
    if (current_link == mark.link)
        view.SetScrollPosition(FromDots(mark.scroll, text_size, text_scale));
}

void HelpWindow::OrganiseBookmarks() {
    SyncBookmarks();
    BookmarksDialog dialog(bookmarks);
    dialog.Owner(*this);
    dialog.WhenStatus = [this](const std::string& text) { Status(text); };
    if (WhenOrganiseBookmarks) {
        dialog.Open();
        WhenOrganiseBookmarks(dialog);
        dialog.Close();
        return;
    }
    dialog.Execute();
}

void HelpWindow::BookmarksMenu(Bar& bar) {
    SyncBookmarks();
    bar.Add(!current_link.empty(), t_("Add Bookmark"), Image(), [this] { AddBookmark(); })
        .Key(K_CTRL | K_D)
        .Help(t_("Keep a bookmark of the place shown"));
    bar.Add(t_("Organise Bookmarks…"), [this] { OrganiseBookmarks(); })
        .Help(t_("Rename, delete or reorder the bookmarks"));
    bar.Separator();
    for (const Bookmarks::Bookmark& mark : bookmarks.GetList())
        bar.Add(mark.title.empty() ? mark.link : mark.title, [this, mark] { OpenBookmark(mark); })
            .Help(mark.link);
}

// --- Text size and printing ----------------------------------------------------------------------

void HelpWindow::StepTextSize() {
    int s = text_size / 20;
    if (unsigned(s - 6) > 4u)
        text_size = 120;
    else
        text_size = (s + 1) * 20;
    Reload();
    AnnounceTextSize();
}

void HelpWindow::LargerText() {
    // The first size strictly above the present one: 160 gives 180, while 220 finds none and
    // nothing changes.
    const int* next = std::upper_bound(std::begin(kTextSizes), std::end(kTextSizes), text_size);
    if (next != std::end(kTextSizes)) ResizeTextInPlace(*next);
}

void HelpWindow::SmallerText() {
    // The first size not below the present one, whose left neighbour is wanted: 160 gives 140, and
    // 120 has none.
    const int* at = std::lower_bound(std::begin(kTextSizes), std::end(kTextSizes), text_size);
    if (at != std::begin(kTextSizes)) ResizeTextInPlace(*(at - 1));
}

void HelpWindow::NormalTextSize() {
    ResizeTextInPlace(kStartTextSize);
}

void HelpWindow::ResizeTextInPlace(int size) {
    if (size == text_size) return;
    // The start of the topic stays the start (the first line may begin below the top).
    bool at_start = view.ScrollPosition() == 0;
    int top = view.GetTopPosition();
    text_size = size;
    Reload();
    if (at_start)
        view.SetScrollPosition(0);
    else
        view.ScrollToTop(top);
    AnnounceTextSize();
}

void HelpWindow::AnnounceTextSize() {
    Announce(view,
             Format(t_("Text size %1 %"), {std::to_string(text_size * 100 / kStartTextSize)}));
}

void HelpWindow::ZoomWheel(int zdelta) {
    // A turn the other way starts counting afresh.
    if ((zdelta > 0) != (wheel_delta > 0)) wheel_delta = 0;
    // Turns smaller than a notch add up: three of 40 make one step, and one of 300 makes two and
    // keeps 60.
    wheel_delta += zdelta;
    for (; wheel_delta >= kWheelNotch; wheel_delta -= kWheelNotch) LargerText();
    for (; wheel_delta <= -kWheelNotch; wheel_delta += kWheelNotch) SmallerText();
}

// Shows the current topic again at the present text size. ShowTopic scrolls to the topic's label,
// so a caller that wants to keep the reading place must save and restore it, as ResizeTextInPlace
// does.
void HelpWindow::Reload() {
    text_scale = kTextScale;
    ShowTopic(current_link);
    Refresh();
}

void HelpWindow::PrintTopic() {
    TopicPage page = ReadPage(current_link);
    RichText document = ReadQtfDocument(page.text);
    ReportPrintFailure(PrintDocument(document, kPrintPage, 0, page.title));
}

void HelpWindow::PreviewTopic() {
    TopicPage page = ReadPage(current_link);
    RichText document = ReadQtfDocument(page.text);
    ReportPrintFailure(PreviewDocument(document, kPrintPage, page.title));
}

void HelpWindow::ReportPrintFailure(const PrintResult& result) {
    if (result.status != PrintResult::FAILED) return;
    std::string message = Format(t_("Printing failed: %1"), {result.error});
    Status(message);
    ErrorBox(message);
}

// --- Tool bar and keys ---------------------------------------------------------------------------

void HelpWindow::FillToolBar(Bar& bar) {
    bar.Add(history.CanGo(History::BACK), t_("Go Back"), ToolImage("go_back"), [this] { GoBack(); })
        .Key(K_ALT_LEFT)
        .DropDown([this](Bar& menu) { BackMenu(menu); });
    bar.Add(history.CanGo(History::FORWARD), t_("Go Forward"), ToolImage("go_forward"),
            [this] { GoForward(); })
        .Key(K_ALT_RIGHT)
        .DropDown([this](Bar& menu) { ForwardMenu(menu); });
    bar.Gap(kToolBarGap);
    bar.Add(t_("Font size"), ToolImage("font_size"), [this] { StepTextSize(); });
    bar.Gap(kToolBarGap);
    bar.Add(t_("Print"), ToolImage("print"), [this] { PrintTopic(); });
    ExtendToolBar(bar);
}

void HelpWindow::RefreshToolBar() {
    toolbar.Set([this](Bar& bar) { FillToolBar(bar); });
}

// --- Finding -------------------------------------------------------------------------------------

void HelpWindow::FindInTopic() {
    find.Open();
}

void HelpWindow::FindNext() {
    find.Next();
}

void HelpWindow::FindPrevious() {
    find.Previous();
}

void HelpWindow::SearchAllTopics() {
    if (!search.HasTopics()) {
        std::vector<SearchPane::Topic> topics;
        for (const std::string& link : GetSearchLinks()) {
            TopicPage page = ReadPage(link);
            if (page.text.empty()) continue;
            RichText document = ReadQtfDocument(page.text);
            PrepareDocument(document);
            topics.push_back({page.link, page.title, RichSearchIndex(document)});
        }
        search.SetTopics(std::move(topics));
    }
    ShowSidePane(&search);
    search.FocusField();
}

void HelpWindow::CloseSearch() {
    if (side_pane == &search) ShowSidePane(nullptr);
    view.SetFocus();
}

void HelpWindow::OpenSearchResult(const std::string& link, RichRange match,
                                  const std::string& query) {
    if (link != current_link) OpenLink(link);
    // The topic could not be opened and the old one is still shown, where the match would mean
    // nothing. The comparison works because the links given to the pane are the canonical
    // page.link.
    if (link != current_link) return;
    // Order matters: SetQuery searches only in an open bar, SelectMatch needs the matches that
    // search found, and the view takes the focus last because Open gave it to the field.
    find.Open();
    find.SetQuery(query);
    find.SelectMatch(match);
    find.CloseOnNextEscape();
    view.SetFocus();
}

// --- Side panes ----------------------------------------------------------------------------------

void HelpWindow::AddSidePane(Ctrl& pane) {
    side.Add(pane.SizePos());
    pane.Hide();
}

void HelpWindow::ShowSidePane(Ctrl* pane) {
    if (side_pane && side_pane != pane) side_pane->Hide();
    side_pane = pane;
    if (pane) pane->Show();
    splitter.Zoom(pane ? -1 : 1);
    const Ctrl* tabbed[] = {&tree, &index_pane, &search};
    const Ctrl* const* at = std::find(std::begin(tabbed), std::end(tabbed), pane);
    pane_tabs.Show(at != std::end(tabbed));
    if (at != std::end(tabbed)) pane_tabs.SetCursor(int(at - std::begin(tabbed)));
}

void HelpWindow::PaneTabChosen() {
    switch (pane_tabs.GetCursor()) {
    case kTopicsTab:
        ShowTopics(true);
        tree.SetFocus();
        break;
    case kIndexTab:
        ShowIndex(true);
        break;
    case kSearchTab:
        SearchAllTopics();
        break;
    default:
        break;
    }
}

// --- Topics pane ---------------------------------------------------------------------------------

void HelpWindow::ShowTopics(bool show) {
    if (show) {
        FillTopics();
        ShowSidePane(&tree);
        // Has to follow ShowSidePane, since SyncTopics returns at once while the topics are not
        // shown.
        SyncTopics();
    } else if (IsTopicsShown()) {
        ShowSidePane(nullptr);
    }
}

void HelpWindow::FillTopics() {
    if (tree.HasTopics()) return;
    std::vector<TopicsPane::Topic> topics;
    for (const std::string& link : GetTopicLinks()) {
        TopicPage page = ReadPage(link);
        if (page.text.empty()) continue;
        RichText document = ReadQtfDocument(page.text);
        PrepareDocument(document);
        // The topic link without a label.
        topics.push_back({page.link.substr(0, page.link.find('#')), page.title,
                          TopicsPane::GetSections(document)});
    }
    tree.SetTopics(topics);
}

void HelpWindow::SyncTopics() {
    if (!IsTopicsShown() || current_link.empty()) return;
    tree.FollowView(current_link, view.GetLabelPositions(), view.ScrollPosition());
}

void HelpWindow::OpenTopicsNode(const std::string& value) {
    if (value != current_link) {
        OpenLink(value);
        return;
    }
    // Already the topic shown (a click that just opened it, or on its node again): go to the
    // place without a visit.
    std::string::size_type hash = value.find('#');
    if (hash == std::string::npos)
        view.SetScrollPosition(0);
    else
        view.ScrollToLabel(value.substr(hash + 1), true);
}

// --- Index pane ----------------------------------------------------------------------------------

void HelpWindow::ShowIndex(bool show) {
    if (show) {
        FillIndex();
        ShowSidePane(&index_pane);
        index_pane.FocusField();
    } else if (IsIndexShown()) {
        ShowSidePane(nullptr);
        view.SetFocus();
    }
}

void HelpWindow::FillIndex() {
    if (index_pane.HasIndex()) return;
    std::vector<IndexTopic> topics;
    for (const std::string& link : GetTopicLinks()) {
        TopicPage page = ReadPage(link);
        if (page.text.empty()) continue;
        RichText document = ReadQtfDocument(page.text);
        PrepareDocument(document);
        // The topic link without a label.
        topics.push_back(
            {page.link.substr(0, page.link.find('#')), page.title, std::move(document)});
    }
    index_pane.SetIndex(KeywordIndex(topics));
}

void HelpWindow::OpenIndexEntry(const std::string& link, int pos) {
    // Chosen again where it was opened: back to the place without another visit.
    bool here = link == current_link && view.GetHighlightPos() == pos;
    if (!here) OpenLink(link);
    if (link != current_link) return;
    view.ScrollToTop(pos);
    view.SetHighlight(pos);
    view.SetFocus();
}

void HelpWindow::Layout() {
    Size size = GetSize();
    // Capped at the window's height so that the splitter's height does not go negative; a window
    // of 600 with a bar of 32 leaves it 568.
    int bar = find.IsShown() ? std::min(find.GetHeight(), size.cy) : 0;
    splitter.SetRect(0, 0, size.cx, size.cy - bar);
    if (bar) find.SetRect(0, size.cy - bar, size.cx, bar);
}

bool HelpWindow::Key(dword key, int count) {
    if (key == K_ESCAPE) {
        if (find.TakeEscape()) return true;
        Close();
        return true;
    }
    switch (key) {
    case K_CTRL | K_EQUAL:
    case K_CTRL | K_SHIFT | K_EQUAL:
    case K_CTRL | K_ADD:
    case K_CTRL | K_SHIFT | K_ADD:
        LargerText();
        return true;
    case K_CTRL | K_MINUS:
    case K_CTRL | K_SUBTRACT:
        SmallerText();
        return true;
    case K_CTRL | K_0:
    case K_CTRL | K_NUMPAD0:
        NormalTextSize();
        return true;
    case K_CTRL | K_D:
        AddBookmark();
        return true;
    default:
        return view.Key(key, count);
    }
}
