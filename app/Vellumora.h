// The program's main window: the topic browser (HelpWindow) with a menu bar on top, a status
// bar at the bottom and three more tool buttons (Exit, Help, About). Beyond those, a "View" menu
// between "File" and "Help" offers the browser's finding, text sizes, topics pane and index,
// and a "Bookmarks" menu after it the browser's bookmarks (read from their file at
// construction); their keys are the menu's accelerators.
//
// Its constructor first runs the splash window modally, so the window is built only after the
// splash has closed. The menu's help texts show in the status bar while an item is highlighted
// ("Ready!" until the menus are first browsed, the status bar's own "Ready" after that), and so
// do the browser's status texts (a topic not found, a print job that failed). While the mouse or
// the keyboard's link focus is on a link, the status bar names its target instead, and shows
// the text it had (or was given meanwhile) again when the link is left. GUI thread only.
#pragma once

#include "viewer/HelpWindow.h"

class vellumora : public HelpWindow {
public:
    static constexpr const char* kMainTopic = "topic://vellumora/app/main$en-us";
    static constexpr const char* kHelpTopic = "topic://vellumora/app/help$en-us";
    static constexpr const char* kAboutTopic = "topic://vellumora/app/about$en-us";

    vellumora();
    ~vellumora() override;

    // Appends a gap, a separator and the "Exit", "Help" and "About" buttons to the browser's
    // tool bar; called on every rebuild of it.
    void ExtendToolBar(Bar& bar) override;

    // The topics pane's and the index's topics: the front page, then the topics its links
    // name in the order of their first link, then every other registered topic but the
    // splash, in registration order. Each once, by its link without a label.
    std::vector<std::string> GetTopicLinks() override;

    // The menu bar: "File" (FileMenu), "View" (ViewMenu), "Bookmarks" (the browser's
    // BookmarksMenu) and "Help" (HelpMenu).
    void MainMenu(Bar& bar);
    // "Print…" (Ctrl+P, the tool bar's Print), "Print Preview…" (Ctrl+Shift+P), "Exit"
    // (Ctrl+X).
    void FileMenu(Bar& bar);
    // Finding: "Find in Topic" (Ctrl+F), "Find Next" (F3), "Find Previous" (Shift+F3),
    // "Search All Topics" (Ctrl+Shift+F); a separator; the text size: "Larger Text" (Ctrl+=,
    // also Ctrl+Plus), "Smaller Text" (Ctrl+-), "Normal Text Size" (Ctrl+0); a separator; "Topics"
    // (F9), checked while the topics pane is shown, shows or hides it; "Index" (Ctrl+I),
    // checked while the index pane is shown, shows or hides that.
    void ViewMenu(Bar& bar);
    void HelpMenu(Bar& bar);

    // Commands.
    void ShowHelpTopic();
    void ShowAboutTopic();
    // Ends the window's modal loop with IDEXIT (6).
    void Quit();

    StatusBar& GetStatusBar() { return status; }
    MenuBar& GetMenuBar() { return menu; }

protected:
    StatusBar status;
    MenuBar menu;

private:
    // A status text; kept for later while a link's target is shown.
    void SetStatus(const std::string& text);
    // A link's target in the status bar; empty: the link was left.
    void ShowLinkStatus(const std::string& text);

    bool link_status_shown = false;
    std::string status_under_link; // the status text to show again when the link is left
};
