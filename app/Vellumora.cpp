#include "app/Vellumora.h"

#include "app/AppImages.h"
#include "app/Splash.h"
#include "richtext/qtf/Qtf.h"

#include <algorithm>

namespace {

constexpr int kToolBarGap = 8;
// The View menu's key for the index pane, Ctrl+I.
constexpr dword kIndexKey = K_CTRL | (K_A + ('I' - 'A'));
constexpr std::string_view kTopicScheme = "topic://";

} // namespace

vellumora::vellumora() {
    Icon(vellumoraImg::Small(), vellumoraImg::Big());
    Splash splash;
    splash.Run();
    InsertFrame(0, menu);
    menu.Set([this](Bar& bar) { MainMenu(bar); });
    AddFrame(status);
    status.Set(t_("Ready!"));
    menu.WhenHelp = [this](const std::string& text) { SetStatus(text); };
    WhenStatus = [this](const std::string& text) { SetStatus(text); };
    WhenLinkStatus = [this](const std::string& text) { ShowLinkStatus(text); };
    // After the status bar is wired: a broken bookmarks file set aside says so there.
    LoadBookmarks();
    // The browser filled its tool bar before this window existed; fill it again so that the
    // three buttons are there before the first topic is shown.
    RefreshToolBar();
}

vellumora::~vellumora() = default;

// While the base constructor runs, a virtual call cannot reach this override, which is why the
// constructor ends by rebuilding the tool bar.
void vellumora::ExtendToolBar(Bar& bar) {
    bar.Gap(kToolBarGap);
    bar.Separator();
    bar.Add(vellumoraImg::Exit(), [this] { Quit(); }).Tip(t_("End this program"));
    bar.Add(vellumoraImg::Help(), [this] { ShowHelpTopic(); })
        .Tip(t_("Display the help for this program"));
    bar.Add(vellumoraImg::About(), [this] { ShowAboutTopic(); })
        .Tip(t_("Display the About information for this program"));
}

void vellumora::MainMenu(Bar& bar) {
    bar.Sub(t_("File"), [this](Bar& sub) { FileMenu(sub); });
    bar.Sub(t_("View"), [this](Bar& sub) { ViewMenu(sub); });
    bar.Sub(t_("Bookmarks"), [this](Bar& sub) { BookmarksMenu(sub); });
    bar.Sub(t_("Help"), [this](Bar& sub) { HelpMenu(sub); });
}

void vellumora::FileMenu(Bar& bar) {
    bar.Add(t_("Print…"), GetImage("CtrlImg", "print"), [this] { PrintTopic(); })
        .Key(K_CTRL | K_P)
        .Help(t_("Print the topic shown"));
    bar.Add(t_("Print Preview…"), GetImage("CtrlImg", "print"), [this] { PreviewTopic(); })
        .Key(K_CTRL | K_SHIFT | K_P)
        .Help(t_("Show the pages of the topic as printing prints them"));
    bar.Add(t_("Exit"), vellumoraImg::Exit(), [this] { Quit(); })
        .Key(K_CTRL_X)
        .Help(t_("Quit running this program"));
}

void vellumora::ViewMenu(Bar& bar) {
    bar.Add(t_("Find in Topic"), [this] { FindInTopic(); })
        .Key(K_CTRL | K_F)
        .Help(t_("Find text in the topic shown"));
    bar.Add(t_("Find Next"), [this] { FindNext(); })
        .Key(K_F3)
        .Help(t_("Go to the next match of the text to find"));
    bar.Add(t_("Find Previous"), [this] { FindPrevious(); })
        .Key(K_SHIFT | K_F3)
        .Help(t_("Go to the previous match of the text to find"));
    bar.Add(t_("Search All Topics"), [this] { SearchAllTopics(); })
        .Key(K_CTRL | K_SHIFT | K_F)
        .Help(t_("Search the text of every topic"));
    bar.Separator();
    bar.Add(t_("Larger Text"), [this] { LargerText(); })
        .Key(K_CTRL | K_EQUAL)
        .Help(t_("Show the text one size larger"));
    bar.Add(t_("Smaller Text"), [this] { SmallerText(); })
        .Key(K_CTRL | K_MINUS)
        .Help(t_("Show the text one size smaller"));
    bar.Add(t_("Normal Text Size"), [this] { NormalTextSize(); })
        .Key(K_CTRL | K_0)
        .Help(t_("Show the text at its normal size"));
    bar.Separator();
    bar.Add(t_("Topics"), [this] { ShowTopics(!IsTopicsShown()); })
        .Key(K_F9)
        .Check(IsTopicsShown())
        .Help(t_("Show or hide the list of topics and their sections"));
    bar.Add(t_("Index"), [this] { ShowIndex(!IsIndexShown()); })
        .Key(kIndexKey)
        .Check(IsIndexShown())
        .Help(t_("Show or hide the index of keywords"));
}

void vellumora::HelpMenu(Bar& bar) {
    bar.Add(t_("Contents"), vellumoraImg::Help(), [this] { ShowHelpTopic(); })
        .Key(K_F1)
        .Help(t_("View the help for this program"));
    bar.Add(t_("About"), vellumoraImg::About(), [this] { ShowAboutTopic(); })
        .Help(t_("View the About information for this program"));
}

std::vector<std::string> vellumora::GetTopicLinks() {
    std::vector<std::string> links;
    const std::string splash = ReadPage(Splash::kTopic).link;
    auto add = [&](const std::string& link) {
        TopicPage page = ReadPage(link);
        if (page.text.empty()) return;
        std::string topic = page.link.substr(0, page.link.find('#'));
        if (topic == splash || std::find(links.begin(), links.end(), topic) != links.end()) return;
        links.push_back(std::move(topic));
    };
    add(kMainTopic);
    for (const RichLink& link : GatherLinks(ReadQtfDocument(ReadPage(kMainTopic).text)))
        if (link.target.starts_with(kTopicScheme)) add(link.target);
    for (const std::string& link : GetSearchLinks()) add(link);
    return links;
}

void vellumora::ShowHelpTopic() {
    OpenLink(kHelpTopic);
}

void vellumora::ShowAboutTopic() {
    OpenLink(kAboutTopic);
}

void vellumora::SetStatus(const std::string& text) {
    // It replaces a link's target too, and stays when the link is left.
    link_status_shown = false;
    status.Set(text);
}

// Moving from "Ready!" to link A saves "Ready!" and shows A; going straight on to link B shows B
// and keeps "Ready!" saved; the empty text then restores it.
void vellumora::ShowLinkStatus(const std::string& text) {
    if (text.empty()) {
        // A cleared flag here means SetStatus has written a newer text since the link was entered,
        // and restoring the saved one would overwrite it.
        if (!link_status_shown) return;
        link_status_shown = false;
        status.Set(status_under_link);
        return;
    }
    // Saved only on entering the first link; otherwise the previous link's target would be kept as
    // the status text.
    if (!link_status_shown) status_under_link = status.GetText();
    link_status_shown = true;
    status.Set(text);
}

void vellumora::Quit() {
    Break(IDEXIT);
}
