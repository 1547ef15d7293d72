#include "WindowTest.h"

#include "app/AppImages.h"
#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"
#include "viewer/PrintJob.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kHelpTitle = "This is the help for this program.";
const char* const kAboutTitle = "About this program";

class MainWindowTest : public testing::Test {
public:
    void SetUp() override {
        SetLaunchHook([this](const std::string& link) { launched.push_back(link); });
        window = MakeMainWindow();
    }
    void TearDown() override {
        window.reset();
        SetLaunchHook({});
        SetErrorBoxHook({});
        SetPrintDialogHook({});
    }

    // The QAction of a tool button, found by its tool tip.
    QAction* ToolAction(const std::string& tip) {
        for (QAction* a : window->GetToolBar().GetQToolBar()->actions())
            if (a->toolTip().toStdString() == tip) return a;
        return nullptr;
    }
    // A sub-menu of the menu bar, by its text.
    QMenu* SubMenu(const char* text) {
        for (QAction* a : window->GetMenuBar().GetQMenuBar()->actions())
            if (a->text() == QString(text)) return a->menu();
        return nullptr;
    }

    // Runs the event loop until the window's title is `title` (bounded, not a timing check).
    bool TitleBecomes(const std::string& title) {
        return QTest::qWaitFor([&] { return window->GetTitle() == title; }, 20000);
    }

    std::unique_ptr<vellumora> window;
    std::vector<std::string> launched;
};

// The five images, by index, with their names and sizes.
TEST(AppImagesTest, ListHasTheFiveImagesInOrder) {
    EXPECT_EQ(GetImageNames("vellumoraImg"),
              (std::vector<std::string>{"Exit", "Help", "About", "Big", "Small"}));
    const Size sizes[] = {{16, 16}, {16, 16}, {16, 16}, {32, 32}, {16, 16}};
    for (int i = 0; i < vellumoraImg::kCount; ++i)
        EXPECT_EQ(vellumoraImg::Get(vellumoraImg::Index(i)).GetSize(), sizes[i]) << i;
}

// The three tool and menu icons have artwork twice their size for screens at scale 2.
TEST(AppImagesTest, ToolIconsHaveTwiceAsLargeArtwork) {
    for (const Image& img : {vellumoraImg::Exit(), vellumoraImg::Help(), vellumoraImg::About()})
        EXPECT_EQ(GetImage2x(img).GetSize(), (Size{32, 32}));
    EXPECT_TRUE(GetImage2x(vellumoraImg::Big()).IsEmpty());
}

TEST_F(MainWindowTest, BuiltAfterTheSplashClosed) {
    EXPECT_EQ(OpenSplash(), nullptr);
    EXPECT_FALSE(window->IsOpen());
    EXPECT_EQ(window->GetTitle(), "Help"); // no topic yet
    EXPECT_EQ(window->GetStatusBar().GetText(), "Ready!");
    EXPECT_EQ(&window->GetFrame(0), static_cast<CtrlFrame*>(&window->GetMenuBar()));
    EXPECT_EQ(&window->GetFrame(window->GetFrameCount() - 1),
              static_cast<CtrlFrame*>(&window->GetStatusBar()));
    EXPECT_FALSE(window->windowIcon().isNull());
}

TEST_F(MainWindowTest, OpensMaximisedOnTheFrontPageAndRestoresToTheWorkAreaLess80) {
    window->Maximize();
    window->OpenLink(vellumora::kMainTopic);
    EXPECT_EQ(window->GetTitle(), "Vellumora");
    EXPECT_TRUE(window->GetBackHistory().empty());
    window->Open();
    EXPECT_TRUE(window->IsMaximized());
    window->showNormal();
    Rect area = GetWorkArea();
    EXPECT_EQ(window->GetRect(),
              (Rect{area.left + 80, area.top + 80, area.right - 80, area.bottom - 80}));
}

TEST_F(MainWindowTest, F1ShowsTheHelpAndAltLeftReturns) {
    window->OpenLink(vellumora::kMainTopic);
    EXPECT_TRUE(window->DispatchKey(K_F1));
    EXPECT_EQ(window->GetTitle(), kHelpTitle);
    ASSERT_EQ(window->GetBackHistory().size(), 1u);
    EXPECT_TRUE(window->GetToolBar().GetItems()[0].enabled); // "Go Back"
    EXPECT_TRUE(window->DispatchKey(K_ALT_LEFT));
    EXPECT_EQ(window->GetTitle(), "Vellumora");
    EXPECT_EQ(window->GetForwardHistory().size(), 1u);
}

TEST_F(MainWindowTest, MenusHaveTheirTextsImagesKeysAndHelp) {
    Bar bar(Bar::MENU);
    window->MainMenu(bar);
    // "File" first and "Help" last as ever, with "View" (finding) and "Bookmarks" between them.
    ASSERT_EQ(bar.GetItems().size(), 4u);
    EXPECT_EQ(bar.GetItems()[0].text, "File");
    EXPECT_EQ(bar.GetItems()[1].text, "View");
    EXPECT_EQ(bar.GetItems()[2].text, "Bookmarks");
    EXPECT_EQ(bar.GetItems()[3].text, "Help");

    struct Expected {
        const char* text;
        Image image;
        dword key;
        const char* help;
    };
    const std::vector<Expected> file = {
        {"Print…", GetImage("CtrlImg", "print"), 0x30050, "Print the topic shown"},
        {"Print Preview…", GetImage("CtrlImg", "print"), 0x70050,
         "Show the pages of the topic as printing prints them"},
        {"Exit", vellumoraImg::Exit(), 0x30058, "Quit running this program"}};
    const std::vector<Expected> help = {
        {"Contents", vellumoraImg::Help(), 0x10070, "View the help for this program"},
        {"About", vellumoraImg::About(), 0, "View the About information for this program"}};
    for (size_t m : {0u, 3u}) {
        Bar sub(Bar::MENU);
        bar.GetItems()[m].submenu(sub);
        const std::vector<Expected>& expected = m == 0 ? file : help;
        ASSERT_EQ(sub.GetItems().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const Bar::Item& item = sub.GetItems()[i];
            SCOPED_TRACE(expected[i].text);
            EXPECT_EQ(item.type, Bar::Item::ACTION);
            EXPECT_EQ(item.text, expected[i].text);
            EXPECT_EQ(item.image.GetId(), expected[i].image.GetId());
            EXPECT_FALSE(item.image.IsEmpty());
            EXPECT_EQ(item.key, expected[i].key);
            EXPECT_EQ(item.help, expected[i].help);
            EXPECT_TRUE(item.enabled);
        }
    }
}

// The View menu: the finding items, a separator and the text size items, in order, with their
// keys and help texts.
TEST_F(MainWindowTest, ViewMenuHasTheFindingAndTextSizeItems) {
    Bar bar(Bar::MENU);
    window->ViewMenu(bar);
    struct Expected {
        const char* text; // nullptr: a separator
        dword key;
        const char* help;
    };
    const Expected expected[] = {
        {"Find in Topic", 0x30046, "Find text in the topic shown"},
        {"Find Next", 0x10072, "Go to the next match of the text to find"},
        {"Find Previous", 0x50072, "Go to the previous match of the text to find"},
        {"Search All Topics", 0x70046, "Search the text of every topic"},
        {nullptr, 0, ""},
        {"Larger Text", 0x300BB, "Show the text one size larger"},
        {"Smaller Text", 0x300BD, "Show the text one size smaller"},
        {"Normal Text Size", 0x30030, "Show the text at its normal size"},
        {nullptr, 0, ""},
        {"Topics", 0x10078, "Show or hide the list of topics and their sections"},
        {"Index", 0x30049, "Show or hide the index of keywords"},
    };
    ASSERT_EQ(bar.GetItems().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Bar::Item& item = bar.GetItems()[i];
        if (!expected[i].text) {
            EXPECT_EQ(item.type, Bar::Item::SEPARATOR) << i;
            continue;
        }
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(item.type, Bar::Item::ACTION);
        EXPECT_EQ(item.text, expected[i].text);
        EXPECT_EQ(item.key, expected[i].key);
        EXPECT_EQ(item.help, expected[i].help);
        EXPECT_TRUE(item.enabled);
    }
    EXPECT_EQ(GetKeyDesc(bar.GetItems()[5].key), "Ctrl+=");
    EXPECT_EQ(GetKeyDesc(bar.GetItems()[6].key), "Ctrl+-");
    EXPECT_EQ(GetKeyDesc(bar.GetItems()[7].key), "Ctrl+0");
    EXPECT_TRUE(bar.GetItems()[9].checkable);
    EXPECT_FALSE(bar.GetItems()[9].checked) << "the topics pane starts hidden";
    EXPECT_TRUE(bar.GetItems()[10].checkable);
    EXPECT_FALSE(bar.GetItems()[10].checked) << "the index pane starts hidden";
    EXPECT_EQ(GetKeyDesc(bar.GetItems()[10].key), "Ctrl+I");
}

// The text size items run from the menu bar's key scan as from a click, keep the place in the
// topic, and show their help in the status bar.
TEST_F(MainWindowTest, TextSizeItemsStepTheTextAndKeepThePlace) {
    window->OpenLink(vellumora::kHelpTopic);
    window->Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    RichTextView& view = window->GetView();
    view.SetScrollPosition(view.ScrollTotal() / 2);
    auto top_part = [&] {
        int pos = view.GetTopPosition();
        return view.GetDocument().FindPart(pos);
    };
    const int part = top_part();
    ASSERT_GT(part, 0);
    auto menu_key = [&](dword key) { return window->GetMenuBar().HotKey(key); };
    EXPECT_TRUE(menu_key(K_CTRL | K_EQUAL));
    EXPECT_EQ(window->GetTextSize(), 180);
    EXPECT_EQ(top_part(), part);
    EXPECT_TRUE(menu_key(K_CTRL | K_MINUS));
    EXPECT_TRUE(menu_key(K_CTRL | K_MINUS));
    EXPECT_EQ(window->GetTextSize(), 140);
    EXPECT_EQ(top_part(), part);
    EXPECT_TRUE(menu_key(K_CTRL | K_0));
    EXPECT_EQ(window->GetTextSize(), 160);
    EXPECT_EQ(top_part(), part);
    EXPECT_EQ(window->GetTitle(), kHelpTitle);

    QMenu* menu = SubMenu("View");
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(0, 0)); // fills the menu
    QAction* larger = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().startsWith("Larger Text")) larger = a;
    ASSERT_NE(larger, nullptr);
    larger->hover();
    EXPECT_EQ(window->GetStatusBar().GetText(), "Show the text one size larger");
    larger->trigger();
    menu->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->GetTextSize() == 180; }, 20000));
    EXPECT_EQ(top_part(), part);
}

// F9 shows the topics pane (hidden and empty at start): the five topics by title, each with its
// labelled sections; a click or Enter opens a node; the selection follows the view as it
// scrolls; F9 again hides the pane.
TEST_F(MainWindowTest, TopicsPaneShowsOpensAndFollowsTheView) {
    window->OpenLink(vellumora::kMainTopic);
    window->Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TreeCtrl& tree = window->GetTopicsTree();
    EXPECT_EQ(window->GetSidePane(), nullptr);
    EXPECT_EQ(tree.GetChildCount(0), 0);

    ASSERT_TRUE(window->GetMenuBar().HotKey(K_F9));
    EXPECT_TRUE(window->IsTopicsShown());
    EXPECT_EQ(window->GetSidePane(), &tree);
    EXPECT_TRUE(tree.IsShown());
    {
        Bar bar(Bar::MENU);
        window->ViewMenu(bar);
        EXPECT_TRUE(bar.GetItems()[9].checked);
    }
    // The topics by title (their order and the missing splash: TopicsPaneListsTheFrontPage...).
    QTreeWidget* qtree = tree.GetQTreeWidget();
    ASSERT_EQ(qtree->topLevelItemCount(), 4);
    for (int i = 0; i < 4; i++) {
        int id = qtree->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt();
        TopicPage page = FindTopicPage(tree.Get(id));
        EXPECT_FALSE(page.text.empty()) << tree.Get(id);
        EXPECT_EQ(tree.GetText(id), page.title);
        EXPECT_EQ(tree.Get(id), page.link);
    }
    // The main topic is selected; the help topic has sections, one per label, by their text.
    int main_node = tree.Find(vellumora::kMainTopic);
    EXPECT_EQ(tree.GetCursor(), main_node);
    int help_node = tree.Find(vellumora::kHelpTopic);
    ASSERT_GT(help_node, 0);
    const std::string help(vellumora::kHelpTopic);
    int links = tree.Find(help + "#links");
    ASSERT_GT(links, 0);
    // The sections: the help topic's labelled paragraphs in order, read from its model, each
    // shown by its paragraph's text.
    std::vector<std::pair<std::string, std::string>> expected_sections, sections;
    const RichText help_doc = ReadQtfDocument(FindTopicPage(help).text);
    for (int i = 0; i < help_doc.GetPartCount(); i++)
        if (help_doc.IsPara(i) && !help_doc.GetPara(i).format.label.empty())
            expected_sections.push_back({help + "#" + help_doc.GetPara(i).format.label,
                                         WideToUtf8(help_doc.GetPara(i).GetPlainText())});
    ASSERT_GT(expected_sections.size(), 10u);
    const QTreeWidgetItem* help_item = nullptr;
    for (int i = 0; i < qtree->topLevelItemCount(); i++)
        if (qtree->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt() == help_node)
            help_item = qtree->topLevelItem(i);
    ASSERT_NE(help_item, nullptr);
    for (int j = 0; j < help_item->childCount(); j++) {
        const int id = help_item->child(j)->data(0, Qt::UserRole + 1).toInt();
        sections.push_back({tree.Get(id), tree.GetText(id)});
    }
    EXPECT_EQ(sections, expected_sections);
    EXPECT_EQ(tree.GetText(links), "Links") << "a section shows its heading's text";

    // A click on a section opens the topic there.
    auto click = [&](int id) {
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < qtree->topLevelItemCount() && !item; i++) {
            QTreeWidgetItem* top = qtree->topLevelItem(i);
            if (top->data(0, Qt::UserRole + 1).toInt() == id) item = top;
            for (int j = 0; j < top->childCount() && !item; j++)
                if (top->child(j)->data(0, Qt::UserRole + 1).toInt() == id) item = top->child(j);
        }
        ASSERT_NE(item, nullptr);
        qtree->scrollToItem(item);
        QTest::mouseClick(qtree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          qtree->visualItemRect(item).center());
    };
    click(links);
    EXPECT_EQ(window->GetTitle(), kHelpTitle);
    EXPECT_EQ(window->GetCurrentLink(), help + "#links");
    RichTextView& view = window->GetView();
    const int links_y = view.ScrollPosition();
    int links_pos = 0;
    for (int i = 0; i < view.GetDocument().GetPartCount(); i++) {
        if (view.GetDocument().IsPara(i) && view.GetDocument().GetPara(i).format.label == "links")
            break;
        links_pos += view.GetDocument().GetPartLength(i) + 1;
    }
    EXPECT_EQ(links_y, view.GetPositionCaret(links_pos).top)
        << "the section's first line at the top";
    EXPECT_EQ(tree.GetCursor(), links);
    EXPECT_EQ(window->GetBackHistory().size(), 1u);

    // Scrolling moves the selection: the topic at the top, a section once it reaches the top.
    view.SetScrollPosition(0);
    EXPECT_EQ(tree.GetCursor(), help_node);
    EXPECT_EQ(window->GetCurrentLink(), help + "#links") << "following the view opens nothing";
    view.SetScrollPosition(links_y);
    EXPECT_EQ(tree.GetCursor(), links);
    view.SetScrollPosition(0);

    // Enter on the selected node opens it; a click on the node of the place already open goes
    // back there without another visit.
    qtree->setFocus();
    QTest::keyClick(qtree, Qt::Key_Return);
    EXPECT_EQ(window->GetCurrentLink(), help);
    EXPECT_EQ(view.ScrollPosition(), 0);
    EXPECT_EQ(window->GetBackHistory().size(), 2u);
    click(links);
    EXPECT_EQ(window->GetCurrentLink(), help + "#links");
    EXPECT_EQ(view.ScrollPosition(), links_y);
    EXPECT_EQ(window->GetBackHistory().size(), 3u);
    view.SetScrollPosition(links_y + 1);
    click(links);
    EXPECT_EQ(view.ScrollPosition(), links_y);
    EXPECT_EQ(window->GetBackHistory().size(), 3u);

    // A click on another topic opens it.
    click(main_node);
    EXPECT_EQ(window->GetCurrentLink(), vellumora::kMainTopic);
    EXPECT_EQ(tree.GetCursor(), main_node);

    ASSERT_TRUE(window->GetMenuBar().HotKey(K_F9));
    EXPECT_FALSE(window->IsTopicsShown());
    EXPECT_EQ(window->GetSidePane(), nullptr);
    EXPECT_FALSE(tree.IsShown());
}

// The keys as a person presses them: Ctrl+F opens the bar, typing counts, F3 and Shift+F3
// step (from the field and from the view), Esc closes the bar, the next Esc the window; the
// window's Ctrl+X still ends the program from inside the field.
TEST_F(MainWindowTest, FindKeysFromTheFieldAndTheView) {
    window->OpenLink(vellumora::kHelpTopic);
    FindBar& bar = window->GetFindBar();
    QLineEdit* edit = bar.GetEdit().GetQLineEdit();
    int code = RunWith(*window, [&] {
        QTest::keyClick(&window->GetView(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(bar.IsOpen());
        QTest::keyClicks(edit, "topic");
        int n = bar.GetMatchCount();
        ASSERT_GT(n, 2);
        std::string of = " of " + std::to_string(n);
        EXPECT_EQ(bar.GetCountText(), "1" + of);
        QTest::keyClick(edit, Qt::Key_F3);
        EXPECT_EQ(bar.GetCountText(), "2" + of);
        QTest::keyClick(&window->GetView(), Qt::Key_F3);
        EXPECT_EQ(bar.GetCountText(), "3" + of);
        QTest::keyClick(edit, Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(bar.GetCountText(), "2" + of);
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_FALSE(bar.IsOpen());
        EXPECT_TRUE(window->InLoop());
        QTest::keyClick(&window->GetView(), Qt::Key_Escape);
    });
    EXPECT_EQ(code, IDCANCEL);

    code = RunWith(*window, [&] {
        window->FindInTopic();
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    });
    EXPECT_EQ(code, IDEXIT);
}

// Ctrl+Shift+F opens the search pane over the compiled-in topics; Enter in its field opens the
// best result with the find bar on the query.
TEST_F(MainWindowTest, SearchAllTopicsFromTheKeyboard) {
    window->OpenLink(vellumora::kMainTopic);
    SearchPane& pane = window->GetSearchPane();
    QTest::keyClick(&window->GetView(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->GetSidePane(), &pane);
    EXPECT_EQ(pane.GetTopics().size(), 5u);
    QTest::keyClicks(pane.GetEdit().GetQLineEdit(), "printing");
    ASSERT_FALSE(pane.GetResults().empty());
    const SearchPane::Topic& best = pane.GetTopics()[size_t(pane.GetResults()[0].document)];
    EXPECT_EQ(best.link, vellumora::kHelpTopic);
    EXPECT_TRUE(pane.GetResults()[0].in_heading);
    QTest::keyClick(pane.GetEdit().GetQLineEdit(), Qt::Key_Return);
    EXPECT_EQ(window->GetTitle(), kHelpTitle);
    EXPECT_TRUE(window->GetFindBar().IsOpen());
    EXPECT_EQ(window->GetFindBar().GetQuery(), "printing");
    EXPECT_EQ(window->GetView().GetCurrentMatch(), pane.GetResults()[0].matches.front());
}

TEST_F(MainWindowTest, MenuCommandsShowTheirTopics) {
    window->OpenLink(vellumora::kMainTopic);
    QMenu* help = SubMenu("Help");
    ASSERT_NE(help, nullptr);
    help->popup(QPoint(0, 0)); // fills the menu
    ASSERT_EQ(help->actions().size(), 2);
    help->actions()[1]->trigger(); // "About"
    help->hide();
    // Commands run from the event loop.
    EXPECT_TRUE(TitleBecomes(kAboutTitle));
    help->popup(QPoint(0, 0));
    help->actions()[0]->trigger(); // "Contents"
    help->hide();
    EXPECT_TRUE(TitleBecomes(kHelpTitle));
    EXPECT_EQ(window->GetBackHistory().size(), 2u);
}

TEST_F(MainWindowTest, StatusBarShowsMenuHelpThenReady) {
    EXPECT_EQ(window->GetStatusBar().GetText(), "Ready!");
    QMenu* file = SubMenu("File");
    ASSERT_NE(file, nullptr);
    file->popup(QPoint(0, 0));
    ASSERT_FALSE(file->actions().isEmpty());
    file->actions().back()->hover(); // "Exit"
    EXPECT_EQ(window->GetStatusBar().GetText(), "Quit running this program");
    file->hide();
    EXPECT_EQ(window->GetStatusBar().GetText(), "Ready");

    QMenu* help = SubMenu("Help");
    help->popup(QPoint(0, 0));
    help->actions()[1]->hover();
    EXPECT_EQ(window->GetStatusBar().GetText(), "View the About information for this program");
    help->hide();
    EXPECT_EQ(window->GetStatusBar().GetText(), "Ready");
}

// A link under the keyboard's link focus or the mouse names its target in the status bar: a
// topic by its title, a web link by its address; leaving it shows the text from before, unless
// a status text came meanwhile.
TEST_F(MainWindowTest, StatusBarNamesTheTargetOfTheLinkInFocusOrUnderTheMouse) {
    window->OpenLink(vellumora::kMainTopic);
    RichTextView& view = window->GetView();
    EXPECT_TRUE(window->DispatchKey(K_TAB));
    ASSERT_EQ(view.GetLinkFocus(), 0);
    EXPECT_EQ(window->GetStatusBar().GetText(), kHelpTitle);
    EXPECT_TRUE(window->DispatchKey(K_SHIFT | K_TAB)); // before the first link: out of the view
    EXPECT_EQ(view.GetLinkFocus(), -1);
    EXPECT_EQ(window->GetStatusBar().GetText(), "Ready!");

    window->OpenLink("topic://vellumora/app/internetsites$en-us");
    const std::vector<RichLink> links = GatherLinks(view.GetDocument());
    ASSERT_FALSE(links.empty());
    ASSERT_EQ(links[0].target.rfind("https://", 0), 0u);
    // The middle of the link's first character, in the view's coordinates.
    const Rect page{0, 0, view.LayoutWidth(), INT_MAX};
    const RichCaret c = GetCaret(view.GetDocument(), links[0].range.begin, page);
    const int m = view.EffectiveZoomNumerator(), d = view.EffectiveZoomDenominator();
    const Point on_link{ZoomLength((c.left + c.right) / 2, m, d) + 2,
                        ZoomLength((c.top + c.bottom) / 2, m, d) + 2 -
                            ZoomLength(view.ScrollPosition(), m, d)};
    view.MouseMove(on_link, 0);
    EXPECT_EQ(window->GetStatusBar().GetText(), links[0].target);
    view.MouseLeave();
    EXPECT_EQ(window->GetStatusBar().GetText(), "Ready!");

    view.MouseMove(on_link, 0);
    window->OpenLink("topic://vellumora/app/missing$en-us");
    view.MouseLeave();
    EXPECT_EQ(window->GetStatusBar().GetText(),
              "Topic not found: topic://vellumora/app/missing$en-us");
}

// Tab past the front page's last link moves the keyboard to the tool bar's buttons, and Tab
// from there comes back to the text; Shift+Tab then starts from the last link, and before the
// first one goes to the tool bar too.
TEST_F(MainWindowTest, TabLeavesTheViewForTheToolBarAndComesBack) {
    window->OpenLink(vellumora::kMainTopic);
    window->Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    RichTextView& view = window->GetView();
    view.SetFocus();
    const int links = int(GatherLinks(view.GetDocument()).size());
    ASSERT_GT(links, 1);
    for (int i = 0; i < links; i++) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(view.GetLinkFocus(), links - 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(view.GetLinkFocus(), -1);
    QWidget* button = QApplication::focusWidget();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(window->GetToolBar().GetQToolBar()->isAncestorOf(button));
    for (int i = 0; i < 20 && !view.HasFocus(); i++)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(view.HasFocus());
    // Backwards: from the last link to the first, then out.
    QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view.GetLinkFocus(), links - 1);
    for (int i = 1; i < links; i++) QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view.GetLinkFocus(), 0);
    QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view.GetLinkFocus(), -1);
    EXPECT_TRUE(window->GetToolBar().GetQToolBar()->isAncestorOf(QApplication::focusWidget()));
}

// The browser's six items, then the gap, the separator and the three buttons of the main
// window, whatever the browser did last.
void ExpectToolBar(const vellumora& window, const char* after) {
    SCOPED_TRACE(after);
    const std::deque<Bar::Item>& items = const_cast<vellumora&>(window).GetToolBar().GetItems();
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[0].text, "Go Back");
    EXPECT_EQ(items[5].text, "Print");
    EXPECT_EQ(items[6].type, Bar::Item::GAP);
    EXPECT_EQ(items[6].gap, 8);
    EXPECT_EQ(items[7].type, Bar::Item::SEPARATOR);
    const struct {
        Image image;
        const char* tip;
    } buttons[] = {{vellumoraImg::Exit(), "End this program"},
                   {vellumoraImg::Help(), "Display the help for this program"},
                   {vellumoraImg::About(), "Display the About information for this program"}};
    for (int i = 0; i < 3; ++i) {
        const Bar::Item& item = items[size_t(8 + i)];
        EXPECT_EQ(item.type, Bar::Item::ACTION);
        EXPECT_EQ(item.tip, buttons[i].tip);
        EXPECT_EQ(item.image.GetId(), buttons[i].image.GetId());
        EXPECT_TRUE(item.enabled);
        EXPECT_EQ(item.key, 0u);
    }
}

TEST_F(MainWindowTest, StatusBarSaysWhatFailed) {
    window->OpenLink("topic://vellumora/app/missing$en-us");
    EXPECT_EQ(window->GetStatusBar().GetText(),
              "Topic not found: topic://vellumora/app/missing$en-us");
    EXPECT_TRUE(launched.empty());

    std::vector<std::string> boxes;
    SetErrorBoxHook([&](const std::string& text) { boxes.push_back(text); });
    SetPrintDialogHook([](QPrinter& printer, PrintChoices&) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName("/nonexistent/dir/out.pdf");
        return true;
    });
    window->PrintTopic();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Printing failed: cannot write /nonexistent/dir/out.pdf: ", 0), 0u)
        << boxes[0];
    EXPECT_EQ(window->GetStatusBar().GetText(), boxes[0]);
}

// Ctrl+Shift+P and File > "Print Preview…" show the current topic's printed pages in the
// preview dialog: as many as printing prints, not the on-screen text size's.
TEST_F(MainWindowTest, PrintPreviewShowsThePagesPrintingPrints) {
    window->ShowHelpTopic();
    window->StepTextSize();
    const RichText printed =
        ReadQtfDocument(FindTopicPage("topic://vellumora/app/help$en-us").text);
    const int pages = GetHeight(printed, Rect{0, 0, 3968, 6074}).page + 1;
    ASSERT_GT(pages, 1);
    const std::function<void()> opens[] = {
        [&] { QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier); },
        [&] {
            QMenu* file = SubMenu("File");
            ASSERT_NE(file, nullptr);
            file->popup(QPoint(0, 0));
            ASSERT_GT(file->actions().size(), 1);
            ASSERT_TRUE(file->actions()[1]->text().startsWith(QString::fromUtf8("Print Preview…")));
            file->actions()[1]->trigger();
            file->hide();
        },
    };
    for (const auto& open : opens) {
        int shown = -1;
        QTimer poll; // the preview runs its own loop; look for it from there
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible()) {
                    auto* preview = d->findChild<QPrintPreviewWidget*>();
                    if (!preview || preview->pageCount() == 0) return;
                    poll.stop();
                    shown = preview->pageCount();
                    d->reject();
                }
        });
        poll.start(20);
        open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown >= 0; }, 20000));
        EXPECT_EQ(shown, pages);
    }
}

TEST_F(MainWindowTest, ToolBarEndsWithTheThreeButtonsAfterEveryTopicChange) {
    ExpectToolBar(*window, "construction");
    window->OpenLink(vellumora::kMainTopic);
    ExpectToolBar(*window, "front page");
    window->ShowHelpTopic();
    ExpectToolBar(*window, "help");
    window->ShowAboutTopic();
    ExpectToolBar(*window, "about");
    window->GoBack();
    ExpectToolBar(*window, "back");
    window->GoForward();
    ExpectToolBar(*window, "forward");
    window->StepTextSize();
    ExpectToolBar(*window, "text size");
    window->OpenLink("https://www.qt.io/");
    ExpectToolBar(*window, "web link");
    EXPECT_EQ(launched, std::vector<std::string>{"https://www.qt.io/"});
    EXPECT_EQ(window->GetTitle(), kAboutTitle);
}

TEST_F(MainWindowTest, ToolButtonsShowTopics) {
    window->OpenLink(vellumora::kMainTopic);
    QAction* help = ToolAction("Display the help for this program");
    ASSERT_NE(help, nullptr);
    help->trigger();
    EXPECT_TRUE(TitleBecomes(kHelpTitle));
    QAction* about = ToolAction("Display the About information for this program");
    ASSERT_NE(about, nullptr);
    about->trigger();
    EXPECT_TRUE(TitleBecomes(kAboutTitle));
}

// Every way out of the main window's loop, and the code each gives.
TEST_F(MainWindowTest, EveryWayOutEndsTheLoop) {
    struct Case {
        const char* name;
        std::function<void(MainWindowTest&)> act;
        int code;
    };
    const Case cases[] = {
        {"Quit", [](MainWindowTest& t) { t.window->Quit(); }, IDEXIT},
        {"Ctrl+X",
         [](MainWindowTest& t) { QTest::keyClick(t.window.get(), Qt::Key_X, Qt::ControlModifier); },
         IDEXIT},
        {"File/Exit",
         [](MainWindowTest& t) {
             QMenu* file = t.SubMenu("File");
             file->popup(QPoint(0, 0));
             file->actions().back()->trigger(); // "Exit" ends the menu
             file->hide();
         },
         IDEXIT},
        {"Exit tool button", [](MainWindowTest& t) { t.ToolAction("End this program")->trigger(); },
         IDEXIT},
        {"close box", [](MainWindowTest& t) { t.window->close(); }, IDCANCEL},
        {"Esc", [](MainWindowTest& t) { QTest::keyClick(t.window.get(), Qt::Key_Escape); },
         IDCANCEL},
    };
    window->OpenLink(vellumora::kMainTopic);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunWith(*window, [&] { c.act(*this); }), c.code);
        EXPECT_FALSE(window->InLoop());
    }
}

// The topics pane lists the front page, then the topics in the order of the front page's own
// links (help, about, web links), and not the splash; the index reads the same topics.
TEST_F(MainWindowTest, TopicsPaneListsTheFrontPageFirstAndNotTheSplash) {
    window->OpenLink(vellumora::kMainTopic);
    ASSERT_TRUE(window->GetMenuBar().HotKey(K_F9));
    TreeCtrl& tree = window->GetTopicsTree();
    QTreeWidget* qtree = tree.GetQTreeWidget();
    std::vector<std::string> listed, titles;
    for (int i = 0; i < qtree->topLevelItemCount(); i++) {
        int id = qtree->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt();
        listed.push_back(tree.Get(id));
        titles.push_back(tree.GetText(id));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{vellumora::kMainTopic, vellumora::kHelpTopic,
                                                vellumora::kAboutTopic,
                                                "topic://vellumora/app/internetsites$en-us"}));
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "Vellumora", kHelpTitle, kAboutTitle,
                          "Internet resources on Qt, the window toolkit under Vellumora"}));
    EXPECT_EQ(tree.Find(Splash::kTopic), -1);

    window->ShowIndex(true);
    std::set<std::string> indexed;
    for (const KeywordIndex::Entry& e : window->GetIndexPane().GetIndex().GetEntries())
        indexed.insert(e.link);
    EXPECT_EQ(indexed, std::set<std::string>(listed.begin(), listed.end()));
}

// File: "Print…" (Ctrl+P) before "Print Preview…" and "Exit"; the item, its key and the tool
// bar's Print all print the topic shown.
TEST_F(MainWindowTest, FilePrintAndCtrlPPrintAsTheToolBarDoes) {
    Bar bar(Bar::MENU);
    window->FileMenu(bar);
    std::vector<std::string> texts;
    for (const Bar::Item& item : bar.GetItems()) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Print…", "Print Preview…", "Exit"}));
    EXPECT_EQ(GetKeyDesc(bar.GetItems()[0].key), "Ctrl+P");

    window->ShowHelpTopic();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QString> files; // one PDF per print, as Print to File writes it
    SetPrintDialogHook([&](QPrinter& printer, PrintChoices&) {
        files.push_back(dir.filePath(QString("print-%1.pdf").arg(files.size())));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(files.back());
        return true;
    });
    const std::function<void()> prints[] = {
        [&] { QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier); },
        [&] {
            QMenu* file = SubMenu("File");
            ASSERT_NE(file, nullptr);
            file->popup(QPoint(0, 0));
            ASSERT_FALSE(file->actions().isEmpty());
            ASSERT_TRUE(file->actions()[0]->text().startsWith(QString::fromUtf8("Print…")));
            file->actions()[0]->trigger();
            file->hide();
        },
        [&] { ToolAction("Print")->trigger(); },
    };
    for (size_t i = 0; i < std::size(prints); ++i) {
        prints[i]();
        EXPECT_TRUE(QTest::qWaitFor([&] { return files.size() == i + 1; }, 20000)) << i;
    }
    ASSERT_EQ(files.size(), 3u);
    // The same pages each time: the tool bar's print job.
    const qint64 size = QFileInfo(files[2]).size();
    EXPECT_GT(size, 1000);
    EXPECT_EQ(QFileInfo(files[0]).size(), size);
    EXPECT_EQ(QFileInfo(files[1]).size(), size);
}

// Ctrl+I shows the index with the focus in its field; a keyword typed and Enter open its topic
// at the keyword; Ctrl+I again hides the index.
TEST_F(MainWindowTest, CtrlIShowsTheIndexAndEnterOpensAKeyword) {
    window->OpenLink(vellumora::kMainTopic);
    window->Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->GetView().SetFocus();
    QTest::keyClick(&window->GetView(), Qt::Key_I, Qt::ControlModifier);
    IndexPane& pane = window->GetIndexPane();
    EXPECT_TRUE(window->IsIndexShown());
    EXPECT_TRUE(pane.GetEdit().HasFocus());
    {
        Bar bar(Bar::MENU);
        window->ViewMenu(bar);
        EXPECT_TRUE(bar.GetItems().back().checked);
    }
    QTest::keyClicks(pane.GetEdit().GetQLineEdit(), "licen");
    ASSERT_FALSE(pane.GetShown().empty());
    const KeywordIndex::Entry& e = pane.GetIndex().GetEntries()[size_t(pane.GetShown()[0])];
    EXPECT_EQ(e.text, "licences");
    QTest::keyClick(pane.GetEdit().GetQLineEdit(), Qt::Key_Return);
    EXPECT_EQ(window->GetTitle(), kAboutTitle);
    EXPECT_EQ(window->GetView().GetHighlightPos(), e.pos);
    EXPECT_EQ(window->GetBackHistory().size(), 1u);
    EXPECT_TRUE(window->GetView().HasFocus());
    QTest::keyClick(&window->GetView(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(window->IsIndexShown());
    EXPECT_EQ(window->GetSidePane(), nullptr);
}

// The Bookmarks menu after View: Ctrl+D from the menu bar's keys keeps the place and says so in
// the status bar, and the menu lists the bookmark by its title (the test's own data folder).
TEST_F(MainWindowTest, BookmarksMenuAddsWithCtrlDAndListsByTitle) {
    window->OpenLink(vellumora::kAboutTopic);
    ASSERT_TRUE(window->GetMenuBar().HotKey(K_CTRL | K_D));
    EXPECT_EQ(window->GetStatusBar().GetText(), std::string("Bookmark added: ") + kAboutTitle);
    QMenu* menu = SubMenu("Bookmarks");
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts,
              (QStringList{"Add Bookmark\tCtrl+D", "Organise Bookmarks…", "-", kAboutTitle}));
    window->OpenLink(vellumora::kMainTopic);
    menu->actions().back()->trigger();
    EXPECT_TRUE(TitleBecomes(kAboutTitle));
}

} // namespace
